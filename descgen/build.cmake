# Build rules of descgen, the syntax table generator, and of the tables and
# name lookups it generates for the library.

# The description grammar. Its token codes start at 258 in declaration order.
# bison writes into a folder that must exist first (not every generator
# creates it); its warnings fail the build only where DRAVIK_WERROR asks.
set(DRAVIK_BISON_FLAGS "-Wall")
if(DRAVIK_WERROR)
  set(DRAVIK_BISON_FLAGS "-Wall -Werror")
endif()
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/descgen_grammar)
BISON_TARGET(descgen_grammar ${PROJECT_SOURCE_DIR}/descgen/grammar.y
             ${PROJECT_BINARY_DIR}/descgen_grammar/grammar.cpp
             DEFINES_FILE ${PROJECT_BINARY_DIR}/descgen_grammar/grammar.hpp
             COMPILE_FLAGS "${DRAVIK_BISON_FLAGS}")
target_sources(descgen PRIVATE ${BISON_descgen_grammar_OUTPUTS})
target_include_directories(descgen PRIVATE ${PROJECT_BINARY_DIR}/descgen_grammar)

# The description files descgen reads: "syntax." and at least two more
# characters. Adding or removing one reconfigures; changing one regenerates.
file(GLOB desc_candidates CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/desc/syntax.*)
set(DRAVIK_DESCRIPTIONS "")
foreach(candidate IN LISTS desc_candidates)
  get_filename_component(candidate_name ${candidate} NAME)
  string(LENGTH "${candidate_name}" candidate_length)
  if(candidate_length GREATER 8 AND NOT IS_DIRECTORY ${candidate})
    list(APPEND DRAVIK_DESCRIPTIONS ${candidate})
  endif()
endforeach()

set(gen ${DRAVIK_GENERATED_DIR})
if(DRAVIK_DESCRIPTIONS)
  # descgen runs in the build tree on a copy of desc/.
  set(descgen_outputs ${gen}/syntax_decls.c ${gen}/syntax_decls.h ${gen}/attr_enum.h
                      ${gen}/group_enum.h ${gen}/group_lookup ${gen}/attr_lookup)
  add_custom_command(
    OUTPUT ${descgen_outputs}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${gen}/desc
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/desc ${gen}/desc
    COMMAND $<TARGET_FILE:descgen>
    WORKING_DIRECTORY ${gen}
    DEPENDS descgen ${DRAVIK_DESCRIPTIONS}
    COMMENT "Generating the syntax tables and name enumerations from desc/"
    VERBATIM)

  # The keyword files become two perfect-hash lookups. -l compares lengths,
  # so a name is matched on exactly its len bytes; -F fills empty slots
  # completely. gperf runs beside its files and is given bare names, so the
  # build directory's path appears neither in its command-line comment nor
  # in its #line directives.
  find_program(GPERF_EXECUTABLE gperf REQUIRED)
  foreach(kind group attr)
    add_custom_command(
      OUTPUT ${gen}/${kind}_lookup.inc
      COMMAND ${GPERF_EXECUTABLE} -t -l -C -L ANSI-C -F ", 0" -N dravik_${kind}_entry
              -H dravik_${kind}_name_hash --output-file=${kind}_lookup.inc ${kind}_lookup
      WORKING_DIRECTORY ${gen}
      DEPENDS ${gen}/${kind}_lookup
      COMMENT "Generating the ${kind} name lookup"
      VERBATIM)
  endforeach()

  set(DRAVIK_TABLE_SOURCES
      ${descgen_outputs} ${gen}/group_lookup.inc ${gen}/attr_lookup.inc
      ${PROJECT_SOURCE_DIR}/descgen/lookup/group_number.c
      ${PROJECT_SOURCE_DIR}/descgen/lookup/attr_number.c)
else()
  message(WARNING "desc/ holds no description file: the library is built without syntax "
                  "tables and knows no group or attribute name")
  set(DRAVIK_TABLE_SOURCES ${PROJECT_SOURCE_DIR}/descgen/lookup/no_descriptions.c)
endif()
# The layer of the generated tables and lookups.
dravik_layer(tables SOURCES ${DRAVIK_TABLE_SOURCES}
             SEES ${PROJECT_SOURCE_DIR}/check ${PROJECT_SOURCE_DIR}/store ${DRAVIK_PUBLIC_DIR}
             ${DRAVIK_GENERATED_DIR})

# The descgen tests run the built program; the shipped-table test is told
# when there is nothing shipped. Deferred until tests/ has made the target.
function(dravik_descgen_test_setup)
  if(TARGET test_descgen)
    add_dependencies(test_descgen descgen)
    if(NOT DRAVIK_DESCRIPTIONS)
      target_compile_definitions(test_descgen PRIVATE DRAVIK_NO_DESCRIPTIONS=1)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL dravik_descgen_test_setup)
