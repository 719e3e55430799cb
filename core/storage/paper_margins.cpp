// Paper margins. The administrator's array may hold a paper code twice (older writers appended);
// the first entry is the one that counts, for reads and for replacement alike.
#include "core/storage/paper_margins.h"

#include <cstring>
#include <string>

#include "core/model/model_file.h"
#include "core/storage/chunked_data.h"
#include "core/storage/user_store.h"
#include "ddm/shared/margin_order.h"
#include "plat/owners.h"

namespace {

// Keeps print margins by paper code in two places: an array in the printer's indexed data, held in
// memory by a MarginHolder, and one registry value per code under a key of the current user. Both
// hold the margins in stored order, and the functions that take an order convert to or from the
// caller's order 1 or 2. Changes to the array stay in memory until Usr_SaveMarginArray writes it
// whole. The user's key is opened through one function, which creates it and seeds it from the
// machine's key if it does not open. The effective margin is the user's value, else the array's,
// else the default.
constexpr DWORD kEntryBytes = sizeof(PaperMarginEntry);

// The copy includes the terminator and belongs to the caller, who frees it with GlobalFree; null
// when memory runs out.
WCHAR* GlobalCopy(const std::u16string& text) {
    auto* out = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return out;
}

std::u16string CodeName(WORD paperCode) {
    // The largest WORD, 65535, takes five digits and a terminator, so eight characters are enough.
    WCHAR name[8];
    wsprintfW(name, u"%u", static_cast<unsigned>(paperCode));
    return name;
}

// Returns -1 for a missing holder or an empty array as well as for an absent code, so callers need
// only test for a negative index.
int FirstEntry(const MarginHolder* holder, WORD paperCode) {
    if (!holder || !holder->entries) return -1;
    for (DWORD i = 0; i < holder->count; ++i)
        if (holder->entries[i].paperCode == paperCode) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Null only when the holder itself cannot be allocated. A printer without a usable array gives a
// zero-filled holder, which the lookups treat as empty and Usr_PutArrayMargin can grow.
MarginHolder* Usr_LoadMarginArray(HANDLE printer) {
    auto* holder = static_cast<MarginHolder*>(GlobalAlloc(GPTR, sizeof(MarginHolder)));
    if (!holder) return nullptr;
    // The page event reads the array at every page: its size is asked once, not again before
    // the chunks.
    BYTE* bytes = nullptr;
    DWORD read = 0;
    // A partial entry at the end is dropped: the count is whole entries only.
    if (Prd_ReadIndexedDataAlloc(printer, kPrdPaperMarginArray, &bytes, &read) != 1 ||
        read / kEntryBytes == 0) {
        // A read can succeed with less than one entry, and that block still has to be freed;
        // GlobalFree ignores null.
        GlobalFree(bytes);
        return holder;
    }
    // The holder takes over the block that was read, without copying it, so Usr_FreeMarginArray
    // must free both.
    holder->entries = reinterpret_cast<PaperMarginEntry*>(bytes);
    // Two entries followed by 7 stray bytes give a count of 2, and byteLength then covers just
    // those two.
    holder->count = read / kEntryBytes;
    holder->byteLength = holder->count * kEntryBytes;
    return holder;
}

// An empty holder is refused rather than written, so saving cannot clear the printer's array;
// Usr_ClearMargins does that.
int Usr_SaveMarginArray(HANDLE printer, const MarginHolder* holder) {
    if (!holder || !holder->entries || holder->count == 0) return kMarginBadOrder;
    return Prd_WriteIndexedData(printer, reinterpret_cast<const BYTE*>(holder->entries),
                                holder->count * kEntryBytes, kPrdPaperMarginArray) == 1
               ? kMarginOk
               : kMarginWriteFailed;
}

int Usr_FreeMarginArray(MarginHolder* holder) {
    if (!holder) return kMarginNotFound;
    // The entries go first, because their pointer is lost once the holder is freed.
    if (holder->entries) GlobalFree(holder->entries);
    GlobalFree(holder);
    return kMarginOk;
}

int Usr_GetArrayMargin(HANDLE, const MarginHolder* holder, WORD paperCode, std::int32_t stored[4]) {
    const int i = FirstEntry(holder, paperCode);
    if (i < 0 || !stored) return kMarginNotFound;
    std::memcpy(stored, holder->entries[i].margins, sizeof holder->entries[i].margins);
    return kMarginOk;
}

// Overwrites the first entry with this code or appends a new one. Later duplicates are left alone,
// since lookups stop at the first.
int Usr_PutArrayMargin(HANDLE, MarginHolder* holder, WORD paperCode, const std::int32_t stored[4]) {
    if (!holder || !stored) return kMarginNotFound;
    int i = FirstEntry(holder, paperCode);
    if (i < 0) {
        const DWORD bytes = (holder->count + 1) * kEntryBytes;
        auto* grown = static_cast<PaperMarginEntry*>(GlobalAlloc(GPTR, bytes));
        // The old block is still in place here, so running out of memory leaves the holder
        // unchanged.
        if (!grown) return kMarginNotFound;
        if (holder->entries) {
            std::memcpy(grown, holder->entries, holder->count * kEntryBytes);
            GlobalFree(holder->entries);
        }
        holder->entries = grown;
        // The new entry's index is the old count: with 2 entries, i becomes 2 and the count 3.
        i = static_cast<int>(holder->count++);
        holder->byteLength = bytes;
    }
    PaperMarginEntry& e = holder->entries[i];
    e.paperCode = paperCode;
    e.zero = 0;
    std::memcpy(e.margins, stored, sizeof e.margins);
    return kMarginOk;
}

int Usr_GetArrayMarginConverted(HANDLE printer, WORD paperCode, std::int32_t caller[4],
                                const MarginHolder* holder, int order) {
    // Checked before the lookup, so a bad order is reported even when the paper code is absent.
    if (order != 1 && order != 2) return kMarginBadOrder;
    std::int32_t stored[4];
    const int result = Usr_GetArrayMargin(printer, holder, paperCode, stored);
    if (result != kMarginOk) return result;
    return Usr_ConvertMarginOrder(kMarginToCaller, order, stored, caller);
}

int Usr_SetArrayMargin(HANDLE printer, WORD paperCode, const std::int32_t caller[4],
                       MarginHolder* holder, int order) {
    std::int32_t stored[4], in[4];
    // The converter takes the stored array and then the caller's in both directions and may write
    // to either, so the const input is copied first.
    std::memcpy(in, caller, sizeof in);
    if (Usr_ConvertMarginOrder(kMarginToStored, order, stored, in) != 1) return kMarginBadOrder;
    return Usr_PutArrayMargin(printer, holder, paperCode, stored);
}

int Usr_DefaultMarginsRaw(std::int32_t stored[4]) {
    for (int i = 0; i < 4; ++i)
        stored[i] = kDefaultMargin;
    return kMarginOk;
}

int Usr_DefaultMargins(std::int32_t caller[4], int order) {
    std::int32_t stored[4];
    Usr_DefaultMarginsRaw(stored);
    return Usr_ConvertMarginOrder(kMarginToCaller, order, stored, caller) == 1 ? kMarginOk
                                                                               : kMarginBadOrder;
}

int Usr_BuildMachineMarginKeyPath(const WCHAR* modelKeyPath, WCHAR** path) {
    if (!path) return kMarginNoMemory;
    *path = nullptr;
    std::u16string full = modelKeyPath ? modelKeyPath : u"";
    // The empty test keeps back() off an empty string and avoids a leading backslash: no model
    // path gives the bare key name, while "A\B" gets a separator first.
    if (!full.empty() && full.back() != u'\\') full.push_back(u'\\');
    full.append(kUsrPaperMarginKey);
    *path = GlobalCopy(full);
    return *path ? kMarginOk : kMarginNoMemory;
}

// On success the caller closes the key and frees the path copy, if one was asked for; on failure
// both are null.
int Usr_OpenUserMarginKey(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath, HKEY* key,
                          WCHAR** pathCopy) {
    if (!key) return kMarginNotFound;
    *key = nullptr;
    if (pathCopy) *pathCopy = nullptr;
    WCHAR path[kUsrMaxKeyPath];
    if (!Usr_BuildPaperMarginKeyPath(printer, model, path, kUsrMaxKeyPath)) return kMarginNotFound;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, key) != ERROR_SUCCESS) {
        *key = nullptr;
        WCHAR* machinePath = nullptr;
        // Built before the user's key is created: failing afterwards would leave an empty key that
        // opens next time and is never seeded.
        if (Usr_BuildMachineMarginKeyPath(modelKeyPath, &machinePath) != kMarginOk)
            return kMarginNotFound;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                            nullptr) != ERROR_SUCCESS) {
            *key = nullptr;
            GlobalFree(machinePath);
            return kMarginKeyFailed;
        }
        HKEY seed = nullptr;
        // A missing machine key is no error; the user's key then simply starts empty.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, &seed) == ERROR_SUCCESS) {
            const KeyPtr owned(seed);
            Usr_CopyRegistryTree(*key, seed);
        }
        GlobalFree(machinePath);
    }
    if (pathCopy) {
        *pathCopy = GlobalCopy(path);
        if (!*pathCopy) {
            RegCloseKey(*key);
            *key = nullptr;
            return kMarginNoMemory;
        }
    }
    return kMarginOk;
}

// Even a read can create and seed the user's key, because it goes through Usr_OpenUserMarginKey.
int Usr_ReadUserMargin(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath,
                       WORD paperCode, std::int32_t stored[4]) {
    HKEY opened = nullptr;
    const int result = Usr_OpenUserMarginKey(printer, model, modelKeyPath, &opened, nullptr);
    const KeyPtr key(opened);
    if (result != kMarginOk) return result;
    BYTE value[20];
    DWORD size = sizeof value, type = 0;
    if (RegQueryValueExW(key.get(), CodeName(paperCode).c_str(), nullptr, &type, value, &size) !=
            ERROR_SUCCESS ||
        size < sizeof value)
        return kMarginMissing;
    // The first four bytes hold the paper code, which is skipped; the four margins fill bytes 4 to
    // 19.
    std::memcpy(stored, value + 4, 16);
    return kMarginOk;
}

int Usr_WriteUserMarginRaw(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath,
                           WORD paperCode, const std::int32_t stored[4]) {
    HKEY opened = nullptr;
    const int result = Usr_OpenUserMarginKey(printer, model, modelKeyPath, &opened, nullptr);
    const KeyPtr key(opened);
    if (result != kMarginOk) return result;
    BYTE value[20];
    // Widened to fill the four bytes ahead of the margins: code 9 is stored as 09 00 00 00 under
    // the value name "9".
    const DWORD code = paperCode;
    std::memcpy(value, &code, 4);
    std::memcpy(value + 4, stored, 16);
    return RegSetValueExW(key.get(), CodeName(paperCode).c_str(), 0, REG_BINARY, value,
                          sizeof value) == ERROR_SUCCESS
               ? kMarginOk
               : kMarginWriteFailed;
}

int Usr_ReadUserMarginConverted(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath,
                                WORD paperCode, std::int32_t caller[4], int order) {
    // Tested first so that a bad order does not create the user's key as a side effect.
    if (order != 1 && order != 2) return kMarginBadOrder;
    std::int32_t stored[4];
    const int result = Usr_ReadUserMargin(printer, model, modelKeyPath, paperCode, stored);
    if (result != kMarginOk) return result;
    return Usr_ConvertMarginOrder(kMarginToCaller, order, stored, caller);
}

int Usr_WriteUserMargin(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath,
                        WORD paperCode, const std::int32_t caller[4], int order) {
    std::int32_t stored[4], in[4];
    std::memcpy(in, caller, sizeof in);
    // Converting before the key is opened means a bad order leaves the registry untouched.
    if (Usr_ConvertMarginOrder(kMarginToStored, order, stored, in) != 1) return kMarginBadOrder;
    return Usr_WriteUserMarginRaw(printer, model, modelKeyPath, paperCode, stored);
}

// Without perUser the printer's array is deleted; otherwise the user's key is emptied, and
// modelKeyPath serves only to find the seed.
int Usr_ClearMargins(HANDLE printer, ModelHandle* model, int perUser, const WCHAR* modelKeyPath) {
    if (!perUser)
        return Prd_DeleteIndexedData(printer, kPrdPaperMarginArray) == 1 ? kMarginOk
                                                                         : kMarginNotFound;
    // Opening first seeds a new user, so that the seed is not copied back in on the next read.
    {
        // The inner scope closes this handle before the tree is deleted.
        HKEY seeded = nullptr;
        const int opened = Usr_OpenUserMarginKey(printer, model, modelKeyPath, &seeded, nullptr);
        const KeyPtr owned(seeded);
        if (opened != kMarginOk) return kMarginNotFound;
    }
    WCHAR path[kUsrMaxKeyPath];
    if (!Usr_BuildPaperMarginKeyPath(printer, model, path, kUsrMaxKeyPath)) return kMarginNotFound;
    Usr_DeleteRegistryTree(HKEY_CURRENT_USER, path);
    HKEY created = nullptr;
    // The empty key must exist afterwards, because Usr_OpenUserMarginKey seeds whenever the open
    // fails and would bring the machine's margins back.
    const LONG made = RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &created, nullptr);
    const KeyPtr owned(created);
    return made == ERROR_SUCCESS ? kMarginOk : kMarginNotFound;
}

int Usr_GetEffectiveMargin(HANDLE printer, ModelHandle* model, WORD paperCode,
                           std::int32_t caller[4], const WCHAR* modelKeyPath,
                           const MarginHolder* holder, int perUser, int order) {
    if (order != 1 && order != 2) return kMarginBadOrder;
    std::int32_t stored[4];
    // With perUser zero the registry is not touched. Any failure falls through to the next source,
    // so a null holder or an unreadable user key still ends in the defaults.
    if (!(perUser &&
          Usr_ReadUserMargin(printer, model, modelKeyPath, paperCode, stored) == kMarginOk) &&
        Usr_GetArrayMargin(printer, holder, paperCode, stored) != kMarginOk)
        Usr_DefaultMarginsRaw(stored);
    return Usr_ConvertMarginOrder(kMarginToCaller, order, stored, caller) == 1 ? kMarginOk
                                                                               : kMarginBadOrder;
}
