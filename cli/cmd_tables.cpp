/* dravik tables: every table group under a cell and pin selection, with
 * its place (cell, pin, the arc's related pin and timing type, table type,
 * template) and its axes and entries as numbers. */
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "tree.h"

namespace cli {

namespace {

// Finds the groups that hold a 'values' attribute and prints each with its surroundings, its axes
// and its entries. run starts walk once per top-level group; walk goes down depth first, copies a
// Place at each level so that what a group states holds only for itself and below, and keeps the
// open groups in the stack of the Walk. print_table extracts the numbers, has problems reported,
// and builds the output in one shared buffer. The count of tables, not of printed rows, decides
// the exit status.
const char kHelp[] =
    "usage: dravik tables [OPTIONS] FILE\n"
    "\n"
    "Prints every table group of the library (a group with a 'values'\n"
    "attribute: delay, transition, constraint and power tables, output-current\n"
    "vectors, ...) with its path, the cell, the pin, the related pin and timing\n"
    "type of its arc, the table type and template, then its axes and entries\n"
    "as numbers (axes the table does not state are taken from its template).\n"
    "\n"
    "Options:\n"
    "  --cell PATTERN          only tables of the cells whose name matches\n"
    "  --pin PATTERN           only tables under a pin, bus or bundle whose name\n"
    "                          matches (PATTERN with the wildcards * and ?)\n"
    "  --format text|json|csv  json: one object per table {\"path\",\"file\",\"line\",\n"
    "                          \"cell\",\"pin\",\"related_pin\",\"timing_type\",\"when\",\n"
    "                          \"table\",\"template\",\"index\":[[...],...],\"values\"}\n"
    "                          (values nested by axis); csv: one row per entry with\n"
    "                          the breakpoints index_1 ... index_7 and the value\n"
    "Problems of a table (a missing template, a wrong count of values) are\n"
    "reported on standard error with its place.\n"
    "\n"
    "Exit status: 0 a table was found; 1 none under the selection; 2 the file\n"
    "cannot be read or has a syntax error, or bad usage.\n";

/* Where the walk is: the enclosing cell, pin and arc. */
struct Place {
    // Each field holds what the nearest enclosing group gave for it, and is empty until one does.
    std::string cell, pin, related_pin, timing_type, when;
};

struct Walk {
    Format format;
    const std::string *cell_pattern; /* null: every cell */
    const std::string *pin_pattern;  /* null: every table */
    // Borrowed from the session, which run declares before its Walk and which therefore outlives
    // it.
    Collector *reports;
    // stack[0] is the top-level group, so a size of 1 means that walk is looking at its direct
    // children; the cell tests rely on this.
    std::vector<Group> stack; /* the groups from the library down */
    long tables = 0;
    std::string out;
};

/* Whether groups of type t are pins for the --pin selection. */
bool is_pin_type(std::string_view t) { return t == "pin" || t == "bus" || t == "bundle"; }

/* The first name of g, or "". */
std::string first_name(Group g)
{
    std::vector<std::string_view> names = group_names(g);
    return names.empty() ? std::string() : std::string(names[0]);
}

/* The labels of the groups of stack below the library, joined with "/". */
std::string path_of(const std::vector<Group> &stack)
{
    std::string path;
    for (size_t i = 1; i < stack.size(); i++) /* below the library */
        path.append(i > 1 ? "/" : "").append(group_label(stack[i]));
    return path;
}

/* Appends the entries of axis level dim onwards from entries[at] as nested
 * JSON arrays. */
void json_entries(std::string &out, const dravik_value_data *d, int dim, size_t &at)
{
    // at counts through the flat entries while the recursion opens one bracket per axis, the last
    // axis running fastest: sizes 2 and 3 give [[e0,e1,e2],[e3,e4,e5]]. With no axes the first
    // call writes one bare number.
    if (dim == d->dim_count) {
        json_number(out, d->entries ? d->entries[at] : 0.0);
        at++;
        return;
    }
    out.push_back('[');
    for (int32_t k = 0; k < d->dim_sizes[dim]; k++) {
        if (k)
            out.push_back(',');
        json_entries(out, d, dim + 1, at);
    }
    out.push_back(']');
}

/* The number of entries of d (0 when it holds none). */
size_t entry_count(const dravik_value_data *d)
{
    // Starting at 1 gives a table without axes one entry, its scalar, when entries is set. Sizes 2
    // and 3 give 6; a size of zero or less makes the product 0 instead of converting to a huge
    // unsigned number.
    size_t n = 1;
    for (int k = 0; k < d->dim_count; k++)
        n *= (size_t)(d->dim_sizes[k] > 0 ? d->dim_sizes[k] : 0);
    return d->entries ? n : 0;
}

/* Prints the table group table, at place, in the walk's format;
 * extraction problems are reported with the group's file and line. */
void print_table(Walk &w, Group table, const Place &place)
{
    std::string_view file = file_of(table);
    int line = line_of(table);
    // The context has to be set before the extraction and the reports flushed right after it, so
    // that problems raised in between are printed with this table's file and line.
    w.reports->set_context(file, line);
    dravik_value_data *d = dravik_get_values_data(table);
    w.reports->flush();
    if (!d) {
        std::fprintf(stderr, "dravik tables: out of memory\n");
        return;
    }
    // A table without entries is counted too and so still leads to kExitOk; one that failed for
    // lack of memory is not.
    w.tables++;
    std::string table_type(group_type(table));
    std::string tmpl = first_name(table);
    std::string path = path_of(w.stack);
    std::string &out = w.out;
    out.clear();
    if (w.format == Format::Text) {
        out.append(path).append("  (").append(file).append(":").append(std::to_string(line));
        out.append(")\n");
        for (int k = 0; k < d->dim_count; k++) {
            out.append("  index_").append(std::to_string(k + 1)).append(":");
            for (int32_t j = 0; j < d->dim_sizes[k]; j++)
                append_number(out.append(j ? ", " : " "), d->index_values[k][j]);
            out.push_back('\n');
        }
        size_t n = entry_count(d);
        // A text line holds one run along the last axis: sizes 2 and 3 give row 3, so lines start
        // at e = 0 and e = 3. The fallback of 1 serves tables without axes and keeps e % row from
        // dividing by zero.
        size_t row = d->dim_count > 0 && d->dim_sizes[d->dim_count - 1] > 0
                         ? (size_t)d->dim_sizes[d->dim_count - 1]
                         : 1;
        for (size_t e = 0; e < n; e++) {
            if (e % row == 0)
                out.append(e == 0 ? "  values:" : "\n         ");
            append_number(out.append(e % row ? ", " : " "), d->entries[e]);
        }
        out.append(n ? "\n" : "  values: none\n");
    } else if (w.format == Format::Json) {
        out.append("{\"path\":");
        json_string(out, path);
        out.append(",\"file\":");
        json_string(out, file);
        out.append(",\"line\":").append(std::to_string(line));
        const std::pair<const char *, const std::string *> fields[] = {
            {"cell", &place.cell},
            {"pin", &place.pin},
            {"related_pin", &place.related_pin},
            {"timing_type", &place.timing_type},
            {"when", &place.when},
            {"table", &table_type},
            {"template", &tmpl},
        };
        for (const auto &f : fields) {
            out.append(",\"").append(f.first).append("\":");
            json_string(out, *f.second);
        }
        out.append(",\"index\":[");
        for (int k = 0; k < d->dim_count; k++) {
            out.append(k ? ",[" : "[");
            for (int32_t j = 0; j < d->dim_sizes[k]; j++)
                json_number(out.append(j ? "," : ""), d->index_values[k][j]);
            out.push_back(']');
        }
        out.append("],\"values\":");
        size_t at = 0;
        // Without entries a table with no axes gives null and one with axes gives [], so
        // json_entries runs only when there are entries to read.
        if (entry_count(d) == 0 && d->dim_count == 0)
            out.append("null");
        else if (entry_count(d) == 0)
            out.append("[]");
        else
            json_entries(out, d, 0, at);
        out.append("}\n");
    } else {
        // The columns up to the template are the same for each entry of the table, so they are
        // built once and repeated.
        std::string head;
        csv_field(head, file);
        head.append(",").append(std::to_string(line));
        const std::string *columns[] = {
            &place.cell, &place.pin, &place.related_pin, &place.timing_type, &place.when,
            &table_type, &tmpl};
        for (const std::string *f : columns) {
            head.push_back(',');
            csv_field(head, *f);
        }
        size_t n = entry_count(d);
        std::vector<int32_t> at((size_t)d->dim_count, 0);
        for (size_t e = 0; e < n; e++) {
            out.append(head);
            // Seven index columns are written however few axes there are, the unused ones empty,
            // so that the value stays in column 17, under the header that run prints.
            for (int k = 0; k < 7; k++) {
                out.push_back(',');
                if (k < d->dim_count)
                    append_number(out, d->index_values[k][at[(size_t)k]]);
            }
            out.push_back(',');
            append_number(out, d->entries[e]);
            out.push_back('\n');
            // Works like an odometer: with sizes 2 and 3, after (0,2) the last position reaches 3,
            // goes back to 0 and carries into the first, giving (1,0). This must follow the order
            // of entries, since e simply counts up.
            for (int k = d->dim_count - 1; k >= 0; k--) { /* the next position, last axis fastest */
                if (++at[(size_t)k] < d->dim_sizes[k])
                    break;
                at[(size_t)k] = 0;
            }
        }
    }
    dravik_destroy_value_data(d);
    put(stdout, out);
}

/* Prints the tables below g that the selection takes; place and in_pin
 * tell where g is. */
void walk(Walk &w, Group g, Place place, bool in_pin)
{
    ko4drErrorT err;
    for (Group c : sub_groups(g)) {
        std::string_view type = group_type(c);
        Place p = place;
        bool pin_here = in_pin;
        if (type == "cell") {
            if (w.stack.size() != 1) /* only the library's cells */
                continue;
            p.cell = first_name(c);
            if (w.cell_pattern && !names_match(c, *w.cell_pattern))
                continue;
        } else if (w.stack.size() == 1 && w.cell_pattern) {
            continue; /* a cell selection leaves out what is outside cells */
        }
        if (is_pin_type(type)) {
            p.pin = first_name(c);
            // pin_here is raised here but not lowered, so a match lasts for the whole subtree:
            // when a bus matches --pin, the tables of the pins inside it are taken too, while the
            // pin field names the inner pin.
            if (w.pin_pattern && names_match(c, *w.pin_pattern))
                pin_here = true;
        }
        // A table usually sits below the timing group that states these attributes, so p carries
        // their values down. A group that lacks one leaves the inherited value in place.
        if (const char *v = string_attr(c, "related_pin"))
            p.related_pin = v;
        if (const char *v = string_attr(c, "timing_type"))
            p.timing_type = v;
        if (const char *v = string_attr(c, "when"))
            p.when = v;
        // c goes on the stack before the print because path_of must include the table itself; the
        // pop after the recursion restores the stack for the next sibling.
        w.stack.push_back(c);
        if (!ko4drObjectIsNull(ko4drGroupFindAttrByName(c, "values", &err), &err) &&
            (!w.pin_pattern || pin_here))
            print_table(w, c, p);
        // The descent goes on even where nothing was printed, since a bus that does not match
        // --pin may hold a pin that does.
        walk(w, c, p, pin_here);
        w.stack.pop_back();
    }
}

/* dravik tables: reads FILE and walks each library. */
int run(const Invocation &inv)
{
    Format format;
    if (!format_option(inv, {Format::Text, Format::Json, Format::Csv}, format))
        return kExitFailed;
    const std::vector<std::string> &ops = inv.args.operands;
    if (ops.size() != 1)
        return usage_error(inv.command, ops.empty() ? "no FILE given" : "more than one FILE given",
                           "usage: dravik tables [--cell PATTERN] [--pin PATTERN] FILE");
    QuerySession session(inv);
    ReadResult read;
    if (!session.ok() || !session.read(ops[0], read))
        return kExitFailed;
    Walk w{format, inv.args.last("cell"), inv.args.last("pin"), &session.reports(), {}, 0, {}};
    if (format == Format::Csv)
        put(stdout, "file,line,cell,pin,related_pin,timing_type,when,table,template,index_1,"
                    "index_2,index_3,index_4,index_5,index_6,index_7,value\n");
    for (Group lib : read.groups) {
        // Each top-level group starts with a fresh stack and an empty Place. The group itself is
        // not tested for 'values', only what lies below it.
        w.stack.assign(1, lib);
        walk(w, lib, Place(), false);
    }
    if (w.tables == 0)
        std::fprintf(stderr, "dravik tables: no table group in %s%s\n", ops[0].c_str(),
                     w.cell_pattern || w.pin_pattern ? " under the selection" : "");
    return w.tables > 0 ? kExitOk : kExitFound;
}

} // namespace

const Command tables_command = {
    "tables", "print the table groups with their place, axes and entries as numbers",
    kHelp,    {{"cell", 0, "PATTERN"}, {"pin", 0, "PATTERN"}, {"format", 0, "FORMAT"}},
    run,
};

} // namespace cli
