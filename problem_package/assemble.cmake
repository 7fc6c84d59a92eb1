# Writes the problem package of sortprobe's task into PACKAGE_DIR and zips it beside it.
# Run with cmake -P and -DSOURCE_DIR, -DPACKAGE_DIR, -DSCRATCH_DIR, -DMAKE_CASES,
# -DMAKE_STATEMENT, -DINTERACTOR, -DSORTPROBE, -DQUERY_LIMIT, -DVALIDATOR_SOURCE and
# -DINPUT_VALIDATOR_SOURCE (the validators, each one self-contained source).
file(REMOVE_RECURSE "${PACKAGE_DIR}" "${SCRATCH_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}" "${SCRATCH_DIR}")

set(here "${SOURCE_DIR}/problem_package")
configure_file("${here}/problem.yaml" "${PACKAGE_DIR}/problem.yaml" COPYONLY)

# Each validator is one self-contained source, so that every judge builds it as it is: alone as
# the folder's first source, or together with every source of the folder.
configure_file("${VALIDATOR_SOURCE}" "${PACKAGE_DIR}/output_validators/referee/validator.cpp" COPYONLY)
configure_file("${INPUT_VALIDATOR_SOURCE}" "${PACKAGE_DIR}/input_validators/case_format/validate.cpp" COPYONLY)

# Submissions: sortprobe, and the tests' planted faults, each fixed to one mode. A judge may
# reap the validator before the submission or after it, so each fails in a way that gives its
# folder's verdict either way: the wrong answers end with status 0 once the validator has gone,
# and the time-limit and run-time-error ones answer right first, leaving nothing to reject.
configure_file("${SOURCE_DIR}/interactive/sortprobe.cpp" "${PACKAGE_DIR}/submissions/accepted/sortprobe.cpp" COPYONLY)
file(READ "${SOURCE_DIR}/tests/planted_fault.cpp" planted)
foreach(entry
    wrong_answer:largest-repeats wrong_answer:no-queries wrong_answer:neighbours-by-number
    wrong_answer:skips-last-neighbour wrong_answer:quicksort
    time_limit_exceeded:spin-after-answer run_time_error:crash-after-answer)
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

# The contestants' testing tool, with the sample case as the one it plays by default.
file(READ "${PACKAGE_DIR}/data/sample/1.in" SAMPLE_CASE)
configure_file("${here}/testing_tool.py" "${PACKAGE_DIR}/attachments/testing_tool.py" @ONLY)

# The accepted submission on every case, as a judge would time it: the time limit is its
# slowest case's CPU time times 5, rounded up to whole seconds (problemtools' rule, which
# problemtools and Kattis apply by themselves; DOMjudge reads the figure from .timelimit). A
# case's time is the least of three runs, what it costs without the machine's own noise.
file(STRINGS "${SCRATCH_DIR}/cases.txt" cases)
set(slowest_ms 0)
set(slowest_case "")
foreach(entry IN LISTS cases)
  separate_arguments(parts UNIX_COMMAND "${entry}")
  list(GET parts 0 case)
  set(options --values "${SCRATCH_DIR}/${case}.values" --limit "${QUERY_LIMIT}")
  list(LENGTH parts length)
  if(length EQUAL 2)
    list(GET parts 1 seed)
    list(APPEND options --adversary --seed "${seed}")
  endif()
  set(transcript "")
  if(case STREQUAL "sample/1")
    set(transcript --transcript "${SCRATCH_DIR}/1.transcript")
  endif()
  set(least_ms "")
  foreach(run 1 2 3)
    execute_process(COMMAND "${INTERACTOR}" ${options} ${transcript} -- "${SORTPROBE}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE verdict)
    if(NOT status EQUAL 0 OR NOT verdict MATCHES ", CPU ([0-9]+) ms, ")
      message(FATAL_ERROR "sortprobe failed on ${case}: ${verdict}")
    endif()
    if(least_ms STREQUAL "" OR CMAKE_MATCH_1 LESS least_ms)
      set(least_ms "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(least_ms GREATER slowest_ms)
    set(slowest_ms "${least_ms}")
    set(slowest_case "${case}")
  endif()
endforeach()
math(EXPR time_limit "(${slowest_ms} * 5 + 999) / 1000")
if(time_limit LESS 1)
  set(time_limit 1)
endif()
file(WRITE "${PACKAGE_DIR}/.timelimit" "${time_limit}\n")
message(STATUS "time limit ${time_limit} s: the accepted submission's slowest case, ${slowest_case}, takes ${slowest_ms} ms of CPU")

# The sample dialogue of the accepted submission, for the judges' interaction file: "<" what it
# reads, ">" what it writes (the transcript marks them the other way round).
file(STRINGS "${SCRATCH_DIR}/1.transcript" lines)
set(interaction "")
foreach(line IN LISTS lines)
  string(SUBSTRING "${line}" 2 -1 text)
  if(line MATCHES "^> ")
    string(APPEND interaction "<${text}\n")
  else()
    string(APPEND interaction ">${text}\n")
  endif()
endforeach()
file(WRITE "${PACKAGE_DIR}/data/sample/1.interaction" "${interaction}")

file(MAKE_DIRECTORY "${PACKAGE_DIR}/problem_statement")
execute_process(COMMAND "${MAKE_STATEMENT}" "${here}/problem.en.tex" "${QUERY_LIMIT}" "${SCRATCH_DIR}/1.transcript"
                        "${PACKAGE_DIR}/problem_statement/problem.en.tex" "${PACKAGE_DIR}/problem_statement/problem.html"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_statement failed")
endif()

get_filename_component(zip "${PACKAGE_DIR}.zip" ABSOLUTE)
file(REMOVE "${zip}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip
                        problem.yaml .timelimit problem_statement data output_validators input_validators
                        attachments submissions
                WORKING_DIRECTORY "${PACKAGE_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot zip the package")
endif()
message(STATUS "problem package: ${PACKAGE_DIR} and ${zip}")
