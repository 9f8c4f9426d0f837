/* The semantic rules: each takes one group handle, reads the group and its
 * surroundings through the interface functions, reports and counts what it
 * finds (check/report.h) and changes nothing. check_group_semantics picks
 * them by group type. Internal to the library. */
#ifndef DRAVIK_CHECK_RULES_H
#define DRAVIK_CHECK_RULES_H

#include "ko4dr_dravik.h"

namespace dravik {

/* Table groups against the templates they name; lu_table_template
 * breakpoints (check/templates.cpp). */
void check_table_template_reference(ko4drGroupIdT table);
void check_power_template_reference(ko4drGroupIdT table);
void check_template_indices(ko4drGroupIdT lu_table_template);

/* Pins of buses and bundles, driver types, interface timing cells
 * (check/pins.cpp). */
void check_direction_conflicts(ko4drGroupIdT bus_or_bundle);
void check_driver_types(ko4drGroupIdT pin);
void check_interface_timing(ko4drGroupIdT cell);

/* Bus types, bundle members, ff_bank widths (check/buses.cpp). */
void check_bus_type(ko4drGroupIdT bus);
void check_bundle_members(ko4drGroupIdT bundle);
void check_ff_bank_next_state(ko4drGroupIdT ff_bank);

/* Presence rules: timing tables, clear/preset, level shifters, retention
 * and power gating (check/presence.cpp). */
void check_timing_tables(ko4drGroupIdT timing);
void check_clear_preset(ko4drGroupIdT sequential);
void check_level_shifter(ko4drGroupIdT cell);
void check_retention_cell(ko4drGroupIdT cell);
void check_retention_pin(ko4drGroupIdT pin);

/* Output-current templates and the library voltage (check/templates.cpp). */
void check_output_current_template(ko4drGroupIdT output_current_template);

/* Output-current vectors (values/vector_checks.cpp). */
void check_vector_peak(ko4drGroupIdT vector);
void check_output_current_reference_time(ko4drGroupIdT output_current);
void check_output_current_vector_coverage(ko4drGroupIdT output_current);

} // namespace dravik

#endif
