// Interface misuse, handles: every exported function that takes a handle
// called with the null handle, a handle of another kind, a kind word that
// names no kind, a record pointer the store never handed out, a deleted
// object's handle, a handle kept across ko4drPIQuit and (in a fresh
// process) one used before any ko4drPIInit; with a null err; in nocheck and
// trace mode. Each call must store the code its contract names, return its
// null result and touch no freed storage (the sanitizer build proves the
// last).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "misuse_support.h"

namespace {

using namespace dravik_robust_misuse;

TEST_F(Misuse, EveryFunctionRefusesEveryBadHandleWithItsCode)
{
    for (const Row &row : rows())
        for (Need need : needs_of(row))
            for (int bad = 0; bad < kBads; bad++)
                if (bad != kBeforeInit)
                    expect_refused(row, (Bad)bad, need);
}

/* Trace mode writes its line for each call before or after the checks:
 * recording a call must not read behind a stale handle either. */
TEST_F(Misuse, BadHandlesAreRefusedAlikeWhileTracing)
{
    ko4drErrorT e;
    ko4drPISetTraceMode((dir_.path() + "/trace").c_str(), &e);
    ASSERT_EQ(e, KO4DR_NO_ERROR);
    for (const Row &row : rows())
        for (Need need : needs_of(row))
            for (Bad bad : {kDeleted, kAfterQuit, kForeign, kNoKind})
                expect_refused(row, bad, need);
    ko4drPIUnSetTraceMode(&e);
    EXPECT_GT(file_size(dir_.path() + "/trace00.c"), 0u);
}

/* With a null err every function still works or refuses, writing its code
 * nowhere. */
TEST_F(Misuse, EveryFunctionTakesANullErrorPointer)
{
    for (const Row &row : rows())
        for (Need need : needs_of(row)) {
            SCOPED_TRACE(row.fn);
            World w = build_world(dir_.path(), foreign_);
            row.call(w, bad_handle(w, need, kNullHandle), nullptr);
            row.call(w, bad_handle(w, need, kDeleted), nullptr);
            row.call(w, good_handle(w, need), nullptr);
            ko4drErrorT e;
            ko4drPIQuit(&e);
        }
}

/* The object predicates never fail: they look at the two words only,
 * except that a deleted attribute or define is not usable. */
TEST_F(Misuse, ObjectPredicatesLookAtTheWordsOnly)
{
    World w = build_world(dir_.path(), foreign_);
    struct Case {
        ko4OID h;
        ko4drBooleanT is_null, usable;
    };
    const Case cases[] = {
        {oid(0, nullptr), 1, 0},          {oid(KO4DR_GROUP, nullptr), 1, 0},
        {oid(77, w.cell.v2), 0, 0},       {oid(KO4DR_GROUP, foreign_), 0, 1},
        {w.dead_group, 0, 1},             {w.dead_simple, 0, 0},
        {w.dead_define, 0, 0},            {w.cell, 0, 1},
        {w.simple, 0, 1},                 {w.define, 0, 1},
    };
    for (const Case &c : cases) {
        ko4drErrorT e = kUntouched;
        EXPECT_EQ(ko4drObjectIsNull(c.h, &e), c.is_null);
        EXPECT_EQ(e, NOE);
        e = kUntouched;
        EXPECT_EQ(ko4drObjectIsUsable(c.h, &e), c.usable) << (intptr_t)c.h.v1;
        EXPECT_EQ(e, NOE);
        e = kUntouched;
        EXPECT_EQ(ko4drObjectGetObjectType(c.h, &e), (ko4drObjectTypeT)(intptr_t)c.h.v1);
        EXPECT_EQ(e, NOE);
        e = kUntouched;
        EXPECT_TRUE(ko4drObjectIsSame(c.h, c.h, &e));
        EXPECT_EQ(e, NOE);
    }
    ko4drErrorT e;
    ko4drPIQuit(&e);
    /* after the store closed, the words are all they look at */
    EXPECT_TRUE(ko4drObjectIsUsable(w.cell, &e));
    EXPECT_FALSE(ko4drObjectIsUsable(w.simple, &e));
    EXPECT_FALSE(ko4drObjectIsNull(w.cell, &e));
}

/* In nocheck mode the caller promises good handles, and the kind is not
 * checked; yet a handle without a live record (null, another kind's
 * record, foreign, deleted, kept after ko4drPIQuit) is still refused and
 * never read. */
TEST_F(Misuse, NocheckModeStillRefusesHandlesWithoutALiveRecord)
{
    for (const Row &row : rows())
        for (Need need : needs_of(row))
            for (Bad bad : {kNullHandle, kOtherKind, kForeign, kDeleted, kAfterQuit}) {
                ko4drErrorT want = row.codes[bad];
                if (want == kNA)
                    continue;
                const bool move = std::string(row.fn).rfind("ko4drGroupMove", 0) == 0;
                /* no kind or closed-store check comes first; a move checks
                 * liveness alone, also of the null handle */
                if (want != kUntouched && want != SYN && need != kAnyObject &&
                    (bad != kNullHandle || move))
                    want = ONU;
                SCOPED_TRACE(std::string(row.fn) + " in nocheck mode with a " + kBadNames[bad]);
                World w = build_world(dir_.path(), foreign_);
                ko4drErrorT e;
                ko4OID h = bad_handle(w, need, bad);
                if (bad == kAfterQuit)
                    ko4drPIQuit(&e);
                ko4drPISetNocheckMode(&e);
                ko4drErrorT err = kUntouched;
                const bool null_result = row.call(w, h, &err);
                ko4drPIUnSetNocheckMode(&e);
                EXPECT_EQ(err, want);
                EXPECT_TRUE(null_result);
                ko4drPIQuit(&e);
            }
}

/* After ko4drPIQuit the store's functions refuse as before the first init. */
TEST_F(Misuse, AfterQuitTheStoreFunctionsRefuseAClosedStore)
{
    build_world(dir_.path(), foreign_);
    ko4drErrorT e;
    ko4drPIQuit(&e);
    for (const StoreCall &c : closed_store_calls(foreign_)) {
        ko4drErrorT x = kUntouched;
        c.call(&x);
        EXPECT_EQ(x, c.want) << c.what;
    }
}

/* ---- Before the first ko4drPIInit ------------------------------------------ */

/* Set in the fresh process the test below starts. */
const char kFreshVariable[] = "DRAVIK_ROBUST_FRESH_PROCESS";

/* Before any ko4drPIInit, in a process of its own: every function refuses
 * or does nothing, with the codes of a closed store, and nothing calls
 * through the handler that is not installed yet. The test starts this test
 * program again with only itself selected; that process does the calls. */
TEST(MisuseBeforeInit, EveryFunctionRefusesAClosedStore)
{
    if (!std::getenv(kFreshVariable)) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string command = std::string(kFreshVariable) + "=1 '" + self +
                                    "' --gtest_filter=MisuseBeforeInit.EveryFunctionRefusesAClosedStore 2>&1";
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            output.append(buf, n);
        int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    ko4drErrorT e = kUntouched;
    EXPECT_EQ(ko4drPIGetMessageHandler(&e), nullptr) << "no handler before the first init";
    ko4drPISetDebugMode(&e); /* refusals would go to the handler: there is none */
    start_capture();
    ScratchDir dir;
    void *foreign = std::malloc(1);
    World w; /* no store: every object is a foreign pointer under its kind */
    w.scratch = dir.path();
    w.foreign = foreign;
    std::vector<void *> blocks; /* distinct groups, so no move takes a pair for one group */
    for (int i = 0; i < 4; i++)
        blocks.push_back(std::malloc(1));
    w.lib = oid(KO4DR_GROUP, blocks[0]);
    w.cell = oid(KO4DR_GROUP, blocks[1]);
    w.sibling = oid(KO4DR_GROUP, blocks[2]);
    w.last = oid(KO4DR_GROUP, blocks[3]);
    w.dead_group = oid(KO4DR_GROUP, foreign);
    w.simple = w.complex = w.dead_simple = w.dead_complex = oid(KO4DR_ATTR, foreign);
    w.define = w.dead_define = oid(KO4DR_DEFINE, foreign);
    for (const Row &row : rows())
        for (Need need : needs_of(row)) {
            SCOPED_TRACE(row.fn);
            ko4drErrorT err = kUntouched;
            bool null_result = row.call(w, bad_handle(w, need, kBeforeInit), &err);
            if (row.codes[kBeforeInit] != kNA) {
                EXPECT_EQ(err, row.codes[kBeforeInit]);
                EXPECT_TRUE(null_result);
            }
        }
    for (const StoreCall &c : closed_store_calls(foreign)) {
        ko4drErrorT x = kUntouched;
        c.call(&x);
        EXPECT_EQ(x, c.want) << c.what;
    }
    dravik_value_data *d = dravik_get_values_data(oid(KO4DR_GROUP, foreign));
    ASSERT_NE(d, nullptr);
    dravik_destroy_value_data(d);
    EXPECT_EQ(capture().said.reports.size(), 0u);
    ko4drPIUnSetDebugMode(&e);
    stop_capture();
    std::free(foreign);
    for (void *b : blocks)
        std::free(b);
    /* and the first init afterwards opens a working store */
    EXPECT_EQ(open_store(), NOE);
    ko4drGroupIdT g = ko4drPICreateGroup("a", "library", &e);
    EXPECT_EQ(e, NOE);
    EXPECT_FALSE(is_null(g));
    ko4drPIQuit(&e);
}

} // namespace
