/* Defines: declaring user attributes (merging one name declared for
 * several group types), finding them in a group or store-wide, and their
 * name, allowed group names, value type and comment. */
#include <cstring>
#include <string>
#include <string_view>

#include "handles.h"
#include "index.h"
#include "keys.h"
#include "internal.h"
#include "tracer.h"

namespace dravik {

namespace {

/* Stored value kind of a requested define value type. */
int32_t define_kind(ko4drValueTypeT type)
{
    switch (type) {
    case KO4DR_BOOLEAN: return DRAVIK_KIND_BOOLEAN;
    case KO4DR_INT32: return DRAVIK_KIND_INT;
    case KO4DR_FLOAT32: return DRAVIK_KIND_FLOAT;
    case KO4DR_STRING: return DRAVIK_KIND_STRING;
    default: return DRAVIK_KIND_UNDEFINED;
    }
}

/* The interned text list + "|" + name, of any length, built in one reused
 * buffer; null when memory is exhausted. */
const char *joined_list(const char *list, const char *name)
{
    static std::string buffer;
    buffer.assign(list);
    buffer += '|';
    buffer += name;
    return intern_len(buffer.data(), buffer.size());
}

/* Appends group type `allowed` to the allowed group names of existing
 * define d: the handle of d, or the null handle with
 * KO4DR_OBJECT_NAME_IN_USE when the type is already listed or
 * KO4DR_INTERNAL_SYSTEM_ERROR when memory is exhausted (d unchanged). */
ko4drDefineIdT merge_define(dravik_define *d, const char *allowed, ko4drErrorT *err, const char *fn)
{
    if (group_list_holds(d->allowed_groups, allowed)) {
        fail(err, KO4DR_OBJECT_NAME_IN_USE, fn);
        return dravik_null_oid;
    }
    const char *list = joined_list(d->allowed_groups, allowed);
    if (!list) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    d->allowed_groups = list;
    *err = KO4DR_NO_ERROR;
    return dravik_make_oid(KO4DR_DEFINE, d);
}

/* The define that holds name in table `lookup` (a group's define table or
 * the global one), or the null handle: KO4DR_INVALID_NAME for an empty name
 * (reported with fn), KO4DR_OBJECT_NOT_FOUND when absent (a note with
 * not_found_text). */
template <typename Lookup>
ko4drDefineIdT find_define(const char *name, Lookup lookup, ko4drErrorT *err, const char *fn,
                           const char *not_found_text)
{
    *err = KO4DR_NO_ERROR;
    if (!has_text(name)) {
        fail(err, KO4DR_INVALID_NAME, fn);
        return dravik_null_oid;
    }
    const char *known = interned(name);
    dravik_define *d = known ? lookup(known) : nullptr;
    if (!d) {
        not_found(err, not_found_text);
        return dravik_null_oid;
    }
    return dravik_make_oid(KO4DR_DEFINE, d);
}

/* The define behind o for a query, or null with the failure stored (no
 * message in any mode): outside nocheck mode KO4DR_INVALID_OBJECTTYPE for
 * another kind, then KO4DR_INTERNAL_SYSTEM_ERROR for a closed store; in
 * every mode KO4DR_INVALID_OBJECTTYPE for a null record, never read. */
const dravik_define *queried_define(ko4drObjectIdT o, ko4drErrorT *err)
{
    if (!session.nocheck && is_kind(o, KO4DR_DEFINE) && o.v2 && !store_open()) {
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
        return nullptr;
    }
    const dravik_define *d = resolve_define(o, err, nullptr);
    if (d)
        *err = KO4DR_NO_ERROR;
    return d;
}

} // namespace

void register_ownerless_define(const char *name, const char *allowed, ko4drValueTypeT value_type)
{
    if (!store_open() || !has_text(name))
        return;
    const char *name_copy = intern(name);
    if (!name_copy)
        return;
    ko4drObjectIdT held;
    dravik_hash_lookup(session.define_table, name_copy, &held);
    if (held.v2)
        return;
    const char *allowed_copy = intern(allowed ? allowed : "");
    dravik_define *d = allowed_copy ? dravik_define_alloc() : nullptr;
    if (!d)
        return;
    d->name = name_copy;
    d->allowed_groups = allowed_copy;
    d->kind = define_kind(value_type);
    d->owner = nullptr;
    if (dravik_hash_enter_oid(session.define_table, name_copy, dravik_make_oid(KO4DR_DEFINE, d)) !=
        0)
        dravik_define_free(d);
}

} // namespace dravik

using namespace dravik;

/* Declares name in group for group type allowed_group_name (null counts
 * as "") with values of value_type. A name the group already declares gets
 * the type appended to its allowed group names ("|" between them; the
 * value type is then ignored) and the existing handle is returned.
 * Failures return the null handle and change nothing:
 * KO4DR_INVALID_OBJECTTYPE and KO4DR_OID_NOT_USABLE (as resolve_group);
 * KO4DR_INVALID_NAME (empty name), KO4DR_OBJECT_NAME_IN_USE (the type is
 * already listed) and KO4DR_INTERNAL_SYSTEM_ERROR (memory exhausted). */
extern "C" ko4drDefineIdT ko4drGroupCreateDefine(ko4drGroupIdT group, ko4drStringT name,
                                                 ko4drStringT allowed_group_name,
                                                 ko4drValueTypeT value_type, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupCreateDefine);
    err = error_slot(err);
    dravik_group *g = resolve_group(group, err, fn);
    if (!g)
        return dravik_null_oid;
    if (!has_text(name)) {
        fail(err, KO4DR_INVALID_NAME, fn);
        return dravik_null_oid;
    }
    const char *allowed = allowed_group_name ? allowed_group_name : "";
    const char *known = interned(name);
    if (dravik_define *existing = known ? index_find_define(g, known) : nullptr) {
        ko4drDefineIdT h = merge_define(existing, allowed, err, fn);
        if (h.v2) /* a merge is recorded as a creation, so that a replay merges too */
            trace::record(trace::Call::GroupCreateDefine,
                          {h, group, name, allowed_group_name, value_type});
        return h;
    }
    const char *name_copy = intern(name);
    const char *allowed_copy = name_copy ? intern(allowed) : nullptr;
    dravik_define *d = allowed_copy ? dravik_define_alloc() : nullptr;
    if (!d) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    ko4drDefineIdT h = dravik_make_oid(KO4DR_DEFINE, d);
    trace::record(trace::Call::GroupCreateDefine, {h, group, name, allowed_group_name, value_type});
    d->name = name_copy;
    d->owner = g;
    d->allowed_groups = allowed_copy;
    d->kind = define_kind(value_type);
    dravik_group_ext *ext = dravik_group_ext_of(g);
    if (!ext) {
        dravik_define_free(d);
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    if (ext->last_define)
        ext->last_define->next = d;
    else
        ext->first_define = d;
    ext->last_define = d;
    index_claim_define(d);
    dravik_hash_enter_oid(session.define_table, name_copy, h); /* an earlier one stays */
    *err = KO4DR_NO_ERROR;
    return h;
}

/* The define of group named name, or the null handle: with
 * KO4DR_INTERNAL_SYSTEM_ERROR (closed store, outside nocheck mode),
 * KO4DR_INVALID_OBJECTTYPE or KO4DR_OID_NOT_USABLE (as resolve_group), none
 * of them traced; in every mode with
 * KO4DR_INVALID_NAME for an empty name and KO4DR_OBJECT_NOT_FOUND (a note
 * in debug mode) when absent. */
extern "C" ko4drDefineIdT ko4drGroupFindDefineByName(ko4drGroupIdT group, ko4drStringT name,
                                                     ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupFindDefineByName);
    err = error_slot(err);
    if (!session.nocheck && !store_open()) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    dravik_group *g = resolve_group(group, err, fn);
    if (!g)
        return dravik_null_oid;
    ko4drDefineIdT found = find_define(
        name, [g](const char *key) { return index_find_define(g, key); }, err, fn,
        "ko4drGroupFindDefineByName: Define Not Found");
    trace::record(trace::Call::GroupFindDefineByName, {found, group, name});
    return found;
}

/* The first define ever created under name in any group (or registered
 * without owner), or the null handle: KO4DR_INTERNAL_SYSTEM_ERROR for a
 * closed store (outside nocheck mode, not traced), KO4DR_INVALID_NAME for an
 * empty name, KO4DR_OBJECT_NOT_FOUND (a note in debug mode) when absent. */
extern "C" ko4drDefineIdT ko4drPIFindDefineByName(ko4drStringT name, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::PIFindDefineByName);
    err = error_slot(err);
    if (!session.nocheck && !store_open()) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    auto global = [](const char *key) -> dravik_define * {
        if (!store_open())
            return nullptr;
        ko4drObjectIdT held;
        dravik_hash_lookup(session.define_table, key, &held);
        return define_of(held);
    };
    ko4drDefineIdT found =
        find_define(name, global, err, fn, "ko4drPIFindDefineByName: Define Not Found");
    trace::record(trace::Call::PIFindDefineByName, {found, name});
    return found;
}

/* ---- Queries ---------------------------------------------------------- */
/* Each fails without a message: outside nocheck mode with
 * KO4DR_INVALID_OBJECTTYPE (not a define) or KO4DR_INTERNAL_SYSTEM_ERROR
 * (closed store). */

/* Delivers name, allowed group names and value type through the non-null
 * outputs; on failure they are left unchanged. */
extern "C" void ko4drDefineGetInfo(ko4drDefineIdT define, ko4drStringT *name,
                                   ko4drStringT *allowed_group_names, ko4drValueTypeT *value_type,
                                   ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::DefineGetInfo, {define});
    const dravik_define *d = queried_define(define, err);
    if (!d)
        return;
    if (name)
        *name = d->name;
    if (allowed_group_names)
        *allowed_group_names = d->allowed_groups;
    if (value_type)
        *value_type = reported_type(d->kind);
}

/* The define's name; the empty text on failure. */
extern "C" ko4drStringT ko4drDefineGetName(ko4drDefineIdT define, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::DefineGetName, {define});
    const dravik_define *d = queried_define(define, err);
    return d ? d->name : "";
}

/* The allowed group names (one type, or several joined by "|"); the empty
 * text on failure. */
extern "C" ko4drStringT ko4drDefineGetAllowedGroupName(ko4drDefineIdT define, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::DefineGetAllowedGroupName, {define});
    const dravik_define *d = queried_define(define, err);
    return d ? d->allowed_groups : "";
}

/* The value type, KO4DR_UNDEFINED_VALUETYPE for a define of no known type
 * and on failure. */
extern "C" ko4drValueTypeT ko4drDefineGetValueType(ko4drDefineIdT define, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::DefineGetValueType, {define});
    const dravik_define *d = queried_define(define, err);
    return d ? reported_type(d->kind) : KO4DR_UNDEFINED_VALUETYPE;
}

/* The comment, or null when none is set. Not validated and not traced;
 * err is left as it was. A handle that is not a define gives null without
 * being read. */
extern "C" ko4drStringT ko4drDefineGetComment(ko4drDefineIdT define, ko4drErrorT *)
{
    if (!define_handle_live(define))
        return nullptr;
    return define_of(define)->comment;
}

/* Replaces the comment with an interned copy; a null comment clears it.
 * Not validated and not traced; err is left as it was. A handle that is
 * not a define, or exhausted memory, changes nothing. */
extern "C" void ko4drDefineSetComment(ko4drDefineIdT define, ko4drStringT comment, ko4drErrorT *)
{
    if (!define_handle_live(define))
        return;
    const char *copy = comment ? store_text(comment) : nullptr;
    if (comment && !copy)
        return;
    define_of(define)->comment = copy;
}
