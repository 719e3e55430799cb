// The edit field's records and the operations settings pages, spin controls and editable combo
// boxes call besides its behaviour (control_behaviours.h).
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/sheet/message_context.h"

struct EditControlData;

// Flags of EditControlData; the text checks and the number formatter read their own bits too.
inline constexpr WORD kEditNumeric = 0x0001;
inline constexpr WORD kEditScratchMode = 0x0002;
inline constexpr WORD kEditSigned = 0x0010;
inline constexpr WORD kEditFixedDecimals = 0x0040;
inline constexpr WORD kEditUnits = 0x0400;  // numbers: a length; scratch texts: full store
inline constexpr WORD kEditProtected = 0x2000;

// Validation-event bits.
inline constexpr BYTE kValidateOnLeave = 1 << 2;
inline constexpr BYTE kValidateOnKillFocus = 1 << 3;
inline constexpr BYTE kValidateOnOk = 1 << 4;
inline constexpr BYTE kValidateOnReset = 1 << 5;

// Four rule lists for Utl_ValidateText and the message of a refused value (-3 none).
struct EditTextRules {
    const UINT* lists[4];
    LONG messageId;
};
static_assert(offsetof(EditTextRules, messageId) == 32 && sizeof(EditTextRules) == 40);

// Decimals, and whether the shown value is a conversion of the stored one. The decimals of a
// length are written here by the unit mode.
struct EditNumberFormat {
    SHORT decimals;
    LONG shownDiffers;
};
static_assert(offsetof(EditNumberFormat, shownDiffers) == 4 && sizeof(EditNumberFormat) == 8);

typedef int (*EditStoreCallback)(MessageContext* context, UINT message, const DialogItem* item,
                                 const EditControlData* data, int validate, void* value);

struct EditControlData {
    WORD flags;
    LONG maximumLength;
    const EditTextRules* rules;
    EditNumberFormat* format;
    BYTE events;
    EditStoreCallback store;
};
static_assert(offsetof(EditControlData, maximumLength) == 4);
static_assert(offsetof(EditControlData, rules) == 8 && offsetof(EditControlData, format) == 16);
static_assert(offsetof(EditControlData, events) == 24 && offsetof(EditControlData, store) == 32);

// An edit item's per-type data.
struct EditItemData {
    const EditControlData* edit;
};

// The field's texts while its page is active: the stored form and the last accepted text.
struct EditScratch {
    WCHAR* storedText;
    WCHAR* shownText;
    DWORD busy;          // a spin control is stepping the value
    DWORD messageGuard;  // a refusal message is on screen
};

// The per-window list that holds the scratch records, key the control id.
inline constexpr int kEditScratchList = 0;
// The control whose file name's last part has at most eight characters.
inline constexpr int kShortFileNameControl = 1539;

// Results of reading and storing a field.
inline constexpr int kEditValid = 0;
inline constexpr int kEditInvalid = -2;
inline constexpr int kEditFailed = -1;
inline constexpr int kEditRead = 1;
inline constexpr int kEditRefused = 2;
inline constexpr int kEditDisabled = 3;

int Ctl_ReadEditValue(MessageContext* context, const DialogItem* item, ULONGLONG* value,
                      WCHAR** text, const EditControlData* data, int validate);
int Ctl_ConvertEditUnits(HWND dialog, int direction, WORD ddmid, WORD type, const void* value,
                         DWORD* out, const EditControlData* data);
int Ctl_ReadEditField(MessageContext* context, UINT message, const DialogItem* item,
                      const EditControlData* data, int validate, ULONGLONG* value);
int Ctl_CheckEditOnLeave(MessageContext* context, UINT message, const NMHDR* header,
                         const DialogItem* item, const EditControlData* data, int validate);
int Ctl_OnEditCommand(MessageContext* context, WPARAM wParam, const DialogItem* item,
                      const EditControlData* data);
int Ctl_OnEditChange(MessageContext* context, const DialogItem* item, const EditControlData* data);
int Ctl_ShowRangeMessage(HWND dialog, MessageContext* context, const DialogItem* item,
                         int controlId, const EditControlData* data);
int Ctl_FreeEditScratch(EditScratch* scratch);
EditScratch* Ctl_FindEditScratch(HWND dialog, int controlId);
// The item's EditControlData from its per-type data; null for none.
const EditControlData* Ctl_GetEditData(const DialogItem* item);
