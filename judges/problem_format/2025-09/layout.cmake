# The problem package in the 2025-09 problem package format (BAPCtools, and the judges that read
# the newer format): writes PACKAGE_DIR from what SHARED_DIR holds, and zips it beside it. Run
# with cmake -P and -DSOURCE_DIR, -DSHARED_DIR, -DPACKAGE_DIR, -DVALIDATOR_SOURCE and
# -DINPUT_VALIDATOR_SOURCE (the validators, each one self-contained source).
include("${SOURCE_DIR}/judges/shared/package.cmake")
set(here "${SOURCE_DIR}/judges/problem_format/2025-09")
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}")

write_problem_yaml("${here}/problem.yaml" "${PACKAGE_DIR}/problem.yaml")
configure_file("${VALIDATOR_SOURCE}" "${PACKAGE_DIR}/output_validator/validator.cpp" COPYONLY)
configure_file("${INPUT_VALIDATOR_SOURCE}" "${PACKAGE_DIR}/input_validators/case_format/validate.cpp" COPYONLY)
configure_file("${SHARED_DIR}/statement/problem.en.tex" "${PACKAGE_DIR}/statement/problem.en.tex" COPYONLY)

# The validator reads what it needs from the .in: every .ans of this interactive task is empty.
foreach(folder sample secret)
  file(GLOB cases "${SHARED_DIR}/data/${folder}/*.in")
  file(COPY ${cases} DESTINATION "${PACKAGE_DIR}/data/${folder}")
  foreach(case IN LISTS cases)
    get_filename_component(name "${case}" NAME_WE)
    file(WRITE "${PACKAGE_DIR}/data/${folder}/${name}.ans" "")
  endforeach()
endforeach()
# What contestants download of the sample: the case, which the testing tool plays with -f, and
# an empty answer.
configure_file("${SHARED_DIR}/sample.interaction" "${PACKAGE_DIR}/data/sample/1.interaction" COPYONLY)
configure_file("${SHARED_DIR}/data/sample/1.in" "${PACKAGE_DIR}/data/sample/1.in.download" COPYONLY)
file(WRITE "${PACKAGE_DIR}/data/sample/1.ans.download" "")
copy_shared(data/invalid_input "*.in" "${PACKAGE_DIR}/data/invalid_input")
copy_shared(data/testing_tool_test "*.in" "${PACKAGE_DIR}/data/testing_tool_test")

copy_shared(submissions "*" "${PACKAGE_DIR}/submissions")
configure_file("${here}/submissions.yaml" "${PACKAGE_DIR}/submissions/submissions.yaml" COPYONLY)
copy_shared(attachments "*" "${PACKAGE_DIR}/attachments")

zip_package("${PACKAGE_DIR}")
