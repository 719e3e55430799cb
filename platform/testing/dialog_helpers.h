// What a test does to dialogs as a user would, through the messages a user's actions send
// (clicks, keys, focus moves), and what it reads of them. Each action runs the calling thread's
// queue until idle afterwards, so posted follow-ups have happened when it returns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plat/windows_view.h"
#include "win/types.h"

namespace dlg {

// Property sheets: the page window at a sheet's page index (null until the page was shown),
// the current page, a click on a page's tab, and the sheet's buttons.
HWND Page(HWND sheet, int index);
HWND CurrentPage(HWND sheet);
void SelectTab(HWND sheet, int index);
void PressOk(HWND sheet);
void PressApply(HWND sheet);
void PressCancel(HWND sheet);
void PressNext(HWND wizard);
void PressBack(HWND wizard);
void PressFinish(HWND wizard);

// A click on a control (a button's BN_CLICKED, a static's STN_CLICKED, a list's focus).
void Click(HWND control);
void Click(HWND dialog, int id);
// Focus into an edit, its whole text replaced by `text` in one EN_CHANGE.
void Type(HWND edit, std::u16string_view text);
// The focus moves on to the next tab stop of the control's dialog (EN_KILLFOCUS and the like).
void Leave(HWND control);
// A user's choice of entry `index`: a list box clicked there (LBN_SELCHANGE), a combo box
// dropped, clicked there and closed (CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP).
void ChooseEntry(HWND list, int index);
void PressKey(HWND control, UINT virtualKey);
// A scroll bar's report to its parent: `code` (SB_LINEDOWN …, with `pos` for the thumb codes)
// then SB_ENDSCROLL.
void Scroll(HWND bar, int code, int pos = 0);
// A trackbar dragged to the pixel column (row, for a vertical one) `along`.
void DragTrackbar(HWND trackbar, int along);
// An up-down control's upper (or right) arrow, or its lower one.
void ClickUpDown(HWND updown, bool up);

// Reading.
std::u16string Text(HWND window);
std::u16string Text(HWND dialog, int id);
bool Enabled(HWND window);
bool Visible(HWND window);
plat::WindowView View(HWND window);
// A tooltip tool's text as the tip would show it (asking the tool's window when it is a
// callback).
std::u16string TooltipText(HWND tooltip, HWND window, UINT_PTR id);

}  // namespace dlg
