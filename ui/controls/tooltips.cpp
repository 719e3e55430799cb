// Each wrapper sends one tooltip message with a zeroed TOOLINFOW whose size leaves out the
// trailing reserved pointer: the size every version of the common controls takes. The instance
// is the resource module, so a text given as a string id loads from it. The tooltip window is
// "tooltips_class32" owned by the dialog and always shown, even over an inactive window.
#include "ui/controls/tooltips.h"

#include <cstddef>

#include "core/services/sys_locks.h"
#include "ui/sheet/control_port.h"
#include "win/commctrl.h"

namespace {

constexpr UINT kToolInfoSize = offsetof(TTTOOLINFOW, lpReserved);

TTTOOLINFOW ToolInfo(HWND owner, UINT id, UINT flags) {
    TTTOOLINFOW info{};
    info.cbSize = kToolInfoSize;
    info.uFlags = flags;
    info.hwnd = owner;
    info.uId = id;
    info.hinst = Sys_GetResourceInstance();
    return info;
}

int SendText(UINT message, HWND owner, HWND tooltip, UINT id, UINT flags, const WCHAR* text) {
    if (!text) return 0;
    TTTOOLINFOW info = ToolInfo(owner, id, flags);
    info.lpszText = const_cast<WCHAR*>(text);
    SendMessageW(tooltip, message, 0, reinterpret_cast<LPARAM>(&info));
    return 1;
}

}  // namespace

int Ctl_AddTooltip(HWND owner, HWND tooltip, UINT id, UINT flags, const WCHAR* text) {
    return SendText(TTM_ADDTOOLW, owner, tooltip, id, flags, text);
}

int Ctl_UpdateTooltipText(HWND owner, HWND tooltip, UINT id, UINT flags, const WCHAR* text) {
    return SendText(TTM_UPDATETIPTEXTW, owner, tooltip, id, flags, text);
}

int Ctl_SetTooltipRect(HWND owner, HWND tooltip, UINT id, UINT flags, const RECT* rect) {
    TTTOOLINFOW info = ToolInfo(owner, id, flags);
    if (rect) info.rect = *rect;
    SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
    return 1;
}

HWND Ctl_CreateTooltipWindow(HWND dialog, int maximumWidth) {
    HWND tooltip = CreateWindowExW(0, u"tooltips_class32", nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                   Sys_GetResourceInstance(), nullptr);
    if (tooltip && maximumWidth) SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, maximumWidth);
    return tooltip;
}
