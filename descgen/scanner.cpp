/* Hand-written scanner of the description language. At each position it
 * takes the longest match; on equal lengths punctuation and keywords win
 * over numbers, and numbers over identifiers. Characters that start no
 * token are echoed to standard output and skipped. */
#include "scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "grammar.hpp"
#include "model.h"

static std::string input; /* the text being scanned */
static size_t pos = 0;    /* next unread byte of input */

void syntax_scanner_set_input(std::string text)
{
    input = std::move(text);
    pos = 0;
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* Letters, digits and the punctuation allowed in identifiers. */
static bool is_ident_char(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c))
        return true;
    return c != '\0' && std::strchr("!#$%&?^|~=_<>+-@.", c) != nullptr;
}

/* Length of the identifier characters starting at at. */
static size_t ident_length(size_t at)
{
    size_t n = at;
    while (n < input.size() && is_ident_char(input[n]))
        n++;
    return n - at;
}

/* Length of the longest number at at: optional sign, digits, optional
 * point, digits, optional exponent with at least one digit. 0 when none. */
static size_t number_length(size_t at)
{
    size_t n = at;
    auto peek = [&](size_t i) { return i < input.size() ? input[i] : '\0'; };
    if (peek(n) == '+' || peek(n) == '-')
        n++;
    while (is_digit(peek(n)))
        n++;
    if (peek(n) == '.')
        n++;
    while (is_digit(peek(n)))
        n++;
    if (peek(n) == 'e' || peek(n) == 'E') {
        size_t e = n + 1;
        if (peek(e) == '+' || peek(e) == '-')
            e++;
        if (is_digit(peek(e))) {
            while (is_digit(peek(e)))
                e++;
            n = e;
        }
    }
    return n - at;
}

struct fixed_token {
    const char *text;
    int code;
};

/* Punctuation and keywords; "}" is handled on its own. */
static const fixed_token fixed_tokens[] = {
    {",", COMMA},
    {";", SEMI},
    {"(", LPAR},
    {")", RPAR},
    {"{", LCURLY},
    {":", COLON},
    {"[", LBRACK},
    {"]", RBRACK},
    {"float", KW_FLOAT},
    {"string", KW_STRING},
    {"enum", KW_ENUM},
    {"<unknown_arguments>", KW_UNK_ARGS},
    {"integer", KW_INTEGER},
    {"int", KW_INTEGER},
    {"virtual_attribute", KW_VIRTATTR},
    {"short", KW_SHORT},
    {"or", KW_OR},
    {"and", KW_AND},
    {"boolean", KW_BOOLEAN},
    {":=", COLONEQ},
    {"list", KW_LIST},
    {">", GREATERTHAN},
    {"<", LESSTHAN},
    {"...", DOTS},
};

/* The longest punctuation or keyword at at; its length (0 when none) and
 * its code in *code. */
static size_t fixed_length(size_t at, int *code)
{
    size_t best = 0;
    for (const fixed_token &t : fixed_tokens) {
        size_t len = std::strlen(t.text);
        if (len > best && input.compare(at, len, t.text) == 0) {
            best = len;
            *code = t.code;
        }
    }
    return best;
}

/* Counts the newlines of input[from, to) in synt_lineno. */
static void count_lines(size_t from, size_t to)
{
    for (size_t i = from; i < to; i++)
        if (input[i] == '\n')
            synt_lineno++;
}

/* Scans a string whose opening quote is at pos. Returns true with the text
 * between the quotes in the token value, or false after reporting a quote
 * that is never closed (the rest of the input is consumed). */
static bool scan_string()
{
    size_t close = input.find('"', pos + 1);
    if (close == std::string::npos) {
        std::fprintf(stderr, "No closing quote for quoted string begun in line %d\n",
                     synt_lineno);
        count_lines(pos + 1, input.size());
        pos = input.size();
        return false;
    }
    for (size_t i = pos + 1; i < close; i++) {
        if (input[i] != '\n')
            continue;
        synt_lineno++;
        if (input[i - 1] != '\\')
            std::printf("Warning: line %d: String constant spanning input lines does not use "
                        "continuation character.\n",
                        synt_lineno);
    }
    syntax_parser_lval.str = descgen_copy_text(input.data() + pos + 1, close - pos - 1);
    pos = close + 1;
    return true;
}

/* Skips a comment that opens at pos; one left open ends the input. */
static void skip_comment()
{
    size_t close = input.find("*/", pos + 2);
    size_t end = close == std::string::npos ? input.size() : close + 2;
    count_lines(pos, end);
    pos = end;
}

int syntax_parser_lex(void)
{
    while (pos < input.size()) {
        char c = input[pos];
        if (c == '\n') {
            synt_lineno++;
            pos++;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            pos++;
            continue;
        }
        if (c == '"') {
            if (scan_string())
                return STRING;
            continue;
        }
        if (c == '/' && pos + 1 < input.size() && input[pos + 1] == '*') {
            skip_comment();
            continue;
        }
        if (c == '}') {
            /* The brace takes the blanks after it and one semicolon. */
            pos++;
            while (pos < input.size() && (input[pos] == ' ' || input[pos] == '\t'))
                pos++;
            if (pos < input.size() && input[pos] == ';')
                pos++;
            return RCURLY;
        }

        int code = 0;
        size_t fixed = fixed_length(pos, &code);
        size_t number = number_length(pos);
        size_t ident = ident_length(pos);
        size_t best = std::max(fixed, std::max(number, ident));
        if (best == 0) {
            std::putchar(c);
            pos++;
            continue;
        }
        size_t start = pos;
        pos += best;
        if (fixed == best)
            return code;
        if (number == best) {
            std::string text = input.substr(start, best);
            syntax_parser_lval.num = std::strtod(text.c_str(), nullptr);
            return NUM;
        }
        syntax_parser_lval.str = descgen_copy_text(input.data() + start, best);
        return IDENT;
    }
    return 0;
}
