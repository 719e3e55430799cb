// A printer's device context as an application prints through it: the printer's interface
// library hears each step through DrvDocumentEvent, in GDI's order, and the DDI device plays
// the printer's renderer behind the context. CreateDC asks the interface library for the
// DEVMODE the PDEV is enabled with; StartDoc, StartPage, EndPage, EndDoc, AbortDoc, ResetDC and
// DeleteDC each send their events around the renderer's entries. No lock is held while an event
// runs: the library draws and escapes into the same context from inside its events.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi_dc_internal.h"
#include "gdi_dc_printer_internal.h"
#include "plat/gdi_ddi_device.h"
#include "plat/machine.h"
#include "plat/printer_dc.h"
#include "win/errors.h"
#include "win/gdi_print.h"
#include "win/kernel_base.h"
#include "win/library.h"
#include "win/printer_ui.h"
#include "win/winspool.h"

namespace plat::dc {

namespace {

std::mutex g_sinkMutex;
std::function<void(const std::string&)> g_sink;

void Step(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink) sink(line);
}

std::string Format(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    return line;
}

constexpr const char* kEventNames[] = {
    "",           "CREATEDCPRE", "CREATEDCPOST", "RESETDCPRE", "RESETDCPOST", "STARTDOCPRE",
    "STARTPAGE",  "ENDPAGE",     "ENDDOCPRE",    "ABORTDOC",   "DELETEDC",    "ESCAPE",
    "ENDDOCPOST", "STARTDOCPOST"};

// An event to the interface library; a library without the entry takes every event.
int Event(PrinterContext& p, HDC dc, int event, ULONG inputSize, void* input, ULONG outputSize,
          void* output) {
    if (!p.event) return DOCUMENTEVENT_SUCCESS;
    const int answer = p.event(p.printer, dc, event, inputSize, input, outputSize, output);
    Step(Format("DrvDocumentEvent(%s) answered %d", kEventNames[event], answer));
    return answer;
}

std::vector<BYTE> DevmodeBytes(const DEVMODEW* devmode) {
    if (!devmode) return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    return std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
}

// The interface library named by the printer's driver; none when it cannot be loaded or
// exports no DrvDocumentEvent (GDI then sends no events).
void LoadInterfaceLibrary(PrinterContext* p) {
    DWORD needed = 0;
    GetPrinterDriverW(p->printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> driver(needed);
    if (!needed || !GetPrinterDriverW(p->printer, nullptr, 2, driver.data(), needed, &needed))
        return;
    const WCHAR* config = reinterpret_cast<DRIVER_INFO_2W*>(driver.data())->pConfigFile;
    if (!config) return;
    p->library = LoadLibraryW(config);
    if (!p->library) return;
    p->event =
        reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(p->library, "DrvDocumentEvent"));
}

void Release(PrinterContext* p) {
    p->device.reset();
    if (p->library) FreeLibrary(p->library);
    p->library = nullptr;
    p->event = nullptr;
    if (p->printer) ClosePrinter(p->printer);
    p->printer = nullptr;
}

std::shared_ptr<PrinterContext> PrinterOf(HDC dc) {
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    return context ? context->printer : nullptr;
}

// GDI's abort: the library hears it first, then the renderer ends the document as aborted
// and the spooler drops the job.
void Abort(PrinterContext& p, HDC dc) {
    Event(p, dc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
    p.device->EndDoc(true);
    p.inPage = false;
}

}  // namespace

BOOL OpenPrinterContext(HDC dc, LPCWSTR device, const DEVMODEW* devmode) {
    auto p = std::make_shared<PrinterContext>();
    std::u16string name(device);
    if (!OpenPrinterW(name.data(), &p->printer, nullptr)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    LoadInterfaceLibrary(p.get());
    DOCEVENT_CREATEDCPRE pre{nullptr, name.data(), const_cast<DEVMODEW*>(devmode), FALSE};
    DEVMODEW* built = nullptr;
    if (Event(*p, dc, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof built, &built) < 0) {
        Release(p.get());
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }
    std::string why;
    p->device = ddi::Device::Open(
        {name, DevmodeBytes(built ? built : devmode), DDI_DRIVER_VERSION_NT5_01, Step, {}, {}},
        &why);
    // The library frees what it handed out, whether or not the driver took it.
    Event(*p, dc, DOCUMENTEVENT_CREATEDCPOST, sizeof built, &built, 0, nullptr);
    if (!p->device) {
        Step("the printer's context was not made: " + why);
        Event(*p, dc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
        Release(p.get());
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    AddPrinterContext(dc, std::move(p));
    return TRUE;
}

void ClosePrinterContext(HDC dc, const std::shared_ptr<PrinterContext>& p) {
    if (p->device->InDocument()) Abort(*p, dc);
    Event(*p, dc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    Release(p.get());
}

int PrinterDeviceCaps(const PrinterContext& p, int index) {
    const GDIINFO& info = p.device->Info();
    switch (index) {
        case HORZRES:
            return static_cast<int>(info.ulHorzRes);
        case VERTRES:
            return static_cast<int>(info.ulVertRes);
        case HORZSIZE:
            return static_cast<int>(info.ulHorzSize);
        case VERTSIZE:
            return static_cast<int>(info.ulVertSize);
        case LOGPIXELSX:
            return static_cast<int>(info.ulLogPixelsX);
        case LOGPIXELSY:
            return static_cast<int>(info.ulLogPixelsY);
        case BITSPIXEL:
            return static_cast<int>(info.cBitsPixel);
        case PLANES:
            return static_cast<int>(info.cPlanes);
        case NUMCOLORS:
            return -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        case PHYSICALWIDTH:
            return info.szlPhysSize.cx;
        case PHYSICALHEIGHT:
            return info.szlPhysSize.cy;
        case PHYSICALOFFSETX:
            return info.ptlPhysOffset.x;
        case PHYSICALOFFSETY:
            return info.ptlPhysOffset.y;
        default:
            return 0;
    }
}

std::shared_ptr<PrinterContext> FindPrinterContext(HDC dc) {
    return PrinterOf(dc);
}

void PlayOnPrinter(PrinterContext& p, const ddi::DrawCall& call) {
    p.device->Play(call, "");
}

}  // namespace plat::dc

namespace plat {

void SetPrinterSteps(std::function<void(const std::string& step)> sink) {
    std::lock_guard lock(dc::g_sinkMutex);
    dc::g_sink = std::move(sink);
}

BOOL DrawOnPrinter(HDC dc, const ddi::DrawCall& call, const std::string& where) {
    auto p = dc::PrinterOf(dc);
    if (!p || !p->inPage) return FALSE;
    p->device->Play(call, where);
    return TRUE;
}

}  // namespace plat

using namespace plat::dc;

extern "C" {

int WINAPI StartDocW(HDC dc, const DOCINFOW* info) {
    auto p = PrinterOf(dc);
    if (!p || !info) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return -1;
    }
    if (p->device->InDocument()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const DOCINFOW* docInfo = info;
    if (Event(*p, dc, DOCUMENTEVENT_STARTDOCPRE, sizeof docInfo, &docInfo, 0, nullptr) < 0) {
        SetLastError(ERROR_CANCELLED);
        return -1;
    }
    DWORD job = 0;
    const std::u16string name = info->lpszDocName ? info->lpszDocName : u"";
    p->page = 0;
    p->inPage = false;
    if (!p->device->StartDoc(name, &job)) {
        SetLastError(ERROR_CANCELLED);
        return -1;
    }
    LONG number = static_cast<LONG>(job);
    if (Event(*p, dc, DOCUMENTEVENT_STARTDOCPOST, sizeof number, &number, 0, nullptr) < 0) {
        Abort(*p, dc);
        SetLastError(ERROR_CANCELLED);
        return -1;
    }
    return static_cast<int>(job);
}

int WINAPI StartPage(HDC dc) {
    auto p = PrinterOf(dc);
    if (!p || !p->device->InDocument() || p->inPage) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return -1;
    }
    if (Event(*p, dc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr) < 0) return -1;
    if (!p->device->StartPage(p->page + 1)) return -1;
    ++p->page;
    p->inPage = true;
    return 1;
}

int WINAPI EndPage(HDC dc) {
    auto p = PrinterOf(dc);
    if (!p || !p->inPage) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return -1;
    }
    // The library decorates the page before the renderer sends it.
    if (Event(*p, dc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr) < 0) return -1;
    p->inPage = false;
    return p->device->EndPage(p->page) ? 1 : -1;
}

int WINAPI EndDoc(HDC dc) {
    auto p = PrinterOf(dc);
    if (!p || !p->device->InDocument()) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return -1;
    }
    if (p->inPage) {
        // An open page ends with the document, as GDI ends it.
        if (EndPage(dc) < 0) {
            Abort(*p, dc);
            return -1;
        }
    }
    // The library may add a page of its own (decorations due at the document's end).
    if (Event(*p, dc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr, 0, nullptr) < 0) {
        Abort(*p, dc);
        return -1;
    }
    const bool ended = p->device->EndDoc(false);
    Event(*p, dc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
    return ended ? 1 : -1;
}

int WINAPI AbortDoc(HDC dc) {
    auto p = PrinterOf(dc);
    if (!p || !p->device->InDocument()) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return -1;
    }
    Abort(*p, dc);
    return 1;
}

HDC WINAPI ResetDCW(HDC dc, const DEVMODEW* devmode) {
    auto p = PrinterOf(dc);
    if (!p || !devmode || p->inPage) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const DEVMODEW* application = devmode;
    DEVMODEW* built = nullptr;
    if (Event(*p, dc, DOCUMENTEVENT_RESETDCPRE, sizeof application, &application, sizeof built,
              &built) < 0)
        return nullptr;
    const bool reset = p->device->Reset(DevmodeBytes(built ? built : devmode));
    // The library frees what it built and, when a document is under way, pushes the job's
    // data to the new PDEV.
    const int post = Event(*p, dc, DOCUMENTEVENT_RESETDCPOST, sizeof built, &built, 0, nullptr);
    return reset && post >= 0 ? dc : nullptr;
}

int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize,
                     LPSTR output) {
    auto p = PrinterOf(dc);
    if (!p || inputSize < 0 || outputSize < 0) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return -1;
    }
    const auto answer = static_cast<LONG>(
        p->device->Escape(static_cast<ULONG>(escape), static_cast<size_t>(inputSize), input,
                          static_cast<size_t>(outputSize), output));
    Step(Format("ExtEscape(0x%X, %d in, %d out) answered %d", static_cast<unsigned>(escape),
                inputSize, outputSize, static_cast<int>(answer)));
    return static_cast<int>(answer);
}

}  // extern "C"
