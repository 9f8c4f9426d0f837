/* Tree building for the grammar: the value and head records of the
 * statement being read, the stack of groups being built, and the creation
 * of groups, attributes and defines in the store, with their line, file
 * name and comment. The grammar's actions call these and stop the parse
 * when one returns false (memory exhausted, or groups nested too
 * deeply). */
#ifndef DRAVIK_READER_BUILD_H
#define DRAVIK_READER_BUILD_H

#include <cstdint>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"
#include "records.h"

namespace dravik::reader {

struct WholeParts; /* reader_lexer.h */

/* A number as the lexer delivers it. */
struct Number {
    int32_t is_float;
    int32_t i;
    double d;
};

/* One parsed value; argument lists chain them through next. A value is
 * parsed straight into the store's value record, so that the attribute it
 * ends up in takes the record as it is: kind is a dravik_value_kind (string,
 * float, boolean, integer or expression), v its payload (a stable text, a
 * double, an integer or boolean 1 or 0, or an expression tree). */
using ValueNode = dravik_value_entry;

/* A whole simple attribute as the lexer delivers it (kSimpleAttr): its
 * interned name and its value node. */
struct WholeAttr {
    const char *name;
    ValueNode *value;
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
    const char *name; /* interned */
    int32_t line;
    const char *file_name;
    ValueNode *args;
    ValueNode *last_arg;
};

/* An attribute value written as an expression, while it is read. A lone
 * number or identifier stays an atom held in place, since most values are
 * one and become plain value nodes; an operator turns its operands into
 * expression trees (owned by the record until handed on). */
struct Expr {
    enum class Kind : int32_t { Tree, Integer, Float, Ident };
    Kind kind;
    int32_t i; /* Integer */
    union {
        double d;         /* Float */
        const char *s;    /* Ident: interned */
        ko4drExprT *tree; /* Tree */
    } u;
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
 * deep") through the message handler and counts it; hint says what was
 * found and expected, for the report record. */
void build_syntax_error(const char *text, const std::string &hint = std::string());

/* The groups open at this point of the read, innermost first, as
 * "cell(INV) (opened at line 12), in library(x) (opened at line 1)"; ""
 * when none is. */
std::string build_open_groups();

/* The innermost group open at this point of the read, or the null handle. */
ko4drGroupIdT build_current_group();

/* ---- Values and heads -------------------------------------------------- */
/* Each constructor returns null when memory is exhausted (remembered). */

ValueNode *node_string(const char *text);
ValueNode *node_number(const Number &n);
ValueNode *node_boolean(int32_t b);
/* A string node of a and b joined by ":" (as in A:B). */
ValueNode *node_joined(const char *a, const char *b);
/* The value nodes of a whole-statement token's values in *out (an empty
 * list for none); false when memory is exhausted (remembered), with
 * nothing left allocated. */
bool whole_values(const WholeParts &parts, ValueList *out);
/* Frees a node chain, destroying any expression it holds. */
void free_nodes(ValueNode *first);

ValueList list_of(ValueNode *n);
ValueList list_append(ValueList list, ValueNode *n);
/* Appends a string node of text to *list; false when memory is exhausted
 * (remembered), after freeing the whole list. */
bool list_append_string(ValueList *list, const char *text);
/* The list of a followed by those of b (a non-empty). */
ValueList list_join(ValueList a, ValueList b);
/* A list of string nodes of texts (stored texts) in *out; false when
 * memory is exhausted (remembered), with nothing left allocated. */
bool list_of_texts(const std::vector<const char *> &texts, ValueList *out);

/* A head named name with the arguments args, at the lexer's current line
 * and file; null when memory is exhausted (args are then still the
 * caller's). */
Head *head_make(const char *name, ValueList args);
void head_free(Head *h);

/* ---- Expressions ------------------------------------------------------- */

Expr expr_number(const Number &n);
Expr expr_ident(const char *text);
/* The operator node op over l and r in *out; false when memory is
 * exhausted (remembered), after destroying both operands. */
bool expr_binary(ko4drExprTypeT op, Expr l, Expr r, Expr *out);
/* The node op with the single operand x (unary sign or parentheses) in
 * *out; false when memory is exhausted (remembered), after destroying x. */
bool expr_unary(ko4drExprTypeT op, Expr x, Expr *out);
/* The value node of an attribute value written as an expression: plain
 * numbers, signed numbers and lone identifiers become number and string
 * nodes (a tree is destroyed); anything else an expression node that
 * takes the tree. Null when memory is exhausted (e is destroyed). */
ValueNode *expr_value(Expr e);
/* Destroys the tree of e, if it has one. */
void expr_free(Expr e);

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
