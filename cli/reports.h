/* Reports: everything the library tells while a command runs, through its
 * message handler and through what it prints itself, turned into one kind
 * of record (file, line, severity, code, text) and printed as report lines
 * or JSON lines. Nothing the library prints reaches the streams directly
 * while a Capture is active. */
#ifndef DRAVIK_CLI_REPORTS_H
#define DRAVIK_CLI_REPORTS_H

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ko4dr_dravik.h"
#include "output.h"

namespace cli {

enum class Severity { Note = 0, Warning = 1, Error = 2 };

/* "note", "warning" or "error". */
const char *severity_word(Severity s);

/* The C name of an error code ("KO4DR_SYNTAX_ERROR"); "KO4DR_ERROR_<n>"
 * for a code without a name. */
std::string code_name(ko4drErrorT code);

struct Report {
    std::string file; /* never empty once emitted */
    int line = 0;     /* 0 when unknown */
    Severity severity = Severity::Note;
    ko4drErrorT code = KO4DR_NO_ERROR;
    std::string text;              /* the first line */
    std::vector<std::string> more; /* continuation lines */
};

/* Reports counted by severity. */
struct Counts {
    long notes = 0, warnings = 0, errors = 0;
};

/* Prints reports on a stream: "FILE:LINE: severity: text" with the
 * continuation lines indented under it, or one JSON object per line. */
class ReportPrinter {
public:
    ReportPrinter(std::FILE *stream, Format format, bool show_notes)
        : stream_(stream), format_(format), show_notes_(show_notes)
    {
    }
    void print(const Report &r);

private:
    std::FILE *stream_;
    Format format_;
    bool show_notes_;
    std::string line_;
};

/* Turns the library's handler reports and printed texts into reports and
 * hands each, complete, to the emit function. A report is held until the
 * next event, because what follows it may continue it: an indented report,
 * or the list of allowed values the check prints after a value report. */
class Collector {
public:
    /* What the library is doing, which decides how printed lines read:
     * reading (the reader's warnings, include notices, stray bytes),
     * checking (value lists continue the report before them) or anything
     * else (texts are problems of the object named by set_context). */
    enum class Phase { Read, Check, Other };

    explicit Collector(std::function<void(const Report &)> emit) : emit_(std::move(emit)) {}
    ~Collector() { flush(); }
    Collector(const Collector &) = delete;
    Collector &operator=(const Collector &) = delete;

    /* The file reports without a location of their own are given. */
    void set_file(std::string_view file);
    void set_phase(Phase phase);
    /* The place that texts printed in the Other phase are about. */
    void set_context(std::string_view file, int line);

    /* One report of the message handler. */
    void handler_report(ko4drSeverityT severity, ko4drErrorT code, const char *text);
    /* A report made by the command itself. */
    void add(Report r) { hold(std::move(r)); }
    /* One text the library printed on stream (1 or 2). */
    void printed(int stream, const char *text);
    /* Emits everything held back. */
    void flush();

    const Counts &counts() const { return counts_; }
    void reset_counts() { counts_ = Counts(); }
    /* What the last check said about its syntax tables ("" when unsaid). */
    const std::string &tables() const { return tables_; }
    const std::string &technology() const { return technology_; }
    const std::string &delay_model() const { return delay_model_; }
    void reset_check_facts();

private:
    void hold(Report r);
    void emit_held();
    void flush_stray();
    void flush_partial_lines();
    void printed_line(int stream, std::string_view line);
    void note_check_fact(std::string_view text);
    void locate(Report &r, std::string_view text);

    std::function<void(const Report &)> emit_;
    std::string file_ = "-";
    std::string context_file_;
    int context_line_ = 0;
    Phase phase_ = Phase::Other;
    bool has_held_ = false;
    Report held_;
    std::string partial_[2]; /* printed text of streams 1 and 2 not yet ended by a newline */
    std::string stray_;      /* bytes the reader echoed */
    size_t stray_count_ = 0;
    std::vector<std::string> known_files_; /* the file and the files it included */
    Counts counts_;
    std::string tables_, technology_, delay_model_;
};

/* Makes collector the receiver of the library's handler reports and
 * printed texts for its lifetime; the previous receiver comes back at its
 * end. Re-install with install_capture after every ko4drPIInit, which
 * resets the handler. */
class Capture {
public:
    explicit Capture(Collector &collector);
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

private:
    Collector *previous_;
};

/* Points the library's message handler and print sink at the capture in
 * force (the handler and sink do nothing without one). */
void install_capture();

} // namespace cli

#endif
