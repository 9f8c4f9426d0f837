# The reader's grammar: bison writes the parser and its header into the
# generated directory; both become part of the library's objects.
BISON_TARGET(dravik_reader_grammar ${PROJECT_SOURCE_DIR}/reader/grammar.y
             ${DRAVIK_GENERATED_DIR}/reader_grammar.cpp
             DEFINES_FILE ${DRAVIK_GENERATED_DIR}/reader_grammar.hpp
             COMPILE_FLAGS "${DRAVIK_BISON_FLAGS}")
target_sources(dravik_reader PRIVATE ${BISON_dravik_reader_grammar_OUTPUTS})
