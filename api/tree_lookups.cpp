/* Lookups shared by the checker rules and the table extraction, over the
 * interface's read-only views. */
#include "tree_lookups.h"

#include <cstring>

#include "names.h"
#include "records.h"

namespace dravik {

Value value_of(const dravik_value_entry *entry)
{
    Value v;
    v.type = view::value_type(entry);
    switch (v.type) {
    case KO4DR_STRING: v.s = entry->v.s; break;
    case KO4DR_FLOAT32: v.d = entry->v.d; break;
    case KO4DR_BOOLEAN: v.b = entry->v.i; break;
    case KO4DR_INT32: v.i = entry->v.i; break;
    case KO4DR_EXPR: v.e = entry->v.e; break;
    default: break;
    }
    return v;
}

Value first_complex_value(ko4drAttrIdT attr)
{
    Value v;
    if (is_complex(attr) && view::attr(attr)->first_value)
        v = value_of(view::attr(attr)->first_value);
    return v;
}

int32_t count_complex_values(ko4drAttrIdT attr)
{
    if (!is_complex(attr))
        return 0;
    int32_t count = 0;
    for (const dravik_value_entry *v = view::attr(attr)->first_value; v; v = v->next)
        count++;
    return count;
}

ko4drAttrIdT find_attr(ko4drGroupIdT group, const char *name)
{
    return view::find_attr(group, name);
}

bool is_complex(ko4drAttrIdT attr)
{
    return !is_null(attr) && view::attr(attr)->attr_type == KO4DR_COMPLEX;
}

bool is_simple(ko4drAttrIdT attr)
{
    return !is_null(attr) && view::attr(attr)->attr_type != KO4DR_COMPLEX;
}

ko4drValueTypeT simple_value_type(ko4drAttrIdT attr)
{
    return is_simple(attr) ? view::simple_value_type(attr) : KO4DR_UNDEFINED_VALUETYPE;
}

const ko4drExprT *value_expression(ko4drAttrIdT attr)
{
    if (simple_value_type(attr) != KO4DR_EXPR)
        return nullptr;
    const ko4drExprT *e = view::attr(attr)->first_value->v.e;
    return e && e->type == KO4DR_EXPR_VAL ? e : nullptr;
}

const char *simple_string_value(ko4drAttrIdT attr)
{
    switch (simple_value_type(attr)) {
    case KO4DR_STRING: return view::attr(attr)->first_value->v.s;
    case KO4DR_EXPR: {
        const ko4drExprT *e = value_expression(attr);
        return e && e->valuetype == KO4DR_STRING ? e->value.s : nullptr;
    }
    default: return nullptr;
    }
}

int32_t group_number(std::string_view type)
{
    return dravik_group_number(type.data(), type.size());
}

ko4drGroupIdT containing_library(ko4drGroupIdT group)
{
    static const int32_t library = group_number("library");
    return containing_group(group, library);
}

ko4drGroupIdT containing_group(ko4drGroupIdT group, int32_t type)
{
    for (ko4drGroupIdT g = view::owner(group); !is_null(g); g = view::owner(g))
        if (type_number(g) == type)
            return g;
    return kNullHandle;
}

ko4drGroupIdT find_group(ko4drGroupIdT owner, const char *name, const char *type)
{
    return view::find_group(owner, name, type);
}

} // namespace dravik
