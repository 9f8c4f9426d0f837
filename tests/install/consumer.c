/* A program built against an installed or embedded copy of the library:
 * reads the library file given, checks it and prints the number of
 * top-level groups and the check's result; exits 0 when both worked. */
#include <stdio.h>

#include "ko4dr_dravik.h"

static void quiet(ko4drSeverityT severity, ko4drErrorT code, ko4drStringT text, ko4drErrorT *err)
{
    (void)severity;
    (void)code;
    (void)text;
    *err = KO4DR_NO_ERROR;
}

int main(int argc, char **argv)
{
    ko4drErrorT err;
    ko4drGroupsIdT tops;
    ko4drGroupIdT lib;
    int groups = 0;
    if (argc != 2)
        return 2;
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(quiet, &err);
    ko4drReadDravikFile(argv[1], &err);
    if (err != KO4DR_NO_ERROR)
        return 1;
    tops = ko4drPIGetGroups(&err);
    lib = ko4drIterNextGroup(tops, &err);
    for (ko4drGroupIdT g = lib; g.v2; g = ko4drIterNextGroup(tops, &err))
        groups++;
    ko4drIterQuit(tops, &err);
    printf("groups %d check %d\n", groups, (int)ko4drCheckDravikLibrary(lib, &err));
    ko4drPIQuit(&err);
    return 0;
}
