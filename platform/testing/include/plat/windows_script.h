// Test control of the windowing half: running a thread's messages until nothing is left, and
// firing timers (time does not pass for windows unless a test says so).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "win/types.h"

namespace plat {

// Takes and dispatches every message of the calling thread (sent, posted, paints) until its
// queue is empty; answers how many posted messages and paints ran. A WM_QUIT stays queued.
size_t PumpUntilIdle();

// Posts WM_TIMER once for every timer of the calling thread; answers how many.
size_t FireTimers();
// The timers set and not killed: window (null for a thread timer) and id.
std::vector<std::pair<HWND, UINT_PTR>> ActiveTimers();

}  // namespace plat

#include <functional>
#include <optional>
#include <string>

namespace plat {

// Modal dialogs without a user. Each modal call is recorded; a dialog or sheet (DialogBoxParamW,
// PropertySheetW) runs the dialog script once it is shown, on its own thread: the script sees
// the window and acts as a user would (with the helpers of plat/dialog_helpers.h) until it
// ends the dialog. A dialog still open when the script returns and the queue is idle is closed
// as a user pressing Esc would (IDCANCEL); one that stays open even then is ended with
// IDCANCEL and recorded as forced.
enum class ModalKind { Dialog, PropertySheet, OpenFile, SaveFile, ChooseColor, ShellExecute };
struct ModalCall {
    ModalKind kind = ModalKind::Dialog;
    HWND owner = nullptr;
    HWND window = nullptr;        // the dialog or sheet frame, gone once the call returned
    std::u16string templateName;  // "#<id>" for a numbered template
    std::u16string caption;       // the dialog's or sheet's title; the file of ShellExecuteW
    std::u16string text;          // file dialogs: the initial file; ShellExecuteW: verb
    INT_PTR answer = 0;
    bool forced = false;
    std::u16string parameters;  // ShellExecuteW: the parameters
};
using DialogScript = std::function<void(HWND window, const ModalCall& call)>;
void SetDialogScript(DialogScript script);
std::vector<ModalCall> ModalCalls();
void ClearModalCalls();

// File dialogs: the script answers the chosen path, or nothing for Cancel (also the default).
using FileDialogScript = std::function<std::optional<std::u16string>(const ModalCall& call)>;
void SetFileDialogScript(FileDialogScript script);
// ChooseColorW: the chosen colour, or nothing for Cancel (also the default).
using ColorDialogScript = std::function<std::optional<DWORD>(DWORD initial)>;
void SetColorDialogScript(ColorDialogScript script);
// ShellExecuteW answers this value (default 42, a success).
void SetShellExecuteAnswer(INT_PTR answer);

}  // namespace plat

namespace plat {

// List and combo boxes hold at most this many entries; one more answers LB_ERRSPACE or
// CB_ERRSPACE (and sends LBN_ERRSPACE or CBN_ERRSPACE), as a list that ran out of memory does.
void SetListCapacity(size_t entries);

}  // namespace plat
