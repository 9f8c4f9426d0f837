/* The reader's reports and the runs of stray bytes. */
#include "reader_report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "internal.h"
#include "reader_build.h"
#include "reader_lexer.h"

namespace dravik::reader {

namespace {

/* The stray bytes kept for one report while a sink is installed: the
 * first kStrayShown of them, how many there were and where they began. */
struct StrayRun {
    std::string bytes;
    size_t count = 0;
    int32_t line = 0;
    const char *file = nullptr;
};
constexpr size_t kStrayShown = 80;
StrayRun stray;

/* Bytes for display: printable ASCII as it is, the rest as \n, \t, \0 or
 * \xNN. */
std::string escaped(const std::string &bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == 0)
            out += "\\0";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out.push_back((char)c);
    }
    return out;
}

} // namespace

Report reader_report(Rule rule, ko4drErrorT code, int32_t line, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Report r = Report::formatted(rule, code, build_current_group(), fmt, args);
    va_end(args);
    r.place(lexer.file_name, line > 0 ? line : lexer.line);
    return r;
}

void reader_send(Report &report)
{
    stray_flush();
    report.send(session.handler);
}

void report_integer_range(int32_t line)
{
    Report r = reader_report(Rule::LexerIntegerRange, KO4DR_NO_ERROR, line,
                             "Warning: line %d: An integer does not fit in 32 bits; it is kept "
                             "as a floating value.\n",
                             line);
    r.text("An integer does not fit in 32 bits; it is kept as a floating value.");
    reader_send(r);
}

void stray_byte(char c)
{
    if (!report_sink_installed()) {
        dravik_print_byte(DRAVIK_STDOUT, (unsigned char)c);
        return;
    }
    if (stray.count > 0 && (stray.line != lexer.line || stray.file != lexer.file_name))
        stray_flush(); /* a run is reported per line */
    if (stray.count == 0) {
        stray.line = lexer.line;
        stray.file = lexer.file_name;
    }
    if (stray.bytes.size() < kStrayShown)
        stray.bytes.push_back(c);
    stray.count++;
}

void stray_flush()
{
    if (stray.count == 0)
        return;
    StrayRun run;
    std::swap(run, stray);
    bool blank = true;
    for (char c : run.bytes)
        blank = blank && (c == ' ' || c == '\n' || c == '\t' || c == '\r');
    if (blank)
        return;
    std::string text = "the reader skipped stray text: \"" + escaped(run.bytes) + "\"";
    if (run.count > run.bytes.size())
        text += " ... (" + std::to_string(run.count) + " bytes)";
    Report r(Rule::LexerStrayText, KO4DR_NO_ERROR, build_current_group(), "%s", text.c_str());
    r.place(run.file, run.line);
    r.send(session.handler);
}

} // namespace dravik::reader
