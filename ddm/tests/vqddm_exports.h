// The tests call vqddm's exports as an outside program does: from the built library, bound by
// name. DMA(DMA_GetValueData) answers the entry with its declared type.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "build_paths.h"
#include "machine_test.h"
#include "vqddm.h"

inline void* Library() {
    static void* handle = dlopen(VQDDM_FILE, RTLD_NOW | RTLD_LOCAL);
    return handle;
}
template <typename F>
F* Fn(const char* name) {
    return reinterpret_cast<F*>(dlsym(Library(), name));
}
#define DMA(name) Fn<decltype(name)>(#name)

// A caller's records for the DMA_ interface: a settings container, a printer-level record and
// a fax send list of four entries, bound into a DmaContext, in portrait orientation.
class DmaRecordsTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_NE(Library(), nullptr) << dlerror();
        ctx.container = container.data();
        ctx.printerRecord = printer.data();
        ctx.faxSendList = fax.data();
        const std::int16_t portrait = 1;
        std::memcpy(&container[76], &portrait, 2);  // dmOrientation
    }
    std::vector<std::uint8_t> container = std::vector<std::uint8_t>(5440);
    std::vector<std::uint8_t> printer = std::vector<std::uint8_t>(4744);
    std::vector<std::uint8_t> fax = std::vector<std::uint8_t>(1442 + 742 * 4);
    DmaContext ctx{};
};
