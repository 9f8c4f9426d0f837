/* The handle resolvers of the interface functions. */
#include "handles.h"

#include "internal.h"

namespace dravik {

namespace {

/* Stores code and, when fn is given, reports it in debug mode; null. */
template <typename T> T *refuse(ko4drErrorT *err, ko4drErrorT code, const char *fn)
{
    if (fn)
        fail(err, code, fn);
    else
        *err = code;
    return nullptr;
}

/* Checks 1 to 3 of a handle of kind, whose records are live when live()
 * says so. */
template <typename T, typename Live>
T *resolve(ko4drObjectIdT h, ko4drObjectTypeT kind, bool null_fails_late, Live live,
           ko4drErrorT *err, const char *fn)
{
    if (!session.nocheck && !is_kind(h, kind))
        return refuse<T>(err, KO4DR_INVALID_OBJECTTYPE, fn);
    if (!h.v2 && !(null_fails_late && !session.nocheck))
        return refuse<T>(err, KO4DR_INVALID_OBJECTTYPE, fn);
    if (!live(h.v2))
        return refuse<T>(err, KO4DR_OID_NOT_USABLE, fn);
    return static_cast<T *>(h.v2);
}

} // namespace

dravik_group *resolve_group(ko4drObjectIdT h, ko4drErrorT *err, const char *fn)
{
    return resolve<dravik_group>(h, KO4DR_GROUP, true, dravik_group_is_live, err, fn);
}

dravik_attr *resolve_attr(ko4drObjectIdT h, ko4drErrorT *err, const char *fn, Need need)
{
    dravik_attr *a = resolve<dravik_attr>(h, KO4DR_ATTR, false, dravik_attr_is_live, err, fn);
    if (!a || session.nocheck || need == Need::AnyAttr)
        return a;
    int32_t wanted = need == Need::Complex ? KO4DR_COMPLEX : KO4DR_SIMPLE;
    if ((a->attr_type == KO4DR_COMPLEX) != (wanted == KO4DR_COMPLEX))
        return refuse<dravik_attr>(err, KO4DR_INVALID_ATTRTYPE, fn);
    return a;
}

dravik_define *resolve_define(ko4drObjectIdT h, ko4drErrorT *err, const char *fn)
{
    return resolve<dravik_define>(h, KO4DR_DEFINE, false, dravik_define_is_live, err, fn);
}

} // namespace dravik
