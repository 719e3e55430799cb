// The value icon of a static control. The icon comes from the resource module; LoadIconW
// shares it, so releasing our handle after STM_SETICON leaves the control showing it.
#include "ui/controls/setting_icon.h"

#include "core/services/sys_locks.h"
#include "ui/sheet/sheet_queries.h"
#include "win/prsht.h"

INT_PTR Pic_SetIconFromValue(MessageContext* context, UINT message, WPARAM /*wParam*/,
                             const NMHDR* notify, const DialogItem* item,
                             SettingIconCallback callback) {
    const bool activation = message == WM_NOTIFY && notify && notify->code == PSN_SETACTIVE;
    if (!(activation || message == kRefreshMessage) || !context || !item || !callback) return 0;
    WORD iconId = 0;
    if (callback(context, Sht_GetItemDdmid(item), item->controlId, &iconId) != 0) return 0;
    HICON icon = LoadIconW(Sys_GetResourceInstance(), MAKEINTRESOURCEW(iconId));
    if (!icon) return 0;
    SendDlgItemMessageW(context->window, item->controlId, STM_SETICON,
                        reinterpret_cast<WPARAM>(icon), 0);
    DestroyIcon(icon);
    return 0;
}
