// The grammar: what each construct builds, the values and their
// simplification, expressions and precedence, the lines and comments that
// objects receive (which follow from when the parser creates them), the
// group-naming reports and syntax errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages.h"
#include "read_support.h"

namespace {

using dravik_test::ReadTest;

// Adds nothing to ReadTest; the separate class gives these tests their own suite name and gives
// Members a base that shares the same read(), dump() and reports() helpers.
class Grammar : public ReadTest {};

struct Case {
    const char *body; /* statements inside "library (L) {" ... "}" */
    const char *tree; /* the library's members as dump() spells them */
};

/* Reads each body inside a library group, in a fresh store, and compares
 * the library's members; no reports are expected. */
class Members : public Grammar {
protected:
    // Each case gets a store of its own, so a member left by one row cannot show up in the dump of
    // the next. Failures are non-fatal and print the body, so one bad row does not hide those
    // after it.
    void expect(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            ko4drErrorT ignored;
            // Quitting comes before the new init so that the previous case's store is closed
            // first. The handler is then installed for the new store and the shared message list
            // emptied, otherwise the check for no reports could see an earlier row's messages or
            // miss this row's.
            ko4drPIQuit(&ignored);
            ko4drPIInit(&ignored);
            ko4drPISetMessageHandler(dravik_test::record_message, &ignored);
            dravik_test::messages().clear();
            EXPECT_EQ(read(std::string("library (L) {\n") + c.body + "\n}\n"), KO4DR_NO_ERROR)
                << c.body;
            EXPECT_EQ(dump(), std::string("library(L)@1{") + c.tree + "}") << c.body;
            // The streamed text is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(reports().empty()) << c.body << ": " << reports().front();
        }
    }
};

TEST_F(Members, GroupsAndComplexAttributes)
{
    // Braces decide the kind: "x ()" with braces is a group, without them a complex attribute, and
    // the semicolon after an attribute may be missing. Commas between names or values are
    // optional. Numbers used as group names are respelled, so 2.50 becomes 2.5 and 1e20 becomes
    // 1e+20. The argument of "values" stays a string even for a lone 1, whereas "x (1)" gives an
    // int.
    expect({
        {"cell (A) { }", "cell(A)@2{}"},
        {"x () ;", "x()@2"},
        {"x () { }", "x()@2{}"},
        {"pin (A, B) { }", "pin(A,B)@2{}"},
        {"pin (A B) { }", "pin(A,B)@2{}"},
        {"pin (A:B) { }", "pin(A:B)@2{}"},
        {"cell (1) { }", "cell(1)@2{}"},
        {"cell (2.50) { }", "cell(2.5)@2{}"},
        {"cell (0.1) { }", "cell(0.1)@2{}"},
        {"cell (1e20) { }", "cell(1e+20)@2{}"},
        {"cell (true) { } cell (FALSE) { }", "cell(true)@2{} cell(false)@2{}"},
        {"cell (\"a b\") { }", "cell(a b)@2{}"},
        {"cell (A) { pin (Z) { } }", "cell(A)@2{pin(Z)@2{}}"},
        {"index_1 (\"1, 2\") ;", "index_1(string(1, 2))@2"},
        {"v (1, 2.0, x, true, a:b) ;",
         "v(int(1),float(2),string(x),bool(1),string(a:b))@2"},
        {"v (-1 +2 -.5) ;", "v(int(-1),int(2),float(-0.5))@2"},
        {"values(1) ;", "values(string(1))@2"},
        {"values(0:3)", "values(string(0:3))@2"},
        {"capacitive_load_unit (1, pf) ;", "capacitive_load_unit(int(1),string(pf))@2"},
        {"x (1) y (2)", "x(int(1))@2 y(int(2))@2"},
    });
}

TEST_F(Members, SimpleAttributeValuesAreSimplified)
{
    expect({
        {"a : 3 ;", "a:int(3)@2"},
        {"a : 3.0 ;", "a:float(3)@2"},
        {"a : -3 ;", "a:int(-3)@2"},
        {"a : - 3 ;", "a:int(-3)@2"},
        {"a : - 2.5 ;", "a:float(-2.5)@2"},
        {"a : + 2.5 ;", "a:float(2.5)@2"},
        {"a : x ;", "a:string(x)@2"},
        {"a : \"x\" ;", "a:string(x)@2"},
        {"a : TRUE ;", "a:bool(1)@2"},
        {"a : false ;", "a:bool(0)@2"},
        {"a : 1-2 ;", "a:string(1-2)@2"},
        {"a : 3ns ;", "a:string(3ns)@2"},
        {"a : A[0:3] ;", "a:string(A[0:3])@2"},
        {"a : 3", "a:int(3)@3"},
        {"a : 1 b : 2", "a:int(1)@2 b:int(2)@3"},
        {"a : - -2147483648 ;", "a:float(2147483648)@2"}, /* warned: beyond 32 bits */
    });
}

TEST_F(Members, ExpressionsKeepTheirTree)
{
    // Constant operands are not computed: "1 + 2" keeps its plus node, and "(5)" keeps a node for
    // the parentheses. Operators of equal rank group to the left, so x - y - z is (x - y) - z, and
    // a unary minus binds tighter than "*". "- - 2" stays two nested nodes, although a single "-
    // 3" becomes a plain int. Unlike "1-2", "x*y" splits without spaces.
    expect({
        {"a : 2 * x ;", "a:[* int(2) string(x)]@2"},
        {"a : (5) ;", "a:[() int(5)]@2"},
        {"a : - vdd ;", "a:[- string(vdd)]@2"},
        {"a : - - 2 ;", "a:[- [- int(2)]]@2"},
        {"a : 1 + 2 ;", "a:[+ int(1) int(2)]@2"},
        {"a : x - y - z ;", "a:[- [- string(x) string(y)] string(z)]@2"},
        {"a : x + y * z ;", "a:[+ string(x) [* string(y) string(z)]]@2"},
        {"a : - x * y ;", "a:[* [- string(x)] string(y)]@2"},
        {"a : x / y * z ;", "a:[* [/ string(x) string(y)] string(z)]@2"},
        {"a : (x + y) * 0.5 ;", "a:[* [() [+ string(x) string(y)]] float(0.5)]@2"},
        {"a : x*y ;", "a:[* string(x) string(y)]@2"},
        {"a = x / 2 ;", "a=[/ string(x) int(2)]@2"},
    });
}

TEST_F(Members, VariablesAndDefines)
{
    // An unrecognised type word such as "real" gives UNDEFINED without a report, the same value
    // type that define_group shows. Defining a name again for another group type with the same
    // value type extends the existing define, pin|cell, and moves its line from 2 to 3.
    expect({
        {"b = 4 ;", "b=int(4)@2"},
        {"b = \"s\" ;", "b=string(s)@2"},
        {"b = true ;", "b=bool(1)@2"},
        {"define (my_attr, cell, float) ;", "define(my_attr,cell,FLOAT32)@2"},
        {"define (my_attr, cell, real) ;", "define(my_attr,cell,UNDEFINED)@2"},
        {"define (s, \"pin\", string) ; define (i, pin, integer) ; define (b, pin, boolean) ;",
         "define(s,pin,STRING)@2 define(i,pin,INT32)@2 define(b,pin,BOOLEAN)@2"},
        {"define_group (g, cell) ;", "define(g,cell,UNDEFINED)@2"},
        {"define (a, pin, float) ;\ndefine (a, cell, float) ;", "define(a,pin|cell,FLOAT32)@3"},
        /* the type is already listed: refused, the define keeps its line */
        {"define (a, pin, float) ;\ndefine (a, pin, integer) ;", "define(a,pin,FLOAT32)@2"},
    });
}

/* ---- Lines: when objects are created ----------------------------------------- */

TEST_F(Grammar, ObjectsGetTheLineOfTheTokenThatCreatedThem)
{
    // The warning about the brace is expected on standard output, so capturing has to start before
    // the read.
    testing::internal::CaptureStdout();
    EXPECT_EQ(read("library (L) {\n"           // 1
                   "  cell (A)\n"              // 2
                   "  {\n"                     // 3
                   "    area : 1\n"            // 4
                   "    ;\n"                   // 5
                   "    x (1,\n"               // 6
                   "       2) ;\n"             // 7
                   "    y (3)\n"               // 8
                   "    z : 2 ;\n"             // 9
                   "    b = \"s\"\n"           // 10
                   "    ;\n"                   // 11
                   "    c = 1 + 2\n"           // 12
                   "    ;\n"                   // 13
                   "    define (d, cell,\n"    // 14
                   "            float)\n"      // 15
                   "    ;\n"                   // 16
                   "    pin (Z\n"              // 17
                   "        ) { }\n"           // 18
                   "  }\n"                     // 19
                   "}\n"),
              KO4DR_NO_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: line 3: Opening Curly must be on same line as group declaration!\n");
    EXPECT_EQ(dump(), "library(L)@1{cell(A)@2{area:int(1)@5 x(int(1),int(2))@7 y(int(3))@8 "
                      "z:int(2)@9 b=string(s)@10 c=[+ int(1) int(2)]@13 "
                      "define(d,cell,FLOAT32)@16 pin(Z)@18{}}}");
}

TEST_F(Grammar, ObjectsRecordTheFileTheyWereReadFrom)
{
    // The path must stay alive and unchanged through the checks below, since they compare against
    // the address of its characters.
    const std::string &path = write_file("f.lib", "library (L) {\n a : 1 ;\n x (1) ;\n}\n");
    ko4drReadDravikFile(path.c_str(), &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    ko4drGroupIdT lib = top();
    // With two C strings EXPECT_EQ compares addresses, not characters, so a copy holding the same
    // text would fail here.
    EXPECT_EQ(ko4drObjectGetFileName(lib, &err), path.c_str()); /* the caller's own text */
    ko4drAttrsIdT it = ko4drGroupGetAttrs(lib, &err);
    // The end of the iteration is an id whose v2 is null, so the assignment in the condition both
    // advances and stops the loop.
    for (ko4drAttrIdT a; (a = ko4drIterNextAttr(it, &err)).v2;)
        EXPECT_EQ(ko4drObjectGetFileName(a, &err), path.c_str());
    ko4drIterQuit(it, &err);
}

/* ---- Comments ------------------------------------------------------------------ */

TEST_F(Grammar, CommentsGoToTheObjectTheyPrecede)
{
    // What matters is whether the comment is read before or after an object is created. Several
    // rows open with a plain attribute such as "first : 0 ;" so that the library already exists,
    // and a later comment reaches the next member instead of the library. Consecutive comments are
    // joined with a newline between their texts.
    struct {
        const char *text;
        const char *tree;
    } cases[] = {
        {"/* lib */\nlibrary (L) {\n  /* before area */\n  area : 1 ;\n  cell (A) { }\n}",
         "library(L)@2/* lib */{area:int(1)@4/* before area */ cell(A)@5{}}"},
        /* two comments in a row reach the object as one text */
        {"library (L) {\n x : 1 ;\n/* a */\n/* b */ area : 1 ;\n}",
         "library(L)@1{x:int(1)@2 area:int(1)@4/* a \n b */}"},
        /* the first comment of a body belongs to the group (read before it is created) */
        {"library (L) {\n/* a */\n/* b */ area : 1 ;\n}", "library(L)@1/* a \n b */{area:int(1)@3}"},
        /* inside a statement, before any token followed the comment text */
        {"library (L) {\n area : /* c */ 1 ;\n}", "library(L)@1{area:int(1)@2/* c */}"},
        /* right after "{" with nothing before the head: the group's own */
        {"library (L) { /* inside */\n a : 1 ;\n}", "library(L)@1/* inside */{a:int(1)@2}"},
        /* with a comment before the head: handed on to the next object */
        {"/* h */ library (L) { /* inside */\n a : 1 ;\n}",
         "library(L)@1/* h */{a:int(1)@2/* inside */}"},
        {"library (L) {\n first : 0 ;\n /* x */ x (1) ;\n /* g */ cell (A) { }\n"
         " /* d */ define (d, cell, float) ;\n}",
         "library(L)@1{first:int(0)@2 x(int(1))@3/* x */ define(d,cell,FLOAT32)@5/* d */ "
         "cell(A)@4/* g */{}}"},
        /* a comment after the top-level group is read without error */
        {"library (L) { }\n/* trailing", "library(L)@1{}"},
    };
    for (const auto &c : cases) {
        ko4drErrorT ignored;
        // A fresh store per row keeps earlier libraries out of dump(). No handler is installed
        // here, because this test looks only at the return code and the tree.
        ko4drPIQuit(&ignored);
        ko4drPIInit(&ignored);
        EXPECT_EQ(read(c.text), KO4DR_NO_ERROR) << c.text;
        EXPECT_EQ(dump(), c.tree) << c.text;
    }
}

TEST_F(Grammar, DeferredCommentWaitsForAGroupOrDefine)
{
    /* " b " comes after the statement of area had begun: deferred. A
     * group without a comment of its own leaves it deferred; the define
     * hands it on, so the attribute after the define receives it. */
    ASSERT_EQ(read("library (L) {\n"
                   " first : 0 ;\n"
                   " /* a */ area : /* b */ 1 ;\n"
                   " cell (X) { }\n"
                   " define (d, cell, float) ;\n"
                   " e : 1 ;\n"
                   "}\n"),
              KO4DR_NO_ERROR);
    // dump() writes a group's attributes first, then its defines, then its subgroups, so e
    // precedes cell (X) here although it was read later. The @ numbers show the source order.
    EXPECT_EQ(dump(), "library(L)@1{first:int(0)@2 area:int(1)@3/* a */ e:int(1)@6/* b */ "
                      "define(d,cell,FLOAT32)@5 cell(X)@4{}}");
}

/* ---- Group naming reports ------------------------------------------------------ */

TEST_F(Grammar, DuplicateNumericNameIsReportedUnlessTheTypeIsExempt)
{
    ASSERT_EQ(read("library (L) {\n cell (1) { }\n cell (1) {\n }\n"
                   " internal_power (2) { }\n internal_power (2) { }\n}\n"),
              KO4DR_NO_ERROR);
    EXPECT_EQ(reports(), std::vector<std::string>{
                             "DIR/t.lib:4: The group name 1 is already being used in this context."});
    // This must be fatal, because the next two lines index the first message.
    ASSERT_EQ(dravik_test::messages().size(), 1u);
    // The message carries error severity and the syntax error code, yet the read above returned no
    // error: a naming report does not stop the parser.
    EXPECT_EQ(dravik_test::messages()[0].severity, KO4DR_SEVERITY_ERROR);
    EXPECT_EQ(dravik_test::messages()[0].code, KO4DR_SYNTAX_ERROR);
    /* the name is attached all the same */
    EXPECT_EQ(dump(), "library(L)@1{cell(1)@2{} cell(1)@3{} internal_power(2)@5{} "
                      "internal_power(2)@6{}}");
}

TEST_F(Grammar, DuplicateStringNameIsReportedForKnownTypesOnly)
{
    // Each type appears twice with the same name, so the single expected report shows which pair
    // is checked.
    ASSERT_EQ(read("library (L) {\n pin (A) { }\n pin (A) { }\n my_group (B) { }\n"
                   " my_group (B) { }\n vector (C) { }\n vector (C) { }\n}\n"),
              KO4DR_NO_ERROR);
    /* pin is a known type; my_group is not; vector is exempt */
    EXPECT_EQ(reports(), std::vector<std::string>{
                             "DIR/t.lib:3: The group name A is already being used in this context."});
}

TEST_F(Grammar, EmptyGroupNameIsReportedAsInvalid)
{
    // Only the empty name is dropped, not the group: the first cell stays without a name, and the
    // second keeps its other name, 2. Both reads of "" are reported, and this report text ends
    // with a newline of its own.
    ASSERT_EQ(read("library (L) {\n cell (\"\") { }\n cell (\"\", 2) { }\n}\n"), KO4DR_NO_ERROR);
    EXPECT_EQ(reports(),
              (std::vector<std::string>{
                  "DIR/t.lib:2: The group name \"\" is invalid. It will not be added to the "
                  "database\n",
                  "DIR/t.lib:3: The group name \"\" is invalid. It will not be added to the "
                  "database\n"}));
    EXPECT_EQ(dump(), "library(L)@1{cell()@2{} cell(2)@3{}}");
}

/* ---- Syntax errors ------------------------------------------------------------- */

TEST_F(Grammar, SyntaxErrorStopsTheReadAndKeepsWhatWasBuilt)
{
    // A file holds one top-level group, so a second one is refused on its first line, as is an
    // attribute outside any group. For input that ends too early the line is where the text stops:
    // three lines with a final newline give 4, and empty input gives 1.
    struct {
        const char *text;
        int line;         /* of the report */
        const char *tree; /* what stays in the store */
    } cases[] = {
        {"library (a) { }\nlibrary (b) { }\n", 2, "library(a)@1{}"},
        {"library (L) {\n a : 1 ;\n ;\n}\n", 3, "library(L)@1{a:int(1)@2}"},
        /* the attribute is created on its value, before the missing ";" is seen */
        {"library (L) {\n b = 4 }\n", 2, "library(L)@1{b=int(4)@2}"},
        {"library (L) {\n define (x, cell, 3) ;\n}\n", 2, "library(L)@1{}"},
        {"a : 1 ;\n", 1, ""},
        {"library (L) {\n cell (A) {\n area : 1 ;\n", 4,
         "library(L)@1{cell(A)@2{area:int(1)@3}}"},
        /* the default reduction creates a before the "+" is refused */
        {"library (L) { a : \"x\" + 1 ; }", 1, "library(L)@1{a:string(x)@1}"},
        {"library (L) {\n a : 1 ;\n}\n}\n", 4, "library(L)@1{a:int(1)@2}"},
        {"", 1, ""},
    };
    for (const auto &c : cases) {
        ko4drErrorT ignored;
        ko4drPIQuit(&ignored);
        ko4drPIInit(&ignored);
        ko4drPISetMessageHandler(dravik_test::record_message, &ignored);
        dravik_test::messages().clear();
        EXPECT_EQ(read(c.text), KO4DR_SYNTAX_ERROR) << c.text;
        // Exactly one report is expected per row, whatever had been built by then, so the parser
        // gives up at the first error instead of resuming.
        EXPECT_EQ(reports(), std::vector<std::string>{"===\nERROR === syntax error file: DIR/t.lib, "
                                                      "line number " +
                                                      std::to_string(c.line) + "\nERROR ==="})
            << c.text;
        EXPECT_EQ(dump(), c.tree) << c.text;
    }
}

TEST_F(Grammar, DefaultHandlerPrintsTheSyntaxError)
{
    // The default handler replaces the recording one for this test, so the message goes to
    // standard output and must be captured there.
    ko4drPISetMessageHandler(ko4drDefaultMessageHandler, &err);
    testing::internal::CaptureStdout();
    EXPECT_EQ(read("library (L) {\n ;\n}\n"), KO4DR_SYNTAX_ERROR);
    std::string out = testing::internal::GetCapturedStdout();
    // The handler puts "ERROR: " before the text and the description of the error code after it.
    // The raw output holds the real directory, which reports() spells as DIR.
    EXPECT_EQ(out, "ERROR: ===\nERROR === syntax error file: " + dir_ +
                       "/t.lib, line number 2\nERROR === (Syntax Error Encountered)\n");
}

TEST_F(Grammar, NestingBeyondTheGroupStackStopsTheRead)
{
    // Puts each opening and each closing brace on its own line, so depth groups take 2 * depth
    // lines and the first closing brace is on line depth + 1.
    auto nested = [](const std::string &type, int depth) {
        std::string text;
        for (int i = 0; i < depth; i++)
            text += type + " (" + std::to_string(i) + ") {\n";
        for (int i = 0; i < depth; i++)
            text += "}\n";
        return text;
    };
    EXPECT_EQ(read(nested("ok", 1000), "ok.lib"), KO4DR_NO_ERROR);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(read(nested("deep", 1001), "deep.lib"), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(reports(), std::vector<std::string>{"===\nERROR === nesting too deep file: "
                                                  "DIR/deep.lib, line number 1002\nERROR ==="});
    /* the next read starts with an empty group stack */
    EXPECT_EQ(read("library (after) { }\n", "after.lib"), KO4DR_NO_ERROR);
    // The store still holds what the two earlier reads built, so only the first 17 characters, the
    // length of the expected text, are compared.
    EXPECT_EQ(dump().substr(0, 17), "library(after)@1{");
}

TEST_F(Grammar, ParserStackLimitIsReportedAsMemoryExhausted)
{
    // Each minus sign waits for its operand, so none of the 12000 can be completed before the 1 is
    // reached and all of them pile up on the parser's stack. This limit is separate from the one
    // on open groups, since only one group is open here.
    std::string deep = "library (L) {\n a : ";
    for (int i = 0; i < 12000; i++)
        deep += "- ";
    deep += "1 ;\n}\n";
    EXPECT_EQ(read(deep), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(reports(), std::vector<std::string>{"===\nERROR === memory exhausted file: "
                                                  "DIR/t.lib, line number 2\nERROR ==="});
    // The library was created at its head and stays; the attribute needed its whole expression and
    // was never built.
    EXPECT_EQ(dump(), "library(L)@1{}");
}

} // namespace
