// Modal answers by script: the dialog script that acts on modal dialogs and sheets, the file and
// colour dialogs' answers, ShellExecuteW's answer, and the record of every modal call (the last
// kModalCallsKept, so that a program asking again and again does not grow it without end).
#include <deque>
#include <mutex>

#include "plat/machine.h"
#include "user_modal.h"
#include "win/commdlg.h"
#include "win/kernel_base.h"

namespace plat::user {
namespace {

constexpr size_t kModalCallsKept = 1000;
constexpr INT_PTR kShellSuccess = 42;

std::mutex g_mutex;
DialogScript g_dialogScript;
FileDialogScript g_fileScript;
ColorDialogScript g_colorScript;
INT_PTR g_shellAnswer = kShellSuccess;
std::deque<ModalCall> g_calls;
DWORD g_commDlgError = 0;

void Reset() {
    std::lock_guard lock(g_mutex);
    g_dialogScript = nullptr;
    g_fileScript = nullptr;
    g_colorScript = nullptr;
    g_shellAnswer = kShellSuccess;
    g_calls.clear();
    g_commDlgError = 0;
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

std::u16string Text(LPCWSTR text) {
    return text && !IS_INTRESOURCE(text) ? std::u16string(text) : std::u16string();
}

BOOL FileDialog(LPOPENFILENAMEW ofn, ModalKind kind) {
    {
        std::lock_guard lock(g_mutex);
        g_commDlgError = 0;
    }
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) &&
                 ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
        std::lock_guard lock(g_mutex);
        g_commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    ModalCall call;
    call.kind = kind;
    call.owner = ofn->hwndOwner;
    call.caption = Text(ofn->lpstrTitle);
    call.text = ofn->lpstrFile ? std::u16string(ofn->lpstrFile) : std::u16string();
    FileDialogScript script;
    {
        std::lock_guard lock(g_mutex);
        script = g_fileScript;
    }
    std::optional<std::u16string> chosen = script ? script(call) : std::nullopt;
    BOOL ok = FALSE;
    if (chosen && ofn->lpstrFile) {
        if (chosen->size() + 1 > ofn->nMaxFile) {
            // Windows puts the needed size in the first two characters.
            if (ofn->nMaxFile >= 2) ofn->lpstrFile[0] = static_cast<WCHAR>(chosen->size() + 1);
            std::lock_guard lock(g_mutex);
            g_commDlgError = FNERR_BUFFERTOOSMALL;
        } else {
            std::copy(chosen->begin(), chosen->end(), ofn->lpstrFile);
            ofn->lpstrFile[chosen->size()] = 0;
            size_t slash = chosen->find_last_of(u"\\/");
            size_t name = slash == std::u16string::npos ? 0 : slash + 1;
            size_t dot = chosen->find_last_of(u'.');
            ofn->nFileOffset = static_cast<WORD>(name);
            ofn->nFileExtension = static_cast<WORD>(
                dot == std::u16string::npos || dot < name ? chosen->size() : dot + 1);
            ok = TRUE;
        }
    }
    call.answer = ok;
    RecordModalCall(call);
    return ok;
}

}  // namespace

void RunDialogScript(HWND window, const ModalCall& call) {
    DialogScript script;
    {
        std::lock_guard lock(g_mutex);
        script = g_dialogScript;
    }
    if (script) script(window, call);
}

void RecordModalCall(const ModalCall& call) {
    std::lock_guard lock(g_mutex);
    if (g_calls.size() == kModalCallsKept) g_calls.pop_front();
    g_calls.push_back(call);
}

}  // namespace plat::user

namespace plat {

void SetDialogScript(DialogScript script) {
    std::lock_guard lock(user::g_mutex);
    user::g_dialogScript = std::move(script);
}

std::vector<ModalCall> ModalCalls() {
    std::lock_guard lock(user::g_mutex);
    return {user::g_calls.begin(), user::g_calls.end()};
}

void ClearModalCalls() {
    std::lock_guard lock(user::g_mutex);
    user::g_calls.clear();
}

void SetFileDialogScript(FileDialogScript script) {
    std::lock_guard lock(user::g_mutex);
    user::g_fileScript = std::move(script);
}

void SetColorDialogScript(ColorDialogScript script) {
    std::lock_guard lock(user::g_mutex);
    user::g_colorScript = std::move(script);
}

void SetShellExecuteAnswer(INT_PTR answer) {
    std::lock_guard lock(user::g_mutex);
    user::g_shellAnswer = answer;
}

}  // namespace plat

extern "C" {

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    return plat::user::FileDialog(ofn, plat::ModalKind::OpenFile);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    return plat::user::FileDialog(ofn, plat::ModalKind::SaveFile);
}

DWORD WINAPI CommDlgExtendedError(void) {
    std::lock_guard lock(plat::user::g_mutex);
    return plat::user::g_commDlgError;
}

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc) {
    using namespace plat::user;
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) return FALSE;
    plat::ColorDialogScript script;
    {
        std::lock_guard lock(g_mutex);
        script = g_colorScript;
    }
    DWORD initial = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
    std::optional<DWORD> chosen = script ? script(initial) : std::nullopt;
    if (chosen) cc->rgbResult = *chosen;
    plat::ModalCall call;
    call.kind = plat::ModalKind::ChooseColor;
    call.owner = cc->hwndOwner;
    call.answer = chosen ? TRUE : FALSE;
    RecordModalCall(call);
    return chosen ? TRUE : FALSE;
}

HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                               LPCWSTR directory, INT show) {
    using namespace plat::user;
    (void)parameters;
    (void)directory;
    (void)show;
    plat::ModalCall call;
    call.kind = plat::ModalKind::ShellExecute;
    call.owner = owner;
    call.caption = Text(file);
    call.text = Text(verb);
    {
        std::lock_guard lock(g_mutex);
        call.answer = g_shellAnswer;
    }
    RecordModalCall(call);
    return reinterpret_cast<HINSTANCE>(call.answer);
}

}  // extern "C"
