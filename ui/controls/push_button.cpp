// The push button's default behaviour and the actions of its clicks: OK and Cancel of a modal
// sub-dialog, the sub-dialog or nested sheet opened on a copy of the page's settings, help, and
// the document or link a button opens.
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/rules/change_list.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/sys_locks.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/push_buttons.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/rules_ui.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/commdlg.h"

namespace {

// The page of this dialog index stays out of a nested sheet when the model has this capability.
constexpr int kLeftOutDialog = 39;
// The sum is 0xFFFF0033. Sht_OpenNestedSheet hands it to Sht_TestCapability once per sheet, and
// any non-zero answer drops the page.
constexpr DWORD kLeftOutCapability = 0xFFFF0000u + 51;
constexpr int kCaptionChars = 128;
constexpr int kDocumentChars = 260;
constexpr WORD kLinkTextAttribute = 29;
// The pages are handed at this size, one after another: the sheet walks them by their size.
constexpr DWORD kPageBytes = 96;
// Sht_OpenNestedSheet fills a whole PROPSHEETPAGEW but copies just kPageBytes of it. The structure
// must therefore be at least that large, and lParam, which carries the session, must lie inside
// the copied part.
static_assert(sizeof(PROPSHEETPAGEW) >= kPageBytes && sizeof(PROPSHEETHEADERW) == 96);
static_assert(offsetof(PROPSHEETPAGEW, lParam) + sizeof(LPARAM) <= kPageBytes);

// Gives nullptr for a missing context or item. SetFocus accepts that and then leaves no window
// with the focus.
HWND ButtonWindow(const MessageContext* context, const DialogItem* item) {
    return context && item ? GetDlgItem(context->window, item->controlId) : nullptr;
}

// Only the text is folded, and only A to Z, so the prefix must be written in lower case. A text
// shorter than the prefix ends the loop by itself: its terminator differs from the next prefix
// character, and nothing behind it is read.
bool StartsWithNoCase(const WCHAR* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        WCHAR c = *text;
        if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
        if (c != static_cast<WCHAR>(*prefix)) return false;
    }
    return true;
}

// The length test comes first, because a name shorter than the suffix would put the start before
// the text. For "guide.EXE", length 9 and suffix ".exe", the comparison starts at 9 - 4 = 5.
bool EndsWithNoCase(const WCHAR* text, int length, const char* suffix) {
    const int n = static_cast<int>(std::strlen(suffix));
    return length >= n && StartsWithNoCase(text + length - n, suffix);
}

// A web address the shell may open: http or https, a host, and nothing a command line or the
// shell would read as more than one address.
bool IsWebAddress(const WCHAR* text) {
    // The length of the matched scheme, 7 or 8, also serves as the answer: 0 means that neither
    // scheme is there.
    const int skip = StartsWithNoCase(text, "http://")    ? 7
                     : StartsWithNoCase(text, "https://") ? 8
                                                          : 0;
    if (!skip) return false;
    const WCHAR* host = text + skip;
    if (!*host || *host == u'/' || *host == u'\\' || *host == u'@') return false;
    // The scan covers the whole text, scheme included. The comparison with the space character
    // shuts out the control characters as well.
    for (const WCHAR* p = text; *p; ++p)
        if (*p <= u' ' || *p == u'"' || *p == u'\\' || *p == u'<' || *p == u'>' || *p == 0x7F)
            return false;
    return true;
}

// Extensions the shell runs rather than shows.
bool IsProgram(const WCHAR* name, int length) {
    // The entries must stay in lower case with their dot, since the comparison folds only the
    // name. Just the ending counts: "a.txt.exe" is a program, "a.exe.txt" is not.
    for (const char* extension :
         {".exe", ".com", ".bat", ".cmd", ".scr", ".pif", ".lnk", ".msi", ".vbs", ".vbe", ".js",
          ".jse", ".wsf", ".wsh", ".ps1", ".cpl", ".dll", ".hta", ".reg", ".url", ".inf"})
        if (EndsWithNoCase(name, length, extension)) return true;
    return false;
}

// A document of the driver folder: a bare file name (no folder, drive, or "..") of an existing
// file that is no program, joined to the driver folder.
bool DriverFolderDocument(const WCHAR* text, WCHAR* path, int capacity) {
    const int length = lstrlenW(text);
    // The empty text goes first, so that the later steps have a name to work on. A leading dot is
    // refused whatever follows it, which covers "..".
    if (length == 0 || text[0] == u'.' || IsProgram(text, length)) return false;
    // With both separators and the colon refused, the text can name neither a folder nor a drive,
    // so the joined path stays one level below the driver folder.
    for (const WCHAR* p = text; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':' || *p < u' ' || *p == u'"') return false;
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof(folder))) return false;
    const int folderLength = lstrlenW(folder);
    // The two lengths may add up to capacity - 2 at most. With capacity 261, a folder of 250
    // characters takes a name of 9 (260 is below 261) but not one of 10. The terminator copied
    // below thus has room.
    if (folderLength + length + 1 >= capacity) return false;
    // Nothing is put between the two parts, so the folder text has to bring its own trailing
    // separator. The second copy takes length + 1 characters to carry the terminator along.
    std::memcpy(path, folder, folderLength * sizeof(WCHAR));
    std::memcpy(path + folderLength, text, (length + 1) * sizeof(WCHAR));
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// lParam is a notification header only under WM_NOTIFY; under WM_COMMAND it is the window handle
// of the control. The header's code is therefore read after the message test, and the click path
// passes nullptr in its place. A refresh answers 0 whatever Sht_OnButtonRefresh returned.
INT_PTR Ctl_PushButtonBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    const auto* action = static_cast<const ButtonAction*>(typeData);
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (message == kRefreshMessage ||
        (message == WM_NOTIFY && header && header->code == PSN_SETACTIVE)) {
        Sht_OnButtonRefresh(context, message, wParam, header, item, action);
        return 0;
    }
    if (message == WM_COMMAND)
        return Sht_RunButtonAction(context, message, wParam, nullptr, item, action);
    return 0;
}

// Finds the button's state by running its bound setting through the rules with a change list and
// reading the outcome recorded there. Answers 1 for a message it does not handle or when the rules
// fail, 0 when a needed piece is missing, and otherwise what Ctl_ApplyState answers.
int Sht_OnButtonRefresh(MessageContext* context, UINT message, WPARAM, NMHDR* header,
                        const DialogItem* item, const ButtonAction*) {
    const bool activation = message == WM_NOTIFY && header && header->code == PSN_SETACTIVE;
    if (message != kRefreshMessage && !activation) return 1;
    HWND dialog = context ? context->window : nullptr;
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!dialog || !state || !item || !Sht_GetContextSettings(context, &settings, &printerData) ||
        !settings)
        return 0;
    const WORD ddmid = Sht_GetCurrentBindingId(dialog, item);
    HWND control = GetDlgItem(dialog, item->controlId);
    // A button bound to no setting has no state to work out and keeps the one it has.
    if (!ddmid || !control) return 0;
    const ChangeListPtr list(Rule_AllocChangeList());
    if (!list) return 0;
    if (Rule_ApplyChange(0, state->printer, state->model, settings, printerData, nullptr, ddmid, 0,
                         nullptr, list.get(), nullptr, rules::kRecordFeature) != rules::kOk)
        return 1;
    SHORT code = static_cast<SHORT>(list->outcome);
    // On a sheet that may not be changed, an outcome other than allowed or hidden is turned into
    // disabled. An allowed button stays usable there, and a hidden one stays hidden.
    if (!state->canChange && code != kStateAllowed && code != kStateHidden) code = kStateDisabled;
    return Ctl_ApplyState(control, code);
}

// The action kind is stored in the context for as long as the action runs and set back to 0 at the
// end, so code called meanwhile can tell which action is under way. A new case must leave by
// break, not by return, or the kind stays set. The handlers' own answers are dropped; the file
// choice alone has its answer kept here, through Sht_SetActionResult.
int Sht_RunButtonAction(MessageContext* context, UINT message, WPARAM wParam, NMHDR* header,
                        const DialogItem* item, const ButtonAction* action) {
    if (!action) return 0;
    if (!item) return 1;
    Sht_SetButtonActionKind(context, action->kind);
    HWND dialog = Sht_GetContextWindow(context);
    switch (action->kind) {
        case kButtonOk:
            Sht_SubDialogOk(dialog, context, message, wParam, header, item, action);
            break;
        case kButtonCancel:
            Sht_SubDialogCancel(dialog, context, message, wParam, header, item, action);
            break;
        case kButtonRestoreDefaults:
            // The focus moves before the restore. An edit field that still held it gets its
            // EN_KILLFOCUS now, and not after the defaults are in place.
            SetFocus(ButtonWindow(context, item));
            Sht_RestoreDialogDefaults(context, item);
            break;
        case kButtonSubDialog:
        case kButtonNestedSheet:
            Sht_OpenSubDialog(dialog, context, item, action);
            break;
        case kButtonHelp: {
            // Builds the notification a property sheet would send for its Help button, so a
            // button's help runs through the same handler.
            NMHDR help = {dialog, 0, PSN_HELP};
            Sht_OnHelp(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help),
                       Sht_GetDialogIndex(context));
            break;
        }
        case kButtonOpenFile:
        case kButtonSaveFile: {
            const int chosen = Sht_ChooseFile(dialog, context, item, action);
            Sht_SetActionResult(context, chosen);
            const auto* data = static_cast<const FileDialogAction*>(action->data);
            // A cancelled (2) or failed (-1) choice has stored nothing to report, so neither the
            // changed list nor the refresh is touched.
            if (chosen == 1 && data) {
                WORD ids[2] = {};
                int count = 0;
                // A zero id means that the action stores no such part. The ids are packed from the
                // front, so a lone name id lands in ids[0] with a count of 1.
                if (data->folderDdmid) ids[count++] = data->folderDdmid;
                if (data->nameDdmid) ids[count++] = data->nameDdmid;
                if (count) Sht_AddChangedSettings(context, ids, count);
                // The refresh is asked in the name of the dialog's first item, as the lists and
                // scratch edit fields expect of a change that none of them made.
                Sht_RequestRefresh(context, 1, Sht_GetChangedList(context),
                                   Sht_GetDialogItems(dialog, Sht_GetDialogIndex(context)));
            }
            break;
        }
        case kButtonDocument:
            Sht_OpenButtonDocument(context, action);
            break;
        default:
            break;
    }
    // These kinds open a window of their own, and the focus returns to the button once it is
    // closed. OK and Cancel are left out because their dialog is already ending.
    if (action->kind == kButtonSubDialog || action->kind == kButtonNestedSheet ||
        action->kind == kButtonOpenFile || action->kind == kButtonSaveFile)
        SetFocus(ButtonWindow(context, item));
    Sht_SetButtonActionKind(context, 0);
    return 0;
}

// The action data points to one int: kModelLinkText selects the model's own text, any other value
// is a string resource id. Answers 1 once the shell has been asked, whatever the shell replies,
// and 0 when there is nothing to open.
int Sht_OpenButtonDocument(MessageContext* context, const ButtonAction* action) {
    if (!context || !action || !action->data) return 0;
    const int id = *static_cast<const int*>(action->data);
    WCHAR text[kDocumentChars + 1] = {};
    if (id == kModelLinkText) {
        ModelHandle* model = Sht_GetContextModel(context);
        WCHAR* raw = nullptr;
        if (!model ||
            Ddd_ReadAttributeString(model->model, kLinkTextAttribute, 0, &raw) != kDddOk || !raw) {
            Ddd_FreeBlock(raw);
            return 0;
        }
        // The count includes the terminator, so 259 characters at most are kept. The copy lets the
        // block be freed at once.
        lstrcpynW(text, raw, kDocumentChars);
        Ddd_FreeBlock(raw);
    } else if (LoadStringW(Sys_GetResourceInstance(), static_cast<UINT>(id), text,
                           kDocumentChars) <= 0) {
        return 0;
    }
    if (!text[0]) return 0;
    // Only a web address or a document of the driver folder is opened: a text that names a
    // program or a file elsewhere would run or show what the driver never shipped.
    WCHAR path[MAX_PATH + 1] = {};
    const WCHAR* file = nullptr;
    // The two tests cannot both accept a text: a web address holds ':' and '/', which the driver
    // folder test refuses.
    if (IsWebAddress(text))
        file = text;
    else if (DriverFolderDocument(text, path, MAX_PATH + 1))
        file = path;
    if (!file) return 0;
    ShellExecuteW(context->window, u"open", file, u"", u"", SW_SHOW);
    return 1;
}

// A modal dialog gets no notifications from a property sheet, so the leave and apply steps are run
// here with headers built by hand, in the order a sheet would send them. When an item objects, the
// dialog stays open and its controls are refreshed instead.
int Sht_SubDialogOk(HWND dialog, MessageContext* context, UINT, WPARAM, NMHDR*, const DialogItem*,
                    const ButtonAction* action) {
    const DialogItem* items = nullptr;
    int count = 0;
    if (!context || !Sht_GetDialogTable(dialog, Sht_GetDialogIndex(context), &items, &count) ||
        !items)
        return 0;
    if (Sht_SendToAllItems(context, kCheckBeforeOkMessage, 0, 0, items, count, 0) == 0) {
        NMHDR leave = {dialog, 0, static_cast<UINT>(PSN_KILLACTIVE)};
        Sht_ValidatePage(context, dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave), items,
                         count);
        PSHNOTIFY apply = {{dialog, 0, static_cast<UINT>(PSN_APPLY)}, 0};
        Sht_ApplyChanges(context, dialog, WM_NOTIFY, 0, &apply, items, count, kKindModalDialog);
        // The kind becomes the result of DialogBoxParamW in Sht_OpenSubDialog. The kinds are
        // positive, so it cannot be mistaken for the -1 of a dialog that failed to open.
        EndDialog(dialog, action ? action->kind : kButtonOk);
        return 1;
    }
    // The refresh is run directly below, so a pending request is cleared first. The changed list
    // must outlive that refresh; it is then freed and detached, so that the context keeps no
    // pointer to freed memory.
    Sht_SetRefreshRequest(context, 0);
    Sht_RefreshDialog(context, Sht_GetChangedList(context));
    if (WORD* changed = Sht_GetChangedList(context)) GlobalFree(changed);
    Sht_SetChangedList(context, nullptr);
    return 1;
}

// Follows the same path as OK with PSN_RESET in place of PSN_APPLY. The items hear of the cancel
// first, before the page is left and its changes are taken back.
int Sht_SubDialogCancel(HWND dialog, MessageContext* context, UINT, WPARAM, NMHDR*,
                        const DialogItem*, const ButtonAction* action) {
    const DialogItem* items = nullptr;
    int count = 0;
    if (!context || !Sht_GetDialogTable(dialog, Sht_GetDialogIndex(context), &items, &count) ||
        !items)
        return 0;
    Sht_SendToAllItems(context, kCancelItemsMessage, 0, 0, items, count, 0);
    NMHDR leave = {dialog, 0, static_cast<UINT>(PSN_KILLACTIVE)};
    Sht_ValidatePage(context, dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave), items, count);
    NMHDR reset = {dialog, 0, static_cast<UINT>(PSN_RESET)};
    Sht_CancelChanges(context, dialog, WM_NOTIFY, 0, &reset, items, count, kKindModalDialog);
    EndDialog(dialog, action ? action->kind : kButtonCancel);
    return 1;
}

namespace {

// The check of a sub-dialog's setting before it opens: 0 open, 1 refused (result 1), -1 stop
// with result 0.
int CheckBeforeOpening(HWND dialog, SheetState* state, BYTE* settings, BYTE* printerData,
                       WORD ddmid) {
    const ChangeListPtr list(Rule_AllocChangeList());
    if (!list) return -1;
    if (Rule_ApplyChange(0, state->printer, state->model, settings, printerData, nullptr, ddmid, 0,
                         nullptr, list.get(), nullptr, rules::kRecordFeature) != rules::kOk)
        return -1;
    WORD* changed = nullptr;
    int answer =
        Sht_ResolveSettingChange(dialog, state->printer, kResolveChange, state->model, settings,
                                 printerData, ddmid, 0, nullptr, &changed, list.get());
    if (changed) GlobalFree(changed);
    // The output bin is updated even after a refusal, and a failure here overrides the answer: a
    // refused change whose update fails gives -1, not 1.
    if (!Sht_UpdateOutputBin(state->model, settings, printerData)) answer = kRulesFailed;
    if (answer == kRulesRefused) return 1;
    if (answer == kRulesFailed) return -1;
    return 0;
}

}  // namespace

// Runs the sub-dialog or nested sheet on a session of its own and then copies that session's
// settings into the opener's. Answers 1 when the window was closed by whatever button, or when
// opening was refused; 0 when a step around it failed; -1 when the window could not be shown.
int Sht_OpenSubDialog(HWND dialog, MessageContext* context, const DialogItem* item,
                      const ButtonAction* action) {
    const DialogItem* items = nullptr;
    int count = 0;
    SheetState* state = Sht_GetWindowState(dialog);
    SheetSession* opener = Sht_GetWindowSession(dialog);
    if (!context || !action || !action->data || !state || !opener ||
        !Sht_GetDialogTable(dialog, Sht_GetDialogIndex(context), &items, &count) || !items)
        return 0;
    const SubDialogDescriptor* descriptor = nullptr;
    if (action->kind == kButtonSubDialog) {
        const auto* data = static_cast<const SubDialogAction*>(action->data);
        if (data->checkFlag == 1) {
            const int checked = CheckBeforeOpening(dialog, state, context->settings,
                                                   context->printerData, data->checkDdmid);
            if (checked == 1) return 1;
            if (checked < 0) return 0;
        }
        descriptor = data->descriptor;
    } else {
        const auto* data = static_cast<const NestedSheetAction*>(action->data);
        // The first page stands for the whole sheet in the template and title steps below. An
        // empty page table gives no descriptor and ends the call.
        descriptor = data->pageCount ? data->pages : nullptr;
    }
    if (!descriptor || !descriptor->templateId) return 0;
    SettingsSnapshot view{};
    if (!Sht_GetContextSnapshot(context, &view)) return 0;
    if (descriptor->titleItem)
        Sht_SetPendingTitle(state, static_cast<SHORT>(descriptor->titleItem));
    // From here on this function owns the session, and each way out has to destroy it. The window
    // gets only a pointer, which stays good because both kinds of window are modal and the call
    // returns after they close.
    SheetSession* session = Sht_CreateSession(dialog, state, &view, nullptr);
    if (!session) return 0;
    NMHDR leave = {dialog, 0, static_cast<UINT>(PSN_KILLACTIVE)};
    // A non-zero answer means that the page may not be left, for instance over an entry it
    // refuses, so the window is not opened.
    if (Sht_ValidatePage(context, dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave), items,
                         count) != 0) {
        Sht_DestroySession(&session);
        return 1;
    }
    INT_PTR answer = -1;
    if (action->kind == kButtonSubDialog)
        answer =
            DialogBoxParamW(Sys_GetResourceInstance(), MAKEINTRESOURCEW(descriptor->templateId),
                            dialog, descriptor->procedure, reinterpret_cast<LPARAM>(session));
    else
        answer = Sht_OpenNestedSheet(dialog, context, item, action, session);
    Sht_SetCommitDone(context, 0);
    // Whatever closed it, the dialog's current settings become the page's: its Cancel has put
    // back what it was opened with.
    Sht_CopySnapshot(&opener->current, &session->current);
    // Applied settings are passed up only if the sub-dialog's session has some. The opener's own
    // applied snapshot is set up on first need, before the copy into it.
    if (Sht_IsSnapshotReady(&session->applied)) {
        if ((!Sht_IsSnapshotReady(&opener->applied) && !Sht_InitSnapshot(&opener->applied)) ||
            !Sht_CopySnapshot(&opener->applied, &session->applied)) {
            Sht_DestroySession(&session);
            return 0;
        }
    }
    Sht_DestroySession(&session);
    // The page never really lost its activation, so it is told of one here to make its controls
    // show the settings just copied.
    NMHDR activate = {dialog, 0, static_cast<UINT>(PSN_SETACTIVE)};
    Sht_RefreshOnActivate(context, dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate), items,
                          count);
    return answer == -1 ? -1 : 1;
}

int Sht_OpenNestedSheet(HWND dialog, MessageContext* context, const DialogItem*,
                        const ButtonAction* action, SheetSession* session) {
    if (!context || !action || !action->data || !session) return -1;
    const auto* data = static_cast<const NestedSheetAction*>(action->data);
    if (!data->pages || data->pageCount == 0) return -1;
    HINSTANCE resources = Sys_GetResourceInstance();
    const std::unique_ptr<BYTE[]> pages(
        new (std::nothrow) BYTE[static_cast<size_t>(data->pageCount) * kPageBytes]);
    // The parentheses clear the buffer, so a caption that none of the steps below fills reads as
    // empty and is caught by the test after them.
    const std::unique_ptr<WCHAR[]> caption(new (std::nothrow) WCHAR[kCaptionChars]());
    if (!pages || !caption) return -1;
    // A feature name takes precedence over the string id. It is copied before its record is
    // released.
    if (data->captionDdmid) {
        BYTE style = 0;
        WORD count = 0;
        const WCHAR* name = nullptr;
        ModelRecord* record = nullptr;
        int error = 0;
        if (Ddd_GetFeatureInfo(Sht_GetContextModel(context), data->captionDdmid, &style, &count,
                               &name, &record, &error) &&
            name)
            lstrcpynW(caption.get(), name, kCaptionChars);
        if (record) Ddd_FreeFeatureInfo(record);
    } else if (data->captionId != kNoStringId) {
        LoadStringW(resources, static_cast<UINT>(data->captionId), caption.get(), kCaptionChars);
    }
    if (!caption[0]) return -1;
    const bool leaveOut = Sht_TestCapability(Sht_GetWindowState(dialog), kLeftOutCapability) != 0;
    UINT shown = 0;
    UINT start = 0;
    bool startFound = false;
    for (WORD n = 0; n < data->pageCount; ++n) {
        const SubDialogDescriptor& descriptor = data->pages[n];
        // A page left out does not advance shown, so the pages in the buffer stay adjacent and the
        // count handed to the sheet stays right.
        if (leaveOut && descriptor.dialogIndex == kLeftOutDialog) continue;
        PROPSHEETPAGEW page{};
        // dwSize is also the distance from one page to the next, so it must equal the step used in
        // the copy below: the third page shown starts at byte 192.
        page.dwSize = kPageBytes;
        page.hInstance = resources;
        page.pszTemplate = MAKEINTRESOURCEW(descriptor.templateId);
        page.pfnDlgProc = descriptor.procedure;
        // The pages share one session, so a change made on one is seen by the others.
        page.lParam = reinterpret_cast<LPARAM>(session);
        std::memcpy(pages.get() + static_cast<size_t>(shown) * kPageBytes, &page, kPageBytes);
        // The start index counts the pages shown, not the table entries. If entry 0 is left out
        // and entry 2 is the start page, start becomes 1. A start page that is itself left out
        // leaves the sheet on its first page.
        if (!startFound && descriptor.templateId == data->startTemplate) {
            start = shown;
            startFound = true;
        }
        ++shown;
    }
    if (shown == 0) return -1;
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(PROPSHEETHEADERW);
    // The first flag says that ppsp is an array of page structures and not of handles; the second
    // removes the Apply button. Without a modeless flag the call returns after the sheet is
    // closed, so the page and caption buffers live long enough.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = dialog;
    header.hInstance = resources;
    header.pszCaption = caption.get();
    header.nPages = shown;
    header.nStartPage = start;
    header.ppsp = reinterpret_cast<const PROPSHEETPAGEW*>(pages.get());
    const INT_PTR answer = PropertySheetW(&header);
    // The sheet's 1 (changes saved) stays 1, its 0 becomes 2, and any other answer counts as
    // failure.
    return answer == 1 ? 1 : answer == 0 ? 2 : -1;
}
