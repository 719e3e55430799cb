// Both forms of the job-control identifier.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "inner_fixture.h"
#include "lm_job_id.h"
#include "plat/clock.h"
#include "plat/facts.h"
#include "plat/machine.h"
#include "plat/script.h"

using JobIdTest = LangmonInnerTest;

TEST_F(JobIdTest, ComputerNameFormCarriesNameBytesCheckAndTicks) {
    plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0}, 0x1A2B3C);
    struct Case {
        const char16_t* name;
        DWORD error;
        const char* expected;
    };
    // Each made a millisecond after the one before.
    const Case cases[] = {
        // CRC-16/ARC: "VQHOST" 0x82EA, "AB" 0x61B0, eight asterisks 0xC6A0.
        {u"VQHOST", 0, "035651484F5382EA001A2B3C"},
        {u"AB", 0, "03414200000061B0001A2B3D"},
        {u"", 0, "030000000000C6A0001A2B3E"},
        {u"VQHOST", ERROR_ACCESS_DENIED, "030000000000C6A0001A2B3F"},
    };
    for (const Case& c : cases) {
        plat::SetComputerName(c.name);
        plat::SetComputerNameError(c.error);
        char id[25];
        memset(id, 'x', sizeof id);
        lm::Lm_MakeHostJobControlId(id);
        EXPECT_STREQ(id, c.expected) << plat::ToUtf8(c.name);
        plat::AdvanceClock(1);
    }
}

// Jobs started within one millisecond: each identifier is new, in the same form, and the tick
// field follows the clock again once it has moved past the ones given out.
TEST_F(JobIdTest, JobsStartedInOneMillisecondGetIdentifiersOfTheirOwn) {
    plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0}, 0x40000000);
    plat::SetClockAutoAdvance(false);
    plat::SetComputerName(u"VQHOST");
    std::set<std::string> made;
    for (int n = 0; n < 5; ++n) {
        char id[25];
        lm::Lm_MakeHostJobControlId(id);
        ASSERT_EQ(strlen(id), 24u);
        EXPECT_EQ(std::string(id, 16), "035651484F5382EA");
        EXPECT_EQ(strspn(id, "0123456789ABCDEF"), 24u) << id;
        EXPECT_TRUE(made.insert(id).second) << id;
    }
    plat::AdvanceClock(1000);
    char id[25];
    lm::Lm_MakeHostJobControlId(id);
    EXPECT_STREQ(id, "035651484F5382EA400003E8");
}

TEST_F(JobIdTest, GuidFormIsAlways32DigitsAndFailsWithoutAGuid) {
    plat::ScriptGuids(
        {{0x01020304, 0x0506, 0x0708, {0, 1, 2, 3, 4, 5, 6, 7}},
         {0xA1B2C3D4, 0xE5F6, 0x1728, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xFF}}});
    char id[33];
    ASSERT_TRUE(lm::Lm_MakeGuidJobControlId(id));
    EXPECT_STREQ(id, "01020304050607080001020304050607");
    ASSERT_TRUE(lm::Lm_MakeGuidJobControlId(id));
    EXPECT_STREQ(id, "A1B2C3D4E5F6172810203040506070FF");
    plat::FailNextCoCreateGuid(E_OUTOFMEMORY);
    EXPECT_FALSE(lm::Lm_MakeGuidJobControlId(id));
    EXPECT_STREQ(id, "");
}
