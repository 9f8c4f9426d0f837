// The library check: the choice of the syntax tables, the group walk with
// its name, attribute, sub-group and define checks, and the result.
#include "check_support.h"

#include "check.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;

// Adds nothing to CheckTest and only names the suite. Most tests below follow one pattern: build a
// library text, read it, run check() and compare the collected reports with an exact, ordered
// list.
class DriverTest : public CheckTest {};

// ---- Choosing the tables ----------------------------------------------

struct TableChoice {
    // Shown by SCOPED_TRACE when a case fails, since the loop otherwise gives no hint which row
    // was running.
    const char *label;
    const char *head; // library attributes
    Reports reports;  // every report, notes included
    // Kept apart from the reports because it cannot be derived from their severity: an integer
    // delay_model gives only notes and a warning, yet the result is KO4DR_SYNTAX_ERROR.
    ko4drErrorT result;
};

// The choice rests on technology and delay_model together. An absent technology counts as cmos and
// an absent delay_model as generic_cmos. Naming fpga in either place selects the fpga tables, so
// cmos with delay_model fpga gets them too. A technology that matches no table ends in the list of
// known ones, and the group walk is not run: `technology : 5` lacks the closing "should be
// complex" report that `technology : cmos` receives from the walk. A wrong form or wrong order is
// reported but does not prevent a choice.
const TableChoice kTableChoices[] = {
    {"nothing said: cmos assumed",
     "",
     {note("No technology attribute specified in the library; the technology 'cmos' is "
           "assumed."),
      note("No delay_model attribute specified in the library; the delay_model 'generic_cmos' is "
           "assumed."),
      note("Using the cmos syntax tables...")},
     KO4DR_NO_ERROR},
    {"fpga whatever the delay model",
     "  technology (fpga);\n  delay_model : table_lookup;\n",
     {note("The technology fpga was specified."), note("delay_model specified was table_lookup."),
      note("Using the fpga syntax tables...")},
     KO4DR_NO_ERROR},
    {"cmos with a delay model that names tables",
     "  technology (cmos);\n  delay_model : fpga;\n",
     {note("The technology cmos was specified."), note("delay_model specified was fpga."),
      note("Using the fpga syntax tables...")},
     KO4DR_NO_ERROR},
    {"unknown technology",
     "  technology (nmos);\n",
     {note("The technology nmos was specified."),
      note("No delay_model attribute specified in the library; the delay_model 'generic_cmos' is "
           "assumed."),
      syntax_error("I cannot check the syntax of this particular technology/delay_model "
                   "combination!"),
      note(" Here is a list of technologies/delay_models I can handle:"), note("  fpga"),
      note("  cmos")},
     KO4DR_SYNTAX_ERROR},
    {"technology names are case-sensitive",
     "  technology (CMOS);\n",
     {note("The technology CMOS was specified."),
      note("No delay_model attribute specified in the library; the delay_model 'generic_cmos' is "
           "assumed."),
      syntax_error("I cannot check the syntax of this particular technology/delay_model "
                   "combination!"),
      note(" Here is a list of technologies/delay_models I can handle:"), note("  fpga"),
      note("  cmos")},
     KO4DR_SYNTAX_ERROR},
    {"simple technology still selects",
     "  technology : cmos;\n  delay_model : table_lookup;\n",
     {syntax_error("The technology attribute specified at t.lib:2 is a simple attribute and "
                   "should be a complex attribute!"),
      note("delay_model specified was table_lookup."), note("Using the cmos syntax tables..."),
      syntax_error("t.lib:2, Attribute technology should be complex, but is simple here.")},
     KO4DR_SYNTAX_ERROR},
    {"simple technology of another type",
     "  technology : 5;\n",
     {syntax_error("The technology attribute specified at t.lib:2 is a simple attribute and "
                   "should be a complex attribute!"),
      syntax_error("Not only is the technology attribute type wrong, so is the value type! It "
                   "should be a string, but there's a value of some other type here!"),
      note("No delay_model attribute specified in the library; the delay_model 'generic_cmos' is "
           "assumed."),
      syntax_error("I cannot check the syntax of this particular technology/delay_model "
                   "combination!"),
      note(" Here is a list of technologies/delay_models I can handle:"), note("  fpga"),
      note("  cmos")},
     KO4DR_SYNTAX_ERROR},
    {"second string wins and is reported",
     "  technology (cmos, fpga);\n",
     {syntax_error("Found a string argument, but it was not the first and only argument of "
                   "technology!"),
      note("The technology fpga was specified."),
      note("No delay_model attribute specified in the library; the delay_model 'generic_cmos' is "
           "assumed."),
      note("Using the fpga syntax tables..."),
      syntax_error("t.lib:2, technology has too many arguments.")},
     KO4DR_SYNTAX_ERROR},
    {"technology without a string",
     "  technology (5);\n",
     {syntax_error("The technology attribute at t.lib:2 should only have one string value; More "
                   "than one, or non-string attributes detected!"),
      syntax_error("The technology attribute at t.lib:2 should only have one string value; No "
                   "string value was  detected!"),
      note("No delay_model attribute specified in the library; the delay_model 'generic_cmos' is "
           "assumed."),
      syntax_error("I cannot check the syntax of this particular technology/delay_model "
                   "combination!"),
      note(" Here is a list of technologies/delay_models I can handle:"), note("  fpga"),
      note("  cmos")},
     KO4DR_SYNTAX_ERROR},
    {"complex delay model",
     "  technology (cmos);\n  delay_model (table_lookup);\n",
     {note("The technology cmos was specified."),
      warning("The delay_model attribute was not a simple attribute. Ignoring the specification. "
              "'generic_cmos' will be assumed."),
      note("Using the cmos syntax tables..."),
      syntax_error("t.lib:3, Attribute delay_model should be simple, but is complex here.")},
     KO4DR_SYNTAX_ERROR},
    {"delay model of another type",
     "  technology (cmos);\n  delay_model : 3;\n",
     {note("The technology cmos was specified."),
      warning("The delay_model attribute at t.lib:3 was not a simple attribute of string type. "
              "'generic_cmos' will be assumed."),
      note("Using the cmos syntax tables...")},
     KO4DR_SYNTAX_ERROR},
    {"delay model before technology",
     "  delay_model : table_lookup;\n  technology (cmos);\n",
     {note("The technology cmos was specified."), note("delay_model specified was table_lookup."),
      syntax_error("The delay_model should be declared after the technology, but is not. Check "
                   "lines t.lib:3 and t.lib:2."),
      note("Using the cmos syntax tables...")},
     KO4DR_SYNTAX_ERROR},
};

// Compares messages() and not problems(), because the tables chosen are visible only in the notes.
// Their order matters as well: first the technology, then the delay model, then the tables, and
// after those whatever the walk finds.
TEST_F(DriverTest, ChoosesTablesFromTechnologyAndDelayModel)
{
    for (const TableChoice &c : kTableChoices) {
        SCOPED_TRACE(c.label);
        reopen();
        ASSERT_EQ(read(std::string("library (x) {\n") + c.head + "}\n"), KO4DR_NO_ERROR);
        EXPECT_EQ(check(), c.result);
        EXPECT_EQ(messages(), c.reports);
    }
}

// The check has to refuse anything that is not a live library group before it looks inside, and it
// answers with the same single report whatever the handle was.
TEST_F(DriverTest, TopGroupMustBeALibrary)
{
    const std::string foul = "The top level group is not of type 'library'! This error is so foul, "
                             "so heinous, so serious, \nso major, so fatal, that syntax/semantic "
                             "checking is terminating!";
    // A cell containing an attribute that the walk would refuse. The expected list holds nothing
    // about foo, which shows that checking ends at the top group and does not go on below it.
    ASSERT_EQ(read("cell (x) {\n  foo : 1;\n}\n"), KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(messages(), Reports{syntax_error(foul)});

    // Null, deleted and garbage handles are refused the same way, never read.
    ko4drGroupIdT lib = library();
    // The local handle keeps its old contents after the delete, which makes it the stale handle
    // for the list below.
    ko4drObjectDelete(lib, &err);
    // Gives the last handle a readable address that does not lead to a group. The handle claims
    // the group type, so its type field alone is not enough to accept it. The variable has to stay
    // in scope while the handles are in use.
    const int word = 0;
    const ko4drGroupIdT handles[] = {
        ko4drPIGetNullId(&err), lib, {(void *)KO4DR_GROUP, (void *)&word}};
    for (const ko4drGroupIdT &h : handles) {
        // The refusal may not depend on nocheck mode, so each handle is tried with the mode off
        // and then on. The mode is set explicitly on both passes because it would otherwise carry
        // over from the pass before.
        for (bool nocheck : {false, true}) {
            if (nocheck)
                ko4drPISetNocheckMode(&err);
            else
                ko4drPIUnSetNocheckMode(&err);
            // Drops the report of the previous pass and anything the mode switch may have added,
            // so the comparison below sees the output of one check.
            messages().clear();
            // Starts as success so that the failure compared below must have been written by the
            // call. The return value and the error argument are both expected to carry the result.
            ko4drErrorT e = KO4DR_NO_ERROR;
            EXPECT_EQ(ko4drCheckDravikLibrary(h, &e), KO4DR_SYNTAX_ERROR);
            EXPECT_EQ(e, KO4DR_SYNTAX_ERROR);
            EXPECT_EQ(messages(), Reports{syntax_error(foul)});
        }
    }
}

// ---- The group walk -----------------------------------------------------

struct WalkCase {
    const char *label;
    const char *body; // library body after technology and delay model (from line 4)
    Reports problems; // reports that are not notes, in order
};

const char *const kHead = "library (x) {\n  technology (cmos);\n  delay_model : table_lookup;\n";

const WalkCase kWalkCases[] = {
    {"names: one expected",
     "  cell (A, B) {\n  }\n",
     {syntax_error("t.lib:4, The cell group in this context should have 1 name, but 2 names are "
                   "there.")}},
    {"names: two expected",
     "  cell (A) {\n    ff (IQ) {\n    }\n  }\n",
     {syntax_error("t.lib:5, The ff group in this context should have 2 nams, but 1 name(s) "
                   "is(are) there.")}},
    {"names: three expected",
     "  cell (A) {\n    latch_bank (IQ, IQN) {\n    }\n  }\n",
     {syntax_error("t.lib:5, The latch_bank group in this context should have 3 nams, but 2 "
                   "name(s) is(are) there.")}},
    {"names: none expected",
     "  cell (A) {\n    dynamic_current (d) {\n    }\n  }\n",
     {syntax_error("t.lib:5, The dynamic_current group in this context is not supposed to have "
                   "any names, but 1 name(s) is(are) there.")}},
    {"names: at most one",
     "  cell (A) {\n    leakage_power (a, b) {\n    }\n  }\n",
     {syntax_error("t.lib:5, The leakage_power group in this context should have 0 or 1 names, "
                   "but 2 names are there.")}},
    {"names: one or more",
     "  cell (A) {\n    pin () {\n    }\n  }\n",
     {syntax_error("t.lib:5, The pin group in this context should have 1 or more names, but no "
                   "names are there.")}},
    {"attribute not allowed here",
     "  cell (A) {\n    foo : 1;\n  }\n",
     {semantic_error("t.lib:5, The foo attribute is not allowed in the cell group in this "
                     "context.")}},
    {"group not allowed here",
     "  cell (A) {\n    foo (f) {\n      bar : 1;\n    }\n  }\n",
     {semantic_error("t.lib:5, The foo group is not allowed in the cell group in this context.")}},
    {"float bounds: equal passes, below is reported",
     "  cell (A) {\n    area : 0;\n  }\n  cell (B) {\n    area : -0.5;\n  }\n",
     {syntax_error("t.lib:8, Attribute area has value -0.5, but it should be greater than 0.")}},
    {"int constraint against int and float values",
     "  key_bit : 25;\n  key_seed : 7;\n  key_bit : 0.5;\n",
     {syntax_error("t.lib:4, Attribute key_bit has value 25, but it should be less than 20."),
      syntax_error("t.lib:6, Attribute key_bit has value 0.5, but it should be greater than 1.")}},
    {"float constraint against an int value",
     "  default_max_utilization : 150;\n",
     {syntax_error("t.lib:4, Attribute default_max_utilization has value 150, but it should be "
                   "less than 100.")}},
    {"value kinds against string, boolean and float attributes",
     "  date : 5;\n  comment : 2.5;\n  date : true;\n  simulation : 1;\n  simulation : 2.5;\n"
     "  nom_voltage : false;\n",
     {syntax_error("t.lib:4, Attribute date should be a string Attribute, but is integer "
                   "instead."),
      syntax_error("t.lib:5, Attribute comment should be a string Attribute, but is float "
                   "instead."),
      syntax_error("t.lib:6, Attribute date should be a string Attribute, but is boolean "
                   "instead."),
      syntax_error("t.lib:7, Attribute simulation should be a boolean Attribute, but is integer "
                   "instead."),
      syntax_error("t.lib:8, Attribute simulation should be a boolean Attribute, but is float "
                   "instead."),
      syntax_error("t.lib:9, Attribute nom_voltage should be an integer/float Attribute, but is "
                   "boolean instead.")}},
    {"value kinds against an enumeration",
     "  time_unit : 1;\n  time_unit : 2.5;\n  time_unit : true;\n",
     {syntax_error("t.lib:4, Attribute time_unit should be a string Attribute, but is integer "
                   "instead."),
      syntax_error("t.lib:5, Attribute time_unit should be an enumerated string Attribute, but "
                   "is float instead."),
      syntax_error("t.lib:6, Attribute time_unit should be an enumerated string Attribute, but "
                   "is boolean instead.")}},
    {"numeric texts",
     "  nom_voltage : \"1.2\";\n  nom_voltage : \"2*VDD\";\n"
     "  nom_voltage : \"VD\";\n  key_seed : \"x1\";\n",
     {syntax_error("t.lib:6, Attribute nom_voltage should be an integer or float Attribute, but "
                   "is a string (VD) instead."),
      syntax_error("t.lib:7, Attribute key_seed should be an integer or float Attribute, but is "
                   "a string (x1) instead.")}},
    {"boolean texts (not counted)",
     "  simulation : \"TRUE\";\n  simulation : \"yes\";\n",
     {syntax_error("t.lib:5, Attribute simulation should be a boolean Attribute, but is a string "
                   "(yes) instead.")}},
    {"simple where complex is expected and the reverse",
     "  capacitive_load_unit : 1;\n  nom_voltage (1.2);\n",
     {syntax_error("t.lib:4, Attribute capacitive_load_unit should be complex, but is simple "
                   "here."),
      syntax_error("t.lib:5, Attribute nom_voltage should be simple, but is complex here.")}},
    {"argument counts",
     "  capacitive_load_unit (1, pf, 3);\n  capacitive_load_unit (1);\n"
     "  capacitive_load_unit (1, pf, 3, 4);\n",
     {syntax_error("t.lib:4, capacitive_load_unit has too many arguments."),
      syntax_error("t.lib:5, capacitive_load_unit has too few arguments."),
      syntax_error("t.lib:6, capacitive_load_unit has too many arguments."),
      syntax_error("t.lib:6, capacitive_load_unit has too many arguments.")}},
    {"argument kinds",
     "  capacitive_load_unit (x1, 5);\n  capacitive_load_unit (true, pf);\n"
     "  capacitive_load_unit (\"1.5e-3\", pf);\n  cell (A) {\n    pin (Z) {\n"
     "      power_gating_pin (p, x2);\n      power_gating_pin (p, true);\n"
     "      power_gating_pin (p, \"+3\");\n    }\n  }\n",
     {syntax_error("t.lib:4, Argument #1 of capacitive_load_unit should be an int, but it has "
                   "non-integer characters in it (x1)."),
      syntax_error("t.lib:4, Argument #2 of capacitive_load_unit should be a string, but it is "
                   "not."),
      syntax_error("t.lib:5, Argument #1 of capacitive_load_unit should be a float, but it is "
                   "not."),
      syntax_error("t.lib:9, Argument #2 of power_gating_pin should be an int, but it has "
                   "non-integer characters in it (x2)."),
      syntax_error("t.lib:10, Argument #2 of power_gating_pin should be an int, but it is not.")}},
    {"open lists stop the argument walk",
     "  library_features (a, 1, true);\n  va_parameters (1, 2, 3);\n  piece_define ();\n",
     {syntax_error("t.lib:6, piece_define has too few arguments.")}},
    {"variables are skipped", "  cell (A) {\n    foo = 3;\n  }\n", {}},
};

// Runs each row of the table as a library of its own and checks three things: that the text can be
// read, that the problems match in order, and that the result agrees with whether any of them was
// counted.
TEST_F(DriverTest, WalkChecksNamesAttributesAndGroups)
{
    for (const WalkCase &c : kWalkCases) {
        SCOPED_TRACE(c.label);
        reopen();
        ASSERT_EQ(read(std::string(kHead) + c.body + "}\n"), KO4DR_NO_ERROR);
        // The check can print to standard output as well as report messages, as the enumeration
        // test below shows. The text is captured here only to keep it out of the test log and is
        // then thrown away. The capture has to be ended again before the next row starts one, so
        // no assertion that could leave the test stands between the two calls.
        testing::internal::CaptureStdout();
        ko4drErrorT result = check();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(problems(), c.problems);
        // Only the boolean-text mismatch is reported without being counted.
        bool counted = false;
        // For the boolean texts row the sole problem contains "(yes)", so counted stays false and
        // success is expected in spite of the report. In the numeric texts row the problems
        // contain "(VD)" and "(x1)", so counted turns true. A row without problems never enters
        // the loop and expects success too. A new row whose text happens to contain "(yes)" would
        // be treated as uncounted.
        for (const Message &m : c.problems)
            counted = counted || m.text.find("(yes)") == std::string::npos;
        EXPECT_EQ(result, counted ? KO4DR_SYNTAX_ERROR : KO4DR_NO_ERROR);
    }
}

TEST_F(DriverTest, EnumerationMismatchListsTheValuesOnStandardOutput)
{
    ASSERT_EQ(read(std::string(kHead) + "  time_unit : \"1NS\";\n  time_unit : 2ns;\n}\n"),
              KO4DR_NO_ERROR);
    // Here the captured text is part of the result: the report itself breaks off after the
    // indentation of its last line, and the permitted values go to standard output instead.
    testing::internal::CaptureStdout();
    ko4drErrorT result = check();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(problems(), Reports{syntax_error("t.lib:5, Attribute time_unit has value 2ns, which "
                                               "does not match any of the following values:\n"
                                               "     ")});
    EXPECT_EQ(out, "1ps  1ns  10ps  100ps  ");
    EXPECT_EQ(result, KO4DR_NO_ERROR); // the mismatch is not counted
}

// Calls the text test directly, without a library. The walk's numeric texts row shows its effect
// on attributes: nom_voltage takes "2*VDD" but not "VD".
TEST_F(DriverTest, NumericExpressionText)
{
    // The empty text counts as numeric. Numbers may have an exponent, may be joined by operators
    // such as * / and +, and may have blanks or tabs around them. VDD is the one word accepted, in
    // capitals and complete: "VD" is too short, "VDDX" has a letter left over and "vdd" has the
    // wrong case. Commas and parentheses are refused.
    const struct {
        const char *text;
        bool numeric;
    } cases[] = {
        {"", true},        {"1.5e-3 * 2", true}, {"VDD", true},   {"0.5*VDD+0.1", true},
        {"\t1 / 2", true}, {"VD", false},        {"VDDX", false}, {"1,2", false},
        {"vdd", false},    {"(1)", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dravik::is_numeric_expression_text(c.text), c.numeric) << c.text;
}

// ---- Defines -------------------------------------------------------------

TEST_F(DriverTest, DefinedAttributesAreCheckedAgainstTheirDefine)
{
    // Three defines set the rules for the lines after them: my_float and my_int belong to a cell,
    // while the bar in "cell|pin" lets my_text stand in either group. The trailing numbers are the
    // lines of the text as read, counted on from kHead, and are the ones quoted in the reports.
    ASSERT_EQ(read(std::string(kHead) + "  define (my_float, cell, float);\n"         // 4
                                        "  define (my_text, \"cell|pin\", string);\n" // 5
                                        "  define (my_int, cell, integer);\n"         // 6
                                        "  cell (A) {\n"                              // 7
                                        "    my_float : 1;\n"                         // 8
                                        "    my_float : 1.5;\n"                       // 9
                                        "    my_float : \"s\";\n"                     // 10
                                        "    my_text : 2;\n"                          // 11
                                        "    my_int : 2.5;\n"                         // 12
                                        "    my_float (1);\n"                         // 13
                                        "    pin (Z) {\n"                             // 14
                                        "      my_float : 2;\n"                       // 15
                                        "      my_text : z;\n"                        // 16
                                        "    }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(),
              (Reports{
                  syntax_error("t.lib:10, The my_float attribute should not be of type "
                               "String.(See the define at line 4 of file t.lib.)"),
                  syntax_error("t.lib:10, The my_float attribute should be of type 'float'.(See "
                               "the define at line 4 of file t.lib.)"),
                  syntax_error("t.lib:11, The my_text attribute should be of type String.(See "
                               "the define at line 5 of file t.lib.)"),
                  syntax_error("t.lib:12, The my_int attribute should be of type 'integer'.(See "
                               "the define at line 6 of file t.lib.)"),
                  syntax_error("t.lib:13, The my_float attribute was defined and needs to used "
                               "as a simple attribute."),
                  syntax_error("t.lib:15, The my_float attribute was defined to be used in the "
                               "cell group, not the pin group."),
              }));
}

// A group type that the tables do not know is accepted once define_group has declared it, but only
// inside the group named there and only with a name. Its attributes need defines of their own.
TEST_F(DriverTest, UserGroupsNeedADefineAndAName)
{
    ASSERT_EQ(read(std::string(kHead) + "  define_group (my_group, cell);\n"     // 4
                                        "  define (my_attr, my_group, float);\n" // 5
                                        "  cell (A) {\n"                         // 6
                                        "    my_group (g) {\n"                   // 7
                                        "      my_attr : 1;\n"                   // 8
                                        "      area : 1;\n"                      // 9
                                        "    }\n"
                                        "    my_group () {\n" // 11
                                        "    }\n"
                                        "    pin (Z) {\n"        // 13
                                        "      my_group (h) {\n" // 14
                                        "      }\n"
                                        "    }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(),
              (Reports{
                  semantic_error("t.lib:9, The area attribute is not allowed in the my_group "
                                 "group in this context."),
                  semantic_error("t.lib:11, The my_group group (a user defined group) should "
                                 "have a name associated with it ."),
                  semantic_error("t.lib:14, The my_group group is allowed in the cell group, but "
                                 "not allowed in the pin group in this case."),
              }));
}

// A define_cell_area attribute works like a define for a float attribute of the cell group, made
// by the check itself while it runs and not by a define statement in the text.
TEST_F(DriverTest, DefineCellAreaDeclaresACellAttribute)
{
    // The first statement is valid and is what makes pad_area known on the lines below. The next
    // two have a first argument that cannot serve as a name, one being a number and the other an
    // empty string.
    ASSERT_EQ(read(std::string(kHead) + "  define_cell_area (pad_area, pad_drivers);\n" // 4
                                        "  define_cell_area (5, x);\n"                  // 5
                                        "  define_cell_area (\"\", x);\n"               // 6
                                        "  cell (A) {\n"                                // 7
                                        "    pad_area : 3;\n"                           // 8
                                        "    pad_area : \"big\";\n"                     // 9
                                        "    pin (Z) {\n"                               // 10
                                        "      pad_area : 1;\n"                         // 11
                                        "    }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(),
              (Reports{
                  syntax_error("t.lib:5, Argument #1 of define_cell_area should be a string, but "
                               "it is not."),
                  syntax_error("t.lib:5: The 'define_cell_area' attribute should be a string."),
                  syntax_error("t.lib:6: The 'define_cell_area' attribute is an empty string."),
                  syntax_error("t.lib:9, The pad_area attribute should not be of type "
                               "String.(See the define at line 0 of file .)"),
                  syntax_error("t.lib:9, The pad_area attribute should be of type 'float'.(See "
                               "the define at line 0 of file .)"),
                  syntax_error("t.lib:11, The pad_area attribute was defined to be used in the "
                               "cell group, not the pin group."),
              }));
    // The define stays in the store: a second check finds it from the start.
    ko4drDefineIdT d = ko4drPIFindDefineByName("pad_area", &err);
    // The handle is read on the next lines, so a failed lookup has to end the test here.
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_STREQ(ko4drDefineGetAllowedGroupName(d, &err), "cell");
    EXPECT_EQ(ko4drDefineGetValueType(d, &err), KO4DR_FLOAT32);
    // Runs over the same library with the define already in the store. Only the result is
    // compared, which is still a failure because the faulty lines are unchanged.
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
}

// ---- Libraries built through the interface ------------------------------

TEST_F(DriverTest, LibraryBuiltThroughTheInterface)
{
    // Builds the tree from the top down, as each create call needs the handle of its owner. No
    // text is read, so the objects have neither file name nor line, and the reports below start
    // with ":0". The library names no technology or delay model either, so the check falls back on
    // the assumed cmos tables and says so in notes, which problems() leaves out.
    ko4drGroupIdT lib = ko4drPICreateGroup("built", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "A", "cell", &err);
    ko4drAttrIdT area = ko4drGroupCreateAttr(cell, "area", KO4DR_SIMPLE, &err);
    // Lies below the lower bound of 0 for area. The value is stored as a float but appears as -1
    // in the report, without a decimal part.
    ko4drSimpleAttrSetFloat64Value(area, -1.0, &err);
    ko4drAttrIdT foo = ko4drGroupCreateAttr(cell, "foo", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetInt32Value(foo, 1, &err);
    // Discards whatever the building calls may have reported, so that the comparison covers the
    // check alone.
    messages().clear();
    ko4drErrorT e;
    EXPECT_EQ(ko4drCheckDravikLibrary(lib, &e), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(e, KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(),
              (Reports{
                  syntax_error(":0, Attribute area has value -1, but it should be greater than 0."),
                  semantic_error(":0, The foo attribute is not allowed in the cell group in this "
                                 "context."),
              }));
}

// The counterpart to the failing cases: valid values for an enumeration, a complex attribute and
// plain numbers must pass without a single problem. It guards against rules that become too
// strict.
TEST_F(DriverTest, CleanLibraryGivesOnlyNotes)
{
    ASSERT_EQ(read(std::string(kHead) +
                   "  time_unit : \"1ns\";\n  capacitive_load_unit (1, pf);\n"
                   "  cell (INV) {\n    area : 1.5;\n    pin (A) {\n      direction : input;\n"
                   "      capacitance : 0.01;\n    }\n  }\n}\n"),
              KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_NO_ERROR);
    EXPECT_EQ(problems(), Reports{});
    // An empty problem list could also come from a check that never reported anything. The notes
    // about the chosen tables show that the check ran and that its messages reached the test.
    EXPECT_FALSE(messages().empty());
}

// Holds the example shipped with the sources to the same standard as the text above: it must give
// no problems, so a new or stricter rule that it breaks shows up here.
TEST_F(DriverTest, BundledExampleChecksClean)
{
    // DRAVIK_SOURCE_DIR has to be a macro that expands to a string literal, since it is joined to
    // the path by literal concatenation. The file is read through the interface itself and not
    // through the read() helper, which the other tests hand the text of a library. Success is
    // therefore judged by err, and checked before check() is run on the result.
    ko4drReadDravikFile(DRAVIK_SOURCE_DIR "/examples/small.lib", &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_NO_ERROR);
    EXPECT_EQ(problems(), Reports{});
}

} // namespace
} // namespace dravik_test
