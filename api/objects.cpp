/* Object queries, deletion and reordering: the kind-independent operations
 * on handles (delete, owner, kind, source position, predicates) and moving a
 * group before or after a sibling. */
#include "handles.h"
#include "internal.h"
#include "tracer.h"
#include "view.h"
#include "tree.h"

namespace dravik {

namespace {

/* ---- Records behind a handle ------------------------------------------ */

/* The position fields shared by groups, attributes and defines. */
struct Position {
    int32_t *line_no;
    uint32_t *file; /* the file name's number */
    dravik_group *owner;
};

/* The position fields of the record behind a handle of a group, attribute
 * or define (not validated: the record must be there). */
Position record_position(ko4drObjectIdT o)
{
    switch (dravik_oid_kind(o)) {
    case KO4DR_GROUP: {
        dravik_group *g = group_of(o);
        return {&g->line_no, &g->file, g->owner};
    }
    case KO4DR_ATTR: {
        dravik_attr *a = attr_of(o);
        return {&a->line_no, &a->file, a->owner};
    }
    default: {
        dravik_define *d = define_of(o);
        return {&d->line_no, &d->file, d->owner};
    }
    }
}

/* Finds the position fields of a group, attribute or define handle, in
 * every mode. Any other kind stores KO4DR_INVALID_OBJECTTYPE; a handle
 * without a live record (deleted, or the store closed) stores
 * KO4DR_OID_NOT_USABLE. Returns whether the fields were found; no messages
 * in any mode. */
bool position_of(ko4drObjectIdT o, Position *p, ko4drErrorT *err)
{
    intptr_t kind = dravik_oid_kind(o);
    if (kind != KO4DR_GROUP && kind != KO4DR_ATTR && kind != KO4DR_DEFINE) {
        *err = KO4DR_INVALID_OBJECTTYPE;
        return false;
    }
    if (!group_handle_live(o) && !attr_handle_live(o) && !define_handle_live(o)) {
        *err = KO4DR_OID_NOT_USABLE;
        return false;
    }
    *p = record_position(o);
    return true;
}

/* Whether a handle has a kind with position fields and a record. */
bool positioned(ko4drObjectIdT o)
{
    intptr_t kind = dravik_oid_kind(o);
    return o.v2 && (kind == KO4DR_GROUP || kind == KO4DR_ATTR || kind == KO4DR_DEFINE);
}

/* ---- Sibling lists ---------------------------------------------------- */

/* The list a group sits on: its owner's child list, or the top-level list,
 * which keeps no last element (last is null). */
struct Siblings {
    dravik_group **first;
    dravik_group **last;
};

Siblings siblings_of(dravik_group *g)
{
    if (g->owner)
        return {&g->owner->first_child, &g->owner->last_child};
    return {&session.top_first, nullptr};
}

/* Finds the predecessors of g and t on l (null for the first element).
 * Returns false when either is not on the list. */
bool locate(Siblings l, const dravik_group *g, const dravik_group *t, dravik_group **before_g,
            dravik_group **before_t)
{
    bool found_g = false, found_t = false;
    dravik_group *prev = nullptr; /* element before x */
    for (dravik_group *x = *l.first; x && !(found_g && found_t); prev = x, x = x->next) {
        if (x == g) {
            *before_g = prev;
            found_g = true;
        }
        if (x == t) {
            *before_t = prev;
            found_t = true;
        }
    }
    return found_g && found_t;
}

/* Takes g (whose predecessor is before_g) off l. */
void unlink(Siblings l, dravik_group *g, dravik_group *before_g)
{
    if (before_g)
        before_g->next = g->next;
    else
        *l.first = g->next;
    if (l.last && *l.last == g)
        *l.last = before_g;
    g->next = nullptr;
}

/* Checks the two groups of a move. In check mode, in this order: either not
 * a group, KO4DR_INVALID_OBJECTTYPE; closed store, KO4DR_INTERNAL_SYSTEM_ERROR;
 * then, in every mode because relinking needs them: either group deleted,
 * KO4DR_OID_NOT_USABLE; different owners, KO4DR_REFERENCE_ERROR. On failure
 * stores the code, reports fn in debug mode and returns false. */
bool movable(ko4drGroupIdT group, ko4drGroupIdT target, const char *fn, ko4drErrorT *err)
{
    ko4drErrorT code = KO4DR_NO_ERROR;
    if (!session.nocheck && (!is_kind(group, KO4DR_GROUP) || !is_kind(target, KO4DR_GROUP)))
        code = KO4DR_INVALID_OBJECTTYPE;
    else if (!session.nocheck && !store_open())
        code = KO4DR_INTERNAL_SYSTEM_ERROR;
    else if (!group_live(group) || !group_live(target))
        code = KO4DR_OID_NOT_USABLE;
    else if (group_of(group)->owner != group_of(target)->owner)
        code = KO4DR_REFERENCE_ERROR;
    if (code == KO4DR_NO_ERROR)
        return true;
    fail(err, code, fn);
    return false;
}

} // namespace

ko4drGroupIdT view::owner(ko4drObjectIdT object)
{
    return positioned(object) ? view::group_handle(record_position(object).owner) : dravik_null_oid;
}

const char *view::file_name(ko4drObjectIdT object)
{
    return positioned(object) ? dravik_file_name(*record_position(object).file) : nullptr;
}

int32_t view::line_no(ko4drObjectIdT object)
{
    return positioned(object) ? *record_position(object).line_no : -1;
}

ko4drValueTypeT view::value_type(const dravik_value_entry *v) { return reported_type(v->kind()); }

} // namespace dravik

using namespace dravik;

/* ---- Deletion --------------------------------------------------------- */

/* Deletes a group with everything below it, an attribute with its values
 * (not the expressions they refer to) or a define, unlinking it from its
 * owner and the tables; KO4DR_NO_ERROR. Any other kind gives
 * KO4DR_INVALID_OBJECTTYPE; a group, attribute or define that is no longer
 * in the tree (deleted, or the store closed) gives KO4DR_OID_NOT_USABLE.
 * Either way nothing changes. Only this outer call is recorded. */
extern "C" void ko4drObjectDelete(ko4drObjectIdT object, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectDelete, {object});
    *err = KO4DR_NO_ERROR;
    switch (dravik_oid_kind(object)) {
    case KO4DR_GROUP:
        if (!group_handle_live(object))
            break;
        delete_group(group_of(object), &session.top_first, session.top_table, session.define_table);
        return;
    case KO4DR_ATTR:
        if (!attr_handle_live(object))
            break;
        delete_attr(attr_of(object));
        return;
    case KO4DR_DEFINE:
        if (!define_handle_live(object))
            break;
        delete_define(define_of(object), session.define_table);
        return;
    default: *err = KO4DR_INVALID_OBJECTTYPE; return;
    }
    *err = KO4DR_OID_NOT_USABLE;
}

/* ---- Owner, kind and position ----------------------------------------- */

/* The owning group as a group handle, whose record is null for a top-level
 * group. Failures as position_of, with the null handle. A found owner is
 * recorded as an assignment, so that a replay that passes it on has it;
 * a failure is recorded without one. */
extern "C" ko4drGroupIdT ko4drObjectGetOwner(ko4drObjectIdT object, ko4drErrorT *err)
{
    err = error_slot(err);
    *err = KO4DR_NO_ERROR;
    Position p;
    ko4drGroupIdT owner =
        position_of(object, &p, err) ? dravik_make_oid(KO4DR_GROUP, p.owner) : dravik_null_oid;
    trace::record(trace::Call::ObjectGetOwner, {owner, object});
    return owner;
}

/* The kind word of the handle as it is; KO4DR_NO_ERROR. */
extern "C" ko4drObjectTypeT ko4drObjectGetObjectType(ko4drObjectIdT object, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectGetObjectType, {object});
    *err = KO4DR_NO_ERROR;
    return (ko4drObjectTypeT)dravik_oid_kind(object);
}

/* The file name recorded for the object (the caller's pointer), or null
 * when none was set. Failures as position_of, with null. */
extern "C" ko4drStringT ko4drObjectGetFileName(ko4drObjectIdT object, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectGetFileName, {object});
    *err = KO4DR_NO_ERROR;
    Position p;
    return position_of(object, &p, err) ? dravik_file_name(*p.file) : nullptr;
}

/* Records the caller's file name pointer (not copied) for the object.
 * Failures as position_of, and KO4DR_INTERNAL_SYSTEM_ERROR when memory is
 * exhausted; nothing changes then. */
extern "C" void ko4drObjectSetFileName(ko4drObjectIdT object, ko4drStringT file_name,
                                       ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectSetFileName, {object, file_name});
    *err = KO4DR_NO_ERROR;
    Position p;
    if (position_of(object, &p, err) && !dravik_file_number(file_name, p.file))
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
}

/* The line number recorded for the object (0 until set). Failures as
 * position_of, with -1. */
extern "C" ko4drInt32T ko4drObjectGetLineNo(ko4drObjectIdT object, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectGetLineNo, {object});
    *err = KO4DR_NO_ERROR;
    Position p;
    return position_of(object, &p, err) ? *p.line_no : -1;
}

/* Records the line number for the object. Failures as position_of;
 * nothing changes then. */
extern "C" void ko4drObjectSetLineNo(ko4drObjectIdT object, ko4drInt32T line_no, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectSetLineNo, {object, line_no});
    *err = KO4DR_NO_ERROR;
    Position p;
    if (position_of(object, &p, err))
        *p.line_no = line_no;
}

/* ---- Predicates ------------------------------------------------------- */

/* 1 when the record address is null; KO4DR_NO_ERROR. */
extern "C" ko4drBooleanT ko4drObjectIsNull(ko4drObjectIdT object, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectIsNull, {object});
    *err = KO4DR_NO_ERROR;
    return object.v2 == nullptr;
}

/* 1 when both words of the two handles are equal; KO4DR_NO_ERROR. */
extern "C" ko4drBooleanT ko4drObjectIsSame(ko4drObjectIdT first, ko4drObjectIdT second,
                                           ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectIsSame, {first, second});
    *err = KO4DR_NO_ERROR;
    return first.v1 == second.v1 && first.v2 == second.v2;
}

/* 1 when the record address is set and the kind is a group, attribute or
 * define; for a group the words alone decide (a deleted group's handle is
 * usable), while a deleted attribute's or define's handle is not.
 * KO4DR_NO_ERROR. */
extern "C" ko4drBooleanT ko4drObjectIsUsable(ko4drObjectIdT object, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::ObjectIsUsable, {object});
    *err = KO4DR_NO_ERROR;
    switch (dravik_oid_kind(object)) {
    case KO4DR_GROUP: return object.v2 != nullptr;
    case KO4DR_ATTR: return attr_handle_live(object);
    case KO4DR_DEFINE: return define_handle_live(object);
    default: return 0;
    }
}

/* ---- Moves ------------------------------------------------------------ */

/* Puts group right after target in their owner's child list (or in the
 * top-level list when both are top-level). Refusals as movable, and
 * KO4DR_INTERNAL_SYSTEM_ERROR when either is missing from the list; a
 * refused move changes nothing. Tables are untouched. Records its own line
 * only. */
extern "C" void ko4drGroupMoveAfter(ko4drGroupIdT group, ko4drGroupIdT target, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupMoveAfter);
    err = error_slot(err);
    trace::record(trace::Call::GroupMoveAfter, {group, target});
    trace::Suspend quiet;
    if (!movable(group, target, fn, err))
        return;
    *err = KO4DR_NO_ERROR;
    dravik_group *g = group_of(group);
    dravik_group *t = group_of(target);
    if (t == g || t->next == g)
        return; /* already in place */
    Siblings l = siblings_of(g);
    dravik_group *before_g = nullptr, *before_t = nullptr;
    if (!locate(l, g, t, &before_g, &before_t)) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return;
    }
    unlink(l, g, before_g);
    g->next = t->next;
    t->next = g;
    if (l.last && *l.last == t)
        *l.last = g;
}

/* Puts group right before target in their owner's child list (or in the
 * top-level list when both are top-level). A group that is the target, or
 * already right before it, is left alone with KO4DR_NO_ERROR before any
 * check. Otherwise refusals as ko4drGroupMoveAfter. */
extern "C" void ko4drGroupMoveBefore(ko4drGroupIdT group, ko4drGroupIdT target, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupMoveBefore);
    err = error_slot(err);
    trace::record(trace::Call::GroupMoveBefore, {group, target});
    trace::Suspend quiet;
    if (group.v2 == target.v2 || (group_live(group) && group_of(group)->next == target.v2)) {
        *err = KO4DR_NO_ERROR;
        return;
    }
    if (!movable(group, target, fn, err))
        return;
    *err = KO4DR_NO_ERROR;
    dravik_group *g = group_of(group);
    dravik_group *t = group_of(target);
    Siblings l = siblings_of(g);
    dravik_group *before_g = nullptr, *before_t = nullptr;
    if (!locate(l, g, t, &before_g, &before_t)) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return;
    }
    unlink(l, g, before_g);
    if (before_t)
        before_t->next = g; /* before_t is not g: g was not right before t */
    else
        *l.first = g;
    g->next = t;
}
