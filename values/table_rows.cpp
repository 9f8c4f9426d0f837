/* Tables in batches: the axes, entries and validity of many table groups
 * in one call, for callers that pay per call (the Python package). Each
 * table is what dravik_get_values_data gives for it, laid out in the
 * caller's arrays instead of a record of its own. */
#include <cstring>

#include "ko4dr_dravik.h"
#include "value_data.h"

namespace {

/* The row of one record, numbers not yet placed (numbers_at -1). */
dravik_table_row row_of(const dravik_value_data *d)
{
    dravik_table_row row;
    std::memset(&row, 0, sizeof row);
    const dravik_table_status &status = dravik::value_data_status(d);
    row.problem = status.problem;
    row.dim_count = d->dim_count;
    int64_t breakpoints = 0, product = 1;
    for (int32_t k = 0; k < d->dim_count && k < 7; k++) {
        row.dim_sizes[k] = d->dim_sizes[k];
        breakpoints += d->dim_sizes[k];
        product *= d->dim_sizes[k];
    }
    row.entry_count = status.problem == DRAVIK_TABLE_CLEAN ? (d->entries ? product : 0)
                                                           : (d->entries ? status.kept : 0);
    row.number_count = breakpoints + row.entry_count;
    row.numbers_at = -1;
    row.template_group = dravik::value_data_template(d);
    return row;
}

/* Copies the axes and entries of d to out (room for row.number_count). */
void copy_numbers(const dravik_value_data *d, const dravik_table_row &row, double *out)
{
    for (int32_t k = 0; k < row.dim_count; k++) {
        if (row.dim_sizes[k] > 0 && d->index_values[k])
            std::memcpy(out, d->index_values[k], sizeof(double) * (size_t)row.dim_sizes[k]);
        out += row.dim_sizes[k];
    }
    if (row.entry_count > 0)
        std::memcpy(out, d->entries, sizeof(double) * (size_t)row.entry_count);
}

} // namespace

/* Fills rows (and numbers) for the count tables in order, stopping before
 * the first table whose numbers do not fit in what is left of capacity.
 * Returns how many tables were filled, and the doubles written in *used;
 * rows[returned] (when fewer than count) gives the next table's sizes and
 * number_count with numbers_at -1, so that the caller can make room.
 * -1 for bad arguments. Not recorded in trace mode. */
extern "C" int64_t dravik_table_rows(const ko4drGroupIdT *tables, int64_t count,
                                     dravik_table_row *rows, double *numbers, int64_t capacity,
                                     int64_t *used)
{
    if (count < 0 || capacity < 0 || (count > 0 && (!tables || !rows)) ||
        (capacity > 0 && !numbers))
        return -1;
    int64_t at = 0, filled = 0;
    for (; filled < count; filled++) {
        dravik_value_data *d = dravik_get_values_data(tables[filled]);
        if (!d) {
            std::memset(&rows[filled], 0, sizeof rows[filled]);
            rows[filled].numbers_at = -1;
            rows[filled].number_count = -1;
            break;
        }
        dravik_table_row row = row_of(d);
        bool fits = row.number_count <= capacity - at;
        if (fits) {
            copy_numbers(d, row, numbers + at);
            row.numbers_at = at;
            at += row.number_count;
        }
        rows[filled] = row;
        dravik_destroy_value_data(d);
        if (!fits)
            break;
    }
    if (used)
        *used = at;
    return filled;
}
