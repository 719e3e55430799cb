// The user and the speaker of the test: message boxes answered from the test's answers and its
// script, every box recorded (the latest kMessageBoxCallsKept), and every beep recorded.
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "plat/machine.h"
#include "plat/script.h"
#include "test_hooks.h"

namespace {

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

int Answer(HWND owner, const char16_t* text, const char16_t* caption, UINT type, int answer,
           const char16_t* const* buttons, int buttonCount) {
    std::function<int(const plat::MessageBoxCall&)> script;
    {
        std::lock_guard lock(g_mutex);
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
        }
        script = g_script;
    }
    plat::MessageBoxCall call{owner, text, caption, type, answer, {}};
    call.buttons.assign(buttons, buttons + buttonCount);
    // The script runs without the lock, so that it may show boxes or act on windows itself.
    if (script)
        if (int scripted = script(call)) call.answer = scripted;
    std::lock_guard lock(g_mutex);
    if (g_calls.size() == plat::kMessageBoxCallsKept) g_calls.pop_front();
    g_calls.push_back(call);
    return call.answer;
}

void Hear(UINT type) {
    std::lock_guard lock(g_mutex);
    g_beeps.push_back(type);
}

struct Registrar {
    Registrar() {
        plat::RegisterReset(Reset);
        plat::hooks::SetMessageBoxUser(Answer);
        plat::hooks::SetBeepListener(Hear);
    }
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
