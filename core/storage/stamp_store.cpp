// The stamps store. A stamp's identity is the name held in its record, not the value's name;
// the walk over "Stamps" looks only at REG_BINARY values, so stray values never count towards
// the 32.
#include "core/storage/stamp_store.h"

#include <cstring>
#include <string>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/sys_locks.h"
#include "core/storage/user_store.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"

namespace {

// Keeps a user's stamps as registry values per printer and answers requests to list, look up, add,
// delete and compare them. Built-in stamps are put together from a table of string ids. Operations
// on stored stamps first open the user's key, which is copied from the machine key or created with
// the built-ins when it is absent, and then walk its values to match the name inside the record.
// Because opening may create the key, even a count or an existence test can write to the registry.
struct BuiltinRow {
    WORD nameId, textId;
    DWORD flag1287;
    WORD setting302, setting303;
    WORD heightId, escapementId, orientationId;
    LONG weight;
    WORD charsetId, faceId;
};

// Rows are numbered from 1, so row n is kRows[n - 1]. The last row has no name or text ids because
// it serves only for its font.
constexpr BuiltinRow kRows[] = {
    {1794, 1795, 1, 2, 0x0202, 5150, 5160, 5161, 0, 1790, 1796},
    {1797, 1798, 0, 1, 0x0301, 5151, 5162, 5163, 700, 1790, 1799},
    {1800, 1801, 0, 1, 0x0301, 5152, 5164, 5165, 700, 1790, 1802},
    {1803, 1804, 0, 1, 0x0301, 5153, 5166, 5167, 700, 1790, 1805},
    {1806, 1807, 1, 0, 0x0202, 5154, 5168, 5169, 0, 1790, 1808},
    {1809, 1810, 1, 0, 0x0202, 5155, 5170, 5171, 0, 1790, 1811},
    {1791, 1792, 1, 0, 0x0202, 5149, 5158, 5159, 700, 1790, 1793},  // default
    {0, 0, 0, 0, 0, 5156, 5172, 5173, 400, 1790, 1812},             // default font
};
// The font row is the last one, so its number equals the table length. A new built-in has to go
// before the default row and moves all three row constants in the header.
static_assert(std::size(kRows) == kBuiltinStampFontRow);

constexpr DWORD kBuiltinSetting301 = 0x33FF;
constexpr WORD kBuiltinScale = 1000;
constexpr BYTE kProofQuality = 2;  // PROOF_QUALITY
constexpr WCHAR kUndefined[] = u"Undefined";
// "0.01" as four characters without terminator: what readers of the version expect.
constexpr WCHAR kStampVersion[] = u"0.01";
// sizeof kStampVersion would give 10, as it counts the terminator.
constexpr DWORD kStampVersionBytes = 8;

// A resource string truncated to `chars - 1` characters; "Undefined" when empty or missing.
void LoadText(WORD id, WCHAR* out, int chars) {
    if (LoadStringW(Sys_GetResourceModule(), id, out, chars) <= 0 || out[0] == 0)
        lstrcpynW(out, kUndefined, chars);
}

// The leading decimal number of a resource string of at most 11 characters; 0 without one.
LONG LoadNumber(WORD id) {
    // Eleven characters and a terminator just hold "-2147483648".
    WCHAR text[12] = {};
    if (LoadStringW(Sys_GetResourceModule(), id, text, 12) <= 0) return 0;
    const WCHAR* p = text;
    const bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+') ++p;
    long long value = 0;
    // The bound on value stops the loop soon after it leaves the LONG range, so the 64-bit sum
    // cannot overflow. "9999999999" is read whole and then limited to 0x7FFFFFFF below, while
    // "-2147483648" passes unchanged.
    for (; *p >= u'0' && *p <= u'9' && value <= 0x80000000LL; ++p)
        value = value * 10 + (*p - u'0');
    if (negative) value = -value;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    if (value < -0x7FFFFFFFLL - 1) value = -0x7FFFFFFFLL - 1;
    return static_cast<LONG>(value);
}

// Exact case finds the stamp a caller means; ignoring case finds one whose value name would clash,
// which is what Usr_CheckStampName and Usr_AddStamp need.
int SameText(const WCHAR* a, const WCHAR* b, bool anyCase) {
    return anyCase ? lstrcmpiW(a, b) == 0 : lstrcmpW(a, b) == 0;
}

// Walks the stored stamps; `visit` returns true to stop. kStampOk or kStampEnumError;
// `binaries` counts the REG_BINARY values seen.
template <class Visit>
int WalkStamps(HKEY key, DWORD* binaries, Visit visit) {
    if (binaries) *binaries = 0;
    for (DWORD index = 0;; ++index) {
        WCHAR valueName[66];
        DWORD nameChars = 66, type = 0;
        // The record is zeroed anew for each value, so a value shorter than 832 bytes ends in
        // zeros and not in the previous stamp's data.
        StampRecord record{};
        DWORD size = sizeof record;
        const LONG status = RegEnumValueW(key, index, valueName, &nameChars, nullptr, &type,
                                          reinterpret_cast<BYTE*>(&record), &size);
        if (status == ERROR_NO_MORE_ITEMS) return kStampOk;
        if (status != ERROR_SUCCESS) return kStampEnumError;
        if (type != REG_BINARY) continue;
        // Counted before the visit, so a walk that stops early has still counted the value it
        // stopped at.
        if (binaries) ++*binaries;
        record.name[32] = 0;  // a short or foreign value still names a bounded text
        // A store seeded by an earlier build holds the built-ins' heights negative: the stamp
        // is read in points, so that it compares equal to the same watermark made now.
        record.font.lfHeight = Usr_StampFontPoints(record.font.lfHeight);
        if (visit(record)) return kStampOk;
    }
}

// Finds the stored stamp of `name`: kStampOk with *found set, or kStampEnumError.
int FindStamp(HKEY key, const WCHAR* name, bool anyCase, StampRecord* out, bool* found,
              DWORD* binaries = nullptr) {
    *found = false;
    return WalkStamps(key, binaries, [&](const StampRecord& r) {
        // After a match the walk goes on just to complete the count. Later matches are passed
        // over, so the first one in enumeration order is the one returned.
        if (*found || !SameText(r.name, name, anyCase)) return false;
        *found = true;
        if (out) *out = r;
        return binaries == nullptr;  // keep counting when asked to
    });
}

// Each look-up loads the built-ins again, because their names come from the resource strings. The
// default row is not searched, and `record` stays untouched when no name matches.
int BuiltinByName(const WCHAR* name, StampRecord* record) {
    for (int row = 1; row <= kBuiltinStampCount; ++row) {
        StampRecord r{};
        Usr_LoadBuiltinStamp(&r, row);
        if (lstrcmpW(r.name, name) == 0) {
            if (record) *record = r;
            return 1;
        }
    }
    return 0;
}

// Heights are compared as points, so -12 and 12 are equal. The face name is compared over its
// whole array, so characters behind the terminator count too; zeroing the font before filling it
// keeps them equal.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
    return Usr_StampFontPoints(a.lfHeight) == Usr_StampFontPoints(b.lfHeight) &&
           a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::memcmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}

}  // namespace

int Usr_LoadStampFont(LOGFONTW* font, int row) {
    if (!font || row < 1 || row > kBuiltinStampFontRow) return kStampFailed;
    const BuiltinRow& r = kRows[row - 1];
    // The width, the italic, underline and strikeout flags, the precisions and the pitch are not
    // set below and stay 0 from here.
    std::memset(font, 0, sizeof *font);
    // A resource module of an earlier build may still give the height negative.
    font->lfHeight = Usr_StampFontPoints(LoadNumber(r.heightId));
    font->lfEscapement = LoadNumber(r.escapementId);
    font->lfOrientation = LoadNumber(r.orientationId);
    font->lfCharSet = static_cast<BYTE>(LoadNumber(r.charsetId));
    font->lfWeight = r.weight;
    font->lfQuality = kProofQuality;
    LoadText(r.faceId, font->lfFaceName, LF_FACESIZE);
    return kStampOk;
}

int Usr_DefaultStampFont(LOGFONTW* font) {
    return Usr_LoadStampFont(font, kBuiltinStampFontRow);
}

// The font row is refused here although Usr_LoadStampFont accepts it, since it has no name or text
// to load.
int Usr_LoadBuiltinStamp(StampRecord* record, int row) {
    if (!record || row < 1 || row > kBuiltinStampDefaultRow) return kStampFailed;
    const BuiltinRow& r = kRows[row - 1];
    // Clearing the record first also settles the reserved bytes and the characters behind each
    // terminator. The whole record goes to the registry, and Usr_CompareStamp compares the text
    // field byte by byte.
    std::memset(record, 0, sizeof *record);
    LoadText(r.nameId, record->name, 33);
    LoadText(r.textId, record->text, 65);
    record->setting301 = kBuiltinSetting301;
    record->setting300 = 1;
    record->flag1287 = r.flag1287;
    record->setting302 = r.setting302;
    record->setting303 = r.setting303;
    record->flag1288 = 0;
    // The result needs no test: rows 1 to 7 have passed the check above and lie within the 1 to 8
    // accepted there.
    Usr_LoadStampFont(&record->font, row);
    record->scale = kBuiltinScale;
    record->imageFile[0] = 0;
    return kStampOk;
}

// The comparison is exact, so a built-in's name written in another case is not recognized here; a
// null name gives 0.
int Usr_IsBuiltinStampName(const WCHAR* name) {
    return name && BuiltinByName(name, nullptr);
}

int Usr_ListBuiltinStampNames(WCHAR* buffer, DWORD* count, DWORD* size) {
    if (!size) return kStampFailed;
    std::u16string list;
    for (int row = 1; row <= kBuiltinStampCount; ++row) {
        StampRecord r{};
        Usr_LoadBuiltinStamp(&r, row);
        list.append(r.name);
        list.push_back(0);
    }
    // The second zero closes the list. Six names of five characters would take 6 * 6 + 1 = 37
    // characters, or 74 bytes.
    list.push_back(0);
    const DWORD bytes = static_cast<DWORD>(list.size() * sizeof(WCHAR));
    // Leaving out both outputs asks for the size alone. With just `buffer` null, *size must still
    // be large enough before the count is given.
    if (!buffer && !count) {
        *size = bytes;
        return kStampOk;
    }
    if (*size < bytes) {
        *size = bytes;
        return kStampBufferSmall;
    }
    if (buffer) std::memcpy(buffer, list.data(), bytes);
    if (count) *count = kBuiltinStampCount;
    *size = bytes;
    return kStampOk;
}

int Usr_BuildMachineStampsKeyPath(int which, ModelHandle* model, WCHAR** path) {
    if (!path) return kStampFailed;
    *path = nullptr;
    if (!model || (which != 0 && which != 1)) return kStampFailed;
    WCHAR* base = nullptr;
    const int result = Ddd_GetRegistryKeyPath(model->model, 0, &base);
    // A failed call and a missing path both become an empty string, so one test after the release
    // covers them and `base` is freed on each way out.
    std::u16string full = result == kDddOk && base ? base : u"";
    Ddd_FreeBlock(base);
    if (full.empty()) return kStampFailed;
    if (full.back() != u'\\') full.push_back(u'\\');
    full.append(which == 0 ? kUsrStampsKey : kUsrOtherStampsKey);
    auto* out = static_cast<WCHAR*>(GlobalAlloc(GPTR, (full.size() + 1) * sizeof(WCHAR)));
    if (!out) return kStampFailed;
    std::memcpy(out, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
    *path = out;
    return kStampOk;
}

// Writes the version and then the six built-ins below HKEY_CURRENT_USER. *key is handed over only
// when all of it was written; otherwise it stays null and both keys are removed again.
int Usr_CreateStampsKey(HKEY* key, HANDLE printer, ModelHandle* model) {
    if (!key) return kStampFailed;
    *key = nullptr;
    WCHAR stampsPath[kUsrMaxKeyPath], othersPath[kUsrMaxKeyPath];
    if (!Usr_BuildStampsKeyPath(printer, model, stampsPath, kUsrMaxKeyPath, 0) ||
        !Usr_BuildStampsKeyPath(printer, model, othersPath, kUsrMaxKeyPath, 1))
        return kStampFailed;
    HKEY made = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, stampsPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &made, nullptr) != ERROR_SUCCESS)
        return kStampFailed;
    KeyPtr stamps(made);
    bool written = false;
    {
        HKEY others = nullptr;
        written = RegCreateKeyExW(HKEY_CURRENT_USER, othersPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &others, nullptr) == ERROR_SUCCESS;
        // This inner scope closes the handle before the clean-up below deletes the key.
        const KeyPtr owned(others);
        written = written && RegSetValueExW(others, u"Stamp Version", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(kStampVersion),
                                            kStampVersionBytes) == ERROR_SUCCESS;
    }
    for (int row = 1; written && row <= kBuiltinStampCount; ++row) {
        StampRecord r{};
        Usr_LoadBuiltinStamp(&r, row);
        // The record's own name becomes the value name, which Usr_DeleteStamp relies on.
        written = RegSetValueExW(stamps.get(), r.name, 0, REG_BINARY,
                                 reinterpret_cast<const BYTE*>(&r), sizeof r) == ERROR_SUCCESS;
    }
    if (!written) {
        // A half-made store would hide the built-ins from the fallback; take it away again.
        stamps.reset();
        // RegDeleteKeyW refuses a key that still has subkeys, so the Others key goes before the
        // Stamps key.
        RegDeleteKeyW(HKEY_CURRENT_USER, othersPath);
        RegDeleteKeyW(HKEY_CURRENT_USER, stampsPath);
        return kStampWriteError;
    }
    *key = stamps.release();
    return kStampOk;
}

// Tries the user's key, then a copy of the machine key, then a new key with the built-ins. On
// success the caller owns *key and must close it. kStampFailed means that a path could not be
// built or an argument was missing, kStampNoKey that the key could not be made; callers keep the
// two apart.
int Usr_OpenStampsKey(HKEY* key, HANDLE printer, ModelHandle* model) {
    if (!key) return kStampFailed;
    *key = nullptr;
    WCHAR path[kUsrMaxKeyPath];
    if (!Usr_BuildStampsKeyPath(printer, model, path, kUsrMaxKeyPath, 0)) return kStampFailed;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, key) == ERROR_SUCCESS)
        return kStampOk;
    *key = nullptr;
    WCHAR* machinePath = nullptr;
    if (Usr_BuildMachineStampsKeyPath(0, model, &machinePath) != kStampOk) return kStampFailed;
    HKEY opened = nullptr;
    // Read access is enough, as the machine key is just the source of the copy.
    const bool seeded =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, &opened) == ERROR_SUCCESS;
    const KeyPtr seed(opened);
    GlobalFree(machinePath);
    if (seeded) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                            nullptr) != ERROR_SUCCESS) {
            *key = nullptr;
            return kStampNoKey;
        }
        Usr_CopyRegistryTree(*key, seed.get());
        return kStampOk;
    }
    return Usr_CreateStampsKey(key, printer, model) == kStampOk ? kStampOk : kStampNoKey;
}

namespace {

// The user's stamps key for one call, seeded or made as Usr_OpenStampsKey does; `result` is its
// answer.
KeyPtr OpenStamps(HANDLE printer, ModelHandle* model, int* result) {
    HKEY key = nullptr;
    *result = Usr_OpenStampsKey(&key, printer, model);
    return KeyPtr(key);
}

}  // namespace

int Usr_CountStamps(HANDLE printer, DWORD* count, ModelHandle* model) {
    if (!count) return kStampFailed;
    *count = 0;
    int opened = kStampFailed;
    const KeyPtr key = OpenStamps(printer, model, &opened);
    if (opened != kStampOk) return opened;
    // The visitor never stops the walk, so the count covers all the binary values, even beyond 32.
    return WalkStamps(key.get(), count, [](const StampRecord&) { return false; });
}

int Usr_GetStamp(HANDLE printer, const WCHAR* name, StampRecord* record, int builtinsOnly,
                 ModelHandle* model) {
    if (!record) return kStampFailed;
    // No name means the default stamp, without touching the registry.
    if (!name) return Usr_LoadBuiltinStamp(record, kBuiltinStampDefaultRow);
    if (builtinsOnly) {
        if (BuiltinByName(name, record)) return kStampOk;
        // With `builtinsOnly`, an unknown name also ends in the default stamp and kStampOk, so the
        // caller cannot tell from the result that the name was not found.
        return Usr_LoadBuiltinStamp(record, kBuiltinStampDefaultRow);
    }
    int opened = kStampFailed;
    const KeyPtr key = OpenStamps(printer, model, &opened);
    // The built-ins stand in only when the store cannot be opened. In an open store, a built-in
    // that was removed is reported as not found.
    if (opened != kStampOk) return BuiltinByName(name, record) ? kStampOk : kStampNoKey;
    bool found = false;
    if (FindStamp(key.get(), name, false, record, &found) != kStampOk) return kStampEnumError;
    return found ? kStampOk : kStampFailed;
}

int Usr_ListStampNames(HANDLE printer, WCHAR* buffer, DWORD* count, DWORD* size,
                       ModelHandle* model) {
    if (!size) return kStampFailed;
    int opened = kStampFailed;
    const KeyPtr key = OpenStamps(printer, model, &opened);
    if (opened != kStampOk) return Usr_ListBuiltinStampNames(buffer, count, size);
    const DWORD given = *size;
    DWORD used = 0, names = 0;
    const int walked = WalkStamps(key.get(), nullptr, [&](const StampRecord& r) {
        const DWORD bytes = static_cast<DWORD>((lstrlenW(r.name) + 1) * sizeof(WCHAR));
        if (buffer && used + bytes <= given)
            std::memcpy(reinterpret_cast<BYTE*>(buffer) + used, r.name, bytes);
        // `used` grows even when a name does not fit, so it ends as the size needed and no later
        // name is copied behind a gap. With 20 bytes given and names of 5 and 6 characters, 12
        // bytes are copied, `used` becomes 26 and *size 28.
        used += bytes;
        return ++names == kStampMaxCount;
    });
    // A null buffer counts as too small, so a size query here gives kStampBufferSmall together
    // with the size, whereas the built-in list answers such a query with kStampOk when `count` is
    // null too.
    const bool terminated = buffer && used + sizeof(WCHAR) <= given;
    if (terminated) buffer[used / sizeof(WCHAR)] = 0;
    if (count) *count = names;
    *size = used + sizeof(WCHAR);
    if (!terminated) return kStampBufferSmall;
    return walked;
}

int Usr_StampExists(HANDLE printer, const WCHAR* name, ModelHandle* model) {
    if (!name) return kStampFailed;
    // Tested before the store is opened, so asking for a built-in name never creates the key.
    if (Usr_IsBuiltinStampName(name)) return kStampBuiltinName;
    int opened = kStampFailed;
    const KeyPtr key = OpenStamps(printer, model, &opened);
    if (opened != kStampOk) return opened == kStampFailed ? kStampFailed : kStampNoKey;
    bool found = false;
    if (FindStamp(key.get(), name, false, nullptr, &found) != kStampOk) return kStampEnumError;
    return found ? kStampOk : kStampFailed;
}

int Usr_DeleteStamp(HANDLE printer, const WCHAR* name, ModelHandle* model) {
    if (!name) return kStampFailed;
    if (Usr_IsBuiltinStampName(name)) return kStampBuiltinName;
    int opened = kStampFailed;
    const KeyPtr key = OpenStamps(printer, model, &opened);
    if (opened != kStampOk) return opened == kStampFailed ? kStampFailed : kStampNoKey;
    bool found = false;
    if (FindStamp(key.get(), name, false, nullptr, &found) != kStampOk || !found)
        return kStampFailed;
    // The search matched the name in the record, but the registry deletes by value name. The two
    // agree because adding and creating store each record under its own name.
    return RegDeleteValueW(key.get(), name) == ERROR_SUCCESS ? kStampOk : kStampDeleteError;
}

int Usr_CheckStampName(HANDLE printer, const WCHAR* name, ModelHandle* model, int kind) {
    if (!name) return kStampOk;
    if (Usr_IsBuiltinStampName(name)) return kind == 1 ? kStampNameBuiltinKind1 : kStampNameTaken;
    int opened = kStampFailed;
    const KeyPtr key = OpenStamps(printer, model, &opened);
    if (opened != kStampOk) return opened;
    StampRecord match{};
    bool found = false;
    DWORD stored = 0;
    // Passing `stored` makes the walk run to the end even after a match, and case is ignored
    // because value names ignore it.
    if (FindStamp(key.get(), name, true, &match, &found, &stored) != kStampOk)
        return kStampEnumError;
    if (found) {
        const bool emptyText = match.text[0] == 0;
        // The stored stamp's text decides the answer: for kind 1 an empty text gives 2 and a
        // filled one 15, for kind 2 an empty text gives 16 and a filled one 2.
        if (kind == 1) return emptyText ? kStampNameTaken : kStampNameTakenWithText;
        if (kind == 2) return emptyText ? kStampNameTakenEmptyText : kStampNameTaken;
        return kStampNameTaken;
    }
    return stored < kStampMaxCount ? kStampOk : kStampFull;
}

int Usr_AddStamp(HANDLE printer, const StampRecord* record, ModelHandle* model) {
    if (!record) return kStampFailed;
    // Work on a copy, so that the name can be terminated without changing the caller's record.
    StampRecord copy = *record;
    copy.name[32] = 0;
    int opened = kStampFailed;
    const KeyPtr key = OpenStamps(printer, model, &opened);
    if (opened != kStampOk) return opened == kStampFailed ? kStampFailed : kStampNoKey;
    StampRecord match{};
    bool found = false;
    DWORD stored = 0;
    if (FindStamp(key.get(), copy.name, true, &match, &found, &stored) != kStampOk)
        return kStampEnumError;
    // Value names ignore case, so a name that differs only in case would overwrite another
    // stamp under its old name: that name is taken, not replaced.
    if (found && lstrcmpW(match.name, copy.name) != 0) return kStampNameTaken;
    // The limit applies to new names alone; a stamp already stored under exactly this name is
    // replaced even when 32 are present.
    if (!found && stored >= kStampMaxCount) return kStampFull;
    return RegSetValueExW(key.get(), copy.name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&copy),
                          sizeof copy) == ERROR_SUCCESS
               ? kStampOk
               : kStampWriteError;
}

int Usr_CompareStamp(HANDLE printer, const StampRecord* record, ModelHandle* model) {
    if (!record) return kStampFailed;
    int opened = kStampFailed;
    const KeyPtr key = OpenStamps(printer, model, &opened);
    if (opened != kStampOk) return opened == kStampFailed ? kStampFailed : kStampNoKey;
    // This copy serves just for a terminated name to search with; the comparison below uses the
    // caller's record.
    StampRecord name = *record;
    name.name[32] = 0;
    StampRecord stored{};
    bool found = false;
    if (FindStamp(key.get(), name.name, false, &stored, &found) != kStampOk) return kStampEnumError;
    if (!found) return kStampNotFound;
    // The texts are compared over all 65 characters, including those behind the terminator, so
    // callers should zero a record before filling it. The scale and the image file take no part.
    const bool same =
        std::memcmp(stored.text, record->text, sizeof stored.text) == 0 &&
        stored.setting301 == record->setting301 && stored.setting300 == record->setting300 &&
        stored.flag1287 == record->flag1287 && stored.setting302 == record->setting302 &&
        stored.setting303 == record->setting303 && stored.flag1288 == record->flag1288 &&
        SameFont(stored.font, record->font);
    return same ? kStampOk : kStampDiffers;
}
