/* The one resolver per handle kind: every interface function turns the
 * group, attribute and define handles its caller passed into records
 * through these, so that a handle is checked the same way everywhere.
 * Internal to the library.
 *
 * A resolver makes these checks, in this order, and stops at the first
 * that fails, storing the code (and, when fn is given, reporting fn in
 * debug mode):
 *  1. outside nocheck mode, a handle of another kind:
 *     KO4DR_INVALID_OBJECTTYPE;
 *  2. a handle without a record: KO4DR_INVALID_OBJECTTYPE, except for a
 *     group handle outside nocheck mode (the owner handle of a top-level
 *     group), which fails at 3;
 *  3. in every mode, a record that is not live (a deleted object, kept as
 *     a tombstone until the store closes, or any object of a closed
 *     store): KO4DR_OID_NOT_USABLE. A stale handle never reaches a newer
 *     object, since a deleted object's slot is not handed out again while
 *     the store is open;
 *  4. for an attribute, outside nocheck mode, another attribute type than
 *     the one the function needs: KO4DR_INVALID_ATTRTYPE.
 * Liveness is decided by the record pools without reading the record
 * first, so any pointer is safe. */
#ifndef DRAVIK_API_HANDLES_H
#define DRAVIK_API_HANDLES_H

#include <cstdint>

#include "ko4dr_dravik.h"
#include "records.h"

namespace dravik {

/* The attribute type an attribute function needs. */
enum class Need { AnyAttr, Simple, Complex };

/* The live record behind a handle, or null after storing the failure. */
dravik_group *resolve_group(ko4drObjectIdT h, ko4drErrorT *err, const char *fn);
dravik_attr *resolve_attr(ko4drObjectIdT h, ko4drErrorT *err, const char *fn,
                          Need need = Need::AnyAttr);
dravik_define *resolve_define(ko4drObjectIdT h, ko4drErrorT *err, const char *fn);

/* Liveness alone, for the functions that refuse silently without a code
 * (the comment functions) or that decide between kinds (deletion). */
inline bool group_handle_live(ko4drObjectIdT h)
{
    return dravik_oid_kind(h) == KO4DR_GROUP && dravik_group_is_live(h.v2);
}
inline bool attr_handle_live(ko4drObjectIdT h)
{
    return dravik_oid_kind(h) == KO4DR_ATTR && dravik_attr_is_live(h.v2);
}
inline bool define_handle_live(ko4drObjectIdT h)
{
    return dravik_oid_kind(h) == KO4DR_DEFINE && dravik_define_is_live(h.v2);
}

} // namespace dravik

#endif
