// The bitmap reader's warning boxes and its drawing on a device context. A box is shown once
// for the file named last; at print time there is no owner, so no box: the failure is traced
// and the page goes on without the image.
#include <cstring>

#include "ui/base/bitmap_file.h"
#include "ui/base/ui_utilities.h"
#include "win/gdi_dc.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

constexpr int kCaptionWatermark = 9365;
constexpr size_t kWarnedNameChars = 260;

// The file name of the last box shown; one per loaded library, as the boxes are.
WCHAR g_lastWarned[kWarnedNameChars + 1] = {};

bool SameAsWarned(const WCHAR* name) {
    size_t i = 0;
    for (; i < kWarnedNameChars && name[i]; ++i)
        if (name[i] != g_lastWarned[i]) return false;
    return g_lastWarned[i] == name[i] || i == kWarnedNameChars;
}

void Remember(const WCHAR* name) {
    size_t i = 0;
    for (; i < kWarnedNameChars && name[i]; ++i)
        g_lastWarned[i] = name[i];
    g_lastWarned[i] = 0;
}

void Warn(HWND owner, const WCHAR* name, UINT textId) {
    if (!owner) {
        OutputDebugStringW(textId == kDibNoteNotBitmapFile
                               ? u"watermark bitmap: not a bitmap file, printed without it\n"
                               : u"watermark bitmap: unreadable headers, printed without it\n");
        return;
    }
    if (SameAsWarned(name)) return;
    Remember(name);
    Utl_MessageBoxFromResources(owner, kCaptionWatermark, nullptr, MB_OK | MB_ICONWARNING,
                                static_cast<int>(textId), nullptr);
}

}  // namespace

void Wmk_ForgetWarnedFile() {
    g_lastWarned[0] = 0;
}

HGLOBAL Wmk_LoadBitmapFile(const WCHAR* fileName, HWND owner, BOOL grey) {
    const WCHAR* name = fileName ? fileName : u"";
    UINT note = kDibNoteNone;
    HGLOBAL block = Wmk_ReadDibFromFile(name, grey, &note);
    // A file without "BM" warns and may still load; the header box is not shown after it.
    if (note != kDibNoteNone) Warn(owner, name, note);
    return block;
}

int Wmk_DrawDib(HDC dc, int x, int y, int width, int height, HGLOBAL block, int xSource,
                int ySource, int sourceWidth, int sourceHeight, DWORD rop) {
    if (!block) return PatBlt(dc, x, y, width, height, rop);
    const auto* bytes = static_cast<const BYTE*>(block);
    if (!bytes) return 0;
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bytes, sizeof header);
    const BYTE* bits = bytes + header.biSize + Wmk_GetDibColourTableSize(&header);
    StretchDIBits(dc, x, y, width, height, xSource, ySource, sourceWidth, sourceHeight, bits,
                  reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS, rop);
    return 1;
}
