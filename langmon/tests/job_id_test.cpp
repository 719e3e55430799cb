// Both forms of the job-control identifier.
#include <gtest/gtest.h>

#include <cstring>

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
    const Case cases[] = {
        // CRC-16/ARC: "VQHOST" 0x82EA, "AB" 0x61B0, eight asterisks 0xC6A0.
        {u"VQHOST", 0, "035651484F5382EA001A2B3C"},
        {u"AB", 0, "03414200000061B0001A2B3C"},
        {u"", 0, "030000000000C6A0001A2B3C"},
        {u"VQHOST", ERROR_ACCESS_DENIED, "030000000000C6A0001A2B3C"},
    };
    for (const Case& c : cases) {
        plat::SetComputerName(c.name);
        plat::SetComputerNameError(c.error);
        char id[25];
        memset(id, 'x', sizeof id);
        lm::Lm_MakeHostJobControlId(id);
        EXPECT_STREQ(id, c.expected) << plat::ToUtf8(c.name);
    }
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
