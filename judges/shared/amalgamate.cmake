# Writes OUTPUT: one self-contained C++ source made of SOURCES (separated by commas, headers
# first), each file's text in turn without its "#pragma once" and its includes of the project's
# own headers, so that a judge can compile it alone, with any of its commands. Run with cmake -P
# and -DOUTPUT, -DSOURCES and -DTITLE (the first line of the file).
string(REPLACE "," ";" sources "${SOURCES}")
set(text "// ${TITLE}\n//\n// Made from the sources of the project; edit those, not this file:\n")
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  string(APPEND text "//   ${name}\n")
endforeach()
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  file(READ "${source}" body)
  string(REGEX REPLACE "\n#pragma once\n" "\n" body "\n${body}")
  string(REGEX REPLACE "\n#include \"[^\"\n]*\"" "\n" body "${body}")
  string(APPEND text "\n// ---- ${name}\n${body}")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
