// What a test can see and steer of Windows Sockets: the starts not yet cleaned up, the loads of
// "wsock32", a machine without it or without one of its entries, and failures the host's UDP
// does not produce on its own (Windows reports an ICMP port-unreachable to the next receive on
// an unconnected socket, Linux does not; UDP never sends part of a datagram). Everything is
// undone by the reset between tests.
#pragma once

namespace plat {

int WinsockStarts();

// The next call of the "wsock32" entry of that name ("recvfrom", "select", "sendto" ...) fails
// with the Windows Sockets error, before it does anything.
void ScriptWinsockError(const char* entry, int error);
// The next sendto puts out only `bytes` of its datagram and answers that count.
void ScriptShortSend(int bytes);

// While false, LoadLibrary of "wsock32" fails with ERROR_MOD_NOT_FOUND.
void SetWinsockLoadable(bool loadable);
// The successful loads of "wsock32" so far.
int WinsockLoads();
// GetProcAddress finds no entry of that name in "wsock32" from now on.
void HideWinsockEntry(const char* name);

}  // namespace plat
