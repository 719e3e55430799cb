// The ChangeList: its lists move from their room in the record to global blocks that grow by
// five, copies own their blocks, and outcomes rank by weight.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "core/rules/change_list.h"

using namespace rules;

namespace {

// Copies the entries out so that lists compare by value and in order. A list is a bare pointer
// with a count, and its pointer changes once it leaves the room.
std::vector<WORD> Entries(const WORD* entries, WORD count) {
    return std::vector<WORD>(entries, entries + count);
}

// A failed allocation is recorded with EXPECT_TRUE because the ASSERT macros return without a
// value and cannot be used in a function that returns the list.
ChangeListPtr NewList() {
    ChangeListPtr l(Rule_AllocChangeList());
    EXPECT_TRUE(l);
    return l;
}

}  // namespace

TEST(ChangeList, ListsLeaveTheirRoomForBlocksThatGrowByFive) {
    ChangeListPtr list = NewList();
    // Twenty ids fill the room exactly: the pointer still equals reevaluateRoom after the loop, so
    // the move falls on the 21st id.
    for (WORD id = 1; id <= 20; ++id)
        ASSERT_EQ(
            Rule_AddIdToList(id, kReevaluationRoom, &list->reevaluate, &list->reevaluateCount),
            kOk);
    EXPECT_EQ(list->reevaluate, list->reevaluateRoom);
    // Already present: nothing moves.
    ASSERT_EQ(Rule_AddIdToList(7, kReevaluationRoom, &list->reevaluate, &list->reevaluateCount),
              kOk);
    // The room was already full, so the duplicate has to be found before the list grows; otherwise
    // id 7 would have moved it to a block.
    EXPECT_EQ(list->reevaluateCount, 20);

    ASSERT_EQ(Rule_AddIdToList(21, kReevaluationRoom, &list->reevaluate, &list->reevaluateCount),
              kOk);
    ASSERT_NE(list->reevaluate, list->reevaluateRoom);
    // The first block holds the 20 old entries and five more: 25 WORDs, 50 bytes.
    EXPECT_EQ(GlobalSize(list->reevaluate), 25 * sizeof(WORD));
    // Ids 22 to 25 use up that block; 26 is the one that forces the next step, to 30 WORDs.
    for (WORD id = 22; id <= 26; ++id)
        ASSERT_EQ(
            Rule_AddIdToList(id, kReevaluationRoom, &list->reevaluate, &list->reevaluateCount),
            kOk);
    EXPECT_EQ(GlobalSize(list->reevaluate), 30 * sizeof(WORD));
    std::vector<WORD> want;
    for (WORD id = 1; id <= 26; ++id)
        want.push_back(id);
    EXPECT_EQ(Entries(list->reevaluate, list->reevaluateCount), want);

    // Reset has to point the list back at the room as well as clear the count, or later additions
    // would go to the old block.
    ASSERT_EQ(Rule_ResetChangeList(list.get()), kOk);
    EXPECT_EQ(list->reevaluate, list->reevaluateRoom);
    EXPECT_EQ(list->reevaluateCount, 0);
}

TEST(ChangeList, ACopyOwnsBlocksOfItsOwnWithEveryEntry) {
    ChangeListPtr source = NewList();
    source->outcome = kOutcomeWarnRefused;
    source->conflictBits = kConflictPaper | kConflictSourceTray;
    // 100 to 122 are 23 ids, three more than the room takes, so this list is copied from a block
    // while both fired-rule lists are still in their rooms.
    for (WORD id = 100; id < 123; ++id)
        ASSERT_EQ(
            Rule_AddIdToList(id, kReevaluationRoom, &source->reevaluate, &source->reevaluateCount),
            kOk);
    for (WORD n = 1; n <= 3; ++n)
        ASSERT_EQ(Rule_AddFiredRule(kKind7List, source.get(), n), kOk);
    ASSERT_EQ(Rule_AddFiredRule(kKind8List, source.get(), 9), kOk);

    ChangeListPtr copy = NewList();
    ASSERT_EQ(Rule_CopyChangeList(copy.get(), source.get()), kOk);
    EXPECT_EQ(copy->outcome, kOutcomeWarnRefused);
    EXPECT_EQ(copy->conflictBits, kConflictPaper | kConflictSourceTray);
    EXPECT_EQ(Entries(copy->kind7, copy->kind7Count), (std::vector<WORD>{1, 2, 3}));
    // A plain copy of the record would leave this pointer aimed at the source's room; it has to be
    // the copy's own.
    EXPECT_EQ(copy->kind7, copy->kind7Room);
    EXPECT_EQ(Entries(copy->kind8, copy->kind8Count), (std::vector<WORD>{9}));
    EXPECT_EQ(copy->reevaluateCount, 23);
    EXPECT_NE(copy->reevaluate, source->reevaluate);
    // 23 entries need one step beyond the room, so the copy's block has 25 WORDs like the
    // source's.
    EXPECT_EQ(GlobalSize(copy->reevaluate), 25 * sizeof(WORD));
    EXPECT_EQ(Entries(copy->reevaluate, copy->reevaluateCount),
              Entries(source->reevaluate, source->reevaluateCount));
    // Either can go first; each frees only its own block.
    source.reset();
    // Index 22 is the last entry, 100 + 22. If the block were shared, this would read memory
    // released with the source.
    EXPECT_EQ(copy->reevaluate[22], 122);
}

TEST(ChangeList, MissingListsAreRefused) {
    WORD count = 0;
    EXPECT_EQ(Rule_AddIdToList(1, kFiredRoom, nullptr, &count), kFailed);
    WORD room[kFiredRoom];
    WORD* entries = room;
    EXPECT_EQ(Rule_AddIdToList(1, kFiredRoom, &entries, nullptr), kFailed);
    EXPECT_EQ(Rule_AddIdsToList(kFiredRoom, nullptr, &count, room, 1), kFailed);
    // With zero ids to add, the null id array does not matter and the call succeeds.
    EXPECT_EQ(Rule_AddIdsToList(kFiredRoom, &entries, &count, nullptr, 0), kOk);
    // Freeing null is allowed, so a fixture can release a list that it never allocated.
    EXPECT_EQ(Rule_FreeChangeList(nullptr), 0);
    EXPECT_EQ(Rule_CopyChangeList(nullptr, nullptr), kFailed);
    ChangeListPtr list = NewList();
    // 2 is neither kKind7List nor kKind8List, so no list is chosen.
    EXPECT_EQ(Rule_AddFiredRule(2, list.get(), 1), kFailed);
}

TEST(ChangeList, OutcomesRankByWeight) {
    // Strongest first, as the prompts treat them.
    const WORD ranked[] = {6, 1, 7, 8, 15, 14, 12, 10, 13, 11, 2, 5, 3, 9, 4};
    // Each pair is tried in both orders, so the result depends on weight and not on which outcome
    // came first.
    for (size_t stronger = 0; stronger < std::size(ranked); ++stronger) {
        for (size_t weaker = stronger + 1; weaker < std::size(ranked); ++weaker) {
            WORD current = ranked[weaker];
            Rule_KeepStrongerOutcome(&current, ranked[stronger]);
            EXPECT_EQ(current, ranked[stronger]) << ranked[weaker] << " then " << ranked[stronger];
            current = ranked[stronger];
            Rule_KeepStrongerOutcome(&current, ranked[weaker]);
            EXPECT_EQ(current, ranked[stronger]) << ranked[stronger] << " then " << ranked[weaker];
        }
        // Every code replaces none, and equal weights keep the current code.
        WORD current = kOutcomeNone;
        Rule_KeepStrongerOutcome(&current, ranked[stronger]);
        EXPECT_EQ(current, ranked[stronger]);
    }
    struct Case {
        WORD current, candidate, kept;
    };
    // 16 and 200 lie outside the ranked codes: they do not replace none, and even 4, the weakest
    // ranked code, replaces 16.
    for (const Case& c : {Case{3, 7, 7}, Case{9, 4, 9}, Case{3, 0, 3}, Case{0, 0, 0},
                          Case{0, 16, 0}, Case{16, 4, 4}, Case{200, 3, 3}}) {
        WORD current = c.current;
        Rule_KeepStrongerOutcome(&current, c.candidate);
        EXPECT_EQ(current, c.kept) << c.current << " then " << c.candidate;
    }
}

TEST(ChangeList, BuiltinRulesNameTheirDependents) {
    struct Case {
        WORD ddmid;
        std::vector<WORD> added;
    };
    // Dependents are not followed further: the account mode names the job owner prompt, which
    // names nothing itself. An id without dependents still returns kOk and leaves the list empty.
    const Case cases[] = {
        {setting::kStampFirstPageOnly, {setting::kLayoutGrid, setting::kStampName}},
        {kStampCountCheck, {setting::kLayoutGrid, setting::kStampName}},
        {kStampStyleCheck, {setting::kLayoutGrid, setting::kStampName}},
        {kStampExistsCheck, {setting::kLayoutGrid, setting::kStampName}},
        {setting::kAccountMode, {setting::kJobOwnerPrompt}},
        {setting::kJobOwnerPrompt, {}},
        {0x9004, {}},
        {8, {}},
    };
    for (const Case& c : cases) {
        ChangeListPtr list = NewList();
        ASSERT_EQ(Rule_AddReevaluationIds(list.get(), c.ddmid), kOk);
        EXPECT_EQ(Entries(list->reevaluate, list->reevaluateCount), c.added) << c.ddmid;
    }
}
