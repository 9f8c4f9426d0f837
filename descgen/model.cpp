/* descgen's record building: the actions of the description grammar turn
 * heads, attributes and groups into the syntax-table records, entered in
 * their parents' tables and in the generator's global name tables. */
#include "model.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dravik_alloc.h"

// Builds the records in zeroed memory, so any field left unset reads as null or 0, and does not
// free them. A head carries name, line and either a name constraint or argument types to
// push_group or make_complex. push_group puts the new group on the stack gs, and attributes and
// finished sub-groups are linked to whichever group is on top. A group is therefore popped before
// add_subgroup hands it to its parent, and finish_technology stores the outermost one. Enumeration
// values gather in enumlist until make_string_enum copies them out.
dravsynt_technology dravsynt_techs[DESCGEN_TECH_SLOTS];
int dravsynt_tech_count = 0;
// dravsynt_groups is pointed at a fresh table for each description file, while the other two
// tables collect names across all of them.
dravik_hash_table *dravsynt_groups = nullptr;
dravik_hash_table *dravsynt_allgroups = nullptr;
dravik_hash_table *dravsynt_attrs = nullptr;

int synt_lineno = 1;
// Counts the open groups, so the innermost one is gs[gsindex - 1].
int gsindex = 0;
static dravsynt_group_info *gs[DESCGEN_GROUP_STACK]; /* groups whose body is being read */
static const char *enumlist[DESCGEN_ENUM_LIST];     /* values of the list being read */
static int enumcount = 0;

void descgen_exit(descgen_status status, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::exit(status);
}

void *descgen_calloc(size_t bytes)
{
    // my_calloc takes a 32-bit count. A larger size would change in the cast, so it takes the same
    // exit as a failed allocation.
    void *p = bytes <= (size_t)INT32_MAX ? my_calloc((int32_t)bytes, 1) : nullptr;
    if (!p)
        std::exit(DESCGEN_OUT_OF_MEMORY);
    return p;
}

char *descgen_copy_text(const char *text, size_t len)
{
    // The extra byte is already zero and ends the copy, so text itself needs no terminator.
    char *copy = static_cast<char *>(descgen_calloc(len + 1));
    std::memcpy(copy, text, len);
    return copy;
}

dravik_hash_table *descgen_new_table(int slots)
{
    dravik_hash_table *table = dravik_hash_create_hash_table(slots, 1, 0);
    if (!table)
        std::exit(DESCGEN_OUT_OF_MEMORY);
    return table;
}

void descgen_register(dravik_hash_table *table, const char *name, void *record)
{
    ko4drObjectIdT oid = {record, nullptr};
    // Only -3 ends the process; any other result is ignored and reading goes on.
    if (dravik_hash_enter_oid(table, name, oid) == -3)
        std::exit(DESCGEN_OUT_OF_MEMORY);
}

// Needed before each description, because a file abandoned at a syntax error can leave groups open
// and a value list half read.
void descgen_reset_parse_state()
{
    gsindex = 0;
    enumcount = 0;
}

dravsynt_head *make_head(dravsynt_name_constraints namecons, dravsynt_argument *arglist)
{
    auto *head = static_cast<dravsynt_head *>(descgen_calloc(sizeof(dravsynt_head)));
    head->namecons = namecons;
    head->arglist = arglist;
    return head;
}

// Keeps the ident pointer without copying it. The group or attribute made from the head shares
// that text, so it must outlive them.
dravsynt_head *finish_head(dravsynt_head *head, const char *ident, int lineno)
{
    head->ident = ident;
    head->lineno = lineno;
    return head;
}

dravsynt_argument *new_argument(dravsynt_attr_type type)
{
    auto *arg = static_cast<dravsynt_argument *>(descgen_calloc(sizeof(dravsynt_argument)));
    arg->type = type;
    return arg;
}

// Walks to the end so that arguments stay in source order; list must hold at least one argument.
dravsynt_argument *append_argument(dravsynt_argument *list, dravsynt_attr_type type)
{
    dravsynt_argument *last = list;
    while (last->next)
        last = last->next;
    last->next = new_argument(type);
    return list;
}

dravsynt_group_info *push_group(const dravsynt_head *head)
{
    // Tested before anything is allocated or registered; the last usable index is
    // DESCGEN_GROUP_STACK - 1.
    if (gsindex >= DESCGEN_GROUP_STACK)
        descgen_exit(DESCGEN_NESTING_TOO_DEEP,
                     "Error: line %d: group %s is nested more than %d groups deep\n",
                     head->lineno, head->ident, DESCGEN_GROUP_STACK);
    auto *group = static_cast<dravsynt_group_info *>(descgen_calloc(sizeof(dravsynt_group_info)));
    group->type = head->ident;
    group->name_constraints = head->namecons;
    group->lineno = head->lineno;
    group->attr_hash = descgen_new_table(DESCGEN_GROUP_SLOTS);
    group->group_hash = descgen_new_table(DESCGEN_GROUP_SLOTS);
    descgen_register(dravsynt_groups, group->type, group);
    descgen_register(dravsynt_allgroups, group->type, group);
    gs[gsindex++] = group;
    return group;
}

// Needs an open group, that is, an earlier push_group without its pop.
dravsynt_group_info *pop_group()
{
    return gs[--gsindex];
}

dravsynt_group_info *close_reference_group()
{
    dravsynt_group_info *group = pop_group();
    ko4drObjectIdT found;
    dravik_hash_lookup(dravsynt_groups, group->type, &found);
    // When nothing is found, the message is printed, ref stays null and the run continues.
    if (found.v1)
        group->ref = static_cast<dravsynt_group_info *>(found.v1);
    else
        std::printf("Error: line %d: Couldn't find group %s\n", group->lineno, group->type);
    return group;
}

void add_attribute(dravsynt_attribute_info *attr)
{
    dravsynt_group_info *owner = gs[gsindex - 1];
    descgen_register(owner->attr_hash, attr->name, attr);
    // Links at the front, so attributes read as a, b, c are listed c, b, a.
    attr->next = owner->attr_list;
    owner->attr_list = attr;
}

// The group must already be off the stack, otherwise it would be entered as its own child.
void add_subgroup(dravsynt_group_info *group)
{
    dravsynt_group_info *owner = gs[gsindex - 1];
    descgen_register(owner->group_hash, group->type, group);
    group->next = owner->group_list;
    owner->group_list = group;
}

void finish_technology(dravsynt_group_info *group)
{
    // The slot at the old count already holds this file's name and group table; raising the count
    // completes it and moves the next file to a new slot.
    dravsynt_techs[dravsynt_tech_count].lib = group;
    dravsynt_tech_count++;
}

/* A zeroed attribute record named name, registered in dravsynt_attrs. */
static dravsynt_attribute_info *new_attribute(const char *name, dravsynt_attr_type type)
{
    auto *attr =
        static_cast<dravsynt_attribute_info *>(descgen_calloc(sizeof(dravsynt_attribute_info)));
    attr->name = name;
    attr->type = type;
    descgen_register(dravsynt_attrs, name, attr);
    return attr;
}

// u must point to the record kind that type implies, since the emitter picks the union member by
// type; plain types pass null.
dravsynt_attribute_info *make_simple(const char *name, dravsynt_attr_type type, void *u)
{
    dravsynt_attribute_info *attr = new_attribute(name, type);
    attr->u.any = u;
    return attr;
}

dravsynt_attribute_info *make_complex(const dravsynt_head *head)
{
    if (!head->arglist)
        descgen_exit(DESCGEN_NO_ARGUMENT_LIST,
                     "Error: line %d: complex attribute %s has a name pattern where its "
                     "argument types belong\n",
                     head->lineno, head->ident);
    // The first argument alone decides the type; anything other than the two special markers gives
    // an ordinary complex attribute.
    dravsynt_attr_type type = SYNTAX_ATTRTYPE_COMPLEX;
    if (head->arglist->type == SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN)
        type = SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN;
    else if (head->arglist->type == SYNTAX_ATTRTYPE_COMPLEX_LIST)
        type = SYNTAX_ATTRTYPE_COMPLEX_LIST;
    dravsynt_attribute_info *attr = new_attribute(head->ident, type);
    attr->u.args = head->arglist;
    return attr;
}

void start_value_list(const char *value)
{
    enumcount = 1;
    enumlist[0] = value;
}

void append_value(const char *value)
{
    if (enumcount >= DESCGEN_ENUM_LIST)
        descgen_exit(DESCGEN_VALUE_LIST_TOO_LONG,
                     "Error: line %d: value list has more than %d values\n", synt_lineno,
                     DESCGEN_ENUM_LIST);
    enumlist[enumcount++] = value;
}

// Copies the pointers, not the texts, into a new array, so enumlist can be reused. Two values give
// size 2 and three slots, the last null. The count is not cleared here; start_value_list does that
// for the next list.
dravsynt_string_enum *make_string_enum()
{
    auto *e = static_cast<dravsynt_string_enum *>(descgen_calloc(sizeof(dravsynt_string_enum)));
    /* One extra null slot after the last value. */
    e->array = static_cast<char **>(descgen_calloc(sizeof(char *) * ((size_t)enumcount + 1)));
    for (int i = 0; i < enumcount; i++)
        e->array[i] = const_cast<char *>(enumlist[i]);
    e->size = enumcount;
    return e;
}

dravsynt_float_constraint *make_float_constraint(const descgen_constraint &c)
{
    auto *f = static_cast<dravsynt_float_constraint *>(
        descgen_calloc(sizeof(dravsynt_float_constraint)));
    f->greater_than = c.greater_than;
    f->less_than = c.less_than;
    f->default_value = c.default_value;
    f->refd_default = c.refd_default;
    f->greater_specd = c.greater_specd;
    f->less_specd = c.less_specd;
    f->default_specd = c.default_specd;
    f->ref_default_specd = c.ref_default_specd;
    return f;
}

// Drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2. Values beyond the int range
// are clamped first, as converting them directly is undefined: 1e10 gives INT32_MAX.
int descgen_truncate(double value)
{
    if (!(value == value))
        return 0; /* NaN */
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return (int)value;
}

dravsynt_int_constraint *make_int_constraint(const descgen_constraint &c)
{
    auto *i =
        static_cast<dravsynt_int_constraint *>(descgen_calloc(sizeof(dravsynt_int_constraint)));
    i->greater_than = descgen_truncate(c.greater_than);
    i->less_than = descgen_truncate(c.less_than);
    i->default_value = descgen_truncate(c.default_value);
    i->refd_default = c.refd_default;
    // The flags are copied as they are, so a bound that truncates to 0, such as 0.5, still counts
    // as specified.
    i->greater_specd = c.greater_specd;
    i->less_specd = c.less_specd;
    i->default_specd = c.default_specd;
    i->ref_default_specd = c.ref_default_specd;
    return i;
}
