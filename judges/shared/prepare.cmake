# Writes what every package of sortprobe's task holds into SHARED_DIR, for each format's layout
# to take from: data/ (sample, secret, testing_tool_test, invalid_input), submissions/,
# statement/ (problem.en.tex and problem.html), statement-sections/ (the statement cut into
# Polygon's sections), attachments/testing_tool.py,
# sample.interaction, and timelimit (the derived time limit in seconds). Run with cmake -P and
# -DSOURCE_DIR, -DSHARED_DIR, -DMAKE_CASES, -DMAKE_STATEMENT, -DINTERACTOR, -DSORTPROBE and
# -DQUERY_LIMIT.
set(here "${SOURCE_DIR}/judges/shared")
set(scratch "${SHARED_DIR}/scratch")
file(REMOVE_RECURSE "${SHARED_DIR}")
file(MAKE_DIRECTORY "${SHARED_DIR}" "${scratch}")

execute_process(COMMAND "${MAKE_CASES}" "${SHARED_DIR}" "${QUERY_LIMIT}" "${scratch}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_cases failed")
endif()

# Submissions: sortprobe, and the tests' planted faults, each fixed to one mode. A judge may
# reap the validator before the submission or after it, so each fails in a way that gives its
# folder's verdict either way: the wrong answers end with status 0 once the validator has gone,
# and the time-limit and run-time-error ones answer right first, leaving nothing to reject.
configure_file("${SOURCE_DIR}/interactive/sortprobe.cpp" "${SHARED_DIR}/submissions/accepted/sortprobe.cpp" COPYONLY)
file(READ "${SOURCE_DIR}/tests/planted_fault.cpp" planted)
foreach(entry
    wrong_answer:largest-repeats wrong_answer:no-queries wrong_answer:neighbours-by-number
    wrong_answer:skips-last-neighbour wrong_answer:quicksort
    time_limit_exceeded:spin-after-answer run_time_error:crash-after-answer)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 kind)
  list(GET parts 1 mode)
  string(REPLACE "-" "_" name "${mode}")
  file(WRITE "${SHARED_DIR}/submissions/${kind}/${name}.cpp" "#define PLANTED_MODE \"${mode}\"\n${planted}")
endforeach()

# The contestants' testing tool, with the sample case as the one it plays by default.
file(READ "${SHARED_DIR}/data/sample/1.in" SAMPLE_CASE)
configure_file("${here}/testing_tool.py" "${SHARED_DIR}/attachments/testing_tool.py" @ONLY)

# The accepted submission on every judged case, as a judge would time it: the time limit is its
# slowest case's CPU time times 5, rounded up to whole seconds (problemtools' rule, which
# problemtools and Kattis apply by themselves; the other judges read the figure). A case's time
# is the least of three runs, what it costs without the machine's own noise.
file(STRINGS "${scratch}/cases.txt" cases)
set(slowest_ms 0)
set(slowest_case "")
foreach(entry IN LISTS cases)
  separate_arguments(parts UNIX_COMMAND "${entry}")
  list(GET parts 0 case)
  if(NOT case MATCHES "^(sample|secret)/")
    continue()
  endif()
  set(options --values "${scratch}/${case}.values" --limit "${QUERY_LIMIT}")
  list(LENGTH parts length)
  if(length EQUAL 2)
    list(GET parts 1 seed)
    list(APPEND options --adversary --seed "${seed}")
  endif()
  set(transcript "")
  if(case STREQUAL "sample/1")
    set(transcript --transcript "${scratch}/1.transcript")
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
file(WRITE "${SHARED_DIR}/timelimit" "${time_limit}\n")
message(STATUS "time limit ${time_limit} s: the accepted submission's slowest case, ${slowest_case}, takes ${slowest_ms} ms of CPU")

# The sample dialogue of the accepted submission, for the judges' interaction file: "<" what it
# reads, ">" what it writes (the transcript marks them the other way round).
file(STRINGS "${scratch}/1.transcript" lines)
set(interaction "")
foreach(line IN LISTS lines)
  string(SUBSTRING "${line}" 2 -1 text)
  if(line MATCHES "^> ")
    string(APPEND interaction "<${text}\n")
  else()
    string(APPEND interaction ">${text}\n")
  endif()
endforeach()
file(WRITE "${SHARED_DIR}/sample.interaction" "${interaction}")

file(MAKE_DIRECTORY "${SHARED_DIR}/statement" "${SHARED_DIR}/statement-sections")
execute_process(COMMAND "${MAKE_STATEMENT}" "${here}/problem.en.tex" "${QUERY_LIMIT}" "${scratch}/1.transcript"
                        "${SHARED_DIR}/statement/problem.en.tex" "${SHARED_DIR}/statement/problem.html"
                        "${SHARED_DIR}/statement-sections"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_statement failed")
endif()
