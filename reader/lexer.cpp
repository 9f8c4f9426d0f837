/* The lexer's normal state, the string runs of argument lists, and its
 * interface. At each position the rule matching the longest text wins
 * and, at equal length, the rule listed first; the rules are written out
 * by hand over a 256-entry character class table, so that the common
 * tokens cost one table loop each. The quoted string, comment and include
 * states are in lexer_text.cpp. */
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "dravik_print.h"
#include "reader_report.h"
#include "lexer_state.h"
#include "progress.h"

namespace dravik::reader {

LexerShared lexer;

namespace detail {

Scanner sc;

/* ---- Helpers -------------------------------------------------------------- */

void stop_scanning(LexerStop reason)
{
    if (sc.stop == LexerStop::None)
        sc.stop = reason;
    sc.in.eof = true; /* scan no further */
}

bool more(const char *&p)
{
    switch (input_refill(sc.in, p)) {
    case Refill::More:
        if (progress.hook && sc.depth == 0)
            progress.hook(lexer.file_name, sc.in.bytes_read, progress.total, progress.context);
        return true;
    case Refill::NoMemory: stop_scanning(LexerStop::OutOfMemory); return false;
    case Refill::Failed: stop_scanning(LexerStop::ReadFailed); return false;
    case Refill::End: break;
    }
    return false;
}

const char *intern_text(const char *s, size_t len)
{
    const char *t = dravik::store_text_len(s, len);
    if (!t)
        stop_scanning(LexerStop::OutOfMemory);
    return t;
}

/* The first 16 bytes of the identifier of len bytes at s, zero-filled
 * beyond len. They are read as whole words, which the input buffer's
 * padding keeps inside it, so this costs no loop. */
static void name_head(const char *s, size_t len, uint64_t head[2])
{
    std::memcpy(head, s, 2 * sizeof head[0]);
    if (len < 8) {
        head[0] &= (uint64_t(1) << (8 * len)) - 1;
        head[1] = 0;
    } else if (len < 16) {
        head[1] &= (uint64_t(1) << (8 * (len - 8))) - 1;
    }
}

const char *intern_name(const char *s, size_t len)
{
    uint64_t head[2];
    name_head(s, len, head);
    uint64_t h = (head[0] * 0x9e3779b97f4a7c15ull) ^ (head[1] * 0xc2b2ae3d27d4eb4full) ^ len;
    h ^= h >> 29;
    Scanner::NameSlot &slot = sc.names[((h * 0xbf58476d1ce4e5b9ull) >> 32) % Scanner::kNameSlots];
    if (slot.len == len && slot.head[0] == head[0] && slot.head[1] == head[1] &&
        slot.read == sc.read && (len <= 16 || std::memcmp(slot.text + 16, s + 16, len - 16) == 0))
        return slot.text;
    const char *t = dravik::intern_len(s, len);
    if (!t) {
        stop_scanning(LexerStop::OutOfMemory);
        return nullptr;
    }
    slot = {t, len, {head[0], head[1]}, sc.read};
    return t;
}

/* The current file name for messages ("" when none is set). */
static const char *file_name_text() { return lexer.file_name ? lexer.file_name : ""; }

void echo(char c) { stray_byte(c); }

namespace {

/* ---- Numbers ---------------------------------------------------------------- */

/* The value of an integer number text (an optional sign, then digits)
 * that fits in 32 bits (fits_32_bits). */
int32_t integer_value(const char *s, size_t len)
{
    size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    int64_t v = 0;
    for (; i < len; i++)
        v = v * 10 + (s[i] - '0');
    return (int32_t)(negative ? -v : v);
}

/* Whether the integer number text of len bytes at s (an optional sign,
 * then digits) fits in 32 bits. */
bool fits_32_bits(const char *s, size_t len)
{
    size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
    while (i < len && s[i] == '0')
        i++;
    if (len - i != 10)
        return len - i < 10;
    /* ten digits: compare with the limit of the sign */
    return std::memcmp(s + i, s[0] == '-' ? "2147483648" : "2147483647", 10) <= 0;
}

/* The value of a floating number text as the usual decimal conversion
 * gives it, infinity for a value beyond the double range; 0.0 for the
 * texts without digits (".", "+.", "-."). */
double float_value(const char *s, size_t len)
{
    const char *b = s[0] == '+' ? s + 1 : s;
    double d = 0.0;
    auto r = std::from_chars(b, s + len, d);
    if (r.ec == std::errc())
        return d;
    if (r.ec == std::errc::result_out_of_range) { /* infinity or underflow, as strtod gives */
        std::string copy(s, len);
        return std::strtod(copy.c_str(), nullptr);
    }
    return 0.0; /* ".", "+." and "-." */
}

/* ---- Normal state: words ---------------------------------------------------- */

/* Whether the len bytes at s spell lower (in lower case) in any case. */
bool equal_nocase(const char *s, const char *lower, size_t len)
{
    for (size_t i = 0; i < len; i++) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

/* The longest rule at s, which holds an identifier character or ":". */
Match match_word(const char *s)
{
    const unsigned char c = (unsigned char)*s;
    const uint16_t first = kTables.cls[c];
    const char *q = s;
    while (cls(q) & C_BOTH)
        q++;
    const char *id_end = q;
    while (cls(id_end) & C_ID)
        id_end++;
    const char *far = id_end;
    const size_t id_len = (size_t)(id_end - s);

    size_t bus_len = 0;
    if ((first & C_BUS) && !(first & C_DIGIT)) {
        const char *b = q;
        while (cls(b) & C_BUS)
            b++;
        far = std::max(far, b);
        if (cls(b) & C_OPEN) {
            const char *r = b + 1;
            while (cls(r) & C_INNER)
                r++;
            far = std::max(far, r);
            if (r > b + 1 && (cls(r) & C_CLOSE))
                bus_len = (size_t)(r + 1 - s);
        }
    }

    size_t num_len = 0;
    bool is_float = false;
    if (first & C_NUMSTART) {
        const char *n = s;
        if (*n == '+' || *n == '-')
            n++;
        const char *digits = n;
        while (cls(n) & C_DIGIT)
            n++;
        bool mantissa = n > digits;
        if (*n == '.') {
            n++;
            while (cls(n) & C_DIGIT)
                n++;
            mantissa = true;
            is_float = true;
        }
        const char *stop = n;
        if (mantissa) {
            if (*n == 'e' || *n == 'E') {
                const char *e = n + 1;
                if (*e == '+' || *e == '-')
                    e++;
                if (cls(e) & C_DIGIT) {
                    while (cls(e) & C_DIGIT)
                        e++;
                    n = e;
                    is_float = true;
                }
                stop = e;
            }
            num_len = (size_t)(n - s);
        }
        far = std::max(far, stop);
    }

    int keyword = -1;
    size_t include_len = 0;
    switch (id_len) {
    case 4:
        if (equal_nocase(s, "true", 4))
            keyword = R_TRUE;
        break;
    case 5:
        if (equal_nocase(s, "false", 5))
            keyword = R_FALSE;
        break;
    case 6:
        if (std::memcmp(s, "define", 6) == 0)
            keyword = R_DEFINE;
        break;
    case 12:
        if (std::memcmp(s, "define_group", 12) == 0) {
            keyword = R_DEFINE_GROUP;
        } else if (std::memcmp(s, "include_file", 12) == 0) {
            const char *r = s + 12;
            while (cls(r) & C_BLANK)
                r++;
            far = std::max(far, r);
            if (*r == '(')
                include_len = (size_t)(r + 1 - s);
        }
        break;
    default: break;
    }

    /* Rule order; only a strictly longer match displaces an earlier rule. */
    Match m{R_IDENT, 0, far, is_float};
    auto consider = [&m](int rule, size_t len) {
        if (len > m.len) {
            m.rule = rule;
            m.len = len;
        }
    };
    if (c == '+')
        consider(R_PLUS, 1);
    else if (c == '-')
        consider(R_MINUS, 1);
    else if (c == ':')
        consider(R_COLON, 1);
    consider(R_INCLUDE, include_len);
    consider(R_NUM, num_len);
    consider(R_BUS, bus_len);
    if (keyword >= 0)
        consider(keyword, id_len);
    consider(R_IDENT, id_len);
    return m;
}

/* COLON, with the spacing error for a colon without a blank before it. */
int colon(bool blank_before)
{
    if (!blank_before && !lexer.head_args) {
        Report r = reader_report(dravik::Rule::LexerColonSpace, KO4DR_NO_ERROR, 0,
                                 "Error: space must precede Colon (:) at line %d\n", lexer.line);
        r.text("space must precede Colon (:)");
        reader_send(r);
    }
    return token(kColon);
}

/* A bus-style name: STRING, or IDENT "values" followed by the queued
 * LPAR, STRING (the text between the brackets) and RPAR. */
int bus_name(const char *s, size_t len, TokenValue *v)
{
    if (len > 7 && std::memcmp(s, "values(", 7) == 0) {
        v->text = intern_name(s, 6);
        TokenValue inner{0, 0, 0.0, intern_text(s + 7, len - 8)};
        TokenValue none{0, 0, 0.0, nullptr};
        lexer_queue_push(kLpar, none);
        lexer_queue_push(kString, inner);
        lexer_queue_push(kRpar, none);
        return token(kIdent);
    }
    v->text = intern_text(s, len);
    return token(kString);
}

/* Applies the rule m matched at s (the scan position is already past it). */
int word(const Match &m, const char *s, TokenValue *v)
{
    switch (m.rule) {
    case R_PLUS: return token(kPlus);
    case R_MINUS: return token(kMinus);
    case R_COLON: return colon(false);
    case R_INCLUDE:
        sc.mode = Mode::Include;
        sc.resolved.clear();
        return kContinue;
    case R_NUM:
        if (!m.is_float && !fits_32_bits(s, m.len)) {
            /* kept exactly, as a floating value, rather than cut to the
             * nearest 32-bit limit */
            report_integer_range(lexer.line);
            v->is_float = 1;
            v->d = float_value(s, m.len);
            v->i = 0;
        } else if (m.is_float) {
            v->is_float = 1;
            v->d = float_value(s, m.len);
            v->i = 0;
        } else {
            v->is_float = 0;
            v->i = integer_value(s, m.len);
            v->d = 0.0;
        }
        return token(kNum);
    case R_BUS: return bus_name(s, m.len, v);
    case R_DEFINE: return token(kKwDefine);
    case R_DEFINE_GROUP: return token(kKwDefineGroup);
    case R_TRUE: return token(kKwTrue);
    case R_FALSE: return token(kKwFalse);
    default: v->text = intern_name(s, m.len); return token(kIdent);
    }
}

/* The end of the layout at q that a string run takes in (blanks, tabs,
 * carriage returns, line feeds and backslash-line feeds, which scan alike
 * in the normal state whatever follows them), adding its line feeds to
 * *lines. Anything else stops it, the sentinel included. */
const char *skip_run_layout(const char *q, int32_t *lines)
{
    for (;;) {
        const char c = *q;
        if (c == ' ' || c == '\t') {
            q = skip_blanks(q + 1);
        } else if (c == '\r') {
            q++;
        } else if (c == '\n') {
            ++*lines;
            q++;
        } else if (c == '\\' && q[1] == '\n') {
            ++*lines;
            q += 2;
        } else {
            return q;
        }
    }
}

/* The value kind of a one-token value scanned as token kind with value
 * v, or -1 for a token that is no such value. */
int32_t value_kind_of(int kind, const TokenValue &v)
{
    switch (kind) {
    case kNum: return v.is_float ? DRAVIK_KIND_FLOAT : DRAVIK_KIND_INT;
    case kString:
    case kIdent: return DRAVIK_KIND_STRING;
    case kKwTrue:
    case kKwFalse: return DRAVIK_KIND_BOOLEAN;
    default: return -1;
    }
}

/* Where the single value that starts at value ends (in *after), when it
 * is a quoted string without escapes or a word that the grammar takes as
 * one value (a number that the lexer says nothing about, an identifier,
 * a bus-style name other than a "values(" one, which the queue splits,
 * true or false), all inside the text read so far; *m is the word's
 * match. False for anything else. */
bool one_value(const char *value, const char **after, Match *m)
{
    if (*value == '"') {
        const char *stop = find_string_stop(value + 1);
        if (*stop != '"')
            return false;
        *m = Match{R_IDENT, 0, stop, false}; /* a quoted string: no rule */
        *after = stop + 1;
        return true;
    }
    if (kTables.start[(unsigned char)*value] != S_WORD)
        return false;
    *m = match_word(value);
    if (m->furthest >= sc.in.end || m->len == 0)
        return false;
    switch (m->rule) {
    case R_NUM:
        if (!m->is_float && !fits_32_bits(value, m->len))
            return false;
        break;
    case R_BUS:
        if (m->len > 7 && std::memcmp(value, "values(", 7) == 0)
            return false;
        break;
    case R_IDENT:
    case R_TRUE:
    case R_FALSE: break;
    default: return false;
    }
    *after = value + m->len;
    return true;
}

/* The value one_value found at value (match m), as its tokens would make
 * it: kind and payload. */
WholeValue take_value(const char *value, const Match &m)
{
    WholeValue w{DRAVIK_KIND_STRING, {}};
    if (*value == '"') {
        w.v.s = intern_text(value + 1, (size_t)(m.furthest - value - 1));
        return w;
    }
    TokenValue v{0, 0, 0.0, nullptr};
    const int kind = word(m, value, &v);
    w.kind = value_kind_of(kind, v);
    switch (w.kind) {
    case DRAVIK_KIND_FLOAT: w.v.d = v.d; break;
    case DRAVIK_KIND_INT: w.v.i = v.i; break;
    case DRAVIK_KIND_BOOLEAN: w.v.i = kind == kKwTrue ? 1 : 0; break;
    default: w.v.s = v.text; break;
    }
    return w;
}

/* The simple attribute whose name is the identifier m matched at s, when
 * what follows it on the line is blanks, a colon, blanks, one value (see
 * one_value), blanks and a semicolon with the blanks, tabs and semicolons
 * after it, all inside the text read so far: kSimpleAttr with the name
 * and the value in sc.whole, the position after it. kContinue, with
 * nothing consumed or stored, for anything else: a colon without a blank
 * before it (which is said), a value of operators, a line end, a comment
 * or the end of the text read are scanned token by token. */
int whole_simple_attr(const char *s, const Match &m)
{
    const char *q = s + m.len;
    if (!(cls(q) & C_BLANK))
        return kContinue;
    q = skip_blanks(q);
    if (*q != ':')
        return kContinue;
    const char *value = skip_blanks(q + 1);
    const char *after;
    Match vm{};
    if (!one_value(value, &after, &vm))
        return kContinue;
    after = skip_blanks(after);
    if (*after != ';')
        return kContinue;
    const char *next = after + 1;
    while (cls(next) & C_SEMIRUN)
        next++;
    if (next >= sc.in.end)
        return kContinue;
    sc.whole.name = intern_name(s, m.len);
    sc.whole.values.clear();
    sc.whole.values.push_back(take_value(value, vm));
    sc.in.cur = const_cast<char *>(next);
    return token(kSimpleAttr);
}

/* The head whose name is the identifier m matched at s, when what follows
 * it is blanks, "(", values (see one_value) each after a comma or not,
 * and ")", with layout between them (blanks, tabs, carriage returns, line
 * feeds, backslash-line feeds): kHead with the name and the values in
 * sc.whole, the position after the ")" and the line counter there; with
 * the ";" (and the blanks, tabs and semicolons after it) or the "{" that
 * follows on the line taken in too, kComplexAttr or kGroupOpen. kContinue,
 * with nothing consumed or stored, for anything else (A:B, a comment, a
 * misplaced comma, the end of the text read). */
int whole_head(const char *s, const Match &m)
{
    const char *q = skip_blanks(s + m.len);
    if (*q != '(')
        return kContinue;
    int32_t line = lexer.line;
    q = skip_run_layout(q + 1, &line);
    sc.pieces.clear();
    while (*q != ')') {
        Scanner::Piece piece{q, {}};
        const char *after;
        if (!one_value(q, &after, &piece.m))
            return kContinue;
        sc.pieces.push_back(piece);
        q = skip_run_layout(after, &line);
        if (*q == ',') {
            q = skip_run_layout(q + 1, &line);
            if (*q == ')' || *q == ',')
                return kContinue; /* a syntax error, found where the tokens find it */
        }
    }
    int kind = kHead;
    const char *next = q + 1;
    const char *tail = skip_blanks(next);
    if (*tail == ';') {
        kind = kComplexAttr;
        next = tail + 1;
        while (cls(next) & C_SEMIRUN)
            next++;
    } else if (*tail == '{') {
        kind = kGroupOpen;
        next = tail + 1;
    }
    if (next >= sc.in.end)
        return kContinue;
    sc.whole.name = intern_name(s, m.len);
    sc.whole.values.clear();
    for (const Scanner::Piece &piece : sc.pieces)
        sc.whole.values.push_back(take_value(piece.at, piece.m));
    sc.in.cur = const_cast<char *>(next);
    lexer.line = line;
    return token(kind);
}

} // namespace

/* ---- Normal state ----------------------------------------------------------- */

/* Whether a statement may start after a token of kind last: only there
 * is an identifier read as the start of a whole statement. */
static bool statement_may_start(int last)
{
    return last == kSemi || last == kLcurly || last == kRcurly || last == kRpar ||
           last >= kSimpleAttr;
}

/* Scans from the current position to the next token of the normal state;
 * kContinue when the state changed first. */
int scan_normal(TokenValue *v)
{
    Input &in = sc.in;
    const char *p = in.cur;
    for (;;) {
        switch (kTables.start[(unsigned char)*p]) {
        case S_WORD:
        case S_COLON: {
            Match m = match_word(p);
            if (refilled(m.furthest, p))
                continue;
            if (m.rule == R_IDENT && lexer.whole_statements && !lexer.head_args &&
                statement_may_start(sc.last_kind)) {
                sc.whole_line = lexer.line;
                int t = whole_simple_attr(p, m);
                if (t == kContinue)
                    t = whole_head(p, m);
                if (t != kContinue)
                    return t;
            }
            in.cur = const_cast<char *>(p + m.len);
            return word(m, p, v);
        }
        case S_BLANK:
        case S_NEWLINE:
        case S_CR:
            /* layout runs (indentation, line ends) in one loop */
            for (;;) {
                const char c = *p;
                if (c == ' ' || c == '\t') {
                    const char *q = skip_blanks(p + 1); /* past the run of blanks */
                    if (*q == ':') { /* the run's last blank belongs to the colon */
                        in.cur = const_cast<char *>(q + 1);
                        return colon(true);
                    }
                    if (q == in.end) {
                        p = q - 1; /* what follows the last blank is not read yet */
                        break;
                    }
                    p = q;
                } else if (c == '\n') {
                    lexer.line++;
                    p++;
                } else if (c == '\r') {
                    p++;
                } else {
                    break;
                }
            }
            if ((*p == ' ' || *p == '\t') && !refilled(p + 1, p))
                p++; /* a blank at the end of the file */
            continue;
        case S_SEMI: {
            const char *q = p + 1;
            while (cls(q) & C_SEMIRUN)
                q++;
            if (refilled(q, p))
                continue;
            in.cur = const_cast<char *>(q);
            return token(kSemi);
        }
        case S_RCURLY: {
            const char *q = p + 1;
            while (cls(q) & C_BLANK)
                q++;
            if (refilled(q, p))
                continue;
            if (*q == ';')
                q++;
            in.cur = const_cast<char *>(q);
            return token(kRcurly);
        }
        case S_COMMA: in.cur = const_cast<char *>(p + 1); return token(kComma);
        case S_LPAR: in.cur = const_cast<char *>(p + 1); return token(kLpar);
        case S_RPAR: in.cur = const_cast<char *>(p + 1); return token(kRpar);
        case S_EQ: in.cur = const_cast<char *>(p + 1); return token(kEq);
        case S_MULT: in.cur = const_cast<char *>(p + 1); return token(kMult);
        case S_LCURLY:
            if (lexer.line != lexer.last_token_line) {
                Report r = reader_report(dravik::Rule::LexerCurlySameLine, KO4DR_NO_ERROR, 0,
                                         "Warning: line %d: Opening Curly must be on same line "
                                         "as group declaration!\n",
                                         lexer.line);
                r.text("Opening Curly must be on same line as group declaration!");
                reader_send(r);
            }
            in.cur = const_cast<char *>(p + 1);
            return kLcurly;
        case S_SLASH:
            if (refilled(p + 1, p))
                continue;
            if (p[1] == '*') {
                in.cur = const_cast<char *>(p + 2);
                begin_comment();
                return kContinue;
            }
            in.cur = const_cast<char *>(p + 1);
            return token(kDiv);
        case S_QUOTE:
            in.cur = const_cast<char *>(p + 1);
            sc.mode = Mode::String;
            sc.qprefix.clear();
            return scan_string(v);
        case S_BACKSLASH: {
            if (refilled(p + 1, p))
                continue;
            if (p[1] == '\n') {
                lexer.line++;
                p += 2;
                continue;
            }
            if (cls(p + 1) & C_BLANK) {
                const char *q = p + 2;
                while (cls(q) & C_BLANK)
                    q++;
                if (refilled(q, p))
                    continue;
                if (*q == '\n') {
                    Report r = reader_report(
                        dravik::Rule::LexerContinuationSpaces, KO4DR_NO_ERROR, 0,
                        "ERROR-- %s:%d -- Continuation char followed by spaces or tabs!\n\n",
                        file_name_text(), lexer.line);
                    r.text("Continuation char followed by spaces or tabs!");
                    reader_send(r);
                    lexer.line++;
                    p = q + 1;
                    continue;
                }
            }
            echo('\\');
            p++;
            continue;
        }
        case S_NUL:
            if (p < in.end) { /* a NUL byte of the text */
                echo('\0');
                p++;
                continue;
            }
            {
                const char *keep = p; /* a copy, as in refilled */
                const bool added = more(keep);
                p = keep;
                if (added)
                    continue;
            }
            return at_end(p);
        default:
            echo(*p);
            p++;
            continue;
        }
    }
}

/* ---- String runs ---------------------------------------------------------- */

/* Scans a string run (see lexer_next) from the current position: the
 * quoted strings that follow, each after an optional comma and layout,
 * while each ends with its closing quote before any escape, line feed or
 * NUL and is followed (after layout) by a comma, a double quote or a
 * closing parenthesis, all inside the text read so far; a string followed
 * by anything else, such as the colon of A:B or a comment, ends the run
 * before it and is scanned on its own. kStringRun with the texts in
 * sc.run, the position after the last string and the line counter and
 * last-token line as the single tokens would leave them; kContinue, with
 * nothing consumed, when not even one string qualifies; kError when
 * memory is exhausted. */
static int scan_run()
{
    const char *taken = sc.in.cur; /* after the last string taken */
    int32_t taken_line = lexer.line;
    bool comma = false;     /* a comma was taken */
    int32_t comma_line = 0; /* the line of the last comma taken */
    int32_t line = taken_line;
    const char *q = skip_run_layout(taken, &line); /* the layout after the last string */
    sc.run.clear();
    for (;;) {
        const bool has_comma = *q == ',';
        const int32_t at_comma = line;
        int32_t string_line = line;
        const char *open = has_comma ? skip_run_layout(q + 1, &string_line) : q;
        if (*open != '"')
            break;
        const char *stop = find_string_stop(open + 1);
        if (*stop != '"')
            break; /* such a string is scanned on its own */
        int32_t after_line = string_line;
        const char *after = skip_run_layout(stop + 1, &after_line);
        if (*after != ',' && *after != '"' && *after != ')')
            break; /* it could be the first name of A:B, or the text is not read yet */
        const char *text = intern_text(open + 1, (size_t)(stop - open - 1));
        if (!text)
            return kError;
        sc.run.push_back(text);
        taken = stop + 1;
        taken_line = string_line;
        if (has_comma) {
            comma = true;
            comma_line = at_comma;
        }
        q = after;
        line = after_line;
    }
    if (sc.run.empty())
        return kContinue;
    sc.in.cur = const_cast<char *>(taken);
    lexer.line = taken_line;
    if (comma) /* as the last COMMA token would have recorded it */
        lexer.last_token_line = comma_line;
    return kStringRun;
}

/* The next token in whichever state the lexer is in. */
static int scan(TokenValue *v)
{
    for (;;) {
        int t = kContinue;
        switch (sc.mode) {
        case Mode::Normal: t = scan_normal(v); break;
        case Mode::String: t = scan_string(v); break;
        case Mode::Comment: t = scan_comment(); break;
        case Mode::Include: t = scan_include(); break;
        }
        if (sc.stop != LexerStop::None)
            return kError;
        if (t != kContinue)
            return t;
    }
}

} // namespace detail

using namespace detail;

/* ---- Interface -------------------------------------------------------------- */

bool lexer_queue_push(int kind, const TokenValue &v)
{
    if (sc.queue_count >= 9) {
        Report r = reader_report(dravik::Rule::LexerTokenQueue, KO4DR_INTERNAL_SYSTEM_ERROR, 0,
                                 "Token Queue Stack Overflow-- notify program maintainers!\n");
        r.text("Token Queue Stack Overflow-- notify program maintainers!");
        reader_send(r);
        return false;
    }
    sc.queue[(sc.queue_head + sc.queue_count) % 10] = Queued{kind, v};
    sc.queue_count++;
    return true;
}

int lexer_next(TokenValue *v)
{
    if (sc.queue_count > 0) {
        const Queued &q = sc.queue[sc.queue_head];
        sc.queue_head = (sc.queue_head + 1) % 10;
        sc.queue_count--;
        *v = q.value;
        return sc.last_kind = q.kind;
    }
    if (sc.stop != LexerStop::None)
        return kError;
    int t = kContinue;
    if (sc.last_kind == kString && lexer.head_args && sc.mode == Mode::Normal)
        t = scan_run();
    if (t == kContinue)
        t = scan(v);
    if (t != kEnd && t != kError && !lexer.pending.empty())
        lexer.statement_started = true;
    return sc.last_kind = t;
}

const std::vector<const char *> &lexer_run_texts() { return sc.run; }

const WholeParts &lexer_whole_parts() { return sc.whole; }

int32_t lexer_token_line() { return sc.last_kind >= kSimpleAttr ? sc.whole_line : lexer.line; }

void lexer_finish()
{
    if (sc.depth == 1) {
        std::fclose(sc.in.file);
        sc.in.file = nullptr;
        std::swap(sc.in, sc.outer);
        sc.depth = 0;
    }
    input_release(sc.in);
    input_release(sc.outer);
    sc.queue_count = 0;
    sc.queue_head = 0;
    std::vector<const char *>().swap(sc.run);
}

void lexer_start(FILE *f, const char *file_name)
{
    lexer_finish();
    lexer.line = 1;
    lexer.last_token_line = 0;
    lexer.file_name = file_name;
    lexer.head_args = false;
    lexer.statement_started = false;
    lexer.comment_overflow = false;
    lexer.whole_statements = false;
    lexer.pending.clear();
    lexer.deferred.clear();
    sc.mode = Mode::Normal;
    sc.resolved.clear();
    sc.qprefix.clear();
    sc.target = &lexer.pending;
    sc.run_open = false;
    sc.in_tail = false;
    sc.stars = 0;
    sc.comment_has_nul = false;
    if (++sc.read == 0) { /* the numbers came round: slots of read 0 may be left */
        std::fill(std::begin(sc.names), std::end(sc.names), Scanner::NameSlot{});
        sc.read = 1;
    }
    sc.last_kind = kEnd;
    sc.run.clear();
    sc.stop = LexerStop::None;
    if (input_attach(sc.in, f) == Refill::NoMemory)
        stop_scanning(LexerStop::OutOfMemory);
}

LexerStop lexer_stop() { return sc.stop; }

void lexer_set_block_size(size_t bytes) { input_block_size = bytes > 0 ? bytes : 1; }

} // namespace dravik::reader
