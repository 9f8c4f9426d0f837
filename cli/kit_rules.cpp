/* The rules and compared properties of dravik kit. */
#include "kit_rules.h"

#include <iterator>

namespace cli::kit {

const Rule kRules[] = {
    {"kit-cell-missing", Severity::Error, true,
     "a cell that some corners have and others lack"},
    {"kit-pin-missing", Severity::Error, true,
     "a pin, bus, bundle or pg_pin of a cell that some corners have and others lack"},
    {"kit-pin-direction", Severity::Error, true, "a pin whose direction differs between corners"},
    {"kit-pin-function", Severity::Error, true,
     "a pin whose function differs between corners (blanks aside)"},
    {"kit-arc-missing", Severity::Error, true,
     "a timing or internal_power group (by related pin, timing type, when) that some corners "
     "have and others lack"},
    {"kit-arc-sense", Severity::Error, true, "a timing arc whose timing_sense differs between corners"},
    {"kit-table-missing", Severity::Error, true,
     "a table of an arc that some corners have and others lack"},
    {"kit-table-shape", Severity::Error, true,
     "a table whose axis sizes or template variables differ between corners"},
    {"kit-table-invalid", Severity::Error, true,
     "a delay or transition table that does not read cleanly; it is not judged for shape or "
     "order (the other tables are compared by their axes alone)"},
    {"kit-area-differs", Severity::Error, true, "a cell whose area differs between corners"},
    {"kit-footprint-differs", Severity::Error, true,
     "a cell whose cell_footprint differs between corners"},
    {"kit-capacitance", Severity::Warning, false,
     "a pin whose capacitance in one corner is more than twice that in another"},
    {"kit-units-differ", Severity::Error, true,
     "a unit of the library (time, voltage, current, resistance, leakage power, load) that "
     "differs between corners"},
    {"kit-delay-model", Severity::Error, true, "a delay_model that differs between corners"},
    {"kit-table-falls", Severity::Error, true,
     "a delay or transition table that falls as the load grows, beyond the tolerance"},
    {"kit-table-falls-transition", Severity::Warning, false,
     "a delay or transition table that falls as the input transition grows, beyond the "
     "tolerance"},
    {"kit-table-negative", Severity::Error, true, "a delay or transition table with a negative entry"},
    {"kit-table-spike", Severity::Warning, false,
     "an entry of a delay or transition table that lies outside its neighbours along an axis "
     "and more than the spike factor away from the line through them"},
    {"kit-order", Severity::Error, true,
     "a delay or transition table of a corner that is slower than the same table of a corner "
     "--order puts before it, beyond the tolerance"},
};
const size_t kRuleCount = std::size(kRules);

const Rule *find_rule(std::string_view name)
{
    for (const Rule &r : kRules)
        if (name == r.name)
            return &r;
    return nullptr;
}

bool kind_of_type(std::string_view type, Kind &kind)
{
    if (type == "cell")
        kind = Kind::Cell;
    else if (type == "pin" || type == "bus" || type == "bundle" || type == "pg_pin")
        kind = Kind::Pin;
    else if (type == "timing" || type == "internal_power")
        kind = Kind::Arc;
    else
        return false;
    return true;
}

const char *presence_rule(Kind kind)
{
    switch (kind) {
    case Kind::Cell: return "kit-cell-missing";
    case Kind::Pin: return "kit-pin-missing";
    case Kind::Arc: return "kit-arc-missing";
    case Kind::Table: return "kit-table-missing";
    case Kind::Library: break;
    }
    return "kit-cell-missing"; /* the library is in every corner read */
}

const Property kProperties[] = {
    {"delay_model", Kind::Library, "kit-delay-model", Compare::Text, true},
    {"time_unit", Kind::Library, "kit-units-differ", Compare::Text, true},
    {"voltage_unit", Kind::Library, "kit-units-differ", Compare::Text, true},
    {"current_unit", Kind::Library, "kit-units-differ", Compare::Text, true},
    {"pulling_resistance_unit", Kind::Library, "kit-units-differ", Compare::Text, true},
    {"leakage_power_unit", Kind::Library, "kit-units-differ", Compare::Text, true},
    {"capacitive_load_unit", Kind::Library, "kit-units-differ", Compare::Text, true},
    {"area", Kind::Cell, "kit-area-differs", Compare::Number, true},
    {"cell_footprint", Kind::Cell, "kit-footprint-differs", Compare::Text, true},
    {"direction", Kind::Pin, "kit-pin-direction", Compare::Text, true},
    {"function", Kind::Pin, "kit-pin-function", Compare::Text, true},
    {"capacitance", Kind::Pin, "kit-capacitance", Compare::Spread, false},
    {"timing_sense", Kind::Arc, "kit-arc-sense", Compare::Text, true},
    /* an invalid table gives no shape: kit-table-invalid names it instead */
    {"shape", Kind::Table, "kit-table-shape", Compare::Text, false},
};
const size_t kPropertyCount = std::size(kProperties);

const Property *find_property(Kind kind, std::string_view name)
{
    for (const Property &p : kProperties)
        if (p.kind == kind && name == p.name)
            return &p;
    return nullptr;
}

TableKind table_kind(std::string_view type)
{
    if (type == "cell_rise" || type == "cell_fall" || type == "rise_propagation" ||
        type == "fall_propagation")
        return TableKind::Delay;
    if (type == "rise_transition" || type == "fall_transition")
        return TableKind::Transition;
    return TableKind::Other;
}

AxisRole axis_role(std::string_view variable)
{
    if (variable == "total_output_net_capacitance" || variable == "output_net_wire_cap" ||
        variable == "output_net_pin_cap" || variable == "output_net_length")
        return AxisRole::Load;
    if (variable == "input_net_transition")
        return AxisRole::Transition;
    return AxisRole::Other;
}

} // namespace cli::kit
