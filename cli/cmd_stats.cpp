/* dravik stats: counts of what a library holds (cells, pins, timing arcs,
 * tables, templates), its size and read time; one line per cell on
 * request. */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "tree.h"

namespace cli {

namespace {

// Counts the groups and attributes of a library tree and prints totals, a row per cell, or in JSON
// both. run takes each child of a top-level group, lets count_below fill a fresh Counts with what
// lies under it, adds the child itself, and sums the result into total. print_cell uses the same
// per-child Counts, so --cells needs no second walk. Text and CSV end after the cell rows, whereas
// JSON goes on to the totals object.
const char kHelp[] =
    "usage: dravik stats [OPTIONS] FILE\n"
    "\n"
    "Prints what the library holds: cells, pins (also those of buses and\n"
    "bundles), buses, bundles, timing arcs (timing groups), tables (groups with\n"
    "a 'values' attribute), templates (library groups whose type ends in\n"
    "_template), all groups and attributes, the file size and the read time.\n"
    "\n"
    "Options:\n"
    "  --cells                 one line per cell instead: name, area, pins, arcs\n"
    "  --format text|json|csv  json: one object; with --cells one object per cell\n"
    "                          {\"cell\",\"area\",\"pins\",\"arcs\"} then the totals;\n"
    "                          csv: a header line and one row (per cell with --cells)\n"
    "\n"
    "Exit status: 0 done; 2 the file cannot be read or has a syntax error, or bad\n"
    "usage.\n";

// Serves both as the tally of one library child and as the grand total. cells and templates are
// set only by run, since they count direct children of the library; count_below fills the other
// fields.
struct Counts {
    long cells = 0, pins = 0, buses = 0, bundles = 0, arcs = 0, tables = 0, templates = 0,
         groups = 0, attrs = 0;
};

/* Adds what is below g (not g itself) to c. What a test_cell group holds
 * (the test model of a cell's pins) is counted among the groups and
 * attributes, not as pins, buses, bundles, arcs or tables of the cell. */
void count_below(Group g, Counts &c, bool in_test_cell = false)
{
    ko4drErrorT err;
    for (Group s : sub_groups(g)) {
        std::string_view t = group_type(s);
        bool test = in_test_cell || t == "test_cell";
        c.groups++;
        c.attrs += (long)group_attrs(s).size();
        if (!test) {
            c.pins += t == "pin";
            c.buses += t == "bus";
            c.bundles += t == "bundle";
            c.arcs += t == "timing";
            c.tables += !ko4drObjectIsNull(ko4drGroupFindAttrByName(s, "values", &err), &err);
        }
        count_below(s, c, test);
    }
}

/* The area of a cell as text ("" when it states none). */
std::string area_of(Group cell)
{
    Attr a = find_attr(cell, "area");
    // The empty string stands for a missing area; print_cell turns it into null in JSON and passes
    // it on as it is in the other formats.
    if (is_null(a))
        return "";
    return values_text(attr_values(a));
}

/* The text a column of width takes for text, padded on the left (right
 * aligned) or on the right. */
std::string padded(const std::string &text, size_t width, bool right)
{
    std::string pad(text.size() < width ? width - text.size() : 0, ' ');
    return right ? pad + text : text + pad;
}

/* The widths of the text columns of the per-cell lines. */
struct Widths {
    size_t name = 4, area = 4; /* "cell", "area" */
};

/* Prints the line of one cell with the counts c of what is below it. */
void print_cell(Format format, Group cell, const Counts &c, const Widths &w,
                const std::string &library)
{
    std::vector<std::string_view> names = group_names(cell);
    std::string name = names.empty() ? std::string() : std::string(names[0]);
    std::string area = area_of(cell);
    std::string out;
    switch (format) {
    case Format::Text:
        out.append(padded(name, w.name, false)).append("  ");
        out.append(padded(area, w.area, true)).append("  ");
        out.append(padded(std::to_string(c.pins), 6, true)).append("  ");
        out.append(padded(std::to_string(c.arcs), 6, true)).push_back('\n');
        break;
    case Format::Json:
        out.append("{\"kind\":\"cell\",\"library\":");
        json_string(out, library);
        out.append(",\"cell\":");
        json_string(out, name);
        out.append(",\"area\":");
        if (area.empty())
            out.append("null");
        else
            append_values_json(out, attr_values(find_attr(cell, "area")), false);
        out.append(",\"pins\":").append(std::to_string(c.pins));
        out.append(",\"arcs\":").append(std::to_string(c.arcs)).append("}\n");
        break;
    case Format::Csv:
        csv_field(out, library);
        out.push_back(',');
        csv_field(out, name);
        out.push_back(',');
        csv_field(out, area);
        out.append(",").append(std::to_string(c.pins)).append(",").append(std::to_string(c.arcs));
        out.push_back('\n');
        break;
    }
    put(stdout, out);
}

/* dravik stats: counts per library child (the per-cell lines come from
 * the same walk), then prints the totals. */
int run(const Invocation &inv)
{
    Format format;
    if (!format_option(inv, {Format::Text, Format::Json, Format::Csv}, format))
        return kExitFailed;
    const std::vector<std::string> &ops = inv.args.operands;
    if (ops.size() != 1)
        return usage_error(inv.command, ops.empty() ? "no FILE given" : "more than one FILE given",
                           "usage: dravik stats [--cells] FILE");
    const bool per_cell = inv.args.has("cells");
    QuerySession session(inv);
    ReadResult read;
    if (!session.ok() || !session.read(ops[0], read))
        return kExitFailed;

    Widths widths;
    if (per_cell && format == Format::Text) { /* columns as wide as their longest text */
        for (Group lib : read.groups)
            for (Group g : sub_groups(lib))
                if (group_type(g) == "cell") {
                    std::vector<std::string_view> names = group_names(g);
                    widths.name = std::max(widths.name, names.empty() ? 0 : names[0].size());
                    widths.area = std::max(widths.area, area_of(g).size());
                }
        put(stdout, padded("cell", widths.name, false) + "  " + padded("area", widths.area, true) +
                        "  " + padded("pins", 6, true) + "  " + padded("arcs", 6, true) + "\n");
    }
    if (per_cell && format == Format::Csv)
        put(stdout, "library,cell,area,pins,arcs\n");
    Counts total;
    std::vector<std::string> library_names;
    for (Group lib : read.groups) {
        std::vector<std::string_view> names = group_names(lib);
        library_names.emplace_back(names.empty() ? std::string_view() : names[0]);
        const std::string &library = library_names.back();
        total.groups++;
        total.attrs += (long)group_attrs(lib).size();
        for (Group g : sub_groups(lib)) {
            std::string_view t = group_type(g);
            Counts c;
            count_below(g, c);
            c.groups++;
            c.attrs += (long)group_attrs(g).size();
            ko4drErrorT err;
            c.tables += !ko4drObjectIsNull(ko4drGroupFindAttrByName(g, "values", &err), &err);
            if (t == "cell") {
                c.cells = 1;
                if (per_cell)
                    print_cell(format, g, c, widths, library);
            }
            if (t.size() > 9 && t.substr(t.size() - 9) == "_template")
                c.templates = 1;
            total.cells += c.cells;
            total.pins += c.pins + (t == "pin");
            total.buses += c.buses + (t == "bus");
            total.bundles += c.bundles + (t == "bundle");
            total.arcs += c.arcs;
            total.tables += c.tables;
            total.templates += c.templates;
            total.groups += c.groups;
            total.attrs += c.attrs;
        }
    }
    if (per_cell && format == Format::Text)
        return kExitOk;
    if (per_cell && format == Format::Csv)
        return kExitOk;

    const std::pair<const char *, long> counts[] = {
        {"cells", total.cells},         {"pins", total.pins},        {"buses", total.buses},
        {"bundles", total.bundles},     {"timing_arcs", total.arcs}, {"tables", total.tables},
        {"templates", total.templates}, {"groups", total.groups},    {"attributes", total.attrs},
    };
    std::string names;
    for (const auto &n : library_names)
        names.append(names.empty() ? "" : ", ").append(n);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", read.seconds);
    std::string out;
    if (format == Format::Text) {
        out.append("file         ").append(ops[0]).append("\n");
        out.append("size         ").append(std::to_string(read.bytes)).append(" bytes\n");
        out.append("read time    ").append(seconds).append(" s\n");
        out.append("library      ").append(names).append("\n");
        for (const auto &c : counts) {
            std::string key = c.first;
            for (char &ch : key)
                ch = ch == '_' ? ' ' : ch;
            out.append(key).append(std::string(13 - key.size(), ' '));
            out.append(std::to_string(c.second)).append("\n");
        }
    } else if (format == Format::Json) {
        out.append("{\"kind\":\"stats\",\"file\":");
        json_string(out, ops[0]);
        out.append(",\"size\":").append(std::to_string(read.bytes));
        out.append(",\"read_seconds\":").append(seconds).append(",\"libraries\":[");
        for (size_t i = 0; i < library_names.size(); i++) {
            out.append(i ? "," : "");
            json_string(out, library_names[i]);
        }
        out.append("]");
        for (const auto &c : counts)
            out.append(",\"").append(c.first).append("\":").append(std::to_string(c.second));
        out.append("}\n{\"kind\":\"summary\",\"command\":\"stats\",\"file\":");
        json_string(out, ops[0]);
        out.append(",\"exit\":0}\n");
    } else {
        out.append("file,library,size,read_seconds");
        for (const auto &c : counts)
            out.append(",").append(c.first);
        out.append("\n");
        csv_field(out, ops[0]);
        out.push_back(',');
        csv_field(out, names);
        out.append(",").append(std::to_string(read.bytes)).append(",").append(seconds);
        for (const auto &c : counts)
            out.append(",").append(std::to_string(c.second));
        out.append("\n");
    }
    put(stdout, out);
    return kExitOk;
}

} // namespace

const Command stats_command = {
    "stats", "count cells, pins, timing arcs, tables and templates; --cells: one line per cell",
    kHelp,   {{"cells", 0, nullptr}, {"format", 0, "FORMAT"}},
    run,
};

} // namespace cli
