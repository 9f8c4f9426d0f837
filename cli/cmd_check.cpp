/* dravik check: reads and checks each file given, printing one report line
 * (or JSON line) per problem and a summary per file; several files are
 * checked in worker processes, their output kept in the order given. */
#include <cstdio>
#include <string>

#include "commands.h"
#include "parallel.h"
#include "progress.h"

namespace cli {

namespace {

const char kHelp[] =
    "usage: dravik check [OPTIONS] FILE...\n"
    "\n"
    "Reads each library FILE and checks it against the syntax tables of its\n"
    "technology and delay model and the semantic rules of the format.\n"
    "\n"
    "Prints one line per report, FILE:LINE: error|warning|note: text (the line\n"
    "left out when unknown, continuation lines indented under it), then a\n"
    "summary per file:\n"
    "  FILE: passed (0 errors, 0 warnings, 3 notes; syntax tables: cmos)\n"
    "What the reader tells (its warnings, include notices, skipped bytes) comes\n"
    "as report lines too. The summary counts the reports by severity; whether\n"
    "the file passed is the check's own verdict (not every error report is a\n"
    "counted problem).\n"
    "\n"
    "Options:\n"
    "  --format text|json  json: one JSON object per line, reports\n"
    "                      "
    "{\"kind\":\"report\",\"file\",\"line\",\"severity\",\"code\",\"text\"},\n"
    "                      then {\"kind\":\"summary\",...} per file and, for several\n"
    "                      files, {\"kind\":\"total\",...}\n"
    "  -q, --quiet         leave out the notes\n"
    "  --spec-tables       check against the specified syntax tables alone; by\n"
    "                      default the check also accepts what clean libraries of\n"
    "                      current kits write beyond them (the entries of\n"
    "                      check/kits.accept, built into the library)\n"
    "  --accept FILE       accept the entries of FILE too (the same format; may be\n"
    "                      given several times)\n"
    "  -j, --jobs N        check up to N files at a time in worker processes\n"
    "                      (default: the number of processors); output stays in\n"
    "                      the order of the files given\n"
    "  --trace PREFIX      record the library calls as a replay program; the files\n"
    "                      are then checked one after another in one process\n"
    "\n"
    "Exit status: 0 every file passed; 1 a check counted problems; 2 a file could\n"
    "not be read or has a syntax error, or bad usage. The highest over all files.\n";

struct Options {
    Format format = Format::Text;
    bool quiet = false;
    long jobs = 1;
};

/* "1 error", "2 errors": n and word, with an s unless n is 1. */
std::string plural(long n, const char *word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

/* The summary of one file, in the chosen format, newline included. */
std::string summary(const std::string &path, const Options &o, int status,
                    const ReadResult::Status read, const std::string &reason,
                    const Collector &reports)
{
    const Counts &c = reports.counts();
    std::string out;
    if (o.format == Format::Json) {
        const char *word = read == ReadResult::CannotOpen ? "unreadable"
                           : read != ReadResult::Ok       ? "syntax_error"
                           : status == kExitOk            ? "passed"
                                                          : "failed";
        if (read == ReadResult::Failed)
            word = "unreadable";
        out.append("{\"kind\":\"summary\",\"file\":");
        json_string(out, path);
        out.append(",\"status\":\"").append(word).append("\"");
        out.append(",\"errors\":").append(std::to_string(c.errors));
        out.append(",\"warnings\":").append(std::to_string(c.warnings));
        out.append(",\"notes\":").append(std::to_string(c.notes));
        auto fact = [&out](const char *key, const std::string &v) {
            out.append(",\"").append(key).append("\":");
            if (v.empty())
                out.append("null");
            else
                json_string(out, v);
        };
        fact("syntax_tables", reports.tables());
        fact("technology", reports.technology());
        fact("delay_model", reports.delay_model());
        out.append("}\n");
        return out;
    }
    std::string counts = plural(c.errors, "error") + ", " + plural(c.warnings, "warning") + ", " +
                         plural(c.notes, "note");
    out.append(path).append(": ");
    switch (read) {
    case ReadResult::CannotOpen: out.append("not read: ").append(reason); break;
    case ReadResult::Failed: out.append("not checked: ").append(reason); break;
    case ReadResult::SyntaxError:
        out.append("not checked: the read found a syntax error (").append(counts).append(")");
        break;
    case ReadResult::Ok:
        out.append(status == kExitOk ? "passed (" : "failed (").append(counts);
        out.append("; syntax tables: ")
            .append(reports.tables().empty() ? "none" : reports.tables())
            .append(")");
        break;
    }
    out.push_back('\n');
    return out;
}

/* Reads and checks path in the open store; reports and the summary go to
 * standard output. Returns the file's exit status. */
int check_one(const std::string &path, const Options &o, Collector &reports)
{
    reports.reset_counts();
    reports.reset_check_facts();
    ReadResult read = read_file(path, reports);
    int status = kExitOk;
    if (read.status != ReadResult::Ok) {
        status = kExitFailed;
    } else {
        reports.set_phase(Collector::Phase::Check);
        ko4drErrorT err;
        if (read.groups.empty()) /* the check says what it makes of no library */
            read.groups.push_back(ko4drPIGetNullId(&err));
        for (ko4drGroupIdT g : read.groups)
            if (ko4drCheckDravikLibrary(g, &err) != KO4DR_NO_ERROR)
                status = kExitFound;
        reports.set_phase(Collector::Phase::Other);
    }
    reports.flush();
    progress_pause();
    put(stdout, summary(path, o, status, read.status, read.reason, reports));
    return status;
}

/* The total line after several files. */
void print_total(const Options &o, const std::vector<int> &statuses)
{
    long passed = 0, failed = 0, unreadable = 0;
    for (int s : statuses)
        (s == kExitOk ? passed : s == kExitFound ? failed : unreadable)++;
    std::string out;
    if (o.format == Format::Json) {
        out = "{\"kind\":\"total\",\"files\":" + std::to_string(statuses.size()) +
              ",\"passed\":" + std::to_string(passed) + ",\"failed\":" + std::to_string(failed) +
              ",\"unreadable\":" + std::to_string(unreadable) + "}\n";
    } else {
        out = std::to_string(statuses.size()) + " files: " + std::to_string(passed) + " passed, " +
              std::to_string(failed) + " failed, " + std::to_string(unreadable) +
              " not read or not checked\n";
    }
    put(stdout, out);
}

/* The checks one after another in this process. */
std::vector<int> check_in_turn(const Invocation &inv, const Options &o, bool &opened)
{
    std::vector<int> statuses;
    ReportPrinter printer(stdout, o.format, !o.quiet);
    Collector reports([&printer](const Report &r) { printer.print(r); });
    Capture capture(reports);
    Store store;
    std::string error;
    opened = store.open(inv.trace_prefix, error);
    if (!opened) {
        usage_error(inv.command, error, "");
        return statuses;
    }
    for (size_t i = 0; i < inv.args.operands.size(); i++) {
        if (i > 0)
            store.reopen();
        statuses.push_back(check_one(inv.args.operands[i], o, reports));
    }
    return statuses;
}

/* The output that stands for a file whose worker ended abnormally: an
 * error report saying why and the summary of a file not checked. */
std::string lost_output(const std::string &path, const Options &o, const std::string &why)
{
    const std::string text = "the check stopped: " + why;
    std::string out;
    if (o.format == Format::Json) {
        out.append("{\"kind\":\"report\",\"file\":");
        json_string(out, path);
        out.append(",\"line\":null,\"severity\":\"error\",\"code\":\"KO4DR_INTERNAL_SYSTEM_ERROR\","
                   "\"text\":");
        json_string(out, text);
        out.append("}\n{\"kind\":\"summary\",\"file\":");
        json_string(out, path);
        out.append(",\"status\":\"unreadable\",\"errors\":1,\"warnings\":0,\"notes\":0,"
                   "\"syntax_tables\":null,\"technology\":null,\"delay_model\":null}\n");
    } else {
        out = path + ": error: " + text + "\n" + path + ": not checked: " + why + "\n";
    }
    return out;
}

/* dravik check: checks the files (in turn, or in workers for several files
 * and -j above 1) and returns the worst file status. */
int run(const Invocation &inv)
{
    Options o;
    if (!format_option(inv, {Format::Text, Format::Json}, o.format))
        return kExitFailed;
    o.quiet = inv.args.has("quiet");
    o.jobs = processor_count();
    if (const std::string *j = inv.args.last("jobs"); j && !parse_count(*j, 1, 4096, o.jobs))
        return usage_error(inv.command, "-j needs a whole number from 1 up, not '" + *j + "'",
                           "for instance -j 4");
    const std::vector<std::string> &files = inv.args.operands;
    if (files.empty())
        return usage_error(inv.command, "no FILE given", "usage: dravik check [OPTIONS] FILE...");
    if (!inv.args.has("spec-tables"))
        dravik_check_accept_kits();
    for (const std::string &accept : inv.args.all("accept")) {
        const char *problem = nullptr;
        if (!dravik_check_accept_file(accept.c_str(), &problem))
            return usage_error(inv.command, problem ? problem : accept,
                               "see the accept format in the README or check/kits.accept");
    }

    std::vector<int> statuses;
    if (o.jobs <= 1 || files.size() == 1 || !inv.trace_prefix.empty()) {
        bool opened = false;
        statuses = check_in_turn(inv, o, opened);
        if (!opened)
            return kExitFailed;
    } else {
        ParallelJobs jobs;
        jobs.count = files.size();
        jobs.workers = (int)o.jobs;
        jobs.run = [&](size_t i) { /* in the worker: a store of its own for one file */
                                   bool opened = false;
                                   Invocation one = inv;
                                   one.args.operands.assign(1, files[i]);
                                   std::vector<int> s = check_in_turn(one, o, opened);
                                   return opened && !s.empty() ? s[0] : (int)kExitFailed;
        };
        jobs.lost = [&](size_t i, const std::string &why) { return lost_output(files[i], o, why); };
        const int64_t start = now_ns();
        jobs.on_progress = [&](size_t done) {
            progress_show(start, "checked " + std::to_string(done) + " of " +
                                     std::to_string(files.size()) + " files");
        };
        statuses = run_parallel(jobs);
        progress_pause();
    }
    if (files.size() > 1)
        print_total(o, statuses);
    int worst = kExitOk;
    for (int s : statuses)
        worst = s > worst ? s : worst;
    return worst > kExitFailed ? kExitFailed : worst;
}

} // namespace

const Command check_command = {
    "check", "check libraries: a report line per problem and a summary per file",
    kHelp,
    {{"format", 0, "FORMAT"},
     {"quiet", 'q', nullptr},
     {"jobs", 'j', "N"},
     {"spec-tables", 0, nullptr},
     {"accept", 0, "FILE"}},
    run,
};

} // namespace cli
