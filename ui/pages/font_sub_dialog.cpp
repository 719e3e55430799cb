// The font substitution dialog of the device sheet: for each TrueType face on the system the
// device font the printer uses in its place, or none. It edits the printer's table in memory
// and stores it at OK; it binds no setting of the sheet.
#include "ui/pages/font_sub_dialog.h"

#include <cstring>
#include <iterator>

#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/storage/font_sub_table.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/font_list.h"
#include "ui/sheet/message_dispatch.h"

namespace {

// Runs a modal dialog that pairs each system font face with a device font or with none. OnInit
// builds a FontSubList from the sheet's model and printer and hangs it on the window as a
// property, where the handlers find it. Edits replace the list's table in memory and refresh the
// row and the combo; only OK writes the table to the printer. An index means the same in the list
// and the combo: 0 is no substitute, n is device font n - 1. The list is released before the
// dialog ends.
constexpr int kFaceList = 1223;
constexpr int kDeviceFontCombo = 1268;
constexpr int kOkButton = 1307;
constexpr int kCancelButton = 1308;
constexpr int kDefaultsButton = 1309;
constexpr int kNoSubstituteText = 81;
constexpr int kFaceTabStop = 145;
constexpr WCHAR kListProperty[] = u"VqFontSubList";

// Null before OnInit has attached the list and again after FreeList, so handlers test the result
// before using it.
FontSubList* ListOf(HWND dialog) {
    return static_cast<FontSubList*>(GetPropW(dialog, kListProperty));
}

// Taking the property off first means no handler can find the freed list, and a second call gets
// null and does nothing.
void FreeList(HWND dialog) {
    Pg_FontSubFreeList(static_cast<FontSubList*>(RemovePropW(dialog, kListProperty)));
}

SheetState* StateOf(HWND dialog) {
    return Sht_GetWindowState(dialog);
}

// Without a sheet state the answer is 0, which leaves the combo disabled.
int CanChange(HWND dialog) {
    const SheetState* state = StateOf(dialog);
    return state && state->canChange;
}

// The combo's text of an index: string 81 for 0, else the device font's name.
const WCHAR* IndexText(const FontSubList* list, WORD index) {
    // The caller keeps the index within deviceFontCount. Index 3, for example, reads
    // deviceFonts[2].
    return index == 0 ? list->noSubstitute : list->deviceFonts[index - 1];
}

void ShowRow(HWND dialog, const FontSubList* list, int row) {
    if (row < 0 || row >= list->faceCount) return;
    // CB_SETCURSEL sends no CBN_SELCHANGE, so showing a row does not come back through
    // Pg_FontSubCombo as an edit.
    SendDlgItemMessageW(dialog, kDeviceFontCombo, CB_SETCURSEL, list->faces[row].index, 0);
}

// A list box cannot change the text of a row, so an existing row is deleted and inserted again at
// the same position. That drops its selection, and callers replacing a row must select it again.
void SetRowText(HWND dialog, const FontSubList* list, int row, bool insert) {
    WCHAR text[LF_FACESIZE + kModelFontNameChars + 2] = {};
    wsprintfW(text, u"%s\t%s", list->faces[row].name, IndexText(list, list->faces[row].index));
    HWND box = GetDlgItem(dialog, kFaceList);
    if (!insert) SendMessageW(box, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    SendMessageW(box, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    SendMessageW(box, LB_SETITEMDATA, static_cast<WPARAM>(row), row);
}

void FillList(HWND dialog, const FontSubList* list) {
    HWND box = GetDlgItem(dialog, kFaceList);
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    // The rows go in from 0 upward because LB_INSERTSTRING needs the position to exist or to be
    // the current end.
    for (int row = 0; row < list->faceCount; ++row)
        SetRowText(dialog, list, row, true);
}

INT_PTR OnInit(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
               HandlerFrame* frame) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    const SheetState* state = StateOf(window);
    FontSubList* list = state ? Pg_FontSubBuildList(state->model, state->printer) : nullptr;
    // Once the property is set, the window holds the list and FreeList releases it. If building or
    // attaching fails, the list is freed here and the dialog ends with 0.
    if (!list || !SetPropW(window, kListProperty, list)) {
        Pg_FontSubFreeList(list);
        EndDialog(window, 0);
        return FALSE;
    }
    LoadStringW(Sys_GetResourceModule(), kNoSubstituteText, list->noSubstitute,
                kModelFontNameChars);
    HWND combo = GetDlgItem(window, kDeviceFontCombo);
    // The text for no substitute goes in first, so that combo positions equal the indexes of the
    // list: position 0 is none and position 1 is deviceFonts[0]. A combo that sorts its strings
    // would break this.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list->noSubstitute));
    for (int n = 0; n < list->deviceFontCount; ++n)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list->deviceFonts[n]));
    const int tabStop = kFaceTabStop;
    SendDlgItemMessageW(window, kFaceList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    FillList(window, list);
    // With no faces the selection fails and ShowRow returns at its range check, leaving the combo
    // without a choice.
    SendDlgItemMessageW(window, kFaceList, LB_SETCURSEL, 0, 0);
    ShowRow(window, list, 0);
    const INT_PTR result =
        Sht_OnInitModalDialog(window, message, wParam, lParam, dialogIndex, frame);
    // This follows the shared initialization so that the combo ends up in the state canChange asks
    // for. Pg_FontSubCombo makes no such check itself and relies on it.
    EnableWindow(combo, CanChange(window));
    return result;
}

INT_PTR OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                  HandlerFrame* frame) {
    // IDCANCEL is not the id of the dialog's own Cancel button, whose handler frees the list
    // itself. The list goes before the dispatch, which may end the dialog.
    if (LOWORD(wParam) == IDCANCEL) FreeList(window);
    return Sht_DispatchToItem(window, message, wParam, lParam, dialogIndex, frame);
}

// Negative when no row is selected, since LB_GETCURSEL then returns LB_ERR.
int SelectedRow(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, kFaceList, LB_GETCURSEL, 0, 0));
}

}  // namespace

// Returns a list that owns its table and both arrays, to be released with Pg_FontSubFreeList, or
// null with everything freed. GPTR zeroes the memory, so the counts and pointers start at 0 and a
// half-built list can be freed.
FontSubList* Pg_FontSubBuildList(ModelHandle* model, HANDLE printer) {
    FontList* fonts = Utl_BuildFontList(model);
    if (!fonts) return nullptr;
    auto* list = static_cast<FontSubList*>(GlobalAlloc(GPTR, sizeof(FontSubList)));
    WCHAR* table = list ? Prd_LoadFontSubTable(printer) : nullptr;
    const int faces = fonts->familyCount;
    if (list && table) {
        // From here the list owns the table, so the failure path below frees it together with the
        // list.
        list->table = table;
        // At least one entry is requested, so the null test below does not hang on an allocation
        // of zero bytes. familyCount must cover the nodes walked later, as the loop does not check
        // the array's end.
        list->faces =
            static_cast<FontSubFace*>(GlobalAlloc(GPTR, sizeof(FontSubFace) * (faces ? faces : 1)));
        list->deviceFonts = static_cast<WCHAR(*)[kModelFontNameChars]>(GlobalAlloc(
            GPTR,
            sizeof(*list->deviceFonts) * (fonts->modelFontCount ? fonts->modelFontCount : 1)));
    }
    if (!list || !table || !list->faces || !list->deviceFonts) {
        Utl_FreeFontList(fonts);
        if (list && !list->table) GlobalFree(table);
        Pg_FontSubFreeList(list);
        return nullptr;
    }
    // Each face once, in the order the system named them.
    for (const FontFamilyNode* node = fonts->families; node; node = node->next) {
        if (!node->faceName || !node->faceName[0]) continue;
        bool seen = false;
        // The same face may occur in several nodes: Arial, Arial, Courier gives two rows. The
        // comparison is case-sensitive.
        for (int n = 0; n < list->faceCount && !seen; ++n)
            seen = lstrcmpW(list->faces[n].name, node->faceName) == 0;
        if (seen) continue;
        lstrcpynW(list->faces[list->faceCount++].name, node->faceName, LF_FACESIZE);
    }
    list->deviceFontCount = fonts->modelFontCount;
    // The names are copied because the font list they come from is freed next.
    std::memcpy(list->deviceFonts, fonts->modelFonts,
                sizeof(*list->deviceFonts) * fonts->modelFontCount);
    Utl_FreeFontList(fonts);
    Pg_FontSubMatch(list);
    return list;
}

// Works out each face's index from the table, so it has to run again whenever the whole table is
// replaced. If the table names deviceFonts[1], the index becomes 2. A substitute that is not among
// the device fonts shows as 0, while its entry stays in the table.
void Pg_FontSubMatch(FontSubList* list) {
    if (!list) return;
    for (int n = 0; n < list->faceCount; ++n) {
        FontSubFace& face = list->faces[n];
        face.index = 0;
        const WCHAR* device = list->table ? Prd_FindFontSub(list->table, face.name) : nullptr;
        for (int d = 0; device && d < list->deviceFontCount; ++d) {
            if (lstrcmpW(list->deviceFonts[d], device) == 0) {
                face.index = static_cast<WORD>(d + 1);
                break;
            }
        }
    }
}

// Changes table and index together or neither: on a bad row, a bad index or a failed edit it
// returns 0 and the list is as before. Index 0 passes null in place of a device font name.
int Pg_FontSubApply(FontSubList* list, int row, WORD index) {
    if (!list || row < 0 || row >= list->faceCount || index > list->deviceFontCount) return 0;
    WCHAR* edited = Prd_EditFontSub(list->table, list->faces[row].name,
                                    index == 0 ? nullptr : list->deviceFonts[index - 1]);
    if (!edited) return 0;
    // The old table is freed only after the edit has succeeded. Prd_EditFontSub must therefore
    // return a separate block, itself allocated for GlobalFree.
    GlobalFree(list->table);
    list->table = edited;
    list->faces[row].index = index;
    return 1;
}

// Steps through the choices in a ring: with three device fonts 0, 1, 2, 3 and back to 0. Without
// device fonts it stays at 0.
WORD Pg_FontSubNextIndex(const FontSubList* list, WORD index) {
    if (!list) return 0;
    return index >= list->deviceFontCount ? 0 : static_cast<WORD>(index + 1);
}

// Accepts a partly built list. For a list attached to a window use FreeList, which also removes
// the property.
void Pg_FontSubFreeList(FontSubList* list) {
    if (!list) return;
    if (list->table) GlobalFree(list->table);
    if (list->faces) GlobalFree(list->faces);
    if (list->deviceFonts) GlobalFree(list->deviceFonts);
    GlobalFree(list);
}

INT_PTR CALLBACK Pg_FontSubDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SlotHandler handler = nullptr;
    int slot = -1;
    if (!Sht_LookupSlotHandler(message, wParam, lParam, kKindModalDialog, &handler, &slot))
        return FALSE;
    // Slot 1 goes to OnInit and slot 0 to OnCommand. Both go on to the shared function for their
    // message, so the usual handling still runs.
    Sht_OverrideSlot(OnInit, 1, &handler, slot);
    Sht_OverrideSlot(OnCommand, 0, &handler, slot);
    return Sht_CallSlotHandler(window, message, wParam, lParam, 23, kKindModalDialog, handler);
}

INT_PTR Pg_FontSubList(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                       const DialogItem*, const void*) {
    if (!context || message != WM_COMMAND) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    FontSubList* list = ListOf(dialog);
    const int row = SelectedRow(dialog);
    if (!list || row < 0) return 0;
    if (HIWORD(wParam) == LBN_SELCHANGE) {
        // A double click moves the face on to its next device font. The list box also works on a
        // view-only sheet, so the right to change is checked here.
        ShowRow(dialog, list, row);
    } else if (HIWORD(wParam) == LBN_DBLCLK && Sht_GetCanChange(context)) {
        if (Pg_FontSubApply(list, row, Pg_FontSubNextIndex(list, list->faces[row].index))) {
            SetRowText(dialog, list, row, false);
            // SetRowText has deleted and inserted the row, which loses the selection, so it is set
            // again before the combo follows.
            SendDlgItemMessageW(dialog, kFaceList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
            ShowRow(dialog, list, row);
        }
    }
    return 0;
}

INT_PTR Pg_FontSubCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM,
                        const DialogItem*, const void*) {
    if (!context || message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    FontSubList* list = ListOf(dialog);
    const int row = SelectedRow(dialog);
    // CB_ERR is negative, so it must be tested as an LRESULT before the value is narrowed to WORD,
    // where it would become 65535.
    const LRESULT index = SendDlgItemMessageW(dialog, kDeviceFontCombo, CB_GETCURSEL, 0, 0);
    if (!list || row < 0 || index < 0) return 0;
    if (Pg_FontSubApply(list, row, static_cast<WORD>(index))) {
        SetRowText(dialog, list, row, false);
        SendDlgItemMessageW(dialog, kFaceList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    }
    return 0;
}

INT_PTR Pg_FontSubDefaults(MessageContext* context, UINT message, WPARAM, LPARAM, const DialogItem*,
                           const void*) {
    if (!context || message != WM_COMMAND) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    SetFocus(GetDlgItem(dialog, kDefaultsButton));
    FontSubList* list = ListOf(dialog);
    // The new table is built before the old one is freed, so a failure leaves the current choices
    // in place. Nothing reaches the printer until OK.
    WCHAR* table = list ? Prd_BuildFontSubTable(Sht_GetContextModel(context)) : nullptr;
    if (!table) return 0;
    GlobalFree(list->table);
    list->table = table;
    Pg_FontSubMatch(list);
    // The selection is read before FillList, because resetting the list box clears it. With
    // nothing selected, row 0 is taken.
    const int row = SelectedRow(dialog);
    FillList(dialog, list);
    SendDlgItemMessageW(dialog, kFaceList, LB_SETCURSEL, row < 0 ? 0 : row, 0);
    ShowRow(dialog, list, row < 0 ? 0 : row);
    return 0;
}

INT_PTR Pg_FontSubOk(MessageContext* context, UINT message, WPARAM, LPARAM, const DialogItem*,
                     const void*) {
    if (!context || message != WM_COMMAND) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    FontSubList* list = ListOf(dialog);
    const SheetState* state = StateOf(dialog);
    int stored = 0;
    HANDLE printer = nullptr;
    // Storing uses its own printer handle with full access. A user without that right fails at
    // OpenPrinterW, stored stays 0 and the message below appears.
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (list && state && state->printerName &&
        OpenPrinterW(state->printerName, &printer, &rights)) {
        stored = Prd_WriteFontSubTable(printer, nullptr, list->table);
        ClosePrinter(printer);
    }
    if (!stored) {
        // A table that was not kept is said so; the dialog stays open for Cancel.
        WCHAR caption[128] = {}, body[256] = {};
        LoadStringW(Sys_GetResourceModule(), 265, caption, 128);
        LoadStringW(Sys_GetResourceModule(), kFontTableNotStored, body, 256);
        MessageBoxW(dialog, body, caption, MB_ICONWARNING);
        return 0;
    }
    // The list is given up only after a successful write; after a failure it is kept, so the user
    // can press OK again.
    FreeList(dialog);
    EndDialog(dialog, IDOK);
    return 0;
}

// The edits exist only in the list, so freeing it discards them and the printer keeps the table it
// had.
INT_PTR Pg_FontSubCancel(MessageContext* context, UINT message, WPARAM, LPARAM, const DialogItem*,
                         const void*) {
    if (!context || message != WM_COMMAND) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    FreeList(dialog);
    EndDialog(dialog, IDCANCEL);
    return 0;
}

namespace {

// The list, OK and Cancel stay usable on a view-only sheet: the user may look through the
// table, and OK still tries to store it.
constexpr BYTE kViewOnlyToo[] = {kOptionEnabledViewOnly};

// The combo and the defaults button carry no view-only option, as both change the table.
constexpr DialogItem kFontSubItems[] = {
    {kFaceList, 0, nullptr, 0, Pg_FontSubList, nullptr, kNoStringId, kNoStringId, kViewOnlyToo},
    {kDeviceFontCombo, 0, nullptr, 0, Pg_FontSubCombo, nullptr, kNoStringId, kNoStringId, nullptr},
    {kOkButton, 0, nullptr, 0, Pg_FontSubOk, nullptr, kNoStringId, kNoStringId, kViewOnlyToo},
    {kCancelButton, 0, nullptr, 0, Pg_FontSubCancel, nullptr, kNoStringId, kNoStringId,
     kViewOnlyToo},
    {kDefaultsButton, 0, nullptr, 0, Pg_FontSubDefaults, nullptr, kNoStringId, kNoStringId,
     nullptr},
};
// Pairs a control id with a help context and ends at the pair of zeros. Some ids, such as 1267,
// have help but no row in kFontSubItems, and two controls may share a context, as 1223 and 1267
// do.
constexpr HelpMapEntry kFontSubHelp[] = {{1223, 4100}, {1268, 4110}, {1307, 4120}, {1308, 4130},
                                         {1309, 1190}, {1267, 4100}, {1318, 4105}, {1319, 4108},
                                         {1303, 4110}, {1341, 7777}, {0, 0}};
constexpr DialogLayout kDialog23Layout = {
    kFontSubItems, static_cast<DWORD>(std::size(kFontSubItems)), 4150, kFontSubHelp, nullptr, 0};

}  // namespace

// The index 23 has to agree here, in the descriptor and in Pg_FontSubDialogProc.
const DialogEntry kDialog23Entry = {23, &kDialog23Layout, nullptr};
const SubDialogDescriptor kDialog23Descriptor = {513, Pg_FontSubDialogProc, 23, kNoStringId, 0};
