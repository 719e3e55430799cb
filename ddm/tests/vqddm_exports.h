// The tests call vqddm's exports as an outside program does: from the built library, bound by
// name. DMA(DMA_GetValueData) answers the entry with its declared type.
#pragma once

#include <dlfcn.h>

inline void* Library() {
    static void* handle = dlopen(VQDDM_FILE, RTLD_NOW | RTLD_LOCAL);
    return handle;
}
template <typename F>
F* Fn(const char* name) {
    return reinterpret_cast<F*>(dlsym(Library(), name));
}
#define DMA(name) Fn<decltype(name)>(#name)
