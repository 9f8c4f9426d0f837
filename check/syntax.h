/* Records of the syntax tables: which groups may appear inside which, the
 * names a group head takes, and each attribute's kind of value. descgen
 * builds these records and writes them out as initialised C data
 * (syntax_decls.c, which includes this header first); the library reads
 * that data as constants. Initialisers list the fields positionally, so
 * the field order is fixed. Compiles as C99 and as C++. */
#ifndef DRAVIK_SYNTAX_H
#define DRAVIK_SYNTAX_H

#include "dravik_hash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kind of an attribute, or of one argument of a complex attribute. */
typedef enum dravsynt_attr_type {
    SYNTAX_ATTRTYPE_STRING = 0,          /* free string value; u unused */
    SYNTAX_ATTRTYPE_VIRTUAL = 1,         /* value not checked; u unused */
    SYNTAX_ATTRTYPE_ENUM = 2,            /* one of a list; u.stringenum */
    SYNTAX_ATTRTYPE_FLOAT = 3,           /* u.floatcon, or null when unconstrained */
    SYNTAX_ATTRTYPE_INT = 4,             /* u.intcon, or null when unconstrained */
    SYNTAX_ATTRTYPE_BOOLEAN = 5,         /* true or false; u unused */
    SYNTAX_ATTRTYPE_COMPLEX = 6,         /* fixed argument list; u.args */
    SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN = 7, /* arguments not checked; u.args */
    SYNTAX_ATTRTYPE_COMPLEX_LIST = 8     /* list begins with an open list; u.args */
} dravsynt_attr_type;

/* How many names a group head carries. */
typedef enum dravsynt_name_constraints {
    SYNTAX_GNAME_NONE = 0,
    SYNTAX_GNAME_ONE = 1,
    SYNTAX_GNAME_TWO = 2,
    SYNTAX_GNAME_THREE = 3,
    SYNTAX_GNAME_NONE_OR_ONE = 4,
    SYNTAX_GNAME_ONE_OR_MORE = 5
} dravsynt_name_constraints;

/* One argument position of a complex attribute. */
typedef struct dravsynt_argument {
    dravsynt_attr_type type;        /* STRING, INT, FLOAT, COMPLEX_UNKNOWN or COMPLEX_LIST */
    struct dravsynt_argument *next; /* next position, null after the last */
} dravsynt_argument;

/* Bounds and default of a float attribute; each value is valid only when
 * its flag is 1. */
typedef struct dravsynt_float_constraint {
    double greater_than;
    double less_than;
    double default_value;
    const char *refd_default; /* default given as a name or string */
    int greater_specd;
    int less_specd;
    int default_specd;
    int ref_default_specd;
} dravsynt_float_constraint;

/* The same for an int attribute. */
typedef struct dravsynt_int_constraint {
    int greater_than;
    int less_than;
    int default_value;
    const char *refd_default;
    int greater_specd;
    int less_specd;
    int default_specd;
    int ref_default_specd;
} dravsynt_int_constraint;

/* The allowed values of an enumeration attribute, in written order. */
typedef struct dravsynt_string_enum {
    char **array;
    int size;
} dravsynt_string_enum;

typedef struct dravsynt_attribute_info {
    const char *name;
    dravsynt_attr_type type;
    int lineno; /* never assigned: 0 */
    union {
        void *any; /* first, so that initialisers of the form {(void*)&x} fit */
        dravsynt_float_constraint *floatcon;
        dravsynt_int_constraint *intcon;
        dravsynt_string_enum *stringenum;
        dravsynt_argument *args;
    } u;                                  /* read according to type */
    struct dravsynt_attribute_info *next; /* next attribute of the same group */
} dravsynt_attribute_info;

/* One group declaration in a description. A reference group (declared with
 * an empty body) has empty lists and tables and a non-null ref; a consumer
 * uses the ref record in its place, once. */
typedef struct dravsynt_group_info {
    int mark; /* generator's written flag; 1 in emitted data */
    dravsynt_name_constraints name_constraints;
    const char *type;
    int ID;                                 /* never assigned: 0 */
    int lineno;                             /* description line on which the head was complete */
    dravsynt_attribute_info *attr_list;     /* newest first */
    struct dravsynt_group_info *group_list; /* newest first */
    dravik_hash_table *attr_hash;           /* attribute name -> attribute record */
    dravik_hash_table *group_hash;          /* sub-group type -> sub-group record */
    struct dravsynt_group_info *next;       /* next sibling in the parent's list */
    struct dravsynt_group_info *ref;        /* set only on a reference group */
} dravsynt_group_info;

/* One description file. */
typedef struct dravsynt_technology {
    const char *name;              /* e.g. "cmos" */
    dravsynt_group_info *lib;      /* the root group */
    dravik_hash_table *group_hash; /* group type -> first record of that type */
} dravsynt_technology;

/* The technologies in the order descgen read them: dravsynt_tech_num
 * entries in the library. */
extern dravsynt_technology dravsynt_techs[];
extern int dravsynt_tech_num;

#ifdef __cplusplus
}
#endif

#endif
