// The layer's state that the test controls of platform/testing read: the counts of blocked
// threads the kernel keeps and the debug-output sink (each wait blocks until its count is
// reached or `timeoutMs` of real time have passed, false then), the calling thread's activation
// context; and the user at the screen, the speaker and the listener of activation-context
// calls, which the controls stand in for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win/types.h"

namespace plat::hooks {

// Until exactly `count` waits are asleep after looking at their objects' last change.
bool AwaitBlockedWaits(size_t count, int timeoutMs);
// Until exactly `count` threads are blocked entering a critical section another thread holds.
bool AwaitBlockedEnters(size_t count, int timeoutMs);
// Until at most `count` threads made by CreateThread are still running.
bool AwaitRunningThreads(size_t count, int timeoutMs);

// What OutputDebugStringW/A wrote, and the sink emptied.
std::u16string DebugSink();
void ClearDebugSink();

// The user who answers each message box, handed the box and `answer`, the id of its default
// button; without one the default button answers, as a user pressing Enter would.
using MessageBoxUser = int (*)(HWND owner, const char16_t* text, const char16_t* caption, UINT type,
                               int answer);
void SetMessageBoxUser(MessageBoxUser user);
// Who hears each MessageBeep; without one a beep goes unheard.
using BeepListener = void (*)(UINT type);
void SetBeepListener(BeepListener listener);

// Who hears each activation-context call as it is made, under the contexts' lock: the context,
// and for activations and deactivations the cookie, with the calling thread's id.
enum class ActCtxEvent { kCreate, kActivate, kDeactivate, kRelease };
using ActCtxListener = void (*)(ActCtxEvent event, HANDLE context, ULONG_PTR cookie, DWORD thread);
void SetActCtxListener(ActCtxListener listener);
// The innermost active context of the calling thread; null when none is active.
HANDLE CurrentActivationContext();

// The groups of process tokens opened from now on: each SID written "S-1-5-32-544" with its
// attributes. False, and nothing changed, when a SID does not parse.
bool SetProcessTokenGroups(const std::vector<std::pair<std::string, DWORD>>& groups);

// The spooler's ports, which the test controls list and read the status of: a port added to
// the store (ERROR_ALREADY_EXISTS for a name listed, without case), the status a monitor last
// gave it (ERROR_NOT_FOUND for a port not listed), failures of the next `count` EnumPortsW
// calls, and the port calls made ("EnumPortsW <level> <cbBuf>", "SetPortW <port> <level>",
// "XcvDataW <port> <data name>").
DWORD AddPort(std::u16string_view name, std::u16string_view monitor,
              std::u16string_view description, DWORD type, std::u16string_view ipAddress);
DWORD ReadPortStatus(std::u16string_view port, DWORD* status, std::u16string* text,
                     DWORD* severity);
void FailEnumPorts(DWORD error, int count);
std::vector<std::string> PortCalls();

}  // namespace plat::hooks
