/* The output-current vector rules: the samples, axes and peak of each
 * vector, the agreement of the reference times of the vectors of one
 * output_current group, and the coverage of its index_1 by index_2 grid. */
#include <strings.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "lookups.h"
#include "report.h"
#include "check_state.h"
#include "rules.h"
#include "value_data.h"

namespace dravik {

namespace {

/* Most vectors the reference-time comparison holds, and how many
 * characters of their template names it compares. */
constexpr size_t kMaxReferenceEntries = 200;
constexpr size_t kNameLimit = 200;

/* The last skip of count_significant_digits over one values attribute:
 * from a position inside the stretch it passed over, the skip ends at
 * the same digit, so a long run of zeros is passed over once rather than
 * once per number. Valid while the texts it saw do not change. */
struct DigitSkip {
    const char *from = nullptr; /* where the skip started */
    const char *to = nullptr;   /* the digit where it ended */
};


void remember_plain_vector(ko4drGroupIdT owner, const PlainVector &v)
{
    if (check_state.plain_vectors.owner.v2 != owner.v2) {
        check_state.plain_vectors.list.clear();
        check_state.plain_vectors.owner = owner;
    }
    try {
        check_state.plain_vectors.list.push_back(v);
    } catch (...) {
        /* the coverage rule then reads the vector itself */
    }
}

/* Whether axis attribute attr, read into axis k of data, is one that the
 * table reading takes in the same way without a message. */
bool plain_axis(const dravik_value_data *data, int32_t k, ko4drAttrIdT attr)
{
    if (data->dim_sizes[k] < 1)
        return false;
    Value v = first_complex_value(attr);
    return v.type == KO4DR_STRING || v.type == KO4DR_FLOAT32;
}

/* The significant digits at p inside a value string: every character that
 * is not a digit 1 to 9 is passed over (zeros, points, signs, separators,
 * other numbers, up to the end of the string), then the digits that
 * follow are counted, points passed over, up to the first other
 * character. So 0.001234 gives 4, 1.5 gives 2, 100 gives 3 and 1e-05
 * gives 1; a zero takes its count from the next non-zero digit, 0 when
 * there is none. skip remembers the skip for the next call. */
int32_t count_significant_digits(const char *p, DigitSkip *skip)
{
    if (!(skip->to && p >= skip->from && p <= skip->to)) {
        skip->from = p;
        while (*p && !(*p >= '1' && *p <= '9'))
            p++;
        skip->to = p;
    }
    int32_t count = 0;
    for (const char *d = skip->to; (*d >= '0' && *d <= '9') || *d == '.'; d++)
        if (*d != '.')
            count++;
    return count;
}

/* Reads axis k (from 0) of a vector's record from its index attribute
 * attr, reporting a missing or unreadable value and every negative
 * breakpoint at attr's place. A simple attribute leaves the axis empty
 * without a report. */
void read_vector_axis(dravik_value_data *data, int32_t k, ko4drAttrIdT attr)
{
    if (!is_complex(attr))
        return;
    Place at(attr);
    int number = k + 1;
    Value v = first_complex_value(attr);
    switch (v.type) {
    case KO4DR_UNDEFINED_VALUETYPE:
        check_report(Rule::VectorIndexValue, KO4DR_SYNTAX_ERROR, attr,
                     "%s:%d, The 'index_%d' attribute has no values.", at.file(), at.line(),
                     number);
        break;
    case KO4DR_FLOAT32:
    case KO4DR_INT32: {
        double value = v.type == KO4DR_INT32 ? (double)v.i : v.d;
        double *axis = value_data_numbers(data, 1);
        if (axis) {
            axis[0] = value;
            data->index_values[k] = axis;
            data->dim_sizes[k] = 1;
        }
        if (value < 0)
            check_report(Rule::VectorIndexNegative, KO4DR_SEMANTIC_ERROR, attr,
                         "%s:%d, The 'index_%d' attribute contains the negative value '%e'.",
                         at.file(), at.line(), number, value);
        break;
    }
    case KO4DR_STRING:
        if (!v.s || !v.s[0]) {
            check_report(Rule::VectorIndexValue, KO4DR_SYNTAX_ERROR, attr,
                         "%s:%d, The 'index_%d' attribute is an empty string.", at.file(),
                         at.line(), number);
            break;
        }
        value_data_fill_axis(data, k, v.s, [&](double x, const char *) {
            if (x < 0)
                check_report(Rule::VectorIndexNegative, KO4DR_SEMANTIC_ERROR, attr,
                             "%s:%d, The 'index_%d' attribute contains the negative value '%g'.",
                             at.file(), at.line(), number, x);
        });
        break;
    default:
        /* "string,a" without a blank: the message as it has always read */
        check_report(Rule::VectorIndexValue, KO4DR_SYNTAX_ERROR, attr,
                     "%s:%d, The 'index_%d' attribute should be a string,a double or an integer.",
                     at.file(), at.line(), number);
        break;
    }
}

/* The record of a vector group: its own index_1 to index_7 only (no
 * template), read with read_vector_axis, and its samples, each checked
 * for its sign (by the owning output_current group), for being zero and
 * for its precision. A vector without values gives a record without
 * entries; one whose values attribute is simple gives null (after its
 * axes were read). Also null when the record cannot be allocated. */
dravik_value_data *get_vector_values_data(ko4drGroupIdT vector)
{
    ko4drAttrIdT index[kMaxAxes + 1];
    table_attrs(vector, index);
    ko4drAttrIdT values = index[kValuesSlot];
    int32_t count = 0;
    while (count < kMaxAxes && !is_null(index[count]))
        count++;
    dravik_value_data *data = value_data_new();
    if (!data)
        return nullptr;
    if (value_data_set_axes(data, count))
        for (int32_t k = 0; k < count; k++)
            read_vector_axis(data, k, index[k]);
    if (is_null(values)) {
        Where at = where(vector);
        check_report(Rule::VectorNoValues, KO4DR_SYNTAX_ERROR, vector,
                     "%s:%d, The vector contains no 'values' attribute.", at.file, at.line);
        return data;
    }
    if (!is_complex(values)) {
        dravik_destroy_value_data(data);
        return nullptr;
    }
    const EntriesPlan plan = value_data_alloc_entries(data, value_data_entry_limit(data, values));
    if (plan.wanted < 0 || plan.wanted > INT32_MAX)
        return data; /* beyond what a count can say: the samples are not read */
    const int64_t expected = plan.wanted;
    int64_t capacity = plan.held ? expected : 0; /* samples the record holds */
    ko4drErrorT err;
    ko4drGroupIdT owner = ko4drObjectGetOwner(vector, &err);
    int32_t owner_type = type_number(owner);
    bool rise = owner_type == group_number("output_current_rise");
    bool fall = owner_type == group_number("output_current_fall");
    bool plain = (rise || fall) && plan.held && count >= 2 && expected > 0;
    for (int32_t k = 0; plain && k < count; k++)
        plain = plain_axis(data, k, index[k]);
    Place at(values);
    DigitSkip skip;
    int64_t read = value_data_walk_entries(
        values, data, &capacity, false,
        [&](ValuesProblem problem, int32_t) {
            plain = false;
            switch (problem) {
            case ValuesProblem::kNoValues:
                check_report(Rule::VectorValuesValue, KO4DR_SYNTAX_ERROR, values,
                             "%s:%d, The 'values' attribute has no values.", at.file(), at.line());
                break;
            case ValuesProblem::kNotString:
                check_report(Rule::VectorValuesValue, KO4DR_SYNTAX_ERROR, values,
                             "%s:%d, The 'values' attribute should be a string.", at.file(),
                             at.line());
                break;
            case ValuesProblem::kEmptyString:
                check_report(Rule::VectorValuesValue, KO4DR_SYNTAX_ERROR, values,
                             "%s:%d, The 'values' attribute is an empty string.", at.file(),
                             at.line());
                break;
            }
        },
        [&](double x, const char *start) {
            if (rise && x < 0)
                check_report(Rule::VectorSampleSign, KO4DR_SEMANTIC_ERROR, values,
                             "%s:%d, The 'values' attribute contains the negative value '%g'.",
                             at.file(), at.line(), x);
            if (fall && x > 0)
                check_report(Rule::VectorSampleSign, KO4DR_SEMANTIC_ERROR, values,
                             "%s:%d, The 'values' attribute contains the positive value '%g'.",
                             at.file(), at.line(), x);
            if (x > -1e-17 && x < 1e-17)
                check_report(Rule::VectorSampleZero, KO4DR_SEMANTIC_ERROR, values,
                             "%s:%d, The vector 'values' attribute contains one or more zero "
                             "values.",
                             at.file(), at.line());
            if (count_significant_digits(start, &skip) < 4)
                check_report(Rule::VectorSamplePrecision, KO4DR_SEMANTIC_ERROR, values,
                             "%s:%d, The vector 'values' attribute contains %g, which has less "
                             "than 4 digits of precision.",
                             at.file(), at.line(), x);
        },
        [](int32_t, int32_t, bool) {});
    if (plain && read == expected)
        remember_plain_vector(owner, {vector, count, data->index_values[0][0],
                                      data->index_values[1][0]});
    if (read != expected) {
        Where v = where(vector);
        Report r(Rule::VectorSampleCount, KO4DR_SEMANTIC_ERROR, vector,
                 "%s:%d, The vector 'values' attribute with %d vs. %d expected values", v.file,
                 v.line, (int)std::min<int64_t>(read, INT32_MAX), (int)expected);
        r.related(values);
        check_send(r);
    }
    return data;
}


/* Whether two template names agree on their first kNameLimit characters,
 * letter case ignored. */
bool same_name(const std::string &a, const char *b)
{
    return strncasecmp(a.c_str(), b, kNameLimit) == 0;
}

/* Which of index_1 (1) and index_2 (2) of the vectors of output_current
 * template tmpl holds the transition value: the variable whose text names
 * a transition or slew, variable_2 winning; 0 for neither. A variable that
 * is missing or not a string is reported at the template; *clean tells
 * whether neither was. */
int transition_axis(ko4drGroupIdT tmpl, bool *clean)
{
    int axis = 0;
    *clean = true;
    Where at = where(tmpl);
    for (int k = 1; k <= 2; k++) {
        const char *variable = k == 1 ? "variable_1" : "variable_2";
        const char *text = simple_string_value(find_attr(tmpl, variable));
        if (!text) {
            check_report(Rule::ReferenceTimeTemplateVariable, KO4DR_SEMANTIC_ERROR, tmpl,
                         "%s:%d, The output_current_template has a problem with the %s "
                         "attribute.",
                         at.file, at.line, variable);
            *clean = false;
        } else if (std::strstr(text, "transition") || std::strstr(text, "slew")) {
            axis = k;
        }
    }
    return axis;
}

/* Updates transition from the first number of the vector's index
 * attribute of that axis (1 or 2); reports a missing attribute at the
 * vector and a first value that is no string at the attribute. A simple
 * attribute, or a string without a number, leaves transition as it was. */
void read_transition(ko4drGroupIdT vector, int axis, double *transition)
{
    ko4drAttrIdT index = find_attr(vector, kIndexNames[axis - 1]);
    if (is_null(index)) {
        Where at = where(vector);
        check_report(Rule::ReferenceTimeIndexMissing, KO4DR_SEMANTIC_ERROR, vector,
                     "%s:%d, Could not find the index_1 or index_2 value.", at.file, at.line);
        return;
    }
    if (!is_complex(index))
        return;
    Value v = first_complex_value(index);
    if (v.type != KO4DR_STRING) {
        Where at = where(index);
        check_report(Rule::ReferenceTimeIndexType, KO4DR_SEMANTIC_ERROR, index,
                     "%s:%d, This index value should be a string, but is not.", at.file, at.line);
        return;
    }
    if (!v.s)
        return;
    double x;
    const char *end;
    if (scan_double(v.s, v.s + std::strlen(v.s), &x, &end))
        *transition = x;
}

} // namespace

/* Reports an output-current waveform whose samples peak at their first
 * entry (the least for a vector of an output_current_fall group, the
 * greatest for one of output_current_rise), after get_vector_values_data
 * reported on its axes and samples. Only vectors of those two groups are
 * waveforms of an output current: voltage waveforms, noise vectors and
 * power-pin currents may well start at their extreme, and are not judged.
 * The samples lie on the last axis (index_3 of an output-current vector);
 * the first row of them is judged, reading only entries the record holds. */
void check_vector_peak(ko4drGroupIdT vector)
{
    dravik_value_data *data = get_vector_values_data(vector);
    if (!data)
        return;
    ko4drErrorT err;
    const int32_t owner = type_number(ko4drObjectGetOwner(vector, &err));
    const bool fall = owner == group_number("output_current_fall");
    const bool rise = owner == group_number("output_current_rise");
    if ((rise || fall) && data->dim_count > 2) {
        int64_t n = std::min<int64_t>(data->dim_sizes[data->dim_count - 1],
                                      value_data_entry_count(data));
        if (n >= 1) {
            const double *e = data->entries;
            bool at_beginning = true;
            for (int64_t i = 1; i < n && at_beginning; i++)
                at_beginning = fall ? !(e[i] < e[0]) : !(e[i] > e[0]);
            if (at_beginning) {
                Where at = where(vector);
                check_report(Rule::VectorPeakAtStart, KO4DR_SEMANTIC_ERROR, vector,
                             "%s:%d, The vector has its peak value (%g) at the beginning", at.file,
                             at.line, e[0]);
            }
        }
    }
    dravik_destroy_value_data(data);
}

/* Reports negative reference times, templates whose variables do not say
 * which index holds the transition, and vectors of one template and
 * transition value whose reference time differs from the first such
 * vector's. Vectors without a floating reference_time take no part; only
 * the first 200 distinct vectors are compared. */
void check_output_current_reference_time(ko4drGroupIdT output_current)
{
    check_state.reference_table.clear();
    double transition = 0;
    int32_t vector_type = group_number("vector");
    ko4drGroupIdT library = get_containing_group(output_current, "library");
    const char *last_name = nullptr; /* the name tmpl was looked up for */
    ko4drGroupIdT tmpl = kNullHandle;
    /* The axis of tmpl, once read without a report: the check changes no
     * template, and a template with a problem reports it for each vector. */
    int tmpl_axis = -1;
    for_each_subgroup(output_current, [&](ko4drGroupIdT vector) {
        if (type_number(vector) != vector_type)
            return true;
        ko4drErrorT err;
        ko4drAttrIdT reference = find_attr(vector, "reference_time");
        if (simple_value_type(reference) != KO4DR_FLOAT32)
            return true;
        double rt = ko4drSimpleAttrGetFloat64Value(reference, &err);
        const char *name = group_first_name(vector);
        if (!name)
            name = "";
        if (rt < 0) {
            Where at = where(reference);
            check_report(Rule::ReferenceTimeNegative, KO4DR_SEMANTIC_ERROR, reference,
                         "%s:%d, The reference_time attribute should not be negative.", at.file,
                         at.line);
        }
        /* Vectors of one group mostly name one template: it is looked up
         * again only for another name; its variables are read again for
         * every vector, since each reports its own problems. */
        if (!last_name || std::strcmp(last_name, name) != 0) {
            last_name = name;
            tmpl = is_null(library) || !name[0]
                       ? kNullHandle
                       : find_group(library, name, "output_current_template");
            tmpl_axis = -1;
        }
        int axis = tmpl_axis;
        if (axis < 0) {
            bool clean = true;
            axis = is_null(tmpl) ? 0 : transition_axis(tmpl, &clean);
            if (clean)
                tmpl_axis = axis;
        }
        if (axis) {
            read_transition(vector, axis, &transition);
        } else {
            Where at = where(output_current);
            check_report(Rule::ReferenceTimeTransitionAxis, KO4DR_SEMANTIC_ERROR, output_current,
                         "%s:%d, Could not determine whether index_1 or index_2 holds the "
                         "transition/slew value",
                         at.file, at.line);
        }
        for (ReferenceEntry &e : check_state.reference_table)
            if (same_name(e.name, name) && e.reference_time == rt && e.transition == transition) {
                e.occurrences++;
                return true;
            }
        if (check_state.reference_table.size() < kMaxReferenceEntries)
            check_state.reference_table.push_back(
                {std::string(name, strnlen(name, kNameLimit)), rt, transition, 1, false, vector});
        return true;
    });
    for (size_t i = 0; i < check_state.reference_table.size(); i++) {
        ReferenceEntry &first = check_state.reference_table[i];
        if (first.done)
            continue;
        for (size_t j = i + 1; j < check_state.reference_table.size(); j++) {
            ReferenceEntry &later = check_state.reference_table[j];
            if (later.done || !same_name(first.name, later.name.c_str()) ||
                later.transition != first.transition)
                continue;
            Where at = where(later.vector);
            Report r(Rule::ReferenceTimeMismatch, KO4DR_SEMANTIC_ERROR, later.vector,
                     "%s:%d, The reference_time attribute value (%g) differs from that "
                     "used in the vector (%g) at line %d.",
                     at.file, at.line, later.reference_time, first.reference_time,
                     where(first.vector).line);
            r.related(first.vector);
            check_send(r);
            later.done = true;
        }
        first.done = true;
    }
}

/* Reports each sub-group whose first index_1 and index_2 breakpoints
 * repeat those of an earlier one, and each pair of a seen index_1 value
 * and a seen index_2 value that no sub-group covers. A sub-group without
 * a first breakpoint on either axis is left out. */
void check_output_current_vector_coverage(ko4drGroupIdT output_current)
{
    struct Accepted {
        double x, y;         /* first breakpoints of index_1 and index_2 */
        ko4drGroupIdT child; /* the sub-group */
    };
    std::vector<Accepted> accepted;
    /* Every child's containing library is the output_current group's. */
    ko4drGroupIdT library = get_containing_group(output_current, "library");
    auto compare = [&](ko4drGroupIdT child, double x, double y) {
        auto previous = std::find_if(accepted.begin(), accepted.end(),
                                     [&](const Accepted &a) { return a.x == x && a.y == y; });
        if (previous != accepted.end()) {
            Where at = where(child);
            Report r(Rule::VectorDuplicate, KO4DR_SEMANTIC_ERROR, child,
                     "%s:%d, The index_1 (%g) and index_2 (%g) values in this vector "
                     "already appear in a previous vector group (line %d).",
                     at.file, at.line, x, y, where(previous->child).line);
            r.related(previous->child);
            check_send(r);
        } else {
            accepted.push_back({x, y, child});
        }
    };
    const bool known = check_state.plain_vectors.owner.v2 == output_current.v2;
    size_t next = 0; /* the next plain vector of this group */
    for_each_subgroup(output_current, [&](ko4drGroupIdT child) {
        if (known && next < check_state.plain_vectors.list.size() &&
            check_state.plain_vectors.list[next].vector.v2 == child.v2) {
            const PlainVector &v = check_state.plain_vectors.list[next++];
            if (value_data_reads_own_axes(child, library, v.axes)) {
                compare(child, v.x, v.y);
                return true;
            }
        }
        dravik_value_data *data = value_data_of(child, &library);
        if (data && data->dim_count >= 2 && data->dim_sizes[0] > 0 && data->dim_sizes[1] > 0) {
            assert(data->index_values[0] && data->index_values[1]);
            compare(child, data->index_values[0][0], data->index_values[1][0]);
        }
        dravik_destroy_value_data(data);
        return true;
    });
    if (known)
        check_state.plain_vectors = PlainVectors{};

    /* The distinct values of each axis in order of first appearance, and
     * per distinct index_1 value the index_2 positions covered. */
    std::vector<double> xs, ys;
    std::vector<std::vector<size_t>> covered;
    auto position = [](std::vector<double> &seen, double v) {
        size_t i = (size_t)(std::find(seen.begin(), seen.end(), v) - seen.begin());
        if (i == seen.size())
            seen.push_back(v);
        return i;
    };
    for (const Accepted &a : accepted) {
        size_t xi = position(xs, a.x);
        size_t yi = position(ys, a.y);
        if (xi == covered.size())
            covered.emplace_back();
        covered[xi].push_back(yi);
    }
    Where at = where(output_current);
    for (size_t xi = 0; xi < xs.size(); xi++) {
        std::vector<size_t> &cells = covered[xi];
        std::sort(cells.begin(), cells.end());
        for (size_t yi = 0; yi < ys.size(); yi++)
            if (!std::binary_search(cells.begin(), cells.end(), yi))
                check_report(Rule::VectorGridGap, KO4DR_SEMANTIC_ERROR, output_current,
                             "%s:%d, There is no vector describing the current values for "
                             "index_1 = %g and index_2 = %g for this output_current group.",
                             at.file, at.line, xs[xi], ys[yi]);
    }
}

} // namespace dravik
