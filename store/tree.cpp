/* Deleting attributes, defines and groups with everything below them. */
#include "tree.h"

#include <cassert>

#include "index.h"

namespace dravik {

namespace {

/* Unlinks e from a singly linked list given by first and last. */
template <typename T> void unlink(T *e, T *&first, T *&last)
{
    T *prev = nullptr;
    T *x = first;
    for (; x && x != e; x = x->next)
        prev = x;
    if (!x)
        return; /* not on this list */
    // An element with no predecessor is the head, so first moves on. For a sole element prev stays
    // null, and both first and last end up null.
    if (prev)
        prev->next = e->next;
    else
        first = e->next;
    if (last == e)
        last = prev;
    e->next = nullptr;
}

} // namespace

void delete_attr(dravik_attr *a)
{
    dravik_group *g = a->owner;
    if (g) {
        index_release_attr(a);
        unlink(a, g->first_attr, g->last_attr);
    }
    dravik_value_entry *v = a->first_value;
    while (v) {
        dravik_value_entry *next = v->next;
        dravik_value_free(v); /* expressions are the caller's */
        v = next;
    }
    dravik_attr_retire(a);
}

void delete_define(dravik_define *d, dravik_hash_table *global_defines)
{
    if (global_defines && d->name) {
        ko4drObjectIdT held;
        dravik_hash_lookup(global_defines, d->name, &held);
        if (held.v2 == d)
            dravik_hash_delete_elem(global_defines, d->name);
    }
    dravik_group *g = d->owner;
    if (g) {
        index_release_define(d);
        unlink(d, g->ext->first_define, g->ext->last_define); /* a group with defines has one */
    }
    dravik_define_retire(d);
}

void delete_group(dravik_group *g, dravik_group **top_first, dravik_hash_table *top_table,
                  dravik_hash_table *global_defines)
{
    while (g->first_attr)
        delete_attr(g->first_attr);
    while (dravik_group_first_define(g))
        delete_define(dravik_group_first_define(g), global_defines);
    while (g->first_child)
        delete_group(g->first_child, top_first, top_table, global_defines);

    dravik_name_entry *n = g->first_name;
    while (n) {
        dravik_name_entry *next = n->next;
        index_release_name(g, n, top_table);
        dravik_name_free(n);
        n = next;
    }
    g->first_name = nullptr;

    if (g->owner) {
        unlink(g, g->owner->first_child, g->owner->last_child);
    } else if (top_first) {
        dravik_group *unused_last = nullptr;
        unlink(g, *top_first, unused_last);
    }
    dravik_group_retire(g);
}

} // namespace dravik
