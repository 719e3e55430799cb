// The start and activation of the Main page and the Paper tab.
#include "ui/pages/main_page.h"
#include "ui/sheet/message_dispatch.h"

INT_PTR Pg_PageInitWithOptionIcons(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   int dialogIndex, HandlerFrame* frame) {
    const INT_PTR result = Sht_OnInitPage(window, message, wParam, lParam, dialogIndex, frame);
    return result;
}

INT_PTR Pg_PageActivateWithOptionIcons(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       int dialogIndex, HandlerFrame* frame) {
    return Sht_OnSetActive(window, message, wParam, lParam, dialogIndex, frame);
}
