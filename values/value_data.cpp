/* Table extraction: turns a table group's index_1 ... index_7 and values
 * attributes (the axes it lacks taken from the template its first name
 * names) into a dravik_value_data record of doubles, indexes it and frees
 * it. Problems are printed on standard error and leave zeros. */
#include "value_data.h"
#include "dravik_print.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "handles.h"
#include "internal.h"
#include "state.h"
#include "tracer.h"

namespace dravik {

namespace {

const TemplateRow kTemplateRows[] = {
    {{"lu_table_template", "poly_template"},
     {"cell_rise",
      "cell_fall",
      "rise_transition",
      "fall_transition",
      "rise_propagation",
      "fall_propagation",
      "rise_constraint",
      "fall_constraint",
      "rise_transition_degradation",
      "fall_transition_degradation",
      "retaining_rise",
      "retaining_fall",
      "retain_rise_slew",
      "retain_fall_slew",
      "receiver_capacitance1_rise",
      "receiver_capacitance1_fall",
      "receiver_capacitance2_rise",
      "receiver_capacitance2_fall",
      "va_fall_constraint",
      "va_rise_constraint",
      "va_receiver_capacitance1_rise",
      "va_receiver_capacitance1_fall",
      "va_receiver_capacitance2_rise",
      "va_receiver_capacitance2_fall",
      "normalized_driver_waveform",
      "dc_current"}},
    {{"iv_lut_template", "poly_template"},
     {"steady_state_current_low", "steady_state_current_high"}},
    {{"propagation_lut_template", "poly_template"},
     {"propagated_noise_width_low", "propagated_noise_width_high",
      "propagated_noise_width_below_low", "propagated_noise_width_above_high",
      "propagated_noise_peak_time_ratio_low", "propagated_noise_peak_time_ratio_high",
      "propagated_noise_peak_time_ratio_below_low", "propagated_noise_peak_time_ratio_above_high",
      "propagated_noise_height_low", "propagated_noise_height_high",
      "propagated_noise_height_below_low", "propagated_noise_height_above_high"}},
    {{"noise_lut_template", "poly_template"},
     {"noise_immunity_low", "noise_immunity_high", "noise_immunity_below_low",
      "noise_immunity_above_high"}},
    {{"output_current_template", "pg_current_template", "lu_table_template"}, {"vector"}},
    {{"maxtrans_lut_template"}, {"max_trans"}},
    {{"maxcap_lut_template"}, {"max_cap"}},
    {{"power_lut_template", "power_poly_template"},
     {"rise_power", "fall_power", "power", "internal_power"}},
    {{"em_lut_template"}, {"em_max_toggle_rate"}},
};

} // namespace

std::span<const TemplateRow> template_rows() { return kTemplateRows; }

namespace {

/* The most entries one array may hold: the allocator takes a 32-bit byte
 * count. */
constexpr int64_t kMaxEntries = INT32_MAX / (int64_t)sizeof(double);

/* The template row of a group type number, or null for a type without
 * templates. The table by number is built from kTemplateRows on first use. */
const TemplateRow *template_row(int32_t type)
{
    static const std::vector<const TemplateRow *> by_number = [] {
        std::vector<const TemplateRow *> t;
        for (const TemplateRow &row : kTemplateRows)
            for (const char *table : row.tables) {
                int32_t n = group_number(table);
                if (n <= 0)
                    continue; /* a type the descriptions do not know */
                if ((size_t)n >= t.size())
                    t.resize((size_t)n + 1);
                t[(size_t)n] = &row;
            }
        return t;
    }();
    return type > 0 && (size_t)type < by_number.size() ? by_number[(size_t)type] : nullptr;
}

/* The templates found lately. The tables of a library name a few
 * templates over and over, and equal name addresses are equal texts. An
 * entry answers only while no group has gained or lost a key since it was
 * made (store_state.key_edits), so it gives what the search gives. */
struct TemplateMemo {
    const void *library;
    int32_t type;
    const char *name;
    uint64_t edits;
    ko4drGroupIdT found;
    ko4drAttrIdT attrs[kMaxAxes + 1]; /* the template's index_1 ... index_7 and values */
};
std::array<TemplateMemo, 64> template_memo;

/* A template and the attributes that finds of index_1 ... index_7 (and
 * values) in it give. */
struct Template {
    ko4drGroupIdT group;
    const ko4drAttrIdT *attrs; /* null with a null group */
};

/* The template that table (a group of type number type, in library) names
 * by name: the first group of the row's template types found among the
 * library's sub-groups; the null handle when there is none or no library. */
Template find_template_attrs(ko4drGroupIdT library, int32_t type, const char *name)
{
    const TemplateRow *row = template_row(type);
    if (!row || is_null(library))
        return {kNullHandle, nullptr};
    TemplateMemo &memo =
        template_memo[(((uintptr_t)name >> 3) ^ (uintptr_t)type) % template_memo.size()];
    if (memo.library != library.v2 || memo.type != type || memo.name != name ||
        memo.edits != store_state.key_edits) {
        ko4drGroupIdT found = kNullHandle;
        for (const char *template_type : row->templates) {
            if (!template_type)
                break;
            found = find_group(library, name, template_type);
            if (!is_null(found))
                break;
        }
        memo = {library.v2, type, name, store_state.key_edits, found, {}};
        if (!is_null(found))
            table_attrs(found, memo.attrs);
    }
    return {memo.found, is_null(memo.found) ? nullptr : memo.attrs};
}

ko4drGroupIdT find_template(ko4drGroupIdT library, int32_t type, const char *name)
{
    return find_template_attrs(library, type, name).group;
}

/* The breakpoints of axis texts read lately. Most tables take their axes
 * from a few templates, whose index strings would otherwise be converted
 * again for every table. An entry answers only for a text equal to its
 * own, so it gives exactly what reading the text gives; entries are
 * placed by the text's address, which repeats for a template's string. */
class AxisMemo {
public:
    /* What an axis text reads as. */
    struct Numbers {
        std::string text;            /* the axis text */
        std::vector<double> numbers; /* its numbers */
        bool clean = false;          /* all of the text read as numbers */
    };

    /* What text (of length len) reads as if remembered, else null. */
    const Numbers *find(const char *text, size_t len) const
    {
        const Numbers &e = slot(text);
        return e.text.size() == len && std::memcmp(e.text.data(), text, len) == 0 ? &e : nullptr;
    }

    /* Remembers the count numbers of text; a failed allocation only
     * leaves the slot empty. */
    void store(const char *text, size_t len, const double *numbers, int32_t count, bool clean)
    {
        Numbers &e = slot(text);
        try {
            e.text.assign(text, len);
            e.numbers.assign(numbers, numbers + count);
            e.clean = clean;
        } catch (...) {
            e.text.clear();
            e.numbers.clear();
        }
    }

private:
    static constexpr size_t kSlots = 16;
    const Numbers &slot(const char *text) const { return entries_[((uintptr_t)text >> 3) % kSlots]; }
    Numbers &slot(const char *text) { return entries_[((uintptr_t)text >> 3) % kSlots]; }
    std::array<Numbers, kSlots> entries_;
};

AxisMemo axis_memo;

/* Axis texts longer than this are read each time rather than copied into
 * the memo. */
constexpr size_t kMemoTextLimit = 4096;

/* Fills axis k of data from the non-empty number list text, through the
 * memo of recent axis texts; a text that is not all numbers is a problem
 * of the table. */
void read_axis_text(dravik_value_data *data, int32_t k, const char *text)
{
    size_t len = std::strlen(text);
    if (len > kMemoTextLimit) {
        const char *stop = nullptr;
        int32_t count = value_data_fill_axis(data, k, text, [](double, const char *) {}, &stop);
        if (count == 0 || !only_separators(stop))
            value_data_problem(data, DRAVIK_TABLE_BAD_AXIS, k + 1, 0,
                               "index_%d is not a list of numbers", k + 1);
        return;
    }
    if (const AxisMemo::Numbers *memo = axis_memo.find(text, len)) {
        if (memo->numbers.empty() || !memo->clean)
            value_data_problem(data, DRAVIK_TABLE_BAD_AXIS, k + 1, 0,
                               "index_%d is not a list of numbers", k + 1);
        if (memo->numbers.empty())
            return;
        int32_t count = (int32_t)memo->numbers.size();
        double *axis = value_data_numbers(data, count);
        if (!axis)
            return;
        std::memcpy(axis, memo->numbers.data(), sizeof(double) * (size_t)count);
        data->index_values[k] = axis;
        data->dim_sizes[k] = count;
        return;
    }
    const char *stop = nullptr;
    int32_t count = value_data_fill_axis(data, k, text, [](double, const char *) {}, &stop);
    bool clean = only_separators(stop);
    if (count == 0 || !clean)
        value_data_problem(data, DRAVIK_TABLE_BAD_AXIS, k + 1, 0,
                           "index_%d is not a list of numbers", k + 1);
    if (count == data->dim_sizes[k]) /* not when the array could not be had */
        axis_memo.store(text, len, data->index_values[k], count, clean);
}

/* Reads axis k (from 0) of data from the index attribute attr (which
 * exists); every problem is printed on standard error, recorded as a
 * problem of the table, and leaves the axis empty. */
void read_axis(dravik_value_data *data, int32_t k, ko4drAttrIdT attr)
{
    int number = k + 1;
    auto bad = [&](const char *what) {
        value_data_problem(data, DRAVIK_TABLE_BAD_AXIS, number, 0, "index_%d %s", number, what);
    };
    if (!is_complex(attr)) {
        dravik_print(DRAVIK_STDERR, "The 'index_%d' attribute is not a complex attribute.", number);
        bad("is not a complex attribute");
        return;
    }
    Value v = first_complex_value(attr);
    switch (v.type) {
    case KO4DR_UNDEFINED_VALUETYPE:
        dravik_print(DRAVIK_STDERR, "The 'index_%d' attribute has no values.", number);
        bad("has no values");
        break;
    case KO4DR_STRING:
        if (!v.s || !v.s[0]) {
            dravik_print(DRAVIK_STDERR, "The 'index_%d' attribute is an empty string.", number);
            bad("is an empty string");
        } else {
            read_axis_text(data, k, v.s);
        }
        break;
    case KO4DR_FLOAT32: {
        double *axis = value_data_numbers(data, 1);
        if (!axis)
            break;
        axis[0] = v.d;
        data->index_values[k] = axis;
        data->dim_sizes[k] = 1;
        break;
    }
    default:
        dravik_print(DRAVIK_STDERR, "The 'index_%d' attribute should be a string or float.\n",
                     number);
        bad("is neither a string nor a float");
        break;
    }
}

/* Reads the entries of data (capacity of them allocated, expected wanted)
 * from the table's values attribute, printing every problem on standard
 * error and recording the first as the table's. Numbers beyond the
 * expected ones are kept too, in a larger array. */
void read_entries(dravik_value_data *data, int64_t capacity, int64_t expected,
                  ko4drAttrIdT values)
{
    dravik_table_status &status = value_data_status(data);
    status.expected = expected;
    if (is_null(values)) {
        dravik_print(DRAVIK_STDERR, "The group contains no 'values' attribute.\n");
        value_data_problem(data, DRAVIK_TABLE_NO_VALUES, 0, 0, "the table has no values");
        return;
    }
    if (!is_complex(values)) {
        dravik_print(DRAVIK_STDERR, "The 'values' attribute is not a complex attribute.\n");
        value_data_problem(data, DRAVIK_TABLE_NO_VALUES, 0, 0,
                           "values is not a complex attribute");
        return;
    }
    RowLengths rows(data);
    int64_t read = value_data_walk_entries(
        values, data, &capacity, true,
        [&](ValuesProblem problem, int32_t row) {
            switch (problem) {
            case ValuesProblem::kNoValues:
                dravik_print(DRAVIK_STDERR, "The 'values' attribute has no values.\n");
                value_data_problem(data, DRAVIK_TABLE_NO_VALUES, 0, 0, "values has no values");
                break;
            case ValuesProblem::kNotString:
                dravik_print(DRAVIK_STDERR, "The 'values' attribute should be a string.\n");
                value_data_problem(data, DRAVIK_TABLE_NOT_A_STRING, 0, row,
                                   "value %d of values is not a string", row);
                break;
            case ValuesProblem::kEmptyString:
                dravik_print(DRAVIK_STDERR, "The 'values' attribute is an empty string.\n");
                value_data_problem(data, DRAVIK_TABLE_NOT_A_STRING, 0, row,
                                   "string %d of values is empty", row);
                break;
            }
        },
        [](double, const char *) {},
        [&](int32_t row, int32_t count, bool clean) {
            if (!clean)
                value_data_problem(data, DRAVIK_TABLE_NOT_A_NUMBER, 0, row,
                                   "string %d of values holds text that is not a number", row);
            rows.add(count);
        });
    status.numbers = read;
    status.kept = std::min(read, capacity);
    rows.check(data);
    if (read != expected) {
        dravik_print(DRAVIK_STDERR, "The table 'values' attribute has %d vs. %d expected values\n",
                     (int)std::min<int64_t>(read, INT32_MAX), (int)expected);
        value_data_problem(data, DRAVIK_TABLE_COUNT, 0, 0,
                           "values holds %lld numbers; the axes give %lld entries", (long long)read,
                           (long long)expected);
    }
}

/* The flat position of the indexes that next() delivers one per axis, or
 * -1 when one is outside its axis. */
template <typename Next> int64_t flat_position(const dravik_value_data *data, Next next)
{
    int64_t position = 0;
    for (int32_t k = 0; k < data->dim_count; k++) {
        int32_t index = next();
        if (index < 0 || index >= data->dim_sizes[k])
            return -1;
        position = position * data->dim_sizes[k] + index;
    }
    return position;
}

/* The entry at a flat position, or NaN when there is none. */
double entry_at(const dravik_value_data *data, int64_t position)
{
    if (position < 0 || position >= value_data_entry_count(data))
        return std::numeric_limits<double>::quiet_NaN();
    return data->entries[position];
}

} // namespace

void table_attrs(ko4drGroupIdT group, ko4drAttrIdT found[kMaxAxes + 1])
{
    /* The attribute that holds a name in the group's index is the one a
     * find of that name gives: it is taken as the list is walked. Another
     * of that name (a later duplicate) leaves the find to be made. */
    bool present[kMaxAxes + 1] = {};
    for (int32_t slot = 0; slot <= kValuesSlot; slot++)
        found[slot] = kNullHandle;
    for_each_attr(group, [&](ko4drAttrIdT attr) {
        const char *name = attr_name(attr);
        if (!name)
            return true;
        int32_t slot = -1;
        if (std::strcmp(name, "values") == 0)
            slot = kValuesSlot;
        else if (std::strncmp(name, "index_", 6) == 0 && name[6] >= '1' && name[6] <= '7' &&
                 name[7] == '\0')
            slot = name[6] - '1';
        if (slot < 0)
            return true;
        present[slot] = true;
        if (view::attr(attr)->keyed)
            found[slot] = attr;
        return true;
    });
    for (int32_t slot = 0; slot <= kValuesSlot; slot++)
        if (present[slot] && is_null(found[slot]))
            found[slot] = find_attr(group, slot == kValuesSlot ? "values" : kIndexNames[slot]);
}

dravik_value_data *value_data_new()
{
    auto *record =
        static_cast<ValueDataRecord *>(my_calloc((int32_t)sizeof(ValueDataRecord), 1));
    if (!record)
        return nullptr;
    record->status.text = "";
    return &record->data;
}

dravik_table_status &value_data_status(dravik_value_data *data)
{
    return reinterpret_cast<ValueDataRecord *>(data)->status;
}

ko4drGroupIdT value_data_template(const dravik_value_data *data)
{
    return reinterpret_cast<const ValueDataRecord *>(data)->tmpl;
}

const dravik_table_status &value_data_status(const dravik_value_data *data)
{
    return reinterpret_cast<const ValueDataRecord *>(data)->status;
}

void value_data_problem(dravik_value_data *data, dravik_table_problem problem, int32_t axis,
                        int32_t row, const char *fmt, ...)
{
    auto *record = reinterpret_cast<ValueDataRecord *>(data);
    if (record->status.problem != DRAVIK_TABLE_CLEAN)
        return;
    record->status.problem = problem;
    record->status.axis = axis;
    record->status.row = row;
    va_list args, again;
    va_start(args, fmt);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    char *text = n >= 0 ? static_cast<char *>(my_malloc(n + 1)) : nullptr;
    if (text) {
        std::vsnprintf(text, (size_t)n + 1, fmt, again);
        record->problem_text = text;
        record->status.text = text;
    }
    va_end(again);
}

void value_data_free(dravik_value_data *data)
{
    if (!data)
        return;
    value_data_release(data, data->entries);
    if (data->index_values)
        for (int32_t k = 0; k < data->dim_count; k++)
            value_data_release(data, data->index_values[k]);
    my_free(reinterpret_cast<ValueDataRecord *>(data)->problem_text);
    my_free(data);
}

bool value_data_set_axes(dravik_value_data *data, int32_t count)
{
    assert(data->dim_count == 0 && !data->dim_sizes && !data->index_values);
    assert(count >= 0 && count <= kMaxAxes);
    if (count == 0)
        return true;
    if (count > kMaxAxes)
        return false;
    auto *record = reinterpret_cast<ValueDataRecord *>(data);
    data->dim_sizes = record->axis_sizes; /* zero, as the record came */
    data->index_values = record->axis_values;
    data->dim_count = count;
    return true;
}

bool value_data_set_scalar(dravik_value_data *data)
{
    if (!value_data_set_axes(data, 1))
        return false;
    double *axis = value_data_numbers(data, 1);
    if (!axis)
        return true; /* one axis, left empty */
    data->index_values[0] = axis;
    data->dim_sizes[0] = 1;
    return true;
}

void value_data_grow(dravik_value_data *data, int64_t *capacity)
{
    int64_t wanted = *capacity * 2;
    if (wanted > kMaxEntries)
        return;
    double *larger = value_data_numbers(data, wanted);
    if (!larger)
        return;
    std::memcpy(larger, data->entries, sizeof(double) * (size_t)*capacity);
    value_data_release(data, data->entries);
    data->entries = larger;
    *capacity = wanted;
}

double *value_data_numbers(dravik_value_data *data, int64_t count)
{
    auto *record = reinterpret_cast<ValueDataRecord *>(data);
    if (count > 0 && count <= kInlineNumbers - record->inline_used) {
        double *room = record->inline_numbers + record->inline_used; /* zero, as the record came */
        record->inline_used += (int32_t)count;
        return room;
    }
    if (count > kMaxEntries)
        return nullptr;
    return static_cast<double *>(
        my_calloc((int32_t)sizeof(double), (int32_t)std::max<int64_t>(count, 1)));
}

void value_data_release(dravik_value_data *data, double *numbers)
{
    const auto *record = reinterpret_cast<const ValueDataRecord *>(data);
    const auto at = reinterpret_cast<uintptr_t>(numbers);
    const auto inside = reinterpret_cast<uintptr_t>(record->inline_numbers);
    if (at < inside || at >= inside + sizeof record->inline_numbers)
        my_free(numbers);
}

int64_t values_text_bytes(ko4drAttrIdT values)
{
    int64_t bytes = 0;
    for_each_value(values, [&](const Value &v, int32_t) {
        if (v.type == KO4DR_STRING && v.s)
            bytes += (int64_t)std::strlen(v.s);
        return true;
    });
    return bytes;
}

int64_t value_data_entry_limit(const dravik_value_data *data, ko4drAttrIdT values)
{
    int64_t product = 1;
    for (int32_t k = 0; k < data->dim_count && product <= kEntryFloor; k++)
        product *= std::max<int64_t>(data->dim_sizes[k], 0); /* stops before it can overflow */
    return product <= kEntryFloor ? kEntryFloor : std::max(values_text_bytes(values), kEntryFloor);
}

namespace {

/* Drops the axes of a record and gives it one entry 0.0 (null when that
 * cannot be had). */
void value_data_single_entry(dravik_value_data *data)
{
    for (int32_t k = 0; k < data->dim_count; k++) {
        value_data_release(data, data->index_values[k]);
        data->index_values[k] = nullptr;
        data->dim_sizes[k] = 0;
    }
    data->index_values = nullptr;
    data->dim_sizes = nullptr;
    data->dim_count = 0;
    value_data_release(data, data->entries);
    data->entries = value_data_numbers(data, 1);
}

} // namespace

EntriesPlan value_data_alloc_entries(dravik_value_data *data, int64_t limit)
{
    EntriesPlan plan;
    int64_t product = 1;
    for (int32_t k = 0; k < data->dim_count; k++)
        if (data->dim_sizes[k] == 0)
            product = 0;
    for (int32_t k = 0; product > 0 && k < data->dim_count; k++) {
        if (product > INT64_MAX / data->dim_sizes[k]) {
            product = -1;
            break;
        }
        product *= data->dim_sizes[k];
    }
    plan.wanted = product;
    value_data_status(data).expected = product;
    if (product == 0) {
        plan.held = true;
        return plan;
    }
    if (product > 0 && product <= kMaxEntries && product <= limit) {
        data->entries = value_data_numbers(data, product);
        if (data->entries) {
            plan.held = true;
            return plan;
        }
    }
    if (product < 0)
        value_data_problem(data, DRAVIK_TABLE_TOO_LARGE, 0, 0,
                           "the axes give more entries than can be counted");
    else
        value_data_problem(data, DRAVIK_TABLE_TOO_LARGE, 0, 0,
                           "the axes give %lld entries, more than the values text can hold",
                           (long long)product);
    value_data_single_entry(data);
    return plan;
}

void RowLengths::check(dravik_value_data *data) const
{
    if (rows_ < 2 || first_bad_ == 0)
        return;
    value_data_problem(data, DRAVIK_TABLE_ROW_LENGTH, 0, first_bad_,
                       "string %zu of values holds %d numbers; index_%d has %d", (size_t)first_bad_,
                       bad_count_, data->dim_count, last_);
}

int64_t value_data_entry_count(const dravik_value_data *data)
{
    if (!data->entries)
        return 0;
    int64_t product = 1;
    for (int32_t k = 0; k < data->dim_count; k++)
        product *= data->dim_sizes[k];
    return product;
}

} // namespace dravik

using namespace dravik;

namespace dravik {

namespace {

/* The numbers the strings of a values attribute hold, read without
 * storing them. */
int64_t count_values_numbers(ko4drAttrIdT values)
{
    int64_t count = 0;
    for_each_value(values, [&](const Value &v, int32_t) {
        if (v.type != KO4DR_STRING || !v.s || !v.s[0])
            return false;
        count += read_number_list(v.s, [](double, const char *) {});
        return true;
    });
    return count;
}

/* Gives a record whose axes are read its entries from values: all of
 * them when the values text can hold them, else one entry 0.0 (with the
 * line on standard error saying so). */
void fill_entries(dravik_value_data *data, ko4drAttrIdT values)
{
    EntriesPlan plan = value_data_alloc_entries(data, value_data_entry_limit(data, values));
    if (plan.held) {
        read_entries(data, plan.wanted, plan.wanted, values);
        return;
    }
    if (plan.wanted < 0 || plan.wanted > kMaxEntries)
        dravik_print(DRAVIK_STDERR,
                     "The table's axes give more entries than can be held; it is read as one "
                     "entry 0.0.\n");
    else
        dravik_print(DRAVIK_STDERR,
                     "The table's axes give %lld entries, more than its values can hold; it is "
                     "read as one entry 0.0.\n",
                     (long long)plan.wanted);
    value_data_status(data).numbers = count_values_numbers(values);
}

} // namespace

dravik_value_data *value_data_of(ko4drGroupIdT group, const ko4drGroupIdT *library)
{
    ko4drAttrIdT index[kMaxAxes + 1];
    table_attrs(group, index);
    ko4drAttrIdT values = index[kValuesSlot];
    dravik_value_data *data = value_data_new();
    if (!data)
        return nullptr;
    const char *name = group_first_name(group);
    if (!name || strcasecmp(name, "scalar") == 0) {
        value_data_set_scalar(data);
    } else {
        ko4drErrorT err;
        const Template found = find_template_attrs(library ? *library : containing_library(group),
                                                   type_number(group), name);
        const ko4drGroupIdT tmpl = found.group;
        reinterpret_cast<ValueDataRecord *>(data)->tmpl = tmpl;
        if (is_null(tmpl)) {
            const char *type = ko4drGroupGetGroupType(group, &err);
            dravik_print(DRAVIK_STDERR,
                         "Could not find the template_var '%s' for the table '%s'. Sorry!\n", name,
                         type ? type : "");
        }
        if (is_null(tmpl) && template_row(type_number(group)))
            value_data_problem(data, DRAVIK_TABLE_NO_TEMPLATE, 0, 0,
                               "the template '%s' is not in the library", name);
        int32_t count = 0;
        for (; count < kMaxAxes; count++) {
            if (is_null(index[count]) && !is_null(tmpl))
                index[count] = found.attrs[count];
            if (is_null(index[count]))
                break;
        }
        for (int32_t later = count + 1; later < kMaxAxes; later++)
            if (!is_null(index[later]) || (!is_null(tmpl) && !is_null(found.attrs[later]))) {
                value_data_problem(data, DRAVIK_TABLE_BAD_AXIS, later + 1, 0,
                                   "index_%d is given without index_%d", later + 1, count + 1);
                break;
            }
        if (value_data_set_axes(data, count))
            for (int32_t k = 0; k < count; k++)
                read_axis(data, k, index[k]);
    }
    fill_entries(data, values);
    return data;
}

bool value_data_reads_own_axes(ko4drGroupIdT group, ko4drGroupIdT library, int32_t axes)
{
    const char *name = group_first_name(group);
    if (!name || strcasecmp(name, "scalar") == 0 || axes < 1 || axes > kMaxAxes)
        return false;
    ko4drGroupIdT tmpl = find_template(library, type_number(group), name);
    return !is_null(tmpl) && (axes == kMaxAxes || is_null(find_attr(tmpl, kIndexNames[axes])));
}

} // namespace dravik

/* Builds the record of table group: its axes (from the group, else from
 * the template its first name names in the containing library; one axis
 * {0.0} for a group named scalar or without name) and its entries.
 * Problems are printed on standard error, leave zeros and are kept with
 * the record (dravik_get_values_status); entries beyond what the values
 * text can hold are not made (one entry 0.0 instead). Null only when
 * the record itself cannot be allocated. Not recorded in trace mode, nor
 * are the calls it makes. */
extern "C" dravik_value_data *dravik_get_values_data(ko4drGroupIdT group)
{
    trace::Suspend quiet;
    if (!group_handle_live(group)) {
        /* Nothing can be read from it: a scalar table without values. */
        dravik_value_data *data = value_data_new();
        if (data) {
            value_data_set_scalar(data);
            fill_entries(data, kNullHandle);
        }
        return data;
    }
    return value_data_of(group, nullptr);
}

/* Fills *status with what is known of how the record's table read and
 * returns 1 when it read cleanly; 0 (nothing filled) for null arguments. */
extern "C" int32_t dravik_get_values_status(const dravik_value_data *data,
                                           dravik_table_status *status)
{
    if (!data || !status)
        return 0;
    *status = value_data_status(data);
    return status->problem == DRAVIK_TABLE_CLEAN ? 1 : 0;
}

/* The entry at dim_count int32_t indexes, one per axis; NaN for a null
 * record or an index outside its axis. */
extern "C" double dravik_get_element(const dravik_value_data *data, ...)
{
    if (!data)
        return std::numeric_limits<double>::quiet_NaN();
    va_list args;
    va_start(args, data);
    int64_t position = flat_position(data, [&] { return (int32_t)va_arg(args, int); });
    va_end(args);
    return entry_at(data, position);
}

/* The entry at count indexes; NaN for a null record or array, a count
 * other than dim_count, or an index outside its axis. */
extern "C" double dravik_get_element_at(const dravik_value_data *data, const int32_t *indexes,
                                        int32_t count)
{
    if (!data || !indexes || count != data->dim_count)
        return std::numeric_limits<double>::quiet_NaN();
    int32_t k = 0;
    return entry_at(data, flat_position(data, [&] { return indexes[k++]; }));
}

/* Frees the record, its axes, its entries and its status; a null record
 * is ignored. */
extern "C" void dravik_destroy_value_data(dravik_value_data *data) { value_data_free(data); }

namespace {

/* Adds the table groups below group (those with a values attribute), depth
 * first in list order, to tables while there is room; counts them all. */
void collect_tables(ko4drGroupIdT group, ko4drGroupIdT *tables, int64_t capacity, int64_t &count)
{
    view::for_each_child(group, [&](ko4drGroupIdT child) {
        if (!is_null(find_attr(child, "values"))) {
            if (count < capacity && tables)
                tables[count] = child;
            count++;
        }
        collect_tables(child, tables, capacity, count);
        return true;
    });
}

} // namespace

/* Copies the handles of the table groups below group (every group with a
 * values attribute, depth first, in list order) into tables, at most
 * capacity of them, and returns how
 * many there are. -1 when group is not a live group. Not recorded in trace
 * mode. */
extern "C" int64_t dravik_table_groups(ko4drGroupIdT group, ko4drGroupIdT *tables,
                                       int64_t capacity)
{
    if (!group_handle_live(group))
        return -1;
    int64_t count = 0;
    collect_tables(group, tables, capacity, count);
    return count;
}

/* The template group that dravik_get_values_data takes a table's missing
 * axes from: the first group of the template types its type uses, named as
 * the table's first name, in its library; the null handle when there is
 * none (a scalar table, one without a name, a missing template, a handle
 * that is not a live group). Not recorded in trace mode. */
extern "C" ko4drGroupIdT dravik_table_template(ko4drGroupIdT table)
{
    if (!group_handle_live(table))
        return kNullHandle;
    const char *name = group_first_name(table);
    if (!name || strcasecmp(name, "scalar") == 0)
        return kNullHandle;
    return find_template(containing_library(table), type_number(table), name);
}
