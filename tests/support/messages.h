// Test support: a message handler that records every report, and a fixture
// that opens a fresh store for each test.
#ifndef DRAVIK_TEST_MESSAGES_H
#define DRAVIK_TEST_MESSAGES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ko4dr_dravik.h"

namespace dravik_test {

struct Message {
    ko4drSeverityT severity;
    ko4drErrorT code;
    std::string text;
};

inline std::vector<Message> &messages()
{
    static std::vector<Message> all;
    return all;
}

inline void record_message(ko4drSeverityT severity, ko4drErrorT code, ko4drStringT text,
                           ko4drErrorT *err)
{
    messages().push_back({severity, code, text ? text : "(null)"});
    *err = KO4DR_NO_ERROR;
}

/* Opens the store, installs the recording handler, and restores the modes
 * and closes the store afterwards. */
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ko4drPIInit(&err);
        ASSERT_EQ(err, KO4DR_NO_ERROR);
        ko4drPISetMessageHandler(record_message, &err);
        messages().clear();
    }
    void TearDown() override
    {
        ko4drPIUnSetDebugMode(&err);
        ko4drPIUnSetNocheckMode(&err);
        ko4drPISetMessageHandler(record_message, &err);
        ko4drPIQuit(&err);
        messages().clear();
    }
    ko4drErrorT err = KO4DR_NO_ERROR;
};

} // namespace dravik_test

#endif
