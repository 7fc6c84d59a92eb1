# Writes the problem package of sortprobe's task into PACKAGE_DIR and zips it beside it.
# Run with cmake -P and -DSOURCE_DIR, -DPACKAGE_DIR, -DSCRATCH_DIR, -DMAKE_CASES, -DINTERACTOR,
# -DSORTPROBE, -DQUERY_LIMIT.
file(REMOVE_RECURSE "${PACKAGE_DIR}" "${SCRATCH_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}" "${SCRATCH_DIR}")

set(here "${SOURCE_DIR}/problem_package")
configure_file("${here}/problem.yaml" "${PACKAGE_DIR}/problem.yaml" COPYONLY)

# The validator: the interactor's own rules, and the judges' entry to them.
set(validator "${PACKAGE_DIR}/output_validators/referee")
foreach(part rules.hpp rules.cpp proof.hpp proof.cpp adversary.hpp adversary.cpp)
  configure_file("${SOURCE_DIR}/tools/interactor/${part}" "${validator}/${part}" COPYONLY)
endforeach()
configure_file("${here}/validator.cpp" "${validator}/validator.cpp" COPYONLY)

# Submissions: sortprobe, and the tests' planted faults, each fixed to one mode.
configure_file("${SOURCE_DIR}/interactive/sortprobe.cpp" "${PACKAGE_DIR}/submissions/accepted/sortprobe.cpp" COPYONLY)
file(READ "${SOURCE_DIR}/tests/planted_fault.cpp" planted)
foreach(entry
    wrong_answer:largest-repeats wrong_answer:no-queries wrong_answer:neighbours-by-number
    wrong_answer:skips-last-neighbour wrong_answer:quicksort
    time_limit_exceeded:never-answers run_time_error:crash-at-four)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 kind)
  list(GET parts 1 mode)
  string(REPLACE "-" "_" name "${mode}")
  file(WRITE "${PACKAGE_DIR}/submissions/${kind}/${name}.cpp" "#define PLANTED_MODE \"${mode}\"\n${planted}")
endforeach()

execute_process(COMMAND "${MAKE_CASES}" "${PACKAGE_DIR}" "${QUERY_LIMIT}" "${SCRATCH_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_cases failed")
endif()

# The sample dialogue of the accepted submission: ">" what it writes, "<" what it is sent.
execute_process(COMMAND "${INTERACTOR}" --values "${SCRATCH_DIR}/1.values" --limit "${QUERY_LIMIT}"
                        --transcript "${SCRATCH_DIR}/1.transcript" -- "${SORTPROBE}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sortprobe failed on the sample")
endif()
file(STRINGS "${SCRATCH_DIR}/1.transcript" lines)
# The judges' interaction file marks what the program reads "<" and what it writes ">"; the
# statement shows the same dialogue as a table of the two.
set(interaction "")
set(SAMPLE_DIALOGUE "")
foreach(line IN LISTS lines)
  string(SUBSTRING "${line}" 2 -1 text)
  if(line MATCHES "^> ")
    string(APPEND interaction "<${text}\n")
    string(APPEND SAMPLE_DIALOGUE "\\texttt{${text}} & \\\\\n")
  else()
    string(APPEND interaction ">${text}\n")
    string(APPEND SAMPLE_DIALOGUE " & \\texttt{${text}} \\\\\n")
  endif()
endforeach()
file(WRITE "${PACKAGE_DIR}/data/sample/1.interaction" "${interaction}")
configure_file("${here}/problem.en.tex" "${PACKAGE_DIR}/problem_statement/problem.en.tex" @ONLY)

get_filename_component(zip "${PACKAGE_DIR}.zip" ABSOLUTE)
file(REMOVE "${zip}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip
                        problem.yaml problem_statement data output_validators submissions
                WORKING_DIRECTORY "${PACKAGE_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot zip the package")
endif()
message(STATUS "problem package: ${PACKAGE_DIR} and ${zip}")
