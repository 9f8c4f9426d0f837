/* An example of the dravik64 interface from C: reads a library, walks its
 * cells, checks it, reads one delay table as numbers and writes the
 * library out again.
 *
 *   cc read_check.c $(pkg-config --cflags --libs dravik64) -o read_check
 *   ./read_check examples/cells.lib out.lib
 *
 * Exits with 0 when every step worked and the check counted no problem. */
#include <stdio.h>
#include <string.h>

#include "ko4dr_dravik.h"

static int errors_reported = 0; /* error reports the handler got */

/* Prints each report of the library and counts the errors. */
static void on_report(ko4drSeverityT severity, ko4drErrorT code, ko4drStringT text,
                      ko4drErrorT *err)
{
    (void)code;
    (void)err;
    if (severity == KO4DR_SEVERITY_ERROR)
        errors_reported++;
    printf("  report: %s\n", text ? text : "");
}

/* The first name of a group, or "" when it has none. */
static const char *first_name(ko4drGroupIdT group)
{
    ko4drErrorT err;
    ko4drNamesIdT names = ko4drGroupGetNames(group, &err);
    const char *name = ko4drIterNextName(names, &err);
    ko4drIterQuit(names, &err);
    return name ? name : "";
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY OUT\n", argv[0]);
        return 2;
    }
    ko4drErrorT err;
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(on_report, &err);

    ko4drReadDravikFile(argv[1], &err);
    if (err != KO4DR_NO_ERROR) {
        fprintf(stderr, "cannot read %s: %s\n", argv[1], ko4drPIGetErrorText(err, &err));
        ko4drPIQuit(&err);
        return 2;
    }
    ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
    ko4drGroupIdT lib = ko4drIterNextGroup(tops, &err);
    ko4drIterQuit(tops, &err);
    printf("library %s\n", first_name(lib));

    /* Walk the cells and print their areas. */
    int cells = 0;
    ko4drGroupsIdT groups = ko4drGroupGetGroups(lib, &err);
    for (ko4drGroupIdT g = ko4drIterNextGroup(groups, &err); !ko4drObjectIsNull(g, &err);
         g = ko4drIterNextGroup(groups, &err)) {
        if (strcmp(ko4drGroupGetGroupType(g, &err), "cell") != 0)
            continue;
        ko4drAttrIdT area = ko4drGroupFindAttrByName(g, "area", &err);
        printf("cell %-10s area %g\n", first_name(g),
               ko4drObjectIsNull(area, &err) ? 0.0 : ko4drSimpleAttrGetFloat64Value(area, &err));
        cells++;
    }
    ko4drIterQuit(groups, &err);

    /* Check the library: the reports arrive at on_report. */
    printf("check:\n");
    ko4drErrorT verdict = ko4drCheckDravikLibrary(lib, &err);

    /* One table as numbers: the first timing arc of INVX1's output Y. */
    int table_ok = 0;
    ko4drGroupIdT inv = ko4drGroupFindGroupByName(lib, "INVX1", "cell", &err);
    ko4drGroupIdT y = ko4drGroupFindGroupByName(inv, "Y", "pin", &err);
    ko4drGroupsIdT arcs = ko4drGroupGetGroups(y, &err);
    for (ko4drGroupIdT g = ko4drIterNextGroup(arcs, &err); !ko4drObjectIsNull(g, &err);
         g = ko4drIterNextGroup(arcs, &err)) {
        if (strcmp(ko4drGroupGetGroupType(g, &err), "timing") != 0)
            continue;
        ko4drGroupIdT rise = ko4drGroupFindGroupByName(g, "delay_3x3", "cell_rise", &err);
        dravik_value_data *t = dravik_get_values_data(rise);
        if (t && t->dim_count == 2) {
            int32_t at[2] = {1, 2};
            printf("INVX1 cell_rise %dx%d, at (%g, %g): %g\n", t->dim_sizes[0], t->dim_sizes[1],
                   t->index_values[0][1], t->index_values[1][2], dravik_get_element_at(t, at, 2));
            table_ok = 1;
        }
        dravik_destroy_value_data(t);
        break;
    }
    ko4drIterQuit(arcs, &err);

    /* Write it out again. */
    ko4drWriteDravikFile(argv[2], lib, NULL, &err);
    int written = err == KO4DR_NO_ERROR;
    printf("%d cells; check %s (%d error reports); table %s; %s %s\n", cells,
           verdict == KO4DR_NO_ERROR ? "passed" : "failed", errors_reported,
           table_ok ? "read" : "not found", written ? "wrote" : "could not write", argv[2]);
    ko4drPIQuit(&err);
    return verdict == KO4DR_NO_ERROR && table_ok && written && cells > 0 ? 0 : 1;
}
