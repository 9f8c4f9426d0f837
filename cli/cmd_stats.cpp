/* dravik stats: counts of what a library holds (cells, pins, timing arcs,
 * tables, templates), its size and read time; one line per cell on
 * request. */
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

/* Adds what is below g (not g itself) to c. */
void count_below(Group g, Counts &c)
{
    ko4drErrorT err;
    // Each comparison adds 0 or 1, and the recursion adds to the same c, so depth does not matter:
    // a bus with two pins inside adds 1 to buses and 2 to pins.
    for (Group s : sub_groups(g)) {
        std::string_view t = group_type(s);
        c.groups++;
        c.pins += t == "pin";
        c.buses += t == "bus";
        c.bundles += t == "bundle";
        c.arcs += t == "timing";
        // A table is told by its 'values' attribute and not by its type, so no list of table types
        // is needed here.
        c.tables += !ko4drObjectIsNull(ko4drGroupFindAttrByName(s, "values", &err), &err);
        c.attrs += (long)group_attrs(s).size();
        count_below(s, c);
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

/* Prints the line of one cell with the counts c of what is below it. */
void print_cell(Format format, Group cell, const Counts &c)
{
    std::vector<std::string_view> names = group_names(cell);
    std::string name = names.empty() ? std::string() : std::string(names[0]);
    std::string area = area_of(cell);
    std::string out;
    switch (format) {
    case Format::Text: {
        char line[96];
        std::snprintf(line, sizeof line, " %12s %6ld %6ld\n", area.c_str(), c.pins, c.arcs);
        // Pads the name to 24 columns: 'INVX1' gets 19 spaces. A name of 24 characters or more is
        // not cut, but gets one space and pushes the rest of its row to the right.
        out.append(name.size() < 24 ? name + std::string(24 - name.size(), ' ') : name + " ");
        out.append(line);
        break;
    }
    case Format::Json:
        out.append("{\"kind\":\"cell\",\"cell\":");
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

    if (per_cell && format == Format::Csv)
        put(stdout, "cell,area,pins,arcs\n");
    if (per_cell && format == Format::Text)
        put(stdout, "cell                             area   pins   arcs\n");
    Counts total;
    std::vector<std::string> library_names;
    for (Group lib : read.groups) {
        std::vector<std::string_view> names = group_names(lib);
        // Copies the name into an owned string. A group without names still gets an entry, an
        // empty one, so the list has one element per top-level group.
        library_names.emplace_back(names.empty() ? std::string_view() : names[0]);
        total.groups++;
        total.attrs += (long)group_attrs(lib).size();
        for (Group g : sub_groups(lib)) {
            std::string_view t = group_type(g);
            // c starts at zero for each child, because print_cell must show the numbers of one
            // cell only.
            Counts c;
            count_below(g, c);
            // count_below leaves out g itself, so its own group, attributes and 'values' are added
            // from here on.
            c.groups++;
            c.attrs += (long)group_attrs(g).size();
            ko4drErrorT err;
            c.tables += !ko4drObjectIsNull(ko4drGroupFindAttrByName(g, "values", &err), &err);
            if (t == "cell") {
                c.cells = 1;
                if (per_cell)
                    print_cell(format, g, c);
            }
            // '_template' has 9 characters, and the size test keeps the substr position from
            // wrapping on shorter types. 'lu_table_template' has 17, so the part from position 8
            // is compared and matches; a type that is just '_template' does not count.
            if (t.size() > 9 && t.substr(t.size() - 9) == "_template")
                c.templates = 1;
            total.cells += c.cells;
            // A pin, bus or bundle directly under the library is added to the total alone, so
            // those fields of c keep to what lies below g.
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
    if (per_cell && format != Format::Json)
        return kExitOk;

    // One list drives all three formats, so the CSV header and its row stay in the same order. The
    // names serve as JSON keys and CSV columns as they stand; only the text form changes '_' to a
    // space.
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
            // Labels fill 13 columns, as in the lines above: 'timing arcs' has 11 characters and
            // gets 2 spaces. A key longer than 13 would make the unsigned subtraction wrap to a
            // huge count.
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
        out.append("}\n");
    } else {
        out.append("file,size,read_seconds");
        for (const auto &c : counts)
            out.append(",").append(c.first);
        out.append("\n");
        csv_field(out, ops[0]);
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
