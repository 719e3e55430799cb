/*
 * Turns a watermark's bitmap file into a packed DIB held in memory. The loader reads the whole
 * file into a buffer, closes the handle and hands the bytes to the parser. The parser checks the
 * header and works out where the last row ends before it copies anything, so on failure the
 * caller's WatermarkDib is left as it was.
 */
#include "ui/library/watermark_bitmap.h"

#include <cstdint>
#include <cstring>

#include "plat/le_bytes.h"
#include "win/files.h"
#include "win/gdi_bitmaps.h"

namespace {

// A bitmap file: "BM", then its size, two reserved words and the offset of the bits.
constexpr size_t kFileHeadBytes = 14;
constexpr WORD kBitmapFileType = 0x4D42;

}  // namespace

bool Ui_ParseWatermarkBitmap(const BYTE* bytes, size_t size, WatermarkDib* dib) {
    if (!bytes || !dib || size <= kFileHeadBytes) return false;
    if (le::Load16(bytes) != kBitmapFileType) return false;
    const size_t dibSize = size - kFileHeadBytes;
    if (dibSize < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes + kFileHeadBytes, sizeof h);
    const WORD b = h.biBitCount;
    if (h.biSize < sizeof h || h.biSize > dibSize || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biWidth > 0x8000 || h.biHeight == 0 || h.biHeight < -0x8000 || h.biHeight > 0x8000 ||
        h.biPlanes != 1 || (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32))
        return false;
    // 8 bits with biClrUsed 0 take the full 256 entries of 4 bytes, 1024 in all; with biClrUsed 10
    // the table is 40 bytes.
    const uint64_t full = b <= 8 ? uint64_t{1} << b : 0;
    const uint64_t table =
        b <= 8 ? 4 * (h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full) : 0;
    const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // Rows are padded to 4 bytes: 101 pixels at 24 bits are 2424 bits, which gives 304 bytes. The
    // largest size allowed needs 2^32 bytes, hence the 64-bit sums.
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(h.biWidth)} * b + 31) / 32 * 4;
    const uint64_t bitsOffset = h.biSize + table;
    if (bitsOffset + stride * rows > dibSize) return false;
    dib->bytes.assign(bytes + kFileHeadBytes, bytes + size);
    dib->bitsOffset = static_cast<DWORD>(bitsOffset);
    return true;
}

bool Ui_LoadWatermarkBitmap(const WCHAR* fileName, WatermarkDib* dib) {
    HANDLE file =
        CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    std::vector<BYTE> bytes;
    bool read = size != INVALID_FILE_SIZE && size <= kMaxWatermarkFileBytes;
    if (read) {
        bytes.resize(size);
        DWORD got = 0;
        read = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
    }
    CloseHandle(file);
    return read && Ui_ParseWatermarkBitmap(bytes.data(), bytes.size(), dib);
}
