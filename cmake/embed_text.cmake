# Writes OUTPUT, a C++ source that defines the function NAME returning the
# text of the file INPUT (as a NUL-terminated array of its bytes).
# Usage: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed_text.cmake
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
     "/* Generated from ${INPUT} by embed_text.cmake. */\n"
     "namespace dravik {\n"
     "const char *${NAME}()\n{\n    static const char text[] = {${bytes} 0};\n    return text;\n}\n"
     "} // namespace dravik\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
