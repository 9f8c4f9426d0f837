// The semantic dispatch: rules of a group run after those of the groups
// below it, only groups the tables accept get rules, and the shared
// lookups of the rules.
#include "check_support.h"

#include "lookups.h"

namespace dravik_test {
namespace {

using Reports = std::vector<Message>;

// Adds nothing to CheckTest; the empty subclass only gives these tests a suite name of their own.
// Helpers such as read, check, problems and reopen are used below without being defined here.
class DispatchTest : public CheckTest {};

/* One problem per level: a table without its template, a timing group
 * without rise_transition, a pin with clashing drivers, a cell with a
 * lonely level-shifter attribute, and the same problems again in a
 * group the tables do not allow (which gets no rules). */
const char *const kNested = "library (x) {\n"                              // 1
                            "  technology (cmos);\n"                       // 2
                            "  delay_model : table_lookup;\n"              // 3
                            "  cell (A) {\n"                               // 4
                            "    level_shifter_type : HL;\n"               // 5
                            "    pin (Z) {\n"                              // 6
                            "      driver_type : \"pull_up pull_down\";\n" // 7
                            "      timing () {\n"                          // 8
                            "        cell_rise (missing) {\n"              // 9
                            "          values (\"1\");\n"                  // 10
                            "        }\n"
                            "      }\n"
                            "    }\n"
                            "    latch (IQ, IQN) {\n" // 14
                            "      clear : \"C\";\n"  // 15
                            "      preset : \"P\";\n" // 16
                            "    }\n"
                            "    stray (s) {\n"               // 18
                            "      timing () {\n"             // 19
                            "        cell_rise (missing) {\n" // 20
                            "        }\n"
                            "      }\n"
                            "    }\n"
                            "  }\n"
                            "}\n";

// One text holds a fault at each nesting level, so a single check shows both which groups get
// rules and in what order those rules run. Moving a line of kNested shifts the line numbers in the
// expected reports.
TEST_F(DispatchTest, RulesOfAGroupRunAfterThoseBelowIt)
{
    ASSERT_EQ(read(kNested), KO4DR_NO_ERROR);
    EXPECT_EQ(check(), KO4DR_SYNTAX_ERROR);
    EXPECT_EQ(problems(),
              (Reports{
                  syntax_error("t.lib:9, cell_rise's reference to template missing: the "
                               "referenced group could not be found"),
                  semantic_error("t.lib:9: It is illegal to specify cell_rise without a "
                                 "rise_transition in the same timing group."),
                  semantic_error("t.lib:7, The driver_types 'pull_up' and 'pull_down' cannot "
                                 "be specified on the same pin"),
                  semantic_error("t.lib:14, Group latch, with both 'clear', and 'preset' "
                                 "attributes,\nrequires 'clear_preset_var1' and/or "
                                 "'clear_preset_var2' attributes."),
                  semantic_error("t.lib:18, The stray group is not allowed in the cell group in "
                                 "this context."),
                  semantic_error("t.lib:5, level_shifter_type is defined, but not "
                                 "is_level_shifter."),
              }));
}

TEST_F(DispatchTest, InternalPowerIsHeldToItsTemplateOnlyWithATable)
{
    const std::string head = "library (x) {\n  technology (cmos);\n  delay_model : table_lookup;\n"
                             "  cell (A) {\n    pin (Z) {\n";
    // Both bodies name a template that is declared nowhere. The first has no values, so the name
    // is taken as harmless; the second has a table, which makes the lookup necessary and its
    // failure a report.
    const struct {
        const char *body;
        Reports problems;
    } cases[] = {
        {"      internal_power (none) {\n      }\n", {}},
        {"      internal_power (none) {\n        values (\"1, 2\");\n      }\n",
         {semantic_error("t.lib:6, internal_power's reference to template none: the "
                         "referenced group could not be found")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // problems() is compared as a whole, so a report left over from the previous case would
        // fail this one.
        reopen();
        ASSERT_EQ(read(head + c.body + "    }\n  }\n}\n"), KO4DR_NO_ERROR);
        check();
        EXPECT_EQ(problems(), c.problems);
    }
}

TEST_F(DispatchTest, ContainingGroupFirstNameAndValueCount)
{
    ASSERT_EQ(read("library (x) {\n  cell (A) {\n    pin (Z) {\n      timing () {\n"
                   "        related_pin : \"A B C\";\n      }\n    }\n  }\n"
                   "  lib_attr (a, 2, 3.5);\n}\n"),
              KO4DR_NO_ERROR);
    ko4drGroupIdT lib = library();
    ko4drGroupIdT timing = group("cell(A)/pin(Z)/timing");
    dravik::check_start();

    // The search starts at the owner: a library is not its own container.
    EXPECT_TRUE(ko4drObjectIsSame(dravik::get_containing_group(timing, "library"), lib, &err));
    EXPECT_TRUE(
        ko4drObjectIsSame(dravik::get_containing_group(timing, "cell"), group("cell(A)"), &err));
    EXPECT_TRUE(dravik::is_null(dravik::get_containing_group(lib, "library")));
    EXPECT_TRUE(dravik::is_null(dravik::get_containing_group(timing, "bus")));
    EXPECT_TRUE(messages().empty());

    // A type name outside the descriptions is an internal error that
    // counts nothing.
    EXPECT_TRUE(dravik::is_null(dravik::get_containing_group(timing, "libary")));
    EXPECT_EQ(messages(), (Reports{{KO4DR_SEVERITY_ERROR, KO4DR_INTERNAL_SYSTEM_ERROR,
                                    "BAD type (libary) handed to get_containing_group!"}}));
    EXPECT_EQ(dravik::check_state.check_error_count, 0);

    EXPECT_STREQ(dravik::group_first_name(group("cell(A)")), "A");
    EXPECT_EQ(dravik::group_first_name(timing), nullptr);
    EXPECT_EQ(dravik::count_complex_values(attr("", "lib_attr")), 3);
    EXPECT_EQ(dravik::count_complex_values(attr("cell(A)/pin(Z)/timing", "related_pin")), 0);
}

} // namespace
} // namespace dravik_test
