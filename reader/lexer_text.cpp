/* The lexer's quoted-string, comment and include states: strings kept
 * verbatim, comments collected into the pending or deferred comment under
 * the 1 MiB limit, and the switch into and out of an included file. */
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "dravik_print.h"
#include "reader_report.h"
#include "lexer_state.h"

namespace dravik::reader::detail {

/* ---- Included files: nesting and their end ----------------------------------- */

void nested_include()
{
    Report r = reader_report(dravik::Rule::IncludeNested, KO4DR_SYNTAX_ERROR, 0,
                             "******Error: Includes nested too deeply! An included file cannot "
                             "include another file!\n\n");
    r.text("Includes nested too deeply! An included file cannot include another file!");
    reader_send(r);
    stop_scanning(LexerStop::NestedInclude);
}

/* At the end of the file being scanned: returns to the including file
 * (true), or reports the end of the input (false). */
static bool end_of_file()
{
    if (sc.depth == 0)
        return false;
    std::fclose(sc.in.file);
    sc.in.file = nullptr;
    std::swap(sc.in, sc.outer);
    sc.depth = 0;
    lexer.line = sc.outer_line;
    lexer.last_token_line = sc.outer_last_token_line;
    lexer.file_name = sc.outer_file_name;
    return true;
}

int at_end(const char *p)
{
    sc.in.cur = const_cast<char *>(p);
    return end_of_file() ? kContinue : kEnd;
}

/* ---- Quoted-string state -------------------------------------------------- */

/* A text handed out through the interface ends at its first NUL byte, so
 * NUL bytes inside a string or comment (where, a string or a comment) are
 * dropped, as between tokens, and said. */
static void report_nul_bytes(size_t count, const char *where)
{
    if (count == 0)
        return;
    Report r = reader_report(dravik::Rule::LexerNulBytes, KO4DR_NO_ERROR, 0,
                             "Warning: line %d: %zu NUL byte(s) inside %s dropped.\n", lexer.line,
                             count, where);
    r.text("%zu NUL byte(s) inside %s dropped.", count, where);
    reader_send(r);
}

static void drop_nul_bytes(std::string &text, const char *where)
{
    const size_t before = text.size();
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    report_nul_bytes(before - text.size(), where);
}

/* The same for a string's text, where a backslash escapes the byte after
 * it: a backslash that escaped a NUL byte goes with it, since alone it
 * would escape the closing quote when the text is written again. */
static void drop_nul_bytes_in_string(std::string &text)
{
    size_t kept = 0, dropped = 0;
    bool escaping = false; /* the byte before was an escaping backslash */
    for (char c : text) {
        if (c == '\0') {
            dropped++;
            if (escaping)
                kept--;
            escaping = false;
            continue;
        }
        escaping = !escaping && c == '\\';
        text[kept++] = c;
    }
    text.resize(kept);
    report_nul_bytes(dropped, "a string");
}

/* Ends the quoted string whose text in the buffer runs from s to q (after
 * any part carried over from an included file's end): STRING with the
 * interned text, back in the normal state. */
static int finish_string(const char *s, const char *q, TokenValue *v)
{
    const size_t n = (size_t)(q - s);
    if (sc.qprefix.empty() && !std::memchr(s, '\0', n)) {
        v->text = intern_text(s, n);
    } else {
        sc.qprefix.append(s, n);
        drop_nul_bytes_in_string(sc.qprefix);
        v->text = intern_text(sc.qprefix.data(), sc.qprefix.size());
        sc.qprefix.clear();
    }
    sc.mode = Mode::Normal;
    return kString;
}

/* Scans the body of a quoted string from the current position. The text
 * is kept verbatim (backslashes included); lines are counted once the
 * string's extent is known, so a rescan after a refill counts nothing
 * twice. */
int scan_string(TokenValue *v)
{
    Input &in = sc.in;
    const char *s = in.cur;
    const char *q = s;
    int32_t lines = 0; /* backslash-newlines inside the string */
    for (;;) {
        q = find_string_stop(q);
        const char c = *q;
        if (c == '"') {
            lexer.line += lines;
            in.cur = const_cast<char *>(q + 1);
            return finish_string(s, q, v);
        }
        if (c == '\n') {
            lexer.line += lines;
            Report r = reader_report(dravik::Rule::LexerUnterminatedString, KO4DR_NO_ERROR, 0,
                                     "Error, line %d: unterminated string constant-- use a "
                                     "back-slash to continue a string to the next line.\n",
                                     lexer.line);
            r.text("unterminated string constant-- use a back-slash to continue a string to "
                   "the next line.");
            reader_send(r);
            lexer.line++;
            in.cur = const_cast<char *>(q + 1);
            return finish_string(s, q, v);
        }
        if (c == '\\' && q + 1 < in.end) {
            if (q[1] == '\n')
                lines++;
            q += 2;
            continue;
        }
        if (c == '\0' && q < in.end) {
            q++;
            continue;
        }
        /* The sentinel, possibly right after a backslash. */
        if (refilled(in.end, s)) {
            q = s;
            lines = 0;
            continue;
        }
        sc.qprefix.append(s, (size_t)(q - s));
        if (c == '\\') { /* a backslash that is the file's last byte */
            echo('\\');
            q++;
        }
        lexer.line += lines;
        return at_end(q); /* at an included file's end the string goes on */
    }
}

/* ---- Comment state ---------------------------------------------------------- */

void begin_comment()
{
    std::string *t = lexer.statement_started ? &lexer.deferred : &lexer.pending;
    sc.target = t;
    if (!lexer.comment_overflow && !t->empty()) {
        if (t->size() >= kCommentLimit)
            lexer.comment_overflow = true;
        else
            t->push_back('\n');
    }
    sc.run_open = false;
    sc.in_tail = false;
    sc.stars = 0;
    sc.mode = Mode::Comment;
}

/* Appends a piece of the current run to the target comment while it fits;
 * a run that does not fit sets the overflow flag and is dropped whole. */
static void comment_append(const char *data, size_t n)
{
    if (!sc.run_open) {
        sc.run_open = true;
        sc.run_start = sc.target->size();
    }
    if (lexer.comment_overflow)
        return;
    if (sc.target->size() + n <= kCommentLimit) {
        sc.target->append(data, n);
        if (std::memchr(data, '\0', n))
            sc.comment_has_nul = true;
    } else {
        lexer.comment_overflow = true;
        sc.target->resize(sc.run_start);
    }
}

/* Appends the stars held as a count (a run of stars that did not close
 * the comment). */
static void comment_stars()
{
    while (sc.stars > 0) {
        static const char kStars[] = "****************";
        size_t n = std::min(sc.stars, sizeof kStars - 1);
        comment_append(kStars, n);
        sc.stars -= n;
    }
}

/* Ends the current run of comment text. */
static void comment_close_run()
{
    sc.run_open = false;
    sc.in_tail = false;
}

/* At the closing star and slash: drops the target comment if it
 * overflowed (with the warning) and returns to the normal state. */
static void end_comment()
{
    if (lexer.comment_overflow) {
        sc.target->clear();
        lexer.comment_overflow = false;
        /* "exceed" and "discards": the message as it has always read */
        Report r = reader_report(
            dravik::Rule::LexerCommentTooLong, KO4DR_NO_ERROR, 0,
            "\nWarning: line %d: Comment exceed max size allowed(1M), it will be discards!\n",
            lexer.line);
        r.text("Comment exceed max size allowed(1M), it will be discards!");
        reader_send(r);
    }
    if (sc.comment_has_nul) {
        drop_nul_bytes(*sc.target, "a comment");
        sc.comment_has_nul = false;
    }
    sc.mode = Mode::Normal;
}

/* Collects comment text up to the closing star and slash. A run of stars
 * is held as a count until the byte after it shows whether it closes the
 * comment, so runs may span any number of refills. */
int scan_comment()
{
    Input &in = sc.in;
    const char *p = in.cur;
    for (;;) {
        const char c = *p;
        if (c == '\0' && p == in.end) {
            if (more(p))
                continue;
            if (sc.stars > 0) { /* stars at the end of the file form a run */
                comment_close_run();
                comment_stars();
            }
            comment_close_run();
            return at_end(p);
        }
        if (sc.stars > 0) {
            if (c == '*') {
                sc.stars++;
                p++;
                continue;
            }
            if (c == '/') {
                sc.stars = 0;
                comment_close_run();
                in.cur = const_cast<char *>(p + 1);
                end_comment();
                return kContinue;
            }
            comment_close_run();
            comment_stars();
            sc.in_tail = true;
        }
        if (c == '*') {
            comment_close_run();
            sc.stars = 1;
            p++;
            continue;
        }
        if (c == '\n') {
            comment_close_run();
            lexer.line++;
            comment_append("\n", 1);
            comment_close_run();
            p++;
            continue;
        }
        if (c == '/' && sc.in_tail)
            comment_close_run(); /* the run after the stars ends; a text run starts */
        const uint16_t stop = sc.in_tail ? C_TAILSTOP : C_TEXTSTOP;
        const char *q = p;
        for (;;) {
            while (!(cls(q) & stop))
                q++;
            if (*q == '\0' && q < in.end) {
                q++;
                continue;
            }
            break;
        }
        assert(q > p);
        comment_append(p, (size_t)(q - p));
        p = q;
    }
}

/* ---- Include state ---------------------------------------------------------- */

/* At the directive's ";": opens the resolved path and continues in it,
 * saving the including file's position, line and name; a file that cannot
 * be opened is reported and the directive ignored. */
static void perform_include()
{
    if (sc.depth == 1) { /* a directive without a file name inside an included file */
        nested_include();
        return;
    }
    Report including = reader_report(dravik::Rule::IncludeFile, KO4DR_NO_ERROR, 0,
                                     "       ... including file %s\n", sc.resolved.c_str());
    including.text("including file %s", sc.resolved.c_str());
    reader_send(including);
    FILE *f = open_regular(sc.resolved.c_str());
    if (!f) {
        Report r = reader_report(dravik::Rule::IncludeNotFound, KO4DR_NO_ERROR, 0,
                                 "******Error: Couldn't find the include file: %s; ignoring the "
                                 "Include directive!\n",
                                 sc.resolved.c_str());
        r.text("Couldn't find the include file: %s; ignoring the Include directive!",
               sc.resolved.c_str());
        reader_send(r);
        return;
    }
    const char *name = intern_text(sc.resolved.data(), sc.resolved.size());
    if (!name) {
        std::fclose(f);
        return;
    }
    sc.outer_line = lexer.line;
    sc.outer_last_token_line = lexer.last_token_line;
    sc.outer_file_name = lexer.file_name;
    std::swap(sc.in, sc.outer);
    if (input_attach(sc.in, f) == Refill::NoMemory) {
        stop_scanning(LexerStop::OutOfMemory);
        std::fclose(f);
        sc.in.file = nullptr;
        std::swap(sc.in, sc.outer);
        return;
    }
    sc.depth = 1;
    lexer.file_name = name;
    lexer.line = 1;
    lexer.last_token_line = 1;
}

/* Scans an include directive's file name up to its ";", then switches to
 * the included file. */
int scan_include()
{
    Input &in = sc.in;
    const char *p = in.cur;
    for (;;) {
        const char c = *p;
        if (c == '\0' && p == in.end) {
            if (more(p))
                continue;
            return at_end(p);
        }
        if (c == ' ' || c == '\t' || c == ')') {
            p++;
            continue;
        }
        if (c == '\n') {
            echo('\n');
            p++;
            continue;
        }
        if (c == ';') {
            in.cur = const_cast<char *>(p + 1);
            sc.mode = Mode::Normal;
            perform_include();
            return kContinue;
        }
        const char *q = p;
        for (;;) {
            while (!(cls(q) & C_NAMESTOP))
                q++;
            if (*q == '\0' && q < in.end) {
                q++;
                continue;
            }
            break;
        }
        if (refilled(q, p))
            continue;
        if (sc.depth == 1) {
            nested_include();
            return kContinue;
        }
        sc.resolved = resolve_include_path(std::string_view(p, (size_t)(q - p)));
        p = q;
    }
}

} // namespace dravik::reader::detail
