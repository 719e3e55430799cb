// The tooltip control ("tooltips_class32"): its tools, each named by window and id, with flags,
// rectangle and text (given, a string resource, or asked of the tool's window through
// TTN_GETDISPINFOW), and the maximum tip width. Nothing pops up by hovering without a mouse: a
// test reads a tool's text with TTM_GETTEXTW, which asks for a callback text as showing the tip
// would, and a tracking tool's tip shows where TTM_TRACKPOSITION puts it while
// TTM_TRACKACTIVATE has it on, sized to its text, which it paints on the info colours.
#include <algorithm>
#include <memory>
#include <vector>

#include "user_internal.h"
#include "win/commctrl.h"
#include "win/library.h"
#include "win/user.h"

namespace {

using namespace plat::user;

struct Tool {
    HWND window;
    UINT_PTR id;
    UINT flags;
    RECT rect;
    HINSTANCE instance;
    bool callback;
    std::u16string text;
    LPARAM param;
};

struct TooltipState : ControlState {
    std::vector<Tool> tools;
    int maxWidth = -1;
    bool active = true;
    POINT track{0, 0};  // where a tracking tip shows, on the screen
    bool tracking = false;
    void Describe(plat::WindowView* view) const override {
        for (const Tool& t : tools)
            view->tools.push_back({t.window, t.id, t.flags, t.rect, t.callback ? u"" : t.text});
        view->maxTipWidth = maxWidth;
    }
    Tool* Find(const TTTOOLINFOW* info) {
        if (!info) return nullptr;
        for (Tool& t : tools)
            if (t.window == info->hwnd && t.id == info->uId) return &t;
        return nullptr;
    }
};

// The text of a TOOLINFO: a callback, a string resource of its module, or the text itself.
void TakeText(Tool* tool, const TTTOOLINFOW* info) {
    tool->callback = info->lpszText == LPSTR_TEXTCALLBACKW;
    tool->text.clear();
    if (tool->callback || !info->lpszText) return;
    if (IS_INTRESOURCE(info->lpszText)) {
        WCHAR buffer[1024];
        LoadStringW(info->hinst, LOWORD(info->lpszText), buffer, 1024);
        tool->text = buffer;
    } else {
        tool->text = info->lpszText;
    }
}

// The text a tool shows now: its own, or what its window answers for a callback.
std::u16string ToolText(HWND tip, const Tool& t) {
    if (!t.callback) return t.text;
    NMTTDISPINFOW disp{};
    disp.uFlags = t.flags;
    disp.lParam = t.param;
    disp.hdr = {tip, t.id, TTN_GETDISPINFOW};
    SendMessageW(t.window, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&disp));
    if (disp.lpszText && IS_INTRESOURCE(disp.lpszText)) {
        WCHAR buffer[1024];
        LoadStringW(disp.hinst, LOWORD(disp.lpszText), buffer, 1024);
        return buffer;
    }
    return disp.lpszText ? disp.lpszText : disp.szText;
}

// A tip's margins around its text: a one-pixel border and room inside it.
constexpr int kTipMarginX = 5, kTipMarginY = 3;

// Shows the tip of a tracking tool at the tracked point, sized to its text, or hides it.
void ShowTip(HWND tip, TooltipState* s, const Tool* tool) {
    if (!tool || !s->active) {
        s->tracking = false;
        ShowWindow(tip, SW_HIDE);
        return;
    }
    const std::u16string text = ToolText(tip, *tool);
    StoreText(tip, text);
    SIZE size{0, 0};
    if (const plat::WindowPainter* painter = Painter())
        size = painter->measureText(tip, text, s->maxWidth);
    s->tracking = true;
    SetWindowPos(tip, HWND_TOP, s->track.x, s->track.y, size.cx + 2 * kTipMarginX,
                 size.cy + 2 * kTipMarginY, SWP_NOACTIVATE);
    ShowWindow(tip, SW_SHOWNA);
    InvalidateRect(tip, nullptr, TRUE);
}

LRESULT CALLBACK TooltipProc(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = State<TooltipState>(tip);
    if (!s && message != WM_NCCREATE) return DefWindowProcW(tip, message, wParam, lParam);
    auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
    switch (message) {
        case WM_NCCREATE:
            SetState(tip, std::make_unique<TooltipState>());
            return DefWindowProcW(tip, message, wParam, lParam);
        case TTM_ADDTOOLW: {
            if (!info || info->cbSize < offsetof(TTTOOLINFOW, lParam)) return FALSE;
            Tool tool{info->hwnd, info->uId, info->uFlags, info->rect, info->hinst, false, {}, 0};
            if (info->cbSize >= offsetof(TTTOOLINFOW, lpReserved)) tool.param = info->lParam;
            TakeText(&tool, info);
            if (Tool* old = s->Find(info))
                *old = tool;
            else
                s->tools.push_back(tool);
            return TRUE;
        }
        case TTM_DELTOOLW:
            if (info)
                std::erase_if(s->tools, [&](const Tool& t) {
                    return t.window == info->hwnd && t.id == info->uId;
                });
            return 0;
        case TTM_NEWTOOLRECTW:
            if (Tool* t = s->Find(info)) t->rect = info->rect;
            return 0;
        case TTM_UPDATETIPTEXTW:
            if (Tool* t = s->Find(info)) {
                t->instance = info->hinst;
                TakeText(t, info);
            }
            return 0;
        case TTM_SETTOOLINFOW:
            if (Tool* t = s->Find(info)) {
                t->flags = info->uFlags;
                t->rect = info->rect;
                TakeText(t, info);
            }
            return 0;
        case TTM_GETTOOLINFOW: {
            Tool* t = s->Find(info);
            if (!t) return FALSE;
            info->uFlags = t->flags;
            info->rect = t->rect;
            info->hinst = t->instance;
            if (t->callback) info->lpszText = LPSTR_TEXTCALLBACKW;
            return TRUE;
        }
        case TTM_GETTEXTW: {
            Tool* t = s->Find(info);
            if (!t || !info->lpszText) return 0;
            const std::u16string text = ToolText(tip, *t);
            // wParam bounds the copy when given, as comctl32 6 takes it.
            size_t room = wParam ? static_cast<size_t>(wParam) : 80;
            return CopyText(text, room, reinterpret_cast<LPARAM>(info->lpszText));
        }
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(s->tools.size());
        case TTM_SETMAXTIPWIDTH: {
            int old = s->maxWidth;
            s->maxWidth = static_cast<int>(lParam);
            return old;
        }
        case TTM_GETMAXTIPWIDTH:
            return s->maxWidth;
        case TTM_ACTIVATE:
            s->active = wParam != 0;
            if (!s->active && s->tracking) ShowTip(tip, s, nullptr);
            return 0;
        case TTM_TRACKACTIVATE: {
            Tool* t = s->Find(info);
            ShowTip(tip, s, wParam && t && (t->flags & TTF_TRACK) ? t : nullptr);
            return 0;
        }
        case TTM_TRACKPOSITION:
            s->track = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (s->tracking)
                SetWindowPos(tip, HWND_TOP, s->track.x, s->track.y, 0, 0,
                             SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        case TTM_SETDELAYTIME:
            return 0;
        case WM_PAINT:
            return PaintStock(tip);
        default:
            return DefWindowProcW(tip, message, wParam, lParam);
    }
}

struct Registrar {
    Registrar() { RegisterSystemClass(TOOLTIPS_CLASSW, TooltipProc, 0); }
} g_registrar;

}  // namespace
