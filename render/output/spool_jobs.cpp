// Spool writes in bounded pieces and the further RAW jobs on the renderer's own printer.
#include "render/output/spool_jobs.h"

#include <memory>

#include "plat/owners.h"

namespace {

// The printer's name by level 1 of GetPrinterW; empty when the second call fails.
bool PrinterName(HANDLE printer, WCHAR name[MAX_PATH]) {
    name[0] = 0;
    DWORD needed = 0;
    GetPrinterW(printer, 1, nullptr, 0, &needed);
    if (needed == 0) return true;
    GlobalPtr<BYTE> info(static_cast<BYTE*>(GlobalAlloc(GPTR, needed)));
    if (!info) return false;
    if (GetPrinterW(printer, 1, info.get(), needed, &needed)) {
        const auto* level1 = reinterpret_cast<const PRINTER_INFO_1W*>(info.get());
        if (level1->pName) lstrcpynW(name, level1->pName, MAX_PATH);
    }
    return true;
}

}  // namespace

HANDLE Rdr_SpoolOpenRaw(HANDLE printer, const WCHAR* documentName) {
    if (!printer) return nullptr;
    WCHAR name[MAX_PATH];
    if (!PrinterName(printer, name)) return nullptr;
    WCHAR document[kRawDocNameChars + 1] = {};
    if (documentName) lstrcpynW(document, documentName, kRawDocNameChars + 1);
    HANDLE raw = nullptr;
    if (!OpenPrinterW(name, &raw, nullptr)) return nullptr;
    WCHAR dataType[] = u"RAW";
    DOC_INFO_1W info{document, nullptr, dataType};
    // A job that did not start is no destination: the handle goes and the caller hears of it.
    if (!StartDocPrinterW(raw, 1, reinterpret_cast<BYTE*>(&info))) {
        ClosePrinter(raw);
        return nullptr;
    }
    if (!StartPagePrinter(raw)) {
        AbortPrinter(raw);
        ClosePrinter(raw);
        return nullptr;
    }
    return raw;
}

BOOL Rdr_SpoolWrite(HANDLE printer, const void* bytes, DWORD count, DWORD* written) {
    if (written) *written = 0;
    if (count == 0) return TRUE;
    if (!printer || !bytes) return FALSE;
    const BYTE* next = static_cast<const BYTE*>(bytes);
    DWORD total = 0;
    while (count - total > kSpoolPieceSize) {
        DWORD done = 0;
        if (!WritePrinter(printer, const_cast<BYTE*>(next), kSpoolPieceSize, &done) ||
            done != kSpoolPieceSize) {
            return FALSE;
        }
        next += kSpoolPieceSize;
        total += kSpoolPieceSize;
    }
    DWORD rest = count - total;
    DWORD done = 0;
    // A short count is no success either: nothing later may assume those bytes were sent.
    if (!WritePrinter(printer, const_cast<BYTE*>(next), rest, &done) || done != rest) {
        return FALSE;
    }
    if (written) *written = count;
    return TRUE;
}

BOOL Rdr_SpoolCloseRaw(HANDLE printer) {
    BOOL pageEnded = EndPagePrinter(printer);
    BOOL docEnded = EndDocPrinter(printer);
    BOOL closed = ClosePrinter(printer);
    return pageEnded && docEnded && closed ? TRUE : FALSE;
}
