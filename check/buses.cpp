/* Rules about multi-bit pins: a bus must name a type that exists, a bundle
 * must list its members first, and a ff_bank must be as wide as every bus
 * or bundle that its next_state names. Also the width lookups they share. */
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lookups.h"
#include "report.h"
#include "rules.h"

namespace dravik {

/* Helpers of the ff_bank width rule; defined below. */
void check_ff_bank_width(ko4drGroupIdT cell, const char *next_state, int32_t bank_width,
                         ko4drAttrIdT next_state_attr);
int32_t get_bus_width(ko4drGroupIdT cell, const char *name);
int32_t get_bundle_width(ko4drGroupIdT cell, const char *name);
ko4drGroupIdT find_group_by_function(ko4drGroupIdT cell, const char *name);
ko4drGroupIdT find_pin_by_name(ko4drGroupIdT cell, const char *name);

/* The distinct names of a next_state text. The list runs from the name
 * seen last to the name seen first; it is kept reversed (the list's front
 * is the vector's back) so that adding a name is a push_back. Each width
 * comparison keeps its own, so a message handler that starts another check
 * cannot empty the list under it. */
using NextStateNames = std::vector<std::string>;

void split_next_state_names(const char *text, NextStateNames *names);

namespace {

/* A text that may be null, as the reports print it. */
const char *text_or_empty(const char *text) { return text ? text : ""; }

/* The cell that holds group: the nearest test_cell, model, scaled_cell or
 * cell around it, tried in that order; the null handle when none. */
ko4drGroupIdT containing_cell(ko4drGroupIdT group)
{
    for (const char *type : {"test_cell", "model", "scaled_cell", "cell"}) {
        ko4drGroupIdT cell = get_containing_group(group, type);
        if (!is_null(cell))
            return cell;
    }
    return kNullHandle;
}

/* The type group called name: a direct sub-group of cell (when cell is not
 * null), else of the library that contains inner; the null handle when
 * neither has one. */
ko4drGroupIdT find_type_group(ko4drGroupIdT cell, ko4drGroupIdT inner, const char *name)
{
    if (!is_null(cell)) {
        ko4drGroupIdT type = find_group(cell, name, "type");
        if (!is_null(type))
            return type;
    }
    ko4drGroupIdT library = get_containing_group(inner, "library");
    return is_null(library) ? kNullHandle : find_group(library, name, "type");
}

/* What a simple attribute holds as a number. */
enum class NumberKind {
    Number,    /* an integer, a float, or a value expression of either */
    String,    /* a plain string */
    OtherExpr, /* an operator expression or a value expression of another type */
    Other      /* a boolean, or no value */
};

struct Number {
    NumberKind kind;
    int32_t value; /* meaningful for NumberKind::Number only */
};

/* A float truncated toward zero into the signed 32-bit range (saturated at
 * its ends; NaN gives 0). */
int32_t truncate_to_int32(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

/* The numeric value of a simple attribute: its integer, its float
 * truncated toward zero, or the same for a value expression of integer or
 * float type. A complex attribute or the null handle is NumberKind::Other. */
Number numeric_value(ko4drAttrIdT attr)
{
    ko4drErrorT err;
    switch (simple_value_type(attr)) {
    case KO4DR_INT32: return {NumberKind::Number, ko4drSimpleAttrGetInt32Value(attr, &err)};
    case KO4DR_FLOAT32:
        return {NumberKind::Number, truncate_to_int32(ko4drSimpleAttrGetFloat64Value(attr, &err))};
    case KO4DR_STRING: return {NumberKind::String, 0};
    case KO4DR_EXPR: {
        const ko4drExprT *e = value_expression(attr);
        if (e && e->valuetype == KO4DR_INT32)
            return {NumberKind::Number, e->value.i};
        if (e && e->valuetype == KO4DR_FLOAT32)
            return {NumberKind::Number, truncate_to_int32(e->value.d)};
        return {NumberKind::OtherExpr, 0};
    }
    default: return {NumberKind::Other, 0};
    }
}

/* One end of a bit range (bit_from or bit_to): false when the width cannot
 * be determined from it (absent, complex, a string or an expression that
 * is no number); a boolean or missing value counts as 0. */
bool bit_range_end(ko4drGroupIdT type, const char *name, int64_t *end)
{
    ko4drAttrIdT attr = find_attr(type, name);
    if (!is_simple(attr))
        return false;
    Number n = numeric_value(attr);
    if (n.kind == NumberKind::String || n.kind == NumberKind::OtherExpr)
        return false;
    *end = n.kind == NumberKind::Number ? n.value : 0;
    return true;
}

/* The leading decimal number of a text, as a ff_bank's width name holds
 * it: optional white space, an optional sign and digits; 0 when there are
 * no digits. Saturates at the ends of the signed 32-bit range. */
int32_t leading_integer(const char *text)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        if (value > (int64_t)INT32_MAX + 1)
            value = (int64_t)INT32_MAX + 1; /* saturated; further digits change nothing */
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

/* Reports one width mismatch of the ff_bank's next_state with the bus or
 * bundle referenced (named name): located at next_state, counted once. */
void report_width_mismatch(ko4drAttrIdT next_state, const char *format, int32_t bank_width,
                           const char *name, ko4drGroupIdT referenced, int32_t width)
{
    Where at = where(next_state);
    Report r(Rule::FfBankWidthMismatch, KO4DR_SEMANTIC_ERROR, next_state, format, at.file, at.line,
             bank_width, name, where(referenced).line, width);
    r.related(referenced);
    check_send(r);
}

} // namespace

/* Reports a bus without bus_type (located at the bus), a bus_type that is
 * an empty string (code KO4DR_SYNTAX_ERROR) and one that names a type group
 * found neither in the containing cell nor in the containing library
 * (both located at bus_type); each counts once. A complex bus_type, an
 * expression and a value of another type are not checked. */
void check_bus_type(ko4drGroupIdT bus)
{
    ko4drAttrIdT bus_type = find_attr(bus, "bus_type");
    if (is_null(bus_type)) {
        Where at = where(bus);
        check_report(Rule::BusTypeMissing, KO4DR_SEMANTIC_ERROR, bus,
                     "%s:%d, The 'bus_type' attribute is missing in bus '%s'.", at.file, at.line,
                     text_or_empty(group_first_name(bus)));
        return;
    }
    if (simple_value_type(bus_type) != KO4DR_STRING)
        return;
    ko4drErrorT err;
    const char *text = ko4drSimpleAttrGetStringValue(bus_type, &err);
    Where at = where(bus_type);
    if (!text || !*text) {
        check_report(Rule::BusTypeEmpty, KO4DR_SYNTAX_ERROR, bus_type,
                     "%s:%d, The 'bus_type' attribute is an empty string.", at.file, at.line);
        return;
    }
    if (!is_null(find_type_group(containing_cell(bus), bus, text)))
        return;
    check_report(Rule::BusTypeNotFound, KO4DR_SEMANTIC_ERROR, bus_type,
                 "%s:%d, The 'bus_type' references the type '%s', which cannot be found in the "
                 "containing cell or library.",
                 at.file, at.line, text);
}

/* Reports a bundle whose members attribute is not its first attribute, or
 * whose first sub-group starts on a line before members: one report per
 * cause (the sub-group first), both located at members, and one count for
 * the bundle. A bundle without members is not checked. */
void check_bundle_members(ko4drGroupIdT bundle)
{
    ko4drAttrIdT members = find_attr(bundle, "members");
    if (is_null(members))
        return;
    int members_line = where(members).line;
    ko4drAttrIdT first_attr = kNullHandle;
    for_each_attr(bundle, [&](ko4drAttrIdT a) {
        first_attr = a;
        return false;
    });
    ko4drGroupIdT first_group = kNullHandle;
    for_each_subgroup(bundle, [&](ko4drGroupIdT g) {
        first_group = g;
        return false;
    });
    ko4drErrorT err;
    int attr_line = is_null(first_attr) ? -1 : where(first_attr).line;
    int group_line = is_null(first_group) ? -1 : where(first_group).line;
    bool attr_before = !ko4drObjectIsSame(first_attr, members, &err);
    bool group_before = group_line > 0 && group_line < members_line;
    if (!attr_before && !group_before)
        return;
    const char *name = group_first_name(bundle);
    if (!name || !*name)
        name = "<Unnamed>";
    /* One problem for the bundle, told once per cause: the sub-group
     * first, the attribute as a further text. */
    Where at = where(members);
    const char *group_format = "%s:%d, The %s bundle needs to have its 'members' specified "
                               "first.\nThe group %s (line %d) is found before 'members'.";
    const char *attr_format = "%s:%d, The %s bundle needs to have its 'members' specified "
                              "first.\nThe attr %s (line %d) is found before 'members'.";
    const char *attr_text = text_or_empty(ko4drAttrGetName(first_attr, &err));
    Report r = group_before
                   ? Report(Rule::BundleMembersFirst, KO4DR_SEMANTIC_ERROR, members, group_format,
                            at.file, at.line, name, text_or_empty(group_first_name(first_group)),
                            group_line)
                   : Report(Rule::BundleMembersFirst, KO4DR_SEMANTIC_ERROR, members, attr_format,
                            at.file, at.line, name, attr_text, attr_line);
    if (group_before && attr_before)
        r.more(attr_format, at.file, at.line, name, attr_text, attr_line);
    r.related(group_before ? first_group : first_attr);
    check_send(r);
}

/* Takes a ff_bank's width from its third name and its next_state text,
 * reporting (counted once each) a missing or zero width (located at the
 * ff_bank), a next_state that is no string, and an empty one (located at
 * next_state); then compares the width with everything next_state names,
 * in the ff_bank's containing cell. A missing or complex next_state, or a
 * ff_bank outside any cell, is not checked further. */
void check_ff_bank_next_state(ko4drGroupIdT ff_bank)
{
    ko4drErrorT err;
    ko4drNamesIdT names = ko4drGroupGetNames(ff_bank, &err);
    const char *third = nullptr; /* the width name */
    for (int i = 0; i < 3; i++) {
        third = ko4drIterNextName(names, &err);
        if (!third)
            break;
    }
    ko4drIterQuit(names, &err);
    int32_t bank_width = third ? leading_integer(third) : 0;
    if (bank_width == 0) {
        Where at = where(ff_bank);
        check_report(Rule::FfBankWidthMissing, KO4DR_SEMANTIC_ERROR, ff_bank,
                     "%s:%d, Could not retrieve ff_bank width from file, or it has value 0. Cannot "
                     "make bus width correspondence checks.",
                     at.file, at.line);
        return;
    }
    ko4drAttrIdT next_state = find_attr(ff_bank, "next_state");
    if (is_null(next_state) || is_complex(next_state))
        return;
    const char *text = nullptr;
    bool is_string = false;
    switch (simple_value_type(next_state)) {
    case KO4DR_STRING:
        is_string = true;
        text = ko4drSimpleAttrGetStringValue(next_state, &err);
        break;
    case KO4DR_EXPR: {
        ko4drExprT *e = ko4drSimpleAttrGetExprValue(next_state, &err);
        is_string = e && ko4drValExprGetValueType(e, &err) == KO4DR_STRING;
        if (is_string)
            text = ko4drStringValExprGetString(e, &err);
        break;
    }
    default: break;
    }
    Where at = where(next_state);
    if (!is_string) {
        check_report(Rule::NextStateNotString, KO4DR_SEMANTIC_ERROR, next_state,
                     "%s:%d, The 'next_state' attribute is not of string type. Cannot make bus "
                     "width correspondence checks.",
                     at.file, at.line);
        return;
    }
    if (!text || !*text) {
        check_report(Rule::NextStateEmpty, KO4DR_SEMANTIC_ERROR, next_state,
                     "%s:%d, The 'next_state' attribute is an empty string. Cannot make bus "
                     "width correspondence checks.",
                     at.file, at.line);
        return;
    }
    ko4drGroupIdT cell = containing_cell(ff_bank);
    if (is_null(cell))
        return;
    check_ff_bank_width(cell, text, bank_width, next_state);
}

/* Compares bank_width with each name of next_state, last-seen name first:
 * a bus or bundle of the cell by that name, else a bus or bundle whose
 * function is that name, else a pin by that name (which passes). Each
 * mismatch, each bundle without members and each name that matches
 * nothing is reported (at next_state, the missing members at the bundle)
 * and counted once. */
void check_ff_bank_width(ko4drGroupIdT cell, const char *next_state, int32_t bank_width,
                         ko4drAttrIdT next_state_attr)
{
    NextStateNames names; /* empty at the start, freed at the end */
    split_next_state_names(next_state, &names);
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
        const char *name = n->c_str();
        ko4drGroupIdT bus = find_group(cell, name, "bus");
        if (!is_null(bus)) {
            int32_t width = get_bus_width(cell, name);
            if (width != bank_width)
                report_width_mismatch(next_state_attr,
                                      "%s:%d, This ff_bank, with width %d, does not match the "
                                      "referenced bus %s (line %d), whose width is %d",
                                      bank_width, name, bus, width);
            continue;
        }
        ko4drGroupIdT bundle = find_group(cell, name, "bundle");
        if (!is_null(bundle)) {
            int32_t width = get_bundle_width(cell, name);
            if (width == -1) {
                Where at = where(bundle);
                check_report(Rule::BundleMembersMissing, KO4DR_SEMANTIC_ERROR, bundle,
                             "%s:%d, The 'members' attribute was not found in the bundle. Cannot "
                             "make bus width correspondence checks.",
                             at.file, at.line);
            } else if (width != bank_width) {
                report_width_mismatch(next_state_attr,
                                      "%s:%d, This ff_bank, with width %d, does not match the "
                                      "referenced bundle %s (line %d), whose width is %d",
                                      bank_width, name, bundle, width);
            }
            continue;
        }
        ko4drGroupIdT by_function = find_group_by_function(cell, name);
        if (!is_null(by_function)) {
            static const int32_t bus_type = group_number("bus");
            const char *group_name = group_first_name(by_function);
            if (!group_name)
                continue;
            int32_t width = type_number(by_function) == bus_type
                                ? get_bus_width(cell, group_name)
                                : get_bundle_width(cell, group_name);
            if (width != bank_width) {
                Where at = where(next_state_attr);
                Report r(Rule::FfBankWidthMismatch, KO4DR_SEMANTIC_ERROR, next_state_attr,
                         "%s:%d, This ff_bank, with width %d, does not match the referenced "
                         "bus %s with function %s (line %d), whose width is %d",
                         at.file, at.line, bank_width, group_name, name, where(by_function).line,
                         width);
                r.related(by_function);
                check_send(r);
            }
            continue;
        }
        if (is_null(find_pin_by_name(cell, name))) {
            Where at = where(next_state_attr);
            check_report(Rule::FfBankUnknownObject, KO4DR_SEMANTIC_ERROR, next_state_attr,
                         "%s:%d, This ff_bank, with width %d, references the object %s, which I "
                         "cannot find.",
                         at.file, at.line, bank_width, name);
        }
    }
}

/* The width of the cell's bus called name from the type group its bus_type
 * names (in the cell, else in the cell's library): bit_width when the type
 * has one, else the span of bit_from and bit_to (either order). -1 when the
 * bus, its bus_type text, the type group or a usable width is missing. */
int32_t get_bus_width(ko4drGroupIdT cell, const char *name)
{
    ko4drGroupIdT bus = find_group(cell, name, "bus");
    if (is_null(bus))
        return -1;
    const char *type_name = simple_string_value(find_attr(bus, "bus_type"));
    if (!type_name || !*type_name)
        return -1;
    ko4drGroupIdT type = find_type_group(cell, cell, type_name);
    if (is_null(type))
        return -1;
    ko4drAttrIdT bit_width = find_attr(type, "bit_width");
    if (!is_null(bit_width)) {
        Number n = numeric_value(bit_width);
        return n.kind == NumberKind::Number ? n.value : -1;
    }
    int64_t from, to;
    if (!bit_range_end(type, "bit_from", &from) || !bit_range_end(type, "bit_to", &to))
        return -1;
    int64_t width = (from > to ? from - to : to - from) + 1;
    return width > INT32_MAX ? INT32_MAX : static_cast<int32_t>(width);
}

/* The number of values of the members attribute of the cell's bundle
 * called name; -1 when there is no such bundle or it has no members. */
int32_t get_bundle_width(ko4drGroupIdT cell, const char *name)
{
    ko4drGroupIdT bundle = find_group(cell, name, "bundle");
    if (is_null(bundle))
        return -1;
    ko4drAttrIdT members = find_attr(bundle, "members");
    return is_null(members) ? -1 : count_complex_values(members);
}

/* The first direct bus or bundle sub-group of cell whose simple function
 * text equals name ignoring case; the null handle when there is none. */
ko4drGroupIdT find_group_by_function(ko4drGroupIdT cell, const char *name)
{
    static const int32_t bus_type = group_number("bus");
    static const int32_t bundle_type = group_number("bundle");
    ko4drGroupIdT found = kNullHandle;
    for_each_subgroup(cell, [&](ko4drGroupIdT g) {
        int32_t type = type_number(g);
        if (type != bus_type && type != bundle_type)
            return true;
        const char *function = simple_string_value(find_attr(g, "function"));
        if (function && strcasecmp(function, name) == 0) {
            found = g;
            return false;
        }
        return true;
    });
    return found;
}

/* The first direct pin sub-group of cell that has name (case-sensitive)
 * among its names; the null handle when there is none. */
ko4drGroupIdT find_pin_by_name(ko4drGroupIdT cell, const char *name)
{
    static const int32_t pin_type = group_number("pin");
    ko4drGroupIdT found = kNullHandle;
    for_each_subgroup(cell, [&](ko4drGroupIdT g) {
        if (type_number(g) != pin_type)
            return true;
        ko4drErrorT err;
        ko4drNamesIdT names = ko4drGroupGetNames(g, &err);
        for (const char *n = ko4drIterNextName(names, &err); n; n = ko4drIterNextName(names, &err))
            if (std::strcmp(n, name) == 0) {
                found = g;
                break;
            }
        ko4drIterQuit(names, &err);
        return is_null(found);
    });
    return found;
}

/* Adds to names each distinct name of text (null counts as empty): the
 * runs between the separators ( ) blank tab & | * ! ^ + and apostrophe, of
 * any length. A name already in the list (case-sensitive) is not added
 * again. */
void split_next_state_names(const char *text, NextStateNames *names)
{
    static const char kSeparators[] = "() \t&|*!^+'";
    std::string_view rest = text ? text : "";
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(kSeparators);
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        size_t end = std::min(rest.find_first_of(kSeparators), rest.size());
        std::string_view name = rest.substr(0, end);
        rest.remove_prefix(end);
        bool seen = false;
        for (const std::string &known : *names)
            if (known == name) {
                seen = true;
                break;
            }
        if (!seen)
            names->emplace_back(name);
    }
}

} // namespace dravik
