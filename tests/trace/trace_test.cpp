// Trace mode: the program skeleton, splitting into functions and files,
// handle and iterator names, declarations, argument spellings, which calls
// are recorded, and the failures of trace files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ko4dr_dravik.h"
#include "messages.h"
#include "trace_files.h"
#include "tracer.h"

namespace {

namespace trace = dravik::trace;
using dravik_test::file_exists;
using dravik_test::occurrences;
using dravik_test::read_file;

// Packs two plain integers into an object id, with the kind number in the first member and the
// record address in v2. No store object stands behind the result, so it may go to spelling
// functions, which print the numbers, and not to calls that follow the pointer.
ko4drObjectIdT handle(intptr_t kind, uintptr_t record)
{
    return {reinterpret_cast<void *>(kind), reinterpret_cast<void *>(record)};
}

/* format (with one %llx) filled with every bit of the address p. */
std::string hex_name(const char *format, const void *p)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, (unsigned long long)(uintptr_t)p);
    return buf;
}

/* A store, and a trace with the prefix <scratch>/t that the test starts. */
class Trace : public dravik_test::StoreTest {
protected:
    // The store opens first, so that err and the recording handler are ready before a test body
    // runs. Tracing stays off here: tests build their groundwork first and start the trace
    // themselves, which keeps the setup calls out of the program text.
    void SetUp() override
    {
        StoreTest::SetUp();
        // ScratchDir leaves its path empty when the directory cannot be made. Going on would turn
        // the prefix into "/t", in the root directory.
        ASSERT_FALSE(dir.path().empty());
        // The last component, t, also shows up in the expected program text: the includes name
        // "t_oiddecls.h" and "t_oidextern.h" without the directory.
        prefix = dir.path() + "/t";
    }
    // Stops the trace before the base class resets the modes and quits the store, so those calls
    // are not recorded. A test that has already stopped its trace loses nothing, since stopping
    // with no trace active succeeds.
    void TearDown() override
    {
        dravik_test::stop_trace();
        StoreTest::TearDown();
    }
    /* Program file n of the trace. */
    std::string program(int n = 0) const
    {
        // Two digits at least, so n = 1 reads <prefix>01.c. A missing file comes back as "", which
        // makes searches for expected text fail instead of crashing the test.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%02d.c", n);
        return read_file(prefix + suffix);
    }
    // Definitions of the handle variables, included by program file 00; externs() holds the
    // matching extern declarations for the continuation files. Both give "" for a file that does
    // not exist as well as for an empty one.
    std::string decls() const { return read_file(prefix + "_oiddecls.h"); }
    std::string externs() const { return read_file(prefix + "_oidextern.h"); }

    // Destroyed with the fixture object, after TearDown has stopped the trace, so the directory is
    // removed only once the trace is finished with its files.
    dravik_test::ScratchDir dir;
    std::string prefix;
};

/* ---- Spellings -------------------------------------------------------- */

TEST(TraceSpelling, HandleNames)
{
    struct {
        ko4drObjectIdT h;
        const char *name;
    } cases[] = {
        {handle(0, 0), "nulloid"},
        {handle(1, 0x12ab), "OID_KO4DR_GROUP_12ab"},
        {handle(2, 0xdeadbeef), "OID_KO4DR_ATTR_deadbeef"},
        {handle(3, 0x10), "OID_KO4DR_DEFINE_10"},
        {handle(0, 0x10), "OID_KO4DR_UNDEFINED_OBJECTTYPE_10"},
        {handle(5, 0x10), "OID_KO4DR_MAX_OBJECTTYPE_10"},
        {handle(4, 0x10), "OID_UNKNOWN_10"},
        {handle(-1, 0x10), "OID_UNKNOWN_10"},
        {handle(1, 0), "OID_KO4DR_GROUP_0"}, // the owner of a top-level group
    };
    for (auto c : cases)
        EXPECT_STREQ(trace::oid(c.h), c.name);
    if (sizeof(uintptr_t) > 4) {
        // Every bit of the address: records 4 GiB apart (a multiple of
        // 2^32) are two objects and get two names.
        const uintptr_t low = 0xab, high = (uintptr_t)0x7f00 << 32 | 0xab;
        EXPECT_STREQ(trace::oid(handle(1, high)), "OID_KO4DR_GROUP_7f00000000ab");
        EXPECT_STRNE(trace::oid(handle(1, high)), trace::oid(handle(1, low)));
        EXPECT_STRNE(trace::oid(handle(2, high + ((uintptr_t)1 << 32))),
                     trace::oid(handle(2, high)));
    }

    // Ten names stay valid at once, so one line may hold several.
    const char *first = trace::oid(handle(1, 0x1));
    for (int i = 2; i <= 10; i++)
        trace::oid(handle(1, i));
    EXPECT_STREQ(first, "OID_KO4DR_GROUP_1");
}

TEST(TraceSpelling, Texts)
{
    // A null text becomes a bare 0, so the replay passes a null pointer, while an empty text stays
    // a quoted empty string. Bytes outside printable ASCII turn into octal: 0xc3 is 303 and 0xa9
    // is 251. Three digits are needed because C reads at most three, so \0017 is byte 1 followed
    // by the character 7. The input for that case is split in two literals, as a hex escape would
    // otherwise swallow the 7.
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {nullptr, "0"},
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"line\nnext\r\ttab", "\"line\\nnext\\r\\ttab\""},
        {"?\?=", "\"\\?\\?=\""}, // no trigraph can form
        {"\x01\x7f\xc3\xa9", "\"\\001\\177\\303\\251\""},
        {"\x01" "7", "\"\\0017\""}, // octal escapes are always three digits
    };
    // The failure message replaces a null input with "(null)", because a null char pointer must
    // not be streamed as text.
    for (auto c : cases)
        EXPECT_STREQ(trace::text(c.in), c.out) << (c.in ? c.in : "(null)");
}

TEST(TraceSpelling, NumbersAndTypes)
{
    // Infinities and NaN have no literal in C, so they are spelled as constant divisions, which
    // need no further header in the generated program. The sign of an infinity is kept.
    EXPECT_STREQ(trace::real(2.5), "2.5");
    EXPECT_STREQ(trace::real(-1e-20), "-1e-20");
    EXPECT_STREQ(trace::real(1.0 / 0.0), "(1.0/0.0)");
    EXPECT_STREQ(trace::real(-1.0 / 0.0), "(-1.0/0.0)");
    EXPECT_STREQ(trace::real(0.0 / 0.0), "(0.0/0.0)");
    // 1 alone selects KO4DR_COMPLEX among the codes tried here; a code that is neither, such as 7,
    // falls back to KO4DR_SIMPLE.
    EXPECT_STREQ(trace::attr_type(1), "KO4DR_COMPLEX");
    EXPECT_STREQ(trace::attr_type(0), "KO4DR_SIMPLE");
    EXPECT_STREQ(trace::attr_type(7), "KO4DR_SIMPLE");
    // The codes have gaps: 3 and 9 are spelled like 0, as the undefined type, so an odd code still
    // yields a name that compiles.
    struct {
        int type;
        const char *name;
    } types[] = {{1, "KO4DR_BOOLEAN"},  {2, "KO4DR_INT32"},
                 {4, "KO4DR_FLOAT32"},  {5, "KO4DR_STRING"},
                 {10, "KO4DR_MAX_VALUETYPE"}, {0, "KO4DR_UNDEFINED_VALUETYPE"},
                 {3, "KO4DR_UNDEFINED_VALUETYPE"}, {9, "KO4DR_UNDEFINED_VALUETYPE"}};
    for (auto t : types)
        EXPECT_STREQ(trace::value_type(t.type), t.name) << t.type;
}

TEST(TraceSpelling, ExpressionsAreRebuiltNotAddressed)
{
    // The braces zero every node, which leaves the operand pointers of the leaves null. The nodes
    // live on the stack and are linked by address, so they must not be handed to ko4drExprDestroy.
    ko4drExprT vdd{}, half{}, two{}, yes{}, sum{}, prod{}, neg{}, paren{}, odd{};
    vdd.type = KO4DR_EXPR_VAL;
    vdd.valuetype = KO4DR_STRING;
    vdd.value.s = "V\"DD";
    half.type = KO4DR_EXPR_VAL;
    half.valuetype = KO4DR_FLOAT32;
    half.value.d = 0.5;
    two.type = KO4DR_EXPR_VAL;
    two.valuetype = KO4DR_INT32;
    two.value.i = 2;
    yes.type = KO4DR_EXPR_VAL;
    yes.valuetype = KO4DR_BOOLEAN;
    yes.value.b = 1;
    // The last two members are the left and right operands. A null right operand, as in neg and
    // paren, is what makes the spelling use the unary constructor.
    sum = {KO4DR_EXPR_OP_ADD, {}, KO4DR_UNDEFINED_VALUETYPE, &two, &half};
    prod = {KO4DR_EXPR_OP_MUL, {}, KO4DR_UNDEFINED_VALUETYPE, &vdd, &sum};
    neg = {KO4DR_EXPR_OP_SUB, {}, KO4DR_UNDEFINED_VALUETYPE, &yes, nullptr};
    paren = {KO4DR_EXPR_OP_PAREN, {}, KO4DR_UNDEFINED_VALUETYPE, &neg, nullptr};
    const int eight = 8; // a code without a name, stored as a C caller would
    // The bytes are copied because converting an int outside an enum's range to that enum is not
    // well defined in C++. The copy relies on the enum being as large as an int.
    std::memcpy(&odd.type, &eight, sizeof eight);

    EXPECT_STREQ(trace::expr(nullptr), "(ko4drExprT *)0");
    // The tree is spelled from the root, with the left operand, the operator as a cast number and
    // then the right operand. For "V\"DD" * (2 + 0.5) that nests the sum, operator 1, as the last
    // operand of the product, operator 3. Addresses would mean nothing in another process, so each
    // leaf is written as the call that creates its value.
    EXPECT_STREQ(trace::expr(&prod),
                 "ko4drCreateBinaryOpExpr(ko4drCreateStringValExpr(\"V\\\"DD\", &err), "
                 "(ko4drExprTypeT)3, ko4drCreateBinaryOpExpr(ko4drCreateIntValExpr(2, &err), "
                 "(ko4drExprTypeT)1, ko4drCreateDoubleValExpr(0.5, &err), &err), &err)");
    EXPECT_STREQ(trace::expr(&paren),
                 "ko4drCreateUnaryOpExpr((ko4drExprTypeT)5, ko4drCreateUnaryOpExpr("
                 "(ko4drExprTypeT)2, ko4drCreateBooleanValExpr(1, &err), &err), &err)");
    // A node with an unnamed code and no operands falls back to ko4drCreateExpr, keeping the
    // number 8.
    EXPECT_STREQ(trace::expr(&odd), "ko4drCreateExpr((ko4drExprTypeT)8, &err)");
}

TEST_F(Trace, IteratorNamesAndDeclarations)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "c", "cell", &err);
    dravik_test::start_trace(prefix);
    ko4drGroupsIdT top = ko4drPIGetGroups(&err);
    ko4drGroupsIdT kids = ko4drGroupGetGroups(lib, &err);
    ko4drNamesIdT names = ko4drGroupGetNames(lib, &err);
    ko4drIterNextGroup(top, &err);
    ko4drIterNextGroup(top, &err); // the end
    ko4drGroupIdT again = ko4drIterNextGroup(kids, &err);
    ko4drIterNextName(names, &err);
    const std::string top_name = hex_name("ITER_GROUP_%llx", top);
    const std::string kids_name = hex_name("ITER_GROUP_%llx", kids);
    const std::string names_name = hex_name("ITER_NAME_%llx", names);
    ko4drIterQuit(top, &err);
    ko4drIterQuit(kids, &err);
    ko4drIterQuit(names, &err);
    ko4drIterQuit(names, &err); // a freed iterator is spelled as a null one
    ko4drIterNextGroup(nullptr, &err);
    dravik_test::stop_trace();

    const std::string lib_name = hex_name("OID_KO4DR_GROUP_%llx", lib.v2);
    const std::string cell_name = hex_name("OID_KO4DR_GROUP_%llx", cell.v2);
    EXPECT_EQ(again.v2, cell.v2);
    const std::string p = program();
    const std::string expected =
        "\n\t" + top_name + " = ko4drPIGetGroups(&err);\n\n"
        "\n\t" + kids_name + " = ko4drGroupGetGroups(" + lib_name + ", &err);\n\n"
        "\n\t" + names_name + " = ko4drGroupGetNames(" + lib_name + ", &err);\n\n"
        "\n\t" + lib_name + " = ko4drIterNextGroup(" + top_name + ", &err);\n\n"
        "\t\tcheck_results(" + lib_name + ", err, __FILE__,__LINE__);\n"
        "\n\tko4drIterNextGroup(" + top_name + ", &err);\n\n"
        "\n\t" + cell_name + " = ko4drIterNextGroup(" + kids_name + ", &err);\n\n"
        "\t\tcheck_results(" + cell_name + ", err, __FILE__,__LINE__);\n"
        "\n\tko4drIterNextName(" + names_name + ",&err);\n\n"
        "\n\tko4drIterQuit(" + top_name + ",&err);\n\n"
        "\n\tko4drIterQuit(" + kids_name + ",&err);\n\n"
        "\n\tko4drIterQuit(" + names_name + ",&err);\n\n"
        "\n\tko4drIterQuit((ko4drObjectsIdT)0,&err);\n\n"
        "\n\tko4drIterNextGroup((ko4drObjectsIdT)0, &err);\n\n";
    EXPECT_NE(p.find(expected), std::string::npos) << p;

    EXPECT_EQ(decls(), "ko4drGroupsIdT " + top_name + ";\n" +
                           "ko4drGroupsIdT " + kids_name + ";\n" +
                           "ko4drNamesIdT " + names_name + ";\n" +
                           "ko4drGroupIdT " + lib_name + ";\n" +
                           "ko4drGroupIdT " + cell_name + ";\n");
    EXPECT_EQ(externs(), "extern ko4drGroupsIdT " + top_name + ";\n" +
                             "extern ko4drGroupsIdT " + kids_name + ";\n" +
                             "extern ko4drNamesIdT " + names_name + ";\n" +
                             "extern ko4drGroupIdT " + lib_name + ";\n" +
                             "extern ko4drGroupIdT " + cell_name + ";\n");
}

TEST_F(Trace, SameObjectSameNameAndNotFoundChecksNulloid)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    ko4drAttrIdT area = ko4drGroupCreateAttr(lib, "area", KO4DR_SIMPLE, &err);
    ko4drDefineIdT def = ko4drGroupCreateDefine(lib, "d", "cell", KO4DR_INT32, &err);
    dravik_test::start_trace(prefix);
    ko4drGroupIdT found = ko4drPIFindGroupByName("lib", "library", &err);
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(found, &err);
    ko4drIterNextAttr(attrs, &err);
    ko4drIterQuit(attrs, &err);
    ko4drDefinesIdT defines = ko4drGroupGetDefines(lib, &err);
    ko4drIterNextDefine(defines, &err);
    ko4drIterQuit(defines, &err);
    ko4drGroupFindGroupByName(lib, "none", "cell", &err);
    ASSERT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    ko4drGroupIdT owner = ko4drObjectGetOwner(area, &err);
    ko4drGroupIdT no_owner = ko4drObjectGetOwner(found, &err); // top-level: record null
    ko4drObjectGetOwner(ko4drPIGetNullId(&err), &err);         // refused
    dravik_test::stop_trace();

    const std::string lib_name = hex_name("OID_KO4DR_GROUP_%llx", lib.v2);
    const std::string area_name = hex_name("OID_KO4DR_ATTR_%llx", area.v2);
    const std::string def_name = hex_name("OID_KO4DR_DEFINE_%llx", def.v2);
    EXPECT_EQ(owner.v2, lib.v2);
    EXPECT_EQ(no_owner.v2, nullptr);
    const std::string p = program();
    EXPECT_NE(p.find("\n\t" + lib_name + " = ko4drPIFindGroupByName(\"lib\", \"library\", &err);\n\n"
                     "\t\tcheck_results(" + lib_name),
              std::string::npos);
    EXPECT_NE(p.find("\n\t" + area_name + " = ko4drIterNextAttr("), std::string::npos);
    EXPECT_NE(p.find("\n\t" + def_name + " = ko4drIterNextDefine("), std::string::npos);
    EXPECT_NE(p.find("\n\tko4drGroupFindGroupByName(" + lib_name + ", \"none\", \"cell\", &err);\n\n"
                     "\t\tcheck_results(nulloid, err, __FILE__,__LINE__);\n"),
              std::string::npos);
    // Owners are assigned so that a replay can pass them on; a refusal is not.
    EXPECT_NE(p.find("\n\t" + lib_name + " = ko4drObjectGetOwner(" + area_name + ",&err);\n\n"),
              std::string::npos);
    EXPECT_NE(p.find("\n\tOID_KO4DR_GROUP_0 = ko4drObjectGetOwner(" + lib_name + ",&err);\n\n"),
              std::string::npos);
    EXPECT_NE(p.find("\n\tko4drObjectGetOwner(nulloid,&err);\n\n"), std::string::npos);
    // One object, one name: the group declared by the find and the owner
    // call is the same variable, declared twice; the null handle never.
    const std::string d = decls();
    EXPECT_EQ(occurrences(d, "ko4drGroupIdT " + lib_name + ";\n"), 2);
    EXPECT_EQ(occurrences(d, "ko4drAttrIdT " + area_name + ";\n"), 1);
    EXPECT_EQ(occurrences(d, "ko4drDefineIdT " + def_name + ";\n"), 1);
    EXPECT_EQ(occurrences(d, "ko4drGroupIdT OID_KO4DR_GROUP_0;\n"), 1);
    EXPECT_EQ(occurrences(d, "nulloid"), 0);
}

/* ---- Skeleton and splitting ------------------------------------------- */

const char kHead[] =
    "#include <stdio.h>\n\n"
    "#include \"ko4dr_dravik.h\"\n"
    "#include \"t_oiddecls.h\"\n\n\n"
    "ko4drObjectIdT nulloid;\n\n"
    "void check_results(ko4drObjectIdT result, ko4drErrorT err, char *fname, int lineno)\n"
    "{\n"
    "    ko4drErrorT err3;\n"
    "    \n"
    "    if( err == KO4DR_NO_ERROR )\n"
    "    {\n"
    "        if( !ko4drObjectIsUsable(result,&err3) )\n"
    "        {\n"
    "            printf(\"Unusable OID returned from function at \\\"%s\\\", line %d\\n\", "
    "fname, lineno);\n"
    "        }\n"
    "    }\n"
    "}\n\n"
    "void func0(void)\n{\n"
    "\t/* output decls used later */\n"
    "\tko4drValueTypeT type;\n"
    "\tko4drInt32T     intgr;\n"
    "\tko4drFloat64T   float64;\n"
    "\tko4drStringT    string;\n"
    "\tko4drStringT    name_string;\n"
    "\tko4drStringT    allowed_groups;\n"
    "\tko4drValueTypeT valtype;\n"
    "\tko4drBooleanT   boolval;\n"
    "\tko4drExprT     *expr;\n"
    "\tko4drErrorT     err;\n"
    "\tko4drObjectIdT  nulloid;\n"
    "\tnulloid = ko4drPIGetNullId(&err);\n\n";

// The exact text of one recorded ko4drPIGetDebugMode call. It involves no handle, so it can be
// repeated to fill functions and files without adding declarations.
const char kCall[] = "\n\tko4drPIGetDebugMode(&err);\n\n";

// Makes n calls that each leave one kCall in an active trace. It uses its own err, so the
// fixture's err keeps the value a test has put there.
void record_calls(int n)
{
    ko4drErrorT err;
    for (int i = 0; i < n; i++)
        ko4drPIGetDebugMode(&err);
}

TEST_F(Trace, HeadAndTailOfAOneFunctionProgram)
{
    dravik_test::start_trace(prefix);
    // One call below the 1201 that fill a function, so no second function may be opened.
    record_calls(1200);
    dravik_test::stop_trace();
    const std::string p = program();
    // The size of the array includes the terminating zero, which is not part of the file, hence
    // the - 1. Being an assertion, it also proves the program at least as long as kHead, so the
    // subtraction for the tail below cannot wrap.
    ASSERT_EQ(p.compare(0, sizeof kHead - 1, kHead), 0) << p.substr(0, 1200);
    EXPECT_EQ(occurrences(p, kCall), 1200);
    EXPECT_EQ(occurrences(p, "void func"), 1);
    const std::string tail = "\n\n}\n\n\nint main(int argc, char **argv)\n{\n"
                             "\tfunc0();\n\treturn 0;\n}\n";
    EXPECT_EQ(p.substr(p.size() - tail.size()), tail);
    EXPECT_FALSE(file_exists(prefix + "01.c"));
    EXPECT_EQ(decls(), "");
}

/* Each nocheck-mode call is recorded as itself: a replay of a session that
 * leaves nocheck mode must leave it too. */
TEST_F(Trace, NocheckModeCallsAreRecordedAsThemselves)
{
    dravik_test::start_trace(prefix);
    ko4drErrorT err;
    ko4drPISetNocheckMode(&err);
    ko4drPIGetNocheckMode(&err);
    ko4drPIUnSetNocheckMode(&err);
    ko4drPIGetNocheckMode(&err);
    dravik_test::stop_trace();
    const std::string p = program();
    const std::string set = "\n\tko4drPISetNocheckMode(&err);\n\n";
    const std::string get = "\n\tko4drPIGetNocheckMode(&err);\n\n";
    const std::string unset = "\n\tko4drPIUnSetNocheckMode(&err);\n\n";
    EXPECT_EQ(occurrences(p, set), 1);
    EXPECT_EQ(occurrences(p, unset), 1);
    EXPECT_EQ(occurrences(p, get), 2);
    const size_t s = p.find(set), u = p.find(unset);
    ASSERT_NE(s, std::string::npos);
    ASSERT_NE(u, std::string::npos);
    EXPECT_LT(s, p.find(get));
    EXPECT_LT(p.find(get), u); /* in the order called */
}

TEST_F(Trace, TheCall1201OpensTheNextFunction)
{
    dravik_test::start_trace(prefix);
    // The split comes after the call that fills the function: number 1201 is still written to
    // func0, and func1 is then opened and stays empty.
    record_calls(1201);
    dravik_test::stop_trace();
    const std::string p = program();
    const std::string opened = "}\n\n\n\n\nvoid func1(void)\n{\n"
                               "\t/* output decls used later */\n"
                               "\tko4drValueTypeT type;\n";
    size_t at = p.find(opened);
    ASSERT_NE(at, std::string::npos);
    // Counts up to the point where func0 closes, which shows that the last call did not slip into
    // func1.
    EXPECT_EQ(occurrences(p.substr(0, at), kCall), 1201); // func0 holds 1201 calls
    // The search starts at func1, because later functions set nulloid in its declaration, while
    // func0 declares it first and assigns it afterwards.
    EXPECT_NE(p.find("\tko4drErrorT     err;\n"
                     "\tko4drObjectIdT  nulloid = ko4drPIGetNullId(&err);\n",
                     at),
              std::string::npos);
    EXPECT_NE(p.find("\tfunc0();\n\tfunc1();\n\treturn 0;\n}\n"), std::string::npos);
    EXPECT_EQ(p.find("func2"), std::string::npos);
}

TEST_F(Trace, AfterSixFunctionsTheProgramContinuesInTheNextFile)
{
    dravik_test::start_trace(prefix);
    record_calls(6 * 1201 + 5);
    ko4drGroupIdT lib = ko4drPICreateGroup("late", "library", &err);
    dravik_test::stop_trace();

    const std::string first = program(0);
    EXPECT_EQ(occurrences(first, kCall), 6 * 1201);
    for (int f = 0; f < 6; f++)
        EXPECT_NE(first.find("void func" + std::to_string(f) + "(void)"), std::string::npos);
    EXPECT_EQ(first.find("func6"), std::string::npos);
    EXPECT_EQ(first.find("main"), std::string::npos);

    const std::string second = program(1);
    const std::string part_head =
        "#include <stdio.h>\n\n"
        "#include \"ko4dr_dravik.h\"\n"
        "#include \"t_oidextern.h\"\n\n\n"
        "extern void check_results(ko4drObjectIdT result, ko4drErrorT err, char *fname, "
        "int lineno);\n\n"
        "\n\nvoid func6(void)\n{\n";
    EXPECT_EQ(second.compare(0, part_head.size(), part_head), 0) << second.substr(0, 400);
    EXPECT_EQ(occurrences(second, kCall), 5);
    EXPECT_NE(second.find(hex_name("OID_KO4DR_GROUP_%llx", lib.v2) + " = ko4drPICreateGroup("),
              std::string::npos);
    std::string tail = "}\n\n\n";
    for (int f = 0; f < 6; f++)
        tail += "extern void func" + std::to_string(f) + "(void);\n";
    tail += "int main(int argc, char **argv)\n{\n";
    for (int f = 0; f <= 6; f++)
        tail += "\tfunc" + std::to_string(f) + "();\n";
    tail += "\treturn 0;\n}\n";
    ASSERT_GE(second.size(), tail.size());
    EXPECT_EQ(second.substr(second.size() - tail.size()), tail);
    // Only the first file includes the definitions.
    EXPECT_EQ(occurrences(first + second, "_oiddecls.h"), 1);
    EXPECT_EQ(occurrences(first + second, "_oidextern.h"), 1);
}

/* ---- What is recorded ------------------------------------------------- */

TEST_F(Trace, RefusedCallsAreRecordedOrNotByTheirForm)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    ko4drGroupIdT other = ko4drPICreateGroup("other", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "c", "cell", &err);
    ko4drAttrIdT simple = ko4drGroupCreateAttr(lib, "area", KO4DR_SIMPLE, &err);
    ko4drGroupsIdT groups = ko4drGroupGetGroups(lib, &err);
    dravik_test::start_trace(prefix);

    // Written once the result is known: a refusal leaves no line.
    ko4drGroupCreateAttr(lib, "", KO4DR_SIMPLE, &err);
    EXPECT_EQ(err, KO4DR_INVALID_NAME);
    ko4drGroupGetAttrs(simple, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    ko4drComplexAttrGetValues(simple, &err);
    EXPECT_EQ(err, KO4DR_INVALID_ATTRTYPE);
    ko4drIterNextAttr(groups, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);

    // Written first: a refusal is recorded all the same.
    ko4drGroupAddName(cell, "", &err);
    EXPECT_EQ(err, KO4DR_INVALID_NAME);
    ko4drObjectDelete(ko4drPIGetNullId(&err), &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    ko4drGroupMoveAfter(cell, other, &err);
    EXPECT_EQ(err, KO4DR_REFERENCE_ERROR);
    ko4drIterNextName(groups, &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    ko4drIterQuit(groups, &err);
    dravik_test::stop_trace();

    const std::string p = program();
    EXPECT_EQ(p.find("ko4drGroupCreateAttr"), std::string::npos);
    EXPECT_EQ(p.find("ko4drGroupGetAttrs"), std::string::npos);
    EXPECT_EQ(p.find("ko4drComplexAttrGetValues"), std::string::npos);
    EXPECT_EQ(p.find("ko4drIterNextAttr"), std::string::npos);
    const std::string cell_name = hex_name("OID_KO4DR_GROUP_%llx", cell.v2);
    const std::string groups_name = hex_name("ITER_GROUP_%llx", groups);
    const std::string recorded = "\n\tko4drGroupAddName(" + cell_name +
                                 ",\"\",&err);\n\n"
                                 "\n\tko4drObjectDelete(nulloid,&err);\n\n"
                                 "\n\tko4drGroupMoveAfter(" +
                                 cell_name + "," + hex_name("OID_KO4DR_GROUP_%llx", other.v2) +
                                 ",&err);\n\n"
                                 "\n\tko4drIterNextName(" +
                                 groups_name +
                                 ",&err);\n\n"
                                 "\n\tko4drIterQuit(" +
                                 groups_name + ",&err);\n\n";
    // Right after the head: the refused calls above wrote nothing.
    EXPECT_NE(p.find(kHead + recorded), std::string::npos) << p;
}

TEST_F(Trace, InnerCallsOfDeleteMoveAndQuitAreNotRecorded)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    ko4drGroupIdT a = ko4drGroupCreateGroup(lib, "a", "cell", &err);
    ko4drGroupIdT b = ko4drGroupCreateGroup(lib, "b", "cell", &err);
    dravik_test::start_trace(prefix);
    ko4drGroupIdT pin = ko4drGroupCreateGroup(a, "p", "pin", &err);
    ko4drGroupCreateAttr(pin, "direction", KO4DR_SIMPLE, &err);
    ko4drGroupCreateDefine(a, "d", "pin", KO4DR_STRING, &err);
    ko4drObjectDelete(a, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    ko4drGroupCreateGroup(b, "q", "pin", &err);
    ko4drGroupMoveBefore(b, lib, &err); // refused, then the next call counts
    ko4drGroupMoveAfter(b, b, &err);
    EXPECT_EQ(ko4drPIGetTraceMode(&err), 1);
    ko4drObjectIsNull(b, &err);
    ko4drPIQuit(&err);
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(dravik_test::record_message, &err);
    dravik_test::stop_trace();

    const std::string p = program();
    EXPECT_EQ(occurrences(p, "ko4drObjectDelete("), 1);
    EXPECT_EQ(occurrences(p, "ko4drGroupMove"), 2);
    const std::string b_name = hex_name("OID_KO4DR_GROUP_%llx", b.v2);
    EXPECT_NE(p.find("\n\tko4drGroupMoveAfter(" + b_name + "," + b_name + ",&err);\n\n"
                     "\n\tko4drObjectIsNull(" + b_name + ",&err);\n\n"
                     "\n\tko4drPIQuit(&err);\n\n"
                     "\n\tko4drPIInit(&err);\n\n}\n\n\nint main"),
              std::string::npos)
        << p;
}

TEST_F(Trace, ACheckIsOneCallAndATableExtractionNoneWithoutTheirInnerCalls)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "a", "cell", &err);
    ko4drGroupCreateAttr(cell, "area", KO4DR_SIMPLE, &err);
    ko4drGroupIdT table = ko4drGroupCreateGroup(cell, "scalar", "cell_rise", &err);
    ko4drAttrIdT values = ko4drGroupCreateAttr(table, "values", KO4DR_COMPLEX, &err);
    ko4drComplexAttrAddStringValue(values, "0.5", &err);
    dravik_test::start_trace(prefix);
    ko4drCheckDravikLibrary(lib, &err); /* reports the misplaced table: its calls are inner */
    dravik_value_data *data = dravik_get_values_data(table);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->entries[0], 0.5);
    dravik_destroy_value_data(data);
    ko4drObjectIsNull(lib, &err);
    EXPECT_EQ(ko4drPIGetTraceMode(&err), 1); // restored after the check
    dravik_test::stop_trace();

    const std::string p = program();
    const std::string lib_name = hex_name("OID_KO4DR_GROUP_%llx", lib.v2);
    EXPECT_NE(p.find("nulloid = ko4drPIGetNullId(&err);\n\n"
                     "\n\tko4drCheckDravikLibrary(" + lib_name + ",&err);\n\n"
                     "\n\tko4drObjectIsNull(" + lib_name + ",&err);\n\n}"),
              std::string::npos)
        << p;
}

TEST_F(Trace, QueriesOfModesTextsAndNullHandlesAreNeverRecorded)
{
    dravik_test::start_trace(prefix);
    // 1300 rounds exceed the 1201 calls that fill a function. If even one of the four queries were
    // counted without being written, func1 would open.
    for (int i = 0; i < 1300; i++) {
        ko4drPIGetTraceMode(&err);
        ko4drPIGetErrorText(KO4DR_INVALID_NAME, &err);
        ko4drPIGetNullId(&err);
        ko4drPISetMessageHandler(dravik_test::record_message, &err);
    }
    dravik_test::stop_trace();
    const std::string p = program();
    EXPECT_EQ(occurrences(p, "void func"), 1); // nothing was counted either
    EXPECT_EQ(p.find("ko4drPIGetTraceMode"), std::string::npos);
    EXPECT_EQ(p.find("ko4drPIGetErrorText"), std::string::npos);
    EXPECT_EQ(p.find("ko4drPISetMessageHandler"), std::string::npos);
    EXPECT_EQ(occurrences(p, "ko4drPIGetNullId"), 1); // the head's own
}

TEST_F(Trace, TextArgumentsAreEscaped)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    dravik_test::start_trace(prefix);
    ko4drObjectSetFileName(lib, "dir\\x \"y\"\n", &err);
    ko4drObjectSetLineNo(lib, -3, &err);
    dravik_test::stop_trace();
    const std::string name = hex_name("OID_KO4DR_GROUP_%llx", lib.v2);
    EXPECT_NE(program().find("\n\tko4drObjectSetFileName(" + name +
                             ",\"dir\\\\x \\\"y\\\"\\n\",&err);\n\n"
                             "\n\tko4drObjectSetLineNo(" + name + ",-3,&err);\n\n"),
              std::string::npos);
}

/* ---- Files ------------------------------------------------------------ */

TEST_F(Trace, TraceFilesThatCannotBeCreated)
{
    // Set to success so that the failure code can come only from the call. The directory "missing"
    // does not exist, so the files cannot be created.
    err = KO4DR_NO_ERROR;
    ko4drPISetTraceMode((dir.path() + "/missing/t").c_str(), &err);
    EXPECT_EQ(err, KO4DR_TRACE_FILES_CANNOT_BE_OPENED);
    EXPECT_EQ(ko4drPIGetTraceMode(&err), 0);
    record_calls(3); // recorded nowhere, and harmless

    // A continuation file that cannot be created turns tracing off; the
    // calls themselves go on working.
    std::filesystem::create_directory(prefix + "01.c");
    dravik_test::start_trace(prefix);
    testing::internal::CaptureStdout();
    // Exactly enough calls to fill six functions, so the last one triggers the switch to file 01
    // and its failure.
    record_calls(6 * 1201);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Tracing turned off due to file open problems\n");
    EXPECT_EQ(ko4drPIGetTraceMode(&err), 0);
    ko4drGroupIdT g = ko4drPICreateGroup("still", "library", &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_NE(g.v2, nullptr);
    // A leftover error, to show that stopping a trace that is already off resets err to success.
    err = KO4DR_SYNTAX_ERROR;
    ko4drPIUnSetTraceMode(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // Calls written before the failure stay in file 00.
    EXPECT_EQ(occurrences(program(0), kCall), 6 * 1201);

    // A new trace starts afresh with its own numbering.
    dravik_test::start_trace(prefix + "b");
    record_calls(1);
    dravik_test::stop_trace();
    const std::string again = read_file(prefix + "b00.c");
    // Function numbers restart at 0 and main calls just func0, so no state of the failed trace is
    // carried over.
    EXPECT_NE(again.find("void func0(void)"), std::string::npos);
    EXPECT_NE(again.find("\tfunc0();\n\treturn 0;\n}\n"), std::string::npos);
}

TEST_F(Trace, StartingASecondTraceFinishesTheFirst)
{
    dravik_test::start_trace(prefix);
    record_calls(2);
    // Starting again without stopping must complete the first program, including its main, before
    // the new files are opened.
    dravik_test::start_trace(prefix + "2");
    record_calls(1);
    dravik_test::stop_trace();
    const std::string first = program();
    EXPECT_EQ(occurrences(first, kCall), 2);
    EXPECT_NE(first.find("int main(int argc, char **argv)"), std::string::npos);
    // The prefix is now t2, so this reads t200.c: the 2 belongs to the prefix and 00 is the file
    // number.
    EXPECT_EQ(occurrences(read_file(prefix + "200.c"), kCall), 1);
    err = KO4DR_SYNTAX_ERROR;
    ko4drPIUnSetTraceMode(&err); // nothing active: harmless
    EXPECT_EQ(err, KO4DR_NO_ERROR);
}

} // namespace

/* The exact-float switch changes what a replayed write produces, so it is
 * recorded like any other call, with the value it was given as 0 or 1. */
TEST_F(Trace, ExactFloatSwitchIsRecorded)
{
    dravik_test::start_trace(prefix);
    // 7 stands for any nonzero value and must be recorded as 1. The call returns the previous
    // setting, which the next line puts back so that other tests are not affected.
    int before = dravik_set_exact_floats(7);
    dravik_set_exact_floats(before);
    dravik_test::stop_trace();
    const std::string p = program();
    EXPECT_NE(p.find("\n\tdravik_set_exact_floats(1);\n\n"), std::string::npos) << p;
    // The search starts inside the first recorded call, at its "(1);". If before is 1, both lines
    // read the same, and this start keeps the first line from being counted as the second.
    EXPECT_NE(p.find("\n\tdravik_set_exact_floats(" + std::to_string(before) + ");\n\n", p.find("(1);")),
              std::string::npos)
        << p;
}
