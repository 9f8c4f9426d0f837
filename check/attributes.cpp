/* The attribute check: one attribute against its syntax record (simple or
 * complex, value kind, bounds, allowed values, argument list), and the
 * follow-up that registers the area attributes a library declares with
 * define_cell_area. */
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "accept.h"
#include "check.h"
#include "dravik_print.h"
#include "internal.h"
#include "lookups.h"
#include "numbers.h"
#include "report.h"

namespace dravik {

namespace {

// Compares one attribute's form and values with its syntax record and sends each mismatch to the
// report functions, returning nothing to the caller. check_attribute_syntax first compares the
// form, simple or complex. A simple value is resolved through any expression and then dispatched
// on the type it holds and the type the record wants, while complex values are walked in step with
// the record's argument chain. Whatever that comparison finds, the follow-up for define_cell_area
// still runs and may register a new attribute name.
bool is_complex_kind(dravsynt_attr_type type)
{
    return type == SYNTAX_ATTRTYPE_COMPLEX || type == SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN ||
           type == SYNTAX_ATTRTYPE_COMPLEX_LIST;
}

/* The attribute being checked, as every report of this file opens. */
struct Subject {
    Place at;
    const char *name;
};

/* A report of rule about the attribute, whose format takes its file, line
 * and name. */
void attr_report(Rule rule, const char *format, const Subject &a)
{
    check_report(rule, KO4DR_SYNTAX_ERROR, a.at.object(), format, a.at.file(), a.at.line(),
                 a.name);
}

/* Bounds of an int or float constraint record against a value; the
 * formats fit the value's and the bound's printf conversions. */
template <typename Constraint, typename V>
void check_bounds(const Subject &a, const Constraint *c, V value, const char *below,
                  const char *above)
{
    if (!c)
        return;
    if (c->greater_specd && (double)value < (double)c->greater_than) {
        check_report(Rule::AttrOutOfRange, KO4DR_SYNTAX_ERROR, a.at.object(), below, a.at.file(),
                     a.at.line(), a.name, value, c->greater_than);
    }
    if (c->less_specd && (double)value > (double)c->less_than) {
        check_report(Rule::AttrOutOfRange, KO4DR_SYNTAX_ERROR, a.at.object(), above, a.at.file(),
                     a.at.line(), a.name, value, c->less_than);
    }
}

// The record must be of int or float type, because every type other than int is read through
// u.floatcon. The two branches differ in the bound's conversion, %d or %g, which has to match the
// type of the constraint's fields.
void check_int_value(const Subject &a, const dravsynt_attribute_info *x, int value)
{
    if (x->type == SYNTAX_ATTRTYPE_INT)
        check_bounds(a, x->u.intcon, value,
                     "%s:%d, Attribute %s has value %d, but it should be greater than %d.",
                     "%s:%d, Attribute %s has value %d, but it should be less than %d.");
    else
        check_bounds(a, x->u.floatcon, value,
                     "%s:%d, Attribute %s has value %d, but it should be greater than %g.",
                     "%s:%d, Attribute %s has value %d, but it should be less than %g.");
}

void check_float_value(const Subject &a, const dravsynt_attribute_info *x, double value)
{
    if (x->type == SYNTAX_ATTRTYPE_INT)
        check_bounds(a, x->u.intcon, value,
                     "%s:%d, Attribute %s has value %g, but it should be greater than %d.",
                     "%s:%d, Attribute %s has value %g, but it should be less than %d.");
    else
        check_bounds(a, x->u.floatcon, value,
                     "%s:%d, Attribute %s has value %g, but it should be greater than %g.",
                     "%s:%d, Attribute %s has value %g, but it should be less than %g.");
}

/* A string where the record asks for one of a list, a number or a
 * boolean. */
void check_string_value(const Subject &a, const dravsynt_attribute_info *x, const char *s)
{
    if (!s)
        s = "";
    switch (x->type) {
    case SYNTAX_ATTRTYPE_ENUM: {
        const dravsynt_string_enum *list = x->u.stringenum;
        if (!list)
            return;
        for (int i = 0; i < list->size; i++)
            if (list->array[i] && strcasecmp(s, list->array[i]) == 0)
                return;
        Report r(Rule::AttrEnumValue, KO4DR_SYNTAX_ERROR, a.at.object(),
                 "%s:%d, Attribute %s has value %s, which does not match any of the following "
                 "values:\n     ",
                 a.at.file(), a.at.line(), a.name, s);
        r.values(list->array, list->size);
        check_send(r);
        return;
    }
    case SYNTAX_ATTRTYPE_FLOAT:
    case SYNTAX_ATTRTYPE_INT: {
        const char *limit = s + std::strlen(s);
        double v;
        const char *end;
        bool whole = scan_double(s, limit, &v, &end) && end == limit;
        if (!whole && !is_numeric_expression_text(s)) {
            check_report(Rule::AttrNotNumeric, KO4DR_SYNTAX_ERROR, a.at.object(),
                         "%s:%d, Attribute %s should be an integer or float Attribute, but is a "
                         "string (%s) instead.",
                         a.at.file(), a.at.line(), a.name, s);
        }
        return;
    }
    case SYNTAX_ATTRTYPE_BOOLEAN:
        if (strcasecmp(s, "true") != 0 && strcasecmp(s, "false") != 0)
            check_report(Rule::AttrNotBooleanText, KO4DR_SYNTAX_ERROR, a.at.object(),
                         "%s:%d, Attribute %s should be a boolean Attribute, but is a string (%s) "
                         "instead.",
                         a.at.file(), a.at.line(), a.name, s);
        return;
    default: return;
    }
}

/* A simple attribute against a simple record. An expression stands for
 * the value of its top node; an operator node has no value to check. */
void check_simple_value(ko4drAttrIdT attr, const Subject &a, const dravsynt_attribute_info *x)
{
    const dravik_value_entry *entry = view::attr(attr)->first_value;
    if (!entry)
        return;
    Value v = value_of(entry);
    if (v.type == KO4DR_EXPR) {
        const ko4drExprT *e = value_expression(attr);
        if (!e)
            return;
        v.type = e->valuetype;
        v.i = v.b = e->value.i;
        v.d = e->value.d;
        v.s = e->value.s;
    }
    const dravsynt_attr_type want = x->type;
    if (want == SYNTAX_ATTRTYPE_VIRTUAL)
        return;
    switch (v.type) {
    case KO4DR_BOOLEAN:
        if (want == SYNTAX_ATTRTYPE_STRING && accept_unquoted_strings())
            return;
        if (want == SYNTAX_ATTRTYPE_STRING)
            attr_report(Rule::AttrValueKind, "%s:%d, Attribute %s should be a string Attribute, but is boolean "
                          "instead.",
                          a);
        else if (want == SYNTAX_ATTRTYPE_ENUM)
            attr_report(Rule::AttrValueKind, "%s:%d, Attribute %s should be an enumerated string Attribute, but is "
                          "boolean instead.",
                          a);
        else if (want == SYNTAX_ATTRTYPE_FLOAT || want == SYNTAX_ATTRTYPE_INT)
            attr_report(Rule::AttrValueKind, "%s:%d, Attribute %s should be an integer/float Attribute, but is "
                          "boolean instead.",
                          a);
        return;
    case KO4DR_INT32:
        if (want == SYNTAX_ATTRTYPE_STRING && accept_unquoted_strings())
            return;
        if (want == SYNTAX_ATTRTYPE_STRING || want == SYNTAX_ATTRTYPE_ENUM)
            attr_report(Rule::AttrValueKind, "%s:%d, Attribute %s should be a string Attribute, but is integer "
                          "instead.",
                          a);
        else if (want == SYNTAX_ATTRTYPE_FLOAT || want == SYNTAX_ATTRTYPE_INT)
            check_int_value(a, x, v.i);
        else if (want == SYNTAX_ATTRTYPE_BOOLEAN)
            attr_report(Rule::AttrValueKind, "%s:%d, Attribute %s should be a boolean Attribute, but is integer "
                          "instead.",
                          a);
        return;
    case KO4DR_FLOAT32:
        if (want == SYNTAX_ATTRTYPE_STRING && accept_unquoted_strings())
            return;
        if (want == SYNTAX_ATTRTYPE_STRING)
            attr_report(Rule::AttrValueKind, "%s:%d, Attribute %s should be a string Attribute, but is float "
                          "instead.",
                          a);
        else if (want == SYNTAX_ATTRTYPE_ENUM)
            attr_report(Rule::AttrValueKind, "%s:%d, Attribute %s should be an enumerated string Attribute, but is "
                          "float instead.",
                          a);
        else if (want == SYNTAX_ATTRTYPE_FLOAT || want == SYNTAX_ATTRTYPE_INT)
            check_float_value(a, x, v.d);
        else if (want == SYNTAX_ATTRTYPE_BOOLEAN)
            attr_report(Rule::AttrValueKind, "%s:%d, Attribute %s should be a boolean Attribute, but is float "
                          "instead.",
                          a);
        return;
    case KO4DR_STRING: check_string_value(a, x, v.s); return;
    default: return;
    }
}

/* Whether every character of s is one of chars. */
bool only_chars(const char *s, const char *chars) { return s && s[std::strspn(s, chars)] == '\0'; }

/* A complex attribute's values against the record's argument list, of
 * which the first required positions must be given (-1: all of them). */
void check_arguments(ko4drAttrIdT attr, const Subject &a, const dravsynt_attribute_info *x,
                     int32_t required)
{
    const dravsynt_argument *arg = x->u.args;
    for_each_value(attr, [&](const Value &v, int32_t number) {
        if (!arg) {
            attr_report(Rule::ArgsTooMany, "%s:%d, %s has too many arguments.", a);
            return true;
        }
        auto bad = [&](Rule rule, const char *format) {
            check_report(rule, KO4DR_SYNTAX_ERROR, a.at.object(), format, a.at.file(),
                         a.at.line(), number, a.name, v.s ? v.s : "");
        };
        switch (arg->type) {
        case SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN:
        case SYNTAX_ATTRTYPE_COMPLEX_LIST:
            arg = arg->next; /* the rest is not checked */
            return false;
        case SYNTAX_ATTRTYPE_STRING:
            if (v.type != KO4DR_STRING)
                bad(Rule::ArgNotString, "%s:%d, Argument #%d of %s should be a string, but it is not.");
            break;
        case SYNTAX_ATTRTYPE_FLOAT:
            if (v.type == KO4DR_STRING && !only_chars(v.s, "0123456789.Ee-+"))
                bad(Rule::ArgBadCharacters, "%s:%d, Argument #%d of %s should be an int, but it "
                                            "has non-integer characters in it (%s).");
            else if (v.type == KO4DR_BOOLEAN)
                bad(Rule::ArgBoolean, "%s:%d, Argument #%d of %s should be a float, but it is not.");
            break;
        case SYNTAX_ATTRTYPE_INT:
            if (v.type == KO4DR_STRING && !only_chars(v.s, "0123456789+-"))
                bad(Rule::ArgBadCharacters, "%s:%d, Argument #%d of %s should be an int, but it "
                                            "has non-integer characters in it (%s).");
            else if (v.type == KO4DR_BOOLEAN)
                bad(Rule::ArgBoolean, "%s:%d, Argument #%d of %s should be an int, but it is not.");
            break;
        default: break;
        }
        arg = arg->next;
        return true;
    });
    if (required >= 0 ? count_complex_values(attr) < required : arg != nullptr)
        attr_report(Rule::ArgsTooFew, "%s:%d, %s has too few arguments.", a);
}

} // namespace

void check_attribute_syntax(ko4drAttrIdT attr, const dravsynt_attribute_info *record,
                            int32_t required)
{
    const char *name = attr_name(attr);
    Subject a{Place(attr), name ? name : ""};
    bool complex_record = is_complex_kind(record->type);
    if (!is_complex(attr)) {
        if (complex_record)
            attr_report(Rule::AttrShouldBeComplex,
                        "%s:%d, Attribute %s should be complex, but is simple here.", a);
        else
            check_simple_value(attr, a, record);
    } else if (!complex_record) {
        attr_report(Rule::AttrShouldBeSimple,
                    "%s:%d, Attribute %s should be simple, but is complex here.", a);
    } else {
        check_arguments(attr, a, record, required);
    }
    check_attribute_extras(attr);
}

void check_attribute_extras(ko4drAttrIdT attr)
{
    const char *name = attr_name(attr);
    if (name && std::strcmp(name, "define_cell_area") == 0)
        check_define_cell_area(attr);
}

void check_define_cell_area(ko4drAttrIdT attr)
{
    if (!is_complex(attr))
        return;
    Value first = first_complex_value(attr);
    const char *problem = nullptr;
    if (first.type == KO4DR_UNDEFINED_VALUETYPE)
        problem = "%s:%d: The 'define_cell_area' attribute has no values.";
    else if (first.type != KO4DR_STRING)
        problem = "%s:%d: The 'define_cell_area' attribute should be a string.";
    else if (!first.s || !*first.s)
        problem = "%s:%d: The 'define_cell_area' attribute is an empty string.";
    if (problem) {
        Where at = where(attr);
        check_report(Rule::DefineCellAreaValue, KO4DR_SYNTAX_ERROR, attr, problem, at.file,
                     at.line);
        return;
    }
    register_cell_area_define(first.s);
}

void register_cell_area_define(const char *area_name)
{
    // The new name is registered for "cell" with a float value type.
    register_ownerless_define(area_name, "cell", KO4DR_FLOAT32);
}

// Scans characters and does not parse: "0.5*VDD + 1" passes, "VSS" fails at its first letter, and
// a misplaced operator goes unnoticed. Null and empty texts give true because the loop never runs.
bool is_numeric_expression_text(const char *text)
{
    for (const char *p = text; p && *p;) {
        // VDD is taken as a whole before the single-character test, which would refuse its
        // letters.
        if (std::strncmp(p, "VDD", 3) == 0) {
            p += 3;
            continue;
        }
        // strchr would also find the terminating null, but the loop condition has already ruled
        // that character out.
        if (!std::strchr("0123456789 \t*/+-eE.", *p))
            return false;
        p++;
    }
    return true;
}

} // namespace dravik
