/* The rules of dravik kit, as data: each rule's name, severity, whether it
 * counts as a problem and what it checks; and the properties of a corner's
 * groups that are compared across corners, each with the rule that
 * reports a difference. The worker that summarises a corner and the parent
 * that compares the summaries read the same tables. */
#ifndef DRAVIK_CLI_KIT_RULES_H
#define DRAVIK_CLI_KIT_RULES_H

#include <cstddef>
#include <string_view>

#include "reports.h"

namespace cli::kit {

struct Rule {
    const char *name;
    Severity severity;
    bool counted;
    const char *description;
};

/* Every rule of the command, in the order --list-rules prints them. */
extern const Rule kRules[];
extern const size_t kRuleCount;

/* The rule called name, or null. */
const Rule *find_rule(std::string_view name);

/* The groups of a corner that are matched across corners. */
enum class Kind : unsigned char { Library, Cell, Pin, Arc, Table };

/* The kind of a group type ("cell", "pin", "bus", "bundle", "pg_pin",
 * "timing", "internal_power"); false for a type that is not matched. Tables
 * are known by their values attribute, not by their type. */
bool kind_of_type(std::string_view type, Kind &kind);

/* The rule that reports a group of kind missing in some corners. */
const char *presence_rule(Kind kind);

/* How the values of a property are compared across corners. */
enum class Compare : unsigned char {
    Text,   /* exactly, as text */
    Number, /* as numbers, within a relative 1e-6 */
    Spread, /* as numbers: a warning when the largest is more than twice the smallest */
};

/* One property of a group that every corner must agree on. */
struct Property {
    const char *name; /* the attribute, or "shape" for a table's shape */
    Kind kind;        /* the kind of group that has it */
    const char *rule; /* the rule that reports a difference */
    Compare compare;
    bool absence_differs; /* a corner that does not give it differs from one that does */
};

extern const Property kProperties[];
extern const size_t kPropertyCount;

/* The property called name of groups of kind, or null. */
const Property *find_property(Kind kind, std::string_view name);

/* What a table's entries are, by its group type: delays and transitions
 * are judged for shape and order, the other tables (power, constraints)
 * only compared for shape across corners. */
enum class TableKind : unsigned char { Delay, Transition, Other };
TableKind table_kind(std::string_view type);

/* What a table axis measures, by its template variable. */
enum class AxisRole : unsigned char { Load, Transition, Other };
AxisRole axis_role(std::string_view variable);

/* The factor beyond which a pin capacitance differs across corners. */
inline constexpr double kCapacitanceSpread = 2.0;

} // namespace cli::kit

#endif
