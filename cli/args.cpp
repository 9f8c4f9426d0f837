/* Command-line parsing against a command's table of options. */
#include "args.h"

#include <charconv>
#include <cmath>

namespace cli {

// Turns command words into named option values and operands, and converts option text to numbers.
// parse_args matches each word against the command's rules and appends the result to an Args,
// which has, last and all then search by long name. The two number parsers work on text alone and
// write their result only on success.
bool Args::has(std::string_view name) const { return last(name) != nullptr; }

const std::string *Args::last(std::string_view name) const
{
    // Walks backwards so that a repeated option's latest value wins: after "--n 1 --n 2" this
    // gives "2". The pointer refers into options, so adding another option may invalidate it.
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

std::vector<std::string> Args::all(std::string_view name) const
{
    std::vector<std::string> values;
    for (const auto &o : options)
        if (o.first == name)
            values.push_back(o.second);
    return values;
}

namespace {

/* The option of rules whose long name is name, or null. */
const OptionRule *find_long(const std::vector<OptionRule> &rules, std::string_view name)
{
    for (const auto &s : rules)
        if (name == s.name)
            return &s;
    return nullptr;
}

/* The option of rules whose short name is c, or null. */
const OptionRule *find_short(const std::vector<OptionRule> &rules, char c)
{
    for (const auto &s : rules)
        if (s.short_name != 0 && s.short_name == c)
            return &s;
    return nullptr;
}

} // namespace

bool parse_args(const std::vector<std::string> &words, const std::vector<OptionRule> &rules,
                Args &args, std::string &error)
{
    bool options_end = false;
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &w = words[i];
        if (options_end || w.size() < 2 || w[0] != '-') {
            args.operands.push_back(w);
            continue;
        }
        if (w == "--") {
            options_end = true;
            continue;
        }
        const OptionRule *rule;
        std::string value;
        bool has_value = false; /* the value came with the word itself */
        if (w[1] == '-') {
            std::string_view body = std::string_view(w).substr(2);
            size_t eq = body.find('=');
            rule = find_long(rules, body.substr(0, eq));
            if (!rule) {
                error = "unknown option '--" + std::string(body.substr(0, eq)) + "'";
                return false;
            }
            if (eq != std::string_view::npos) {
                value = std::string(body.substr(eq + 1));
                has_value = true;
            }
        } else {
            /* Short options may be combined: -qj2 is -q -j 2; the first one
             * that takes a value takes the rest of the word (or the next
             * word) as it. */
            size_t k = 1;
            for (;;) {
                rule = find_short(rules, w[k]);
                if (!rule) {
                    error = "unknown option '-" + w.substr(k, 1) + "'" +
                            (k > 1 ? " in '" + w + "'" : std::string());
                    return false;
                }
                if (rule->value || k + 1 == w.size())
                    break;
                args.options.emplace_back(rule->name, "");
                k++;
            }
            if (k + 1 < w.size()) {
                value = w.substr(k + 1);
                has_value = true;
            }
        }
        if (!rule->value) {
            if (has_value) {
                error = "option '--" + std::string(rule->name) + "' takes no value";
                return false;
            }
        } else if (!has_value) {
            if (i + 1 >= words.size()) {
                error = "option '--" + std::string(rule->name) + "' needs a value (" + rule->value +
                        ")";
                return false;
            }
            value = words[++i];
        }
        args.options.emplace_back(rule->name, value);
    }
    return true;
}

bool parse_count(std::string_view text, long min, long max, long &value)
{
    long v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end-pointer test rejects trailing text such as "12x", which from_chars would otherwise
    // accept as 12.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || v < min ||
        v > max)
        return false;
    value = v;
    return true;
}

bool parse_non_negative(std::string_view text, double &value)
{
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also accepts "inf" and "nan", so finiteness needs its own test.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
        !std::isfinite(v) || v < 0)
        return false;
    value = v;
    return true;
}

} // namespace cli
