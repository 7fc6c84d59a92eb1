# What each format's layout script shares: included by them, with SHARED_DIR set.
cmake_policy(VERSION 3.25)  # run by cmake -P, which sets no policies of its own

# Copies the files matching GLOB in SHARED_DIR/FROM into TO.
function(copy_shared from glob to)
  file(GLOB files "${SHARED_DIR}/${from}/${glob}")
  file(COPY ${files} DESTINATION "${to}")
endfunction()

# The facts every format states alike.
set(UUID 5af05123-30d5-486d-8fae-58d1276056fa)  # fixed once for this task, in every format
set(SHORT_NAME sortprobe)
set(NAME "Distinct values by comparison")
set(OWNER "The sortprobe and fourmod developers")
set(LICENSE "cc by-sa")
set(MEMORY_MB 256)
file(STRINGS "${SHARED_DIR}/timelimit" TIME_LIMIT)  # whole seconds

# Configures a format's problem.yaml from its template, with the facts above.
function(write_problem_yaml template output)
  configure_file("${template}" "${output}" @ONLY)
endfunction()

# Zips DIR into DIR.zip beside it, with its files at the zip's root (problem.yaml, where there
# is one, first).
function(zip_package dir)
  get_filename_component(zip "${dir}.zip" ABSOLUTE)
  file(REMOVE "${zip}")
  file(GLOB entries RELATIVE "${dir}" "${dir}/*" "${dir}/.*")
  list(SORT entries)
  if("problem.yaml" IN_LIST entries)
    list(REMOVE_ITEM entries "problem.yaml")
    list(PREPEND entries "problem.yaml")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip ${entries}
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot zip ${dir}")
  endif()
  message(STATUS "problem package: ${dir} and ${zip}")
endfunction()

# The judged cases in the judges' order, samples first: OUT is set to their paths in
# SHARED_DIR/data without the .in ("sample/1", "secret/01-...").
function(judged_cases out)
  set(cases "")
  foreach(folder sample secret)
    file(GLOB ins RELATIVE "${SHARED_DIR}/data" "${SHARED_DIR}/data/${folder}/*.in")
    list(SORT ins)
    foreach(in IN LISTS ins)
      string(REGEX REPLACE "[.]in$" "" case "${in}")
      list(APPEND cases "${case}")
    endforeach()
  endforeach()
  set(${out} "${cases}" PARENT_SCOPE)
endfunction()
