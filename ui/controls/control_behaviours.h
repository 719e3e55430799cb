// The default behaviours of the bound control types and the records they read from their
// DialogItem: the framework finds a behaviour through the control-type table
// (Ctl_FindControlType) and calls it with the item's per-type data. Every behaviour has the
// ItemHandler form; the helpers below are those that pages and other behaviours call too.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/sheet/message_context.h"

struct OptionItem;
struct BoundValue;
struct EditControlData;
struct ListControlData;

// Control types of DialogItem::controlType.
inline constexpr WORD kControlCombo = 1;
inline constexpr WORD kControlList = 2;
inline constexpr WORD kControlEdit = 4;
inline constexpr WORD kControlRadio = 5;
inline constexpr WORD kControlCheck = 7;
inline constexpr WORD kControlScrollBar = 8;
inline constexpr WORD kControlSpin = 9;
inline constexpr WORD kControlLabel = 10;
inline constexpr WORD kControlValueNote = 11;
inline constexpr WORD kControlTrackbar = 12;
inline constexpr WORD kControlValuePicture = 13;
inline constexpr WORD kControlConstraintState = 15;

// The behaviours, one per control type.
INT_PTR Ctl_ComboBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData);
INT_PTR Ctl_ListBoxBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void* typeData);
INT_PTR Ctl_EditBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData);
INT_PTR Ctl_RadioGroupBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData);
INT_PTR Ctl_CheckBoxBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData);
INT_PTR Ctl_ScrollBarBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData);
INT_PTR Ctl_SpinBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData);
INT_PTR Ctl_LabelBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData);
INT_PTR Ctl_ValueNoteBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData);
INT_PTR Ctl_TrackbarBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData);
INT_PTR Ctl_ValuePictureBehaviour(MessageContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const DialogItem* item, const void* typeData);
INT_PTR Ctl_ConstraintStateBehaviour(MessageContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const DialogItem* item, const void* typeData);

// What an editable combo box borrows of the edit field's behaviour.
int Ctl_InitEditField(HWND dialog, MessageContext* context, const DialogItem* item,
                      const EditControlData* data);
int Ctl_ShowEditValue(MessageContext* context, const DialogItem* item, const EditControlData* data);
int Ctl_StoreEditValue(MessageContext* context, UINT message, const DialogItem* item,
                       const EditControlData* data, int validate);
int Ctl_DropEditScratch(MessageContext* context, const DialogItem* item);

// Constraint states applied to a control: 1 done, 0 for a null window.
int Ctl_ApplyState(HWND control, SHORT state);
// Stores a value chosen in the item's control into its bound setting; a store that changed
// settings asks the dialog for its refresh. The store's answer: 1 stored, 2 refused, 3 the
// current value, -1 failure.
int Ctl_StoreChosenValue(MessageContext* context, const DialogItem* item, BoundValue* bound,
                         WORD type, const void* value);
int Ctl_ApplyComboState(HWND control, SHORT state);
int Ctl_ApplyEditState(HWND control, int controlId, SHORT state);
// The item's state applied by its type; the result of the apply, 0 when it cannot be read.
int Ctl_ApplyItemState(HWND dialog, const DialogItem* item, SHORT* state);

// List and combo boxes of setting values.
inline constexpr SHORT kListOfValues = 1;
inline constexpr SHORT kListOfSettings = 2;

inline constexpr BYTE kListTextName = 0x01;
inline constexpr BYTE kListTextValue = 0x02;

inline constexpr WORD kListStepOnDoubleClick = 0x01;
inline constexpr WORD kListOnOff = 0x02;
inline constexpr WORD kListStateIcons = 0x04;
inline constexpr WORD kListEditable = 0x08;
inline constexpr WORD kListFillCallback = 0x10;
inline constexpr WORD kListDrawCallback = 0x20;
inline constexpr WORD kListKeepOnOtherRefresh = 0x40;
inline constexpr WORD kListIncremental = 0x80;
inline constexpr WORD kListColourSwatch = 0x100;
inline constexpr WORD kListChosenIcon = 0x200;

// Column 0 a list box, 1 a combo box.
inline constexpr int kColumnList = 0;
inline constexpr int kColumnCombo = 1;

typedef int (*ListFillCallback)(MessageContext* context, const DialogItem* item,
                                const ListControlData* data, int column);
typedef int (*ListDrawCallback)(MessageContext* context, const DRAWITEMSTRUCT* draw,
                                const DialogItem* item, const ListControlData* data, int column);
// The icon resource id of an entry, 0 for none.
typedef int (*ListIconCallback)(int controlId, const OptionItem* item, BYTE* settings,
                                BYTE* printerData);
// Draws an entry's text in place of TextOutW.
typedef int (*ListTextCallback)(MessageContext* context, const DialogItem* item,
                                const DRAWITEMSTRUCT* draw, int column, int x, int y);

struct ListControlData {
    SHORT kind;
    BYTE textFlags;
    WORD tabStop;
    WORD entryFlags;
    const EditControlData* edit;
    union {
        ListFillCallback fill;  // entry flag 0x10
        ListDrawCallback draw;  // entry flag 0x20
    } callback;
    ListIconCallback iconCallback;
};
static_assert(offsetof(ListControlData, textFlags) == 2 && offsetof(ListControlData, tabStop) == 4);
static_assert(offsetof(ListControlData, entryFlags) == 6);

INT_PTR Ctl_DrawListEntry(MessageContext* context, const DialogItem* item,
                          const ListControlData* data, const DRAWITEMSTRUCT* draw, int column,
                          ListTextCallback drawText, const WCHAR* text, ULONG_PTR entryData);
int Ctl_SetListEntryData(MessageContext* context, const DialogItem* item,
                         const ListControlData* data, int column, int binding, LONG value,
                         int position);
int Ctl_RefreshValueStates(MessageContext* context, const DialogItem* item);
// Appends DDMIDs to the context's changed-settings list: 1, 0 when memory runs out.
int Sht_AddChangedSettings(MessageContext* context, const WORD* ids, int count);
// A value's name: an allocated copy cut at the last carriage return, null without one.
int Utl_CutAtLastReturn(const WCHAR* text, WCHAR** out);

// Value notes: a pointer to the control id the note follows (-3 none), or null.
struct ValueNoteData {
    const int* followedControl;
};

// Value pictures.
struct ValuePictureData {
    SHORT subclass;  // 1: painted by Ctl_ValuePictureWndProc; else only sized
    WORD repaintFlags;
    WORD flags;
};
static_assert(offsetof(ValuePictureData, repaintFlags) == 2 && sizeof(ValuePictureData) == 6);

inline constexpr WORD kRepaintAppliesState = 0x01;
inline constexpr WORD kNoStateAtRepaint = 0x01;

LRESULT CALLBACK Ctl_ValuePictureWndProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// Helpers of the value note and the value picture.
int Ctl_ShowValueNote(MessageContext* context, const DialogItem* item, const ValueNoteData* data);
HICON Ctl_GetValueIcon(HWND dialog, const DialogItem* item, LONG value);
int Ctl_PaintValuePicture(HWND dialog, const DialogItem* item);
int Ctl_RealizeValuePalette(HWND dialog, const DialogItem* item);
int Ctl_RepaintValuePicture(HWND dialog, const DialogItem* item, const ValuePictureData* data);
int Ctl_SubclassValuePicture(HWND dialog, const DialogItem* item, const ValuePictureData* data);
int Ctl_UnsubclassValuePicture(HWND dialog, int controlId);
