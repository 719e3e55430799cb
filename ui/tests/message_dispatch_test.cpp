// The dispatch's contract: which slot and handler a message finds per dialog kind, the walk
// over a dialog's items, the routing of control messages, and the answers to messages and
// windows the dispatch has nothing for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "core/model/model_data.h"
#include "core/tests/model_test_support.h"
#include "modelgen/model_writer.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "win/commctrl.h"

namespace {

using fixture::Call;

// Adds to the sheet of SheetTest a bare window standing for a dialog page, and a context built for
// it as a tab page. The tests pass both straight to the handlers, so no message loop takes part.
class Dispatch : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        plat::WindowSetup setup;
        // DWLP_USER lies in a window's extra bytes. A window that is not of the dialog class has
        // room for it only when DLGWINDOWEXTRA bytes are asked for here.
        setup.extraBytes = DLGWINDOWEXTRA;
        page_ = plat::CreateTestWindow(setup);
        ASSERT_NE(page_, nullptr);
        // The session has to be in the window before Sht_InitContext runs, because the context
        // gets its settings through it. A window without one ends up with null settings.
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(session_));
        Sht_InitContext(&context_, page_, nullptr, fixture::kPaperPage, 0, kKindTabPage);
    }
    void TearDown() override {
        // The page holds a pointer to the session, so it goes before the base fixture takes the
        // sheet down.
        DestroyWindow(page_);
        SheetTest::TearDown();
    }
    HWND page_ = nullptr;
    MessageContext context_{};
};

// A lookup gives three things: whether the message is known, its slot, and the handler for the
// dialog kind. A slot can be found and still have a null handler, which is a different answer from
// not found.
TEST(DispatchTable, EachMessageFindsItsSlotAndItsKindsHandler) {
    NMHDR header{};
    struct Case {
        UINT message;
        // Counts for WM_NOTIFY rows, where the notification code picks the slot: PSN_SETACTIVE
        // gives 2 and PSN_KILLACTIVE gives 3. Rows for other messages leave it 0.
        UINT code;
        WORD kind;
        int found;
        int slot;
        SlotHandler handler;
    };
    // The kind changes the handler and not the slot. WM_COMMAND is slot 0 for both a tab page and
    // a nested page, but the first gets Sht_OnPageCommand and the second Sht_DispatchToItem.
    const Case cases[] = {
        {WM_COMMAND, 0, kKindTabPage, 1, 0, Sht_OnPageCommand},
        {WM_COMMAND, 0, kKindNestedPage, 1, 0, Sht_DispatchToItem},
        {WM_INITDIALOG, 0, kKindTabPage, 1, 1, Sht_OnInitPage},
        {WM_INITDIALOG, 0, kKindNestedPage, 1, 1, Sht_OnInitNestedPage},
        {WM_INITDIALOG, 0, kKindModalDialog, 1, 1, Sht_OnInitModalDialog},
        {WM_NOTIFY, PSN_SETACTIVE, kKindModalDialog, 1, 2, Sht_OnSetActive},
        {WM_NOTIFY, PSN_KILLACTIVE, kKindTabPage, 1, 3, Sht_OnKillActive},
        {WM_NOTIFY, PSN_RESET, kKindTabPage, 1, 4, Sht_OnReset},
        {WM_NOTIFY, PSN_APPLY, kKindNestedPage, 1, 5, Sht_OnApply},
        {WM_NOTIFY, PSN_HELP, kKindTabPage, 1, 6, Sht_OnHelpSlot},
        {WM_NOTIFY, 0u - 551u, kKindTabPage, 1, 7, nullptr},  // a slot without a handler
        {WM_NOTIFY, TTN_GETDISPINFOW, kKindTabPage, 0, -1, nullptr},
        {WM_NOTIFY, PSN_QUERYCANCEL, kKindTabPage, 0, -1, nullptr},
        {WM_HSCROLL, 0, kKindTabPage, 1, 9, Sht_DispatchToItem},
        {WM_CONTEXTMENU, 0, kKindModalDialog, 1, 11, Sht_OnHelpSlot},
        {WM_MEASUREITEM, 0, kKindTabPage, 1, 12, Sht_OnMeasureItem},
        {WM_ERASEBKGND, 0, kKindTabPage, 1, 14, nullptr},
        {WM_PAINT, 0, kKindNestedPage, 1, 18, Sht_OnPaletteOrPaint},
        {WM_DESTROY, 0, kKindTabPage, 1, 20, Sht_OnDestroyPage},
        {WM_DESTROY, 0, kKindModalDialog, 1, 20, nullptr},
        {kQueryIndexMessage, 0, kKindNestedPage, 1, 21, Sht_OnQueryIndex},
        {kShowWarningsMessage, 0, kKindTabPage, 1, 24, Sht_OnShowWarnings},
        {kPictureClickMessage, 0, kKindTabPage, 1, 25, Sht_OnPictureClick},
        {kAfterMessage, 0, kKindModalDialog, 1, 26, Sht_DispatchToItem},
        {WM_SIZE, 0, kKindTabPage, 0, -1, nullptr},
        {kRefreshMessage, 0, kKindTabPage, 0, -1, nullptr},  // sent to items only
        {WM_COMMAND, 0, 2, 0, -1, nullptr},                  // no such kind
    };
    for (const Case& c : cases) {
        header.code = c.code;
        SlotHandler handler = Sht_OnQueryIndex;
        // No row expects 99, so a lookup that leaves the slot unwritten fails, also in the rows
        // where nothing is found and -1 is due. The non-null handler above does the same for found
        // rows that expect nullptr.
        int slot = 99;
        EXPECT_EQ(Sht_LookupSlotHandler(c.message, 0, reinterpret_cast<LPARAM>(&header), c.kind,
                                        &handler, &slot),
                  c.found)
            << c.message << " " << static_cast<int>(c.code);
        EXPECT_EQ(slot, c.slot) << c.message << " " << static_cast<int>(c.code);
        // The handler is compared for found rows alone, so this table promises nothing about its
        // value after a failed lookup.
        if (c.found) {
            EXPECT_EQ(handler, c.handler) << c.message;
        }
    }
    // A WM_NOTIFY without its header finds nothing.
    SlotHandler handler = nullptr;
    // Starts at 0, a real slot, so the -1 below must come from the lookup itself.
    int slot = 0;
    EXPECT_EQ(Sht_LookupSlotHandler(WM_NOTIFY, 0, 0, kKindTabPage, &handler, &slot), 0);
    EXPECT_EQ(slot, -1);
}

TEST(DispatchTable, AnOverrideReplacesOnlyItsOwnSlot) {
    SlotHandler handler = Sht_OnSetActive;
    // The handler is exchanged when the two slot numbers agree. Here 1 and 2 differ, so it stays
    // as it was, yet the answer is 1: the result says that the arguments were valid, not that
    // something was replaced.
    EXPECT_EQ(Sht_OverrideSlot(Sht_OnQueryIndex, 1, &handler, 2), 1);
    EXPECT_EQ(handler, Sht_OnSetActive);
    EXPECT_EQ(Sht_OverrideSlot(Sht_OnQueryIndex, 2, &handler, 2), 1);
    EXPECT_EQ(handler, Sht_OnQueryIndex);
    // Slot 26 is the highest in the table above, and 27 is refused in either position. A null
    // place for the handler is refused too.
    EXPECT_EQ(Sht_OverrideSlot(Sht_OnQueryIndex, 27, &handler, 2), 0);
    EXPECT_EQ(Sht_OverrideSlot(Sht_OnQueryIndex, 2, &handler, 27), 0);
    EXPECT_EQ(Sht_OverrideSlot(Sht_OnQueryIndex, 2, nullptr, 2), 0);
}

// Items answering by their position in a table: the walk keeps the last answer that differs
// from the default, and the check before OK stops at the first.
TEST_F(Dispatch, TheItemsAnswerIsTheLastThatDiffersOrForTheOkCheckTheFirst) {
    const DialogItem items[] = {
        {4001, 0, nullptr, 0, fixture::Recorder, nullptr, -3, -3, nullptr},
        {4002, 0, nullptr, 0, fixture::Recorder, nullptr, -3, -3, nullptr},
        {4003, 0, nullptr, 0, fixture::Recorder, nullptr, -3, -3, nullptr},
    };
    NMHDR activate{page_, 0, PSN_SETACTIVE};
    // Answers are keyed by control and message, but for WM_NOTIFY the notification code stands in
    // the message's place.
    fixture::g_answers[{4001, PSN_SETACTIVE}] = 5;
    fixture::g_answers[{4002, PSN_SETACTIVE}] = 7;
    // With a default of 0 the answers are 5, 7 and 0. The 7 replaces the 5, and the last 0 equals
    // the default and leaves the 7 standing. All three items are still called.
    EXPECT_EQ(Sht_SendToAllItems(&context_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate),
                                 items, 3, 0),
              7);
    EXPECT_EQ(fixture::g_calls.size(), 3u);

    fixture::g_calls.clear();
    fixture::g_answers[{4002, kCheckBeforeOkMessage}] = 3;
    fixture::g_answers[{4003, kCheckBeforeOkMessage}] = 4;
    // Item 4001 has no answer set and gives 0, the default, so the walk goes on. Item 4002 gives 3
    // and ends it before the 4 of item 4003 can count.
    EXPECT_EQ(Sht_SendToAllItems(&context_, kCheckBeforeOkMessage, 0, 0, items, 3, 0), 3);
    ASSERT_EQ(fixture::g_calls.size(), 2u);  // the third is not asked
    EXPECT_EQ(fixture::g_calls.back().controlId, 4002);

    // Answers equal to the default do not count; no items leave the default.
    fixture::g_calls.clear();
    // Items without a set answer give 0. That differs from the default of 9, so the result is 0
    // and not 9.
    EXPECT_EQ(Sht_SendToAllItems(&context_, kCancelItemsMessage, 0, 0, items, 3, 9), 0);
    EXPECT_EQ(Sht_SendToAllItems(&context_, kCancelItemsMessage, 0, 0, nullptr, 0, 9), 9);
    // Without a context the default comes back even though there are items to ask.
    EXPECT_EQ(Sht_SendToAllItems(nullptr, kCancelItemsMessage, 0, 0, items, 3, 9), 9);
}

TEST_F(Dispatch, ControlMessagesWithoutTheirItemAreAnsweredOneAndCallNothing) {
    HandlerFrame frame{&context_, fixture::kPaperItems, 5, kKindTabPage};
    // For a child window the menu argument is its control id. This is a real control on the page
    // with no entry in the item table, so a valid window handle alone must not be enough to reach
    // an item.
    HWND loose = CreateWindowExW(
        0, u"ScrollBar", u"", WS_CHILD, 0, 0, 50, 10, page_,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(fixture::kLooseScrollBar)), nullptr, nullptr);
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The rows miss their item in different ways: a scroll bar without an entry, a scroll message
    // with no control handle, and the id 4242, which no item has, sent as a command and as a
    // routed message.
    const Case cases[] = {
        {WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(loose)},
        {WM_VSCROLL, SB_LINEDOWN, 0},
        {WM_COMMAND, MAKEWPARAM(4242, BN_CLICKED), 0},
        {kRouteToItemMessage, 4242, 0},
        {WM_SIZE, 0, 0},  // not a control message
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Sht_DispatchToItem(page_, c.message, c.wParam, c.lParam, fixture::kPaperPage, &frame),
            1)
            << c.message;
    }
    // An item could itself answer 1, so the results above do not prove that none was called. The
    // empty record does.
    EXPECT_TRUE(fixture::g_calls.empty());
    // The item of a control message gets it, with its dialog's index in the context.
    fixture::g_answers[{fixture::kPortrait, WM_COMMAND}] = 12;
    // The item's 12 comes back unchanged, so a caller can tell it from the 1 given when no item is
    // found.
    EXPECT_EQ(Sht_DispatchToItem(page_, WM_COMMAND, MAKEWPARAM(fixture::kPortrait, BN_CLICKED), 0,
                                 fixture::kPaperPage, &frame),
              12);
    EXPECT_EQ(
        fixture::g_calls,
        (std::vector<Call>{{fixture::kPaperPage, fixture::kPortrait, WM_COMMAND, BN_CLICKED}}));
    DestroyWindow(loose);
}

TEST_F(Dispatch, ATabPageIgnoresCancelWhileItsOtherCommandsReachTheirItems) {
    // The table does have an item for IDCANCEL, so the empty record below means that the command
    // was dropped and not that its item was missing.
    const DialogItem items[] = {
        {IDCANCEL, 0, nullptr, 6, fixture::Recorder, nullptr, -3, -3, nullptr},
    };
    HandlerFrame frame{&context_, items, 1, kKindTabPage};
    EXPECT_EQ(Sht_OnPageCommand(page_, WM_COMMAND, IDCANCEL, 0, fixture::kPaperPage, &frame), 0);
    EXPECT_TRUE(fixture::g_calls.empty());
    // This frame's table has no entry for kPortrait, yet its item is called, so the page's command
    // handler does not depend on that table to find it.
    EXPECT_EQ(Sht_OnPageCommand(page_, WM_COMMAND, MAKEWPARAM(fixture::kPortrait, BN_CLICKED), 0,
                                fixture::kPaperPage, &frame),
              0);
    ASSERT_EQ(fixture::g_calls.size(), 1u);
    EXPECT_EQ(fixture::g_calls[0].controlId, fixture::kPortrait);
}

TEST_F(Dispatch, ContextAccessorsAnswerTheirEmptyValuesWithoutAContext) {
    // The empty value depends on the accessor: -1 for the action kind, a null window handle, and 0
    // for the yes-or-no questions and the refresh request.
    EXPECT_EQ(Sht_GetButtonActionKind(nullptr), -1);
    EXPECT_EQ(Sht_GetContextWindow(nullptr), nullptr);
    EXPECT_EQ(Sht_GetCanChange(nullptr), 0);
    EXPECT_EQ(Sht_IsSettingChanged(nullptr, 8), 0);
    EXPECT_EQ(Sht_RequestRefresh(nullptr, 1, nullptr, nullptr), 0);
    EXPECT_EQ(Sht_GetCanChange(&context_), 1);
    EXPECT_EQ(Sht_GetContextModel(&context_), state_.model);
    SettingsSnapshot view;
    ASSERT_EQ(Sht_GetContextSnapshot(&context_, &view), 1);
    EXPECT_EQ(view.settings, session_->current.settings);
    EXPECT_EQ(view.sheetData, session_->current.sheetData);
    // A changed list handed to the context is owned by it and replaced by the next.
    auto* first = static_cast<WORD*>(GlobalAlloc(GPTR, 3 * sizeof(WORD)));
    first[0] = 8;
    first[1] = 7;
    ASSERT_EQ(Sht_RequestRefresh(&context_, 1, first, &fixture::kPaperItems[1]), 1);
    EXPECT_EQ(Sht_IsSettingChanged(&context_, 7), 1);
    EXPECT_EQ(Sht_IsSettingChanged(&context_, 16), 0);
    EXPECT_EQ(Sht_GetContextItem(&context_), &fixture::kPaperItems[1]);
    auto* second = static_cast<WORD*>(GlobalAlloc(GPTR, 2 * sizeof(WORD)));
    ASSERT_EQ(Sht_RequestRefresh(&context_, 1, second, nullptr), 1);  // frees the first
    EXPECT_EQ(Sht_GetChangedList(&context_), second);
    // The fixture does not release the context's list, so the last one is freed here. The context
    // still points at it and must not be used for lookups after this.
    GlobalFree(second);
}

TEST_F(Dispatch, AWindowWithoutASessionGetsAContextWithoutSettings) {
    plat::WindowSetup setup;
    setup.extraBytes = DLGWINDOWEXTRA;
    HWND bare = plat::CreateTestWindow(setup);
    MessageContext context;
    // A missing session is not a failure: the result is 1, and the null settings and the cleared
    // change flag tell the handlers that there is nothing to work on.
    ASSERT_EQ(Sht_InitContext(&context, bare, page_, 3, WM_PAINT, kKindModalDialog), 1);
    EXPECT_EQ(context.settings, nullptr);
    EXPECT_EQ(context.canChange, 0);
    EXPECT_EQ(context.owner, page_);
    // The generic handlers change nothing there.
    HandlerFrame frame{&context, nullptr, 0, kKindModalDialog};
    NMHDR apply{bare, 0, PSN_APPLY};
    EXPECT_EQ(Sht_OnApply(bare, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply), 3, &frame), 0);
    EXPECT_EQ(Sht_OnDestroyPage(bare, WM_DESTROY, 0, 0, 3, &frame), 0);
    EXPECT_EQ(Sht_OnShowWarnings(bare, kShowWarningsMessage, 0, 0, 3, &frame), 0);
    EXPECT_EQ(Sht_RefreshOnActivate(&context, bare, WM_NOTIFY, 0, 0, nullptr, 0), 0);
    // Both the session and the places for the item table are null here. The dialog must report 0
    // and, as the next check shows, leave the window's session pointer empty.
    EXPECT_EQ(Sht_InitDialog(bare, WM_INITDIALOG, 0, 0, nullptr, 3, &context, nullptr, nullptr,
                             kKindModalDialog),
              0);
    EXPECT_EQ(GetWindowLongPtrW(bare, DWLP_USER), 0);
    DestroyWindow(bare);
}

TEST_F(Dispatch, QueryIndexAndMeasureItemAnswerAsTheFrameworkDoes) {
    HandlerFrame frame{&context_, nullptr, 0, kKindTabPage};
    int index = -1;
    // The index goes back through the pointer in lParam, while the result stays 0. A null pointer,
    // tried below, gives the same result and writes nothing.
    EXPECT_EQ(Sht_OnQueryIndex(page_, kQueryIndexMessage, 0, reinterpret_cast<LPARAM>(&index), 39,
                               &frame),
              0);
    EXPECT_EQ(index, 39);
    EXPECT_EQ(Sht_OnQueryIndex(page_, kQueryIndexMessage, 0, 0, 39, &frame), 0);
    // An owner-drawn row is 15 pixels high at 96 dpi, whatever the control asked.
    MEASUREITEMSTRUCT measure{};
    measure.itemHeight = 13;
    EXPECT_EQ(Sht_OnMeasureItem(page_, WM_MEASUREITEM, 3001, reinterpret_cast<LPARAM>(&measure), 1,
                                &frame),
              0);
    EXPECT_EQ(measure.itemHeight, 15u);
}

TEST_F(Dispatch, PendingWarningsAreShownOnceInBoxesOwnedByThePage) {
    auto text = [](const std::u16string& s) {
        // The extra character is the terminator, which GPTR has already set to zero, so copying
        // the text alone is enough.
        auto* block = static_cast<WCHAR*>(GlobalAlloc(GPTR, (s.size() + 1) * sizeof(WCHAR)));
        std::copy(s.begin(), s.end(), block);
        return block;
    };
    state_.warnings = static_cast<WarningPair*>(GlobalAlloc(GPTR, sizeof(WarningPair)));
    state_.warnings->text[0] = text(u"Conflicts");
    state_.warnings->text[1] = text(u"Layout");
    // One answer is queued for each of the two texts, since each is shown in a box of its own.
    plat::SetMessageBoxAnswers({IDOK, IDOK});
    plat::ClearMessageBoxCalls();
    HandlerFrame frame{&context_, nullptr, 0, kKindTabPage};
    EXPECT_EQ(Sht_OnShowWarnings(page_, kShowWarningsMessage, 0, 0, 1, &frame), 1);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Conflicts");
    EXPECT_EQ(boxes[1].text, u"Layout");
    EXPECT_EQ(boxes[0].caption, u"Printer Settings");
    EXPECT_EQ(boxes[0].owner, page_);
    // The type also carries the button flags, so the icon bits are masked out before comparing.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(state_.warnings, nullptr);
    // The first call cleared the pending pair, so a repeated message finds nothing to show and
    // answers 0 instead of 1.
    EXPECT_EQ(Sht_OnShowWarnings(page_, kShowWarningsMessage, 0, 0, 1, &frame), 0);
}

// A model whose feature 0x0155 is named with a line feed between its two words.
modelgen::Bytes TitledModel() {
    using namespace modelgen;
    ModelWriter m;
    m.modelName = "VQ Title";
    m.versionText = "VQ:1:0:1";
    m.Add(4, 0x0155, Feature{Str::Inline("Punch\nOptions"), 1, 1, 0, {}, {}, {}, 0, Str{}});
    return m.Build();
}

TEST_F(Dispatch, APendingTitleBecomesTheCaptionWithoutItsLineFeeds) {
    // Kept in a local declared before the model opened from it, so the bytes outlive that model.
    const modelgen::Bytes bytes = TitledModel();
    ModelPtr titled = OpenInMemory(bytes);
    ASSERT_TRUE(titled);
    ModelHandle* sample = state_.model;
    // The state borrows this model, which is released when the test ends, so the sample model must
    // be put back first. The assertion that can leave the test early stands before the swap; one
    // placed between swap and restore would leave the state with a dangling pointer.
    state_.model = titled.get();
    // Holds the feature whose name is to become the caption. Zero means that none is waiting, and
    // the dialog's start sets it back to that once the title is used.
    state_.pendingTitle = 0x0155;
    const DialogItem* items = nullptr;
    int count = 0;
    MessageContext context;
    Sht_InitDialog(page_, WM_INITDIALOG, 0, 0, session_, fixture::kInnerB, &context, &items, &count,
                   kKindNestedPage);
    // The line feed is removed and no space takes its place, so the two words run together.
    EXPECT_EQ(dlg::Text(page_), u"PunchOptions");
    EXPECT_EQ(state_.pendingTitle, 0);
    EXPECT_EQ(items, fixture::kInnerBItems);
    state_.model = sample;
}

}  // namespace
