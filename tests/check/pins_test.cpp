// The pin rules: member pins against the direction of their bus or bundle,
// forbidden driver combinations on a pin, and cells marked with
// interface_timing that are no black box.
#include "check_support.h"

#include "rules.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;
using Rule = void (*)(ko4drGroupIdT);

// The tests share one pattern: a rule from dravik runs on one group, and both its returned count
// and its exact list of messages are compared. The count is of problems, not of messages, because
// a direction conflict takes two messages and counts once. Three tests hand run_cases a library
// text and the path of the group to check, two build their groups through the interface calls, and
// the last one runs the whole check to pin down the order of the rules.
class PinRules : public CheckTest {};

const char *const kBusLib = R"(library (x) {
  cell (C) {
    bus (D) {
      direction : output;
      pin (D[0]) {
        direction : input;
      }
      pin (D[1]) {
        capacitance : 1;
      }
      pin (D[2]) {
        direction : output;
      }
      pin (D[3]) {
        direction : Output;
      }
      pin (D[4]) {
        direction : "";
      }
    }
    bundle (B) {
      members (P, Q);
      direction : input;
      pin (P) {
        direction : output;
      }
      pin (Q) {
        direction : input;
      }
    }
    bus (N) {
      pin (N[0]) {
        direction : input;
      }
    }
    bus (E) {
      direction : "";
      pin (E[0]) {
        direction : input;
      }
    }
  }
}
)";

TEST_F(PinRules, MemberPinsAgreeWithTheirBusOrBundle)
{
    using dravik::check_direction_conflicts;
    run_cases({
        {"pins of another direction, compared exactly; pins without one pass",
         kBusLib,
         check_direction_conflicts,
         "cell(C)/bus(D)",
         {semantic_error("t.lib:6, The group 'D' has the direction attribute (line 4) 'output', "
                         "but"),
          semantic_error("                  the pin 'D[0]' has the conflicting direction "
                         "attribute 'input'."),
          semantic_error("t.lib:15, The group 'D' has the direction attribute (line 4) 'output', "
                         "but"),
          semantic_error("                  the pin 'D[3]' has the conflicting direction "
                         "attribute 'Output'.")},
         2},
        {"bundle",
         kBusLib,
         check_direction_conflicts,
         "cell(C)/bundle(B)",
         {semantic_error("t.lib:25, The group 'B' has the direction attribute (line 23) 'input', "
                         "but"),
          semantic_error("                  the pin 'P' has the conflicting direction attribute "
                         "'output'.")},
         1},
        {"bus without direction", kBusLib, check_direction_conflicts, "cell(C)/bus(N)", {}, 0},
        {"bus with an empty direction",
         kBusLib,
         check_direction_conflicts,
         "cell(C)/bus(E)",
         {},
         0},
    });
}

const char *const kDriverLib = R"(library (x) {
  cell (C) {
    pin (A) {
      driver_type : "pull_up pull_down bus_hold";
    }
    pin (B) {
      direction : input;
      driver_type : "open_drain open_source";
    }
    pin (E) {
      driver_type : open_drain;
      direction : input;
    }
    pin (F) {
      driver_type : open_drain;
      direction : inout;
    }
    pin (G) {
      driver_type : pull_up + pull_down;
    }
    pin (H) {
      driver_type (pull_up, pull_down);
    }
    pin (I) {
      driver_type : "open_source bus_hold";
      direction : Input;
    }
    pin (J) {
      driver_type : "";
      direction : input;
    }
  }
}
)";

// Pair reports follow the rule's own table, not the words in the attribute: B lists open_drain
// first, yet the report names 'open_source' first. Pairs are located at driver_type, while the
// input-pin report is located at direction and gives the driver_type line in brackets.
TEST_F(PinRules, DriverTypesOfAPin)
{
    using dravik::check_driver_types;
    run_cases({
        {"three pairs in table order",
         kDriverLib,
         check_driver_types,
         "cell(C)/pin(A)",
         {semantic_error("t.lib:4, The driver_types 'pull_up' and 'pull_down' cannot be specified "
                         "on the same pin"),
          semantic_error("t.lib:4, The driver_types 'pull_up' and 'bus_hold' cannot be specified "
                         "on the same pin"),
          semantic_error("t.lib:4, The driver_types 'pull_down' and 'bus_hold' cannot be "
                         "specified on the same pin")},
         3},
        {"both open drivers on an input: the pair, then only the open_source report",
         kDriverLib,
         check_driver_types,
         "cell(C)/pin(B)",
         {semantic_error("t.lib:8, The driver_types 'open_source' and 'open_drain' cannot be "
                         "specified on the same pin"),
          semantic_error("t.lib:7, The 'open_source' driver_type (line 8) cannot be specified on "
                         "an input pin")},
         2},
        {"open drain on an input, located at direction",
         kDriverLib,
         check_driver_types,
         "cell(C)/pin(E)",
         {semantic_error("t.lib:12, The 'open_drain' driver_type (line 11) cannot be specified on "
                         "an input pin")},
         1},
        {"open drain on an inout", kDriverLib, check_driver_types, "cell(C)/pin(F)", {}, 0},
        {"an expression is not checked", kDriverLib, check_driver_types, "cell(C)/pin(G)", {}, 0},
        {"a complex driver_type is not checked",
         kDriverLib,
         check_driver_types,
         "cell(C)/pin(H)",
         {},
         0},
        {"direction compared case-sensitively",
         kDriverLib,
         check_driver_types,
         "cell(C)/pin(I)",
         {semantic_error("t.lib:25, The driver_types 'open_source' and 'bus_hold' cannot be "
                         "specified on the same pin")},
         1},
        {"empty driver_type", kDriverLib, check_driver_types, "cell(C)/pin(J)", {}, 0},
    });
}

// A cell whose interface_timing line holds `value`; line 3 is that line.
std::string interface_timing_lib(const char *value)
{
    return std::string("library (x) {\n  cell (C) {\n    interface_timing : ") + value + ";\n" +
           R"(    ff (IQ, IQN) {
      next_state : "D";
    }
    pin (A) {
      direction : output;
      function : "IQ";
    }
    pin (B) {
      direction : input;
    }
    pin (Y) {
      function : "!IQ";
    }
    bus (Z) {
      pin (Z[0]) {
        function : "A";
      }
    }
    latch (L, LN) {
      enable : "B";
    }
  }
}
)";
}

// With interface_timing true, the ff group and the pins A and Y directly in the cell are reported.
// Pin Z[0] also has a function but lies inside a bus, and the latch is a sequential group too, yet
// neither appears in the expected list.
TEST_F(PinRules, InterfaceTimingCellsAreBlackBoxes)
{
    using dravik::check_interface_timing;
    // The leading comma lets a case put its own location in front: "t.lib:4" for the ff, "t.lib:9"
    // and "t.lib:15" for the two function attributes. The line in brackets stays 3, where
    // interface_timing stands.
    const std::string first =
        ", The cell 'C' has the interface_timing attribute (line 3), but is not a black box.";
    const Message ff = semantic_error("                  -- The ff group should not be specified "
                                      "when interface_timing is true.");
    const Message function =
        semantic_error("                  -- pin groups should not have the function attribute "
                       "specified when interface_timing is true.");
    // One problem is a pair of messages, the shared first part and then a detail for ff or
    // function, so six messages give a count of 3. The ff comes before the pins, and the pins come
    // in file order.
    run_cases({
        {"true: the ff and the two direct pins with a function",
         interface_timing_lib("true"),
         check_interface_timing,
         "cell(C)",
         {semantic_error("t.lib:4" + first), ff, semantic_error("t.lib:9" + first), function,
          semantic_error("t.lib:15" + first), function},
         3},
        {"false", interface_timing_lib("false"), check_interface_timing, "cell(C)", {}, 0},
        {"an integer is not true",
         interface_timing_lib("1"),
         check_interface_timing,
         "cell(C)",
         {},
         0},
        {"a string is not true",
         interface_timing_lib("\"true\""),
         check_interface_timing,
         "cell(C)",
         {},
         0},
    });
}

// Groups built through the interface have no file name and line 0; an
// interface_timing given as a value expression counts when it is a
// boolean 1, and an operator expression around it does not.
TEST_F(PinRules, InterfaceTimingOnABuiltCell)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("x", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "C", "cell", &err);
    // The pin with a function is what keeps this cell from being a black box. Without it the
    // boolean 1 case would have nothing to report and could not be told from the other two.
    ko4drGroupIdT pin = ko4drGroupCreateGroup(cell, "Y", "pin", &err);
    ko4drAttrIdT function = ko4drGroupCreateAttr(pin, "function", KO4DR_SIMPLE, &err);
    ko4drSimpleAttrSetStringValue(function, "A", &err);
    ko4drAttrIdT timing = ko4drGroupCreateAttr(cell, "interface_timing", KO4DR_SIMPLE, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);

    ko4drExprT *one = ko4drCreateBooleanValExpr(1, &err);
    ko4drExprT *zero = ko4drCreateBooleanValExpr(0, &err);
    // The operand is also a boolean 1, so this case differs from the first one by the operator
    // around it and by nothing else. The inner expression has no variable of its own and is
    // reached through paren.
    ko4drExprT *paren =
        ko4drCreateUnaryOpExpr(KO4DR_EXPR_OP_PAREN, ko4drCreateBooleanValExpr(1, &err), &err);
    struct {
        const char *label;
        ko4drExprT *value;
        Reports reports;
        int count;
    } const cases[] = {
        {"boolean value expression 1",
         one,
         {semantic_error(":0, The cell 'C' has the interface_timing attribute (line 0), but is "
                         "not a black box."),
          semantic_error("                  -- pin groups should not have the function attribute "
                         "specified when interface_timing is true.")},
         1},
        {"boolean value expression 0", zero, {}, 0},
        {"operator expression", paren, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The three cases reuse one attribute and overwrite its value, so the cell and its pin
        // stay the same and a different result can come from the value alone.
        ko4drSimpleAttrSetExprValue(timing, c.value, &err);
        EXPECT_EQ(run_rule(dravik::check_interface_timing, cell), c.count);
        EXPECT_EQ(messages(), c.reports);
    }
    ko4drObjectDelete(lib, &err);
    // The expressions remain the test's to destroy even after they were set as attribute values,
    // and this is done once the library that used them is deleted.
    ko4drExprDestroy(one, &err);
    ko4drExprDestroy(zero, &err);
    ko4drExprDestroy(paren, &err);
}

// Built through the interface: a driver_type held in a string value
// expression is not read, while a direction held in one is.
TEST_F(PinRules, DriverTypesOnABuiltPin)
{
    ko4drGroupIdT lib = ko4drPICreateGroup("x", "library", &err);
    ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, "C", "cell", &err);
    ko4drGroupIdT pin = ko4drGroupCreateGroup(cell, "A", "pin", &err);
    ko4drAttrIdT driver_type = ko4drGroupCreateAttr(pin, "driver_type", KO4DR_SIMPLE, &err);
    ko4drAttrIdT direction = ko4drGroupCreateAttr(pin, "direction", KO4DR_SIMPLE, &err);
    ko4drExprT *input = ko4drCreateStringValExpr("input", &err);
    ko4drExprT *drivers = ko4drCreateStringValExpr("open_drain pull_up pull_down", &err);
    // Direction is given as an expression from the start, so the single report of the first run
    // already shows that the rule reads it: without 'input' the open_drain on this pin would pass.
    ko4drSimpleAttrSetExprValue(direction, input, &err);
    ko4drSimpleAttrSetStringValue(driver_type, "open_drain", &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(run_rule(dravik::check_driver_types, pin), 1);
    EXPECT_EQ(messages(), (Reports{semantic_error(":0, The 'open_drain' driver_type (line 0) "
                                                  "cannot be specified on an input pin")}));

    // The new value would break two rules if it were read, the pull_up and pull_down pair and
    // open_drain on an input pin. The count of 0 therefore shows that the expression form is
    // skipped and not merely harmless.
    ko4drSimpleAttrSetExprValue(driver_type, drivers, &err);
    EXPECT_EQ(run_rule(dravik::check_driver_types, pin), 0);
    EXPECT_EQ(messages(), Reports{});

    ko4drObjectDelete(lib, &err);
    ko4drExprDestroy(input, &err);
    ko4drExprDestroy(drivers, &err);
}

// In the whole check the bus rules run after the rules of the pins below
// the bus: the driver report of a member pin comes before the direction
// conflict of the bus.
TEST_F(PinRules, RunInTheWholeCheck)
{
    ASSERT_EQ(read(R"(library (x) {
  technology (cmos);
  delay_model : table_lookup;
  type (bus2) {
    base_type : array;
    data_type : bit;
    bit_width : 2;
    bit_from : 1;
    bit_to : 0;
    downto : true;
  }
  cell (C) {
    bus (D) {
      bus_type : bus2;
      direction : output;
      pin (D[0]) {
        direction : input;
        driver_type : "pull_up pull_down";
      }
    }
  }
}
)"),
              KO4DR_NO_ERROR);
    // The whole check answers with the syntax error code even though the expected reports carry
    // the semantic one, so the result says that something failed and not which kind of problem it
    // was.
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(),
              (Reports{semantic_error("t.lib:18, The driver_types 'pull_up' and 'pull_down' "
                                      "cannot be specified on the same pin"),
                       semantic_error("t.lib:17, The group 'D' has the direction attribute (line "
                                      "15) 'output', but"),
                       semantic_error("                  the pin 'D[0]' has the conflicting "
                                      "direction attribute 'input'.")}));
}

} // namespace
} // namespace dravik_test
