// Test control of the facts the layer reports about the machine and its user
// (plat/machine_facts.h): each can be changed, or made to fail, by tests; ResetAll restores the
// defaults.
#pragma once

#include <string>
#include <string_view>

#include "plat/machine_facts.h"
#include "win/types.h"

namespace plat {

void SetOsVersion(const OsVersionFacts& facts);
// A nonzero error makes GetVersionExW and VerifyVersionInfoW fail with it.
void SetOsVersionError(DWORD error);

LocaleFacts UnitedStatesLocale();
LocaleFacts JapanLocale();
void SetLocale(const LocaleFacts& facts);
// A nonzero error makes GetLocaleInfoW fail with it (a locale that cannot be read).
void SetLocaleInfoError(DWORD error);

// The system ANSI code page. Only code pages the conversions know are accepted; the OEM code
// page follows as Windows pairs them (1252 with 437, 932 with 932). False for a code page that
// cannot be the ANSI one.
bool SetActiveCodePage(UINT codePage);

// GetUserNameW answers plat::CurrentUser(); a nonzero error makes it fail with that error.
void SetUserNameError(DWORD error);
// A nonzero error makes GetWindowsDirectoryW fail with it (a Windows folder that cannot be read).
void SetWindowsFolderError(DWORD error);

// GetComputerNameW/A answer this name; a nonzero error makes them fail.
void SetComputerName(std::u16string_view name);
void SetComputerNameError(DWORD error);

// GetKeyboardType: type 4 (enhanced 101/102 keys) and subtype 0 by default; a PC-98 keyboard
// has subtype bits 0xD00.
void SetKeyboardType(int type, int subtype);

// WNetGetConnectionW: the share a local device (such as "LPT1") is redirected to; an empty
// remote name removes the redirection. None by default.
void SetDeviceConnection(std::u16string_view device, std::u16string_view remote);

}  // namespace plat
