// Expressions: constructors, accessors and their failures, destruction of
// deep trees, and the text form of every node type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ko4dr_dravik.h"
#include "messages.h"

namespace {

// Fixture with short builders for expression trees, each storing its result in the inherited err.
// Operators are plain int codes so that tests can also build nodes with codes outside the
// enumeration. A tree is released once through its root, by text or by ko4drExprDestroy, so a node
// must not be given to two parents.
class Expr : public dravik_test::StoreTest {
protected:
    ko4drExprT *str(const char *s) { return ko4drCreateStringValExpr(s, &err); }
    ko4drExprT *num(int i) { return ko4drCreateIntValExpr(i, &err); }
    ko4drExprT *real(double d) { return ko4drCreateDoubleValExpr(d, &err); }
    ko4drExprT *bin(ko4drExprT *l, int op, ko4drExprT *r)
    {
        return ko4drCreateBinaryOpExpr(l, (ko4drExprTypeT)op, r, &err);
    }
    ko4drExprT *un(int op, ko4drExprT *e)
    {
        return ko4drCreateUnaryOpExpr((ko4drExprTypeT)op, e, &err);
    }
    /* The text form of e, then e destroyed; err keeps the code that
     * ko4drExprToString stored. */
    std::string text(ko4drExprT *e)
    {
        // An unrelated code is stored first, so a later check for KO4DR_NO_ERROR proves that
        // ko4drExprToString wrote err.
        err = KO4DR_SYNTAX_ERROR;
        const char *t = ko4drExprToString(e, &err);
        EXPECT_NE(t, nullptr);
        // Copied before the tree is destroyed. A null result becomes a visible text, since
        // building a string from a null pointer is undefined.
        std::string s = t ? t : "(null)";
        ko4drErrorT destroyed;
        ko4drExprDestroy(e, &destroyed);
        EXPECT_EQ(destroyed, KO4DR_NO_ERROR);
        return s;
    }
};

TEST_F(Expr, TextForms)
{
    // Names for the operator codes, which the other tests mostly pass as the bare numbers 1 to 5.
    enum { ADD = 1, SUB, MUL, DIV, PAREN };
    struct {
        ko4drExprT *e;
        const char *text;
    } cases[] = {
        {str("vdd"), "vdd"},
        {num(5), "5"},
        {num(-7), "-7"},
        {un(SUB, str("x")), "-x"},
        {un(ADD, str("x")), "+x"},
        {un(SUB, num(2)), "-2"},
        {bin(str("a"), ADD, str("b")), "a + b"},
        {bin(str("a"), SUB, num(1)), "a - 1"},
        {bin(str("a"), DIV, real(2.5)), "a / 2.5"},
        // no parentheses are added: the tree for a * (b + c) without a
        // parenthesis node renders as a * b + c
        {bin(str("a"), MUL, bin(str("b"), ADD, str("c"))), "a * b + c"},
        {bin(str("a"), MUL, un(PAREN, bin(str("b"), ADD, str("c")))), "a * (b + c)"},
        {un(PAREN, num(5)), "(5)"},
        {un(PAREN, un(PAREN, str("z"))), "((z))"},
        {bin(bin(str("x"), SUB, str("y")), SUB, str("z")), "x - y - z"},
        {bin(un(SUB, str("x")), MUL, str("y")), "-x * y"},
        {bin(str("vdd"), MUL, real(0.9)), "vdd * 0.9"},
        {str(""), ""},
    };
    // The trees are built when the table is initialised, and text prints and destroys them, so a
    // row can be used just once.
    for (auto c : cases) {
        EXPECT_EQ(text(c.e), c.text);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << c.text;
    }
}

TEST_F(Expr, FloatLeavesStayFloatsAndRoundTrip)
{
    const double values[] = {3.0, -3.0, 0.0, 2.5, 0.1, 1.0 / 3.0, 1e20, 1e-7, 123456789.0,
                             5e-324, 1.7976931348623157e308, 0.30000000000000004};
    for (double d : values) {
        std::string t = text(real(d));
        // Without a point or an exponent 3.0 would print as 3 and look like an integer, losing the
        // kind of the leaf.
        EXPECT_TRUE(t.find_first_of(".eE") != std::string::npos) << t;
        // Exact equality is intended: 5e-324 is the smallest positive double, and
        // 0.30000000000000004 needs 17 significant digits to stay distinct from 0.3.
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), d) << t;
    }
    EXPECT_EQ(text(real(3.0)), "3.0");
    EXPECT_EQ(text(real(0.1)), "0.1"); // the shorter form when it suffices
    EXPECT_EQ(text(real(1e20)), "1e+20");
    // Tested apart from the table, because inf has neither a point nor an e and would fail the
    // check in the loop.
    EXPECT_EQ(text(real(std::numeric_limits<double>::infinity())), "inf");
}

TEST_F(Expr, PartsWithoutTextFormLeaveTheWholeEmpty)
{
    // One node without a text form empties the complete result, so no partial text such as "a + "
    // comes back. This does not count as an error.
    ko4drExprT *no_text[] = {
        ko4drCreateBooleanValExpr(1, &err),
        bin(str("a"), 1, ko4drCreateBooleanValExpr(0, &err)),
        un(2, ko4drCreateBooleanValExpr(0, &err)),
        un(5, bin(str("a"), 3, ko4drCreateExpr((ko4drExprTypeT)6, &err))),
        un(6, str("a")),
        bin(str("a"), 8, str("b")),
        ko4drCreateExpr(KO4DR_EXPR_OP_MUL, &err), // operands missing
        un(KO4DR_EXPR_OP_DIV, str("a")),          // a division needs two
        ko4drCreateExpr(KO4DR_EXPR_OP_PAREN, &err),
        str(nullptr),
        bin(str("a"), 1, un(12, str("b"))), // an invalid code inside a tree
    };
    for (ko4drExprT *e : no_text) {
        EXPECT_EQ(text(e), "");
        EXPECT_EQ(err, KO4DR_NO_ERROR);
    }
}

TEST_F(Expr, ToStringFailures)
{
    // Here the invalid codes 9 and -1 stand at the root, which gives KO4DR_INVALID_OBJECTTYPE. The
    // invalid 12 below a valid root in the previous test gave an empty text without an error.
    ko4drExprT *bad = ko4drCreateExpr((ko4drExprTypeT)9, &err);
    EXPECT_EQ(text(bad), "");
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    ko4drExprT *negative = ko4drCreateExpr((ko4drExprTypeT)-1, &err);
    EXPECT_EQ(text(negative), "");
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    // A null tree yields an empty string, not a null pointer; err is what tells it from a tree
    // without a text form.
    EXPECT_STREQ(ko4drExprToString(nullptr, &err), "");
    EXPECT_EQ(err, KO4DR_REFERENCE_ERROR);
    ko4drExprDestroy(nullptr, &err); // harmless
    EXPECT_EQ(err, KO4DR_NO_ERROR);
}

TEST_F(Expr, ResultIsInternedAndOutlivesLaterCalls)
{
    ko4drExprT *e = bin(str("a"), 1, num(2));
    const char *first = ko4drExprToString(e, &err);
    ko4drExprT *other = bin(str("zzz"), 3, num(9));
    ko4drExprToString(other, &err);
    EXPECT_STREQ(first, "a + 2");
    // EXPECT_EQ on char pointers compares addresses, so this demands the same storage and not just
    // equal text.
    EXPECT_EQ(ko4drExprToString(e, &err), first); // the same interned copy

    // with the store closed nothing can be interned: the text still stays
    ko4drPIQuit(&err);
    const char *closed = ko4drExprToString(e, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drExprToString(other, &err);
    EXPECT_STREQ(closed, "a + 2");
    ko4drExprDestroy(e, &err);
    ko4drExprDestroy(other, &err);
    ko4drPIInit(&err);
}

TEST_F(Expr, LongAndDeepExpressions)
{
    // far past ten thousand characters
    std::vector<std::string> names; // texts are referenced, not copied
    // The capacity covers the 2999 names pushed. Growing the vector would move the strings, and
    // short ones commonly hold their characters inside the object, so pointers already stored in
    // the tree would dangle.
    names.reserve(3000);
    ko4drExprT *sum = str("x0");
    std::string expected = "x0";
    for (int i = 1; i < 3000; i++) {
        names.push_back("x" + std::to_string(i));
        sum = bin(sum, 1, str(names.back().c_str()));
        expected += " + " + names.back();
    }
    EXPECT_EQ(text(sum), expected);

    // chains deep enough to overflow the stack of a recursive walk
    const int depth = 200000;
    ko4drExprT *minus = num(1);
    ko4drExprT *parens = num(1);
    ko4drExprT *right = num(1);
    for (int i = 0; i < depth; i++) {
        // Minus and parentheses nest through the left operand, the division through the right one,
        // so printing and destruction must cope with depth on both sides.
        minus = un(2, minus);
        parens = un(5, parens);
        right = bin(num(0), 4, right);
    }
    std::string m = text(minus);
    EXPECT_EQ(m.size(), (size_t)depth + 1);
    EXPECT_EQ(m.substr(m.size() - 3), "--1");
    std::string p = text(parens);
    EXPECT_EQ(p.size(), (size_t)2 * depth + 1);
    // The opening parentheses fill indexes 0 to 199999 and the digit is at 200000, so three
    // characters from 199999 show the innermost pair.
    EXPECT_EQ(p.substr(depth - 1, 3), "(1)");
    // Each level adds the four characters of "0 / " and the innermost 1 adds one more, which makes
    // 800001.
    EXPECT_EQ(text(right).size(), (size_t)depth * 4 + 1);
}

TEST_F(Expr, AccessorsAndTheirFailures)
{
    ko4drExprT *i = num(42), *d = real(1.5), *b = ko4drCreateBooleanValExpr(1, &err),
               *s = str("txt");
    ko4drExprT *neg = un(2, str("x"));
    ko4drExprT *paren = un(5, str("y"));
    ko4drExprT *mul = bin(num(1), 3, num(2));

    err = KO4DR_SYNTAX_ERROR;
    EXPECT_EQ(ko4drIntValExprGetInt(i, &err), 42);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drDoubleValExprGetDouble(d, &err), 1.5);
    EXPECT_EQ(ko4drBooleanValExprGetBoolean(b, &err), 1);
    EXPECT_STREQ(ko4drStringValExprGetString(s, &err), "txt");
    EXPECT_EQ(err, KO4DR_NO_ERROR);

    // a typed getter on any other record
    for (ko4drExprT *other : {d, b, s, mul}) {
        EXPECT_EQ(ko4drIntValExprGetInt(other, &err), 0);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    }
    for (ko4drExprT *other : {i, b, s, neg}) {
        EXPECT_EQ(ko4drDoubleValExprGetDouble(other, &err), 0.0);
        EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    }
    EXPECT_EQ(ko4drBooleanValExprGetBoolean(i, &err), 0);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_EQ(ko4drStringValExprGetString(neg, &err), nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);

    EXPECT_EQ(ko4drValExprGetValueType(i, &err), KO4DR_INT32);
    EXPECT_EQ(ko4drValExprGetValueType(d, &err), KO4DR_FLOAT32);
    EXPECT_EQ(ko4drValExprGetValueType(b, &err), KO4DR_BOOLEAN);
    EXPECT_EQ(ko4drValExprGetValueType(s, &err), KO4DR_STRING);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drValExprGetValueType(mul, &err), KO4DR_UNDEFINED_VALUETYPE);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);

    EXPECT_EQ(ko4drExprGetType(paren, &err), KO4DR_EXPR_OP_PAREN);
    EXPECT_EQ(ko4drOpExprGetLeftExpr(mul, &err), mul->left);
    EXPECT_EQ(ko4drOpExprGetRightExpr(mul, &err), mul->right);
    EXPECT_EQ(ko4drOpExprGetLeftExpr(paren, &err), paren->left);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // Minus can also be binary, so its right operand may be asked for, and an unused slot is a
    // null without an error. A parenthesis node has no such operand, and asking for it is refused.
    EXPECT_EQ(ko4drOpExprGetRightExpr(neg, &err), nullptr); // an empty right slot
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drOpExprGetRightExpr(paren, &err), nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_EQ(ko4drOpExprGetLeftExpr(s, &err), nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    EXPECT_EQ(ko4drOpExprGetRightExpr(s, &err), nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);

    // The left accessor accepts even the invalid code 9, since it refuses value nodes and not
    // unknown operators. The right accessor is stricter: it accepts code 8 but refuses code 6, as
    // it does a parenthesis.
    ko4drExprT *code6 = un(6, str("q")), *code8 = bin(num(1), 8, num(2));
    ko4drExprT *code9 = un(9, str("r"));
    EXPECT_EQ(ko4drOpExprGetLeftExpr(code9, &err), code9->left); // any non-value record
    EXPECT_EQ(ko4drOpExprGetRightExpr(code8, &err), code8->right);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drOpExprGetRightExpr(code6, &err), nullptr);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);

    // Destroying the roots releases their operands too; the accessors returned pointers into these
    // trees, not copies.
    for (ko4drExprT *e : {i, d, b, s, neg, paren, mul, code6, code8, code9})
        ko4drExprDestroy(e, &err);
}

TEST_F(Expr, NullExpressionIsAReferenceError)
{
    struct {
        const char *fn;
        // Compares with the failure value of the getter. For the value type that is
        // KO4DR_MAX_VALUETYPE, not the KO4DR_UNDEFINED_VALUETYPE returned for a node of the wrong
        // kind.
        std::function<bool()> gives_null_result;
    } calls[] = {
        {"GetType", [&] { return ko4drExprGetType(nullptr, &err) == 0; }},
        {"GetValueType",
         [&] { return ko4drValExprGetValueType(nullptr, &err) == KO4DR_MAX_VALUETYPE; }},
        {"GetInt", [&] { return ko4drIntValExprGetInt(nullptr, &err) == 0; }},
        {"GetDouble", [&] { return ko4drDoubleValExprGetDouble(nullptr, &err) == 0.0; }},
        {"GetBoolean", [&] { return ko4drBooleanValExprGetBoolean(nullptr, &err) == 0; }},
        {"GetString", [&] { return ko4drStringValExprGetString(nullptr, &err) == nullptr; }},
        {"GetLeft", [&] { return ko4drOpExprGetLeftExpr(nullptr, &err) == nullptr; }},
        {"GetRight", [&] { return ko4drOpExprGetRightExpr(nullptr, &err) == nullptr; }},
    };
    for (auto &c : calls) {
        // Reset so that the error of the previous round cannot satisfy the check.
        err = KO4DR_NO_ERROR;
        EXPECT_TRUE(c.gives_null_result()) << c.fn;
        EXPECT_EQ(err, KO4DR_REFERENCE_ERROR) << c.fn;
    }
}

TEST_F(Expr, ConstructorsStoreWhatTheyAreGiven)
{
    // not validated; 7 is the largest code the C++ view of the enumeration
    // can return without leaving its range
    ko4drExprT *e = ko4drCreateExpr((ko4drExprTypeT)7, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ((int)ko4drExprGetType(e, &err), 7);
    EXPECT_EQ(e->left, nullptr);
    EXPECT_EQ(e->right, nullptr);
    ko4drExprDestroy(e, &err);

    char buffer[] = "abc"; // the text is referenced, not copied
    ko4drExprT *s = ko4drCreateStringValExpr(buffer, &err);
    buffer[0] = 'x';
    EXPECT_STREQ(ko4drStringValExprGetString(s, &err), "xbc");
    // text also destroys the node. buffer is a local array, so the destruction must not try to
    // free the text.
    EXPECT_EQ(text(s), "xbc");
}

TEST_F(Expr, AttributesReferenceExpressionsWithoutOwningThem)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    ko4drAttrIdT a = ko4drGroupCreateAttr(lib, "v", KO4DR_SIMPLE, &err);
    ko4drExprT *e = bin(str("vdd"), 3, real(0.5));
    ko4drSimpleAttrSetExprValue(a, e, &err);
    ko4drObjectDelete(a, &err); // frees the value entry, not the tree
    // The tree must still be intact after the attribute is gone. text then destroys it, which
    // would be a second release if the deletion had already freed it.
    EXPECT_EQ(text(e), "vdd * 0.5");
}

} // namespace
