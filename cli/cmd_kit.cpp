/* dravik kit: checks a kit of corner libraries against itself. Each corner
 * is read in a worker process of its own, which hands back a summary of
 * its library; the parent merges the summaries as they come and compares
 * them: the same cells, pins, arcs and table shapes in every corner, the
 * same areas, footprints, units and delay model, every delay and
 * transition table rising with the load, and, with --order, the corners
 * ordered entry by entry. */

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "commands.h"
#include "kit_compare.h"
#include "kit_rules.h"
#include "kit_summary.h"
#include "parallel.h"
#include "progress.h"

namespace cli {

namespace {

const char kHelp[] =
    "usage: dravik kit [OPTIONS] FILE...\n"
    "\n"
    "Checks a kit of corner libraries, one FILE per process, voltage and\n"
    "temperature corner, against itself. Each corner is read in a worker\n"
    "process; the comparison holds summaries, never the libraries.\n"
    "\n"
    "Across corners (each difference reported in the odd corner, naming the\n"
    "others): the same cells, pins, buses, bundles and pg_pins, the same pin\n"
    "directions and functions, the same timing and internal_power groups (by\n"
    "related pin, timing type, when) with the same timing_sense, the same\n"
    "tables with the same axis sizes and template variables, the same cell\n"
    "area and cell_footprint, the same units and delay model; a pin\n"
    "capacitance more than twice that of another corner is a warning.\n"
    "Within each corner, for delay and transition tables: entries that fall as\n"
    "the load grows (an error) or as the input transition grows (a warning),\n"
    "beyond the tolerance; negative entries; spikes (a warning). One that does\n"
    "not read cleanly is named and not judged. The other tables (power,\n"
    "constraints) are compared by their axes alone; dravik check judges them.\n"
    "\n"
    "  FILE:LINE: error|warning|note: PATH: text [rule]\n"
    "\n"
    "Options:\n"
    "  --order A,B,...      the corners from slowest to fastest (as given, or by\n"
    "                       file name): every delay and transition table of a\n"
    "                       corner must not be slower, entry by entry, than the\n"
    "                       same table of the corner before it (tables whose axes\n"
    "                       differ are interpolated at the slower corner's\n"
    "                       breakpoints). The order is never guessed: the\n"
    "                       operating conditions are printed beside each report\n"
    "  --tolerance R        relative tolerance of the falls and the order\n"
    "                       (default 0.01)\n"
    "  --spike F            an entry that lies outside its neighbours along an\n"
    "                       axis and more than F times off the line through them\n"
    "                       is a spike (default 2; more than 1)\n"
    "  --format text|json   json: {\"kind\":\"corner\",...} per corner, the reports as\n"
    "                       dravik check gives them, and last\n"
    "                       {\"kind\":\"summary\",\"command\":\"kit\",...} with a count\n"
    "                       per rule\n"
    "  -q, --quiet          leave out the notes\n"
    "  --waive RULE[:GLOB]  hide the reports of RULE whose group path (or an\n"
    "                       ancestor's) matches GLOB, as for dravik check\n"
    "  --waivers FILE       the waivers of FILE, which dravik check reads too\n"
    "  --show-waived        show the waived reports too, marked (waived)\n"
    "  --max-per-rule N     in text, at most N reports per rule (default 10; 0: all)\n"
    "  --list-rules         print the rules and exit\n"
    "  -j, --jobs N         read up to N corners at a time (default: the number of\n"
    "                       processors, no more than the memory holds at about\n"
    "                       twice the largest file per worker)\n"
    "  --trace PREFIX       record the library calls; the corners are then read\n"
    "                       one after another in this process\n"
    "\n"
    "Exit status: 0 nothing counted; 1 problems counted that were not waived;\n"
    "2 a corner could not be read, or bad usage.\n";

struct Options {
    PrintOptions print;
    long jobs = 1;
    double tolerance = 0.01;
    double spike = 2.0;
    std::vector<size_t> order; /* corners, slowest first */
    std::vector<Waiver> waivers;
};

/* "1 error", "2 errors". */
std::string plural(long n, const char *word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

/* The last part of a path. */
std::string_view base_name(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

/* The corners --order names, slowest first; false after a usage error. */
bool order_option(const Invocation &inv, Options &o)
{
    const std::string *given = inv.args.last("order");
    if (!given)
        return true;
    const std::vector<std::string> &files = inv.args.operands;
    std::string_view rest = *given;
    while (true) {
        size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        std::vector<size_t> found;
        for (size_t i = 0; i < files.size(); i++)
            if (files[i] == name)
                found.assign(1, i);
        if (found.empty())
            for (size_t i = 0; i < files.size(); i++)
                if (base_name(files[i]) == name)
                    found.push_back(i);
        if (found.size() != 1) {
            usage_error(inv.command,
                        "--order names '" + std::string(name) + "', which " +
                            (found.empty() ? "is no FILE given" : "names several FILEs"),
                        "give each corner as its FILE, slowest first, separated by commas");
            return false;
        }
        if (std::count(o.order.begin(), o.order.end(), found[0])) {
            usage_error(inv.command, "--order names " + files[found[0]] + " twice", "");
            return false;
        }
        o.order.push_back(found[0]);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (o.order.size() < 2) {
        usage_error(inv.command, "--order needs two corners or more", "for instance --order slow.lib,fast.lib");
        return false;
    }
    return true;
}

/* The options of inv; false after a usage error line. */
bool parse_options(const Invocation &inv, Options &o)
{
    if (!report_options(inv, o.print))
        return false;
    if (const std::string *t = inv.args.last("tolerance"); t && !parse_non_negative(*t, o.tolerance)) {
        usage_error(inv.command, "--tolerance needs a number from 0 up, not '" + *t + "'",
                    "for instance --tolerance 0.02");
        return false;
    }
    if (const std::string *s = inv.args.last("spike");
        s && (!parse_non_negative(*s, o.spike) || !(o.spike > 1))) {
        usage_error(inv.command, "--spike needs a number above 1, not '" + *s + "'",
                    "for instance --spike 3");
        return false;
    }
    std::string error, fix;
    if (!waivers_from_args(inv.args, o.waivers, error, fix)) {
        usage_error(inv.command, error, fix);
        return false;
    }
    o.jobs = default_workers_for(inv.args.operands);
    if (const std::string *j = inv.args.last("jobs"); j && !parse_count(*j, 1, 4096, o.jobs)) {
        usage_error(inv.command, "-j needs a whole number from 1 up, not '" + *j + "'",
                    "for instance -j 4");
        return false;
    }
    return order_option(inv, o);
}

/* The rules, one line (or JSON object) each. */
int list_rules(const Options &o)
{
    std::string out;
    for (size_t i = 0; i < kit::kRuleCount; i++) {
        const kit::Rule &r = kit::kRules[i];
        if (o.print.format == Format::Json) {
            out.append("{\"kind\":\"rule\",\"rule\":");
            json_string(out, r.name);
            out.append(",\"severity\":\"").append(severity_word(r.severity)).append("\",\"counted\":");
            out.append(r.counted ? "true" : "false").append(",\"description\":");
            json_string(out, r.description);
            out.append("}\n");
        } else {
            std::string line = r.name;
            line.resize(std::max<size_t>(line.size() + 1, 28), ' ');
            std::string sev = severity_word(r.severity);
            sev.resize(9, ' ');
            out.append(line).append(sev).append(r.counted ? "counted  " : "-        ");
            out.append(r.description).push_back('\n');
        }
    }
    if (o.print.format == Format::Json)
        out.append("{\"kind\":\"summary\",\"command\":\"kit\",\"rules\":" +
                   std::to_string(kit::kRuleCount) + ",\"exit\":0}\n");
    put(stdout, out);
    return kExitOk;
}

/* The summary of one corner read in this process (whose store is open). */
std::string corner_summary(const std::string &path, const kit::Checks &checks)
{
    Collector reports;
    Capture capture(reports);
    bool ok = false;
    return kit::summarize(path, checks, reports, ok);
}

/* What the workers judge in corner i. */
kit::Checks checks_for(const Options &o, size_t i)
{
    kit::Checks checks;
    checks.judging.tolerance = o.tolerance;
    checks.judging.spike = o.spike;
    checks.values = std::count(o.order.begin(), o.order.end(), i) > 0;
    return checks;
}

/* Reads every corner, in workers or (with --trace) in turn here, and
 * hands each summary to cmp; false when the store cannot be opened. */
bool read_corners(const Invocation &inv, const Options &o, kit::Comparison &cmp)
{
    const std::vector<std::string> &files = inv.args.operands;
    if (!inv.trace_prefix.empty()) {
        Store store;
        std::string error;
        if (!store.open(inv.trace_prefix, error)) {
            usage_error(inv.command, error, "");
            return false;
        }
        for (size_t i = 0; i < files.size(); i++) {
            if (i > 0)
                store.reopen();
            if (!cmp.take(i, corner_summary(files[i], checks_for(o, i))))
                cmp.lost(i, "the corner's summary is incomplete");
            cmp.advance(SIZE_MAX);
        }
        return true;
    }
    ParallelJobs jobs;
    jobs.count = files.size();
    jobs.workers = (int)o.jobs;
    std::string summary; /* in the worker: its corner's */
    jobs.run = [&](size_t i) {
        /* The worker's store is left to the end of its process, which
         * follows at once: freeing a library record by record costs more
         * than the exit that frees it whole. */
        Store &store = *new Store;
        std::string error;
        if (!store.open("", error)) {
            summary = "E\tfailed\t" + error + "\n";
            return (int)kExitFailed;
        }
        summary = corner_summary(files[i], checks_for(o, i));
        return (int)kExitOk;
    };
    jobs.result = [&](size_t) { return std::move(summary); };
    std::vector<std::string> why(files.size());
    jobs.lost = [&](size_t i, const std::string &reason) {
        why[i] = reason;
        return std::string();
    };
    /* each summary is taken as soon as it has come (before its worker has
     * exited) and merged in pieces while the workers read the next
     * corners, so that no worker waits for a merge */
    std::vector<bool> taken(files.size(), false);
    jobs.on_result = [&](size_t i, std::string &result) {
        taken[i] = cmp.take(i, std::move(result));
    };
    jobs.on_done = [&](size_t i, JobOutcome &) {
        if (!taken[i])
            cmp.lost(i, !why[i].empty() ? why[i] : "the worker handed back an incomplete summary");
    };
    jobs.on_wait = [&]() { cmp.advance(5000); };
    const int64_t start = now_ns();
    jobs.on_progress = [&](size_t done) {
        progress_show(start, "read " + std::to_string(done) + " of " +
                                 std::to_string(files.size()) + " corners");
    };
    run_parallel(jobs);
    progress_pause();
    return true;
}

/* The corner lines (text) or records (JSON) that open the output. */
std::string corner_lines(const Options &o, const std::vector<kit::Corner> &corners)
{
    std::string out;
    for (size_t i = 0; i < corners.size(); i++) {
        const kit::Corner &c = corners[i];
        long rank = -1;
        for (size_t p = 0; p < o.order.size(); p++)
            if (o.order[p] == i)
                rank = (long)p;
        if (o.print.format == Format::Json) {
            out.append("{\"kind\":\"corner\",\"file\":");
            json_string(out, c.file);
            out.append(",\"status\":\"").append(c.read ? "read" : "unreadable").append("\"");
            json_text_field(out, "reason", c.read ? "" : c.reason);
            json_text_field(out, "library", c.library);
            json_text_field(out, "nom_process", c.process);
            json_text_field(out, "nom_voltage", c.voltage);
            json_text_field(out, "nom_temperature", c.temperature);
            json_text_field(out, "operating_conditions", c.conditions);
            out.append(",\"cells\":").append(std::to_string(c.cells));
            out.append(",\"tables\":").append(std::to_string(c.tables));
            out.append(",\"rank\":").append(rank < 0 ? "null" : std::to_string(rank)).append("}\n");
            continue;
        }
        out.append("corner ").append(c.file).append(": ");
        if (!c.read) {
            out.append("not read: ").append(c.reason).push_back('\n');
            continue;
        }
        out.append("library ").append(c.library).append(", ");
        out.append(plural(c.cells, "cell")).append(", ").append(plural(c.tables, "table"));
        out.append("; ").append(kit::conditions_text(c));
        if (rank >= 0)
            out.append("; rank ").append(std::to_string(rank + 1)).append(" in --order");
        out.push_back('\n');
    }
    return out;
}

/* The last lines: the verdict with the counts and a count per rule (text),
 * or the summary record (JSON). */
std::string summary(const Options &o, const std::vector<kit::Corner> &corners,
                    const std::vector<Report> &reports, int status)
{
    Counts c = count_shown(reports);
    std::map<std::string, long> per_rule;
    for (const Report &r : reports)
        if (!r.waived && !r.rule.empty())
            per_rule[r.rule]++;
    long read = 0;
    for (const kit::Corner &k : corners)
        read += k.read;
    const char *word = status == kExitOk ? "passed" : status == kExitFound ? "failed" : "unreadable";
    std::string out;
    if (o.print.format == Format::Json) {
        out = "{\"kind\":\"summary\",\"command\":\"kit\",\"status\":\"" + std::string(word) +
              "\",\"corners\":" + std::to_string(corners.size()) +
              ",\"read\":" + std::to_string(read);
        json_counts(out, c);
        out.append(",\"rules\":{");
        bool first = true;
        for (const auto &[rule, n] : per_rule) {
            json_string(out.append(first ? "" : ","), rule);
            out.append(":").append(std::to_string(n));
            first = false;
        }
        out.append("},\"order\":");
        if (o.order.empty()) {
            out.append("null");
        } else {
            out.push_back('[');
            for (size_t p = 0; p < o.order.size(); p++)
                json_string(out.append(p ? "," : ""), corners[o.order[p]].file);
            out.push_back(']');
        }
        json_number(out.append(",\"tolerance\":"), o.tolerance);
        out.append(",\"exit\":").append(std::to_string(status)).append("}\n");
        return out;
    }
    out = "kit of " + plural((long)corners.size(), "corner") + ": " + word + " (" +
          plural(c.errors, "error") + ", " + plural(c.warnings, "warning") + ", " +
          plural(c.notes, "note");
    if (c.waived > 0)
        out += ", " + std::to_string(c.waived) + " waived";
    if (read < (long)corners.size())
        out += "; " + std::to_string((long)corners.size() - read) + " not read";
    out += ")\n";
    for (const auto &[rule, n] : per_rule)
        out.append("  ").append(rule).append(": ").append(std::to_string(n)).push_back('\n');
    return out;
}

/* dravik kit: reads the corners, compares them and prints the reports. */
int run(const Invocation &inv)
{
    Options o;
    if (!parse_options(inv, o))
        return kExitFailed;
    if (inv.args.has("list-rules"))
        return list_rules(o);
    const std::vector<std::string> &files = inv.args.operands;
    if (files.empty())
        return usage_error(inv.command, "no FILE given", "usage: dravik kit [OPTIONS] FILE...");
    kit::Comparison cmp(files, o.order, o.tolerance);
    if (!read_corners(inv, o, cmp))
        return kExitFailed;
    std::vector<Report> reports = cmp.finish();
    apply_waivers(reports, o.waivers);
    std::vector<Report> notes = unused_waiver_notes(o.waivers, true);
    int status = kExitOk;
    for (const Report &r : reports)
        if (r.counted && !r.waived)
            status = kExitFound;
    for (const kit::Corner &c : cmp.corners())
        if (!c.read)
            status = kExitFailed;
    put(stdout, corner_lines(o, cmp.corners()));
    ReportPrinter(stdout, o.print).print(reports);
    PrintOptions note_options = o.print;
    note_options.show_notes = true; /* a stale waiver is told even with -q */
    ReportPrinter(stdout, note_options).print(notes);
    put(stdout, summary(o, cmp.corners(), reports, status));
    return status;
}

} // namespace

const Command kit_command = {
    "kit",
    "check a kit of corner libraries against itself: cells, arcs, tables, order",
    kHelp,
    {{"format", 0, "FORMAT"},
     {"quiet", 'q', nullptr},
     {"jobs", 'j', "N"},
     {"order", 0, "A,B,..."},
     {"tolerance", 0, "R"},
     {"spike", 0, "F"},
     {"waive", 0, "RULE[:GLOB]"},
     {"waivers", 0, "FILE"},
     {"show-waived", 0, nullptr},
     {"max-per-rule", 0, "N"},
     {"list-rules", 0, nullptr}},
    run,
};

} // namespace cli
