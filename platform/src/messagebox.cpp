// Message boxes and beeps without a screen or speaker: every box is answered by the user the
// test controls stand in for (test_hooks.h), else by its default button, the answer of a user
// who presses Enter; a beep goes to its listener, if any.
#include <atomic>
#include <iterator>

#include "test_hooks.h"
#include "user_system_texts.h"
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

using plat::user::SystemText;

// The words each button shows, by its id.
struct ButtonText {
    int id;
    SystemText text;
};
constexpr ButtonText kButtonTexts[] = {
    {IDOK, SystemText::Ok},
    {IDCANCEL, SystemText::Cancel},
    {IDABORT, SystemText::Abort},
    {IDRETRY, SystemText::Retry},
    {IDIGNORE, SystemText::Ignore},
    {IDYES, SystemText::Yes},
    {IDNO, SystemText::No},
    {IDTRYAGAIN, SystemText::TryAgain},
    {IDCONTINUE, SystemText::Continue},
};

const char16_t* TextOf(int id) {
    for (const ButtonText& b : kButtonTexts)
        if (b.id == id) return plat::user::SystemTextOf(b.text);
    return u"";
}

std::atomic<plat::hooks::MessageBoxUser> g_user{nullptr};
std::atomic<plat::hooks::BeepListener> g_beepListener{nullptr};

}  // namespace

void plat::hooks::SetMessageBoxUser(MessageBoxUser user) {
    g_user = user;
}

void plat::hooks::SetBeepListener(BeepListener listener) {
    g_beepListener = listener;
}

// There is no speaker: a beep is only heard by its listener.
extern "C" BOOL WINAPI MessageBeep(UINT type) {
    if (auto listener = g_beepListener.load()) listener(type);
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
    // The box's words are the system's, in the user's language, as the user would read them.
    const char16_t* shown[4];
    int count = 0;
    for (int i = 0; i < buttons.count; ++i)
        shown[count++] = TextOf(buttons.ids[i]);
    if (type & MB_HELP) shown[count++] = plat::user::SystemTextOf(SystemText::Help);
    if (auto user = g_user.load())
        return user(owner, text ? text : u"",
                    caption ? caption : plat::user::SystemTextOf(SystemText::Error), type, answer,
                    shown, count);
    return answer;
}
