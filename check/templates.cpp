/* Template rules: table groups against the template they name, the
 * breakpoints of lu_table_template groups, and the variables of
 * output_current_template groups together with the once-per-check
 * comparison of the library's nominal voltage with its default operating
 * conditions. */
#include <cstdint>
#include <cstring>
#include <strings.h>

#include <optional>

#include "lookups.h"
#include "numbers.h"
#include "records.h"
#include "report.h"
#include "check_state.h"
#include "rules.h"

namespace dravik {

namespace {

/* ---- Table groups against their templates ------------------------------ */

/* What tells the delay-table rule and the power-table rule apart: the
 * template types they look for and the codes of three of their reports. */
struct TemplateKinds {
    const char *checked;          /* template type whose axes the table must fit */
    const char *accepted;         /* template type accepted without any check */
    ko4drErrorT not_found;        /* no template of either type */
    ko4drErrorT index_not_string; /* an index whose first value is no string */
    ko4drErrorT no_values_3_axes; /* no values attribute, three-axis shape */
};

constexpr TemplateKinds kDelayKinds = {"lu_table_template", "poly_template", KO4DR_SYNTAX_ERROR,
                                       KO4DR_SEMANTIC_ERROR, KO4DR_SEMANTIC_ERROR};
constexpr TemplateKinds kPowerKinds = {"power_lut_template", "power_poly_template",
                                       KO4DR_SEMANTIC_ERROR, KO4DR_SYNTAX_ERROR,
                                       KO4DR_SYNTAX_ERROR};

/* A table group and the template name it gives. The name is the store's
 * interned text, which stays valid and unchanged while the rule runs, so it
 * is used in place rather than copied; any length works. */
struct Reference {
    ko4drGroupIdT table;
    const char *name;
};

/* A report of rule about reference r whose first line fmt takes the
 * table's file and line, its group type and the template name. The
 * location and type are read only here, so a passing table costs nothing
 * for them. */
Report lead(const Reference &r, Rule rule, ko4drErrorT code, const char *fmt)
{
    ko4drErrorT err;
    Where at = where(r.table);
    const char *type = ko4drGroupGetGroupType(r.table, &err);
    return Report(rule, code, r.table, fmt, at.file, at.line, type ? type : "", r.name);
}

/* The line stored with an object; 0 for one built through the interface. */
int line_of(ko4drObjectIdT object)
{
    ko4drErrorT err;
    return ko4drObjectGetLineNo(object, &err);
}

/* The "no values attribute" problem, told in two lines. */
void report_no_values(const Reference &r, ko4drErrorT code)
{
    Report rep = lead(r, Rule::TableNoValues, code, "%s:%d, %s references template %s, but");
    rep.more("                  the group does not have a values attribute.");
    check_send(rep);
}

/* The first value of an index attribute, when it is a string: true and
 * *count set to its number count. Otherwise reports and counts the
 * problem (axis 1 to 3 names the index) and gives false. */
bool index_numbers(const Reference &r, const TemplateKinds &kinds, ko4drAttrIdT index, int axis,
                   int32_t *count)
{
    static const char *const kNotString[] = {
        "                  the template's index_1 attribute (line %d) does not have a string as a "
        "value.",
        "                  the template's index_2 attribute (line %d) does not have a string as a "
        "value.",
        "                  the template's index_3 attribute (line %d) does not have a string as a "
        "value.",
    };
    Value v = first_complex_value(index);
    if (v.type == KO4DR_STRING) {
        *count = count_numbers_in_text(v.s);
        return true;
    }
    Report rep = lead(r, Rule::TableIndexNotString, kinds.index_not_string,
                      "%s:%d, %s references template %s, but");
    rep.more(kNotString[axis - 1], line_of(index));
    rep.related(index);
    check_send(rep);
    return false;
}

/* A table named "scalar": its values must be one string holding one
 * number. Every problem is reported in two lines and counted once. */
void check_scalar_table(const Reference &r)
{
    ko4drAttrIdT values = find_attr(r.table, "values");
    if (is_null(values)) {
        report_no_values(r, KO4DR_SEMANTIC_ERROR);
        return;
    }
    int32_t count = count_complex_values(values);
    Value first = first_complex_value(values);
    const char *head = "%s:%d, %s references template %s, so";
    const char *why;
    if (first.type == KO4DR_UNDEFINED_VALUETYPE) {
        why = "                  the values attribute should have one string specified\n"
              "                  with a number in it, but does not.";
    } else if (first.type == KO4DR_STRING) {
        if (count == 1 && count_numbers_in_text(first.s) == 1)
            return;
        head = "%s:%d, %s references template %s, but";
        why = "                  the values attribute has more than one value or string specified.";
    } else {
        why = "                  the values attribute should have one string specified\n"
              "                  with a number in it, but what is there is not a string.";
    }
    Report rep = lead(r, Rule::TableScalarValues, KO4DR_SEMANTIC_ERROR, head);
    rep.more("%s", why);
    rep.related(values);
    check_send(rep);
}

/* A report of rule whose first two lines tell of a two- or three-axis
 * table that should have `rows` strings of `per_row` numbers. */
Report row_lead(const Reference &r, Rule rule, int64_t rows, int32_t per_row)
{
    Report rep = lead(r, rule, KO4DR_SEMANTIC_ERROR, "%s:%d, %s references template %s,");
    rep.more("                  which says there should be %lld strings, each with %d numbers "
             "in it in the values table,",
             (long long)rows, per_row);
    return rep;
}

/* A table of two or three axes (index[0] .. index[axes - 1] all exist):
 * values must hold index_1 strings (times index_2 with three axes), each
 * with as many numbers as the last axis. A wrong number of strings is one
 * problem; after that, every bad string is a problem of its own. */
void check_row_table(const Reference &r, const TemplateKinds &kinds, const ko4drAttrIdT *index,
                     int axes, ko4drAttrIdT values)
{
    if (is_null(values)) {
        report_no_values(r, axes == 3 ? kinds.no_values_3_axes : KO4DR_SEMANTIC_ERROR);
        return;
    }
    int32_t n[3] = {0, 0, 0}; /* number count of each axis */
    for (int k = 0; k < axes; k++)
        if (!index_numbers(r, kinds, index[k], k + 1, &n[k]))
            return;
    /* The product of two counts may pass 32 bits on a pathological text. */
    int64_t rows = axes == 3 ? (int64_t)n[0] * n[1] : n[0];
    int32_t per_row = n[axes - 1];

    /* One walk counts the strings and the bad ones; a second walk, made
     * only when something is wrong, reports each bad one. */
    int64_t count = 0;
    int32_t bad = 0;
    if (is_complex(values)) /* a simple values attribute has no values */
        for_each_value(values, [&](const Value &v, int32_t) {
            count++;
            if (v.type != KO4DR_STRING || count_numbers_in_text(v.s) != per_row)
                bad++;
            return true;
        });
    if (count != rows) {
        Report rep = row_lead(r, Rule::TableRowCount, rows, per_row);
        rep.more("                  but the group's values attribute (line %d) has %lld strings.",
                 line_of(values), (long long)count);
        rep.related(values);
        check_send(rep);
        return;
    }
    if (bad == 0)
        return;
    int line = line_of(values);
    for_each_value(values, [&](const Value &v, int32_t number) {
        if (v.type != KO4DR_STRING) {
            Report rep = row_lead(r, Rule::TableRowNotString, rows, per_row);
            rep.more("                  but in the group's values attribute (ending at line "
                     "%d) value #%d is not a string.",
                     line, number);
            rep.related(values);
            check_send(rep);
        } else if (int32_t c = count_numbers_in_text(v.s); c != per_row) {
            Report rep = row_lead(r, Rule::TableRowLength, rows, per_row);
            rep.more("                  but in the group's values attribute (ending at line "
                     "%d) value #%d has %d numbers.",
                     line, number, c);
            rep.related(values);
            check_send(rep);
        }
        return true;
    });
}

/* A table of one axis: values must be one string with as many numbers as
 * index_1. */
void check_single_row_table(const Reference &r, const TemplateKinds &kinds, ko4drAttrIdT index_1,
                            ko4drAttrIdT values)
{
    if (is_null(values)) {
        report_no_values(r, KO4DR_SEMANTIC_ERROR);
        return;
    }
    if (count_complex_values(values) != 1) {
        Report rep = lead(r, Rule::TableOneRowExpected, KO4DR_SEMANTIC_ERROR,
                          "%s:%d, %s references template %s, and only index_1 is defined, but");
        rep.more("                  the group has more than one value item...."); /* as it has always read */
        rep.related(values);
        check_send(rep);
        return;
    }
    int32_t n1;
    if (!index_numbers(r, kinds, index_1, 1, &n1))
        return;
    Value v = first_complex_value(values);
    int32_t c = v.type == KO4DR_STRING ? count_numbers_in_text(v.s) : 0;
    if (v.type == KO4DR_STRING && c == n1)
        return;
    Report rep = lead(r, v.type != KO4DR_STRING ? Rule::TableRowNotString : Rule::TableRowLength,
                      KO4DR_SEMANTIC_ERROR, "%s:%d, %s references template %s,");
    rep.more("                  which says there should be 1 string, with %d numbers in it in "
             "the values table,",
             n1);
    if (v.type != KO4DR_STRING)
        rep.more("                  but in the group's values attribute (ending at line %d) is "
                 "not a string.",
                 line_of(values));
    else
        rep.more("                  but in the group's values attribute (ending at line %d) has "
                 "%d numbers.",
                 line_of(values), c);
    rep.related(values);
    check_send(rep);
}

const char *const kIndexNames[] = {"index_1", "index_2", "index_3"};

/* The attributes of a table group that the reference rule reads: the first
 * of each name, or the null handle. */
struct TableAttrs {
    ko4drAttrIdT index[3];
    ko4drAttrIdT values;
};

/* Finds a table group's own index_1 to index_3 and values in one walk over
 * its few attributes, which costs less than a lookup by name for each. */
TableAttrs table_attrs(ko4drGroupIdT table)
{
    TableAttrs found = {{kNullHandle, kNullHandle, kNullHandle}, kNullHandle};
    ko4drErrorT err;
    for_each_attr(table, [&](ko4drAttrIdT attr) {
        const char *name = ko4drAttrGetName(attr, &err);
        ko4drAttrIdT *slot = nullptr;
        if (!name)
            return true;
        if (std::strcmp(name, "values") == 0)
            slot = &found.values;
        for (int k = 0; k < 3 && !slot; k++)
            if (std::strcmp(name, kIndexNames[k]) == 0)
                slot = &found.index[k];
        if (slot && is_null(*slot))
            *slot = attr;
        return true;
    });
    return found;
}

/* The reference rule shared by delay and power tables. A table without a
 * name is not checked; "scalar" needs no template; otherwise the template
 * of type kinds.checked (or, unchecked, kinds.accepted) must exist in the
 * containing library, and the table's values must fit the axes that the
 * table's own or else the template's index attributes give. */
void check_template_reference(ko4drGroupIdT table, const TemplateKinds &kinds)
{
    const char *name = group_first_name(table);
    if (!name || !*name)
        return;
    Reference r{table, name};
    if (std::strcmp(name, "scalar") == 0) {
        check_scalar_table(r);
        return;
    }
    ko4drGroupIdT library = get_containing_group(table, "library");
    bool in_library = !is_null(library);
    ko4drGroupIdT tmpl = in_library ? find_group(library, name, kinds.checked) : library;
    if (is_null(tmpl)) {
        if (in_library && !is_null(find_group(library, name, kinds.accepted)))
            return;
        Report rep = lead(
            r, Rule::TableTemplateMissing, kinds.not_found,
            "%s:%d, %s's reference to template %s: the referenced group could not be found");
        check_send(rep);
        return;
    }

    /* The effective index attributes: the table's own, else the
     * template's. The values are always the table's own. */
    TableAttrs own = table_attrs(table);
    ko4drAttrIdT *index = own.index;
    bool has[3];
    for (int k = 0; k < 3; k++) {
        if (is_null(index[k]))
            index[k] = find_attr(tmpl, kIndexNames[k]);
        has[k] = !is_null(index[k]);
    }
    if (has[0] && has[1])
        check_row_table(r, kinds, index, has[2] ? 3 : 2, own.values);
    else if (has[0])
        check_single_row_table(r, kinds, index[0], own.values);
    else if (has[1]) {
        Report rep = lead(r, Rule::TableIndex1Missing, KO4DR_SEMANTIC_ERROR,
                          "%s:%d, %s references template %s, and index_2 was defined, but "
                          "index_1 could not be found");
        rep.more("                 in the group or the template (line %d).", line_of(tmpl));
        rep.related(tmpl);
        check_send(rep);
    }
}

/* ---- Breakpoints of lu_table_template groups --------------------------- */

/* Lists, as the continuation lines of one note that counts nothing, every
 * group below group (depth first, in list order) that carries the name of
 * the template tmpl among its names; lu_table_template groups are neither
 * listed nor entered. The note is made at the first group found. */
void list_template_references(ko4drGroupIdT group, const char *name, ko4drGroupIdT tmpl,
                              std::optional<Report> &list)
{
    static const int32_t kTemplateNumber = group_number("lu_table_template");
    ko4drErrorT err;
    for_each_subgroup(group, [&](ko4drGroupIdT g) {
        if (type_number(g) == kTemplateNumber)
            return true;
        bool names_it = false;
        ko4drNamesIdT names = ko4drGroupGetNames(g, &err);
        for (const char *n = ko4drIterNextName(names, &err); n && !names_it;
             n = ko4drIterNextName(names, &err))
            names_it = std::strcmp(n, name) == 0;
        ko4drIterQuit(names, &err);
        if (names_it) {
            if (!list)
                list.emplace(Rule::TemplateReferences, KO4DR_SEMANTIC_ERROR, tmpl,
                             "         Here is a list of references to this invalid template:");
            Where at = where(g);
            const char *type = ko4drGroupGetGroupType(g, &err);
            list->more("           %s:%d, group '%s'", at.file, at.line, type ? type : "");
        }
        list_template_references(g, name, tmpl, list);
        return true;
    });
}

/* Checks the first string of a template's index attribute (attr_name):
 * it must exist and hold no negative number. A simple or absent attribute
 * is not checked. Each negative number is a counted problem; if there is
 * any, the groups of the library that name the template are listed once. */
void check_template_index(const char *attr_name, ko4drGroupIdT tmpl)
{
    ko4drAttrIdT attr = find_attr(tmpl, attr_name);
    if (!is_complex(attr))
        return;
    Value v = first_complex_value(attr);
    const char *problem = nullptr;
    if (v.type == KO4DR_UNDEFINED_VALUETYPE)
        problem = "%s:%d, The '%s' attribute has no values.";
    else if (v.type != KO4DR_STRING)
        problem = "%s:%d, The '%s' attribute should be a string.";
    else if (!v.s || !*v.s)
        problem = "%s:%d, The '%s' attribute is an empty string.";
    if (problem) {
        Where at = where(attr);
        check_report(Rule::TemplateIndexValue, KO4DR_SYNTAX_ERROR, attr, problem, at.file,
                     at.line, attr_name);
        return;
    }

    const char *name = group_first_name(tmpl); /* the template's, for the reports */
    const char *limit = v.s + std::strlen(v.s);
    bool invalid = false;
    double value;
    const char *end;
    /* After each number one separator character is stepped over, whatever
     * it is; the conversion itself skips leading white space. */
    for (const char *p = v.s; scan_double(p, limit, &value, &end); p = end + 1) {
        if (value < 0) {
            Where at = where(attr);
            check_report(Rule::TemplateIndexNegative, KO4DR_SEMANTIC_ERROR, attr,
                         "%s:%d, The '%s' attribute contains the negative value '%g'. The "
                         "template '%s' is therefore invalid.",
                         at.file, at.line, attr_name, value, name ? name : "");
            invalid = true;
        }
        if (end == limit)
            break;
    }
    if (!invalid || !name)
        return; /* a template without a name is named by no group */
    ko4drGroupIdT library = get_containing_group(tmpl, "library");
    std::optional<Report> list;
    if (!is_null(library))
        list_template_references(library, name, tmpl, list);
    if (list)
        check_send(*list);
}

/* ---- Output-current templates ------------------------------------------ */

/* The float of a simple attribute of float type: true and *value set, or
 * false for any other attribute or the null handle. */
bool simple_float(ko4drAttrIdT attr, double *value)
{
    if (simple_value_type(attr) != KO4DR_FLOAT32)
        return false;
    ko4drErrorT err;
    *value = ko4drSimpleAttrGetFloat64Value(attr, &err);
    return true;
}

/* Compares the library's nom_voltage with the voltage of its default
 * operating conditions. A mismatch is reported, counted and gives true;
 * anything else (equal values, or any item missing or of another form)
 * gives false. */
bool nom_voltage_mismatch(ko4drGroupIdT tmpl)
{
    ko4drGroupIdT library = get_containing_group(tmpl, "library");
    if (is_null(library))
        return false;
    ko4drAttrIdT nom = find_attr(library, "nom_voltage");
    ko4drAttrIdT default_conditions = find_attr(library, "default_operating_conditions");
    if (simple_value_type(default_conditions) != KO4DR_STRING)
        return false;
    ko4drErrorT err;
    const char *conditions = ko4drSimpleAttrGetStringValue(default_conditions, &err);
    if (!conditions || !*conditions)
        return false;
    ko4drGroupIdT group = find_group(library, conditions, "operating_conditions");
    double voltage, nom_voltage;
    if (is_null(group) || !simple_float(find_attr(group, "voltage"), &voltage) ||
        !simple_float(nom, &nom_voltage) || voltage == nom_voltage)
        return false;
    Where at = where(nom);
    Report r(Rule::NomVoltageMismatch, KO4DR_SEMANTIC_ERROR, nom,
             "%s:%d, The library nom_voltage (%g) doesn't match the voltage (%g) in the "
             "operating_conditions(%s).",
             at.file, at.line, nom_voltage, voltage, conditions);
    r.related(find_attr(group, "voltage"));
    check_send(r);
    return true;
}

/* One variable of an output_current_template: its name, its reports, and
 * the values it may take (compared ignoring case). */
struct Variable {
    const char *name;
    const char *not_simple;
    const char *not_string;
    const char *wrong;
    const char *allowed[2]; /* the second may be null */
};

const Variable kVariables[] = {
    {"variable_3",
     "%s:%d, The variable_3 attribute is not a simple attribute.",
     "%s:%d, The variable_3 attribute is not a string.",
     "%s:%d, The variable_3 attribute is '%s', but should be 'time'.",
     {"time", nullptr}},
    {"variable_1",
     "%s:%d, The variable_1 attribute is not a simple attribute.",
     "%s:%d, The variable_1 attribute is not a string.",
     "%s:%d, The variable_1 attribute is '%s', but should be either 'input_net_transition' or "
     "'total_output_net_capacitance'.",
     {"input_net_transition", "total_output_net_capacitance"}},
    {"variable_2",
     "%s:%d, The variable_2 attribute is not a simple attribute.",
     "%s:%d, The variable_2 attribute is not a string.",
     "%s:%d, The variable_2 attribute is '%s', but should be either 'input_net_transition' or "
     "'total_output_net_capacitance'.",
     {"input_net_transition", "total_output_net_capacitance"}},
};

/* Checks one variable of the template; on a problem reports it at the
 * template, counts it and gives false. */
bool check_variable(ko4drGroupIdT tmpl, const Variable &var)
{
    ko4drAttrIdT attr = find_attr(tmpl, var.name);
    const char *value = nullptr;
    ko4drErrorT err;
    if (simple_value_type(attr) == KO4DR_STRING) {
        value = ko4drSimpleAttrGetStringValue(attr, &err);
        if (!value)
            value = "";
        for (const char *allowed : var.allowed)
            if (allowed && strcasecmp(value, allowed) == 0)
                return true;
    }
    Where at = where(tmpl);
    const Rule rule = Rule::OutputCurrentTemplateVariable;
    if (is_complex(attr))
        check_report(rule, KO4DR_SYNTAX_ERROR, tmpl, var.not_simple, at.file, at.line);
    else if (!value)
        check_report(rule, KO4DR_SYNTAX_ERROR, tmpl, var.not_string, at.file, at.line);
    else
        check_report(rule, KO4DR_SEMANTIC_ERROR, tmpl, var.wrong, at.file, at.line, value);
    return false;
}

} // namespace

void check_table_template_reference(ko4drGroupIdT table)
{
    check_template_reference(table, kDelayKinds);
}

void check_power_template_reference(ko4drGroupIdT table)
{
    check_template_reference(table, kPowerKinds);
}

void check_template_indices(ko4drGroupIdT lu_table_template)
{
    check_template_index("index_1", lu_table_template);
    check_template_index("index_2", lu_table_template);
}

void check_output_current_template(ko4drGroupIdT output_current_template)
{
    if (!check_state.nom_voltage_checked) {
        if (nom_voltage_mismatch(output_current_template))
            return; /* compared again at the next template */
        check_state.nom_voltage_checked = true;
    }
    for (const Variable &var : kVariables)
        if (!check_variable(output_current_template, var))
            return;
}


} // namespace dravik
