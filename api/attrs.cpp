/* Attributes: creating and finding them, their type, name and comment, the
 * typed getters and setters of simple attributes with the variable flag,
 * and appending values to complex attributes. */
#include <cassert>
#include <cstring>

#include "index.h"
#include "internal.h"
#include "names.h"
#include "special_names.h"
#include "create.h"
#include "handles.h"
#include "tracer.h"
#include "view.h"

namespace dravik {

namespace {

/* Attribute names that may occur several times in one group; the first
 * keeps the table entry. */
bool repeatable_name(const char *name)
{
    for (const char *n : kRepeatableAttrNames)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

/* The value entry of a simple attribute for a typed getter expecting
 * stored kind `kind`, or null with the failure stored: the handle checks of
 * resolve_attr, then KO4DR_INVALID_VALUE when no value is set or it is of
 * another kind. In nocheck mode a missing or other value gives null with
 * KO4DR_NO_ERROR, so no payload is misread. */
const dravik_value_entry *value_to_get(ko4drAttrIdT attr, int32_t kind, ko4drErrorT *err,
                                       const char *fn)
{
    const dravik_attr *a = resolve_attr(attr, err, fn, Need::Simple);
    if (!a)
        return nullptr;
    const dravik_value_entry *v = a->first_value;
    bool usable = v && v->kind() == kind;
    if (!usable && !session.nocheck) {
        fail(err, KO4DR_INVALID_VALUE, fn);
        return nullptr;
    }
    *err = KO4DR_NO_ERROR;
    return usable ? v : nullptr;
}

/* Rewrites the single value of simple attribute a (creating it on the
 * first set). Stores KO4DR_NO_ERROR, or KO4DR_INTERNAL_SYSTEM_ERROR when
 * memory is exhausted, leaving a unchanged. */
void set_simple(dravik_attr *a, int32_t kind, dravik_payload payload, ko4drErrorT *err,
                const char *fn)
{
    dravik_value_entry *v = a->first_value;
    if (!v) {
        v = dravik_value_alloc();
        if (!v) {
            fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
            return;
        }
        a->first_value = a->last_value = v;
    }
    v->set_kind(kind);
    v->v = payload;
    *err = KO4DR_NO_ERROR;
}

/* Appends a value to complex attribute a. Stores KO4DR_NO_ERROR, or
 * KO4DR_INTERNAL_SYSTEM_ERROR when memory is exhausted, leaving a
 * unchanged. */
void add_complex(dravik_attr *a, int32_t kind, dravik_payload payload, ko4drErrorT *err,
                 const char *fn)
{
    dravik_value_entry *v = dravik_value_alloc();
    if (!v) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return;
    }
    v->set_kind(kind);
    v->v = payload;
    append_values(a, v, v);
    *err = KO4DR_NO_ERROR;
}

/* Gives the new attribute a its owner g, its name (interned) with the
 * name's number, and its type (KO4DR_COMPLEX, else simple), and appends it
 * to g's attributes, claiming the name unless another attribute holds it. */
void attach_attr(dravik_group *g, dravik_attr *a, const char *name, int32_t number,
                 int32_t attr_type)
{
    a->owner = g;
    a->name = name;
    a->name_number = number;
    a->attr_type = attr_type == KO4DR_COMPLEX ? KO4DR_COMPLEX : KO4DR_SIMPLE;
    if (g->last_attr)
        g->last_attr->next = a;
    else
        g->first_attr = a;
    g->last_attr = a;
    index_claim_attr(a);
}

dravik_payload int_payload(int32_t i)
{
    dravik_payload p{};
    p.i = i;
    return p;
}

dravik_payload real_payload(double d)
{
    dravik_payload p{};
    p.d = d;
    return p;
}

dravik_payload text_payload(const char *s)
{
    dravik_payload p{};
    p.s = s;
    return p;
}

dravik_payload expr_payload(ko4drExprT *e)
{
    dravik_payload p{};
    p.e = e;
    return p;
}

/* The stored copy of a text value (null counts as ""), or null after
 * storing KO4DR_INTERNAL_SYSTEM_ERROR. */
const char *intern_value(const char *value, ko4drErrorT *err, const char *fn)
{
    const char *copy = store_text(value);
    if (!copy)
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
    return copy;
}

} // namespace

/* The reader's entry points (create.h): the nocheck-mode work of the
 * attribute functions after their handle checks. */

void append_values(dravik_attr *a, dravik_value_entry *first, dravik_value_entry *last)
{
    assert(first && last && !last->next);
    if (a->last_value)
        a->last_value->next = first;
    else
        a->first_value = first;
    a->last_value = last;
}

dravik_attr *create_attr(dravik_group *g, const char *name, int32_t number, int32_t attr_type,
                         ko4drErrorT *err)
{
    assert(interned(name) == name && number == dravik_attr_number(name, std::strlen(name)));
    dravik_attr *a = dravik_attr_alloc();
    if (!a) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, trace::call_label(trace::Call::GroupCreateAttr));
        return nullptr;
    }
    attach_attr(g, a, name, number, attr_type);
    *err = KO4DR_NO_ERROR;
    return a;
}

ko4drAttrIdT view::find_attr(ko4drGroupIdT g, const char *name)
{
    const char *known = has_text(name) ? interned(name) : nullptr;
    return view::attr_handle(known ? index_find_attr(view::group(g), known) : nullptr);
}

} // namespace dravik

using namespace dravik;

/* ---- Creating and finding ------------------------------------------- */

/* A new attribute of group named name, appended to the group's
 * attributes. Fails, in this order, with KO4DR_INVALID_OBJECTTYPE and
 * KO4DR_OID_NOT_USABLE (as resolve_group), then outside nocheck mode with
 * KO4DR_INVALID_NAME (empty name), KO4DR_OBJECT_NAME_IN_USE (the name
 * exists and may not repeat) and KO4DR_INVALID_ATTRTYPE. In nocheck mode
 * every attribute is created; an unknown type makes it simple. Exhausted memory fails with
 * KO4DR_INTERNAL_SYSTEM_ERROR. Failures return the null handle and create
 * nothing; only a created attribute is traced. */
extern "C" ko4drAttrIdT ko4drGroupCreateAttr(ko4drGroupIdT group, ko4drStringT name,
                                             ko4drAttrTypeT attr_type, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupCreateAttr);
    err = error_slot(err);
    dravik_group *g = resolve_group(group, err, fn);
    if (!g)
        return dravik_null_oid;
    if (!session.nocheck) {
        if (!has_text(name)) {
            fail(err, KO4DR_INVALID_NAME, fn);
            return dravik_null_oid;
        }
        const char *known = interned(name);
        if (known && index_find_attr(g, known) && !repeatable_name(name)) {
            fail(err, KO4DR_OBJECT_NAME_IN_USE, fn);
            return dravik_null_oid;
        }
        if (attr_type != KO4DR_SIMPLE && attr_type != KO4DR_COMPLEX) {
            fail(err, KO4DR_INVALID_ATTRTYPE, fn);
            return dravik_null_oid;
        }
    }
    size_t len = name ? std::strlen(name) : 0;
    const char *copy = intern_len(name, len);
    dravik_attr *a = copy ? dravik_attr_alloc() : nullptr;
    if (!a) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    ko4drAttrIdT h = dravik_make_oid(KO4DR_ATTR, a);
    trace::record(trace::Call::GroupCreateAttr, {h, group, name, attr_type});
    attach_attr(g, a, copy, dravik_attr_number(copy, len), attr_type);
    *err = KO4DR_NO_ERROR;
    return h;
}

/* The attribute of group named name (the first one for a repeated name),
 * or the null handle: with KO4DR_INTERNAL_SYSTEM_ERROR (closed store,
 * outside nocheck mode), KO4DR_INVALID_OBJECTTYPE or KO4DR_OID_NOT_USABLE
 * (as resolve_group), none of them traced; in every mode with
 * KO4DR_INVALID_NAME for an empty name and KO4DR_OBJECT_NOT_FOUND (a note in
 * debug mode) when absent. */
extern "C" ko4drAttrIdT ko4drGroupFindAttrByName(ko4drGroupIdT group, ko4drStringT name,
                                                 ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupFindAttrByName);
    err = error_slot(err);
    if (!session.nocheck && !store_open()) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    dravik_group *g = resolve_group(group, err, fn);
    if (!g)
        return dravik_null_oid;
    *err = KO4DR_NO_ERROR;
    ko4drAttrIdT found = dravik_null_oid;
    if (!has_text(name)) {
        fail(err, KO4DR_INVALID_NAME, fn);
    } else {
        found = view::find_attr(dravik_make_oid(KO4DR_GROUP, g), name);
        if (!found.v2)
            not_found(err, "ko4drGroupFindAttrByName: Attr Not Found");
    }
    trace::record(trace::Call::GroupFindAttrByName, {found, group, name});
    return found;
}

/* ---- Type, name and comment ------------------------------------------ */

/* The attribute type, or 0 with KO4DR_INVALID_OBJECTTYPE for a handle that
 * is not an attribute (checked outside nocheck mode). */
extern "C" ko4drAttrTypeT ko4drAttrGetAttrType(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::AttrGetAttrType, {attr});
    const dravik_attr *a = resolve_attr(attr, err, trace::call_label(trace::Call::AttrGetAttrType));
    if (!a)
        return KO4DR_SIMPLE;
    *err = KO4DR_NO_ERROR;
    return (ko4drAttrTypeT)a->attr_type;
}

/* The attribute's name, or null with KO4DR_INVALID_OBJECTTYPE for a handle
 * that is not an attribute (checked outside nocheck mode). */
extern "C" ko4drStringT ko4drAttrGetName(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::AttrGetName, {attr});
    const dravik_attr *a = resolve_attr(attr, err, trace::call_label(trace::Call::AttrGetName));
    if (!a)
        return nullptr;
    *err = KO4DR_NO_ERROR;
    return a->name;
}

/* The comment, or null when none is set. Not validated and not traced;
 * err is left as it was. A handle that is not an attribute gives null
 * without being read. */
extern "C" ko4drStringT ko4drAttrGetComment(ko4drAttrIdT attr, ko4drErrorT *)
{
    if (!attr_handle_live(attr))
        return nullptr;
    return dravik_attr_comment(attr_of(attr));
}

/* Replaces the comment with an interned copy; a null comment clears it.
 * Not validated and not traced; err is left as it was. A handle that is
 * not an attribute, or exhausted memory, changes nothing. */
extern "C" void ko4drAttrSetComment(ko4drAttrIdT attr, ko4drStringT comment, ko4drErrorT *)
{
    if (!attr_handle_live(attr))
        return;
    const char *copy = comment ? store_text(comment) : nullptr;
    if (comment && !copy)
        return;
    dravik_attr_set_comment(attr_of(attr), copy);
}

/* ---- Simple attributes: getters -------------------------------------- */
/* Each fails, outside nocheck mode, with KO4DR_INVALID_OBJECTTYPE (not an
 * attribute), KO4DR_INVALID_ATTRTYPE (complex) or KO4DR_INVALID_VALUE (no
 * value, or one of another type: nothing is converted), returning 0, 0.0,
 * null or false. */

/* The interface type of the value, KO4DR_UNDEFINED_VALUETYPE before the
 * first set or after a failed handle check. */
extern "C" ko4drValueTypeT ko4drSimpleAttrGetValueType(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrGetValueType, {attr});
    const dravik_attr *a = resolve_attr(attr, err, trace::call_label(trace::Call::SimpleAttrGetValueType), Need::Simple);
    if (!a)
        return KO4DR_UNDEFINED_VALUETYPE;
    *err = KO4DR_NO_ERROR;
    return a->first_value ? reported_type(a->first_value->kind()) : KO4DR_UNDEFINED_VALUETYPE;
}

extern "C" ko4drInt32T ko4drSimpleAttrGetInt32Value(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrGetInt32Value, {attr});
    const dravik_value_entry *v =
        value_to_get(attr, DRAVIK_KIND_INT, err, trace::call_label(trace::Call::SimpleAttrGetInt32Value));
    return v ? v->v.i : 0;
}

extern "C" ko4drFloat64T ko4drSimpleAttrGetFloat64Value(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrGetFloat64Value, {attr});
    const dravik_value_entry *v =
        value_to_get(attr, DRAVIK_KIND_FLOAT, err, trace::call_label(trace::Call::SimpleAttrGetFloat64Value));
    return v ? v->v.d : 0.0;
}

extern "C" ko4drStringT ko4drSimpleAttrGetStringValue(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrGetStringValue, {attr});
    const dravik_value_entry *v =
        value_to_get(attr, DRAVIK_KIND_STRING, err, trace::call_label(trace::Call::SimpleAttrGetStringValue));
    return v ? v->v.s : nullptr;
}

extern "C" ko4drBooleanT ko4drSimpleAttrGetBooleanValue(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrGetBooleanValue, {attr});
    const dravik_value_entry *v =
        value_to_get(attr, DRAVIK_KIND_BOOLEAN, err, trace::call_label(trace::Call::SimpleAttrGetBooleanValue));
    return v ? v->v.i : 0;
}

extern "C" ko4drExprT *ko4drSimpleAttrGetExprValue(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrGetExprValue, {attr});
    const dravik_value_entry *v =
        value_to_get(attr, DRAVIK_KIND_EXPR, err, trace::call_label(trace::Call::SimpleAttrGetExprValue));
    return v ? v->v.e : nullptr;
}

/* ---- Simple attributes: setters and the variable flag ----------------- */
/* Each fails, outside nocheck mode and changing nothing, with
 * KO4DR_INVALID_OBJECTTYPE (not an attribute) or KO4DR_INVALID_ATTRTYPE
 * (complex); exhausted memory gives KO4DR_INTERNAL_SYSTEM_ERROR. A set
 * rewrites the attribute's one value, whatever its earlier type. */

extern "C" void ko4drSimpleAttrSetInt32Value(ko4drAttrIdT attr, ko4drInt32T value, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::SimpleAttrSetInt32Value);
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrSetInt32Value, {attr, value});
    if (dravik_attr *a = resolve_attr(attr, err, fn, Need::Simple))
        set_simple(a, DRAVIK_KIND_INT, int_payload(value), err, fn);
}

extern "C" void ko4drSimpleAttrSetFloat64Value(ko4drAttrIdT attr, ko4drFloat64T value,
                                               ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::SimpleAttrSetFloat64Value);
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrSetFloat64Value, {attr, value});
    if (dravik_attr *a = resolve_attr(attr, err, fn, Need::Simple))
        set_simple(a, DRAVIK_KIND_FLOAT, real_payload(value), err, fn);
}

/* A null value is stored as the empty text. */
extern "C" void ko4drSimpleAttrSetStringValue(ko4drAttrIdT attr, ko4drStringT value,
                                              ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::SimpleAttrSetStringValue);
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrSetStringValue, {attr, value});
    dravik_attr *a = resolve_attr(attr, err, fn, Need::Simple);
    const char *copy = a ? intern_value(value, err, fn) : nullptr;
    if (copy)
        set_simple(a, DRAVIK_KIND_STRING, text_payload(copy), err, fn);
}

extern "C" void ko4drSimpleAttrSetBooleanValue(ko4drAttrIdT attr, ko4drBooleanT value,
                                               ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::SimpleAttrSetBooleanValue);
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrSetBooleanValue, {attr, value});
    if (dravik_attr *a = resolve_attr(attr, err, fn, Need::Simple))
        set_simple(a, DRAVIK_KIND_BOOLEAN, int_payload(value), err, fn);
}

/* The attribute refers to the expression; it does not own it. */
extern "C" void ko4drSimpleAttrSetExprValue(ko4drAttrIdT attr, ko4drExprT *value, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::SimpleAttrSetExprValue);
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrSetExprValue, {attr, value});
    if (dravik_attr *a = resolve_attr(attr, err, fn, Need::Simple))
        set_simple(a, DRAVIK_KIND_EXPR, expr_payload(value), err, fn);
}

/* 1 when the attribute was marked variable, else 0 (also on failure). */
extern "C" ko4drBooleanT ko4drSimpleAttrGetIsVar(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrGetIsVar, {attr});
    const dravik_attr *a = resolve_attr(attr, err, trace::call_label(trace::Call::SimpleAttrGetIsVar), Need::Simple);
    if (!a)
        return 0;
    *err = KO4DR_NO_ERROR;
    return a->is_var;
}

/* Marks the attribute variable; the mark is never cleared. */
extern "C" void ko4drSimpleAttrSetIsVar(ko4drAttrIdT attr, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::SimpleAttrSetIsVar, {attr});
    dravik_attr *a = resolve_attr(attr, err, trace::call_label(trace::Call::SimpleAttrSetIsVar), Need::Simple);
    if (!a)
        return;
    a->is_var = 1;
    *err = KO4DR_NO_ERROR;
}

/* ---- Complex attributes: adders -------------------------------------- */
/* Each appends one value. Fails, outside nocheck mode and changing
 * nothing, with KO4DR_INVALID_OBJECTTYPE (not an attribute) or
 * KO4DR_INVALID_ATTRTYPE (simple); exhausted memory gives
 * KO4DR_INTERNAL_SYSTEM_ERROR. */

extern "C" void ko4drComplexAttrAddInt32Value(ko4drAttrIdT attr, ko4drInt32T value,
                                              ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::ComplexAttrAddInt32Value);
    err = error_slot(err);
    trace::record(trace::Call::ComplexAttrAddInt32Value, {attr, value});
    if (dravik_attr *a = resolve_attr(attr, err, fn, Need::Complex))
        add_complex(a, DRAVIK_KIND_INT, int_payload(value), err, fn);
}

extern "C" void ko4drComplexAttrAddFloat64Value(ko4drAttrIdT attr, ko4drFloat64T value,
                                                ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::ComplexAttrAddFloat64Value);
    err = error_slot(err);
    trace::record(trace::Call::ComplexAttrAddFloat64Value, {attr, value});
    if (dravik_attr *a = resolve_attr(attr, err, fn, Need::Complex))
        add_complex(a, DRAVIK_KIND_FLOAT, real_payload(value), err, fn);
}

/* A null value is stored as the empty text. */
extern "C" void ko4drComplexAttrAddStringValue(ko4drAttrIdT attr, ko4drStringT value,
                                               ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::ComplexAttrAddStringValue);
    err = error_slot(err);
    trace::record(trace::Call::ComplexAttrAddStringValue, {attr, value});
    dravik_attr *a = resolve_attr(attr, err, fn, Need::Complex);
    const char *copy = a ? intern_value(value, err, fn) : nullptr;
    if (copy)
        add_complex(a, DRAVIK_KIND_STRING, text_payload(copy), err, fn);
}

extern "C" void ko4drComplexAttrAddBooleanValue(ko4drAttrIdT attr, ko4drBooleanT value,
                                                ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::ComplexAttrAddBooleanValue);
    err = error_slot(err);
    trace::record(trace::Call::ComplexAttrAddBooleanValue, {attr, value});
    if (dravik_attr *a = resolve_attr(attr, err, fn, Need::Complex))
        add_complex(a, DRAVIK_KIND_BOOLEAN, int_payload(value), err, fn);
}

/* The attribute refers to the expression; it does not own it. */
extern "C" void ko4drComplexAttrAddExprValue(ko4drAttrIdT attr, ko4drExprT *value, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::ComplexAttrAddExprValue);
    err = error_slot(err);
    trace::record(trace::Call::ComplexAttrAddExprValue, {attr, value});
    if (dravik_attr *a = resolve_attr(attr, err, fn, Need::Complex))
        add_complex(a, DRAVIK_KIND_EXPR, expr_payload(value), err, fn);
}
