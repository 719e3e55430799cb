// Stands in for the browser's library in tests: reports a protected-mode process.
#include <windows.h>

extern "C" HRESULT WINAPI IEIsProtectedModeProcess(BOOL* result) {
    *result = TRUE;
    return S_OK;
}
