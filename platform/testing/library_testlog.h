// A log shared by the loader tests and the test library they load: the library's DllMain
// records each notification here, and the tests can make the next attach refuse.
#pragma once

#include "win/types.h"

extern "C" {
void TestLog_Record(DWORD reason, HINSTANCE instance);
int TestLog_Count(void);
DWORD TestLog_Reason(int index);
HINSTANCE TestLog_Instance(int index);
void TestLog_Clear(void);
void TestLog_SetRefuseAttach(int refuse);
int TestLog_RefuseAttach(void);
}
