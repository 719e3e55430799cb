// The custom paper sizes dialog: the user's 20 paper sizes, each kept at once as a spooler form
// of the printer, in the sheet's settings and in the printer-level record. The size list is the
// dialog's working copy while it is open (SheetState::customPaperData).
#pragma once

#include <windows.h>

struct SheetState;
struct MessageContext;

inline constexpr int kCustomPaperSlots = 20;
// A slot's name is stored in 30 bytes of the record: 14 characters and the end.
inline constexpr int kCustomPaperNameChars = 14;
// Edits take at most this many characters.
inline constexpr int kCustomPaperValueChars = 20;
// Unit modes of the dialog.
inline constexpr int kCustomPaperMillimetres = 0;
inline constexpr int kCustomPaperInches = 1;
// The size of a slot whose form cannot be read, and of every slot after a restore: A4.
inline constexpr WORD kCustomPaperDefaultWidth = 2100;
inline constexpr WORD kCustomPaperDefaultLength = 2970;

// Results of a commit.
inline constexpr int kCommitStored = 1;
inline constexpr int kCommitOutOfRange = -1;
inline constexpr int kCommitLengthBelowWidth = -2;
inline constexpr int kCommitWidthAboveLength = -3;
inline constexpr int kCommitMarginsDoNotFit = -4;

struct CustomPaperSlot {
    WCHAR formName[64];
    WORD paperCode;  // 0 when the model has no variable-size paper for the slot
    WORD width;      // tenths of a millimetre
    WORD length;
    WCHAR name[kCustomPaperNameChars + 1];
    DWORD minWidth, minLength, maxWidth, maxLength;  // tenths of a millimetre
};

struct CustomPaperList {
    CustomPaperSlot slots[kCustomPaperSlots];
    WORD lastWidthPosition;
    WORD lastLengthPosition;
    DWORD guard;  // keeps a warning from being shown twice
    SHORT unitMode;
    DWORD mayChangeForms;
};

// Value text <-> tenths of a millimetre (mode 0) or hundredths of an inch (mode 1); the parse
// answers -1 for a text that is no such value.
LONG Cpd_ParseValue(const WCHAR* text, int unitMode);
int Cpd_FormatValue(LONG value, WCHAR* out, int unitMode);  // out holds 24 characters

// The list of the printer's slots from the model's variable-size papers, the printer's forms and
// the settings; null on failure. The state keeps it until Cpd_FreeSizeList.
CustomPaperList* Cpd_BuildSizeList(SheetState* state, BYTE* settings, BYTE* printerData);
int Cpd_FreeSizeList(SheetState* state);
// 1 when the user may change the printer's forms: the spooler grants a full-access open.
int Cpd_MayChangeForms(const SheetState* state);

// The slot's range in the list's unit mode (inches rounded to tenths when `wholeTenths`).
int Cpd_GetRanges(const CustomPaperList* list, int wholeTenths, LONG* minWidth, LONG* maxWidth,
                  LONG* minLength, LONG* maxLength);
// Checks a typed width (dimension 0) or length (1) for a slot and stores it: kCommit* results.
// The margin test is the caller's (it needs the sheet's rules).
int Cpd_CommitValue(CustomPaperList* list, int slot, int dimension, const WCHAR* text);

// Writes every slot as a form of the printer, into the printer-level record and into the
// sheet's settings pair. Forms already written are put back when a later step fails, so the
// three stores never disagree; 1 saved, 0 refused or failed (nothing changed).
int Cpd_SaveSizes(SheetState* state, BYTE* settings, BYTE* printerData);
