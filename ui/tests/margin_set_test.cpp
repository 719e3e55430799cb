// The margin set of every paper read and written apart from the margin dialog, as a favourite
// restores its margins: what is written into the user's own store or the printer's array is what
// the next read gives, setting 463 tells where it went, and a replacing write leaves no paper of
// the old array behind.
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

#include "core/settings/settings_access.h"
#include "setting_ids.h"
#include "sheet_fixture.h"
#include "ui/pages/margin_dialog.h"

namespace {

// The sample model's paper records: six papers, the user-defined size and Custom Paper 1.
constexpr size_t kPaperRecords = 8;

class MarginSetStore : public SheetTest {
  protected:
    // The current set with every paper's four margins replaced by `margins`.
    MarginSet Filled(std::vector<std::int32_t> margins) {
        MarginSet set{};
        EXPECT_EQ(Pg_MarginReadCurrentSet(printer_, state_.model, opened_.settings,
                                          opened_.printerData, &set),
                  1);
        for (int n = 0; n < set.count; ++n)
            std::copy(margins.begin(), margins.end(), set.entries[n].margins);
        return set;
    }
    std::vector<std::vector<std::int32_t>> Read() {
        MarginSet set{};
        std::vector<std::vector<std::int32_t>> all;
        if (Pg_MarginReadCurrentSet(printer_, state_.model, opened_.settings, opened_.printerData,
                                    &set) != 1)
            return all;
        for (int n = 0; n < set.count; ++n)
            all.emplace_back(set.entries[n].margins, set.entries[n].margins + 4);
        Pg_MarginFreeSet(&set);
        return all;
    }
    LONG Where() {
        LONG value = -1;
        Ddm_GetInt(setting::kMarginOrientation, opened_.settings, opened_.printerData, &value);
        return value;
    }
};

TEST_F(MarginSetStore, WhatIsWrittenIsReadBackFromTheStore463Names) {
    // Nothing stored yet: 4.6 mm on every side of each of the model's papers.
    EXPECT_EQ(Read(), std::vector<std::vector<std::int32_t>>(kPaperRecords, {46, 46, 46, 46}));
    struct Case {
        int perUser;
        int replace;
        std::vector<std::int32_t> margins;
    };
    const Case cases[] = {
        {1, 0, {100, 110, 120, 130}},
        {0, 0, {50, 60, 70, 80}},
        {0, 1, {90, 91, 92, 93}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perUser * 10 + c.replace);
        MarginSet set = Filled(c.margins);
        ASSERT_EQ(set.count, static_cast<int>(kPaperRecords));
        EXPECT_EQ(Pg_MarginWriteCurrentSet(printer_, printer_, state_.model, opened_.settings,
                                           opened_.printerData, &set, c.perUser, c.replace),
                  1);
        Pg_MarginFreeSet(&set);
        EXPECT_EQ(Where(), c.perUser);
        EXPECT_EQ(Read(), std::vector<std::vector<std::int32_t>>(kPaperRecords, c.margins));
    }
}

TEST_F(MarginSetStore, TheArrayIsNotWrittenWithoutAnAdministratorsHandle) {
    MarginSet set = Filled({100, 110, 120, 130});
    EXPECT_EQ(Pg_MarginWriteCurrentSet(printer_, nullptr, state_.model, opened_.settings,
                                       opened_.printerData, &set, 0, 1),
              0);
    Pg_MarginFreeSet(&set);
    EXPECT_EQ(Read(), std::vector<std::vector<std::int32_t>>(kPaperRecords, {46, 46, 46, 46}));
}

}  // namespace
