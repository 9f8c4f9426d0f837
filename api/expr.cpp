/* Expressions: the constructors, accessors and destruction of expression
 * trees held by attribute values, and their rendering as text. None of
 * these functions is traced or sends messages. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "internal.h"

namespace dravik {

namespace {

/* The highest valid expression type code; 6 to 8 are operators without a
 * text form. */
constexpr int kLastExprType = 8;

/* Callers may store any code as an expression type, also codes outside
 * the enumeration; the library reads and writes the field as a plain
 * integer so that no out-of-range enumeration value is ever loaded. */
int32_t type_code(const ko4drExprT *e)
{
    int32_t code;
    static_assert(sizeof code == sizeof e->type);
    std::memcpy(&code, &e->type, sizeof code);
    return code;
}

/* A zeroed record of the given type from the general allocator, or null
 * after storing KO4DR_INTERNAL_SYSTEM_ERROR. The type is copied bytewise
 * (see type_code). */
ko4drExprT *new_expr(const ko4drExprTypeT *type, ko4drErrorT *err)
{
    auto *e = static_cast<ko4drExprT *>(std::calloc(1, sizeof(ko4drExprT)));
    if (!e) {
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
        return nullptr;
    }
    std::memcpy(&e->type, type, sizeof e->type);
    *err = KO4DR_NO_ERROR;
    return e;
}

ko4drExprT *new_value(ko4drValueTypeT value_type, ko4drErrorT *err)
{
    const ko4drExprTypeT value = KO4DR_EXPR_VAL;
    ko4drExprT *e = new_expr(&value, err);
    if (e)
        e->valuetype = value_type;
    return e;
}

/* The value record e of value type `type` for a typed getter, or null
 * with KO4DR_REFERENCE_ERROR (null e) or KO4DR_INVALID_OBJECTTYPE (not a
 * value of that type) stored. */
const ko4drExprT *value_of_type(const ko4drExprT *e, ko4drValueTypeT type, ko4drErrorT *err)
{
    *err = KO4DR_NO_ERROR;
    if (!e) {
        *err = KO4DR_REFERENCE_ERROR;
        return nullptr;
    }
    if (type_code(e) != KO4DR_EXPR_VAL || e->valuetype != type) {
        *err = KO4DR_INVALID_OBJECTTYPE;
        return nullptr;
    }
    return e;
}

/* ---- Text form ---------------------------------------------------------- */

/* Whether a single node has a text form of its own, given its operands:
 * text, integer and float values do; other values and codes 6 to 8 (and
 * unknown codes inside a tree) do not; an operator needs the operands its
 * format shows. */
bool node_renders(const ko4drExprT *e)
{
    switch (type_code(e)) {
    case KO4DR_EXPR_VAL:
        return (e->valuetype == KO4DR_STRING && e->value.s) || e->valuetype == KO4DR_INT32 ||
               e->valuetype == KO4DR_FLOAT32;
    case KO4DR_EXPR_OP_ADD:
    case KO4DR_EXPR_OP_SUB:
        return e->left != nullptr; /* binary with a right operand, else unary */
    case KO4DR_EXPR_OP_MUL:
    case KO4DR_EXPR_OP_DIV:
        return e->left && e->right;
    case KO4DR_EXPR_OP_PAREN:
        return e->left != nullptr;
    default:
        return false;
    }
}

/* Whether every node of the tree has a text form. An operand without one
 * leaves the whole expression without one, so no half-written text (such
 * as "a + ") is ever produced. Iterative: deep trees use heap, not stack. */
bool tree_renders(const ko4drExprT *root)
{
    std::vector<const ko4drExprT *> pending{root};
    while (!pending.empty()) {
        const ko4drExprT *e = pending.back();
        pending.pop_back();
        if (!node_renders(e))
            return false;
        if (type_code(e) == KO4DR_EXPR_VAL)
            continue;
        pending.push_back(e->left);
        if (e->right && type_code(e) != KO4DR_EXPR_OP_PAREN)
            pending.push_back(e->right);
    }
    return true;
}

/* The text of a float leaf: the shorter of %.15g and %.17g that converts
 * back to the same double, with ".0" appended when it would otherwise
 * read as an integer. Infinities and NaN keep their %g spelling. */
void append_real(std::string &out, double d)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    if (std::strtod(buf, nullptr) != d)
        std::snprintf(buf, sizeof buf, "%.17g", d);
    out += buf;
    if (!std::strpbrk(buf, ".eEin")) /* "in": inf and nan */
        out += ".0";
}

void append_leaf(std::string &out, const ko4drExprT *e)
{
    if (e->valuetype == KO4DR_STRING) {
        out += e->value.s;
    } else if (e->valuetype == KO4DR_INT32) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", (int)e->value.i);
        out += buf;
    } else {
        append_real(out, e->value.d);
    }
}

/* One step of the in-order walk: a node still to render, or a literal
 * piece of text. */
struct Step {
    const ko4drExprT *node;
    const char *piece;
};

/* Renders a tree for which tree_renders holds into out, in one pass
 * without recursion: operands in order, "+"/"-" with blanks around them
 * for two operands and directly before a single one, "(" and ")" around a
 * parenthesised expression. */
void render(std::string &out, const ko4drExprT *root)
{
    std::vector<Step> steps{{root, nullptr}};
    while (!steps.empty()) {
        Step s = steps.back();
        steps.pop_back();
        if (s.piece) {
            out += s.piece;
            continue;
        }
        const ko4drExprT *e = s.node;
        const char *infix = nullptr;
        switch (type_code(e)) {
        case KO4DR_EXPR_VAL:
            append_leaf(out, e);
            continue;
        case KO4DR_EXPR_OP_PAREN:
            steps.push_back({nullptr, ")"});
            steps.push_back({e->left, nullptr});
            out += "(";
            continue;
        case KO4DR_EXPR_OP_ADD: infix = " + "; break;
        case KO4DR_EXPR_OP_SUB: infix = " - "; break;
        case KO4DR_EXPR_OP_MUL: infix = " * "; break;
        default: infix = " / "; break; /* KO4DR_EXPR_OP_DIV */
        }
        if (!e->right) { /* unary plus or minus: "+%s", "-%s" */
            out += infix[1];
            steps.push_back({e->left, nullptr});
            continue;
        }
        steps.push_back({e->right, nullptr});
        steps.push_back({nullptr, infix});
        steps.push_back({e->left, nullptr});
    }
}

/* A copy of text that lives as long as the process: the texts rendered
 * while the store is closed, when nothing can be interned. Each distinct
 * text is kept once. */
const char *keep_forever(const std::string &text)
{
    static std::unordered_set<std::string> kept;
    return kept.insert(text).first->c_str();
}

} // namespace

} // namespace dravik

using namespace dravik;

/* ---- Constructors ------------------------------------------------------ */
/* Each returns a new record owned by the caller (release it with
 * ko4drExprDestroy) and stores KO4DR_NO_ERROR, or returns null with
 * KO4DR_INTERNAL_SYSTEM_ERROR when memory is exhausted. Arguments are not
 * validated: any type code is stored as given. */

extern "C" ko4drExprT *ko4drCreateExpr(ko4drExprTypeT type, ko4drErrorT *err)
{
    return new_expr(&type, error_slot(err));
}

extern "C" ko4drExprT *ko4drCreateBooleanValExpr(ko4drBooleanT value, ko4drErrorT *err)
{
    ko4drExprT *e = new_value(KO4DR_BOOLEAN, error_slot(err));
    if (e)
        e->value.b = value;
    return e;
}

extern "C" ko4drExprT *ko4drCreateIntValExpr(ko4drInt32T value, ko4drErrorT *err)
{
    ko4drExprT *e = new_value(KO4DR_INT32, error_slot(err));
    if (e)
        e->value.i = value;
    return e;
}

extern "C" ko4drExprT *ko4drCreateDoubleValExpr(ko4drFloat64T value, ko4drErrorT *err)
{
    ko4drExprT *e = new_value(KO4DR_FLOAT32, error_slot(err));
    if (e)
        e->value.d = value;
    return e;
}

/* Keeps the caller's pointer: the text is not copied. */
extern "C" ko4drExprT *ko4drCreateStringValExpr(ko4drStringT value, ko4drErrorT *err)
{
    ko4drExprT *e = new_value(KO4DR_STRING, error_slot(err));
    if (e)
        e->value.s = value;
    return e;
}

/* The new record takes ownership of both operands. */
extern "C" ko4drExprT *ko4drCreateBinaryOpExpr(ko4drExprT *left, ko4drExprTypeT op,
                                              ko4drExprT *right, ko4drErrorT *err)
{
    ko4drExprT *e = new_expr(&op, error_slot(err));
    if (e) {
        e->left = left;
        e->right = right;
    }
    return e;
}

/* The new record takes ownership of the operand, its left operand. */
extern "C" ko4drExprT *ko4drCreateUnaryOpExpr(ko4drExprTypeT op, ko4drExprT *operand,
                                             ko4drErrorT *err)
{
    ko4drExprT *e = new_expr(&op, error_slot(err));
    if (e)
        e->left = operand;
    return e;
}

/* Frees expr with its whole subtree (never the texts it points to) and
 * stores KO4DR_NO_ERROR; a null expr is ignored. Uses constant stack space
 * at any depth: each left operand is rotated up until the node has none,
 * then the node is freed and its right operand taken next. A subtree
 * reachable twice is a caller error. */
extern "C" void ko4drExprDestroy(ko4drExprT *expr, ko4drErrorT *err)
{
    ko4drExprT *e = expr;
    while (e) {
        if (ko4drExprT *l = e->left) {
            e->left = l->right;
            l->right = e;
            e = l;
        } else {
            ko4drExprT *r = e->right;
            std::free(e);
            e = r;
        }
    }
    *error_slot(err) = KO4DR_NO_ERROR;
}

/* ---- Accessors --------------------------------------------------------- */
/* Each stores KO4DR_NO_ERROR, or on failure the code named and the result
 * named; a null expression always gives KO4DR_REFERENCE_ERROR. */

/* The expression type; 0 for null. */
extern "C" ko4drExprTypeT ko4drExprGetType(ko4drExprT *expr, ko4drErrorT *err)
{
    err = error_slot(err);
    *err = expr ? KO4DR_NO_ERROR : KO4DR_REFERENCE_ERROR;
    ko4drExprTypeT type = KO4DR_EXPR_VAL;
    if (expr)
        std::memcpy(&type, &expr->type, sizeof type); /* any stored code, see type_code */
    return type;
}

/* The value type of a value record; KO4DR_UNDEFINED_VALUETYPE with
 * KO4DR_INVALID_OBJECTTYPE for an operator, KO4DR_MAX_VALUETYPE for null. */
extern "C" ko4drValueTypeT ko4drValExprGetValueType(ko4drExprT *expr, ko4drErrorT *err)
{
    err = error_slot(err);
    *err = KO4DR_NO_ERROR;
    if (!expr) {
        *err = KO4DR_REFERENCE_ERROR;
        return KO4DR_MAX_VALUETYPE;
    }
    if (type_code(expr) != KO4DR_EXPR_VAL) {
        *err = KO4DR_INVALID_OBJECTTYPE;
        return KO4DR_UNDEFINED_VALUETYPE;
    }
    return expr->valuetype;
}

/* The integer of an integer value; 0 with KO4DR_INVALID_OBJECTTYPE for any
 * other record. */
extern "C" ko4drInt32T ko4drIntValExprGetInt(ko4drExprT *expr, ko4drErrorT *err)
{
    const ko4drExprT *e = value_of_type(expr, KO4DR_INT32, error_slot(err));
    return e ? e->value.i : 0;
}

/* The double of a float value; 0.0 with KO4DR_INVALID_OBJECTTYPE for any
 * other record. */
extern "C" ko4drFloat64T ko4drDoubleValExprGetDouble(ko4drExprT *expr, ko4drErrorT *err)
{
    const ko4drExprT *e = value_of_type(expr, KO4DR_FLOAT32, error_slot(err));
    return e ? e->value.d : 0.0;
}

/* The boolean of a boolean value; false with KO4DR_INVALID_OBJECTTYPE for
 * any other record. */
extern "C" ko4drBooleanT ko4drBooleanValExprGetBoolean(ko4drExprT *expr, ko4drErrorT *err)
{
    const ko4drExprT *e = value_of_type(expr, KO4DR_BOOLEAN, error_slot(err));
    return e ? e->value.b : 0;
}

/* The text of a text value (the caller's pointer); null with
 * KO4DR_INVALID_OBJECTTYPE for any other record. */
extern "C" ko4drStringT ko4drStringValExprGetString(ko4drExprT *expr, ko4drErrorT *err)
{
    const ko4drExprT *e = value_of_type(expr, KO4DR_STRING, error_slot(err));
    return e ? e->value.s : nullptr;
}

/* The left operand of any record that is not a value (null when it has
 * none); null with KO4DR_INVALID_OBJECTTYPE for a value. */
extern "C" ko4drExprT *ko4drOpExprGetLeftExpr(ko4drExprT *expr, ko4drErrorT *err)
{
    err = error_slot(err);
    *err = KO4DR_NO_ERROR;
    if (!expr) {
        *err = KO4DR_REFERENCE_ERROR;
        return nullptr;
    }
    if (type_code(expr) == KO4DR_EXPR_VAL) {
        *err = KO4DR_INVALID_OBJECTTYPE;
        return nullptr;
    }
    return expr->left;
}

/* The right operand of an operator with a right slot (codes 1 to 4 and 8;
 * null when the slot is empty, as for a unary minus); null with
 * KO4DR_INVALID_OBJECTTYPE for any other record. */
extern "C" ko4drExprT *ko4drOpExprGetRightExpr(ko4drExprT *expr, ko4drErrorT *err)
{
    err = error_slot(err);
    *err = KO4DR_NO_ERROR;
    if (!expr) {
        *err = KO4DR_REFERENCE_ERROR;
        return nullptr;
    }
    switch (type_code(expr)) {
    case KO4DR_EXPR_OP_ADD:
    case KO4DR_EXPR_OP_SUB:
    case KO4DR_EXPR_OP_MUL:
    case KO4DR_EXPR_OP_DIV:
    case 8:
        return expr->right;
    default:
        *err = KO4DR_INVALID_OBJECTTYPE;
        return nullptr;
    }
}

/* The text form of expr, of any length: text values as they are, integers
 * with "%d", floats as the shortest text that reads back as the same
 * double and keeps a '.' or an exponent, "a + b" / "a - b" / "a * b" /
 * "a / b", unary "+a" / "-a", "(a)" for a parenthesised expression; no
 * other parentheses are added. An expression with a part that has no text
 * form (a boolean value, codes 6 to 8) gives the empty text. The result is
 * interned (valid until ko4drPIQuit); while the store is closed it is kept
 * for the life of the process instead. Fails with KO4DR_REFERENCE_ERROR for
 * null and KO4DR_INVALID_OBJECTTYPE for a type outside 0 to 8, returning the
 * empty text. */
extern "C" ko4drStringT ko4drExprToString(ko4drExprT *expr, ko4drErrorT *err)
{
    err = error_slot(err);
    *err = KO4DR_NO_ERROR;
    if (!expr) {
        *err = KO4DR_REFERENCE_ERROR;
        return "";
    }
    if (type_code(expr) < 0 || type_code(expr) > kLastExprType) {
        *err = KO4DR_INVALID_OBJECTTYPE;
        return "";
    }
    if (!tree_renders(expr))
        return "";
    static std::string text; /* reused: no allocation once it has grown */
    text.clear();
    render(text, expr);
    if (!store_open())
        return keep_forever(text);
    const char *copy = intern_len(text.data(), text.size());
    if (!copy) {
        *err = KO4DR_INTERNAL_SYSTEM_ERROR;
        return "";
    }
    return copy;
}
