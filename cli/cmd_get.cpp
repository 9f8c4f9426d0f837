/* dravik get: prints the attribute values that paths such as
 * cell(INV*)/pin(A)/capacitance select, one line per match. */
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "tree.h"

namespace cli {

namespace {

const char kHelp[] =
    "usage: dravik get [OPTIONS] FILE PATH...\n"
    "\n"
    "Prints the attribute values each PATH selects in FILE (- for standard\n"
    "input), one line per match:\n"
    "the group path, a tab, and the value.\n"
    "\n"
    "A PATH is a list of steps joined with '/': a group step TYPE(NAME) or TYPE\n"
    "(any names) per level below the library, and an attribute name last.\n"
    "TYPE, NAME and the attribute may hold the wildcards * and ?; a group\n"
    "without names matches TYPE() or TYPE(*). A first step library(NAME) selects\n"
    "the library itself. Examples:\n"
    "  dravik get lib.lib 'cell(INV*)/pin(A)/capacitance'\n"
    "  dravik get lib.lib 'cell(*)/area' nom_voltage\n"
    "  dravik get lib.lib 'cell(DFF*)/pin(*)/timing/timing_type'\n"
    "Groups are shown as TYPE(NAMES); one without names by the attributes that\n"
    "tell it apart, as timing[related_pin=A,timing_type=rising_edge].\n"
    "\n"
    "Options:\n"
    "  --format text|json|csv  json: one object per line {\"kind\":\"match\",\"group\",\n"
    "                          \"attribute\",\"value\",\"file\",\"line\"} (a complex\n"
    "                          attribute's value is an array), then\n"
    "                          {\"kind\":\"summary\",...}; csv: a header line, then the\n"
    "                          same fields\n"
    "\n"
    "Exit status: 0 something matched; 1 nothing matched; 2 the file cannot be\n"
    "read or has a syntax error, a PATH is malformed, or bad usage.\n";

struct Step {
    std::string type;  /* group type pattern, or the attribute pattern of the last step */
    std::string names; /* name pattern */
    bool any_names = true;
};

/* Parses text into steps; false with the problem in error. */
bool parse_path(const std::string &text, std::vector<Step> &steps, std::string &error)
{
    size_t i = 0;
    // i may equal text.size(): an empty PATH, or 'cell/' with i = 5, still enters the loop, finds
    // an empty type and fails, so a trailing '/' is not dropped silently. It also means that steps
    // holds at least one entry after the loop, which steps.back() needs.
    while (i <= text.size()) {
        Step s;
        size_t end = i;
        while (end < text.size() && text[end] != '/' && text[end] != '(')
            end++;
        s.type = text.substr(i, end - i);
        if (end < text.size() && text[end] == '(') {
            // The search for ')' passes over '/', so a name pattern may contain one:
            // bus(A/B)/direction gives the step bus with names A/B, then direction. 'pin()' keeps
            // an empty pattern with any_names false, which differs from plain 'pin'.
            size_t close = text.find(')', end);
            if (close == std::string::npos) {
                error = "a '(' without its ')'";
                return false;
            }
            s.names = text.substr(end + 1, close - end - 1);
            s.any_names = false;
            end = close + 1;
            if (end < text.size() && text[end] != '/') {
                error = "a step goes on after its ')'";
                return false;
            }
        }
        if (s.type.empty()) {
            error = "an empty step";
            return false;
        }
        steps.push_back(s);
        if (end >= text.size())
            break;
        i = end + 1;
    }
    // walk compares the last step with attribute names only, so a name pattern there would be
    // ignored without this check.
    if (!steps.back().any_names) {
        error = "the last step must name an attribute (as in cell(*)/area), not a group";
        return false;
    }
    return true;
}

struct Query {
    Format format;
    // Borrowed from the paths vector in run, which is complete before the first Query is made, so
    // no reallocation moves the steps.
    const std::vector<Step> *steps;
    long matches = 0;
    std::string line;
};

/* Prints one match: attribute a of the group whose path is group. */
void print_match(Query &q, const std::string &group, Attr a)
{
    ko4drErrorT err;
    const char *name = ko4drAttrGetName(a, &err);
    std::vector<Value> values = attr_values(a);
    bool complex = is_complex(a);
    std::string &out = q.line;
    out.clear();
    switch (q.format) {
    case Format::Text:
        out.append(group.empty() ? "" : group + "/").append(name ? name : "").push_back('\t');
        out.append(values_text(values)).push_back('\n');
        break;
    case Format::Csv:
        csv_field(out, group);
        out.push_back(',');
        csv_field(out, name ? name : "");
        out.push_back(',');
        csv_field(out, values_text(values));
        out.push_back(',');
        csv_field(out, file_of(a));
        out.append(",").append(std::to_string(line_of(a))).append("\n");
        break;
    case Format::Json:
        out.append("{\"kind\":\"match\",\"group\":");
        json_string(out, group);
        out.append(",\"attribute\":");
        json_string(out, name ? name : "");
        out.append(",\"value\":");
        append_values_json(out, values, complex);
        out.append(",\"file\":");
        json_string(out, file_of(a));
        out.append(",\"line\":").append(std::to_string(line_of(a))).append("}\n");
        break;
    }
    put(stdout, out);
    q.matches++;
}

/* Matches the steps from number step on below g, whose path is path. */
void walk(Query &q, Group g, size_t step, const std::string &path)
{
    const std::vector<Step> &steps = *q.steps;
    // The last step ends the recursion and is compared with attributes, not groups. With
    // 'cell(*)/area' walk handles step 0 at the library and step 1 at each cell; with
    // 'nom_voltage' alone this branch is taken at the library at once.
    if (step + 1 == steps.size()) {
        ko4drErrorT err;
        for (Attr a : group_attrs(g)) {
            const char *name = ko4drAttrGetName(a, &err);
            if (name && glob_match(steps[step].type, name))
                print_match(q, path, a);
        }
        return;
    }
    const Step &s = steps[step];
    for (Group c : sub_groups(g)) {
        if (!glob_match(s.type, group_type(c)) || (!s.any_names && !names_match(c, s.names)))
            continue;
        walk(q, c, step + 1, path.empty() ? group_label(c) : path + "/" + group_label(c));
    }
}

/* dravik get: parses every PATH before the read, then prints the matches
 * of each in turn. */
int run(const Invocation &inv)
{
    Format format;
    if (!format_option(inv, {Format::Text, Format::Json, Format::Csv}, format))
        return kExitFailed;
    const std::vector<std::string> &ops = inv.args.operands;
    if (ops.size() < 2)
        return usage_error(inv.command, ops.empty() ? "no FILE and PATH given" : "no PATH given",
                           "usage: dravik get [OPTIONS] FILE PATH..., as in dravik get lib.lib "
                           "'cell(*)/area'");
    std::vector<std::vector<Step>> paths;
    for (size_t i = 1; i < ops.size(); i++) {
        std::vector<Step> steps;
        std::string error;
        if (!parse_path(ops[i], steps, error))
            return usage_error(inv.command, "bad PATH '" + ops[i] + "': " + error,
                               "see 'dravik get --help'");
        paths.push_back(steps);
    }
    QuerySession session(inv);
    ReadResult read;
    if (!session.ok() || !session.read(ops[0], read))
        return kExitFailed;
    if (format == Format::Csv)
        put(stdout, "group,attribute,value,file,line\n");
    long total = 0;
    for (size_t p = 0; p < paths.size(); p++) {
        Query q{format, &paths[p], 0, {}};
        bool explicit_library = paths[p].size() > 1 && paths[p][0].type == "library";
        for (Group lib : read.groups) {
            if (!explicit_library) {
                walk(q, lib, 0, "");
                continue;
            }
            const Step &s = paths[p][0];
            if (group_type(lib) == "library" && (s.any_names || names_match(lib, s.names)))
                walk(q, lib, 1, group_label(lib));
        }
        if (q.matches == 0)
            std::fprintf(stderr, "dravik get: nothing in %s matches '%s'\n", ops[0].c_str(),
                         ops[p + 1].c_str());
        total += q.matches;
    }
    int status = total > 0 ? kExitOk : kExitFound;
    if (format == Format::Json) {
        std::string out = "{\"kind\":\"summary\",\"command\":\"get\",\"file\":";
        json_string(out, ops[0]);
        out.append(",\"matches\":").append(std::to_string(total));
        out.append(",\"exit\":").append(std::to_string(status)).append("}\n");
        put(stdout, out);
    }
    return status;
}

} // namespace

const Command get_command = {
    "get", "print the attribute values a path such as 'cell(INV*)/pin(A)/capacitance' selects",
    kHelp, {{"format", 0, "FORMAT"}},
    run,
};

} // namespace cli
