/* Internal state of the lexer shared by its source files: the character
 * class table, the scanner's variables beyond those the grammar sees, and
 * the steps the state scanners have in common. */
#ifndef DRAVIK_READER_LEXER_STATE_H
#define DRAVIK_READER_LEXER_STATE_H

#include <cstdint>
#include <cstring>
#include <string>

#include "lexer_input.h"
#include "reader_lexer.h"

namespace dravik::reader::detail {

/* ---- Character classes -------------------------------------------------- */

enum : uint16_t {
    C_ID = 1 << 0,        /* identifier character */
    C_BUS = 1 << 1,       /* bus-name character */
    C_BOTH = 1 << 2,      /* identifier and bus-name character */
    C_DIGIT = 1 << 3,
    C_NUMSTART = 1 << 4,  /* + - . digits: may start a number */
    C_OPEN = 1 << 5,      /* ( [ { < : opens a bus range */
    C_CLOSE = 1 << 6,     /* ) ] } > : closes it */
    C_INNER = 1 << 7,     /* digits - : : inside a bus range */
    C_BLANK = 1 << 8,     /* blank, tab */
    C_SEMIRUN = 1 << 9,   /* blank, tab, ";" : absorbed by SEMI */
    C_STRSTOP = 1 << 10,  /* " \ LF NUL : ends a run inside a quoted string */
    C_TEXTSTOP = 1 << 11, /* * LF NUL : ends a text run inside a comment */
    C_TAILSTOP = 1 << 12, /* * / LF NUL : ends the text after stars in a comment */
    C_NAMESTOP = 1 << 13, /* blank tab LF ) ; NUL : ends an include file name */
};

/* What the normal state does with a byte that starts a token. */
enum Start : uint8_t {
    S_OTHER,     /* copied to standard output */
    S_NUL,       /* the sentinel, or a NUL byte of the text */
    S_BLANK,
    S_NEWLINE,
    S_CR,
    S_BACKSLASH,
    S_WORD,      /* identifier, number, bus-style name, keyword, include */
    S_COLON,     /* COLON, or a bus-style name starting with ":" */
    S_COMMA,
    S_SEMI,
    S_LPAR,
    S_RPAR,
    S_EQ,
    S_LCURLY,
    S_RCURLY,
    S_MULT,
    S_SLASH,
    S_QUOTE,
};

struct Tables {
    uint16_t cls[256];
    uint8_t start[256];
};

inline constexpr bool in_set(int c, const char *set)
{
    for (; *set; set++)
        if ((unsigned char)*set == c)
            return true;
    return false;
}

inline constexpr Tables make_tables()
{
    Tables t{};
    for (int c = 0; c < 256; c++) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        bool id = letter || digit || in_set(c, "_!#$%&?^~+-.<>@|");
        bool bus = letter || digit || in_set(c, "_!#$%&?^~+:@|");
        uint16_t k = 0;
        k |= id ? C_ID : 0;
        k |= bus ? C_BUS : 0;
        k |= id && bus ? C_BOTH : 0;
        k |= digit ? C_DIGIT : 0;
        k |= digit || in_set(c, "+-.") ? C_NUMSTART : 0;
        k |= in_set(c, "([{<") ? C_OPEN : 0;
        k |= in_set(c, ")]}>") ? C_CLOSE : 0;
        k |= digit || in_set(c, "-:") ? C_INNER : 0;
        k |= in_set(c, " \t") ? C_BLANK : 0;
        k |= in_set(c, " \t;") ? C_SEMIRUN : 0;
        k |= c == 0 || in_set(c, "\"\\\n") ? C_STRSTOP : 0;
        k |= c == 0 || in_set(c, "*\n") ? C_TEXTSTOP : 0;
        k |= c == 0 || in_set(c, "*/\n") ? C_TAILSTOP : 0;
        k |= c == 0 || in_set(c, " \t\n);") ? C_NAMESTOP : 0;
        t.cls[c] = k;

        uint8_t s = S_OTHER;
        if (id)
            s = S_WORD;
        else if (c == 0)
            s = S_NUL;
        else if (c == ' ' || c == '\t')
            s = S_BLANK;
        else if (c == '\n')
            s = S_NEWLINE;
        else if (c == '\r')
            s = S_CR;
        else if (c == '\\')
            s = S_BACKSLASH;
        else if (c == ':')
            s = S_COLON;
        else if (c == ',')
            s = S_COMMA;
        else if (c == ';')
            s = S_SEMI;
        else if (c == '(')
            s = S_LPAR;
        else if (c == ')')
            s = S_RPAR;
        else if (c == '=')
            s = S_EQ;
        else if (c == '{')
            s = S_LCURLY;
        else if (c == '}')
            s = S_RCURLY;
        else if (c == '*')
            s = S_MULT;
        else if (c == '/')
            s = S_SLASH;
        else if (c == '"')
            s = S_QUOTE;
        t.start[c] = s;
    }
    return t;
}

inline constexpr Tables kTables = make_tables();

inline uint16_t cls(const char *p)
{
    return kTables.cls[(unsigned char)*p];
}

/* The first byte at or after q that ends a run inside a quoted string: a
 * double quote, backslash, line feed or NUL (the sentinel at the latest).
 * Quoted strings hold most of a library's bytes, so this looks at eight
 * bytes per step: a byte b of a word v equals c exactly where the byte of
 * v ^ (c * 0x01..01) is zero, and the lowest flagged byte of
 * (x - 0x01..01) & ~x & 0x80..80 is the first zero byte of x (a borrow
 * can only flag bytes above a true zero). The padding after the sentinel
 * keeps the loads inside the buffer. */
inline const char *find_string_stop(const char *q)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    for (;;) {
        uint64_t v;
        std::memcpy(&v, q, sizeof v);
        const uint64_t quote = v ^ (kOnes * '"');
        const uint64_t backslash = v ^ (kOnes * '\\');
        const uint64_t newline = v ^ (kOnes * '\n');
        const uint64_t flags = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                ((newline - kOnes) & ~newline) | ((v - kOnes) & ~v)) &
                               kHighs;
        if (flags)
            return q + (__builtin_ctzll(flags) >> 3);
        q += sizeof v;
    }
#else
    while (!(cls(q) & C_STRSTOP))
        q++;
    return q;
#endif
}

/* ---- Scanner state -------------------------------------------------------- */

enum class Mode { Normal, Comment, String, Include };

/* Returned by the state scanners when no token is ready yet. */
constexpr int kContinue = -1;

struct Queued {
    int kind;
    TokenValue value;
};

struct Scanner {
    Input in;    /* the file being scanned */
    Input outer; /* the including file while an included one is scanned */
    int depth = 0;
    int32_t outer_line = 0;
    int32_t outer_last_token_line = 0;
    const char *outer_file_name = nullptr;
    Mode mode = Mode::Normal;
    std::string resolved; /* the path the next include opens */
    std::string qprefix;  /* start of a quoted string left open at an included file's end */

    /* Comment being collected. */
    std::string *target = nullptr; /* pending or deferred comment */
    size_t run_start = 0;          /* target size where the current run began */
    bool run_open = false;
    bool in_tail = false;          /* in the text that follows a run of stars */
    size_t stars = 0;              /* stars read but not yet known to close */

    Queued queue[10];
    int queue_head = 0;
    int queue_count = 0;

    bool out_of_memory = false;
};

extern Scanner sc;

/* ---- Steps shared by the state scanners ------------------------------------- */

/* Reads more text, keeping the bytes from p on; p follows them (also
 * when nothing more came). True when text was added, false at the end of
 * the file or when memory ran out (remembered; the input then counts as
 * ended). Every other pointer into the buffer is stale afterwards. */
bool more(const char *&p);

/* For a token that starts at p and was scanned up to q: when q is the end
 * of the text read so far and the file may hold more, reads more and
 * returns true, and the caller rescans the token from p. False when the
 * token is complete as scanned. */
inline bool refilled(const char *q, const char *&p)
{
    if (q < sc.in.end || sc.in.eof)
        return false;
    more(p);
    return true;
}

/* A stable copy of a token's text in the store's text store, or null
 * (remembered as memory exhausted). */
const char *intern_text(const char *s, size_t len);

/* A token of a rule that records its line as the last-token line. */
inline int token(int kind)
{
    lexer.last_token_line = lexer.line;
    return kind;
}

/* Copies a byte that no rule accepts to standard output. */
void echo(char c);

/* At the end of the file at p: kContinue after returning to the including
 * file, kEnd at the end of the top-level file. */
int at_end(const char *p);

/* The state scanners: each returns a token or kContinue when the state
 * changed before a token was complete. */
int scan_normal(TokenValue *v);
int scan_string(TokenValue *v);
int scan_comment();
int scan_include();

/* Starts a comment after its opening star and slash. */
void begin_comment();

/* Reports an include inside an included file and ends the process with
 * status 1. */
[[noreturn]] void nested_include();

} // namespace dravik::reader::detail

#endif
