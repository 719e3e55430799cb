// The sheet session and state: snapshots made, copied by the blocks they hold, restored after a
// cancel; per-window data; the state's bounded texts; what the accessors answer for windows and
// states they do not have.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "plat/facts.h"
#include "plat/heaps.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "sheet_fixture.h"
#include "ui/base/keyed_list.h"
#include "win/gdi_dc.h"

namespace {

class SheetStateTest : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        page_ = CreateSessionWindow(session_);
        ASSERT_NE(page_, nullptr);
        plat::WindowSetup setup;
        setup.extraBytes = DLGWINDOWEXTRA;
        bare_ = plat::CreateTestWindow(setup);  // a dialog window without a session
        ASSERT_NE(bare_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(page_);
        DestroyWindow(bare_);
        SheetTest::TearDown();
    }
    void SetPaper(SettingsSnapshot* snapshot, SHORT paper) {
        ASSERT_EQ(Ddm_SetValue(setting::kPaperSize, snapshot->settings, snapshot->printerData,
                               kDdmInt16, sizeof paper, &paper),
                  kDdmOk);
    }
    HWND page_ = nullptr;
    HWND bare_ = nullptr;
};

TEST_F(SheetStateTest, CancelRestoresTheAppliedSettingsOnceThereAreAnyElseThoseAtOpen) {
    const LONG atOpen = Of(opened_, setting::kPaperSize);
    ASSERT_NE(atOpen, 11);
    ASSERT_FALSE(Sht_IsSnapshotReady(&session_->applied));

    // Cancel without an apply: the settings the sheet opened with.
    SetPaper(&session_->current, 8);
    ASSERT_EQ(Sht_RestoreSnapshot(session_, 0), 1);
    EXPECT_EQ(Current(setting::kPaperSize), atOpen);

    // Apply (sheet left open), change again, cancel: what was applied.
    SetPaper(&session_->current, 11);
    ASSERT_EQ(Sht_KeepAppliedSnapshot(session_), 1);
    SetPaper(&session_->current, 8);
    ASSERT_EQ(Sht_RestoreSnapshot(session_, 0), 1);
    EXPECT_EQ(Current(setting::kPaperSize), 11);
    // Forced, the saved settings win over the applied ones.
    ASSERT_EQ(Sht_RestoreSnapshot(session_, 1), 1);
    EXPECT_EQ(Current(setting::kPaperSize), atOpen);
}

TEST_F(SheetStateTest, SheetDataOfTheLargestSizeSurvivesEveryCopy) {
    SettingsSnapshot big;
    ASSERT_EQ(Sht_InitSnapshot(&big), 1);
    ASSERT_EQ(Sht_CopySnapshot(&big, &opened_), 1);
    GlobalFree(big.sheetData);
    big.sheetDataLength = kMaxSheetDataBytes;
    big.sheetData = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kMaxSheetDataBytes));
    for (DWORD i = 0; i < kMaxSheetDataBytes; ++i)
        big.sheetData[i] = static_cast<BYTE>(i * 7);
    SheetSession* session = Sht_CreateSession(nullptr, &state_, &big, &big);
    ASSERT_NE(session, nullptr);
    for (const SettingsSnapshot* s : {&session->current, &session->saved, &session->applied}) {
        ASSERT_EQ(s->sheetDataLength, kMaxSheetDataBytes);
        EXPECT_EQ(std::memcmp(s->sheetData, big.sheetData, kMaxSheetDataBytes), 0);
    }
    ASSERT_EQ(Sht_KeepAppliedSnapshot(session), 1);
    ASSERT_EQ(Sht_RestoreSnapshot(session, 0), 1);
    EXPECT_EQ(std::memcmp(session->current.sheetData, big.sheetData, kMaxSheetDataBytes), 0);
    // A source without sheet data leaves the target without any.
    ASSERT_EQ(Sht_CopySnapshot(&session->current, &opened_), 1);
    Sht_FreeSnapshot(&big);
    ASSERT_EQ(Sht_CopySnapshot(&session->applied, &session->saved), 1);
    EXPECT_EQ(session->saved.sheetDataLength, kMaxSheetDataBytes);
    EXPECT_EQ(Sht_DestroySession(&session), 1);
    EXPECT_EQ(session, nullptr);
}

TEST_F(SheetStateTest, SnapshotsAreCopiedWithinTheBlocksTheyHold) {
    // A printer record and a container shorter than the core's sizes: the copy stops at their
    // ends instead of running past them (the sanitizer would see it).
    SettingsSnapshot shortTarget;
    shortTarget.settings = static_cast<BYTE*>(GlobalAlloc(GPTR, 64));
    shortTarget.printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, 100));
    ASSERT_EQ(Sht_CopySnapshot(&shortTarget, &opened_), 1);
    EXPECT_EQ(std::memcmp(shortTarget.settings, opened_.settings, 64), 0);
    EXPECT_EQ(std::memcmp(shortTarget.printerData, opened_.printerData, 100), 0);
    SettingsSnapshot target;
    ASSERT_EQ(Sht_InitSnapshot(&target), 1);
    ASSERT_EQ(Sht_CopySnapshot(&target, &shortTarget), 1);
    // A sheet data length that claims more than its block holds is cut to the block.
    shortTarget.sheetData = static_cast<BYTE*>(GlobalAlloc(GPTR, 8));
    shortTarget.sheetDataLength = 4000;
    ASSERT_EQ(Sht_CopySnapshot(&target, &shortTarget), 1);
    EXPECT_EQ(target.sheetDataLength, 8u);
    Sht_FreeSnapshot(&target);
    Sht_FreeSnapshot(&shortTarget);

    // Snapshots that are not ready are neither copied nor made into sessions.
    SettingsSnapshot empty;
    EXPECT_EQ(Sht_CopySnapshot(&empty, &opened_), 0);
    EXPECT_EQ(Sht_CreateSession(nullptr, &state_, &empty, nullptr), nullptr);
    EXPECT_EQ(Sht_CreateSession(nullptr, nullptr, &opened_, nullptr), nullptr);
}

// Memory running out at each allocation in turn: the session, the snapshot and the registry
// answer null or 0 and leave nothing behind (the leak checker of the sanitizer build sees it).
TEST_F(SheetStateTest, AFailedAllocationLeavesNothingBehind) {
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
        plat::FailGlobalAllocationAfter(allowed);
        SheetSession* session = Sht_CreateSession(nullptr, &state_, &opened_, &opened_);
        plat::FailGlobalAllocationAfter(-1);
        if (session) {
            EXPECT_TRUE(Sht_IsSnapshotReady(&session->applied));
            Sht_DestroySession(&session);
            break;
        }
        ++failures;
        ASSERT_LT(allowed, 100);
    }
    EXPECT_GT(failures, 8);  // three snapshots, five lists, the pair and the session

    for (int allowed = 0; allowed < 2; ++allowed) {
        SettingsSnapshot snapshot;
        plat::FailGlobalAllocationAfter(allowed);
        EXPECT_EQ(Sht_InitSnapshot(&snapshot), 0);
        plat::FailGlobalAllocationAfter(-1);
        EXPECT_EQ(snapshot.settings, nullptr);
        EXPECT_EQ(snapshot.printerData, nullptr);
    }
    for (int allowed = 0;; ++allowed) {
        plat::FailGlobalAllocationAfter(allowed);
        DialogRegistry* registry = Sht_CreateRegistry(fixture::kEntries, 5);
        plat::FailGlobalAllocationAfter(-1);
        if (registry) {
            Sht_DestroyRegistry(registry);
            break;
        }
        ASSERT_LT(allowed, 100);
    }
}

TEST_F(SheetStateTest, ASessionLeavesAListThatStillHoldsEntriesToItsOwner) {
    SheetSession* session = Sht_CreateSession(nullptr, &state_, &opened_, nullptr);
    ASSERT_NE(session, nullptr);
    int owned = 7;
    KeyedList* states = session->bindings->controlValueStates;
    ASSERT_EQ(Lst_Add(states, 3001, 0, &owned), 1);
    EXPECT_EQ(Sht_DestroySession(&session), 1);
    EXPECT_EQ(session, nullptr);
    // The list is intact: its owner still drops its entry and frees it.
    EXPECT_EQ(Lst_GetCount(states), 1);
    EXPECT_EQ(Lst_Find(states, 3001, 0), &owned);
    Lst_Destroy(&states);

    SheetSession* none = nullptr;
    EXPECT_EQ(Sht_DestroySession(&none), 1);
    EXPECT_EQ(Sht_DestroySession(nullptr), 0);
}

TEST_F(SheetStateTest, PerWindowDataIsKeyedByControlAndWindow) {
    int a = 1, b = 2;
    EXPECT_EQ(Sht_AddWindowData(0, page_, 3001, page_, &a), 0);
    EXPECT_EQ(Sht_AddWindowData(0, page_, 3001, page_, &b), 2);  // already there, kept
    EXPECT_EQ(Sht_AddWindowData(1, page_, 3001, page_, &b), 0);  // another list
    EXPECT_EQ(Sht_AddWindowData(0, page_, 3001, page_, nullptr), -1);
    EXPECT_EQ(Sht_AddWindowData(3, page_, 3001, page_, &a), -1);
    EXPECT_EQ(Sht_AddWindowData(0, bare_, 3001, bare_, &a), -1);
    EXPECT_EQ(Sht_FindWindowData(0, page_, 3001, page_), &a);
    EXPECT_EQ(Sht_FindWindowData(1, page_, 3001, page_), &b);
    EXPECT_EQ(Sht_FindWindowData(0, page_, 3001, bare_), nullptr);
    EXPECT_EQ(Sht_RemoveWindowData(0, page_, 3001, page_), 1);
    EXPECT_EQ(Sht_RemoveWindowData(0, page_, 3001, page_), 0);
    EXPECT_EQ(Sht_RemoveWindowData(1, page_, 3001, page_), 1);
    EXPECT_EQ(Sht_SelectWindowList(2, page_), session_->windowLists[2]);
    EXPECT_EQ(Sht_SelectWindowList(-1, page_), nullptr);
    EXPECT_EQ(Sht_SelectWindowList(0, bare_), nullptr);
}

TEST_F(SheetStateTest, AccessorsAnswerTheirEmptyValuesForWhatTheyAreNotGiven) {
    HWND foreign = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7777));
    for (HWND window : {static_cast<HWND>(nullptr), bare_, foreign}) {
        BYTE* settings = reinterpret_cast<BYTE*>(1);
        BYTE* printerData = reinterpret_cast<BYTE*>(1);
        EXPECT_EQ(Sht_GetWindowSession(window), nullptr);
        EXPECT_EQ(Sht_GetWindowState(window), nullptr);
        EXPECT_EQ(Sht_GetWindowModel(window), nullptr);
        EXPECT_EQ(Sht_GetWindowHelpPath(window), nullptr);
        EXPECT_EQ(Sht_GetWindowSavedSettings(window, &settings, &printerData), 0);
        EXPECT_EQ(Sht_GetWindowFavorites(window), nullptr);
        EXPECT_EQ(Sht_GetDialogItems(window, fixture::kPaperPage), nullptr);
        EXPECT_EQ(Sht_GetDialogItemCount(window, fixture::kPaperPage), -1);
    }
    EXPECT_EQ(Sht_GetActivePage(nullptr), -1);
    EXPECT_EQ(Sht_GetPendingTitle(nullptr), 0);
    EXPECT_EQ(Sht_GetTooltipWindow(nullptr, 1), nullptr);
    EXPECT_EQ(Sht_SetFavoritesSession(&state_, nullptr), 0);
    EXPECT_EQ(Lst_GetCount(nullptr), -1);
    int done = 5;
    EXPECT_EQ(Sht_GetCommitDone(nullptr, &done), 0);
    EXPECT_EQ(done, 5);

    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    ASSERT_EQ(Sht_GetWindowSavedSettings(page_, &settings, &printerData), 1);
    EXPECT_EQ(settings, session_->saved.settings);
    EXPECT_EQ(Sht_GetWindowModel(page_), state_.model);
}

TEST_F(SheetStateTest, TooltipTextIsKeptOnlyWhenItsAnsiFormFits) {
    const std::u16string fits(127, u'x');
    const std::u16string tooLong(128, u'y');
    ASSERT_EQ(Sht_SetTooltipText(&state_, fits.c_str()), 1);
    WCHAR* text = nullptr;
    ASSERT_EQ(Sht_GetTooltipText(&state_, &text), state_.tooltipText);
    EXPECT_EQ(std::u16string(text), fits);
    // Refused, the previous text stays.
    EXPECT_EQ(Sht_SetTooltipText(&state_, tooLong.c_str()), 0);
    EXPECT_EQ(std::u16string(text), fits);
    // In a double-byte code page 64 Japanese characters take 128 bytes: refused too.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    EXPECT_EQ(Sht_SetTooltipText(&state_, std::u16string(64, u'\u3042').c_str()), 0);
    EXPECT_EQ(Sht_SetTooltipText(&state_, std::u16string(63, u'\u3042').c_str()), 1);
    EXPECT_EQ(state_.tooltipText[63], 0);
}

TEST_F(SheetStateTest, TheHelpPathIsCutToItsFieldAndTheSessionsHostTheirWindows) {
    struct Case {
        size_t length;
        size_t kept;
    };
    for (const Case c : {Case{40, 40}, Case{259, 259}, Case{260, 259}, Case{400, 259}}) {
        plat::PrinterSetup setup;
        setup.name = u"Help" + std::u16string(1, static_cast<char16_t>(u'A' + c.length % 26));
        setup.dataFile = u"P5000X1.DDD";
        setup.helpFile = u"C:\\" + std::u16string(c.length - 3, u'h');
        plat::DeletePrinterByName(setup.name);
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(setup.name.data(), &printer, nullptr));
        SheetState state;
        state.printer = printer;
        std::memset(state.helpPath, 0x41, sizeof state.helpPath);
        EXPECT_EQ(Sht_LoadHelpFilePath(&state), 1);
        EXPECT_EQ(std::u16string(state.helpPath), setup.helpFile.substr(0, c.kept)) << c.length;
        ClosePrinter(printer);
    }
    // A driver without a help file leaves the path as it was.
    SheetState none;
    none.printer = printer_;
    EXPECT_EQ(Sht_LoadHelpFilePath(&none), 0);
    EXPECT_EQ(none.helpPath[0], 0);
}

TEST_F(SheetStateTest, ThePortNameIsLoadedOnceAndJudgedByWhatIsStored) {
    // The first load answers 0 however it went; the stored name tells whether it worked.
    EXPECT_EQ(Sht_LoadPortName(&state_), 0);
    ASSERT_NE(state_.portName, nullptr);
    EXPECT_EQ(std::u16string(state_.portName), u"LPT1:");
    WCHAR* kept = state_.portName;
    EXPECT_EQ(Sht_LoadPortName(&state_), 1);
    EXPECT_EQ(state_.portName, kept);
    EXPECT_EQ(Sht_FreePortName(&state_), 1);
    EXPECT_EQ(Sht_FreePortName(&state_), 0);
    // A printer that cannot be read stores nothing, and answers the same 0.
    SheetState unread;
    EXPECT_EQ(Sht_LoadPortName(&unread), 0);
    EXPECT_EQ(unread.portName, nullptr);
}

TEST_F(SheetStateTest, SavedBackgroundsAreFoundByTheirControlAndFreedWhole) {
    HWND a =
        CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, page_,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(1282)), nullptr, nullptr);
    HWND b =
        CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, page_,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(1283)), nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    for (HWND control : {a, b, a}) {
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
        ASSERT_EQ(Pic_AddSavedBackground(control, memory, bitmap, 1, 0), 1);
    }
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(Pic_AddSavedBackground(bare_, nullptr, nullptr, 0, 0), 0);
    ASSERT_NE(Pic_FindSavedBackground(b), nullptr);
    EXPECT_EQ(Pic_FindSavedBackground(a), state_.savedBackgrounds);  // the first with the id
    EXPECT_EQ(Pic_RemoveSavedBackground(&state_, 1282), 1);
    EXPECT_EQ(Pic_RemoveSavedBackground(&state_, 1284), 0);
    EXPECT_EQ(Pic_FindSavedBackground(b), state_.savedBackgrounds);
    ASSERT_NE(Pic_FindSavedBackground(a), nullptr);  // the second of id 1282
    EXPECT_EQ(Pic_FreeBackgroundList(state_.savedBackgrounds), 1);
    state_.savedBackgrounds = nullptr;
}

TEST_F(SheetStateTest, PageTitlesAreFreedUpToTheirNullEntry) {
    ASSERT_EQ(Sht_AllocPageTitles(&state_, 4 * sizeof(WCHAR*)), 1);
    for (int n = 0; n < 2; ++n)
        state_.pageTitles[n] = static_cast<WCHAR*>(GlobalAlloc(GPTR, 16));
    EXPECT_EQ(Sht_FreePageTitles(&state_), 1);
    EXPECT_EQ(state_.pageTitles, nullptr);
    EXPECT_EQ(Sht_FreePageTitles(&state_), 0);
}

}  // namespace
