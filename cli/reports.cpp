/* Reports: the library's handler reports and printed texts read into
 * records with a place, and their two printed forms. */
#include "reports.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "progress.h"

namespace cli {

// Gathers library messages that come in pieces over two channels into complete Report records.
// capture_handler and capture_sink pass each event to the Collector in current, which Capture sets
// and restores. The Collector parses the event by its phase, looks for a file and line, and holds
// the report until the next one shows that nothing more belongs to it; emit_held then fills in a
// missing file, counts the report and calls the emit function. Changing the file, phase or context
// flushes first, so pending text is read under the state it was printed in. ReportPrinter formats
// a finished Report.
const char *severity_word(Severity s)
{
    switch (s) {
    case Severity::Note: return "note";
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
    }
    return "error";
}

// The code is the index into names, so the table must stay in the numeric order of ko4drErrorT,
// starting at 0. With 14 entries, 13 gives KO4DR_REFERENCE_ERROR and 14 gives KO4DR_ERROR_14.
std::string code_name(ko4drErrorT code)
{
    static const char *const names[] = {
        "KO4DR_NO_ERROR",           "KO4DR_INTERNAL_SYSTEM_ERROR",
        "KO4DR_SYNTAX_ERROR",       "KO4DR_TRACE_FILES_CANNOT_BE_OPENED",
        "KO4DR_INVALID_VALUE",      "KO4DR_INVALID_NAME",
        "KO4DR_INVALID_OBJECTTYPE", "KO4DR_OID_NOT_USABLE",
        "KO4DR_OBJECT_NAME_IN_USE", "KO4DR_OBJECT_NOT_FOUND",
        "KO4DR_INVALID_ATTRTYPE",   "KO4DR_PIINIT_NOT_CALLED",
        "KO4DR_SEMANTIC_ERROR",     "KO4DR_REFERENCE_ERROR",
    };
    int c = (int)code;
    if (c >= 0 && c < (int)(sizeof names / sizeof names[0]))
        return names[c];
    return "KO4DR_ERROR_" + std::to_string(c);
}

// Builds the whole report in line_, whose storage is reused from call to call, and writes it with
// one put. A note dropped here still shows in the Collector's counts, because emit_held counts
// before it emits.
void ReportPrinter::print(const Report &r)
{
    if (r.severity == Severity::Note && !show_notes_)
        return;
    line_.clear();
    if (format_ == Format::Json) {
        line_.append("{\"kind\":\"report\",\"file\":");
        json_string(line_, r.file);
        line_.append(",\"line\":");
        line_.append(r.line > 0 ? std::to_string(r.line) : "null");
        line_.append(",\"severity\":\"");
        line_.append(severity_word(r.severity));
        line_.append("\",\"code\":\"");
        line_.append(code_name(r.code));
        line_.append("\",\"text\":");
        // JSON has one text field, so the continuation lines are joined to the first by newlines;
        // the text form below indents them instead. r is const, hence the copy.
        std::string text = r.text;
        for (const auto &m : r.more)
            text.append("\n").append(m);
        json_string(line_, text);
        line_.append("}\n");
    } else {
        line_.append(r.file);
        if (r.line > 0)
            line_.append(":").append(std::to_string(r.line));
        line_.append(": ").append(severity_word(r.severity)).append(": ").append(r.text);
        line_.push_back('\n');
        for (const auto &m : r.more)
            line_.append("    ").append(m).push_back('\n');
    }
    // The progress line has to be erased before the report is written, or the two could end up on
    // the same terminal row.
    progress_pause();
    put(stream_, line_);
}

namespace {

/* s without the blanks at its ends. */
std::string_view trim(std::string_view s)
{
    // isspace is undefined for negative values other than EOF, which a byte from 0x80 up can have
    // as a plain char, so the cast is needed.
    while (!s.empty() && std::isspace((unsigned char)s.front()))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace((unsigned char)s.back()))
        s.remove_suffix(1);
    return s;
}

/* Whether s begins with prefix. */
bool starts_with(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

/* A line number of at most nine digits at the start of s: its value and
 * length, or length 0. */
size_t line_number(std::string_view s, int &line)
{
    size_t n = 0;
    // Scanning stops at ten digits, enough to tell that a number is too long. Nine digits reach
    // 999999999, which fits a 32-bit int, so from_chars cannot overflow. When the length is 0,
    // line keeps its old value.
    while (n < s.size() && n < 10 && std::isdigit((unsigned char)s[n]))
        n++;
    if (n == 0 || n == 10)
        return 0;
    std::from_chars(s.data(), s.data() + n, line);
    return n;
}

/* Splits the non-empty lines of text, each trimmed, into lines. */
std::vector<std::string_view> text_lines(std::string_view text)
{
    // The lines are views into text, so the result must not outlive the string behind it.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view l = trim(text.substr(0, nl));
        if (!l.empty())
            lines.push_back(l);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

/* Escapes bytes for display: printable ASCII as it is, the rest as \n,
 * \t, \0 or \xNN. */
std::string escaped(std::string_view bytes)
{
    std::string out;
    // As unsigned char, a byte such as 0xE9 compares as 233 and prints as \xe9; a negative char
    // would fall below 0x20 and be widened to far more than two hex digits.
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

/* The severity of a handler report (codes outside the named ones read
 * as notes below 0 and as errors above). */
Severity severity_of(ko4drSeverityT s)
{
    if (s == KO4DR_SEVERITY_WARNING)
        return Severity::Warning;
    if (s == KO4DR_SEVERITY_ERROR || (int)s > (int)KO4DR_SEVERITY_ERROR)
        return Severity::Error;
    return Severity::Note;
}

/* The text between prefix and suffix when s has that form, else "". */
std::string_view between(std::string_view s, std::string_view prefix, std::string_view suffix)
{
    // The length test keeps prefix and suffix from sharing characters and the subtraction below
    // from wrapping. A match with nothing in between also gives an empty result, which callers
    // cannot tell from no match.
    if (!starts_with(s, prefix) || s.size() < prefix.size() + suffix.size() ||
        s.substr(s.size() - suffix.size()) != suffix)
        return {};
    return s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
}

/* The name quoted in '...' after marker in s, or "". */
std::string_view quoted_after(std::string_view s, std::string_view marker)
{
    // marker has to end with the opening quote, since the name is taken from right after it up to
    // the next quote. Without a closing quote the result is empty.
    size_t at = s.find(marker);
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = s.substr(at + marker.size());
    size_t end = rest.find('\'');
    return end == std::string_view::npos ? std::string_view() : rest.substr(0, end);
}

// The Collector that receives events now, or null while no Capture is in force. The handler and
// the sink look at it on each event, so nested Captures can switch receivers.
Collector *current = nullptr;

/* The message handler: the capture in force gets the report, else it
 * goes to standard error. */
void capture_handler(ko4drSeverityT severity, ko4drErrorT code, ko4drStringT text, ko4drErrorT *err)
{
    if (current)
        current->handler_report(severity, code, text);
    else
        std::fprintf(stderr, "dravik: %s: %s\n", severity_word(severity_of(severity)),
                     text ? text : "");
    if (err)
        *err = KO4DR_NO_ERROR;
}

/* The print sink: the capture in force gets the text, else it goes to
 * standard error. */
void capture_sink(int stream, const char *text, void *)
{
    if (current)
        current->printed(stream, text);
    else
        std::fputs(text ? text : "", stderr);
}

} // namespace

// The flush has to come first: a held report without a file gets file_ when it is emitted, so
// setting the name earlier would put it under the new file. The known files start afresh with this
// one, dropping the includes of the read before.
void Collector::set_file(std::string_view file)
{
    flush();
    file_ = std::string(file);
    known_files_.assign(1, file_);
}

// printed_line picks its parsing by phase_, so an unfinished line must be dealt with before the
// phase changes.
void Collector::set_phase(Phase phase)
{
    flush();
    phase_ = phase;
}

// A line of the Other phase copies its place from the context when it is parsed, so pending text
// has to be parsed before the new context is stored.
void Collector::set_context(std::string_view file, int line)
{
    flush();
    context_file_ = std::string(file);
    context_line_ = line;
}

void Collector::reset_check_facts()
{
    tables_.clear();
    technology_.clear();
    delay_model_.clear();
}

/* Finds the place a report is about: a leading "FILE:LINE," or
 * "FILE:LINE:" (FILE without blanks, or a file of this read), else the
 * first "FILE:LINE" of a known file inside the text; sets r.text to the
 * text without the leading place. */
void Collector::locate(Report &r, std::string_view text)
{
    // Each colon is tried as the end of the file name, since a name may hold colons itself. In
    // "a.lib:12, bad value" the colon is at 5, line_number reads 12 with length 2, and "bad value"
    // is left as the text. A text that starts with a colon skips the loop.
    for (size_t p = text.find(':'); p != std::string_view::npos && p > 0;
         p = text.find(':', p + 1)) {
        std::string_view file = text.substr(0, p);
        bool known = false;
        for (const auto &k : known_files_)
            known = known || file == k;
        if (!known && file.find(' ') != std::string_view::npos)
            break; /* prose before the first colon: no leading place */
        int line = 0;
        size_t digits = line_number(text.substr(p + 1), line);
        if (digits == 0)
            continue;
        std::string_view after = text.substr(p + 1 + digits);
        // A number that runs on into something else, as in "a:12b", is no place, so the next colon
        // is tried.
        if (!after.empty() && !starts_with(after, ", ") && !starts_with(after, ": ") &&
            !starts_with(after, " --"))
            continue;
        std::string_view rest = trim(after.substr(after.empty() ? 0 : 1));
        if (starts_with(rest, "-- "))
            rest.remove_prefix(3);
        if (rest.empty() || starts_with(rest, "and "))
            rest = text; /* the place is part of the sentence */
        r.file = std::string(file);
        r.line = line;
        r.text = std::string(rest);
        return;
    }
    // Without a leading place the whole text is kept. r.file changes below only when a known file
    // is found inside the text, so a file the caller has set stays otherwise.
    r.text = std::string(text);
    if (text.size() > 0 && text[0] == ':') { /* an object without a file: ":0, text" */
        int line = 0;
        size_t digits = line_number(text.substr(1), line);
        if (digits > 0 && starts_with(text.substr(1 + digits), ", ")) {
            // 3 + digits steps over the colon, the digits, the comma and its blank: 4 for ":0,
            // text". If r.file is empty, emit_held later puts file_ there.
            r.text = std::string(trim(text.substr(3 + digits)));
            return;
        }
    }
    for (const auto &k : known_files_) {
        // An empty name would be found at every position of the text.
        if (k.empty())
            continue;
        for (size_t at = text.find(k); at != std::string_view::npos; at = text.find(k, at + 1)) {
            std::string_view after = text.substr(at + k.size());
            int line = 0;
            if (starts_with(after, ":") && line_number(after.substr(1), line) > 0) {
                r.file = k;
                r.line = line;
                return;
            }
        }
    }
}

// Each branch assigns v and tests it at once, so the first wording that yields a non-empty value
// wins. A later message on the same subject replaces the value, and reset_check_facts clears it
// between checks.
void Collector::note_check_fact(std::string_view text)
{
    std::string_view v;
    if (!(v = between(text, "Using the ", " syntax tables...")).empty())
        tables_ = std::string(v);
    else if (!(v = between(text, "The technology ", " was specified.")).empty())
        technology_ = std::string(v);
    else if (!(v = between(text, "delay_model specified was ", ".")).empty())
        delay_model_ = std::string(v);
    else if (!(v = quoted_after(text, "the technology '")).empty())
        technology_ = std::string(v);
    else if (!(v = quoted_after(text, "the delay_model '")).empty())
        delay_model_ = std::string(v);
    else if (starts_with(text, "The delay_model attribute") &&
             !(v = quoted_after(text, ". '")).empty())
        delay_model_ = std::string(v);
}

void Collector::handler_report(ko4drSeverityT severity, ko4drErrorT code, const char *text)
{
    // Text printed earlier is finished first. This keeps reports in the order of events and lets a
    // pending value line still join the report it follows.
    flush_stray();
    flush_partial_lines();
    std::string_view t = text ? text : "";
    std::vector<std::string_view> lines = text_lines(t);
    // The blank is looked for in t, because text_lines has already trimmed it from the lines.
    if (!t.empty() && t[0] == ' ' && has_held_) {
        for (auto l : lines) /* an indented report continues the one before it */
            held_.more.emplace_back(l);
        return;
    }
    Report r;
    r.severity = severity_of(severity);
    r.code = code;
    /* The reader's syntax error: "===", "ERROR === TEXT file: F, line number N", "ERROR ===" */
    for (size_t i = 0; i < lines.size(); i++) {
        std::string_view l = lines[i];
        size_t file_at = l.rfind(" file: ");
        size_t line_at = l.rfind(", line number ");
        if (!starts_with(l, "ERROR === ") || file_at == std::string_view::npos ||
            line_at == std::string_view::npos || line_at < file_at)
            continue;
        r.text = std::string(trim(l.substr(10, file_at - 10)));
        r.file = std::string(l.substr(file_at + 7, line_at - file_at - 7));
        line_number(l.substr(line_at + 14), r.line);
        if (r.text.empty())
            r.text = "syntax error";
        hold(std::move(r));
        return;
    }
    // A report without text gets the library's text for its code, so that lines[0] exists below.
    if (lines.empty()) {
        ko4drErrorT scratch;
        lines.push_back(ko4drPIGetErrorText(code, &scratch));
    }
    locate(r, lines[0]);
    for (size_t i = 1; i < lines.size(); i++)
        r.more.emplace_back(lines[i]);
    // This follows locate because several of the wordings are matched from the start of the text,
    // where a leading place would hide them.
    if (phase_ == Phase::Check)
        note_check_fact(r.text);
    hold(std::move(r));
}

// Texts may arrive in fragments, so each stream collects in its own buffer and printed_line gets
// whole lines. "Warn" followed by "ing: x\ny" yields the line "Warning: x" and leaves "y" waiting.
void Collector::printed(int stream, const char *text)
{
    const size_t len = text ? std::strlen(text) : 0;
    // A lone newline that ends a printed line comes this way too: the partial line is flushed as
    // complete, and the newline turns into blank stray text, which flush_stray drops.
    if (phase_ == Phase::Read && stream == 1 && len <= 1) {
        flush_partial_lines(); /* a byte the reader echoed; "" is an echoed NUL */
        // At most 80 bytes are stored while the count goes on, which bounds the memory a long run
        // of stray bytes takes.
        if (stray_.size() < 80)
            stray_.push_back(len ? text[0] : '\0');
        stray_count_++;
        return;
    }
    flush_stray();
    std::string &partial = partial_[stream == 2 ? 1 : 0];
    partial.append(text ? text : "");
    size_t start = 0;
    for (size_t nl = partial.find('\n'); nl != std::string::npos; nl = partial.find('\n', start)) {
        printed_line(stream, std::string_view(partial).substr(start, nl - start));
        start = nl + 1;
    }
    // The finished lines are erased together after the loop, since start and the views given to
    // printed_line refer to the unchanged buffer.
    partial.erase(0, start);
}

// Turns one whole line into a report, adds it to the held one, or drops it when blank. The
// allocator's message is tested before the phases because it may come in any of them; the Check
// and Other branches return, so the wordings further down are met in the Read phase alone.
void Collector::printed_line(int stream, std::string_view raw)
{
    std::string_view line = trim(raw);
    if (line.empty())
        return;
    Report r;
    r.severity = stream == 2 ? Severity::Error : Severity::Warning;
    if (starts_with(line, "Failure to fetch")) { /* the allocator, in any phase */
        r.text = std::string(line);
        r.severity = Severity::Error;
        r.code = KO4DR_INTERNAL_SYSTEM_ERROR;
        hold(std::move(r));
        return;
    }
    if (phase_ == Phase::Check) {
        if (stream == 1 && has_held_) { /* the values a value report lists */
            held_.more.emplace_back(line);
            return;
        }
        r.severity = stream == 2 ? Severity::Error : Severity::Note;
        r.text = std::string(line);
        hold(std::move(r));
        return;
    }
    if (phase_ == Phase::Other) {
        r.file = context_file_;
        r.line = context_line_;
        r.severity = stream == 2 ? Severity::Warning : Severity::Note;
        r.text = std::string(line);
        hold(std::move(r));
        return;
    }
    /* The reader's own lines, told with the file it is scanning (an
     * included one while inside it). */
    if (const char *scanned = dravik_read_file_name())
        r.file = scanned;
    int n = 0;
    std::string_view v;
    if (starts_with(line, "Warning: line ") && line_number(line.substr(14), n) > 0) {
        size_t colon = line.find(':', 14);
        r.severity = Severity::Warning;
        r.line = n;
        r.text = std::string(trim(line.substr(colon == std::string_view::npos ? 14 : colon + 1)));
    } else if (starts_with(line, "Error, line ") && line_number(line.substr(12), n) > 0) {
        size_t colon = line.find(':', 12);
        r.severity = Severity::Error;
        r.line = n;
        r.text = std::string(trim(line.substr(colon == std::string_view::npos ? 12 : colon + 1)));
    } else if (starts_with(line, "Error: ") && line.rfind(" at line ") != std::string_view::npos &&
               line_number(line.substr(line.rfind(" at line ") + 9), n) > 0) {
        r.severity = Severity::Error;
        r.line = n;
        r.text = std::string(line.substr(7, line.rfind(" at line ") - 7));
    } else if (starts_with(line, "ERROR-- ")) {
        r.severity = Severity::Error;
        // A place found in the text replaces the scanned file set above; otherwise that file
        // stays.
        locate(r, line.substr(8));
    } else if (!(v = trim(between(line, "... including file ", ""))).empty()) {
        r.severity = Severity::Note;
        r.text = "including file " + std::string(v);
        // From now on locate recognises this name, even one with blanks in it.
        known_files_.emplace_back(v);
    } else if (starts_with(line, "******Error: ")) {
        r.severity = Severity::Error;
        r.text = std::string(line.substr(13));
    } else if (starts_with(line, "dravik_parse: ")) {
        r.severity = Severity::Error;
        r.code = KO4DR_INVALID_NAME;
        r.text = "cannot read the file: " + std::string(line.substr(14));
    } else {
        r.text = std::string(line);
    }
    hold(std::move(r));
}

void Collector::flush_stray()
{
    if (stray_count_ == 0)
        return;
    bool blank = true;
    for (char c : stray_)
        blank = blank && (c == ' ' || c == '\n' || c == '\t' || c == '\r');
    if (!blank) {
        Report r;
        r.severity = Severity::Warning;
        r.text = "the reader skipped stray text: \"" + escaped(stray_) + "\"";
        // For 100 bytes the report shows the first 80, escaped, followed by "... (100 bytes)".
        if (stray_count_ > stray_.size())
            r.text += " ... (" + std::to_string(stray_count_) + " bytes)";
        hold(std::move(r));
    }
    stray_.clear();
    stray_count_ = 0;
}

void Collector::flush_partial_lines()
{
    for (int s = 0; s < 2; s++) {
        if (partial_[s].empty())
            continue;
        std::string line;
        // The buffer is emptied before the line is parsed, so the same text cannot be taken twice.
        // Index 0 belongs to stream 1 and index 1 to stream 2.
        line.swap(partial_[s]);
        printed_line(s + 1, line);
    }
}

// Sends the previous report on and keeps this one, so that handler_report and printed_line can
// still append to held_.more.
void Collector::hold(Report r)
{
    emit_held();
    held_ = std::move(r);
    has_held_ = true;
}

void Collector::emit_held()
{
    if (!has_held_)
        return;
    // Cleared before the emit function runs, so a flush made from inside that call finds nothing
    // to emit a second time.
    has_held_ = false;
    if (held_.file.empty())
        held_.file = file_;
    switch (held_.severity) {
    case Severity::Note: counts_.notes++; break;
    case Severity::Warning: counts_.warnings++; break;
    case Severity::Error: counts_.errors++; break;
    }
    emit_(held_);
}

// The first two steps may make new reports or extend the held one, so emitting comes last. Stray
// bytes and partial lines are not pending together, as printed flushes the one before it stores
// the other.
void Collector::flush()
{
    flush_stray();
    flush_partial_lines();
    emit_held();
}

// collector has to outlive the Capture, since a plain pointer to it is kept. Captures must end in
// the reverse order of their creation, because each puts back the receiver it found.
Capture::Capture(Collector &collector) : previous_(current)
{
    current = &collector;
    install_capture();
}

Capture::~Capture()
{
    // Held reports go out before the receiver changes, while the collector is certain to be still
    // there.
    if (current)
        current->flush();
    current = previous_;
}

// Calling this again is harmless, as no collector is bound here: both functions read current at
// each event. They stay installed after the last Capture ends and then write to standard error.
void install_capture()
{
    ko4drErrorT err;
    ko4drPISetMessageHandler(capture_handler, &err);
    dravik_set_print_sink(capture_sink, nullptr);
}

} // namespace cli
