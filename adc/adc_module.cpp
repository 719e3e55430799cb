// The module's attach and detach steps and its private heap. A failed step fails the load, so
// nothing below runs without a heap or without the folder that the library paths depend on.
#include "adc_module.h"

#include <cstring>

#include "win/codepage.h"
#include "win/kernel.h"
#include "win/library.h"

namespace adc {
namespace {

constexpr DWORD kHeapInitialSize = 64 * 1024;

HMODULE g_module = nullptr;
HANDLE g_heap = nullptr;
HANDLE g_context = INVALID_HANDLE_VALUE;
char g_path[MAX_PATH] = {};
char g_folder[MAX_PATH] = {};

}  // namespace

HMODULE ModuleHandle() {
    return g_module;
}
const char* ModulePath() {
    return g_path;
}
const char* ModuleFolder() {
    return g_folder;
}

bool ModuleAttach(HMODULE module) {
    DisableThreadLibraryCalls(module);
    g_module = module;
    WCHAR wide[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, wide, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const int written =
        WideCharToMultiByte(CP_ACP, 0, wide, -1, g_path, MAX_PATH, nullptr, nullptr);
    if (written <= 0) return false;
    std::memcpy(g_folder, g_path, sizeof(g_folder));
    char* slash = std::strrchr(g_folder, '\\');
    if (!slash) return false;
    slash[1] = '\0';
    g_heap = HeapCreate(0, kHeapInitialSize, 0);
    if (!g_heap) return false;
    // The context of the module's own manifest; without one, loads use the caller's.
    ACTCTXW context = {};
    context.cbSize = sizeof(context);
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
    context.lpSource = wide;
    context.lpResourceName = MAKEINTRESOURCEW(ISOLATIONAWARE_MANIFEST_RESOURCE_ID);
    context.hModule = module;
    g_context = CreateActCtxW(&context);
    return true;
}

void ModuleDetach() {
    if (g_context != INVALID_HANDLE_VALUE) ReleaseActCtx(g_context);
    g_context = INVALID_HANDLE_VALUE;
    if (g_heap) HeapDestroy(g_heap);
    g_heap = nullptr;
}

ActivationScope::ActivationScope() {
    if (g_context != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(g_context, &cookie_) != FALSE;
}

ActivationScope::~ActivationScope() {
    if (active_) DeactivateActCtx(0, cookie_);
}

void* HeapObject::operator new(std::size_t size) noexcept {
    return g_heap ? HeapAlloc(g_heap, 0, size) : nullptr;
}

void HeapObject::operator delete(void* block) noexcept {
    if (block && g_heap) HeapFree(g_heap, 0, block);
}

}  // namespace adc
