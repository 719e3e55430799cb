// Chunked printer data. The size value is the commit mark: chunks go first, the size last, and
// a failed write puts back the chunks of the value it was replacing. A reader takes only what
// the size value asks for and refuses chunks of any other length, so neither a half-written
// value nor leftovers of an earlier, longer one are ever handed out.
#include "core/storage/chunked_data.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct ValueNames {
    const WCHAR* base;
    const WCHAR* size;
};
constexpr ValueNames kIndexed[] = {
    {u"FontSubTable", u"FontSubTableSize"},         {u"SysTTFontList", u"SysTTFontListSize"},
    {u"PrinterData", u"PrinterDataSize"},           {u"UserSettingInfo", u"UserSettingInfoSize"},
    {u"PaperMarginArray", u"PaperMarginArraySize"},
};
static_assert(sizeof(kIndexed) / sizeof(kIndexed[0]) == kPrdPaperMarginArray + 1);

const ValueNames* NamesOf(int index) {
    if (index < kPrdFontSubTable || index > kPrdPaperMarginArray) return nullptr;
    return &kIndexed[index];
}

// Counted in 64 bits: a length near 4 GB must still come out above the chunk limit.
unsigned long long ChunkCount(unsigned long long length) {
    return (length + kChunkBytes - 1) / kChunkBytes;
}

DWORD ChunkLength(DWORD length, DWORD n) {
    return std::min(kChunkBytes, length - (n - 1) * kChunkBytes);
}

std::u16string ChunkName(const WCHAR* base, DWORD n) {
    std::u16string name(base);
    char digits[8];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0)
        name.push_back(static_cast<char16_t>(digits[--count]));
    return name;
}

// The API's value names are not const, though nothing writes through them.
LPWSTR Name(const WCHAR* name) {
    return const_cast<LPWSTR>(name);
}

// ERROR_SUCCESS only for a size value that is a 4-byte DWORD.
DWORD ReadSize(HANDLE printer, const WCHAR* sizeName, DWORD* length) {
    DWORD type = 0, needed = 0, value = 0;
    const DWORD error = GetPrinterDataW(printer, Name(sizeName), &type,
                                        reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
    if (error != ERROR_SUCCESS) return error;
    if (type != REG_DWORD || needed != sizeof value) return ERROR_INVALID_DATA;
    *length = value;
    return ERROR_SUCCESS;
}

// Reads the chunks of a value of `length` bytes into `buffer`; false at the first chunk that is
// missing, not binary or of another length than the size value implies.
bool ReadChunks(HANDLE printer, const WCHAR* base, DWORD length, BYTE* buffer, DWORD* bytesRead) {
    *bytesRead = 0;
    const auto chunks = static_cast<DWORD>(ChunkCount(length));
    for (DWORD n = 1; n <= chunks; ++n) {
        const DWORD want = ChunkLength(length, n);
        std::u16string name = ChunkName(base, n);
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(printer, name.data(), &type, buffer + *bytesRead, want, &needed) !=
                ERROR_SUCCESS ||
            type != REG_BINARY || needed != want) {
            return false;
        }
        *bytesRead += want;
    }
    return true;
}

bool ReadValue(HANDLE printer, const WCHAR* base, const WCHAR* sizeName, std::vector<BYTE>* value) {
    DWORD length = 0;
    if (ReadSize(printer, sizeName, &length) != ERROR_SUCCESS || ChunkCount(length) > kMaxChunks)
        return false;
    value->resize(length);
    DWORD got = 0;
    return ReadChunks(printer, base, length, value->data(), &got);
}

bool WriteChunk(HANDLE printer, const WCHAR* base, DWORD n, const BYTE* data, DWORD length) {
    std::u16string name = ChunkName(base, n);
    return SetPrinterDataW(printer, name.data(), REG_BINARY,
                           const_cast<LPBYTE>(data + (n - 1) * kChunkBytes),
                           ChunkLength(length, n)) == ERROR_SUCCESS;
}

// Chunks 1..upTo of the value that was stored before; the old size value still names them.
// Best effort: the write has failed already and answers 0 whatever happens here.
void RestoreChunks(HANDLE printer, const WCHAR* base, const std::vector<BYTE>& previous,
                   unsigned long long upTo) {
    const auto length = static_cast<DWORD>(previous.size());
    const auto chunks = static_cast<DWORD>(std::min(upTo, ChunkCount(length)));
    for (DWORD n = 1; n <= chunks; ++n)
        WriteChunk(printer, base, n, previous.data(), length);
}

}  // namespace

int Prd_WriteChunkedData(HANDLE printer, const BYTE* data, DWORD length, const WCHAR* baseName,
                         const WCHAR* sizeName) {
    if (!printer || !baseName || !sizeName || (!data && length != 0)) return 0;
    if (ChunkCount(length) > kMaxChunks) return 0;
    const auto chunks = static_cast<DWORD>(ChunkCount(length));

    std::vector<BYTE> previous;
    if (!ReadValue(printer, baseName, sizeName, &previous)) previous.clear();
    for (DWORD n = 1; n <= chunks; ++n) {
        if (!WriteChunk(printer, baseName, n, data, length)) {
            RestoreChunks(printer, baseName, previous, n);
            return 0;
        }
    }
    DWORD size = length;
    if (SetPrinterDataW(printer, Name(sizeName), REG_DWORD, reinterpret_cast<LPBYTE>(&size),
                        sizeof size) != ERROR_SUCCESS) {
        RestoreChunks(printer, baseName, previous, chunks);
        return 0;
    }
    return 1;
}

int Prd_ReadChunkedData(HANDLE printer, BYTE** data, DWORD* length, const WCHAR* baseName,
                        const WCHAR* sizeName) {
    if (!data || !length) return 0;
    *data = nullptr;
    *length = 0;
    if (!printer || !baseName || !sizeName) return 0;
    DWORD stored = 0;
    if (ReadSize(printer, sizeName, &stored) != ERROR_SUCCESS || ChunkCount(stored) > kMaxChunks)
        return 0;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, stored));
    if (!block) return 0;
    DWORD got = 0;
    if (!ReadChunks(printer, baseName, stored, block, &got)) {
        GlobalFree(block);
        return 0;
    }
    *data = block;
    *length = stored;
    return 1;
}

int Prd_WriteIndexedData(HANDLE printer, const BYTE* data, DWORD length, int index) {
    const ValueNames* names = NamesOf(index);
    if (!names || !printer || length == 0) return 0;
    return Prd_WriteChunkedData(printer, data, length, names->base, names->size);
}

int Prd_ReadIndexedData(HANDLE printer, int index, BYTE* buffer, DWORD* length) {
    if (!length) return 0;
    const ValueNames* names = NamesOf(index);
    DWORD stored = 0;
    if (!names || !printer || ReadSize(printer, names->size, &stored) != ERROR_SUCCESS ||
        stored == 0) {
        *length = 0;
        return 0;
    }
    if (!buffer) {
        *length = stored;
        return 1;
    }
    if (*length < stored || ChunkCount(stored) > kMaxChunks) {
        *length = 0;
        return 0;
    }
    DWORD got = 0;
    const bool whole = ReadChunks(printer, names->base, stored, buffer, &got);
    *length = got;
    return whole ? 1 : 0;
}

int Prd_ReadIndexedDataAlloc(HANDLE printer, int index, BYTE** data, DWORD* length) {
    const ValueNames* names = NamesOf(index);
    if (!names) {
        if (data) *data = nullptr;
        if (length) *length = 0;
        return 0;
    }
    return Prd_ReadChunkedData(printer, data, length, names->base, names->size);
}

int Prd_DeleteIndexedData(HANDLE printer, int index) {
    const ValueNames* names = NamesOf(index);
    if (!names || !printer) return 0;
    DWORD stored = 0;
    const DWORD error = ReadSize(printer, names->size, &stored);
    if (error == ERROR_FILE_NOT_FOUND) return 1;
    if (error != ERROR_SUCCESS || stored == 0 || ChunkCount(stored) > kMaxChunks) return 0;
    // A chunk already gone counts as deleted, so that a delete cut short can be finished.
    const auto chunks = static_cast<DWORD>(ChunkCount(stored));
    for (DWORD n = 1; n <= chunks; ++n) {
        std::u16string name = ChunkName(names->base, n);
        const DWORD result = DeletePrinterDataW(printer, name.data());
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return 0;
    }
    return DeletePrinterDataW(printer, Name(names->size)) == ERROR_SUCCESS ? 1 : 0;
}
