// The framework's generic slot handlers: initialisation and binding, activation, validation,
// apply and cancel with the settings snapshots (once per activation, however many pages receive
// the notification), warnings, help and the rest. The dialog manager uses DWLP_MSGRESULT only
// when a procedure answers non-zero, so a page stays active or an apply is refused exactly when
// the handler answers non-zero.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/model/model_data.h"
#include "core/rules/rule_values.h"
#include "core/services/job_hook.h"
#include "core/services/sys_locks.h"
#include "core/settings/colour_adjust.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/paper_merge.h"
#include "core/settings/settings_access.h"
#include "core/storage/spooler_info.h"
#include "core/storage/user_store.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/control_port.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/settings_warnings.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Paper 256: a size given by width and length.
constexpr LONG kUserPaper = 256;
// DM_PAPERLENGTH is 0x4 and DM_PAPERWIDTH is 0x8, so together they give 0xC; Sht_NormaliseDevmode
// adds these bits to the fields of a paper whose size is given by width and length.
constexpr DWORD kPaperLengthAndWidthFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
static_assert(kPaperLengthAndWidthFields == 0xC);
// The job hook's answers: go on unchanged, refuse the apply.
constexpr int kHookKeep = 1;
constexpr int kHookRefuse = 4;
// Resource strings: the caption of warning boxes.
constexpr UINT kWarningCaption = 265;
constexpr int kCaptionChars = 128;
constexpr int kTooltipWidth = 256;
// What the commit-done flag records: the round of notifications that carried out the apply, or
// the cancel. Every page of the sheet receives the round; only its first page commits.
constexpr int kCommitApplied = 1;
// Zero means that no page has committed yet. Apply tests for any non-zero value but cancel tests
// for this exact one, so a cancel still runs after an apply, while an apply does nothing after a
// cancel until an activation or an accepted exit clears the flag.
constexpr int kCommitCancelled = 2;

// The order of the tests matters: lParam points to an NMHDR only in WM_NOTIFY, so the header may
// be read only once the message has matched.
bool IsNotification(UINT message, LPARAM lParam, UINT code) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    return message == WM_NOTIFY && header && header->code == code;
}

// A property page receives its PROPSHEETPAGE through lParam of WM_INITDIALOG, and the session
// travels in that structure's own lParam. Modal dialogs get the session directly and must not go
// through here.
SheetSession* SessionOfPage(LPARAM lParam) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    return page ? reinterpret_cast<SheetSession*>(page->lParam) : nullptr;
}

// A non-zero value makes the next Sht_RefreshOnActivate bind the items again. Apply and cancel set
// it after releasing the bindings; initialisation clears it because Sht_InitDialog does the
// binding itself. A dialog without a layout is passed over.
void SetRebind(HWND window, int dialogIndex, DWORD value) {
    if (DialogLayout* layout = Sht_GetDialogLayout(window, dialogIndex)) layout->rebind = value;
}

// Gives the host the result CPSUI_OK together with the first page's handle, or null while there
// are no page handles. Without a callback nothing is sent. A committing tab page ends here, and so
// does a cancel that follows an earlier apply.
void ReportApplied(SheetState* state) {
    if (state->compstuiCallback)
        state->compstuiCallback(
            state->compstuiHandle, CPSFUNC_SET_RESULT,
            reinterpret_cast<LPARAM>(state->pageHandles ? state->pageHandles[0] : nullptr),
            CPSUI_OK);
}

// The caption a model-data title item gives: its display name with every line feed removed.
void ApplyPendingTitle(HWND window, SheetState* state) {
    BYTE style = 0;
    WORD count = 0;
    const WCHAR* name = nullptr;
    ModelRecord* record = nullptr;
    int error = 0;
    if (Ddd_GetFeatureInfo(state->model, static_cast<WORD>(state->pendingTitle), &style, &count,
                           &name, &record, &error) &&
        name) {
        std::u16string caption;
        for (const WCHAR* c = name; *c; ++c)
            if (*c != u'\n') caption.push_back(*c);
        SetWindowTextW(window, caption.c_str());
    }
    // The record is freed only after the caption has been built from the name, and also when the
    // lookup failed but still handed one back.
    if (record) Ddd_FreeFeatureInfo(record);
    // Cleared even when no name was found, so a title is tried once and the next dialog keeps its
    // own caption until another title is set.
    state->pendingTitle = 0;
}

// The items and count are written into the frame as well as used here; Sht_OnInitModalDialog
// depends on that, because it refreshes from the same frame straight afterwards.
INT_PTR InitAndClearRebind(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           SheetSession* session, int dialogIndex, HandlerFrame* frame) {
    const INT_PTR result =
        Sht_InitDialog(window, message, wParam, lParam, session, dialogIndex, frame->context,
                       &frame->items, &frame->count, frame->kind);
    SetRebind(window, dialogIndex, 0);
    return result;
}

}  // namespace

// Prepares a dialog in a fixed order: session pointer, pending title, item table, context,
// settings check, tooltip window, bindings, and last WM_INITDIALOG to the items, which therefore
// find everything in place. The result is 0 when an argument is missing, when there are no items
// or when binding fails, and otherwise the items' answer.
INT_PTR Sht_InitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       SheetSession* session, int dialogIndex, MessageContext* context,
                       const DialogItem** items, int* count, WORD kind) {
    if (!session || !session->state || !items || !count) return 0;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(session));
    SheetState* state = session->state;
    if (state->pendingTitle) ApplyPendingTitle(window, state);
    // A failed lookup is turned into an empty table. The context, the settings check and the
    // tooltip window are still set up before the empty table ends the function.
    if (!Sht_GetDialogTable(window, dialogIndex, items, count)) {
        *items = nullptr;
        *count = 0;
    }
    Sht_InitContext(context, window, session->owner, dialogIndex, message, kind);
    Sht_InitialSettingsCheck(window, session);
    // There are two tooltip slots: tab pages share one, nested pages and modal dialogs the other.
    // The second tab page therefore reuses what the first created. A cancel, or an apply outside a
    // tab page, empties the slot, and the next initialisation makes a new window.
    if (!Sht_GetTooltipWindow(state, kind))
        Sht_SetTooltipWindow(state, kind, Ctl_CreateTooltipWindow(window, kTooltipWidth));
    if (!*items || *count <= 0) return 0;
    if (!Sht_BindItems(window, context, session, *items, *count)) return 0;
    return Sht_SendToAllItems(context, WM_INITDIALOG, wParam, lParam, *items, *count, 0);
}

// Brings a page up to date when it is shown: bindings if they were released, then the bound
// values, their check, the items, the labels and the view-only state. It returns 0 on every path,
// early exits included, so the result does not say whether the refresh finished.
INT_PTR Sht_RefreshOnActivate(MessageContext* context, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam, const DialogItem* items, int count) {
    SheetState* state = Sht_GetWindowState(window);
    if (!context || !context->model || !Sys_GetResourceModule() || !state || !context->settings ||
        !context->printerData || context->dialogIndex == kNoDialogIndex)
        return 0;
    state->activePage = context->dialogIndex;
    // An ordinary activation goes back to the locale's units. Sht_ValidatePage passes the marker
    // value when it redraws a page that could not be left, and then the units on display stay.
    if (wParam != kRefreshAfterRefusedExit) Sht_ResetUnitMode(state);
    state->leaveCheck = 0;
    DialogLayout* layout = Sht_GetDialogLayout(window, context->dialogIndex);
    const bool rebind = layout && layout->rebind;
    // When binding fails the function leaves before the rebind flag is cleared, so the next
    // activation tries again.
    if (rebind && !Sht_BindItems(window, context, Sht_GetWindowSession(window), items, count))
        return 0;
    if (layout) layout->rebind = 0;
    // A new activation opens a new round: with the flag at zero the next apply or cancel commits
    // again.
    state->commitDone = 0;
    // The paper size is reconciled with the printer only when this activation has bound the items
    // anew; an ordinary change of page skips it.
    if (rebind) {
        RuleContext rules = {context->model, context->settings, context->printerData};
        Sht_ReconcilePaperSize(state->printer, &rules);
    }
    // The check stands between two resolving passes, so a value that it changes is resolved again
    // before any item is told. The first step that fails ends the refresh, and then neither items
    // nor labels are updated.
    if (!Sht_LoadBoundValues(context, items, count) ||
        !Sht_ResolveCurrentBindings(context, items, count) ||
        !Sht_CheckItemValues(context, items, count, kCheckAtActivation, nullptr) ||
        !Sht_ResolveCurrentBindings(context, items, count))
        return 0;
    Sht_SendToAllItems(context, message, wParam, lParam, items, count, 0);
    Sht_UpdateLabels(context, items, count, 0);
    // This comes last so that the items' own handling of the activation and the label update
    // cannot undo the disabled state.
    if (!state->canChange) {
        HandlerFrame frame = {context, items, count, context->dialogKind};
        Sht_DisableForViewOnly(window, message, wParam, lParam, context->dialogIndex, &frame);
    }
    return 0;
}

// Lets the items judge whether the page may be left. An answer of 0 lets it go and reopens the
// commit, 1 keeps it and shows it again, and any other value is passed on with neither step.
// Without a context or a dialog index the result is 0 and the commit flag is not touched.
INT_PTR Sht_ValidatePage(MessageContext* context, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam, const DialogItem* items, int count) {
    if (!context || context->dialogIndex == kNoDialogIndex) return 0;
    const INT_PTR result = Sht_SendToAllItems(context, message, wParam, lParam, items, count, 0);
    // The frame asks the current page before every round of PSN_APPLY, also before the second
    // Apply of one activation: the round that follows commits again.
    if (result == 0)
        if (SheetState* state = Sht_GetWindowState(window)) state->commitDone = 0;
    if (result == 1) {
        // The page stays: it shows its current state again, keeping the unit mode.
        NMHDR header = {window, 0, PSN_SETACTIVE};
        // The items see an ordinary PSN_SETACTIVE from the header built here; only wParam tells
        // Sht_RefreshOnActivate that this follows a refused exit.
        Sht_RefreshOnActivate(context, window, WM_NOTIFY, kRefreshAfterRefusedExit,
                              reinterpret_cast<LPARAM>(&header), items, count);
    }
    return result;
}

// Asks the job hook about the attached application data; 1 lets the apply go on and 0 refuses it.
// Opening the hook replaces the initial answer, and a successful opening lets the query replace it
// again. If opening gives 1 and the query gives 4, the result is 0. If the query gives 2, the data
// is detached, the sheet data is put back and the result is 1. Without both names the hook is
// never opened.
int Sht_RunJobHook(HWND window, SheetState* state, BYTE* settings, BYTE* printerData,
                   SettingsSnapshot* current, const SettingsSnapshot* saved) {
    if (!state) return 0;
    int answer = kJobHookQueryNotAvailable;
    BYTE* info = Prd_GetPrinterInfo(state->printer, 2);
    const WCHAR* printerName =
        info ? reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName : nullptr;
    const WCHAR* modelName = Ddm_GetTypedText(settings, printerData, setting::kModelName);
    if (printerName && modelName) {
        answer = Sys_JobHookOpen(state->printer);
        if (answer == 1) {
            JobHookRecord* record = nullptr;
            // If the hook opens but yields no information, the answer stays 1. That equals
            // kHookKeep, so the apply goes on unchanged.
            if (Sys_JobHookGetInfo(0, printerName, modelName, &record) == 1) {
                answer = Sys_JobHookQuery();
                Sys_JobHookFreeRecord(record);
            }
        }
    }
    (void)window;
    // Freed only here because printerName points into this block and the hook calls above still
    // use it.
    if (info) GlobalFree(info);
    if (answer == kHookKeep) return 1;
    if (answer == kHookRefuse) return 0;
    // Any other answer: the attached application data no longer applies, and the sheet data
    // goes back to what the sheet opened with.
    const DWORD none = 0;
    // With the flag at zero, Sht_ApplyChanges does not ask the hook at the next apply unless
    // something attaches data again.
    Ddm_SetValue(setting::kAppDataAttached, settings, printerData, kDdmFlag32, sizeof none, &none);
    if (current && saved) {
        if (Sht_IsSnapshotReady(current) && Sht_IsSnapshotReady(saved)) {
            // Only the sheet data is replaced: copy it by itself.
            if (current->sheetData) GlobalFree(current->sheetData);
            // Pointer and length are cleared together before the copy. An empty saved block or a
            // failed allocation then leaves the current snapshot without sheet data, not with a
            // freed pointer.
            current->sheetData = nullptr;
            current->sheetDataLength = 0;
            if (saved->sheetData && saved->sheetDataLength) {
                // The recorded length is limited by the block's real size: a length of 500 over a
                // block of 400 bytes copies 400, and 400 is what gets recorded.
                const SIZE_T length =
                    std::min<SIZE_T>(saved->sheetDataLength, GlobalSize(saved->sheetData));
                current->sheetData = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, length));
                if (current->sheetData) {
                    std::memcpy(current->sheetData, saved->sheetData, length);
                    current->sheetDataLength = static_cast<DWORD>(length);
                }
            }
        }
    }
    return 1;
}

// Brings settings that depend on each other into agreement. Without a state or model there is
// nothing to do and the result is 1. An unreadable paper size or a failing step gives 0; the steps
// after it are then skipped, while what earlier ones wrote remains.
int Sht_NormaliseDevmode(HWND, SheetState* state, BYTE* settings, BYTE* printerData) {
    if (!state || !state->model) return 1;
    LONG paper = 0;
    if (!Ddm_GetInt(setting::kPaperSize, settings, printerData, &paper)) return 0;
    if (paper == kUserPaper) {
        Ddm_CopyUserPaperSize(0, settings, printerData);
        LONG fields = 0;
        if (Ddm_GetInt(setting::kFields, settings, printerData, &fields)) {
            // The bits are added to those already set: fields of 0x3 become 0xF, so length and
            // width count as valid beside the rest.
            const DWORD updated = static_cast<DWORD>(fields) | kPaperLengthAndWidthFields;
            Ddm_SetValue(setting::kFields, settings, printerData, kDdmUint32, sizeof updated,
                         &updated);
        }
    }
    if (!Dmv_SyncFormName(state->model, state->printer, settings, printerData) ||
        !Dmv_SyncTrueTypeOption(settings, printerData, setting::kTrueTypeHandling) ||
        !Dmv_UpdateColorAdjustMask(settings, printerData) ||
        !Dmv_SyncDefaultSource(settings, printerData) ||
        !Dmv_SyncIcmMethod(settings, printerData) || !Dmv_SyncColorField(settings, printerData) ||
        !Dmv_SyncScaleField(settings))
        return 0;
    // For paper 256 the length and width bits were set above, so only the other papers go through
    // this step.
    if (paper != kUserPaper) Dmv_SyncPaperSizeFields(settings);
    return 1;
}

// The first page of a round commits for the whole sheet; every page then passes the notification
// to its own items and gives up its bindings. A refusal by the job hook returns 2 before
// commitDone is set, so the commit has not happened and the next attempt asks the hook again.
// Otherwise the result is the items' answer, or 0 when there is nothing to notify.
INT_PTR Sht_ApplyChanges(MessageContext* context, HWND window, UINT message, WPARAM wParam,
                         PSHNOTIFY* notify, const DialogItem* items, int count, WORD kind) {
    SheetSession* session = Sht_GetWindowSession(window);
    SheetState* state = session ? session->state : nullptr;
    if (!state || !context) return 0;
    if (kind != kKindTabPage) Sht_SetTooltipWindow(state, kind, nullptr);
    if (!state->commitDone) {
        if (kind == kKindTabPage) {
            BYTE* settings = session->current.settings;
            BYTE* printerData = session->current.printerData;
            LONG attached = 0;
            if (!Ddm_GetInt(setting::kAppDataAttached, settings, printerData, &attached)) return 0;
            if (attached && !Sht_RunJobHook(window, state, settings, printerData, &session->current,
                                            &session->saved))
                return 2;
            HKEY key = nullptr;
            if (Usr_OpenPrinterSubKey(state->printer, state->model, u"Favorite", &key) && key) {
                // A missing key or value is no obstacle: the apply goes on either way.
                RegDeleteValueW(key, u"SelPosition");
                RegCloseKey(key);
            }
            Sht_NormaliseDevmode(window, state, settings, printerData);
            // Unlike commitDone, this flag is not cleared by an activation. Sht_CancelChanges
            // reads it later to report an apply that happened earlier in the life of the sheet.
            state->appliedFlag = 1;
            ReportApplied(state);
            // Apply keeps the sheet open: a later Cancel returns to what was applied here.
            if (notify && notify->lParam == 0 && !Sht_KeepAppliedSnapshot(session)) return 0;
        } else if (context->owner) {
            SendMessageW(GetParent(context->owner), PSM_CHANGED,
                         reinterpret_cast<WPARAM>(context->owner), 0);
        }
        state->commitDone = kCommitApplied;
    }
    if (context->dialogIndex == kNoDialogIndex || !notify) return 0;
    notify->hdr.code = PSN_APPLY;
    const INT_PTR result = Sht_SendToAllItems(context, message, wParam,
                                              reinterpret_cast<LPARAM>(notify), items, count, 0);
    // The items must still be bound while they handle the notification, so the release comes after
    // it. It happens whatever they answered, and the rebind flag makes the next activation bind
    // them again.
    Sht_ReleaseItemBindings(context, items, count);
    SetRebind(window, context->dialogIndex, 1);
    return result;
}

// Undoes the edits once per round, then lets the items of each page clean up. Suppose an Apply
// left commitDone at 1 and the user changes something and cancels: 1 is not kCommitCancelled, so
// the settings are restored and the flag becomes 2, and the next page skips that part. The result
// is 0 only without a state or context.
INT_PTR Sht_CancelChanges(MessageContext* context, HWND window, UINT message, WPARAM wParam,
                          NMHDR* header, const DialogItem* items, int count, WORD kind) {
    SheetSession* session = Sht_GetWindowSession(window);
    SheetState* state = session ? session->state : nullptr;
    if (!state || !context) return 0;
    Sht_SetTooltipWindow(state, kind, nullptr);
    // An Apply of this activation does not stand in for the cancel: what was changed after it
    // is still undone, back to what was applied.
    if (state->commitDone != kCommitCancelled) {
        // A force of 0 prefers the applied snapshot when one is ready and otherwise takes the
        // saved one.
        Sht_RestoreSnapshot(session, 0);
        state->commitDone = kCommitCancelled;
        // An earlier Apply stands: the host still hears that settings were applied.
        if (kind == kKindTabPage && state->appliedFlag == 1) ReportApplied(state);
    }
    if (context->dialogIndex == kNoDialogIndex) return 1;
    // The items get the private cancel message first and PSN_RESET second; both have to arrive
    // before their bindings are released below.
    Sht_SendToAllItems(context, kCancelItemsMessage, 0, 0, items, count, 0);
    if (header) {
        header->code = PSN_RESET;
        Sht_SendToAllItems(context, message, wParam, reinterpret_cast<LPARAM>(header), items, count,
                           0);
    }
    Sht_ReleaseItemBindings(context, items, count);
    SetRebind(window, context->dialogIndex, 1);
    return 1;
}

int Sht_OnHelp(HWND window, UINT message, WPARAM, LPARAM lParam, int dialogIndex) {
    const DialogLayout* layout = Sht_GetDialogLayout(window, dialogIndex);
    const WCHAR* path = Sht_GetWindowHelpPath(window);
    if (dialogIndex == kNoDialogIndex || !layout || !path || !path[0]) return 1;
    HWND control = nullptr;
    if (message == WM_HELP && lParam) {
        control = static_cast<HWND>(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle);
    } else if (message == WM_CONTEXTMENU) {
        // Screen coordinates are negative on a monitor to the left of or above the primary one, so
        // each half is read as signed: 0xFFF6 must become -10 and not 65526.
        POINT point = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ScreenToClient(window, &point);
        control = ChildWindowFromPoint(window, point);
    }
    // The control's help id is looked up; no help window is opened.
    const int id = control ? GetDlgCtrlID(control) : 0;
    for (const HelpMapEntry* e = layout->helpMap; e && e->controlId; ++e)
        if (static_cast<int>(e->controlId) == id) break;
    return 1;
}

// ---- Slot handlers ----

INT_PTR Sht_OnInitPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                       HandlerFrame* frame) {
    if (message != WM_INITDIALOG || !frame) return 1;
    SheetSession* session = SessionOfPage(lParam);
    // An owner given when the session was created is kept. Otherwise the first page to initialise
    // supplies its parent, and later pages find it set.
    if (session && !session->owner) session->owner = GetParent(window);
    return InitAndClearRebind(window, message, wParam, lParam, session, dialogIndex, frame);
}

INT_PTR Sht_OnInitNestedPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             int dialogIndex, HandlerFrame* frame) {
    if (message != WM_INITDIALOG || !frame) return 1;
    return InitAndClearRebind(window, message, wParam, lParam, SessionOfPage(lParam), dialogIndex,
                              frame);
}

// A modal dialog gets no PSN_SETACTIVE from a property sheet, so its activation is run here, right
// after the initialisation, with a header made for the purpose. The session arrives directly in
// lParam.
INT_PTR Sht_OnInitModalDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              int dialogIndex, HandlerFrame* frame) {
    if (message != WM_INITDIALOG || !frame) return 1;
    InitAndClearRebind(window, message, wParam, lParam, reinterpret_cast<SheetSession*>(lParam),
                       dialogIndex, frame);
    NMHDR header = {window, 0, PSN_SETACTIVE};
    return Sht_RefreshOnActivate(frame->context, window, WM_NOTIFY, 0,
                                 reinterpret_cast<LPARAM>(&header), frame->items, frame->count);
}

INT_PTR Sht_OnSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int,
                        HandlerFrame* frame) {
    if (!IsNotification(message, lParam, PSN_SETACTIVE) || !frame) return 1;
    Sht_RefreshOnActivate(frame->context, window, message, wParam, lParam, frame->items,
                          frame->count);
    return 0;
}

INT_PTR Sht_OnKillActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int,
                         HandlerFrame* frame) {
    if (!IsNotification(message, lParam, PSN_KILLACTIVE) || !frame) return 1;
    const INT_PTR result = Sht_ValidatePage(frame->context, window, message, wParam, lParam,
                                            frame->items, frame->count);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
    return result;
}

INT_PTR Sht_OnApply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int,
                    HandlerFrame* frame) {
    if (!IsNotification(message, lParam, PSN_APPLY) || !frame) return 1;
    const INT_PTR result = Sht_ApplyChanges(frame->context, window, message, wParam,
                                            reinterpret_cast<PSHNOTIFY*>(lParam), frame->items,
                                            frame->count, frame->kind);
    // The sheet reads this stored value and not the number returned, so the 2 of a refusal by the
    // job hook also counts as 1, which is PSNRET_INVALID.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
    return result;
}

INT_PTR Sht_OnReset(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int,
                    HandlerFrame* frame) {
    if (!IsNotification(message, lParam, PSN_RESET) || !frame) return 1;
    Sht_CancelChanges(frame->context, window, message, wParam, reinterpret_cast<NMHDR*>(lParam),
                      frame->items, frame->count, frame->kind);
    return 1;
}

INT_PTR Sht_OnHelpSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                       HandlerFrame*) {
    if (message == WM_HELP || message == WM_CONTEXTMENU ||
        IsNotification(message, lParam, PSN_HELP))
        Sht_OnHelp(window, message, wParam, lParam, dialogIndex);
    return 1;
}

INT_PTR Sht_OnMeasureItem(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int,
                          HandlerFrame*) {
    if (message != WM_MEASUREITEM) return 1;
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // A height not known leaves the control's own.
    const int height = Ctl_GetListItemHeight(window, static_cast<int>(wParam));
    if (measure && height > 0) measure->itemHeight = static_cast<UINT>(height);
    return 0;
}

INT_PTR Sht_OnPaletteOrPaint(HWND, UINT message, WPARAM wParam, LPARAM lParam, int,
                             HandlerFrame* frame) {
    if ((message != WM_QUERYNEWPALETTE && message != WM_PALETTECHANGED && message != WM_PAINT) ||
        !frame)
        return 1;
    return Sht_SendToAllItems(frame->context, message, wParam, lParam, frame->items, frame->count,
                              0);
}

INT_PTR Sht_OnDestroyPage(HWND window, UINT message, WPARAM, LPARAM, int, HandlerFrame*) {
    if (message != WM_DESTROY) return 1;
    return Sht_GetWindowState(window) ? 1 : 0;
}

INT_PTR Sht_OnQueryIndex(HWND, UINT message, WPARAM, LPARAM lParam, int dialogIndex,
                         HandlerFrame*) {
    if (message != kQueryIndexMessage) return 1;
    // The sender passes the address of an int, so the message works only within this process.
    if (lParam) *reinterpret_cast<int*>(lParam) = dialogIndex;
    return 0;
}

// Shows the collected texts one box at a time and then frees them, so each set appears once. If
// the caption cannot be loaded, the function leaves before showing or freeing any, and they wait
// for a later message.
INT_PTR Sht_OnShowWarnings(HWND window, UINT message, WPARAM, LPARAM, int, HandlerFrame*) {
    if (message != kShowWarningsMessage) return 1;
    SheetState* state = Sht_GetWindowState(window);
    if (!state || !state->warnings) return 0;
    WCHAR caption[kCaptionChars] = {};
    if (LoadStringW(Sys_GetResourceModule(), kWarningCaption, caption, kCaptionChars) <= 0)
        return 0;
    for (const WCHAR* text : state->warnings->text)
        if (text) MessageBoxW(window, text, caption, MB_ICONWARNING);
    Sht_FreeWarnings(&state->warnings);
    return 1;
}

// ---- The framework's own sub-dialogs ----

namespace {

// A message without a slot for this kind of dialog returns FALSE, which leaves it to the dialog
// manager's default handling.
INT_PTR RunContract(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int index, WORD kind) {
    SlotHandler handler = nullptr;
    int slot = -1;
    if (!Sht_LookupSlotHandler(message, wParam, lParam, kind, &handler, &slot)) return FALSE;
    return Sht_CallSlotHandler(window, message, wParam, lParam, index, kind, handler);
}

}  // namespace

// The index and kind fixed here are what the handlers work with: 39 runs as a nested page, while
// 40 and 41 run as modal dialogs and so activate themselves during initialisation.
INT_PTR CALLBACK Sht_SubDialog39Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunContract(window, message, wParam, lParam, 39, kKindNestedPage);
}

INT_PTR CALLBACK Sht_SubDialog40Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunContract(window, message, wParam, lParam, 40, kKindModalDialog);
}

INT_PTR CALLBACK Sht_SubDialog41Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunContract(window, message, wParam, lParam, 41, kKindModalDialog);
}
