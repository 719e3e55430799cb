// A 24-bit bitmap file built in memory, for the tests that hand the driver an image watermark.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win/gdi_dc.h"

namespace fixture {

// Whether the info header states the pixel bytes' size or leaves it 0, as many writers do and
// as a reader must then work out itself.
enum class SizeField { kZero, kStated };

// A bottom-up BI_RGB bitmap of w x h pixels, rows padded to 4 bytes; `colour(x, y)` gives each
// pixel (y counts file rows, so 0 is the bottom row). A resolution of 0 leaves it unstated.
template <typename Colour>
std::string BitmapFile(LONG w, LONG h, LONG pixelsPerMetre, SizeField size, Colour colour) {
    const DWORD stride = static_cast<DWORD>((24 * w + 31) / 32 * 4);
    std::string file(14 + 40 + stride * h, '\0');
    const auto put = [&file](size_t at, DWORD value, int bytes) {
        for (int n = 0; n < bytes; ++n)
            file[at + n] = static_cast<char>(value >> (8 * n));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<DWORD>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<DWORD>(w), 4);
    put(22, static_cast<DWORD>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    if (size == SizeField::kStated) put(34, stride * h, 4);
    put(38, static_cast<DWORD>(pixelsPerMetre), 4);
    put(42, static_cast<DWORD>(pixelsPerMetre), 4);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const COLORREF c = colour(x, y);
            const size_t at = 54 + y * stride + x * 3;
            file[at] = static_cast<char>(GetBValue(c));
            file[at + 1] = static_cast<char>(GetGValue(c));
            file[at + 2] = static_cast<char>(GetRValue(c));
        }
    return file;
}

// `bytes` as the whole of the file `path`; callers wrap it in ASSERT_NO_FATAL_FAILURE.
inline void WriteWholeFile(const std::u16string& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << "cannot create the file";
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    ASSERT_TRUE(wrote);
    ASSERT_EQ(written, bytes.size());
}

}  // namespace fixture
