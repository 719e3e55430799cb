// The favorites manager: the list of favorites to rename, comment, reorder and delete. Nothing is
// written before OK: Cancel leaves the store as the manager found it.
#include "ui/pages/favorites_dialogs.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_data.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/favourites_store.h"
#include "ddm/include/setting_table.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/favorites_file.h"
#include "ui/pages/favorites_session.h"
#include "ui/pages/favorites_texts.h"
#include "ui/pages/favorites_tree.h"
#include "ui/pages/main_page.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/settings_warnings.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Runs the dialog in which stored favorites are renamed, commented, reordered, deleted, imported
// and exported. The list box is the working copy: a line's item data points to a heap ManagerItem,
// filled from the session's entries when the dialog opens and changed by the handlers. An import
// is the exception, as it goes into the store at once and its number is noted in the session. OK
// checks the name field, writes names, comments and order, deletes what no longer has a line and
// rebuilds the session's entries. Cancel deletes the imports again. Both free the items before
// they run their closing action.
constexpr int kList = 1707;
constexpr int kUpButton = 1710;
constexpr int kDownButton = 1709;
constexpr int kDeleteButton = 1708;
constexpr int kNameEdit = 1705;
constexpr int kCommentEdit = 1702;
constexpr int kNameLabel = 1704;
constexpr int kCommentLabel = 1703;
constexpr int kImportButton = 1715;
constexpr int kExportButton = 1716;
constexpr int kOkButton = 1092;
constexpr int kCancelButton = 1091;
constexpr UINT kDeleteFormat = 484;
constexpr UINT kNameRuleText = 4712;
constexpr UINT kCommentRuleText = 4713;
constexpr UINT kFavoritesText = 4714;
// Holds the chosen favorite as a position in the favorites list, not as a favorite number. The OK
// handler therefore has to work it out again after lines were moved or deleted.
constexpr WORD kChosenFavoriteId = 442;
constexpr int kMessageChars = 1024;
constexpr UINT kImportFailedFormat = 4716;
constexpr UINT kImportCorrectedFormat = 4720;
// The conflict texts name the corrected settings without a heading of their own.
constexpr int kNoHeading = -3;
constexpr UINT kFilterName = 4707;
constexpr UINT kFilterPattern = 4708;
constexpr UINT kImportTitle = 4709;
constexpr UINT kExportTitle = 4710;
constexpr UINT kDefaultExtension = 4711;
// "The name is not valid. Use %1d to %2d characters.", said of a chosen path too long to keep.
constexpr int kLengthMessageId = 448;
// Characters a file name cannot hold, taken out of the proposed export file name.
constexpr const WCHAR* kNotInFileNames = u"\\/:,;*?\"<>|";

HWND ListOf(HWND dialog) {
    return GetDlgItem(dialog, kList);
}

// A failed LB_GETCOUNT gives LB_ERR, which is -1, so loops that run up to this count simply do
// nothing.
int LineCount(HWND dialog) {
    return static_cast<int>(SendMessageW(ListOf(dialog), LB_GETCOUNT, 0, 0));
}

// Gives LB_ERR, which is -1, when no line is selected. Callers test for line >= 0 before they ask
// for the item.
int Selected(HWND dialog) {
    return static_cast<int>(SendMessageW(ListOf(dialog), LB_GETCURSEL, 0, 0));
}

// Null for a line that does not exist, since the list box then answers LB_ERR. The pointer stays
// owned by the line, so it is valid only until FreeItem or FreeLines runs.
ManagerItem* ItemAt(HWND dialog, int line) {
    const LRESULT data = SendMessageW(ListOf(dialog), LB_GETITEMDATA, line, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<ManagerItem*>(data);
}

void FreeItem(ManagerItem* item) {
    if (!item) return;
    if (item->comment) GlobalFree(item->comment);
    GlobalFree(item);
}

// Copies both texts, so the caller's buffers may go afterwards. A null comment becomes an
// allocated empty string, which lets other code read, replace and free item->comment without a
// null test. The caller owns the result until InsertLine has taken it, and null means that memory
// ran out with nothing left allocated.
ManagerItem* NewItem(const WCHAR* name, const WCHAR* comment, int flag, int number, int picture) {
    auto* item = static_cast<ManagerItem*>(GlobalAlloc(GPTR, sizeof(ManagerItem)));
    if (!item) return nullptr;
    lstrcpynW(item->name, name, kFavoriteEntryNameChars);
    const int chars = comment ? lstrlenW(comment) : 0;
    item->comment = static_cast<WCHAR*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
    if (!item->comment) {
        GlobalFree(item);
        return nullptr;
    }
    if (comment) lstrcpynW(item->comment, comment, chars + 1);
    item->flag = flag;
    item->number = number;
    item->picture = picture;
    return item;
}

// A line at `line` (-1 the end) showing the item's name.
int InsertLine(HWND dialog, int line, ManagerItem* item) {
    const LRESULT at = SendMessageW(ListOf(dialog), LB_INSERTSTRING, static_cast<WPARAM>(line),
                                    reinterpret_cast<LPARAM>(item->name));
    // LB_ERR and LB_ERRSPACE are both negative. The item was not attached in that case and still
    // belongs to the caller, who has to free it.
    if (at < 0) return -1;
    SendMessageW(ListOf(dialog), LB_SETITEMDATA, static_cast<WPARAM>(at),
                 reinterpret_cast<LPARAM>(item));
    return static_cast<int>(at);
}

bool NameTakenByAnother(HWND dialog, const WCHAR* name, int line) {
    for (int i = 0; i < LineCount(dialog); ++i) {
        const ManagerItem* item = ItemAt(dialog, i);
        if (i != line && item && lstrcmpW(item->name, name) == 0) return true;
    }
    return false;
}

// The length is tested in system code page bytes as well, because the edit control's own limit
// counts characters. A name that fits in characters can still be too long where a character takes
// two bytes.
bool NameAcceptable(HWND dialog, const WCHAR* name, int line) {
    return Fav_NameFollowsRule(name) && Utl_AnsiByteLength(name) <= kFavNameChars &&
           !NameTakenByAnother(dialog, name, line);
}

void UpdateButtons(HWND dialog) {
    const int line = Selected(dialog);
    const int count = LineCount(dialog);
    const ManagerItem* item = line >= 0 ? ItemAt(dialog, line) : nullptr;
    const bool own = item && item->flag == static_cast<int>(kOwnFavoriteFlag);
    if (!item) {
        SetDlgItemTextW(dialog, kNameEdit, u"");
        SetDlgItemTextW(dialog, kCommentEdit, u"");
    }
    for (int id : {kNameEdit, kCommentEdit, kNameLabel, kCommentLabel, kDeleteButton})
        EnableWindow(GetDlgItem(dialog, id), own);
    EnableWindow(GetDlgItem(dialog, kExportButton), item != nullptr);
    EnableWindow(GetDlgItem(dialog, kUpButton), item && line > 0);
    EnableWindow(GetDlgItem(dialog, kDownButton), item && line + 1 < count);
    const FavoritesSession* session =
        static_cast<FavoritesSession*>(Sht_GetWindowFavorites(dialog));
    EnableWindow(GetDlgItem(dialog, kImportButton), session && count < session->maxCount);
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so handlers that select a line in code call this themselves
// to bring the fields and buttons into step.
void ShowSelected(HWND dialog) {
    const int line = Selected(dialog);
    if (const ManagerItem* item = line >= 0 ? ItemAt(dialog, line) : nullptr) {
        SetDlgItemTextW(dialog, kNameEdit, item->name);
        SetDlgItemTextW(dialog, kCommentEdit, item->comment);
    }
    UpdateButtons(dialog);
}

// The selected line's favorite shown as the settings tree.
void ShowTree(MessageContext* context, HWND dialog) {
    const int line = Selected(dialog);
    const ManagerItem* item = line >= 0 ? ItemAt(dialog, line) : nullptr;
    const SheetState* state = Sht_GetWindowState(dialog);
    if (!item || !state) {
        // Deleting TVI_ROOT empties the whole tree, so no settings of a previously selected
        // favorite stay on view.
        SendMessageW(GetDlgItem(dialog, kSettingsTreeControl), TVM_DELETEITEM, 0,
                     reinterpret_cast<LPARAM>(TVI_ROOT));
        return;
    }
    Fav_ShowSettingsTree(context, dialog, state->model, nullptr, static_cast<WORD>(item->number),
                         kSettingsTreeControl);
}

// The name field checked before a button acts: the rule and no other line's name.
bool CheckName(HWND dialog) {
    const int line = Selected(dialog);
    const ManagerItem* item = line >= 0 ? ItemAt(dialog, line) : nullptr;
    if (!item || item->flag != static_cast<int>(kOwnFavoriteFlag)) return true;
    const std::u16string name = Fav_ControlText(dialog, kNameEdit);
    if (NameAcceptable(dialog, name.c_str(), line)) return true;
    // If the name field has the focus, moving it away raises EN_KILLFOCUS, and Fav_ManagerNameEdit
    // then tells the user what is wrong. That is why no message is shown here.
    SetFocus(GetDlgItem(dialog, kCommentEdit));
    return false;
}

void MoveLine(HWND dialog, int step) {
    const int line = Selected(dialog);
    const int target = line + step;
    if (line < 0 || target < 0 || target >= LineCount(dialog)) return;
    ManagerItem* item = ItemAt(dialog, line);
    SendMessageW(ListOf(dialog), LB_DELETESTRING, static_cast<WPARAM>(line), 0);
    InsertLine(dialog, target, item);
    SendMessageW(ListOf(dialog), LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    UpdateButtons(dialog);
}

// The list box holds bare pointers and would not free the items itself. They are freed first
// because the lines are needed to find them, and the reset then drops the stale pointers.
void FreeLines(HWND dialog) {
    for (int i = 0; i < LineCount(dialog); ++i)
        FreeItem(ItemAt(dialog, i));
    SendMessageW(ListOf(dialog), LB_RESETCONTENT, 0, 0);
}

std::vector<int> LineNumbers(HWND dialog) {
    std::vector<int> numbers;
    for (int i = 0; i < LineCount(dialog); ++i)
        numbers.push_back(ItemAt(dialog, i)->number);
    return numbers;
}

// The path the user chose in the favorites file dialog; empty when cancelled.
std::vector<WORD> LineWords(HWND dialog) {
    // Same order as LineNumbers, but narrowed to WORD, the form in which Fav_ReadImportFile takes
    // the listed numbers.
    std::vector<WORD> numbers;
    for (int i = 0; i < LineCount(dialog); ++i)
        numbers.push_back(static_cast<WORD>(ItemAt(dialog, i)->number));
    return numbers;
}

constexpr ButtonAction kOkAction = {kButtonOk, nullptr};
constexpr ButtonAction kCancelAction = {kButtonCancel, nullptr};

// The imported favorite's settings tested against the model's rules, which correct in place
// what conflicts with the printer's installed options; the corrections are told and stored
// under the favorite's number. The test runs on a copy of the sheet's printer-level record, so
// that it changes nothing of the sheet. Paper margins are left out of it, as for a chosen
// favorite: a reset would write the printer's store, not the favorite's margins. 0 only when
// the corrected favorite could not be stored.
int CorrectImported(HWND dialog, const SheetState& state, const BYTE* printerData, void* favorite,
                    WORD number, const WCHAR* name) {
    // Stays unused when there is no printer-level record: the check below then receives null
    // instead of this zero-filled buffer.
    std::vector<BYTE> printerRecord(kPrinterDataRecordSize);
    if (printerData) std::copy_n(printerData, printerRecord.size(), printerRecord.begin());
    int mode[2] = {};
    Sht_GetUnitMode(&state, mode);
    const UnitMode unit{mode[0], mode[1]};
    WarningPair* pair = nullptr;
    const int checked = Sht_BuildChangeWarnings(
        Sys_GetResourceModule(), state.printer, state.model, static_cast<BYTE*>(favorite),
        printerData ? printerRecord.data() : nullptr, 0, kCheckConflicts, 0, kNoHeading, unit,
        dialog, &pair);
    // Without a first text there is nothing to tell and nothing to store again, so the favorite
    // stays as Fav_ReadImportFile stored it and the import counts as good.
    if (!checked || !pair || !pair->text[0]) {
        Sht_FreeWarnings(&pair);
        return 1;
    }
    const std::u16string favorites = Fav_ResourceText(kFavoritesText);
    WCHAR* raw = nullptr;
    Utl_FormatResourceString(nullptr, &raw, kMessageChars, kImportCorrectedFormat,
                             favorites.c_str(), name, pair->text[0]);
    // Only after the message has been formatted, because pair->text[0] is one of its arguments.
    Sht_FreeWarnings(&pair);
    Fav_ShowMessage(dialog, MB_OK | MB_ICONWARNING, raw);
    return Usr_WriteFavorite(state.printer, state.model, number, favorite, nullptr, nullptr,
                             nullptr) == 1;
}

// Fits Fav_ImportChosenFile to the callback form that kImportFile needs. Its 1 or 0 goes back to
// the file action, and Fav_ImportButton goes on only when the action's result is 1.
int ImportChosen(MessageContext* context, const WCHAR* path, WORD, WORD) {
    return Fav_ImportChosenFile(context, path);
}

// The export's file name, proposed and chosen, lives in this setting while the export runs.
constexpr WORD kExportFileSetting = setting::kOneTimeFile;
// Limit of the export path, without its terminator, which is why the buffers for it have one
// character more.
constexpr int kExportFileChars = 128;
// The file dialogs start in the folder of the model's folder feature. Beside the default flags,
// an existing file is confirmed before an export replaces it, and an import takes only a file
// that exists.
constexpr FileDialogAction kImportFile = {
    kFilterName,
    kFilterPattern,
    1,
    0,
    0,
    0,
    kNoStringId,
    0,
    0,
    kNoStringId,
    kFormFolderFeature,
    kImportTitle,
    static_cast<int>(kDefaultFileDialogFlags | OFN_FILEMUSTEXIST),
    kDefaultExtension,
    ImportChosen,
    0,
    0,
    0,
    0,
    nullptr,
    nullptr};
constexpr FileDialogAction kExportFile = {
    kFilterName,
    kFilterPattern,
    1,
    0,
    kExportFileChars,
    kExportFileChars,
    kLengthMessageId,
    0,
    kExportFileSetting,
    kNoStringId,
    kFormFolderFeature,
    kExportTitle,
    static_cast<int>(kDefaultFileDialogFlags | OFN_OVERWRITEPROMPT),
    kDefaultExtension,
    nullptr,
    0,
    0,
    kExportFileSetting,
    kFileCheckPathLength,
    nullptr,
    nullptr};
constexpr ButtonAction kImportAction = {kButtonOpenFile, &kImportFile};
constexpr ButtonAction kExportAction = {kButtonSaveFile, &kExportFile};

// The value passed for a text is the address of a pointer to it, and the size is in bytes with the
// terminator: "abc" gives (3 + 1) * 2 = 8. Text beyond kExportFileChars is cut off.
bool SetFileSetting(BYTE* settings, BYTE* printerData, const WCHAR* text) {
    WCHAR held[kExportFileChars + 1] = {};
    lstrcpynW(held, text, kExportFileChars + 1);
    const WCHAR* value = held;
    return Ddm_SetValue(kExportFileSetting, settings, printerData, kDdmText,
                        (lstrlenW(held) + 1) * static_cast<LONG>(sizeof(WCHAR)), &value) == kDdmOk;
}

}  // namespace

// Makes sure that the folder in which the file dialogs start exists. It serves import as well as
// export, and both ignore the result, so a folder that cannot be made does not keep the dialog
// from opening. Fax models take the forms folder, the others the default of the model's folder
// feature.
int Fav_PrepareExportFolder(ModelHandle* model) {
    if (!model) return 0;
    WCHAR folder[kFilePathChars] = {};
    if (Ddd_HasFaxFunction(model)) {
        // The forms folder on the Windows drive; without a Windows folder the user's own, never
        // a folder at a drive root that anyone could have made.
        if (!Sht_GetFormFolder(folder, kFilePathChars)) return 0;
    } else {
        DWORD_PTR value = 0;
        WORD type = 0;
        int error = 0;
        if (!Ddd_GetFeatureDefault(model, static_cast<WORD>(kFormFolderFeature), &value, &type,
                                   &error))
            return 0;
        // The value is a text pointer only when the type says so; for another type `folder` stays
        // empty and the function gives up below. The text is copied first because the next call
        // releases the default.
        if (type == kDdmText && value)
            lstrcpynW(folder, reinterpret_cast<const WCHAR*>(value), kFilePathChars);
        Ddd_FreeFeatureDefault(value, type);
    }
    if (!folder[0]) return 0;
    WCHAR* expanded = nullptr;
    if (!Sht_ExpandFolderPath(folder, &expanded) || !expanded) return 0;
    const int made = Utl_CreateFolderPath(expanded);
    GlobalFree(expanded);
    return made == 1 ? 1 : 0;
}

// An itemID of -1 is what Windows sends for an empty list box, where there is no line to draw.
// Otherwise itemData is the pointer that InsertLine attached.
int Fav_DrawManagerItem(MessageContext* context, const DialogItem* item, LPARAM lParam) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!draw || draw->itemID == static_cast<UINT>(-1)) return 0;
    const auto* line = reinterpret_cast<const ManagerItem*>(draw->itemData);
    if (!line) return 0;
    return Fav_DrawLine(context, item, draw, kColumnList, line->name, line->picture);
}

// Fills the list when the dialog opens and later follows the selection. The items are copies of
// the session's entries, so edits leave those entries alone until OK replaces them. A failed
// allocation or insertion ends the filling early, with the lines added so far still in place.
INT_PTR Fav_ManagerList(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    if (!session) return 0;
    if (message == WM_INITDIALOG) {
        for (int i = 0; i < Fav_EntryCount(session); ++i) {
            const FavoriteEntry* entry = Fav_GetEntry(session, i);
            ManagerItem* item =
                NewItem(entry->name, entry->comment, entry->flag, entry->number, entry->picture);
            if (!item) return 0;
            if (InsertLine(dialog, -1, item) < 0) {
                FreeItem(item);
                return 0;
            }
        }
        SendMessageW(ListOf(dialog), LB_SETCURSEL, static_cast<WPARAM>(session->managerPosition),
                     0);
        // Deleted positions count for one opening of the manager only, so those of an earlier
        // opening must not shift the Main page's choice again.
        Fav_ClearDeletedPositions(session);
        ShowSelected(dialog);
        return 0;
    }
    if (message == WM_DRAWITEM) return Fav_DrawManagerItem(context, item, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The message is tested before the header is read: for WM_COMMAND lParam is a window handle
    // and must not be used as an NMHDR.
    if ((message == WM_NOTIFY && header && header->code == static_cast<UINT>(PSN_SETACTIVE)) ||
        (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE)) {
        ShowTree(context, dialog);
        ShowSelected(dialog);
    }
    return 0;
}

INT_PTR Fav_MoveUpButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                         const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && CheckName(dialog))
        MoveLine(dialog, -1);
    return 0;
}

INT_PTR Fav_MoveDownButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                           const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && CheckName(dialog))
        MoveLine(dialog, 1);
    return 0;
}

// Takes the line out of the list and notes its old position, but leaves the store alone. The
// favorite itself is deleted by OK, when its number is missing from the lines.
INT_PTR Fav_DeleteButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                         const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || !session || !CheckName(dialog))
        return 0;
    const int line = Selected(dialog);
    ManagerItem* item = line >= 0 ? ItemAt(dialog, line) : nullptr;
    if (!item || item->flag != static_cast<int>(kOwnFavoriteFlag)) return 0;
    WCHAR* raw = nullptr;
    Utl_FormatResourceString(nullptr, &raw, kMessageChars, kDeleteFormat,
                             Fav_ResourceText(kFavoritesText).c_str());
    if (Fav_ShowMessage(dialog, MB_OKCANCEL | MB_ICONINFORMATION, raw) != IDOK) return 0;
    // The position it had in the list when the manager opened, for the Main page's choice: the
    // favorites list keeps every entry until the manager's OK.
    for (int i = 0; i < Fav_EntryCount(session); ++i) {
        // Matched by number because lines may have been moved since the dialog opened. A favorite
        // imported in this opening has no session entry yet, so no position is recorded for it.
        if (Fav_GetEntry(session, i)->number != item->number) continue;
        Fav_AddDeletedPosition(session, i);
        break;
    }
    // The line goes before its item is freed, so that the list box does not hold a pointer to
    // freed memory in between.
    SendMessageW(ListOf(dialog), LB_DELETESTRING, static_cast<WPARAM>(line), 0);
    FreeItem(item);
    const std::vector<int> numbers = LineNumbers(dialog);
    const auto reference = std::find(numbers.begin(), numbers.end(), kReferenceFavorite);
    SendMessageW(ListOf(dialog), LB_SETCURSEL,
                 reference == numbers.end() ? 0 : reference - numbers.begin(), 0);
    ShowTree(context, dialog);
    ShowSelected(dialog);
    return 0;
}

// Takes the typed name into the item when the field loses the focus, or when OK asks through
// kCheckBeforeOkMessage. A return of 1 to that message stops OK. When the focus goes to Cancel
// nothing is checked, so a bad name cannot hold the user in the dialog.
INT_PTR Fav_ManagerNameEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                            const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    HWND edit = GetDlgItem(dialog, kNameEdit);
    if (message == WM_INITDIALOG) {
        SendMessageW(edit, EM_LIMITTEXT, kFavNameChars, 0);
        return 0;
    }
    const bool check = message == kCheckBeforeOkMessage;
    const bool leaving =
        message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS && !Fav_FocusWentToCancel(dialog);
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        // EM_LIMITTEXT counts characters while this limit counts bytes, so the last edit is undone
        // when the text grows too long in bytes.
        if (Utl_AnsiByteLength(Fav_ControlText(dialog, kNameEdit).c_str()) > kFavNameChars)
            SendMessageW(edit, EM_UNDO, 0, 0);
        return 0;
    }
    if (!check && !leaving) return 0;
    const int line = Selected(dialog);
    ManagerItem* item = line >= 0 ? ItemAt(dialog, line) : nullptr;
    if (!item || item->flag != static_cast<int>(kOwnFavoriteFlag)) return 0;
    const std::u16string name = Fav_ControlText(dialog, kNameEdit);
    if (NameAcceptable(dialog, name.c_str(), line)) {
        if (name != item->name) {
            lstrcpynW(item->name, name.c_str(), kFavoriteEntryNameChars);
            // A list box has no message to change a line's text, so the line is removed and
            // inserted again at the same place with the same item. Removing it also drops the
            // selection, which has to be set again.
            SendMessageW(ListOf(dialog), LB_DELETESTRING, static_cast<WPARAM>(line), 0);
            InsertLine(dialog, line, item);
            SendMessageW(ListOf(dialog), LB_SETCURSEL, static_cast<WPARAM>(line), 0);
        }
        return 0;
    }
    if (check) {
        SetFocus(GetDlgItem(dialog, kCommentEdit));
        return 1;
    }
    if (NameTakenByAnother(dialog, name.c_str(), line)) {
        Fav_ShowNameTaken(dialog, kFavoritesText, name.c_str());
    } else {
        Fav_ShowRule(dialog, kNameRuleText, 1, kFavNameChars);
    }
    // Goes back to the last name held by the item. After an import that name may itself be taken,
    // in which case the field keeps refusing until another one is typed.
    SetWindowTextW(edit, item->name);
    SetFocus(edit);
    return 0;
}

// Takes the typed comment into the item when the field loses the focus, unless Cancel got it. A
// comment that breaks the rule is reported and replaced by the item's last one.
INT_PTR Fav_ManagerCommentEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                               const DialogItem*, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    HWND edit = GetDlgItem(dialog, kCommentEdit);
    if (message == WM_INITDIALOG) {
        SendMessageW(edit, EM_LIMITTEXT, kFavCommentChars, 0);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    if (HIWORD(wParam) == EN_CHANGE) {
        if (Utl_AnsiByteLength(Fav_ControlText(dialog, kCommentEdit).c_str()) > kFavCommentChars) {
            SendMessageW(edit, EM_UNDO, 0, 0);
            // Undoing can leave the text selected, and the next key would then replace all of it.
            // A position past the end is taken as the end, so the caret lands behind the last
            // character.
            SendMessageW(edit, EM_SETSEL, kFavCommentChars, kFavCommentChars);
        }
        return 0;
    }
    if (HIWORD(wParam) != EN_KILLFOCUS || Fav_FocusWentToCancel(dialog)) return 0;
    const int line = Selected(dialog);
    ManagerItem* item = line >= 0 ? ItemAt(dialog, line) : nullptr;
    if (!item || item->flag != static_cast<int>(kOwnFavoriteFlag)) return 0;
    const std::u16string text = Fav_ControlText(dialog, kCommentEdit);
    if (!Fav_CommentFollowsRule(text.c_str())) {
        Fav_ShowRule(dialog, kCommentRuleText, 0, kFavCommentChars);
        SetWindowTextW(edit, item->comment);
        SetFocus(edit);
        return 0;
    }
    // The new block is made before the old one is freed, so running out of memory keeps the old
    // comment. GPTR fills it with zeros, and the extra character thus serves as the terminator
    // that std::copy does not write.
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (!copy) return 0;
    std::copy(text.begin(), text.end(), copy);
    GlobalFree(item->comment);
    item->comment = copy;
    return 0;
}

// Stores the favorite first and adds its line last. Returns 1 only when both are done, which
// Fav_ImportButton relies on when it takes the last line for the new one.
int Fav_ImportChosenFile(MessageContext* context, const WCHAR* path) {
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!session || !state || !path || !Sht_GetContextSettings(context, &settings, &printerData))
        return 0;
    struct Freer {
        void operator()(void* p) const {
            if (p) GlobalFree(p);
        }
    };
    std::unique_ptr<void, Freer> container(Ddm_AllocContainer(kContainerFull));
    // The listed numbers go along so that the new favorite gets a number that no line holds.
    const std::vector<WORD> listed = LineWords(dialog);
    const FavoriteFileScope scope{state->printer, state->model, settings, printerData,
                                  session->maxCount};
    WCHAR name[kFavNameChars + 1] = {};
    WCHAR comment[kFavCommentChars + 1] = {};
    WORD number = 0;
    if (!container || !Fav_ReadImportFile(scope, listed.data(), static_cast<int>(listed.size()),
                                          path, container.get(), name, comment, &number)) {
        WCHAR* raw = nullptr;
        Utl_FormatResourceString(nullptr, &raw, kMessageChars, kImportFailedFormat, path);
        Fav_ShowMessage(dialog, MB_OK | MB_ICONEXCLAMATION, raw);
        return 0;
    }
    // A favorite whose corrections cannot be stored is not kept in its conflicting form.
    if (!CorrectImported(dialog, *state, printerData, container.get(), number, name)) {
        Usr_DeleteFavorite(state->printer, state->model, number);
        return 0;
    }
    // Noted before the line is made. If the item or the line then fails, the number is in the
    // session but not in the list, and both OK and Cancel delete the favorite from the store.
    Fav_AddImportedNumber(session, number);
    WORD picture = 0;
    // The preset feature's item count serves as the picture number of the new line.
    Ddd_GetFeatureItemCount(state->model, kFavoritePresetSetting, &picture);
    ManagerItem* item = NewItem(name, comment, static_cast<int>(kOwnFavoriteFlag), number, picture);
    if (!item) return 0;
    if (InsertLine(dialog, -1, item) < 0) {
        FreeItem(item);
        return 0;
    }
    return 1;
}

// Runs the file dialog, whose callback does the import, and then settles a clash of names.
// CheckName comes first because a clash moves the selection to another line, and a bad name must
// not be left behind.
INT_PTR Fav_ImportButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                         const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    SheetState* state = Sht_GetWindowState(dialog);
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || !state || !CheckName(dialog))
        return 0;
    Fav_PrepareExportFolder(state->model);
    Sht_RunButtonAction(context, message, wParam, nullptr, item, &kImportAction);
    if (Sht_GetActionResult(context) != 1) return 0;
    // Fav_ImportChosenFile inserts at -1, the end of the list, so the new favorite is the last
    // line.
    const int last = LineCount(dialog) - 1;
    const ManagerItem* added = ItemAt(dialog, last);
    // The import itself accepts a name that is already listed. The new line is then selected with
    // the focus in its name field, and the name check holds the user there until the name is
    // unique.
    if (added && NameTakenByAnother(dialog, added->name, last)) {
        Fav_ShowNameTaken(dialog, kFavoritesText, added->name);
        SendMessageW(ListOf(dialog), LB_SETCURSEL, static_cast<WPARAM>(last), 0);
        ShowTree(context, dialog);
        ShowSelected(dialog);
        SetFocus(GetDlgItem(dialog, kNameEdit));
        return 0;
    }
    // The selection has not changed, but the new line can make Down possible or bring the list to
    // its maximum, which closes Import.
    UpdateButtons(dialog);
    return 0;
}

// Passes the file name to the dialog and back through kExportFileSetting: the proposed name goes
// in, and the chosen path comes out. The settings then come from the store, while name and comment
// come from the fields.
INT_PTR Fav_ExportButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                         const DialogItem* button, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || !session || !state ||
        !Sht_GetContextSettings(context, &settings, &printerData) || !CheckName(dialog))
        return 0;
    const int line = Selected(dialog);
    const ManagerItem* item = line >= 0 ? ItemAt(dialog, line) : nullptr;
    if (!item) return 0;
    WCHAR proposed[kFavoriteEntryNameChars] = {};
    lstrcpynW(proposed, item->name, kFavoriteEntryNameChars);
    Utl_StripCharacters(proposed, kNotInFileNames);
    if (!SetFileSetting(settings, printerData, proposed)) return 0;
    Fav_PrepareExportFolder(state->model);
    Sht_RunButtonAction(context, message, wParam, nullptr, button, &kExportAction);
    WCHAR path[kExportFileChars + 1] = {};
    const WCHAR* chosen = Ddm_GetTypedText(settings, printerData, kExportFileSetting);
    // Copied before the setting is written again below, since the text read from it may not
    // outlive that.
    if (chosen) lstrcpynW(path, chosen, kExportFileChars + 1);
    // The setting holds the name only while the export runs.
    SetFileSetting(settings, printerData, u"");
    // Tested only after the setting has been put back, so a cancelled dialog does not leave the
    // proposed name in it.
    if (Sht_GetActionResult(context) != 1 || !path[0]) return 0;
    struct Freer {
        void operator()(void* p) const {
            if (p) GlobalFree(p);
        }
    };
    std::unique_ptr<void, Freer> favorite(Ddm_AllocContainer(kContainerFull));
    if (!favorite ||
        !Usr_ReadFavorite(state->printer, state->model, settings, printerData, item->number,
                          favorite.get(), nullptr, nullptr, nullptr, session->maxCount))
        return 0;
    const FavoriteFileScope scope{state->printer, state->model, settings, printerData,
                                  session->maxCount};
    Fav_WriteExportFile(scope, favorite.get(), item->number,
                        Fav_ControlText(dialog, kNameEdit).c_str(),
                        Fav_ControlText(dialog, kCommentEdit).c_str(), path);
    return 0;
}

// The order of steps matters. Names, comments and the index are written first, and favorites are
// deleted only after all of that succeeded, so a failed write returns with the dialog still open,
// its lines intact and no favorite deleted.
INT_PTR Fav_ManagerOkButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                            const DialogItem* item, const void*) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!session || !state || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    // Each item gets the chance to refuse. The name field does so for an unacceptable name, and a
    // nonzero answer ends OK before anything is written.
    if (Sht_SendToAllItems(context, kCheckBeforeOkMessage, 0, 0, kFavManagerItems,
                           static_cast<int>(kFavManagerItemCount), 0))
        return 0;
    // The names, comments and order of the lines, then the favorites deleted in this opening.
    const std::vector<int> numbers = LineNumbers(dialog);
    LONG chosen = 0;
    Ddm_GetInt(kChosenFavoriteId, settings, printerData, &chosen);
    // Worked out while the session still has its old entries and deleted positions, because the
    // entries are replaced further down.
    const int position = Fav_PositionAfterOk(session, static_cast<int>(chosen), numbers.data(),
                                             static_cast<int>(numbers.size()));
    std::vector<WORD> index(static_cast<size_t>(session->maxCount), 0);
    for (size_t i = 0; i < numbers.size() && i < index.size(); ++i) {
        const ManagerItem* line = ItemAt(dialog, static_cast<int>(i));
        index[i] = static_cast<WORD>(line->number);
        // Only own favorites can be renamed or commented here, so the other lines just take their
        // place in the index.
        if (line->flag == static_cast<int>(kOwnFavoriteFlag) &&
            !Usr_WriteFavorite(state->printer, state->model, line->number, nullptr, line->name,
                               line->comment, nullptr))
            return 0;
    }
    if (!Usr_WriteFavoriteIndex(state->printer, state->model, index.data(), session->maxCount))
        return 0;
    for (int i = 0; i < Fav_EntryCount(session); ++i) {
        const int number = Fav_GetEntry(session, i)->number;
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            Usr_DeleteFavorite(state->printer, state->model, number);
    }
    // Imports have no session entry, so the loop above does not reach those that were imported and
    // deleted again in the same opening.
    for (int i = 0; i < session->importedCount; ++i) {
        const int number = session->imported[i];
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            Usr_DeleteFavorite(state->printer, state->model, number);
    }
    while (Fav_EntryCount(session) > 0)
        Fav_RemoveEntry(session, 0);
    // Rebuilds the entries in the order of the lines, so that the position stored below fits the
    // new list. The lines must still exist here, which is why FreeLines comes after it.
    for (int i = 0; i < LineCount(dialog); ++i) {
        const ManagerItem* line = ItemAt(dialog, i);
        Fav_InsertEntry(session, -1, line->name, line->comment, line->flag, line->number,
                        line->picture);
    }
    Ddm_SetValueOfType(settings, printerData, kChosenFavoriteId, 8, position);
    FreeLines(dialog);
    return Sht_RunButtonAction(context, message, wParam, nullptr, item, &kOkAction);
}

// Needs no check of the fields, since what was typed is thrown away with the lines. Imports are
// deleted even if their line is already gone, because the session's list of numbers is used and
// not the list box.
INT_PTR Fav_ManagerCancelButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                                const DialogItem* item, const void*) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    FavoritesSession* session = Fav_SessionOf(context);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!session || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    // Nothing but the imported favorites was written: they go again, and the Main page keeps
    // its favorite where the list still has it.
    if (SheetState* state = Sht_GetWindowState(dialog)) {
        for (int i = 0; i < session->importedCount; ++i)
            Usr_DeleteFavorite(state->printer, state->model, session->imported[i]);
    }
    Fav_ClearDeletedPositions(session);
    FreeLines(dialog);
    return Sht_RunButtonAction(context, message, wParam, nullptr, item, &kCancelAction);
}

INT_PTR CALLBACK Fav_ManagerDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Pg_RunDialogContract(window, message, wParam, lParam, 36, kKindModalDialog);
}

// The two labels have no entry: they need no handler, and UpdateButtons reaches them by their
// control ids. The OK handler sends its check through this same table.
const DialogItem kFavManagerItems[] = {
    {kList, 0, nullptr, 2, Fav_ManagerList, nullptr, kNoStringId, kNoStringId, nullptr},
    {kUpButton, 0, nullptr, 6, Fav_MoveUpButton, nullptr, kNoStringId, kNoStringId, nullptr},
    {kDownButton, 0, nullptr, 6, Fav_MoveDownButton, nullptr, kNoStringId, kNoStringId, nullptr},
    {kDeleteButton, 0, nullptr, 6, Fav_DeleteButton, nullptr, kNoStringId, kNoStringId, nullptr},
    {kNameEdit, 0, nullptr, 4, Fav_ManagerNameEdit, nullptr, kNoStringId, kNoStringId, nullptr},
    {kCommentEdit, 0, nullptr, 4, Fav_ManagerCommentEdit, nullptr, kNoStringId, kNoStringId,
     nullptr},
    {kImportButton, 0, nullptr, 6, Fav_ImportButton, &kImportAction, kNoStringId, kNoStringId,
     nullptr},
    {kExportButton, 0, nullptr, 6, Fav_ExportButton, &kExportAction, kNoStringId, kNoStringId,
     nullptr},
    {kOkButton, 0, nullptr, 6, Fav_ManagerOkButton, &kOkAction, kNoStringId, kNoStringId, nullptr},
    {kCancelButton, 0, nullptr, 6, Fav_ManagerCancelButton, &kCancelAction, kNoStringId,
     kNoStringId, nullptr},
};
const DWORD kFavManagerItemCount = static_cast<DWORD>(std::size(kFavManagerItems));
namespace {
// Pairs of control id and help topic, ended by a pair of zeros. A label shares the topic of its
// field, as 1704 and 1705 both do with 93050.
constexpr HelpMapEntry kFavManagerHelp[] = {
    {1707, 93010}, {1710, 93020}, {1709, 93030}, {1708, 93040}, {1705, 93050},
    {1702, 93060}, {1715, 93070}, {1716, 93080}, {1092, 1520},  {1091, 1530},
    {1706, 93010}, {1704, 93050}, {1703, 93060}, {1759, 93090}, {1713, 93090},
    {1711, 93110}, {1090, 1190},  {1341, 7777},  {0, 0}};
}  // namespace
const DialogLayout kFavManagerLayout = {
    kFavManagerItems, kFavManagerItemCount, 93100, kFavManagerHelp, nullptr, 0};
