/* Reading a group tree through the public interface: children, names,
 * attributes and their values, the label that names a group in a path,
 * and name patterns with * and ?. */
#ifndef DRAVIK_CLI_TREE_H
#define DRAVIK_CLI_TREE_H

#include <string>
#include <string_view>
#include <vector>

#include "ko4dr_dravik.h"

namespace cli {

using Group = ko4drGroupIdT;
using Attr = ko4drAttrIdT;

/* The group type ("" for none). */
std::string_view group_type(Group g);
/* The names of g, in order. */
std::vector<std::string_view> group_names(Group g);
/* The sub-groups of g, in order. */
std::vector<Group> sub_groups(Group g);
/* The attributes of g, in order. */
std::vector<Attr> group_attrs(Group g);
/* The defines of g, in order. */
std::vector<ko4drDefineIdT> group_defines(Group g);
/* The attribute of g named name, or the null handle. */
Attr find_attr(Group g, const char *name);
/* The text of the simple string attribute name of g, or null. */
const char *string_attr(Group g, const char *name);
/* The file and line of an object ("" and 0 when unknown). */
std::string_view file_of(ko4drObjectIdT object);
int line_of(ko4drObjectIdT object);
inline bool is_null(ko4drObjectIdT o) { return o.v1 == nullptr && o.v2 == nullptr; }

/* One attribute value. Texts (strings, expressions written out) stay
 * valid until the store is closed. */
struct Value {
    ko4drValueTypeT type = KO4DR_UNDEFINED_VALUETYPE;
    ko4drInt32T i = 0;
    double d = 0;
    const char *s = nullptr; /* a string, or the text of an expression */
    bool is_number() const { return type == KO4DR_INT32 || type == KO4DR_FLOAT32; }
    double number() const { return type == KO4DR_INT32 ? (double)i : d; }
};

/* Whether a is a complex attribute. */
bool is_complex(Attr a);
/* The values of a: one for a simple attribute, the list of a complex one. */
std::vector<Value> attr_values(Attr a);

/* The text of a value: numbers in their shortest exact form, booleans as
 * true/false, strings and expressions as their text. */
void append_value(std::string &out, const Value &v);
/* The values of an attribute as text: a simple value alone, the values of
 * a complex attribute joined with ", ". */
std::string values_text(const std::vector<Value> &values);
/* Appends the JSON form: a number, boolean or string for a simple
 * attribute, an array for a complex one. */
void append_values_json(std::string &out, const std::vector<Value> &values, bool complex);

/* The label of a group in a path, as the library names groups in its
 * reports (dravik_group_label): "type(name,...)" for a named group; for
 * one without names "type[related_pin=A,timing_type=...]", or "type()". */
std::string group_label(Group g);

/* Whether text matches pattern, where * stands for any run of characters
 * and ? for any one; every other character stands for itself (or, with
 * ignore_case, for itself in either letter case). */
bool glob_match(std::string_view pattern, std::string_view text, bool ignore_case = false);

/* Whether pattern holds * or ?. */
bool has_wildcard(std::string_view pattern);

/* Whether some name of g matches pattern (a group without names matches
 * a pattern that matches ""). */
bool names_match(Group g, std::string_view pattern, bool ignore_case = false);

} // namespace cli

#endif
