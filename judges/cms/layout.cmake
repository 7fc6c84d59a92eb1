# The CMS task folder (the italy_yaml layout CMS's importer reads), a Communication task with
# one user process on standard streams: writes PACKAGE_DIR from what SHARED_DIR holds. Run with
# cmake -P and -DSOURCE_DIR, -DSHARED_DIR, -DPACKAGE_DIR, -DMANAGER_SOURCE (one self-contained
# source) and -DMANAGER (that source built as CMS builds a manager).
include("${SOURCE_DIR}/judges/shared/package.cmake")
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}/sol")  # read even when empty; a sol/stub.* would make it a stub task

# The manager is stored and run as it is: the built program, with its source beside it.
file(COPY "${MANAGER}" DESTINATION "${PACKAGE_DIR}/check"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file("${MANAGER_SOURCE}" "${PACKAGE_DIR}/check/manager.cpp" COPYONLY)

# The tests, numbered from 0 in the judges' order, samples first (and public); an output file
# for each, which the importer needs although the manager reads only the input.
judged_cases(cases)
set(index 0)
set(public "")
foreach(case IN LISTS cases)
  configure_file("${SHARED_DIR}/data/${case}.in" "${PACKAGE_DIR}/input/input${index}.txt" COPYONLY)
  configure_file("${SHARED_DIR}/data/${case}.ans" "${PACKAGE_DIR}/output/output${index}.txt" COPYONLY)
  if(case MATCHES "^sample/")
    list(APPEND public "${index}")
  endif()
  math(EXPR index "${index} + 1")
endforeach()
list(JOIN public "," public)

configure_file("${SHARED_DIR}/submissions/accepted/sortprobe.cpp" "${PACKAGE_DIR}/sol/sortprobe.cpp" COPYONLY)
# What contestants download: the testing tool and the statement as a page (CMS shows a PDF
# statement, which this build does not make; the task is imported with --no-statement).
copy_shared(attachments "*" "${PACKAGE_DIR}/att")
configure_file("${SHARED_DIR}/statement/problem.html" "${PACKAGE_DIR}/att/sortprobe.html" COPYONLY)

file(WRITE "${PACKAGE_DIR}/task.yaml" "name: ${SHORT_NAME}
title: ${NAME}
n_input: ${index}
time_limit: ${TIME_LIMIT}
memory_limit: ${MEMORY_MB}
num_processes: 1
user_io: std_io
public_testcases: ${public}
token_mode: disabled
primary_language: en
")
message(STATUS "problem package: ${PACKAGE_DIR}")
