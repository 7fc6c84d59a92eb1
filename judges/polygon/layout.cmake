# The Polygon package (Polygon, Codeforces, and the judges and converters that read one): writes
# PACKAGE_DIR from what SHARED_DIR holds, as Polygon writes a package, and zips it beside it. Run
# with cmake -P and -DSOURCE_DIR, -DSHARED_DIR, -DPACKAGE_DIR, -DINTERACTOR_SOURCE and
# -DCHECKER_SOURCE (each one self-contained source).
include("${SOURCE_DIR}/judges/shared/package.cmake")
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}")
set(source_type cpp.g++17)  # both are built with -std=c++17

configure_file("${INTERACTOR_SOURCE}" "${PACKAGE_DIR}/files/interactor.cpp" COPYONLY)
configure_file("${CHECKER_SOURCE}" "${PACKAGE_DIR}/files/check.cpp" COPYONLY)

# The tests, numbered from 01 in the judges' order, samples first; each answer is the test's
# number of distinct values, which is what the interactor writes for the checker.
judged_cases(cases)
set(test_elements "")
set(samples "")
set(number 0)
foreach(case IN LISTS cases)
  math(EXPR number "${number} + 1")
  string(LENGTH "${number}" digits)
  set(id "${number}")
  if(digits LESS 2)
    set(id "0${number}")
  endif()
  configure_file("${SHARED_DIR}/data/${case}.in" "${PACKAGE_DIR}/tests/${id}" COPYONLY)
  configure_file("${SHARED_DIR}/data/${case}.ans" "${PACKAGE_DIR}/tests/${id}.a" COPYONLY)
  if(case MATCHES "^sample/")
    string(APPEND test_elements "        <test method=\"manual\" sample=\"true\"/>\n")
    foreach(where statements/english statement-sections/english)
      configure_file("${SHARED_DIR}/data/${case}.in" "${PACKAGE_DIR}/${where}/example.${id}" COPYONLY)
      configure_file("${SHARED_DIR}/data/${case}.ans" "${PACKAGE_DIR}/${where}/example.${id}.a" COPYONLY)
    endforeach()
    list(APPEND samples "${id}")
  else()
    string(APPEND test_elements "        <test method=\"manual\"/>\n")
  endif()
endforeach()
if(number GREATER 99)
  message(FATAL_ERROR "${number} tests do not fit the pattern tests/%02d")
endif()

# One solution per jury submission, tagged by its folder.
set(solution_elements "")
file(GLOB_RECURSE submissions RELATIVE "${SHARED_DIR}/submissions" "${SHARED_DIR}/submissions/*.cpp")
list(SORT submissions)
foreach(submission IN LISTS submissions)
  get_filename_component(folder "${submission}" DIRECTORY)
  get_filename_component(file "${submission}" NAME)
  if(folder STREQUAL "accepted")
    set(tag main)
  elseif(folder STREQUAL "wrong_answer")
    set(tag wrong-answer)
  elseif(folder STREQUAL "time_limit_exceeded")
    set(tag time-limit-exceeded)
  elseif(folder STREQUAL "run_time_error")
    set(tag rejected)  # Polygon has no tag of its own for a run-time error
  else()
    message(FATAL_ERROR "no Polygon tag for submissions/${folder}")
  endif()
  configure_file("${SHARED_DIR}/submissions/${submission}" "${PACKAGE_DIR}/solutions/${file}" COPYONLY)
  string(APPEND solution_elements
    "      <solution tag=\"${tag}\">\n"
    "        <source path=\"solutions/${file}\" type=\"${source_type}\"/>\n"
    "      </solution>\n")
endforeach()

# The statement: the whole of it in LaTeX and as a page, and cut into its sections.
configure_file("${SHARED_DIR}/statement/problem.en.tex" "${PACKAGE_DIR}/statements/english/problem.tex" COPYONLY)
configure_file("${SHARED_DIR}/statement/problem.html" "${PACKAGE_DIR}/statements/.html/english/problem.html" COPYONLY)
copy_shared(statement-sections "*.tex" "${PACKAGE_DIR}/statement-sections/english")
# problem-properties.json: the sections as JSON strings. The texts are printable ASCII with
# newlines, so escaping the backslash, the quote and the newline is all JSON asks.
function(json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
set(properties "{}")
foreach(key name legend interaction notes)
  file(READ "${SHARED_DIR}/statement-sections/${key}.tex" text)
  string(STRIP "${text}" text)
  json_string(value "${text}")
  string(JSON properties SET "${properties}" "${key}" "${value}")
endforeach()
foreach(key input output tutorial)  # an interactive task has no files to describe
  string(JSON properties SET "${properties}" "${key}" "\"\"")
endforeach()
string(JSON properties SET "${properties}" "sampleTests" "[]")
set(index 0)
foreach(id IN LISTS samples)
  file(READ "${PACKAGE_DIR}/tests/${id}" input)
  file(READ "${PACKAGE_DIR}/tests/${id}.a" output)
  json_string(input "${input}")
  json_string(output "${output}")
  string(JSON properties SET "${properties}" "sampleTests" "${index}"
         "{\"input\": ${input}, \"output\": ${output}, \"inputFile\": \"example.${id}\", \"outputFile\": \"example.${id}.a\"}")
  math(EXPR index "${index} + 1")
endforeach()
math(EXPR time_limit_ms "${TIME_LIMIT} * 1000")
math(EXPR memory_limit_bytes "${MEMORY_MB} * 1024 * 1024")
string(JSON properties SET "${properties}" "timeLimit" "${time_limit_ms}")
string(JSON properties SET "${properties}" "memoryLimit" "${memory_limit_bytes}")
string(JSON properties SET "${properties}" "inputFile" "\"stdin\"")
string(JSON properties SET "${properties}" "outputFile" "\"stdout\"")
string(JSON properties SET "${properties}" "language" "\"english\"")
file(WRITE "${PACKAGE_DIR}/statements/english/problem-properties.json" "${properties}\n")

file(WRITE "${PACKAGE_DIR}/problem.xml" "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>
<problem revision=\"1\" short-name=\"${SHORT_NAME}\">
  <names>
    <name language=\"english\" value=\"${NAME}\"/>
  </names>
  <statements>
    <statement charset=\"UTF-8\" language=\"english\" path=\"statements/english/problem.tex\" type=\"application/x-tex\"/>
    <statement charset=\"UTF-8\" language=\"english\" path=\"statements/.html/english/problem.html\" type=\"text/html\"/>
  </statements>
  <judging input-file=\"\" output-file=\"\">
    <testset name=\"tests\">
      <time-limit>${time_limit_ms}</time-limit>
      <memory-limit>${memory_limit_bytes}</memory-limit>
      <test-count>${number}</test-count>
      <input-path-pattern>tests/%02d</input-path-pattern>
      <answer-path-pattern>tests/%02d.a</answer-path-pattern>
      <tests>
${test_elements}      </tests>
    </testset>
  </judging>
  <assets>
    <checker type=\"testlib\">
      <source path=\"files/check.cpp\" type=\"${source_type}\"/>
    </checker>
    <interactor>
      <source path=\"files/interactor.cpp\" type=\"${source_type}\"/>
    </interactor>
    <solutions>
${solution_elements}    </solutions>
  </assets>
  <tags>
    <tag value=\"interactive\"/>
  </tags>
</problem>
")

zip_package("${PACKAGE_DIR}")
