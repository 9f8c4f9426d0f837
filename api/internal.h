/* State and helpers shared by the interface functions: the open store, the
 * modes, the message handler, error reporting and interning. Internal to
 * the library. */
#ifndef DRAVIK_API_INTERNAL_H
#define DRAVIK_API_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dravik_hash.h"
#include "ko4dr_dravik.h"
#include "records.h"
#include "strtab.h"
#include "textstore.h"

namespace dravik {

/* All process-wide state of the interface, in one place. The store is open
 * exactly while top_table exists; ko4drPIInit and ko4drPIQuit set the
 * store's part afresh and leave the handler's, the sink's and the modes'. */
struct Session {
    bool debug = false;
    bool nocheck = false;
    ko4drMessageHandlerT handler = nullptr;
    dravik_group *top_first = nullptr;        /* top-level list, newest first */
    dravik_hash_table *top_table = nullptr;   /* group key -> top-level group */
    dravik_hash_table *define_table = nullptr; /* define name -> first define */
    dravik_string_table *strings = nullptr; /* names, types, keys: exact interning */
    dravik_text_store *texts = nullptr;     /* values and comments */
    uint32_t iter_counts[DRAVIK_ITER_NOTHING] = {0, 0, 0, 0, 0}; /* by dravik_iter_kind */
    uint32_t opening = 0; /* counts the openings of the store; iterators keep theirs */
    std::vector<ko4drExprT *> adopted_expressions; /* trees given to the store, freed at quit */
    /* The caller's report sink; it outlives openings of the store. */
    dravik_report_sink report_sink = nullptr;
    void *report_context = nullptr;
    /* The texts dravik_group_path and dravik_group_label last gave. */
    std::string path_text, label_text;
};

extern Session session;

inline bool store_open() { return session.top_table != nullptr; }

/* A usable error out-parameter: err itself, or a scratch variable when the
 * caller passed null. */
ko4drErrorT *error_slot(ko4drErrorT *err);

/* Calls the installed handler, if any, with a scratch error variable. */
void report(ko4drSeverityT severity, ko4drErrorT code, const char *text);

/* Stores code in *err and, in debug mode, reports it as an ERROR with
 * text (normally the function's name followed by ":"). */
void fail(ko4drErrorT *err, ko4drErrorT code, const char *text);

/* Stores KO4DR_OBJECT_NOT_FOUND and, in debug mode, reports text as a NOTE. */
void not_found(ko4drErrorT *err, const char *text);

/* Interned copy of a text (null interns as ""); null when the store is
 * closed or memory is exhausted. */
const char *intern(const char *text);
const char *intern_len(const char *text, size_t len);
/* The interned copy if the text is stored, else null (never stores). */
const char *interned(const char *text);
const char *interned_len(const char *text, size_t len);

/* A stable copy of a value or comment text (null stores as ""), valid
 * until the store closes; null when the store is closed or memory is
 * exhausted. Names, types and keys go through intern instead, because
 * they are compared by address. */
const char *store_text(const char *text);
const char *store_text_len(const char *text, size_t len);

/* Handle checks. */
inline bool is_kind(ko4drObjectIdT o, ko4drObjectTypeT kind)
{
    return dravik_oid_kind(o) == kind;
}
inline dravik_group *group_of(ko4drObjectIdT o) { return static_cast<dravik_group *>(o.v2); }
inline dravik_attr *attr_of(ko4drObjectIdT o) { return static_cast<dravik_attr *>(o.v2); }
inline dravik_define *define_of(ko4drObjectIdT o) { return static_cast<dravik_define *>(o.v2); }
inline bool group_live(ko4drObjectIdT o) { return dravik_group_is_live(o.v2); }

/* Interface value type of a stored value kind. */
ko4drValueTypeT reported_type(int32_t kind);

/* Drops every object and closes the store's containers, without trace
 * lines or iterator reports and without visiting the objects: their
 * records go with the pools' storage. */
void close_store();

/* Gives the store an expression tree that the library itself created and
 * stored as a value (the reader's): an attribute does not own its
 * expression, so the store destroys such trees when it closes. Out of
 * memory, the tree stays allocated. */
void adopt_expression(ko4drExprT *e);

} // namespace dravik

/* ---- Shared by the group, attribute and define functions ------------- */

namespace dravik {

/* True for a non-null, non-empty text. */
inline bool has_text(const char *s) { return s && *s; }

/* Enters a define of name without owner (on no group's list) into the
 * global define table, allowed in the group types `allowed`, with values
 * of value_type, unless the table already holds a define of that name.
 * The checker declares define_cell_area names this way. Nothing happens
 * for an empty name, a closed store or exhausted memory. Defined in
 * api/defines.cpp. */
void register_ownerless_define(const char *name, const char *allowed, ko4drValueTypeT value_type);

} // namespace dravik

#endif
