// The Main page, the document sheet's first tab, in its three layouts (templates 518, 3856 and
// 580, chosen by the model's finisher and capabilities), with the paper and output dialogs 53
// and 54 its buttons open. The page names the job type, the favorites, the most used settings,
// a summary, the model's pictures and the printer's status icon.
#include "ui/pages/main_page.h"

#include <iterator>

#include <cstring>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "ui/base/keyed_list.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/picture_port.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/favorites_dialogs.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pictures/device_picture_port.h"
#include "ui/pictures/picture_control.h"
#include "ui/pictures/setting_illustrations.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "ui/sheet/status_tool.h"

namespace {

// Extracts the notification code from either message form: the NMHDR behind lParam for WM_NOTIFY,
// the high word of wParam for WM_COMMAND. Anything else gives 0, and so does a WM_NOTIFY with a
// null lParam. BN_CLICKED is also 0, so a caller has to test the message before it trusts the
// code.
UINT CodeOf(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) return reinterpret_cast<const NMHDR*>(lParam)->code;
    if (message == WM_COMMAND) return HIWORD(wParam);
    return 0;
}

// PSN_SETACTIVE is not 0, so a WM_NOTIFY without a header, for which CodeOf answers 0, does not
// count as an activation.
bool IsActivation(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_NOTIFY &&
           CodeOf(message, wParam, lParam) == static_cast<UINT>(PSN_SETACTIVE);
}
// The property sheet sends PSN_KILLACTIVE both when another tab is chosen and when the sheet is
// confirmed with OK, so code behind this test runs in both cases.
bool IsDeactivation(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_NOTIFY &&
           CodeOf(message, wParam, lParam) == static_cast<UINT>(PSN_KILLACTIVE);
}
// The control is not checked: the item handlers using this test receive their own item, and the
// click that PostJobTypeClick posts passes it just as a user's click does.
bool IsClick(UINT message, WPARAM wParam) {
    return message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

// Hands a message on to the default behaviour held by the context, or answers 0 when there is
// none. The item and its data are parameters of their own, because some handlers pass on a
// different item from the one they were called with.
INT_PTR Chain(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
              const DialogItem* item, const void* typeData) {
    ItemHandler behaviour = Sht_GetDefaultHandler(context);
    return behaviour ? behaviour(context, message, wParam, lParam, item, typeData) : 0;
}

// Gives the fallback for any result other than 1, so a failed read looks like a chosen value.
// Callers pick a fallback that leads to the harmless branch: -1 matches no job type, and 0 differs
// from the 5 that disables the summary.
LONG Setting(const MessageContext* context, WORD ddmid, LONG fallback) {
    LONG value = 0;
    return Sht_GetSetting(context, ddmid, &value) == 1 ? value : fallback;
}

// 1 when the text setting reads and is empty; 0 when it holds text or cannot be read.
int IsEmptyText(const MessageContext* context, WORD ddmid) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    const WCHAR* text = Ddm_GetTypedText(settings, printerData, ddmid);
    return text && !*text ? 1 : 0;
}

// The click is posted, not sent, so it is handled after the current activation, leave or refresh
// message has returned. Sending it would open a dialog in the middle of that message. The
// parameters copy those of a real button click, so it takes the normal path through
// Pg_JobTypeButton.
void PostJobTypeClick(const MessageContext* context) {
    HWND page = Sht_GetContextWindow(context);
    PostMessageW(page, WM_COMMAND, MAKEWPARAM(kJobTypeButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, kJobTypeButton)));
}

}  // namespace

// One procedure serves all three layouts, since their descriptors name it together with different
// templates. It looks up the handler for the message, lets the page's own init and activate
// handlers be put in for slots 1 and 2, then calls the result. FALSE leaves the message to the
// dialog manager.
INT_PTR CALLBACK Pg_MainPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SlotHandler handler = nullptr;
    int slot = -1;
    if (!Sht_LookupSlotHandler(message, wParam, lParam, kKindTabPage, &handler, &slot))
        return FALSE;
    Sht_OverrideSlot(Pg_PageInitWithOptionIcons, 1, &handler, slot);
    Sht_OverrideSlot(Pg_PageActivateWithOptionIcons, 2, &handler, slot);
    // Tested after the overrides, because they receive the handler's address and may change it.
    if (!handler) return FALSE;
    return Sht_CallSlotHandler(window, message, wParam, lParam, 1, kKindTabPage, handler);
}

// --- Helpers ---

int Pg_MarkLeaveCheck(SheetState* state) {
    // The flag lets one later deactivation pass without the check for missing job type details;
    // Pg_JobTypeButton clears it when it uses it. Without capability 46 the flag stays as it was,
    // which is harmless since the leave check needs that capability too. The result is 1 in either
    // case.
    if (Sht_TestCapability(state, Pg_CapabilityBit(46)) == 1) Sht_SetLeaveCheckFlag(state, 1);
    return 1;
}

// Answers 1 when three things hold together: the job type is 1 or 2, text 5129 is empty, and the
// model's flags for setting 334 have the bit of value 2. Whatever cannot be read counts as no
// need, so no dialog opens by itself on a failed read. Job type 3 is not asked about here.
int Pg_JobTypeNeedsDetails(MessageContext* context) {
    const LONG jobType = Setting(context, 334, -1);
    if (jobType != 1 && jobType != 2) return 0;
    if (!IsEmptyText(context, 5129)) return 0;
    ModelHandle* model = Sht_GetContextModel(context);
    if (!model) return 0;
    WORD flags = 0;
    if (!Pg_GetSpecialFlags(model, 334, &flags)) return 0;
    // Other bits do not matter: flags of 3 give 3 & 2 = 2 and so 1, while flags of 1 or 4 give 0.
    return (flags & 2) ? 1 : 0;
}

// Returns 1 exactly when it has shown the warning, which the caller takes as the sign to hold back
// the leave. Types 1 and 2 depend on text 5129 and differ in their message, type 3 depends on text
// 435. Other types and an unreadable setting return 0 silently. The model's flags play no part,
// unlike in Pg_JobTypeNeedsDetails.
int Pg_WarnMissingJobTypeDetails(MessageContext* context) {
    WORD ddmid = 0;
    int textId = 0;
    switch (Setting(context, 334, -1)) {
        case 1:
            ddmid = 5129;
            textId = 4727;
            break;
        case 2:
            ddmid = 5129;
            textId = 4728;
            break;
        case 3:
            ddmid = 435;
            textId = 4726;
            break;
        default:
            return 0;
    }
    if (!IsEmptyText(context, ddmid)) return 0;
    Utl_MessageBoxFromResources(Sht_GetContextWindow(context), 265, nullptr, MB_OK | MB_ICONWARNING,
                                textId, nullptr);
    return 1;
}

// Makes a cached option list be built anew by dropping all references to it and taking the same
// number again, so the holders' count still balances afterwards. A list pointer obtained before
// the call may be stale and should be looked up again. With no cache, no entry or no references it
// does nothing and returns 0.
int Pg_ReloadOptionList(MessageContext* context, WORD ddmid) {
    HWND window = Sht_GetContextWindow(context);
    KeyedList* cache = Sht_GetOptionListCache(window);
    if (!cache) return 0;
    const auto* entry = static_cast<OptionListCacheEntry*>(Lst_Find(cache, ddmid, kAnySubkey));
    // The count is copied now because the entry must not be read once its references are released.
    // With 3 references, three releases are followed by three acquires, and the result is 1 only
    // if all three succeed.
    const int references = entry ? entry->references : 0;
    if (references <= 0) return 0;
    for (int n = 0; n < references; ++n)
        Sht_ReleaseOptionList(window, ddmid);
    int acquired = 0;
    for (int n = 0; n < references; ++n) {
        OptionList* list = nullptr;
        // An answer of 0 means success here. The pointer received is dropped on purpose; what
        // matters is the reference left in the cache.
        if (Sht_AcquireOptionList(window, Sys_GetResourceModule(), Sht_GetContextModel(context),
                                  ddmid, 0, nullptr, &list) == 0)
            ++acquired;
    }
    return acquired == references ? 1 : 0;
}

// Asks whether a tray button should also select its tray value, and on Yes writes the setting and
// moves the combo. A result of 0 means that something could not be read or formatted. It is 1 in
// the other cases, including when there is nothing to offer or the user declines.
int Pg_OfferTrayValue(MessageContext* context, const DialogItem* item, WORD ddmid, HWND combo,
                      LONG trayValue, UINT questionId) {
    HWND window = Sht_GetContextWindow(context);
    OptionList* list = Sht_LookupOptionList(context, ddmid);
    if (!window || !list) return 0;
    LONG index = -1;
    // The loop runs to the end, so the last of several items with the same value would win. The
    // index counts all values of the list, hidden ones included, which is what Sht_GetValueState
    // expects but not what the combo uses.
    for (LONG n = 0; n < list->count; ++n)
        if (static_cast<LONG>(list->items[n].value) == trayValue) index = n;
    if (index < 0) return 1;
    SHORT state = kStateAllowed;
    if (!Sht_GetValueState(window, ddmid, index, &state, nullptr)) return 0;
    // No question is asked when the value is not allowed at present, or when it is already the
    // current one. An unreadable setting yields -1, which matches neither 4 nor 7, so the question
    // is still put.
    if (state != kStateAllowed || Setting(context, ddmid, -1) == trayValue) return 1;
    const WCHAR* name = list->name ? list->name : u"";
    const WCHAR* value = list->items[index].text ? list->items[index].text : u"";
    WCHAR* question = nullptr;
    // The text takes the setting's name once and the value's text twice. The formatted string is
    // allocated for the caller, so it has to be released with GlobalFree after the message box,
    // whatever the answer.
    if (!Utl_FormatResourceString(nullptr, &question, 0, questionId, name, value, value)) return 0;
    const int answer = MessageBoxW(window, question, name, MB_YESNO | MB_ICONINFORMATION);
    GlobalFree(question);
    if (answer != IDYES) return 1;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    // The value is written with the type recorded in the option list, so this function needs no
    // knowledge of how the setting is stored.
    Ddm_SetValueOfType(settings, printerData, ddmid, static_cast<UINT>(list->type),
                       static_cast<DWORD>(trayValue));
    // The combo lists only the values that are not hidden.
    LONG row = 0;
    // Turns the list index into a combo row by counting the visible values before it. With index 3
    // and value 1 hidden, values 0 and 2 count and the row is 2. A value whose state cannot be
    // read is not counted either.
    for (LONG n = 0; n < index; ++n) {
        SHORT valueState = kStateAllowed;
        if (Sht_GetValueState(window, ddmid, n, &valueState, nullptr) && valueState != kStateHidden)
            ++row;
    }
    // CB_SETCURSEL does not make the combo send CBN_SELCHANGE, so moving the selection does not
    // pass for a choice by the user. The setting therefore has to be written separately, as done
    // above.
    if (combo) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    (void)item;
    const DialogItem* trayItem = Sht_FindItem(window, Sht_GetDialogIndex(context), 1016);
    if (trayItem) Chain(context, kRefreshMessage, 0, 0, trayItem, trayItem->typeData);
    return 1;
}

// Works out afresh whether the status icon is visible. It starts from hidden and changes to
// allowed only when the status tool is enabled for the page and its stored BidiLink value reads as
// 1. A missing sheet, a failed read or another value therefore hides the icon.
int Pg_UpdateStatusIcon(HWND dialog, HWND icon) {
    if (!icon) return 0;
    SHORT state = kStateHidden;
    SheetState* sheet = Sht_GetWindowState(dialog);
    if (sheet && Dev_IsStatusToolEnabled(dialog)) {
        BYTE* value = nullptr;
        if (Dev_ReadStatusToolValue(sheet->printer, &value, u"BidiLink") == kHkcuRead && value) {
            DWORD link = 0;
            std::memcpy(&link, value, sizeof link);
            if (link == 1) state = kStateAllowed;
        }
        // Released whenever a buffer came back, even if the result of the read was not the
        // expected one, so that an unusual outcome does not leak it. This runs again on each timer
        // tick, where a leak would add up.
        if (value) GlobalFree(value);
    }
    return Ctl_ApplyState(icon, state);
}

// --- The page's items ---

INT_PTR Pg_JobTypeButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData) {
    // The button's data are five items, one per job type; the current type's item stands for
    // the button in its default behaviour.
    const auto* byType = static_cast<const DialogItem*>(typeData);
    // The range check protects the index into the five items. A job type of 5, which the summary
    // functions treat specially, falls back to item 0, whose action does nothing, and so does an
    // unreadable setting.
    LONG jobType = Setting(context, 334, 0);
    if (jobType < 0 || jobType > 4) jobType = 0;
    const DialogItem* current = byType ? &byType[jobType] : item;
    // Leaving the page is checked only with capability 46, and the flag set by a button click
    // comes first: it is used up and the leave goes on. Otherwise, missing details bring the
    // warning and a posted click on this button. Returning 1 at that point skips the default
    // behaviour for the leave.
    if (IsDeactivation(message, wParam, lParam) && Pg_HasCapability(context, 46)) {
        SheetState* state = Sht_GetWindowState(Sht_GetContextWindow(context));
        if (Sht_GetLeaveCheckFlag(state)) {
            Sht_SetLeaveCheckFlag(state, 0);
        } else if (Pg_WarnMissingJobTypeDetails(context)) {
            PostJobTypeClick(context);
            return 1;
        }
    } else if (IsActivation(message, wParam, lParam)) {
        // On activation the dialog opens by itself if details are missing, without the warning
        // that the leave shows.
        if (Pg_JobTypeNeedsDetails(context)) PostJobTypeClick(context);
    } else if (message == kRefreshMessage) {
        // A refresh can have many causes, so the dialog is opened only if setting 334 itself has
        // changed, and only with capability 28. Without the test for the change, any other refresh
        // would open it again.
        if (Pg_HasCapability(context, 28) && Sht_IsSettingChanged(context, 334))
            PostJobTypeClick(context);
    } else if (IsClick(message, wParam)) {
        // The click goes on to open the job type's dialog, so the flag is set first, before the
        // chained call below acts on it.
        Pg_MarkLeaveCheck(Sht_GetWindowState(Sht_GetContextWindow(context)));
    }
    // The chosen item's own data are passed, not typeData: typeData is the whole array of items,
    // while the default button behaviour expects a single ButtonAction. With job type 2 the chosen
    // action is kTo42.
    return Chain(context, message, wParam, lParam, current, current->typeData);
}

// Ordinary sub-dialog button with one addition: the leave-check flag is set before the click is
// chained, so it already stands while the default behaviour opens the dialog.
INT_PTR Pg_MainSubDialogButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    if (IsClick(message, wParam))
        Pg_MarkLeaveCheck(Sht_GetWindowState(Sht_GetContextWindow(context)));
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_MainDialog20Button(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    return Pg_MainSubDialogButton(context, message, wParam, lParam, item, typeData);
}

// On activation the list of setting 8 is rebuilt before the paper text is written, so the text is
// made from the fresh list. A refresh rewrites the text without rebuilding.
INT_PTR Pg_SummaryItem(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const DialogItem* item, const void* typeData) {
    if (IsActivation(message, wParam, lParam)) {
        Pg_ReloadOptionList(context, 8);
        Pg_SummaryPaperText(context);
    } else if (message == kRefreshMessage) {
        Pg_SummaryPaperText(context);
    } else if (message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS) {
        // The summary is for reading, so it hands the focus to the next tab stop as soon as it
        // receives it. FALSE asks for the next control, not the previous one.
        HWND page = Sht_GetContextWindow(context);
        HWND next = GetNextDlgTabItem(page, GetDlgItem(page, item->controlId), FALSE);
        if (next) SetFocus(next);
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_SummaryText(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const DialogItem* item, const void* typeData) {
    HWND page = Sht_GetContextWindow(context);
    if (IsActivation(message, wParam, lParam) || message == kRefreshMessage) {
        WCHAR text[256] = {};
        // The room is counted in bytes: 256 characters of 2 bytes make 512, less 2 for the
        // terminator, which leaves 510. The buffer starts zeroed, so if nothing is written the
        // control is simply emptied. Changing the size of the buffer means changing this number
        // too.
        int remaining = 510;
        Pg_SummaryLayoutText(context, text, &remaining);
        SetDlgItemTextW(page, item->controlId, text);
        // Job type 5 greys the summary text and its label 3857. If the setting cannot be read, the
        // fallback 0 leaves both enabled.
        const BOOL enable = Setting(context, 334, 0) != 5;
        EnableWindow(GetDlgItem(page, item->controlId), enable);
        EnableWindow(GetDlgItem(page, 3857), enable);
    } else if (message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS) {
        // The focus moves on to button 3859, which opens the dialog where the summarised settings
        // can be changed.
        SetFocus(GetDlgItem(page, 3859));
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

// The default behaviour runs first and the enabled state is set afterwards, so the rule for job
// type 5 has the last word. The condition is the same as in Pg_SummaryText, which keeps text,
// label and button in step.
INT_PTR Pg_SummaryButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData) {
    const INT_PTR result = Pg_MainSubDialogButton(context, message, wParam, lParam, item, typeData);
    if (IsActivation(message, wParam, lParam) || message == kRefreshMessage)
        EnableWindow(GetDlgItem(Sht_GetContextWindow(context), item->controlId),
                     Setting(context, 334, 0) != 5);
    return result;
}

// After the default behaviour has run, activation limits the typed length to the digits of the
// largest allowed number. The limit is set again each time the page becomes active, so it follows
// a changed range.
INT_PTR Pg_CopiesEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData) {
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    if (IsActivation(message, wParam, lParam)) {
        LONG minimum = 0;
        LONG maximum = 0;
        int digits = 3;
        if (Sht_GetItemRange(context, item, &minimum, &maximum) == 1 && maximum > 0) {
            // Divides by ten until nothing is left: 999 goes to 99, 9 and 0 and gives 3 digits,
            // 1000 gives 4. The test for a positive maximum matters, because a count of 0 sent
            // with EM_LIMITTEXT would lift the limit instead of setting one. Without a usable
            // range it stays at 3.
            digits = 0;
            for (LONG v = maximum; v > 0; v /= 10)
                ++digits;
        }
        SendDlgItemMessageW(Sht_GetContextWindow(context), item->controlId, EM_LIMITTEXT,
                            static_cast<WPARAM>(digits), 0);
    }
    return result;
}

// The button's table entry carries an action that does nothing, because the choice is made here:
// capability 50 turns it into the web page button, and without it the button serves the status
// tool.
INT_PTR Pg_MainDeviceButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    if (Pg_HasCapability(context, 50))
        return Ctl_WebPageButton(context, message, wParam, lParam, item, typeData);
    return Ctl_StatusToolButton(context, message, wParam, lParam, item, typeData);
}

namespace {
// Opens only web addresses: a link of the model data that names a program, a file or another
// scheme is not handed to the shell.
bool IsWebAddress(const WCHAR* text) {
    auto starts = [text](const char16_t* prefix) {
        // Compares character by character and folds only A to Z, so the result does not depend on
        // the locale. A text shorter than the prefix stops at its terminator, which differs from
        // the prefix character, so nothing beyond its end is read.
        for (int n = 0; prefix[n]; ++n) {
            WCHAR c = text[n];
            if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
            if (c != prefix[n]) return false;
        }
        return true;
    };
    if (!text) return false;
    const int skip = starts(u"http://") ? 7 : starts(u"https://") ? 8 : 0;
    return skip && text[skip] && text[skip] != u'/';
}
}  // namespace

int Pg_IsModelLinkAddress(const WCHAR* text) {
    return IsWebAddress(text) ? 1 : 0;
}

// Takes over the left click and passes all other messages to the default picture procedure. The
// click returns 0 whether or not a link was opened, so a model without a usable link shows no
// reaction.
LRESULT Pg_LinkPictureProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item) {
    if (message == WM_LBUTTONDOWN) {
        HWND page = GetParent(control);
        ModelHandle* model = Sht_GetWindowModel(page);
        WCHAR* link = nullptr;
        // The address must be read successfully and pass the check before the shell sees it. The
        // string is ours to release, also when it was rejected, which is why the release below
        // stands outside this condition.
        if (Pg_ReadModelLink(model, &link) && IsWebAddress(link))
            ShellExecuteW(page, u"open", link, u"", u"", SW_SHOW);
        if (link) GlobalFree(link);
        return 0;
    }
    return Pic_DefaultPictureProc(control, message, wParam, lParam, item);
}

// Fits the control to the model's picture before the default behaviour handles the initialisation,
// so that behaviour already meets the final size. The zero position is ignored because of
// SWP_NOMOVE. If the size cannot be read, the control keeps the one from the template.
INT_PTR Pg_ModelPicture(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData) {
    if (message == WM_INITDIALOG) {
        ModelHandle* model = Sht_GetContextModel(context);
        WORD width = 0;
        WORD height = 0;
        if (Pg_GetModelPicture2Size(model, &width, &height))
            SetWindowPos(GetDlgItem(Sht_GetContextWindow(context), item->controlId), nullptr, 0, 0,
                         width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

// Handles the icon's timer and its click. Pg_StatusIcon sets the timer on the icon's own window
// without a callback, so WM_TIMER arrives here and the page has to be found as the parent.
LRESULT Pg_StatusIconProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item) {
    HWND page = GetParent(control);
    if (message == WM_TIMER && wParam == kStatusIconTimer) {
        Pg_UpdateStatusIcon(page, control);
        return 0;
    }
    if (message == WM_LBUTTONDOWN) {
        SheetState* state = Sht_GetWindowState(page);
        // The enabled state is asked again at the time of the click, because the icon's visibility
        // may be as old as the last tick. The 0 at the end is the one difference from the launch
        // in Pg_StatusToolPictureProc, which passes 1.
        if (state && Dev_IsStatusToolEnabled(page)) Dev_LaunchStatusTool(state->printer, page, 0);
        return 0;
    }
    return Pic_DefaultPictureProc(control, message, wParam, lParam, item);
}

// Keeps the icon current while the page is active: the timer runs from activation to deactivation,
// and a refresh updates it in between. With capability 50 no timer is used, and activation and
// refresh alone update it.
INT_PTR Pg_StatusIcon(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData) {
    const INT_PTR result = Chain(context, message, wParam, lParam, item, typeData);
    HWND page = Sht_GetContextWindow(context);
    HWND icon = GetDlgItem(page, item->controlId);
    const bool timed = !Pg_HasCapability(context, 50);
    if (IsActivation(message, wParam, lParam)) {
        // Setting a timer with an identifier already in use on the same window replaces it, so a
        // repeated activation does not add a second one. The update right after it saves waiting
        // for the first tick.
        if (timed) SetTimer(icon, kStatusIconTimer, kStatusIconPeriod, nullptr);
        Pg_UpdateStatusIcon(page, icon);
    } else if (IsDeactivation(message, wParam, lParam) || message == WM_DESTROY) {
        // WM_DESTROY is included for a page that goes away without a deactivation. Killing a timer
        // that is not running does no harm.
        if (timed) KillTimer(icon, kStatusIconTimer);
    } else if (message == kRefreshMessage) {
        Pg_UpdateStatusIcon(page, icon);
    }
    return result;
}

INT_PTR Pg_PaperSizeCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    HWND window = Sht_GetContextWindow(context);
    if (IsActivation(message, wParam, lParam)) {
        // The list is looked up by the item's current binding, not by a fixed number, and is
        // rebuilt before the default behaviour sees the activation.
        Pg_ReloadOptionList(context, Sht_GetCurrentBindingId(window, item));
    } else if (message == kRefreshMessage) {
        // Choosing the user-defined size leads on to the value range dialog. The message is posted
        // so that the refresh finishes first, and it carries the control's id in wParam. The test
        // for a change keeps an unrelated refresh from opening the dialog again while that size
        // stays selected.
        if (item->controlId == 1006 && Sht_IsSettingChanged(context, 8) &&
            Setting(context, 8, 0) == kUserPaperCode)
            PostMessageW(window, kAfterMessage, static_cast<WPARAM>(item->controlId), 0);
    } else if (message == kAfterMessage) {
        // The user-defined size opens the value range dialog through the active page's button.
        const DialogItem* range = Sht_FindItem(window, Sht_GetDialogIndex(context), 1816);
        // The button's behaviour is called directly with a made-up click and the button's own item
        // and data. A dialog without item 1816 has nothing to open, so the message ends here with
        // 0.
        if (!range) return 0;
        return Ctl_PushButtonBehaviour(context, WM_COMMAND, MAKEWPARAM(1816, BN_CLICKED),
                                       reinterpret_cast<LPARAM>(GetDlgItem(window, 1816)), range,
                                       range->typeData);
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_TrayCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     const DialogItem* item, const void* typeData) {
    // The states of the values are brought up to date before the default behaviour handles the
    // refresh, so it works with the current states.
    if (message == kRefreshMessage) Ctl_RefreshValueStates(context, item);
    return Chain(context, message, wParam, lParam, item, typeData);
}

namespace {
// Offers the tray value first and chains the click afterwards, so a Yes has already changed
// setting 265 when the dialog opens. The result of the offer is ignored: the button opens its
// dialog even when the user answers No.
INT_PTR TrayValueButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void* typeData, LONG value, UINT question) {
    if (IsClick(message, wParam)) {
        HWND window = Sht_GetContextWindow(context);
        Pg_OfferTrayValue(context, item, 265, GetDlgItem(window, 1016), value, question);
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}
}  // namespace

INT_PTR Pg_TrayValue4Button(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    return TrayValueButton(context, message, wParam, lParam, item, typeData, 4, 5189);
}

INT_PTR Pg_TrayValue7Button(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData) {
    if (IsClick(message, wParam))
        Pg_MarkLeaveCheck(Sht_GetWindowState(Sht_GetContextWindow(context)));
    return TrayValueButton(context, message, wParam, lParam, item, typeData, 7, 5190);
}

INT_PTR Pg_PageListButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    // As with the job type button, typeData is an array of items and not a ButtonAction. The mode
    // picks one of three, for example mode 2 the action kTo48, and a mode that cannot be read or
    // lies outside 0 to 2 becomes 0, which protects the index.
    const auto* byMode = static_cast<const DialogItem*>(typeData);
    int mode = 0;
    if (!Sht_GetPageListMode(Sht_GetWindowState(Sht_GetContextWindow(context)), &mode) ||
        mode < 0 || mode > 2)
        mode = 0;
    if (IsClick(message, wParam))
        Pg_MarkLeaveCheck(Sht_GetWindowState(Sht_GetContextWindow(context)));
    const DialogItem* current = byMode ? &byMode[mode] : item;
    // The chosen item and its own data go to the default behaviour, which could not make sense of
    // the array itself.
    return Chain(context, message, wParam, lParam, current, current->typeData);
}

// A left click is used up here even when the tool is disabled, so it does not reach the default
// procedure.
LRESULT Pg_StatusToolPictureProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                 const DialogItem* item) {
    HWND page = GetParent(control);
    const bool enabled = Dev_IsStatusToolEnabled(page) != 0;
    if (message == WM_LBUTTONDOWN) {
        SheetState* state = Sht_GetWindowState(page);
        if (enabled && state) Dev_LaunchStatusTool(state->printer, page, 1);
        return 0;
    }
    // Answering TRUE to WM_SETCURSOR ends the handling of the cursor, so the default picture
    // procedure gets no chance to set one of its own for a picture that cannot be used.
    if (message == WM_SETCURSOR && !enabled) return TRUE;
    return Pic_DefaultPictureProc(control, message, wParam, lParam, item);
}

// --- The tables ---

namespace {

constexpr BYTE kViewOnly[] = {kOptionEnabledViewOnly};
constexpr BYTE kLabelFollows[] = {kOptionLabelFollowsControl};

constexpr SettingBinding B(WORD ddmid) {
    return {ddmid, 3};
}
constexpr SettingBinding k8[] = {B(8)};
constexpr SettingBinding k12[] = {B(12)};
constexpr SettingBinding k16[] = {B(16)};
constexpr SettingBinding k18[] = {B(18)};
constexpr SettingBinding k265[] = {B(265)};
constexpr SettingBinding k270[] = {B(270)};
constexpr SettingBinding k320[] = {B(320)};
constexpr SettingBinding k331[] = {B(331)};
constexpr SettingBinding k334[] = {B(334)};
constexpr SettingBinding k341[] = {B(341)};
constexpr SettingBinding k388[] = {B(388)};
constexpr SettingBinding k438[] = {B(438)};
constexpr SettingBinding k444[] = {B(444)};
constexpr SettingBinding k445[] = {B(445)};
constexpr SettingBinding k448[] = {B(448)};
constexpr SettingBinding k449[] = {B(449)};
constexpr SettingBinding k450[] = {B(450)};
constexpr SettingBinding k453[] = {B(453)};
constexpr SettingBinding k1349[] = {B(1349)};
// Several settings can share one item. The item then states the length of this array by hand, 2
// for kBits and 3 for kBitsAndBin, so a binding added here needs a new count in the tables.
constexpr SettingBinding kBits[] = {B(1326), B(1327)};
constexpr SettingBinding kBitsAndBin[] = {B(266), B(1326), B(1327)};
constexpr SettingBinding k36868[] = {B(36868)};
constexpr SettingBinding k36874[] = {B(36874)};
constexpr SettingBinding k36882[] = {B(36882)};
constexpr SettingBinding k36896[] = {B(36896)};
constexpr SettingBinding k36897[] = {B(36897)};
constexpr SettingBinding k36898[] = {B(36898)};
constexpr SettingBinding k36899[] = {B(36899)};
constexpr SettingBinding k36904[] = {B(36904)};

constexpr ListControlData kCombo{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr EditTextRules kCopiesRules = {{nullptr, nullptr, nullptr, nullptr}, kNoStringId};
constexpr EditControlData kCopiesEdit = {kEditNumeric,
                                         3,
                                         &kCopiesRules,
                                         nullptr,
                                         kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk,
                                         nullptr};
constexpr EditItemData kCopiesData = {&kCopiesEdit};
constexpr SpinData kSpin = {0};
// The three radio items of setting 445 point to the same group, and the array lists their controls
// as 1763, 1769, 1764, which is not numeric order. Keep the order, and keep the count in the group
// data equal to the length of the array.
constexpr int k445Buttons[] = {1763, 1769, 1764};
constexpr RadioGroupData k445Group = {3, k445Buttons};
constexpr int k449Buttons[] = {1765, 1766};
constexpr RadioGroupData k449Group = {2, k449Buttons};
constexpr int k450Buttons[] = {1767, 1768};
constexpr RadioGroupData k450Group = {2, k450Buttons};

// For buttons whose real work is chosen elsewhere: Pg_MainDeviceButton picks between two
// behaviours itself, and the first job type has no dialog of its own.
constexpr ButtonAction kNothing = {kButtonNothing, nullptr};
// The descriptors are defined further down or in other modules. Their addresses can still be used
// in constant data, because they are objects of static storage declared in the headers.
constexpr SubDialogAction kOpen53 = {&kDialog53Descriptor, 0, 0};
constexpr SubDialogAction kOpen54 = {&kDialog54Descriptor, 0, 0};
constexpr SubDialogAction kOpen35 = {&kDialog35Descriptor, 0, 0};
constexpr SubDialogAction kOpen36 = {&kDialog36Descriptor, 0, 0};
// Where the last two fields are not zero, the second is 1 and the third repeats the ID that the
// opening button is bound to. Here that is 36868, the binding of button 1003; dialogs 37 and 48
// share 36874 because both open from button 1004.
constexpr SubDialogAction kOpen20 = {&kDialog20Descriptor, 1, 36868};
constexpr SubDialogAction kOpen10 = {&kDialog10Descriptor, 1, 36882};
constexpr SubDialogAction kOpen40 = {&kDialog40Descriptor, 1, 36898};
constexpr SubDialogAction kOpen41 = {&kDialog41Descriptor, 1, 36899};
constexpr SubDialogAction kOpen55 = {&kDialog55Descriptor, 0, 0};
constexpr SubDialogAction kOpen21 = {&kDialog21Descriptor, 0, 0};
constexpr SubDialogAction kOpen37 = {&kDialog37Descriptor, 1, 36874};
constexpr SubDialogAction kOpen48 = {&kDialog48Descriptor, 1, 36874};
constexpr SubDialogAction kOpen22 = {&kDialog22Descriptor, 0, 0};
constexpr SubDialogAction kOpen42 = {&kDialog42Descriptor, 0, 0};
constexpr SubDialogAction kOpen44 = {&kDialog44Descriptor, 0, 0};
constexpr SubDialogAction kOpen43 = {&kDialog43Descriptor, 0, 0};
constexpr ButtonAction kTo53 = {kButtonSubDialog, &kOpen53};
constexpr ButtonAction kTo54 = {kButtonSubDialog, &kOpen54};
constexpr ButtonAction kTo35 = {kButtonSubDialog, &kOpen35};
constexpr ButtonAction kTo36 = {kButtonSubDialog, &kOpen36};
constexpr ButtonAction kTo20 = {kButtonSubDialog, &kOpen20};
constexpr ButtonAction kTo10 = {kButtonSubDialog, &kOpen10};
constexpr ButtonAction kTo40 = {kButtonSubDialog, &kOpen40};
constexpr ButtonAction kTo41 = {kButtonSubDialog, &kOpen41};
constexpr ButtonAction kTo55 = {kButtonSubDialog, &kOpen55};
constexpr ButtonAction kTo21 = {kButtonSubDialog, &kOpen21};
constexpr ButtonAction kTo37 = {kButtonSubDialog, &kOpen37};
constexpr ButtonAction kTo48 = {kButtonSubDialog, &kOpen48};
constexpr ButtonAction kTo22 = {kButtonSubDialog, &kOpen22};
constexpr ButtonAction kTo42 = {kButtonSubDialog, &kOpen42};
constexpr ButtonAction kTo44 = {kButtonSubDialog, &kOpen44};
constexpr ButtonAction kTo43 = {kButtonSubDialog, &kOpen43};

// The set-up button stands for one of these by the job type (setting 334).
constexpr DialogItem kJobTypeButtons[] = {
    {3833, 1, k36896, kControlPushButton, nullptr, &kNothing, 3833, 9109, kLabelFollows},
    {3833, 1, k36896, kControlPushButton, nullptr, &kTo22, 3833, 9109, kLabelFollows},
    {3833, 1, k36896, kControlPushButton, nullptr, &kTo42, 3833, 9109, kLabelFollows},
    {3833, 1, k36896, kControlPushButton, nullptr, &kTo44, 3833, 9109, kLabelFollows},
    {3833, 1, k36896, kControlPushButton, nullptr, &kTo43, 3833, 9109, kLabelFollows},
};
// The page-list button stands for one of these by the page-list mode.
constexpr DialogItem kPageListButtons[] = {
    {1004, 1, k36874, kControlPushButton, nullptr, &kTo21, 1004, 9099, kViewOnly},
    {1004, 1, k36874, kControlPushButton, nullptr, &kTo37, 1004, 9099, kViewOnly},
    {1004, 1, k36874, kControlPushButton, nullptr, &kTo48, 1004, 9099, kViewOnly},
};

// Builds the data for a picture that illustrates a setting. The click ID is the combo bound to the
// same setting, such as 1012 for setting 16, so a renumbered combo must be changed here as well.
constexpr PictureData Illustration(PictureProvider provider, int clickId) {
    return {provider, 0, nullptr, clickId, 1, kPictureBackgroundSaved, 1};
}
constexpr PictureData kJobTypePicture = Illustration(Pic_IllustrateSetting334, 1699);
constexpr PictureData kDuplexPicture = Illustration(Pic_IllustrateSetting16, 1012);
constexpr PictureData kColourPicture = Illustration(Pic_IllustrateSetting270, 1615);
constexpr PictureData k320Picture = Illustration(Pic_IllustrateSetting320, 1018);
constexpr PictureData k341Picture = Illustration(Pic_IllustrateSetting341, 1019);
constexpr PictureData k438Picture = Illustration(Pic_IllustrateSetting438, 3462);
constexpr PictureData k448Picture = Illustration(Pic_IllustrateSetting448, 1020);
// Dialog 40's feed picture stands on the dialog's face and takes no clicks.
constexpr PictureData k438FacePicture = {Pic_IllustrateSetting438,     0, nullptr, 0, 1,
                                         kPictureBackgroundButtonFace, 0};
// The picture data here name either a provider or a number in the second field, not both: this one
// and the status icon use a fixed number, and the rest leave it 0.
constexpr PictureData kFavoritesPicture = {nullptr, 5350, nullptr, 0, 1, kPictureBackgroundSaved,
                                           1};
// The click ID is 0 because the picture's own procedure, Pg_LinkPictureProc, deals with the click.
// The two status pictures below follow the same pattern.
constexpr PictureData kModelLinkPicture = {Pic_ModelPicture2Provider, 0, Pg_LinkPictureProc, 0, 1,
                                           kPictureBackgroundSaved,   0};
constexpr PictureData kStatusToolPicture = {
    Pic_DevicePictureProvider, 0, Pg_StatusToolPictureProc, 0, 1, kPictureBackgroundSaved, 1};
constexpr PictureData kStatusIconPicture = {
    nullptr, 5651, Pg_StatusIconProc, 0, 1, kPictureBackgroundSaved, 1};

// Short names that keep the table rows narrow. The underscore sets the control kind apart from
// kCombo, which is the data shared by the combos.
constexpr WORD kCombo_ = kControlCombo;
constexpr WORD kPicture = kControlPicture;
constexpr WORD kButton = kControlPushButton;

// The item macros leave out the comma after their last item, so the tables write it themselves and
// can place the groups anywhere in a list.
#define PAGE_ITEM \
    { kDialogItself, 0, nullptr, 0, Sht_NullHandler, nullptr, kNoStringId, kNoStringId, nullptr }
// Button 3833 takes the array kJobTypeButtons as its data, which is valid only together with
// Pg_JobTypeButton. The default push button behaviour would read the array as a ButtonAction.
#define JOB_TYPE_ITEMS                                                                             \
    {1699, 1, k334, kCombo_, nullptr, &kCombo, 1698, 9123, nullptr},                               \
        {3836, 1, k334, kPicture, nullptr, &kJobTypePicture, kNoStringId, kNoStringId, nullptr}, { \
        3833, 1, k36896, kButton, Pg_JobTypeButton, kJobTypeButtons, 3833, 9109, kLabelFollows     \
    }
// These items are bound to no setting, hence the count of 0 and the null binding; the combo and
// the two buttons work through the favorites handlers instead.
#define FAVORITE_ITEMS                                                                          \
    {1013, 0, nullptr, kCombo_, Pg_FavoritesCombo, &kCombo, kNoStringId, kNoStringId, nullptr}, \
        {3837,        0,           nullptr, kPicture, nullptr, &kFavoritesPicture,              \
         kNoStringId, kNoStringId, nullptr},                                                    \
        {1355,   0,           nullptr,     kButton, Pg_SaveFavoriteButton,                      \
         &kTo35, kNoStringId, kNoStringId, nullptr},                                            \
    {                                                                                           \
        1356, 0, nullptr, kButton, Pg_ManageFavoritesButton, &kTo36, kNoStringId, kNoStringId,  \
            kViewOnly                                                                           \
    }
// The edit field 1011 and its spin control 1029 are both bound to setting 12, so they stand for
// the same number.
#define COMMON_ITEMS                                                                             \
    {1012, 1, k16, kCombo_, nullptr, &kCombo, 1179, 9118, nullptr},                              \
        {3838, 1, k16, kPicture, nullptr, &kDuplexPicture, kNoStringId, kNoStringId, nullptr},   \
        {1615, 1, k270, kCombo_, nullptr, &kCombo, 1616, 9121, nullptr},                         \
        {3849, 1, k270, kPicture, nullptr, &kColourPicture, kNoStringId, kNoStringId, nullptr},  \
        {1011, 1, k12, kControlEdit, Pg_CopiesEdit, &kCopiesData, 1327, kNoStringId, nullptr}, { \
        1029, 1, k12, kControlSpin, nullptr, &kSpin, kNoStringId, kNoStringId, nullptr           \
    }
// Shared by variant 1 and dialog 54, so a change here reaches both. The parameter fills the one
// field in which they differ, in the item of control 1018: 9204 on the page and 9104 in the
// dialog.
#define OUTPUT_ITEMS(label1018)                                                                   \
    {1018, 1, k320, kCombo_, nullptr, &kCombo, 2830, label1018, nullptr},                         \
        {3850, 1, k320, kPicture, nullptr, &k320Picture, kNoStringId, kNoStringId, nullptr},      \
        {1031, 1, k18, kControlCheck, nullptr, nullptr, 1031, 9103, nullptr},                     \
        {1019, 1, k341, kCombo_, nullptr, &kCombo, 2831, 9105, nullptr},                          \
        {3851, 1, k341, kPicture, nullptr, &k341Picture, kNoStringId, kNoStringId, nullptr},      \
        {1763, 1, k445, kControlRadio, nullptr, &k445Group, kNoStringId, kNoStringId, nullptr},   \
        {1769, 1, k445, kControlRadio, nullptr, &k445Group, kNoStringId, kNoStringId, nullptr},   \
        {1764, 1, k445, kControlRadio, nullptr, &k445Group, kNoStringId, kNoStringId, nullptr}, { \
        1003, 1, k36868, kButton, Pg_MainDialog20Button, &kTo20, 1003, 9106, kLabelFollows        \
    }
// Pictures 3852, 1187 and 3856 are bound to no setting and get their content from the model or the
// printer. Button 3831 is bound to 36897.
#define DEVICE_ITEMS                                                                              \
    {                                                                                             \
        3831,      1,           k36897,      kButton,  Pg_MainDeviceButton,                       \
        &kNothing, kNoStringId, kNoStringId, kViewOnly},                                          \
        {3852,        0,           nullptr, kPicture, Pg_ModelPicture, &kModelLinkPicture,        \
         kNoStringId, kNoStringId, nullptr},                                                      \
        {1187,        0,           nullptr, kPicture, nullptr, &kStatusToolPicture,               \
         kNoStringId, kNoStringId, nullptr},                                                      \
    {                                                                                             \
        3856, 0, nullptr, kPicture, Pg_StatusIcon, &kStatusIconPicture, kNoStringId, kNoStringId, \
            nullptr                                                                               \
    }

// Variant 1 (template 518). The two bit settings ride on an item of the page itself: the
// favorites combo already owns control 1013, and one control has one item.
constexpr DialogItem kMainPageItems[] = {
    PAGE_ITEM,
    JOB_TYPE_ITEMS,
    {3855, 0, nullptr, kButton, Pg_MainSubDialogButton, &kTo53, kNoStringId, kNoStringId,
     kViewOnly},
    {3854, 0, nullptr, 0, Pg_SummaryItem, nullptr, kNoStringId, kNoStringId, kViewOnly},
    FAVORITE_ITEMS,
    COMMON_ITEMS,
    OUTPUT_ITEMS(9204),
    {1214, 1, k444, kCombo_, nullptr, &kCombo, 1191, 9101, nullptr},
    {1015, 1, k331, kCombo_, nullptr, &kCombo, 1181, 9102, nullptr},
    DEVICE_ITEMS,
    {kDialogItself, 2, kBits, 0, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
};
// Guards against an item lost or doubled through the macros: 1 for the page, 3 job type, 2 for
// 3855 and 3854, 4 favorites, 6 common, 9 output, 2 combos, 4 device and 1 for the bits make 32.
// Adding an item means changing this number knowingly.
static_assert(std::size(kMainPageItems) == 32);

// Variant 2 (template 3856): the output settings move to dialog 54, summarised here.
constexpr DialogItem kMainPageVariant2Items[] = {
    PAGE_ITEM,
    JOB_TYPE_ITEMS,
    {3855, 0, nullptr, kButton, Pg_MainSubDialogButton, &kTo53, kNoStringId, kNoStringId,
     kViewOnly},
    {3854, 0, nullptr, 0, Pg_SummaryItem, nullptr, kNoStringId, kNoStringId, kViewOnly},
    FAVORITE_ITEMS,
    COMMON_ITEMS,
    {1214, 1, k444, kCombo_, nullptr, &kCombo, 1191, 9101, nullptr},
    {1015, 1, k331, kCombo_, nullptr, &kCombo, 1181, 9102, nullptr},
    DEVICE_ITEMS,
    {3858, 0, nullptr, 0, Pg_SummaryText, nullptr, 3857, kNoStringId, kLabelFollows},
    {3859, 0, nullptr, kButton, Pg_SummaryButton, &kTo54, kNoStringId, kNoStringId, kLabelFollows},
    {kDialogItself, 2, kBits, 0, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
};
// Compared with variant 1, the 9 output items are gone and the summary text and its button are
// added: 32 - 9 + 2 = 25.
static_assert(std::size(kMainPageVariant2Items) == 25);

// Variant 3 (template 580): paper, source and media on the page itself.
constexpr DialogItem kMainPageVariant3Items[] = {
    PAGE_ITEM,
    JOB_TYPE_ITEMS,
    {3854, 0, nullptr, 0, Pg_SummaryItem, nullptr, kNoStringId, kNoStringId, kViewOnly},
    FAVORITE_ITEMS,
    COMMON_ITEMS,
    {1031, 1, k18, kControlCheck, nullptr, nullptr, 1031, 9103, nullptr},
    DEVICE_ITEMS,
    {1032, 1, k1349, kControlCheck, nullptr, nullptr, 1032, 9212, nullptr},
    {1006, 1, k8, kCombo_, Pg_PaperSizeCombo, &kCombo, 1174, 9113, nullptr},
    {1816, 1, k36904, kButton, nullptr, &kTo55, kNoStringId, kNoStringId, kViewOnly},
    {1016, 1, k265, kCombo_, Pg_TrayCombo, &kCombo, 1182, 9096, nullptr},
    {3464, 1, k388, kCombo_, nullptr, &kCombo, 3463, 9008, nullptr},
    {3462, 1, k438, kCombo_, nullptr, &kCombo, 3461, 9083, nullptr},
    {3465, 1, k438, kPicture, nullptr, &k438Picture, kNoStringId, kNoStringId, nullptr},
    {1004, 1, k36874, kButton, Pg_PageListButton, kPageListButtons, 1004, 9099, kViewOnly},
    {1001, 1, k36882, kButton, Pg_MainSubDialogButton, &kTo10, 1001, 9100, kViewOnly},
    {3492, 1, k453, kCombo_, nullptr, &kCombo, 3491, 9141, nullptr},
    {kDialogItself, 3, kBitsAndBin, 0, nullptr, nullptr, kNoStringId, kNoStringId, nullptr},
};
// The sum here is 1 page, 3 job type, 1 summary, 4 favorites, 6 common, 1 check box, 4 device, 10
// for paper, source and media, and 1 for the bits and setting 266, which makes 31.
static_assert(std::size(kMainPageVariant3Items) == 31);

// Pairs a control with its help number. Labels repeat the number of the control they describe, as
// 1698 does for 1699. The layout stores no count for this map, so the closing pair of zeros has to
// stay last. A control added to the items needs its own pair here.
constexpr HelpMapEntry kMainHelp[] = {
    {1699, 10090}, {3836, 10090}, {3833, 10100}, {3855, 43320}, {3854, 43310}, {1013, 10050},
    {3837, 10050}, {1355, 10060}, {1356, 10070}, {1012, 1100},  {3838, 1100},  {1615, 10020},
    {3849, 10020}, {1011, 1020},  {1029, 1020},  {1018, 1185},  {3850, 1185},  {1031, 1130},
    {1019, 1197},  {3851, 1197},  {1763, 11030}, {1769, 11140}, {1764, 11040}, {1003, 1175},
    {1214, 11020}, {1015, 1120},  {3831, 10110}, {3852, 43330}, {1187, 1010},  {3856, 10170},
    {1698, 10090}, {1716, 10050}, {1179, 1100},  {1616, 10020}, {1327, 1020},  {1191, 11020},
    {1181, 1120},  {2830, 1185},  {2831, 1197},  {3853, 43310}, {1090, 1190},  {0, 0}};
// Follows the items of variant 2: the output controls are left out, and 3857, 3858 and 3859 come
// in for the summary of dialog 54.
constexpr HelpMapEntry kMainVariant2Help[] = {
    {1699, 10090}, {3836, 10090}, {3833, 10100}, {3855, 43320}, {3854, 43310}, {1013, 10050},
    {3837, 10050}, {1355, 10060}, {1356, 10070}, {1012, 1100},  {3838, 1100},  {1615, 10020},
    {3849, 10020}, {1011, 1020},  {1029, 1020},  {1214, 11020}, {1015, 1120},  {3831, 10110},
    {3852, 43330}, {1187, 1010},  {3856, 10170}, {3858, 43350}, {3859, 43360}, {1698, 10090},
    {1716, 10050}, {1179, 1100},  {1616, 10020}, {1327, 1020},  {1191, 11020}, {1181, 1120},
    {3853, 43310}, {1090, 1190},  {3857, 43350}, {0, 0}};
// Follows variant 3, so it also covers the paper, source and media controls together with their
// labels 1174, 1182, 3461, 3463 and 3491.
constexpr HelpMapEntry kMainVariant3Help[] = {
    {1699, 10090}, {3836, 10090}, {3833, 10100}, {3854, 43310}, {1013, 10050}, {3837, 10050},
    {1355, 10060}, {1356, 10070}, {1012, 1100},  {3838, 1100},  {1615, 10020}, {3849, 10020},
    {1011, 1020},  {1029, 1020},  {1031, 1130},  {3831, 10110}, {3852, 43330}, {1187, 1010},
    {3856, 10170}, {1032, 43340}, {1006, 1030},  {1816, 10180}, {1016, 1140},  {3464, 96010},
    {3462, 96020}, {3465, 96020}, {1004, 11000}, {1001, 1160},  {3492, 97010}, {1698, 10090},
    {1716, 10050}, {1179, 1100},  {1616, 10020}, {1327, 1020},  {3853, 43310}, {1090, 1190},
    {1174, 1030},  {1182, 1140},  {3463, 96010}, {3461, 96020}, {3491, 97010}, {0, 0}};

// Dialog 53: paper and trays of variant 1.
constexpr DialogItem kDialog53Items[] = {
    {1006, 1, k8, kCombo_, Pg_PaperSizeCombo, &kCombo, 1174, 9113, nullptr},
    {1016, 1, k265, kCombo_, Pg_TrayCombo, &kCombo, 1182, 9096, nullptr},
    {2832, 1, k36898, kButton, Pg_TrayValue4Button, &kTo40, 2832, 9097, kLabelFollows},
    {1008, 1, k36899, kButton, Pg_TrayValue7Button, &kTo41, 1008, 9098, kViewOnly},
    {1004, 1, k36874, kButton, Pg_PageListButton, kPageListButtons, 1004, 9099, kViewOnly},
    {1001, 1, k36882, kButton, nullptr, &kTo10, 1001, 9100, kViewOnly},
    {1816, 1, k36904, kButton, nullptr, &kTo55, kNoStringId, kNoStringId, kViewOnly},
};
// Controls such as 1090 to 1092 and 1341 have no item in the table above; the map can give help
// for a control that the item table does not manage.
constexpr HelpMapEntry kDialog53Help[] = {{1174, 1030},  {1006, 1030},  {1182, 1140},  {1016, 1140},
                                          {2832, 11060}, {1004, 11000}, {1008, 11070}, {1001, 1160},
                                          {1092, 1520},  {1091, 1530},  {1090, 1540},  {1341, 7777},
                                          {1816, 10180}, {0, 0}};

// Dialog 54: the output settings of variant 2.
constexpr DialogItem kDialog54Items[] = {
    OUTPUT_ITEMS(9104),
    {1020, 1, k448, kCombo_, nullptr, &kCombo, 1189, 9045, nullptr},
    {3772, 1, k448, kPicture, nullptr, &k448Picture, kNoStringId, kNoStringId, nullptr},
    {1765, 1, k449, kControlRadio, nullptr, &k449Group, kNoStringId, kNoStringId, nullptr},
    {1766, 1, k449, kControlRadio, nullptr, &k449Group, kNoStringId, kNoStringId, nullptr},
    {1767, 1, k450, kControlRadio, nullptr, &k450Group, kNoStringId, kNoStringId, nullptr},
    {1768, 1, k450, kControlRadio, nullptr, &k450Group, kNoStringId, kNoStringId, nullptr},
};
// The help numbers of the output controls match those in the map of variant 1, so the same setting
// gets the same help in either place.
constexpr HelpMapEntry kDialog54Help[] = {
    {3850, 1185},  {2830, 1185},  {1018, 1185},  {1031, 1130},  {3851, 1197},  {2831, 1197},
    {1019, 1197},  {1763, 11030}, {1769, 11140}, {1764, 11040}, {1003, 1175},  {3772, 11090},
    {1189, 11090}, {1020, 11090}, {1765, 11100}, {1766, 11110}, {1767, 11120}, {1768, 11130},
    {1092, 1520},  {1091, 1530},  {1090, 1540},  {1341, 7777},  {0, 0}};

#undef PAGE_ITEM
#undef JOB_TYPE_ITEMS
#undef FAVORITE_ITEMS
#undef COMMON_ITEMS
#undef OUTPUT_ITEMS
#undef DEVICE_ITEMS

// The item count is computed from the array, so the layout follows when items are added. The three
// page layouts share one help context, while dialogs 53 and 54 have their own.
constexpr DialogLayout kMainPageLayout = {
    kMainPageItems, Sht_ItemCount(kMainPageItems), kTabPageHelpContext, kMainHelp, nullptr, 0};
constexpr DialogLayout kMainPageVariant2Layout = {kMainPageVariant2Items,
                                                  Sht_ItemCount(kMainPageVariant2Items),
                                                  kTabPageHelpContext,
                                                  kMainVariant2Help,
                                                  nullptr,
                                                  0};
constexpr DialogLayout kMainPageVariant3Layout = {kMainPageVariant3Items,
                                                  Sht_ItemCount(kMainPageVariant3Items),
                                                  kTabPageHelpContext,
                                                  kMainVariant3Help,
                                                  nullptr,
                                                  0};
constexpr DialogLayout kDialog53Layout = {
    kDialog53Items, Sht_ItemCount(kDialog53Items), 43100, kDialog53Help, nullptr, 0};
constexpr DialogLayout kDialog54Layout = {
    kDialog54Items, Sht_ItemCount(kDialog54Items), 43200, kDialog54Help, nullptr, 0};

}  // namespace

// The entry ties dialog number 53 to its layout, and the descriptor adds the template and
// procedure used to open it. The number stands in both and must agree. They lie outside the
// unnamed namespace because they are declared in a header, which kOpen53 relies on further up.
const DialogEntry kDialog53Entry = {53, &kDialog53Layout, nullptr};
const SubDialogDescriptor kDialog53Descriptor = {3731, Ui_Dialog53Proc, 53, kNoStringId, 0};
const DialogEntry kDialog54Entry = {54, &kDialog54Layout, nullptr};
const SubDialogDescriptor kDialog54Descriptor = {3771, Ui_Dialog54Proc, 54, kNoStringId, 0};

namespace {

// Dialogs 40 and 41: the settings that apply when the paper source is the bypass tray (value 4)
// or the automatic selection (value 7), which the Main page's third variant shows in place.
constexpr DialogItem kDialog40Items[] = {
    {3464, 1, k388, kCombo_, nullptr, &kCombo, 3463, 9008, nullptr},
    {3462, 1, k438, kCombo_, nullptr, &kCombo, 3461, 9083, nullptr},
    {3465, 1, k438, kPicture, nullptr, &k438FacePicture, kNoStringId, kNoStringId, nullptr},
};
constexpr HelpMapEntry kDialog40Help[] = {{3463, 96010}, {3464, 96010}, {3461, 96020},
                                          {3462, 96020}, {3465, 96020}, {1092, 1520},
                                          {1091, 1530},  {0, 0}};
constexpr DialogItem kDialog41Items[] = {
    {3492, 1, k453, kCombo_, nullptr, &kCombo, 3491, 9141, nullptr},
};
constexpr HelpMapEntry kDialog41Help[] = {
    {3491, 97010}, {3492, 97010}, {1092, 1520}, {1091, 1530}, {0, 0}};
// The item count again comes from the array. Each of the two dialogs has a help context of its
// own, 96050 and 97030.
constexpr DialogLayout kDialog40Layout = {
    kDialog40Items, Sht_ItemCount(kDialog40Items), 96050, kDialog40Help, nullptr, 0};
constexpr DialogLayout kDialog41Layout = {
    kDialog41Items, Sht_ItemCount(kDialog41Items), 97030, kDialog41Help, nullptr, 0};

// Lists not just the dialogs that the page's own buttons open but also those reached through
// dialog 53, such as 10, 40, 41 and 55. A new sub-dialog button, on the page or one level down,
// needs its entry added here.
constexpr const DialogEntry* kMainSubDialogs[] = {
    &kDialog20Entry, &kDialog35Entry, &kDialog36Entry, &kDialog53Entry, &kDialog40Entry,
    &kDialog21Entry, &kDialog37Entry, &kDialog48Entry, &kDialog10Entry, &kDialog41Entry,
    &kDialog22Entry, &kDialog42Entry, &kDialog44Entry, &kDialog43Entry, &kDialog55Entry};
// The same dialogs as for variant 1 plus 54, which holds the output settings this variant takes
// off the page. Dialog 20 stays in the list because dialog 54 has the button for it.
constexpr const DialogEntry* kMainVariant2SubDialogs[] = {
    &kDialog20Entry, &kDialog35Entry, &kDialog36Entry, &kDialog53Entry,
    &kDialog40Entry, &kDialog21Entry, &kDialog37Entry, &kDialog48Entry,
    &kDialog10Entry, &kDialog41Entry, &kDialog22Entry, &kDialog42Entry,
    &kDialog44Entry, &kDialog43Entry, &kDialog54Entry, &kDialog55Entry};
// Dialogs 20, 40, 53 and 54 are absent, since no button in this variant's table opens them.
constexpr const DialogEntry* kMainVariant3SubDialogs[] = {
    &kDialog35Entry, &kDialog36Entry, &kDialog21Entry, &kDialog37Entry,
    &kDialog48Entry, &kDialog10Entry, &kDialog41Entry, &kDialog22Entry,
    &kDialog42Entry, &kDialog44Entry, &kDialog43Entry, &kDialog55Entry};
// The three page descriptors differ in the template and the list of sub-dialogs; procedure and
// page number are the same. The count is derived from the list, so the two cannot drift apart.
const DialogDescriptor kMainPageDescriptor = {518,
                                              Pg_MainPageProc,
                                              1,
                                              kNoStringId,
                                              0,
                                              kMainSubDialogs,
                                              static_cast<WORD>(std::size(kMainSubDialogs))};
// Template 3856 happens to share its number with the status icon's control. They are separate
// kinds of identifier, so renumbering one does not affect the other.
const DialogDescriptor kMainPageVariant2Descriptor = {
    3856,
    Pg_MainPageProc,
    1,
    kNoStringId,
    0,
    kMainVariant2SubDialogs,
    static_cast<WORD>(std::size(kMainVariant2SubDialogs))};
const DialogDescriptor kMainPageVariant3Descriptor = {
    580,
    Pg_MainPageProc,
    1,
    kNoStringId,
    0,
    kMainVariant3SubDialogs,
    static_cast<WORD>(std::size(kMainVariant3SubDialogs))};

}  // namespace

// The layouts and procedures of dialogs 35 and 36 come from the favorites module. Here they only
// receive the numbers and templates under which buttons 1355 and 1356 open them.
const DialogEntry kDialog35Entry = {35, &kFavSaveLayout, nullptr};
const SubDialogDescriptor kDialog35Descriptor = {929, Fav_SaveDialogProc, 35, kNoStringId, 0};
const DialogEntry kDialog36Entry = {36, &kFavManagerLayout, nullptr};
const SubDialogDescriptor kDialog36Descriptor = {930, Fav_ManagerDialogProc, 36, kNoStringId, 0};
const DialogEntry kDialog40Entry = {40, &kDialog40Layout, nullptr};
const SubDialogDescriptor kDialog40Descriptor = {3460, Sht_SubDialog40Proc, 40, kNoStringId, 0};
const DialogEntry kDialog41Entry = {41, &kDialog41Layout, nullptr};
const SubDialogDescriptor kDialog41Descriptor = {3490, Sht_SubDialog41Proc, 41, kNoStringId, 0};
// All three page entries carry number 1 and differ in layout and descriptor. The number therefore
// cannot tell them apart, and whoever builds the sheet has to choose one entry for it.
const DialogEntry kMainPageEntry = {1, &kMainPageLayout, &kMainPageDescriptor};
const DialogEntry kMainPageVariant2Entry = {1, &kMainPageVariant2Layout,
                                            &kMainPageVariant2Descriptor};
const DialogEntry kMainPageVariant3Entry = {1, &kMainPageVariant3Layout,
                                            &kMainPageVariant3Descriptor};
