/* descgen's output: the syntax tables as initialised C data
 * (syntax_decls.c, syntax_decls.h), the name enumerations (attr_enum.h,
 * group_enum.h) and the keyword files of the name lookups (group_lookup,
 * attr_lookup), all written into the current directory. */
#ifndef DESCGEN_EMIT_H
#define DESCGEN_EMIT_H

#include <cstdio>

/* Writes syntax_decls.c and syntax_decls.h for the technologies read.
 * Ends the process with DESCGEN_CANT_CREATE_OUTPUT when either file cannot
 * be created or written. */
void emit_syntax_decls();

/* Writes attr_enum.h, group_enum.h, group_lookup and attr_lookup in that
 * order, each announced before it is created. Ends the process with
 * DESCGEN_CANT_CREATE_OUTPUT at the first file that cannot be created or
 * written; the files finished before it stay. */
void emit_name_files();

/* Closes an output file; false, after printing "Couldn't write <name>."
 * on standard output, when a write or the close failed. */
bool descgen_close_output(FILE *file, const char *name);

#endif
