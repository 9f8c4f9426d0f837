/* The summary of one corner of a kit: what a worker process reads out of
 * its library and hands back to the parent, as lines of tab-separated
 * fields. It names the groups matched across corners (cells, pins, arcs,
 * tables) with the properties compared, carries the reports the worker
 * made itself (the shape of each delay and transition table, tables that
 * do not read cleanly, the reader's errors) and, for a corner whose order
 * is checked, the axes and entries of its delay and transition tables.
 *
 * Records, by their first field:
 *   C  library  nom_process  nom_voltage  nom_temperature  conditions
 *   G  depth  kind(c|p|a)  key  label  line  [hash]
 *                                               a cell, pin or arc; depth 1 is a cell,
 *                                               with the hash of the records below it
 *   T  depth  key  label  line  shape           a table ("" shape: it did not read)
 *   F  name  value  line                        a property of the last group
 *   R  rule  severity(0-2)  counted(0|1)  file  line  path  text
 *                                               a report about the last group
 *   M  text                                     a continuation of the last report
 *   V  dims  size...  breakpoints...  entries...  the last table's grid
 *   E  read|failed  reason                      the end
 * A group's key tells it apart from its siblings: its label, the group
 * type for a table, "#2" added to the second of equal keys; its label is
 * its step in a path when that is not its key ("" otherwise). A table's
 * shape is its axis sizes and template variables, "7x7 var1,var2".
 * Below a cell, the lines of G, T and F records are told from the cell's
 * line, so that a cell written alike in two corners gives the same
 * records (R records give their lines as they are). Records before the
 * first G are about the library. */
#ifndef DRAVIK_CLI_KIT_SUMMARY_H
#define DRAVIK_CLI_KIT_SUMMARY_H

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kit_tables.h"
#include "reports.h"

namespace cli::kit {

/* What the worker judges and hands back. Delay and transition tables
 * are read as numbers (dravik_get_values_data); the other tables only by
 * their axes. */
struct Checks {
    Judging judging;
    bool values = false; /* hand back the grids of delay and transition tables (V) */
};

/* Reads path into the open store and returns its summary, the reader's
 * reports going through reports. A corner that cannot be read gives the
 * reader's counted reports and "E failed" with the reason; ok is then
 * false. */
std::string summarize(const std::string &path, const Checks &checks, Collector &reports, bool &ok);

/* Appends one record of fields to out: tab-separated, with backslash,
 * tab, carriage return and newline escaped, and a newline. */
void append_record(std::string &out, std::initializer_list<std::string_view> fields);

/* Splits one record (without its newline) into its fields: views into
 * line, or, for a field that holds an escape, into a string of scratch
 * holding it unescaped (valid until the next call with that scratch). */
void split_record(std::string_view line, std::vector<std::string_view> &fields,
                  std::deque<std::string> &scratch);

} // namespace cli::kit

#endif
