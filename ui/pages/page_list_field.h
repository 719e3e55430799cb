// The page-number list field: an edit in which the user types page numbers separated by commas
// ("1,5,9"), stored one number per setting in the twenty settings 1834-1853, empty ones 0. Its
// item handler, its parser and formatter (the favorites tree shows lists with the formatter
// too) and the two page list dialogs that hold it.
#pragma once

#include <windows.h>

#include "ui/controls/edit_field.h"
#include "ui/sheet/message_context.h"

inline constexpr int kPageListMaximumCount = 20;
inline constexpr WORD kFirstPageNumberSetting = 1834;
inline constexpr int kPageListControl = 1632;

// Results of Pg_PageListParse.
inline constexpr int kPageListValid = 0;
inline constexpr int kPageListFailed = -1;
inline constexpr int kPageListNoNumber = -10;   // or a character that is not allowed
inline constexpr int kPageListBadNumber = -20;  // too long or outside the range
inline constexpr int kPageListRepeated = -30;   // ordering mode 1 only
inline constexpr int kPageListTooMany = -40;

// Ordering modes (Sht_GetPageListMode): typed order; typed order without repeats; ascending.
inline constexpr int kPageListTyped = 0;
inline constexpr int kPageListUnique = 1;
inline constexpr int kPageListAscending = 2;

// The field's edit parameters: at most 99 characters, digits and commas.
extern const EditControlData kPageListEdit;

INT_PTR Pg_PageListField(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);

// The numbers of `text` into `out` (zero-filled by the caller, `maximumCount` entries), by the
// sheet's ordering mode and the range of the field's setting.
int Pg_PageListParse(MessageContext* context, const DialogItem* item, const WCHAR* text,
                     const EditControlData* params, WORD* out, int maximumCount);
// The parse with the mode and range given: `range` {minimum, maximum}, null when the range
// cannot be had (a piece that needs it then fails).
int Pg_PageListParseWithin(const WCHAR* text, const EditControlData* params, int mode,
                           const LONG* range, WORD* out, int maximumCount);
// The list text of the stored numbers; 1 on success.
int Pg_PageListFormat(WCHAR* out, int byteSize, HWND window, BYTE* settings, BYTE* printerData,
                      const SettingBinding* bindings, int count);
// The numbers joined with ","; leading zeros are skipped and the text ends at the first zero
// after a number. 0 when the text does not fit `byteSize` bytes with its terminator.
int Pg_PageListJoin(WCHAR* out, int byteSize, const WORD* values, int count);
void Pg_PageListSort(WORD* values, int count);

// 3 disabled, 1 stored, 2 refused after a message (or while one is up), -1 failure.
int Pg_PageListCommit(MessageContext* context, const DialogItem* item,
                      const EditControlData* params);
// Nonzero refuses leaving the page or closing the dialog.
int Pg_PageListValidate(MessageContext* context, UINT message, LPARAM lParam,
                        const DialogItem* item, const EditControlData* params);
int Pg_PageListKeepValid(MessageContext* context, const DialogItem* item,
                         const EditControlData* params);
int Pg_PageListCreateScratch(MessageContext* context, const DialogItem* item,
                             const EditControlData* params);
int Pg_PageListShow(MessageContext* context, const DialogItem* item, const EditControlData* params);
int Pg_PageListShowAlways(MessageContext* context, const DialogItem* item,
                          const EditControlData* params);
