// The output_current_template rule: the comparison of the library's
// nom_voltage with its default operating conditions, made in each check
// until it once finds nothing wrong, and the checks of the three variables.
#include "check_support.h"

#include "rules.h"
#include "check_state.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;

// The comparison's flag belongs to one check: every check starts with it
// clear.
class VoltageTest : public CheckTest {
protected:
    /* Runs the rule on g within the check that is going on (no fresh
     * start), returning the problems that it counted. */
    int run_in_same_check(ko4drGroupIdT g)
    {
        messages().clear();
        int before = dravik::check_state.check_error_count;
        dravik::check_output_current_template(g);
        return dravik::check_state.check_error_count - before;
    }

    /* Replaces the library read before (if any) by the one in text. */
    void reread(const std::string &text)
    {
        ko4drGroupIdT old = library();
        if (old.v2)
            ko4drObjectDelete(old, &err);
        ASSERT_EQ(read(text), KO4DR_NO_ERROR);
    }
};

// A library with two output-current templates; a passes every variable
// check, b is reported for its variable_3 when its variables are checked.
std::string voltage_library(const char *nom_voltage = "  nom_voltage : 1.2;\n",
                            const char *conditions = "  default_operating_conditions : typ;\n",
                            const char *voltage = "    voltage : 1.08;\n")
{
    return std::string("library (L) {\n") +                   // 1
           nom_voltage +                                      // 2
           conditions +                                       // 3
           "  operating_conditions (typ) {\n" +               // 4
           voltage +                                          // 5
           "  }\n"                                            // 6
           "  output_current_template (a) {\n"                // 7
           "    variable_1 : input_net_transition;\n"         // 8
           "    variable_2 : total_output_net_capacitance;\n" // 9
           "    variable_3 : time;\n"                         // 10
           "  }\n"                                            // 11
           "  output_current_template (b) {\n"                // 12
           "    variable_3 : input_net_transition;\n"         // 13
           "  }\n"                                            // 14
           "}\n";
}

const Message kMismatch =
    semantic_error("t.lib:2, The library nom_voltage (1.2) doesn't match the voltage (1.08) in the "
                   "operating_conditions(typ).");
const Message kVariableOfB = semantic_error(
    "t.lib:12, The variable_3 attribute is 'input_net_transition', but should be 'time'.");

TEST_F(VoltageTest, MismatchStopsEveryTemplateUntilOneComparisonPasses)
{
    reread(voltage_library());
    // The mismatch replaces the variable checks and leaves the flag clear.
    EXPECT_EQ(run_rule(dravik::check_output_current_template, group("output_current_template(a)")),
              1);
    EXPECT_EQ(messages(), Reports{kMismatch});
    EXPECT_EQ(run_rule(dravik::check_output_current_template, group("output_current_template(b)")),
              1);
    EXPECT_EQ(messages(), Reports{kMismatch});

    // Once the voltages agree, the variables are checked ...
    ko4drAttrIdT voltage = attr("operating_conditions(typ)", "voltage");
    ko4drSimpleAttrSetFloat64Value(voltage, 1.2, &err);
    EXPECT_EQ(run_rule(dravik::check_output_current_template, group("output_current_template(b)")),
              1);
    EXPECT_EQ(messages(), Reports{kVariableOfB});

    // ... and within that check the voltages are not compared again.
    ko4drSimpleAttrSetFloat64Value(voltage, 1.08, &err);
    EXPECT_EQ(run_in_same_check(group("output_current_template(a)")), 0);
    EXPECT_EQ(messages(), Reports{});
}

// Without the items in their required forms there is nothing to compare:
// the variables are checked and the comparison counts as done.
TEST_F(VoltageTest, MissingOrOtherFormsEndTheComparison)
{
    const struct {
        const char *label;
        const char *nom_voltage, *conditions, *voltage; // lines 2, 3 and 5
    } cases[] = {
        {"nom_voltage an integer", "  nom_voltage : 1;\n",
         "  default_operating_conditions : typ;\n", "    voltage : 1.08;\n"},
        {"nom_voltage a string", "  nom_voltage : \"1.2\";\n",
         "  default_operating_conditions : typ;\n", "    voltage : 1.08;\n"},
        {"no nom_voltage", "  nom_temperature : 25;\n", "  default_operating_conditions : typ;\n",
         "    voltage : 1.08;\n"},
        {"voltage an integer", "  nom_voltage : 1.2;\n", "  default_operating_conditions : typ;\n",
         "    voltage : 2;\n"},
        {"no voltage", "  nom_voltage : 1.2;\n", "  default_operating_conditions : typ;\n",
         "    temperature : 25;\n"},
        {"no default_operating_conditions", "  nom_voltage : 1.2;\n", "  nom_temperature : 25;\n",
         "    voltage : 1.08;\n"},
        {"default_operating_conditions empty", "  nom_voltage : 1.2;\n",
         "  default_operating_conditions : \"\";\n", "    voltage : 1.08;\n"},
        {"default_operating_conditions complex", "  nom_voltage : 1.2;\n",
         "  default_operating_conditions (typ);\n", "    voltage : 1.08;\n"},
        {"default_operating_conditions an expression", "  nom_voltage : 1.2;\n",
         "  default_operating_conditions : typ + 1;\n", "    voltage : 1.08;\n"},
        {"default_operating_conditions names no group", "  nom_voltage : 1.2;\n",
         "  default_operating_conditions : slow;\n", "    voltage : 1.08;\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        reread(voltage_library(c.nom_voltage, c.conditions, c.voltage));
        EXPECT_EQ(
            run_rule(dravik::check_output_current_template, group("output_current_template(b)")),
            1);
        EXPECT_EQ(messages(), Reports{kVariableOfB});
        // The comparison is done for this check: a library that does not
        // match is let through until the next check.
        reread(voltage_library());
        EXPECT_EQ(run_in_same_check(group("output_current_template(a)")), 0);
        EXPECT_EQ(messages(), Reports{});
    }
}

// In the whole check a mismatch is reported at each template in walk order;
// every check compares afresh, so a second library of the same process, or
// of a new session, is compared too.
TEST_F(VoltageTest, EveryCheckComparesAfresh)
{
    reread(voltage_library());
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(), (Reports{kMismatch, kMismatch}));

    reread(voltage_library("  nom_voltage : 1.08;\n"));
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(), Reports{kVariableOfB});

    reread(voltage_library());
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(), (Reports{kMismatch, kMismatch}));

    ko4drPIQuit(&err);
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(record_message, &err);
    ASSERT_EQ(read(voltage_library()), KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(), (Reports{kMismatch, kMismatch}));
}

// ---- The variables ----------------------------------------------------------

struct VariableCase {
    const char *label;
    const char *lines; // the template's attributes, from line 3
    Reports reports;
};

const VariableCase kVariableCases[] = {
    {"case is ignored",
     "variable_3 : TIME;\nvariable_1 : INPUT_NET_TRANSITION;\n"
     "variable_2 : total_output_net_capacitance;\n",
     {}},
    {"both variables may name the same quantity",
     "variable_3 : time;\nvariable_1 : total_output_net_capacitance;\n"
     "variable_2 : Total_Output_Net_Capacitance;\n",
     {}},
    {"variable_3 absent",
     "variable_1 : input_net_transition;\nvariable_2 : total_output_net_capacitance;\n",
     {syntax_error("t.lib:2, The variable_3 attribute is not a string.")}},
    {"variable_3 complex",
     "variable_3 (time);\n",
     {syntax_error("t.lib:2, The variable_3 attribute is not a simple attribute.")}},
    {"variable_3 a number",
     "variable_3 : 5;\n",
     {syntax_error("t.lib:2, The variable_3 attribute is not a string.")}},
    {"variable_3 an expression",
     "variable_3 : time + 1;\n",
     {syntax_error("t.lib:2, The variable_3 attribute is not a string.")}},
    {"variable_3 wrong: the others are not examined",
     "variable_3 : timing;\nvariable_1 : bogus;\nvariable_2 (x);\n",
     {semantic_error("t.lib:2, The variable_3 attribute is 'timing', but should be 'time'.")}},
    {"variable_1 wrong: variable_2 is not examined",
     "variable_3 : time;\nvariable_1 : input_voltage;\nvariable_2 (x);\n",
     {semantic_error("t.lib:2, The variable_1 attribute is 'input_voltage', but should be either "
                     "'input_net_transition' or 'total_output_net_capacitance'.")}},
    {"variable_1 complex",
     "variable_3 : time;\nvariable_1 (input_net_transition);\n",
     {syntax_error("t.lib:2, The variable_1 attribute is not a simple attribute.")}},
    {"variable_1 absent",
     "variable_3 : time;\nvariable_2 : input_net_transition;\n",
     {syntax_error("t.lib:2, The variable_1 attribute is not a string.")}},
    {"variable_2 wrong",
     "variable_3 : time;\nvariable_1 : input_net_transition;\nvariable_2 : time;\n",
     {semantic_error("t.lib:2, The variable_2 attribute is 'time', but should be either "
                     "'input_net_transition' or 'total_output_net_capacitance'.")}},
    {"variable_2 complex",
     "variable_3 : time;\nvariable_1 : input_net_transition;\nvariable_2 (time);\n",
     {syntax_error("t.lib:2, The variable_2 attribute is not a simple attribute.")}},
    {"variable_2 a boolean",
     "variable_3 : time;\nvariable_1 : input_net_transition;\nvariable_2 : true;\n",
     {syntax_error("t.lib:2, The variable_2 attribute is not a string.")}},
    {"variable_2 absent",
     "variable_3 : time;\nvariable_1 : input_net_transition;\n",
     {syntax_error("t.lib:2, The variable_2 attribute is not a string.")}},
};

// The library has no nom_voltage, so the outcome does not depend on the
// comparison.
TEST_F(VoltageTest, Variables)
{
    for (const VariableCase &c : kVariableCases) {
        SCOPED_TRACE(c.label);
        reread(std::string("library (L) {\n  output_current_template (t) {\n") + c.lines +
               "  }\n}\n");
        EXPECT_EQ(
            run_rule(dravik::check_output_current_template, group("output_current_template(t)")),
            (int)c.reports.size());
        EXPECT_EQ(messages(), c.reports);
    }
}

// Groups built through the interface print an empty file name and line 0.
// In debug mode a handle refused by the interface would add an error report
// of its own (lookups that find nothing add notes), so only problems count.
TEST_F(VoltageTest, GroupsBuiltThroughTheInterface)
{
    ko4drPISetDebugMode(&err);
    ko4drGroupIdT lib = ko4drPICreateGroup("L", "library", &err);
    ko4drAttrIdT nom = ko4drGroupCreateAttr(lib, "nom_voltage", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetFloat64Value(nom, 1.2, &err);
    ko4drAttrIdT conditions =
        ko4drGroupCreateAttr(lib, "default_operating_conditions", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetStringValue(conditions, "typ", &err);
    ko4drGroupIdT typ = ko4drGroupCreateGroup(lib, "typ", "operating_conditions", &err);
    ko4drAttrIdT voltage = ko4drGroupCreateAttr(typ, "voltage", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetFloat64Value(voltage, 1.0, &err);
    ko4drGroupIdT tmpl = ko4drGroupCreateGroup(lib, "t", "output_current_template", &err);
    ko4drGroupIdT loose = ko4drPICreateGroup("u", "output_current_template", &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);

    EXPECT_EQ(run_rule(dravik::check_output_current_template, tmpl), 1);
    EXPECT_EQ(problems(),
              Reports{semantic_error(":0, The library nom_voltage (1.2) doesn't match "
                                     "the voltage (1) in the operating_conditions(typ).")});
    // Outside a library there is nothing to compare: the variables follow.
    EXPECT_EQ(run_rule(dravik::check_output_current_template, loose), 1);
    EXPECT_EQ(problems(), Reports{syntax_error(":0, The variable_3 attribute is not a string.")});
}

} // namespace
} // namespace dravik_test
