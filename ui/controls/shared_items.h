// Item handlers and helpers that several settings pages share: the paper geometry, the fit zoom
// and the output summary under preview pictures, visibility rules between controls, range and
// unit labels with the mm/inch radio pair, the list of settings one button resets, a static
// child for pictures, and labels with a keyboard mnemonic made from resource strings.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "ui/sheet/message_context.h"

struct ModelHandle;
struct ModelRecord;

// Capacities of the texts built here, terminator included.
inline constexpr int kSummaryChars = 128;
inline constexpr int kLabelChars = 260;

// Four pairs of paper geometry in the model's paper units.
struct PaperPair {
    WORD width;
    WORD height;
};
static_assert(sizeof(PaperPair) == 4);

// What decides whether a control is shown: the deciding item's control id, the setting it must
// show, whether its value must also equal `value`, and a buddy control (-3 none).
struct ShowRule {
    std::int32_t controlId;
    WORD ddmid;
    std::int32_t compare;
    std::int32_t value;
    std::int32_t buddyId;
};
static_assert(offsetof(ShowRule, ddmid) == 4 && offsetof(ShowRule, compare) == 8);
static_assert(offsetof(ShowRule, value) == 12 && offsetof(ShowRule, buddyId) == 16);
static_assert(sizeof(ShowRule) == 20);

// The whole paper and its margins, and the settings that turn a printable area into the area
// the output gets: binding edge, binding margin and N-up. Plain numbers so the rule can be
// checked apart from a model.
struct OutputShape {
    WORD wholeWidth;
    WORD wholeHeight;
    PaperPair leftTop;
    PaperPair rightBottom;
    int whole;           // the extent is the whole paper; margins count as 0
    int bindingOn;       // setting 1283
    LONG bindingEdge;    // setting 267
    WORD bindingMargin;  // setting 268
    LONG nupFlag;        // setting 321
    WORD nupLayout;      // setting 296
};
// Applies the binding margin and the N-up layout to an extent; 1.
int Sht_ShapeOutputExtent(const OutputShape* shape, WORD* width, WORD* height);
// The fit percentage of an output extent on a paper extent; 0 for a zero paper extent.
int Sht_FitPercentage(WORD paperWidth, WORD paperHeight, WORD outputWidth, WORD outputHeight,
                      LONG* percentage);

int Sht_GetPrintableSize(BYTE* settings, BYTE* printerData, const ModelRecord* paperRecord,
                         WORD code, WORD slotArgument, WORD* width, WORD* height);
int Sht_GetPaperGeometry(ModelHandle* model, BYTE* settings, BYTE* printerData, WORD code,
                         WORD slotArgument, PaperPair* size, PaperPair* printable,
                         PaperPair* leftTop, PaperPair* rightBottom);
int Sht_GetPaperExtent(ModelHandle* model, BYTE* settings, BYTE* printerData, WORD code,
                       WORD slotArgument, int whole, WORD* width, WORD* height);
int Sht_GetOutputExtent(ModelHandle* model, BYTE* settings, BYTE* printerData, WORD code,
                        WORD slotArgument, int whole, WORD* width, WORD* height);
int Sht_ComputeFitZoom(ModelHandle* model, BYTE* settings, BYTE* printerData, WORD code,
                       WORD outputCode, WORD slotArgument, LONG* percentage);
int Sht_GetEffectiveZoom(const MessageContext* context, LONG* percentage);
// Builds the summary into `text`, which holds kSummaryChars characters; what does not fit is
// cut, and the text always ends in a terminator.
int Sht_FormatOutputSummary(const MessageContext* context, WCHAR* text);
void Utl_TrimValueName(WCHAR* text, int kind);

INT_PTR Ctl_OutputSummaryHandler(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData);
INT_PTR Ctl_RangeLabelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData);
INT_PTR Ctl_UnitLabelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData);
INT_PTR Ctl_UnitRadioPair(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData);
// Resets the listed settings (ended by 0) on a sheet whose user may change settings; a view-only
// sheet hands the click to the plain push button.
// Open the printer's web page / launch the status tool for the sheet's printer at a click, after
// the plain push button; the status tool's button is hidden where the tool is not enabled.
INT_PTR Ctl_WebPageButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData);
INT_PTR Ctl_StatusToolButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData);
INT_PTR Ctl_ResetSettingsButton(MessageContext* context, UINT message, WPARAM wParam,
                                const NMHDR* header, const DialogItem* item, const void* typeData,
                                const WORD* ddmids);

int Ctl_TestVisibilityRule(const MessageContext* context, HWND dialog, const DialogItem* item,
                           const ShowRule* rule, int* shown);
int Ctl_ApplyVisibilityRule(const MessageContext* context, HWND dialog, const DialogItem* item,
                            const ShowRule* rule);
// The range text "(minimum - maximum unit)" of a length setting in the unit mode; a global
// block the caller frees.
int Ctl_FormatRangeText(HWND dialog, LPARAM unused, WORD ddmid, LONG maximum, LONG minimum,
                        int unitMode, WCHAR** text);
int Ctl_SetUnitLabels(HWND dialog, int inch, const int* controlIds);

// After a setting's values changed: its option list and per-value states are made again.
int Sht_ReloadItemInfo(HWND dialog, int dialogIndex, WORD ddmid);

int Pic_CreateStaticChild(HWND dialog, int controlId, int placeOf, POINT topLeft, SIZE size,
                          DWORD extendedStyle);

// Labels. `out` holds kLabelChars characters.
int Utl_InsertMnemonic(WCHAR* out, const WCHAR* name, const WCHAR* mnemonicText,
                       const WCHAR* marker);
int Utl_BuildLabelText(HMODULE module, WCHAR* out, const WCHAR* name, int mnemonicId, int suffixId,
                       const WCHAR* extra);
int Utl_LoadLabelText(HMODULE module, WCHAR* out, int nameId, int mnemonicId, int suffixId,
                      const WCHAR* extra);
int Utl_BuildFeatureLabel(HWND dialog, WCHAR* out, WORD ddmid, int mnemonicId, int suffixId,
                          const WCHAR* extra);
