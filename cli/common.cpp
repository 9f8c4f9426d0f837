/* What the commands share: usage errors, the --format option, the
 * printing options of the reporting commands, and the session of a query
 * command. */
#include "commands.h"

#include <cstdio>

namespace cli {

// An empty command or fix also drops its separator: with both empty the line is "dravik: problem",
// with no stray space or semicolon.
int usage_error(const std::string &command, const std::string &problem, const std::string &fix)
{
    std::fprintf(stderr, "dravik%s%s: %s%s%s\n", command.empty() ? "" : " ", command.c_str(),
                 problem.c_str(), fix.empty() ? "" : "; ", fix.c_str());
    return kExitFailed;
}

bool format_option(const Invocation &inv, const std::vector<Format> &allowed, Format &format)
{
    // Set before the lookup, so a command line without --format gets Text without consulting
    // allowed.
    format = Format::Text;
    const std::string *word = inv.args.last("format");
    if (!word)
        return true;
    // parse_format leaves f unset for an unknown word, so the loop below must test known before it
    // compares f.
    Format f;
    bool known = parse_format(*word, f);
    for (Format a : allowed)
        if (known && a == f) {
            format = f;
            return true;
        }
    std::string list;
    for (Format a : allowed)
        list += std::string(list.empty() ? "" : ", ") + (a == Format::Text   ? "text"
                                                         : a == Format::Json ? "json"
                                                                             : "csv");
    usage_error(inv.command, "unknown format '" + *word + "'", "use one of " + list);
    return false;
}

bool report_options(const Invocation &inv, PrintOptions &print)
{
    if (!format_option(inv, {Format::Text, Format::Json}, print.format))
        return false;
    print.show_notes = !inv.args.has("quiet");
    print.show_waived = inv.args.has("show-waived");
    print.max_per_rule = 10;
    if (const std::string *m = inv.args.last("max-per-rule");
        m && !parse_count(*m, 0, 1L << 40, print.max_per_rule)) {
        usage_error(inv.command, "--max-per-rule needs a whole number from 0 up, not '" + *m + "'",
                    "for instance --max-per-rule 0 for all");
        return false;
    }
    return true;
}

QuerySession::QuerySession(const Invocation &inv)
    : command_(inv.command), printer_(stderr, PrintOptions{Format::Text, false, false, 0}),
      capture_(reports_)
{
    std::string error;
    ok_ = store_.open(inv.trace_prefix, error);
    if (!ok_)
        usage_error(command_, error, "");
}

bool QuerySession::read(const std::string &path, ReadResult &result)
{
    result = read_file(path, reports_);
    flush_reports();
    if (result.status != ReadResult::Ok) {
        if (result.status != ReadResult::CannotOpen) /* else the report line said why */
            std::fprintf(stderr, "dravik %s: %s\n", command_.c_str(),
                         read_problem(path, result).c_str());
        return false;
    }
    if (result.groups.empty()) {
        std::fprintf(stderr, "dravik %s: %s holds no library group\n", command_.c_str(),
                     path.c_str());
        return false;
    }
    return true;
}

} // namespace cli

namespace cli {

void QuerySession::flush_reports() { printer_.print(reports_.take()); }

} // namespace cli
