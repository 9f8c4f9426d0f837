/* The checker's containing-group search, with its report. */
#include "lookups.h"

#include "report.h"

namespace dravik {

ko4drGroupIdT get_containing_group(ko4drGroupIdT group, const char *type)
{
    int32_t wanted = type ? group_number(type) : 0;
    if (wanted == 0) {
        check_report(Rule::InternalBadType, KO4DR_INTERNAL_SYSTEM_ERROR, group,
                     "BAD type (%s) handed to get_containing_group!", type ? type : "");
        return kNullHandle;
    }
    return containing_group(group, wanted);
}

} // namespace dravik
