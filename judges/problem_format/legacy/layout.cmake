# The problem package in the legacy problem package format (Kattis, problemtools, DOMjudge):
# writes PACKAGE_DIR from what SHARED_DIR holds, and zips it beside it. Run with cmake -P and
# -DSOURCE_DIR, -DSHARED_DIR, -DPACKAGE_DIR, -DVALIDATOR_SOURCE and -DINPUT_VALIDATOR_SOURCE
# (the validators, each one self-contained source).
include("${SOURCE_DIR}/judges/shared/package.cmake")
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}")

write_problem_yaml("${SOURCE_DIR}/judges/problem_format/legacy/problem.yaml" "${PACKAGE_DIR}/problem.yaml")
configure_file("${SHARED_DIR}/timelimit" "${PACKAGE_DIR}/.timelimit" COPYONLY)

# Each validator is one self-contained source, so that every judge builds it as it is: alone as
# the folder's first source, or together with every source of the folder.
configure_file("${VALIDATOR_SOURCE}" "${PACKAGE_DIR}/output_validators/referee/validator.cpp" COPYONLY)
configure_file("${INPUT_VALIDATOR_SOURCE}" "${PACKAGE_DIR}/input_validators/case_format/validate.cpp" COPYONLY)

copy_shared(data/sample "*" "${PACKAGE_DIR}/data/sample")
configure_file("${SHARED_DIR}/sample.interaction" "${PACKAGE_DIR}/data/sample/1.interaction" COPYONLY)
copy_shared(data/secret "*" "${PACKAGE_DIR}/data/secret")
copy_shared(submissions "*" "${PACKAGE_DIR}/submissions")
copy_shared(attachments "*" "${PACKAGE_DIR}/attachments")
copy_shared(statement "*" "${PACKAGE_DIR}/problem_statement")

zip_package("${PACKAGE_DIR}")
