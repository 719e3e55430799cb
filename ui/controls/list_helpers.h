// The steps of the list and combo behaviour that tests and settings pages reach on their own:
// filling, selecting, keys, drawing and the list icons.
#pragma once

#include <windows.h>

#include "ui/controls/control_behaviours.h"

struct OptionList;
struct OptionItem;

// The list icons: unavailable value, conflicting value, off, on.
inline constexpr int kIconUnavailable = 859;
inline constexpr int kIconConflict = 384;
inline constexpr int kIconOff = 252;
inline constexpr int kIconOn = 253;

int Ctl_LoadListIcons(HWND dialog);
int Ctl_FreeListIcons(HWND dialog);
HICON Ctl_GetListIcon(HWND dialog, int id);

// The binding whose option-list name the entry text begins (cut at its tab), -1 for none.
int Ctl_FindBindingByName(MessageContext* context, const DialogItem* item,
                          const ListControlData* data, const WCHAR* text);
OptionItem* Ctl_GetListOptionItem(const OptionList* list, LONG value);
// The value whose text, or name before its description line, is `text`: the one at
// `position` first, then every value. -1 for none.
LONG Ctl_FindValueByText(const OptionList* list, LONG position, const WCHAR* text);
COLORREF Ctl_GetEntryColour(MessageContext* context, WORD ddmid, const OptionItem* option);

int Ctl_FillValueList(MessageContext* context, const DialogItem* item, const ListControlData* data,
                      int column, SHORT state, int add);
int Ctl_FillSettingList(MessageContext* context, const DialogItem* item,
                        const ListControlData* data, int column, LRESULT topIndex, int whole);
int Ctl_RefreshList(MessageContext* context, const DialogItem* item, const ListControlData* data,
                    int column, int reload, int reset);
// 0 when the editable combo's text was refused (or cannot be checked), else 1.
int Ctl_ValidateComboEdit(MessageContext* context, UINT message, const DialogItem* item,
                          const ListControlData* data, int column);
int Ctl_OnListSelect(MessageContext* context, const DialogItem* item, const ListControlData* data,
                     int column);
INT_PTR Ctl_OnListKey(MessageContext* context, WPARAM wParam, const DialogItem* item,
                      const ListControlData* data, int column);
int Ctl_OnListDoubleClick(MessageContext* context, const DialogItem* item,
                          const ListControlData* data, int column);
// 0 handled, 1 a notification the list does not take.
int Ctl_OnListCommand(MessageContext* context, WPARAM wParam, const DialogItem* item,
                      const ListControlData* data, int column);

int Ctl_SetDrawColours(HDC dc, const DRAWITEMSTRUCT* draw, int column, COLORREF* oldText,
                       COLORREF* oldBack);
int Ctl_DrawColourSwatch(HDC dc, const RECT& row, int side, COLORREF colour);
int Ctl_DrawEntryIcon(MessageContext* context, const DialogItem* item, const ListControlData* data,
                      HDC dc, int left, int top, const WCHAR* text);
INT_PTR Ctl_DrawListItem(MessageContext* context, const DialogItem* item,
                         const ListControlData* data, const DRAWITEMSTRUCT* draw, int column);
