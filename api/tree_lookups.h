/* Lookups shared by the checker rules and the table extraction: a group's
 * attributes and their values, its first name, its sub-groups, the group
 * that contains it, and group type numbers. Each answers as the interface
 * function it names does for a live handle; they read the store through
 * the interface's read-only views (view.h), since every handle they get
 * comes from the store. None of them reports anything. Internal to the
 * library. */
#ifndef DRAVIK_API_TREE_LOOKUPS_H
#define DRAVIK_API_TREE_LOOKUPS_H

#include <cstdint>
#include <string_view>

#include "ko4dr_dravik.h"
#include "records.h"
#include "view.h"

namespace dravik {

/* One value as ko4drIterNextComplexValue delivers it; type
 * KO4DR_UNDEFINED_VALUETYPE means there was none. */
struct Value {
    ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
    ko4drInt32T i = 0;
    ko4drFloat64T d = 0.0;
    ko4drStringT s = nullptr;
    ko4drBooleanT b = 0;
    ko4drExprT *e = nullptr;
};

/* The null handle (both words zero), as ko4drPIGetNullId gives it. */
constexpr ko4drObjectIdT kNullHandle{};

/* ko4drObjectIsNull without the call: the handle has no record. */
inline bool is_null(ko4drObjectIdT object) { return object.v2 == nullptr; }

/* The value of a stored value entry. */
Value value_of(const dravik_value_entry *entry);

/* The first value of a complex attribute. A null handle, and a simple
 * attribute, have none (type 0). */
Value first_complex_value(ko4drAttrIdT attr);

/* The number of values of a complex attribute; 0 for a simple one and for
 * a null handle. */
int32_t count_complex_values(ko4drAttrIdT attr);

/* Calls visit(value, number) for each value of a complex attribute in
 * order, numbering from 1, while visit returns true (the values a values
 * iterator hands out). Nothing for a simple attribute or a null handle. */
template <typename Visit> void for_each_value(ko4drAttrIdT attr, Visit visit)
{
    if (is_null(attr) || view::attr(attr)->attr_type != KO4DR_COMPLEX)
        return;
    int32_t number = 1;
    for (const dravik_value_entry *v = view::attr(attr)->first_value; v; v = v->next, number++)
        if (!visit(value_of(v), number))
            break;
}

/* Calls visit(sub-group) for each direct sub-group in order while visit
 * returns true. */
template <typename Visit> void for_each_subgroup(ko4drGroupIdT group, Visit visit)
{
    view::for_each_child(group, visit);
}

/* Calls visit(attribute) for each attribute of a group in order while
 * visit returns true. */
template <typename Visit> void for_each_attr(ko4drGroupIdT group, Visit visit)
{
    view::for_each_attr(group, visit);
}

/* The name of an attribute; the type of a group. */
inline const char *attr_name(ko4drAttrIdT attr) { return view::attr(attr)->name; }
inline const char *group_type(ko4drGroupIdT group) { return view::group(group)->type; }

/* Whether a simple attribute is flagged as a variable. */
inline bool is_var(ko4drAttrIdT attr) { return view::attr(attr)->is_var != 0; }

/* The group's attribute of that name, or the null handle. */
ko4drAttrIdT find_attr(ko4drGroupIdT group, const char *name);

/* True for a complex attribute (false for the null handle). */
bool is_complex(ko4drAttrIdT attr);
/* True for an existing simple attribute. */
bool is_simple(ko4drAttrIdT attr);

/* The value type of a simple attribute; KO4DR_UNDEFINED_VALUETYPE for a
 * complex attribute or the null handle. */
ko4drValueTypeT simple_value_type(ko4drAttrIdT attr);

/* The text of a simple attribute: its string, or the string of a value
 * expression of string type; null when it has neither (also for a complex
 * attribute or the null handle). */
const char *simple_string_value(ko4drAttrIdT attr);

/* The value expression behind a simple attribute's expression value, or
 * null when the value is no expression or the expression is an operator. */
const ko4drExprT *value_expression(ko4drAttrIdT attr);

/* The group's first name, or null when it has none. */
inline const char *group_first_name(ko4drGroupIdT group) { return view::first_name(group); }

/* The group type number of a type name (0 for a name outside the
 * descriptions) and of a group (0 for the null handle). */
int32_t group_number(std::string_view type);
inline int32_t type_number(ko4drGroupIdT group) { return dravik_group_type_number(group); }

/* The nearest enclosing group of the type numbered type, searched from
 * the owner of group upward (group itself is never the answer); the null
 * handle when there is none. */
ko4drGroupIdT containing_group(ko4drGroupIdT group, int32_t type);

/* The library group that contains group, or the null handle. */
ko4drGroupIdT containing_library(ko4drGroupIdT group);

/* The sub-group of owner with that name and type, or the null handle. */
ko4drGroupIdT find_group(ko4drGroupIdT owner, const char *name, const char *type);

} // namespace dravik

#endif
