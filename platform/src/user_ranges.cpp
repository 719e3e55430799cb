// The controls of a value in a range: SCROLLBAR, the trackbar and the up-down control with its
// buddy. A scroll bar only reports the user's scrolling to its parent (WM_HSCROLL or WM_VSCROLL:
// a line at its arrows, a page in its track, the thumb's tracked and final positions, the
// keyboard's lines, pages and ends) and moves when the parent sets its position; a trackbar moves
// itself and then reports; an up-down control asks its parent first (UDN_DELTAPOS), then moves,
// writes its buddy and reports.
#include <algorithm>
#include <memory>
#include <string>

#include "plat/machine.h"
#include "user_internal.h"
#include "win/commctrl.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"

namespace {

using namespace plat::user;

// ---- SCROLLBAR ----

struct ScrollState : ControlState {
    // `track` is the position under a thumb being dragged. It stays apart from `pos`, which the
    // mouse and keys don't change, and callers read it with SIF_TRACKPOS.
    int min = 0, max = 100, pos = 0, track = 0;
    UINT page = 0;
    void Describe(plat::WindowView* view) const override {
        view->rangeMin = min;
        view->rangeMax = max;
        view->position = pos;
        view->pageSize = static_cast<int>(page);
    }
    // The highest position leaves a page's room, as Windows keeps it.
    void Clamp() {
        // With a range of 0 to 100 and a page of 10 the top is 91, so the last page covers 91 to
        // 100. Pages of 0 and 1 both leave the top at 100.
        int top = max - std::max(static_cast<int>(page) - 1, 0);
        // std::clamp needs its upper bound to be no lower than its lower one, so a reversed range,
        // where `max` is below `min`, pins the position to `min`.
        pos = std::clamp(pos, min, std::max(min, top));
    }
    // The same limit that Clamp applies. PositionAt scales by it, so a thumb dragged to the end of
    // its track yields the highest position Clamp would accept.
    int Top() const { return std::max(min, max - std::max(static_cast<int>(page) - 1, 0)); }
    // Set by a press on the thumb and cleared when the button goes up; without it WM_MOUSEMOVE is
    // ignored.
    bool dragging = false;
    int grab = 0;  // where on the thumb the drag took it
};

// Where a bar's parts lie along it, in pixels from its start, as it is drawn: an arrow button
// at each end as long as the bar is thick (or half the bar), the thumb's length by the page's
// share of the range, its place by the position.
struct BarParts {
    int length = 0, arrow = 0, thumbStart = 0, thumbLength = 0;
    bool thumb = false;  // the track has room for one and the range scrolls
};

// Nothing is cached: the parts are worked out from the client area and the state at each call, so
// they follow a resize or a new range at once.
BarParts PartsOf(HWND bar, const ScrollState& s) {
    RECT client{};
    GetClientRect(bar, &client);
    const bool vertical = (StyleOf(bar) & SBS_VERT) != 0;
    BarParts p;
    p.length = vertical ? client.bottom : client.right;
    const int thickness = vertical ? client.right : client.bottom;
    // Half the length keeps the two arrows from overlapping: a bar 20 long and 17 thick gets
    // arrows of 10 and no track.
    p.arrow = std::min(thickness, p.length / 2);
    const int track = p.length - 2 * p.arrow;
    const int range = s.max - s.min + 1;
    // A thumb is at least 8 pixels long, so the track must be longer than that; the clamp below
    // relies on it for ordered bounds.
    p.thumb = track > 8 && range > std::max<int>(static_cast<int>(s.page), 1) - 1 && s.max > s.min;
    if (!p.thumb) return p;
    // A bar 217 long and 17 thick has arrows of 17 and a track of 183. With a range of 0 to 100
    // (101 values) and a page of 10, the thumb is 183 * 10 / 101 = 18 pixels. Without a page it is
    // as long as the bar is thick.
    p.thumbLength =
        std::clamp(s.page > 0 ? track * static_cast<int>(s.page) / range : thickness, 8, track);
    // The number of steps from `min` to the top position: 101 - 10 = 91 in the example. The floor
    // of 1 avoids a division by zero when the page fills the range.
    const int span = std::max(1, range - std::max<int>(static_cast<int>(s.page), 1));
    // Position 45 puts the thumb at 17 + 165 * 45 / 91 = 98. Position 91 puts it at 182, where its
    // 18 pixels end exactly at the far arrow, 200.
    p.thumbStart = p.arrow + (track - p.thumbLength) * std::clamp(s.pos - s.min, 0, span) / span;
    return p;
}

// The position a thumb whose start lies at `start` stands for.
int PositionAt(const BarParts& p, const ScrollState& s, int start) {
    // The pixels the thumb can travel, 165 in the example above. PartsOf scales by the same
    // amount, which makes this its inverse up to rounding.
    const int room = p.length - 2 * p.arrow - p.thumbLength;
    // A thumb that fills its track can't move, and the division below needs a nonzero divisor.
    if (room <= 0) return s.min;
    const int at = std::clamp(start - p.arrow, 0, room);
    // The product is taken in 64 bits because pixels times a large range can overflow an int. A
    // start of 182 gives 165 * 91 / 165 = 91, the top.
    return s.min + static_cast<int>(static_cast<int64_t>(at) * (s.Top() - s.min) / room);
}

// The message is sent, not posted, so the parent has handled it when this returns and may already
// have changed the bar's position or range.
void Report(HWND bar, int code, int position = 0) {
    HWND parent = GetParent(bar);
    if (!parent) return;
    const UINT message = (StyleOf(bar) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // Only 16 bits of the position fit in the high word: 70000 arrives as 4464. A parent with a
    // larger range asks for SIF_TRACKPOS during the drag to get the full value.
    SendMessageW(parent, message, MAKEWPARAM(code, static_cast<WORD>(position)),
                 reinterpret_cast<LPARAM>(bar));
}

LRESULT CALLBACK ScrollBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = State<ScrollState>(bar);
    switch (message) {
        case WM_NCCREATE:
            // `s` was read before this state existed and is still null here, hence the second
            // lookup on the next line.
            SetState(bar, std::make_unique<ScrollState>());
            if (auto* n = State<ScrollState>(bar)) n->max = 100;
            return DefWindowProcW(bar, message, wParam, lParam);
        // Answers the position before the change. The new one is stored clamped: 95 becomes 91
        // with a range of 0 to 100 and a page of 10.
        case SBM_SETPOS: {
            if (!s) return 0;
            int old = s->pos;
            s->pos = static_cast<int>(wParam);
            s->Clamp();
            if (lParam) InvalidateRect(bar, nullptr, TRUE);
            return old;
        }
        case SBM_GETPOS:
            return s ? s->pos : 0;
        // Answers the position after it was fitted to the new range. Nothing is redrawn here;
        // SetScrollRange does that for its callers.
        case SBM_SETRANGE:
            if (!s) return 0;
            s->min = static_cast<int>(wParam);
            s->max = static_cast<int>(lParam);
            s->Clamp();
            return s->pos;
        case SBM_GETRANGE:
            if (!s) return 0;
            if (wParam) *reinterpret_cast<int*>(wParam) = s->min;
            if (lParam) *reinterpret_cast<int*>(lParam) = s->max;
            return 0;
        case SBM_SETSCROLLINFO: {
            auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (!s || !info) return 0;
            // The order matters: the page is cut to the range, and the position is clamped by
            // both, so the range is taken first and Clamp runs last. A page of 500 on a range of 0
            // to 100 becomes 101.
            if (info->fMask & SIF_RANGE) {
                s->min = info->nMin;
                s->max = info->nMax;
            }
            if (info->fMask & SIF_PAGE)
                s->page = std::min<UINT>(info->nPage, static_cast<UINT>(s->max - s->min + 1));
            if (info->fMask & SIF_POS) s->pos = info->nPos;
            s->Clamp();
            if (wParam) InvalidateRect(bar, nullptr, TRUE);
            // The position actually kept, which may differ from the one asked for.
            return s->pos;
        }
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
            if (!s || !info) return FALSE;
            // Fields not named in the mask keep what the caller had in them.
            if (info->fMask & SIF_RANGE) {
                info->nMin = s->min;
                info->nMax = s->max;
            }
            if (info->fMask & SIF_PAGE) info->nPage = s->page;
            if (info->fMask & SIF_POS) info->nPos = s->pos;
            if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->track;
            return TRUE;
        }
        case WM_LBUTTONDOWN: {
            if (!s || (StyleOf(bar) & WS_DISABLED)) return 0;
            const BarParts p = PartsOf(bar, *s);
            // The cast to short keeps a coordinate left of or above the client area negative
            // instead of turning it into one near 65535.
            const int along = (StyleOf(bar) & SBS_VERT) ? static_cast<short>(HIWORD(lParam))
                                                        : static_cast<short>(LOWORD(lParam));
            // Tested from the ends inwards. In the 217-pixel bar with its thumb at 98 to 115, a
            // press at 10 is a line up, at 205 a line down, at 50 a page up and at 120 a page
            // down. A bar without a thumb answers only at its arrows.
            if (along < p.arrow) {
                Report(bar, SB_LINEUP);
            } else if (along >= p.length - p.arrow) {
                Report(bar, SB_LINEDOWN);
            } else if (p.thumb && along < p.thumbStart) {
                Report(bar, SB_PAGEUP);
            } else if (p.thumb && along >= p.thumbStart + p.thumbLength) {
                Report(bar, SB_PAGEDOWN);
            } else if (p.thumb) {
                s->dragging = true;
                // Remembering the offset stops the thumb from jumping to the pointer: pressed at
                // 105 with its start at 98, it keeps 7, so a move to 115 puts the start at 108.
                s->grab = along - p.thumbStart;
                // A press released without a move then reports the current position and not one
                // left from an earlier drag.
                s->track = s->pos;
                return 0;  // the thumb reports as it moves and where it is let go
            } else {
                return 0;
            }
            // Arrows and the track report while pressed; one press here is one step.
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!s || !s->dragging) return 0;
            // Worked out afresh because the parent may have changed the range or the page while
            // handling the previous report.
            const BarParts p = PartsOf(bar, *s);
            const int along = (StyleOf(bar) & SBS_VERT) ? static_cast<short>(HIWORD(lParam))
                                                        : static_cast<short>(LOWORD(lParam));
            // PositionAt limits the result, so a pointer beyond either end of the track gives the
            // lowest or the top position.
            s->track = PositionAt(p, *s, along - s->grab);
            Report(bar, SB_THUMBTRACK, s->track);
            return 0;
        }
        case WM_LBUTTONUP:
            if (!s) return 0;
            if (s->dragging) {
                // Cleared before the report, so messages the parent sends back while handling it
                // find the drag over.
                s->dragging = false;
                Report(bar, SB_THUMBPOSITION, s->track);
            }
            // Follows the final thumb position if there was a drag, and also closes a press on an
            // arrow or in the track.
            Report(bar, SB_ENDSCROLL);
            return 0;
        case WM_KEYDOWN: {
            if (!s) return 0;
            int code = -1;
            switch (wParam) {
                // Both pairs of arrow keys work, whichever way the bar lies.
                case VK_UP:
                case VK_LEFT:
                    code = SB_LINEUP;
                    break;
                case VK_DOWN:
                case VK_RIGHT:
                    code = SB_LINEDOWN;
                    break;
                case VK_PRIOR:
                    code = SB_PAGEUP;
                    break;
                case VK_NEXT:
                    code = SB_PAGEDOWN;
                    break;
                case VK_HOME:
                    code = SB_TOP;
                    break;
                case VK_END:
                    code = SB_BOTTOM;
                    break;
                default:
                    return 0;
            }
            Report(bar, code);
            return 0;
        }
        // The same keys as in WM_KEYDOWN, so a key that scrolled also ends the scroll. A held key
        // repeats its steps and ends them once.
        case WM_KEYUP:
            if (s &&
                (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT ||
                 wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END))
                Report(bar, SB_ENDSCROLL);
            return 0;
        case WM_GETDLGCODE:
            // Tells the dialog manager to leave the arrow keys to this control; otherwise they
            // would move the focus within a dialog.
            return DLGC_WANTARROWS;
        case WM_PAINT:
            return PaintStock(bar);
        default:
            return DefWindowProcW(bar, message, wParam, lParam);
    }
}

// ---- Progress bar ----

// A range (0 to 100 at first), a position kept within it and a step (10 at first); it only
// shows, and reports nothing.
struct ProgressState : ControlState {
    int low = 0, high = 100, pos = 0, step = 10;
    void Describe(plat::WindowView* view) const override {
        view->rangeMin = low;
        view->rangeMax = high;
        view->position = pos;
    }
    // Every change of the position goes through here, so it stays in the range, and the old value
    // returned serves as the answer to the messages. If `high` is below `low`, the position rests
    // at `low`.
    int Set(int value) {
        const int old = pos;
        pos = std::clamp(value, low, std::max(low, high));
        return old;
    }
};

LRESULT CALLBACK ProgressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = State<ProgressState>(bar);
    // Messages that arrive before the state is attached get default handling, so the cases below
    // can use `s` unchecked.
    if (!s && message != WM_NCCREATE) return DefWindowProcW(bar, message, wParam, lParam);
    LRESULT answer = 0;
    switch (message) {
        case WM_NCCREATE:
            SetState(bar, std::make_unique<ProgressState>());
            return DefWindowProcW(bar, message, wParam, lParam);
        case PBM_SETRANGE:
        case PBM_SETRANGE32:
            // The 16-bit form answers the range before; the 32-bit one as well, cut to words.
            answer = MAKELONG(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
            if (message == PBM_SETRANGE) {
                // The words are unsigned here, so this form covers 0 to 65535 and a negative bound
                // needs PBM_SETRANGE32.
                s->low = static_cast<WORD>(LOWORD(lParam));
                s->high = static_cast<WORD>(HIWORD(lParam));
            } else {
                s->low = static_cast<int>(wParam);
                s->high = static_cast<int>(lParam);
            }
            // Fits the old position to the new range: 80 becomes 50 when the range shrinks to 0 to
            // 50.
            s->Set(s->pos);
            break;
        case PBM_SETPOS:
            answer = s->Set(static_cast<int>(wParam));
            break;
        case PBM_DELTAPOS:
            answer = s->Set(s->pos + static_cast<int>(wParam));
            break;
        case PBM_SETSTEP:
            answer = s->step;
            s->step = static_cast<int>(wParam);
            return answer;
        case PBM_STEPIT: {
            // Past the top it starts over from the bottom, as Windows' bar does.
            int next = s->pos + s->step;
            // In a range of 0 to 100 with a step of 10, 95 goes to 105 and so to 5, while 90 goes
            // to exactly 100 and stays there until the next step.
            if (next > s->high) next = s->low + (next - s->high);
            answer = s->Set(next);
            break;
        }
        case PBM_GETRANGE:
            if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = {s->low, s->high};
            // A nonzero wParam selects the lower bound; the structure is filled only if one was
            // passed.
            return wParam ? s->low : s->high;
        case PBM_GETPOS:
            return s->pos;
        case WM_PAINT:
            return PaintStock(bar);
        default:
            return DefWindowProcW(bar, message, wParam, lParam);
    }
    // Reached by the messages that change the range or the position. The others return from their
    // case and cause no repaint.
    InvalidateRect(bar, nullptr, TRUE);
    return answer;
}

// ---- Trackbar ----

struct TrackState : ControlState {
    int min = 0, max = 100, pos = 0, page = 20, line = 1, ticFreq = 1;
    void Describe(plat::WindowView* view) const override {
        view->rangeMin = min;
        view->rangeMax = max;
        view->position = pos;
        view->pageSize = page;
    }
};

// The high word carries only the low 16 bits of the position; TBM_GETPOS gives it whole.
void TrackReport(HWND track, int code, int pos) {
    UINT message = (StyleOf(track) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(GetParent(track), message, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(track));
}

// The pixel column of a position: the channel runs between margins of kThumb / 2.
constexpr int kThumb = 10;
// Half the length is added before the division to round to the nearest position. On a client 210
// long the channel is 200, so with a range of 0 to 100, x = 105 gives (100 * 100 + 100) / 200 =
// 50. A point in the margins is clamped to an end, and an empty channel or range gives `min`.
int PosFromX(const TrackState& s, HWND track, int x) {
    RECT client;
    GetClientRect(track, &client);
    bool vertical = StyleOf(track) & TBS_VERT;
    int length = (vertical ? client.bottom : client.right) - kThumb;
    if (length <= 0 || s.max <= s.min) return s.min;
    int64_t at = static_cast<int64_t>(x - kThumb / 2) * (s.max - s.min);
    int pos = s.min + static_cast<int>((at + length / 2) / length);
    return std::clamp(pos, s.min, s.max);
}

LRESULT CALLBACK TrackbarProc(HWND track, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = State<TrackState>(track);
    if (!s && message != WM_NCCREATE) return DefWindowProcW(track, message, wParam, lParam);
    switch (message) {
        case WM_NCCREATE:
            SetState(track, std::make_unique<TrackState>());
            return DefWindowProcW(track, message, wParam, lParam);
        case TBM_GETPOS:
            return s->pos;
        case TBM_GETRANGEMIN:
            return s->min;
        case TBM_GETRANGEMAX:
            return s->max;
        case TBM_SETPOS:
            s->pos = std::clamp(static_cast<int>(lParam), s->min, std::max(s->min, s->max));
            if (wParam) InvalidateRect(track, nullptr, TRUE);
            return 0;
        case TBM_SETRANGE:
            // Signed words, unlike the progress bar's, so a range such as -50 to 50 can be packed.
            s->min = static_cast<short>(LOWORD(lParam));
            s->max = static_cast<short>(HIWORD(lParam));
            s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
            return 0;
        case TBM_SETRANGEMIN:
            s->min = static_cast<int>(lParam);
            s->pos = std::max(s->pos, s->min);
            return 0;
        case TBM_SETRANGEMAX:
            s->max = static_cast<int>(lParam);
            s->pos = std::min(s->pos, s->max);
            return 0;
        case TBM_SETTICFREQ:
            s->ticFreq = static_cast<int>(wParam);
            return 0;
        case TBM_SETPAGESIZE: {
            int old = s->page;
            s->page = static_cast<int>(lParam);
            return old;
        }
        case TBM_GETPAGESIZE:
            return s->page;
        case TBM_SETLINESIZE: {
            int old = s->line;
            s->line = static_cast<int>(lParam);
            return old;
        }
        case TBM_GETLINESIZE:
            return s->line;
        case WM_KEYDOWN: {
            int code;
            int pos = s->pos;
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                    code = TB_LINEUP;
                    pos -= s->line;
                    break;
                case VK_RIGHT:
                case VK_DOWN:
                    code = TB_LINEDOWN;
                    pos += s->line;
                    break;
                case VK_PRIOR:
                    code = TB_PAGEUP;
                    pos -= s->page;
                    break;
                case VK_NEXT:
                    code = TB_PAGEDOWN;
                    pos += s->page;
                    break;
                case VK_HOME:
                    code = TB_TOP;
                    pos = s->min;
                    break;
                case VK_END:
                    code = TB_BOTTOM;
                    pos = s->max;
                    break;
                default:
                    return 0;
            }
            // A step past the end stops there but is still reported: 95 plus a page of 20 gives
            // TB_PAGEDOWN with 100. The position is stored before the report, so a parent that
            // asks for it sees the new one.
            s->pos = std::clamp(pos, s->min, std::max(s->min, s->max));
            InvalidateRect(track, nullptr, TRUE);
            TrackReport(track, code, s->pos);
            TrackReport(track, TB_ENDTRACK, 0);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE: {
            // A press takes the focus so that the keys work next. SetFocus sends messages to other
            // code, which is why the state is looked up again below.
            if (message == WM_LBUTTONDOWN && GetFocus() != track) SetFocus(track);
            if (message == WM_MOUSEMOVE && !(wParam & 1)) return 0;  // MK_LBUTTON: a drag
            bool vertical = StyleOf(track) & TBS_VERT;
            int along = static_cast<short>(vertical ? HIWORD(lParam) : LOWORD(lParam));
            if (auto* again = State<TrackState>(track)) {
                // A press anywhere moves the position straight to the pointer, by the same path as
                // a drag; the mouse makes no page steps.
                again->pos = PosFromX(*again, track, along);
                InvalidateRect(track, nullptr, TRUE);
                TrackReport(track, TB_THUMBTRACK, again->pos);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            TrackReport(track, TB_THUMBPOSITION, s->pos);
            TrackReport(track, TB_ENDTRACK, 0);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_PAINT:
            return PaintStock(track);
        default:
            return DefWindowProcW(track, message, wParam, lParam);
    }
}

// ---- Up-down ----

struct UpDownState : ControlState {
    // `min` may be above `max`, so code that limits `pos` must put the two in order first.
    int min = 100, max = 0, pos = 0;  // Windows' default range runs downwards
    HWND buddy = nullptr;
    void Describe(plat::WindowView* view) const override {
        view->rangeMin = min;
        view->rangeMax = max;
        view->position = pos;
        view->buddy = buddy;
    }
};

// Does nothing without a buddy or without UDS_SETBUDDYINT. The text is plain decimal, with no
// thousands separators.
void WriteBuddy(HWND updown, const UpDownState& s) {
    if (!s.buddy || !(StyleOf(updown) & UDS_SETBUDDYINT)) return;
    std::u16string text = plat::FromUtf8(std::to_string(s.pos));
    SetWindowTextW(s.buddy, text.c_str());
}

// UDS_ALIGNRIGHT and UDS_ALIGNLEFT: the control takes the buddy's height and stands at its right
// (left) edge, inside what the buddy covered, and the buddy gives up the control's width there.
void AlignToBuddy(HWND updown, HWND buddy) {
    const DWORD style = StyleOf(updown);
    if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    HWND parent = GetParent(updown);
    RECT b{}, u{};
    if (!GetWindowRect(buddy, &b) || !GetWindowRect(updown, &u)) return;
    // The rectangle was in screen coordinates, while SetWindowPos places a child in its parent's.
    // The cast treats the rectangle as its two corner points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    const int width = u.right - u.left;
    const int height = b.bottom - b.top;
    // With a buddy from 10 to 110 and a control 16 wide, right alignment puts the control at 94
    // and leaves the buddy 10 to 94; left alignment puts the control at 10 and the buddy at 26 to
    // 110.
    const int left = (style & UDS_ALIGNRIGHT) ? b.right - width : b.left;
    const int buddyLeft = (style & UDS_ALIGNRIGHT) ? b.left : b.left + width;
    constexpr UINT kKeep = SWP_NOZORDER | SWP_NOACTIVATE;
    // The floor of 0 covers a buddy narrower than the control.
    SetWindowPos(buddy, nullptr, buddyLeft, b.top, std::max(0, b.right - b.left - width), height,
                 kKeep);
    SetWindowPos(updown, nullptr, left, b.top, width, height, kKeep);
}

LRESULT CALLBACK UpDownProc(HWND updown, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = State<UpDownState>(updown);
    if (!s && message != WM_NCCREATE) return DefWindowProcW(updown, message, wParam, lParam);
    switch (message) {
        case WM_NCCREATE:
            SetState(updown, std::make_unique<UpDownState>());
            return DefWindowProcW(updown, message, wParam, lParam);
        // Comes after WM_NCCREATE, so the state that UDM_SETBUDDY needs is already attached.
        case WM_CREATE:
            // The automatic buddy is the window created just before, the previous in z-order.
            if (StyleOf(updown) & UDS_AUTOBUDDY)
                if (HWND before = GetWindow(updown, GW_HWNDPREV))
                    SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(before), 0);
            return 0;
        case UDM_SETRANGE:
            // The maximum is in the low word and the minimum in the high one, the reverse of the
            // trackbar's and progress bar's messages. The position isn't refitted here; the next
            // position set or accepted click brings it inside.
            s->max = static_cast<short>(LOWORD(lParam));
            s->min = static_cast<short>(HIWORD(lParam));
            return 0;
        case UDM_SETRANGE32:
            s->min = static_cast<int>(wParam);
            s->max = static_cast<int>(lParam);
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(s->max), static_cast<WORD>(s->min));
        case UDM_GETRANGE32:
            if (wParam) *reinterpret_cast<int*>(wParam) = s->min;
            if (lParam) *reinterpret_cast<int*>(lParam) = s->max;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            int old = s->pos;
            int wanted = message == UDM_SETPOS ? static_cast<short>(LOWORD(lParam))
                                               : static_cast<int>(lParam);
            // With the default 100 to 0 the bounds are passed as 0 and 100; std::clamp is
            // undefined for bounds in the wrong order.
            s->pos = std::clamp(wanted, std::min(s->min, s->max), std::max(s->min, s->max));
            WriteBuddy(updown, *s);
            return old;
        }
        case UDM_GETPOS:
            // The low word holds the position's bits, so a caller must read it as a short to get a
            // negative one; the zero high word means success.
            return MAKELONG(static_cast<WORD>(s->pos), 0);
        case UDM_GETPOS32:
            // The flag reports an error, so FALSE means that the position is valid.
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
            return s->pos;
        case UDM_SETBUDDY: {
            HWND old = s->buddy;
            // Stored first because WriteBuddy reads it from the state. A null handle detaches the
            // buddy: both calls below then do nothing.
            s->buddy = reinterpret_cast<HWND>(wParam);
            AlignToBuddy(updown, s->buddy);
            WriteBuddy(updown, *s);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(s->buddy);
        case WM_LBUTTONDOWN: {
            // The upper (or, with UDS_HORZ, the right) half steps towards the range's maximum.
            RECT client;
            GetClientRect(updown, &client);
            bool horizontal = StyleOf(updown) & UDS_HORZ;
            bool up = horizontal ? static_cast<short>(LOWORD(lParam)) >= client.right / 2
                                 : static_cast<short>(HIWORD(lParam)) < client.bottom / 2;
            // The sign follows the range's direction: the upper half gives +1 for 0 to 10, but -1
            // for the default 100 to 0.
            int delta = (up ? 1 : -1) * (s->max >= s->min ? 1 : -1);
            NMUPDOWN note{};
            note.iPos = s->pos;
            note.iDelta = delta;
            // A nonzero answer refuses the step. `note.iDelta` is read again afterwards, so the
            // parent can also change the size of the step.
            if (NotifyParent(updown, &note.hdr, UDN_DELTAPOS)) return 0;
            // The parent's handler may have changed the position or destroyed the control, so the
            // earlier pointer can't be relied on.
            auto* again = State<UpDownState>(updown);
            if (!again) return 0;
            int lo = std::min(again->min, again->max);
            int hi = std::max(again->min, again->max);
            int pos = again->pos + note.iDelta;
            // In a range of 0 to 10, a step up from 10 gives 11, which becomes 0 with UDS_WRAP and
            // 10 without it.
            if (pos < lo || pos > hi) {
                if (!(StyleOf(updown) & UDS_WRAP))
                    pos = std::clamp(pos, lo, hi);
                else
                    pos = pos < lo ? hi : lo;
            }
            again->pos = pos;
            WriteBuddy(updown, *again);
            UINT report = horizontal ? WM_HSCROLL : WM_VSCROLL;
            // Sent once the position and the buddy's text are up to date. From here on only local
            // values and the handle are used, because the parent's handler may destroy the
            // control.
            SendMessageW(GetParent(updown), report,
                         MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)),
                         reinterpret_cast<LPARAM>(updown));
            SendMessageW(GetParent(updown), report,
                         MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(pos)),
                         reinterpret_cast<LPARAM>(updown));
            return 0;
        }
        case WM_PAINT:
            return PaintStock(updown);
        default:
            return DefWindowProcW(updown, message, wParam, lParam);
    }
}

// The constructor of the static object below registers the classes during static initialization,
// so RegisterSystemClass must work before main and can't count on other files' globals being
// constructed.
struct Registrar {
    Registrar() {
        RegisterSystemClass(u"ScrollBar", ScrollBarProc, 0);
        RegisterSystemClass(TRACKBAR_CLASSW, TrackbarProc, 0);
        RegisterSystemClass(UPDOWN_CLASSW, UpDownProc, 0);
        RegisterSystemClass(PROGRESS_CLASSW, ProgressProc, 0);
    }
} g_registrar;

}  // namespace

extern "C" {

// Only SB_CTL is handled, where `window` is the scroll bar control itself; a window's own SB_HORZ
// and SB_VERT bars get 0. The result is the new position, while SetScrollPos returns the old one.
int WINAPI SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
    if (bar != SB_CTL) return 0;
    return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                         reinterpret_cast<LPARAM>(info)));
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
    if (bar != SB_CTL) return FALSE;
    return static_cast<BOOL>(
        SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}

int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
    if (bar != SB_CTL) return 0;
    return static_cast<int>(SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}

// During a drag this still gives the position last set, not the one under the thumb.
int WINAPI GetScrollPos(HWND window, int bar) {
    if (bar != SB_CTL) return 0;
    return static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0));
}

BOOL WINAPI SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw) {
    if (bar != SB_CTL) return FALSE;
    SendMessageW(window, SBM_SETRANGE, static_cast<WPARAM>(min), max);
    // SBM_SETRANGE doesn't repaint by itself.
    if (redraw) InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT min, LPINT max) {
    if (bar != SB_CTL) return FALSE;
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(min),
                 reinterpret_cast<LPARAM>(max));
    return TRUE;
}

// Only checks the structure's size. The classes are already registered by `g_registrar`, so the
// set of classes asked for isn't looked at.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

}  // extern "C"
