// Owners of what the Windows calls hand out, one for each way of giving it back: a scope that
// holds a global block, a registry key, a printer, a kernel handle, a security identifier or a
// device context gives it back on every path out. Null means nothing is held; a file handle,
// whose none is INVALID_HANDLE_VALUE, is not a HandlePtr.
#pragma once

#include <memory>
#include <type_traits>

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/winspool.h"

struct GlobalFreer {
    void operator()(void* block) const { GlobalFree(block); }
};
template <class T = void>
using GlobalPtr = std::unique_ptr<T, GlobalFreer>;

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using KeyPtr = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

struct PrinterCloser {
    void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using PrinterPtr = std::unique_ptr<void, PrinterCloser>;

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using HandlePtr = std::unique_ptr<void, HandleCloser>;

struct SidFreer {
    void operator()(PSID sid) const { FreeSid(sid); }
};
using SidPtr = std::unique_ptr<void, SidFreer>;

struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using DcPtr = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
