// libFuzzer target over what the driver reads back from a printer's data: the chunked value
// "FontSubTable" and the substitution table in it. The input is the stored values: a type byte
// and a length-prefixed size value, then length-prefixed chunks 1, 2, ... A table that is
// handed out must survive every walk of it, and must store and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locks.h"
#include "core/storage/chunked_data.h"
#include "core/storage/font_sub_table.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

struct Value {
    DWORD type;
    std::vector<BYTE> bytes;
};
std::map<std::u16string, Value> g_values;

HANDLE Printer() {
    return reinterpret_cast<HANDLE>(std::uintptr_t{0x1000});
}

}  // namespace

// The spooler's printer data and the global heap, as far as the stores use them.
extern "C" {
DWORD WINAPI GetPrinterDataW(HANDLE, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                             LPDWORD needed) {
    auto it = g_values.find(name);
    if (it == g_values.end()) return ERROR_FILE_NOT_FOUND;
    *needed = static_cast<DWORD>(it->second.bytes.size());
    if (type) *type = it->second.type;
    if (!data || size < it->second.bytes.size()) return ERROR_MORE_DATA;
    if (!it->second.bytes.empty()) std::memcpy(data, it->second.bytes.data(), *needed);
    return ERROR_SUCCESS;
}
DWORD WINAPI SetPrinterDataW(HANDLE, LPWSTR name, DWORD type, LPBYTE data, DWORD size) {
    g_values[name] = {type, std::vector<BYTE>(data, data + size)};
    return ERROR_SUCCESS;
}
DWORD WINAPI DeletePrinterDataW(HANDLE, LPWSTR name) {
    return g_values.erase(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}
HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T bytes) {
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}
HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
    std::free(block);
    return nullptr;
}
}

// The model is not part of this input: opening one fails.
ModelHandle* Ddd_OpenModel(HANDLE) {
    return nullptr;
}
int Ddd_CloseModel(ModelHandle*) {
    return 0;
}
int Ddd_GetRecordByIndex(int, ModelFile*, ModelFile*, WORD, WORD, ModelRecord**) {
    return kDddNotFound;
}
const ModelText* Ddd_GetRecordName(const ModelRecord*) {
    return nullptr;
}
int Ddd_GetFontSubstName(const ModelRecord*, WORD, const WCHAR**) {
    return kDddNotFound;
}
int Ddd_FreeRecord(ModelRecord**, int) {
    return kDddBad;
}

// The lock slots exist from the library's start, as DllMain or DrvEnableDriver make them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_values.clear();
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        std::vector<BYTE> bytes(data + at, data + at + std::min(n, size - at));
        at += bytes.size();
        return bytes;
    };
    if (size < 2) return 0;
    const DWORD sizeType = data[at++] & 1 ? REG_DWORD : REG_BINARY;
    g_values[u"FontSubTableSize"] = {sizeType, take(data[at++] % 9)};
    for (int n = 1; at + 2 <= size && n <= 120; ++n) {
        const std::size_t length = data[at] | (data[at + 1] & 0x03) << 8;  // up to 1023
        at += 2;
        const DWORD type = data[at - 1] & 0x80 ? REG_SZ : REG_BINARY;
        std::u16string name = u"FontSubTable";
        for (char digit : std::to_string(n))
            name.push_back(static_cast<char16_t>(digit));
        g_values[name] = {type, take(length)};
    }

    BYTE* raw = nullptr;
    DWORD length = 0;
    if (Prd_ReadChunkedData(Printer(), &raw, &length, u"FontSubTable", u"FontSubTableSize"))
        GlobalFree(raw);

    WCHAR* table = Prd_ReadFontSubTable(Printer());
    if (!table) return 0;
    Prd_FindFontSub(table, u"Arial");
    if (WCHAR* edited = Prd_EditFontSub(table, table[0] ? table : u"Arial", u"Univers"))
        GlobalFree(edited);
    if (WCHAR* removed = Prd_EditFontSub(table, table[0] ? table : u"Arial", nullptr))
        GlobalFree(removed);
    if (!Prd_WriteFontSubTable(Printer(), nullptr, table)) std::abort();
    WCHAR* again = Prd_ReadFontSubTable(Printer());
    if (!again) std::abort();
    std::size_t units = 0;
    while (table[units] != 0) {
        units += std::char_traits<char16_t>::length(table + units) + 1;
        units += std::char_traits<char16_t>::length(table + units) + 1;
    }
    if (std::memcmp(table, again, (units + 1) * sizeof(WCHAR)) != 0) std::abort();
    GlobalFree(again);
    GlobalFree(table);
    return 0;
}
