/* dravik diff: compares two libraries as trees. Groups are matched by type
 * and names (unnamed ones by the attributes that tell them apart), then
 * attributes by name and tables by their numbers within a tolerance; the
 * differences come in the order of the first library, additions of the
 * second after them. */
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "tree.h"

namespace cli {

namespace {

const char kHelp[] =
    "usage: dravik diff [OPTIONS] A B\n"
    "\n"
    "Compares the libraries A and B as trees and prints one line per difference:\n"
    "  - PATH                  a group of A that B lacks\n"
    "  + PATH                  a group of B that A lacks\n"
    "  ~ PATH/ATTR: OLD -> NEW an attribute whose values differ\n"
    "  - PATH/ATTR: OLD        an attribute only A has (+ for only B)\n"
    "  ~ PATH: ...             a table whose shape, axes or entries differ\n"
    "followed by a count of the differences (also when there are none). Groups\n"
    "are matched by type and names; groups without names (timing arcs, power\n"
    "groups) by related_pin, timing_type, when and the like; an attribute a\n"
    "group repeats (voltage_map, fanout_length) by its occurrence, the second\n"
    "against the second. Numbers, also those in strings such as index and\n"
    "values lists, are equal within the tolerance; tables are compared as\n"
    "numbers, with their axes taken from the templates. A FILE may be - for\n"
    "standard input (one of the two).\n"
    "\n"
    "Options:\n"
    "  --tolerance R    relative tolerance for numbers (default 1e-6)\n"
    "  --abs A          absolute tolerance as well: numbers within either are\n"
    "                   equal (default 0)\n"
    "  --format text|json  json: one object per difference {\"kind\":\"difference\",\n"
    "                   \"change\":\"removed\"|\"added\"|\"changed\",\"what\":\"group\"|\n"
    "                   \"attribute\"|\"define\"|\"table\",\"path\",...}, then\n"
    "                   {\"kind\":\"summary\",...} with the counts\n"
    "\n"
    "Exit status: 0 the libraries are equal; 1 they differ; 2 a file cannot be\n"
    "read or has a syntax error, or bad usage.\n";

struct Tolerance {
    double rel = 1e-6;
    double abs = 0;
    /* Whether a and b are equal within the tolerance. */
    bool close(double a, double b) const
    {
        if (a == b || (std::isnan(a) && std::isnan(b)))
            return true;
        double d = std::fabs(a - b);
        return d <= abs || d <= rel * std::fmax(std::fabs(a), std::fabs(b));
    }
};

struct Diff {
    Format format;
    Tolerance tol;
    QuerySession *session; /* where table extraction problems go, with their place */
    long groups = 0, attrs = 0, defines = 0, tables = 0;
    std::string out;
};

/* The numbers of a text such as "0.1, 0.2 0.3"; false when some part is
 * not a number. */
bool number_list(const char *text, std::vector<double> &numbers)
{
    numbers.clear();
    const char *p = text, *end = text + std::strlen(text);
    while (p < end) {
        while (p < end && (*p == ',' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\\'))
            p++;
        if (p == end)
            break;
        double v;
        auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc())
            return false;
        numbers.push_back(v);
        p = r.ptr;
    }
    return !numbers.empty();
}

/* Whether two values are equal: numbers within the tolerance, also when
 * written as text on one or both sides; texts exactly; booleans exactly. */
bool same_value(const Value &a, const Value &b, const Tolerance &tol)
{
    if (a.is_number() && b.is_number())
        return tol.close(a.number(), b.number());
    const bool a_text = a.type == KO4DR_STRING || a.type == KO4DR_EXPR;
    const bool b_text = b.type == KO4DR_STRING || b.type == KO4DR_EXPR;
    if (a.type == KO4DR_BOOLEAN || b.type == KO4DR_BOOLEAN)
        return a.type == b.type && a.i == b.i;
    if (a_text && b_text && std::strcmp(a.s ? a.s : "", b.s ? b.s : "") == 0)
        return true;
    /* numbers written differently, or in a string on one side */
    std::vector<double> x, y;
    if (a_text ? !number_list(a.s ? a.s : "", x) : (x.assign(1, a.number()), false))
        return false;
    if (b_text ? !number_list(b.s ? b.s : "", y) : (y.assign(1, b.number()), false))
        return false;
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); i++)
        if (!tol.close(x[i], y[i]))
            return false;
    return true;
}

/* Whether two value lists are equal value by value (same_value). */
bool same_values(const std::vector<Value> &a, const std::vector<Value> &b, const Tolerance &tol)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!same_value(a[i], b[i], tol))
            return false;
    return true;
}

/* path and step joined with "/" ("" is the library itself). */
std::string join(const std::string &path, const std::string &step)
{
    return path.empty() ? step : path + "/" + step;
}

/* One line for a group only one side has. */
void group_line(Diff &d, char sign, const std::string &path)
{
    d.groups++;
    if (d.format == Format::Json) {
        d.out.append("{\"kind\":\"difference\",\"change\":\"").append(sign == '-' ? "removed" : "added");
        d.out.append("\",\"what\":\"group\",\"path\":");
        json_string(d.out, path);
        d.out.append("}\n");
    } else {
        d.out.push_back(sign);
        d.out.append(" ").append(path).push_back('\n');
    }
}

/* One line for an attribute: changed (both), removed (b null) or added (a null). */
void attr_line(Diff &d, const std::string &path, const char *name, const std::vector<Value> *a,
               const std::vector<Value> *b, bool complex)
{
    d.attrs++;
    const char *change = a && b ? "changed" : a ? "removed" : "added";
    if (d.format == Format::Json) {
        d.out.append("{\"kind\":\"difference\",\"change\":\"")
            .append(change)
            .append("\",\"what\":\"attribute\",\"path\":");
        json_string(d.out, path);
        d.out.append(",\"attribute\":");
        json_string(d.out, name);
        if (a) {
            d.out.append(",\"old\":");
            append_values_json(d.out, *a, complex);
        }
        if (b) {
            d.out.append(",\"new\":");
            append_values_json(d.out, *b, complex);
        }
        d.out.append("}\n");
        return;
    }
    d.out.append(a && b ? "~ " : a ? "- " : "+ ").append(join(path, name)).append(": ");
    if (a)
        d.out.append(values_text(*a));
    if (a && b)
        d.out.append(" -> ");
    if (b)
        d.out.append(values_text(*b));
    d.out.push_back('\n');
}

/* Whether name is an attribute a table comparison covers: values and
 * index_1 ... index_7. */
bool is_table_attr(const char *name)
{
    return std::strcmp(name, "values") == 0 ||
           (std::strncmp(name, "index_", 6) == 0 && name[6] >= '1' && name[6] <= '7' && !name[7]);
}

/* The attributes of g with a key each that is unique among them: the
 * name, with "#n" added to the second and later attributes of one name
 * (voltage_map, fanout_length and the like may repeat in a group). */
std::vector<std::pair<Attr, std::string>> keyed_attrs(Group g)
{
    ko4drErrorT err;
    std::vector<std::pair<Attr, std::string>> keyed;
    std::unordered_map<std::string, int> seen;
    for (Attr a : group_attrs(g)) {
        const char *name = ko4drAttrGetName(a, &err);
        if (!name)
            continue;
        std::string key = name;
        int n = ++seen[key];
        if (n > 1)
            key += "#" + std::to_string(n);
        keyed.emplace_back(a, std::move(key));
    }
    return keyed;
}

/* Lines for the attributes of a and b that differ, matched by name and,
 * for a repeated name, by its occurrence (the second voltage_map of a
 * against the second of b), in the order of a, then those only b has;
 * with tables set, the table attributes are left to compare_table. */
void compare_attrs(Diff &d, Group a, Group b, const std::string &path, bool tables)
{
    ko4drErrorT err;
    std::vector<std::pair<Attr, std::string>> in_a = keyed_attrs(a), in_b = keyed_attrs(b);
    std::unordered_map<std::string_view, size_t> b_index;
    for (size_t i = 0; i < in_b.size(); i++)
        b_index.emplace(in_b[i].second, i);
    std::vector<bool> matched(in_b.size(), false);
    for (const auto &[x, key] : in_a) {
        const char *name = ko4drAttrGetName(x, &err);
        auto it = b_index.find(key);
        if (it != b_index.end())
            matched[it->second] = true;
        if (tables && is_table_attr(name))
            continue; /* compared as numbers with the table */
        std::vector<Value> va = attr_values(x);
        if (it == b_index.end()) {
            attr_line(d, path, key.c_str(), &va, nullptr, is_complex(x));
            continue;
        }
        Attr y = in_b[it->second].first;
        std::vector<Value> vb = attr_values(y);
        if (!same_values(va, vb, d.tol) || is_complex(x) != is_complex(y))
            attr_line(d, path, key.c_str(), &va, &vb, is_complex(x));
    }
    for (size_t i = 0; i < in_b.size(); i++) {
        const auto &[y, key] = in_b[i];
        if (matched[i] || (tables && is_table_attr(ko4drAttrGetName(y, &err))))
            continue;
        std::vector<Value> vb = attr_values(y);
        attr_line(d, path, key.c_str(), nullptr, &vb, is_complex(y));
    }
}

/* "name (allowed groups, type)" of a define. */
std::string define_text(ko4drDefineIdT def)
{
    ko4drErrorT err;
    ko4drStringT name = nullptr, groups = nullptr;
    ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
    ko4drDefineGetInfo(def, &name, &groups, &type, &err);
    const char *word = type == KO4DR_BOOLEAN   ? "boolean"
                       : type == KO4DR_INT32   ? "integer"
                       : type == KO4DR_FLOAT32 ? "float"
                       : type == KO4DR_STRING  ? "string"
                                               : "undefined";
    return std::string(groups ? groups : "") + ", " + word;
}

/* Lines for the defines of a and b (matched by name) that differ. */
void compare_defines(Diff &d, Group a, Group b, const std::string &path)
{
    ko4drErrorT err;
    std::vector<ko4drDefineIdT> in_a = group_defines(a), in_b = group_defines(b);
    if (in_a.empty() && in_b.empty())
        return;
    auto line = [&](const char *change, const char *name, const std::string *old_text,
                    const std::string *new_text) {
        d.defines++;
        std::string where = join(path, std::string("define(") + name + ")");
        if (d.format == Format::Json) {
            d.out.append("{\"kind\":\"difference\",\"change\":\"")
                .append(change)
                .append("\",\"what\":\"define\",\"path\":");
            json_string(d.out, where);
            if (old_text)
                json_string(d.out.append(",\"old\":"), *old_text);
            if (new_text)
                json_string(d.out.append(",\"new\":"), *new_text);
            d.out.append("}\n");
            return;
        }
        d.out.append(old_text && new_text ? "~ " : old_text ? "- " : "+ ").append(where);
        d.out.append(": ").append(old_text ? *old_text : "");
        d.out.append(old_text && new_text ? " -> " : "").append(new_text ? *new_text : "");
        d.out.push_back('\n');
    };
    std::vector<bool> matched(in_b.size(), false);
    for (ko4drDefineIdT x : in_a) {
        const char *name = ko4drDefineGetName(x, &err);
        std::string tx = define_text(x);
        size_t j = 0;
        for (; j < in_b.size(); j++) {
            const char *other = ko4drDefineGetName(in_b[j], &err);
            if (!matched[j] && name && other && std::strcmp(name, other) == 0)
                break;
        }
        if (j == in_b.size()) {
            line("removed", name ? name : "", &tx, nullptr);
            continue;
        }
        matched[j] = true;
        std::string ty = define_text(in_b[j]);
        if (tx != ty)
            line("changed", name ? name : "", &tx, &ty);
    }
    for (size_t j = 0; j < in_b.size(); j++) {
        if (matched[j])
            continue;
        const char *name = ko4drDefineGetName(in_b[j], &err);
        std::string ty = define_text(in_b[j]);
        line("added", name ? name : "", nullptr, &ty);
    }
}

/* "3x3", or "scalar" for a table without axes. */
std::string shape_text(const dravik_value_data *t)
{
    if (t->dim_count == 0)
        return "scalar";
    std::string s;
    for (int k = 0; k < t->dim_count; k++)
        s.append(k ? "x" : "").append(std::to_string(t->dim_sizes[k]));
    return s;
}

/* The n numbers of v joined with ", ". */
std::string list_text(const double *v, int32_t n)
{
    std::string s;
    for (int32_t i = 0; i < n && v; i++)
        append_number(s.append(i ? ", " : ""), v[i]);
    return s;
}

/* One line for a table difference: what (shape, index_N, values) and its text. */
void table_line(Diff &d, const std::string &path, const std::string &what, const std::string &text,
                const std::string &json_fields)
{
    d.tables++;
    if (d.format == Format::Json) {
        d.out.append("{\"kind\":\"difference\",\"change\":\"changed\",\"what\":\"table\",\"path\":");
        json_string(d.out, path);
        d.out.append(",\"detail\":");
        json_string(d.out, what);
        d.out.append(json_fields).append("}\n");
        return;
    }
    d.out.append("~ ").append(path).append(": ").append(text).push_back('\n');
}

/* Lines for the table groups a and b as numbers: their shapes, then each
 * axis, then the entries (how many differ and the largest difference);
 * extraction problems are reported with the place of their group. */
void compare_table(Diff &d, Group a, Group b, const std::string &path)
{
    d.session->reports().set_context(file_of(a), line_of(a));
    dravik_value_data *x = dravik_get_values_data(a);
    d.session->reports().set_context(file_of(b), line_of(b));
    dravik_value_data *y = dravik_get_values_data(b);
    d.session->flush_reports();
    if (!x || !y) {
        dravik_destroy_value_data(x);
        dravik_destroy_value_data(y);
        return;
    }
    bool same_shape = x->dim_count == y->dim_count;
    for (int k = 0; same_shape && k < x->dim_count; k++)
        same_shape = x->dim_sizes[k] == y->dim_sizes[k];
    if (!same_shape) {
        std::string sx = shape_text(x), sy = shape_text(y), fields;
        json_string(fields.append(",\"old\":"), sx);
        json_string(fields.append(",\"new\":"), sy);
        table_line(d, path, "shape", "table shape " + sx + " -> " + sy, fields);
    } else {
        for (int k = 0; k < x->dim_count; k++) {
            bool same = true;
            for (int32_t j = 0; same && j < x->dim_sizes[k]; j++)
                same = d.tol.close(x->index_values[k][j], y->index_values[k][j]);
            if (same)
                continue;
            std::string name = "index_" + std::to_string(k + 1);
            std::string lx = list_text(x->index_values[k], x->dim_sizes[k]);
            std::string ly = list_text(y->index_values[k], y->dim_sizes[k]);
            std::string fields;
            json_string(fields.append(",\"old\":"), lx);
            json_string(fields.append(",\"new\":"), ly);
            table_line(d, path, name, name + " " + lx + " -> " + ly, fields);
        }
        size_t n = 1;
        for (int k = 0; k < x->dim_count; k++)
            n *= (size_t)x->dim_sizes[k];
        if (!x->entries || !y->entries)
            n = 0;
        size_t differing = 0, worst = 0;
        double worst_gap = -1;
        for (size_t e = 0; e < n; e++) {
            if (d.tol.close(x->entries[e], y->entries[e]))
                continue;
            differing++;
            double gap = std::fabs(x->entries[e] - y->entries[e]);
            if (!(gap <= worst_gap)) { /* also takes a NaN gap */
                worst_gap = gap;
                worst = e;
            }
        }
        if (differing > 0) {
            std::vector<size_t> at((size_t)x->dim_count);
            size_t rest = worst;
            for (int k = x->dim_count - 1; k >= 0; k--) {
                at[(size_t)k] = rest % (size_t)x->dim_sizes[k];
                rest /= (size_t)x->dim_sizes[k];
            }
            std::string position, fields;
            for (size_t k = 0; k < at.size(); k++)
                position.append(k ? "," : "").append(std::to_string(at[k]));
            std::string text = std::to_string(differing) + " of " + std::to_string(n) +
                               " values differ; the largest at [" + position + "]: ";
            append_number(text, x->entries[worst]);
            append_number(text.append(" -> "), y->entries[worst]);
            fields.append(",\"differing\":").append(std::to_string(differing));
            fields.append(",\"entries\":").append(std::to_string(n));
            fields.append(",\"at\":[").append(position).append("]");
            json_number(fields.append(",\"old\":"), x->entries[worst]);
            json_number(fields.append(",\"new\":"), y->entries[worst]);
            table_line(d, path, "values", text, fields);
        }
    }
    dravik_destroy_value_data(x);
    dravik_destroy_value_data(y);
}

struct Keyed {
    Group group;
    std::string key;
};

/* The sub-groups of g with a key each that is unique among them: the
 * label, with "#n" added to the second and later of equal labels. */
std::vector<Keyed> keyed_sub_groups(Group g)
{
    std::vector<Keyed> keyed;
    std::unordered_map<std::string, int> seen;
    for (Group c : sub_groups(g)) {
        std::string label = group_label(c);
        int n = ++seen[label];
        if (n > 1)
            label += "#" + std::to_string(n);
        keyed.push_back({c, std::move(label)});
    }
    return keyed;
}

/* Passes the lines gathered so far to standard output. */
void output(Diff &d)
{
    put(stdout, d.out);
    d.out.clear();
}

/* Compares the matched groups a and b, whose path is path, and what is
 * below them: attributes, defines, table, then the sub-groups matched by
 * key, in the order of a, with those only b has after them. */
void compare_group(Diff &d, Group a, Group b, const std::string &path)
{
    bool tables = !is_null(find_attr(a, "values")) && !is_null(find_attr(b, "values"));
    compare_attrs(d, a, b, path, tables);
    compare_defines(d, a, b, path);
    if (tables)
        compare_table(d, a, b, path.empty() ? std::string(group_type(a)) : path);
    output(d);
    std::vector<Keyed> in_a = keyed_sub_groups(a), in_b = keyed_sub_groups(b);
    std::unordered_map<std::string_view, size_t> b_index;
    for (size_t i = 0; i < in_b.size(); i++)
        b_index.emplace(in_b[i].key, i);
    std::vector<bool> matched(in_b.size(), false);
    for (const Keyed &x : in_a) {
        auto it = b_index.find(x.key);
        if (it == b_index.end()) {
            group_line(d, '-', join(path, x.key));
            continue;
        }
        matched[it->second] = true;
        compare_group(d, x.group, in_b[it->second].group, join(path, x.key));
    }
    for (size_t i = 0; i < in_b.size(); i++)
        if (!matched[i])
            group_line(d, '+', join(path, in_b[i].key));
    output(d);
}

/* dravik diff: reads A and B into the store and compares their top-level
 * groups pairwise. */
int run(const Invocation &inv)
{
    Diff d{};
    if (!format_option(inv, {Format::Text, Format::Json}, d.format))
        return kExitFailed;
    if (const std::string *t = inv.args.last("tolerance"); t && !parse_non_negative(*t, d.tol.rel))
        return usage_error(inv.command, "--tolerance needs a number from 0 up, not '" + *t + "'",
                           "for instance --tolerance 1e-4");
    if (const std::string *t = inv.args.last("abs"); t && !parse_non_negative(*t, d.tol.abs))
        return usage_error(inv.command, "--abs needs a number from 0 up, not '" + *t + "'",
                           "for instance --abs 1e-9");
    const std::vector<std::string> &ops = inv.args.operands;
    if (ops.size() != 2)
        return usage_error(inv.command,
                           ops.size() < 2 ? "two files are needed" : "more than two files given",
                           "usage: dravik diff [OPTIONS] A B");
    QuerySession session(inv);
    ReadResult ra, rb;
    if (!session.ok() || !session.read(ops[0], ra) || !session.read(ops[1], rb))
        return kExitFailed;
    d.session = &session;
    for (size_t i = 0; i < ra.groups.size() || i < rb.groups.size(); i++) {
        if (i >= rb.groups.size()) {
            group_line(d, '-', group_label(ra.groups[i]));
            continue;
        }
        if (i >= ra.groups.size()) {
            group_line(d, '+', group_label(rb.groups[i]));
            continue;
        }
        Group a = ra.groups[i], b = rb.groups[i];
        std::string la = group_label(a), lb = group_label(b);
        std::string root = ra.groups.size() > 1 || rb.groups.size() > 1 ? la : "";
        if (la != lb) { /* the libraries are compared whatever their names */
            d.groups++;
            if (d.format == Format::Json) {
                d.out.append(
                    "{\"kind\":\"difference\",\"change\":\"changed\",\"what\":\"group\",\"path\":");
                json_string(d.out, root);
                json_string(d.out.append(",\"old\":"), la);
                json_string(d.out.append(",\"new\":"), lb);
                d.out.append("}\n");
            } else {
                d.out.append("~ ").append(la).append(" -> ").append(lb).push_back('\n');
            }
        }
        compare_group(d, a, b, root);
    }
    output(d);
    session.flush_reports();
    long total = d.groups + d.attrs + d.defines + d.tables;
    int status = total > 0 ? kExitFound : kExitOk;
    std::string s;
    if (d.format == Format::Text) {
        s = std::to_string(total) + (total == 1 ? " difference" : " differences") + ": " +
            std::to_string(d.groups) + " in groups, " + std::to_string(d.attrs) +
            " in attributes, " + std::to_string(d.defines) + " in defines, " +
            std::to_string(d.tables) + " in tables\n";
    } else {
        s = "{\"kind\":\"summary\",\"command\":\"diff\",\"a\":";
        json_string(s, ops[0]);
        json_string(s.append(",\"b\":"), ops[1]);
        s.append(",\"differences\":").append(std::to_string(total));
        s.append(",\"groups\":").append(std::to_string(d.groups));
        s.append(",\"attributes\":").append(std::to_string(d.attrs));
        s.append(",\"defines\":").append(std::to_string(d.defines));
        s.append(",\"tables\":").append(std::to_string(d.tables));
        s.append(",\"exit\":").append(std::to_string(status)).append("}\n");
    }
    put(stdout, s);
    return status;
}

} // namespace

const Command diff_command = {
    "diff", "compare two libraries as trees: groups, attributes, tables within a tolerance",
    kHelp,  {{"tolerance", 0, "R"}, {"abs", 0, "A"}, {"format", 0, "FORMAT"}},
    run,
};

} // namespace cli
