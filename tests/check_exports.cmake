# Fails when the shared library exports a C++ symbol or misses an interface
# function. Called with -DLIB=<path of libdravik64.so>.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
foreach(line ${lines})
  string(REGEX REPLACE "^.* " "" name "${line}")
  if(name MATCHES "^_Z")
    message(FATAL_ERROR "C++ symbol exported: ${name}")
  endif()
  if(NOT name MATCHES "^(ko4dr|dravik_|my_)")
    message(FATAL_ERROR "unexpected symbol exported: ${name}")
  endif()
endforeach()
foreach(required ko4drPIInit ko4drPIQuit ko4drPIGetErrorText ko4drDefaultMessageHandler
        ko4drPISetTraceMode ko4drCheckDravikLibrary dravik_get_values_data dravik_get_element
        dravik_get_element_at dravik_destroy_value_data dravik_hash_lookup)
  if(NOT symbols MATCHES "${required}")
    message(FATAL_ERROR "interface function not exported: ${required}")
  endif()
endforeach()
