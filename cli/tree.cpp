/* Walking a group tree through the public interface. */
#include "tree.h"

#include <cctype>

#include "output.h"

namespace cli {

// Wraps the library's handle calls in plain C++ values and builds value texts, group labels and
// name matching on top of them. The list functions share one pattern: get an iterator, take items
// until a null one, then quit the iterator. Error codes land in a local err that is looked at only
// in the loop over complex values, so callers go by null handles, null pointers and empty results.
// The string_views copy nothing and are good only as long as the library's strings behind them.
std::string_view group_type(Group g)
{
    ko4drErrorT err;
    const char *t = ko4drGroupGetGroupType(g, &err);
    return t ? t : "";
}

std::vector<std::string_view> group_names(Group g)
{
    ko4drErrorT err;
    std::vector<std::string_view> names;
    ko4drNamesIdT it = ko4drGroupGetNames(g, &err);
    for (const char *n = ko4drIterNextName(it, &err); n; n = ko4drIterNextName(it, &err))
        names.emplace_back(n);
    // An iterator is given back with ko4drIterQuit once its loop ends; an early return added to
    // the loop would have to do the same.
    ko4drIterQuit(it, &err);
    return names;
}

std::vector<Group> sub_groups(Group g)
{
    ko4drErrorT err;
    std::vector<Group> groups;
    ko4drGroupsIdT it = ko4drGroupGetGroups(g, &err);
    // A handle with a null v2 marks the end of the list, so it is tested before it is stored.
    for (Group c = ko4drIterNextGroup(it, &err); c.v2; c = ko4drIterNextGroup(it, &err))
        groups.push_back(c);
    ko4drIterQuit(it, &err);
    return groups;
}

std::vector<Attr> group_attrs(Group g)
{
    ko4drErrorT err;
    std::vector<Attr> attrs;
    ko4drAttrsIdT it = ko4drGroupGetAttrs(g, &err);
    for (Attr a = ko4drIterNextAttr(it, &err); a.v2; a = ko4drIterNextAttr(it, &err))
        attrs.push_back(a);
    ko4drIterQuit(it, &err);
    return attrs;
}

std::vector<ko4drDefineIdT> group_defines(Group g)
{
    ko4drErrorT err;
    std::vector<ko4drDefineIdT> defines;
    ko4drDefinesIdT it = ko4drGroupGetDefines(g, &err);
    for (ko4drDefineIdT d = ko4drIterNextDefine(it, &err); d.v2; d = ko4drIterNextDefine(it, &err))
        defines.push_back(d);
    ko4drIterQuit(it, &err);
    return defines;
}

Attr find_attr(Group g, const char *name)
{
    ko4drErrorT err;
    return ko4drGroupFindAttrByName(g, name, &err);
}

// Gives null when the attribute is absent, complex or not a string. The tests run from left to
// right, so the value type is asked only of an existing simple attribute.
const char *string_attr(Group g, const char *name)
{
    ko4drErrorT err;
    Attr a = find_attr(g, name);
    if (is_null(a) || ko4drAttrGetAttrType(a, &err) != KO4DR_SIMPLE ||
        ko4drSimpleAttrGetValueType(a, &err) != KO4DR_STRING)
        return nullptr;
    return ko4drSimpleAttrGetStringValue(a, &err);
}

std::string_view file_of(ko4drObjectIdT object)
{
    ko4drErrorT err;
    const char *f = ko4drObjectGetFileName(object, &err);
    // A string_view must not be built from a null pointer, so a null name becomes an empty text.
    return f ? f : "";
}

int line_of(ko4drObjectIdT object)
{
    ko4drErrorT err;
    return ko4drObjectGetLineNo(object, &err);
}

bool is_complex(Attr a)
{
    ko4drErrorT err;
    return ko4drAttrGetAttrType(a, &err) == KO4DR_COMPLEX;
}

namespace {

/* The text of an expression, or "" when it has none. */
const char *expr_text(ko4drExprT *e)
{
    ko4drErrorT err;
    const char *t = e ? ko4drExprToString(e, &err) : nullptr;
    return t ? t : "";
}

} // namespace

// A simple attribute gives one value, or none when its type is not handled; a complex one gives
// its values in iterator order. The attribute is used without an is_null test, so callers have to
// make sure it exists.
std::vector<Value> attr_values(Attr a)
{
    ko4drErrorT err;
    std::vector<Value> values;
    if (!is_complex(a)) {
        Value v;
        v.type = ko4drSimpleAttrGetValueType(a, &err);
        switch (v.type) {
        case KO4DR_INT32: v.i = ko4drSimpleAttrGetInt32Value(a, &err); break;
        case KO4DR_FLOAT32: v.d = ko4drSimpleAttrGetFloat64Value(a, &err); break;
        case KO4DR_BOOLEAN: v.i = ko4drSimpleAttrGetBooleanValue(a, &err); break;
        case KO4DR_STRING: v.s = ko4drSimpleAttrGetStringValue(a, &err); break;
        case KO4DR_EXPR: v.s = expr_text(ko4drSimpleAttrGetExprValue(a, &err)); break;
        default: return values;
        }
        values.push_back(v);
        return values;
    }
    ko4drValuesIdT it = ko4drComplexAttrGetValues(a, &err);
    for (;;) {
        // A fresh Value each round keeps fields the library does not set from carrying over from
        // the value before.
        Value v;
        ko4drBooleanT b = 0;
        ko4drExprT *e = nullptr;
        ko4drIterNextComplexValue(it, &v.type, &v.i, &v.d, &v.s, &b, &e, &err);
        if (v.type == KO4DR_UNDEFINED_VALUETYPE || err != KO4DR_NO_ERROR)
            break;
        // Booleans and expressions arrive in b and e, so they are moved to the fields where
        // append_value and append_value_json look for them.
        if (v.type == KO4DR_BOOLEAN)
            v.i = b;
        else if (v.type == KO4DR_EXPR)
            v.s = expr_text(e);
        values.push_back(v);
    }
    ko4drIterQuit(it, &err);
    return values;
}

void append_value(std::string &out, const Value &v)
{
    switch (v.type) {
    case KO4DR_INT32: out.append(std::to_string(v.i)); break;
    case KO4DR_FLOAT32: append_number(out, v.d); break;
    case KO4DR_BOOLEAN: out.append(v.i ? "true" : "false"); break;
    case KO4DR_STRING:
    case KO4DR_EXPR: out.append(v.s ? v.s : ""); break;
    default: break;
    }
}

// The values 1, true and the string x give "1, true, x"; strings are not quoted, so a comma inside
// one looks like a separator.
std::string values_text(const std::vector<Value> &values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); i++) {
        if (i)
            out.append(", ");
        append_value(out, values[i]);
    }
    return out;
}

namespace {

/* Appends the JSON form of one value (null for none). */
void append_value_json(std::string &out, const Value &v)
{
    switch (v.type) {
    case KO4DR_INT32: out.append(std::to_string(v.i)); break;
    case KO4DR_FLOAT32: json_number(out, v.d); break;
    case KO4DR_BOOLEAN: out.append(v.i ? "true" : "false"); break;
    case KO4DR_STRING:
    case KO4DR_EXPR: json_string(out, v.s ? v.s : ""); break;
    default: out.append("null"); break;
    }
}

} // namespace

// The shape follows complex, not the number of values: a single 5 is written as 5 for a simple
// attribute and as [5] for a complex one, and no values give null or [].
void append_values_json(std::string &out, const std::vector<Value> &values, bool complex)
{
    if (!complex) {
        if (values.empty())
            out.append("null");
        else
            append_value_json(out, values[0]);
        return;
    }
    out.push_back('[');
    for (size_t i = 0; i < values.size(); i++) {
        if (i)
            out.push_back(',');
        append_value_json(out, values[i]);
    }
    out.push_back(']');
}

std::string group_label(Group g) { return dravik_group_label(g); }

namespace {

/* Whether c of a pattern stands for t of a text. */
bool same_char(char c, char t, bool ignore_case)
{
    return c == t || (ignore_case && std::tolower((unsigned char)c) == std::tolower((unsigned char)t));
}

} // namespace

bool glob_match(std::string_view pattern, std::string_view text, bool ignore_case)
{
    /* Greedy matching with one backtrack point: the last star. Linear in
     * practice, at worst pattern length times text length. */
    size_t p = 0, t = 0;
    size_t star = std::string_view::npos, star_t = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_t = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || same_char(pattern[p], text[t], ignore_case))) {
            p++;
            t++;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++star_t;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        p++;
    return p == pattern.size();
}

bool has_wildcard(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool names_match(Group g, std::string_view pattern, bool ignore_case)
{
    std::vector<std::string_view> names = group_names(g);
    if (names.empty())
        return glob_match(pattern, "", ignore_case);
    for (auto n : names)
        if (glob_match(pattern, n, ignore_case))
            return true;
    return false;
}

} // namespace cli
