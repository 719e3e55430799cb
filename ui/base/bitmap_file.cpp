/*
 * Turns the bytes of a bitmap into one global block that holds a 40-byte header, a colour table
 * and the pixel rows. The parsing sees its input through DibSource, so a file and a memory buffer
 * take the same path. Header fields are checked and the sizes worked out before the block is
 * allocated, first for header and table, then grown for the rows. The order matters: the table is
 * read just before the place of the rows is settled, because without an offset they start where
 * the table read stopped. A refusal frees what was allocated and leaves its reason in the note.
 */
#include "ui/base/bitmap_file.h"

#include <algorithm>
#include <cstring>

#include "plat/le_bytes.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

// A bitmap file: "BM", then its size, two reserved words and the offset of the bits.
constexpr DWORD kFileHeadBytes = 14;
// The letters "BM" as a little-endian word: 0x42 comes first in the file, 0x4D second.
constexpr WORD kBitmapFileType = 0x4D42;
constexpr DWORD kCoreHeaderBytes = 12;
constexpr DWORD kInfoHeaderBytes = 40;
constexpr DWORD kMaxColours = 256;
static_assert(sizeof(BITMAPINFOHEADER) == kInfoHeaderBytes);
static_assert(sizeof(RGBQUAD) == 4);

bool KnownBitCount(WORD bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Entries of a complete colour table: 4 bits give 16 and 8 bits give 256, while deeper pixels hold
// their colour themselves and give 0.
DWORD FullTable(WORD bits) {
    return bits <= 8 ? DWORD{1} << bits : 0;
}

// Stops at the first short piece, which is taken as the end of the data or a failed read, and
// returns what came until then. The callers keep `count` under the pixel cap, so the sum fits a
// DWORD.
DWORD ReadPieces(DibSource* source, BYTE* buffer, uint64_t count) {
    uint64_t done = 0;
    while (done < count) {
        const DWORD piece =
            static_cast<DWORD>(std::min<uint64_t>(count - done, kDibReadPieceBytes));
        const DWORD got = source->Read(buffer + done, piece);
        done += got;
        if (got < piece) break;
    }
    return static_cast<DWORD>(done);
}

class ByteSource final : public DibSource {
  public:
    // A null pointer counts as an empty source, so Read never copies from it.
    ByteSource(const BYTE* bytes, size_t size) : bytes_(bytes), size_(bytes ? size : 0) {}
    DWORD Read(BYTE* buffer, DWORD count) override {
        const size_t left = position_ < size_ ? size_ - position_ : 0;
        const DWORD n = static_cast<DWORD>(std::min<size_t>(left, count));
        if (n) std::memcpy(buffer, bytes_ + position_, n);
        position_ += n;
        return n;
    }
    bool SeekTo(uint64_t position) override {
        // The position just behind the last byte is allowed; a read there returns 0.
        if (position > size_) return false;
        position_ = static_cast<size_t>(position);
        return true;
    }
    uint64_t Position() override { return position_; }
    uint64_t Size() override { return size_; }

  private:
    const BYTE* bytes_;
    size_t size_;
    size_t position_ = 0;
};

class FileSource final : public DibSource {
  public:
    explicit FileSource(HANDLE file) : file_(file) {}
    DWORD Read(BYTE* buffer, DWORD count) override {
        DWORD got = 0;
        // A failed read counts as zero bytes, so callers need only their short-read check.
        return ReadFile(file_, buffer, count, &got, nullptr) ? got : 0;
    }
    bool SeekTo(uint64_t position) override {
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(position);
        // Windows lets a file pointer go past the end, so success here does not prove that bytes
        // exist there; Wmk_ReadDib compares the position of the rows with the file size itself.
        return SetFilePointerEx(file_, to, nullptr, FILE_BEGIN) != FALSE;
    }
    uint64_t Position() override {
        LARGE_INTEGER none{}, at{};
        return SetFilePointerEx(file_, none, &at, FILE_CURRENT) ? static_cast<uint64_t>(at.QuadPart)
                                                                : 0;
    }
    uint64_t Size() override {
        LARGE_INTEGER size{};
        // A size that cannot be had becomes 0, and the bounds checks in Wmk_ReadDib then refuse
        // the file.
        return GetFileSizeEx(file_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    }

  private:
    HANDLE file_;
};

// Keeps the first note: when "BM" was missing and the header fails too, the user is told of the
// missing "BM". Returns null so that a caller can refuse in one statement.
HGLOBAL Refuse(UINT* note, UINT why) {
    if (note && *note == kDibNoteNone) *note = why;
    return nullptr;
}

}  // namespace

BYTE Wmk_GreyOf(BYTE red, BYTE green, BYTE blue) {
    // The weights add up to 256, so a grey keeps its value and white stays 255, while pure red
    // gives 255 * 85 >> 8 = 84.
    return static_cast<BYTE>(((red + blue) * 85 + green * 86) >> 8);
}

WORD Wmk_GetDibColourCount(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    if (header->biSize == kCoreHeaderBytes) {
        WORD bits = 0;
        // In the 12-byte header the bit count sits at byte 10, behind the size and three 16-bit
        // fields. It is copied out because the struct's own fields do not match that layout.
        std::memcpy(&bits, reinterpret_cast<const BYTE*>(header) + 10, sizeof bits);
        return static_cast<WORD>(FullTable(bits));
    }
    if (header->biClrUsed) return static_cast<WORD>(header->biClrUsed);
    return static_cast<WORD>(FullTable(header->biBitCount));
}

WORD Wmk_GetDibColourTableSize(const BITMAPINFOHEADER* header) {
    const WORD count = Wmk_GetDibColourCount(header);
    return static_cast<WORD>(count * (header && header->biSize == kCoreHeaderBytes ? 3 : 4));
}

int Wmk_GetDibHeader(HGLOBAL block, BITMAPINFOHEADER* header) {
    if (!block || !header) return 0;
    const void* bytes = block;
    if (!bytes) return 0;
    std::memcpy(header, bytes, sizeof *header);
    // Only the caller's copy is completed; the block keeps its 0.
    if (header->biSize == kInfoHeaderBytes && header->biSizeImage == 0) {
        const uint32_t rows = static_cast<uint32_t>(header->biHeight);
        header->biSizeImage =
            (header->biBitCount * static_cast<uint32_t>(header->biWidth) + 31) / 32 * rows * 4;
    }
    return 1;
}

HGLOBAL Wmk_ReadDib(DibSource* source, BOOL grey, UINT* note) {
    if (note) *note = kDibNoteNone;
    if (!source) return Refuse(note, kDibNoteNotBitmapFile);
    // The file header's offset counts from here, not from the start of the source, so a bitmap may
    // begin further in.
    const uint64_t start = source->Position();
    const uint64_t fileSize = source->Size();
    BYTE head[kFileHeadBytes] = {};
    if (source->Read(head, kFileHeadBytes) < kFileHeadBytes)
        return Refuse(note, kDibNoteHeaderUnreadable);
    uint64_t bitsOffset = le::Load32(head + 10);
    if (le::Load16(head) != kBitmapFileType) {
        // A packed DIB without a file header: read on from the start, and say so.
        bitsOffset = 0;
        if (!source->SeekTo(start)) return Refuse(note, kDibNoteHeaderUnreadable);
        if (note) *note = kDibNoteNotBitmapFile;
    }
    const uint64_t headerAt = source->Position();
    BYTE raw[kInfoHeaderBytes] = {};
    if (source->Read(raw, 4) < 4) return Refuse(note, kDibNoteHeaderUnreadable);
    const DWORD headerSize = le::Load32(raw);
    const bool core = headerSize == kCoreHeaderBytes;
    // Longer headers are accepted if they lie within the file, but only their first 40 bytes are
    // used. The 12-byte form needs no such check, as the read below fails when it is cut short.
    if (!core && (headerSize < kInfoHeaderBytes || headerAt + headerSize > fileSize))
        return Refuse(note, kDibNoteHeaderUnreadable);
    const DWORD rest = (core ? kCoreHeaderBytes : kInfoHeaderBytes) - 4;
    if (source->Read(raw + 4, rest) < rest) return Refuse(note, kDibNoteHeaderUnreadable);

    BITMAPINFOHEADER h{};
    if (core) {
        h.biWidth = le::Load16(raw + 4);
        h.biHeight = le::Load16(raw + 6);
        h.biPlanes = le::Load16(raw + 8);
        h.biBitCount = le::Load16(raw + 10);
        h.biClrUsed = FullTable(h.biBitCount);
    } else {
        std::memcpy(&h, raw, sizeof h);
    }
    // The block carries a 40-byte header whatever the file had; `headerSize` still holds the
    // file's own length, needed to find the table.
    h.biSize = kInfoHeaderBytes;
    h.biClrImportant = core ? h.biClrUsed : h.biClrImportant;
    const WORD bits = h.biBitCount;
    // Compressed and bit-field images stop here, so the row arithmetic below holds for whatever
    // passes. INT32_MIN is refused because its positive value does not fit the field.
    if (h.biPlanes != 1 || !KnownBitCount(bits) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == INT32_MIN)
        return Refuse(note, kDibNoteHeaderUnreadable);
    // Besides rejecting impossible counts, this bounds the table at 256 entries, or 1024 bytes.
    if (h.biClrUsed > (bits <= 8 ? FullTable(bits) : kMaxColours))
        return Refuse(note, kDibNoteHeaderUnreadable);
    if (h.biClrUsed == 0) h.biClrUsed = FullTable(bits);
    const DWORD colours = h.biClrUsed;

    // A negative height means rows stored top-down; the sign stays in the header and only the
    // count is made positive.
    const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight);
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes. Even the largest width and height at 32 bits keep `need` below 2^64, so it
    // cannot wrap before the cap is tested.
    const uint64_t stride = (uint64_t{bits} * static_cast<uint32_t>(h.biWidth) + 31) / 32 * 4;
    const uint64_t need = stride * rows;
    if (need > kMaxDibBitsBytes) return Refuse(note, kDibNoteHeaderUnreadable);
    if (h.biSizeImage == 0) h.biSizeImage = static_cast<DWORD>(need);
    if (h.biSizeImage < need || h.biSizeImage > kMaxDibBitsBytes)
        return Refuse(note, kDibNoteHeaderUnreadable);

    const DWORD table = colours * 4;
    // Zeroed memory matters: table entries that the file is too short to supply stay black.
    HGLOBAL block = GlobalAlloc(GPTR, kInfoHeaderBytes + table);
    if (!block) return Refuse(note, kDibNoteHeaderUnreadable);
    auto* bytes = static_cast<BYTE*>(block);
    if (!bytes) {
        GlobalFree(block);
        return Refuse(note, kDibNoteHeaderUnreadable);
    }
    std::memcpy(bytes, &h, sizeof h);
    BYTE* entries = bytes + kInfoHeaderBytes;
    // The table sits right behind the header the file holds, however long that header is.
    bool placed = source->SeekTo(headerAt + (core ? kCoreHeaderBytes : headerSize));
    if (placed) {
        if (core) {
            // Three bytes an entry in the file, widened to four from the last entry down.
            const DWORD got = ReadPieces(source, entries, uint64_t{colours} * 3) / 3;
            // Going down keeps unread entries intact: entry 1 is read from bytes 3 to 5 and
            // written to 4 to 7, which going up would destroy the start of entry 2. The three
            // locals are needed because an entry can overlap its own source.
            for (DWORD i = got; i-- > 0;) {
                const BYTE blue = entries[i * 3], green = entries[i * 3 + 1],
                           red = entries[i * 3 + 2];
                entries[i * 4] = blue;
                entries[i * 4 + 1] = green;
                entries[i * 4 + 2] = red;
                entries[i * 4 + 3] = 0;
            }
            // Also clears the bytes of a last entry that was only partly read.
            std::memset(entries + got * 4, 0, (colours - got) * 4);
        } else {
            ReadPieces(source, entries, table);
        }
    }
    if (grey) {
        for (DWORD i = 0; i < colours; ++i) {
            BYTE* e = entries + i * 4;
            if (e[0] == e[1] && e[1] == e[2]) continue;
            const BYTE g = Wmk_GreyOf(e[2], e[1], e[0]);
            e[0] = e[1] = e[2] = g;
            e[3] = 0;
        }
    }
    if (!placed) {
        GlobalFree(block);
        return Refuse(note, kDibNoteHeaderUnreadable);
    }

    // The rows: where the file header says, else right behind the table.
    const uint64_t bitsAt = bitsOffset ? start + bitsOffset : source->Position();
    // The first test keeps the unsigned subtraction from wrapping. Missing pixel rows are refused
    // here, so only bytes beyond the rows can be short later.
    if (bitsAt > fileSize || fileSize - bitsAt < need || !source->SeekTo(bitsAt)) {
        GlobalFree(block);
        return Refuse(note, kDibNoteHeaderUnreadable);
    }
    // An image size past both the rows and the file's end would have a few bytes of file make
    // a block of up to the cap, all of it zeros: the block holds what the file has beyond the
    // rows, and never less than the rows.
    const uint64_t held = fileSize - bitsAt;
    if (h.biSizeImage > need && h.biSizeImage > held) {
        h.biSizeImage = static_cast<DWORD>(std::max(need, held));
        // The header was copied into the block earlier, so the new size must be written there
        // again.
        std::memcpy(bytes, &h, sizeof h);
    }
    const uint64_t total = uint64_t{kInfoHeaderBytes} + table + h.biSizeImage;
    // GMEM_MOVEABLE lets a fixed block move to a new address when it cannot grow in place, so
    // earlier pointers into it are stale afterwards. On failure the old block is still valid and
    // has to be freed.
    HGLOBAL grown = GlobalReAlloc(block, static_cast<SIZE_T>(total), GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) {
        GlobalFree(block);
        return nullptr;
    }
    block = grown;
    bytes = static_cast<BYTE*>(block);
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    BYTE* pixels = bytes + kInfoHeaderBytes + table;
    // Rows the file holds short of the declared image size stay zero.
    ReadPieces(source, pixels, std::min<uint64_t>(h.biSizeImage, fileSize - bitsAt));
    if (grey && bits == 24 && colours == 0) {
        for (uint64_t r = 0; r < rows; ++r) {
            // Stepping by the stride leaves the padding bytes alone.
            BYTE* row = pixels + r * stride;
            for (LONG x = 0; x < h.biWidth; ++x) {
                BYTE* p = row + static_cast<uint64_t>(x) * 3;
                if (p[0] == p[1] && p[1] == p[2]) continue;
                p[0] = p[1] = p[2] = Wmk_GreyOf(p[2], p[1], p[0]);
            }
        }
    }
    return block;
}

HGLOBAL Wmk_ReadDibFromBytes(const BYTE* bytes, size_t size, BOOL grey, UINT* note) {
    ByteSource source(bytes, size);
    return Wmk_ReadDib(&source, grey, note);
}

HGLOBAL Wmk_ReadDibFromFile(const WCHAR* fileName, BOOL grey, UINT* note) {
    if (note) *note = kDibNoteNone;
    if (!fileName || !fileName[0]) return Refuse(note, kDibNoteNotBitmapFile);
    // Share mode 0 keeps others from opening the file during the read, and the open itself fails
    // if it is already in use.
    HANDLE file = CreateFileW(fileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Refuse(note, kDibNoteNotBitmapFile);
    FileSource source(file);
    HGLOBAL block = Wmk_ReadDib(&source, grey, note);
    // FileSource does not own the handle, so it is closed here whether or not a block came back.
    CloseHandle(file);
    return block;
}

DWORD Wmk_ReadFileChunked(HANDLE file, void* buffer, DWORD count) {
    auto* at = static_cast<BYTE*>(buffer);
    DWORD done = 0;
    while (done < count) {
        const DWORD piece = std::min(count - done, kDibReadPieceBytes);
        DWORD got = 0;
        if (!ReadFile(file, at + done, piece, &got, nullptr)) return 0;
        done += got;
        // All or nothing: a short piece gives 0 although bytes already reached the buffer. For
        // 40000 bytes the pieces are 32768 and 7232.
        if (got < piece) return 0;
    }
    return count;
}
