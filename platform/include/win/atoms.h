// The global atom table: names shared between processes by a 16-bit number.
#pragma once

#include "win/types.h"

extern "C" {
ATOM WINAPI GlobalAddAtomW(LPCWSTR name);
ATOM WINAPI GlobalFindAtomW(LPCWSTR name);
ATOM WINAPI GlobalDeleteAtom(ATOM atom);
UINT WINAPI GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size);
}
