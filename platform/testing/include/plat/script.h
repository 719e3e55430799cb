// Test control of the layer's simulated user and machine: answers for message boxes, the debug
// output sink, the COM class registry and its GUIDs, socket failures, the process token's groups
// and the window table. All of it is process-wide and returns to its defaults at plat::ResetAll.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "win/com.h"
#include "win/types.h"

namespace plat {

// Message boxes. Each box takes the next scripted answer; without one it answers its default
// button as a user pressing Enter would. The record keeps the last kMessageBoxCallsKept boxes,
// so a program that asks again and again does not grow without end.
struct MessageBoxCall {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
    int answer;
    std::vector<std::u16string> buttons;  // their texts as the box shows them, in order
};
inline constexpr size_t kMessageBoxCallsKept = 1000;
void SetMessageBoxAnswers(std::vector<int> answers);
// A script that sees each box (owner, text, caption, type; `answer` is what it would answer
// without the script) and decides; 0 leaves that answer.
void SetMessageBoxScript(std::function<int(const MessageBoxCall& box)> script);
std::vector<MessageBoxCall> MessageBoxCalls();
void ClearMessageBoxCalls();

// The sound type of every MessageBeep, in order.
std::vector<UINT> Beeps();
void ClearBeeps();

// Activation context calls, in order: the context, and for activations and deactivations the
// cookie and the calling thread's id.
enum class ActCtxCallKind { Create, Activate, Deactivate, Release };
struct ActCtxCall {
    ActCtxCallKind kind;
    HANDLE context;
    ULONG_PTR cookie;
    DWORD thread;
};
std::vector<ActCtxCall> ActCtxCalls();
void ClearActCtxCalls();
// The innermost active context of the calling thread; null when none is active.
HANDLE CurrentActCtx();

// Everything written with OutputDebugStringW/A, in order.
std::u16string DebugOutput();
void ClearDebugOutput();

// COM classes that CoCreateInstance can create. Present: made by `factory` (an object with one
// reference) or, without one, by a built-in object answering IUnknown and `interfaces`.
// RefusesInterface: created, but answers only IUnknown. Blocking: CoCreateInstance waits until
// ReleaseBlockedComCreations (then acts as Present) or ResetAll (then the class is not there).
enum class ComClassKind { Present, RefusesInterface, Blocking };
struct ComClass {
    ComClassKind kind = ComClassKind::Present;
    std::vector<IID> interfaces;
    std::function<IUnknown*()> factory;
};
void RegisterComClass(const CLSID& clsid, ComClass comClass);
void UnregisterComClass(const CLSID& clsid);
// Waits (real time, at most `timeoutMs`) until `count` creations are blocked; true when so.
bool WaitForBlockedComCreations(size_t count, int timeoutMs);
void ReleaseBlockedComCreations();

// CoCreateGuid hands out these GUIDs in order, then random ones; a failing result makes the
// next call fail with it (and hand out nothing).
void ScriptGuids(std::vector<GUID> guids);
void FailNextCoCreateGuid(HRESULT result);

// Windows Sockets: the starts not yet cleaned up, the loads of "wsock32", a machine without it
// or without one of its entries, and failures the host's UDP does not produce on its own
// (Windows reports an ICMP port-unreachable to the next receive on an unconnected socket, Linux
// does not; UDP never sends part of a datagram).
int WinsockStarts();
// The successful loads of "wsock32" so far.
int WinsockLoads();
// While false, LoadLibrary of "wsock32" fails with ERROR_MOD_NOT_FOUND.
void SetWinsockLoadable(bool loadable);
// GetProcAddress finds no entry of that name in "wsock32" from now on.
void HideWinsockEntry(const char* name);
// The next call of the "wsock32" entry of that name ("recvfrom", "select", "sendto" ...) fails
// with the Windows Sockets error, before it does anything.
void ScriptWinsockError(const char* entry, int error);
// The next sendto puts out only `bytes` of its datagram and answers that count.
void ScriptShortSend(int bytes);
// Built-in COM objects not yet released to zero references.
long LiveComObjects();

// The groups of process tokens opened from now on, SIDs written "S-1-5-32-544". False (and
// nothing changed) when a SID does not parse. Default: Users and Administrators, enabled.
struct TokenGroup {
    std::string sid;
    DWORD attributes;
};
bool SetTokenGroups(const std::vector<TokenGroup>& groups);

// Windows of the table. A window with a parent is a child; one without is top-level, with an
// optional owner. `extraBytes` (at most 256) are its GetWindowLongPtrW slots from index 0;
// DLGWINDOWEXTRA gives a dialog's DWLP_ slots.
struct WindowSetup {
    HWND parent = nullptr;
    HWND owner = nullptr;
    HINSTANCE instance = nullptr;
    int extraBytes = 0;
};
// Null when the parent or owner is not a window or the extra bytes are out of range.
HWND CreateTestWindow(const WindowSetup& setup);
// Destroys the window with its children and owned windows, as DestroyWindow does.
bool DestroyTestWindow(HWND window);

}  // namespace plat
