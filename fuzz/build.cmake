# Fuzz targets, built with clang and libFuzzer when DRAVIK_FUZZ is on (the
# whole build then carries the fuzzer's coverage instrumentation).
add_executable(fuzz_read ${PROJECT_SOURCE_DIR}/fuzz/fuzz_read.cpp)
target_link_libraries(fuzz_read PRIVATE dravik_static)
target_include_directories(fuzz_read PRIVATE ${PROJECT_SOURCE_DIR}/api)
target_link_options(fuzz_read PRIVATE -fsanitize=fuzzer)
set_target_properties(fuzz_read PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
