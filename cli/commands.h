/* The commands of the dravik program: what each one declares (name, help,
 * options, entry) and what every command shares (the invocation, usage
 * errors, opening the store and reading a file for a query). */
#ifndef DRAVIK_CLI_COMMANDS_H
#define DRAVIK_CLI_COMMANDS_H

#include <string>
#include <vector>

#include "args.h"
#include "library.h"
#include "output.h"
#include "reports.h"

namespace cli {

/* Exit statuses shared by the commands. */
enum Exit {
    kExitOk = 0,     /* done; nothing found wrong or different */
    kExitFound = 1,  /* the check counted problems, the libraries differ, nothing matched */
    kExitFailed = 2, /* bad usage, a file that cannot be read or written, a syntax error */
};

struct Invocation {
    std::string command;
    Args args;
    std::string trace_prefix; /* --trace, or "" */
};

struct Command {
    const char *name;
    const char *summary; /* one line for "dravik --help" */
    const char *help;    /* the whole text for "dravik COMMAND --help" */
    std::vector<OptionRule> options;
    int (*run)(const Invocation &);
};

extern const Command check_command;
extern const Command get_command;
extern const Command diff_command;
extern const Command tables_command;
extern const Command stats_command;
extern const Command write_command;
extern const Command kit_command;

/* Prints "dravik COMMAND: problem; fix" as one line on standard error and
 * returns kExitFailed. */
int usage_error(const std::string &command, const std::string &problem, const std::string &fix);

/* The --format of inv, checked against the formats the command allows;
 * false after a usage error line. */
bool format_option(const Invocation &inv, const std::vector<Format> &allowed, Format &format);

/* The printing options of a command that reports (check, kit): --format
 * text or json, -q (no notes), --show-waived and --max-per-rule (10 when
 * not given); false after a usage error line. */
bool report_options(const Invocation &inv, PrintOptions &print);

/* Everything a query command (get, tables, stats, diff, write) needs
 * around its reads: the store, and the reader's warnings and errors
 * printed on standard error as report lines (notes left out). */
class QuerySession {
public:
    explicit QuerySession(const Invocation &inv);
    /* False after one line on standard error when the store (or the
     * trace) cannot be opened. */
    bool ok() const { return ok_; }
    /* Reads path; false after a line naming the problem when it cannot be
     * read, has a syntax error or holds no group. */
    bool read(const std::string &path, ReadResult &result);
    Collector &reports() { return reports_; }
    /* Prints the reports held so far on standard error. */
    void flush_reports();

private:
    std::string command_;
    ReportPrinter printer_;
    Collector reports_;
    Capture capture_;
    Store store_;
    bool ok_ = false;
};

} // namespace cli

#endif
