// The font substitution table. Tables built here are walked without a length, so everything
// that comes from outside (the printer's stored bytes) is checked to form a whole table, with
// its final zero as its last character, before it is handed out.
#include "core/storage/font_sub_table.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/storage/chunked_data.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"

namespace {

constexpr DWORD kFirstBlockBytes = 1279;
constexpr DWORD kGrowBytes = 1280;
// An appended face name and device font name, with their terminators.
constexpr size_t kMaxNewPairBytes = 152;

GlobalPtr<WCHAR> NewTable(size_t bytes) {
    return GlobalPtr<WCHAR>(static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes)));
}

size_t EndOfString(const WCHAR* text, size_t at) {
    while (text[at] != 0)
        ++at;
    return at;
}

// Where a face's pair sits in a table (indexes in characters), and the table's final zero.
struct Pair {
    bool found = false;
    size_t face = 0;    // first character of the face name
    size_t device = 0;  // first character of the device font name
    size_t next = 0;    // first character after the pair
    size_t end = 0;     // the final zero
};

Pair Locate(const WCHAR* table, const WCHAR* face) {
    Pair pair;
    size_t at = 0;
    while (table[at] != 0) {
        const size_t device = EndOfString(table, at) + 1;
        const size_t next = EndOfString(table, device) + 1;
        if (!pair.found && face && std::u16string_view(table + at) == face) {
            pair.found = true;
            pair.face = at;
            pair.device = device;
            pair.next = next;
        }
        at = next;
    }
    pair.end = at;
    return pair;
}

// Stored bytes form a table: whole characters, pairs whose strings end inside the bytes, and
// the final zero as the very last character.
bool IsWholeTable(const WCHAR* table, DWORD bytes) {
    if (bytes < sizeof(WCHAR) || bytes % sizeof(WCHAR) != 0) return false;
    const size_t units = bytes / sizeof(WCHAR);
    size_t at = 0;
    while (at < units) {
        if (table[at] == 0) return at == units - 1;
        for (int string = 0; string < 2; ++string) {
            while (at < units && table[at] != 0)
                ++at;
            if (at == units) return false;
            ++at;
        }
    }
    return false;
}

// Appends a string with its terminator at byte offset `*used` of the block, enlarging it (by
// whole steps, until the strings fit with room for the final zero) as the table grows.
bool Append(GlobalPtr<WCHAR>* table, size_t* size, size_t* used, std::u16string_view face,
            std::u16string_view device) {
    const size_t need = (face.size() + 1 + device.size() + 1) * sizeof(WCHAR);
    if (*size - sizeof(WCHAR) < *used + need) {
        size_t larger = *size;
        while (larger - sizeof(WCHAR) < *used + need)
            larger += kGrowBytes;
        GlobalPtr<WCHAR> grown = NewTable(larger);
        if (!grown) return false;
        std::memcpy(grown.get(), table->get(), *used);
        *table = std::move(grown);
        *size = larger;
    }
    auto* at = reinterpret_cast<BYTE*>(table->get()) + *used;
    std::memcpy(at, face.data(), face.size() * sizeof(WCHAR));
    at += (face.size() + 1) * sizeof(WCHAR);
    std::memcpy(at, device.data(), device.size() * sizeof(WCHAR));
    *used += need;
    return true;
}

}  // namespace

WCHAR* Prd_BuildFontSubTable(ModelHandle* model) {
    if (!model || !model->model) return nullptr;
    size_t size = kFirstBlockBytes, used = 0;
    GlobalPtr<WCHAR> table = NewTable(size);
    if (!table) return nullptr;
    for (WORD r = 1;; ++r) {
        ModelRecord* record = nullptr;
        const int read =
            Ddd_GetRecordByIndex(1, model->model, model->base, ddd::kKindDeviceFont, r, &record);
        if (read == kDddNotFound) break;  // past the last device font: the block ends in zeros
        if (read != kDddOk) return nullptr;
        const ModelText* deviceFont = Ddd_GetRecordName(record);
        bool ok = deviceFont && *deviceFont;
        for (WORD n = 1; ok; ++n) {
            const WCHAR* face = nullptr;
            const int named = Ddd_GetFontSubstName(record, n, &face);
            if (named == kDddNotFound) break;
            ok = named == kDddOk && Append(&table, &size, &used, face, **deviceFont);
        }
        if (Ddd_FreeRecord(&record, -1) != kDddOk || !ok) return nullptr;
    }
    return table.release();
}

const WCHAR* Prd_FindFontSub(const WCHAR* table, const WCHAR* faceName) {
    if (!table || !faceName) return nullptr;
    const Pair pair = Locate(table, faceName);
    return pair.found ? table + pair.device : nullptr;
}

WCHAR* Prd_EditFontSub(const WCHAR* table, const WCHAR* faceName, const WCHAR* deviceFont) {
    // An empty face name would read as the end of the table and cut off the pairs after it.
    if (!table || !faceName || faceName[0] == 0) return nullptr;
    const Pair pair = Locate(table, faceName);
    const std::u16string_view all(table, pair.end + 1);
    std::u16string edited;
    if (pair.found) {
        const size_t keepFrom = deviceFont ? pair.device : pair.face;
        edited.assign(all.substr(0, keepFrom));
        if (deviceFont) edited.append(deviceFont).push_back(0);
        edited.append(all.substr(pair.next));
    } else if (deviceFont) {
        const std::u16string_view face(faceName), device(deviceFont);
        if ((face.size() + device.size() + 2) * sizeof(WCHAR) > kMaxNewPairBytes) return nullptr;
        edited.assign(all.substr(0, pair.end));
        edited.append(face).push_back(0);
        edited.append(device).push_back(0);
        edited.push_back(0);
    } else {
        edited.assign(all);
    }
    const size_t bytes = edited.size() * sizeof(WCHAR);
    GlobalPtr<WCHAR> result = NewTable(bytes);
    if (!result) return nullptr;
    std::memcpy(result.get(), edited.data(), bytes);
    return result.release();
}

WCHAR* Prd_ReadFontSubTable(HANDLE printer) {
    DWORD length = 0;
    if (!Prd_ReadIndexedData(printer, kPrdFontSubTable, nullptr, &length) ||
        length > kMaxChunkedBytes)
        return nullptr;
    GlobalPtr<WCHAR> table = NewTable(length);
    if (!table ||
        !Prd_ReadIndexedData(printer, kPrdFontSubTable, reinterpret_cast<BYTE*>(table.get()),
                             &length) ||
        !IsWholeTable(table.get(), length))
        return nullptr;
    return table.release();
}

WCHAR* Prd_LoadFontSubTable(HANDLE printer) {
    if (!printer) return nullptr;
    if (WCHAR* stored = Prd_ReadFontSubTable(printer)) return stored;
    ModelHandle* model = Ddd_OpenModel(printer);
    if (!model) return nullptr;
    WCHAR* built = Prd_BuildFontSubTable(model);
    Ddd_CloseModel(model);
    return built;
}

int Prd_WriteFontSubTable(HANDLE printer, const void* /*reserved*/, const WCHAR* table) {
    if (!printer || !table) return 0;
    const auto bytes = static_cast<DWORD>((Locate(table, nullptr).end + 1) * sizeof(WCHAR));
    return Prd_WriteIndexedData(printer, reinterpret_cast<const BYTE*>(table), bytes,
                                kPrdFontSubTable);
}

int Prd_InitFontSubTable(HANDLE printer, const void* /*reserved*/, ModelHandle* model) {
    if (!printer || !model) return 0;
    // A stored table that does not read back whole is replaced like a missing one.
    if (GlobalPtr<WCHAR> stored{Prd_ReadFontSubTable(printer)}) return 1;
    GlobalPtr<WCHAR> built{Prd_BuildFontSubTable(model)};
    return built ? Prd_WriteFontSubTable(printer, nullptr, built.get()) : 0;
}
