// The start and activation of the Main page and the Paper tab: the framework's own handling,
// with the tooltips of the installed-option icons over the device picture. Apart from the page's
// items because the option icons and the page pictures each name their own picture control.
#include "ui/controls/option_icon_tips.h"
#include "ui/pages/main_page.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/option_icons.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

INT_PTR Pg_PageInitWithOptionIcons(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   int dialogIndex, HandlerFrame* frame) {
    const INT_PTR result = Sht_OnInitPage(window, message, wParam, lParam, dialogIndex, frame);
    // The data is one per sheet: only the tab that makes it adds the tools, over its picture.
    const bool made = Sht_GetOptionIconData(Sht_GetWindowState(window)) != nullptr;
    if (Sht_CreateOptionIconData(window) && !made) Ctl_AddOptionIconTooltips(window);
    return result;
}

INT_PTR Pg_PageActivateWithOptionIcons(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       int dialogIndex, HandlerFrame* frame) {
    // The tips name the paper each tray holds now, so they follow every visit of the page.
    if (frame && frame->context) Ctl_UpdateOptionIconTooltips(frame->context, window);
    return Sht_OnSetActive(window, message, wParam, lParam, dialogIndex, frame);
}
