/* Reports: everything the library tells while a command runs, received as
 * report records (the library's report sink) and kept per file, then
 * printed as report lines ("FILE:LINE: severity: text [rule]") or JSON
 * lines, in line order, with waivers and a limit per rule applied. What
 * the library prints itself outside its records (table extraction
 * problems, an allocator failure) becomes a report of the place the
 * command names. Nothing the library reports reaches the streams directly
 * while a Capture is active. */
#ifndef DRAVIK_CLI_REPORTS_H
#define DRAVIK_CLI_REPORTS_H

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"
#include "ko4dr_dravik.h"
#include "output.h"

namespace cli {

enum class Severity { Note = 0, Warning = 1, Error = 2 };

/* "note", "warning" or "error". */
const char *severity_word(Severity s);

/* The C name of an error code ("KO4DR_SYNTAX_ERROR"); "KO4DR_ERROR_<n>"
 * for a code without a name. */
std::string code_name(ko4drErrorT code);

/* One report: a record of the library's, or one the command makes. */
struct Report {
    std::string rule;                 /* the rule's name; "" for the command's own */
    Severity severity = Severity::Note; /* the library's severity */
    bool counted = false;             /* it counts as a problem */
    ko4drErrorT code = KO4DR_NO_ERROR;
    std::string file;                 /* never empty once emitted */
    int line = 0;                     /* 0 when unknown */
    std::string path;                 /* the group it is about, below the library */
    std::string text;                 /* the first line, without its place */
    std::vector<std::string> more;    /* continuation lines, blanks trimmed */
    std::vector<std::string> values;  /* the allowed values of a value-list report */
    std::string related_file;         /* a second place, "" when none */
    int related_line = 0;
    std::string hint;
    bool waived = false;

    /* The severity the command shows: the library's for a report that
     * counts (and for notes and warnings), a warning for an error that
     * does not count, so that "error" always means a counted problem. */
    Severity shown() const;
};

/* Reports counted by the severity they are shown with, and the waived. */
struct Counts {
    long notes = 0, warnings = 0, errors = 0, waived = 0;
};

/* A waiver: reports of rule whose group path, or one of its ancestors'
 * paths, matches glob ("*" for every report of the rule). */
struct Waiver {
    std::string rule, glob, reason, origin; /* origin: where it was given, for the stale note */
    long used = 0;
};

/* Whether a waiver takes report r. */
bool waives(const Waiver &w, const Report &r);

/* Parses the waiver file text (one "RULE PATH-GLOB  # reason" per line,
 * '#' lines and blank lines ignored; the glob may be left out for every
 * path; RULE a rule of the library's or of dravik kit's) into waivers;
 * false with "NAME:LINE: problem" in error. */
bool parse_waivers(std::string_view text, const std::string &name, std::vector<Waiver> &waivers,
                   std::string &error);

/* Adds the waivers of the options --waive RULE[:GLOB] and --waivers FILE
 * in args to waivers; false with a one-line problem in error (and what to
 * do about it in fix, "" when nothing more is to be said). */
bool waivers_from_args(const Args &args, std::vector<Waiver> &waivers, std::string &error,
                       std::string &fix);

/* Marks the reports that a waiver takes (the first that takes each),
 * counting each waiver's use. */
void apply_waivers(std::vector<Report> &reports, std::vector<Waiver> &waivers);

/* The counts of reports as they are shown, the waived apart. */
Counts count_shown(const std::vector<Report> &reports);

/* Appends the counts as JSON fields: ,"errors":N,"warnings":N,"notes":N,"waived":N. */
void json_counts(std::string &out, const Counts &c);

/* A "waiver-unused" note for each waiver that matched no report, among
 * those whose rule is the command's (kit_rules: dravik kit's rules, else
 * the library's), so that a waiver file shared by both commands is
 * judged by each for its own rules only. */
std::vector<Report> unused_waiver_notes(const std::vector<Waiver> &waivers, bool kit_rules);

/* How reports are printed. */
struct PrintOptions {
    Format format = Format::Text;
    bool show_notes = true;
    bool show_waived = false;
    long max_per_rule = 0; /* text only; 0 for no limit */
};

/* Prints the reports of one file: "FILE:LINE: severity: text [rule]" with
 * continuation lines indented, or one JSON object per line. */
class ReportPrinter {
public:
    ReportPrinter(std::FILE *stream, PrintOptions options) : stream_(stream), options_(options) {}
    /* Prints the reports, in the order given, with the limit per rule of
     * the text format ("... and K more [rule]" after them). */
    void print(const std::vector<Report> &reports);
    /* The text print() would write. */
    std::string text(const std::vector<Report> &reports);

private:
    void append_one(std::string &out, const Report &r);
    std::FILE *stream_;
    PrintOptions options_;
};

/* Receives the library's reports and keeps them until the command takes
 * them: reports of the reader and the checker through the report sink,
 * and texts the library prints (placed at the context the command set). */
class Collector {
public:
    Collector() = default;
    Collector(const Collector &) = delete;
    Collector &operator=(const Collector &) = delete;

    /* The file that reports without a place of their own are given. */
    void set_file(std::string_view file) { file_ = std::string(file); }
    /* Reports of file (the path read) are told as of name (the path the
     * user gave, "-" for standard input). */
    void set_alias(std::string_view file, std::string_view name)
    {
        alias_from_ = std::string(file);
        alias_to_ = std::string(name);
    }
    /* The place that printed texts are about. */
    void set_context(std::string_view file, int line);

    /* One record of the report sink. */
    void record(const dravik_report &r);
    /* One text the library printed on stream (1 or 2). */
    void printed(int stream, const char *text);
    /* A report made by the command itself. */
    void add(Report r);

    /* The text of the last report held of a failed read (reading the
     * input, a damaged compressed file), or "". */
    std::string read_failure() const;

    /* The reports so far, in line order per file (files in the order of
     * their first report, the reports without a line last), and no more
     * kept here. */
    std::vector<Report> take();

private:
    std::string file_ = "-";
    std::string alias_from_, alias_to_;
    std::string context_file_;
    int context_line_ = 0;
    std::string partial_[2]; /* printed text of streams 1 and 2 not yet ended by a newline */
    std::vector<Report> reports_;
};

/* While it lives, the library's report sink, message handler and print
 * sink feed collector. */
class Capture {
public:
    explicit Capture(Collector &collector);
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

private:
    Collector *previous_;
};

/* Installs the capture's handler and sinks again (after ko4drPIInit, which
 * puts the default handler back). */
void install_capture();

} // namespace cli

#endif
