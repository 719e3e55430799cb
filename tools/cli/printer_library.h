// The printer's interface library, for the tools that link the driver's code themselves: the
// spooler names the library, and that code, which inside the library reads the files beside it
// (the per-model configuration, the resource module), must read the same files in the tool.
#pragma once

#include <string>

#include <windows.h>

namespace tool {

// The path of the printer's interface library as its driver names it; empty where the driver
// cannot be read or names none.
std::u16string InterfaceLibraryPath(HANDLE printer);

// Has the driver code linked into this process take the printer's interface library for its own
// module, as vqprnui's code is inside it: the driver folder it reads is then the library's.
// Called before that code first asks for the folder. False, with nothing changed, where the
// library cannot be found or loaded.
bool ReadAsInterfaceLibrary(HANDLE printer);

}  // namespace tool
