// The layer's state that the test controls of platform/testing read: the counts of blocked
// threads the kernel keeps and the debug-output sink (each wait blocks until its count is
// reached or `timeoutMs` of real time have passed, false then), the calling thread's activation
// context, the windows' table and timers; and the user at the screen (message boxes, modal
// dialogs), the speaker, the listener of activation-context calls, the socket failures the host
// does not produce and the source of scripted GUIDs, which the controls stand in for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win/types.h"
#include "win/user_windows.h"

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

// The user who answers each message box, handed the box, `answer`, the id of its default
// button, and the texts of its buttons in their order on the box; without one the default
// button answers, as a user pressing Enter would.
using MessageBoxUser = int (*)(HWND owner, const char16_t* text, const char16_t* caption, UINT type,
                               int answer, const char16_t* const* buttons, int buttonCount);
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

// Windows of the table for a test: a window of the layer's plain class (its procedure
// DefWindowProcW) as a child of `parent` or top-level with `owner`, `extraBytes` its own
// GetWindowLongPtrW slots; null as CreateWindowExW would refuse it.
HWND CreateTableWindow(HWND parent, HWND owner, HINSTANCE instance, int extraBytes);
// The window with its children and owned windows, from any thread, as DestroyWindow does.
void DestroyWindowTree(HWND window);
// The timers set and not killed, with the thread each is due on.
struct TimerEntry {
    HWND window = nullptr;
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    DWORD thread = 0;
};
std::vector<TimerEntry> Timers();
// List and combo boxes hold at most this many entries (all they are given, after a reset).
void SetListCapacity(size_t entries);

// The user of modal calls. The layer hands it each modal dialog or sheet once shown, on the
// dialog's own thread, to act on as a user would; asks it the file and colour dialogs' choices
// and ShellExecuteW's answer; and tells it each modal call as it returns. Without one no one
// acts on a dialog (one left open is closed as Esc closes it), the file and colour dialogs are
// cancelled and ShellExecuteW answers 42, a success.
enum class ModalKind { Dialog, PropertySheet, OpenFile, SaveFile, ChooseColor, ShellExecute };
struct ModalRecord {
    ModalKind kind = ModalKind::Dialog;
    HWND owner = nullptr;
    HWND window = nullptr;        // the dialog or sheet frame, gone once the call returned
    std::u16string templateName;  // "#<id>" for a numbered template
    std::u16string caption;       // the dialog's or sheet's title; the file of ShellExecuteW
    std::u16string text;          // file dialogs: the initial file; ShellExecuteW: verb
    INT_PTR answer = 0;
    bool forced = false;        // the dialog stayed open and was ended with IDCANCEL
    std::u16string parameters;  // ShellExecuteW: the parameters
};
struct ModalUser {
    void (*actOnDialog)(HWND window, const ModalRecord& call) = nullptr;
    bool (*chooseFile)(const ModalRecord& call, std::u16string* chosen) = nullptr;
    bool (*chooseColour)(DWORD initial, DWORD* chosen) = nullptr;
    INT_PTR (*shellAnswer)(const ModalRecord& call) = nullptr;
    void (*heard)(const ModalRecord& call) = nullptr;
};
void SetModalUser(const ModalUser& user);

// A machine without Windows Sockets or one of its entries, and failures the host's sockets never
// produce on their own (Windows reports an ICMP port-unreachable to the next receive on an
// unconnected socket, Linux does not; UDP never sends part of a datagram). Each load of
// "wsock32" asks `missing` (true: the load fails) and each look-up of an entry asks
// `entryMissing`; each call of an entry asks `nextError` once: the Windows Sockets error it fails
// with before doing anything, 0 to go on; each sendto asks `nextSendLength` once: the bytes of
// its datagram it puts out, -1 for all. Without them the library is whole and no call fails of
// itself.
struct SocketFaults {
    bool (*missing)() = nullptr;
    bool (*entryMissing)(const char* entry) = nullptr;
    int (*nextError)(const char* entry) = nullptr;
    int (*nextSendLength)() = nullptr;
};
void SetSocketFaults(const SocketFaults& faults);
// The successful WSAStartup calls not yet cleaned up, and the successful loads of "wsock32".
int SocketStarts();
int SocketLibraryLoads();

// What CoCreateGuid answers before it makes a random GUID: true when the source answered, with
// `*result` and, when that is S_OK, `*guid`; false lets a random GUID be made.
using GuidSource = bool (*)(GUID* guid, HRESULT* result);
void SetGuidSource(GuidSource source);

}  // namespace plat::hooks
