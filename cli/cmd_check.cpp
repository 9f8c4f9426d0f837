/* dravik check: reads and checks each file given, printing its reports in
 * line order (one line or JSON line each, waived ones left out, at most a
 * number per rule in text) and a summary per file; several files are
 * checked in worker processes, their output kept in the order given. */

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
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
    "Prints the reports of each file in line order, one line each:\n"
    "  FILE:LINE: error|warning|note: text [rule]\n"
    "(the line left out when unknown; continuation lines, allowed values and\n"
    "hints indented under it), then a summary per file:\n"
    "  FILE: passed (0 errors, 0 warnings, 3 notes; syntax tables: cmos)\n"
    "The reader's reports (its warnings, include notices, skipped text) come\n"
    "among the checker's. An error is always a counted problem, one that makes\n"
    "the check fail; a report the library gives as an error but does not count\n"
    "is shown as a warning. The summary counts the reports as they are shown.\n"
    "\n"
    "Options:\n"
    "  --format text|json  json: one JSON object per line: the reports\n"
    "                      {\"kind\":\"report\",\"file\",\"line\",\"severity\",\n"
    "                      \"library_severity\",\"counted\",\"rule\",\"code\",\"path\",\n"
    "                      \"text\",\"more\",\"values\",\"related\",\"hint\",\"waived\"},\n"
    "                      {\"kind\":\"file\",...} per file, and last\n"
    "                      {\"kind\":\"summary\",...}; always complete\n"
    "  -q, --quiet         leave out the notes\n"
    "  --syntax-tables-only\n"
    "                      check against the syntax tables alone; by\n"
    "                      default the check also accepts what clean libraries of\n"
    "                      current kits write beyond them (the entries of\n"
    "                      check/kits.accept, built into the library)\n"
    "  --accept FILE       accept the entries of FILE too (the same format; may be\n"
    "                      given several times)\n"
    "  --waive RULE[:GLOB] hide the reports of RULE whose group path (or one of\n"
    "                      its ancestors', as cell(SRAM*)) matches GLOB, every\n"
    "                      one without GLOB; waived reports do not fail the check\n"
    "                      and are counted in the summary (may be given several\n"
    "                      times)\n"
    "  --waivers FILE      the waivers of FILE: one 'RULE PATH-GLOB  # reason' per\n"
    "                      line; a waiver that matched no report is told at the\n"
    "                      end as a note\n"
    "  --show-waived       show the waived reports too, marked (waived)\n"
    "  --max-per-rule N    in text, at most N reports per rule and file, then\n"
    "                      '... and K more [rule]' (default 10; 0: all)\n"
    "  --list-rules        print the rules (name, severity, counted, what they\n"
    "                      check) and exit\n"
    "  -j, --jobs N        check up to N files at a time in worker processes\n"
    "                      (default: the number of processors, but no more than\n"
    "                      the available memory holds at about twice the largest\n"
    "                      file per worker, eight times for a compressed one);\n"
    "                      output stays in the order of the files given\n"
    "  --trace PREFIX      record the library calls as a replay program; the files\n"
    "                      are then checked one after another in one process\n"
    "\n"
    "Exit status: 0 every file passed; 1 a check counted problems that were not\n"
    "waived; 2 a file could not be read or has a syntax error, or bad usage. The\n"
    "highest over all files.\n";

struct Options {
    PrintOptions print;
    long jobs = 1;
    std::vector<Waiver> waivers;
};

/* "1 error", "2 errors": n and word, with an s unless n is 1. */
std::string plural(long n, const char *word)
{
    // Zero takes the plural as well: 0 gives "0 errors", 1 gives "1 error".
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

/* What one file's check came to, for its summary and the total. */
struct FileOutcome {
    int status = kExitOk;
    const char *word = "passed"; /* passed, failed, syntax_error, unreadable */
    Counts counts;
    std::string tables, technology, delay_model;
};

/* The summary of one file, in the chosen format, newline included. */
std::string summary(const std::string &path, const Options &o, const FileOutcome &f,
                    ReadResult::Status read, const std::string &reason)
{
    const Counts &c = f.counts;
    std::string out;
    if (o.print.format == Format::Json) {
        out.append("{\"kind\":\"file\",\"file\":");
        json_string(out, path);
        out.append(",\"status\":\"").append(f.word).append("\"");
        json_counts(out, c);
        json_text_field(out, "syntax_tables", f.tables);
        json_text_field(out, "technology", f.technology);
        json_text_field(out, "delay_model", f.delay_model);
        out.append(",\"exit\":").append(std::to_string(f.status)).append("}\n");
        return out;
    }
    std::string counts = plural(c.errors, "error") + ", " + plural(c.warnings, "warning") + ", " +
                         plural(c.notes, "note");
    if (c.waived > 0)
        counts += ", " + std::to_string(c.waived) + " waived";
    out.append(path).append(": ");
    switch (read) {
    case ReadResult::CannotOpen: out.append("not read: ").append(reason); break;
    case ReadResult::Failed: out.append("not checked: ").append(reason); break;
    case ReadResult::SyntaxError:
        out.append("not checked: the read found a syntax error (").append(counts).append(")");
        break;
    case ReadResult::Ok:
        out.append(f.status == kExitOk ? "passed (" : "failed (").append(counts);
        out.append("; syntax tables: ").append(f.tables.empty() ? "none" : f.tables).append(")");
        break;
    }
    out.push_back('\n');
    return out;
}

/* Reads and checks path in the open store; its reports and summary go to
 * standard output. Returns what the file came to. */
FileOutcome check_one(const std::string &path, Options &o, Collector &reports)
{
    ReadResult read = read_file(path, reports);
    FileOutcome f;
    if (read.status == ReadResult::Ok) {
        ko4drErrorT err;
        if (read.groups.empty()) /* the check says what it makes of no library */
            read.groups.push_back(ko4drPIGetNullId(&err));
        for (ko4drGroupIdT g : read.groups) {
            ko4drCheckDravikLibrary(g, &err);
            dravik_check_summary facts = dravik_last_check_summary();
            f.tables = facts.tables;
            f.technology = facts.technology;
            f.delay_model = facts.delay_model;
        }
    }
    std::vector<Report> all = reports.take();
    apply_waivers(all, o.waivers);
    bool problem = false; /* a counted report that is not waived */
    for (const Report &r : all)
        problem = problem || (r.counted && !r.waived);
    f.counts = count_shown(all);
    switch (read.status) {
    case ReadResult::Ok:
        f.status = problem ? kExitFound : kExitOk;
        f.word = problem ? "failed" : "passed";
        break;
    case ReadResult::SyntaxError:
        f.status = kExitFailed;
        f.word = "syntax_error";
        break;
    case ReadResult::CannotOpen:
    case ReadResult::Failed:
        f.status = kExitFailed;
        f.word = "unreadable";
        break;
    }
    ReportPrinter(stdout, o.print).print(all);
    progress_pause();
    put(stdout, summary(path, o, f, read.status, read.reason));
    return f;
}

/* What a worker hands back of its file: the counts of its reports, then
 * the uses of each waiver ("3 1 0 0 2 0 1"). */
std::string worker_result(const FileOutcome &f, const std::vector<Waiver> &waivers)
{
    std::string s = std::to_string(f.counts.errors) + " " + std::to_string(f.counts.warnings) +
                    " " + std::to_string(f.counts.notes) + " " + std::to_string(f.counts.waived);
    for (const Waiver &w : waivers)
        s.append(" ").append(std::to_string(w.used));
    return s;
}

/* Takes back what worker_result gave: the counts into f, the uses added
 * to the waivers. */
void take_worker_result(const std::string &text, FileOutcome &f, std::vector<Waiver> &waivers)
{
    std::istringstream in(text);
    in >> f.counts.errors >> f.counts.warnings >> f.counts.notes >> f.counts.waived;
    for (Waiver &w : waivers) {
        long used = 0;
        if (!(in >> used))
            break;
        w.used += used;
    }
}

/* The checks one after another in this process. */
std::vector<FileOutcome> check_in_turn(const Invocation &inv, Options &o, bool &opened)
{
    std::vector<FileOutcome> outcomes;
    Collector reports;
    Capture capture(reports);
    Store store;
    std::string error;
    opened = store.open(inv.trace_prefix, error);
    if (!opened) {
        usage_error(inv.command, error, "");
        return outcomes;
    }
    for (size_t i = 0; i < inv.args.operands.size(); i++) {
        if (i > 0)
            store.reopen();
        outcomes.push_back(check_one(inv.args.operands[i], o, reports));
    }
    return outcomes;
}

/* The output that stands for a file whose worker ended abnormally: an
 * error report saying why and the summary of a file not checked. */
std::string lost_output(const std::string &path, const Options &o, const std::string &why)
{
    Report r;
    r.severity = Severity::Error;
    r.counted = true;
    r.code = KO4DR_INTERNAL_SYSTEM_ERROR;
    r.file = path;
    r.text = "the check stopped: " + why;
    FileOutcome f;
    f.status = kExitFailed;
    f.word = "unreadable";
    f.counts.errors = 1;
    return ReportPrinter(stdout, o.print).text({r}) +
           summary(path, o, f, ReadResult::Failed, why);
}

/* The total after the files: a line for several files in text, the
 * summary record in JSON. */
void print_total(const Options &o, const std::vector<FileOutcome> &outcomes, int worst)
{
    long passed = 0, failed = 0, unreadable = 0;
    Counts all;
    for (const FileOutcome &f : outcomes) {
        (f.status == kExitOk ? passed : f.status == kExitFound ? failed : unreadable)++;
        all.errors += f.counts.errors;
        all.warnings += f.counts.warnings;
        all.notes += f.counts.notes;
        all.waived += f.counts.waived;
    }
    std::string out;
    if (o.print.format == Format::Json) {
        const char *word = worst == kExitOk ? "passed" : worst == kExitFound ? "failed" : "unreadable";
        out = "{\"kind\":\"summary\",\"command\":\"check\",\"status\":\"" + std::string(word) +
              "\",\"files\":" + std::to_string(outcomes.size()) +
              ",\"passed\":" + std::to_string(passed) + ",\"failed\":" + std::to_string(failed) +
              ",\"unreadable\":" + std::to_string(unreadable);
        json_counts(out, all);
        if (outcomes.size() == 1) { /* the one file's facts, for a reader of the last record */
            json_text_field(out, "syntax_tables", outcomes[0].tables);
            json_text_field(out, "technology", outcomes[0].technology);
            json_text_field(out, "delay_model", outcomes[0].delay_model);
        }
        out += ",\"exit\":" + std::to_string(worst) + "}\n";
    } else if (outcomes.size() > 1) {
        out = std::to_string(outcomes.size()) + " files: " + std::to_string(passed) +
              " passed, " + std::to_string(failed) + " failed, " + std::to_string(unreadable) +
              " not read or not checked\n";
    }
    put(stdout, out);
}

/* A note for each waiver of the library's rules that matched no report
 * (one of dravik kit's rules in a shared file is that command's). */
void print_unused_waivers(const Options &o)
{
    std::vector<Report> notes = unused_waiver_notes(o.waivers, false);
    PrintOptions p = o.print;
    p.show_notes = true; /* a stale waiver is told even with -q */
    ReportPrinter(stdout, p).print(notes);
}

/* The rules, one line (or JSON object) each. */
int list_rules(const Options &o)
{
    std::string out;
    const char *const words[] = {"note", "warning", "error"};
    for (int32_t i = 0; i < dravik_rule_count(); i++) {
        const dravik_rule *r = dravik_rule_at(i);
        const char *sev = r->severity >= 0 && r->severity <= 2 ? words[r->severity] : "error";
        if (o.print.format == Format::Json) {
            out.append("{\"kind\":\"rule\",\"rule\":");
            json_string(out, r->name);
            out.append(",\"severity\":\"").append(sev).append("\",\"counted\":");
            out.append(r->counted ? "true" : "false").append(",\"description\":");
            json_string(out, r->description);
            out.append("}\n");
        } else {
            char line[160];
            std::snprintf(line, sizeof line, "%-34s %-8s %-8s ", r->name, sev,
                          r->counted ? "counted" : "-");
            out.append(line).append(r->description).push_back('\n');
        }
    }
    if (o.print.format == Format::Json)
        out.append("{\"kind\":\"summary\",\"command\":\"check\",\"rules\":" +
                   std::to_string(dravik_rule_count()) + ",\"exit\":0}\n");
    put(stdout, out);
    return kExitOk;
}

/* The waivers of the options; false after a usage error line. */
bool waiver_options(const Invocation &inv, Options &o)
{
    std::string error, fix;
    if (!waivers_from_args(inv.args, o.waivers, error, fix)) {
        usage_error(inv.command, error, fix);
        return false;
    }
    return true;
}

/* dravik check: checks the files (in turn, or in workers for several files
 * and -j above 1) and returns the worst file status. */
int run(const Invocation &inv)
{
    Options o;
    if (!report_options(inv, o.print))
        return kExitFailed;
    if (inv.args.has("list-rules"))
        return list_rules(o);
    const std::vector<std::string> &files = inv.args.operands;
    if (files.empty())
        return usage_error(inv.command, "no FILE given", "usage: dravik check [OPTIONS] FILE...");
    o.jobs = default_workers_for(files);
    if (const std::string *j = inv.args.last("jobs"); j && !parse_count(*j, 1, 4096, o.jobs))
        return usage_error(inv.command, "-j needs a whole number from 1 up, not '" + *j + "'",
                           "for instance -j 4");
    if (!waiver_options(inv, o))
        return kExitFailed;
    if (!inv.args.has("syntax-tables-only"))
        dravik_check_accept_kits();
    for (const std::string &accept : inv.args.all("accept")) {
        const char *problem = nullptr;
        if (!dravik_check_accept_file(accept.c_str(), &problem))
            return usage_error(inv.command, problem ? problem : accept,
                               "see the accept format in the README or check/kits.accept");
    }

    std::vector<FileOutcome> outcomes;
    if (o.jobs <= 1 || files.size() == 1 || !inv.trace_prefix.empty()) {
        bool opened = false;
        outcomes = check_in_turn(inv, o, opened);
        if (!opened)
            return kExitFailed;
    } else {
        ParallelJobs jobs;
        jobs.count = files.size();
        jobs.workers = (int)o.jobs;
        FileOutcome in_worker; /* the worker's one file */
        jobs.run = [&](size_t i) { /* in the worker: a store of its own for one file */
            bool opened = false;
            Invocation one = inv;
            one.args.operands.assign(1, files[i]);
            std::vector<FileOutcome> s = check_in_turn(one, o, opened);
            if (!opened || s.empty())
                return (int)kExitFailed;
            in_worker = s[0];
            return in_worker.status;
        };
        /* what the parent learns of a file beside its output */
        jobs.result = [&](size_t) { return worker_result(in_worker, o.waivers); };
        jobs.lost = [&](size_t i, const std::string &why) { return lost_output(files[i], o, why); };
        const int64_t start = now_ns();
        jobs.on_progress = [&](size_t done) {
            progress_show(start, "checked " + std::to_string(done) + " of " +
                                     std::to_string(files.size()) + " files");
        };
        for (const JobOutcome &j : run_parallel(jobs)) {
            FileOutcome f;
            f.status = j.status;
            take_worker_result(j.result, f, o.waivers);
            outcomes.push_back(f);
        }
        progress_pause();
    }
    int worst = kExitOk;
    for (const FileOutcome &f : outcomes)
        worst = f.status > worst ? f.status : worst;
    if (worst > kExitFailed)
        worst = kExitFailed;
    print_unused_waivers(o);
    print_total(o, outcomes, worst);
    return worst;
}

} // namespace

const Command check_command = {
    "check",
    "check libraries: a report line per problem and a summary per file",
    kHelp,
    {{"format", 0, "FORMAT"},
     {"quiet", 'q', nullptr},
     {"jobs", 'j', "N"},
     {"syntax-tables-only", 0, nullptr},
     {"accept", 0, "FILE"},
     {"waive", 0, "RULE[:GLOB]"},
     {"waivers", 0, "FILE"},
     {"show-waived", 0, nullptr},
     {"max-per-rule", 0, "N"},
     {"list-rules", 0, nullptr}},
    run,
};

} // namespace cli
