/* Per-group indexes over interned keys: scans for small groups, chained
 * hash tables (store/hash.cpp) for large ones. */
#include "index.h"

namespace dravik {

namespace {

/* Table slots when a group's list first outgrows the scan; the table then
 * grows by its own rule. */
constexpr int32_t kFirstTableSlots = 53;

// Pairs the record's address with its kind; the address travels in v2, which is where table_find
// takes it back out.
template <typename T> ko4drObjectIdT oid_for(T *record, ko4drObjectTypeT kind)
{
    return dravik_make_oid(kind, record);
}

/* Builds a table holding every claimed element of a list. */
template <typename T, typename KeyOf>
dravik_hash_table *build_table(T *first, KeyOf key_of, ko4drObjectTypeT kind)
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(kFirstTableSlots, 1, 0);
    if (!ht)
        return nullptr;
    // Unclaimed elements are left out, so a duplicate that lost its name cannot displace the
    // holder when the list moves into a table.
    for (T *e = first; e; e = e->next)
        if (e->keyed)
            dravik_hash_enter_oid(ht, key_of(e), oid_for(e, kind));
    return ht;
}

// The lookup's return value is not used, so a miss has to show as a null v2. T must be the record
// type that was entered in this table, as the kind is not checked.
template <typename T> T *table_find(const dravik_hash_table *ht, const char *key)
{
    ko4drObjectIdT found;
    dravik_hash_lookup(ht, key, &found);
    return static_cast<T *>(found.v2);
}

/* Shared claim logic for attributes and defines: scan or table. */
template <typename T>
bool claim(T *e, dravik_hash_table *&table, T *first, ko4drObjectTypeT kind)
{
    if (!e->name || !*e->name)
        return false;
    if (table) {
        // A refused entry leaves keyed unset, so a later release of e does not delete a key that
        // belongs to another element.
        if (dravik_hash_enter_oid(table, e->name, oid_for(e, kind)) != 0)
            return false;
        e->keyed = 1;
        return true;
    }
    int seen = 0;
    for (T *x = first; x; x = x->next) {
        if (x != e && x->keyed && x->name == e->name)
            return false;
        seen++;
    }
    // Set before the build, because build_table copies only keyed elements and e itself has to be
    // among them.
    e->keyed = 1;
    // The count includes e, which is already on the list: with eight elements scanning goes on,
    // with nine the table is built. If the table cannot be created, the pointer stays null and
    // later calls keep scanning.
    if (seen > kScanLimit)
        table = build_table(first, [](T *x) { return x->name; }, kind);
    return true;
}

// The keyed test keeps an element that lost its name from deleting the holder's table entry. The
// name must still be set here, as it is the key to delete. No duplicate on the list is promoted in
// its place.
template <typename T> void release(T *e, dravik_hash_table *table)
{
    if (!e->keyed)
        return;
    e->keyed = 0;
    if (table)
        dravik_hash_delete_elem(table, e->name);
}

template <typename T> T *find(const dravik_hash_table *table, T *first, const char *name)
{
    if (!name)
        return nullptr;
    if (table)
        return table_find<T>(table, name);
    for (T *x = first; x; x = x->next)
        if (x->keyed && x->name == name)
            return x;
    return nullptr;
}

} // namespace

dravik_attr *index_find_attr(const dravik_group *g, const char *name)
{
    return find(g->attr_table, g->first_attr, name);
}

bool index_claim_attr(dravik_attr *a)
{
    dravik_group *g = a->owner;
    // The table pointer goes down by reference, so a table built during the claim is stored in the
    // group and used from then on.
    return claim(a, g->attr_table, g->first_attr, KO4DR_ATTR);
}

void index_release_attr(dravik_attr *a)
{
    release(a, a->owner->attr_table);
}

dravik_define *index_find_define(const dravik_group *g, const char *name)
{
    return find(g->define_table, g->first_define, name);
}

bool index_claim_define(dravik_define *d)
{
    dravik_group *g = d->owner;
    return claim(d, g->define_table, g->first_define, KO4DR_DEFINE);
}

void index_release_define(dravik_define *d)
{
    release(d, d->owner->define_table);
}

/* ---- Child groups, keyed by each of their names ----------------------- */

namespace {

/* The child of owner that holds key; seen counts the children and names
 * scanned, so that a scan that grows long builds the table. */
dravik_group *scan_children(const dravik_group *owner, const char *key, int *seen)
{
    for (dravik_group *c = owner->first_child; c; c = c->next) {
        for (dravik_name_entry *n = c->first_name; n; n = n->next) {
            if (n->keyed && n->key == key)
                return c;
            // Names and children both count: four children with one name each add up to 8, five to
            // 10, so the fifth passes kScanLimit.
            ++*seen;
        }
        ++*seen;
    }
    return nullptr;
}

dravik_hash_table *build_child_table(const dravik_group *owner)
{
    dravik_hash_table *ht = dravik_hash_create_hash_table(kFirstTableSlots, 1, 0);
    if (!ht)
        return nullptr;
    for (dravik_group *c = owner->first_child; c; c = c->next)
        for (dravik_name_entry *n = c->first_name; n; n = n->next)
            if (n->keyed)
                dravik_hash_enter_oid(ht, n->key, dravik_make_oid(KO4DR_GROUP, c));
    return ht;
}

dravik_hash_table *table_for(const dravik_group *g, dravik_hash_table *top_table)
{
    // For an owned group, null means that its siblings are still searched by a scan.
    return g->owner ? g->owner->child_table : top_table;
}

} // namespace

dravik_group *index_find_child(const dravik_group *owner, dravik_hash_table *top_table,
                               const char *key)
{
    if (!key)
        return nullptr;
    const dravik_hash_table *table = owner ? owner->child_table : top_table;
    if (table)
        return table_find<dravik_group>(table, key);
    // The count is dropped: finding never builds a table, only claiming does.
    int seen = 0;
    return scan_children(owner, key, &seen);
}

bool index_claim_name(dravik_group *g, dravik_name_entry *entry, dravik_hash_table *top_table)
{
    if (!entry->key || !*entry->key)
        return false;
    dravik_hash_table *table = table_for(g, top_table);
    if (table) {
        if (dravik_hash_enter_oid(table, entry->key, dravik_make_oid(KO4DR_GROUP, g)) != 0)
            return false;
        entry->keyed = 1;
        return true;
    }
    dravik_group *owner = g->owner;
    int seen = 0;
    if (scan_children(owner, entry->key, &seen))
        return false;
    entry->keyed = 1;
    if (seen > kScanLimit)
        owner->child_table = build_child_table(owner);
    return true;
}

void index_release_name(dravik_group *g, dravik_name_entry *entry, dravik_hash_table *top_table)
{
    if (!entry->keyed)
        return;
    entry->keyed = 0;
    dravik_hash_table *table = table_for(g, top_table);
    if (table)
        dravik_hash_delete_elem(table, entry->key);
}

} // namespace dravik
