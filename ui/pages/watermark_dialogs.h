// The watermark edit dialogs (text 18 and 19, image 50 and 51) and the annotation dialog (25):
// the decisions they make, kept apart from the windows so that they can be checked alone.
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

inline constexpr int kWatermarkNameChars = 32;  // bytes of the name in the ANSI code page
inline constexpr int kWatermarkFileBytes = 260;

// The name a new text watermark takes from its text: the text cut to 32 bytes in the code page,
// one byte less where the cut would split a double-byte character. 1 when `name` (33 characters)
// was written, 0 when the text cannot be converted.
int Wmk_NameFromText(const WCHAR* text, UINT codePage, WCHAR* name);

// 1 when an image file name is usable: its ANSI form converts and takes at most 260 bytes.
int Wmk_FileNameFits(const WCHAR* text);

// 1 when the text is empty or only blanks.
int Wmk_IsBlankText(const WCHAR* text);

// What OK does after the name check: the message shown (0 for none), its box style, whether
// the watermark is stored, and whether the dialog stays open. `askReplace` leaves both to the
// user's answer to the box (OK stores and closes, Cancel keeps the dialog open).
struct WmkOkVerdict {
    int messageId;
    UINT style;
    int store;
    int keepOpen;
    int askReplace;
};
inline constexpr int kWatermarkNotStoredString = 9377;
WmkOkVerdict Wmk_DecideOk(int nameCheck, int editing, int sameAsSaved);

// 1 when the face setting's text is one of the values of its option list: equal, or with
// `prefix` the value's beginning over the face's length. 0 without a list.
int Wmk_FaceIsOffered(const MessageContext* context, WORD faceSetting, bool prefix);

int Wmk_CreateCheckBoxFonts(HWND dialog, int firstControl, int secondControl);
void Wmk_DeleteCheckBoxFonts(HWND dialog);

// Writes the font fields of group 1 (the watermark font) or 2 (the annotation font) from the
// LOGFONTW its face names: 1 with a new list of the settings written (freed by the caller) and
// their count, 1 with no list when no font is known, 0 for another group or a failed write.
int Wmk_ApplyFontFace(MessageContext* context, WORD** written, int* count, BYTE* settings,
                      BYTE* printerData, int group);

INT_PTR Wmk_FaceComboHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Wmk_EditDialogHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                              const void*);
INT_PTR Wmk_NewImageInitHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                const void*);
INT_PTR Wmk_TextEditHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Wmk_ColourChoiceHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                const void*);
INT_PTR Wmk_CustomColourHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                const void*);
INT_PTR Wmk_FileEditHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Wmk_BrowseButtonHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                const void*);
INT_PTR Wmk_RestoreButtonHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                 const void*);
INT_PTR Wmk_PositionRadioHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                 const void*);
INT_PTR Wmk_OkButtonHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);

// 1 when the annotation face is offered by its list, else Wmk_ApplyFontFace's answer (group 2).
int Ann_EnsureFaceInList(MessageContext* context, HWND window);

// The annotation lock: 1 locked, 0 not, -1 no decision.
int Ann_GetLockState(MessageContext* context);
int Ann_ApplyLock(MessageContext* context, HWND control);
INT_PTR Ann_ItemHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Ann_ListHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
