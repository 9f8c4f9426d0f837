/* dravik: the command-line program for library engineers. Finds the
 * command, answers --help and --version, sorts the options and hands over
 * to the command's entry. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

#ifndef DRAVIK_VERSION
#define DRAVIK_VERSION "1.0.0" /* the project's version, when the build does not pass it */
#endif

using namespace cli;

namespace {

const Command *const kCommands[] = {&check_command, &kit_command,    &get_command,  &diff_command,
                                    &tables_command, &stats_command, &write_command};

/* The options every command takes besides its own. */
const std::vector<OptionRule> kCommonOptions = {
    {"trace", 0, "PREFIX"},
    {"help", 'h', nullptr},
};

// The usage text is in two halves because print_usage writes one line per entry of kCommands
// between them; a command added to the table appears without a change here.
const char kUsage[] = "usage: dravik COMMAND [OPTIONS] ARGUMENTS\n"
                      "\n"
                      "Reads, checks, queries, compares and writes cell-library files.\n"
                      "\n"
                      "Commands:\n";

const char kUsageEnd[] =
    "\n"
    "Options of every command:\n"
    "  --trace PREFIX  record the library calls the command makes as a replay\n"
    "                  program (PREFIX00.c, PREFIX_oiddecls.h, PREFIX_oidextern.h)\n"
    "  -h, --help      print the help of the command and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  done: no problem counted, no difference, something matched\n"
    "  1  the check counted problems, the libraries differ, or nothing matched\n"
    "  2  bad usage, a file that cannot be read or written, or a syntax error\n"
    "\n"
    "A read that takes longer than a second shows a progress line when standard\n"
    "error is a terminal (DRAVIK_PROGRESS=off turns it off).\n"
    "Run 'dravik COMMAND --help' for the options of a command.\n";

/* Prints the program's usage with the list of commands. */
void print_usage(std::FILE *out)
{
    std::fputs(kUsage, out);
    for (const Command *c : kCommands)
        std::fprintf(out, "  %-8s %s\n", c->name, c->summary);
    std::fputs(kUsageEnd, out);
}

/* Edit distance of two short words, for "did you mean". */
size_t distance(const std::string &a, const std::string &b)
{
    // One row of the edit-distance table is enough. After i letters of a, row[j] is the cost of
    // turning them into the first j letters of b; at the start, with no letters of a, that is j
    // insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            // The old row[j] is saved before it is overwritten, because the next column needs it
            // as its diagonal.
            size_t up = row[j];
            // The cheapest of dropping a letter of a, inserting one of b, or pairing the two,
            // which is free when they are equal. For "chek" and "check" the result is 1, the one
            // missing letter.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

/* The command called name, or null. */
const Command *find_command(const std::string &name)
{
    for (const Command *c : kCommands)
        if (name == c->name)
            return c;
    return nullptr;
}

/* The usage error for an unknown command, with the nearest name. */
int unknown_command(const std::string &name)
{
    const Command *closest = nullptr;
    // The test below is strict, so only distances up to 2 lead to a suggestion, and the first of
    // several equal ones wins. "dif" is 1 away from "diff" and gets it; "xyz" is 3 away from "get"
    // and gets none.
    size_t best = 3; /* suggest only near misses */
    for (const Command *c : kCommands) {
        size_t d = distance(name, c->name);
        if (d < best) {
            best = d;
            closest = c;
        }
    }
    if (closest)
        return usage_error("", "unknown command '" + name + "'",
                           std::string("did you mean 'dravik ") + closest->name + "'?");
    return usage_error("", "unknown command '" + name + "'",
                       "run 'dravik --help' for the list of commands");
}

/* Runs command c on the words after its name; global_trace is a --trace
 * given before the command. */
int run_command(const Command &c, const std::vector<std::string> &words,
                const std::string &global_trace)
{
    for (const auto &w : words) {
        if (w == "--")
            break;
        if (w == "--help" || w == "-h") {
            std::fputs(c.help, stdout);
            return finish_stdout() ? kExitOk : kExitFailed;
        }
    }
    std::vector<OptionRule> rules = c.options;
    rules.insert(rules.end(), kCommonOptions.begin(), kCommonOptions.end());
    Invocation inv;
    inv.command = c.name;
    std::string error;
    if (!parse_args(words, rules, inv.args, error))
        return usage_error(c.name, error,
                           std::string("run 'dravik ") + c.name + " --help' for the options");
    if (std::count(inv.args.operands.begin(), inv.args.operands.end(), "-") > 1)
        return usage_error(c.name, "standard input (-) can be read only once",
                           "give it as one FILE at most");
    const std::string *trace = inv.args.last("trace");
    inv.trace_prefix = trace ? *trace : global_trace;
    if (trace && trace->empty())
        return usage_error(c.name, "--trace needs a non-empty PREFIX", "");
    int status = c.run(inv);
    if (!finish_stdout() && status == kExitOk)
        status = kExitFailed;
    return status;
}

} // namespace

/* Options before the command (--help, --version, --trace), then the
 * command and its words. */
int main(int argc, char **argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string trace;
    // Index of the first word not yet used. The loop below stops at the first word that is not an
    // option, and a lone "-" counts as such a word.
    size_t i = 0;
    /* Options before the command. */
    for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; i++) {
        const std::string &w = words[i];
        if (w == "--help" || w == "-h") {
            print_usage(stdout);
            return finish_stdout() ? kExitOk : kExitFailed;
        }
        if (w == "--version") {
            std::printf("dravik %s\n", DRAVIK_VERSION);
            return finish_stdout() ? kExitOk : kExitFailed;
        }
        if (w == "--trace" && i + 1 < words.size()) {
            // Takes the next word as the prefix whatever it looks like; the loop's own i++ then
            // steps past it. With "--trace out check", i goes from 0 to 1 for "out" and then to 2,
            // where "check" ends the loop.
            trace = words[++i];
            continue;
        }
        if (w.rfind("--trace=", 0) == 0) {
            // 8 is the length of "--trace=", so "--trace=out" gives "out".
            trace = w.substr(8);
            continue;
        }
        // Reached only when --trace is the last word, as the case with a following word was taken
        // above.
        if (w == "--trace")
            return usage_error("", "option '--trace' needs a value (PREFIX)", "");
        return usage_error("", "unknown option '" + w + "'", "run 'dravik --help' for the usage");
    }
    if (i == words.size())
        return usage_error("", "no command given", "run 'dravik --help' for the list of commands");
    // Moves i past the name, so that rest holds just the words after it.
    std::string name = words[i++];
    std::vector<std::string> rest(words.begin() + (long)i, words.end());
    // "help" is not in kCommands, so it has to be handled before the lookup. "dravik help get"
    // prints the same text as "dravik get --help"; words after the first are ignored.
    if (name == "help") {
        if (rest.empty()) {
            print_usage(stdout);
            return finish_stdout() ? kExitOk : kExitFailed;
        }
        const Command *c = find_command(rest[0]);
        if (!c)
            return unknown_command(rest[0]);
        std::fputs(c->help, stdout);
        return finish_stdout() ? kExitOk : kExitFailed;
    }
    const Command *c = find_command(name);
    if (!c)
        return unknown_command(name);
    return run_command(*c, rest, trace);
}
