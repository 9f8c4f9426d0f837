/* Rules about the pins of a cell: member pins that contradict the direction
 * of their bus or bundle, incompatible driver types on one pin, and cells
 * marked with interface_timing that still hold sequential or logic content. */
#include <cstring>

#include "lookups.h"
#include "report.h"
#include "rules.h"

namespace dravik {

namespace {

/* A text that may be null, as the reports print it. */
const char *text_or_empty(const char *text) { return text ? text : ""; }

/* The driver names searched for in a driver_type value. */
enum Driver { kPullUp, kPullDown, kOpenSource, kOpenDrain, kBusHold, kDriverCount };

const char *const kDriverNames[kDriverCount] = {"pull_up", "pull_down", "open_source", "open_drain",
                                                "bus_hold"};

/* Two drivers that cannot share a pin, and the report they get. */
struct ForbiddenPair {
    Driver first;
    Driver second;
    const char *format; /* location of driver_type */
};

const ForbiddenPair kForbiddenPairs[] = {
    {kPullUp, kPullDown,
     "%s:%d, The driver_types 'pull_up' and 'pull_down' cannot be specified on the same pin"},
    {kPullUp, kBusHold,
     "%s:%d, The driver_types 'pull_up' and 'bus_hold' cannot be specified on the same pin"},
    {kPullDown, kBusHold,
     "%s:%d, The driver_types 'pull_down' and 'bus_hold' cannot be specified on the same pin"},
    {kOpenDrain, kOpenSource,
     "%s:%d, The driver_types 'open_source' and 'open_drain' cannot be specified on the same pin"},
    {kOpenDrain, kBusHold,
     "%s:%d, The driver_types 'open_drain' and 'bus_hold' cannot be specified on the same pin"},
    {kOpenSource, kBusHold,
     "%s:%d, The driver_types 'open_source' and 'bus_hold' cannot be specified on the same pin"},
};

/* True when the cell's interface_timing attribute says true: a boolean 1,
 * or a value expression of boolean type holding 1. Anything else (false,
 * another type, an operator expression) leaves the rule off. */
bool interface_timing_is_true(ko4drAttrIdT attr)
{
    ko4drErrorT err = KO4DR_NO_ERROR;
    switch (simple_value_type(attr)) {
    case KO4DR_BOOLEAN: {
        ko4drBooleanT b = ko4drSimpleAttrGetBooleanValue(attr, &err);
        return err == KO4DR_NO_ERROR && b == 1;
    }
    case KO4DR_EXPR: {
        const ko4drExprT *e = value_expression(attr);
        return e && e->valuetype == KO4DR_BOOLEAN && e->value.b == 1;
    }
    default: return false;
    }
}

} // namespace

/* Reports each direct pin sub-group of a bus or bundle whose direction text
 * differs (case-sensitively) from the group's own, in two lines located at
 * the pin's direction attribute; counts once per pin. A group, or a pin,
 * without a direction text (absent, not a string, or empty) is skipped. */
void check_direction_conflicts(ko4drGroupIdT group)
{
    static const int32_t pin_type = group_number("pin");
    ko4drAttrIdT direction = find_attr(group, "direction");
    if (is_null(direction))
        return;
    const char *text = simple_string_value(direction);
    if (!text || !*text)
        return;
    const char *name = nullptr; /* the group's first name, read at the first conflict */
    int direction_line = 0;     /* line of the group's direction */
    for_each_subgroup(group, [&](ko4drGroupIdT pin) {
        if (type_number(pin) != pin_type)
            return true;
        ko4drAttrIdT pin_direction = find_attr(pin, "direction");
        if (is_null(pin_direction))
            return true;
        const char *pin_text = simple_string_value(pin_direction);
        if (!pin_text || !*pin_text || std::strcmp(pin_text, text) == 0)
            return true;
        if (!name) {
            name = text_or_empty(group_first_name(group));
            direction_line = where(direction).line;
        }
        Where at = where(pin_direction);
        Report r(Rule::DirectionConflict, KO4DR_SEMANTIC_ERROR, pin_direction,
                 "%s:%d, The group '%s' has the direction attribute (line %d) '%s', but", at.file,
                 at.line, name, direction_line, text);
        r.more("                  the pin '%s' has the conflicting direction attribute '%s'.",
               text_or_empty(group_first_name(pin)), pin_text);
        r.related(direction);
        check_send(r);
        return true;
    });
}

/* Reports, located at a pin's string driver_type, every forbidden pair of
 * drivers named in it (substring search, in the order of kForbiddenPairs),
 * then an open driver on a pin whose direction text is exactly "input"
 * (located at direction; only the open_source report when both occur).
 * Each report counts once. A driver_type that is absent, complex, not a
 * plain string (an expression included) or empty is not checked. */
void check_driver_types(ko4drGroupIdT pin)
{
    ko4drAttrIdT driver_type = find_attr(pin, "driver_type");
    if (simple_value_type(driver_type) != KO4DR_STRING)
        return;
    ko4drErrorT err;
    const char *text = ko4drSimpleAttrGetStringValue(driver_type, &err);
    if (!text || !*text)
        return;
    bool has[kDriverCount];
    for (int d = 0; d < kDriverCount; d++)
        has[d] = std::strstr(text, kDriverNames[d]) != nullptr;
    Where at = where(driver_type);
    for (const ForbiddenPair &pair : kForbiddenPairs) {
        if (has[pair.first] && has[pair.second]) {
            check_report(Rule::DriverTypePair, KO4DR_SEMANTIC_ERROR, driver_type, pair.format,
                         at.file, at.line);
        }
    }
    if (!has[kOpenSource] && !has[kOpenDrain])
        return;
    ko4drAttrIdT direction = find_attr(pin, "direction");
    const char *direction_text = simple_string_value(direction);
    if (!direction_text || std::strcmp(direction_text, "input") != 0)
        return;
    Where dir_at = where(direction);
    Report r(Rule::DriverTypeInputPin, KO4DR_SEMANTIC_ERROR, direction,
             has[kOpenSource]
                      ? "%s:%d, The 'open_source' driver_type (line %d) cannot be specified on an "
                        "input pin"
                      : "%s:%d, The 'open_drain' driver_type (line %d) cannot be specified on an "
                        "input pin",
             dir_at.file, dir_at.line, at.line);
    r.related(driver_type);
    check_send(r);
}

/* When a cell's interface_timing is true, reports each direct ff sub-group
 * (located at the ff group) and each direct pin sub-group with a function
 * attribute (located at function) in two lines, counting once each. Pins in
 * buses or bundles and other sequential groups are not examined. */
void check_interface_timing(ko4drGroupIdT cell)
{
    static const int32_t ff_type = group_number("ff");
    static const int32_t pin_type = group_number("pin");
    ko4drAttrIdT interface_timing = find_attr(cell, "interface_timing");
    if (is_null(interface_timing) || !interface_timing_is_true(interface_timing))
        return;
    const char *name = text_or_empty(group_first_name(cell));
    int line = where(interface_timing).line;
    for_each_subgroup(cell, [&](ko4drGroupIdT sub) {
        int32_t type = type_number(sub);
        Where at;
        ko4drObjectIdT object; /* what the report is about */
        const char *second;
        if (type == ff_type) {
            object = sub;
            at = where(sub);
            second = "                  -- The ff group should not be specified when "
                     "interface_timing is true.";
        } else if (type == pin_type) {
            ko4drAttrIdT function = find_attr(sub, "function");
            if (is_null(function))
                return true;
            object = function;
            at = where(function);
            second = "                  -- pin groups should not have the function attribute "
                     "specified when interface_timing is true.";
        } else {
            return true;
        }
        Report r(Rule::InterfaceTimingBlackBox, KO4DR_SEMANTIC_ERROR, object,
                 "%s:%d, The cell '%s' has the interface_timing attribute (line %d), but is "
                 "not a black box.",
                 at.file, at.line, name, line);
        r.more("%s", second);
        r.related(interface_timing);
        check_send(r);
        return true;
    });
}

} // namespace dravik
