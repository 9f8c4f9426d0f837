/* The library check: chooses the syntax tables from the library's
 * technology and delay model, then walks the group tree depth first,
 * checking each group's names, attributes and sub-groups against the tables
 * (or against the library's defines) and running the semantic rules of
 * each group once its sub-groups are done. */
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include <strings.h>

#include "accept.h"
#include "check.h"
#include "handles.h"
#include "internal.h"
#include "keys.h"
#include "lookups.h"
#include "report.h"
#include "check_state.h"
#include "tracer.h"

namespace dravik {

namespace {

/* The record that a syntax table maps name to, or null. */
template <typename Record>
const Record *table_entry(const dravik_hash_table *table, const char *name)
{
    // A null table or name gives null like a missing entry, which makes the group walk fall back
    // to the defines.
    if (!table || !name)
        return nullptr;
    ko4drObjectIdT found;
    dravik_hash_lookup(table, name, &found);
    // The stored pointer is untyped, so Record has to match the table: dravsynt_attribute_info for
    // attr_hash, dravsynt_group_info for group_hash. Nothing here checks the pairing.
    return static_cast<const Record *>(found.v1);
}

/* An attribute of the library group as the table choice reads it. */
struct Setting {
    std::string text; /* the name chosen */
    ko4drAttrIdT attr = kNullHandle;
    Where at{"", 0};
};

/* The technology: the string of the complex attribute "technology". */
Setting library_technology(ko4drGroupIdT library)
{
    Setting t;
    t.attr = find_attr(library, "technology");
    if (is_null(t.attr)) {
        check_report(Rule::TechnologyMissing, KO4DR_NO_ERROR, kNullHandle,
                     "No technology attribute specified in the library; the technology 'cmos' is "
                     "assumed.");
        t.text = "cmos";
        return t;
    }
    t.at = where(t.attr);
    if (is_complex(t.attr)) {
        bool found = false;
        for_each_value(t.attr, [&](const Value &v, int32_t) {
            if (v.type == KO4DR_BOOLEAN || v.type == KO4DR_INT32 || v.type == KO4DR_FLOAT32) {
                check_report(Rule::TechnologyNotString, KO4DR_SYNTAX_ERROR, t.attr,
                             "The technology attribute at %s:%d should only have one string "
                             "value; More than one, or non-string attributes detected!",
                             t.at.file, t.at.line);
            } else if (v.type == KO4DR_STRING) {
                t.text = v.s ? v.s : "";
                if (found) {
                    check_report(Rule::TechnologyExtraString, KO4DR_SYNTAX_ERROR, t.attr,
                                 "Found a string argument, but it was not the first and only "
                                 "argument of technology!");
                }
                found = true;
            }
            return true;
        });
        if (found) {
            check_report(Rule::TechnologySpecified, KO4DR_NO_ERROR, t.attr,
                         "The technology %s was specified.", t.text.c_str());
        } else {
            /* "was  detected" with two blanks: the message as it has always read. */
            check_report(Rule::TechnologyNoString, KO4DR_SYNTAX_ERROR, t.attr,
                         "The technology attribute at %s:%d should only have one string value; "
                         "No string value was  detected!",
                         t.at.file, t.at.line);
        }
        return t;
    }
    check_report(Rule::TechnologySimple, KO4DR_SYNTAX_ERROR, t.attr,
                 "The technology attribute specified at %s:%d is a simple attribute and should "
                 "be a complex attribute!",
                 t.at.file, t.at.line);
    ko4drErrorT err;
    switch (simple_value_type(t.attr)) {
    case KO4DR_STRING: {
        const char *s = ko4drSimpleAttrGetStringValue(t.attr, &err);
        t.text = s ? s : "";
        break;
    }
    case KO4DR_BOOLEAN:
    case KO4DR_INT32:
    case KO4DR_FLOAT32:
    case KO4DR_EXPR:
        check_report(Rule::TechnologyValueType, KO4DR_SYNTAX_ERROR, t.attr,
                     "Not only is the technology attribute type wrong, so is the value type! It "
                     "should be a string, but there's a value of some other type here!");
        break;
    default: break;
    }
    return t;
}

/* The delay model: the string of the simple attribute "delay_model". */
Setting library_delay_model(ko4drGroupIdT library)
{
    Setting d;
    d.attr = find_attr(library, "delay_model");
    if (is_null(d.attr)) {
        check_report(Rule::DelayModelMissing, KO4DR_NO_ERROR, kNullHandle,
                     "No delay_model attribute specified in the library; the delay_model "
                     "'generic_cmos' is assumed.");
        d.text = "generic_cmos";
        return d;
    }
    d.at = where(d.attr);
    if (is_complex(d.attr)) {
        check_report(Rule::DelayModelComplex, KO4DR_NO_ERROR, d.attr,
                     "The delay_model attribute was not a simple attribute. Ignoring the "
                     "specification. 'generic_cmos' will be assumed.");
        d.text = "generic_cmos";
        return d;
    }
    ko4drValueTypeT type = simple_value_type(d.attr);
    if (type == KO4DR_UNDEFINED_VALUETYPE)
        return d; /* no value: no model */
    const char *text = simple_string_value(d.attr);
    if (text) {
        d.text = text;
        check_report(Rule::DelayModelSpecified, KO4DR_NO_ERROR, d.attr,
                     "delay_model specified was %s.", text);
        return d;
    }
    check_report(Rule::DelayModelNotString, KO4DR_NO_ERROR, d.attr,
                 "The delay_model attribute at %s:%d was not a simple attribute of string type. "
                 "'generic_cmos' will be assumed.",
                 d.at.file, d.at.line);
    d.text = "generic_cmos";
    return d;
}

/* The technology entry named name, or null. */
const dravsynt_technology *technology_named(const std::string &name)
{
    // The match is exact and case-sensitive, entries without a name are passed over, and the first
    // match wins.
    for (int i = 0; i < dravsynt_tech_num; i++)
        if (dravsynt_techs[i].name && name == dravsynt_techs[i].name)
            return &dravsynt_techs[i];
    return nullptr;
}

/* Reports a name count that the group's record does not allow here. */
void check_name_count(ko4drGroupIdT group, const char *type, dravsynt_name_constraints allowed)
{
    int n = view::name_count(group);
    const char *format = nullptr;
    switch (allowed) {
    case SYNTAX_GNAME_NONE:
        if (n >= 1)
            format = "%s:%d, The %s group in this context is not supposed to have any names, but "
                     "%d name(s) is(are) there.";
        break;
    case SYNTAX_GNAME_ONE:
        if (n != 1)
            format = "%s:%d, The %s group in this context should have 1 name, but %d names are "
                     "there.";
        break;
    case SYNTAX_GNAME_TWO:
        if (n != 2)
            /* "nams": the message as it has always read */
            format = "%s:%d, The %s group in this context should have 2 nams, but %d name(s) "
                     "is(are) there.";
        break;
    case SYNTAX_GNAME_THREE:
        if (n != 3)
            /* "nams": the message as it has always read */
            format = "%s:%d, The %s group in this context should have 3 nams, but %d name(s) "
                     "is(are) there.";
        break;
    case SYNTAX_GNAME_NONE_OR_ONE:
        if (n > 1)
            format = "%s:%d, The %s group in this context should have 0 or 1 names, but %d "
                     "names are there.";
        break;
    case SYNTAX_GNAME_ONE_OR_MORE:
        if (n == 0) {
            Where at = where(group);
            check_report(Rule::GroupNameCount, KO4DR_SYNTAX_ERROR, group,
                         "%s:%d, The %s group in this context should have 1 or more names, but "
                         "no names are there.",
                         at.file, at.line, type);
        }
        return;
    }
    if (!format)
        return;
    Where at = where(group);
    check_report(Rule::GroupNameCount, KO4DR_SYNTAX_ERROR, group, format, at.file, at.line, type,
                 n);
}

/* The name, allowed group types and value type of a define, and where
 * it was declared. */
struct DefineInfo {
    const char *name = nullptr;
    const char *allowed = nullptr;
    // KO4DR_UNDEFINED_VALUETYPE marks a define that declares a group; check_defined_group tells
    // group defines from attribute defines by it.
    ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
    Where at{"", 0};
};

DefineInfo define_info(ko4drDefineIdT define)
{
    ko4drErrorT err;
    DefineInfo info;
    ko4drDefineGetInfo(define, &info.name, &info.allowed, &info.type, &err);
    // An empty list in place of null lets the callers search it and print it with %s without a
    // test of their own.
    if (!info.allowed)
        info.allowed = "";
    info.at = where(define);
    return info;
}

bool is_string_expression(ko4drAttrIdT attr)
{
    // value_expression gives null for anything but a simple attribute holding a single-value
    // expression, so an expression built from operators does not count as a string here.
    const ko4drExprT *e = value_expression(attr);
    return e && e->valuetype == KO4DR_STRING;
}

/* An attribute that no syntax record covers, accepted only through a
 * define of its name. */
void check_defined_attribute(ko4drAttrIdT attr, const char *name, const char *group_type)
{
    ko4drErrorT err;
    Where at = where(attr);
    ko4drDefineIdT define = ko4drPIFindDefineByName(name, &err);
    if (is_null(define)) {
        check_report(Rule::AttrNotAllowed, KO4DR_SEMANTIC_ERROR, attr,
                     "%s:%d, The %s attribute is not allowed in the %s group in this context.",
                     at.file, at.line, name, group_type);
        return;
    }
    DefineInfo d = define_info(define);
    if (!group_list_holds(d.allowed, group_type)) {
        Report r(Rule::DefineWrongGroup, KO4DR_SYNTAX_ERROR, attr,
                 "%s:%d, The %s attribute was defined to be used in the %s group, not the %s "
                 "group.",
                 at.file, at.line, name, d.allowed, group_type);
        r.related(define);
        check_send(r);
    }
    if (is_complex(attr)) {
        /* "needs to used": the message as it has always read */
        Report r(Rule::DefineNotSimple, KO4DR_SYNTAX_ERROR, attr,
                 "%s:%d, The %s attribute was defined and needs to used as a simple "
                 "attribute.",
                 at.file, at.line, name);
        r.related(define);
        check_send(r);
        return;
    }
    ko4drValueTypeT v = simple_value_type(attr);
    auto mismatch = [&](const char *format) {
        Report r(Rule::DefineValueType, KO4DR_SYNTAX_ERROR, attr, format, at.file, at.line, name,
                 d.at.line, d.at.file);
        r.related(define);
        check_send(r);
    };
    /* The loose readings the accepted entries may ask for: a word or
     * number written without quotes as the text of a string, a quoted
     * true or false as the boolean. */
    if (d.type == KO4DR_STRING && accept_unquoted_strings() &&
        (v == KO4DR_BOOLEAN || v == KO4DR_INT32 || v == KO4DR_FLOAT32))
        return;
    if (d.type == KO4DR_BOOLEAN && v == KO4DR_STRING && accept_quoted_booleans()) {
        const char *s = simple_string_value(attr);
        if (s && (strcasecmp(s, "true") == 0 || strcasecmp(s, "false") == 0))
            return;
    }
    if (d.type == KO4DR_STRING && v != KO4DR_STRING && !is_string_expression(attr))
        mismatch("%s:%d, The %s attribute should be of type String.(See the define at line %d "
                 "of file %s.)");
    if (d.type != KO4DR_STRING && v == KO4DR_STRING)
        mismatch("%s:%d, The %s attribute should not be of type String.(See the define at line "
                 "%d of file %s.)");
    if (d.type == KO4DR_INT32 && v != KO4DR_INT32)
        mismatch("%s:%d, The %s attribute should be of type 'integer'.(See the define at line %d "
                 "of file %s.)");
    if (d.type == KO4DR_FLOAT32 && v != KO4DR_FLOAT32 && v != KO4DR_INT32)
        mismatch("%s:%d, The %s attribute should be of type 'float'.(See the define at line %d "
                 "of file %s.)");
}

/* A sub-group that no syntax record covers, accepted only through a
 * define of its type; walked without a record when accepted. */
void check_defined_group(ko4drGroupIdT sub, const char *sub_type, const char *group_type)
{
    ko4drErrorT err;
    Where at = where(sub);
    ko4drDefineIdT define = ko4drPIFindDefineByName(sub_type, &err);
    if (is_null(define)) {
        check_report(Rule::GroupNotAllowed, KO4DR_SEMANTIC_ERROR, sub,
                     "%s:%d, The %s group is not allowed in the %s group in this context.",
                     at.file, at.line, sub_type, group_type);
        return;
    }
    DefineInfo d = define_info(define);
    bool allowed_here = group_list_holds(d.allowed, group_type);
    bool group_define = d.type == KO4DR_UNDEFINED_VALUETYPE;
    if (group_define) {
        const char *first = group_first_name(sub);
        if (!first || !*first) {
            /* the blank before the full stop: the message as it has always read */
            check_report(Rule::UserGroupNoName, KO4DR_SEMANTIC_ERROR, sub,
                         "%s:%d, The %s group (a user defined group) should have a name "
                         "associated with it .",
                         at.file, at.line, sub_type);
        }
    }
    if (allowed_here || !group_define) {
        check_group_syntax(sub, nullptr);
        return;
    }
    Report r(Rule::UserGroupWrongParent, KO4DR_SEMANTIC_ERROR, sub,
             "%s:%d, The %s group is allowed in the %s group, but not allowed in the %s "
             "group in this case.",
             at.file, at.line, sub_type, d.allowed, group_type);
    r.related(define);
    check_send(r);
}

/* The slot of memo for table, type and name (memo made to its size on
 * first use; null when that cannot be had). */
SyntaxDecision *decision_slot(std::vector<SyntaxDecision> &memo, const void *table,
                              const char *type, const char *name)
{
    constexpr size_t kSlots = 128;
    if (memo.empty()) {
        try {
            memo.resize(kSlots);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    uintptr_t h = ((uintptr_t)name >> 3) * 0x9e3779b97f4a7c15ull ^ ((uintptr_t)table >> 4) ^
                  ((uintptr_t)type >> 3);
    return &memo[(h >> 20) % kSlots];
}

/* The decision for attribute name in a group of type (text type_text,
 * copy type) whose record is record: accepted entries first, then the
 * tables. */
SyntaxDecision attr_decision(const dravsynt_group_info *record, const char *type_text,
                             const std::string &type, const char *name)
{
    SyntaxDecision *slot = decision_slot(check_state.attr_decisions, record, type_text, name);
    if (slot && slot->name == name && name && slot->table == record && slot->type == type_text)
        return *slot;
    /* An accepted entry for the attribute takes the place of the
     * tables' record; added enumeration values extend either. */
    AcceptedRecord accepted = accepted_attribute(type.c_str(), name);
    const auto *x = accepted.record ? accepted.record
                    : record        ? table_entry<dravsynt_attribute_info>(record->attr_hash, name)
                                    : nullptr;
    SyntaxDecision d{record, type_text, name, x ? accepted_enum(type.c_str(), name, x) : nullptr,
                     accepted.required};
    if (slot)
        *slot = d;
    return d;
}

/* The record of sub-group type sub_type in a group whose record is
 * record (not null). */
const dravsynt_group_info *group_decision(const dravsynt_group_info *record, const char *sub_type)
{
    SyntaxDecision *slot = decision_slot(check_state.group_decisions, record, nullptr, sub_type);
    if (slot && slot->name == sub_type && sub_type && slot->table == record)
        return static_cast<const dravsynt_group_info *>(slot->found);
    const auto *r = table_entry<dravsynt_group_info>(record->group_hash, sub_type);
    if (slot)
        *slot = {record, nullptr, sub_type, r, -1};
    return r;
}

} // namespace

void check_group_syntax(ko4drGroupIdT group, const dravsynt_group_info *record)
{
    if (record && record->ref)
        record = record->ref;
    const char *type_text = group_type(group);
    std::string type = type_text ? type_text : "";
    if (record)
        check_name_count(group, type.c_str(), record->name_constraints);

    for_each_attr(group, [&](ko4drAttrIdT attr) {
        if (is_simple(attr) && is_var(attr))
            return true;
        const char *name = attr_name(attr);
        const SyntaxDecision d = attr_decision(record, type_text, type, name);
        if (d.found)
            check_attribute_syntax(attr, static_cast<const dravsynt_attribute_info *>(d.found),
                                   d.required);
        else
            check_defined_attribute(attr, name ? name : "", type.c_str());
        return true;
    });

    for_each_subgroup(group, [&](ko4drGroupIdT sub) {
        const char *sub_type = group_type(sub);
        const auto *r = record ? group_decision(record, sub_type) : nullptr;
        if (r)
            check_group_syntax(sub, r);
        else
            check_defined_group(sub, sub_type ? sub_type : "", type.c_str());
        return true;
    });

    if (record)
        check_group_semantics(group);
}

ko4drErrorT check_library_syntax(ko4drGroupIdT library)
{
    ko4drErrorT err;
    check_start();
    const char *type = group_handle_live(library) ? ko4drGroupGetGroupType(library, &err) : nullptr;
    if (!type || std::strcmp(type, "library") != 0) {
        /* the blank before the line feed: the message as it has always read */
        check_report(Rule::TopNotLibrary, KO4DR_SYNTAX_ERROR, library,
                     "The top level group is not of type 'library'! This error is so foul, so "
                     "heinous, so serious, \nso major, so fatal, that syntax/semantic checking is "
                     "terminating!");
        return KO4DR_SYNTAX_ERROR;
    }
    Setting technology = library_technology(library);
    Setting delay_model = library_delay_model(library);
    check_state.facts.technology = technology.text;
    check_state.facts.delay_model = delay_model.text;
    if (!is_null(technology.attr) && !is_null(delay_model.attr) && technology.at.line > 0 &&
        delay_model.at.line > 0 && delay_model.at.line < technology.at.line) {
        Report r(Rule::DelayModelOrder, KO4DR_SYNTAX_ERROR, delay_model.attr,
                 "The delay_model should be declared after the technology, but is not. Check "
                 "lines %s:%d and %s:%d.",
                 technology.at.file, technology.at.line, delay_model.at.file,
                 delay_model.at.line);
        r.related(technology.attr);
        check_send(r);
    }

    const dravsynt_technology *tables =
        technology.text == "cmos" ? technology_named(delay_model.text) : nullptr;
    if (!tables)
        tables = technology_named(technology.text);
    if (!tables) {
        check_report(Rule::NoSyntaxTables, KO4DR_SYNTAX_ERROR, kNullHandle,
                     "I cannot check the syntax of this particular technology/delay_model "
                     "combination!");
        Report list(Rule::SyntaxTablesAvailable, KO4DR_NO_ERROR, kNullHandle,
                    " Here is a list of technologies/delay_models I can handle:");
        for (int i = 0; i < dravsynt_tech_num; i++)
            list.more("  %s", dravsynt_techs[i].name ? dravsynt_techs[i].name : "");
        check_send(list);
        return KO4DR_SYNTAX_ERROR;
    }
    check_state.facts.tables = tables->name ? tables->name : "";
    check_report(Rule::SyntaxTablesChosen, KO4DR_NO_ERROR, kNullHandle,
                 "Using the %s syntax tables...", tables->name);
    check_group_syntax(library, tables->lib);
    return check_state.check_error_count > 0 ? KO4DR_SYNTAX_ERROR : KO4DR_NO_ERROR;
}

} // namespace dravik

using namespace dravik;

/* Checks a library group against the syntax tables and the semantic
 * rules, reporting through the message handler. Returns, and stores in
 * err, KO4DR_NO_ERROR when no problem was counted and KO4DR_SYNTAX_ERROR
 * otherwise (also for a handle that is not a live library group). The
 * store is not changed, except for the defines registered for
 * define_cell_area attributes. Recorded in trace mode; the calls the check
 * makes are not. */
extern "C" ko4drErrorT ko4drCheckDravikLibrary(ko4drGroupIdT group, ko4drErrorT *err)
{
    // The result is written through err without a null test, so the pointer has to pass through
    // error_slot first.
    err = error_slot(err);
    trace::record(trace::Call::CheckDravikLibrary, {group});
    // Created after the call itself is recorded and alive until the function returns, so the
    // interface calls made in between stay out of the trace. Swapping the two lines would suspend
    // tracing before the record.
    trace::Suspend quiet;
    *err = check_library_syntax(group);
    return *err;
}
