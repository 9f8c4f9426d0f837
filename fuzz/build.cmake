# The fuzz targets. With DRAVIK_FUZZ (clang only) each is a libFuzzer
# program in fuzz/ of the build tree, built with the fuzzer's coverage
# instrumentation like the whole build. Otherwise (included from the test
# section) each target's entry point is linked with fuzz/replay.cpp into a
# replay_<target> program, and one test per target runs it once over that
# target's regression inputs and seed corpus.
#
#   fuzz_read     bytes as a library file: read, write, read again, check, tables
#   fuzz_api      bytes as a program of interface calls
#   fuzz_descgen  bytes as syntax description text through descgen's parser
#                 and emitters, in process (exit and the counted allocator
#                 wrapped at link time, see fuzz_descgen.cpp)

set(DRAVIK_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)

# Adds the program name from the target's entry point: a fuzzer, or a
# replay program when not fuzzing.
function(dravik_fuzz_program target name)
  cmake_parse_arguments(F "" "" "SOURCES" ${ARGN})
  if(DRAVIK_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${DRAVIK_FUZZ_DIR}/replay.cpp)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/api ${DRAVIK_FUZZ_DIR})
  target_compile_options(${name} PRIVATE ${DRAVIK_WARNINGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()

foreach(target fuzz_read fuzz_api fuzz_descgen)
  if(DRAVIK_FUZZ)
    set(name ${target})
  else()
    string(REPLACE "fuzz_" "replay_" name ${target})
  endif()
  if(target STREQUAL "fuzz_descgen")
    dravik_fuzz_program(${target} ${name} SOURCES
      ${DRAVIK_FUZZ_DIR}/fuzz_descgen.cpp
      ${PROJECT_SOURCE_DIR}/descgen/scanner.cpp
      ${PROJECT_SOURCE_DIR}/descgen/model.cpp
      ${PROJECT_SOURCE_DIR}/descgen/emit.cpp
      ${PROJECT_SOURCE_DIR}/descgen/enums.cpp
      ${BISON_descgen_grammar_OUTPUTS}
      $<TARGET_OBJECTS:dravik_store>)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/descgen
      ${PROJECT_SOURCE_DIR}/store ${PROJECT_SOURCE_DIR}/check ${DRAVIK_PUBLIC_DIR}
      ${PROJECT_BINARY_DIR}/descgen_grammar)
    target_link_options(${name} PRIVATE -Wl,--wrap=exit -Wl,--wrap=my_calloc
                        -Wl,--wrap=my_malloc -Wl,--wrap=my_free)
    # descgen's target runs bison on the same grammar: let it go first, so
    # that parallel Makefile builds never write the parser twice at once
    add_dependencies(${name} descgen)
  else()
    dravik_fuzz_program(${target} ${name} SOURCES ${DRAVIK_FUZZ_DIR}/${target}.cpp)
    target_link_libraries(${name} PRIVATE dravik_static)
  endif()
  if(NOT DRAVIK_FUZZ)
    add_test(NAME ${name}
             COMMAND ${name} ${DRAVIK_FUZZ_DIR}/regressions/${target}
                     ${DRAVIK_FUZZ_DIR}/corpus/${target})
    # a regression that hangs must fail the test, not stall the suite; the
    # read target also checks that written text reads back
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    if(target STREQUAL "fuzz_read")
      set_tests_properties(${name} PROPERTIES ENVIRONMENT DRAVIK_FUZZ_ROUNDTRIP=1)
    endif()
  endif()
endforeach()
