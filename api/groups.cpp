/* Groups: creating top-level and child groups, adding and deleting their
 * names, finding them by type and name, and their type and comment. */
#include <cassert>
#include <cstring>
#include <string_view>

#include "index.h"
#include "internal.h"
#include "keys.h"
#include "names.h"
#include "special_names.h"
#include "create.h"
#include "handles.h"
#include "tracer.h"
#include "view.h"

namespace dravik {

namespace {

constexpr int kSharingCount = sizeof kKeySharingTypes / sizeof kKeySharingTypes[0];

/* The type numbers of the sharing types and of ff_bank, looked up once. */
struct SharingNumbers {
    int32_t shared[kSharingCount];
    int32_t ff_bank;
};

int32_t number_of(const char *type) { return dravik_group_number(type, std::strlen(type)); }

const SharingNumbers &sharing_numbers()
{
    static const SharingNumbers numbers = [] {
        SharingNumbers n{};
        for (int i = 0; i < kSharingCount; i++)
            n.shared[i] = number_of(kKeySharingTypes[i]);
        n.ff_bank = number_of("ff_bank");
        return n;
    }();
    return numbers;
}

/* Number of names (entries with a key) of g, counting no further than 2. */
int named_entries_up_to_two(const dravik_group *g)
{
    int n = 0;
    for (const dravik_name_entry *e = g->first_name; e && n < 2; e = e->next)
        if (e->key)
            n++;
    return n;
}

/* Whether a group of type number `number` may take a key that an earlier
 * group of the same owner holds. names_before is the number of names the
 * group has before this one (0 at creation). An unknown type (0) never
 * shares. */
bool may_share_key(int32_t number, int names_before)
{
    if (number == 0)
        return false;
    const SharingNumbers &n = sharing_numbers();
    for (int32_t s : n.shared)
        if (s == number)
            return true;
    return number == n.ff_bank && names_before >= 2;
}

/* The interned key of type and name if it was ever interned, else null
 * (then no group holds it). */
const char *lookup_key(const char *type, const char *name)
{
    std::string_view key = group_key(type, name);
    return interned_len(key.data(), key.size());
}

/* A new group record of the interned type with one name entry holding key
 * (null for the unnamed placeholder); on no list yet. Null when memory is
 * exhausted, with nothing left allocated. */
dravik_group *new_group(const char *type, int32_t number, const char *key)
{
    dravik_name_entry *entry = dravik_name_alloc();
    if (!entry)
        return nullptr;
    dravik_group *g = dravik_group_alloc();
    if (!g) {
        dravik_name_free(entry);
        return nullptr;
    }
    entry->key = key;
    entry->name_offset = key_name_offset(type);
    g->first_name = entry;
    g->type = type;
    g->type_number = number;
    return g;
}

/* Puts the new group g on its owner's list: at the front of the top-level
 * list for a null owner, else at the end of owner's children (g's owner
 * field is set). */
void link_group(dravik_group *owner, dravik_group *g)
{
    if (!owner) {
        g->next = session.top_first;
        session.top_first = g;
        return;
    }
    g->owner = owner;
    if (owner->last_child)
        owner->last_child->next = g;
    else
        owner->first_child = g;
    owner->last_child = g;
}

/* Appends entry to g's names; false, changing nothing, when memory for
 * the end of a longer list is exhausted. */
bool append_name(dravik_group *g, dravik_name_entry *entry)
{
    if (!g->first_name) {
        g->first_name = entry;
        return true;
    }
    dravik_name_entry *last = dravik_group_last_name(g);
    dravik_group_ext *ext = dravik_group_ext_of(g);
    if (!ext)
        return false;
    last->next = entry;
    ext->last_name = entry;
    return true;
}

/* Attaches key to g: fills the unnamed placeholder, or appends a new
 * entry. Returns the entry, or null when memory is exhausted. */
dravik_name_entry *attach_name(dravik_group *g, const char *key)
{
    dravik_name_entry *first = g->first_name;
    if (first && !first->key) {
        first->key = key;
        first->name_offset = key_name_offset(g->type);
        return first;
    }
    dravik_name_entry *entry = dravik_name_alloc();
    if (!entry)
        return nullptr;
    entry->key = key;
    entry->name_offset = key_name_offset(g->type);
    if (!append_name(g, entry)) {
        dravik_name_free(entry);
        return nullptr;
    }
    return entry;
}

/* Removes the first entry of g whose key is key, giving up its claim.
 * Nothing happens when no entry has that key. False, changing nothing,
 * when memory for the group's count of removals is exhausted. */
bool remove_name(dravik_group *g, const char *key)
{
    dravik_group_ext *ext = dravik_group_ext_of(g);
    if (!ext)
        return false;
    dravik_name_entry *prev = nullptr;
    dravik_name_entry *e = g->first_name;
    while (e && e->key != key) {
        prev = e;
        e = e->next;
    }
    if (!e)
        return true;
    if (prev)
        prev->next = e->next;
    else
        g->first_name = e->next;
    if (ext->last_name == e)
        ext->last_name = prev;
    index_release_name(g, e, session.top_table);
    dravik_name_free(e);
    ext->name_edits++;
    return true;
}

/* The shared lookup of both find functions, after their handle checks:
 * the group holding type and name among the children of owner (null: the
 * top-level groups), or the null handle with KO4DR_OBJECT_NOT_FOUND
 * (reported as a note with not_found_text) or KO4DR_INVALID_NAME for an
 * empty name (reported with fn). */
ko4drGroupIdT find_group(const dravik_group *owner, const char *name, const char *type,
                         ko4drErrorT *err, const char *fn, const char *not_found_text)
{
    *err = KO4DR_NO_ERROR;
    if (!has_text(name)) {
        fail(err, KO4DR_INVALID_NAME, fn);
        return dravik_null_oid;
    }
    const char *key = lookup_key(type, name);
    /* owner null means the top-level table, absent when the store is closed */
    dravik_group *g =
        key && (owner || store_open()) ? index_find_child(owner, session.top_table, key) : nullptr;
    if (!g) {
        not_found(err, not_found_text);
        return dravik_null_oid;
    }
    return dravik_make_oid(KO4DR_GROUP, g);
}

} // namespace

/* The reader's entry points (create.h): the nocheck-mode work of the
 * group functions after their handle checks. */

const char *intern_group_key(const char *type, const char *name)
{
    std::string_view key = group_key(type, name);
    return intern_len(key.data(), key.size());
}

dravik_group *create_unnamed_group(dravik_group *owner, const char *type, int32_t number,
                                   ko4drErrorT *err)
{
    assert(interned(type) == type && number == number_of(type));
    dravik_group *g = new_group(type, number, nullptr);
    if (!g) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR,
             owner ? trace::call_label(trace::Call::GroupCreateGroup) : trace::call_label(trace::Call::PICreateGroup));
        return nullptr;
    }
    link_group(owner, g);
    *err = KO4DR_NO_ERROR;
    return g;
}

void add_group_name(dravik_group *g, const char *name, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupAddName);
    *err = KO4DR_NO_ERROR;
    if (!has_text(name)) {
        fail(err, KO4DR_INVALID_NAME, fn);
        return;
    }
    const char *key = intern_group_key(g->type, name);
    if (!key) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return;
    }
    add_group_key(g, key, err);
}

void add_group_key(dravik_group *g, const char *key, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupAddName);
    *err = KO4DR_NO_ERROR;
    int names_before = named_entries_up_to_two(g);
    dravik_name_entry *entry = attach_name(g, key);
    if (!entry) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return;
    }
    if (!index_claim_name(g, entry, session.top_table) &&
        !may_share_key(g->type_number, names_before))
        fail(err, KO4DR_OBJECT_NAME_IN_USE, fn);
}

ko4drGroupIdT view::find_group(ko4drGroupIdT owner, const char *name, const char *type)
{
    const char *key = has_text(name) ? lookup_key(type, name) : nullptr;
    return view::group_handle(key ? index_find_child(view::group(owner), session.top_table, key)
                                  : nullptr);
}

} // namespace dravik

using namespace dravik;

/* A new top-level group of group_type, named name unless it is null or
 * empty. Fails with KO4DR_PIINIT_NOT_CALLED on a closed store (in every
 * mode: there is nowhere to put the group), KO4DR_OBJECT_NAME_IN_USE when
 * another top-level group holds the key (not checked in nocheck mode: the
 * new group is then created without claiming the key), and
 * KO4DR_INTERNAL_SYSTEM_ERROR when memory is exhausted; each failure
 * returns the null handle and creates nothing. A null type counts as "". */
extern "C" ko4drGroupIdT ko4drPICreateGroup(ko4drStringT name, ko4drStringT group_type,
                                            ko4drErrorT *err)
{
    err = error_slot(err);
    if (!store_open()) {
        *err = KO4DR_PIINIT_NOT_CALLED;
        return dravik_null_oid;
    }
    const char *type = intern(group_type);
    const char *key = type && has_text(name) ? intern_group_key(type, name) : nullptr;
    if (!type || (has_text(name) && !key)) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, trace::call_label(trace::Call::PICreateGroup));
        return dravik_null_oid;
    }
    if (!session.nocheck && key && index_find_child(nullptr, session.top_table, key)) {
        fail(err, KO4DR_OBJECT_NAME_IN_USE, "ko4drPICreateGroup: ");
        return dravik_null_oid;
    }
    dravik_group *g = new_group(type, number_of(type), key);
    if (!g) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, trace::call_label(trace::Call::PICreateGroup));
        return dravik_null_oid;
    }
    ko4drGroupIdT h = dravik_make_oid(KO4DR_GROUP, g);
    trace::record(trace::Call::PICreateGroup, {h, name, group_type});
    link_group(nullptr, g);
    if (key)
        index_claim_name(g, g->first_name, session.top_table);
    *err = KO4DR_NO_ERROR;
    return h;
}

/* A new child group of owner, of group_type, named name unless it is null
 * or empty; appended to owner's children. Fails with
 * KO4DR_INVALID_OBJECTTYPE / KO4DR_OID_NOT_USABLE for a bad owner (in
 * nocheck mode only for a handle without a record, see resolve_group) and,
 * outside nocheck mode, KO4DR_INVALID_VALUE for an empty type (a null type
 * otherwise counts as ""). In every mode fails with
 * KO4DR_OBJECT_NAME_IN_USE when a child of owner holds the key and the
 * type may not share keys, and with KO4DR_INTERNAL_SYSTEM_ERROR when memory
 * is exhausted. Failures return the null handle and create nothing. */
extern "C" ko4drGroupIdT ko4drGroupCreateGroup(ko4drGroupIdT owner, ko4drStringT name,
                                               ko4drStringT group_type, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupCreateGroup);
    err = error_slot(err);
    dravik_group *parent = resolve_group(owner, err, fn);
    if (!parent)
        return dravik_null_oid;
    if (!session.nocheck && !has_text(group_type)) {
        fail(err, KO4DR_INVALID_VALUE, fn);
        return dravik_null_oid;
    }
    const char *type = intern(group_type);
    const char *key = type && has_text(name) ? intern_group_key(type, name) : nullptr;
    if (!type || (has_text(name) && !key)) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    int32_t number = number_of(type);
    if (key && index_find_child(parent, session.top_table, key) && !may_share_key(number, 0)) {
        fail(err, KO4DR_OBJECT_NAME_IN_USE, fn);
        return dravik_null_oid;
    }
    dravik_group *g = new_group(type, number, key);
    if (!g) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    ko4drGroupIdT h = dravik_make_oid(KO4DR_GROUP, g);
    trace::record(trace::Call::GroupCreateGroup, {h, owner, name, group_type});
    link_group(parent, g);
    if (key)
        index_claim_name(g, g->first_name, session.top_table);
    *err = KO4DR_NO_ERROR;
    return h;
}

/* Adds name to group. Fails with KO4DR_INVALID_OBJECTTYPE /
 * KO4DR_OID_NOT_USABLE for a bad handle (as resolve_group); an empty
 * name fails with KO4DR_INVALID_NAME and exhausted memory with
 * KO4DR_INTERNAL_SYSTEM_ERROR, adding nothing. When another group of the
 * same owner holds the key and the type may not share keys, the name is
 * attached all the same but not findable through this group, and the call
 * stores KO4DR_OBJECT_NAME_IN_USE. */
extern "C" void ko4drGroupAddName(ko4drGroupIdT group, ko4drStringT name, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupAddName);
    err = error_slot(err);
    *err = KO4DR_NO_ERROR;
    trace::record(trace::Call::GroupAddName, {group, name});
    if (dravik_group *g = resolve_group(group, err, fn))
        add_group_name(g, name, err);
}

/* Removes the first of group's names that equals name, and its key from
 * the owner's table if this group held it (a key that another group holds
 * stays with that group). Fails, changing nothing, with
 * KO4DR_INVALID_OBJECTTYPE / KO4DR_OID_NOT_USABLE for a bad handle (as
 * resolve_group) and, outside nocheck mode, KO4DR_INVALID_NAME (empty name)
 * or KO4DR_OBJECT_NOT_FOUND (the key is not this group's), and with
 * KO4DR_INTERNAL_SYSTEM_ERROR when memory is exhausted. Stores
 * KO4DR_NO_ERROR also when no name matched. */
extern "C" void ko4drGroupDeleteName(ko4drGroupIdT group, ko4drStringT name, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupDeleteName);
    err = error_slot(err);
    trace::record(trace::Call::GroupDeleteName, {group, name});
    dravik_group *g = resolve_group(group, err, fn);
    if (!g)
        return;
    if (!session.nocheck && !has_text(name)) {
        fail(err, KO4DR_INVALID_NAME, fn);
        return;
    }
    const char *key = lookup_key(g->type, name);
    if (!session.nocheck && (!key || index_find_child(g->owner, session.top_table, key) != g)) {
        fail(err, KO4DR_OBJECT_NOT_FOUND, fn);
        return;
    }
    if (key && !remove_name(g, key)) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return;
    }
    *err = KO4DR_NO_ERROR;
}

/* The top-level group of group_type named name, or the null handle: with
 * KO4DR_INTERNAL_SYSTEM_ERROR on a closed store (checked outside nocheck
 * mode, not traced), KO4DR_INVALID_NAME for an empty name, and
 * KO4DR_OBJECT_NOT_FOUND when no top-level group holds the key. */
extern "C" ko4drGroupIdT ko4drPIFindGroupByName(ko4drStringT name, ko4drStringT group_type,
                                                ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::PIFindGroupByName);
    err = error_slot(err);
    *err = KO4DR_NO_ERROR;
    if (!session.nocheck && !store_open()) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    ko4drGroupIdT found =
        find_group(nullptr, name, group_type, err, fn, "ko4drPIFindGroupByName: Object Not Found");
    trace::record(trace::Call::PIFindGroupByName, {found, name, group_type});
    return found;
}

/* The child of owner of group_type named name, or the null handle: with
 * KO4DR_INTERNAL_SYSTEM_ERROR (closed store, outside nocheck mode),
 * KO4DR_INVALID_OBJECTTYPE or KO4DR_OID_NOT_USABLE (bad owner, as
 * resolve_group), none of them traced; in every mode with KO4DR_INVALID_NAME for an empty name and
 * KO4DR_OBJECT_NOT_FOUND when no child holds the key. */
extern "C" ko4drGroupIdT ko4drGroupFindGroupByName(ko4drGroupIdT owner, ko4drStringT name,
                                                   ko4drStringT group_type, ko4drErrorT *err)
{
    const char *const fn = trace::call_label(trace::Call::GroupFindGroupByName);
    err = error_slot(err);
    *err = KO4DR_NO_ERROR;
    if (!session.nocheck && !store_open()) {
        fail(err, KO4DR_INTERNAL_SYSTEM_ERROR, fn);
        return dravik_null_oid;
    }
    dravik_group *parent = resolve_group(owner, err, fn);
    if (!parent)
        return dravik_null_oid;
    ko4drGroupIdT found = find_group(parent, name, group_type, err, fn,
                                     "ko4drGroupFindGroupByName: Object Not Found");
    trace::record(trace::Call::GroupFindGroupByName, {found, owner, name, group_type});
    return found;
}

/* The type text of group. Fails without messages, returning null: a null
 * record with KO4DR_OID_NOT_USABLE in every mode; outside nocheck mode a
 * wrong kind with KO4DR_INVALID_OBJECTTYPE and a closed store with
 * KO4DR_INTERNAL_SYSTEM_ERROR; a deleted group with KO4DR_OID_NOT_USABLE in
 * every mode. */
extern "C" ko4drStringT ko4drGroupGetGroupType(ko4drGroupIdT group, ko4drErrorT *err)
{
    err = error_slot(err);
    trace::record(trace::Call::GroupGetGroupType, {group});
    if (!group.v2) {
        *err = KO4DR_OID_NOT_USABLE;
        return nullptr;
    }
    if (!session.nocheck && is_kind(group, KO4DR_GROUP) && !store_open()) {
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
        return nullptr;
    }
    const dravik_group *g = resolve_group(group, err, nullptr);
    if (!g)
        return nullptr;
    *err = KO4DR_NO_ERROR;
    return g->type;
}

/* The comment of group, or null when none is set. Not validated and not
 * traced; err is left as it was. A handle that is not a live group gives
 * null without being read. */
extern "C" ko4drStringT ko4drGroupGetComment(ko4drGroupIdT group, ko4drErrorT *)
{
    if (!group_handle_live(group))
        return nullptr;
    return dravik_group_comment(group_of(group));
}

/* Replaces the comment of group with an interned copy of comment; a null
 * comment clears it. Not validated and not traced; err is left as it was.
 * A handle that is not a live group, or exhausted memory, changes
 * nothing. */
extern "C" void ko4drGroupSetComment(ko4drGroupIdT group, ko4drStringT comment, ko4drErrorT *)
{
    if (!group_handle_live(group))
        return;
    const char *copy = comment ? store_text(comment) : nullptr;
    if (comment && !copy)
        return;
    dravik_group *g = group_of(group);
    if (!copy && !g->ext)
        return; /* no comment to clear */
    if (dravik_group_ext *ext = dravik_group_ext_of(g))
        ext->comment = copy;
}
