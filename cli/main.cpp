/* dravik: command-line front end for library engineers. Reads a library
 * file, reports what it holds, and writes it back (optionally one cell). */
#include <cstdio>
#include <cstring>
#include <string>

#include "ko4dr_dravik.h"

namespace {

struct Counts {
    long groups = 0, attrs = 0, defines = 0, cells = 0;
};

void count(ko4drGroupIdT g, Counts &c)
{
    ko4drErrorT err;
    c.groups++;
    const char *type = ko4drGroupGetGroupType(g, &err);
    if (type && std::strcmp(type, "cell") == 0)
        c.cells++;
    ko4drAttrsIdT attrs = ko4drGroupGetAttrs(g, &err);
    while (ko4drIterNextAttr(attrs, &err).v2)
        c.attrs++;
    ko4drIterQuit(attrs, &err);
    ko4drDefinesIdT defines = ko4drGroupGetDefines(g, &err);
    while (ko4drIterNextDefine(defines, &err).v2)
        c.defines++;
    ko4drIterQuit(defines, &err);
    ko4drGroupsIdT children = ko4drGroupGetGroups(g, &err);
    for (ko4drGroupIdT k = ko4drIterNextGroup(children, &err); k.v2;
         k = ko4drIterNextGroup(children, &err))
        count(k, c);
    ko4drIterQuit(children, &err);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: dravik info FILE\n"
                 "       dravik rewrite IN OUT [--cell NAME]\n"
                 "\n"
                 "info     reads FILE and prints its top-level groups and object counts\n"
                 "rewrite  reads IN and writes it to OUT (only cell NAME with --cell)\n");
    return 2;
}

/* Reads path into the store; prints the outcome; 0 when read cleanly. */
int read_library(const char *path)
{
    ko4drErrorT err;
    ko4drReadDravikFile(path, &err);
    if (err == KO4DR_INVALID_NAME) {
        std::fprintf(stderr, "dravik: cannot read %s\n", path);
        return 1;
    }
    if (err == KO4DR_SYNTAX_ERROR) {
        std::fprintf(stderr, "dravik: %s has a syntax error\n", path);
        return 1;
    }
    return 0;
}

int info(const char *path)
{
    int rc = read_library(path);
    ko4drErrorT err;
    ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
    for (ko4drGroupIdT g = ko4drIterNextGroup(tops, &err); g.v2; g = ko4drIterNextGroup(tops, &err)) {
        Counts c;
        count(g, c);
        ko4drNamesIdT names = ko4drGroupGetNames(g, &err);
        const char *name = ko4drIterNextName(names, &err);
        ko4drIterQuit(names, &err);
        std::printf("%s (%s): %ld cells, %ld groups, %ld attributes, %ld defines\n",
                    ko4drGroupGetGroupType(g, &err), name ? name : "", c.cells, c.groups, c.attrs,
                    c.defines);
    }
    ko4drIterQuit(tops, &err);
    return rc;
}

int rewrite(const char *in, const char *out, const char *cell)
{
    int rc = read_library(in);
    if (rc != 0)
        return rc;
    ko4drErrorT err;
    ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
    ko4drGroupIdT lib = ko4drIterNextGroup(tops, &err);
    ko4drIterQuit(tops, &err);
    ko4drWriteDravikFile(out, lib, cell, &err);
    if (err != KO4DR_NO_ERROR) {
        std::fprintf(stderr, "dravik: cannot write %s\n", out);
        return 1;
    }
    std::printf("wrote %s\n", out);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    ko4drErrorT err;
    ko4drPIInit(&err);
    int rc;
    std::string cmd = argv[1];
    if (cmd == "info" && argc == 3)
        rc = info(argv[2]);
    else if (cmd == "rewrite" && argc == 4)
        rc = rewrite(argv[2], argv[3], nullptr);
    else if (cmd == "rewrite" && argc == 6 && std::strcmp(argv[4], "--cell") == 0)
        rc = rewrite(argv[2], argv[3], argv[5]);
    else
        rc = usage();
    ko4drPIQuit(&err);
    return rc;
}
