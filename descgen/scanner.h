/* The scanner of the description language: splits a description file's
 * text into the tokens of the grammar, counting lines in synt_lineno. */
#ifndef DESCGEN_SCANNER_H
#define DESCGEN_SCANNER_H

#include <string>

/* Makes text the scanner's input, dropping whatever was left unread of the
 * previous input. */
void syntax_scanner_set_input(std::string text);

/* The next token code (0 at the end of the input), its value stored in
 * syntax_parser_lval. */
int syntax_parser_lex(void);

#endif
