// The small code library the loader tests install and load: it logs its DllMain
// notifications, exports one entry and a dialog procedure (which vqdialog's tests run a
// template with), holds the process's exit in its own code on request, and carries a string
// table of its own.
#include <windows.h>

#include "library_testlog.h"

namespace {

// A static whose destructor, run by the process's exit, lets another thread go on and waits for
// that thread to end: the exit stays in this library's code meanwhile.
struct ExitHold {
    HANDLE go = nullptr;
    HANDLE thread = nullptr;
    ~ExitHold() {
        if (!go) return;
        SetEvent(go);
        WaitForSingleObject(thread, INFINITE);
    }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason,
                                                           LPVOID) {
    TestLog_Record(reason, instance);
    return reason == DLL_PROCESS_ATTACH && TestLog_RefuseAttach() ? FALSE : TRUE;
}

__attribute__((visibility("default"))) int TestDll_Answer(void) {
    return 42;
}

// Fills the fixture page's name field when the dialog starts, and again when More... is
// pressed.
__attribute__((visibility("default"))) INT_PTR CALLBACK TestDll_DialogProc(HWND dialog,
                                                                           UINT message,
                                                                           WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetDlgItemTextW(dialog, 1001, u"from the library");
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == 1007 && HIWORD(wParam) == BN_CLICKED) {
        SetDlgItemTextW(dialog, 1001, u"more pressed");
        return TRUE;
    }
    return FALSE;
}

__attribute__((visibility("default"))) void TestDll_HoldExit(HANDLE go, HANDLE thread) {
    static ExitHold hold;
    hold.go = go;
    hold.thread = thread;
}
}
