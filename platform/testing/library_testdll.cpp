// The small code library the loader tests install and load: it logs its DllMain
// notifications, exports one entry, and carries a string table of its own.
#include <windows.h>

#include "library_testlog.h"

extern "C" {

__attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason,
                                                           LPVOID) {
    TestLog_Record(reason, instance);
    return reason == DLL_PROCESS_ATTACH && TestLog_RefuseAttach() ? FALSE : TRUE;
}

__attribute__((visibility("default"))) int TestDll_Answer(void) {
    return 42;
}
}
