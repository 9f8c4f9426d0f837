// Object queries, deletion and moves: what a delete frees and unlinks, the
// owner and position queries, the handle predicates, and reordering of
// child and top-level lists with their refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal.h"
#include "iter_support.h"
#include "ko4dr_dravik.h"
#include "messages.h"

namespace {

using dravik_test::children;
using dravik_test::messages;
using dravik_test::Names;
using dravik_test::StoreTest;
using dravik_test::top_level;

// Checks deletion, owner and position queries, handle predicates and list moves on a small tree
// built below a library group. A handle is a pair of words, the kind in v1 and the record in v2,
// and this helper builds such pairs by hand so that the tables can hold wrong kinds and null
// records. Tests change the tree and read it back through listings and lookups by name, since a
// change has to show in both. Many cases are tables walked by a loop, with err preset to a code
// that the call must overwrite. Deleted handles are kept on purpose, to show which calls still
// accept them.
ko4drObjectIdT handle(intptr_t kind, const void *record)
{
    return {reinterpret_cast<void *>(kind), const_cast<void *>(record)};
}

// Counts the attributes by walking the list to its null record. It uses its own error variable, so
// the caller's err is not disturbed, and it quits the iterator to keep the session's counters
// balanced.
int attr_count(ko4drGroupIdT g)
{
    ko4drErrorT err;
    ko4drAttrsIdT it = ko4drGroupGetAttrs(g, &err);
    int n = 0;
    while (ko4drIterNextAttr(it, &err).v2)
        n++;
    ko4drIterQuit(it, &err);
    return n;
}

// Gives each test one library group in an open store, with a helper that adds children below any
// owner.
class Objects : public StoreTest {
protected:
    void SetUp() override
    {
        // Has to run first: the group below needs the store, and no test of this fixture calls
        // ko4drPIInit.
        StoreTest::SetUp();
        lib = ko4drPICreateGroup("lib", "library", &err);
        ASSERT_EQ(err, KO4DR_NO_ERROR);
    }
    // Adds a child and reports a failure under its name. Tests also use it as a check in itself,
    // since creating a child whose name is still taken fails the EXPECT inside. The name may be
    // null for an unnamed group.
    ko4drGroupIdT child(ko4drGroupIdT owner, const char *name, const char *type = "cell")
    {
        ko4drGroupIdT g = ko4drGroupCreateGroup(owner, name, type, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR) << name;
        return g;
    }
    ko4drGroupIdT lib{};
};

/* ---- Deletion ---------------------------------------------------------- */

TEST_F(Objects, DeletingACellFreesItsSubtree)
{
    // The sibling "keep" shows that only the deleted branch goes. The branch is four levels deep:
    // AND2, its pin A, an unnamed timing group and the table group in it.
    child(lib, "keep");
    ko4drGroupIdT cell = child(lib, "AND2");
    ko4drGroupCreateAttr(cell, "area", KO4DR_SIMPLE, &err);
    // A define made on a group is also entered in the global table, so the delete has two places
    // to clear.
    ko4drGroupCreateDefine(cell, "my_attr", "pin", KO4DR_FLOAT32, &err);
    ko4drGroupIdT pin = child(cell, "A", "pin");
    ko4drGroupIdT timing = child(pin, nullptr, "timing");
    ko4drGroupCreateAttr(timing, "related_pin", KO4DR_SIMPLE, &err);
    child(timing, "tmpl", "cell_rise");

    err = KO4DR_SYNTAX_ERROR;
    ko4drObjectDelete(cell, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(children(lib), Names{"keep"});
    // The returned handle is ignored because the code alone answers the question.
    ko4drGroupFindGroupByName(lib, "AND2", "cell", &err);
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    ko4drPIFindDefineByName("my_attr", &err); // its define left the global table too
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    // Neither pin nor timing was deleted directly. That their handles are refused shows that the
    // delete went down through the subtree.
    for (ko4drGroupIdT gone : {cell, pin, timing}) {
        ko4drGroupGetGroups(gone, &err);
        EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
    }
    child(lib, "AND2"); // the key was released
    EXPECT_EQ(children(lib), (Names{"keep", "AND2"}));
}

// New children are linked behind the last one. If the list still took b for its last child after
// the delete, c would be hung on a deleted record and missing from the listing.
TEST_F(Objects, DeletingTheLastChildMovesTheLastReferenceBack)
{
    child(lib, "a");
    ko4drGroupIdT b = child(lib, "b");
    ko4drObjectDelete(b, &err);
    child(lib, "c");
    EXPECT_EQ(children(lib), (Names{"a", "c"}));

    // Attributes have a list of their own, so the same steps are repeated for them: x and y,
    // delete y, add z, and expect x and z.
    ko4drGroupCreateAttr(lib, "x", KO4DR_SIMPLE, &err);
    ko4drAttrIdT y = ko4drGroupCreateAttr(lib, "y", KO4DR_SIMPLE, &err);
    ko4drObjectDelete(y, &err);
    ko4drGroupCreateAttr(lib, "z", KO4DR_SIMPLE, &err);
    ko4drAttrsIdT it = ko4drGroupGetAttrs(lib, &err);
    EXPECT_STREQ(ko4drAttrGetName(ko4drIterNextAttr(it, &err), &err), "x");
    EXPECT_STREQ(ko4drAttrGetName(ko4drIterNextAttr(it, &err), &err), "z");
    EXPECT_EQ(ko4drIterNextAttr(it, &err).v2, nullptr);
    ko4drIterQuit(it, &err);
}

// Top-level groups are listed newest first, here C, B, lib. Deleting B takes one out of the middle
// and deleting lib takes the tail.
TEST_F(Objects, DeletingTopLevelGroups)
{
    ko4drGroupIdT b = ko4drPICreateGroup("B", "library", &err);
    ko4drPICreateGroup("C", "library", &err);
    ko4drObjectDelete(b, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(top_level(), (Names{"C", "lib"}));
    // The lookup by name is separate from the list, so it is checked as well.
    ko4drPIFindGroupByName("B", "library", &err);
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    ko4drObjectDelete(lib, &err); // the oldest, last on the list
    EXPECT_EQ(top_level(), Names{"C"});
}

TEST_F(Objects, DeletingAKeyHolderLeavesLaterHoldersUnkeyed)
{
    // The reader's pattern: a second cell named A keeps the name but not
    // the key. Deleting it leaves the first findable; deleting the first
    // does not hand the key on.
    ko4drGroupIdT first = child(lib, "A");
    ko4drGroupIdT second = child(lib, nullptr);
    ko4drGroupAddName(second, "A", &err);
    // The name is refused as a key because the first cell holds it under the same type.
    EXPECT_EQ(err, KO4DR_OBJECT_NAME_IN_USE);
    ko4drObjectDelete(second, &err);
    ko4drGroupIdT found = ko4drGroupFindGroupByName(lib, "A", "cell", &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // Comparing the records shows that the lookup gives the first cell. A test for success alone
    // would also accept the second.
    EXPECT_EQ(found.v2, first.v2);

    // Creating a second attribute with the same name is not an error, unlike adding a group name
    // that is in use, but only the first one can be found by name.
    ko4drAttrIdT map1 = ko4drGroupCreateAttr(lib, "voltage_map", KO4DR_COMPLEX, &err);
    ko4drAttrIdT map2 = ko4drGroupCreateAttr(lib, "voltage_map", KO4DR_COMPLEX, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    ko4drObjectDelete(map2, &err);
    EXPECT_EQ(ko4drGroupFindAttrByName(lib, "voltage_map", &err).v2, map1.v2);
    // The second attribute is created again while map1 still holds the key, so it goes into the
    // list without one. Deleting map1 then leaves an attribute called voltage_map that the lookup
    // cannot find, and the count of 1 shows that it is still there.
    map2 = ko4drGroupCreateAttr(lib, "voltage_map", KO4DR_COMPLEX, &err);
    ko4drObjectDelete(map1, &err);
    EXPECT_EQ(ko4drGroupFindAttrByName(lib, "voltage_map", &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    EXPECT_EQ(attr_count(lib), 1);
}

// Both defines are called d but have different owners. Each owner finds its own, while the global
// table knows the name only through the first. Deleting d1 therefore empties the global entry and
// leaves d2 to be found through its group.
TEST_F(Objects, DeletingDefines)
{
    ko4drGroupIdT other = child(lib, "other");
    ko4drDefineIdT d1 = ko4drGroupCreateDefine(lib, "d", "pin", KO4DR_FLOAT32, &err);
    ko4drDefineIdT d2 = ko4drGroupCreateDefine(other, "d", "pin", KO4DR_FLOAT32, &err);
    // The rest of the test means nothing if both calls returned the same record, so it stops here
    // in that case.
    ASSERT_NE(d1.v2, d2.v2);
    ko4drObjectDelete(d1, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drGroupFindDefineByName(lib, "d", &err);
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    // The global table forgets it, and the other define does not take over.
    ko4drPIFindDefineByName("d", &err);
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    EXPECT_EQ(ko4drGroupFindDefineByName(other, "d", &err).v2, d2.v2);

    // An owner-less define as the checker registers it: only in the global
    // table. Deleting it takes it out of there and frees it once.
    dravik_define *loose = dravik_define_alloc();
    ASSERT_NE(loose, nullptr);
    loose->name = dravik::intern("cell_area_def");
    loose->allowed_groups = dravik::intern("cell");
    loose->kind = DRAVIK_KIND_FLOAT;
    ko4drDefineIdT h = dravik_make_oid(KO4DR_DEFINE, loose);
    // Entering the handle by hand stands in for an owner: no group lists this define, and the
    // global table is the only way to reach it. The call gives 0 on success.
    ASSERT_EQ(dravik_hash_enter_oid(dravik::session.define_table, loose->name, h), 0);
    EXPECT_EQ(ko4drPIFindDefineByName("cell_area_def", &err).v2, loose);
    ko4drObjectDelete(h, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drPIFindDefineByName("cell_area_def", &err);
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    // A second delete through the same handle has to be refused, or the record would be freed
    // twice.
    ko4drObjectDelete(h, &err);
    EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
}

// Checks that a bad handle is turned away with the right code and that a refused delete changes
// nothing.
TEST_F(Objects, DeleteRefusals)
{
    ko4drGroupIdT g = child(lib, "g");
    ko4drAttrIdT a = ko4drGroupCreateAttr(lib, "a", KO4DR_SIMPLE, &err);
    ko4drDefineIdT d = ko4drGroupCreateDefine(lib, "d", "pin", KO4DR_INT32, &err);
    ko4drObjectDelete(g, &err);
    ko4drObjectDelete(a, &err);
    ko4drObjectDelete(d, &err);
    ASSERT_EQ(err, KO4DR_NO_ERROR);
    // Debug mode makes other calls send a message for a refusal. It is switched on so that the
    // empty message list at the end says something about deletion.
    ko4drPISetDebugMode(&err);
    messages().clear();

    // The kind is judged before the record. A known kind with a deleted or null record gives
    // KO4DR_OID_NOT_USABLE, while an unknown kind gives KO4DR_INVALID_OBJECTTYPE even when it
    // carries the live record of lib.
    struct {
        ko4drObjectIdT handle;
        ko4drErrorT code;
    } cases[] = {
        {g, KO4DR_OID_NOT_USABLE}, // each deleted a second time
        {a, KO4DR_OID_NOT_USABLE},
        {d, KO4DR_OID_NOT_USABLE},
        {handle(KO4DR_GROUP, nullptr), KO4DR_OID_NOT_USABLE},
        {handle(KO4DR_ATTR, nullptr), KO4DR_OID_NOT_USABLE},
        {handle(KO4DR_DEFINE, nullptr), KO4DR_OID_NOT_USABLE},
        {ko4drPIGetNullId(&err), KO4DR_INVALID_OBJECTTYPE},
        {handle(KO4DR_MAX_OBJECTTYPE, lib.v2), KO4DR_INVALID_OBJECTTYPE},
        {handle(4, lib.v2), KO4DR_INVALID_OBJECTTYPE},
    };
    for (auto c : cases) {
        err = KO4DR_NO_ERROR;
        ko4drObjectDelete(c.handle, &err);
        // Prints the kind word as a number, to tell which row failed.
        EXPECT_EQ(err, c.code) << (intptr_t)c.handle.v1;
    }
    EXPECT_TRUE(messages().empty()); // deletion sends no messages

    // Nothing was freed twice: new records are distinct and the tree works.
    ko4drAttrIdT a1 = ko4drGroupCreateAttr(lib, "a1", KO4DR_SIMPLE, &err);
    ko4drAttrIdT a2 = ko4drGroupCreateAttr(lib, "a2", KO4DR_SIMPLE, &err);
    EXPECT_NE(a1.v2, a2.v2);
    // Only a1 and a2 are left, since the earlier attribute was deleted above.
    EXPECT_EQ(attr_count(lib), 2);
    EXPECT_EQ(top_level(), Names{"lib"});
}

// The expression lives on the test's stack, so a delete that tried to free it along with the
// attribute would be an invalid free. Ownership stays with the caller.
TEST_F(Objects, DeletingAnAttributeKeepsItsExpression)
{
    ko4drAttrIdT a = ko4drGroupCreateAttr(lib, "voltage", KO4DR_SIMPLE, &err);
    ko4drExprT e{};
    e.type = KO4DR_EXPR_VAL;
    e.valuetype = KO4DR_STRING;
    e.value.s = "VDD";
    ko4drSimpleAttrSetExprValue(a, &e, &err);
    ko4drObjectDelete(a, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_STREQ(e.value.s, "VDD"); // the caller's expression is untouched
}

/* ---- Owner and position ----------------------------------------------- */

TEST_F(Objects, Owners)
{
    // One object of each kind: the cell belongs to lib, and the attribute and the define belong to
    // the cell.
    ko4drGroupIdT cell = child(lib, "c");
    ko4drAttrIdT a = ko4drGroupCreateAttr(cell, "area", KO4DR_SIMPLE, &err);
    ko4drDefineIdT d = ko4drGroupCreateDefine(cell, "d", "pin", KO4DR_STRING, &err);
    for (ko4drObjectIdT o : {cell, a, d}) {
        err = KO4DR_SYNTAX_ERROR;
        ko4drGroupIdT owner = ko4drObjectGetOwner(o, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        EXPECT_EQ(owner.v1, (void *)KO4DR_GROUP);
        // The loop takes all three objects, so the expected owner is picked by record: lib for the
        // cell itself and the cell for the other two.
        EXPECT_EQ(owner.v2, o.v2 == cell.v2 ? lib.v2 : cell.v2);
    }
    // A top-level group has no owner, which is not an error. The answer keeps the group kind and
    // has a null record, so callers have to test it with ko4drObjectIsNull and not by the error
    // code.
    ko4drGroupIdT top = ko4drObjectGetOwner(lib, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(top.v1, (void *)KO4DR_GROUP);
    EXPECT_EQ(top.v2, nullptr);
    EXPECT_TRUE(ko4drObjectIsNull(top, &err));
    EXPECT_FALSE(ko4drObjectIsUsable(top, &err));

    // Deleted only now, because the checks above need it alive and the table below needs a stale
    // group handle.
    ko4drObjectDelete(cell, &err);
    struct {
        ko4drObjectIdT handle;
        ko4drErrorT code;
    } refusals[] = {{ko4drPIGetNullId(&err), KO4DR_INVALID_OBJECTTYPE},
                    {handle(7, lib.v2), KO4DR_INVALID_OBJECTTYPE},
                    {cell, KO4DR_OID_NOT_USABLE},
                    {handle(KO4DR_ATTR, nullptr), KO4DR_OID_NOT_USABLE}};
    for (auto r : refusals) {
        err = KO4DR_NO_ERROR;
        ko4drGroupIdT owner = ko4drObjectGetOwner(r.handle, &err);
        EXPECT_EQ(err, r.code);
        // A refusal clears both words. The answer for a top-level group differs from this in its
        // kind word, which stays KO4DR_GROUP.
        EXPECT_EQ(owner.v1, nullptr);
        EXPECT_EQ(owner.v2, nullptr);
    }
}

TEST_F(Objects, SourcePositions)
{
    ko4drGroupIdT g = child(lib, "c");
    ko4drAttrIdT a = ko4drGroupCreateAttr(g, "area", KO4DR_SIMPLE, &err);
    ko4drDefineIdT d = ko4drGroupCreateDefine(g, "d", "pin", KO4DR_STRING, &err);
    char file[] = "cells.lib"; // the pointer is kept, not a copy
    int line = 10;
    for (ko4drObjectIdT o : {g, a, d}) {
        EXPECT_EQ(ko4drObjectGetFileName(o, &err), nullptr);
        EXPECT_EQ(ko4drObjectGetLineNo(o, &err), 0);
        err = KO4DR_SYNTAX_ERROR;
        ko4drObjectSetFileName(o, file, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        ko4drObjectSetLineNo(o, line, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        EXPECT_EQ(ko4drObjectGetFileName(o, &err), file);
        EXPECT_EQ(ko4drObjectGetLineNo(o, &err), line);
        line++;
    }
    EXPECT_EQ(ko4drObjectGetLineNo(g, &err), 10); // each object has its own

    // Many objects with names of their own, set again and cleared: each
    // keeps exactly the pointer it was given last, an equal text at
    // another address included.
    std::vector<std::string> names(300);
    std::vector<ko4drObjectIdT> objects;
    for (size_t i = 0; i < names.size(); i++) {
        names[i] = "file" + std::to_string(i % 100) + ".lib"; // equal texts, other addresses
        objects.push_back(
            ko4drGroupCreateAttr(g, ("x" + std::to_string(i)).c_str(), KO4DR_SIMPLE, &err));
        ko4drObjectSetFileName(objects[i], file, &err);
        ko4drObjectSetFileName(objects[i], names[i].c_str(), &err);
    }
    ko4drObjectSetFileName(objects[7], nullptr, &err);
    for (size_t i = 0; i < names.size(); i++)
        EXPECT_EQ(ko4drObjectGetFileName(objects[i], &err), i == 7 ? nullptr : names[i].c_str())
            << i;
    EXPECT_EQ(ko4drObjectGetFileName(g, &err), file);

    ko4drPISetDebugMode(&err);
    messages().clear();
    ko4drObjectIdT deleted = child(lib, "gone");
    ko4drObjectDelete(deleted, &err);
    struct {
        ko4drObjectIdT handle;
        ko4drErrorT code;
    } refusals[] = {{ko4drPIGetNullId(&err), KO4DR_INVALID_OBJECTTYPE},
                    {handle(KO4DR_MAX_OBJECTTYPE, g.v2), KO4DR_INVALID_OBJECTTYPE},
                    {deleted, KO4DR_OID_NOT_USABLE},
                    {handle(KO4DR_DEFINE, nullptr), KO4DR_OID_NOT_USABLE}};
    for (auto r : refusals) {
        err = KO4DR_NO_ERROR;
        EXPECT_EQ(ko4drObjectGetLineNo(r.handle, &err), -1);
        EXPECT_EQ(err, r.code);
        err = KO4DR_NO_ERROR;
        EXPECT_EQ(ko4drObjectGetFileName(r.handle, &err), nullptr);
        EXPECT_EQ(err, r.code);
        err = KO4DR_NO_ERROR;
        ko4drObjectSetLineNo(r.handle, 5, &err);
        EXPECT_EQ(err, r.code);
        err = KO4DR_NO_ERROR;
        ko4drObjectSetFileName(r.handle, "x", &err);
        EXPECT_EQ(err, r.code);
    }
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(ko4drObjectGetLineNo(g, &err), 10); // the wrong kind wrote nothing
}

/* ---- Predicates ------------------------------------------------------- */

TEST_F(Objects, Predicates)
{
    // The handles are made and deleted before the table is built, so that live and deleted ones of
    // each kind stand side by side.
    ko4drGroupIdT deleted = child(lib, "gone");
    ko4drObjectDelete(deleted, &err);
    ko4drAttrIdT attr = ko4drGroupCreateAttr(lib, "a", KO4DR_SIMPLE, &err);
    ko4drAttrIdT gone_attr = ko4drGroupCreateAttr(lib, "b", KO4DR_SIMPLE, &err);
    ko4drObjectDelete(gone_attr, &err);
    ko4drDefineIdT define = ko4drGroupCreateDefine(lib, "d", "cell", KO4DR_FLOAT32, &err);
    ko4drDefineIdT gone_define = ko4drGroupCreateDefine(lib, "e", "cell", KO4DR_FLOAT32, &err);
    ko4drObjectDelete(gone_define, &err);
    // Null and usable are separate questions. A handle is null when its record is null, even with
    // a valid kind, and a handle with a record but a wrong kind is neither null nor usable.
    struct {
        const char *what;
        ko4drObjectIdT h;
        ko4drBooleanT is_null;
        ko4drBooleanT usable;
    } cases[] = {
        {"null", ko4drPIGetNullId(&err), 1, 0},
        {"group", lib, 0, 1},
        {"deleted group", deleted, 0, 1}, // for a group the words alone decide
        {"attr", attr, 0, 1},
        {"deleted attr", gone_attr, 0, 0}, // stale: refused everywhere
        {"define", define, 0, 1},
        {"deleted define", gone_define, 0, 0},
        {"attr kind on a group record", handle(KO4DR_ATTR, lib.v2), 0, 0},
        {"define kind on a group record", handle(KO4DR_DEFINE, lib.v2), 0, 0},
        {"kind 0", handle(0, lib.v2), 0, 0},
        {"kind 4", handle(4, lib.v2), 0, 0},
        {"kind 5", handle(KO4DR_MAX_OBJECTTYPE, lib.v2), 0, 0},
        {"no record", handle(KO4DR_GROUP, nullptr), 1, 0},
    };
    for (auto c : cases) {
        // The predicates answer for any handle in the table and refuse none, so a false result
        // always comes with KO4DR_NO_ERROR.
        err = KO4DR_SYNTAX_ERROR;
        EXPECT_EQ(ko4drObjectIsNull(c.h, &err), c.is_null) << c.what;
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        err = KO4DR_SYNTAX_ERROR;
        EXPECT_EQ(ko4drObjectIsUsable(c.h, &err), c.usable) << c.what;
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        err = KO4DR_SYNTAX_ERROR;
        // The type is the kind word as it stands, even when it names no kind, as with 0 or 4.
        // Getting a type back does not mean that the handle can be used.
        EXPECT_EQ(ko4drObjectGetObjectType(c.h, &err), (ko4drObjectTypeT)(intptr_t)c.h.v1)
            << c.what;
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        EXPECT_TRUE(ko4drObjectIsSame(c.h, c.h, &err)) << c.what;
    }
    // Both words have to match: the same record under another kind is a different object.
    EXPECT_FALSE(ko4drObjectIsSame(lib, handle(KO4DR_ATTR, lib.v2), &err)); // kinds differ
    EXPECT_FALSE(ko4drObjectIsSame(lib, deleted, &err));
    // A lookup gives a handle equal to the one from creation, so handles need not be kept to be
    // compared.
    EXPECT_TRUE(ko4drObjectIsSame(lib, ko4drPIFindGroupByName("lib", "library", &err), &err));
}

/* ---- Stale handles ----------------------------------------------------- */

TEST_F(Objects, StaleAttributeAndDefineHandlesAreRefusedAndReachNothingNewer)
{
    // Both passes work in the same cell, so each one deletes what it created before it ends.
    ko4drGroupIdT cell = child(lib, "c");
    // Everything is run in check mode and again in nocheck mode. Nocheck mode drops the checks on
    // kinds, but a stale attribute or define has to be refused in both.
    for (bool nocheck : {false, true}) {
        SCOPED_TRACE(nocheck ? "nocheck mode" : "check mode");
        if (nocheck)
            ko4drPISetNocheckMode(&err);
        ko4drAttrIdT a = ko4drGroupCreateAttr(cell, "a", KO4DR_SIMPLE, &err);
        ko4drDefineIdT d = ko4drGroupCreateDefine(cell, "d", "pin", KO4DR_FLOAT32, &err);
        ko4drObjectDelete(a, &err);
        ASSERT_EQ(err, KO4DR_NO_ERROR);
        ko4drObjectDelete(d, &err);
        ASSERT_EQ(err, KO4DR_NO_ERROR);
        /* newer objects of the same kinds, which a reused record would be */
        ko4drAttrIdT b = ko4drGroupCreateAttr(cell, "b", KO4DR_SIMPLE, &err);
        // The 7 is a marker. Further down a stale handle tries to write 1, and finding 7
        // afterwards shows that the write did not land here.
        ko4drSimpleAttrSetInt32Value(b, 7, &err);
        ko4drDefineIdT e = ko4drGroupCreateDefine(cell, "e", "pin", KO4DR_STRING, &err);
        // If the deleted record had been given out again for b, the old handle would now reach the
        // new attribute. The addresses must therefore differ even though one was deleted just
        // before the other was created.
        EXPECT_NE(a.v2, b.v2);
        EXPECT_NE(d.v2, e.v2);

        // First come the calls that take any kind of object, on both stale handles. The calls for
        // one kind follow after the loop.
        for (ko4drObjectIdT stale : {a, d}) {
            ko4drObjectSetLineNo(stale, 99, &err);
            EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
            ko4drObjectSetFileName(stale, "x.lib", &err);
            EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
            EXPECT_EQ(ko4drObjectGetLineNo(stale, &err), -1);
            EXPECT_FALSE(ko4drObjectIsUsable(stale, &err));
            ko4drObjectDelete(stale, &err);
            EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
        }
        EXPECT_EQ(ko4drAttrGetName(a, &err), nullptr);
        EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
        ko4drSimpleAttrSetInt32Value(a, 1, &err);
        EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
        EXPECT_EQ(ko4drComplexAttrGetValues(a, &err), nullptr);
        EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
        EXPECT_STREQ(ko4drDefineGetName(d, &err), "");
        EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
        // The codes of these two calls are not looked at. What counts is that no comment turns up
        // on the newer objects below.
        ko4drAttrSetComment(a, "lost", &err);
        ko4drDefineSetComment(d, "lost", &err);

        /* the newer objects are untouched */
        EXPECT_EQ(ko4drObjectGetLineNo(b, &err), 0);
        EXPECT_EQ(ko4drObjectGetFileName(b, &err), nullptr);
        EXPECT_EQ(ko4drSimpleAttrGetInt32Value(b, &err), 7);
        EXPECT_EQ(ko4drAttrGetComment(b, &err), nullptr);
        EXPECT_EQ(ko4drObjectGetLineNo(e, &err), 0);
        EXPECT_EQ(ko4drDefineGetComment(e, &err), nullptr);
        EXPECT_EQ(ko4drDefineGetValueType(e, &err), KO4DR_STRING);
        // Removed so that the second pass can use the same names in an empty cell again.
        ko4drObjectDelete(b, &err);
        ko4drObjectDelete(e, &err);
    }
}

// Only the cell is deleted, yet the handles of the attribute and define inside it have to go stale
// as well, since their records went with it.
TEST_F(Objects, HandlesBelowADeletedGroupAreStaleAndIteratorsStopAtDeletedElements)
{
    ko4drGroupIdT cell = child(lib, "c");
    ko4drAttrIdT a = ko4drGroupCreateAttr(cell, "a", KO4DR_SIMPLE, &err);
    ko4drDefineIdT d = ko4drGroupCreateDefine(cell, "d", "pin", KO4DR_FLOAT32, &err);
    ko4drObjectDelete(cell, &err);
    EXPECT_FALSE(ko4drObjectIsUsable(a, &err));
    EXPECT_FALSE(ko4drObjectIsUsable(d, &err));
    // The refusal returns KO4DR_SIMPLE, which is also a valid answer. Only the code tells the two
    // apart, so a caller has to look at err before trusting the type.
    EXPECT_EQ(ko4drAttrGetAttrType(a, &err), KO4DR_SIMPLE);
    EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);

    /* an iterator whose next element is deleted ends there */
    ko4drAttrIdT first = ko4drGroupCreateAttr(lib, "first", KO4DR_SIMPLE, &err);
    ko4drAttrIdT second = ko4drGroupCreateAttr(lib, "second", KO4DR_SIMPLE, &err);
    ko4drGroupCreateAttr(lib, "third", KO4DR_SIMPLE, &err);
    ko4drAttrsIdT it = ko4drGroupGetAttrs(lib, &err);
    EXPECT_TRUE(ko4drObjectIsSame(ko4drIterNextAttr(it, &err), first, &err));
    // The iterator has handed out first and stands on second. third exists so that an iterator
    // which skipped the deleted element would return it and fail the check.
    ko4drObjectDelete(second, &err);
    EXPECT_EQ(ko4drIterNextAttr(it, &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drIterQuit(it, &err);
}

/* ---- Moves ------------------------------------------------------------ */

enum class Move { after, before };

// Picks the call by direction, so that one table can hold cases for both.
void move(Move m, ko4drGroupIdT g, ko4drGroupIdT t, ko4drErrorT *err)
{
    if (m == Move::after)
        ko4drGroupMoveAfter(g, t, err);
    else
        ko4drGroupMoveBefore(g, t, err);
}

// One move and the listing expected after it: group is the one that moves and target stays where
// it is.
struct MoveCase {
    Move move;
    int group, target; /* indexes into A, B, C */
    Names order;
};

TEST_F(Objects, MovesAmongChildren)
{
    // Each row starts from A, B, C. In the first one A goes behind C, which gives B, C, A. The
    // rows cover moves from and to both ends, between neighbours, and moves that change nothing.
    const MoveCase cases[] = {
        {Move::after, 0, 2, {"B", "C", "A"}},
        {Move::after, 2, 0, {"A", "C", "B"}},
        {Move::after, 0, 1, {"B", "A", "C"}},
        {Move::after, 1, 0, {"A", "B", "C"}}, // already right after
        {Move::after, 1, 1, {"A", "B", "C"}}, // onto itself
        {Move::after, 1, 2, {"A", "C", "B"}},
        {Move::before, 2, 0, {"C", "A", "B"}},
        {Move::before, 0, 1, {"A", "B", "C"}}, // already right before
        {Move::before, 2, 2, {"A", "B", "C"}},
        {Move::before, 1, 0, {"B", "A", "C"}},
        {Move::before, 0, 2, {"B", "A", "C"}},
        {Move::before, 2, 1, {"A", "C", "B"}},
    };
    for (const MoveCase &c : cases) {
        // Each case gets an owner of its own, so the result of one move is not the start of the
        // next. It has no name, so it cannot clash with another group.
        ko4drGroupIdT owner = ko4drPICreateGroup(nullptr, "library", &err);
        // A braced list is evaluated from left to right, so the children are created in the order
        // A, B, C.
        ko4drGroupIdT g[] = {child(owner, "A"), child(owner, "B"), child(owner, "C")};
        err = KO4DR_SYNTAX_ERROR;
        move(c.move, g[c.group], g[c.target], &err);
        // Indexing the literal turns a number into its letter, so the first row is labelled "after
        // AC".
        std::string what = std::string(c.move == Move::after ? "after " : "before ") +
                           "ABC"[c.group] + "ABC"[c.target];
        EXPECT_EQ(err, KO4DR_NO_ERROR) << what;
        EXPECT_EQ(children(owner), c.order) << what;
        // The last-child reference followed: a new child lands at the end.
        Names with_new = c.order;
        with_new.push_back("N");
        // If A moved behind C but the list still took C for its last child, N would be linked in
        // the wrong place. The first row therefore expects B, C, A, N.
        child(owner, "N");
        EXPECT_EQ(children(owner), with_new) << what;
        // Keys are untouched.
        EXPECT_EQ(ko4drGroupFindGroupByName(owner, "B", "cell", &err).v2, g[1].v2) << what;
        ko4drObjectDelete(owner, &err);
    }
}

// The same moves on the top-level list, which differs in two ways: it starts in reverse order of
// creation, and new groups enter at the front.
TEST_F(Objects, MovesAmongTopLevelGroups)
{
    // The fixture's group would otherwise appear in each expected order.
    ko4drObjectDelete(lib, &err);
    const MoveCase cases[] = {
        // created A, B, C: listed C, B, A
        {Move::after, 2, 0, {"B", "A", "C"}},
        {Move::after, 0, 2, {"C", "A", "B"}},
        {Move::after, 1, 0, {"C", "A", "B"}},
        {Move::before, 0, 2, {"A", "C", "B"}},
        {Move::before, 2, 0, {"B", "C", "A"}},
        {Move::before, 2, 1, {"C", "B", "A"}}, // already right before
    };
    for (const MoveCase &c : cases) {
        // Created again in each pass, because the end of the loop empties the list.
        ko4drGroupIdT g[] = {ko4drPICreateGroup("A", "library", &err),
                             ko4drPICreateGroup("B", "library", &err),
                             ko4drPICreateGroup("C", "library", &err)};
        err = KO4DR_SYNTAX_ERROR;
        move(c.move, g[c.group], g[c.target], &err);
        std::string what = std::string(c.move == Move::after ? "after " : "before ") +
                           "ABC"[c.group] + "ABC"[c.target];
        EXPECT_EQ(err, KO4DR_NO_ERROR) << what;
        EXPECT_EQ(top_level(), c.order) << what;
        ko4drPICreateGroup("N", "library", &err); // still goes in front
        Names with_new = c.order;
        // A move can change which group is first, and the next creation has to follow that. The
        // first row moves C off the front and leaves B, A, C, so N has to land before B.
        with_new.insert(with_new.begin(), "N");
        EXPECT_EQ(top_level(), with_new) << what;
        ko4drGroupsIdT it = ko4drPIGetGroups(&err);
        // Deleting during the walk works because the iterator has already moved past x. The list
        // has to be empty before the next pass, which uses the same names.
        for (ko4drGroupIdT x = ko4drIterNextGroup(it, &err); x.v2; x = ko4drIterNextGroup(it, &err))
            ko4drObjectDelete(x, &err);
        ko4drIterQuit(it, &err);
    }
}

TEST_F(Objects, MoveRefusals)
{
    // A and B are neighbours under lib, F sits under another owner, and gone is deleted. Together
    // with the attribute they provide one handle for each way a move can fail.
    ko4drGroupIdT a = child(lib, "A");
    ko4drGroupIdT b = child(lib, "B");
    ko4drGroupIdT other = child(lib, "other");
    ko4drGroupIdT foreign = child(other, "F");
    ko4drGroupIdT gone = child(lib, "gone");
    ko4drObjectDelete(gone, &err);
    ko4drAttrIdT attr = ko4drGroupCreateAttr(lib, "area", KO4DR_SIMPLE, &err);
    // The starting order, compared after each refused move to show that nothing was relinked.
    const Names order{"A", "B", "other"};
    ASSERT_EQ(children(lib), order);

    // Kind and record are tested for both arguments, so each fault appears once as the group and
    // once as the target. The last two rows have good handles whose groups sit in different lists.
    struct {
        ko4drGroupIdT group, target;
        ko4drErrorT code;
    } cases[] = {
        {attr, b, KO4DR_INVALID_OBJECTTYPE},
        {a, attr, KO4DR_INVALID_OBJECTTYPE},
        {gone, b, KO4DR_OID_NOT_USABLE},
        {b, gone, KO4DR_OID_NOT_USABLE},
        {a, foreign, KO4DR_REFERENCE_ERROR},
        {lib, a, KO4DR_REFERENCE_ERROR}, // a top-level group and a child
    };
    ko4drPISetDebugMode(&err);
    // Both directions must give the same codes. They differ only in the name that starts the
    // message.
    for (Move m : {Move::after, Move::before}) {
        const char *text = m == Move::after ? "ko4drGroupMoveAfter:" : "ko4drGroupMoveBefore:";
        for (auto c : cases) {
            messages().clear();
            err = KO4DR_NO_ERROR;
            // Runs with debug mode on, so each refusal must send exactly one message that carries
            // the same code as err.
            move(m, c.group, c.target, &err);
            EXPECT_EQ(err, c.code) << text;
            ASSERT_EQ(messages().size(), 1u) << text;
            EXPECT_EQ(messages()[0].severity, KO4DR_SEVERITY_ERROR);
            EXPECT_EQ(messages()[0].code, c.code);
            EXPECT_EQ(messages()[0].text, text);
            EXPECT_EQ(children(lib), order) << text;
        }
    }

    // Before any check, MoveBefore leaves a group that is its own target
    // (even a deleted one) or already in place alone.
    messages().clear();
    // A already stands right before B, so the second pair asks for no change either. Debug mode is
    // still on, so a refusal would also show up as a message.
    for (auto pair : {std::make_pair(gone, gone), std::make_pair(a, b)}) {
        err = KO4DR_SYNTAX_ERROR;
        ko4drGroupMoveBefore(pair.first, pair.second, &err);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
    }
    EXPECT_TRUE(messages().empty());

    // In nocheck mode the kinds are not checked, but a move that would tie
    // two lists together is still refused.
    ko4drPISetNocheckMode(&err);
    err = KO4DR_NO_ERROR;
    // The groups have different owners. Linking A behind F would join the two lists, so this check
    // does not depend on the mode.
    ko4drGroupMoveAfter(a, foreign, &err);
    EXPECT_EQ(err, KO4DR_REFERENCE_ERROR);
    EXPECT_EQ(children(lib), order);
    EXPECT_EQ(children(other), Names{"F"});
    // A proper move still works in this mode: A goes behind B, and A, B, other becomes B, A,
    // other.
    ko4drGroupMoveAfter(a, b, &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(children(lib), (Names{"B", "A", "other"}));
}

// The handles outlive their store. In check mode the closed store is noticed first, and in nocheck
// mode the missing records are, so the two modes give different codes.
TEST(MoveClosedStore, IsRefused)
{
    ko4drErrorT err;
    ko4drPIInit(&err);
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    ko4drGroupIdT a = ko4drGroupCreateGroup(lib, "a", "cell", &err);
    ko4drGroupIdT b = ko4drGroupCreateGroup(lib, "b", "cell", &err);
    ko4drPIQuit(&err);
    err = KO4DR_NO_ERROR;
    ko4drGroupMoveAfter(a, b, &err);
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    err = KO4DR_NO_ERROR;
    // The arguments are b and a because that asks for a real change. a stood right before b
    // already, and ko4drGroupMoveBefore answers such a pair with KO4DR_NO_ERROR ahead of its
    // checks.
    ko4drGroupMoveBefore(b, a, &err);
    EXPECT_EQ(err, KO4DR_INTERNAL_SYSTEM_ERROR);
    ko4drPISetNocheckMode(&err); // no store checks, but no records to relink either
    err = KO4DR_NO_ERROR;
    ko4drGroupMoveAfter(a, b, &err);
    EXPECT_EQ(err, KO4DR_OID_NOT_USABLE);
    ko4drPIUnSetNocheckMode(&err);
}

} // namespace
