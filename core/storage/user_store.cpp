// The per-user store's keys and values. Two rules keep a user's settings safe: a key is removed
// by the clean-up only when its default value says a local printer made it and the printers
// that exist are known for certain not to include it; and the key of a printer is found by its
// PRNID alone, so renaming a printer keeps its key.
#include "core/storage/user_store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/config_file.h"
#include "core/storage/chunked_data.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"

namespace {

// The mask both clean-up paths hand to Usr_DeletePrinterKey: a key whose stored attribute word
// lacks this bit is left alone.
constexpr DWORD kLocalPrinter = PRINTER_ATTRIBUTE_LOCAL;
// Registry key and value names are at most this long.
constexpr DWORD kMaxName = 260;

// Returns an empty owner on failure. `error` hands back the registry's own code, which ReadFailure
// needs to tell an absent key from one that could not be opened.
KeyPtr OpenKey(HKEY parent, const WCHAR* path, LONG* error = nullptr) {
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExW(parent, path, 0, KEY_ALL_ACCESS, &key);
    if (error) *error = result;
    return KeyPtr(result == ERROR_SUCCESS ? key : nullptr);
}

// Opens the key when it exists and otherwise makes it together with the missing keys above it, so
// a path such as "Stamps\Others" needs no separate step for its parent.
KeyPtr CreateKey(HKEY parent, const WCHAR* path) {
    HKEY key = nullptr;
    return KeyPtr(RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr) == ERROR_SUCCESS
                      ? key
                      : nullptr);
}

// The model's user key prefix (header string attribute 33); false when it has none.
bool KeyBase(ModelHandle* model, std::u16string* base) {
    if (!model) return false;
    WCHAR* text = nullptr;
    const int result = Ddd_GetRegistryKeyPath(model->model, 1, &text);
    if (result == kDddOk && text) base->assign(text);
    Ddd_FreeBlock(text);
    // The per-printer keys are its sub keys, whether or not the prefix ends with a separator.
    while (!base->empty() && base->back() == u'\\')
        base->pop_back();
    // An empty prefix counts as none, also when it held nothing but separators. With an empty path
    // the clean-up would open HKEY_CURRENT_USER itself and list its sub keys as printer keys.
    return result == kDddOk && !base->empty();
}

// Compares the whole array, terminator and anything behind it included, and case counts. So `b`
// must have as many readable characters as `a.text`, and shorter names must be padded with zeros.
bool SameText(const PrnIdText& a, const WCHAR* b) {
    return std::memcmp(a.text, b, sizeof a.text) == 0;
}

bool IsKnown(const std::vector<PrnIdText>& known, const WCHAR* name) {
    return std::any_of(known.begin(), known.end(),
                       [&](const PrnIdText& k) { return SameText(k, name); });
}

// The PRNID texts of the local printers into `known`. False when they cannot be known for
// certain: the printers cannot be listed, or one of them could not be opened or asked for its
// identifier for a reason other than its absence. A printer deleted in the meantime is absent.
bool KnownPrinterIds(std::vector<PrnIdText>* known, DWORD* printers) {
    // Usr_PurgeStalePrinterKeys fills the same vector twice; the second answer must not keep
    // printers from the first.
    known->clear();
    std::vector<BYTE> list;
    DWORD needed = 0, count = 0;
    // The first call has no room and normally only learns the size. Attempts 1 to 3 use the size
    // last asked for, so a list that keeps growing ends in false after four calls.
    for (int attempt = 0;; ++attempt) {
        if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, list.data(),
                          static_cast<DWORD>(list.size()), &needed, &count)) {
            break;
        }
        // A printer added between the two calls asks for more room.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || attempt == 3) return false;
        list.assign(needed, 0);
    }
    *printers = count;
    // The names the records point to lie in the same block, so `list` must stay unchanged until
    // the loop ends.
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(list.data());
    for (DWORD i = 0; i < count; ++i) {
        HANDLE handle = nullptr;
        if (!OpenPrinterW(info[i].pPrinterName, &handle, nullptr)) {
            if (GetLastError() == ERROR_INVALID_PRINTER_NAME) continue;
            return false;
        }
        PrinterPtr printer(handle);
        BYTE id[kPrnIdBytes];
        const DWORD error = Usr_QueryPrnId(printer.get(), id);
        // A printer without an identifier cannot own a key, since keys are named by it. Any other
        // error leaves open which key is its own, so the whole answer becomes false.
        if (error == ERROR_FILE_NOT_FOUND) continue;
        if (error != ERROR_SUCCESS) return false;
        PrnIdText text;
        Usr_FormatPrnIdHex(id, text.text, kPrnIdTextChars);
        known->push_back(text);
    }
    return true;
}

// Only "not found" means missing. Other errors, such as denied access, are failures, so a caller
// does not take an unreadable value for one that was not set.
int ReadFailure(LONG error) {
    return error == ERROR_FILE_NOT_FOUND ? kUsrMissing : kUsrFailed;
}

}  // namespace

// Puts the path together in a string first, so the length is known before the caller's buffer is
// touched. Base "A\B" with sub key "Stamps" gives 3 + 1 + 32 + 1 + 6 = 43 characters and needs a
// `length` of 44.
int Usr_BuildPrinterKeyPath(const WCHAR* base, const BYTE* id, const WCHAR* subKey, WCHAR* path,
                            DWORD length) {
    if (!base || !id || !path) return 0;
    std::u16string full(base);
    if (full.empty() || full.back() != u'\\') full += u'\\';
    WCHAR digits[kPrnIdTextChars];
    Usr_FormatPrnIdHex(id, digits, kPrnIdTextChars);
    full += digits;
    if (subKey && *subKey) full += u'\\' + std::u16string(subKey);
    if (full.size() + 1 > length) return 0;
    std::memcpy(path, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
    return 1;
}

int Usr_GetPrinterKeyPath(HANDLE printer, ModelHandle* model, const WCHAR* subKey, int make,
                          WCHAR* path, DWORD length) {
    if (!printer || !model || !path) return kUsrFailed;
    BYTE id[kPrnIdBytes];
    // With `make` an absent PRNID is created, so failing here is an error. Without it, any failed
    // read of the PRNID is reported as kUsrMissing.
    if (make ? !Usr_EnsurePrnId(printer, id) : !Usr_ReadPrnId(printer, id))
        return make ? kUsrFailed : kUsrMissing;
    std::u16string base;
    if (!KeyBase(model, &base)) return kUsrFailed;
    return Usr_BuildPrinterKeyPath(base.c_str(), id, subKey, path, length) ? kUsrRead : kUsrFailed;
}

// Creates the key if needed and passes ownership to the caller; a null or empty `subKey` means the
// printer's key itself. The key's default value is not stored here, and Usr_DeletePrinterKey
// leaves a key without one alone.
int Usr_OpenPrinterSubKey(HANDLE printer, ModelHandle* model, const WCHAR* subKey, HKEY* key) {
    if (!key) return 0;
    *key = nullptr;
    WCHAR path[kUsrMaxKeyPath];
    if (Usr_GetPrinterKeyPath(printer, model, subKey, 1, path, kUsrMaxKeyPath) != kUsrRead)
        return 0;
    *key = CreateKey(HKEY_CURRENT_USER, path).release();
    return *key ? 1 : 0;
}

int Usr_DeletePrinterSubKey(HANDLE printer, ModelHandle* model, const WCHAR* subKey) {
    WCHAR path[kUsrMaxKeyPath];
    if (Usr_GetPrinterKeyPath(printer, model, subKey, 1, path, kUsrMaxKeyPath) != kUsrRead)
        return 0;
    // RegDeleteKeyW refuses a key that still has sub keys, so "Stamps" gives 0 as long as
    // "Stamps\Others" exists.
    return RegDeleteKeyW(HKEY_CURRENT_USER, path) == ERROR_SUCCESS ? 1 : 0;
}

int Usr_BuildStampsKeyPath(HANDLE printer, ModelHandle* model, WCHAR* path, DWORD length,
                           int which) {
    // Tested before the path is built, so a wrong `which` does not make a PRNID.
    if (which != 0 && which != 1) return 0;
    return Usr_GetPrinterKeyPath(printer, model, which == 0 ? kUsrStampsKey : kUsrOtherStampsKey, 1,
                                 path, length) == kUsrRead
               ? 1
               : 0;
}

// Builds the path only: the PRNID may be made, but the key itself is not.
int Usr_BuildPaperMarginKeyPath(HANDLE printer, ModelHandle* model, WCHAR* path, DWORD length) {
    return Usr_GetPrinterKeyPath(printer, model, kUsrPaperMarginKey, 1, path, length) == kUsrRead
               ? 1
               : 0;
}

int Usr_OpenPrinterKeyToRead(HANDLE printer, ModelHandle* model, const WCHAR* subKey, HKEY* key) {
    if (!key) return kUsrFailed;
    *key = nullptr;
    WCHAR path[kUsrMaxKeyPath];
    // `make` is 0 here, so reading leaves the printer as it was. A result other than kUsrRead goes
    // to the caller unchanged.
    const int found = Usr_GetPrinterKeyPath(printer, model, subKey, 0, path, kUsrMaxKeyPath);
    if (found != kUsrRead) return found;
    LONG error = ERROR_SUCCESS;
    *key = OpenKey(HKEY_CURRENT_USER, path, &error).release();
    return *key ? kUsrRead : ReadFailure(error);
}

int Usr_ReadKeyValueAlloc(HKEY key, const WCHAR* name, BYTE** data, DWORD* size, DWORD* type) {
    if (!data || !size) return kUsrFailed;
    *data = nullptr;
    *size = 0;
    DWORD valueType = 0, length = 0;
    LONG error = RegQueryValueExW(key, name, nullptr, &valueType, nullptr, &length);
    if (error != ERROR_SUCCESS) return ReadFailure(error);
    // At least one byte is allocated, so an empty value gives a block that is not null, with size
    // 0.
    GlobalPtr<BYTE> block(static_cast<BYTE*>(GlobalAlloc(GPTR, std::max<DWORD>(length, 1))));
    if (!block) return kUsrFailed;
    // `length` goes in as the room and comes back as the size read. A value that grew since the
    // first query does not fit and ends in kUsrFailed.
    error = RegQueryValueExW(key, name, nullptr, &valueType, block.get(), &length);
    if (error != ERROR_SUCCESS) return ReadFailure(error);
    if (type) *type = valueType;
    *data = block.release();
    *size = length;
    return kUsrRead;
}

// The caller is not told the size: a value shorter than the buffer leaves the remaining bytes as
// they were, and a longer one is cut and still gives kUsrRead.
int Usr_ReadKeyValue(HKEY key, const WCHAR* name, BYTE* buffer, DWORD bufferSize, DWORD* type) {
    if (!buffer) return kUsrFailed;
    // A value that fits is read straight into the buffer, one query instead of two.
    DWORD valueType = 0, length = bufferSize;
    const LONG error = RegQueryValueExW(key, name, nullptr, &valueType, buffer, &length);
    if (error == ERROR_SUCCESS) {
        if (type) *type = valueType;
        return kUsrRead;
    }
    if (error != ERROR_MORE_DATA) return ReadFailure(error);
    // A longer value gives the buffer its beginning.
    BYTE* data = nullptr;
    DWORD size = 0;
    const int result = Usr_ReadKeyValueAlloc(key, name, &data, &size, type);
    // A 12-byte value and an 8-byte buffer give the first 8 bytes. The minimum also covers a value
    // that has shrunk since the first query.
    if (result == kUsrRead) std::memcpy(buffer, data, std::min(size, bufferSize));
    GlobalFree(data);
    return result;
}

int Usr_ReadPrinterValueAlloc(HANDLE printer, ModelHandle* model, BYTE** data, DWORD* size,
                              DWORD* type, const WCHAR* subKey, const WCHAR* name) {
    if (!data || !size) return kUsrFailed;
    *data = nullptr;
    *size = 0;
    HKEY opened = nullptr;
    const int found = Usr_OpenPrinterKeyToRead(printer, model, subKey, &opened);
    // Takes ownership before the result is tested, so each return below closes the key.
    const KeyPtr key(opened);
    if (found != kUsrRead) return found;
    return Usr_ReadKeyValueAlloc(key.get(), name, data, size, type);
}

int Usr_ReadPrinterValue(HANDLE printer, ModelHandle* model, BYTE* buffer, DWORD bufferSize,
                         DWORD* type, const WCHAR* subKey, const WCHAR* name) {
    if (!buffer) return kUsrFailed;
    HKEY opened = nullptr;
    const int found = Usr_OpenPrinterKeyToRead(printer, model, subKey, &opened);
    const KeyPtr key(opened);
    if (found != kUsrRead) return found;
    return Usr_ReadKeyValue(key.get(), name, buffer, bufferSize, type);
}

// Works in a fixed order: make the PRNID and the key, clean up stale keys, write the value, give
// the printer's key its default value, then touch the printer's data.
int Usr_WritePrinterValue(HANDLE printer, ModelHandle* model, const BYTE* data, DWORD size,
                          DWORD type, const WCHAR* subKey, const WCHAR* name) {
    if (!data && size != 0) return 0;
    WCHAR path[kUsrMaxKeyPath];
    if (Usr_GetPrinterKeyPath(printer, model, subKey, 1, path, kUsrMaxKeyPath) != kUsrRead)
        return 0;
    KeyPtr key = CreateKey(HKEY_CURRENT_USER, path);
    if (!key) return 0;
    // A null printer selects the purge. Its count is ignored, because a clean-up that deletes
    // nothing must not stop the save.
    Usr_DeletePrinterKeys(nullptr, model);
    if (RegSetValueExW(key.get(), name, 0, type, data, size) != ERROR_SUCCESS) return 0;
    // The default value belongs on the printer's key, while `key` is the sub key here. The PRNID
    // exists by now, so the path is built without `make`.
    if (subKey && *subKey) {
        WCHAR printerPath[kUsrMaxKeyPath];
        if (Usr_GetPrinterKeyPath(printer, model, nullptr, 0, printerPath, kUsrMaxKeyPath) !=
            kUsrRead) {
            return 0;
        }
        key = OpenKey(HKEY_CURRENT_USER, printerPath);
        if (!key) return 0;
    }
    // The value is already stored at this point; a 0 from here says only that the attributes could
    // not be recorded.
    const int result = Usr_StorePrinterAttributes(printer, key.get());
    // Marks the printer's record as written for clients that watch its printer data. Only the
    // size value is written again: chunks rewritten from this copy could undo a save that
    // another process made since it was read.
    DWORD stored = 0;
    if (Prd_ReadIndexedData(printer, kPrdPrinterData, nullptr, &stored))
        SetPrinterDataW(printer, const_cast<LPWSTR>(u"PrinterDataSize"), REG_DWORD,
                        reinterpret_cast<LPBYTE>(&stored), sizeof stored);
    return result;
}

int Usr_StorePrinterAttributes(HANDLE printer, HKEY printerKey) {
    if (!printer || !printerKey) return 0;
    DWORD type = 0, size = 0;
    // Any default value, whatever its type or size, is kept. The attributes are therefore those of
    // the first write and do not follow later changes to the printer.
    if (RegQueryValueExW(printerKey, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS)
        return 1;
    DWORD attributes = 0;
    bool found = false;
    // Level 5 is asked only when level 4 gives nothing. The first GetPrinterW call is expected to
    // fail and serves to set `needed`.
    for (DWORD level : {4u, 5u}) {
        DWORD needed = 0;
        GetPrinterW(printer, level, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (needed == 0 || !GetPrinterW(printer, level, info.data(), needed, &needed)) continue;
        attributes = level == 4 ? reinterpret_cast<const PRINTER_INFO_4W*>(info.data())->Attributes
                                : reinterpret_cast<const PRINTER_INFO_5W*>(info.data())->Attributes;
        found = true;
        break;
    }
    if (!found) return 0;
    return RegSetValueExW(printerKey, nullptr, 0, REG_BINARY,
                          reinterpret_cast<const BYTE*>(&attributes),
                          sizeof attributes) == ERROR_SUCCESS
               ? 1
               : 0;
}

// Merges into `to`: values of the same name are replaced and others stay. `to` must not lie below
// `from`, or the copy would descend into the keys it has just made.
int Usr_CopyRegistryTree(HKEY to, HKEY from) {
    if (!to || !from) return 0;
    for (DWORD i = 0;; ++i) {
        WCHAR name[kMaxName + 1];
        DWORD nameLength = kMaxName + 1, type = 0, size = 0;
        LONG error = RegEnumValueW(from, i, name, &nameLength, nullptr, &type, nullptr, &size);
        if (error == ERROR_NO_MORE_ITEMS) break;
        if (error != ERROR_SUCCESS) return 0;
        // One byte at least, so that an empty value still has a buffer to be read into.
        std::vector<BYTE> data(std::max<DWORD>(size, 1));
        if (RegQueryValueExW(from, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            return 0;
        RegSetValueExW(to, name, 0, type, data.data(), size);
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[kMaxName + 1];
        DWORD nameLength = kMaxName + 1;
        LONG error = RegEnumKeyExW(from, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS) break;
        if (error != ERROR_SUCCESS) return 0;
        KeyPtr target = CreateKey(to, name);
        KeyPtr source = OpenKey(from, name);
        if (!target || !source) return 0;
        Usr_CopyRegistryTree(target.get(), source.get());
    }
    return 1;
}

// Works depth first, because RegDeleteKeyW removes only keys without sub keys. An empty name is
// refused since it would open `parent` itself and empty that.
int Usr_DeleteRegistryTree(HKEY parent, const WCHAR* name) {
    if (!parent || !name || !*name) return 0;
    {
        // The inner block closes this handle before the key is deleted; a deleted key lingers
        // until its last handle is closed.
        KeyPtr key = OpenKey(parent, name);
        if (!key) return 0;
        WCHAR child[kMaxName + 1];
        DWORD length = kMaxName + 1;
        // Index 0 is asked each time because every deletion moves the remaining sub keys up.
        while (RegEnumKeyExW(key.get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS) {
            // Stopping here also keeps the loop finite: a child that cannot be deleted would be
            // returned at index 0 again and again.
            if (!Usr_DeleteRegistryTree(key.get(), child)) return 0;
            // The call replaced the room with the length of the name found, which would be too
            // little for a longer name next.
            length = kMaxName + 1;
        }
    }
    return RegDeleteKeyW(parent, name) == ERROR_SUCCESS ? 1 : 0;
}

// The default value must be exactly four bytes and share a bit with `mask`. With the local bit
// 0x40, a word of 0x48 lets the tree go and 0x10 keeps it; a key with no default value stays too.
int Usr_DeletePrinterKey(const WCHAR* name, const WCHAR* base, DWORD mask) {
    if (!name || !*name || !base) return 0;
    KeyPtr baseKey = OpenKey(HKEY_CURRENT_USER, base);
    if (!baseKey) return 0;
    DWORD attributes = 0, type = 0, size = sizeof attributes;
    {
        KeyPtr key = OpenKey(baseKey.get(), name);
        if (!key ||
            RegQueryValueExW(key.get(), nullptr, nullptr, &type,
                             reinterpret_cast<BYTE*>(&attributes), &size) != ERROR_SUCCESS ||
            size != sizeof attributes || (attributes & mask) == 0) {
            return 0;
        }
    }
    return Usr_DeleteRegistryTree(baseKey.get(), name);
}

// Usable for counting and then filling. Names shorter than 32 characters are listed as well, so a
// listed name is only a candidate and Usr_DeletePrinterKey still has to check it.
int Usr_ListForeignPrinterKeys(HKEY base, const PrnIdText* known, DWORD knownCount,
                               PrnIdText* names, DWORD* count) {
    if (!base || !count || (!known && knownCount != 0)) return 0;
    const DWORD room = names ? *count : 0;
    DWORD found = 0;
    for (DWORD i = 0;; ++i) {
        WCHAR name[kMaxName + 1];
        DWORD length = kMaxName + 1;
        if (RegEnumKeyExW(base, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        // `length` leaves out the terminator: a name of 32 characters fits with its terminator,
        // one of 33 does not.
        if (length >= kPrnIdTextChars) continue;
        // Zeroed because SameText compares the whole array, including what follows a short name.
        PrnIdText text{};
        std::memcpy(text.text, name, (length + 1) * sizeof(WCHAR));
        if (std::any_of(known, known + knownCount,
                        [&](const PrnIdText& k) { return SameText(k, text.text); })) {
            continue;
        }
        if (names) {
            // Keys added since the count was taken are left out rather than written past the end
            // of `names`.
            if (found == room) break;
            names[found] = text;
        }
        ++found;
    }
    *count = found;
    return 1;
}

// Lists the printers, then the keys that match none, then the printers again, and deletes only
// names absent from both printer lists. Any doubt about the printers ends it with nothing deleted.
int Usr_PurgeStalePrinterKeys(const WCHAR* base) {
    if (!base) return 0;
    std::vector<PrnIdText> known;
    DWORD printers = 0;
    // An empty printer list would make every key look stale, so it stops the purge.
    if (!KnownPrinterIds(&known, &printers) || printers == 0) return 0;
    std::vector<PrnIdText> foreign;
    {
        KeyPtr baseKey = OpenKey(HKEY_CURRENT_USER, base);
        if (!baseKey) return 0;
        DWORD count = 0;
        Usr_ListForeignPrinterKeys(baseKey.get(), known.data(), static_cast<DWORD>(known.size()),
                                   nullptr, &count);
        if (count == 0) return 0;
        foreign.resize(count);
        Usr_ListForeignPrinterKeys(baseKey.get(), known.data(), static_cast<DWORD>(known.size()),
                                   foreign.data(), &count);
        // The second listing may find fewer keys than the first counted; the unused entries at the
        // end are dropped.
        foreign.resize(count);
    }
    // A printer may have got its identifier and its key while the keys were listed: only the
    // printers as they are after the listing tell that a listed key has none.
    if (!KnownPrinterIds(&known, &printers)) return 0;
    int deleted = 0;
    for (const PrnIdText& name : foreign) {
        // If A and B were listed as foreign and B's printer shows up in the second list, only A is
        // passed on, and it goes only if its stored attributes have the local bit.
        if (!IsKnown(known, name.text))
            deleted += Usr_DeletePrinterKey(name.text, base, kLocalPrinter);
    }
    return deleted;
}

int Usr_DeletePrinterKeys(HANDLE printer, ModelHandle* model) {
    std::u16string base;
    if (!KeyBase(model, &base)) return 0;
    if (!printer) return Usr_PurgeStalePrinterKeys(base.c_str());
    BYTE id[kPrnIdBytes];
    // Reads the PRNID without making one: a printer that has none has no key to delete.
    if (!Usr_ReadPrnId(printer, id)) return 0;
    WCHAR text[kPrnIdTextChars];
    Usr_FormatPrnIdHex(id, text, kPrnIdTextChars);
    return Usr_DeletePrinterKey(text, base.c_str(), kLocalPrinter);
}
