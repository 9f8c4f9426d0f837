/* Internal state of the lexer shared by its source files: the character
 * class table, the scanner's variables beyond those the grammar sees, and
 * the steps the state scanners have in common. */
#ifndef DRAVIK_READER_LEXER_STATE_H
#define DRAVIK_READER_LEXER_STATE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
 * Quoted strings hold most of a library's bytes, so this looks at sixteen
 * bytes per step where vector compares are at hand (SSE2, part of every
 * x86-64), else at one. The padding after the sentinel keeps the loads
 * inside the buffer. */
inline const char *find_string_stop(const char *q)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
            _mm_or_si128(_mm_cmpeq_epi8(v, newline), _mm_cmpeq_epi8(v, zero)));
        if (const int mask = _mm_movemask_epi8(hit))
            return q + __builtin_ctz((unsigned)mask);
        q += 16;
    }
#else
    while (!(cls(q) & C_STRSTOP))
        q++;
    return q;
#endif
}

/* The first byte at or after q that is neither a blank nor a tab (the
 * sentinel at the latest): indentation runs, sixteen bytes per step where
 * vector compares are at hand, as find_string_stop. */
inline const char *skip_blanks(const char *q)
{
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    for (;;) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i layout = _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab));
        const unsigned other = ~(unsigned)_mm_movemask_epi8(layout) & 0xffffu;
        if (other)
            return q + __builtin_ctz(other);
        q += 16;
    }
#else
    while (*q == ' ' || *q == '\t')
        q++;
    return q;
#endif
}

/* ---- Scanner state -------------------------------------------------------- */

/* The rules of the normal state that start at a word, and the longest
 * rule matched at a position. */
enum Rule {
    R_PLUS,
    R_MINUS,
    R_COLON,
    R_INCLUDE,
    R_NUM,
    R_BUS,
    R_DEFINE,
    R_DEFINE_GROUP,
    R_TRUE,
    R_FALSE,
    R_IDENT,
};

struct Match {
    int rule;
    size_t len;
    const char *furthest; /* last byte looked at; the sentinel means "read more" */
    bool is_float;
};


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
    bool comment_has_nul = false;  /* the comment took in a NUL byte */

    Queued queue[10];
    int queue_head = 0;
    int queue_count = 0;

    /* Identifiers interned during this read, found by a hash of their
     * text: a library's identifiers are mostly a small vocabulary
     * (attribute names, group types, keyword values), so most are found
     * here without a string-table lookup. Emptied by lexer_start, since
     * the store may have been reopened since the last read. */
    struct NameSlot {
        const char *text; /* interned */
        size_t len;
        uint64_t head[2]; /* the first 16 bytes, zero-filled beyond len */
        uint32_t read;    /* the read that filled it: only that read's slots count */
    };
    static constexpr size_t kNameSlots = 512;
    NameSlot names[kNameSlots] = {};
    uint32_t read = 0; /* numbers the reads, so that a new one empties names at once */

    int last_kind = kEnd;               /* the token lexer_next returned last */
    std::vector<const char *> run;      /* texts of the last string run */
    WholeParts whole;                   /* of the last whole-statement token */
    int32_t whole_line = 0;             /* the line of its name */
    /* The values of a whole head being scanned: where each starts and
     * its match (a quoted string's has furthest at its closing quote). */
    struct Piece {
        const char *at;
        Match m;
    };
    std::vector<Piece> pieces;

    LexerStop stop = LexerStop::None; /* why scanning stopped early */
};

extern Scanner sc;

/* ---- Steps shared by the state scanners ------------------------------------- */

/* Reads more text, keeping the bytes from p on; p follows them (also
 * when nothing more came). True when text was added, false at the end of
 * the file or when memory ran out or the read failed (scanning then
 * stops). Every other pointer into the buffer is stale afterwards. */
bool more(const char *&p);

/* For a token that starts at p and was scanned up to q: when q is the end
 * of the text read so far and the file may hold more, reads more and
 * returns true, and the caller rescans the token from p. False when the
 * token is complete as scanned. */
inline bool refilled(const char *q, const char *&p)
{
    if (q < sc.in.end || sc.in.eof)
        return false;
    const char *keep = p; /* a copy: the caller's p can then stay in a register */
    more(keep);
    p = keep;
    return true;
}

/* A stable copy of a token's text in the store's text store, or null
 * (scanning stops: memory exhausted). For quoted strings and bus-style
 * names, which are mostly values. */
const char *intern_text(const char *s, size_t len);

/* The interned copy of an identifier's text, or null (scanning stops:
 * memory exhausted). Identifiers are mostly attribute names and group types,
 * which the store keeps interned, so interning them once here spares the
 * creation functions a second copy and lookup. */
const char *intern_name(const char *s, size_t len);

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

/* Stops scanning for reason (the first reason given is kept): the input
 * counts as ended and the next token is kError. */
void stop_scanning(LexerStop reason);

/* Reports an include inside an included file and stops scanning. */
void nested_include();

} // namespace dravik::reader::detail

#endif
