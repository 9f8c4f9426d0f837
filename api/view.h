/* Read-only views of live records for the library's own walkers (the
 * checker and the table extraction): the answers the interface's getters,
 * listings and finds give for handles of live objects, without the
 * per-call validation, trace lines and debug-mode messages. Those walkers
 * hold only handles that the store itself handed them, and the checker
 * walks every object of libraries of hundreds of megabytes, where the
 * per-call work of the interface would cost more than the rules. Every
 * function expects a live handle of the kind it names (null is allowed
 * where said). The interface functions answer through these same views
 * once a handle has passed their checks. Internal to the library. */
#ifndef DRAVIK_API_VIEW_H
#define DRAVIK_API_VIEW_H

#include <cstdint>

#include "ko4dr_dravik.h"
#include "records.h"

namespace dravik::view {

inline const dravik_group *group(ko4drGroupIdT g)
{
    return static_cast<const dravik_group *>(g.v2);
}
inline const dravik_attr *attr(ko4drAttrIdT a) { return static_cast<const dravik_attr *>(a.v2); }

inline ko4drGroupIdT group_handle(const dravik_group *g)
{
    return dravik_make_oid(g ? KO4DR_GROUP : KO4DR_UNDEFINED_OBJECTTYPE, g);
}
inline ko4drAttrIdT attr_handle(const dravik_attr *a)
{
    return dravik_make_oid(a ? KO4DR_ATTR : KO4DR_UNDEFINED_OBJECTTYPE, a);
}

/* The plain name of a name entry (as ko4drIterNextName gives it): null for
 * the placeholder of an unnamed group. */
inline const char *entry_name(const dravik_name_entry *n)
{
    return n->key ? n->key + n->name_offset : nullptr;
}

/* The group's first name, null when it has none. */
inline const char *first_name(ko4drGroupIdT g)
{
    const dravik_name_entry *n = group(g)->first_name;
    return n ? entry_name(n) : nullptr;
}

/* The number of names a names iterator hands out before its first null. */
inline int name_count(ko4drGroupIdT g)
{
    int count = 0;
    for (const dravik_name_entry *n = group(g)->first_name; n && n->key; n = n->next)
        count++;
    return count;
}

/* The owning group of a group, attribute or define handle; the null
 * handle for a top-level group, a null handle or another kind. */
ko4drGroupIdT owner(ko4drObjectIdT object);

/* The file name (null when none was set) and line of a group, attribute
 * or define handle; null and -1 for a null handle or another kind, as
 * ko4drObjectGetFileName and ko4drObjectGetLineNo. */
const char *file_name(ko4drObjectIdT object);
int32_t line_no(ko4drObjectIdT object);

/* The attribute of g that holds name, or the null handle (also for a null
 * or empty name), as ko4drGroupFindAttrByName. */
ko4drAttrIdT find_attr(ko4drGroupIdT g, const char *name);

/* The child of owner holding type and name, or the null handle (also for
 * a null or empty name), as ko4drGroupFindGroupByName. */
ko4drGroupIdT find_group(ko4drGroupIdT owner, const char *name, const char *type);

/* The interface value type of a stored value entry. */
ko4drValueTypeT value_type(const dravik_value_entry *v);

/* The value type of a simple attribute (its one value), or
 * KO4DR_UNDEFINED_VALUETYPE when it has none. */
inline ko4drValueTypeT simple_value_type(ko4drAttrIdT a)
{
    const dravik_value_entry *v = attr(a)->first_value;
    return v ? value_type(v) : KO4DR_UNDEFINED_VALUETYPE;
}

/* Calls visit(group handle) for each child of g in list order while visit
 * returns true. */
template <typename Visit> void for_each_child(ko4drGroupIdT g, Visit visit)
{
    for (const dravik_group *c = group(g)->first_child; c; c = c->next)
        if (!visit(group_handle(c)))
            return;
}

/* Calls visit(attribute handle) for each attribute of g in list order
 * while visit returns true. */
template <typename Visit> void for_each_attr(ko4drGroupIdT g, Visit visit)
{
    for (const dravik_attr *a = group(g)->first_attr; a; a = a->next)
        if (!visit(attr_handle(a)))
            return;
}

} // namespace dravik::view

#endif
