/* Object records behind the two-word handles: groups, attributes, defines,
 * name entries, value entries and iterators, and their allocation. Only the
 * procedural interface reads or writes these records. */
#ifndef DRAVIK_RECORDS_H
#define DRAVIK_RECORDS_H

#include <cstdint>

#include "dravik_hash.h"
#include "ko4dr_dravik.h"

/* Stored value kinds, translated to ko4drValueTypeT at the interface. */
enum dravik_value_kind : int32_t {
    DRAVIK_KIND_STRING = 0,
    DRAVIK_KIND_FLOAT = 1,
    DRAVIK_KIND_BOOLEAN = 2,
    DRAVIK_KIND_INT = 3,
    DRAVIK_KIND_EXPR = 4,
    DRAVIK_KIND_UNDEFINED = 5
};

/* Iterator kinds; the trace spells them NAME, VAL, GROUP, ATTR, DEFINE, NOTHING. */
enum dravik_iter_kind : int32_t {
    DRAVIK_ITER_NAME = 0,
    DRAVIK_ITER_VAL = 1,
    DRAVIK_ITER_GROUP = 2,
    DRAVIK_ITER_ATTR = 3,
    DRAVIK_ITER_DEFINE = 4,
    DRAVIK_ITER_NOTHING = 5
};

struct dravik_group;

struct dravik_name_entry {
    const char *key;     /* interned "type||||name", or null for the placeholder */
    int32_t name_offset; /* where the plain name starts inside the key */
    int32_t keyed;       /* 1 while this entry holds its key in the owner's index */
    dravik_name_entry *next;
};

union dravik_payload {
    const char *s;
    double d;
    int32_t i; /* integers and booleans */
    ko4drExprT *e;
};

struct dravik_value_entry;

/* The link from a value entry to the next one, which also holds the
 * entry's own kind in the three low bits of the address (entries are
 * 8-aligned): a value entry is two words. It reads as the pointer to the
 * next entry, and assigning a pointer keeps the kind. */
class dravik_value_link {
public:
    operator dravik_value_entry *() const
    {
        return reinterpret_cast<dravik_value_entry *>(bits_ & ~kKindMask);
    }
    dravik_value_entry *operator->() const { return *this; }
    dravik_value_link &operator=(dravik_value_entry *next)
    {
        bits_ = reinterpret_cast<uintptr_t>(next) | (bits_ & kKindMask);
        return *this;
    }
    int32_t kind() const { return (int32_t)(bits_ & kKindMask); }
    void set_kind(int32_t kind) { bits_ = (bits_ & ~kKindMask) | ((uintptr_t)kind & kKindMask); }

private:
    static constexpr uintptr_t kKindMask = 7;
    uintptr_t bits_ = 0;
};

/* One value: its payload, the next value of the list, and its kind (a
 * dravik_value_kind, kept in the link: kind() and set_kind()). */
struct dravik_value_entry {
    dravik_payload v;
    dravik_value_link next;
    int32_t kind() const { return next.kind(); }
    void set_kind(int32_t kind) { next.set_kind(kind); }
};
static_assert(sizeof(dravik_value_entry) == 16);
static_assert(DRAVIK_KIND_UNDEFINED <= 7, "value kinds fit the link's three low bits");

/* Groups, attributes and defines keep the file name they were read from
 * (the caller's pointer, never copied) as a number: the file names of a
 * store are few, and a number takes half a pointer's room. 0 stands for
 * no file name. */

/* Stores the number of file_name (0 for null) in *number; false, leaving
 * *number as it was, when memory for the table of names is exhausted. */
bool dravik_file_number(const char *file_name, uint32_t *number);
/* The file name of a number that dravik_file_number gave (null for 0). */
const char *dravik_file_name(uint32_t number);

/* A live attribute always has a name text ("" at the least); a deleted one
 * (tombstone) has none. Few attributes have a comment: it is kept beside
 * the record (dravik_attr_comment). */
struct dravik_attr {
    const char *name;
    dravik_value_entry *first_value;
    dravik_value_entry *last_value;
    dravik_attr *next;
    dravik_group *owner;
    int32_t line_no;
    uint32_t file;       /* the file name's number (dravik_file_number) */
    int32_t name_number; /* attr_enum member, 0 when unknown */
    uint8_t attr_type;   /* KO4DR_SIMPLE or KO4DR_COMPLEX */
    uint8_t is_var;
    uint8_t keyed;       /* 1 while this attribute holds its name in the group's index */
    uint8_t has_comment; /* 1 while a comment is kept for it */
};

/* A live define always has a name text; a deleted one (tombstone) has none. */
struct dravik_define {
    const char *name;
    const char *allowed_groups; /* one type, or several joined by "|" */
    int32_t kind;               /* dravik_value_kind */
    int32_t keyed;              /* 1 while this define holds its name in the group's index */
    const char *comment;
    dravik_define *next;
    int32_t line_no;
    uint32_t file;       /* the file name's number (dravik_file_number) */
    dravik_group *owner; /* null for the checker's owner-less defines */
};

/* What only some groups have, in a record of its own that a group gets
 * when it first needs one: a comment, defines, the tables of its lists
 * (built only once a list outgrows a short linear scan, store/index.h; a
 * null table means "scan the list"), the end of a list of two names or
 * more, and removals of names. */
struct dravik_group_ext {
    dravik_name_entry *last_name; /* the last name entry once there were two; null before */
    const char *comment;
    dravik_define *first_define;
    dravik_define *last_define;
    dravik_hash_table *attr_table;
    dravik_hash_table *define_table;
    dravik_hash_table *child_table;
    uint32_t name_edits; /* counts removals from the name list, for its iterators */
};

/* A live group always has a type text; a deleted one (tombstone) has
 * none. */
struct dravik_group {
    dravik_name_entry *first_name; /* the last one is dravik_group_last_name */
    const char *type;
    dravik_attr *first_attr;
    dravik_attr *last_attr;
    dravik_group *first_child;
    dravik_group *last_child;
    dravik_group *next;
    dravik_group *owner;   /* null for a top-level group */
    dravik_group_ext *ext; /* null until needed */
    int32_t type_number;   /* group_enum member, 0 when unknown */
    int32_t line_no;
    uint32_t file; /* the file name's number (dravik_file_number) */
};

/* The parts of a group kept in its extension, read as null (or 0) while it
 * has none. */
inline const char *dravik_group_comment(const dravik_group *g)
{
    return g->ext ? g->ext->comment : nullptr;
}
inline dravik_define *dravik_group_first_define(const dravik_group *g)
{
    return g->ext ? g->ext->first_define : nullptr;
}
inline dravik_hash_table *dravik_group_attr_table(const dravik_group *g)
{
    return g->ext ? g->ext->attr_table : nullptr;
}
inline dravik_hash_table *dravik_group_define_table(const dravik_group *g)
{
    return g->ext ? g->ext->define_table : nullptr;
}
inline dravik_hash_table *dravik_group_child_table(const dravik_group *g)
{
    return g->ext ? g->ext->child_table : nullptr;
}
inline uint32_t dravik_group_name_edits(const dravik_group *g)
{
    return g->ext ? g->ext->name_edits : 0;
}
/* The last name entry of g (null without one): the one its extension
 * keeps, else its first. */
inline dravik_name_entry *dravik_group_last_name(const dravik_group *g)
{
    return g->ext && g->ext->last_name ? g->ext->last_name : g->first_name;
}

/* The extension of g, made (zeroed) when it has none; null when memory is
 * exhausted. */
dravik_group_ext *dravik_group_ext_of(dravik_group *g);

/* The comment kept for an attribute (null for none). */
const char *dravik_attr_comment(const dravik_attr *a);
/* Keeps comment (a stored text, or null for none) for a; false, leaving
 * the old one, when memory is exhausted. */
bool dravik_attr_set_comment(dravik_attr *a, const char *comment);

struct dravik_iterator {
    void *cursor;     /* next element to hand out, null when exhausted */
    int32_t kind;     /* dravik_iter_kind */
    uint32_t edits;   /* NAME: the group's name_edits when the cursor was last known on its list */
    void *owner;      /* NAME: the group, VAL: the attribute whose list it walks; else null */
    uint32_t opening; /* the opening of the store whose records it walks */
};

/* ---- Allocation ------------------------------------------------------- */

/* A zeroed group record, or null when memory is exhausted. */
dravik_group *dravik_group_alloc();

/* Destroys the group's tables and keeps the record as a dead tombstone
 * until dravik_free_tombstones, so that a stale handle to it is refused
 * without reading freed storage. */
void dravik_group_retire(dravik_group *g);

/* True when p is a live group record. Safe for any pointer: it is read
 * only once known to be a group slot of the current pools. */
bool dravik_group_is_live(const void *p);

/* Frees every tombstone of the three kinds (when the store closes). */
void dravik_free_tombstones();

dravik_attr *dravik_attr_alloc();
void dravik_attr_free(dravik_attr *a);
dravik_define *dravik_define_alloc();
void dravik_define_free(dravik_define *d);

/* Keep a deleted attribute's or define's record as a dead tombstone until
 * dravik_free_tombstones, as for groups: its slot is not handed out again,
 * so a stale handle is refused instead of reaching a newer object. The
 * record's other storage (values) must be released first. */
void dravik_attr_retire(dravik_attr *a);
void dravik_define_retire(dravik_define *d);

/* True when p is a live attribute (define) record: a slot of the current
 * pools that is not a tombstone. Safe for any pointer, read only once known
 * to be a slot. */
bool dravik_attr_is_live(const void *p);
bool dravik_define_is_live(const void *p);
dravik_name_entry *dravik_name_alloc();
void dravik_name_free(dravik_name_entry *n);
dravik_value_entry *dravik_value_alloc();
void dravik_value_free(dravik_value_entry *v);
dravik_iterator *dravik_iterator_alloc();
/* Marks the iterator NOTHING; its slot returns to the pool after 256 more
 * iterators have been freed. */
void dravik_iterator_free(dravik_iterator *it);
/* True when it is a handed-out iterator of one of the five list kinds; a
 * null, freed or foreign pointer gives false without being read. */
bool dravik_iterator_is_valid(const dravik_iterator *it);

/* Releases pool storage that no record uses any more (after the store
 * closes and everything was freed). */
void dravik_trim_pools();

/* Frees the storage of every group, attribute, define, name and value
 * record, live or tombstone, at once, without visiting them (the store is
 * closing; their tables were freed first). Iterators stay. */
void dravik_release_records();

/* ---- Handles ---------------------------------------------------------- */

inline ko4drObjectIdT dravik_make_oid(ko4drObjectTypeT kind, const void *record)
{
    ko4drObjectIdT o;
    o.v1 = reinterpret_cast<void *>(static_cast<intptr_t>(kind));
    o.v2 = const_cast<void *>(record);
    return o;
}

inline intptr_t dravik_oid_kind(ko4drObjectIdT o)
{
    return reinterpret_cast<intptr_t>(o.v1);
}

inline const ko4drObjectIdT dravik_null_oid = {nullptr, nullptr};

/* The group type number stored at creation; no checks, 0 for a null handle. */
int32_t dravik_group_type_number(ko4drGroupIdT group);

#endif
