// Support for the misuse tests: the bad arguments, one per column; the
// objects a call works on, set up fresh for each call; and the table of
// exported functions with the code each bad argument must give them.
#ifndef DRAVIK_TEST_ROBUST_MISUSE_SUPPORT_H
#define DRAVIK_TEST_ROBUST_MISUSE_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "robust_support.h"

namespace dravik_robust_misuse {

using namespace dravik_robust;

/* The value err holds when a function leaves it alone. */
constexpr ko4drErrorT kUntouched = (ko4drErrorT)-77;
/* A column that does not apply to a row. */
constexpr ko4drErrorT kNA = (ko4drErrorT)-99;

constexpr ko4drErrorT IOT = KO4DR_INVALID_OBJECTTYPE;
constexpr ko4drErrorT ONU = KO4DR_OID_NOT_USABLE;
constexpr ko4drErrorT ISE = KO4DR_INTERNAL_SYSTEM_ERROR;
constexpr ko4drErrorT IAT = KO4DR_INVALID_ATTRTYPE;
constexpr ko4drErrorT NOE = KO4DR_NO_ERROR;
constexpr ko4drErrorT SYN = KO4DR_SYNTAX_ERROR;

/* The bad arguments, one column each. */
enum Bad {
    kNullHandle,    /* both words zero */
    kOtherKind,     /* a live object of another kind */
    kNoKind,        /* a live record under a kind word that names no kind */
    kForeign,       /* the right kind word over a pointer the store never handed out */
    kDeleted,       /* the handle of a deleted object */
    kAfterQuit,     /* a handle obtained before ko4drPIQuit, used after it */
    kBeforeInit,    /* the right kind over a foreign pointer, before any ko4drPIInit */
    kOtherAttrType, /* a complex attribute for a simple-attribute function, and back */
    kBads
};

inline const char *const kBadNames[] = {"null handle",  "handle of another kind", "kind word of no kind",
                                 "foreign record", "deleted object",       "kept after PIQuit",
                                 "before PIInit",  "other attribute type"};

enum Need { kGroup, kAttrSimple, kAttrComplex, kDefine, kAnyObject };

using Codes = std::array<ko4drErrorT, kBads>;

/* The refusals of a function that resolves its handle first. */
constexpr Codes kResolved = {IOT, IOT, IOT, ONU, ONU, ONU, ONU, kNA};
/* ... of one that refuses a closed store before it looks at the handle. */
constexpr Codes kClosedFirst = {IOT, IOT, IOT, ONU, ONU, ISE, ISE, kNA};
/* ... of an attribute function (which also checks the attribute type). */
constexpr Codes kAttr = {IOT, IOT, IOT, ONU, ONU, ONU, ONU, IAT};
/* ... of the comment functions, which leave err alone. */
constexpr Codes kQuiet = {kUntouched, kUntouched, kUntouched, kUntouched,
                          kUntouched, kUntouched, kUntouched, kUntouched};
/* ... of the object functions, which take any kind. */
constexpr Codes kPosition = {IOT, kNA, IOT, ONU, ONU, ONU, ONU, kNA};

/* The objects a row works on; set up fresh for every call. */
struct World {
    ko4drGroupIdT lib{}, cell{}, sibling{}, last{}; /* the children of lib, in this order */
    ko4drAttrIdT simple{}, complex{};
    ko4drDefineIdT define{};
    ko4drGroupIdT dead_group{};
    ko4drAttrIdT dead_simple{}, dead_complex{};
    ko4drDefineIdT dead_define{};
    void *foreign = nullptr; /* one byte the store never handed out */
    std::string scratch;     /* a directory for files */
};

/* A row: a function, the kind of handle it takes, the call (true when it
 * returned its null result) and the code each bad argument must give. */
struct Row {
    const char *fn;
    Need need;
    std::function<bool(const World &, ko4OID, ko4drErrorT *)> call;
    Codes codes;
};

inline ko4OID oid(intptr_t kind, void *p)
{
    ko4OID o;
    o.v1 = reinterpret_cast<void *>(kind);
    o.v2 = p;
    return o;
}

inline bool is_null(ko4OID o) { return !o.v1 && !o.v2; }

/* Quits the iterator a listing returned (so the counters stay balanced);
 * true when there was none. */
inline bool quit_listing(dravik_iterator *it)
{
    ko4drErrorT e;
    ko4drIterQuit(it, &e);
    return it == nullptr;
}

/* The handle of column bad for a function that takes need. */
inline ko4OID bad_handle(const World &w, Need need, Bad bad)
{
    const ko4OID live = need == kGroup        ? w.cell
                        : need == kAttrSimple  ? w.simple
                        : need == kAttrComplex ? w.complex
                        : need == kDefine      ? w.define
                                               : w.cell;
    const intptr_t kind = need == kGroup || need == kAnyObject ? KO4DR_GROUP
                          : need == kDefine                   ? KO4DR_DEFINE
                                                              : KO4DR_ATTR;
    switch (bad) {
    case kNullHandle: return oid(0, nullptr);
    case kOtherKind: return need == kGroup ? w.simple : w.cell;
    case kNoKind: return oid(77, live.v2);
    case kForeign:
    case kBeforeInit: return oid(kind, w.foreign);
    case kDeleted:
        return need == kGroup        ? w.dead_group
               : need == kAttrSimple  ? w.dead_simple
               : need == kAttrComplex ? w.dead_complex
               : need == kDefine      ? w.dead_define
                                      : w.dead_group;
    case kAfterQuit: return live;
    case kOtherAttrType: return need == kAttrSimple ? w.complex : w.simple;
    default: return live;
    }
}

/* The live handle a row's function is normally called with. */
inline ko4OID good_handle(const World &w, Need need)
{
    return need == kGroup        ? w.cell
           : need == kAttrSimple  ? w.simple
           : need == kAttrComplex ? w.complex
           : need == kDefine      ? w.define
                                  : w.cell;
}

inline std::vector<Row> rows()
{
    auto none = [](ko4OID h) { return !h.v1 && !h.v2; };
    std::vector<Row> r = {
        /* groups */
        {"ko4drGroupCreateGroup", kGroup,
         [none](const World &, ko4OID h, ko4drErrorT *e) {
             return none(ko4drGroupCreateGroup(h, "N", "cell", e));
         },
         kResolved},
        {"ko4drGroupAddName", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drGroupAddName(h, "N", e), true; },
         kResolved},
        {"ko4drGroupDeleteName", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drGroupDeleteName(h, "C", e), true; },
         kResolved},
        {"ko4drGroupFindGroupByName", kGroup,
         [none](const World &, ko4OID h, ko4drErrorT *e) {
             return none(ko4drGroupFindGroupByName(h, "A", "pin", e));
         },
         kClosedFirst},
        {"ko4drGroupGetGroupType", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drGroupGetGroupType(h, e) == nullptr; },
         {ONU, IOT, IOT, ONU, ONU, ISE, ISE, kNA}},
        {"ko4drGroupGetComment", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drGroupGetComment(h, e) == nullptr; },
         kQuiet},
        {"ko4drGroupSetComment", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drGroupSetComment(h, "c", e), true; },
         kQuiet},
        {"ko4drGroupCreateAttr", kGroup,
         [none](const World &, ko4OID h, ko4drErrorT *e) {
             return none(ko4drGroupCreateAttr(h, "x", KO4DR_SIMPLE, e));
         },
         kResolved},
        {"ko4drGroupFindAttrByName", kGroup,
         [none](const World &, ko4OID h, ko4drErrorT *e) {
             return none(ko4drGroupFindAttrByName(h, "area", e));
         },
         kClosedFirst},
        {"ko4drGroupCreateDefine", kGroup,
         [none](const World &, ko4OID h, ko4drErrorT *e) {
             return none(ko4drGroupCreateDefine(h, "d", "cell", KO4DR_INT32, e));
         },
         kResolved},
        {"ko4drGroupFindDefineByName", kGroup,
         [none](const World &, ko4OID h, ko4drErrorT *e) {
             return none(ko4drGroupFindDefineByName(h, "my", e));
         },
         kClosedFirst},
        {"ko4drGroupGetGroups", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return quit_listing(ko4drGroupGetGroups(h, e)); },
         kClosedFirst},
        {"ko4drGroupGetNames", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return quit_listing(ko4drGroupGetNames(h, e)); },
         kClosedFirst},
        {"ko4drGroupGetAttrs", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return quit_listing(ko4drGroupGetAttrs(h, e)); },
         kClosedFirst},
        {"ko4drGroupGetDefines", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) { return quit_listing(ko4drGroupGetDefines(h, e)); },
         kClosedFirst},
        /* ko4drGroupMoveBefore leaves a group that is right before its
         * target alone before any check; the moves here are arranged so
         * that no bad handle is taken for such a pair */
        {"ko4drGroupMoveBefore (group)", kGroup,
         [](const World &w, ko4OID h, ko4drErrorT *e) { return ko4drGroupMoveBefore(h, w.last, e), true; },
         kClosedFirst},
        {"ko4drGroupMoveBefore (target)", kGroup,
         [](const World &w, ko4OID h, ko4drErrorT *e) { return ko4drGroupMoveBefore(w.sibling, h, e), true; },
         kClosedFirst},
        {"ko4drGroupMoveAfter (group)", kGroup,
         [](const World &w, ko4OID h, ko4drErrorT *e) { return ko4drGroupMoveAfter(h, w.last, e), true; },
         kClosedFirst},
        {"ko4drGroupMoveAfter (target)", kGroup,
         [](const World &w, ko4OID h, ko4drErrorT *e) { return ko4drGroupMoveAfter(w.sibling, h, e), true; },
         kClosedFirst},
        /* a refused write creates no file */
        {"ko4drWriteDravikFile", kGroup,
         [](const World &w, ko4OID h, ko4drErrorT *e) {
             const std::string path = w.scratch + "/refused.lib";
             std::remove(path.c_str());
             ko4drWriteDravikFile(path.c_str(), h, nullptr, e);
             return !std::filesystem::exists(path);
         },
         kResolved},
        /* the check returns the code it stores */
        {"ko4drCheckDravikLibrary", kGroup,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             ko4drErrorT stored = KO4DR_NO_ERROR;
             ko4drErrorT got = ko4drCheckDravikLibrary(h, e ? e : &stored);
             return got == (e ? *e : stored);
         },
         {SYN, SYN, SYN, SYN, SYN, SYN, SYN, kNA}},

        /* attributes */
        {"ko4drAttrGetAttrType", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drAttrGetAttrType(h, e) == KO4DR_SIMPLE; },
         kResolved},
        {"ko4drAttrGetName", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drAttrGetName(h, e) == nullptr; },
         kResolved},
        {"ko4drAttrGetComment", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drAttrGetComment(h, e) == nullptr; },
         kQuiet},
        {"ko4drAttrSetComment", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drAttrSetComment(h, "c", e), true; },
         kQuiet},
        {"ko4drSimpleAttrGetValueType", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drSimpleAttrGetValueType(h, e) == KO4DR_UNDEFINED_VALUETYPE;
         },
         kAttr},
        {"ko4drSimpleAttrGetInt32Value", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drSimpleAttrGetInt32Value(h, e) == 0; },
         kAttr},
        {"ko4drSimpleAttrGetFloat64Value", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drSimpleAttrGetFloat64Value(h, e) == 0.0; },
         kAttr},
        {"ko4drSimpleAttrGetStringValue", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drSimpleAttrGetStringValue(h, e) == nullptr;
         },
         kAttr},
        {"ko4drSimpleAttrGetBooleanValue", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drSimpleAttrGetBooleanValue(h, e) == 0; },
         kAttr},
        {"ko4drSimpleAttrGetExprValue", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drSimpleAttrGetExprValue(h, e) == nullptr; },
         kAttr},
        {"ko4drSimpleAttrSetInt32Value", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drSimpleAttrSetInt32Value(h, 3, e), true; },
         kAttr},
        {"ko4drSimpleAttrSetFloat64Value", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drSimpleAttrSetFloat64Value(h, 2.5, e), true;
         },
         kAttr},
        {"ko4drSimpleAttrSetStringValue", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drSimpleAttrSetStringValue(h, "s", e), true;
         },
         kAttr},
        {"ko4drSimpleAttrSetBooleanValue", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drSimpleAttrSetBooleanValue(h, 1, e), true; },
         kAttr},
        {"ko4drSimpleAttrSetExprValue", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drSimpleAttrSetExprValue(h, nullptr, e), true;
         },
         kAttr},
        {"ko4drSimpleAttrGetIsVar", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drSimpleAttrGetIsVar(h, e) == 0; },
         kAttr},
        {"ko4drSimpleAttrSetIsVar", kAttrSimple,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drSimpleAttrSetIsVar(h, e), true; },
         kAttr},
        {"ko4drComplexAttrAddInt32Value", kAttrComplex,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drComplexAttrAddInt32Value(h, 3, e), true; },
         kAttr},
        {"ko4drComplexAttrAddFloat64Value", kAttrComplex,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drComplexAttrAddFloat64Value(h, 2.5, e), true;
         },
         kAttr},
        {"ko4drComplexAttrAddStringValue", kAttrComplex,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drComplexAttrAddStringValue(h, "s", e), true;
         },
         kAttr},
        {"ko4drComplexAttrAddBooleanValue", kAttrComplex,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drComplexAttrAddBooleanValue(h, 0, e), true;
         },
         kAttr},
        {"ko4drComplexAttrAddExprValue", kAttrComplex,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drComplexAttrAddExprValue(h, nullptr, e), true;
         },
         kAttr},
        {"ko4drComplexAttrGetValues", kAttrComplex,
         [](const World &, ko4OID h, ko4drErrorT *e) { return quit_listing(ko4drComplexAttrGetValues(h, e)); },
         kAttr},

        /* defines: the queries refuse a closed store first, and return
         * the empty text (not null) on failure */
        {"ko4drDefineGetInfo", kDefine,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             ko4drStringT name = "kept", allowed = "kept";
             ko4drValueTypeT type = KO4DR_EXPR;
             ko4drDefineGetInfo(h, &name, &allowed, &type, e);
             return std::string(name) == "kept" && std::string(allowed) == "kept" && type == KO4DR_EXPR;
         },
         kClosedFirst},
        {"ko4drDefineGetName", kDefine,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             ko4drStringT s = ko4drDefineGetName(h, e);
             return s && *s == '\0';
         },
         kClosedFirst},
        {"ko4drDefineGetAllowedGroupName", kDefine,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             ko4drStringT s = ko4drDefineGetAllowedGroupName(h, e);
             return s && *s == '\0';
         },
         kClosedFirst},
        {"ko4drDefineGetValueType", kDefine,
         [](const World &, ko4OID h, ko4drErrorT *e) {
             return ko4drDefineGetValueType(h, e) == KO4DR_UNDEFINED_VALUETYPE;
         },
         kClosedFirst},
        {"ko4drDefineGetComment", kDefine,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drDefineGetComment(h, e) == nullptr; },
         kQuiet},
        {"ko4drDefineSetComment", kDefine,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drDefineSetComment(h, "c", e), true; },
         kQuiet},

        /* objects of any kind */
        {"ko4drObjectDelete", kAnyObject,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drObjectDelete(h, e), true; },
         kPosition},
        {"ko4drObjectGetOwner", kAnyObject,
         [none](const World &w, ko4OID h, ko4drErrorT *e) {
             (void)w;
             return none(ko4drObjectGetOwner(h, e));
         },
         kPosition},
        {"ko4drObjectGetFileName", kAnyObject,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drObjectGetFileName(h, e) == nullptr; },
         kPosition},
        {"ko4drObjectSetFileName", kAnyObject,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drObjectSetFileName(h, "f", e), true; },
         kPosition},
        {"ko4drObjectGetLineNo", kAnyObject,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drObjectGetLineNo(h, e) == -1; },
         kPosition},
        {"ko4drObjectSetLineNo", kAnyObject,
         [](const World &, ko4OID h, ko4drErrorT *e) { return ko4drObjectSetLineNo(h, 9, e), true; },
         kPosition},
    };
    return r;
}

/* ---- Setting up --------------------------------------------------------- */

/* Opens a store and builds the world's objects, deleting the dead ones. */
inline World build_world(const std::string &scratch, void *foreign)
{
    World w;
    w.scratch = scratch;
    w.foreign = foreign;
    ko4drErrorT e;
    open_store();
    w.lib = ko4drPICreateGroup("lib", "library", &e);
    w.cell = ko4drGroupCreateGroup(w.lib, "C", "cell", &e);
    w.sibling = ko4drGroupCreateGroup(w.lib, "S", "cell", &e);
    ko4drGroupCreateGroup(w.cell, "A", "pin", &e);
    w.simple = ko4drGroupCreateAttr(w.cell, "area", KO4DR_SIMPLE, &e);
    ko4drSimpleAttrSetFloat64Value(w.simple, 1.5, &e);
    w.complex = ko4drGroupCreateAttr(w.cell, "index_1", KO4DR_COMPLEX, &e);
    ko4drComplexAttrAddStringValue(w.complex, "1, 2", &e);
    w.define = ko4drGroupCreateDefine(w.lib, "my", "cell", KO4DR_FLOAT32, &e);
    w.dead_group = ko4drGroupCreateGroup(w.lib, "D", "cell", &e);
    ko4drGroupCreateGroup(w.dead_group, "A", "pin", &e); /* a subtree goes with it */
    w.dead_simple = ko4drGroupCreateAttr(w.lib, "dead_simple", KO4DR_SIMPLE, &e);
    w.dead_complex = ko4drGroupCreateAttr(w.lib, "dead_complex", KO4DR_COMPLEX, &e);
    w.dead_define = ko4drGroupCreateDefine(w.lib, "dead", "cell", KO4DR_INT32, &e);
    w.last = ko4drGroupCreateGroup(w.lib, "L", "cell", &e);
    for (ko4OID o : {w.dead_group, w.dead_simple, w.dead_complex, w.dead_define}) {
        ko4drObjectDelete(o, &e);
        EXPECT_EQ(e, KO4DR_NO_ERROR);
    }
    return w;
}

class Misuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        foreign_ = std::malloc(1);
        start_capture();
    }
    void TearDown() override
    {
        ko4drErrorT e;
        ko4drPIUnSetDebugMode(&e);
        ko4drPIUnSetNocheckMode(&e);
        ko4drPIQuit(&e);
        stop_capture();
        std::free(foreign_);
    }

    /* Calls row with the bad argument of column bad in a fresh world (in
     * debug mode, so that refusals also go through the handler) and checks
     * the code stored and the null result. */
    void expect_refused(const Row &row, Bad bad, Need need)
    {
        const ko4drErrorT want = row.codes[bad];
        if (want == kNA)
            return;
        SCOPED_TRACE(std::string(row.fn) + " with a " + kBadNames[bad]);
        World w = build_world(dir_.path(), foreign_);
        ko4drErrorT e;
        ko4drPISetDebugMode(&e);
        ko4OID h = bad_handle(w, need, bad);
        if (bad == kAfterQuit)
            ko4drPIQuit(&e);
        ko4drErrorT err = kUntouched;
        const bool null_result = row.call(w, h, &err);
        EXPECT_EQ(err, want);
        EXPECT_TRUE(null_result) << "the result is not the null result";
        ko4drPIUnSetDebugMode(&e);
        ko4drPIQuit(&e);
    }

    ScratchDir dir_;
    void *foreign_ = nullptr;
};

/* The needs a row is tried with: the object functions with each kind. */
inline std::vector<Need> needs_of(const Row &row)
{
    if (row.need == kAnyObject)
        return {kGroup, kAttrSimple, kDefine};
    return {row.need};
}

/* The calls that need an open store, with the code each gives while it is
 * closed (before the first ko4drPIInit, or after ko4drPIQuit); foreign is a
 * pointer that no iterator was ever handed out at. */
struct StoreCall {
    const char *what;
    std::function<void(ko4drErrorT *)> call;
    ko4drErrorT want;
};

inline std::vector<StoreCall> closed_store_calls(void *foreign)
{
    return {
        {"ko4drPIGetGroups", [](ko4drErrorT *x) { EXPECT_EQ(ko4drPIGetGroups(x), nullptr); }, ISE},
        {"ko4drPICreateGroup",
         [](ko4drErrorT *x) { EXPECT_TRUE(is_null(ko4drPICreateGroup("a", "library", x))); },
         KO4DR_PIINIT_NOT_CALLED},
        {"ko4drPIFindGroupByName",
         [](ko4drErrorT *x) { EXPECT_TRUE(is_null(ko4drPIFindGroupByName("a", "library", x))); }, ISE},
        {"ko4drPIFindDefineByName", [](ko4drErrorT *x) { EXPECT_TRUE(is_null(ko4drPIFindDefineByName("a", x))); },
         ISE},
        {"ko4drReadDravikFile", [](ko4drErrorT *x) { ko4drReadDravikFile("/dev/null", x); },
         KO4DR_PIINIT_NOT_CALLED},
        {"ko4drIterNextGroup(null)", [](ko4drErrorT *x) { EXPECT_TRUE(is_null(ko4drIterNextGroup(nullptr, x))); },
         NOE},
        {"ko4drIterQuit(foreign)",
         [foreign](ko4drErrorT *x) { ko4drIterQuit(static_cast<dravik_iterator *>(foreign), x); }, NOE},
        {"ko4drExprToString", [](ko4drErrorT *x) {
             ko4drErrorT y;
             ko4drExprT *v = ko4drCreateIntValExpr(42, &y);
             EXPECT_STREQ(ko4drExprToString(v, x), "42");
             ko4drExprDestroy(v, &y);
         }, NOE},
        {"ko4drPIQuit", [](ko4drErrorT *x) { ko4drPIQuit(x); }, NOE},
    };
}

} // namespace dravik_robust_misuse

#endif
