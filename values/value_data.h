/* Building blocks of dravik_value_data records shared by the table
 * extraction (value_data.cpp) and the output-current vector rules
 * (vector_checks.cpp): allocating the parts of a record, filling an axis
 * from a number list, and walking a values attribute. Internal to the
 * library. */
#ifndef DRAVIK_VALUES_VALUE_DATA_H
#define DRAVIK_VALUES_VALUE_DATA_H

#include <cstdint>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "dravik_alloc.h"
#include "ko4dr_dravik.h"
#include "lookups.h"
#include "numbers.h"

namespace dravik {

/* The most axes a table has (index_1 to index_7). */
constexpr int32_t kMaxAxes = 7;

/* The attribute names of the axes, index_1 first. */
inline constexpr const char *kIndexNames[kMaxAxes] = {"index_1", "index_2", "index_3", "index_4",
                                                      "index_5", "index_6", "index_7"};

/* Which template types the tables of some group types name, tried in
 * order; the rows of the extraction's template lookup. */
struct TemplateRow {
    std::array<const char *, 3> templates; /* unused slots are null */
    std::vector<const char *> tables;
};
std::span<const TemplateRow> template_rows();

/* The slot of values in what table_attrs finds, after index_1 ... index_7. */
constexpr int32_t kValuesSlot = kMaxAxes;

/* The attributes index_1 ... index_7 (slots 0 to 6) and values (slot
 * kValuesSlot) of group, each as ko4drGroupFindAttrByName gives it; the
 * null handle for a name the group lacks. One pass over the group's
 * attributes learns which names it holds, so that only those are looked
 * up by name. */
void table_attrs(ko4drGroupIdT group, ko4drAttrIdT found[kMaxAxes + 1]);

/* The record of table group as dravik_get_values_data builds it, given
 * the group's containing library when the caller knows it already (null:
 * it is looked up). */
dravik_value_data *value_data_of(ko4drGroupIdT group, const ko4drGroupIdT *library);

/* Whether value_data_of(group, &library) takes exactly axes axes, all of
 * them the group's own, and prints nothing, for a group whose own index_1
 * to index_<axes> (and no further one) are complex attributes with a
 * non-empty number list as first value and whose values attribute reads
 * as exactly the expected count of numbers: it names a template that is
 * found and that holds no further index attribute. Its record's axes are
 * then those the group's own attributes give. */
bool value_data_reads_own_axes(ko4drGroupIdT group, ko4drGroupIdT library, int32_t axes);

/* A new record with every field zero, or null after the allocator's
 * message. */
dravik_value_data *value_data_new();

/* Gives an axis-less record count axes of size 0 without arrays
 * (dim_sizes and index_values zeroed). Returns false, leaving the record
 * without axes, when the allocation fails. count 0 allocates nothing. */
bool value_data_set_axes(dravik_value_data *data, int32_t count);

/* Makes an axis-less record scalar: one axis of size 1 whose breakpoint
 * is 0.0. Returns false, leaving the record without axes, when an
 * allocation fails. */
bool value_data_set_scalar(dravik_value_data *data);

/* Allocates the entries, all 0.0, for the product of the axis sizes (1
 * when there are no axes; no array when the product is 0) and returns
 * that product. When the product cannot be held, prints a line on
 * standard error, drops the axes, leaves the record with no axes and one
 * entry 0.0, and returns -1; -1 also when an allocation fails (entries
 * may then be null). */
int64_t value_data_alloc_entries(dravik_value_data *data);

/* How many entries the record holds: 0 without an entries array, else
 * the product of the axis sizes (1 when there are no axes). */
int64_t value_data_entry_count(const dravik_value_data *data);

/* Fills axis k (from 0) of data from the number list text: calls
 * each(value, start) for every number in order, and when there is at
 * least one, gives the axis that size and an array of the numbers. No
 * number leaves the axis empty. Returns the count of numbers; an
 * allocation failure leaves the axis empty (count still returned). Each
 * number is converted once unless the list is longer than a small local
 * buffer. */
template <typename Each>
int32_t value_data_fill_axis(dravik_value_data *data, int32_t k, const char *text, Each each)
{
    constexpr int32_t kLocal = 32; /* numbers kept while counting */
    double local[kLocal];
    int32_t count = 0;
    read_number_list(text, [&](double v, const char *start) {
        each(v, start);
        if (count < kLocal)
            local[count] = v;
        count++;
    });
    if (count == 0)
        return 0;
    double *axis = static_cast<double *>(my_calloc((int32_t)sizeof(double), count));
    if (!axis)
        return count;
    if (count <= kLocal) {
        std::memcpy(axis, local, sizeof(double) * (size_t)count);
    } else {
        int32_t i = 0; /* a longer list is converted again */
        read_number_list(text, [&](double v, const char *) {
            if (i < count)
                axis[i] = v;
            i++;
        });
    }
    data->index_values[k] = axis;
    data->dim_sizes[k] = count;
    return count;
}

/* Why walking a values attribute stopped early. */
enum class ValuesProblem {
    kNoValues,    /* the first delivery already ended the values */
    kNotString,   /* a value that is not a string; walking stopped */
    kEmptyString, /* an empty string; walking stopped */
};

/* Walks the values of the complex attribute values in order: each
 * non-empty string's numbers are stored one after another into entries
 * (at most expected of them, the rest counted only), and each(value,
 * start) is called for every number. problem(kind) is called for the
 * first-delivery end, and for a non-string or empty string value, which
 * also stop the walk. Returns the count of numbers read. */
template <typename Problem, typename Each>
int64_t value_data_walk_entries(ko4drAttrIdT values, double *entries, int64_t expected,
                                Problem problem, Each each)
{
    int64_t read = 0;
    bool any = false;
    for_each_value(values, [&](const Value &v, int32_t) {
        any = true;
        if (v.type != KO4DR_STRING) {
            problem(ValuesProblem::kNotString);
            return false;
        }
        if (!v.s || !v.s[0]) {
            problem(ValuesProblem::kEmptyString);
            return false;
        }
        read_number_list(v.s, [&](double x, const char *start) {
            if (read < expected)
                entries[read] = x;
            read++;
            each(x, start);
        });
        return true;
    });
    if (!any)
        problem(ValuesProblem::kNoValues);
    return read;
}

} // namespace dravik

#endif
