/* Reports: the library's records kept per file, waivers, and their two
 * printed forms. No text of the library is read back for its structure:
 * place, rule and severity come from the records. */
#include "reports.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "kit_rules.h"
#include "progress.h"
#include "tree.h"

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

std::string code_name(ko4drErrorT code)
{
    const char *name = dravik_error_name(code);
    return name ? name : "KO4DR_ERROR_" + std::to_string((int)code);
}

Severity Report::shown() const
{
    return severity == Severity::Error && !counted ? Severity::Warning : severity;
}

/* ---- Waivers ---------------------------------------------------------- */

bool waives(const Waiver &w, const Report &r)
{
    if (w.rule != r.rule)
        return false;
    if (w.glob.empty() || w.glob == "*")
        return true;
    /* the path itself, then each ancestor's: "cell(X)/pin(A)", "cell(X)" */
    std::string_view path = r.path;
    for (;;) {
        if (glob_match(w.glob, path))
            return true;
        size_t slash = path.rfind('/');
        if (slash == std::string_view::npos)
            return false;
        path = path.substr(0, slash);
    }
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

/* Whether a rule of that name exists: one of the library's, or one of
 * dravik kit's (a waiver file serves both commands). */
bool known_rule(std::string_view name)
{
    for (int32_t i = 0; i < dravik_rule_count(); i++)
        if (name == dravik_rule_at(i)->name)
            return true;
    return kit::find_rule(name) != nullptr;
}

} // namespace

bool parse_waivers(std::string_view text, const std::string &name, std::vector<Waiver> &waivers,
                   std::string &error)
{
    int line = 0;
    while (!text.empty()) {
        line++;
        size_t nl = text.find('\n');
        std::string_view one = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        std::string reason;
        if (size_t hash = one.find('#'); hash != std::string_view::npos) {
            reason = std::string(trim(one.substr(hash + 1)));
            one = one.substr(0, hash);
        }
        one = trim(one);
        if (one.empty())
            continue;
        size_t blank = one.find_first_of(" \t");
        Waiver w;
        w.rule = std::string(one.substr(0, blank));
        w.glob = blank == std::string_view::npos ? "*" : std::string(trim(one.substr(blank)));
        w.reason = reason;
        w.origin = name + ":" + std::to_string(line);
        if (!known_rule(w.rule)) {
            error = w.origin + ": no rule is named '" + w.rule +
                    "' (dravik check --list-rules and dravik kit --list-rules list them)";
            return false;
        }
        if (w.glob.find_first_of(" \t") != std::string::npos) {
            error = w.origin + ": a waiver is RULE PATH-GLOB, one per line";
            return false;
        }
        waivers.push_back(std::move(w));
    }
    return true;
}

bool waivers_from_args(const Args &args, std::vector<Waiver> &waivers, std::string &error,
                       std::string &fix)
{
    for (const std::string &w : args.all("waive")) {
        size_t colon = w.find(':');
        std::string text = w.substr(0, colon) + " " +
                           (colon == std::string::npos ? std::string("*") : w.substr(colon + 1));
        if (!parse_waivers(text, "--waive " + w, waivers, error)) {
            fix.clear();
            return false;
        }
    }
    for (const std::string &file : args.all("waivers")) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = "cannot read the waivers " + file + ": " + std::strerror(errno);
            fix.clear();
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (!parse_waivers(text.str(), file, waivers, error)) {
            fix = "the form is RULE PATH-GLOB  # reason";
            return false;
        }
    }
    return true;
}

void apply_waivers(std::vector<Report> &reports, std::vector<Waiver> &waivers)
{
    for (Report &r : reports)
        for (Waiver &w : waivers)
            if (waives(w, r)) {
                r.waived = true;
                w.used++;
                break;
            }
}

Counts count_shown(const std::vector<Report> &reports)
{
    Counts c;
    for (const Report &r : reports) {
        if (r.waived) {
            c.waived++;
            continue;
        }
        switch (r.shown()) {
        case Severity::Note: c.notes++; break;
        case Severity::Warning: c.warnings++; break;
        case Severity::Error: c.errors++; break;
        }
    }
    return c;
}

void json_counts(std::string &out, const Counts &c)
{
    out.append(",\"errors\":").append(std::to_string(c.errors));
    out.append(",\"warnings\":").append(std::to_string(c.warnings));
    out.append(",\"notes\":").append(std::to_string(c.notes));
    out.append(",\"waived\":").append(std::to_string(c.waived));
}

std::vector<Report> unused_waiver_notes(const std::vector<Waiver> &waivers, bool kit_rules)
{
    std::vector<Report> notes;
    for (const Waiver &w : waivers) {
        if (w.used > 0 || (kit::find_rule(w.rule) != nullptr) != kit_rules)
            continue;
        Report r;
        r.rule = "waiver-unused";
        r.file = w.origin;
        r.text = "the waiver " + w.rule + " " + w.glob + " matched no report";
        notes.push_back(std::move(r));
    }
    return notes;
}

/* ---- Printing --------------------------------------------------------- */

void ReportPrinter::print(const std::vector<Report> &reports)
{
    /* In pieces, so that a file of a million reports costs little memory. */
    std::string out;
    std::unordered_map<std::string, long> shown, hidden; /* per rule */
    std::vector<std::string> limited;                      /* rules cut, in order */
    for (const Report &r : reports) {
        if (r.waived && !options_.show_waived)
            continue;
        if (r.shown() == Severity::Note && !options_.show_notes)
            continue;
        if (options_.format == Format::Text && options_.max_per_rule > 0 && !r.rule.empty()) {
            if (shown[r.rule] >= options_.max_per_rule) {
                if (hidden[r.rule]++ == 0)
                    limited.push_back(r.rule);
                continue;
            }
            shown[r.rule]++;
        }
        append_one(out, r);
        if (out.size() >= (1 << 16) && stream_) {
            progress_pause();
            put(stream_, out);
            out.clear();
        }
    }
    for (const std::string &rule : limited)
        out.append("... and " + std::to_string(hidden[rule]) + " more [" + rule + "]\n");
    if (stream_ && !out.empty()) {
        progress_pause();
        put(stream_, out);
    }
}

std::string ReportPrinter::text(const std::vector<Report> &reports)
{
    std::FILE *stream = stream_;
    stream_ = nullptr; /* print() then keeps everything */
    std::string out;
    for (const Report &r : reports)
        if (!(r.waived && !options_.show_waived) &&
            !(r.shown() == Severity::Note && !options_.show_notes))
            append_one(out, r);
    stream_ = stream;
    return out;
}

void ReportPrinter::append_one(std::string &line_, const Report &r)
{
    if (options_.format == Format::Json) {
        line_.append("{\"kind\":\"report\",\"file\":");
        json_string(line_, r.file);
        line_.append(",\"line\":").append(r.line > 0 ? std::to_string(r.line) : "null");
        line_.append(",\"severity\":\"").append(severity_word(r.shown()));
        line_.append("\",\"library_severity\":\"").append(severity_word(r.severity));
        line_.append("\",\"counted\":").append(r.counted ? "true" : "false");
        line_.append(",\"rule\":");
        if (r.rule.empty())
            line_.append("null");
        else
            json_string(line_, r.rule);
        line_.append(",\"code\":\"").append(code_name(r.code)).append("\",\"path\":");
        json_string(line_, r.path);
        line_.append(",\"text\":");
        json_string(line_, r.text);
        line_.append(",\"more\":[");
        for (size_t i = 0; i < r.more.size(); i++)
            json_string(line_.append(i ? "," : ""), r.more[i]);
        line_.append("],\"values\":[");
        for (size_t i = 0; i < r.values.size(); i++)
            json_string(line_.append(i ? "," : ""), r.values[i]);
        line_.append("],\"related\":");
        if (r.related_file.empty() && r.related_line == 0) {
            line_.append("null");
        } else {
            json_string(line_.append("{\"file\":"), r.related_file);
            line_.append(",\"line\":")
                .append(r.related_line > 0 ? std::to_string(r.related_line) : "null")
                .append("}");
        }
        line_.append(",\"hint\":");
        if (r.hint.empty())
            line_.append("null");
        else
            json_string(line_, r.hint);
        line_.append(",\"waived\":").append(r.waived ? "true" : "false").append("}\n");
    } else {
        line_.append(r.file);
        if (r.line > 0)
            line_.append(":").append(std::to_string(r.line));
        line_.append(": ").append(severity_word(r.shown())).append(": ").append(r.text);
        if (!r.rule.empty())
            line_.append(" [").append(r.rule).append("]");
        if (r.waived)
            line_.append(" (waived)");
        line_.push_back('\n');
        for (const std::string &m : r.more)
            line_.append("    ").append(m).push_back('\n');
        if (!r.values.empty()) {
            line_.append("    allowed:");
            for (const std::string &v : r.values)
                line_.append(" ").append(v);
            line_.push_back('\n');
        }
        if (!r.hint.empty())
            line_.append("    ").append(r.hint).push_back('\n');
    }
}

/* ---- Collecting ------------------------------------------------------- */

namespace {

/* The lines of text, each trimmed, the empty ones left out. */
std::vector<std::string> text_lines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view l = trim(text.substr(0, nl));
        if (!l.empty())
            lines.emplace_back(l);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

/* The severity of a library severity (codes outside the named ones read
 * as notes below 0 and as errors above). */
Severity severity_of(ko4drSeverityT s)
{
    if (s == KO4DR_SEVERITY_WARNING)
        return Severity::Warning;
    if (s == KO4DR_SEVERITY_ERROR || (int)s > (int)KO4DR_SEVERITY_ERROR)
        return Severity::Error;
    return Severity::Note;
}

// The Collector that receives events now, or null while no Capture is in force. The handler and
// the sink look at it on each event, so nested Captures can switch receivers.
Collector *current = nullptr;

/* The report sink: the capture in force gets the record. */
void capture_sink(const dravik_report *r, void *)
{
    if (current && r)
        current->record(*r);
}

/* The message handler, for what the interface says outside its records
 * (debug mode, unbalanced iterators): a report of the file at hand. */
void capture_handler(ko4drSeverityT severity, ko4drErrorT code, ko4drStringT text, ko4drErrorT *err)
{
    if (err)
        *err = KO4DR_NO_ERROR;
    std::vector<std::string> lines = text_lines(text ? text : "");
    if (lines.empty()) {
        ko4drErrorT scratch;
        lines.emplace_back(ko4drPIGetErrorText(code, &scratch));
    }
    if (!current) {
        std::fprintf(stderr, "dravik: %s: %s\n", severity_word(severity_of(severity)),
                     lines[0].c_str());
        return;
    }
    Report r;
    r.severity = severity_of(severity);
    r.counted = r.severity == Severity::Error;
    r.code = code;
    r.text = lines[0];
    r.more.assign(lines.begin() + 1, lines.end());
    current->add(std::move(r));
}

/* The print sink: the capture in force gets the text, else it goes to
 * standard error. */
void capture_print(int stream, const char *text, void *)
{
    if (current)
        current->printed(stream, text);
    else
        std::fputs(text ? text : "", stderr);
}

} // namespace

void Collector::set_context(std::string_view file, int line)
{
    context_file_ = std::string(file);
    context_line_ = line;
}

void Collector::record(const dravik_report &rec)
{
    Report r;
    r.rule = rec.rule ? rec.rule : "";
    r.severity = severity_of(rec.severity);
    r.counted = rec.counted != 0;
    r.code = rec.code;
    r.file = rec.file ? rec.file : "";
    r.line = rec.line;
    r.path = rec.path ? rec.path : "";
    std::vector<std::string> first = text_lines(rec.text ? rec.text : "");
    if (!first.empty()) {
        r.text = first[0];
        r.more.assign(first.begin() + 1, first.end()); /* a text of several lines */
    }
    for (int32_t i = 0; i < rec.more_count; i++)
        for (std::string &l : text_lines(rec.more[i] ? rec.more[i] : ""))
            r.more.push_back(std::move(l));
    for (int32_t i = 0; i < rec.value_count; i++)
        r.values.emplace_back(rec.values[i] ? rec.values[i] : "");
    r.related_file = rec.related_file ? rec.related_file : "";
    r.related_line = rec.related_line;
    r.hint = rec.hint ? rec.hint : "";
    add(std::move(r));
}

void Collector::printed(int stream, const char *text)
{
    /* Each line a warning at the context: the table extraction's problems,
     * the allocator's failure, the tracer's file problem. */
    std::string &partial = partial_[stream == 2 ? 1 : 0];
    partial.append(text ? text : "");
    size_t start = 0;
    for (size_t nl = partial.find('\n'); nl != std::string::npos; nl = partial.find('\n', start)) {
        std::string_view line = trim(std::string_view(partial).substr(start, nl - start));
        if (!line.empty()) {
            Report r;
            r.file = context_file_;
            r.line = context_line_;
            r.severity = Severity::Warning; /* what the command fails with it says itself */
            r.text = std::string(line);
            add(std::move(r));
        }
        start = nl + 1;
    }
    partial.erase(0, start);
}

void Collector::add(Report r)
{
    if (r.file.empty())
        r.file = file_;
    else if (!alias_from_.empty() && r.file == alias_from_)
        r.file = alias_to_;
    reports_.push_back(std::move(r));
}

std::string Collector::read_failure() const
{
    for (auto it = reports_.rbegin(); it != reports_.rend(); ++it)
        if (it->rule == "input-read-error" || it->rule == "gzip-truncated" ||
            it->rule == "gzip-corrupt")
            return it->text;
    return "";
}

std::vector<Report> Collector::take()
{
    for (int s = 0; s < 2; s++)
        if (!partial_[s].empty())
            printed(s + 1, "\n");
    /* Files in the order of their first report; within a file, reports by
     * line, those without a line (about the file as a whole) last, each
     * kept in the order made. */
    std::unordered_map<std::string, size_t> file_order;
    for (const Report &r : reports_)
        file_order.emplace(r.file, file_order.size());
    auto line_key = [](const Report &r) { return r.line > 0 ? r.line : INT32_MAX; };
    std::stable_sort(reports_.begin(), reports_.end(), [&](const Report &a, const Report &b) {
        size_t fa = file_order[a.file], fb = file_order[b.file];
        return fa != fb ? fa < fb : line_key(a) < line_key(b);
    });
    std::vector<Report> out;
    out.swap(reports_);
    return out;
}

// collector has to outlive the Capture, since a plain pointer to it is kept. Captures must end in
// the reverse order of their creation, because each puts back the receiver it found.
Capture::Capture(Collector &collector) : previous_(current)
{
    current = &collector;
    install_capture();
}

Capture::~Capture() { current = previous_; }

void install_capture()
{
    ko4drErrorT err;
    ko4drPISetMessageHandler(capture_handler, &err);
    dravik_set_print_sink(capture_print, nullptr);
    dravik_set_report_sink(capture_sink, nullptr);
}

} // namespace cli
