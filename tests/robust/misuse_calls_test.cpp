// Interface misuse, the other arguments: bad iterators (null, freed,
// foreign, of another kind, kept across ko4drPIQuit), null texts and null
// output pointers, out-of-range codes and severities, a null handler, the
// calls that may come twice in a row, bad expression records and bad table
// records. Each must give its documented outcome and touch no freed
// storage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "misuse_support.h"

namespace {

using namespace dravik_robust_misuse;

/* ---- Iterators ----------------------------------------------------------- */

/* A null, freed, foreign or closed-store iterator behaves as an exhausted
 * one (the null result, KO4DR_NO_ERROR); a live iterator of another kind
 * is refused with KO4DR_INVALID_OBJECTTYPE. ko4drIterQuit ignores all the
 * bad ones, also the same iterator twice in a row, and the counters stay
 * balanced (ko4drPIQuit warns of nothing). */
TEST_F(Misuse, BadIteratorsBehaveAsExhaustedOrAreRefused)
{
    World w = build_world(dir_.path(), foreign_);
    ko4drErrorT e;
    ko4drPISetDebugMode(&e);
    dravik_iterator *names = ko4drGroupGetNames(w.cell, &e);  /* of another kind for most */
    dravik_iterator *groups = ko4drGroupGetGroups(w.lib, &e); /* for the name and value calls */
    dravik_iterator *freed = ko4drGroupGetGroups(w.lib, &e);
    ko4drIterQuit(freed, &e);
    ko4drIterQuit(freed, &e); /* twice in a row: ignored */
    EXPECT_EQ(e, NOE);
    dravik_iterator *foreign = static_cast<dravik_iterator *>(foreign_);

    struct Next {
        const char *fn;
        std::function<bool(dravik_iterator *, ko4drErrorT *)> call; /* true: null result */
        dravik_iterator *other_kind;
    };
    const Next nexts[] = {
        {"ko4drIterNextGroup", [](dravik_iterator *i, ko4drErrorT *x) { return is_null(ko4drIterNextGroup(i, x)); },
         names},
        {"ko4drIterNextAttr", [](dravik_iterator *i, ko4drErrorT *x) { return is_null(ko4drIterNextAttr(i, x)); },
         names},
        {"ko4drIterNextDefine",
         [](dravik_iterator *i, ko4drErrorT *x) { return is_null(ko4drIterNextDefine(i, x)); }, names},
        {"ko4drIterNextName", [](dravik_iterator *i, ko4drErrorT *x) { return ko4drIterNextName(i, x) == nullptr; },
         groups},
        {"ko4drIterNextComplexValue",
         [](dravik_iterator *i, ko4drErrorT *x) {
             ko4drValueTypeT type = KO4DR_EXPR;
             ko4drInt32T n = 5;
             ko4drFloat64T d = 5;
             ko4drStringT s = "x";
             ko4drBooleanT b = 1;
             ko4drExprT *ex = reinterpret_cast<ko4drExprT *>(&n);
             ko4drIterNextComplexValue(i, &type, &n, &d, &s, &b, &ex, x);
             bool cleared = n == 0 && d == 0.0 && !s && b == 0 && !ex;
             /* exhausted: the type says so; refused: the type is left */
             return cleared && (*x == KO4DR_NO_ERROR ? type == KO4DR_UNDEFINED_VALUETYPE
                                                     : type == KO4DR_EXPR);
         },
         groups},
    };
    for (const Next &n : nexts) {
        SCOPED_TRACE(n.fn);
        for (dravik_iterator *it : {(dravik_iterator *)nullptr, freed, foreign}) {
            SCOPED_TRACE(it == nullptr ? "null" : it == freed ? "freed" : "foreign");
            ko4drErrorT x = kUntouched;
            EXPECT_TRUE(n.call(it, &x));
            EXPECT_EQ(x, NOE);
        }
        ko4drErrorT x = kUntouched;
        EXPECT_TRUE(n.call(n.other_kind, &x));
        EXPECT_EQ(x, IOT);
    }
    /* iterators kept across ko4drPIQuit are exhausted, and can still be quit */
    dravik_iterator *kept = ko4drGroupGetAttrs(w.cell, &e);
    ko4drIterQuit(names, &e);
    ko4drIterQuit(groups, &e);
    ko4drPIQuit(&e);
    std::vector<Report> warned = capture().said.reports;
    EXPECT_EQ(warned.size(), 7u) << "the refusals in debug mode, and the unbalanced GetAttrs";
    ko4drErrorT x = kUntouched;
    EXPECT_TRUE(is_null(ko4drIterNextAttr(kept, &x)));
    EXPECT_EQ(x, NOE);
    ko4drIterQuit(kept, &x);
    ko4drIterQuit(kept, &x);
    EXPECT_EQ(x, NOE);
    ko4drIterQuit(foreign, &x);
    ko4drIterQuit(nullptr, &x);
    EXPECT_EQ(x, NOE);
    /* the counters are balanced again: the next close warns of nothing */
    open_store();
    capture().said = Said{};
    ko4drPIQuit(&e);
    EXPECT_EQ(capture().said.reports.size(), 0u) << describe(capture().said, kOther);
}

/* An iterator over the values of an attribute that is then deleted, or
 * over the names of a deleted group, must end: its cursor is a freed
 * record, which must not be read (its slot may by now hold a newer
 * object's value or name). */
TEST_F(Misuse, IteratorsOverADeletedObjectEnd)
{
    World w = build_world(dir_.path(), foreign_);
    ko4drErrorT e;
    ko4drAttrIdT doomed = ko4drGroupCreateAttr(w.cell, "doomed", KO4DR_COMPLEX, &e);
    ko4drComplexAttrAddStringValue(doomed, "old1", &e);
    ko4drComplexAttrAddStringValue(doomed, "old2", &e);
    dravik_iterator *values = ko4drComplexAttrGetValues(doomed, &e);
    ko4drGroupIdT gone = ko4drGroupCreateGroup(w.cell, "OLD", "pin", &e);
    dravik_iterator *names = ko4drGroupGetNames(gone, &e);
    ko4drObjectDelete(doomed, &e);
    ko4drObjectDelete(gone, &e);
    /* newer objects that take the freed slots */
    ko4drAttrIdT newer = ko4drGroupCreateAttr(w.cell, "newer", KO4DR_COMPLEX, &e);
    ko4drComplexAttrAddStringValue(newer, "new1", &e);
    ko4drComplexAttrAddStringValue(newer, "new2", &e);
    ko4drGroupCreateGroup(w.cell, "NEW", "pin", &e);
    for (int i = 0; i < 3; i++) {
        ko4drValueTypeT type;
        ko4drStringT text = nullptr;
        ko4drIterNextComplexValue(values, &type, nullptr, nullptr, &text, nullptr, nullptr, &e);
        EXPECT_EQ(type, KO4DR_UNDEFINED_VALUETYPE) << (text ? text : "");
        ko4drStringT name = ko4drIterNextName(names, &e);
        EXPECT_EQ(name, nullptr) << name;
    }
    ko4drIterQuit(values, &e);
    ko4drIterQuit(names, &e);
}

/* Names removed while their iterator walks: removing the name just handed
 * out lets the walk go on; removing the one under the cursor ends it
 * (that entry is freed; a name added later may take its place, and the
 * walk then goes on there, never in a freed entry). An iterator kept across ko4drPIQuit and a new
 * ko4drPIInit ends too: its records belonged to the old store. */
TEST_F(Misuse, NameIteratorsSurviveRemovalsAndNewStores)
{
    World w = build_world(dir_.path(), foreign_);
    ko4drErrorT e;
    ko4drGroupIdT g = ko4drGroupCreateGroup(w.cell, "N1", "pin", &e);
    ko4drGroupAddName(g, "N2", &e);
    ko4drGroupAddName(g, "N3", &e);
    ko4drGroupAddName(g, "N4", &e);

    dravik_iterator *names = ko4drGroupGetNames(g, &e);
    ko4drStringT first = ko4drIterNextName(names, &e);
    ASSERT_STREQ(first, "N1");
    ko4drGroupDeleteName(g, "N1", &e); /* the one just handed out */
    ko4drStringT second = ko4drIterNextName(names, &e);
    ASSERT_STREQ(second, "N2");
    ko4drGroupDeleteName(g, "N3", &e); /* the one under the cursor */
    EXPECT_EQ(ko4drIterNextName(names, &e), nullptr);
    EXPECT_EQ(e, KO4DR_NO_ERROR);
    ko4drIterQuit(names, &e);

    dravik_iterator *kept = ko4drGroupGetNames(g, &e);
    ko4drPIQuit(&e);
    ko4drPIInit(&e);
    ko4drGroupIdT lib = ko4drPICreateGroup("fresh", "library", &e);
    ko4drGroupAddName(ko4drGroupCreateGroup(lib, "P", "cell", &e), "Q", &e);
    EXPECT_EQ(ko4drIterNextName(kept, &e), nullptr);
    ko4drIterQuit(kept, &e);
}

/* ko4drIterQuit twice on one iterator: the second call must not free the
 * iterator that a later listing got in the same slot. */
TEST_F(Misuse, SecondIterQuitLeavesANewerIteratorAlone)
{
    World w = build_world(dir_.path(), foreign_);
    ko4drErrorT e;
    dravik_iterator *first = ko4drGroupGetGroups(w.lib, &e);
    ko4drIterQuit(first, &e);
    dravik_iterator *attrs = ko4drGroupGetAttrs(w.cell, &e);
    ko4drIterQuit(first, &e); /* the caller's mistake */
    EXPECT_FALSE(is_null(ko4drIterNextAttr(attrs, &e))) << "the newer iterator's walk was ended";
    ko4drIterQuit(attrs, &e);
}

/* ---- Null texts, null outputs ------------------------------------------------ */

/* Null texts where a text is expected: each documented outcome, and the
 * tree holding what they made can still be written, read back and
 * checked. */
TEST_F(Misuse, NullTextsGiveTheirDocumentedOutcome)
{
    World w = build_world(dir_.path(), foreign_);
    struct Case {
        const char *what;
        std::function<void(ko4drErrorT *)> call;
        ko4drErrorT want;
    };
    const Case cases[] = {
        {"ko4drPICreateGroup(null name)", [](ko4drErrorT *e) { ko4drPICreateGroup(nullptr, "library", e); }, NOE},
        {"ko4drGroupCreateGroup(null name)",
         [&w](ko4drErrorT *e) { ko4drGroupCreateGroup(w.cell, nullptr, "pin", e); }, NOE},
        {"ko4drGroupCreateGroup(null type)",
         [&w](ko4drErrorT *e) { ko4drGroupCreateGroup(w.cell, "B", nullptr, e); }, KO4DR_INVALID_VALUE},
        {"ko4drGroupAddName(null)", [&w](ko4drErrorT *e) { ko4drGroupAddName(w.cell, nullptr, e); },
         KO4DR_INVALID_NAME},
        {"ko4drGroupDeleteName(null)", [&w](ko4drErrorT *e) { ko4drGroupDeleteName(w.cell, nullptr, e); },
         KO4DR_INVALID_NAME},
        {"ko4drPIFindGroupByName(null name)",
         [](ko4drErrorT *e) { ko4drPIFindGroupByName(nullptr, "library", e); }, KO4DR_INVALID_NAME},
        {"ko4drPIFindGroupByName(null type)", [](ko4drErrorT *e) { ko4drPIFindGroupByName("lib", nullptr, e); },
         KO4DR_OBJECT_NOT_FOUND},
        {"ko4drGroupFindGroupByName(null type)",
         [&w](ko4drErrorT *e) { ko4drGroupFindGroupByName(w.lib, "C", nullptr, e); }, KO4DR_OBJECT_NOT_FOUND},
        {"ko4drGroupSetComment(null)", [&w](ko4drErrorT *e) { ko4drGroupSetComment(w.cell, nullptr, e); },
         kUntouched},
        {"ko4drGroupCreateAttr(null name)",
         [&w](ko4drErrorT *e) { ko4drGroupCreateAttr(w.cell, nullptr, KO4DR_SIMPLE, e); }, KO4DR_INVALID_NAME},
        {"ko4drGroupCreateAttr(attribute type 7)",
         [&w](ko4drErrorT *e) { ko4drGroupCreateAttr(w.cell, "t7", (ko4drAttrTypeT)7, e); },
         KO4DR_INVALID_ATTRTYPE},
        {"ko4drGroupFindAttrByName(null)", [&w](ko4drErrorT *e) { ko4drGroupFindAttrByName(w.cell, nullptr, e); },
         KO4DR_INVALID_NAME},
        {"ko4drAttrSetComment(null)", [&w](ko4drErrorT *e) { ko4drAttrSetComment(w.simple, nullptr, e); },
         kUntouched},
        {"ko4drSimpleAttrSetStringValue(null)",
         [&w](ko4drErrorT *e) { ko4drSimpleAttrSetStringValue(w.simple, nullptr, e); }, NOE},
        {"ko4drComplexAttrAddStringValue(null)",
         [&w](ko4drErrorT *e) { ko4drComplexAttrAddStringValue(w.complex, nullptr, e); }, NOE},
        {"ko4drComplexAttrAddExprValue(null)",
         [&w](ko4drErrorT *e) { ko4drComplexAttrAddExprValue(w.complex, nullptr, e); }, NOE},
        {"ko4drSimpleAttrSetExprValue(null) on a new attribute",
         [&w](ko4drErrorT *e) {
             ko4drErrorT x;
             ko4drSimpleAttrSetExprValue(ko4drGroupCreateAttr(w.cell, "nullexpr", KO4DR_SIMPLE, &x), nullptr, e);
         },
         NOE},
        {"ko4drGroupCreateDefine(null name)",
         [&w](ko4drErrorT *e) { ko4drGroupCreateDefine(w.lib, nullptr, "cell", KO4DR_INT32, e); },
         KO4DR_INVALID_NAME},
        {"ko4drGroupCreateDefine(null allowed group)",
         [&w](ko4drErrorT *e) { ko4drGroupCreateDefine(w.lib, "nd", nullptr, KO4DR_INT32, e); }, NOE},
        {"ko4drGroupFindDefineByName(null)",
         [&w](ko4drErrorT *e) { ko4drGroupFindDefineByName(w.lib, nullptr, e); }, KO4DR_INVALID_NAME},
        {"ko4drPIFindDefineByName(null)", [](ko4drErrorT *e) { ko4drPIFindDefineByName(nullptr, e); },
         KO4DR_INVALID_NAME},
        {"ko4drDefineSetComment(null)", [&w](ko4drErrorT *e) { ko4drDefineSetComment(w.define, nullptr, e); },
         kUntouched},
        {"ko4drObjectSetFileName(null)", [&w](ko4drErrorT *e) { ko4drObjectSetFileName(w.cell, nullptr, e); },
         NOE},
        {"ko4drReadDravikFile(null)", [](ko4drErrorT *e) { ko4drReadDravikFile(nullptr, e); },
         KO4DR_INVALID_NAME},
        {"ko4drWriteDravikFile(null file)",
         [&w](ko4drErrorT *e) { ko4drWriteDravikFile(nullptr, w.lib, nullptr, e); }, KO4DR_INVALID_NAME},
        {"ko4drWriteDravikFile(into a missing directory)",
         [&w](ko4drErrorT *e) { ko4drWriteDravikFile((w.scratch + "/no/such/dir.lib").c_str(), w.lib, nullptr, e); },
         KO4DR_INVALID_NAME},
        {"ko4drWriteDravikFile(/dev/full)",
         [&w](ko4drErrorT *e) { ko4drWriteDravikFile("/dev/full", w.lib, nullptr, e); }, ISE},
        {"ko4drPISetTraceMode(into a missing directory)",
         [&w](ko4drErrorT *e) { ko4drPISetTraceMode((w.scratch + "/no/such/t").c_str(), e); },
         KO4DR_TRACE_FILES_CANNOT_BE_OPENED},
    };
    for (const Case &c : cases) {
        ko4drErrorT e = kUntouched;
        c.call(&e);
        EXPECT_EQ(e, c.want) << c.what;
    }
    ko4drErrorT e;
    EXPECT_FALSE(ko4drPIGetTraceMode(&e)) << "a failed ko4drPISetTraceMode leaves tracing off";
    EXPECT_EQ(ko4drObjectGetFileName(w.cell, &e), nullptr);
    EXPECT_EQ(ko4drGroupGetComment(w.cell, &e), nullptr);
    const char *s = ko4drSimpleAttrGetStringValue(w.simple, &e);
    EXPECT_EQ(e, NOE);
    EXPECT_STREQ(s, "");
    /* a null expression value, an unnamed group and a define for no group
     * type are written, read back, checked and extracted like the rest */
    const std::string path = dir_.file("nulls.lib");
    ko4drWriteDravikFile(path.c_str(), w.lib, nullptr, &e);
    EXPECT_EQ(e, NOE);
    EXPECT_EQ(ko4drCheckDravikLibrary(w.lib, &e), SYN);
    ko4drPIQuit(&e);
    ASSERT_TRUE(write_file(dir_.file("next.lib"), next_library_text()));
    CycleResult r = run_cycle(path.c_str(), dir_.file("written.lib"), dir_.file("next.lib"));
    EXPECT_EQ(r.read, NOE) << describe(r.said, kRead) << read_file(path);
    expect_sound_cycle(r);
    start_capture();
}

/* Null output pointers of the functions with several outputs. */
TEST_F(Misuse, NullOutputPointersAreSkipped)
{
    World w = build_world(dir_.path(), foreign_);
    ko4drErrorT e = kUntouched;
    ko4drDefineGetInfo(w.define, nullptr, nullptr, nullptr, &e);
    EXPECT_EQ(e, NOE);
    ko4drStringT name = nullptr;
    ko4drDefineGetInfo(w.define, &name, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "my");
    ko4drValuesIdT values = ko4drComplexAttrGetValues(w.complex, &e);
    ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
    ko4drIterNextComplexValue(values, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, KO4DR_STRING);
    ko4drIterNextComplexValue(values, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &e);
    EXPECT_EQ(e, NOE);
    ko4drIterQuit(values, nullptr);
    EXPECT_EQ(ko4drPIGetErrorText(KO4DR_SYNTAX_ERROR, nullptr), std::string("Syntax Error Encountered"));
    EXPECT_TRUE(is_null(ko4drPIGetNullId(nullptr)));
    ko4drPIGetMessageHandler(nullptr);
    ko4drPIGetDebugMode(nullptr);
    ko4drPIGetNocheckMode(nullptr);
    ko4drPIGetTraceMode(nullptr);
    ko4drPIQuit(nullptr);
    ko4drPIInit(nullptr);
    ko4drPIQuit(nullptr);
}

/* ---- Session functions --------------------------------------------------- */

/* Codes outside the enumeration, severities outside the three, a null
 * handler: nothing fails and nothing calls through a null pointer. */
TEST_F(Misuse, SessionFunctionsTakeOutOfRangeArguments)
{
    for (int code : {-1, 14, 1000, -2147483647 - 1}) {
        ko4drErrorT e = kUntouched;
        EXPECT_STREQ(ko4drPIGetErrorText((ko4drErrorT)code, &e), "?");
        EXPECT_EQ(e, NOE);
    }
    ko4drErrorT e = kUntouched;
    open_store();
    testing::internal::CaptureStdout();
    ko4drDefaultMessageHandler((ko4drSeverityT)7, KO4DR_SYNTAX_ERROR, "x", &e);
    ko4drDefaultMessageHandler(KO4DR_SEVERITY_NOTE, KO4DR_OBJECT_NOT_FOUND, nullptr, nullptr);
    ko4drDefaultMessageHandler(KO4DR_SEVERITY_ERROR, (ko4drErrorT)99, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NOTE: Object Not Found\nERROR: ?\n");
    EXPECT_EQ(e, NOE);
    /* a null handler: refusals in debug mode and the check report nowhere */
    ko4drPISetMessageHandler(nullptr, &e);
    ko4drPISetDebugMode(&e);
    ko4drGroupAddName(oid(KO4DR_GROUP, nullptr), "x", &e); /* a group handle without record */
    EXPECT_EQ(e, ONU);
    EXPECT_EQ(ko4drCheckDravikLibrary(oid(0, nullptr), &e), SYN);
    ko4drReadDravikFile(dir_.file("none.lib").c_str(), &e);
    EXPECT_EQ(e, KO4DR_INVALID_NAME);
    EXPECT_EQ(ko4drPIGetMessageHandler(&e), nullptr);
    ko4drPIUnSetDebugMode(&e);
    ko4drPIQuit(&e);
    EXPECT_EQ(capture().said.reports.size(), 0u);
}

/* Calls that may come twice in a row: each second call is harmless and
 * gives its documented code. */
TEST_F(Misuse, CallsTwiceInARow)
{
    ko4drErrorT e = kUntouched;
    World w = build_world(dir_.path(), foreign_);
    ko4drPIInit(&e); /* a second init frees the old tree */
    EXPECT_EQ(e, NOE);
    ko4drPISetMessageHandler(capture_handler, &e);
    dravik_iterator *top = ko4drPIGetGroups(&e);
    EXPECT_TRUE(is_null(ko4drIterNextGroup(top, &e))) << "the first store's groups are gone";
    ko4drIterQuit(top, &e);
    ko4drPIQuit(&e);
    ko4drPIQuit(&e);
    EXPECT_EQ(e, NOE);

    w = build_world(dir_.path(), foreign_);
    ko4drObjectDelete(w.sibling, &e);
    EXPECT_EQ(e, NOE);
    ko4drObjectDelete(w.sibling, &e);
    EXPECT_EQ(e, ONU);
    ko4drGroupDeleteName(w.cell, "C", &e);
    EXPECT_EQ(e, NOE);
    ko4drGroupDeleteName(w.cell, "C", &e);
    EXPECT_EQ(e, KO4DR_OBJECT_NOT_FOUND);
    ko4drGroupAddName(w.cell, "C2", &e);
    ko4drGroupAddName(w.cell, "C2", &e);
    EXPECT_EQ(e, KO4DR_OBJECT_NAME_IN_USE) << "the second copy of a name is attached but not findable";
    ko4drGroupCreateDefine(w.lib, "my", "pin", KO4DR_FLOAT32, &e);
    EXPECT_EQ(e, NOE);
    ko4drGroupCreateDefine(w.lib, "my", "pin", KO4DR_FLOAT32, &e);
    EXPECT_EQ(e, KO4DR_OBJECT_NAME_IN_USE);
    ko4drGroupMoveAfter(w.cell, w.lib, &e);
    EXPECT_EQ(e, KO4DR_REFERENCE_ERROR);
    ko4drPISetTraceMode(dir_.file("t1").c_str(), &e);
    ko4drPISetTraceMode(dir_.file("t2").c_str(), &e); /* finishes the first */
    EXPECT_EQ(e, NOE);
    ko4drPIUnSetTraceMode(&e);
    ko4drPIUnSetTraceMode(&e);
    EXPECT_EQ(e, NOE);
    EXPECT_GT(file_size(dir_.file("t100.c")), 0u);
    const std::string out = dir_.file("twice.lib");
    ko4drWriteDravikFile(out.c_str(), w.lib, nullptr, &e);
    const std::string first = read_file(out);
    ko4drWriteDravikFile(out.c_str(), w.lib, nullptr, &e);
    EXPECT_EQ(e, NOE);
    EXPECT_EQ(read_file(out), first);
    capture().said = Said{};
    ko4drErrorT c1 = ko4drCheckDravikLibrary(w.lib, &e);
    std::string reports1 = describe(capture().said, kOther);
    capture().said = Said{};
    ko4drErrorT c2 = ko4drCheckDravikLibrary(w.lib, &e);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(describe(capture().said, kOther), reports1);
    ko4drReadDravikFile(out.c_str(), &e);
    ko4drReadDravikFile(out.c_str(), &e);
    EXPECT_EQ(e, NOE);
    ko4drPIQuit(&e);
}

/* ---- Expressions and table values ------------------------------------------- */

TEST_F(Misuse, ExpressionFunctionsRefuseNullAndWrongRecords)
{
    ko4drErrorT e = kUntouched;
    ko4drExprT *value = ko4drCreateIntValExpr(3, &e);
    ko4drExprT *op = ko4drCreateUnaryOpExpr(KO4DR_EXPR_OP_PAREN, ko4drCreateStringValExpr(nullptr, &e), &e);
    ko4drExprT *odd = ko4drCreateExpr((ko4drExprTypeT)1000, &e);
    struct Case {
        const char *what;
        std::function<bool(ko4drErrorT *)> call; /* true: the null result */
        ko4drErrorT want;
    };
    const Case cases[] = {
        {"GetType(null)", [](ko4drErrorT *x) { return ko4drExprGetType(nullptr, x) == 0; }, KO4DR_REFERENCE_ERROR},
        {"GetValueType(null)",
         [](ko4drErrorT *x) { return ko4drValExprGetValueType(nullptr, x) == KO4DR_MAX_VALUETYPE; },
         KO4DR_REFERENCE_ERROR},
        {"GetValueType(operator)",
         [op](ko4drErrorT *x) { return ko4drValExprGetValueType(op, x) == KO4DR_UNDEFINED_VALUETYPE; }, IOT},
        {"GetInt(null)", [](ko4drErrorT *x) { return ko4drIntValExprGetInt(nullptr, x) == 0; },
         KO4DR_REFERENCE_ERROR},
        {"GetDouble(int value)", [value](ko4drErrorT *x) { return ko4drDoubleValExprGetDouble(value, x) == 0.0; },
         IOT},
        {"GetBoolean(operator)", [op](ko4drErrorT *x) { return ko4drBooleanValExprGetBoolean(op, x) == 0; }, IOT},
        {"GetString(null)", [](ko4drErrorT *x) { return ko4drStringValExprGetString(nullptr, x) == nullptr; },
         KO4DR_REFERENCE_ERROR},
        {"GetLeft(value)", [value](ko4drErrorT *x) { return ko4drOpExprGetLeftExpr(value, x) == nullptr; }, IOT},
        {"GetLeft(null)", [](ko4drErrorT *x) { return ko4drOpExprGetLeftExpr(nullptr, x) == nullptr; },
         KO4DR_REFERENCE_ERROR},
        {"GetRight(paren)", [op](ko4drErrorT *x) { return ko4drOpExprGetRightExpr(op, x) == nullptr; }, IOT},
        {"GetRight(code 1000)", [odd](ko4drErrorT *x) { return ko4drOpExprGetRightExpr(odd, x) == nullptr; }, IOT},
        {"ToString(null)", [](ko4drErrorT *x) { return std::string(ko4drExprToString(nullptr, x)).empty(); },
         KO4DR_REFERENCE_ERROR},
        {"ToString(code 1000)", [odd](ko4drErrorT *x) { return std::string(ko4drExprToString(odd, x)).empty(); },
         IOT},
        /* a null text value has no text form: the empty text, no error */
        {"ToString(null text value)", [op](ko4drErrorT *x) { return std::string(ko4drExprToString(op, x)).empty(); },
         NOE},
        {"Destroy(null)", [](ko4drErrorT *x) { return ko4drExprDestroy(nullptr, x), true; }, NOE},
    };
    for (const Case &c : cases) {
        ko4drErrorT x = kUntouched;
        EXPECT_TRUE(c.call(&x)) << c.what;
        EXPECT_EQ(x, c.want) << c.what;
    }
    EXPECT_EQ((int)ko4drExprGetType(odd, &e), 1000) << "any type code is kept as given";
    for (ko4drExprT *x : {value, op, odd})
        ko4drExprDestroy(x, &e);
}

/* A handle that is no live group reads as a scalar table without values;
 * the element functions refuse null records and arrays, wrong counts and
 * indexes outside the axes with NaN. */
TEST_F(Misuse, TableValueFunctionsRefuseBadArguments)
{
    World w = build_world(dir_.path(), foreign_);
    for (ko4OID h : {oid(0, nullptr), w.dead_group, w.simple, oid(KO4DR_GROUP, foreign_)}) {
        dravik_value_data *d = dravik_get_values_data(h);
        ASSERT_NE(d, nullptr);
        EXPECT_GE(d->dim_count, 0);
        EXPECT_LE(d->dim_count, 1);
        dravik_destroy_value_data(d);
    }
    dravik_value_data *d = dravik_get_values_data(w.cell);
    ASSERT_NE(d, nullptr);
    const int32_t zero[7] = {0, 0, 0, 0, 0, 0, 0};
    const int32_t outside[7] = {-1, 1 << 30, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isnan(dravik_get_element_at(nullptr, zero, 1)));
    EXPECT_TRUE(std::isnan(dravik_get_element_at(d, nullptr, d->dim_count)));
    EXPECT_TRUE(std::isnan(dravik_get_element_at(d, zero, d->dim_count + 1)));
    EXPECT_TRUE(std::isnan(dravik_get_element_at(d, zero, -1)));
    if (d->dim_count > 0) {
        EXPECT_TRUE(std::isnan(dravik_get_element_at(d, outside, d->dim_count)));
    }
    EXPECT_TRUE(std::isnan(dravik_get_element(nullptr, 0, 0)));
    dravik_destroy_value_data(d);
    dravik_destroy_value_data(nullptr);
    EXPECT_EQ(dravik_set_read_progress(nullptr, nullptr), nullptr);
    EXPECT_EQ(dravik_read_file_name(), nullptr); /* outside a read */
    int before = dravik_set_exact_floats(1);
    EXPECT_EQ(dravik_set_exact_floats(before), 1);
    ko4drErrorT e;
    ko4drPIQuit(&e);
    /* after the store closed, the stale handle reads as no table too */
    d = dravik_get_values_data(w.cell);
    ASSERT_NE(d, nullptr);
    dravik_destroy_value_data(d);
}

} // namespace
