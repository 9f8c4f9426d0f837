/* The whole life of a caller of the library, for a leak checker to watch:
 * opens the store, reads FILE, checks the library read, extracts the table
 * of every group that has a values attribute, writes the library to OUT
 * and closes the store. The handler and the print sink count what they
 * receive instead of printing it. Prints one summary line.
 *
 *   full_cycle FILE OUT
 *
 * Exit status: 0 when the read and the write succeeded (the read may have
 * stopped at a syntax error), 1 for bad arguments, 2 when the file could not
 * be read, 3 when the write failed, 4 when a table record disagreed with
 * its sizes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ko4dr_dravik.h"

static long reports;      /* received by the handler */
static long printed;      /* texts received by the print sink */
static long tables;       /* table records extracted */
static long entries;      /* numbers read from them */
static int inconsistent;  /* a record whose arrays disagree with its sizes */

static void count_report(ko4drSeverityT severity, ko4drErrorT code, ko4drStringT text,
                         ko4drErrorT *err)
{
    (void)severity;
    (void)code;
    (void)text;
    reports++;
    *err = KO4DR_NO_ERROR;
}

static void count_print(int stream, const char *text, void *context)
{
    (void)stream;
    (void)text;
    (void)context;
    printed++;
}

/* Extracts the table of group and reads each of its numbers. */
static void extract(ko4drGroupIdT group)
{
    dravik_value_data *data = dravik_get_values_data(group);
    int32_t k;
    long n = 1, i;
    if (!data) {
        inconsistent = 1;
        return;
    }
    tables++;
    for (k = 0; k < data->dim_count; k++) {
        int32_t j;
        for (j = 0; j < data->dim_sizes[k]; j++)
            entries += data->index_values[k][j] == data->index_values[k][j];
        n *= data->dim_sizes[k];
    }
    if ((n == 0) != (data->entries == NULL))
        inconsistent = 1;
    for (i = 0; i < n; i++)
        entries += data->entries[i] == data->entries[i];
    dravik_destroy_value_data(data);
}

/* Extracts every table below group, group included. */
static void extract_below(ko4drGroupIdT group)
{
    ko4drErrorT err;
    ko4drGroupsIdT children;
    ko4drGroupIdT child;
    if (ko4drGroupFindAttrByName(group, "values", &err).v2)
        extract(group);
    children = ko4drGroupGetGroups(group, &err);
    for (child = ko4drIterNextGroup(children, &err); child.v2;
         child = ko4drIterNextGroup(children, &err))
        extract_below(child);
    ko4drIterQuit(children, &err);
}

int main(int argc, char **argv)
{
    ko4drErrorT err, read_err, write_err, check;
    ko4drGroupsIdT top;
    ko4drGroupIdT library;
    if (argc != 3) {
        fprintf(stderr, "usage: full_cycle FILE OUT\n");
        return 1;
    }
    dravik_set_print_sink(count_print, NULL);
    ko4drPIInit(&err);
    ko4drPISetMessageHandler(count_report, &err);
    ko4drReadDravikFile(argv[1], &read_err);
    if (read_err != KO4DR_NO_ERROR && read_err != KO4DR_SYNTAX_ERROR) {
        ko4drPIQuit(&err);
        fprintf(stderr, "full_cycle: cannot read %s (%s)\n", argv[1],
                ko4drPIGetErrorText(read_err, &err));
        return 2;
    }
    top = ko4drPIGetGroups(&err);
    library = ko4drIterNextGroup(top, &err);
    ko4drIterQuit(top, &err);
    check = ko4drCheckDravikLibrary(library, &err);
    if (library.v2)
        extract_below(library);
    ko4drWriteDravikFile(argv[2], library, NULL, &write_err);
    ko4drPIQuit(&err);
    dravik_set_print_sink(NULL, NULL);
    printf("full_cycle: read %d, check %d, write %d, %ld reports, %ld printed, %ld tables, "
           "%ld numbers\n",
           (int)read_err, (int)check, (int)write_err, reports, printed, tables, entries);
    if (write_err != KO4DR_NO_ERROR && library.v2)
        return 3;
    return inconsistent ? 4 : 0;
}
