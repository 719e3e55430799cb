// A stand-in for the outside image-enhancement engine, installed into the driver folder by the
// colour tests. It levels a group of images together: the first pass finds the group's
// brightest value per channel, the conversion stretches every image of the group so that this
// value becomes 255, so one group converts differently from the same images in two groups.
// Its data file chooses a failure to show ("decline", "fail-begin", "fail-param", "fail-end",
// "fail-convert"); every call is written to a log the tests read.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>

#define QCE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Engine {
    std::string behaviour;
    BYTE brightest[3];
};

std::mutex g_mutex;
std::string g_log;

void Log(const std::string& line) {
    std::lock_guard lock(g_mutex);
    g_log += line + ";";
}

Engine* From(ULONGLONG handle) {
    return reinterpret_cast<Engine*>(static_cast<uintptr_t>(handle));
}

int Fails(ULONGLONG handle, const char* step) {
    return From(handle)->behaviour == std::string("fail-") + step ? 9 : 0;
}

}  // namespace

QCE_EXPORT const char* QceStandIn_Log() {
    std::lock_guard lock(g_mutex);
    static std::string copy;
    copy = g_log;
    return copy.c_str();
}

QCE_EXPORT void QceStandIn_ClearLog() {
    std::lock_guard lock(g_mutex);
    g_log.clear();
}

// No handle without a readable data file.
QCE_EXPORT ULONGLONG WINAPI QCE_LoadQCE32(LPCWSTR dataFile) {
    HANDLE file =
        CreateFileW(dataFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Log("load failed");
        return 0;
    }
    char text[64] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    auto* engine = new Engine{std::string(text, read), {0, 0, 0}};
    Log("load " + engine->behaviour);
    return reinterpret_cast<uintptr_t>(engine);
}

QCE_EXPORT int WINAPI QCE_FreeQCE32(ULONGLONG handle) {
    Log("free");
    delete From(handle);
    return 0;
}

QCE_EXPORT int WINAPI QCE_CreateParam_Begin32(ULONGLONG handle, int mode) {
    Log("begin " + std::to_string(mode));
    std::fill(std::begin(From(handle)->brightest), std::end(From(handle)->brightest), 0);
    return Fails(handle, "begin");
}

QCE_EXPORT int WINAPI QCE_CreateParam32(ULONGLONG handle, const BYTE* pixels, int width,
                                        int height) {
    Log("param " + std::to_string(width) + "x" + std::to_string(height));
    BYTE* brightest = From(handle)->brightest;
    for (int i = 0; i < width * height * 3; ++i)
        brightest[i % 3] = std::max(brightest[i % 3], pixels[i]);
    return Fails(handle, "param");
}

QCE_EXPORT int WINAPI QCE_CreateParam_End32(ULONGLONG handle) {
    Log("end");
    if (From(handle)->behaviour == "decline") return 1;
    return Fails(handle, "end");
}

QCE_EXPORT int WINAPI QCE_DeleteParam32(ULONGLONG handle) {
    Log("delete");
    (void)handle;
    return 0;
}

#ifndef QCE_STAND_IN_WITHOUT_CONVERT
QCE_EXPORT int WINAPI QCE_ColorConvert32(ULONGLONG handle, const BYTE* source, BYTE* target,
                                         int width, int height) {
    Log("convert " + std::to_string(width) + "x" + std::to_string(height));
    const BYTE* brightest = From(handle)->brightest;
    for (int i = 0; i < width * height * 3; ++i) {
        const int top = std::max<int>(brightest[i % 3], 1);
        target[i] = static_cast<BYTE>(std::min(255, source[i] * 255 / top));
    }
    return Fails(handle, "convert");
}
#endif
