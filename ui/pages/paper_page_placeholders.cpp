// Stand-ins for the Main page's handlers that the Paper page shares and for the printer
// picture's handler: each does what the framework or the control type does by default, so the
// page works fully until the Main page and the picture files bring their own.
#include "ui/pages/paper_page_placeholders.h"

#include "ui/controls/control_behaviours.h"

INT_PTR Pg_MainPageInitPlaceholder(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   int dialogIndex, HandlerFrame* frame) {
    return Sht_OnInitPage(window, message, wParam, lParam, dialogIndex, frame);
}

INT_PTR Pg_MainPageSetActivePlaceholder(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        int dialogIndex, HandlerFrame* frame) {
    return Sht_OnSetActive(window, message, wParam, lParam, dialogIndex, frame);
}

INT_PTR Pg_MainOutputSizeCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    return Ctl_ComboBehaviour(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pic_PrinterPictureHandler(MessageContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const DialogItem* item, const void* typeData) {
    ItemHandler standard = Sht_GetDefaultHandler(context);
    return standard ? standard(context, message, wParam, lParam, item, typeData) : 0;
}
