# Writes OUTPUT, the linker's version script of libdravik64.so: every
# function the public header INPUT declares with KO4DR_API is global,
# everything else local. The header is the one list of the interface.
# Usage: cmake -DINPUT=ko4dr_dravik.h -DOUTPUT=exports.map -P exports.cmake
file(READ "${INPUT}" header)
string(REGEX MATCHALL "\nKO4DR_API[^;(]*[ *]([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*\\(" declarations "${header}")
set(names "")
foreach(d IN LISTS declarations)
  string(REGEX REPLACE ".*[ *]([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*\\($" "\\1" name "${d}")
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "/* Generated from the public header by cmake/exports.cmake. */\n{\n  global:\n")
foreach(name IN LISTS names)
  string(APPEND text "    ${name};\n")
endforeach()
string(APPEND text "  local:\n    *;\n};\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
