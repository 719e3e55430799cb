// The receive window of a try, measured with the system tick count. The count wraps after 49.7
// days, so only differences are taken, as unsigned numbers: a window that spans the wrap ends
// on time.
#pragma once

#include <windows.h>

// The milliseconds left of a window of `length` opened at tick `start`, at tick `now`.
inline DWORD Pmc_WindowLeft(DWORD start, DWORD now, DWORD length) {
    const DWORD spent = now - start;
    return spent < length ? length - spent : 0;
}
