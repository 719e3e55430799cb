// The common dialogs and ShellExecuteW without a screen: each asks the modal user (the test
// controls install one) what a user would choose, and every modal call is told to it.
#include <mutex>

#include "plat/machine.h"
#include "user_modal.h"
#include "win/commdlg.h"
#include "win/kernel_base.h"

namespace plat::user {
namespace {

// Stands in for the dialogs by turning each request into a ModalCall, passing it to a callback
// held in g_user and writing the answer back into the caller's structure or return value. Once
// answered, the call goes to RecordModalCall, so the listener sees the outcome as well as the
// request. g_mutex guards the installed callbacks and the last file dialog error, and is held only
// for short reads and writes, not while a callback runs.
constexpr INT_PTR kShellSuccess = 42;

std::mutex g_mutex;
hooks::ModalUser g_user;
DWORD g_commDlgError = 0;

// Clears the error only; the installed callbacks stay in place across a reset.
void Reset() {
    std::lock_guard lock(g_mutex);
    g_commDlgError = 0;
}

// Returns a copy so that callbacks run with g_mutex released. The mutex is not recursive, so a
// callback that called SetModalUser or CommDlgExtendedError under it would deadlock.
hooks::ModalUser User() {
    std::lock_guard lock(g_mutex);
    return g_user;
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

// An integer resource id passed as a pointer has no characters to read, so it gives an empty
// string, as null does.
std::u16string Text(LPCWSTR text) {
    return text && !IS_INTRESOURCE(text) ? std::u16string(text) : std::u16string();
}

BOOL FileDialog(LPOPENFILENAMEW ofn, ModalKind kind) {
    {
        // Cleared first, so that a cancelled dialog returns FALSE with error 0 and can be told
        // from a failed one.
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
    std::optional<std::u16string> chosen;
    if (auto choose = User().chooseFile) {
        std::u16string path;
        if (choose(call, &path)) chosen = std::move(path);
    }
    BOOL ok = FALSE;
    if (chosen && ofn->lpstrFile) {
        // The extra one is the terminator: a path of 12 characters needs nMaxFile of at least 13.
        if (chosen->size() + 1 > ofn->nMaxFile) {
            // Windows puts the needed size in the first two characters.
            if (ofn->nMaxFile >= 2) ofn->lpstrFile[0] = static_cast<WCHAR>(chosen->size() + 1);
            std::lock_guard lock(g_mutex);
            g_commDlgError = FNERR_BUFFERTOOSMALL;
        } else {
            std::copy(chosen->begin(), chosen->end(), ofn->lpstrFile);
            ofn->lpstrFile[chosen->size()] = 0;
            // For C:\dir\a.txt the last slash is at 6 and the dot at 8, giving a file offset of 7
            // and an extension offset of 9. In C:\a.b\c the dot belongs to the directory, so the
            // extension offset is 8, the terminator.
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

void HandDialogToUser(HWND window, const ModalCall& call) {
    if (auto act = User().actOnDialog) act(window, call);
}

void RecordModalCall(const ModalCall& call) {
    if (auto heard = User().heard) heard(call);
}

}  // namespace plat::user

void plat::hooks::SetModalUser(const ModalUser& user) {
    std::lock_guard lock(user::g_mutex);
    user::g_user = user;
}

extern "C" {

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    return plat::user::FileDialog(ofn, plat::user::ModalKind::OpenFile);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    return plat::user::FileDialog(ofn, plat::user::ModalKind::SaveFile);
}

DWORD WINAPI CommDlgExtendedError(void) {
    std::lock_guard lock(plat::user::g_mutex);
    return plat::user::g_commDlgError;
}

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc) {
    using namespace plat::user;
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) return FALSE;
    DWORD initial = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
    std::optional<DWORD> chosen;
    if (auto choose = User().chooseColour) {
        DWORD colour = 0;
        if (choose(initial, &colour)) chosen = colour;
    }
    // On cancel the caller's colour stays as it was.
    if (chosen) cc->rgbResult = *chosen;
    ModalCall call;
    call.kind = ModalKind::ChooseColor;
    call.owner = cc->hwndOwner;
    call.answer = chosen ? TRUE : FALSE;
    RecordModalCall(call);
    return chosen ? TRUE : FALSE;
}

HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                               LPCWSTR directory, INT show) {
    using namespace plat::user;
    (void)directory;
    (void)show;
    ModalCall call;
    call.kind = ModalKind::ShellExecute;
    call.owner = owner;
    call.caption = Text(file);
    call.text = Text(verb);
    call.parameters = Text(parameters);
    auto answer = User().shellAnswer;
    // With no callback the launch counts as successful, since ShellExecuteW reports success with
    // values above 32.
    call.answer = answer ? answer(call) : kShellSuccess;
    RecordModalCall(call);
    return reinterpret_cast<HINSTANCE>(call.answer);
}

}  // extern "C"
