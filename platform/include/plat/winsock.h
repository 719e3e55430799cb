// What a test can see and steer of Windows Sockets: the starts not yet cleaned up, the loads of
// "wsock32", and a machine without it or without one of its entries. Everything is undone by
// the reset between tests.
#pragma once

namespace plat {

int WinsockStarts();

// While false, LoadLibrary of "wsock32" fails with ERROR_MOD_NOT_FOUND.
void SetWinsockLoadable(bool loadable);
// The successful loads of "wsock32" so far.
int WinsockLoads();
// GetProcAddress finds no entry of that name in "wsock32" from now on.
void HideWinsockEntry(const char* name);

}  // namespace plat
