/* The reader's lexer: turns library text into the tokens of the grammar,
 * counts lines, collects comments for the objects the grammar creates,
 * keeps quoted strings verbatim and follows include_file directives. One
 * lexer per process; the grammar reads and writes a few of its variables
 * directly (line counter, file name, comment buffers, two flags). */
#ifndef DRAVIK_READER_LEXER_H
#define DRAVIK_READER_LEXER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dravik::reader {

/* Token kinds. The numbers are the grammar's own token numbers: the
 * grammar declares the same values and checks that they agree. */
enum Token : int {
    kEnd = 0,
    kError = 256, /* scanning cannot go on (lexer_stop() says why) */
    kComma = 258,
    kSemi,
    kLpar,
    kRpar,
    kLcurly,
    kRcurly,
    kColon,
    kEq,
    kPlus,
    kMinus,
    kMult,
    kDiv,
    kKwDefine,
    kKwDefineGroup,
    kKwTrue,
    kKwFalse,
    kNum,
    kString,
    kIdent,
    kStringRun, /* quoted strings that continue a head's argument list */
    kSimpleAttr,  /* a whole simple attribute "name : value ;" */
    kHead,        /* a whole head "name (values)" */
    kComplexAttr, /* a whole head and its ";" */
    kGroupOpen    /* a whole head and its "{" */
};

/* The value of a NUM, STRING or IDENT token. Texts stay valid until the
 * store closes: IDENT texts are interned in the string table, STRING texts
 * are copies in the text store. */
struct TokenValue {
    int32_t is_float; /* NUM: 1 when d holds the value, 0 when i does */
    int32_t i;
    double d;
    const char *text; /* STRING, IDENT */
};

/* One value of a whole statement: a dravik_value_kind (string, float,
 * integer or boolean) and its payload (a stored text, a double, an
 * integer, a boolean 1 or 0). */
struct WholeValue {
    int32_t kind;
    union {
        const char *s;
        double d;
        int32_t i;
    } v;
};

/* What a whole-statement token (kSimpleAttr, kHead, kComplexAttr,
 * kGroupOpen) carries instead of a TokenValue: the statement's name and
 * its values in source order (one for a simple attribute). */
struct WholeParts {
    const char *name; /* interned */
    std::vector<WholeValue> values;
};

/* Longest text a comment buffer holds, in bytes. */
constexpr size_t kCommentLimit = 1048575;

/* The lexer variables the grammar and the read entry share: with the
 * scanner's own (lexer_state.h) and the builder's (reader_build.cpp), the
 * whole state of the reader, reset by lexer_start and build_reset at the
 * start of each read (reading excepted, which the read entry keeps). */
struct LexerShared {
    int32_t line = 1;            /* line counter of the file being scanned */
    int32_t last_token_line = 0; /* line of the last token (for the "{" warning) */
    const char *file_name = nullptr; /* file being scanned, as given or resolved */
    bool head_args = false;          /* inside a head's argument list */
    bool statement_started = false;  /* a token followed pending comment text */
    bool comment_overflow = false;   /* the current comment no longer fits */
    bool whole_statements = false;   /* the grammar takes kSimpleAttr and kHead */
    bool reading = false; /* a read is between the start and the end of its scan */
    std::string pending;             /* comment for the next object created */
    std::string deferred;            /* comment met inside a statement */
};

extern LexerShared lexer;

/* Resets every lexer variable (closing an included file left open by an
 * interrupted read) and starts scanning f, whose name is file_name (kept by
 * reference). f stays the caller's to close. */
void lexer_start(FILE *f, const char *file_name);

/* The next token and, for NUM, STRING and IDENT, its value in *v. Returns
 * kEnd at the end of the top-level file and kError when scanning cannot go
 * on (lexer_stop() says why: memory exhausted, an include nested in an
 * included file, or a failed read, whose messages have been printed); the
 * parse then ends without a message of its own.
 *
 * Inside a head's argument list (head-argument flag set), right after a
 * STRING, the quoted strings that follow, each after an optional comma
 * and layout (blanks, line ends, backslash continuations), come as one
 * kStringRun token whose texts are in lexer_run_texts(): the rows of a
 * table, which would otherwise cost the grammar two tokens each. A run
 * holds only what scans the same either way (no comments, no strings with
 * escapes or without their closing quote, nothing across a refill), only
 * strings that the grammar cannot read as the first name of A:B (each is
 * followed by a comma, a double quote or a closing parenthesis), takes no
 * trailing comma, and leaves the line counter and the last-token line as
 * its single tokens would.
 *
 * While whole_statements is set (the read entry sets it for the grammar;
 * it starts clear) and the head-argument flag is clear, the commonest
 * statement shapes come as one token each instead of four to eight, when
 * nothing lies between their tokens but layout (so no comment or message
 * can fall inside them, and they scan the same either way): a simple
 * attribute on one line, an identifier, blanks, a colon, one value and a
 * semicolon, as kSimpleAttr; a head, an identifier, blanks, "(", values
 * each after a comma or not, and ")", with blanks, tabs, line ends and
 * backslash-line ends between them, as kHead, or with the ";" or the "{"
 * that follows it on the line, as kComplexAttr or kGroupOpen. A value is
 * a number that fits its type, an identifier, a bus-style name (not a
 * "values(" one), true, false or a quoted string without escapes. Their
 * parts are in lexer_whole_parts(); the line counter and the last-token
 * line are left as the single tokens would leave them (lexer_token_line
 * gives the line of the name). They come only where the last token
 * returned ends a statement or a head (SEMI, LCURLY, RCURLY, RPAR or a
 * whole-statement token), so that a statement may start there and a
 * whole token is refused by the grammar exactly where its first token
 * would be. Anything else, or text not yet read, is scanned token by
 * token. */
int lexer_next(TokenValue *v);

/* The texts of the last kStringRun token, in source order (stored in the
 * text store, like those of STRING tokens); valid until the next token. */
const std::vector<const char *> &lexer_run_texts();

/* The line counter as the grammar's actions see it: as the last token
 * returned left it, or, after a whole-statement token, as its first token
 * (the statement's name) would have left it, which is where the single
 * tokens would have been when the parser looked at that token: the line
 * of a syntax error found there, or of an object made on it. */
int32_t lexer_token_line();

/* The parts of the last whole-statement token; valid until the next
 * token. */
const WholeParts &lexer_whole_parts();

/* Closes an included file still open and drops the input after a read. */
void lexer_finish();

/* Why scanning stopped early; None while it goes on and after a complete
 * scan. */
enum class LexerStop {
    None,
    OutOfMemory,   /* a buffer or a stored text could not be had */
    NestedInclude, /* an included file tried to include another */
    ReadFailed     /* reading the input failed */
};

/* The reason after lexer_next returned kError. */
LexerStop lexer_stop();

/* Appends a token to the queue that lexer_next drains before scanning.
 * The queue holds at most 9 tokens; beyond that it prints the overflow
 * message and drops the token (returns false). */
bool lexer_queue_push(int kind, const TokenValue &v);

/* Size of the blocks read from the input (default 1 MiB); tests shrink it
 * so that tokens cross block boundaries. */
void lexer_set_block_size(size_t bytes);

} // namespace dravik::reader

#endif
