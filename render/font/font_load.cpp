// The device-font tables of a Pdev, built once when it is enabled. A font is offered to GDI
// unless it continues the family of the record before it or the machine has a TrueType family
// of its model name, which GDI would then list twice.
#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/font/device_fonts.h"

namespace {

// The comparison of consecutive families covers all 80 bytes, so a family is held in full up to 79
// characters and a terminator; a longer one is cut there.
constexpr DWORD kFamilyMemoryBytes = 80;

// Returning 1 keeps the enumeration going, also past fonts that are not TrueType.
int CALLBACK CollectTrueType(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM list) {
    if (type & TRUETYPE_FONTTYPE)
        reinterpret_cast<std::vector<std::u16string>*>(list)->emplace_back(font->lfFaceName);
    return 1;
}

// The installed TrueType families; empty when there is no display or the enumeration fails.
std::vector<std::u16string> InstalledTrueTypeFamilies() {
    std::vector<std::u16string> families;
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return families;
    // With a null family name GDI reports one font of each family. The result is the callback's
    // last return value, so 0 means failure and a partial list is dropped.
    if (!EnumFontFamiliesW(dc, nullptr, &CollectTrueType, reinterpret_cast<LPARAM>(&families)))
        families.clear();
    DeleteDC(dc);
    return families;
}

// Device-font record n: 1 read, 0 past the last record, -1 a record that cannot be read.
int RecordAt(ModelFile* file, ModelFile* base, WORD n, int full, ModelRecord** record) {
    // A bad record, or a good status without a record, gives -1, so callers can tell damage from
    // the end of the list, which is any other status.
    const int read = Ddd_GetRecordByIndex(full, file, base, ddd::kKindDeviceFont, n, record);
    if (read != kDddOk && read != kDddBad) return 0;
    return read == kDddOk && *record ? 1 : -1;
}

// The family name, the second name of the block, in a fixed memory as long as the block holds
// it; empty for a block that fails its checks.
void FamilyOf(const std::vector<BYTE>* metrics, char (&family)[kFamilyMemoryBytes]) {
    // Clearing the whole buffer matters because the caller compares it with memcmp: bytes left
    // behind the terminator would make equal families differ.
    std::memset(family, 0, sizeof family);
    if (!metrics || !Fnt_CheckMetrics(metrics->data(), static_cast<DWORD>(metrics->size()))) return;
    FontMetricsReader reader{};
    // Offsets count from the metrics base, 6 bytes into the block, so the limit is shortened by
    // the same 6.
    Fnt_OpenMetrics(metrics->data() + kFontMetricsHead, &reader,
                    static_cast<DWORD>(metrics->size()) - kFontMetricsHead);
    if (reader.family) std::strncpy(family, reader.family, sizeof family - 1);
}

// Copes with half-built tables: the pointer arrays are zero-filled, so slots not yet reached are
// skipped. Clearing pointers and counts makes a second call harmless.
void FreeTables(HANDLE heap, DeviceFontTables* tables) {
    if (tables->entries) {
        for (DWORD i = 0; i < tables->offeredCount; ++i)
            if (tables->entries[i]) HeapFree(heap, 0, tables->entries[i]);
        HeapFree(heap, 0, tables->entries);
    }
    if (tables->infos) {
        for (DWORD i = 0; i < tables->recordCount; ++i)
            if (tables->infos[i]) HeapFree(heap, 0, tables->infos[i]);
        HeapFree(heap, 0, tables->infos);
    }
    if (tables->recordNumbers) HeapFree(heap, 0, tables->recordNumbers);
    tables->entries = nullptr;
    tables->infos = nullptr;
    tables->recordNumbers = nullptr;
    tables->offeredCount = tables->recordCount = 0;
}

}  // namespace

void Fnt_FreeDeviceFonts(HANDLE heap, DeviceFontTables* tables) {
    if (heap && tables) FreeTables(heap, tables);
}

int Fnt_LoadDeviceFonts(HANDLE heap, ModelFile* file, ModelFile* base, DeviceFontTables* tables) {
    if (!heap || !tables) return 0;
    tables->offeredCount = 0;
    DWORD count = 0;
    // The first pass only counts, freeing each record at once, so the arrays can be sized. One
    // unreadable record ends the load.
    for (WORD n = 1;; ++n) {
        ModelRecord* record = nullptr;
        const int at = RecordAt(file, base, n, 0, &record);
        if (at == 0) break;
        if (at < 0 || Ddd_FreeRecord(&record, -1) != kDddOk) return 0;
        ++count;
    }
    if (count == 0) return 0;

    auto* offered = static_cast<DWORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, (count + 1) * 4));
    auto* numbers = static_cast<DWORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, (count + 1) * 4));
    tables->recordNumbers = numbers;
    // Frees what has been built so far and returns 0. `numbers` already belongs to the tables and
    // goes with them; `offered` is local and is freed here.
    auto fail = [&] {
        if (offered) HeapFree(heap, 0, offered);
        FreeTables(heap, tables);
        return 0;
    };
    if (!offered || !numbers) return fail();

    const std::vector<std::u16string> installed = InstalledTrueTypeFamilies();
    char previousFamily[kFamilyMemoryBytes] = {};
    DWORD offeredCount = 0, recordCount = 0;
    for (WORD n = 1; recordCount < count; ++n) {
        ModelRecord* record = nullptr;
        const int at = RecordAt(file, base, n, 1, &record);
        if (at == 0) break;
        if (at < 0) return fail();
        numbers[recordCount++] = n;
        char family[kFamilyMemoryBytes];
        const std::vector<BYTE>* metrics = Ddd_GetFontMetrics(record);
        FamilyOf(metrics, family);
        const ModelText* name = Ddd_GetRecordName(record);
        // Only the record directly before counts. Families A, A, B, A offer records 1, 3 and 4. An
        // empty family is not offered.
        bool offer = family[0] != 0 && std::memcmp(family, previousFamily, sizeof family) != 0;
        // The match is exact, case included; a record without a name is not held back by it.
        for (const std::u16string& trueType : installed)
            if (offer && name && *name && **name == trueType) offer = false;
        // Updated for records not offered too, so a third A in a row is still a continuation.
        std::memcpy(previousFamily, family, sizeof family);
        if (offer) offered[offeredCount++] = n;
        if (Ddd_FreeRecord(&record, -1) != kDddOk) return fail();
    }

    tables->recordCount = recordCount;
    if (offeredCount) {
        tables->entries = static_cast<DeviceFontEntry**>(
            HeapAlloc(heap, HEAP_ZERO_MEMORY, offeredCount * sizeof(DeviceFontEntry*)));
        if (!tables->entries) return fail();
    }
    tables->infos = static_cast<DeviceFontInfo**>(
        HeapAlloc(heap, HEAP_ZERO_MEMORY, recordCount * sizeof(DeviceFontInfo*)));
    if (!tables->infos) return fail();
    // Set only once the entries array exists, since freeing walks that array by this count.
    tables->offeredCount = offeredCount;

    FontNameState names{};
    Fnt_InitNameState(&names);
    for (DWORD i = 0; i < offeredCount; ++i) {
        FontRecordCopy copy{};
        if (!Fnt_ReadFontRecord(file, base, static_cast<WORD>(offered[i]), &names, &copy))
            return fail();
        // The entry carries its own copy of the metrics block, so the record copy can go straight
        // away, before the null test, and does not leak on failure.
        tables->entries[i] = Fnt_BuildDeviceFontEntry(heap, copy.bytes, copy.size);
        Fnt_FreeFontRecord(&copy);
        if (!tables->entries[i]) return fail();
    }
    // Every record gets an info, offered or not, and infos[i] belongs to recordNumbers[i]. One
    // whose block fails its checks stays in place with usable 0, which keeps the two arrays
    // aligned.
    for (DWORD i = 0; i < recordCount; ++i) {
        FontRecordCopy copy{};
        if (!Fnt_ReadFontRecord(file, base, static_cast<WORD>(numbers[i]), &names, &copy))
            return fail();
        auto* info =
            static_cast<DeviceFontInfo*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(DeviceFontInfo)));
        // `names` must hold this record's values here, so the fill follows its read directly.
        if (info) Fnt_FillDeviceFontInfo(copy.bytes, copy.size, names, info);
        Fnt_FreeFontRecord(&copy);
        if (!info) return fail();
        tables->infos[i] = info;
    }
    HeapFree(heap, 0, offered);
    return 1;
}
