/* Rules that test only which attributes and sub-groups a group has: the
 * delay tables a timing group combines, clear with preset, the level-shifter
 * attributes of a cell, and retention against power gating on cells and pins. */
#include <strings.h>

#include <array>

#include "lookups.h"
#include "report.h"
#include "rules.h"

namespace dravik {

namespace {

/* The delay tables of a timing group that the timing rule looks at. */
enum Table {
    kCellRise,
    kCellFall,
    kRisePropagation,
    kFallPropagation,
    kRiseTransition,
    kFallTransition,
    kTableCount
};

const char *const kTableTypes[kTableCount] = {"cell_rise",        "cell_fall",
                                              "rise_propagation", "fall_propagation",
                                              "rise_transition",  "fall_transition"};

/* A timing rule: table `first` present together with `second` present
 * (with_second) or absent (!with_second). The format takes the location of
 * the last `first`, then with_second that of the last `second`. */
struct TimingRule {
    Table first;
    Table second;
    bool with_second;
    Rule rule;
    const char *format;
};

const TimingRule kTimingRules[] = {
    {kCellRise, kFallPropagation, true, Rule::TimingDelayAndPropagation,
     "%s:%d and %s:%d: It is illegal to specify both cell_rise and fall_propagation in the same "
     "timing group."},
    {kCellFall, kRisePropagation, true, Rule::TimingDelayAndPropagation,
     "%s:%d and %s:%d: It is illegal to specify both cell_fall and rise_propagation in the same "
     "timing group."},
    {kCellRise, kRiseTransition, false, Rule::TimingDelayWithoutTransition,
     "%s:%d: It is illegal to specify cell_rise without a rise_transition in the same timing "
     "group."},
    {kCellFall, kFallTransition, false, Rule::TimingDelayWithoutTransition,
     "%s:%d: It is illegal to specify cell_fall without a fall_transition in the same timing "
     "group."},
};

/* The group type numbers of kTableTypes, looked up once. */
const std::array<int32_t, kTableCount> &table_type_numbers()
{
    static const std::array<int32_t, kTableCount> numbers = [] {
        std::array<int32_t, kTableCount> n{};
        for (int t = 0; t < kTableCount; t++)
            n[t] = group_number(kTableTypes[t]);
        return n;
    }();
    return numbers;
}

/* A level-shifter attribute that needs is_level_shifter beside it, and the
 * report (located at the attribute) when it stands alone. */
struct NeedsLevelShifter {
    const char *attr;
    const char *format;
};

/* Positions in kNeedsLevelShifter. */
enum { kOutputVoltageRange, kInputVoltageRange, kLevelShifterType, kLevelShifterAttrCount };

const NeedsLevelShifter kNeedsLevelShifter[kLevelShifterAttrCount] = {
    {"output_voltage_range", "%s:%d, output_voltage_range is defined, but not is_level_shifter."},
    {"input_voltage_range", "%s:%d, input_voltage_range is defined, but not is_level_shifter."},
    {"level_shifter_type", "%s:%d, level_shifter_type is defined, but not is_level_shifter."},
};

/* An attribute that contradicts retention_pin on the same pin, and its
 * report (located at retention_pin, then at the attribute). */
struct RetentionCompanion {
    const char *attr;
    Rule rule;
    ko4drErrorT code;
    const char *format;
};

const RetentionCompanion kRetentionCompanions[] = {
    {"power_gating_pin", Rule::RetentionPowerGatingPin, KO4DR_SEMANTIC_ERROR,
     "%s:%d, and %s:%d -- retention_pin and power_gating_pin attributes are not allowed in the "
     "same pin."},
    /* a warning, but counted like an error */
    {"map_to_logic", Rule::RetentionMapToLogic, KO4DR_NO_ERROR,
     "%s:%d, and %s:%d -- when retention_pin and map_to_logic attributes are spec'd on the same "
     "pin, the retention_pin's definition will have precedence."},
};

/* Reports one problem of rule located at one object. */
void report_at(Rule rule, const char *format, ko4drObjectIdT object)
{
    Where at = where(object);
    check_report(rule, KO4DR_SEMANTIC_ERROR, object, format, at.file, at.line);
}

/* Reports one problem of rule located at two objects, the second named as
 * the related place. */
void report_at_two(Rule rule, ko4drErrorT code, const char *format, ko4drObjectIdT first,
                   ko4drObjectIdT second)
{
    Where a = where(first);
    Where b = where(second);
    Report r(rule, code, first, format, a.file, a.line, b.file, b.line);
    r.related(second);
    check_send(r);
}

} // namespace

/* Reports the delay-table combinations of kTimingRules that a timing
 * group's direct sub-groups make, in that order, each located at the last
 * sub-group of the types involved and counted once. */
void check_timing_tables(ko4drGroupIdT timing)
{
    const auto &numbers = table_type_numbers();
    int count[kTableCount] = {};
    ko4drGroupIdT last[kTableCount] = {};
    for_each_subgroup(timing, [&](ko4drGroupIdT sub) {
        int32_t type = type_number(sub);
        for (int t = 0; t < kTableCount; t++)
            if (type == numbers[t]) {
                count[t]++;
                last[t] = sub;
                break;
            }
        return true;
    });
    for (const TimingRule &rule : kTimingRules) {
        if (!count[rule.first] || (count[rule.second] > 0) != rule.with_second)
            continue;
        if (rule.with_second)
            report_at_two(rule.rule, KO4DR_SEMANTIC_ERROR, rule.format, last[rule.first],
                          last[rule.second]);
        else
            report_at(rule.rule, rule.format, last[rule.first]);
    }
}

/* Reports, located at the group and naming its type, a sequential group
 * that has both clear and preset but neither clear_preset_var1 nor
 * clear_preset_var2; counts once. Only presence is tested. */
void check_clear_preset(ko4drGroupIdT group)
{
    if (is_null(find_attr(group, "clear")) || is_null(find_attr(group, "preset")))
        return;
    if (!is_null(find_attr(group, "clear_preset_var1")) ||
        !is_null(find_attr(group, "clear_preset_var2")))
        return;
    ko4drErrorT err;
    const char *type = ko4drGroupGetGroupType(group, &err);
    Where at = where(group);
    check_report(Rule::ClearPresetVar, KO4DR_SEMANTIC_ERROR, group,
                 "%s:%d, Group %s, with both 'clear', and 'preset' attributes,\nrequires "
                 "'clear_preset_var1' and/or 'clear_preset_var2' attributes.",
                 at.file, at.line, type ? type : "");
}

/* Reports each level-shifter attribute of a cell that has no
 * is_level_shifter beside it (kNeedsLevelShifter order), then a cell with
 * only one of input_voltage_range and output_voltage_range (located at the
 * one present); counts once each. Only presence is tested. */
void check_level_shifter(ko4drGroupIdT cell)
{
    bool has_level_shifter = !is_null(find_attr(cell, "is_level_shifter"));
    ko4drAttrIdT found[kLevelShifterAttrCount]; /* in kNeedsLevelShifter order */
    for (int i = 0; i < kLevelShifterAttrCount; i++) {
        found[i] = find_attr(cell, kNeedsLevelShifter[i].attr);
        if (!has_level_shifter && !is_null(found[i]))
            report_at(Rule::LevelShifterAttr, kNeedsLevelShifter[i].format, found[i]);
    }
    ko4drAttrIdT input = found[kInputVoltageRange];
    ko4drAttrIdT output = found[kOutputVoltageRange];
    if (is_null(input) != is_null(output))
        report_at(Rule::LevelShifterRanges,
                  "%s:%d, output_voltage_range and input_voltage_range must both be defined in a "
                  "cell.",
                  is_null(input) ? output : input);
}

/* Reports a cell with both retention_cell and power_gating_cell, located at
 * both in that order; counts once. */
void check_retention_cell(ko4drGroupIdT cell)
{
    ko4drAttrIdT retention = find_attr(cell, "retention_cell");
    if (is_null(retention))
        return;
    ko4drAttrIdT power_gating = find_attr(cell, "power_gating_cell");
    if (is_null(power_gating))
        return;
    report_at_two(Rule::RetentionPowerGatingCell, KO4DR_SEMANTIC_ERROR,
                  "%s:%d, and %s:%d -- retention_cell and power_gating_cell attributes are not "
                  "allowed in the same cell.",
                  retention, power_gating);
}

/* For a pin with retention_pin, reports power_gating_pin (an error) and
 * map_to_logic (a warning with code KO4DR_NO_ERROR) beside it, then a
 * direction that is complex, a string equal to "output" ignoring case, or
 * of another value type; every report counts once, the warning included.
 * A pin without retention_pin, or without direction, gets no direction
 * report. */
void check_retention_pin(ko4drGroupIdT pin)
{
    ko4drAttrIdT retention = find_attr(pin, "retention_pin");
    if (is_null(retention))
        return;
    for (const RetentionCompanion &row : kRetentionCompanions) {
        ko4drAttrIdT other = find_attr(pin, row.attr);
        if (!is_null(other))
            report_at_two(row.rule, row.code, row.format, retention, other);
    }
    ko4drAttrIdT direction = find_attr(pin, "direction");
    if (is_null(direction))
        return;
    if (is_complex(direction)) {
        report_at(Rule::RetentionPinDirection,
                  "%s:%d, The pin direction attribute is NOT a simple attribute?", direction);
        return;
    }
    if (simple_value_type(direction) != KO4DR_STRING) {
        report_at(Rule::RetentionPinDirection, "%s:%d, The pin direction attribute is NOT a string?",
                  direction);
        return;
    }
    ko4drErrorT err;
    const char *text = ko4drSimpleAttrGetStringValue(direction, &err);
    if (text && *text && strcasecmp(text, "output") == 0)
        report_at_two(Rule::RetentionPinDirection, KO4DR_SEMANTIC_ERROR,
                      "%s:%d, and %s:%d -- retention_pin cannot be defined on an output pin.",
                      retention, direction);
}

} // namespace dravik
