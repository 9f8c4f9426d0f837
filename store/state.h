/* The store layer's process-wide state, gathered in one place: the counted
 * allocator's call counters, the string table's counters, the print sink,
 * the tombstones of deleted records, the quarantine of freed iterators,
 * the registry of the groups' hash tables, the attributes' comments and
 * the file names that records keep by number.
 * The record pools (records.cpp, one per record type, and hash.cpp's
 * bucket pool) hold the records themselves. Everything here starts zero;
 * the store's parts reset their own members (the string table's counters
 * when it is destroyed, the tombstones when the store closes). */
#ifndef DRAVIK_STORE_STATE_H
#define DRAVIK_STORE_STATE_H

#include <cstddef>
#include <cstdint>

#include "ko4dr_dravik.h"
#include "strtab.h"

struct dravik_group;
struct dravik_attr;
struct dravik_define;
struct dravik_iterator;

namespace dravik {

struct TableRegistry; /* index.cpp */
struct AttrComments;  /* records.cpp */
struct FileNames;     /* records.cpp */

/* Freed iterators wait in a ring this long before their slots go back to
 * the pool (records.cpp). */
constexpr size_t kIteratorQuarantine = 256;

struct StoreState {
    /* counted allocator (alloc.cpp) */
    int32_t calls_malloc = 0;
    int32_t calls_calloc = 0;
    /* string table (strtab.cpp): lookups, enters, texts and bytes stored */
    dravik_strtab_counters strings = {0, 0, 0, 0};
    /* printing (print.cpp): the caller's sink, null for the standard streams */
    dravik_print_sink sink = nullptr;
    void *sink_context = nullptr;
    /* deleted records kept until the store closes (records.cpp), each kind
     * chained through its next field */
    dravik_group *group_tombstones = nullptr;
    dravik_attr *attr_tombstones = nullptr;
    dravik_define *define_tombstones = nullptr;
    /* freed iterators waiting before reuse (records.cpp) */
    dravik_iterator *quarantine[kIteratorQuarantine] = {};
    size_t quarantine_next = 0;
    /* every hash table of a group (index.cpp), made on first need, so
     * that a closing store frees them without visiting its groups */
    TableRegistry *group_tables = nullptr;
    /* the comments of attributes, kept beside their records (records.cpp),
     * made on first need */
    AttrComments *attr_comments = nullptr;
    /* the file names that records keep by number (records.cpp), made on
     * first need */
    FileNames *file_names = nullptr;
    /* counts every change of which group holds which key and which
     * attribute holds which name (index.cpp), and each close of the store:
     * an answer remembered from a search holds while it is unchanged */
    uint64_t key_edits = 0;
};

extern constinit StoreState store_state;

} // namespace dravik

#endif
