/* descgen's in-memory model: the generator's globals, the parse state
 * shared by the scanner and the grammar, the record builders the grammar's
 * actions call, and the process exits of the run. Every record is
 * allocated zeroed through the counted allocator and lives until the
 * process ends. */
#ifndef DESCGEN_MODEL_H
#define DESCGEN_MODEL_H

#include <cstddef>

#include "dravik_hash.h"
#include "syntax.h"

/* Exit statuses of a descgen run. */
enum descgen_status {
    DESCGEN_DONE = 0,
    DESCGEN_CANT_OPEN_DESCRIPTION = 23, /* a description file cannot be read */
    DESCGEN_CANT_CREATE_OUTPUT = 130,   /* an output file cannot be created or written */
    DESCGEN_TOO_MANY_DESCRIPTIONS = 24, /* more files than the technology array holds */
    DESCGEN_NO_DESC_DIRECTORY = 25,     /* ./desc cannot be listed */
    DESCGEN_NESTING_TOO_DEEP = 26,      /* more open groups than the group stack holds */
    DESCGEN_VALUE_LIST_TOO_LONG = 27,   /* more values than the value list holds */
    DESCGEN_NO_ARGUMENT_LIST = 28,      /* complex attribute with a name pattern */
    DESCGEN_OUT_OF_MEMORY = 29          /* the counted allocator failed */
};

enum {
    DESCGEN_TECH_SLOTS = 20,  /* dravsynt_techs; the slot after the last stays clear */
    DESCGEN_MAX_TECHS = DESCGEN_TECH_SLOTS - 1,
    DESCGEN_GROUP_STACK = 100, /* groups open at once */
    DESCGEN_ENUM_LIST = 100,   /* values of one enumeration */
    DESCGEN_GROUP_SLOTS = 41,  /* each group's two tables */
    DESCGEN_GLOBAL_SLOTS = 503 /* technology and global name tables */
};

/* The parsed head of a group or complex attribute (generator only). */
struct dravsynt_head {
    dravsynt_name_constraints namecons;
    dravsynt_argument *arglist; /* null for a head with a name pattern */
    const char *ident;          /* the group or attribute name */
    int lineno;
};

/* Bounds and default as written, before they become a float or an int
 * constraint record. */
struct descgen_constraint {
    double greater_than;
    double less_than;
    double default_value;
    const char *refd_default;
    int greater_specd;
    int less_specd;
    int default_specd;
    int ref_default_specd;
};

/* Generator globals. */
extern dravsynt_technology dravsynt_techs[DESCGEN_TECH_SLOTS];
extern int dravsynt_tech_count;
extern dravik_hash_table *dravsynt_groups;    /* group table of the technology being read */
extern dravik_hash_table *dravsynt_allgroups; /* every group type of all descriptions */
extern dravik_hash_table *dravsynt_attrs;     /* every attribute name of all descriptions */

/* Parse state, kept from one description file to the next. */
extern int synt_lineno;
extern int gsindex;

/* Prints the formatted message on standard output and ends the process
 * with status. */
[[noreturn]] void descgen_exit(descgen_status status, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* Zeroed storage of bytes bytes; ends the process with
 * DESCGEN_OUT_OF_MEMORY when the allocator fails (it has printed its
 * message). */
void *descgen_calloc(size_t bytes);
/* A new copy of len bytes of text, terminated. Same failure path. */
char *descgen_copy_text(const char *text, size_t len);
/* A new hash table of slots slots with automatic growth, case-sensitive.
 * Same failure path. */
dravik_hash_table *descgen_new_table(int slots);
/* Enters record under name unless the name is already there (the first
 * entry stays). Same failure path. */
void descgen_register(dravik_hash_table *table, const char *name, void *record);

/* Clears the group stack before a new description file. */
void descgen_reset_parse_state();

/* Grammar actions. */
dravsynt_head *make_head(dravsynt_name_constraints namecons, dravsynt_argument *arglist);
/* Completes a head with its name and the line on which it ended. */
dravsynt_head *finish_head(dravsynt_head *head, const char *ident, int lineno);
dravsynt_argument *new_argument(dravsynt_attr_type type);
/* Appends an argument of type at the end of list; returns the list. */
dravsynt_argument *append_argument(dravsynt_argument *list, dravsynt_attr_type type);

/* Opens a group for head and pushes it on the group stack; ends the
 * process with DESCGEN_NESTING_TOO_DEEP when the stack is full. */
dravsynt_group_info *push_group(const dravsynt_head *head);
/* Closes the innermost open group and returns it. */
dravsynt_group_info *pop_group();
/* Closes the innermost open group as a reference group: its ref is the
 * first record of its type in the technology, or stays null after an
 * "Error: line %d: Couldn't find group %s" report. Returns the group. */
dravsynt_group_info *close_reference_group();
/* Puts the attribute or sub-group into the innermost open group. */
void add_attribute(dravsynt_attribute_info *attr);
void add_subgroup(dravsynt_group_info *group);
/* The top group completes the technology being read. */
void finish_technology(dravsynt_group_info *group);

/* A simple attribute of type; u is its constraint or enumeration (null
 * when none). The name is registered in dravsynt_attrs. */
dravsynt_attribute_info *make_simple(const char *name, dravsynt_attr_type type, void *u);
/* A complex attribute from head; its kind follows from the first argument.
 * Ends the process with DESCGEN_NO_ARGUMENT_LIST for a head with a name
 * pattern. */
dravsynt_attribute_info *make_complex(const dravsynt_head *head);

/* The value list being read: the first value, then the following ones;
 * appending beyond DESCGEN_ENUM_LIST values ends the process with
 * DESCGEN_VALUE_LIST_TOO_LONG. */
void start_value_list(const char *value);
void append_value(const char *value);
/* An enumeration record holding a copy of the value list. */
dravsynt_string_enum *make_string_enum();

dravsynt_float_constraint *make_float_constraint(const descgen_constraint &c);
/* Each number truncated toward zero (clamped to the int range). */
dravsynt_int_constraint *make_int_constraint(const descgen_constraint &c);
int descgen_truncate(double value);

#endif
