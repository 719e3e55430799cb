// Message boxes and beeps without a screen or speaker: every box is answered from the test's
// script, else by its default button, the answer of a user who presses Enter, and recorded; the
// record keeps the latest boxes only; a beep is only recorded.
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "plat/machine.h"
#include "plat/script.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace {

// Buttons of each box type, in their order on the box (MB_DEFBUTTONn picks the n-th).
struct BoxButtons {
    int count;
    int ids[3];
};
constexpr BoxButtons kButtons[] = {
    {1, {IDOK}},                              // MB_OK
    {2, {IDOK, IDCANCEL}},                    // MB_OKCANCEL
    {3, {IDABORT, IDRETRY, IDIGNORE}},        // MB_ABORTRETRYIGNORE
    {3, {IDYES, IDNO, IDCANCEL}},             // MB_YESNOCANCEL
    {2, {IDYES, IDNO}},                       // MB_YESNO
    {2, {IDRETRY, IDCANCEL}},                 // MB_RETRYCANCEL
    {3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},  // MB_CANCELTRYCONTINUE
};

std::mutex g_mutex;
std::deque<int> g_answers;
std::deque<plat::MessageBoxCall> g_calls;
std::function<int(const plat::MessageBoxCall&)> g_script;
std::vector<UINT> g_beeps;

void Reset() {
    std::lock_guard lock(g_mutex);
    g_answers.clear();
    g_calls.clear();
    g_script = nullptr;
    g_beeps.clear();
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

}  // namespace

namespace plat {

void SetMessageBoxScript(std::function<int(const MessageBoxCall& box)> script) {
    std::lock_guard lock(g_mutex);
    g_script = std::move(script);
}

void SetMessageBoxAnswers(std::vector<int> answers) {
    std::lock_guard lock(g_mutex);
    g_answers.assign(answers.begin(), answers.end());
}

std::vector<MessageBoxCall> MessageBoxCalls() {
    std::lock_guard lock(g_mutex);
    return std::vector<MessageBoxCall>(g_calls.begin(), g_calls.end());
}

void ClearMessageBoxCalls() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}

std::vector<UINT> Beeps() {
    std::lock_guard lock(g_mutex);
    return g_beeps;
}

void ClearBeeps() {
    std::lock_guard lock(g_mutex);
    g_beeps.clear();
}

}  // namespace plat

// There is no speaker: a beep is only recorded.
extern "C" BOOL WINAPI MessageBeep(UINT type) {
    std::lock_guard lock(g_mutex);
    g_beeps.push_back(type);
    return TRUE;
}

extern "C" int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    UINT kind = type & MB_TYPEMASK;
    if (kind >= std::size(kButtons)) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    const BoxButtons& buttons = kButtons[kind];
    // A default button past the box's last one falls back to the first, as Windows does.
    UINT def = (type & MB_DEFMASK) >> 8;
    int answer = buttons.ids[def < static_cast<UINT>(buttons.count) ? def : 0];
    std::function<int(const plat::MessageBoxCall&)> script;
    {
        std::lock_guard lock(g_mutex);
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
        }
        script = g_script;
    }
    plat::MessageBoxCall call{owner, text ? text : u"", caption ? caption : u"Error", type, answer};
    // The script runs without the lock, so that it may show boxes or act on windows itself.
    if (script)
        if (int scripted = script(call)) call.answer = scripted;
    std::lock_guard lock(g_mutex);
    if (g_calls.size() == plat::kMessageBoxCallsKept) g_calls.pop_front();
    g_calls.push_back(call);
    return call.answer;
}
