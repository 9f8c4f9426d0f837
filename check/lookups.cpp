/* Lookups shared by the checker rules, over the interface functions. */
#include "lookups.h"

#include <cstring>

#include "names.h"
#include "records.h"
#include "report.h"

namespace dravik {

bool next_value(ko4drValuesIdT values, Value *v)
{
    ko4drErrorT err;
    ko4drIterNextComplexValue(values, &v->type, &v->i, &v->d, &v->s, &v->b, &v->e, &err);
    return v->type != KO4DR_UNDEFINED_VALUETYPE;
}

Value first_complex_value(ko4drAttrIdT attr)
{
    Value v;
    if (!is_complex(attr))
        return v;
    ko4drErrorT err;
    ko4drValuesIdT values = ko4drComplexAttrGetValues(attr, &err);
    next_value(values, &v);
    ko4drIterQuit(values, &err);
    return v;
}

int32_t count_complex_values(ko4drAttrIdT attr)
{
    if (!is_complex(attr))
        return 0;
    int32_t count = 0;
    for_each_value(attr, [&](const Value &, int32_t) {
        count++;
        return true;
    });
    return count;
}

ko4drAttrIdT find_attr(ko4drGroupIdT group, const char *name)
{
    ko4drErrorT err;
    return ko4drGroupFindAttrByName(group, name, &err);
}

bool is_complex(ko4drAttrIdT attr)
{
    ko4drErrorT err;
    return !is_null(attr) && ko4drAttrGetAttrType(attr, &err) == KO4DR_COMPLEX;
}

bool is_simple(ko4drAttrIdT attr)
{
    ko4drErrorT err;
    return !is_null(attr) && ko4drAttrGetAttrType(attr, &err) == KO4DR_SIMPLE;
}

ko4drValueTypeT simple_value_type(ko4drAttrIdT attr)
{
    ko4drErrorT err;
    return is_simple(attr) ? ko4drSimpleAttrGetValueType(attr, &err) : KO4DR_UNDEFINED_VALUETYPE;
}

const ko4drExprT *value_expression(ko4drAttrIdT attr)
{
    ko4drErrorT err;
    if (simple_value_type(attr) != KO4DR_EXPR)
        return nullptr;
    ko4drExprT *e = ko4drSimpleAttrGetExprValue(attr, &err);
    return e && ko4drExprGetType(e, &err) == KO4DR_EXPR_VAL ? e : nullptr;
}

const char *simple_string_value(ko4drAttrIdT attr)
{
    ko4drErrorT err;
    switch (simple_value_type(attr)) {
    case KO4DR_STRING: return ko4drSimpleAttrGetStringValue(attr, &err);
    case KO4DR_EXPR: {
        const ko4drExprT *e = value_expression(attr);
        return e && e->valuetype == KO4DR_STRING ? e->value.s : nullptr;
    }
    default: return nullptr;
    }
}

const char *group_first_name(ko4drGroupIdT group)
{
    ko4drErrorT err;
    ko4drNamesIdT names = ko4drGroupGetNames(group, &err);
    const char *name = ko4drIterNextName(names, &err);
    ko4drIterQuit(names, &err);
    return name;
}

int32_t group_number(std::string_view type)
{
    return dravik_group_number(type.data(), type.size());
}

int32_t type_number(ko4drGroupIdT group) { return dravik_group_type_number(group); }

ko4drGroupIdT get_containing_group(ko4drGroupIdT group, const char *type)
{
    int32_t wanted = type ? group_number(type) : 0;
    if (wanted == 0) {
        check_report(KO4DR_SEVERITY_ERROR, KO4DR_INTERNAL_SYSTEM_ERROR,
                     "BAD type (%s) handed to get_containing_group!", type ? type : "");
        return kNullHandle;
    }
    ko4drErrorT err;
    for (ko4drGroupIdT g = ko4drObjectGetOwner(group, &err); !is_null(g);
         g = ko4drObjectGetOwner(g, &err))
        if (type_number(g) == wanted)
            return g;
    return kNullHandle;
}

ko4drGroupIdT find_group(ko4drGroupIdT owner, const char *name, const char *type)
{
    ko4drErrorT err;
    return ko4drGroupFindGroupByName(owner, name, type, &err);
}

} // namespace dravik
