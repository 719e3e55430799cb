// UserSettingInfo records between the PrinterDataRecord and the per-user store. Fields are read
// and written by DDMID through the settings access of the library, in the order of the lists.
// A text written into the PrinterDataRecord first clears its whole field, so that nothing of an
// earlier user's (possibly protected) text stays behind the new terminator.
#include "core/storage/user_setting_store.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/model/model_data.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/chunked_data.h"
#include "core/storage/user_store.h"
#include "plat/le_bytes.h"
#include "setting_table.h"

namespace {

// Moves a fixed-size record of user settings between a printer's settings record and the stores,
// field by field from lists that give each setting an id, type, offset and size. Loading tries the
// user's value, then the administrators' copy kept with the printer, and lays what it finds over
// fresh defaults, so a caller gets a complete record even when nothing is stored. Saving writes
// either the whole record or one new block joined with the stored other one. Build and apply are
// the two directions between the printer record and this layout, and both stop at the first field
// that fails.
constexpr const WCHAR* kValueName = u"UserSettingInfo";
// Resource string of the default user text, and its longest form.
constexpr UINT kDefaultUserTextId = 5052;
constexpr int kDefaultUserTextChars = 32;
constexpr DWORD kNoUserTextBit = 0xFFFF0000u + 25;

// Defaults of the listed settings: the user text, an empty text or a number.
enum class Fill { kUserText, kEmpty, kNumber };
// `value` counts for kNumber alone; the other two kinds ignore it.
struct UsiDefault {
    WORD ddmid;
    Fill fill;
    DWORD value;
};
constexpr UsiDefault kDefaults[] = {
    {0x141e, Fill::kUserText, 0}, {0x1436, Fill::kUserText, 0}, {0x1409, Fill::kEmpty, 0},
    {0x140a, Fill::kEmpty, 0},    {0x141b, Fill::kEmpty, 0},    {0x1427, Fill::kEmpty, 0},
    {0x141c, Fill::kEmpty, 0},    {0x1429, Fill::kEmpty, 0},    {0x142f, Fill::kEmpty, 0},
    {0x1437, Fill::kEmpty, 0},    {0x1438, Fill::kEmpty, 0},    {0x143c, Fill::kEmpty, 0},
    {0x143e, Fill::kEmpty, 0},    {0x1440, Fill::kEmpty, 0},    {0x1441, Fill::kEmpty, 0},
    {0x142d, Fill::kNumber, 0},   {0x143a, Fill::kNumber, 0},   {0x1431, Fill::kNumber, 1},
    {0x1433, Fill::kNumber, 1},   {0x1435, Fill::kNumber, 1},   {0x141a, Fill::kNumber, 0},
    {0x143f, Fill::kNumber, 0},
};
// Every setting of the two blocks gets a default.
static_assert(std::size(kDefaults) == 5 + 17);

const UsiField* FindField(WORD ddmid) {
    for (const UsiFieldList* list : {&kUsiBlock1Fields, &kUsiBlock2Fields}) {
        for (std::size_t i = 0; i < list->count; ++i) {
            if (list->fields[i].ddmid == ddmid) return &list->fields[i];
        }
    }
    return nullptr;
}

// The characters of a text field of `bytes` bytes, up to its terminator or its last character.
std::u16string FieldText(const BYTE* field, std::size_t bytes) {
    std::u16string text;
    // The last character is never read, so a field of 66 bytes yields at most 32 characters even
    // when it has no terminator.
    for (std::size_t i = 0; i + 1 < bytes / sizeof(WCHAR); ++i) {
        const auto c = static_cast<char16_t>(le::Load16(field + i * sizeof(WCHAR)));
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

bool ReadField(void* printerRecord, const UsiField& f, BYTE* out) {
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetValue(f.ddmid, nullptr, printerRecord, &type, &length, &slot) != kDdmOk)
        return false;
    BYTE* to = out + f.offset;
    if (type == kDdmText) {
        // The engine counts the text inside its field; the record's field may hold less.
        const auto chars =
            std::min<std::size_t>(length >= 2 ? (length - 2) / 2 : 0, f.size / 2 - 1);
        // `length` includes the terminator: a length of 22 means 10 characters, of which a 16-byte
        // field takes 7. The terminator itself comes from the caller, which has zeroed the record.
        std::memcpy(to, Ddm_SlotPointer(&slot), chars * sizeof(WCHAR));
        return true;
    }
    // A font has no place in this record, and a value without length counts as a failure, not as
    // zero.
    if (type == kDdmFont || length <= 0) return false;
    std::memcpy(to, &slot, std::min<std::size_t>(static_cast<std::size_t>(length), f.size));
    return true;
}

bool WriteField(void* printerRecord, const UsiField& f, const BYTE* record) {
    const BYTE* from = record + f.offset;
    if (f.type != kDdmText) {
        // Starting from zero widens a field of fewer than eight bytes without stray upper bytes.
        ULONGLONG value = 0;
        std::memcpy(&value, from, std::min<std::size_t>(f.size, sizeof value));
        return Ddm_SetValue(f.ddmid, nullptr, printerRecord, f.type, f.size, &value) == kDdmOk;
    }
    const std::u16string text = FieldText(from, f.size);
    const Ddmid id{f.ddmid};
    const DdmidDescriptor* desc = Ddm_FindDescriptor(Ddm_FindRangeIndex(id), id);
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    // All checks come before the clearing, so a text that is too long leaves the old one in place.
    // Ddm_GetValue is called for the address of the field, not for its text.
    if (!desc || (text.size() + 1) * sizeof(WCHAR) > desc->size ||
        Ddm_GetValue(f.ddmid, nullptr, printerRecord, &type, &length, &slot) != kDdmOk ||
        type != kDdmText) {
        return false;
    }
    std::memset(const_cast<void*>(Ddm_SlotPointer(&slot)), 0, desc->size);
    const WCHAR* p = text.c_str();
    // For a text the last argument is the address of a pointer to the characters; for a number, as
    // above, it is the address of the value.
    return Ddm_SetValue(f.ddmid, nullptr, printerRecord, kDdmText,
                        static_cast<LONG>((text.size() + 1) * sizeof(WCHAR)), &p) == kDdmOk;
}

bool ApplyList(void* printerRecord, const UsiFieldList& list, const BYTE* record) {
    for (std::size_t i = 0; i < list.count; ++i) {
        // Fields written before a failure stay written, so after a 0 the printer record may hold a
        // mix of old and new settings.
        if (!WriteField(printerRecord, list.fields[i], record)) return false;
    }
    return true;
}

// A complete record of the current version holding the defaults.
void FreshDefaults(int noUserText, BYTE* record) {
    std::memset(record, 0, kUserSettingInfoSize);
    le::Store16(record, kUserSettingInfoVersion);
    le::Store16(record + kUsiBlock1LengthOffset, kUsiBlock1Size);
    le::Store16(record + kUsiBlock2LengthOffset, kUsiBlock2Size);
    Usr_InitUserSettingInfoDefaults(noUserText, record);
}

// A stored block's length, bounded by the block it describes.
std::size_t BlockLength(const BYTE* record, std::size_t lengthOffset, std::size_t blockSize) {
    // A stored length of 0xFFFF is cut to the block's size, so a copy cannot run past the block.
    return std::min<std::size_t>(le::Load16(record + lengthOffset), blockSize);
}

}  // namespace

int Usr_BuildUserSettingInfo(HANDLE, ModelHandle* model, void* printerRecord, BYTE* out) {
    if (!model || !printerRecord || !out) return 0;
    std::memset(out, 0, kUserSettingInfoSize);
    le::Store16(out, kUserSettingInfoVersion);
    le::Store16(out + kUsiBlock1LengthOffset, kUsiBlock1Size);
    le::Store16(out + kUsiBlock2LengthOffset, kUsiBlock2Size);
    for (const UsiFieldList* list : {&kUsiHeaderFields, &kUsiBlock1Fields, &kUsiBlock2Fields}) {
        for (std::size_t i = 0; i < list->count; ++i) {
            // One unreadable field fails the whole build and leaves `out` partly filled; callers
            // must not use it after a 0.
            if (!ReadField(printerRecord, list->fields[i], out)) return 0;
        }
    }
    int error = 0;
    WCHAR* name = Ddd_GetModelName(model, &error);
    if (!name) return 0;
    // A long model name is cut one character short of its field, so that a zero from the clearing
    // above ends it.
    const std::size_t chars =
        std::min<std::size_t>(lstrlenW(name), kUsiNameBytes / sizeof(WCHAR) - 1);
    std::memcpy(out + kUsiNameOffset, name, chars * sizeof(WCHAR));
    Ddd_FreeBlock(name);
    return 1;
}

int Usr_ApplyUserSettingInfo(void* printerRecord, const BYTE* record, int kind) {
    if (!printerRecord || !record) return 0;
    // kUsiWhole applies both blocks and kUsiBlock2Only the second; any other kind,
    // kUsiAdministrator included, applies the first alone.
    if (kind != kUsiBlock2Only && !ApplyList(printerRecord, kUsiBlock1Fields, record)) return 0;
    if ((kind == kUsiWhole || kind == kUsiBlock2Only) &&
        !ApplyList(printerRecord, kUsiBlock2Fields, record)) {
        return 0;
    }
    return 1;
}

int Usr_InitUserSettingInfoDefaults(int noUserText, BYTE* record) {
    if (!record) return 0;
    // With `noUserText` this stays empty, so the user text fields are defaulted to empty texts.
    WCHAR userText[kDefaultUserTextChars + 1] = {};
    if (!noUserText)
        LoadStringW(Sys_GetResourceModule(), kDefaultUserTextId, userText,
                    kDefaultUserTextChars + 1);
    for (const UsiDefault& d : kDefaults) {
        // The result is used without a test, so each id in kDefaults must be in one of the two
        // block lists; the assertion on the table checks only the number of entries.
        const UsiField* f = FindField(d.ddmid);
        BYTE* to = record + f->offset;
        std::memset(to, 0, f->size);
        if (d.fill == Fill::kNumber) {
            std::memcpy(to, &d.value, std::min<std::size_t>(f->size, sizeof d.value));
        } else if (d.fill == Fill::kUserText) {
            const std::size_t chars =
                std::min<std::size_t>(lstrlenW(userText), f->size / sizeof(WCHAR) - 1);
            std::memcpy(to, userText, chars * sizeof(WCHAR));
        }
    }
    return 1;
}

int Usr_HasNoUserTextCapability(ModelHandle* model) {
    return model && Ddd_HasCapability(model->model, kNoUserTextBit) ? 1 : 0;
}

int Usr_HasUserSettingInfo(HANDLE printer, ModelHandle* model) {
    WCHAR path[kUsrMaxKeyPath];
    if (Usr_GetPrinterKeyPath(printer, model, nullptr, 0, path, kUsrMaxKeyPath) != kUsrRead)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0, size = 0;
    const LONG error = RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    // Only the presence of the user's own value is tested, not its type or size, and the
    // administrators' copy is not considered.
    return error == ERROR_SUCCESS ? 1 : 0;
}

int Usr_LoadUserSettingInfo(HANDLE printer, ModelHandle* model, BYTE* out, int kind,
                            int accountMode) {
    if (!printer || !model || !out) return 0;
    std::vector<BYTE> source(kUserSettingInfoSize);
    bool found = false, administrators = false;
    if (kind != kUsiAdministrator) {
        const int read = Usr_ReadPrinterValue(printer, model, source.data(), kUserSettingInfoSize,
                                              nullptr, nullptr, kValueName);
        // A failed read ends the load, while a value that is merely absent leads on to the
        // administrators' copy.
        if (read == kUsrFailed) return 0;
        found = read == kUsrRead;
    }
    if (!found) {
        DWORD stored = 0;
        if (Prd_ReadIndexedData(printer, kPrdUserSettingInfo, nullptr, &stored)) {
            // The buffer has at least the size of a current record, so a shorter stored one is
            // followed by zeros.
            source.assign(std::max<std::size_t>(stored, kUserSettingInfoSize), 0);
            found = administrators =
                Prd_ReadIndexedData(printer, kPrdUserSettingInfo, source.data(), &stored) == 1;
        }
    }
    const int noUserText = Usr_HasNoUserTextCapability(model);
    FreshDefaults(noUserText, out);
    if (found) Usr_UpgradeUserSettingInfo(source.data(), out, accountMode);
    // The administrators' copy supplies the first block; the second is set back to the defaults,
    // also when kUsiAdministrator asked for that copy.
    if (administrators) {
        BYTE defaults[kUserSettingInfoSize];
        FreshDefaults(noUserText, defaults);
        std::memcpy(out + kUsiBlock2Offset, defaults + kUsiBlock2Offset,
                    BlockLength(out, kUsiBlock2LengthOffset, kUsiBlock2Size));
    }
    return 1;
}

int Usr_SaveUserSettingInfo(HANDLE printer, ModelHandle* model, const BYTE* record, int kind) {
    if (!printer || !model || !record || kind < kUsiWhole || kind > kUsiAdministrator) return 0;
    // The administrators' record is written as given, without joining it to a stored one.
    if (kind == kUsiAdministrator)
        return Prd_WriteIndexedData(printer, record, kUserSettingInfoSize, kPrdUserSettingInfo);
    BYTE work[kUserSettingInfoSize];
    std::memcpy(work, record, sizeof work);
    if (kind != kUsiWhole) {
        BYTE stored[kUserSettingInfoSize] = {};
        const int read = Usr_ReadPrinterValue(printer, model, stored, sizeof stored, nullptr,
                                              nullptr, kValueName);
        // Stopping here keeps a failed read from overwriting the stored block that this save
        // should preserve.
        if (read == kUsrFailed) return 0;
        // The block kept is taken from the stored record in the current layout.
        BYTE current[kUserSettingInfoSize] = {};
        // When nothing is stored yet or the upgrade fails, the caller's other block is saved as
        // passed in.
        if (read == kUsrRead && Usr_UpgradeUserSettingInfo(stored, current, 0)) {
            if (kind == kUsiBlock2Only) {
                std::memcpy(work + kUsiBlock1Offset, current + kUsiBlock1Offset,
                            BlockLength(work, kUsiBlock1LengthOffset, kUsiBlock1Size));
            } else {
                std::memcpy(work + kUsiBlock2Offset, current + kUsiBlock2Offset,
                            BlockLength(work, kUsiBlock2LengthOffset, kUsiBlock2Size));
            }
        }
    }
    return Usr_WritePrinterValue(printer, model, work, sizeof work, REG_BINARY, nullptr,
                                 kValueName);
}

int Usr_DeleteUserSettingInfo(HANDLE printer, ModelHandle* model) {
    WCHAR path[kUsrMaxKeyPath];
    if (Usr_GetPrinterKeyPath(printer, model, nullptr, 0, path, kUsrMaxKeyPath) != kUsrRead)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return 0;
    // The administrators' copy stays, so the next load falls back on it. Deleting a value that
    // does not exist gives 0.
    const LONG error = RegDeleteValueW(key, kValueName);
    RegCloseKey(key);
    return error == ERROR_SUCCESS ? 1 : 0;
}
