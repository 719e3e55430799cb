// Windows and their messages: creation and destruction orders, the procedure chain and
// subclassing, queues within and across threads, focus, geometry in dialog units, properties,
// timers and painting, and the view of the table.
#include <windows.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "machine_test.h"
#include "plat/windows_script.h"
#include "plat/windows_view.h"

namespace {

// One entry for each message that reaches a recording procedure. The default for lParam lets
// CursorParent fill an entry from three values.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam = 0;
};
// Shared by the recording procedures and the tests, in the order the messages arrive. Creating,
// showing and destroying windows adds entries too, so a test clears it just before the step it
// measures.
std::vector<Seen> g_seen;

// Records before it acts, so a message that DefWindowProcW sends from within comes after the one
// that caused it. Doubling wParam for WM_APP gives a sender an answer it can check: 21 comes back
// as 42.
LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({window, message, wParam, lParam});
    if (message == WM_APP) return static_cast<LRESULT>(wParam) * 2;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The result follows the order of arrival, not the order of the wanted list, so comparing it with
// a literal list checks the sequence as well as the presence.
std::vector<UINT> MessagesOf(HWND window, std::initializer_list<UINT> wanted) {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
        for (UINT w : wanted)
            if (s.window == window && s.message == w) out.push_back(w);
    return out;
}

class Windows : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The log is a global and outlives a test, so what an earlier test left must go before
        // this one starts.
        g_seen.clear();
        WNDCLASSW cls{};
        cls.lpfnWndProc = Recorder;
        cls.lpszClassName = u"Recorder";
        ASSERT_NE(RegisterClassW(&cls), 0);
    }
    // Takes edges, not sizes, relative to the parent's client area, or to the screen without a
    // parent: {10, 20, 210, 220} is 200 by 200. The id travels in the menu parameter, which is a
    // control id only for a child. A style argument replaces WS_VISIBLE, so passing 0 makes a
    // hidden window.
    HWND Make(HWND parent, int id, RECT r, DWORD style = WS_VISIBLE) {
        return CreateWindowExW(0, u"Recorder", u"", style | (parent ? WS_CHILD : WS_POPUP), r.left,
                               r.top, r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                               nullptr);
    }
};

TEST_F(Windows, CreationAndDestructionSendTheirMessagesInWindowsOrder) {
    HWND frame = Make(nullptr, 0, {0, 0, 100, 100});
    HWND child = Make(frame, 7, {1, 1, 5, 5});
    ASSERT_TRUE(frame && child);
    std::vector<UINT> created{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
    EXPECT_EQ(MessagesOf(child, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
              created);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetDlgItem(frame, 7), child);

    // Drops the creation messages so that only the destruction is examined.
    g_seen.clear();
    ASSERT_TRUE(DestroyWindow(frame));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : g_seen)
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY)
            order.emplace_back(s.window, s.message);
    // The parent hears WM_DESTROY while its child still exists, and WM_NCDESTROY only after the
    // child is gone.
    std::vector<std::pair<HWND, UINT>> expected{
        {frame, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {frame, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(child));

    // A class no one registered, and a child without a parent, are refused.
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // Make adds WS_POPUP when there is no parent, so both style bits are set here and WS_CHILD
    // alone must cause the refusal.
    EXPECT_EQ(Make(nullptr, 0, {0, 0, 1, 1}, WS_CHILD), nullptr);
}

// Answering -1 to WM_CREATE cancels the creation. The other messages get 1 because a zero for
// WM_NCCREATE would end it one step earlier, before WM_CREATE is sent.
LRESULT CALLBACK Refuses(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_CREATE ? -1 : 1;
}

TEST_F(Windows, ACreationTheProcedureRefusesLeavesNoWindow) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = Refuses;
    cls.lpszClassName = u"Refuses";
    ASSERT_NE(RegisterClassW(&cls), 0);
    EXPECT_EQ(CreateWindowExW(0, u"Refuses", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    // The handle already exists while WM_CREATE runs, so the null result alone does not show that
    // the window was taken out of the table again.
    EXPECT_TRUE(plat::TopLevelWindows().empty());
}

// Holds what SetWindowLongPtrW hands back at the swap; Subclass has nothing to forward to until it
// is set.
WNDPROC g_previous;
// Changes wParam before forwarding, so the answer shows that both procedures ran: 20 becomes 21
// here and Recorder doubles it to 42. Without the subclass the answer is 40.
LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) wParam += 1;
    return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

TEST_F(Windows, SubclassingChainsToThePreviousProcedure) {
    HWND w = Make(nullptr, 0, {0, 0, 10, 10});
    EXPECT_EQ(SendMessageW(w, WM_APP, 20, 0), 40);
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    EXPECT_EQ(g_previous, Recorder);
    EXPECT_EQ(SendMessageW(w, WM_APP, 20, 0), 42);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
    EXPECT_EQ(SendMessageW(nullptr, WM_APP, 1, 0), 0);
}

TEST_F(Windows, PostedMessagesWaitForThePumpInOrder) {
    HWND w = Make(nullptr, 0, {0, 0, 10, 10});
    plat::PumpUntilIdle();  // the paint of its showing
    g_seen.clear();
    PostMessageW(w, WM_APP, 1, 0);
    PostMessageW(w, WM_APP, 2, 0);
    // Posting only queues; the procedure has not run until the pump dispatches.
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(plat::PumpUntilIdle(), 2u);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].wParam, 1u);
    EXPECT_EQ(g_seen[1].wParam, 2u);

    // A quit ends GetMessageW's loop and is left for it by the pump.
    PostMessageW(w, WM_APP, 3, 0);
    PostQuitMessage(5);
    // Only the WM_APP posted before the quit is counted.
    EXPECT_EQ(plat::PumpUntilIdle(), 1u);
    MSG msg;
    // GetMessageW returns zero for WM_QUIT but still fills the message, whose wParam is the exit
    // code given to PostQuitMessage.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(Windows, SendingFromAnotherThreadRunsOnTheOwnersThread) {
    HWND w = Make(nullptr, 0, {0, 0, 10, 10});
    plat::PumpUntilIdle();
    g_seen.clear();
    DWORD owner = GetCurrentThreadId();
    DWORD ranOn = 0;
    LRESULT answer = 0;
    // Shows only that the sender is running, not that its send has begun. Either way works,
    // because GetMessageW below blocks until the post arrives.
    std::latch started(1);
    std::thread sender([&] {
        started.count_down();
        // Blocks until the owner's thread has run the procedure, so the owner must be retrieving
        // messages by then; joining the sender before GetMessageW would deadlock.
        answer = SendMessageW(w, WM_APP, 21, 0);
        ranOn = GetWindowThreadProcessId(w, nullptr);
        PostMessageW(w, WM_APP + 1, 0, 0);
    });
    started.wait();
    // The owner takes the sent message while it waits for its queue; the post that follows the
    // answer ends the wait.
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1));
    // The join must come before the reads of answer and ranOn, which the other thread writes
    // without a lock.
    sender.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ranOn, owner);
    // The posted WM_APP + 1 was retrieved but not dispatched, so the sent message is the only one
    // recorded.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_APP));
}

TEST_F(Windows, FocusMovesWithItsMessagesAndLeavesADisabledWindow) {
    HWND frame = Make(nullptr, 0, {0, 0, 100, 100});
    HWND a = Make(frame, 1, {0, 0, 10, 10});
    HWND b = Make(frame, 2, {10, 0, 20, 10});
    SetFocus(a);
    // Giving the focus to a has its own messages; clearing them leaves just the two of the move
    // from a to b.
    g_seen.clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].window, a);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(g_seen[0].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(g_seen[1].window, b);
    EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_SETFOCUS));
    // Focus on a child makes its top-level window the active one.
    EXPECT_EQ(GetActiveWindow(), frame);

    // EnableWindow returns whether the window was disabled before the call, not whether it
    // succeeded: FALSE here as b was enabled, TRUE two lines on.
    EXPECT_FALSE(EnableWindow(b, FALSE));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(b, TRUE));
    EXPECT_FALSE(IsWindowVisible(nullptr));
    ShowWindow(frame, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(a));  // hidden with its parent
    // The style bit is the window's own and is untouched by hiding the parent, while
    // IsWindowVisible also looks at the ancestors.
    EXPECT_TRUE(GetWindowLongPtrW(a, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(Windows, RectanglesMapThroughTheParentsAndDialogUnits) {
    HWND frame = Make(nullptr, 0, {100, 50, 400, 350});
    HWND page = Make(frame, 1, {10, 20, 210, 220});
    HWND control = Make(page, 2, {5, 5, 45, 25});
    RECT r;
    ASSERT_TRUE(GetWindowRect(control, &r));
    // Offsets add up through the parents: 100 + 10 + 5 = 115 across and 50 + 20 + 5 = 75 down. The
    // right edge is 100 + 10 + 45 = 155.
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.top, 75);
    EXPECT_EQ(r.right, 155);
    ASSERT_TRUE(GetClientRect(control, &r));
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 20);
    POINT p{0, 0};
    ClientToScreen(page, &p);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 70);
    // The page's origin is (110, 70) on the screen and the control's is (115, 75), so the point
    // lies 5 to the left of the control and comes out negative.
    ScreenToClient(control, &p);
    EXPECT_EQ(p.x, -5);
    POINT q{1, 1};
    // The return value packs the offset that was added, 10 + 5 across and 20 + 5 down, so q.x goes
    // from 1 to 16.
    EXPECT_EQ(MapWindowPoints(control, frame, &q, 1), MAKELONG(15, 25));
    EXPECT_EQ(q.x, 16);

    // Points are in the page's client coordinates. The control covers 5..45 by 5..25, so (6, 6)
    // hits it, (100, 100) hits the bare page, and (300, 300) is outside the 200 by 200 page and
    // gives null.
    struct PointCase {
        POINT at;
        UINT flags;
        HWND expected;
    } cases[] = {{{6, 6}, CWP_ALL, control},
                 {{100, 100}, CWP_ALL, page},
                 {{300, 300}, CWP_ALL, nullptr},
                 {{6, 6}, CWP_SKIPDISABLED, page}};
    // Must come before the loop: the same point (6, 6) finds the control with CWP_ALL, but falls
    // through to the page once disabled windows are skipped.
    EnableWindow(control, FALSE);
    for (const PointCase& c : cases)
        EXPECT_EQ(ChildWindowFromPointEx(page, c.at, c.flags), c.expected) << c.at.x;
    EXPECT_EQ(WindowFromPoint({116, 76}), control);

    // The flags make the zero position and the null insert-after ignored; only the size 8 by 9
    // takes effect, so the left edge stays at 115.
    ASSERT_TRUE(SetWindowPos(control, nullptr, 0, 0, 8, 9, SWP_NOMOVE | SWP_NOZORDER));
    GetWindowRect(control, &r);
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.right - r.left, 8);

    // Dialog units: x by 6/4, y by 13/8, rounded; only a dialog maps them.
    RECT units{0, 0, 4, 8};
    EXPECT_FALSE(MapDialogRect(frame, &units));
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
}

TEST_F(Windows, PropertiesTimersAndPaints) {
    HWND w = Make(nullptr, 0, {0, 0, 50, 50});
    auto data = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_TRUE(SetPropW(w, u"Context", data));
    // Property names are matched without regard to case, so the three spellings name one entry.
    EXPECT_EQ(GetPropW(w, u"CONTEXT"), data);
    EXPECT_EQ(RemovePropW(w, u"context"), data);
    EXPECT_EQ(GetPropW(w, u"Context"), nullptr);

    plat::PumpUntilIdle();
    g_seen.clear();
    EXPECT_NE(SetTimer(w, 9, 1000, nullptr), 0u);
    // The test does not wait out the 1000 ms. FireTimers reports one timer fired, and the WM_TIMER
    // is looked for after the pump has run.
    EXPECT_EQ(plat::FireTimers(), 1u);
    plat::PumpUntilIdle();
    ASSERT_EQ(MessagesOf(w, {WM_TIMER}).size(), 1u);
    EXPECT_TRUE(KillTimer(w, 9));
    EXPECT_FALSE(KillTimer(w, 9));
    EXPECT_EQ(plat::FireTimers(), 0u);

    // An invalidation is painted once by the pump; the default procedure validates it.
    g_seen.clear();
    RECT part{0, 0, 10, 10};
    InvalidateRect(w, &part, TRUE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.right, 10);
    plat::PumpUntilIdle();
    // WM_PAINT comes first because the erase is sent from within its default handling, and it is
    // sent at all because InvalidateRect was called with TRUE.
    EXPECT_EQ(MessagesOf(w, {WM_PAINT, WM_ERASEBKGND}),
              (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
    DestroyWindow(w);
    EXPECT_TRUE(plat::ActiveTimers().empty());
}

TEST_F(Windows, TheViewWalksTheTreeInZOrder) {
    HWND frame = Make(nullptr, 0, {0, 0, 100, 100});
    HWND first = Make(frame, 1, {0, 0, 10, 10});
    // Style 0 leaves out WS_VISIBLE, so the view has a hidden window to report.
    HWND second = Make(frame, 2, {0, 0, 10, 10}, 0);
    HWND inner = Make(first, 3, {0, 0, 5, 5});
    SetWindowTextW(second, u"Second");
    auto tree = plat::ViewWindowTree(frame);
    // The walk goes depth first: a window's children come before its next sibling, so inner stands
    // between first and second. Depth counts from 0 at the frame. A new child goes below its older
    // siblings, which puts first ahead of second.
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[0].handle, frame);
    EXPECT_EQ(tree[1].handle, first);
    EXPECT_EQ(tree[2].handle, inner);
    EXPECT_EQ(tree[2].depth, 2);
    EXPECT_EQ(tree[3].handle, second);
    EXPECT_EQ(tree[3].text, u"Second");
    EXPECT_FALSE(tree[3].visible);
    EXPECT_EQ(tree[3].className, u"Recorder");

    // Raises second above first without moving or resizing it, as the flags make the four zeros
    // ignored.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
    EXPECT_TRUE(plat::ViewWindowTree(reinterpret_cast<HWND>(0x99)).empty());
}

}  // namespace

namespace {

// Outlives the test that sets it, so that test has to put it back to false.
bool g_parentTakesCursor = false;

// A TRUE answer to WM_SETCURSOR ends the child's default handling before it sets the class cursor;
// leaving it to DefWindowProcW lets the child go on.
LRESULT CALLBACK CursorParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({window, message, wParam});
    if (message == WM_SETCURSOR && g_parentTakesCursor) return TRUE;
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TEST_F(Windows, ThePointerTellsTheWindowUnderItWhichAsksItsParentFirst) {
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);  // shared
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), hand);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(7)), nullptr);

    WNDCLASSW cls{};
    cls.lpfnWndProc = CursorParent;
    cls.lpszClassName = u"CursorParent";
    ASSERT_NE(RegisterClassW(&cls), 0);
    cls.lpfnWndProc = Recorder;
    cls.lpszClassName = u"HandOver";
    // Set after the first registration, so HandOver has the hand while CursorParent has no cursor
    // of its own.
    cls.hCursor = hand;
    ASSERT_NE(RegisterClassW(&cls), 0);
    HWND parent = CreateWindowExW(0, u"CursorParent", u"", WS_POPUP | WS_VISIBLE, 100, 100, 200,
                                  200, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"HandOver", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    plat::PumpUntilIdle();
    g_seen.clear();
    // Starts from no cursor, so finding the hand later proves that the move set it.
    SetCursor(nullptr);

    // The child covers 110..160 on both axes of the screen, so this point is over it and not over
    // the bare parent.
    ASSERT_TRUE(SetCursorPos(125, 130));
    POINT at{};
    EXPECT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, 125);
    EXPECT_EQ(at.y, 130);
    // The child gets it, asks its parent (which leaves it), and shows its class's cursor.
    ASSERT_EQ(MessagesOf(child, {WM_SETCURSOR}).size(), 1u);
    ASSERT_EQ(MessagesOf(parent, {WM_SETCURSOR}).size(), 1u);
    EXPECT_EQ(GetCursor(), hand);
    plat::PumpUntilIdle();
    // WM_SETCURSOR was seen before any pumping, while the mouse move is looked for after it.
    ASSERT_EQ(MessagesOf(child, {WM_MOUSEMOVE}).size(), 1u);

    // A parent that takes it keeps the child's cursor from showing.
    SetCursor(nullptr);
    g_parentTakesCursor = true;
    SetCursorPos(130, 130);
    EXPECT_EQ(GetCursor(), nullptr);
    g_parentTakesCursor = false;

    // ChildWindowFromPoint finds hidden children too; the Ex form can skip them.
    ShowWindow(child, SW_HIDE);
    // The child covers 10..60 in the parent, so (20, 20) hits it. When it is skipped the parent
    // itself is the answer, and x = 500 is outside the parent's 200 pixels.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{20, 20}), child);
    EXPECT_EQ(ChildWindowFromPointEx(parent, POINT{20, 20}, CWP_SKIPINVISIBLE), parent);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{500, 20}), nullptr);
    DestroyWindow(parent);
}

TEST_F(Windows, AScrollBarReportsWhereItIsPressedDraggedAndKeyed) {
    HWND parent = Make(nullptr, 0, {0, 0, 200, 100});
    // 100 pixels long and 10 thick: arrows of 10, a track of 80 for positions 0..90 (a page of
    // 10 in 0..99), the thumb 8 long.
    HWND bar = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 100,
                               10, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SendMessageW(bar, SBM_SETSCROLLINFO, FALSE, reinterpret_cast<LPARAM>(&info));
    // Returns the parent's WM_HSCROLL messages as pairs of code and position, and empties the log
    // so that the next step starts fresh.
    const auto codes = [&] {
        std::vector<std::pair<WORD, WORD>> out;
        for (const Seen& s : g_seen)
            if (s.window == parent && s.message == WM_HSCROLL)
                out.emplace_back(LOWORD(s.wParam), HIWORD(s.wParam));
        g_seen.clear();
        return out;
    };
    // Presses and releases at one spot, which gives the scroll code and then SB_ENDSCROLL. The y
    // of 5 is the middle of the bar's thickness.
    const auto press = [&](int x) {
        SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
        SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    };
    using Codes = std::vector<std::pair<WORD, WORD>>;
    g_seen.clear();
    press(5);
    EXPECT_EQ(codes(), (Codes{{SB_LINELEFT, 0}, {SB_ENDSCROLL, 0}}));
    press(95);
    EXPECT_EQ(codes(), (Codes{{SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0}}));
    press(50);  // the track after the thumb (10..18)
    EXPECT_EQ(codes(), (Codes{{SB_PAGERIGHT, 0}, {SB_ENDSCROLL, 0}}));
    // The thumb can travel 80 - 8 = 72 pixels for 90 positions, so position 45 starts it at 10 +
    // 45 * 72 / 90 = 46. That leaves x = 20 on the track before it.
    SendMessageW(bar, SBM_SETPOS, 45, FALSE);  // the thumb now at 46..54
    g_seen.clear();
    press(20);
    EXPECT_EQ(codes(), (Codes{{SB_PAGELEFT, 0}, {SB_ENDSCROLL, 0}}));

    // The thumb taken 2 pixels into it and let go 36 pixels along: position 45 of 0..90.
    SendMessageW(bar, SBM_SETPOS, 0, FALSE);
    g_seen.clear();
    // Taken at 12 and dragged to 48, the thumb moves 36 pixels, and 36 * 90 / 72 = 45. Measuring
    // from the grabbing point keeps the 2 pixels inside the thumb out of the result.
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 5));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(48, 5));
    // The track position is asked for before the button goes up, as it belongs to the drag; the
    // bar's own position stays 0 throughout.
    info.fMask = SIF_TRACKPOS;
    SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.nTrackPos, 45);
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(48, 5));
    EXPECT_EQ(codes(), (Codes{{SB_THUMBTRACK, 45}, {SB_THUMBPOSITION, 45}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 0);  // the parent moves it, not the bar

    SendMessageW(bar, WM_KEYDOWN, VK_END, 0);
    SendMessageW(bar, WM_KEYUP, VK_END, 0);
    SendMessageW(bar, WM_KEYDOWN, VK_PRIOR, 0);
    // Releasing End gives the SB_ENDSCROLL in the middle. Page Up is not released here, so none
    // follows SB_PAGEUP.
    EXPECT_EQ(codes(), (Codes{{SB_BOTTOM, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEUP, 0}}));
    DestroyWindow(parent);
}

TEST_F(Windows, ARightClickOrTheApplicationsKeyAsksForAContextMenu) {
    HWND parent = Make(nullptr, 0, {100, 50, 300, 250});
    HWND child = Make(parent, 7, {10, 20, 110, 120});
    plat::PumpUntilIdle();
    g_seen.clear();
    SendMessageW(child, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 6));
    SendMessageW(child, WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
    // The child's default procedure hands it to its parent, with the point on the screen.
    std::vector<Seen> asked;
    for (const Seen& s : g_seen)
        if (s.message == WM_CONTEXTMENU) asked.push_back(s);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].window, child);
    EXPECT_EQ(asked[1].window, parent);
    for (const Seen& s : asked) {
        // wParam still names the child when the parent receives the message, so the parent can
        // tell where the click fell.
        EXPECT_EQ(reinterpret_cast<HWND>(s.wParam), child);
        // The halves of lParam are signed, as screen coordinates can be negative; the cast to
        // short keeps the sign.
        EXPECT_EQ(static_cast<short>(LOWORD(s.lParam)), 100 + 10 + 5);
        EXPECT_EQ(static_cast<short>(HIWORD(s.lParam)), 50 + 20 + 6);
    }
    g_seen.clear();
    SendMessageW(child, WM_KEYUP, VK_APPS, 0);
    ASSERT_EQ(MessagesOf(parent, {WM_CONTEXTMENU}).size(), 1u);
    // The parent is the last to be asked, so its message is the final entry in the log.
    EXPECT_EQ(g_seen.back().lParam, static_cast<LPARAM>(-1));  // from the keyboard: no point
    DestroyWindow(parent);
}
