/* A worker's summary of one corner: the walk through its library and the
 * record lines it writes. */
#include "kit_summary.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>

#include "library.h"
#include "output.h"
#include "tree.h"

namespace cli::kit {

void append_record(std::string &out, std::initializer_list<std::string_view> fields)
{
    bool first = true;
    for (std::string_view f : fields) {
        if (!first)
            out.push_back('\t');
        first = false;
        if (std::find_if(f.begin(), f.end(), [](char c) {
                return (unsigned char)c < 0x20 || c == '\\';
            }) == f.end()) {
            out.append(f); /* the usual field: nothing to escape */
            continue;
        }
        for (char c : f) {
            switch (c) {
            case '\\': out.append("\\\\"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            default: out.push_back(c);
            }
        }
    }
    out.push_back('\n');
}

void split_record(std::string_view line, std::vector<std::string_view> &fields,
                  std::deque<std::string> &scratch)
{
    fields.clear();
    size_t escaped = 0; /* strings of scratch in use */
    for (;;) {
        size_t tab = line.find('\t');
        std::string_view raw = line.substr(0, tab);
        if (raw.find('\\') == std::string_view::npos) {
            fields.push_back(raw);
        } else {
            if (escaped == scratch.size())
                scratch.emplace_back();
            std::string &f = scratch[escaped++];
            f.clear();
            for (size_t i = 0; i < raw.size(); i++) {
                if (raw[i] != '\\' || i + 1 == raw.size()) {
                    f.push_back(raw[i]);
                    continue;
                }
                char c = raw[++i];
                f.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
            }
            fields.push_back(f);
        }
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
}

namespace {

/* Keys unique among the children of one group: "#n" added to the second
 * and later of equal ones. A few keys are kept in a list, many in a map. */
class KeyCounter {
public:
    std::string unique(std::string key)
    {
        int n = ++count(key);
        if (n > 1)
            key += "#" + std::to_string(n);
        return key;
    }

private:
    int &count(const std::string &key)
    {
        if (!many_.empty())
            return many_[key];
        for (auto &[k, n] : few_)
            if (k == key)
                return n;
        if (few_.size() < 16) {
            few_.emplace_back(key, 0);
            return few_.back().second;
        }
        for (auto &[k, n] : few_)
            many_.emplace(std::move(k), n);
        few_.clear();
        return many_[key];
    }

    std::vector<std::pair<std::string, int>> few_;
    std::unordered_map<std::string, int> many_;
};

/* The children of g, in order. */
std::vector<Group> children(Group g)
{
    std::vector<Group> out(16);
    int32_t n = dravik_group_children(g, out.data(), (int32_t)out.size());
    if (n > (int32_t)out.size()) {
        out.resize((size_t)n);
        n = dravik_group_children(g, out.data(), n);
    }
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

/* text with each run of blanks made one space, none at the ends. */
std::string squeeze_blanks(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (std::isspace((unsigned char)c)) {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

/* The text of attribute name of g, "" when g has none. */
std::string attr_text(Group g, const char *name, int &line)
{
    Attr a = find_attr(g, name);
    if (is_null(a))
        return "";
    line = line_of(a);
    return values_text(attr_values(a));
}

/* The number of breakpoints an index attribute gives: its numbers, and
 * the numbers written in its strings. */
int32_t breakpoints(Attr a)
{
    int32_t n = 0;
    for (const Value &v : attr_values(a)) {
        if (v.is_number()) {
            n++;
            continue;
        }
        bool inside = false; /* in a number */
        for (const char *p = v.s ? v.s : ""; *p; p++) {
            bool apart = *p == ',' || *p == '\\' || std::isspace((unsigned char)*p);
            n += !apart && !inside;
            inside = !apart;
        }
    }
    return n;
}

/* What the tables that take their axes from one template share. */
struct Template {
    std::vector<AxisRole> roles;   /* what each of its variables measures */
    std::string variables_text;    /* " var1,var2", "" for none */
    std::vector<int32_t> sizes;    /* the breakpoints of its index_1 ... attributes */
    std::string shape;             /* the shape of a table with these sizes */
};

const char *const kIndexes[] = {"index_1", "index_2", "index_3", "index_4",
                                "index_5", "index_6", "index_7"};

/* The walk through one library and the records it writes. */
class Walker {
public:
    Walker(const Checks &checks, Collector &reports, std::string &out)
        : checks_(checks), reports_(reports), out_(out)
    {
    }

    /* The library's records: its corner facts and properties, then every cell. */
    void library(Group lib)
    {
        auto text = [&](const char *name) {
            int line = 0;
            return attr_text(lib, name, line);
        };
        const char *conditions = string_attr(lib, "default_operating_conditions");
        const char *name = dravik_group_first_name(lib);
        append_record(out_, {"C", name ? name : "", text("nom_process"), text("nom_voltage"),
                             text("nom_temperature"), conditions ? conditions : ""});
        facts(lib, Kind::Library);
        KeyCounter keys;
        for (Group c : children(lib))
            if (group_type(c) == "cell")
                group(c, 1, Kind::Cell, keys.unique(group_label(c)));
    }

private:
    /* The records of property facts of g, a group of kind. */
    void facts(Group g, Kind kind)
    {
        for (size_t i = 0; i < kPropertyCount; i++) {
            const Property &p = kProperties[i];
            if (p.kind != kind || p.name == std::string_view("shape"))
                continue;
            Attr a = find_attr(g, p.name);
            if (is_null(a))
                continue;
            std::string value = values_text(attr_values(a));
            if (p.name == std::string_view("function"))
                value = squeeze_blanks(value);
            put({"F", p.name, value, line_text(line_of(a))});
        }
    }

    /* Appends one record; inside a cell it counts in the cell's hash. */
    void put(std::initializer_list<std::string_view> fields)
    {
        const size_t at = out_.size();
        append_record(out_, fields);
        if (in_cell_)
            for (size_t i = at; i < out_.size(); i++)
                hash_ = (hash_ ^ (unsigned char)out_[i]) * 0x100000001b3ULL; /* FNV-1a */
    }

    /* A line as a record gives it: inside a cell, from the cell's line. */
    std::string line_text(int line) const
    {
        return std::to_string(in_cell_ ? line - cell_line_ : line);
    }

    /* The record of group g at depth (not a table), then its properties
     * and what is below it. A cell's record ends with the hash of the
     * records below it (their lines told from the cell's), by which the
     * parent knows a cell that is the same in two corners. */
    void group(Group g, int depth, Kind kind, const std::string &key)
    {
        static const char kKinds[] = "lcpat"; /* by Kind */
        const char kind_char[2] = {kKinds[(int)kind], 0};
        size_t hash_at = 0; /* where the cell's hash goes */
        if (kind == Kind::Cell) {
            cell_line_ = line_of(g);
            append_record(out_, {"G", std::to_string(depth), kind_char, key, "",
                                 std::to_string(cell_line_), "0000000000000000"});
            hash_at = out_.size() - 17;
            in_cell_ = true;
            hash_ = 0xcbf29ce484222325ULL;
        } else {
            put({"G", std::to_string(depth), kind_char, key, "", line_text(line_of(g))});
        }
        facts(g, kind);
        KeyCounter keys;
        if (kind == Kind::Arc) {
            for (Group t : children(g))
                if (!is_null(find_attr(t, "values")))
                    table(t, depth + 1, keys.unique(std::string(group_type(t))));
        } else { /* below a cell, pin, bus or bundle: pins and arcs */
            for (Group c : children(g)) {
                Kind child;
                if (kind_of_type(group_type(c), child) && child != Kind::Cell)
                    group(c, depth + 1, child, keys.unique(group_label(c)));
            }
        }
        if (kind == Kind::Cell) {
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)hash_);
            out_.replace(hash_at, 16, hex, 16);
            in_cell_ = false;
        }
    }

    /* What table t takes from its template (none for a scalar table). */
    const Template &template_of(Group t)
    {
        Group tmpl = dravik_table_template(t);
        auto it = templates_.find(tmpl.v2);
        if (it != templates_.end())
            return it->second;
        Template info;
        static const char *const kVariables[] = {"variable_1", "variable_2", "variable_3",
                                                 "variable_4", "variable_5", "variable_6",
                                                 "variable_7"};
        for (size_t k = 0; k < 7 && !is_null(tmpl); k++) {
            const char *v = string_attr(tmpl, kVariables[k]);
            if (!v)
                break;
            info.roles.push_back(axis_role(v));
            info.variables_text.append(k ? "," : " ").append(v);
        }
        for (size_t k = 0; k < 7 && !is_null(tmpl); k++) {
            Attr a = find_attr(tmpl, kIndexes[k]);
            if (is_null(a))
                break;
            info.sizes.push_back(breakpoints(a));
        }
        info.shape = shape_text(info.sizes, info.variables_text);
        return templates_.emplace(tmpl.v2, std::move(info)).first->second;
    }

    /* A report of rule about table t, its text after the table's path. */
    void report(const char *rule, Group t, const std::string &text)
    {
        const Rule *r = find_rule(rule);
        std::string severity = std::to_string((int)(r ? r->severity : Severity::Error));
        std::string path = dravik_group_path(t);
        append_record(out_, {"R", rule, severity, r && !r->counted ? "0" : "1", "",
                             std::to_string(line_of(t)), path, path + ": " + text});
    }

    /* "7x7 input_net_transition,total_output_net_capacitance": the shape
     * of a table with these axis sizes, or "scalar". */
    static std::string shape_text(const std::vector<int32_t> &sizes, const std::string &variables)
    {
        std::string shape;
        for (size_t k = 0; k < sizes.size(); k++)
            shape.append(k ? "x" : "").append(std::to_string(sizes[k]));
        return (shape.empty() ? std::string("scalar") : shape) + variables;
    }

    /* The shape of a table of tmpl with these axis sizes. */
    static std::string shape_of(const std::vector<int32_t> &sizes, const Template &tmpl)
    {
        return sizes == tmpl.sizes ? tmpl.shape : shape_text(sizes, tmpl.variables_text);
    }

    /* The record of table group t at depth with its shape, then what a
     * delay or transition table's entries show, and its grid when asked
     * for. The other tables are compared across corners by their shape
     * alone, which their axes give (their own index attributes, else the
     * template's): their entries are not read. */
    void table(Group t, int depth, const std::string &key)
    {
        const Template &tmpl = template_of(t);
        const std::string line = line_text(line_of(t));
        const std::string label = group_label(t);
        if (table_kind(group_type(t)) == TableKind::Other) {
            if (is_null(find_attr(t, kIndexes[0]))) { /* every axis from the template */
                put({"T", std::to_string(depth), key, label, line, tmpl.shape});
                return;
            }
            sizes_.clear();
            for (size_t k = 0; k < 7; k++) {
                Attr a = find_attr(t, kIndexes[k]);
                if (is_null(a) && k >= tmpl.sizes.size())
                    break;
                sizes_.push_back(is_null(a) ? tmpl.sizes[k] : breakpoints(a));
            }
            put({"T", std::to_string(depth), key, label, line, shape_of(sizes_, tmpl)});
            return;
        }
        dravik_value_data *data = dravik_get_values_data(t);
        dravik_table_status status{};
        if (!data || !dravik_get_values_status(data, &status)) {
            reports_.take(); /* what the extraction printed: the status says it */
            put({"T", std::to_string(depth), key, label, line, ""});
            report("kit-table-invalid", t,
                   std::string("the table does not read cleanly (") +
                       (data ? status.text : "out of memory") + "); it is not judged");
            dravik_destroy_value_data(data);
            return;
        }
        grid_of(*data, grid_);
        dravik_destroy_value_data(data);
        put({"T", std::to_string(depth), key, label, line, shape_of(grid_.sizes, tmpl)});
        roles_.assign(grid_.sizes.size(), AxisRole::Other);
        for (size_t k = 0; k < roles_.size() && k < tmpl.roles.size(); k++)
            roles_[k] = tmpl.roles[k];
        for (const Finding &f : judge(grid_, roles_, checks_.judging))
            report(f.rule, t, f.text);
        if (checks_.values)
            grid_record(grid_);
    }

    /* The V record of a grid. */
    void grid_record(const Grid &grid)
    {
        out_.append("V\t").append(std::to_string(grid.sizes.size()));
        for (int32_t s : grid.sizes)
            out_.append("\t").append(std::to_string(s));
        for (const std::vector<double> &axis : grid.axes)
            for (double x : axis)
                append_number(out_.append("\t"), x);
        for (double v : grid.entries)
            append_number(out_.append("\t"), v);
        out_.push_back('\n');
    }

    const Checks &checks_;
    Collector &reports_;
    std::string &out_;
    std::unordered_map<const void *, Template> templates_; /* by template record */
    Grid grid_;                   /* the table at hand, its buffers kept */
    std::vector<int32_t> sizes_;  /* the axis sizes of the table at hand */
    std::vector<AxisRole> roles_; /* what each axis of the table at hand measures */
    bool in_cell_ = false;        /* below a cell: lines from the cell's, records hashed */
    int cell_line_ = 0;
    uint64_t hash_ = 0;           /* of the cell's records so far */
};

} // namespace

std::string summarize(const std::string &path, const Checks &checks, Collector &reports, bool &ok)
{
    std::string out;
    ReadResult read = read_file(path, reports);
    ok = read.status == ReadResult::Ok && !read.groups.empty();
    if (!ok) {
        for (const Report &r : reports.take()) {
            if (!r.counted)
                continue;
            append_record(out, {"R", r.rule, std::to_string((int)r.severity), "1",
                                r.file == path ? "" : r.file, std::to_string(r.line), r.path,
                                r.text});
            for (const std::string &m : r.more)
                append_record(out, {"M", m});
        }
        std::string reason = read.status == ReadResult::Ok ? path + " holds no library group"
                                                           : read_problem(path, read);
        append_record(out, {"E", "failed", reason});
        return out;
    }
    reports.take(); /* the reader's notes and warnings are the check's business */
    out.reserve(read.bytes / 4); /* about what a summary takes, so that it is not copied as it grows */
    Walker(checks, reports, out).library(read.groups[0]);
    append_record(out, {"E", "read", ""});
    return out;
}

} // namespace cli::kit
