/* Command-line parsing: each command declares its options in a table; the
 * parser sorts the words into option values and operands and names the
 * first word it cannot place. */
#ifndef DRAVIK_CLI_ARGS_H
#define DRAVIK_CLI_ARGS_H

#include <string>
#include <string_view>
#include <vector>

namespace cli {

/* One option of a command: --name (and -c when short_name is not 0),
 * followed by a value when value names it (for the help text). */
struct OptionRule {
    const char *name;  /* the long name, without the dashes */
    char short_name;   /* 0 when there is none */
    const char *value; /* the value's name, or null for a switch */
};

/* The words of a command line after the command's name. */
struct Args {
    std::vector<std::string> operands;
    /* Each option given, in order, with its value ("" for a switch). */
    std::vector<std::pair<std::string, std::string>> options;

    /* Whether option name was given. */
    bool has(std::string_view name) const;
    /* The value of the last occurrence of option name, or null. */
    const std::string *last(std::string_view name) const;
    /* The values of every occurrence of option name, in order. */
    std::vector<std::string> all(std::string_view name) const;
};

/* Sorts words[0..] into args by the options of rules: "--name value",
 * "--name=value", "-c value", "-cVALUE", and switches combined ("-qj2" as
 * "-q -j 2"); "--" ends the options and "-" alone is an operand. Returns false with a one-line problem in error
 * ("unknown option '--x'", "option '--format' needs a value", ...); args
 * then holds what was sorted before it. */
bool parse_args(const std::vector<std::string> &words, const std::vector<OptionRule> &rules,
                Args &args, std::string &error);

/* Parses a whole decimal number in [min, max]; false for anything else. */
bool parse_count(std::string_view text, long min, long max, long &value);

/* Parses a whole finite, non-negative decimal number; false otherwise. */
bool parse_non_negative(std::string_view text, double &value);

} // namespace cli

#endif
