/* The semantic dispatch: which rules run on a group of which type, in
 * which order. The table below is the whole of it; group types that it
 * does not name have no rules. */
#include <array>
#include <vector>

#include "check.h"
#include "lookups.h"
#include "rules.h"

namespace dravik {

namespace {

using Rule = void (*)(ko4drGroupIdT);

/* An internal_power group is held to its template only when it carries a
 * table of its own. */
void check_internal_power(ko4drGroupIdT group)
{
    if (!is_null(find_attr(group, "values")))
        check_power_template_reference(group);
}

struct Row {
    const char *type;
    std::array<Rule, 3> rules; /* run in order; unused slots are null */
};

const Row kRows[] = {
    {"cell_rise", {check_table_template_reference}},
    {"cell_fall", {check_table_template_reference}},
    {"rise_transition", {check_table_template_reference}},
    {"fall_transition", {check_table_template_reference}},
    {"rise_propagation", {check_table_template_reference}},
    {"fall_propagation", {check_table_template_reference}},
    {"rise_transition_degradation", {check_table_template_reference}},
    {"fall_transition_degradation", {check_table_template_reference}},
    {"rise_power", {check_power_template_reference}},
    {"fall_power", {check_power_template_reference}},
    {"power", {check_power_template_reference}},
    {"internal_power", {check_internal_power}},
    {"lu_table_template", {check_template_indices}},
    {"pin", {check_driver_types, check_retention_pin}},
    {"bus", {check_direction_conflicts, check_bus_type}},
    {"bundle", {check_bundle_members, check_direction_conflicts}},
    {"cell", {check_interface_timing, check_retention_cell, check_level_shifter}},
    {"ff", {check_clear_preset}},
    {"latch", {check_clear_preset}},
    {"latch_bank", {check_clear_preset}},
    {"seq", {check_clear_preset}},
    {"seq_bank", {check_clear_preset}},
    {"ff_bank", {check_clear_preset, check_ff_bank_next_state}},
    {"timing", {check_timing_tables}},
    {"output_current_template", {check_output_current_template}},
    {"output_current_rise",
     {check_output_current_reference_time, check_output_current_vector_coverage}},
    {"output_current_fall",
     {check_output_current_reference_time, check_output_current_vector_coverage}},
    {"vector", {check_vector_peak}},
};

/* The rules of each group type number, built from kRows on first use. */
const std::vector<std::array<Rule, 3>> &rules_by_number()
{
    static const std::vector<std::array<Rule, 3>> table = [] {
        std::vector<std::array<Rule, 3>> t;
        for (const Row &row : kRows) {
            int32_t n = group_number(row.type);
            if (n <= 0)
                continue; /* a type the descriptions do not know */
            if ((size_t)n >= t.size())
                t.resize((size_t)n + 1);
            t[(size_t)n] = row.rules;
        }
        return t;
    }();
    return table;
}

} // namespace

void check_group_semantics(ko4drGroupIdT group)
{
    int32_t n = type_number(group);
    const auto &table = rules_by_number();
    if (n <= 0 || (size_t)n >= table.size())
        return;
    for (Rule rule : table[(size_t)n])
        if (rule)
            rule(group);
}

} // namespace dravik
