// Device contexts: a table of live HDCs, each with the fonts it sees. A printer's context
// needs the printer to be installed; nothing is drawn through a context in this layer.
#include <atomic>
#include <map>
#include <mutex>

#include "gdi_internal.h"
#include "plat/gdi_dc_link.h"
#include "plat/machine.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/kernel_base.h"
#include "win/winspool.h"

namespace plat::gdi {
namespace {

// HDC values live apart from kernel handles, as GDI objects do on Windows.
constexpr uintptr_t kFirstDc = 0x01000000;
constexpr uintptr_t kDcStep = 4;

std::mutex g_mutex;
std::map<uintptr_t, std::shared_ptr<const DeviceContext>> g_contexts;
uintptr_t g_next = kFirstDc;

void Reset() {
    std::lock_guard lock(g_mutex);
    g_contexts.clear();
    g_next = kFirstDc;
}

struct Registrar {
    Registrar() { RegisterReset(Reset); }
} g_registrar;

}  // namespace

namespace {
std::atomic<const DcExtension*> g_extension{nullptr};
}  // namespace

void SetDcExtension(const DcExtension* extension) {
    g_extension = extension;
}

const DcExtension* CurrentDcExtension() {
    return g_extension;
}

bool IsContext(HDC dc) {
    if (FindDeviceContext(dc)) return true;
    const DcExtension* extension = g_extension;
    return extension && extension->isContext(dc);
}

std::shared_ptr<const DeviceContext> FindDeviceContext(HDC dc) {
    std::lock_guard lock(g_mutex);
    auto it = g_contexts.find(reinterpret_cast<uintptr_t>(dc));
    return it == g_contexts.end() ? nullptr : it->second;
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR /*port*/, const DEVMODEW* initData) {
    const bool display = driver && plat::CompareNoCase(driver, u"DISPLAY") == 0;
    if (!display) {
        if (!device) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        std::u16string name(device);
        HANDLE printer = nullptr;
        if (!OpenPrinterW(name.data(), &printer, nullptr)) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return nullptr;
        }
        ClosePrinter(printer);
    }
    auto context = std::make_shared<DeviceContext>();
    context->printer = !display;
    context->fonts = MachineFonts();
    uintptr_t id = 0;
    {
        std::lock_guard lock(g_mutex);
        id = g_next;
        g_next += kDcStep;
        g_contexts.emplace(id, std::move(context));
    }
    // Where the window side is loaded, a printer's context prints through its driver; the
    // driver's events may call back into GDI, so no lock is held meanwhile.
    const HDC dc = reinterpret_cast<HDC>(id);
    const DcExtension* extension = CurrentDcExtension();
    if (!display && extension && extension->openPrinter &&
        !extension->openPrinter(dc, device, initData)) {
        std::lock_guard lock(g_mutex);
        g_contexts.erase(id);
        return nullptr;
    }
    return dc;
}

BOOL WINAPI DeleteDC(HDC dc) {
    // A context's handle is never given out again, so its palette selection would be held for
    // good.
    ForgetContextSelections(dc);
    if (const DcExtension* extension = CurrentDcExtension()) {
        const int answer = extension->deleteContext(dc);
        if (answer >= 0) return answer;
    }
    std::lock_guard lock(g_mutex);
    if (g_contexts.erase(reinterpret_cast<uintptr_t>(dc)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
