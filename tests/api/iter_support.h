// Test helpers that walk groups through the interface: the first name of a
// group and the names of the groups a listing hands out.
#ifndef DRAVIK_TEST_ITER_SUPPORT_H
#define DRAVIK_TEST_ITER_SUPPORT_H

#include <string>
#include <vector>

#include "ko4dr_dravik.h"

namespace dravik_test {

using Names = std::vector<std::string>;

/* The first name of a group, "" for none. */
inline std::string name_of(ko4drGroupIdT g)
{
    ko4drErrorT err;
    ko4drNamesIdT it = ko4drGroupGetNames(g, &err);
    const char *n = ko4drIterNextName(it, &err);
    std::string s = n ? n : "";
    ko4drIterQuit(it, &err);
    return s;
}

/* The first names of the groups an iterator hands out; quits it. */
inline Names names_of(ko4drGroupsIdT it)
{
    ko4drErrorT err;
    Names out;
    for (ko4drGroupIdT g = ko4drIterNextGroup(it, &err); g.v2; g = ko4drIterNextGroup(it, &err))
        out.push_back(name_of(g));
    ko4drIterQuit(it, &err);
    return out;
}

/* The first names of a group's children, in list order. */
inline Names children(ko4drGroupIdT g)
{
    ko4drErrorT err;
    return names_of(ko4drGroupGetGroups(g, &err));
}

/* The first names of the top-level groups, in list order. */
inline Names top_level()
{
    ko4drErrorT err;
    return names_of(ko4drPIGetGroups(&err));
}

} // namespace dravik_test

#endif
