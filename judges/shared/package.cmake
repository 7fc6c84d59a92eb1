# What each format's layout script shares: included by them, with SHARED_DIR set.

# Copies the files matching GLOB in SHARED_DIR/FROM into TO.
function(copy_shared from glob to)
  file(GLOB files "${SHARED_DIR}/${from}/${glob}")
  file(COPY ${files} DESTINATION "${to}")
endfunction()

# Configures a format's problem.yaml from its template: the facts every format states alike.
function(write_problem_yaml template output)
  set(UUID 5af05123-30d5-486d-8fae-58d1276056fa)  # fixed once for this task, in every format
  set(NAME "Distinct values by comparison")
  set(OWNER "The sortprobe and fourmod developers")
  set(LICENSE "cc by-sa")
  set(MEMORY_MB 256)
  file(STRINGS "${SHARED_DIR}/timelimit" TIME_LIMIT)
  configure_file("${template}" "${output}" @ONLY)
endfunction()

# Zips DIR into DIR.zip beside it, with its files at the zip's root.
function(zip_package dir)
  get_filename_component(zip "${dir}.zip" ABSOLUTE)
  file(REMOVE "${zip}")
  file(GLOB entries RELATIVE "${dir}" "${dir}/*" "${dir}/.*")
  list(SORT entries)
  list(REMOVE_ITEM entries "problem.yaml")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip problem.yaml ${entries}
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot zip ${dir}")
  endif()
  message(STATUS "problem package: ${dir} and ${zip}")
endfunction()
