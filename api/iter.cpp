/* Iterators and listings: the listing calls that open an iterator over one
 * list, the next-calls that hand out its elements, and ko4drIterQuit. */
#include <type_traits>

#include "handles.h"
#include "view.h"
#include "internal.h"
#include "tracer.h"

namespace dravik {

namespace {

/* A new iterator of kind whose cursor is first, counted in its kind's
 * counter; KO4DR_NO_ERROR. When memory is exhausted: null, no count, and
 * KO4DR_INTERNAL_SYSTEM_ERROR reported with fn. */
dravik_iterator *open_iterator(int32_t kind, void *first, const char *fn, ko4drErrorT *err)
{
    dravik_iterator *it = dravik_iterator_alloc();
    if (!it) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return nullptr;
    }
    it->kind = kind;
    it->cursor = first;
    it->owner = nullptr;
    it->edits = 0;
    it->opening = session.opening;
    session.iter_counts[kind]++;
    *err = KO4DR_NO_ERROR;
    return it;
}

/* The group whose list a group listing walks: the checks of
 * resolve_group, with a closed store refused after the kind outside nocheck
 * mode (KO4DR_INTERNAL_SYSTEM_ERROR). On failure: null, the code stored and
 * reported with fn. */
dravik_group *listed_group(ko4drGroupIdT group, const char *fn, ko4drErrorT *err)
{
    if (!session.nocheck && is_kind(group, KO4DR_GROUP) && !store_open()) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return nullptr;
    }
    return resolve_group(group, err, fn);
}

/* Opens an iterator of kind over one list of a group (cursor chosen by
 * first_of) and records the call; the common body of the four group
 * listings. Null with the code in *err when refused. */
template <typename FirstOf>
dravik_iterator *list_group(ko4drGroupIdT group, int32_t kind, FirstOf first_of, const char *fn,
                            trace::Call call, ko4drErrorT *err)
{
    dravik_group *g = listed_group(group, fn, err);
    if (!g)
        return nullptr;
    dravik_iterator *it = open_iterator(kind, first_of(g), fn, err);
    if (!it)
        return nullptr;
    if (kind == DRAVIK_ITER_NAME) {
        it->owner = g;
        it->edits = dravik_group_name_edits(g);
    }
    trace::record(call, {it, group});
    return it;
}

/* How a next-call treats its iterator. */
enum class Use {
    refused, /* check mode, a live iterator of another kind */
    ended,   /* behaves as an exhausted iterator */
    walk     /* hand out the element under the cursor */
};

/* Decides how a next-call that expects kind treats it. A null, freed or
 * foreign pointer, any iterator once the store it was opened on is closed
 * (its cursor points into released records, also after a new init) and,
 * in nocheck mode, an iterator of another kind (whose records must not be
 * read as the expected kind) all behave as exhausted. In check mode an
 * iterator of another kind stores KO4DR_INVALID_OBJECTTYPE, reported with
 * fn, and is refused. */
Use use_of(const dravik_iterator *it, int32_t kind, const char *fn, ko4drErrorT *err)
{
    if (!dravik_iterator_is_valid(it))
        return Use::ended;
    if (it->kind != kind) {
        if (session.nocheck)
            return Use::ended;
        fail(err, KO4DR_INVALID_OBJECTTYPE, fn);
        return Use::refused;
    }
    return store_open() && it->opening == session.opening ? Use::walk : Use::ended;
}

/* Whether an element under a cursor is still on its list: a deleted
 * group, attribute or define is a tombstone whose links no longer belong to
 * the list. Names and values are checked through their owner first
 * (owner_holds_cursor). */
bool on_list(const dravik_group *g) { return dravik_group_is_live(g); }
bool on_list(const dravik_attr *a) { return dravik_attr_is_live(a); }
bool on_list(const dravik_define *d) { return dravik_define_is_live(d); }
bool on_list(const dravik_name_entry *) { return true; }
bool on_list(const dravik_value_entry *) { return true; }

/* Whether the cursor of a NAME or VAL iterator may still be read. Name and
 * value entries are freed with their group or attribute, and a name also
 * by ko4drGroupDeleteName: an iterator over a deleted owner ends, and one
 * whose owner lost names since the cursor was last checked goes on only
 * if its cursor is still among the owner's names. */
bool owner_holds_cursor(dravik_iterator *it)
{
    if (it->kind == DRAVIK_ITER_VAL)
        return dravik_attr_is_live(it->owner);
    auto *g = static_cast<dravik_group *>(it->owner);
    if (!dravik_group_is_live(g))
        return false;
    if (it->edits != dravik_group_name_edits(g)) {
        dravik_name_entry *n = g->first_name;
        while (n && n != it->cursor)
            n = n->next;
        if (!n)
            return false;
        it->edits = dravik_group_name_edits(g);
    }
    return true;
}

/* The record under the cursor, moving the cursor to its next sibling; null
 * at the end. A cursor on a deleted group, attribute or define ends the
 * walk. */
template <typename T> T *advance(dravik_iterator *it)
{
    T *e = static_cast<T *>(it->cursor);
    if (e && !on_list(e))
        e = nullptr;
    it->cursor = e ? static_cast<void *>(e->next) : nullptr;
    return e;
}

/* The common body of ko4drIterNextGroup, ko4drIterNextAttr and
 * ko4drIterNextDefine: the next handle of kind oid_kind, or the null handle
 * at the end (KO4DR_NO_ERROR) or when refused (KO4DR_INVALID_OBJECTTYPE,
 * not recorded). */
template <typename T>
ko4drObjectIdT next_handle(dravik_iterator *it, int32_t kind, ko4drObjectTypeT oid_kind,
                           trace::Call call, const char *fn, ko4drErrorT *err)
{
    Use use = use_of(it, kind, fn, err);
    if (use == Use::refused)
        return dravik_null_oid;
    T *e = use == Use::walk ? advance<T>(it) : nullptr;
    ko4drObjectIdT result = e ? dravik_make_oid(oid_kind, e) : dravik_null_oid;
    trace::record(call, {result, it});
    *err = KO4DR_NO_ERROR;
    return result;
}

/* Writes v through out unless the caller passed no output. */
template <typename T> void put(T *out, T v)
{
    if (out)
        *out = v;
}

} // namespace

} // namespace dravik

using namespace dravik;

/* ---- Listings --------------------------------------------------------- */

/* The top-level groups, newest first. With the store closed (check mode):
 * null and KO4DR_INTERNAL_SYSTEM_ERROR. */
extern "C" ko4drGroupsIdT ko4drPIGetGroups(ko4drErrorT *err)
{
    err = error_slot(err);
    if (!session.nocheck && !store_open()) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, trace::call_label(trace::Call::PIGetGroups));
        return nullptr;
    }
    dravik_iterator *it =
        open_iterator(DRAVIK_ITER_GROUP, session.top_first, trace::call_label(trace::Call::PIGetGroups), err);
    if (it)
        trace::record(trace::Call::PIGetGroups, {it});
    return it;
}

/* The child groups of group in list order; refusals as listed_group. */
extern "C" ko4drGroupsIdT ko4drGroupGetGroups(ko4drGroupIdT group, ko4drErrorT *err)
{
    return list_group(
        group, DRAVIK_ITER_GROUP, [](dravik_group *g) { return g->first_child; },
        trace::call_label(trace::Call::GroupGetGroups), trace::Call::GroupGetGroups, error_slot(err));
}

/* The name entries of group; refusals as listed_group. */
extern "C" ko4drNamesIdT ko4drGroupGetNames(ko4drGroupIdT group, ko4drErrorT *err)
{
    return list_group(
        group, DRAVIK_ITER_NAME, [](dravik_group *g) { return g->first_name; },
        trace::call_label(trace::Call::GroupGetNames), trace::Call::GroupGetNames, error_slot(err));
}

/* The attributes of group in creation order; refusals as listed_group. */
extern "C" ko4drAttrsIdT ko4drGroupGetAttrs(ko4drGroupIdT group, ko4drErrorT *err)
{
    return list_group(
        group, DRAVIK_ITER_ATTR, [](dravik_group *g) { return g->first_attr; },
        trace::call_label(trace::Call::GroupGetAttrs), trace::Call::GroupGetAttrs, error_slot(err));
}

/* The defines of group in creation order; refusals as listed_group. */
extern "C" ko4drDefinesIdT ko4drGroupGetDefines(ko4drGroupIdT group, ko4drErrorT *err)
{
    return list_group(
        group, DRAVIK_ITER_DEFINE, [](dravik_group *g) { return dravik_group_first_define(g); },
        trace::call_label(trace::Call::GroupGetDefines), trace::Call::GroupGetDefines,
        error_slot(err));
}

/* The values of a complex attribute in the order added. Refusals as
 * resolve_attr (a simple attribute outside nocheck mode gives
 * KO4DR_INVALID_ATTRTYPE), each returning null, reported in debug mode and
 * not recorded. */
extern "C" ko4drValuesIdT ko4drComplexAttrGetValues(ko4drAttrIdT attr, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::ComplexAttrGetValues);
    err = error_slot(err);
    dravik_attr *a = resolve_attr(attr, err, fn, Need::Complex);
    if (!a)
        return nullptr;
    dravik_iterator *it = open_iterator(DRAVIK_ITER_VAL, a->first_value, fn, err);
    if (!it)
        return nullptr;
    it->owner = a;
    trace::record(trace::Call::ComplexAttrGetValues, {it, attr});
    return it;
}

/* ---- Next-calls ------------------------------------------------------- */

/* The next group of a GROUP iterator, or the null handle at the end. */
extern "C" ko4drGroupIdT ko4drIterNextGroup(ko4drGroupsIdT iter, ko4drErrorT *err)
{
    return next_handle<dravik_group>(iter, DRAVIK_ITER_GROUP, KO4DR_GROUP,
                                     trace::Call::IterNextGroup,
                                     trace::call_label(trace::Call::IterNextGroup), error_slot(err));
}

/* The next attribute of an ATTR iterator, or the null handle at the end. */
extern "C" ko4drAttrIdT ko4drIterNextAttr(ko4drAttrsIdT iter, ko4drErrorT *err)
{
    return next_handle<dravik_attr>(iter, DRAVIK_ITER_ATTR, KO4DR_ATTR, trace::Call::IterNextAttr,
                                    trace::call_label(trace::Call::IterNextAttr), error_slot(err));
}

/* The next define of a DEFINE iterator, or the null handle at the end. */
extern "C" ko4drDefineIdT ko4drIterNextDefine(ko4drDefinesIdT iter, ko4drErrorT *err)
{
    return next_handle<dravik_define>(iter, DRAVIK_ITER_DEFINE, KO4DR_DEFINE,
                                      trace::Call::IterNextDefine,
                                      trace::call_label(trace::Call::IterNextDefine), error_slot(err));
}

/* The next plain name of a NAME iterator: null for a placeholder entry and
 * at the end (KO4DR_NO_ERROR); null with KO4DR_INVALID_OBJECTTYPE for an
 * iterator of another kind in check mode. Recorded before the work. */
extern "C" ko4drStringT ko4drIterNextName(ko4drNamesIdT iter, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::IterNextName, {iter});
    Use use = use_of(iter, DRAVIK_ITER_NAME, trace::call_label(trace::Call::IterNextName), err);
    if (use == Use::refused)
        return nullptr;
    *err = KO4DR_NO_ERROR;
    if (use == Use::walk && iter->cursor && !owner_holds_cursor(iter))
        iter->cursor = nullptr;
    dravik_name_entry *n = use == Use::walk ? advance<dravik_name_entry>(iter) : nullptr;
    return n && n->key ? n->key + n->name_offset : nullptr;
}

/* The next value of a VAL iterator through the outputs: the value type and
 * the output of that type get the value, every other output is cleared; at
 * the end the type is KO4DR_UNDEFINED_VALUETYPE and all are cleared (both
 * KO4DR_NO_ERROR). An iterator of another kind in check mode gives
 * KO4DR_INVALID_OBJECTTYPE, clears the outputs and leaves the type output
 * unchanged. Null outputs are skipped. Recorded before the work. */
extern "C" void ko4drIterNextComplexValue(ko4drValuesIdT iter, ko4drValueTypeT *value_type,
                                          ko4drInt32T *int_value, ko4drFloat64T *float_value,
                                          ko4drStringT *string_value, ko4drBooleanT *boolean_value,
                                          ko4drExprT **expr_value, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::IterNextComplexValue, {iter});
    Use use = use_of(iter, DRAVIK_ITER_VAL, trace::call_label(trace::Call::IterNextComplexValue), err);
    put(int_value, 0);
    put(float_value, 0.0);
    put<ko4drStringT>(string_value, nullptr);
    put(boolean_value, 0);
    put<ko4drExprT *>(expr_value, nullptr);
    if (use == Use::refused)
        return;
    *err = KO4DR_NO_ERROR;
    if (use == Use::walk && iter->cursor && !owner_holds_cursor(iter))
        iter->cursor = nullptr;
    dravik_value_entry *v = use == Use::walk ? advance<dravik_value_entry>(iter) : nullptr;
    if (!v) {
        put(value_type, KO4DR_UNDEFINED_VALUETYPE);
        return;
    }
    put(value_type, reported_type(v->kind()));
    switch (v->kind()) {
    case DRAVIK_KIND_STRING: put(string_value, v->v.s); break;
    case DRAVIK_KIND_FLOAT: put(float_value, v->v.d); break;
    case DRAVIK_KIND_BOOLEAN: put(boolean_value, v->v.i); break;
    case DRAVIK_KIND_INT: put(int_value, v->v.i); break;
    case DRAVIK_KIND_EXPR: put(expr_value, v->v.e); break;
    default: break;
    }
}

/* ---- Quit ------------------------------------------------------------- */

/* Frees an iterator and takes it off its kind's counter; KO4DR_NO_ERROR.
 * A null, already freed or foreign pointer is ignored. Recorded first. */
extern "C" void ko4drIterQuit(ko4drObjectsIdT iter, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::IterQuit, {iter});
    if (dravik_iterator_is_valid(iter)) {
        session.iter_counts[iter->kind]--;
        dravik_iterator_free(iter);
    }
    *err = KO4DR_NO_ERROR;
}

/* ---- Listings in one call ------------------------------------------------ */

/* Copies the handles of group's children, in list order, into children
 * (at most capacity of them; children may be null when capacity is 0) and
 * returns how many there are, so that a caller can size its array and call
 * again. -1 when group is not a live group. Not recorded in trace mode. */
extern "C" int32_t dravik_group_children(ko4drGroupIdT group, ko4drGroupIdT *children,
                                         int32_t capacity)
{
    if (!group_handle_live(group))
        return -1;
    int32_t count = 0;
    view::for_each_child(group, [&](ko4drGroupIdT child) {
        if (count < capacity && children)
            children[count] = child;
        count++;
        return true;
    });
    return count;
}

/* The first name of a live group, null when it has none or the handle is
 * not a live group: the store's text. Not recorded in trace mode. */
extern "C" ko4drStringT dravik_group_first_name(ko4drGroupIdT group)
{
    return group_handle_live(group) ? view::first_name(group) : nullptr;
}

/* 1 when object is a live group, attribute or define (not deleted, of an
 * open store), else 0. Never fails. */
extern "C" int32_t dravik_object_is_live(ko4drObjectIdT object)
{
    return group_handle_live(object) || attr_handle_live(object) || define_handle_live(object);
}
