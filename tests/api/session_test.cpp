// Session, modes and messages: init and quit, mode flags, the default
// message handler's output, error texts and the null handle.
#include <gtest/gtest.h>

#include <string>

#include "dravik_hash.h"
#include "ko4dr_dravik.h"
#include "messages.h"

namespace {

using dravik_test::messages;
using dravik_test::record_message;

// Checks library state that outlives a single call: the open store, the installed message handler
// and the mode flags. ko4drPIInit opens the store and installs the default handler, so a test that
// wants another handler sets it after init. ko4drPIQuit closes the store but keeps the handler,
// which is why later steps call init again to get the default back. Error variables are often
// preset to a failing code, so that a call which never writes its status is noticed. Printed
// output is checked by capturing stdout around the calls.
TEST(ErrorText, EveryCodeAndOutOfRange)
{
    struct {
        int code;
        const char *text;
    } cases[] = {{0, "No error Occurred!"},
                 {1, "Internal System Error"},
                 {2, "Syntax Error Encountered"},
                 {3, "Trace Files cannot be opened."},
                 {4, "Invalid Value"},
                 {5, "Invalid Name"},
                 {6, "Invalid Object Type"},
                 {7, "Oid Not Usable. Did you run PIInit?"},
                 {8, "Object Name Already Being Used."},
                 {9, "Object Not Found"},
                 {10, "Invalid Attribute Type"},
                 {11, "PIInit() not yet called."},
                 {12, "Semantic Error found in data."},
                 {13, "Reference Error found in data."},
                 {14, "?"},
                 {-1, "?"},
                 {1000, "?"}};
    // Codes 0 to 13 each have their own text, while 14, -1 and 1000 share "?". An unknown code is
    // still no failure of the lookup itself: err must come back as KO4DR_NO_ERROR for those rows
    // too.
    for (auto c : cases) {
        ko4drErrorT err = KO4DR_SYNTAX_ERROR;
        EXPECT_STREQ(ko4drPIGetErrorText((ko4drErrorT)c.code, &err), c.text) << c.code;
        EXPECT_EQ(err, KO4DR_NO_ERROR);
    }
}

TEST(DefaultHandler, PrintsOneLinePerSeverity)
{
    // The severity picks the prefix, and a severity outside 0 to 2 prints nothing. With both a
    // text and a real error code, the code's text follows in parentheses; with KO4DR_NO_ERROR the
    // text stands alone. A null text is replaced by the code's text, so severity 2 with
    // KO4DR_INVALID_NAME gives "ERROR: Invalid Name".
    struct {
        int severity;
        ko4drErrorT code;
        const char *text;
        const char *printed;
    } cases[] = {
        {0, KO4DR_NO_ERROR, "a note", "NOTE: a note\n"},
        {1, KO4DR_NO_ERROR, "careful", "WARNING: careful\n"},
        {2, KO4DR_OBJECT_NAME_IN_USE,
         "ko4drGroupAddName:", "ERROR: ko4drGroupAddName: (Object Name Already Being Used.)\n"},
        {2, KO4DR_INVALID_NAME, nullptr, "ERROR: Invalid Name\n"},
        {0, KO4DR_OBJECT_NOT_FOUND, nullptr, "NOTE: Object Not Found\n"},
        {7, KO4DR_INVALID_NAME, "ignored", ""},
        {-1, KO4DR_INVALID_NAME, "ignored", ""},
    };
    for (auto c : cases) {
        ko4drErrorT err = KO4DR_SYNTAX_ERROR;
        // Googletest allows one stdout capture at a time, so each pass must fetch its output
        // before the next one starts.
        testing::internal::CaptureStdout();
        ko4drDefaultMessageHandler((ko4drSeverityT)c.severity, c.code, c.text, &err);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
    }
}

TEST(Session, InitInstallsTheDefaultHandler)
{
    ko4drErrorT err;
    // Set before init on purpose: the check after init then shows that init replaced this handler,
    // not merely that a default was there from the start.
    ko4drPISetMessageHandler(record_message, &err);
    ko4drPIInit(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drPIGetMessageHandler(&err), ko4drDefaultMessageHandler);
    ko4drPISetMessageHandler(record_message, &err);
    EXPECT_EQ(ko4drPIGetMessageHandler(&err), record_message);
    ko4drPIQuit(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(ko4drPIGetMessageHandler(&err), record_message); // survives quit
}

TEST(Session, QuitOnAClosedStoreIsHarmless)
{
    ko4drErrorT err = KO4DR_SYNTAX_ERROR;
    ko4drPIQuit(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drPIInit(&err);
    ko4drPIQuit(&err);
    // Preset again, because the quit before it has already stored a success that would hide a
    // second quit leaving err untouched.
    err = KO4DR_SYNTAX_ERROR;
    ko4drPIQuit(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
}

TEST(Session, SecondInitOnAnOpenStoreStartsAfresh)
{
    ko4drErrorT err;
    ko4drPIInit(&err);
    // This handle is kept across the second init to show that it is refused afterwards.
    ko4drGroupIdT old = ko4drPICreateGroup("lib", "library", &err);
    ko4drGroupCreateAttr(old, "a", KO4DR_SIMPLE, &err);
    ko4drPIInit(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    // The old tree is gone: no top-level group, its name free again, its
    // handle refused.
    ko4drGroupsIdT tops = ko4drPIGetGroups(&err);
    // A null v2 from the first step means that the iterator has no groups at all.
    EXPECT_EQ(ko4drIterNextGroup(tops, &err).v2, nullptr);
    ko4drIterQuit(tops, &err);
    EXPECT_EQ(ko4drPIFindGroupByName("lib", "library", &err).v2, nullptr);
    EXPECT_EQ(err, KO4DR_OBJECT_NOT_FOUND);
    EXPECT_EQ(ko4drGroupGetGroupType(old, &err), nullptr);
    ko4drPICreateGroup("lib", "library", &err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drPIQuit(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
}

/* A library whose groups outgrow the scan (so that they have tables),
 * with deleted objects among them. */
void fill_store_with_tables()
{
    ko4drErrorT err;
    ko4drGroupIdT lib = ko4drPICreateGroup("lib", "library", &err);
    for (int i = 0; i < 40; i++) {
        std::string n = std::to_string(i);
        ko4drGroupIdT cell = ko4drGroupCreateGroup(lib, ("c" + n).c_str(), "cell", &err);
        ko4drGroupCreateAttr(lib, ("a" + n).c_str(), KO4DR_SIMPLE, &err);
        ko4drGroupCreateDefine(lib, ("d" + n).c_str(), "cell", KO4DR_INT32, &err);
        for (int j = 0; j < 12; j++)
            ko4drGroupCreateGroup(cell, ("p" + std::to_string(j)).c_str(), "pin", &err);
        if (i % 3 == 0)
            ko4drObjectDelete(cell, &err);
    }
}

TEST(Session, QuitDropsTheStoreAtOnceAndLeavesOtherTablesWhole)
{
    ko4drErrorT err;
    // A table of the caller's, outside the store, whose buckets come from
    // the same pool as the store's.
    dravik_hash_table *own = dravik_hash_create_hash_table(3, 1, 0);
    ASSERT_NE(own, nullptr);
    const char *const keys[] = {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10"};
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(dravik_hash_enter_oid(own, keys[i], {nullptr, (void *)(intptr_t)(i + 1)}), 0);

    for (int round = 0; round < 2; round++) {
        ko4drPIInit(&err);
        fill_store_with_tables();
        EXPECT_GT(dravik_hash_bucket_count(), 10u);
        ko4drPIQuit(&err);
        EXPECT_EQ(err, KO4DR_NO_ERROR);
        EXPECT_EQ(dravik_hash_bucket_count(), round == 0 ? 10u : 0u);
        if (round == 1)
            break;
        for (int i = 0; i < 10; i++) {
            ko4drObjectIdT found;
            dravik_hash_lookup(own, keys[i], &found);
            EXPECT_EQ(found.v2, (void *)(intptr_t)(i + 1)) << keys[i];
        }
        // The second round has no table outside the store: its buckets go
        // with the pool's storage at once.
        dravik_hash_destroy_hash_table(own);
    }
    // A store opened after that works as new.
    ko4drPIInit(&err);
    fill_store_with_tables();
    EXPECT_NE(ko4drPIFindGroupByName("lib", "library", &err).v2, nullptr);
    ko4drPIQuit(&err);
}

TEST(Session, ModesArePlainFlagsThatSurviveQuit)
{
    ko4drErrorT err = KO4DR_SYNTAX_ERROR;
    ko4drPIInit(&err);
    EXPECT_EQ(ko4drPIGetDebugMode(&err), 0);
    ko4drPISetDebugMode(&err);
    ko4drPISetDebugMode(&err);
    EXPECT_EQ(ko4drPIGetDebugMode(&err), 1);
    ko4drPIUnSetDebugMode(&err); // one unset undoes any number of sets
    EXPECT_EQ(ko4drPIGetDebugMode(&err), 0);

    // Set while the store is open and read after quit, which also shows that the mode calls work
    // on a closed store.
    ko4drPISetNocheckMode(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    ko4drPIQuit(&err);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 1);
    // Nocheck mode outlives the store, so it is switched off here rather than left on for tests
    // that run later in the same process.
    ko4drPIUnSetNocheckMode(&err);
    EXPECT_EQ(ko4drPIGetNocheckMode(&err), 0);
    EXPECT_EQ(ko4drPIGetTraceMode(&err), 0);
}

TEST(Session, NullHandleAndNullErrorPointers)
{
    ko4drErrorT err = KO4DR_SYNTAX_ERROR;
    ko4drObjectIdT n = ko4drPIGetNullId(&err);
    EXPECT_EQ(err, KO4DR_NO_ERROR);
    EXPECT_EQ(n.v1, nullptr);
    EXPECT_EQ(n.v2, nullptr);
    // A caller that passes no error variable must not crash the library.
    ko4drPIInit(nullptr);
    ko4drPISetDebugMode(nullptr);
    ko4drPIUnSetDebugMode(nullptr);
    EXPECT_STREQ(ko4drPIGetErrorText(KO4DR_NO_ERROR, nullptr), "No error Occurred!");
    ko4drPIQuit(nullptr);
}

TEST(Session, NullHandlerDropsReports)
{
    ko4drErrorT err;
    ko4drPIInit(&err);
    // This has to follow init, which would otherwise put the default handler back.
    ko4drPISetMessageHandler(nullptr, &err);
    EXPECT_EQ(ko4drPIGetMessageHandler(&err), nullptr);
    testing::internal::CaptureStdout();
    // Reports that the default handler would print: a refused call in debug
    // mode, a check's notes and the warnings of an iterator never quit.
    ko4drPISetDebugMode(&err);
    ko4drGroupAddName(ko4drPIGetNullId(&err), "x", &err);
    EXPECT_EQ(err, KO4DR_INVALID_OBJECTTYPE);
    ko4drPIUnSetDebugMode(&err);
    ko4drGroupIdT lib = ko4drPICreateGroup("l", "library", &err);
    ko4drCheckDravikLibrary(lib, &err);
    // Left open over the quit below, since an unbalanced iterator is what makes quit warn.
    ko4drNamesIdT leaked = ko4drGroupGetNames(lib, &err);
    ko4drPIQuit(&err); // no call through null
    // Fetching the output also ends the first capture, which must happen before the second one
    // starts.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err, KO4DR_NO_ERROR);

    // The same with the default handler prints them all.
    ko4drPIInit(&err);
    testing::internal::CaptureStdout();
    ko4drPISetDebugMode(&err);
    // The same refused call as above, now with a handler to receive it; debug mode is on just for
    // this call.
    ko4drGroupAddName(ko4drPIGetNullId(&err), "x", &err);
    ko4drPIUnSetDebugMode(&err);
    ko4drNamesIdT leaked_again = ko4drGroupGetNames(ko4drPICreateGroup("l", "library", &err), &err);
    ko4drPIQuit(&err);
    std::string printed = testing::internal::GetCapturedStdout();
    ko4drIterQuit(leaked, &err); /* iterators outlive the store: the counts balance again */
    ko4drIterQuit(leaked_again, &err);
    // The output is searched for single lines and not compared whole, since the iterator warning
    // carries a count that depends on earlier sessions.
    EXPECT_NE(printed.find("ERROR: ko4drGroupAddName: (Invalid Object Type)\n"), std::string::npos)
        << printed;
    // (the counters are never reset: the first session's leak is counted too)
    EXPECT_NE(printed.find("WARNING: ko4drPIQuit: GetNames called "), std::string::npos) << printed;
}

} // namespace
