/* Emission of the syntax tables: every record, enumeration, constraint and
 * hash table of every technology as an initialised declaration in
 * syntax_decls.c, with syntax_decls.h declaring the objects that may be
 * referred to before their definition. Each object is named by its kind
 * and a number that the object gets when the output first mentions it, so
 * that two runs on the same descriptions write the same files. The hash
 * tables are written as exact images (chains, lists and counters) so that
 * the library searches them with the same lookup that built them. */
#include "emit.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "model.h"

namespace {

/* The kinds of numbered object. The value array of an enumeration and the
 * slot and chain-length arrays of a hash table are named after their
 * record's number (enum_N with strenum_N, ht_table_N and ht_counts_N with
 * ht_N): each record has exactly one of each. */
enum object_kind {
    KIND_GROUP,
    KIND_ATTR,
    KIND_ARG,
    KIND_STRENUM,
    KIND_FLOATCONS,
    KIND_INTCONS,
    KIND_HT,
    KIND_HBUCK,
    KIND_COUNT
};

const char *const kind_prefix[KIND_COUNT] = {"group",     "attr",    "arg", "strenum",
                                             "floatcons", "intcons", "ht",  "hbuck"};

/* The numbers of the emitted objects: the first object of a kind that is
 * mentioned (referred to or defined) gets 1, the next new one 2, and so on.
 * The output is written in a fixed order, so the numbers depend only on
 * the descriptions, never on where the records happen to lie in memory.
 * The map is only searched, never iterated. */
class object_numbers {
public:
    unsigned long of(object_kind kind, const void *p)
    {
        assert(p);
        std::unordered_map<const void *, unsigned long> &seen = numbers_[kind];
        unsigned long next = (unsigned long)seen.size() + 1;
        return seen.try_emplace(p, next).first->second;
    }

private:
    std::unordered_map<const void *, unsigned long> numbers_[KIND_COUNT];
};

struct decls {
    FILE *c = nullptr; /* syntax_decls.c: definitions */
    FILE *h = nullptr; /* syntax_decls.h: forward declarations */
    object_numbers numbers;
};

/* The number of an object as its identifier shows it, in lowercase
 * hexadecimal. Numbers are handed out as they are asked for: every caller
 * takes the names of one line into locals, one statement each, before
 * writing the line, so that the order does not rest on the order in which
 * the compiler evaluates function arguments. */
std::string number(decls &out, object_kind kind, const void *p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lx", out.numbers.of(kind, p));
    return text;
}

/* The identifier of an object: its kind's prefix, "_" and its number. */
std::string name(decls &out, object_kind kind, const void *p)
{
    return std::string(kind_prefix[kind]) + "_" + number(out, kind, p);
}

/* The reference text of an object: "&" and its identifier, or "0" for null. */
std::string ref(decls &out, object_kind kind, const void *p)
{
    return p ? "&" + name(out, kind, p) : "0";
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
 * the chain lengths and the table record. entry_kind is the kind of record
 * the entries lead to. */
void dump_hash(decls &out, const dravik_hash_table *ht, object_kind entry_kind)
{
    for (const dravik_hash_bucket *b = ht->all_list; b; b = b->all_next) {
        assert(!b->item.v2); /* descgen enters records alone: the second word is null */
        const std::string self = name(out, KIND_HBUCK, b);
        const std::string next = ref(out, KIND_HBUCK, b->next);
        const std::string all_next = ref(out, KIND_HBUCK, b->all_next);
        const std::string all_prev = ref(out, KIND_HBUCK, b->all_prev);
        const std::string item = ref(out, entry_kind, b->item.v1);
        std::fprintf(out.h, "extern dravik_hash_bucket %s;\n", self.c_str());
        std::fprintf(out.c, "dravik_hash_bucket %s = { %s, %s, %s, \"%s\", {%s,(void*)0x0}  };\n",
                     self.c_str(), next.c_str(), all_next.c_str(), all_prev.c_str(), b->name,
                     item.c_str());
    }
    const std::string n = number(out, KIND_HT, ht);
    std::fprintf(out.c, "dravik_hash_bucket *ht_table_%s[%d] = {", n.c_str(), ht->size);
    for (int32_t i = 0; i < ht->size; i++)
        std::fprintf(out.c, "%s,", ref(out, KIND_HBUCK, ht->table[i]).c_str());
    std::fprintf(out.c, "};\n");
    std::fprintf(out.c, "int ht_counts_%s[%d] = {", n.c_str(), ht->size);
    for (int32_t i = 0; i < ht->size; i++)
        std::fprintf(out.c, "%d,", ht->counts[i]);
    std::fprintf(out.c, "};\n");
    const std::string first = ref(out, KIND_HBUCK, ht->all_list);
    const std::string last = ref(out, KIND_HBUCK, ht->all_last);
    std::fprintf(out.c, "dravik_hash_table ht_%s = {ht_table_%s, ht_counts_%s, %s, %s, %d, %d, %d, %d, %d, %d};\n",
                 n.c_str(), n.c_str(), n.c_str(), first.c_str(), last.c_str(), ht->auto_resize,
                 ht->threshold, ht->size, ht->longest_bucket_string, ht->entry_count,
                 ht->case_insensitive);
}

/* Writes an enumeration's value array and record; returns its reference. */
std::string dump_string_enum(decls &out, const dravsynt_string_enum *e)
{
    const std::string n = number(out, KIND_STRENUM, e);
    std::fprintf(out.c, "char *enum_%s[%d] = {", n.c_str(), e->size);
    for (int i = 0; i < e->size; i++)
        std::fprintf(out.c, "\"%s\",", e->array[i]);
    std::fprintf(out.c, "};\n");
    std::fprintf(out.c, "dravsynt_string_enum strenum_%s = { enum_%s, %d };\n", n.c_str(),
                 n.c_str(), e->size);
    return ref(out, KIND_STRENUM, e);
}

/* Writes a float constraint, if any; returns its reference. */
std::string dump_float_constraint(decls &out, const dravsynt_float_constraint *f)
{
    if (!f)
        return "0";
    const std::string self = name(out, KIND_FLOATCONS, f);
    if (f->refd_default)
        std::fprintf(out.c, "dravsynt_float_constraint %s = {%g, %g, %g, \"%s\", %d, %d, %d, %d};\n",
                     self.c_str(), f->greater_than, f->less_than, f->default_value,
                     f->refd_default, f->greater_specd, f->less_specd, f->default_specd,
                     f->ref_default_specd);
    else
        std::fprintf(out.c, "dravsynt_float_constraint %s = {%g, %g, %g, 0, %d, %d, %d, %d};\n",
                     self.c_str(), f->greater_than, f->less_than, f->default_value,
                     f->greater_specd, f->less_specd, f->default_specd, f->ref_default_specd);
    return "&" + self;
}

/* Writes an int constraint, if any; returns its reference. */
std::string dump_int_constraint(decls &out, const dravsynt_int_constraint *i)
{
    if (!i)
        return "0";
    const std::string self = name(out, KIND_INTCONS, i);
    if (i->refd_default)
        std::fprintf(out.c, "dravsynt_int_constraint %s = {%d, %d, %d, \"%s\", %d, %d, %d, %d};\n",
                     self.c_str(), i->greater_than, i->less_than, i->default_value,
                     i->refd_default, i->greater_specd, i->less_specd, i->default_specd,
                     i->ref_default_specd);
    else
        std::fprintf(out.c, "dravsynt_int_constraint %s = {%d, %d, %d, 0, %d, %d, %d, %d};\n",
                     self.c_str(), i->greater_than, i->less_than, i->default_value,
                     i->greater_specd, i->less_specd, i->default_specd, i->ref_default_specd);
    return "&" + self;
}

/* Writes the argument records of a complex attribute; returns the
 * reference of the first. */
std::string dump_arguments(decls &out, const dravsynt_argument *args)
{
    for (const dravsynt_argument *a = args; a; a = a->next) {
        const std::string self = name(out, KIND_ARG, a);
        const std::string next = ref(out, KIND_ARG, a->next);
        std::fprintf(out.h, "dravsynt_argument %s;\n", self.c_str());
        std::fprintf(out.c, "dravsynt_argument %s = {%s, %s};\n", self.c_str(),
                     attr_type_name(a->type), next.c_str());
    }
    return ref(out, KIND_ARG, args);
}

/* Writes an attribute after what its u field refers to. */
void dump_attr(decls &out, const dravsynt_attribute_info *a)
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
    const std::string self = name(out, KIND_ATTR, a);
    const std::string next = ref(out, KIND_ATTR, a->next);
    std::fprintf(out.h, "dravsynt_attribute_info %s;\n", self.c_str());
    if (has_u)
        std::fprintf(out.c, "dravsynt_attribute_info %s = { \"%s\", %s, %d, {(void*)%s}, %s};\n",
                     self.c_str(), a->name, attr_type_name(a->type), a->lineno, u.c_str(),
                     next.c_str());
    else
        std::fprintf(out.c, "dravsynt_attribute_info %s = { \"%s\", %s, %d, {0}, %s};\n",
                     self.c_str(), a->name, attr_type_name(a->type), a->lineno, next.c_str());
}

/* Writes a group after its sub-groups, attributes and tables, and marks
 * it written. */
void dump_group(decls &out, dravsynt_group_info *g)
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
    dump_hash(out, g->group_hash, KIND_GROUP);
    dump_hash(out, g->attr_hash, KIND_ATTR);
    const std::string self = name(out, KIND_GROUP, g);
    const std::string attrs = ref(out, KIND_ATTR, g->attr_list);
    const std::string groups = ref(out, KIND_GROUP, g->group_list);
    const std::string attr_hash = ref(out, KIND_HT, g->attr_hash);
    const std::string group_hash = ref(out, KIND_HT, g->group_hash);
    const std::string next = ref(out, KIND_GROUP, g->next);
    const std::string refd = ref(out, KIND_GROUP, g->ref);
    std::fprintf(out.c, "dravsynt_group_info %s = {%d, %s, \"%s\", %d, %d, %s, %s, %s, %s, %s, %s};\n",
                 self.c_str(), g->mark, name_constraint_name(g->name_constraints), g->type, g->ID,
                 g->lineno, attrs.c_str(), groups.c_str(), attr_hash.c_str(), group_hash.c_str(),
                 next.c_str(), refd.c_str());
    std::fprintf(out.h, "dravsynt_group_info %s;\n", self.c_str());
}

void dump_technology_array(decls &out)
{
    std::fprintf(out.c, "dravsynt_technology dravsynt_techs[%d] = {\n", dravsynt_tech_count);
    for (int t = 0; t < dravsynt_tech_count; t++) {
        const std::string lib = ref(out, KIND_GROUP, dravsynt_techs[t].lib);
        const std::string groups = ref(out, KIND_HT, dravsynt_techs[t].group_hash);
        std::fprintf(out.c, "{\"%s\", %s, %s },\n", dravsynt_techs[t].name, lib.c_str(),
                     groups.c_str());
    }
    std::fprintf(out.c, "};\n");
    std::fprintf(out.c, "int dravsynt_tech_num = %d;\n", dravsynt_tech_count);
}

/* Writes every technology's tables and the technology array. The numbers
 * start afresh with each call and are gone when it returns. */
void write_tables(FILE *c, FILE *h)
{
    decls out;
    out.c = c;
    out.h = h;
    std::fprintf(out.c, "#include \"syntax.h\"\n");
    std::fprintf(out.c, "#include \"syntax_decls.h\"\n");
    for (int t = 0; t < dravsynt_tech_count; t++) {
        std::fprintf(out.h, "\n\n/* Technology: %s       */\n\n", dravsynt_techs[t].name);
        std::fprintf(out.c, "\n\n/* Technology: %s       */\n\n", dravsynt_techs[t].name);
        dump_group(out, dravsynt_techs[t].lib);
        dump_hash(out, dravsynt_techs[t].group_hash, KIND_GROUP);
    }
    dump_technology_array(out);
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
    FILE *c = std::fopen("syntax_decls.c", "w");
    FILE *h = std::fopen("syntax_decls.h", "w");
    if (!c || !h)
        descgen_exit(DESCGEN_CANT_CREATE_OUTPUT, "%s", failure);

    write_tables(c, h);

    bool c_ok = descgen_close_output(c, "syntax_decls.c");
    bool h_ok = descgen_close_output(h, "syntax_decls.h");
    if (!c_ok || !h_ok)
        std::exit(DESCGEN_CANT_CREATE_OUTPUT);
}
