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

#include <cstdarg>

#include "dravik_alloc.h"
#include "ko4dr_dravik.h"
#include "tree_lookups.h"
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

/* The numbers a record holds inside itself before its axes and entries
 * take storage of their own. */
constexpr int32_t kInlineNumbers = 96;

/* What the library keeps of a record beyond its public fields: whether the
 * table read cleanly. The public record is the first member, so the
 * pointer handed out is also the pointer to this. */
struct ValueDataRecord {
    dravik_value_data data;
    dravik_table_status status;
    char *problem_text; /* the counted allocator's copy of status.text, or null */
    ko4drGroupIdT tmpl; /* the template the axes not stated came from; null when none */
    /* What data's dim_sizes and index_values point to (a table has at
     * most kMaxAxes axes), so that they cost no allocation of their own. */
    int32_t axis_sizes[kMaxAxes];
    double *axis_values[kMaxAxes];
    /* Room for the axes and entries of a small table (most tables are),
     * handed out by value_data_numbers from the front. */
    int32_t inline_used;
    double inline_numbers[kInlineNumbers];
};

/* A new record with every field zero (clean, 0 numbers, 0 expected), or
 * null after the allocator's message. */
dravik_value_data *value_data_new();

/* Zeroed room for count numbers (axis breakpoints or entries) of data:
 * inside the record while it has room, else from the counted allocator;
 * null when memory is exhausted. Given back with value_data_release. */
double *value_data_numbers(dravik_value_data *data, int64_t count);
/* Gives back room that value_data_numbers gave (null is ignored); room
 * inside the record is not handed out again. */
void value_data_release(dravik_value_data *data, double *numbers);

/* The template group the record's table took its missing axes from (what
 * dravik_table_template gives for the table); the null handle for none. */
ko4drGroupIdT value_data_template(const dravik_value_data *data);

/* The status kept with a record of value_data_new. */
dravik_table_status &value_data_status(dravik_value_data *data);
const dravik_table_status &value_data_status(const dravik_value_data *data);

/* Records a problem of the table unless one is recorded already (the first
 * one found is kept): its kind, the axis or row it is in (0 for none) and
 * its sentence, formatted with printf conventions. */
void value_data_problem(dravik_value_data *data, dravik_table_problem problem, int32_t axis,
                        int32_t row, const char *fmt, ...) __attribute__((format(printf, 5, 6)));

/* Frees what value_data_new and the functions below gave the record. */
void value_data_free(dravik_value_data *data);

/* Gives an axis-less record count axes of size 0 without arrays
 * (dim_sizes and index_values zeroed; both are the record's own storage).
 * Returns false, leaving the record without axes, for more than kMaxAxes
 * axes. count 0 leaves both null. */
bool value_data_set_axes(dravik_value_data *data, int32_t count);

/* Makes an axis-less record scalar: one axis of size 1 whose breakpoint
 * is 0.0. Returns false, leaving the record without axes, when an
 * allocation fails. */
bool value_data_set_scalar(dravik_value_data *data);

/* The fewest entries a table may always hold, whatever its text; beyond
 * it a table holds at most one entry per character of its values text,
 * since every number takes at least one. */
constexpr int64_t kEntryFloor = 4096;

/* The characters of the strings of a values attribute (0 for the null
 * handle, a simple attribute or one without strings): a bound on the
 * numbers it can hold. */
int64_t values_text_bytes(ko4drAttrIdT values);

/* The limit for value_data_alloc_entries of a record whose axes are read
 * and whose entries come from values: kEntryFloor when the axes give no
 * more entries than that, else the larger of it and values_text_bytes
 * (the text is measured only then). */
int64_t value_data_entry_limit(const dravik_value_data *data, ko4drAttrIdT values);

/* What value_data_alloc_entries made of the axes. */
struct EntriesPlan {
    int64_t wanted = 0;  /* the product of the axis sizes (1 without axes); -1 beyond 64 bits */
    bool held = false;   /* entries were allocated for all of them (none when wanted is 0) */
};

/* Allocates the entries, all 0.0, for the product of the axis sizes (1
 * when there are no axes; no array when the product is 0) when that
 * product is at most limit and can be allocated. Otherwise the entries
 * the file does not hold are not made: the record drops its axes and
 * holds one entry 0.0, and the problem DRAVIK_TABLE_TOO_LARGE is recorded
 * (also when an allocation fails; entries may then be null). */
EntriesPlan value_data_alloc_entries(dravik_value_data *data, int64_t limit);

/* How many entries the record holds: 0 without an entries array, else
 * the product of the axis sizes (1 when there are no axes). */
int64_t value_data_entry_count(const dravik_value_data *data);

/* Fills axis k (from 0) of data from the number list text: calls
 * each(value, start) for every number in order, and when there is at
 * least one, gives the axis that size and an array of the numbers. No
 * number leaves the axis empty. Returns the count of numbers; an
 * allocation failure leaves the axis empty (count still returned). stop,
 * when given, is set to where the list ended (read_number_list). Each
 * number is converted once unless the list is longer than a small local
 * buffer. */
template <typename Each>
int32_t value_data_fill_axis(dravik_value_data *data, int32_t k, const char *text, Each each,
                             const char **stop = nullptr)
{
    constexpr int32_t kLocal = 32; /* numbers kept while counting */
    double local[kLocal];
    int32_t count = 0;
    read_number_list(
        text,
        [&](double v, const char *start) {
            each(v, start);
            if (count < kLocal)
                local[count] = v;
            count++;
        },
        stop);
    if (count == 0)
        return 0;
    double *axis = value_data_numbers(data, count);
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

/* Doubles the entries array of data, of *capacity numbers (the new part
 * 0.0); leaves both as they were when memory is exhausted. */
void value_data_grow(dravik_value_data *data, int64_t *capacity);

/* Why walking a values attribute stopped early. */
enum class ValuesProblem {
    kNoValues,    /* the first delivery already ended the values */
    kNotString,   /* a value that is not a string; walking stopped */
    kEmptyString, /* an empty string; walking stopped */
};

/* Walks the values of the complex attribute values in order: each
 * non-empty string's numbers are stored one after another into data's
 * entries (at most *capacity of them, the rest counted only; with grow set and
 * *capacity above 0 the array is made larger instead, so that every
 * number read is kept), and each(value, start) is called for every
 * number. problem(kind, row) is called for the first-delivery end, and
 * for a non-string or empty string value (row from 1), which also stop
 * the walk. row(number, count, clean) is called after each string read:
 * its number from 1, the numbers it held and whether all of its text read
 * as numbers. Returns the count of numbers read. */
template <typename Problem, typename Each, typename Row>
int64_t value_data_walk_entries(ko4drAttrIdT values, dravik_value_data *data, int64_t *capacity,
                                bool grow, Problem problem, Each each, Row row)
{
    int64_t read = 0;
    bool any = false;
    for_each_value(values, [&](const Value &v, int32_t number) {
        any = true;
        if (v.type != KO4DR_STRING) {
            problem(ValuesProblem::kNotString, number);
            return false;
        }
        if (!v.s || !v.s[0]) {
            problem(ValuesProblem::kEmptyString, number);
            return false;
        }
        const char *stop = nullptr;
        int32_t in_row = read_number_list(
            v.s,
            [&](double x, const char *start) {
                if (read == *capacity && grow && *capacity > 0)
                    value_data_grow(data, capacity);
                if (read < *capacity)
                    data->entries[read] = x;
                read++;
                each(x, start);
            },
            &stop);
        row(number, in_row, only_separators(stop));
        return true;
    });
    if (!any)
        problem(ValuesProblem::kNoValues, 0);
    return read;
}

/* The number counts of the strings of a values attribute, taken as they
 * are read against the last axis of data: with more than one string, each
 * must hold as many numbers as that axis has breakpoints (a table written
 * one row per string); one string may hold them all. */
class RowLengths {
public:
    explicit RowLengths(const dravik_value_data *data)
        : last_(data->dim_count >= 1 ? data->dim_sizes[data->dim_count - 1] : -1)
    {
    }
    /* The next string held count numbers. */
    void add(int32_t count)
    {
        rows_++;
        if (first_bad_ == 0 && last_ >= 0 && count != last_) {
            first_bad_ = rows_;
            bad_count_ = count;
        }
    }
    /* Records the row problem of data, if there is one (rows from 1). */
    void check(dravik_value_data *data) const;

private:
    int32_t last_;          /* breakpoints of the last axis; -1 without axes */
    int32_t rows_ = 0;      /* strings so far */
    int32_t first_bad_ = 0; /* the first string of another count, 0 for none */
    int32_t bad_count_ = 0; /* the count it held */
};

} // namespace dravik

#endif
