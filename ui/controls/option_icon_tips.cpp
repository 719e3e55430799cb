// The tools of the installed-option icons: added at the page's start with empty texts, and at
// every activation placed over the device picture and given their texts. A tray that is not
// installed keeps an empty rectangle, so that no tip shows over it.
#include "ui/controls/option_icon_tips.h"

#include "core/rules/option_lists.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "ui/controls/tooltips.h"
#include "ui/sheet/device_options.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_context.h"
#include "ui/sheet/option_icons.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"

namespace {

// The result can be null, so both functions below test it before using it.
OptionIconData* DataOf(HWND dialog) {
    return static_cast<OptionIconData*>(Sht_GetOptionIconData(Sht_GetWindowState(dialog)));
}

// The name of the paper source's value for the manual feed.
int ManualFeedText(const MessageContext* context, WCHAR* text) {
    OptionList* list = Sht_LookupOptionList(context, kPaperSourceSetting);
    // The list is acquired only when the lookup finds none, and a non-zero result from acquiring
    // ends the search without a name.
    if (!list && Sht_AcquireOptionList(context->window, Sys_GetResourceModule(), context->model,
                                       kPaperSourceSetting, 0, nullptr, &list) != 0)
        return 0;
    for (LONG n = 0; n < Opt_GetCount(list); ++n) {
        const OptionItem* item = Opt_GetItem(list, n);
        // A matching item without text is passed over. If no item qualifies, the 0 returned makes
        // the caller stop its update.
        if (item && item->value == kManualFeedTray && item->text) {
            // The buffer is one of the page's stored texts and may still hold the name from an
            // earlier activation, so it is emptied before the append.
            text[0] = 0;
            Sht_AppendTipText(text, kOptionTipChars, item->text, kOptionTipAnsiBytes);
            return 1;
        }
    }
    return 0;
}

}  // namespace

int Ctl_AddOptionIconTooltips(HWND dialog) {
    OptionIconData* data = DataOf(dialog);
    if (!data) return 0;
    // The update skips rows by the same bit test, so it addresses only tools that were added here.
    // The tray code serves as the tool's id in both.
    for (const OptionIconRow& row : kOptionIconRows)
        if (data->installedTrays & row.bit)
            Ctl_AddTooltip(dialog, data->tooltip, row.trayCode, TTF_SUBCLASS, u"");
    return 1;
}

int Ctl_UpdateOptionIconTooltips(MessageContext* context, HWND dialog) {
    OptionIconData* data = DataOf(dialog);
    SheetState* state = Sht_GetWindowState(dialog);
    if (!context || !data || !state) return 0;
    RECT picture{};
    HWND control = GetDlgItem(dialog, kDevicePictureControl);
    if (!control || !GetWindowRect(control, &picture)) return 0;
    // GetWindowRect answers in screen coordinates, while the icon places are worked out in the
    // dialog's client area. The rectangle is converted as two points, its corners.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&picture), 2);
    for (int i = 0; i < kOptionIconRowCount; ++i) {
        const OptionIconRow& row = kOptionIconRows[i];
        if (!(data->installedTrays & row.bit)) continue;
        LONG installed = 0;
        if (!Sht_GetSetting(context, row.installedDdmid, &installed)) return 0;
        if (!installed) {
            // The tool itself stays registered, so a later activation that finds the option
            // installed can give it a place again.
            const RECT empty{};
            Ctl_SetTooltipRect(dialog, data->tooltip, row.trayCode, TTF_SUBCLASS, &empty);
            continue;
        }
        RECT place{};
        if (!Sht_GetOptionIconRect(state->model, row.rectDdmid, picture.left, picture.top, &place))
            return 0;
        WCHAR* text = data->texts[i];
        // The manual feed takes its name from the paper source list, while the other trays have
        // theirs built from the model's item ids.
        if (row.trayCode == kManualFeedTray) {
            if (!ManualFeedText(context, text)) return 0;
        } else {
            WORD ids[3] = {};
            if (!Dev_GetTrayItemIds(row.trayCode, ids) ||
                !Sht_BuildTrayTooltipText(context, state->model, row.trayCode, ids[0], ids[1],
                                          text))
                return 0;
        }
        // Place and text are handed over only after both were obtained, so a row that fails keeps
        // its tool's former rectangle.
        Ctl_SetTooltipRect(dialog, data->tooltip, row.trayCode, TTF_SUBCLASS, &place);
        Ctl_UpdateTooltipText(dialog, data->tooltip, row.trayCode, TTF_SUBCLASS, text);
    }
    return 1;
}
