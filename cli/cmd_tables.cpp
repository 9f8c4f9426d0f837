/* dravik tables: every table group under a cell and pin selection, with
 * its place (cell, pin, the arc's related pin and timing type, table type,
 * template), whether it read cleanly, and its axes and entries as numbers.
 * Output is written as it is made, so a table of any size costs little
 * memory. */
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "tree.h"

namespace cli {

namespace {

const char kHelp[] =
    "usage: dravik tables [OPTIONS] FILE\n"
    "\n"
    "Prints every table group of the library (a group with a 'values'\n"
    "attribute: delay, transition, constraint and power tables, output-current\n"
    "vectors, ...) with its path, the cell, the pin, the related pin and timing\n"
    "type of its arc, the table type and template, then its axes and entries\n"
    "as numbers (axes the table does not state are taken from its template).\n"
    "\n"
    "A table that does not read cleanly (a missing template, an axis that is no\n"
    "list of numbers, a row of values whose length is not that of the last axis,\n"
    "too few or too many numbers, values that are not strings) is marked invalid\n"
    "with its problem, and its numbers are given as read, in one list, never\n"
    "shaped into rows; each one is also named on standard error with its place.\n"
    "\n"
    "Options:\n"
    "  --cell PATTERN          only tables of the cells whose name matches\n"
    "  --pin PATTERN           only tables under a pin, bus or bundle whose name\n"
    "                          matches (PATTERN with the wildcards * and ?)\n"
    "  --valid-only            leave out the tables that do not read cleanly (they\n"
    "                          are still named on standard error)\n"
    "  --format text|json|csv  json: one object per table {\"kind\":\"table\",\"path\",\n"
    "                          \"file\",\"line\",\"cell\",\"pin\",\"related_pin\",\n"
    "                          \"timing_type\",\"when\",\"table\",\"template\",\"valid\",\n"
    "                          \"problem\",\"index\":[[...],...],\"values\"} (values nested\n"
    "                          by axis; as read, in one list, for an invalid table),\n"
    "                          then {\"kind\":\"summary\",...}; csv: one row per entry\n"
    "                          with the breakpoints index_1 ... index_7, the value and\n"
    "                          the columns valid and problem (an invalid table: one\n"
    "                          row per number read, without breakpoints)\n"
    "\n"
    "Exit status: 0 tables were found and all read cleanly (with --valid-only: a\n"
    "clean table was printed); 1 a table does not read cleanly, or none is under\n"
    "the selection; 2 the file cannot be read or has a syntax error, or bad\n"
    "usage.\n";

/* Where the walk is: the enclosing cell, pin and arc. */
struct Place {
    // Each field holds what the nearest enclosing group gave for it, and is empty until one does.
    std::string cell, pin, related_pin, timing_type, when;
};

struct Walk {
    Format format;
    const std::string *cell_pattern; /* null: every cell */
    const std::string *pin_pattern;  /* null: every table */
    bool valid_only;
    QuerySession *session;
    ChunkedOutput *out;
    std::vector<Group> stack; /* the groups from the library down */
    long tables = 0;          /* tables printed */
    long invalid = 0;         /* tables that did not read cleanly */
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

/* A table's record with what the walk prints of it. */
struct Table {
    dravik_value_data *data;
    dravik_table_status status;
    bool valid;
    /* The entries given: all of them for a clean table; for an invalid one
     * the numbers read that the record holds, in order. */
    size_t entries;
};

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

/* Appends the entries of axis level dim onwards from entries[at] as nested
 * JSON arrays. */
void json_entries(ChunkedOutput &out, const dravik_value_data *d, int dim, size_t &at)
{
    if (dim == d->dim_count) {
        json_number(out.text(), d->entries[at]);
        at++;
        out.piece_done();
        return;
    }
    out.text().push_back('[');
    for (int32_t k = 0; k < d->dim_sizes[dim]; k++) {
        if (k)
            out.text().push_back(',');
        json_entries(out, d, dim + 1, at);
    }
    out.text().push_back(']');
}

void print_text(Walk &w, const Table &t, const std::string &path, std::string_view file, int line)
{
    const dravik_value_data *d = t.data;
    std::string &out = w.out->text();
    out.append(path).append("  (").append(file).append(":").append(std::to_string(line));
    out.append(")\n");
    if (!t.valid)
        out.append("  invalid: ").append(t.status.text).push_back('\n');
    for (int k = 0; k < d->dim_count; k++) {
        out.append("  index_").append(std::to_string(k + 1)).append(":");
        for (int32_t j = 0; j < d->dim_sizes[k]; j++)
            append_number(out.append(j ? ", " : " "), d->index_values[k][j]);
        out.push_back('\n');
    }
    if (t.entries == 0) {
        out.append("  values: none\n");
        return;
    }
    /* A clean table comes in rows of its last axis; an invalid one as the
     * numbers were read, in one list. */
    size_t row = t.valid && d->dim_count > 0 && d->dim_sizes[d->dim_count - 1] > 0
                     ? (size_t)d->dim_sizes[d->dim_count - 1]
                     : t.entries;
    out.append(t.valid ? "  values:" : "  values as read:");
    for (size_t e = 0; e < t.entries; e++) {
        if (e > 0 && e % row == 0)
            out.append("\n         ");
        append_number(w.out->text().append(e % row ? ", " : " "), d->entries[e]);
        w.out->piece_done();
    }
    w.out->text().push_back('\n');
}

void print_json(Walk &w, const Table &t, const std::string &path, std::string_view file, int line,
                const Place &place, const std::string &table_type, const std::string &tmpl)
{
    const dravik_value_data *d = t.data;
    std::string &out = w.out->text();
    out.append("{\"kind\":\"table\",\"path\":");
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
    out.append(",\"valid\":").append(t.valid ? "true" : "false").append(",\"problem\":");
    if (t.valid)
        out.append("null");
    else
        json_string(out, t.status.text);
    out.append(",\"index\":[");
    for (int k = 0; k < d->dim_count; k++) {
        out.append(k ? ",[" : "[");
        for (int32_t j = 0; j < d->dim_sizes[k]; j++)
            json_number(out.append(j ? "," : ""), d->index_values[k][j]);
        out.push_back(']');
    }
    out.append("],\"values\":");
    w.out->piece_done();
    if (!t.valid) {
        w.out->text().push_back('[');
        for (size_t e = 0; e < t.entries; e++) {
            json_number(w.out->text().append(e ? "," : ""), d->entries[e]);
            w.out->piece_done();
        }
        w.out->text().push_back(']');
    } else if (t.entries == 0) {
        w.out->text().append(d->dim_count == 0 ? "null" : "[]");
    } else {
        size_t at = 0;
        json_entries(*w.out, d, 0, at);
    }
    w.out->text().append("}\n");
}

void print_csv(Walk &w, const Table &t, std::string_view file, int line, const Place &place,
               const std::string &table_type, const std::string &tmpl)
{
    const dravik_value_data *d = t.data;
    std::string head;
    csv_field(head, file);
    head.append(",").append(std::to_string(line));
    const std::string *columns[] = {&place.cell, &place.pin,  &place.related_pin, &place.timing_type,
                                    &place.when, &table_type, &tmpl};
    for (const std::string *f : columns) {
        head.push_back(',');
        csv_field(head, *f);
    }
    std::string tail = t.valid ? ",true," : ",false,";
    if (!t.valid)
        csv_field(tail, t.status.text);
    tail.push_back('\n');
    std::vector<int32_t> at((size_t)d->dim_count, 0);
    for (size_t e = 0; e < t.entries; e++) {
        std::string &out = w.out->text();
        out.append(head);
        for (int k = 0; k < 7; k++) {
            out.push_back(',');
            if (t.valid && k < d->dim_count)
                append_number(out, d->index_values[k][at[(size_t)k]]);
        }
        out.push_back(',');
        append_number(out, d->entries[e]);
        out.append(tail);
        w.out->piece_done();
        for (int k = d->dim_count - 1; t.valid && k >= 0; k--) { /* last axis fastest */
            if (++at[(size_t)k] < d->dim_sizes[k])
                break;
            at[(size_t)k] = 0;
        }
    }
    if (t.entries == 0 && !t.valid) { /* the problem is still given a row */
        std::string &out = w.out->text();
        out.append(head).append(",,,,,,,,").append(tail);
    }
}

/* A print sink that drops what it gets: the problems of a table are told
 * once, from its status. */
void drop_printed(int, const char *, void *) {}

/* Prints the table group table at place in the walk's format and names it
 * on standard error when it does not read cleanly. */
void print_table(Walk &w, Group table, const Place &place)
{
    std::string_view file = file_of(table);
    int line = line_of(table);
    dravik_print_sink previous = dravik_set_print_sink(drop_printed, nullptr);
    Table t{dravik_get_values_data(table), {}, false, 0};
    dravik_set_print_sink(previous, nullptr);
    if (!t.data) {
        std::fprintf(stderr, "dravik tables: out of memory\n");
        return;
    }
    t.valid = dravik_get_values_status(t.data, &t.status) == 1;
    t.entries = t.valid ? entry_count(t.data) : (size_t)t.status.kept;
    std::string path = path_of(w.stack);
    if (!t.valid) {
        w.invalid++;
        Report r;
        r.file = std::string(file);
        r.line = line;
        r.rule = "table-invalid";
        r.severity = Severity::Error;
        r.counted = true; /* it makes the command exit 1 */
        r.path = path;
        r.text = "invalid table " + path + ": " + t.status.text;
        w.session->reports().add(std::move(r));
        w.session->flush_reports();
    }
    if (t.valid || !w.valid_only) {
        w.tables++;
        std::string table_type(group_type(table));
        std::string tmpl = first_name(table);
        switch (w.format) {
        case Format::Text: print_text(w, t, path, file, line); break;
        case Format::Json: print_json(w, t, path, file, line, place, table_type, tmpl); break;
        case Format::Csv: print_csv(w, t, file, line, place, table_type, tmpl); break;
        }
        w.out->piece_done();
    }
    dravik_destroy_value_data(t.data);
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
    ChunkedOutput out(stdout);
    Walk w{format,
           inv.args.last("cell"),
           inv.args.last("pin"),
           inv.args.has("valid-only"),
           &session,
           &out,
           {},
           0,
           0};
    if (format == Format::Csv)
        out.text().append("file,line,cell,pin,related_pin,timing_type,when,table,template,index_1,"
                          "index_2,index_3,index_4,index_5,index_6,index_7,value,valid,problem\n");
    for (Group lib : read.groups) {
        w.stack.assign(1, lib);
        walk(w, lib, Place(), false);
    }
    const long shown = w.tables;
    int status = shown == 0 ? kExitFound : w.invalid > 0 && !w.valid_only ? kExitFound : kExitOk;
    if (format == Format::Json) {
        std::string &s = out.text();
        s.append("{\"kind\":\"summary\",\"command\":\"tables\",\"file\":");
        json_string(s, ops[0]);
        s.append(",\"tables\":").append(std::to_string(shown));
        s.append(",\"invalid\":").append(std::to_string(w.invalid));
        s.append(",\"exit\":").append(std::to_string(status)).append("}\n");
    }
    out.flush();
    if (shown == 0)
        std::fprintf(stderr, "dravik tables: no %stable group in %s%s\n",
                     w.valid_only && w.invalid ? "clean " : "", ops[0].c_str(),
                     w.cell_pattern || w.pin_pattern ? " under the selection" : "");
    return status;
}

} // namespace

const Command tables_command = {
    "tables",
    "print the table groups with their place, validity, axes and entries as numbers",
    kHelp,
    {{"cell", 0, "PATTERN"},
     {"pin", 0, "PATTERN"},
     {"valid-only", 0, nullptr},
     {"format", 0, "FORMAT"}},
    run,
};

} // namespace cli
