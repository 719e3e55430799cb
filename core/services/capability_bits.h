// The model's 64 capability bits as the driver holds them: two words, the first from attribute 26
// of its data file and the second from attribute 39. A bit is named 0xFFFF0000 + n (n from 0 to
// 63); any other name is a mask against the first word. The test needs nothing of the model, so
// the services that are handed the words ask it as the readers do.
#pragma once

#include <windows.h>

inline constexpr DWORD kCapabilityBitForm = 0xFFFF0000u;

// 1 when the named bit (or any bit of the mask) is set; 0 without words.
int Ddd_TestCapabilityBit(const DWORD words[2], DWORD bit);
