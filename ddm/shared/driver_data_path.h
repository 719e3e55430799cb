// Where files named by settings may lie: the user's own driver data folder. The names come from
// DEVMODEs and other outside records, so a document-property or one-time file is used only when
// its name is a plain file inside that folder, by whichever library reads or writes it.
#pragma once

#include <string>

// C:\Users\<user>\AppData\Local\VQ\Driver of the simulated user.
std::u16string Dpf_DriverDataFolder();

// The full Windows path of a file name taken from a setting, or false when it is not a plain
// file inside the user's driver data folder (no share, device, stream, ".." or link).
bool Dpf_AllowedPath(const std::u16string& name, std::u16string* full);
