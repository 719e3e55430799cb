// Platform and core services of the model reader. Calls that other parts of the driver core
// provide are reached through here only, so that the reader itself stays free of them.
#include "model_platform.h"

#include <plat/machine.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace mdlp {

namespace {
// The lock is recursive, so a thread already inside the model lock can enter again; each
// EnterModelLock needs its own LeaveModelLock on the same thread before others get in.
std::recursive_mutex g_modelLock;
}

void* Alloc(std::size_t bytes) {
    // A request for 0 bytes becomes 1, so a null result means only that memory ran out. The block
    // comes back zero-filled.
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}
void Free(void* block) {
    std::free(block);
}
void EnterModelLock() {
    g_modelLock.lock();
}
void LeaveModelLock() {
    g_modelLock.unlock();
}

bool AnsiToWide(const char* bytes, std::size_t n, std::u16string* text) {
    std::size_t len = 0;
    while (len < n && bytes[len] != 0) ++len;
    text->clear();
    if (len == 0) return true;
    // The length is passed explicitly, so the count covers no terminator and is exactly the size
    // the string needs.
    const int need = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(len), nullptr, 0);
    if (need <= 0) return false;
    text->resize(static_cast<std::size_t>(need));
    return MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(len), text->data(), need) ==
           need;
}

int LoadFileCopy(const std::u16string& path, std::vector<BYTE>* copy) {
    std::string host;
    DWORD error = 0;
    if (!plat::MapPath(path, &host, &error)) return 1;
    std::ifstream f(host, std::ios::binary);
    if (!f) return 1;
    f.seekg(0, std::ios::end);
    const auto size = f.tellg();
    // tellg gives -1 when the seek failed, and sizes that do not fit in 32 bits are refused before
    // any memory is taken.
    if (size < 0 || static_cast<unsigned long long>(size) > 0xFFFFFFFFull) return 1;
    f.seekg(0);
    copy->assign(static_cast<std::size_t>(size), 0);
    f.read(reinterpret_cast<char*>(copy->data()), size);
    // A short read sets the stream's fail state, so 0 is returned only when every byte arrived.
    return f ? 0 : 1;
}

bool GetDataFilePath(HANDLE, std::u16string*) {
    return false;
}
bool GetDriverFolder(std::u16string*) {
    return false;
}
HMODULE LoadDataLibrary(const std::u16string&) {
    return nullptr;
}
void FreeDataLibrary(HMODULE) {}
void LoadResourceText(HMODULE, UINT, std::u16string* text) {
    text->clear();
}
int CountryPaperGroup() {
    return 0;
}
int CountryPaperSeries(int) {
    return 254;
}
int CountryPaperSwitch() {
    return 254;
}
bool FormsFolder(std::u16string*) {
    return false;
}
bool ResourceLanguageNumber(int*) {
    return false;
}

}  // namespace mdlp
