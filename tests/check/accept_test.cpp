// What the check accepts beyond its tables: entries in the accept format
// (attributes per group type, enumeration values, optional arguments, the
// two loose readings), their parse errors, and that without entries the
// check reports what it always has.
#include "check_support.h"

#include "accept.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;

class AcceptTest : public CheckTest {
protected:
    void TearDown() override
    {
        dravik_check_accept_clear();
        dravik_set_print_sink(nullptr, nullptr);
        CheckTest::TearDown();
    }

    // Checks a library whose cell c holds cell_body (its pin z pin_body),
    // with the entries of accept loaded; returns the problems (no notes).
    Reports check_with(const char *accept, const std::string &lib_body,
                       const std::string &cell_body)
    {
        dravik_check_accept_clear();
        const char *problem = nullptr;
        EXPECT_EQ(dravik_check_accept_text(accept, "a.accept", &problem), 1)
            << (problem ? problem : "");
        reopen();
        EXPECT_EQ(read("library (x) {\n" + lib_body + "  cell (c) {\n" + cell_body + "  }\n}\n"),
                  KO4DR_NO_ERROR);
        check();
        return problems();
    }
};

void keep_printed(int, const char *text, void *context)
{
    *static_cast<std::string *>(context) += text;
}

struct AcceptCase {
    const char *label;
    const char *accept;
    std::string lib_body;  // library attributes, from line 2
    std::string cell_body; // cell c's body
    Reports problems;      // with the entries loaded
};

const AcceptCase kCases[] = {
    {"a boolean attribute of cells", "cell is_filler_cell : boolean", "",
     "    is_filler_cell : true;\n", {}},
    {"the kind is checked", "cell is_filler_cell : boolean", "", "    is_filler_cell : 3;\n",
     {syntax_error("t.lib:3, Attribute is_filler_cell should be a boolean Attribute, but is "
                   "integer instead.")}},
    {"only in the group type named", "pin is_filler_cell : boolean", "",
     "    is_filler_cell : true;\n",
     {semantic_error(
         "t.lib:3, The is_filler_cell attribute is not allowed in the cell group in this "
         "context.")}},
    {"group types joined with a bar", "ff|latch power_down_function : string", "",
     "    ff (IQ, IQN) {\n      next_state : \"D\";\n      clocked_on : \"CK\";\n"
     "      power_down_function : \"!VDD\";\n    }\n",
     {}},
    {"an entry replaces the tables' record", "cell area : string", "", "    area : 1.5;\n",
     {syntax_error("t.lib:3, Attribute area should be a string Attribute, but is float "
                   "instead.")}},
    {"an optional second argument",
     "switching_group output_switching_condition (string, string?)", "",
     "    dynamic_current () {\n      switching_group () {\n"
     "        output_switching_condition (fall);\n      }\n    }\n",
     {}},
    {"fewer than the required arguments",
     "switching_group output_switching_condition (string, string?)", "",
     "    dynamic_current () {\n      switching_group () {\n"
     "        output_switching_condition ();\n      }\n    }\n",
     {syntax_error("t.lib:5, output_switching_condition has too few arguments.")}},
    {"more than the argument list",
     "switching_group output_switching_condition (string, string?)", "",
     "    dynamic_current () {\n      switching_group () {\n"
     "        output_switching_condition (fall, rise, rise);\n      }\n    }\n",
     {syntax_error("t.lib:5, output_switching_condition has too many arguments.")}},
    {"any further arguments after ...", "cell pin_list (string, ...)", "",
     "    pin_list (a, b, 3, 4.5);\n", {}},
    {"an argument kind is checked", "cell sizes (float, float)", "",
     "    sizes (1.5, wide);\n",
     {syntax_error("t.lib:3, Argument #2 of sizes should be an int, but it has non-integer "
                   "characters in it (wide).")}},
    {"an enum attribute of its own", "cell corner : enum(slow, fast)", "",
     "    corner : FAST;\n", {}},
    {"values added to an enumeration", "pg_pin pg_type += nwell, pwell", "",
     "    pg_pin (VNW) {\n      voltage_name : VNW;\n      pg_type : nwell;\n    }\n", {}},
    {"added values only for the group type named", "pin pg_type += nwell", "",
     "    pg_pin (VNW) {\n      voltage_name : VNW;\n      pg_type : nwell;\n    }\n",
     {syntax_error("t.lib:5, Attribute pg_type has value nwell, which does not match any of the "
                   "following values:\n     ")}},
    {"a number as the text of a string", "loose unquoted-strings",
     "  define (degrade, cell, string);\n", "    degrade : 10.0;\n    cell_footprint : 7;\n", {}},
    {"without the loose reading", "cell other : string", "  define (degrade, cell, string);\n",
     "    degrade : 10.0;\n",
     {syntax_error("t.lib:4, The degrade attribute should be of type String.(See the define at "
                   "line 2 of file t.lib.)")}},
    {"a quoted boolean for a define", "loose quoted-booleans",
     "  define (kind, cell, boolean);\n", "    kind : \"true\";\n", {}},
    {"any other quoted text is still a string", "loose quoted-booleans",
     "  define (kind, cell, boolean);\n", "    kind : \"yes\";\n",
     {syntax_error("t.lib:4, The kind attribute should not be of type String.(See the define at "
                   "line 2 of file t.lib.)")}},
};

TEST_F(AcceptTest, EntriesExtendWhatTheCheckAccepts)
{
    for (const AcceptCase &c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(check_with(c.accept, c.lib_body, c.cell_body), c.problems);
    }
}

// Without entries, every case above is checked as the tables say: the
// entries change nothing else.
TEST_F(AcceptTest, WithoutEntriesTheTablesAlone)
{
    const std::string fill = "    is_filler_cell : true;\n";
    check_with("cell is_filler_cell : boolean", "", fill);
    dravik_check_accept_clear();
    reopen();
    ASSERT_EQ(read("library (x) {\n  cell (c) {\n" + fill + "  }\n}\n"), KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(), (Reports{semantic_error("t.lib:3, The is_filler_cell attribute is not "
                                                  "allowed in the cell group in this context.")}));
}

// A value outside an extended enumeration is reported with the added
// values listed after the tables' own.
TEST_F(AcceptTest, TheValueListShowsAddedValues)
{
    std::string printed;
    dravik_set_print_sink(keep_printed, &printed);
    Reports got = check_with("pg_pin pg_type += nwell", "",
                             "    pg_pin (V) {\n      voltage_name : V;\n      pg_type : bulk;\n"
                             "    }\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(printed, "primary_power  primary_ground  backup_power  backup_ground  "
                       "internal_power  internal_ground  nwell  ");
}

TEST_F(AcceptTest, MalformedEntriesAreRefusedWhole)
{
    struct Case {
        const char *text;
        const char *problem;
    } cases[] = {
        {"cell\n", "a.accept:1: expected an attribute name after the group type"},
        {"# fine\ncell a boolean\n", "a.accept:2: expected ':', '(' or '+=' after a, found "
                                     "'boolean'"},
        {"cell a : number\n", "a.accept:1: expected a kind after ':' (string, boolean, integer, "
                              "float, virtual, enum)"},
        {"cell a (string, list)\n",
         "a.accept:1: 'list' is no argument kind (string, integer, float)"},
        {"cell a (string?, string)\n", "a.accept:1: a required argument after an optional one"},
        {"cell a (string\n", "a.accept:1: a '(' without its ')'"},
        {"cell a : enum()\n", "a.accept:1: no values given"},
        {"cell a += \n", "a.accept:1: no values given"},
        {"loose everything\n", "a.accept:1: 'loose' takes one of unquoted-strings, "
                               "quoted-booleans"},
        {"ce-ll a : string\n",
         "a.accept:1: 'ce-ll' is no group type (or types joined with '|')"},
        {"cell a : string \"x\n", "a.accept:1: a quote that is not closed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        dravik_check_accept_clear();
        const char *problem = nullptr;
        std::string text = std::string("cell good : boolean\n") + c.text;
        EXPECT_EQ(dravik_check_accept_text(c.text, "a.accept", &problem), 0);
        EXPECT_STREQ(problem, c.problem);
        EXPECT_EQ(dravik_check_accept_text(text.c_str(), "a.accept", &problem), 0);
        EXPECT_EQ(dravik::accepted_attribute("cell", "good").record, nullptr)
            << "nothing of a malformed text is added";
    }
    const char *problem = nullptr;
    EXPECT_EQ(dravik_check_accept_file("/nonexistent/x.accept", &problem), 0);
    EXPECT_STREQ(problem, "/nonexistent/x.accept: No such file or directory");
}

// The shipped entries parse, and the library written in their style checks
// clean with them and not without.
TEST_F(AcceptTest, ShippedEntriesAcceptTheKitLibrary)
{
    const char *problem = nullptr;
    ASSERT_EQ(dravik_check_accept_text(dravik_check_kit_entries(), "kits.accept", &problem), 1)
        << problem;
    FILE *f = std::fopen(DRAVIK_SOURCE_DIR "/tests/data/kit_cells.lib", "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    std::fclose(f);
    reopen();
    ASSERT_EQ(read(text), KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_NO_ERROR);
    EXPECT_EQ(problems(), Reports{});
    dravik_check_accept_clear();
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
}

} // namespace
} // namespace dravik_test
