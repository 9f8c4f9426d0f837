/* Creation steps shared by the interface functions and the reader: what
 * the group and attribute functions do in nocheck mode once their handle
 * has been resolved, without the per-call error slot, trace and handle
 * checks that a read (nocheck mode, tracing suspended) never needs. The
 * interface functions run the same code after their own checks; defined in
 * groups.cpp and attrs.cpp. */
#ifndef DRAVIK_API_CREATE_H
#define DRAVIK_API_CREATE_H

#include <cstddef>
#include <cstdint>

#include "ko4dr_dravik.h"
#include "records.h"

namespace dravik {

/* A new unnamed group of type `type` (an interned text) with its
 * placeholder name entry and the type's number `number` (that of
 * dravik_group_number): put at the front of the top-level list when owner
 * is null, else appended to owner's children. As ko4drPICreateGroup and
 * ko4drGroupCreateGroup with a null name; stores KO4DR_NO_ERROR. Null when
 * memory is exhausted, after storing KO4DR_INTERNAL_SYSTEM_ERROR (reported
 * in debug mode as those functions do); nothing is created. */
dravik_group *create_unnamed_group(dravik_group *owner, const char *type, int32_t number,
                                   ko4drErrorT *err);

/* The interned group key of type and name, or null when memory is
 * exhausted. */
const char *intern_group_key(const char *type, const char *name);

/* ko4drGroupAddName for the live group g: KO4DR_INVALID_NAME for a null or
 * empty name and KO4DR_INTERNAL_SYSTEM_ERROR for exhausted memory (nothing
 * added); KO4DR_OBJECT_NAME_IN_USE when another group of the same owner
 * holds the key and g's type may not share it (the name is attached all
 * the same); else KO4DR_NO_ERROR. Failures are reported in debug mode. */
void add_group_name(dravik_group *g, const char *name, ko4drErrorT *err);

/* add_group_name for a non-empty name whose key (from intern_group_key
 * with g's type) is at hand. */
void add_group_key(dravik_group *g, const char *key, ko4drErrorT *err);

/* A new attribute of g named `name` (an interned text) with the name's
 * number `number` (that of dravik_attr_number), appended to g's attributes
 * and claiming its name unless another attribute holds it; attr_type
 * KO4DR_COMPLEX makes it complex, anything else simple. As
 * ko4drGroupCreateAttr in nocheck mode; stores KO4DR_NO_ERROR. Null when
 * memory is exhausted, after storing KO4DR_INTERNAL_SYSTEM_ERROR (reported
 * in debug mode). */
dravik_attr *create_attr(dravik_group *g, const char *name, int32_t number, int32_t attr_type,
                         ko4drErrorT *err);

/* Appends the chain of value entries first to last (linked through next,
 * last->next null) to attribute a, which takes them over. For a new
 * simple attribute, a chain of one entry is its value; for a complex
 * attribute the entries follow its earlier values. As the simple setters
 * (on an attribute without a value) and the complex adders in nocheck
 * mode; texts in the entries must be stable copies of the store (interned
 * or in the text store). */
void append_values(dravik_attr *a, dravik_value_entry *first, dravik_value_entry *last);

} // namespace dravik

#endif
