/* Tree building for the grammar: value records (the store's own) and
 * pooled head records, the group stack, expression simplification, and
 * the creation of groups, attributes and defines (with line, file name and
 * comment) through the store's reader entry points and, for defines, the
 * interface function, all doing what the interface functions do in the
 * nocheck mode of a read. */
#include "reader_build.h"
#include "reader_report.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "dravik_print.h"
#include "internal.h"
#include "pool.h"
#include "names.h"
#include "create.h"
#include "reader_lexer.h"

namespace dravik::reader {

namespace {

/* ---- Builder state ----------------------------------------------------- */

/* A name's number (group type or attribute name) cached by the address
 * of the name's interned text. */
struct NumberSlot {
    const char *name;
    int32_t number;
    uint32_t read; /* the read that filled it: only that read's slots count */
};

/* A group key cached by the addresses of the interned type and of the
 * stored name text it was made from. */
struct KeySlot {
    const char *type;
    const char *name;
    const char *key;
    uint32_t read; /* as NumberSlot::read */
};

struct Builder {
    dravik_group *stack[kGroupStackSize]; /* open groups, outermost first */
    int depth = 0;
    dravik_attr *last_attr = nullptr; /* last attribute created */
    int syntax_errors = 0;
    bool out_of_memory = false;
    FixedPool heads{sizeof(Head)}; /* the heads of statements being read */
    std::string scratch;           /* joined names */

    /* Name numbers and group keys met during this read. A library uses
     * few group types, attribute names and group names over and over, and
     * equal addresses are equal texts, so these spare most creations a
     * name lookup and most namings a key lookup. Emptied at the start of
     * each read, since the store may have been reopened in between: a new
     * read number makes every slot filled before stale at once. */
    uint32_t read = 0;
    NumberSlot group_numbers[256];
    NumberSlot attr_numbers[512];
    KeySlot keys[1024];
};

Builder b;

/* A slot index in [0, n) for the address p. */
size_t address_slot(const void *p, size_t n)
{
    uint64_t a = (uint64_t)(uintptr_t)p;
    return (size_t)(((a ^ (a >> 21)) * 0x9e3779b97f4a7c15ull) >> 40) % n;
}

/* The number that lookup gives the interned name, through cache. */
template <size_t N>
int32_t cached_number(NumberSlot (&cache)[N], const char *name,
                      int32_t (*lookup)(const char *, size_t))
{
    NumberSlot &slot = cache[address_slot(name, N)];
    if (slot.name != name || slot.read != b.read)
        slot = {name, lookup(name, std::strlen(name)), b.read};
    return slot.number;
}

/* The interned key of type (interned) and name, a text that stays stored
 * for the whole read; null when memory is exhausted. */
const char *cached_key(const char *type, const char *name)
{
    const size_t n = sizeof b.keys / sizeof b.keys[0];
    KeySlot &slot = b.keys[(address_slot(type, n) + address_slot(name, n)) % n];
    if (slot.type == type && slot.name == name && slot.read == b.read)
        return slot.key;
    const char *key = intern_group_key(type, name);
    if (key)
        slot = {type, name, key, b.read};
    return key;
}

/* Remembers exhausted memory; returns false for the callers' convenience. */
bool no_memory()
{
    b.out_of_memory = true;
    return false;
}


const char *current_file() { return lexer.file_name ? lexer.file_name : ""; }

/* A group-naming report of rule: fmt is formatted with the current file
 * name, the lexer's line counter and name, and passed to the message
 * handler as an error with code KO4DR_SYNTAX_ERROR. */
void naming_report(Rule rule, const char *fmt, const char *name)
{
    Report r = reader_report(rule, KO4DR_SYNTAX_ERROR, (int)lexer_token_line(), fmt, current_file(), (int)lexer_token_line(),
                             name);
    reader_send(r);
}

bool type_is_one_of(const char *type, std::initializer_list<std::string_view> types)
{
    for (std::string_view t : types)
        if (t == type)
            return true;
    return false;
}

/* Takes the pending comment, if there is one, for the object just
 * created: *copy (when copy is not null) gets a stable copy of it, as the
 * comment setters make (null when memory is exhausted); the comment is
 * emptied and the statement-started flag cleared. Returns whether there
 * was a pending comment. */
bool take_pending_comment(const char **copy)
{
    if (lexer.pending.empty())
        return false;
    if (copy)
        *copy = store_text_len(lexer.pending.data(), lexer.pending.size());
    lexer.pending.clear();
    lexer.statement_started = false;
    return true;
}

/* Gives the pending comment, if there is one, to attribute a. */
void give_pending_comment(dravik_attr *a)
{
    const char *comment = nullptr;
    if (take_pending_comment(&comment) && comment)
        dravik_attr_set_comment(a, comment);
}

/* Moves the deferred comment into the (empty) pending comment. */
void hand_on_deferred()
{
    if (lexer.deferred.empty())
        return;
    lexer.pending.swap(lexer.deferred);
    lexer.deferred.clear();
}

/* Destroys an expression tree (null is ignored). */
void destroy_tree(ko4drExprT *e)
{
    ko4drErrorT ignored;
    if (e)
        ko4drExprDestroy(e, &ignored);
}

/* Returns n to the store's pool without touching an expression it refers
 * to. */
void release_node(ValueNode *n) { dravik_value_free(n); }

/* A new zeroed node of kind, or null when memory is exhausted
 * (remembered). */
ValueNode *new_node(int32_t kind)
{
    ValueNode *n = dravik_value_alloc();
    if (!n)
        return no_memory(), nullptr;
    n->set_kind(kind);
    return n;
}

/* Adds one name from argument n to group g of type `type`, with the
 * naming reports; false when memory ran out. */
bool name_group(dravik_group *g, const char *type, const ValueNode *n)
{
    ko4drErrorT err = KO4DR_NO_ERROR;
    if (n->kind() == DRAVIK_KIND_INT || n->kind() == DRAVIK_KIND_FLOAT) {
        char name[40];
        if (n->kind() == DRAVIK_KIND_INT)
            std::snprintf(name, sizeof name, "%d", (int)n->v.i);
        else
            std::snprintf(name, sizeof name, "%.12g", n->v.d);
        add_group_name(g, name, &err);
        if (err == KO4DR_OBJECT_NAME_IN_USE) {
            if (!type_is_one_of(type, {"internal_power", "vector", "ccs_timing_base_curve"}))
                naming_report(Rule::GroupNameInUse, "%s:%d: The group name %s is already being used in this context.",
                              name);
        } else if (err == KO4DR_INVALID_NAME) {
            naming_report(Rule::GroupNameInvalid, "%s:%d: The group name \"%s\" is invalid.", name);
        } else if (err != KO4DR_NO_ERROR) {
            naming_report(Rule::GroupNameAddFailed, "%s:%d: Adding group name \"%s\" failed.", name);
        }
        return err != KO4DR_INTERNAL_SYSTEM_ERROR || no_memory();
    }
    /* strings (also joined ones such as A:B) and booleans, as their words;
     * all of them texts that stay stored, so their keys can be cached */
    const char *name = n->kind() == DRAVIK_KIND_BOOLEAN ? (n->v.i ? "true" : "false") : n->v.s;
    const char *key = has_text(name) ? cached_key(type, name) : nullptr;
    if (key)
        add_group_key(g, key, &err);
    else
        add_group_name(g, name, &err); /* reports the empty name or exhausted memory */
    if (err == KO4DR_OBJECT_NAME_IN_USE) {
        bool exempt = type_is_one_of(
            type, {"internal_power", "vector", "library", "intrinsic_resistance",
                   "va_compact_ccs_rise", "va_compact_ccs_fall", "va_receiver_capacitance1_fall",
                   "va_receiver_capacitance2_fall", "va_receiver_capacitance1_rise",
                   "va_receiver_capacitance2_rise", "normalized_driver_waveform", "dc_current",
                   "va_rise_constraint", "va_fall_constraint"});
        if (!exempt && g->type_number != 0)
            naming_report(Rule::GroupNameInUse, "%s:%d: The group name %s is already being used in this context.", name);
    } else if (err == KO4DR_INVALID_NAME) {
        naming_report(Rule::GroupNameInvalid, "%s:%d: The group name \"%s\" is invalid. It will not be added to the "
                      "database\n",
                      name);
    }
    return err != KO4DR_INTERNAL_SYSTEM_ERROR || no_memory();
}

} // namespace

/* ---- Read lifecycle ---------------------------------------------------- */

void build_reset()
{
    b.depth = 0;
    b.last_attr = nullptr;
    b.syntax_errors = 0;
    b.out_of_memory = false;
    if (++b.read == 0) { /* the numbers came round: slots of read 0 may be left */
        std::fill(std::begin(b.group_numbers), std::end(b.group_numbers), NumberSlot{});
        std::fill(std::begin(b.attr_numbers), std::end(b.attr_numbers), NumberSlot{});
        std::fill(std::begin(b.keys), std::end(b.keys), KeySlot{});
        b.read = 1;
    }
}

void build_start()
{
    lexer.line = 1;
    b.syntax_errors = 0;
}

void build_finish()
{
    b.heads.trim(); /* every head was given back: their storage goes */
    std::string().swap(b.scratch);
}

int build_syntax_errors() { return b.syntax_errors; }

ko4drGroupIdT build_current_group()
{
    return b.depth > 0 ? dravik_make_oid(KO4DR_GROUP, b.stack[b.depth - 1]) : ko4drGroupIdT{};
}

bool build_out_of_memory() { return b.out_of_memory; }

void build_syntax_error(const char *text, const std::string &hint)
{
    Report r = reader_report(Rule::SyntaxError, KO4DR_SYNTAX_ERROR, (int)lexer_token_line(),
                             "===\nERROR === %s file: %s, line number %d\nERROR ===", text,
                             current_file(), (int)lexer_token_line());
    r.text("%s", text);
    r.hint(hint);
    reader_send(r);
    b.syntax_errors++;
}

std::string build_open_groups()
{
    std::string text;
    for (int i = b.depth - 1; i >= 0; i--) {
        const dravik_group *g = b.stack[i];
        std::string label = group_label(dravik_make_oid(KO4DR_GROUP, g));
        text.append(text.empty() ? "" : ", in ").append(label);
        text.append(" (opened at line ").append(std::to_string(g->line_no)).append(")");
    }
    return text;
}

/* ---- Values and heads -------------------------------------------------- */

ValueNode *node_string(const char *text)
{
    ValueNode *n = new_node(DRAVIK_KIND_STRING);
    if (n)
        n->v.s = text;
    return n;
}

ValueNode *node_number(const Number &num)
{
    ValueNode *n = new_node(num.is_float ? DRAVIK_KIND_FLOAT : DRAVIK_KIND_INT);
    if (n && num.is_float)
        n->v.d = num.d;
    else if (n)
        n->v.i = num.i;
    return n;
}

ValueNode *node_boolean(int32_t value)
{
    ValueNode *n = new_node(DRAVIK_KIND_BOOLEAN);
    if (n)
        n->v.i = value ? 1 : 0;
    return n;
}

ValueNode *node_joined(const char *a, const char *c)
{
    b.scratch.assign(a ? a : "").append(":").append(c ? c : "");
    const char *text = intern_len(b.scratch.data(), b.scratch.size());
    if (!text)
        return no_memory(), nullptr;
    return node_string(text);
}

bool whole_values(const WholeParts &parts, ValueList *out)
{
    ValueList list{nullptr, nullptr};
    for (const WholeValue &w : parts.values) {
        ValueNode *n = new_node(w.kind);
        if (!n) {
            free_nodes(list.first);
            return false;
        }
        if (w.kind == DRAVIK_KIND_STRING)
            n->v.s = w.v.s;
        else if (w.kind == DRAVIK_KIND_FLOAT)
            n->v.d = w.v.d;
        else
            n->v.i = w.v.i;
        list = list_append(list, n);
    }
    *out = list;
    return true;
}

void free_nodes(ValueNode *first)
{
    while (first) {
        ValueNode *next = first->next;
        if (first->kind() == DRAVIK_KIND_EXPR)
            destroy_tree(first->v.e);
        release_node(first);
        first = next;
    }
}

ValueList list_of(ValueNode *n) { return ValueList{n, n}; }

ValueList list_append(ValueList list, ValueNode *n)
{
    if (list.last)
        list.last->next = n;
    else
        list.first = n;
    list.last = n;
    return list;
}

bool list_append_string(ValueList *list, const char *text)
{
    ValueNode *n = node_string(text);
    if (!n) {
        free_nodes(list->first);
        *list = ValueList{nullptr, nullptr};
        return false;
    }
    *list = list_append(*list, n);
    return true;
}

ValueList list_join(ValueList a, ValueList b)
{
    assert(a.last && b.first);
    a.last->next = b.first;
    a.last = b.last;
    return a;
}

bool list_of_texts(const std::vector<const char *> &texts, ValueList *out)
{
    ValueList list{nullptr, nullptr};
    for (const char *text : texts)
        if (!list_append_string(&list, text))
            return false;
    *out = list;
    return true;
}

Head *head_make(const char *name, ValueList args)
{
    void *slot = b.heads.alloc();
    Head *h = slot ? new (slot) Head{} : nullptr;
    if (!h)
        return no_memory(), nullptr;
    h->name = name;
    h->line = lexer.line; /* at its ")": also for a whole head, made as it is read */
    h->file_name = lexer.file_name;
    h->args = args.first;
    h->last_arg = args.last;
    return h;
}

void head_free(Head *h)
{
    if (!h)
        return;
    free_nodes(h->args);
    b.heads.free(h);
}

/* ---- Expressions ------------------------------------------------------- */

namespace {

/* The tree of e: an atom becomes a value node. Null when memory is
 * exhausted (remembered). */
ko4drExprT *tree_of(const Expr &e)
{
    if (e.kind == Expr::Kind::Tree)
        return e.u.tree;
    ko4drErrorT err;
    ko4drExprT *t = ko4drCreateExpr(KO4DR_EXPR_VAL, &err);
    if (!t)
        return no_memory(), nullptr;
    switch (e.kind) {
    case Expr::Kind::Integer:
        t->valuetype = KO4DR_INT32;
        t->value.i = e.i;
        break;
    case Expr::Kind::Float:
        t->valuetype = KO4DR_FLOAT32;
        t->value.d = e.u.d;
        break;
    default:
        t->valuetype = KO4DR_STRING;
        t->value.s = e.u.s;
        break;
    }
    return t;
}

Expr tree_expr(ko4drExprT *t)
{
    Expr e{};
    e.kind = Expr::Kind::Tree;
    e.u.tree = t;
    return e;
}

} // namespace

void expr_free(Expr e)
{
    if (e.kind == Expr::Kind::Tree)
        destroy_tree(e.u.tree);
}

Expr expr_number(const Number &n)
{
    Expr e{};
    if (n.is_float) {
        e.kind = Expr::Kind::Float;
        e.u.d = n.d;
    } else {
        e.kind = Expr::Kind::Integer;
        e.i = n.i;
    }
    return e;
}

Expr expr_ident(const char *text)
{
    Expr e{};
    e.kind = Expr::Kind::Ident;
    e.u.s = text;
    return e;
}

bool expr_binary(ko4drExprTypeT op, Expr l, Expr r, Expr *out)
{
    ko4drExprT *lt = tree_of(l);
    ko4drExprT *rt = tree_of(r);
    ko4drErrorT err;
    ko4drExprT *e = lt && rt ? ko4drCreateExpr(op, &err) : nullptr;
    if (!e) {
        destroy_tree(lt);
        destroy_tree(rt);
        return no_memory();
    }
    e->left = lt;
    e->right = rt;
    *out = tree_expr(e);
    return true;
}

bool expr_unary(ko4drExprTypeT op, Expr x, Expr *out)
{
    ko4drExprT *xt = tree_of(x);
    ko4drErrorT err;
    ko4drExprT *e = xt ? ko4drCreateExpr(op, &err) : nullptr;
    if (!e) {
        destroy_tree(xt);
        return no_memory();
    }
    e->left = xt;
    *out = tree_expr(e);
    return true;
}

ValueNode *expr_value(Expr x)
{
    ValueNode *n = new_node(DRAVIK_KIND_EXPR);
    if (!n) {
        expr_free(x);
        return nullptr;
    }
    switch (x.kind) {
    case Expr::Kind::Integer:
        n->set_kind(DRAVIK_KIND_INT);
        n->v.i = x.i;
        return n;
    case Expr::Kind::Float:
        n->set_kind(DRAVIK_KIND_FLOAT);
        n->v.d = x.u.d;
        return n;
    case Expr::Kind::Ident:
        n->set_kind(DRAVIK_KIND_STRING);
        n->v.s = x.u.s;
        return n;
    case Expr::Kind::Tree: break;
    }
    ko4drExprT *e = x.u.tree;
    const ko4drExprT *number = nullptr; /* the value a plain or signed number holds */
    bool negate = false;
    if (e->type == KO4DR_EXPR_VAL) {
        number = e;
    } else if ((e->type == KO4DR_EXPR_OP_SUB || e->type == KO4DR_EXPR_OP_ADD) && !e->right &&
               e->left && e->left->type == KO4DR_EXPR_VAL &&
               (e->left->valuetype == KO4DR_FLOAT32 || e->left->valuetype == KO4DR_INT32)) {
        number = e->left;
        negate = e->type == KO4DR_EXPR_OP_SUB;
    }
    if (number && number->valuetype == KO4DR_FLOAT32) {
        n->set_kind(DRAVIK_KIND_FLOAT);
        n->v.d = negate ? -number->value.d : number->value.d;
    } else if (number && number->valuetype == KO4DR_INT32) {
        /* negated in 64 bits: -(-2147483648) does not fit, and is kept
         * as a floating value with the lexer's warning for such numbers */
        int64_t v = negate ? -(int64_t)number->value.i : number->value.i;
        if (v > INT32_MAX) {
            report_integer_range((int)lexer_token_line());
            n->set_kind(DRAVIK_KIND_FLOAT);
            n->v.d = (double)v;
        } else {
            n->set_kind(DRAVIK_KIND_INT);
            n->v.i = (int32_t)v;
        }
    } else if (number && number->valuetype == KO4DR_STRING) {
        n->set_kind(DRAVIK_KIND_STRING);
        n->v.s = number->value.s;
    } else {
        n->v.e = e; /* stays an expression */
        return n;
    }
    destroy_tree(e);
    return n;
}

/* ---- Objects ----------------------------------------------------------- */

namespace {

/* The innermost open group: the owner of every statement read. */
dravik_group *innermost()
{
    assert(b.depth > 0); /* statements live inside groups */
    return b.stack[b.depth - 1];
}

} // namespace

bool group_begin(Head *h)
{
    if (b.depth >= kGroupStackSize) {
        build_syntax_error("nesting too deep");
        return false;
    }
    ko4drErrorT err = KO4DR_NO_ERROR;
    dravik_group *owner = b.depth == 0 ? nullptr : innermost();
    int32_t number = cached_number(b.group_numbers, h->name, dravik_group_number);
    dravik_group *g = create_unnamed_group(owner, h->name, number, &err);
    if (!g) /* unnamed creation fails only when memory is exhausted */
        return no_memory();
    const char *comment = nullptr;
    if (take_pending_comment(&comment)) {
        if (dravik_group_ext *ext = comment ? dravik_group_ext_of(g) : nullptr)
            ext->comment = comment;
        hand_on_deferred();
    }
    b.stack[b.depth++] = g;
    g->line_no = h->line;
    if (!dravik_file_number(h->file_name, &g->file))
        return no_memory();
    const char *type = h->name;
    ValueNode *n = h->args;
    h->args = h->last_arg = nullptr;
    bool ok = true;
    while (n) {
        ValueNode *next = n->next;
        ok = ok && name_group(g, type, n);
        release_node(n);
        n = next;
    }
    return ok;
}

void group_end(Head *h)
{
    if (b.depth > 0)
        b.depth--;
    head_free(h);
}

bool simple_attr(const char *name, ValueNode *value, bool is_var)
{
    ko4drErrorT err = KO4DR_NO_ERROR;
    int32_t number = cached_number(b.attr_numbers, name, dravik_attr_number);
    dravik_attr *a = create_attr(innermost(), name, number, KO4DR_SIMPLE, &err);
    if (!a) {
        free_nodes(value);
        return no_memory();
    }
    b.last_attr = a;
    give_pending_comment(a);
    a->line_no = lexer_token_line();
    if (!dravik_file_number(lexer.file_name, &a->file)) {
        free_nodes(value);
        return no_memory();
    }
    if (value->kind() == DRAVIK_KIND_EXPR)
        adopt_expression(value->v.e); /* the store frees the trees it read */
    append_values(a, value, value);   /* the node is the attribute's value */
    if (is_var)
        b.last_attr->is_var = 1;
    return true;
}

bool complex_attr(Head *h)
{
    ko4drErrorT err = KO4DR_NO_ERROR;
    int32_t number = cached_number(b.attr_numbers, h->name, dravik_attr_number);
    dravik_attr *a = create_attr(innermost(), h->name, number, KO4DR_COMPLEX, &err);
    if (!a) {
        head_free(h);
        return no_memory();
    }
    b.last_attr = a;
    give_pending_comment(a);
    a->line_no = h->line;
    if (!dravik_file_number(h->file_name, &a->file)) {
        head_free(h);
        return no_memory();
    }
    if (h->args) /* the argument nodes are the attribute's values */
        append_values(a, h->args, h->last_arg);
    h->args = h->last_arg = nullptr;
    head_free(h);
    return true;
}

bool define_stmt(const char *name, const char *allowed, const char *value_type)
{
    ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
    if (value_type) {
        std::string_view t(value_type);
        if (t == "string")
            type = KO4DR_STRING;
        else if (t == "integer")
            type = KO4DR_INT32;
        else if (t == "float")
            type = KO4DR_FLOAT32;
        else if (t == "boolean")
            type = KO4DR_BOOLEAN;
    }
    ko4drErrorT err = KO4DR_NO_ERROR;
    ko4drGroupIdT owner = dravik_make_oid(KO4DR_GROUP, innermost());
    ko4drDefineIdT h = ko4drGroupCreateDefine(owner, name, allowed, type, &err);
    if (!h.v2 && err == KO4DR_INTERNAL_SYSTEM_ERROR)
        return no_memory();
    /* a refused declaration (the type is already listed) gets nothing */
    dravik_define *d = define_of(h);
    if (d) {
        d->line_no = lexer_token_line();
        if (!dravik_file_number(lexer.file_name, &d->file))
            return no_memory();
    }
    const char *comment = nullptr;
    take_pending_comment(d ? &comment : nullptr);
    if (d && comment)
        d->comment = comment;
    hand_on_deferred();
    lexer.statement_started = false;
    return true;
}

} // namespace dravik::reader
