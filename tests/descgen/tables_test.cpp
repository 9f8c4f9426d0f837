// The emitted syntax tables: syntax_decls.c compiles as C99 without a
// warning, its lines have the fixed forms, and once compiled and loaded its
// records and hash tables say what the descriptions said and are searched
// with the library's own lookup.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "descgen_dir.h"
#include "dravik_hash.h"
#include "syntax.h"

namespace {

using dravik_test::DescgenDir;
using dravik_test::DescgenRun;
using dravik_test::read_file;
using dravik_test::run_shell;

/* descgen's output for some descriptions, compiled as C99 with every
 * warning an error and loaded as a shared object. */
class EmittedTables {
public:
    EmittedTables() = default;
    // Copying is ruled out because the object owns the library handle, and two copies would close
    // it twice.
    EmittedTables(const EmittedTables &) = delete;
    EmittedTables &operator=(const EmittedTables &) = delete;
    // Unloads the tables, so pointers obtained through tech() or lib() are dead once the object is
    // gone. The handle is null if load failed before dlopen.
    ~EmittedTables()
    {
        if (handle_)
            dlclose(handle_);
    }

    /* Runs descgen on files (name, text), compiles and loads the tables;
     * false after reporting a failure. */
    bool load(const std::vector<std::pair<std::string, std::string>> &files)
    {
        for (const auto &[name, text] : files)
            dir_.describe(name, text);
        // Standard error must be empty as well, because a syntax error in a description leaves the
        // status at 0.
        DescgenRun run = dir_.run();
        if (run.status != 0 || !run.err.empty()) {
            ADD_FAILURE() << "descgen: " << run.status << "\n" << run.out << run.err;
            return false;
        }
        c_ = dir_.output("syntax_decls.c");
        h_ = dir_.output("syntax_decls.h");
        const std::string src = DRAVIK_SOURCE_DIR;
        // Compiles inside the run's directory, where the generated header is found, and collects
        // the compiler's messages in cc.out for the failure report. With -Bsymbolic the references
        // among the tables bind to the definitions in this object, not to symbols of the same name
        // in the test program.
        std::string compile = "cd '" + dir_.root().string() +
                              "' && cc -std=c99 -Wall -Wextra -Werror -fPIC -c syntax_decls.c"
                              " -I'" + src + "/check' -I'" + src + "/store' -I'" + src +
                              "/api' -o syntax_decls.o >cc.out 2>&1"
                              " && cc -shared -Wl,-Bsymbolic -o tables.so syntax_decls.o"
                              " >>cc.out 2>&1";
        if (run_shell(compile) != 0) {
            ADD_FAILURE() << "compiling syntax_decls.c failed:\n"
                          << read_file(dir_.root() / "cc.out");
            return false;
        }
        // RTLD_NOW resolves references at once, so an undefined function is reported here and not
        // in the middle of a test. RTLD_LOCAL keeps the symbols out of reach of objects loaded
        // later.
        handle_ = dlopen((dir_.root() / "tables.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            ADD_FAILURE() << dlerror();
            return false;
        }
        // Looked up through the handle, which finds this object's tables. The pointer refers to
        // data in the loaded object and is not freed.
        techs_ = static_cast<const dravsynt_technology *>(dlsym(handle_, "dravsynt_techs"));
        count_ = static_cast<const int *>(dlsym(handle_, "dravsynt_tech_num"));
        if (!techs_ || !count_) {
            ADD_FAILURE() << "the tables do not define dravsynt_techs and dravsynt_tech_num";
            return false;
        }
        return true;
    }

    // The accessors follow pointers that are null until load has returned true, hence the
    // ASSERT_TRUE around load in each test.
    int count() const { return *count_; }
    // The index is not checked; it must be below count().
    const dravsynt_technology &tech(int i) const { return techs_[i]; }
    const dravsynt_group_info *lib(int i = 0) const { return techs_[i].lib; }
    const std::string &c_text() const { return c_; }
    const std::string &h_text() const { return h_; }

private:
    DescgenDir dir_;
    void *handle_ = nullptr;
    const dravsynt_technology *techs_ = nullptr;
    const int *count_ = nullptr;
    // The generated sources as text, kept for the tests that look at the form of the lines.
    std::string c_, h_;
};

/* The record a table maps name to, or null. */
template <class T>
const T *find(const dravik_hash_table *table, const char *name)
{
    // The entry's v1 holds the record's address as a void pointer, so nothing checks T: the caller
    // must name the type the table was filled with. An absent name leaves v1 null.
    ko4drObjectIdT oid;
    dravik_hash_lookup(table, name, &oid);
    return static_cast<const T *>(oid.v1);
}

// Searches only the attributes declared directly in group. A reference group finds none here; its
// content is reached through ref.
const dravsynt_attribute_info *attr_of(const dravsynt_group_info *group, const char *name)
{
    return find<dravsynt_attribute_info>(group->attr_hash, name);
}

const dravsynt_group_info *group_of(const dravsynt_group_info *group, const char *type)
{
    return find<dravsynt_group_info>(group->group_hash, type);
}

// Reads the args member of the union, so attr must be one of the complex kinds. The list comes
// back in declaration order.
std::vector<dravsynt_attr_type> argument_types(const dravsynt_attribute_info *attr)
{
    std::vector<dravsynt_attr_type> types;
    for (const dravsynt_argument *a = attr->u.args; a; a = a->next)
        types.push_back(a->type);
    return types;
}

const char every_kind[] = R"(library ( lib ) {
  s : string ;
  v : virtual_attribute ;
  b : boolean ;
  en1 : string ( "a" , b , or "c" ) ;
  en2 : enum ( one ) ;
  f0 : float ;
  f1 : float ( > 0 and < 100 ) := 50 ;
  f2 : float ( < 1.5 ) := nominal ;
  f3 : float := "x y" ;
  f4 : float ( > 0.1234567 ) ;
  i0 : int ;
  i1 : integer ;
  i2 : short ;
  i3 : int ( > -2.9 and < 7.9 ) := 2.9 ;
  i4 : int := fallback ;
  short ( string , string ) ;
  cu ( <unknown_arguments> ) ;
  cl ( list , float ) ;
  cx ( float , integer , list ) ;
  g0 ( ) { a : float ; }
  g1 ( n ) { a : float ; }
  g01 ( [ n ] ) { a : float ; }
  g1m ( n [ , ... , n ] ) { a : float ; }
  g2 ( n , m ) { a : float ; }
  g3 ( n , m , o ) { a : float ; }
  ga ( string , float ) { a : float ; }
}
)";

TEST(DescgenTables, AttributeKindsConstraintsAndEnumerations)
{
    EmittedTables t;
    ASSERT_TRUE(t.load({{"syntax.xx", every_kind}}));
    ASSERT_EQ(t.count(), 1);
    EXPECT_STREQ(t.tech(0).name, "xx");
    const dravsynt_group_info *lib = t.lib();
    EXPECT_STREQ(lib->type, "library");
    EXPECT_EQ(lib->name_constraints, SYNTAX_GNAME_ONE);

    // has_u tells whether the union holds a pointer, which is the case for enumerations, complex
    // attributes and numbers with a bound or default. Plain kinds leave it null, so code must test
    // it before following it.
    struct Kind {
        const char *name;
        dravsynt_attr_type type;
        bool has_u;
    };
    // int, integer and short come out as one kind, and string followed by a list of values becomes
    // an enumeration just like enum.
    for (const Kind &k : std::vector<Kind>{{"s", SYNTAX_ATTRTYPE_STRING, false},
                                           {"v", SYNTAX_ATTRTYPE_VIRTUAL, false},
                                           {"b", SYNTAX_ATTRTYPE_BOOLEAN, false},
                                           {"f0", SYNTAX_ATTRTYPE_FLOAT, false},
                                           {"i0", SYNTAX_ATTRTYPE_INT, false},
                                           {"i1", SYNTAX_ATTRTYPE_INT, false},
                                           {"i2", SYNTAX_ATTRTYPE_INT, false},
                                           {"en1", SYNTAX_ATTRTYPE_ENUM, true},
                                           {"f1", SYNTAX_ATTRTYPE_FLOAT, true},
                                           {"i3", SYNTAX_ATTRTYPE_INT, true},
                                           {"short", SYNTAX_ATTRTYPE_COMPLEX, true},
                                           {"cu", SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN, true},
                                           {"cl", SYNTAX_ATTRTYPE_COMPLEX_LIST, true},
                                           {"cx", SYNTAX_ATTRTYPE_COMPLEX, true}}) {
        SCOPED_TRACE(k.name);
        const dravsynt_attribute_info *a = attr_of(lib, k.name);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->name, k.name);
        EXPECT_EQ(a->type, k.type);
        EXPECT_EQ(a->u.any != nullptr, k.has_u);
        // Attributes carry no line of their own, in contrast to groups.
        EXPECT_EQ(a->lineno, 0);
    }

    // Quoted and bare values end up alike: the description mixes "a" and b, and neither keeps
    // quotes.
    const dravsynt_string_enum *e1 = attr_of(lib, "en1")->u.stringenum;
    ASSERT_EQ(e1->size, 3);
    EXPECT_STREQ(e1->array[0], "a");
    EXPECT_STREQ(e1->array[1], "b");
    EXPECT_STREQ(e1->array[2], "c");
    const dravsynt_string_enum *e2 = attr_of(lib, "en2")->u.stringenum;
    ASSERT_EQ(e2->size, 1);
    EXPECT_STREQ(e2->array[0], "one");

    const dravsynt_float_constraint *f1 = attr_of(lib, "f1")->u.floatcon;
    EXPECT_EQ(f1->greater_than, 0);
    EXPECT_EQ(f1->less_than, 100);
    EXPECT_EQ(f1->default_value, 50);
    EXPECT_EQ(f1->refd_default, nullptr);
    // The flags are what tells a bound of 0 from no bound. f1 has greater_than 0 with its flag at
    // 1, while f2 has no lower bound and its flag is 0.
    EXPECT_EQ(f1->greater_specd, 1);
    EXPECT_EQ(f1->less_specd, 1);
    EXPECT_EQ(f1->default_specd, 1);
    EXPECT_EQ(f1->ref_default_specd, 0);

    const dravsynt_float_constraint *f2 = attr_of(lib, "f2")->u.floatcon;
    EXPECT_EQ(f2->greater_specd, 0);
    EXPECT_EQ(f2->less_than, 1.5);
    EXPECT_EQ(f2->less_specd, 1);
    // A default that is a word goes to refd_default and sets ref_default_specd, leaving
    // default_specd at 0. At most one of the two default flags is set in the records checked here.
    EXPECT_EQ(f2->default_specd, 0);
    EXPECT_STREQ(f2->refd_default, "nominal");
    EXPECT_EQ(f2->ref_default_specd, 1);

    const dravsynt_float_constraint *f3 = attr_of(lib, "f3")->u.floatcon;
    EXPECT_STREQ(f3->refd_default, "x y");
    // A default alone is enough to create a constraint record. The sum of 0 shows that none of the
    // three other flags is set.
    EXPECT_EQ(f3->greater_specd + f3->less_specd + f3->default_specd, 0);

    // Emitted with six significant digits.
    EXPECT_EQ(attr_of(lib, "f4")->u.floatcon->greater_than, 0.123457);

    // Int bounds and default are truncated toward zero.
    const dravsynt_int_constraint *i3 = attr_of(lib, "i3")->u.intcon;
    // Truncation shows on the negative bound: -2.9 becomes -2, where rounding down would give -3.
    EXPECT_EQ(i3->greater_than, -2);
    EXPECT_EQ(i3->less_than, 7);
    EXPECT_EQ(i3->default_value, 2);
    EXPECT_EQ(i3->greater_specd + i3->less_specd + i3->default_specd, 3);
    EXPECT_EQ(i3->ref_default_specd, 0);
    const dravsynt_int_constraint *i4 = attr_of(lib, "i4")->u.intcon;
    EXPECT_STREQ(i4->refd_default, "fallback");
    EXPECT_EQ(i4->ref_default_specd, 1);

    using V = std::vector<dravsynt_attr_type>;
    // The braced lists stand in parentheses because the macro would otherwise split them at their
    // commas.
    EXPECT_EQ(argument_types(attr_of(lib, "short")),
              (V{SYNTAX_ATTRTYPE_STRING, SYNTAX_ATTRTYPE_STRING}));
    // Unknown arguments are not an empty list: there is one argument, of the unknown kind.
    EXPECT_EQ(argument_types(attr_of(lib, "cu")), (V{SYNTAX_ATTRTYPE_COMPLEX_UNKNOWN}));
    // cl starts with a list and is of the list kind as a whole. cx has its list in last place and
    // stays an ordinary complex attribute, as the table of kinds above expects.
    EXPECT_EQ(argument_types(attr_of(lib, "cl")),
              (V{SYNTAX_ATTRTYPE_COMPLEX_LIST, SYNTAX_ATTRTYPE_FLOAT}));
    EXPECT_EQ(argument_types(attr_of(lib, "cx")),
              (V{SYNTAX_ATTRTYPE_FLOAT, SYNTAX_ATTRTYPE_INT, SYNTAX_ATTRTYPE_COMPLEX_LIST}));
}

TEST(DescgenTables, GroupHeadsGiveTheirNameConstraints)
{
    EmittedTables t;
    ASSERT_TRUE(t.load({{"syntax.xx", every_kind}}));
    // ga takes argument types and not names, so it counts as having none. The bracketed forms give
    // the optional and repeated kinds: [ n ] is none or one, n [ , ... , n ] is one or more.
    const std::vector<std::pair<const char *, dravsynt_name_constraints>> heads = {
        {"g0", SYNTAX_GNAME_NONE},          {"g1", SYNTAX_GNAME_ONE},
        {"g01", SYNTAX_GNAME_NONE_OR_ONE},  {"g1m", SYNTAX_GNAME_ONE_OR_MORE},
        {"g2", SYNTAX_GNAME_TWO},           {"g3", SYNTAX_GNAME_THREE},
        {"ga", SYNTAX_GNAME_NONE}};
    for (const auto &[type, namecons] : heads) {
        SCOPED_TRACE(type);
        const dravsynt_group_info *g = group_of(t.lib(), type);
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->type, type);
        EXPECT_EQ(g->name_constraints, namecons);
        EXPECT_NE(attr_of(g, "a"), nullptr);
        EXPECT_EQ(g->ref, nullptr);
        EXPECT_EQ(g->mark, 1);
        EXPECT_EQ(g->ID, 0);
        // The technology has a table of its own for groups at whatever depth. Each type here is
        // declared once, so it must lead to the very record found through the library.
        EXPECT_EQ(find<dravsynt_group_info>(t.tech(0).group_hash, type), g);
    }
}

TEST(DescgenTables, ListsRunNewestFirstAndTablesKeepTheFirstDeclaration)
{
    EmittedTables t;
    // x and g are each declared twice with different content, so type and name constraints show
    // which declaration a list position or a table entry refers to.
    ASSERT_TRUE(t.load({{"syntax.xx", "library ( l ) {\n x : float ;\n y : int ;\n x : string ;\n"
                                      " g ( ) { a : float ; }\n h ( ) { a : float ; }\n"
                                      " g ( n ) { b : float ; }\n}\n"}}));
    const dravsynt_group_info *lib = t.lib();
    std::vector<std::pair<std::string, dravsynt_attr_type>> attrs;
    for (const dravsynt_attribute_info *a = lib->attr_list; a; a = a->next)
        attrs.emplace_back(a->name, a->type);
    EXPECT_EQ(attrs, (std::vector<std::pair<std::string, dravsynt_attr_type>>{
                         {"x", SYNTAX_ATTRTYPE_STRING},
                         {"y", SYNTAX_ATTRTYPE_INT},
                         {"x", SYNTAX_ATTRTYPE_FLOAT}}));
    EXPECT_EQ(attr_of(lib, "x")->type, SYNTAX_ATTRTYPE_FLOAT);
    // Three attributes but two entries: the second x is in the list and cannot be reached through
    // the table.
    EXPECT_EQ(lib->attr_hash->entry_count, 2);

    std::vector<std::pair<std::string, dravsynt_name_constraints>> groups;
    for (const dravsynt_group_info *g = lib->group_list; g; g = g->next)
        groups.emplace_back(g->type, g->name_constraints);
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, dravsynt_name_constraints>>{
                          {"g", SYNTAX_GNAME_ONE},
                          {"h", SYNTAX_GNAME_NONE},
                          {"g", SYNTAX_GNAME_NONE}}));
    // The older g, without a name, wins in the library's table, and the next line shows the same
    // for the technology's. Both must agree on which declaration comes first.
    EXPECT_EQ(group_of(lib, "g")->name_constraints, SYNTAX_GNAME_NONE);
    EXPECT_EQ(find<dravsynt_group_info>(t.tech(0).group_hash, "g"), group_of(lib, "g"));
}

TEST(DescgenTables, ReferenceGroupsAndGroupsInTwoContexts)
{
    EmittedTables t;
    // A group with an empty body is a reference to a declaration of the same type elsewhere. pin
    // is declared in full before its reference, bundle only after it, and timing has two full
    // declarations under different parents.
    ASSERT_TRUE(t.load({{"syntax.xx", R"(library ( l ) {
  pin ( p ) { cap : float ; }
  cell ( c ) {
    pin ( p ) { }
    bundle ( b ) { }
    timing ( ) { a : float ; }
  }
  bundle ( b ) { members : string ; }
  bus ( b ) { timing ( ) { b : float ; } }
}
)"}}));
    ASSERT_EQ(t.count(), 1);
    const dravsynt_group_info *lib = t.lib();
    const dravsynt_group_info *cell = group_of(lib, "cell");
    ASSERT_NE(cell, nullptr);

    // Declared after a full declaration: refers to it.
    const dravsynt_group_info *pin_ref = group_of(cell, "pin");
    ASSERT_NE(pin_ref, nullptr);
    EXPECT_EQ(pin_ref->ref, group_of(lib, "pin"));
    EXPECT_EQ(pin_ref->attr_list, nullptr);
    // A reference still has a hash table, though an empty one, so a lookup in it needs no null
    // check.
    EXPECT_EQ(pin_ref->attr_hash->entry_count, 0);
    EXPECT_NE(attr_of(pin_ref->ref, "cap"), nullptr);

    // Declared before any full declaration: refers to itself and allows nothing.
    const dravsynt_group_info *bundle_ref = group_of(cell, "bundle");
    ASSERT_NE(bundle_ref, nullptr);
    // Because a reference can point to itself, code must take one step along ref and not follow it
    // until null.
    EXPECT_EQ(bundle_ref->ref, bundle_ref);
    EXPECT_EQ(attr_of(bundle_ref, "members"), nullptr);
    const dravsynt_group_info *bundle = group_of(lib, "bundle");
    // The later full declaration is a normal record of its own, and the earlier reference is not
    // redirected to it.
    EXPECT_EQ(bundle->ref, nullptr);
    EXPECT_NE(attr_of(bundle, "members"), nullptr);
    // The reference was entered first and so holds the technology's entry. Whoever wants the full
    // bundle has to go through the library's table.
    EXPECT_EQ(find<dravsynt_group_info>(t.tech(0).group_hash, "bundle"), bundle_ref);

    // The same type under two parents: one record per context.
    const dravsynt_group_info *cell_timing = group_of(cell, "timing");
    const dravsynt_group_info *bus_timing = group_of(group_of(lib, "bus"), "timing");
    ASSERT_NE(cell_timing, nullptr);
    ASSERT_NE(bus_timing, nullptr);
    // A type does not identify a record by itself: the parent decides which attributes are
    // allowed, a under cell and b under bus.
    EXPECT_NE(cell_timing, bus_timing);
    EXPECT_NE(attr_of(cell_timing, "a"), nullptr);
    EXPECT_EQ(attr_of(cell_timing, "b"), nullptr);
    EXPECT_NE(attr_of(bus_timing, "b"), nullptr);
}

TEST(DescgenTables, LineNumbersRunOnAcrossFiles)
{
    EmittedTables t;
    ASSERT_TRUE(t.load({{"syntax.t2", "library ( l ) {\n a : float ;\n}\n"},
                        {"syntax.t1", "/* line 4\n */\nlibrary (\n m\n ) {\n"
                                      " g ( ) { a : float ; }\n}\n"}}));
    ASSERT_EQ(t.count(), 2);
    EXPECT_STREQ(t.tech(0).name, "t2");
    EXPECT_EQ(t.lib(0)->lineno, 1);
    EXPECT_STREQ(t.tech(1).name, "t1");
    EXPECT_EQ(t.lib(1)->lineno, 8); // the head ends with ")" on the file's fifth line
    EXPECT_EQ(group_of(t.lib(1), "g")->lineno, 9);
}

/* Names that all fall into one chain of a table of slots slots. */
std::vector<std::string> colliding_names(uint32_t slots, size_t count)
{
    std::vector<std::string> names;
    // Has no upper limit and simply tries n0, n1, n2 and so on until enough names share a slot.
    // The same arguments give the same names on each run.
    for (int i = 0; names.size() < count; i++) {
        std::string name = "n" + std::to_string(i);
        // Slot 7 is an arbitrary choice; what matters is that one fixed slot is used for the given
        // table size.
        if (dravik_hash_name_hash(name.c_str(), slots) == 7)
            names.push_back(name);
    }
    return names;
}

/* The keys of a table: along its all-entries list, then chain by chain. */
std::vector<std::string> table_layout(const dravik_hash_table *ht)
{
    std::vector<std::string> layout;
    for (const dravik_hash_bucket *b = ht->all_list; b; b = b->all_next)
        layout.push_back(b->name);
    // Writes "|" and the stored count before each chain, empty ones included. Two layouts are thus
    // equal only if the order of entries, the chain of each and the counts agree.
    for (int32_t i = 0; i < ht->size; i++) {
        layout.push_back("|" + std::to_string(ht->counts[i]));
        for (const dravik_hash_bucket *b = ht->table[i]; b; b = b->next)
            layout.push_back(b->name);
    }
    return layout;
}

TEST(DescgenTables, HashTablesAreExactSearchableImages)
{
    // Nine names in one chain of a 41-slot table make it grow to 409 slots.
    std::vector<std::string> names = colliding_names(41, 9);
    // Thirty further names bring the table to 39 entries, so chains other than the crowded one are
    // compared too.
    for (int i = 0; i < 30; i++)
        names.push_back("attr" + std::to_string(i));
    std::string text = "library ( l ) {\n";
    for (const std::string &name : names)
        text += "  " + name + " : float ;\n";
    text += "}\n";
    EmittedTables t;
    ASSERT_TRUE(t.load({{"syntax.xx", text}}));
    const dravik_hash_table *emitted = t.lib()->attr_hash;

    // The same entries made here, in the same order.
    dravik_hash_table *made = dravik_hash_create_hash_table(41, 1, 0);
    // The value stored is a dummy, since only keys and structure are compared. The order of entry
    // must be that of the description, as it decides both the growth and the order within chains.
    for (const std::string &name : names)
        ASSERT_EQ(dravik_hash_enter_oid(made, name.c_str(), {made, nullptr}), 0);
    EXPECT_EQ(emitted->size, 409);
    EXPECT_EQ(emitted->size, made->size);
    EXPECT_EQ(emitted->threshold, made->threshold);
    EXPECT_EQ(emitted->longest_bucket_string, made->longest_bucket_string);
    EXPECT_EQ(emitted->entry_count, made->entry_count);
    EXPECT_EQ(emitted->auto_resize, 1);
    EXPECT_EQ(emitted->case_insensitive, 0);
    // Equal layouts mean that the emitted initialisers are what the library would have built in
    // memory, so its lookup can search them without any setup at load time.
    EXPECT_EQ(table_layout(emitted), table_layout(made));
    EXPECT_EQ(emitted->all_last->all_next, nullptr);
    EXPECT_EQ(emitted->all_list->all_prev, nullptr);
    // New entries go to the front of the all-entries list, which leaves the first name entered at
    // its end.
    EXPECT_STREQ(emitted->all_last->name, names.front().c_str());
    // Only the table made here is released. The emitted one is static data of the loaded object
    // and must never be passed to this function.
    dravik_hash_destroy_hash_table(made);

    for (const std::string &name : names) {
        const dravsynt_attribute_info *a = attr_of(t.lib(), name.c_str());
        ASSERT_NE(a, nullptr) << name;
        // a->name is a C string, but name is a std::string, so this compares text and not
        // addresses.
        EXPECT_EQ(a->name, name);
    }
    EXPECT_EQ(attr_of(t.lib(), "absent"), nullptr);
    EXPECT_EQ(attr_of(t.lib(), ""), nullptr);
    // Attributes and groups have separate tables. This library has no inner group, so its group
    // table is empty and finds nothing.
    EXPECT_EQ(group_of(t.lib(), "n0"), nullptr);
    EXPECT_EQ(t.tech(0).group_hash->size, 503);
    EXPECT_EQ(find<dravsynt_group_info>(t.tech(0).group_hash, "library"), t.lib());
}

/* The lines of text. */
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline, and a newline at the end of the text does not produce an extra
    // empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// True if some line matches the pattern from start to end. A pattern must therefore describe the
// whole line, spaces included.
bool has_line(const std::string &text, const std::string &pattern)
{
    std::regex re(pattern);
    for (const std::string &line : lines_of(text))
        if (std::regex_match(line, re))
            return true;
    return false;
}

TEST(DescgenTables, EmittedLinesHaveTheirFixedForms)
{
    EmittedTables t;
    ASSERT_TRUE(t.load({{"syntax.xx", every_kind}}));
    const std::string &c = t.c_text();
    // Stands for the changing part of an object's name. Each occurrence matches by itself, so
    // these forms do not prove that two references mean the same object; the tests on the loaded
    // tables do.
    const std::string H = "[0-9a-f]+";
    // Computed with the library's own hash, so the expected position of the single 1 in the counts
    // array follows the function instead of a copied number.
    const int a_slot = (int)dravik_hash_name_hash("a", 41);
    // In a constraint the two bounds come first, then the default, the default's name and the four
    // flags. f1 is thus {0, 100, 50, 0, 1, 1, 1, 0}. For the counts, a_slot zeros, the 1 and 40 -
    // a_slot zeros make 41 entries.
    const std::vector<std::string> forms = {
        "char \\*enum_(" + H + ")\\[3\\] = \\{\"a\",\"b\",\"c\",\\};",
        "dravsynt_string_enum strenum_" + H + " = \\{ enum_" + H + ", 3 \\};",
        "dravsynt_float_constraint floatcons_" + H + " = \\{0, 100, 50, 0, 1, 1, 1, 0\\};",
        "dravsynt_float_constraint floatcons_" + H + " = \\{0, 1.5, 0, \"nominal\", 0, 1, 0, 1\\};",
        "dravsynt_float_constraint floatcons_" + H + " = \\{0.123457, 0, 0, 0, 1, 0, 0, 0\\};",
        "dravsynt_int_constraint intcons_" + H + " = \\{-2, 7, 2, 0, 1, 1, 1, 0\\};",
        "dravsynt_int_constraint intcons_" + H + " = \\{0, 0, 0, \"fallback\", 0, 0, 0, 1\\};",
        "dravsynt_argument arg_" + H + " = \\{SYNTAX_ATTRTYPE_STRING, &arg_" + H + "\\};",
        "dravsynt_argument arg_" + H + " = \\{SYNTAX_ATTRTYPE_COMPLEX_LIST, 0\\};",
        // s is declared first, so it ends the list.
        "dravsynt_attribute_info attr_" + H + " = \\{ \"s\", SYNTAX_ATTRTYPE_STRING, 0, \\{0\\}, 0\\};",
        "dravsynt_attribute_info attr_" + H +
            " = \\{ \"b\", SYNTAX_ATTRTYPE_BOOLEAN, 0, \\{0\\}, &attr_" + H + "\\};",
        "dravsynt_attribute_info attr_" + H +
            " = \\{ \"f0\", SYNTAX_ATTRTYPE_FLOAT, 0, \\{\\(void\\*\\)0\\}, &attr_" + H + "\\};",
        "dravsynt_attribute_info attr_" + H + " = \\{ \"f1\", SYNTAX_ATTRTYPE_FLOAT, 0, "
            "\\{\\(void\\*\\)&floatcons_" + H + "\\}, &attr_" + H + "\\};",
        "dravsynt_attribute_info attr_" + H + " = \\{ \"en1\", SYNTAX_ATTRTYPE_ENUM, 0, "
            "\\{\\(void\\*\\)&strenum_" + H + "\\}, &attr_" + H + "\\};",
        "dravsynt_attribute_info attr_" + H + " = \\{ \"short\", SYNTAX_ATTRTYPE_COMPLEX, 0, "
            "\\{\\(void\\*\\)&arg_" + H + "\\}, &attr_" + H + "\\};",
        "dravsynt_group_info group_" + H + " = \\{1, SYNTAX_GNAME_ONE, \"library\", 0, 1, &attr_" +
            H + ", &group_" + H + ", &ht_" + H + ", &ht_" + H + ", 0, 0\\};",
        "dravsynt_group_info group_" + H + " = \\{1, SYNTAX_GNAME_TWO, \"g2\", 0, 25, &attr_" + H +
            ", 0, &ht_" + H + ", &ht_" + H + ", &group_" + H + ", 0\\};",
        // A table with one entry, and an empty one.
        "dravik_hash_bucket hbuck_" + H + " = \\{ 0, 0, 0, \"a\", \\{&attr_" + H +
            ",\\(void\\*\\)0x0\\}  \\};",
        "dravik_hash_table ht_" + H + " = \\{ht_table_" + H + ", ht_counts_" + H + ", &hbuck_" +
            H + ", &hbuck_" + H + ", 1, 8, 41, 1, 1, 0\\};",
        "dravik_hash_table ht_" + H + " = \\{ht_table_" + H + ", ht_counts_" + H +
            ", 0, 0, 1, 8, 41, 0, 0, 0\\};",
        "dravik_hash_bucket \\*ht_table_" + H + "\\[41\\] = \\{(0,){41}\\};",
        "dravik_hash_bucket \\*ht_table_" + H + "\\[41\\] = \\{(0,|&hbuck_" + H + ",){41}\\};",
        "int ht_counts_" + H + "\\[41\\] = \\{(0,){" + std::to_string(a_slot) + "}1,(0,){" +
            std::to_string(40 - a_slot) + "}\\};",
        "dravik_hash_bucket \\*ht_table_" + H + "\\[503\\] = \\{(0,|&hbuck_" + H + ",){503}\\};",
        // g0 is neither the oldest nor the newest entry of its technology's table.
        "dravik_hash_bucket hbuck_" + H + " = \\{ (0|&hbuck_" + H + "), &hbuck_" + H + ", &hbuck_" +
            H + ", \"g0\", \\{&group_" + H + ",\\(void\\*\\)0x0\\}  \\};",
    };
    // Each form has to occur at least once; lines that match none of them are not reported.
    for (const std::string &form : forms)
        EXPECT_TRUE(has_line(c, form)) << form;
}

TEST(DescgenTables, EveryObjectIsDefinedBeforeItIsUsedOrDeclaredAhead)
{
    EmittedTables t;
    // The second description holds a pin inside cell before the full pin, which yields a group
    // that refers to itself.
    ASSERT_TRUE(t.load({{"syntax.xx", every_kind},
                        {"syntax.yy", "library ( l ) { cell ( c ) { pin ( p ) { } } "
                                      "pin ( p ) { a : float ; } }"}}));
    // Declarations ahead: groups, attributes, arguments and hash entries.
    std::set<std::string> declared;
    // One alternative matches per line, so one of the four captures is set. Groups, attributes and
    // arguments are declared without extern, which in C is a tentative definition; hash entries
    // are declared extern.
    std::regex declaration("(?:dravsynt_group_info (group_[0-9a-f]+)|dravsynt_attribute_info "
                           "(attr_[0-9a-f]+)|dravsynt_argument (arg_[0-9a-f]+)|extern "
                           "dravik_hash_bucket (hbuck_[0-9a-f]+));");
    // Each line that is neither empty nor a technology heading has to be a declaration, so a new
    // kind of line in the header fails here.
    for (const std::string &line : lines_of(t.h_text())) {
        if (line.empty() || line.rfind("/* Technology: ", 0) == 0)
            continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, declaration)) << line;
        // Starts at 1 because m[0] is the whole line.
        for (size_t i = 1; i < m.size(); i++)
            if (m[i].matched)
                declared.insert(m[i].str());
    }

    std::set<std::string> defined;
    std::regex definition("^[a-z_]+ \\*?((?:group|attr|arg|hbuck|strenum|enum|floatcons|intcons|"
                          "ht_table|ht_counts|ht)_[0-9a-f]+)(?:\\[[0-9]+\\])? = ");
    // The word boundary keeps enum_1f from being found inside strenum_1f.
    std::regex use("\\b((?:group|attr|arg|hbuck|strenum|enum|floatcons|intcons|ht_table|"
                   "ht_counts|ht)_[0-9a-f]+)\\b");
    for (const std::string &line : lines_of(t.c_text())) {
        std::smatch m;
        std::string rest = line;
        if (std::regex_search(line, m, definition)) {
            // The name is recorded before the rest of the line is searched, because C lets an
            // initialiser take the address of the object being defined. A group that refers to
            // itself depends on this.
            EXPECT_TRUE(defined.insert(m[1].str()).second) << "defined twice: " << m[1];
            // From here on only the initialiser is searched, so the defined name is not counted as
            // a use of itself. Lines without a definition are searched whole.
            rest = m.suffix().str();
        }
        for (std::sregex_iterator it(rest.begin(), rest.end(), use), end; it != end; ++it) {
            std::string name = (*it)[1].str();
            if (!defined.count(name)) {
                EXPECT_TRUE(declared.count(name)) << "used before its definition: " << name;
            }
        }
    }
    // The compiler would not notice a missing definition for the tentative declarations: it would
    // quietly supply an object filled with zeros.
    for (const std::string &name : declared)
        EXPECT_TRUE(defined.count(name)) << "declared but never defined: " << name;
}

} // namespace
