// Tests' and tools' side of the window side's device contexts: a screen over a pixel buffer,
// the pixels of any context read back, the display's density, the font files text is drawn
// with, and PNG pictures of a context.
#pragma once

#include <string>
#include <vector>

#include "win/gdi_dc.h"

namespace plat {

// A screen context over a buffer of 32-bit pixels, all black at first; DeleteDC frees it.
HDC CreateScreenDC(int width, int height);

// A context's pixels (a screen's, or the bitmap selected in a memory context) as COLORREFs,
// rows top-down.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool ReadPicture(HDC dc, Picture* picture);

// LOGPIXELSX and LOGPIXELSY of the screen: 96 until set.
void SetScreenDpi(int dpi);
int ScreenDpi();

// The font files faces are drawn with. By default a font is matched through fontconfig; a
// table set here is used instead, so that tests draw the same glyphs on every machine: a font
// takes the entry of its face name (compared without regard to case) nearest its weight and
// slant, else the table's first entry.
struct FontFile {
    std::u16string family;
    std::string path;
    LONG weight = FW_NORMAL;
    bool italic = false;
};
void SetFontFiles(const std::vector<FontFile>& files);

// 8-bit RGB PNG files of a picture, and a PNG read back; false when the file cannot be written
// or read.
bool WritePng(const Picture& picture, const std::string& path);
bool ReadPng(const std::string& path, Picture* picture);

}  // namespace plat
