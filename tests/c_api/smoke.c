/* A C99 program using the library through its public header: opens and
 * closes the store and reads an error text. Exits non-zero on a mismatch. */
#include <stdio.h>
#include <string.h>

#include "ko4dr_dravik.h"

int main(void)
{
    ko4drErrorT err = KO4DR_INTERNAL_SYSTEM_ERROR;
    ko4drObjectIdT null_id;

    ko4drPIInit(&err);
    if (err != KO4DR_NO_ERROR)
        return 1;
    null_id = ko4drPIGetNullId(&err);
    if (null_id.v1 != 0 || null_id.v2 != 0)
        return 2;
    if (strcmp(ko4drPIGetErrorText(KO4DR_OBJECT_NOT_FOUND, &err), "Object Not Found") != 0)
        return 3;
    ko4drPIQuit(&err);
    if (err != KO4DR_NO_ERROR)
        return 4;
    printf("ok\n");
    return 0;
}
