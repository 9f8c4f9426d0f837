/* Emission of the syntax tables: every record, enumeration, constraint and
 * hash table of every technology as an initialised declaration in
 * syntax_decls.c, with syntax_decls.h declaring the objects that may be
 * referred to before their definition. Each object is named by its kind
 * and its address, which is unique within the run. The hash tables are
 * written as exact images (chains, lists and counters) so that the library
 * searches them with the same lookup that built them. */
#include "emit.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "model.h"

namespace {

struct decls {
    FILE *c; /* syntax_decls.c: definitions */
    FILE *h; /* syntax_decls.h: forward declarations */
};

unsigned long number(const void *p)
{
    return (unsigned long)(uintptr_t)p;
}

/* The reference text of an object: "&prefix_number", or "0" for null. */
std::string ref(const char *prefix, const void *p)
{
    if (!p)
        return "0";
    char text[64];
    std::snprintf(text, sizeof text, "&%s_%lx", prefix, number(p));
    return text;
}

const char *attr_type_name(dravsynt_attr_type type)
{
    switch (type) {
    case SYNTAX_ATTRTYPE_STRING: return "SYNTAX_ATTRTYPE_STRING";
    case SYNTAX_ATTRTYPE_VIRTUAL: return "SYNTAX_ATTRTYPE_VIRTUAL";
    case SYNTAX_ATTRTYPE_ENUM: return "SYNTAX_ATTRTYPE_ENUM";
    case SYNTAX_ATTRTYPE_FLOAT: return "SYNTAX_ATTRTYPE_FLOAT";
    case SYNTAX_ATTRTYPE_INT: return "SYNTAX_ATTRTYPE_INT";
    case SYNTAX_ATTRTYPE_BOOLEAN: return "SYNTAX_ATTRTYPE_BOOLEAN";
    case SYNTAX_ATTRTYPE_COMPLEX: return "SYNTAX_ATTRTYPE_COMPLEX";
    case SYNTAX_ATTRTYPE_COMPLEX_LIST: return "SYNTAX_ATTRTYPE_COMPLEX_LIST";
    case SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN: break;
    }
    return "SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN";
}

const char *name_constraint_name(dravsynt_name_constraints namecons)
{
    switch (namecons) {
    case SYNTAX_GNAME_NONE: return "SYNTAX_GNAME_NONE";
    case SYNTAX_GNAME_ONE: return "SYNTAX_GNAME_ONE";
    case SYNTAX_GNAME_TWO: return "SYNTAX_GNAME_TWO";
    case SYNTAX_GNAME_THREE: return "SYNTAX_GNAME_THREE";
    case SYNTAX_GNAME_NONE_OR_ONE: return "SYNTAX_GNAME_NONE_OR_ONE";
    case SYNTAX_GNAME_ONE_OR_MORE: return "SYNTAX_GNAME_ONE_OR_MORE";
    }
    return "SYNTAX_GNAME_NONE";
}

/* Writes a hash table: its entries (newest first), then the slot array,
 * the chain lengths and the table record. entry_prefix names the kind of
 * record the entries lead to. */
void dump_hash(const decls &out, const dravik_hash_table *ht, const char *entry_prefix)
{
    for (const dravik_hash_bucket *b = ht->all_list; b; b = b->all_next) {
        std::fprintf(out.h, "extern dravik_hash_bucket hbuck_%lx;\n", number(b));
        std::fprintf(out.c, "dravik_hash_bucket hbuck_%lx = { %s, %s, %s, \"%s\", {%s,(void*)0x%lx}  };\n",
                     number(b), ref("hbuck", b->next).c_str(), ref("hbuck", b->all_next).c_str(),
                     ref("hbuck", b->all_prev).c_str(), b->name,
                     ref(entry_prefix, b->item.v1).c_str(), number(b->item.v2));
    }
    std::fprintf(out.c, "dravik_hash_bucket *ht_table_%lx[%d] = {", number(ht->table), ht->size);
    for (int32_t i = 0; i < ht->size; i++) {
        if (ht->table[i])
            std::fprintf(out.c, "&hbuck_%lx,", number(ht->table[i]));
        else
            std::fprintf(out.c, "0,");
    }
    std::fprintf(out.c, "};\n");
    std::fprintf(out.c, "int ht_counts_%lx[%d] = {", number(ht->counts), ht->size);
    for (int32_t i = 0; i < ht->size; i++)
        std::fprintf(out.c, "%d,", ht->counts[i]);
    std::fprintf(out.c, "};\n");
    std::fprintf(out.c, "dravik_hash_table ht_%lx = {ht_table_%lx, ht_counts_%lx, %s, %s, %d, %d, %d, %d, %d, %d};\n",
                 number(ht), number(ht->table), number(ht->counts),
                 ref("hbuck", ht->all_list).c_str(), ref("hbuck", ht->all_last).c_str(),
                 ht->auto_resize, ht->threshold, ht->size, ht->longest_bucket_string,
                 ht->entry_count, ht->case_insensitive);
}

/* Writes an enumeration's value array and record; returns its reference. */
std::string dump_string_enum(const decls &out, const dravsynt_string_enum *e)
{
    std::fprintf(out.c, "char *enum_%lx[%d] = {", number(e->array), e->size);
    for (int i = 0; i < e->size; i++)
        std::fprintf(out.c, "\"%s\",", e->array[i]);
    std::fprintf(out.c, "};\n");
    std::fprintf(out.c, "dravsynt_string_enum strenum_%lx = { enum_%lx, %d };\n", number(e),
                 number(e->array), e->size);
    return ref("strenum", e);
}

/* Writes a float constraint, if any; returns its reference. */
std::string dump_float_constraint(const decls &out, const dravsynt_float_constraint *f)
{
    if (!f)
        return "0";
    if (f->refd_default)
        std::fprintf(out.c, "dravsynt_float_constraint floatcons_%lx = {%g, %g, %g, \"%s\", %d, %d, %d, %d};\n",
                     number(f), f->greater_than, f->less_than, f->default_value, f->refd_default,
                     f->greater_specd, f->less_specd, f->default_specd, f->ref_default_specd);
    else
        std::fprintf(out.c, "dravsynt_float_constraint floatcons_%lx = {%g, %g, %g, 0, %d, %d, %d, %d};\n",
                     number(f), f->greater_than, f->less_than, f->default_value,
                     f->greater_specd, f->less_specd, f->default_specd, f->ref_default_specd);
    return ref("floatcons", f);
}

/* Writes an int constraint, if any; returns its reference. */
std::string dump_int_constraint(const decls &out, const dravsynt_int_constraint *i)
{
    if (!i)
        return "0";
    if (i->refd_default)
        std::fprintf(out.c, "dravsynt_int_constraint intcons_%lx = {%d, %d, %d, \"%s\", %d, %d, %d, %d};\n",
                     number(i), i->greater_than, i->less_than, i->default_value, i->refd_default,
                     i->greater_specd, i->less_specd, i->default_specd, i->ref_default_specd);
    else
        std::fprintf(out.c, "dravsynt_int_constraint intcons_%lx = {%d, %d, %d, 0, %d, %d, %d, %d};\n",
                     number(i), i->greater_than, i->less_than, i->default_value,
                     i->greater_specd, i->less_specd, i->default_specd, i->ref_default_specd);
    return ref("intcons", i);
}

/* Writes the argument records of a complex attribute; returns the
 * reference of the first. */
std::string dump_arguments(const decls &out, const dravsynt_argument *args)
{
    for (const dravsynt_argument *a = args; a; a = a->next) {
        std::fprintf(out.h, "dravsynt_argument arg_%lx;\n", number(a));
        std::fprintf(out.c, "dravsynt_argument arg_%lx = {%s, %s};\n", number(a),
                     attr_type_name(a->type), ref("arg", a->next).c_str());
    }
    return ref("arg", args);
}

/* Writes an attribute after what its u field refers to. */
void dump_attr(const decls &out, const dravsynt_attribute_info *a)
{
    std::string u = "0";
    bool has_u = true;
    switch (a->type) {
    case SYNTAX_ATTRTYPE_STRING:
    case SYNTAX_ATTRTYPE_VIRTUAL:
    case SYNTAX_ATTRTYPE_BOOLEAN:
        has_u = false;
        break;
    case SYNTAX_ATTRTYPE_ENUM:
        u = dump_string_enum(out, a->u.stringenum);
        break;
    case SYNTAX_ATTRTYPE_FLOAT:
        u = dump_float_constraint(out, a->u.floatcon);
        break;
    case SYNTAX_ATTRTYPE_INT:
        u = dump_int_constraint(out, a->u.intcon);
        break;
    case SYNTAX_ATTRTYPE_COMPLEX:
    case SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN:
    case SYNTAX_ATTRTYPE_COMPLEX_LIST:
        u = dump_arguments(out, a->u.args);
        break;
    }
    std::fprintf(out.h, "dravsynt_attribute_info attr_%lx;\n", number(a));
    if (has_u)
        std::fprintf(out.c, "dravsynt_attribute_info attr_%lx = { \"%s\", %s, %d, {(void*)%s}, %s};\n",
                     number(a), a->name, attr_type_name(a->type), a->lineno, u.c_str(),
                     ref("attr", a->next).c_str());
    else
        std::fprintf(out.c, "dravsynt_attribute_info attr_%lx = { \"%s\", %s, %d, {0}, %s};\n",
                     number(a), a->name, attr_type_name(a->type), a->lineno,
                     ref("attr", a->next).c_str());
}

/* Writes a group after its sub-groups, attributes and tables, and marks
 * it written. */
void dump_group(const decls &out, dravsynt_group_info *g)
{
    g->mark = 1;
    for (dravsynt_group_info *sub = g->group_list; sub; sub = sub->next) {
        if (sub->mark == 0) {
            dump_group(out, sub);
            sub->mark++;
        }
    }
    for (const dravsynt_attribute_info *a = g->attr_list; a; a = a->next)
        dump_attr(out, a);
    dump_hash(out, g->group_hash, "group");
    dump_hash(out, g->attr_hash, "attr");
    std::fprintf(out.c, "dravsynt_group_info group_%lx = {%d, %s, \"%s\", %d, %d, %s, %s, %s, %s, %s, %s};\n",
                 number(g), g->mark, name_constraint_name(g->name_constraints), g->type, g->ID,
                 g->lineno, ref("attr", g->attr_list).c_str(), ref("group", g->group_list).c_str(),
                 ref("ht", g->attr_hash).c_str(), ref("ht", g->group_hash).c_str(),
                 ref("group", g->next).c_str(), ref("group", g->ref).c_str());
    std::fprintf(out.h, "dravsynt_group_info group_%lx;\n", number(g));
}

void dump_technology_array(const decls &out)
{
    std::fprintf(out.c, "dravsynt_technology dravsynt_techs[%d] = {\n", dravsynt_tech_count);
    for (int t = 0; t < dravsynt_tech_count; t++)
        std::fprintf(out.c, "{\"%s\", %s, %s },\n", dravsynt_techs[t].name,
                     ref("group", dravsynt_techs[t].lib).c_str(),
                     ref("ht", dravsynt_techs[t].group_hash).c_str());
    std::fprintf(out.c, "};\n");
    std::fprintf(out.c, "int dravsynt_tech_num = %d;\n", dravsynt_tech_count);
}

} // namespace

bool descgen_close_output(FILE *file, const char *name)
{
    bool ok = !std::ferror(file);
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::printf("Couldn't write %s. Fix the problem and rerun.\n", name);
    return ok;
}

void emit_syntax_decls()
{
    static const char failure[] =
        "Couldn't open 'syntax_decls.c' or 'syntax_decls.h'; Solve the problem and re-run.";
    std::printf("Generating syntax_decls.c and syntax_decls.h...");
    decls out = {std::fopen("syntax_decls.c", "w"), std::fopen("syntax_decls.h", "w")};
    if (!out.c || !out.h)
        descgen_exit(DESCGEN_CANT_CREATE_OUTPUT, "%s", failure);

    std::fprintf(out.c, "#include \"syntax.h\"\n");
    std::fprintf(out.c, "#include \"syntax_decls.h\"\n");
    for (int t = 0; t < dravsynt_tech_count; t++) {
        std::fprintf(out.h, "\n\n/* Technology: %s       */\n\n", dravsynt_techs[t].name);
        std::fprintf(out.c, "\n\n/* Technology: %s       */\n\n", dravsynt_techs[t].name);
        dump_group(out, dravsynt_techs[t].lib);
        dump_hash(out, dravsynt_techs[t].group_hash, "group");
    }
    dump_technology_array(out);

    bool c_ok = descgen_close_output(out.c, "syntax_decls.c");
    bool h_ok = descgen_close_output(out.h, "syntax_decls.h");
    if (!c_ok || !h_ok)
        std::exit(DESCGEN_CANT_CREATE_OUTPUT);
}
