/* Tree building for the grammar: pooled value and head records, the group
 * stack, expression simplification, and the creation of groups,
 * attributes and defines (with line, file name and comment) through the
 * interface functions, which run in nocheck mode during a read. */
#include "reader_build.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"
#include "names.h"
#include "reader_lexer.h"

namespace dravik::reader {

namespace {

/* ---- Record pools -------------------------------------------------------- */

/* Fixed-size records handed out from chunks and recycled through a free
 * list, so that parsing allocates only while the number of live records
 * grows. Everything is freed at once by release. */
template <typename T>
class Pool {
public:
    /* A zeroed record, or null when memory is exhausted. */
    T *take()
    {
        if (!free_ && !grow())
            return nullptr;
        Free *f = free_;
        free_ = f->next;
        return new (f) T{};
    }
    void give(T *t) { free_ = new (t) Free{free_}; }
    void release()
    {
        while (chunks_) {
            Chunk *next = chunks_->next;
            std::free(chunks_);
            chunks_ = next;
        }
        free_ = nullptr;
    }

private:
    struct Free {
        Free *next;
    };
    union Slot {
        T value;
        Free free;
    };
    static constexpr int kPerChunk = 256;
    struct Chunk {
        Chunk *next;
        Slot slots[kPerChunk];
    };
    bool grow()
    {
        auto *c = static_cast<Chunk *>(std::malloc(sizeof(Chunk)));
        if (!c)
            return false;
        c->next = chunks_;
        chunks_ = c;
        for (Slot &s : c->slots)
            free_ = new (&s) Free{free_};
        return true;
    }
    Chunk *chunks_ = nullptr;
    Free *free_ = nullptr;
};

/* ---- Builder state ----------------------------------------------------- */

struct Builder {
    ko4drGroupIdT stack[kGroupStackSize]; /* open groups, outermost first */
    int depth = 0;
    ko4drAttrIdT last_attr = {nullptr, nullptr}; /* last attribute created */
    int syntax_errors = 0;
    bool out_of_memory = false;
    Pool<ValueNode> nodes;
    Pool<Head> heads;
    std::string scratch; /* joined names */
};

Builder b;

/* Remembers exhausted memory; returns false for the callers' convenience. */
bool no_memory()
{
    b.out_of_memory = true;
    return false;
}

/* The text of printf-style fmt and its arguments, of any length. */
std::string format_text(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char *fmt, ...)
{
    va_list ap, ap2;
    va_start(ap, fmt);
    va_copy(ap2, ap);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string out;
    if (n >= 0 && (size_t)n < sizeof small) {
        out.assign(small, (size_t)n);
    } else if (n >= 0) {
        out.resize((size_t)n + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize((size_t)n);
    }
    va_end(ap2);
    return out;
}

const char *current_file()
{
    return lexer.file_name ? lexer.file_name : "";
}

/* A group-naming report: fmt is formatted with the current file name, the
 * lexer's line counter and name, and passed to the message handler as an
 * error with code KO4DR_SYNTAX_ERROR. */
void naming_report(const char *fmt, const char *name)
{
    std::string text = format_text(fmt, current_file(), (int)lexer.line, name);
    report(KO4DR_SEVERITY_ERROR, KO4DR_SYNTAX_ERROR, text.c_str());
}

bool type_is_one_of(const char *type, std::initializer_list<std::string_view> types)
{
    for (std::string_view t : types)
        if (t == type)
            return true;
    return false;
}

/* Hands the pending comment to the object just created (set is its
 * comment setter; the object may be null) and empties it. */
template <typename Setter>
bool take_pending_comment(ko4drObjectIdT object, Setter set)
{
    if (lexer.pending.empty())
        return false;
    ko4drErrorT ignored;
    if (object.v2)
        set(object, lexer.pending.c_str(), &ignored);
    lexer.pending.clear();
    lexer.statement_started = false;
    return true;
}

/* Moves the deferred comment into the (empty) pending comment. */
void hand_on_deferred()
{
    if (lexer.deferred.empty())
        return;
    lexer.pending.swap(lexer.deferred);
    lexer.deferred.clear();
}

void set_position(ko4drObjectIdT object, int32_t line, const char *file_name)
{
    ko4drErrorT ignored;
    ko4drObjectSetLineNo(object, line, &ignored);
    ko4drObjectSetFileName(object, file_name, &ignored);
}

/* Returns n to its pool without touching an expression it refers to. */
void release_node(ValueNode *n)
{
    b.nodes.give(n);
}

/* Adds one name from argument n to group g; false when memory ran out. */
bool add_group_name(ko4drGroupIdT g, const char *type, const ValueNode *n)
{
    ko4drErrorT err = KO4DR_NO_ERROR;
    if (n->kind == ValueKind::Integer || n->kind == ValueKind::Float) {
        char name[40];
        if (n->kind == ValueKind::Integer)
            std::snprintf(name, sizeof name, "%d", (int)n->v.i);
        else
            std::snprintf(name, sizeof name, "%.12g", n->v.d);
        ko4drGroupAddName(g, name, &err);
        if (err == KO4DR_OBJECT_NAME_IN_USE) {
            if (!type_is_one_of(type, {"internal_power", "vector", "ccs_timing_base_curve"}))
                naming_report("%s:%d: The group name %s is already being used in this context.",
                              name);
        } else if (err == KO4DR_INVALID_NAME) {
            naming_report("%s:%d: The group name \"%s\" is invalid.", name);
        } else if (err != KO4DR_NO_ERROR) {
            naming_report("%s:%d: Adding group name \"%s\" failed.", name);
        }
        return err != KO4DR_INTERNAL_SYSTEM_ERROR || no_memory();
    }
    /* strings (also joined ones such as A:B) and booleans, as their words */
    const char *name = n->kind == ValueKind::Boolean ? (n->v.i ? "true" : "false") : n->v.s;
    ko4drGroupAddName(g, name, &err);
    if (err == KO4DR_OBJECT_NAME_IN_USE) {
        bool exempt = type_is_one_of(
            type, {"internal_power", "vector", "library", "intrinsic_resistance",
                   "va_compact_ccs_rise", "va_compact_ccs_fall", "va_receiver_capacitance1_fall",
                   "va_receiver_capacitance2_fall", "va_receiver_capacitance1_rise",
                   "va_receiver_capacitance2_rise", "normalized_driver_waveform", "dc_current",
                   "va_rise_constraint", "va_fall_constraint"});
        if (!exempt && dravik_group_type_number(g) != 0)
            naming_report("%s:%d: The group name %s is already being used in this context.",
                          name);
    } else if (err == KO4DR_INVALID_NAME) {
        naming_report("%s:%d: The group name \"%s\" is invalid. It will not be added to the "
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
    b.last_attr = dravik_null_oid;
    b.syntax_errors = 0;
    b.out_of_memory = false;
}

void build_start()
{
    lexer.line = 1;
    b.syntax_errors = 0;
}

void build_finish()
{
    b.nodes.release();
    b.heads.release();
    std::string().swap(b.scratch);
}

int build_syntax_errors()
{
    return b.syntax_errors;
}

bool build_out_of_memory()
{
    return b.out_of_memory;
}

void build_syntax_error(const char *text)
{
    std::string message = format_text("===\nERROR === %s file: %s, line number %d\nERROR ===",
                                      text, current_file(), (int)lexer.line);
    report(KO4DR_SEVERITY_ERROR, KO4DR_SYNTAX_ERROR, message.c_str());
    b.syntax_errors++;
}

/* ---- Values and heads -------------------------------------------------- */

ValueNode *node_string(const char *text)
{
    ValueNode *n = b.nodes.take();
    if (!n)
        return no_memory(), nullptr;
    n->kind = ValueKind::String;
    n->v.s = text;
    return n;
}

ValueNode *node_number(const Number &num)
{
    ValueNode *n = b.nodes.take();
    if (!n)
        return no_memory(), nullptr;
    if (num.is_float) {
        n->kind = ValueKind::Float;
        n->v.d = num.d;
    } else {
        n->kind = ValueKind::Integer;
        n->v.i = num.i;
    }
    return n;
}

ValueNode *node_boolean(int32_t value)
{
    ValueNode *n = b.nodes.take();
    if (!n)
        return no_memory(), nullptr;
    n->kind = ValueKind::Boolean;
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

void free_nodes(ValueNode *first)
{
    while (first) {
        ValueNode *next = first->next;
        if (first->kind == ValueKind::Expr)
            expr_free(first->v.e);
        release_node(first);
        first = next;
    }
}

ValueList list_of(ValueNode *n)
{
    return ValueList{n, n};
}

ValueList list_append(ValueList list, ValueNode *n)
{
    if (list.last)
        list.last->next = n;
    else
        list.first = n;
    list.last = n;
    return list;
}

Head *head_make(const char *name, ValueNode *args)
{
    Head *h = b.heads.take();
    if (!h)
        return no_memory(), nullptr;
    h->name = name;
    h->line = lexer.line;
    h->file_name = lexer.file_name;
    h->args = args;
    return h;
}

void head_free(Head *h)
{
    if (!h)
        return;
    free_nodes(h->args);
    b.heads.give(h);
}

/* ---- Expressions ------------------------------------------------------- */

void expr_free(ko4drExprT *e)
{
    ko4drErrorT ignored;
    if (e)
        ko4drExprDestroy(e, &ignored);
}

ko4drExprT *expr_number(const Number &n)
{
    ko4drErrorT err;
    ko4drExprT *e = ko4drCreateExpr(KO4DR_EXPR_VAL, &err);
    if (!e)
        return no_memory(), nullptr;
    if (n.is_float) {
        e->valuetype = KO4DR_FLOAT32;
        e->value.d = n.d;
    } else {
        e->valuetype = KO4DR_INT32;
        e->value.i = n.i;
    }
    return e;
}

ko4drExprT *expr_ident(const char *text)
{
    ko4drErrorT err;
    ko4drExprT *e = ko4drCreateExpr(KO4DR_EXPR_VAL, &err);
    if (!e)
        return no_memory(), nullptr;
    e->valuetype = KO4DR_STRING;
    e->value.s = text;
    return e;
}

ko4drExprT *expr_binary(ko4drExprTypeT op, ko4drExprT *l, ko4drExprT *r)
{
    ko4drErrorT err;
    ko4drExprT *e = ko4drCreateExpr(op, &err);
    if (!e) {
        expr_free(l);
        expr_free(r);
        return no_memory(), nullptr;
    }
    e->left = l;
    e->right = r;
    return e;
}

ko4drExprT *expr_unary(ko4drExprTypeT op, ko4drExprT *x)
{
    ko4drErrorT err;
    ko4drExprT *e = ko4drCreateExpr(op, &err);
    if (!e) {
        expr_free(x);
        return no_memory(), nullptr;
    }
    e->left = x;
    return e;
}

ValueNode *expr_value(ko4drExprT *e)
{
    ValueNode *n = b.nodes.take();
    if (!n) {
        expr_free(e);
        return no_memory(), nullptr;
    }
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
        n->kind = ValueKind::Float;
        n->v.d = negate ? -number->value.d : number->value.d;
    } else if (number && number->valuetype == KO4DR_INT32) {
        n->kind = ValueKind::Integer;
        /* negated in 64 bits: -(-2147483648) stays at the limit */
        int64_t v = negate ? -(int64_t)number->value.i : number->value.i;
        n->v.i = v > INT32_MAX ? INT32_MAX : (int32_t)v;
    } else if (number && number->valuetype == KO4DR_STRING) {
        n->kind = ValueKind::String;
        n->v.s = number->value.s;
    } else {
        n->kind = ValueKind::Expr;
        n->v.e = e;
        return n;
    }
    expr_free(e);
    return n;
}

/* ---- Objects ----------------------------------------------------------- */

bool group_begin(Head *h)
{
    if (b.depth >= kGroupStackSize) {
        build_syntax_error("nesting too deep");
        return false;
    }
    ko4drErrorT err = KO4DR_NO_ERROR;
    ko4drGroupIdT g = b.depth == 0
                          ? ko4drPICreateGroup(nullptr, h->name, &err)
                          : ko4drGroupCreateGroup(b.stack[b.depth - 1], nullptr, h->name, &err);
    if (!g.v2) /* unnamed creation fails only when memory is exhausted */
        return no_memory();
    if (take_pending_comment(g, ko4drGroupSetComment))
        hand_on_deferred();
    b.stack[b.depth++] = g;
    set_position(g, h->line, h->file_name);
    const char *type = h->name;
    ValueNode *n = h->args;
    h->args = nullptr;
    bool ok = true;
    while (n) {
        ValueNode *next = n->next;
        ok = ok && add_group_name(g, type, n);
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
    assert(b.depth > 0); /* statements live inside groups */
    ko4drErrorT err = KO4DR_NO_ERROR;
    ko4drAttrIdT a = ko4drGroupCreateAttr(b.stack[b.depth - 1], name, KO4DR_SIMPLE, &err);
    if (!a.v2) {
        free_nodes(value);
        return no_memory();
    }
    b.last_attr = a;
    take_pending_comment(a, ko4drAttrSetComment);
    set_position(a, lexer.line, lexer.file_name);
    switch (value->kind) {
    case ValueKind::Boolean: ko4drSimpleAttrSetBooleanValue(a, value->v.i, &err); break;
    case ValueKind::Expr:
        ko4drSimpleAttrSetExprValue(a, value->v.e, &err);
        adopt_expression(value->v.e); /* the store frees the trees it read */
        break;
    case ValueKind::String: ko4drSimpleAttrSetStringValue(a, value->v.s, &err); break;
    case ValueKind::Float: ko4drSimpleAttrSetFloat64Value(a, value->v.d, &err); break;
    case ValueKind::Integer: ko4drSimpleAttrSetInt32Value(a, value->v.i, &err); break;
    }
    release_node(value);
    if (is_var)
        ko4drSimpleAttrSetIsVar(b.last_attr, &err);
    return true;
}

bool complex_attr(Head *h)
{
    assert(b.depth > 0); /* statements live inside groups */
    ko4drErrorT err = KO4DR_NO_ERROR;
    ko4drAttrIdT a = ko4drGroupCreateAttr(b.stack[b.depth - 1], h->name, KO4DR_COMPLEX, &err);
    if (!a.v2) {
        head_free(h);
        return no_memory();
    }
    b.last_attr = a;
    take_pending_comment(a, ko4drAttrSetComment);
    set_position(a, h->line, h->file_name);
    for (ValueNode *n = h->args; n; n = n->next) {
        switch (n->kind) {
        case ValueKind::Boolean: ko4drComplexAttrAddBooleanValue(a, n->v.i, &err); break;
        case ValueKind::String: ko4drComplexAttrAddStringValue(a, n->v.s, &err); break;
        case ValueKind::Float: ko4drComplexAttrAddFloat64Value(a, n->v.d, &err); break;
        case ValueKind::Integer: ko4drComplexAttrAddInt32Value(a, n->v.i, &err); break;
        case ValueKind::Expr: break; /* arguments are never expressions */
        }
    }
    head_free(h);
    return true;
}

bool define_stmt(const char *name, const char *allowed, const char *value_type)
{
    assert(b.depth > 0); /* statements live inside groups */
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
    ko4drDefineIdT d = ko4drGroupCreateDefine(b.stack[b.depth - 1], name, allowed, type, &err);
    if (!d.v2 && err == KO4DR_INTERNAL_SYSTEM_ERROR)
        return no_memory();
    /* a refused declaration (the type is already listed) gets nothing */
    if (d.v2)
        set_position(d, lexer.line, lexer.file_name);
    take_pending_comment(d, ko4drDefineSetComment);
    hand_on_deferred();
    lexer.statement_started = false;
    return true;
}

} // namespace dravik::reader
