/* The shape of a delay or transition table within one corner (spikes,
 * negative entries, entries that fall as the load or the input transition
 * grows) and the order of one table against the same table of another
 * corner. Pure arithmetic on a table's axes and entries: no library call. */
#ifndef DRAVIK_CLI_KIT_TABLES_H
#define DRAVIK_CLI_KIT_TABLES_H

#include <cstdint>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"
#include "kit_rules.h"

namespace cli::kit {

/* A table's axes and entries. */
struct Grid {
    std::vector<int32_t> sizes;            /* breakpoints per axis; empty for a scalar table */
    std::vector<std::vector<double>> axes; /* the breakpoints of each axis */
    std::vector<double> entries;           /* row-major, the last axis fastest */
};

/* Fills grid (keeping its buffers) with a record of dravik_get_values_data
 * that the caller has found clean: its axes and as many entries as the
 * axes give. */
void grid_of(const dravik_value_data &data, Grid &grid);

/* Whether the grid holds as many entries as its axes give, each axis as
 * many breakpoints as its size. */
bool well_formed(const Grid &grid);

/* "[3,0]": the indexes of entry e (0 for the first breakpoint). */
std::string index_text(const Grid &grid, size_t e);

/* A number the judging computed (an interpolation, a line's value), to
 * five significant digits. */
std::string computed(double v);

/* One thing wrong with a table: its rule and its text, which does not
 * name the table. */
struct Finding {
    const char *rule;
    std::string text;
};

struct Judging {
    double tolerance = 0.01; /* relative: a fall smaller than this part of the value is none */
    double spike = 2.0;      /* an entry this many times off the line through its neighbours */
};

/* Judges a delay or transition table (roles: what each axis measures).
 * First the spikes: an entry that lies outside the range of its two
 * neighbours along an axis and is more than judging.spike times above or
 * below the straight line through them at its breakpoint; each spike is
 * then set to NaN in grid, so that neither the other rules here nor the
 * order across corners judge it again. Then the negative entries, and the
 * steps between neighbours along a load axis (kit-table-falls) and along
 * an input-transition axis (kit-table-falls-transition) where the entry
 * falls by more than the tolerance. At most one finding per rule; none for
 * a grid that is not well formed. */
std::vector<Finding> judge(Grid &grid, const std::vector<AxisRole> &roles, const Judging &judging);

/* How the entries of a faster corner stand against those of a slower one. */
struct OrderGap {
    long compared = 0;     /* entries compared */
    long above = 0;        /* of them, faster ones above the slower beyond the tolerance */
    size_t worst = 0;      /* the entry of the slower grid with the largest excess */
    double slow = 0, fast = 0; /* the two values there */
    bool interpolated = false; /* the axes differ: fast was interpolated at slow's breakpoints */
};

/* Compares fast with slow entry by entry within the relative tolerance
 * (NaN entries left out). When their axes differ, fast is interpolated
 * multilinearly at each breakpoint of slow that lies within fast's axes.
 * False, with gap untouched, when they cannot be compared: different
 * numbers of axes, a grid that is not well formed, or an axis of fast
 * that does not rise where interpolation needs it. */
bool compare_order(const Grid &slow, const Grid &fast, double tolerance, OrderGap &gap);

} // namespace cli::kit

#endif
