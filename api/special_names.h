/* Names that the interface treats specially, each list in this one place.
 * Internal to the library. */
#ifndef DRAVIK_API_SPECIAL_NAMES_H
#define DRAVIK_API_SPECIAL_NAMES_H

namespace dravik {

/* Group types whose groups may share a name (a key) with an earlier
 * sibling: several tables under one pin may be named after one template.
 * A ff_bank group shares from its third name on. */
inline constexpr const char *kKeySharingTypes[] = {"interconnect_delay",
                                                   "rise_transition_degradation",
                                                   "rise_net_delay",
                                                   "fall_transition_degradation",
                                                   "fall_net_delay",
                                                   "rise_transition",
                                                   "rise_propagation",
                                                   "rise_constraint",
                                                   "retaining_rise",
                                                   "retaining_fall",
                                                   "fall_transition",
                                                   "fall_propagation",
                                                   "fall_constraint",
                                                   "cell_rise",
                                                   "cell_fall",
                                                   "cell_degradation",
                                                   "scaled_cell",
                                                   "rise_power",
                                                   "power",
                                                   "fall_power",
                                                   "internal_power",
                                                   "em_max_toggle_rate"};

/* Attribute names that may occur several times in one group; the first
 * keeps the name's table entry. */
inline constexpr const char *kRepeatableAttrNames[] = {
    "define_group", "curve_y", "library_features", "vector", "power_rail", "voltage_map"};

} // namespace dravik

#endif
