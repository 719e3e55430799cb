// Owners of what the Windows calls hand out, one for each way of giving it back: a scope that
// holds a global block, a registry key, a printer, a kernel handle, a security identifier or a
// device context gives it back on every path out. Null means nothing is held, except for a file
// (CreateFileW), whose none is INVALID_HANDLE_VALUE: FileHandle owns one of those.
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

class FileHandle {
  public:
    FileHandle() = default;
    explicit FileHandle(HANDLE file) : file_(file) {}
    ~FileHandle() { reset(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return file_; }
    bool valid() const { return file_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE file = INVALID_HANDLE_VALUE) {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        file_ = file;
    }

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};
