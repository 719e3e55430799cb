// The margin dialog of the Paper page's nested sheet: four margins per paper, edited in mm or
// inches, kept while the dialog is open in a MarginEditState and written on apply into the
// user's own margin store or the printer's margin array. The margin set of every paper can also
// be read and written apart from the dialog, as a favourite restores its margins.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/storage/paper_margins.h"
#include "setting_ids.h"
#include "ui/base/ui_utilities.h"
#include "ui/sheet/message_context.h"
#include "ui/sheet/message_dispatch.h"

struct ModelHandle;

// The sides of a MarginQuad are the settings 1825, 1827, 1826 and 1828, in that order.
inline constexpr WORD kMarginSideIds[4] = {setting::kMarginLeft, setting::kMarginTop,
                                           setting::kMarginRight, setting::kMarginBottom};

// The dialog's working copy while it is open: margins of the list's papers in the caller's order
// for the orientation.
struct MarginEditState {
    std::int32_t cleared;  // the defaults button was pressed
    MarginQuad minimum;
    MarginQuad maximum;
    MarginQuad defaults;
    MarginQuad zero;
    WORD modelCount;
    PaperMarginEntry* modelMargins;  // caller order
    std::int32_t editedCount;
    PaperMarginEntry* edited;  // one per paper of list 1361, caller order
    WCHAR* storeName;          // the model's text attribute 30
};

// The margins of a set of papers, in the caller's order for `orientation`.
struct MarginSet {
    int orientation;
    int count;
    PaperMarginEntry* entries;  // GlobalAlloc'ed
};

// Which store the margins of the sheet's printer go to: the printer's array when the user may
// change the printer's settings (a handle with administrator rights opens), else his own.
int Pg_MarginUsesUserStore(HANDLE printer, const WCHAR* printerName);

// The current margins of every paper of the model, read as the dialog reads them: the user's own
// where setting 463 says so and present, else the printer's array, else 46 each. 1 with a set
// the caller frees with Pg_MarginFreeSet, 0 on failure.
int Pg_MarginReadCurrentSet(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                            MarginSet* set);
// Writes a set as the dialog's apply does: into the user's store, or into the printer's array
// (through `adminPrinter`, a handle with administrator rights) as one whole array that replaces
// the old one when `replace` is set; then setting 463 tells which. 1 written, 0 when a write
// failed (463 unchanged then).
int Pg_MarginWriteCurrentSet(HANDLE printer, HANDLE adminPrinter, ModelHandle* model,
                             BYTE* settings, BYTE* printerData, const MarginSet* set, int perUser,
                             int replace);
void Pg_MarginFreeSet(MarginSet* set);

// The dialog's state, null while it is not open.
MarginEditState* Pg_MarginGetState(HWND dialog);
int Pg_MarginBuildState(MessageContext* context);
void Pg_MarginFreeState(HWND dialog);
// 1 stored; -1 the margins leave no printable area (message 727); -2 out of range (message
// 700); the field shows the stored value again then and keeps the focus.
int Pg_MarginCheckValue(MessageContext* context, const DialogItem* item);
WORD Pg_MarginIconId(int controlId, LONG orientationIndex);

INT_PTR Pg_MarginApply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                       HandlerFrame* frame);
INT_PTR Pg_MarginEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData);
INT_PTR Pg_MarginSpin(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData);
