/* Emission of the name enumerations and the keyword files of the name
 * lookups. Names are numbered 1, 2, ... along the all-entries list of the
 * global name tables, newest first: the name met last gets 1, the first
 * name met gets the highest number, and 0 is left for unknown names. */
#include <cstdio>
#include <cstdlib>

#include "emit.h"
#include "model.h"

namespace {

/* One enumeration: its header, its member prefix, its type name and the
 * table whose names it numbers. */
struct name_enum {
    const char *header; /* e.g. "attr_enum.h" */
    const char *prefix; /* e.g. "DRAVIK_ATTRENUM_" */
    const char *type;   /* e.g. "attr_enum" */
    const dravik_hash_table *names;
};

/* Announces and creates file; ends the process with
 * DESCGEN_CANT_CREATE_OUTPUT when it cannot be created. */
FILE *create(const char *file)
{
    std::printf("Generating %s...", file);
    FILE *out = std::fopen(file, "w");
    if (!out)
        descgen_exit(DESCGEN_CANT_CREATE_OUTPUT, "Couldn't open %s. Fix the problem and rerun.",
                     file);
    return out;
}

void finish(FILE *out, const char *file)
{
    if (!descgen_close_output(out, file))
        std::exit(DESCGEN_CANT_CREATE_OUTPUT);
}

void write_enum(const name_enum &f)
{
    FILE *out = create(f.header);
    std::fprintf(out, "\n\ntypedef enum\n{\n");
    int n = 1;
    for (const dravik_hash_bucket *b = f.names->all_list; b; b = b->all_next)
        std::fprintf(out, "%s%s\t\t\t\t\t= %d,\n", f.prefix, b->name, n++);
    std::fprintf(out, "} %s;\n\n", f.type);
    finish(out, f.header);
}

void write_keywords(const name_enum &f, const char *file)
{
    FILE *out = create(file);
    std::fprintf(out, "%%{\n#include \"%s\"\n%%}\n", f.header);
    std::fprintf(out, "struct dravGroupMap { char *name; %s type; };\n%%%%\n", f.type);
    for (const dravik_hash_bucket *b = f.names->all_list; b; b = b->all_next)
        std::fprintf(out, "%s,\t%s%s\n", b->name, f.prefix, b->name);
    std::fprintf(out, "%%%%\n");
    finish(out, file);
}

} // namespace

void emit_name_files()
{
    const name_enum attrs = {"attr_enum.h", "DRAVIK_ATTRENUM_", "attr_enum", dravsynt_attrs};
    const name_enum groups = {"group_enum.h", "DRAVIK_GROUPENUM_", "group_enum",
                              dravsynt_allgroups};
    write_enum(attrs);
    write_enum(groups);
    write_keywords(groups, "group_lookup");
    write_keywords(attrs, "attr_lookup");
}
