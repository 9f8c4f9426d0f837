/* Tree building for the grammar: the short-lived value and head records,
 * the stack of groups being built, and the creation of groups, attributes
 * and defines through the interface functions, with their line, file name
 * and comment. The grammar's actions call these and stop the parse when
 * one returns false (memory exhausted, or groups nested too deeply). */
#ifndef DRAVIK_READER_BUILD_H
#define DRAVIK_READER_BUILD_H

#include <cstdint>

#include "ko4dr_dravik.h"

namespace dravik::reader {

/* A number as the lexer delivers it. */
struct Number {
    int32_t is_float;
    int32_t i;
    double d;
};

enum class ValueKind : int32_t { String, Float, Boolean, Integer, Expr };

/* One parsed value; argument lists chain them through next. */
struct ValueNode {
    ValueKind kind;
    union {
        const char *s; /* interned */
        double d;
        int32_t i; /* integers and booleans (1 or 0) */
        ko4drExprT *e;
    } v;
    ValueNode *next;
};

/* An argument list under construction: first and last node (both null
 * for an empty list). */
struct ValueList {
    ValueNode *first;
    ValueNode *last;
};

/* The head of a group or complex attribute: a name and its arguments,
 * with the line and file at its ")". */
struct Head {
    const char *name;
    int32_t line;
    const char *file_name;
    ValueNode *args;
};

/* Most groups open at once; deeper nesting stops the read. */
constexpr int kGroupStackSize = 1000;

/* ---- Read lifecycle ---------------------------------------------------- */

/* Empties the group stack and every builder state (the start of a read). */
void build_reset();
/* The grammar's start action: line counter 1, no syntax errors. */
void build_start();
/* Frees the record pools after a read. */
void build_finish();
int build_syntax_errors();
/* True when building stopped because memory was exhausted. */
bool build_out_of_memory();
/* Reports a syntax error (text as the parser gives it, or "nesting too
 * deep") through the message handler and counts it. */
void build_syntax_error(const char *text);

/* ---- Values and heads -------------------------------------------------- */
/* Each constructor returns null when memory is exhausted (remembered). */

ValueNode *node_string(const char *text);
ValueNode *node_number(const Number &n);
ValueNode *node_boolean(int32_t b);
/* A string node of a and b joined by ":" (as in A:B). */
ValueNode *node_joined(const char *a, const char *b);
/* Frees a node chain, destroying any expression it holds. */
void free_nodes(ValueNode *first);

ValueList list_of(ValueNode *n);
ValueList list_append(ValueList list, ValueNode *n);

/* A head named name with args, at the lexer's current line and file. */
Head *head_make(const char *name, ValueNode *args);
void head_free(Head *h);

/* ---- Expressions ------------------------------------------------------- */

ko4drExprT *expr_number(const Number &n);
ko4drExprT *expr_ident(const char *text);
/* A binary operator node over l and r; on failure both are destroyed. */
ko4drExprT *expr_binary(ko4drExprTypeT op, ko4drExprT *l, ko4drExprT *r);
/* A node with the single operand x (unary sign or parentheses); on
 * failure x is destroyed. */
ko4drExprT *expr_unary(ko4drExprTypeT op, ko4drExprT *x);
/* The value node of an attribute value written as an expression: plain
 * numbers, signed numbers and lone identifiers become number and string
 * nodes (the tree is destroyed); anything else an expression node that
 * takes the tree. Null when memory is exhausted (the tree is destroyed). */
ValueNode *expr_value(ko4drExprT *e);
void expr_free(ko4drExprT *e);

/* ---- Objects ----------------------------------------------------------- */

/* Creates the group of head h under the innermost open group (or at top
 * level), attaches the pending comment, names it from h's arguments and
 * opens it. h stays with the caller until group_end. */
bool group_begin(Head *h);
/* Closes the innermost group and frees its head. */
void group_end(Head *h);
/* Creates a simple attribute named name holding value (freed), marked
 * variable for the "=" form. */
bool simple_attr(const char *name, ValueNode *value, bool is_var);
/* Creates a complex attribute from h (freed) with h's arguments as values. */
bool complex_attr(Head *h);
/* Creates a define (value type from its third argument) or, with a null
 * value_type, a define group. */
bool define_stmt(const char *name, const char *allowed, const char *value_type);

} // namespace dravik::reader

#endif
