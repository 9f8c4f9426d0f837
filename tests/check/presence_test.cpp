// The presence rules: delay tables of a timing group, clear with preset,
// level-shifter attributes, and retention against power gating.
#include "check_support.h"

#include "rules.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;
using Rule = void (*)(ko4drGroupIdT);

// The rules here look at which attributes or groups stand together, and partly at their values.
// Small helpers wrap a body in the fewest groups the rule needs, so that the body starts on a
// fixed line and the expected locations can be counted by hand. Five tests run one rule on one
// group through run_cases and compare messages and count; the last one reads a complete library
// and runs the whole check.
class PresenceRules : public CheckTest {};

// A timing group on line 4 whose body lines start at line 5.
std::string timing_lib(const std::string &body)
{
    // The four lines in front of body are library, cell, pin and timing, which puts its first line
    // on 5. The body has to end with a line break, because the closing brackets are added directly
    // behind it.
    return "library (x) {\n  cell (C) {\n    pin (Y) {\n      timing () {\n" + body +
           "      }\n    }\n  }\n}\n";
}

// A table group line of a timing body.
std::string table(const char *type, const char *name = "t")
{
    return std::string("        ") + type + " (" + name + ") {\n        }\n";
}

// Two kinds of conflict are covered: a cell table beside the propagation table of the other edge,
// and a cell table without the transition table of its own edge. A pair of the same edge,
// cell_rise with rise_propagation, is accepted as long as rise_transition is there.
TEST_F(PresenceRules, TimingTableCombinations)
{
    using dravik::check_timing_tables;
    // A path without a name or number is enough because the library built by timing_lib has a
    // single timing group in that pin.
    const char *const path = "cell(C)/pin(Y)/timing";
    // Each table() takes two lines: the first table group is on line 5,
    // the second on 7, the third on 9, the fourth on 11.
    run_cases({
        {"rise and fall, each with its transition",
         timing_lib(table("cell_rise") + table("rise_transition") + table("cell_fall") +
                    table("fall_transition")),
         check_timing_tables,
         path,
         {},
         0},
        {"cell_fall without fall_transition",
         timing_lib(table("cell_rise") + table("rise_transition") + table("cell_fall")),
         check_timing_tables,
         path,
         {semantic_error("t.lib:9: It is illegal to specify cell_fall without a fall_transition "
                         "in the same timing group.")},
         1},
        {"located at the last cell_rise",
         timing_lib(table("cell_rise", "a") + table("cell_rise", "b") + table("fall_propagation") +
                    table("rise_transition")),
         check_timing_tables,
         path,
         {semantic_error("t.lib:7 and t.lib:9: It is illegal to specify both cell_rise and "
                         "fall_propagation in the same timing group.")},
         1},
        {"cell_rise with rise_propagation is allowed",
         timing_lib(table("cell_rise") + table("rise_propagation") + table("rise_transition")),
         check_timing_tables,
         path,
         {},
         0},
        {"every condition, in table order",
         timing_lib(table("cell_rise") + table("cell_fall") + table("rise_propagation") +
                    table("fall_propagation")),
         check_timing_tables,
         path,
         {semantic_error("t.lib:5 and t.lib:11: It is illegal to specify both cell_rise and "
                         "fall_propagation in the same timing group."),
          semantic_error("t.lib:7 and t.lib:9: It is illegal to specify both cell_fall and "
                         "rise_propagation in the same timing group."),
          semantic_error("t.lib:5: It is illegal to specify cell_rise without a rise_transition "
                         "in the same timing group."),
          semantic_error("t.lib:7: It is illegal to specify cell_fall without a fall_transition "
                         "in the same timing group.")},
         4},
        {"other sub-groups are ignored",
         timing_lib(table("rise_constraint") + table("fall_transition")),
         check_timing_tables,
         path,
         {},
         0},
    });
}

// A sequential group on line 3 with the attribute lines in body.
std::string sequential_lib(const char *head, const char *body)
{
    return std::string("library (x) {\n  cell (C) {\n    ") + head + " {\n" + body +
           "    }\n  }\n}\n";
}

// Either one of the two interaction attributes satisfies the rule, and its place does not matter:
// clear_preset_var2 is written before clear and preset in one case and passes. With clear alone
// there is no interaction to describe, so nothing is asked for.
TEST_F(PresenceRules, ClearWithPresetNeedsTheirInteraction)
{
    using dravik::check_clear_preset;
    // This body has both attributes and no interaction, the state that is reported. The two
    // passing cases repeat the same lines and add one attribute to them.
    const char *const both = "      clear : \"CD'\";\n      preset : \"SD'\";\n";
    // The line break inside the text is part of a single message, so the failing cases expect one
    // report and a count of 1. The type name is put in front by the case, which shows that the
    // rule takes it from the group.
    const std::string needs = ", with both 'clear', and 'preset' attributes,\nrequires "
                              "'clear_preset_var1' and/or 'clear_preset_var2' attributes.";
    run_cases({
        {"with clear_preset_var1",
         sequential_lib("ff (IQ, IQN)", "      clear : \"CD'\";\n      preset : \"SD'\";\n"
                                        "      clear_preset_var1 : L;\n"),
         check_clear_preset,
         "cell(C)/ff",
         {},
         0},
        {"with clear_preset_var2",
         sequential_lib("ff (IQ, IQN)", "      clear_preset_var2 : H;\n      clear : \"CD'\";\n"
                                        "      preset : \"SD'\";\n"),
         check_clear_preset,
         "cell(C)/ff",
         {},
         0},
        {"clear and preset alone",
         sequential_lib("ff (IQ, IQN)", both),
         check_clear_preset,
         "cell(C)/ff",
         {semantic_error("t.lib:3, Group ff" + needs)},
         1},
        {"the text names the group type",
         sequential_lib("latch_bank (IQ, IQN, 4)", both),
         check_clear_preset,
         "cell(C)/latch_bank",
         {semantic_error("t.lib:3, Group latch_bank" + needs)},
         1},
        {"clear alone",
         sequential_lib("ff (IQ, IQN)", "      clear : \"CD'\";\n"),
         check_clear_preset,
         "cell(C)/ff",
         {},
         0},
    });
}

// A cell on line 2 whose attribute lines, from line 3, are body.
std::string cell_lib(const char *body)
{
    // The body is copied into the returned string during the call, so a case may pass c_str() of a
    // temporary string, as the one that joins is_level_shifter with the input range does.
    return std::string("library (x) {\n  cell (C) {\n") + body + "  }\n}\n";
}

TEST_F(PresenceRules, LevelShifterAttributesComeTogether)
{
    using dravik::check_level_shifter;
    const char *const input = "    input_voltage_range (0.8, 1.2);\n";
    const char *const output = "    output_voltage_range (0.8, 1.2);\n";
    // This text is joined to the location of the range that is present, since the absent one has
    // no line to point at.
    const std::string must_both =
        ", output_voltage_range and input_voltage_range must both be defined in a cell.";
    run_cases({
        {"input range alone",
         cell_lib(input),
         check_level_shifter,
         "cell(C)",
         {semantic_error("t.lib:3, input_voltage_range is defined, but not is_level_shifter."),
          semantic_error("t.lib:3" + must_both)},
         2},
        {"output range alone",
         cell_lib(output),
         check_level_shifter,
         "cell(C)",
         {semantic_error("t.lib:3, output_voltage_range is defined, but not is_level_shifter."),
          semantic_error("t.lib:3" + must_both)},
         2},
        {"input range alone beside is_level_shifter",
         cell_lib((std::string("    is_level_shifter : true;\n") + input).c_str()),
         check_level_shifter,
         "cell(C)",
         {semantic_error("t.lib:4" + must_both)},
         1},
        {"all three without is_level_shifter, in table order",
         cell_lib("    level_shifter_type : LH;\n    input_voltage_range (0.8, 1.2);\n"
                  "    output_voltage_range (0.8, 1.2);\n"),
         check_level_shifter,
         "cell(C)",
         {semantic_error("t.lib:5, output_voltage_range is defined, but not is_level_shifter."),
          semantic_error("t.lib:4, input_voltage_range is defined, but not is_level_shifter."),
          semantic_error("t.lib:3, level_shifter_type is defined, but not is_level_shifter.")},
         3},
        {"a false is_level_shifter still counts as present",
         cell_lib("    is_level_shifter : false;\n    level_shifter_type : LH;\n"
                  "    input_voltage_range (0.8, 1.2);\n    output_voltage_range (0.8, 1.2);\n"),
         check_level_shifter,
         "cell(C)",
         {},
         0},
        {"no level-shifter attributes",
         cell_lib("    area : 1;\n"),
         check_level_shifter,
         "cell(C)",
         {},
         0},
    });
}

TEST_F(PresenceRules, RetentionAgainstPowerGatingOnCells)
{
    using dravik::check_retention_cell;
    run_cases({
        {"both",
         cell_lib("    retention_cell : ret;\n    power_gating_cell : pg;\n"),
         check_retention_cell,
         "cell(C)",
         {semantic_error("t.lib:3, and t.lib:4 -- retention_cell and power_gating_cell "
                         "attributes are not allowed in the same cell.")},
         1},
        {"retention alone",
         cell_lib("    retention_cell : ret;\n"),
         check_retention_cell,
         "cell(C)",
         {},
         0},
        {"power gating alone",
         cell_lib("    power_gating_cell : pg;\n"),
         check_retention_cell,
         "cell(C)",
         {},
         0},
    });
}

// A pin on line 3 whose attribute lines, from line 4, are body.
std::string pin_lib(const char *body)
{
    // Library, cell and pin take the first three lines, which puts retention_pin on 4 and the
    // attribute after it on 5 in the cases. Each line of the body needs its own line break.
    return std::string("library (x) {\n  cell (C) {\n    pin (P) {\n") + body + "    }\n  }\n}\n";
}

TEST_F(PresenceRules, RetentionPinAgainstItsOtherAttributes)
{
    using dravik::check_retention_pin;
    const char *const path = "cell(C)/pin(P)";
    const Message output_pin =
        semantic_error("t.lib:4, and t.lib:5 -- retention_pin cannot be defined on an output pin.");
    run_cases({
        {"with power_gating_pin",
         pin_lib("      retention_pin (save_restore, 1);\n      power_gating_pin (pg, 1);\n"),
         check_retention_pin,
         path,
         {semantic_error("t.lib:4, and t.lib:5 -- retention_pin and power_gating_pin attributes "
                         "are not allowed in the same pin.")},
         1},
        {"with map_to_logic: a warning that counts",
         pin_lib("      retention_pin (save_restore, 1);\n      map_to_logic : 1;\n"),
         check_retention_pin,
         path,
         {warning("t.lib:4, and t.lib:5 -- when retention_pin and map_to_logic attributes are "
                  "spec'd on the same pin, the retention_pin's definition will have precedence.")},
         1},
        {"on an output pin, ignoring case",
         pin_lib("      retention_pin (save_restore, 1);\n      direction : OUTPUT;\n"),
         check_retention_pin,
         path,
         {output_pin},
         1},
        {"on an input pin",
         pin_lib("      retention_pin (save_restore, 1);\n      direction : input;\n"),
         check_retention_pin,
         path,
         {},
         0},
        {"complex direction",
         pin_lib("      retention_pin (save_restore, 1);\n      direction (output);\n"),
         check_retention_pin,
         path,
         {semantic_error("t.lib:5, The pin direction attribute is NOT a simple attribute?")},
         1},
        {"direction of another type",
         pin_lib("      retention_pin (save_restore, 1);\n      direction : 1;\n"),
         check_retention_pin,
         path,
         {semantic_error("t.lib:5, The pin direction attribute is NOT a string?")},
         1},
        {"direction as an expression",
         pin_lib("      retention_pin (save_restore, 1);\n      direction : out + put;\n"),
         check_retention_pin,
         path,
         {semantic_error("t.lib:5, The pin direction attribute is NOT a string?")},
         1},
        {"without retention_pin nothing is checked",
         pin_lib("      power_gating_pin (pg, 1);\n      map_to_logic : 1;\n"
                 "      direction : output;\n"),
         check_retention_pin,
         path,
         {},
         0},
        {"every report, in order",
         pin_lib("      retention_pin (save_restore, 1);\n      direction : output;\n"
                 "      map_to_logic : 1;\n      power_gating_pin (pg, 1);\n"),
         check_retention_pin,
         path,
         {semantic_error("t.lib:4, and t.lib:7 -- retention_pin and power_gating_pin attributes "
                         "are not allowed in the same pin."),
          warning("t.lib:4, and t.lib:6 -- when retention_pin and map_to_logic attributes are "
                  "spec'd on the same pin, the retention_pin's definition will have precedence."),
          output_pin},
         3},
    });
}

// The retention warning alone makes the whole check fail.
TEST_F(PresenceRules, RetentionWarningFailsTheWholeCheck)
{
    ASSERT_EQ(read(R"(library (x) {
  technology (cmos);
  delay_model : table_lookup;
  cell (C) {
    pin (P) {
      direction : input;
      retention_pin (save_restore, 1);
      map_to_logic : "1";
    }
  }
}
)"),
              KO4DR_NO_ERROR);
    // A result that looked at error severity alone would let this library pass. The check goes by
    // the problem having been counted, so a change of the rule's count would change this result as
    // well.
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(),
              Reports{warning("t.lib:7, and t.lib:8 -- when retention_pin and map_to_logic "
                              "attributes are spec'd on the same pin, the retention_pin's "
                              "definition will have precedence.")});
}

} // namespace
} // namespace dravik_test
