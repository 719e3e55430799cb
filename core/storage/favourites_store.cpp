// Favourites store. Every value goes through the per-user store, which makes the printer's
// identifier and key as needed. A favourite's container is stored bytes of any older build or
// model: it reaches the caller only through the upgrade, and its model name is read from a
// zero-filled copy bounded by what was stored.
#include "core/storage/favourites_store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/settings/devmode_upgrade.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/paper_margins.h"
#include "core/storage/user_store.h"
#include "ddm/shared/margin_order.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/le_bytes.h"
#include "plat/owners.h"
#include "setting_ids.h"

namespace {

// These names are values inside one favourite's key, except kMarginCountValue, which lies in the
// PaperMargin subkey beside one value per paper. Those are named by decimal paper code, so the
// count's name cannot clash with one of them.
constexpr const WCHAR* kDevmodeValue = u"DEVMODE";
constexpr const WCHAR* kNameValue = u"Name";
constexpr const WCHAR* kCommentValue = u"Comment";
constexpr const WCHAR* kFlagValue = u"Flag";
constexpr const WCHAR* kMarginCountValue = u"Num";
constexpr const WCHAR* kMarginKey = u"PaperMargin";
// Four margins of 32 bits, stored little-endian one after the other.
constexpr DWORD kMarginBytes = 16;
constexpr WCHAR kCommentSeparator = u'\r';
// Names and comments as stored may be longer than a preset's; read with room to spare.
constexpr DWORD kStoredTextChars = 1024;

// The number is padded to at least two digits: 7 gives "Favorite\UserSel07", 100 gives
// "Favorite\UserSel100". Usr_DeleteFavorite formats the last part of this path itself, so the two
// formats must change together.
std::u16string FavoriteKey(int number) {
    WCHAR name[32];
    wsprintfW(name, u"%s\\UserSel%02d", kUsrFavoriteKey, number);
    return name;
}
std::u16string MarginKey(int number) {
    return FavoriteKey(number) + u"\\" + kMarginKey;
}

// The model name (setting 259) of a whole container, at most 31 characters.
std::u16string ModelNameOf(const void* container) {
    // The cast only satisfies the parameter type; the text is copied out below and the container
    // is not written here. A null text gives an empty name.
    const WCHAR* text =
        Ddm_GetTypedText(const_cast<void*>(container), nullptr, setting::kModelName);
    std::u16string name;
    for (int n = 0; text && n < kModelNameChars && text[n] != 0; ++n)
        name.push_back(text[n]);
    return name;
}

// The model name of a stored container: only the bytes stored count.
std::u16string StoredModelName(const BYTE* stored, DWORD length) {
    // A stored value may be shorter than a container, while the lookup in ModelNameOf works on a
    // whole one. Copying into a full-size block keeps that lookup inside owned memory, and a
    // longer value is cut at kSettingsContainerSize.
    GlobalPtr<> staged(Ddm_AllocContainer(kContainerFull));
    if (!staged) return u"";
    std::memcpy(staged.get(), stored, std::min<DWORD>(length, kSettingsContainerSize));
    return ModelNameOf(staged.get());
}

// A list of favourite numbers ends at its first 0 or at `count`, whichever comes first. {3, 1, 0,
// 5} with count 4 has 2 used entries, and the 5 is ignored. A null list counts as empty.
int Used(const WORD* list, int count) {
    int used = 0;
    while (list && used < count && list[used] != 0)
        ++used;
    return used;
}

// A favourite's key opened for reading, or null: its values are read through one opening.
KeyPtr OpenFavorite(HANDLE printer, ModelHandle* model, const std::u16string& key) {
    // The result of the opening is not looked at: `opened` stays null when it fails, and ReadText,
    // ReadFlag and ReadContainer each refuse a null key.
    HKEY opened = nullptr;
    Usr_OpenPrinterKeyToRead(printer, model, key.c_str(), &opened);
    return KeyPtr(opened);
}

// `chars` leaves out the terminator, so `out` must hold chars + 1. The local buffer is zeroed and
// one character longer than the size passed to the read, so text stored without a terminator still
// ends. A longer text is cut to `chars` characters; on failure `out` is left as it was.
bool ReadText(HKEY key, const WCHAR* value, WCHAR* out, int chars) {
    WCHAR text[kStoredTextChars + 1] = {};
    if (!key || Usr_ReadKeyValue(key, value, reinterpret_cast<BYTE*>(text),
                                 kStoredTextChars * sizeof(WCHAR), nullptr) != kUsrRead)
        return false;
    lstrcpynW(out, text, chars + 1);
    return true;
}

// On failure `*flag` keeps the caller's value. Callers that judge ownership start it at 1, so a
// favourite without a readable flag is treated as the user's own, not as a preset.
bool ReadFlag(HKEY key, DWORD* flag) {
    BYTE bytes[4] = {};
    DWORD type = 0;
    if (!key || Usr_ReadKeyValue(key, kFlagValue, bytes, sizeof bytes, &type) != kUsrRead)
        return false;
    *flag = le::Load32(bytes);
    return true;
}

// The stored container of a favourite, upgraded into `container`; its stored model name too.
bool ReadContainer(HANDLE printer, HKEY key, void* container, std::u16string* storedName) {
    if (!key) return false;
    BYTE* data = nullptr;
    DWORD size = 0;
    const int r = Usr_ReadKeyValueAlloc(key, kDevmodeValue, &data, &size, nullptr);
    // Ownership is taken before the result is tested, so the block is freed on every way out.
    const GlobalPtr<BYTE> owned(data);
    if (r != kUsrRead || !data) return false;
    // The upgrade takes the stored length in 16 bits; a container is far below that.
    const WORD length = static_cast<WORD>(std::min<DWORD>(size, 0xFFFF));
    // A null `container` skips the upgrade, for RebuildPresets, which wants just the model name.
    // That name is taken from the stored bytes and not from the upgraded container, so it tells
    // which model the favourite was saved for.
    if (container && Dmv_UpgradeStoredContainer(printer, data, length, container) < 0) return false;
    if (storedName) *storedName = StoredModelName(data, length);
    return true;
}

// Entries after the first 0 do not count, so 0 itself is never listed.
bool Listed(const WORD* list, int count, int number) {
    const int used = Used(list, count);
    return std::find(list, list + used, static_cast<WORD>(number)) != list + used;
}

// The presets of this model made again beside what else the index lists: the presets of
// another model leave the index (and their keys go unless a new preset took their number),
// the user's own favourites stay where they are.
bool RebuildPresets(HANDLE printer, ModelHandle* model, const std::u16string& currentName,
                    int capacity) {
    if (capacity <= 0) return false;
    // Zero-filled, so that the list is terminated wherever the stored numbers end.
    std::vector<WORD> list(static_cast<size_t>(capacity), 0);
    // An index that cannot be read is treated as empty, and the presets are then numbered from 1.
    if (!Usr_ReadFavoriteIndex(printer, model, list.data(), capacity))
        std::fill(list.begin(), list.end(), WORD{0});
    std::vector<WORD> kept, dropped;
    for (int i = 0; i < Used(list.data(), capacity); ++i) {
        const int number = list[static_cast<size_t>(i)];
        const KeyPtr key = OpenFavorite(printer, model, FavoriteKey(number));
        DWORD flag = 1;
        std::u16string name;
        // An entry is dropped only when its flag, its container and its model name all could be
        // read and together say that it is another model's preset. Any failed read keeps it, so a
        // user's favourite is not lost to a read error.
        const bool stalePreset = ReadFlag(key.get(), &flag) && flag == kFavoritePresetFlag &&
                                 ReadContainer(printer, key.get(), nullptr, &name) &&
                                 name != currentName;
        (stalePreset ? dropped : kept).push_back(static_cast<WORD>(number));
    }
    // Padding with zeros back to `capacity` terminates the list and gives
    // Usr_CreatePresetFavorites room to append.
    kept.resize(static_cast<size_t>(capacity), 0);
    if (Usr_CreatePresetFavorites(printer, model, currentName.c_str(), kept.data(), capacity) != 1)
        return false;
    // Deleting has to wait until the new presets have their numbers. With 1, 2 and 3 listed and 2
    // stale, `kept` starts as {1, 3}; the first newly added preset takes 2, and deleting key 2 now
    // would destroy it. A creation that fails also leaves the old keys in place.
    for (WORD number : dropped)
        if (!Listed(kept.data(), capacity, number)) Usr_DeleteFavorite(printer, model, number);
    return true;
}

// One preset of the model: its name and comment from the item's text, its container the
// defaults with the preset record's settings written over them.
bool BuildPreset(ModelHandle* model, WORD item, const void* defaults, void* scratch,
                 std::u16string* name, std::u16string* comment) {
    int error = 0;
    ItemCopy* raw = nullptr;
    if (Ddd_GetFeatureItem(model, kFavoritePresetSetting, item, &raw, &error) != 1) return false;
    const ItemCopyPtr copy(raw);
    void* value = nullptr;
    WCHAR* text = nullptr;
    if (Ddd_ReadFeatureItem(copy.get(), &value, &text, nullptr, nullptr) != 1 || !value)
        return false;
    const std::u16string all = text ? text : u"";
    // The text is split at its last carriage return: "Draft\rQuick print" gives the name "Draft"
    // and the comment "Quick print". Without one, `cut` is npos, so the whole text becomes the
    // name and the comment stays empty. Both are then cut to the preset limits.
    const size_t cut = all.rfind(kCommentSeparator);
    *name = all.substr(0, std::min<size_t>(cut, all.size())).substr(0, kFavoriteNameChars);
    *comment = cut == all.npos ? u"" : all.substr(cut + 1).substr(0, kFavoriteCommentChars);

    // The first two bytes of the item's value are the key of its preset record; copying them makes
    // no assumption about alignment.
    WORD key = 0;
    std::memcpy(&key, value, sizeof key);
    ModelRecord* found = nullptr;
    if (Ddd_GetRecordByKey(0, model->model, model->base, ddd::kKindPreset, key, 0, &found) !=
        kDddOk)
        return false;
    const RecordPtr preset(found);
    WORD count = 0;
    if (Ddd_GetPresetSettingCount(preset.get(), &count) != kDddOk) return false;
    // The scratch container is shared by all presets, so it is reset to the defaults first;
    // otherwise settings of the preset before would carry over.
    Ddm_CopyContainer(scratch, defaults, kContainerFull);
    // Settings are numbered from 1. Each value goes from the record into an 8-byte slot by its
    // type, and from the slot into the container. One that fails makes the whole preset fail,
    // leaving `scratch` half filled, and the caller then stores nothing from it.
    for (WORD n = 1; n <= count; ++n) {
        WORD ddmid = 0, type = 0;
        DWORD size = 0;
        const void* setting = nullptr;
        BYTE slot[8] = {};
        if (Ddd_GetPresetSetting(preset.get(), n, &ddmid, &size, &type, &setting) != kDddOk ||
            !Ddm_StoreValue(type, slot, setting) ||
            !Ddm_PutValue(ddmid, scratch, nullptr, static_cast<LONG>(size), type, slot))
            return false;
    }
    return true;
}

// The margins must already be in stored order; Usr_WriteFavoriteMargin converts them before it
// calls this.
bool WriteMargins(HANDLE printer, ModelHandle* model, int number, const WCHAR* valueName,
                  const std::int32_t stored[4]) {
    BYTE bytes[kMarginBytes];
    for (int i = 0; i < 4; ++i)
        le::Store32(bytes + 4 * i, static_cast<DWORD>(stored[i]));
    return Usr_WritePrinterValue(printer, model, bytes, kMarginBytes, REG_BINARY,
                                 MarginKey(number).c_str(), valueName) == 1;
}

// The size is tested before any byte is used, since callers pass a buffer that is not initialised
// and may be partly filled. This also turns away the 4-byte count value that shares the key.
int ToCaller(const BYTE* bytes, DWORD size, int order, std::int32_t margins[4]) {
    if (size != kMarginBytes) return 0;
    std::int32_t stored[4];
    for (int i = 0; i < 4; ++i)
        stored[i] = static_cast<std::int32_t>(le::Load32(bytes + 4 * i));
    return Usr_ConvertMarginOrder(kMarginToCaller, order, stored, margins) == kMarginOk ? 1 : 0;
}

}  // namespace

// A null argument leaves that value in the store as it is. The values are written one by one with
// no undo, so a failure keeps those already written. The flag comes last: a new favourite whose
// writing broke off has none, and Usr_FindFavoriteByName does not match it.
int Usr_WriteFavorite(HANDLE printer, ModelHandle* model, int number, const void* container,
                      const WCHAR* name, const WCHAR* comment, const DWORD* flag) {
    const std::u16string key = FavoriteKey(number);
    // The size in bytes with the terminator: "Draft" gives 6 characters, 12 bytes.
    const auto text = [](const WCHAR* t) {
        return static_cast<DWORD>((lstrlenW(t) + 1) * sizeof(WCHAR));
    };
    if (container &&
        !Usr_WritePrinterValue(printer, model, static_cast<const BYTE*>(container),
                               kSettingsContainerSize, REG_BINARY, key.c_str(), kDevmodeValue))
        return 0;
    if (name && !Usr_WritePrinterValue(printer, model, reinterpret_cast<const BYTE*>(name),
                                       text(name), REG_SZ, key.c_str(), kNameValue))
        return 0;
    if (comment && !Usr_WritePrinterValue(printer, model, reinterpret_cast<const BYTE*>(comment),
                                          text(comment), REG_SZ, key.c_str(), kCommentValue))
        return 0;
    if (flag) {
        BYTE bytes[4];
        le::Store32(bytes, *flag);
        if (!Usr_WritePrinterValue(printer, model, bytes, sizeof bytes, REG_DWORD, key.c_str(),
                                   kFlagValue))
            return 0;
    }
    return 1;
}

int Usr_WriteFavoriteIndex(HANDLE printer, ModelHandle* model, const WORD* list, int count) {
    // No list means nothing to write, which counts as success.
    if (!list) return 1;
    if (count < 0) return 0;
    // All `count` entries are written, including zeros after the end of the list.
    std::vector<BYTE> bytes(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i)
        le::Store16(bytes.data() + 2 * i, list[i]);
    return Usr_WritePrinterValue(printer, model, bytes.data(), static_cast<DWORD>(bytes.size()),
                                 REG_BINARY, kUsrFavoriteKey, kUsrFavoriteIndexValue);
}

int Usr_ReadFavoriteIndex(HANDLE printer, ModelHandle* model, WORD* list, int count) {
    if (!list || count <= 0) return 0;
    // Zero-filled, so a stored index shorter than `count` leaves a terminated list. `list` is
    // written only after a successful read.
    std::vector<BYTE> bytes(static_cast<size_t>(count) * 2, 0);
    if (Usr_ReadPrinterValue(printer, model, bytes.data(), static_cast<DWORD>(bytes.size()),
                             nullptr, kUsrFavoriteKey, kUsrFavoriteIndexValue) != kUsrRead)
        return 0;
    for (int i = 0; i < count; ++i)
        list[i] = le::Load16(bytes.data() + 2 * i);
    return 1;
}

int Usr_ReadFavorite(HANDLE printer, ModelHandle* model, const void* current,
                     const void* printerRecord, int number, void* container, WCHAR* name,
                     WCHAR* comment, DWORD* flag, int indexCapacity) {
    (void)printerRecord;
    const std::u16string path = FavoriteKey(number);
    KeyPtr key = OpenFavorite(printer, model, path);
    if (container) {
        // The current container is needed to compare models. A call without `container` makes no
        // such comparison and reads name, comment and flag as stored.
        if (!current) return 0;
        std::u16string storedName;
        // `container` is filled before the models are compared, so it may have been overwritten
        // even when 0 is returned later.
        if (!ReadContainer(printer, key.get(), container, &storedName)) return 0;
        const std::u16string currentName = ModelNameOf(current);
        if (storedName != currentName) {
            DWORD stored = 1;
            // A user's favourite of another model is not offered.
            if (!ReadFlag(key.get(), &stored) || stored != kFavoritePresetFlag) return 0;
            // The rebuild writes the presets again and may delete this key: it is opened anew.
            key.reset();
            if (!RebuildPresets(printer, model, currentName, indexCapacity)) return 0;
            // The rebuild has written a new index, so it is read again: the number may be gone. It
            // may also belong to a new preset now. If preset 2 was stale and 2 is the smallest
            // free number, the first preset added takes 2, and that one is read below.
            std::vector<WORD> list(static_cast<size_t>(indexCapacity), 0);
            if (!Usr_ReadFavoriteIndex(printer, model, list.data(), indexCapacity) ||
                !Listed(list.data(), indexCapacity, number))
                return 0;
            key = OpenFavorite(printer, model, path);
            if (!ReadContainer(printer, key.get(), container, nullptr)) return 0;
        }
    }
    // These are read after a possible rebuild and through the key opened anew, so they belong to
    // the same favourite as the container.
    if (name && !ReadText(key.get(), kNameValue, name, kFavoriteNameChars)) return 0;
    if (comment && !ReadText(key.get(), kCommentValue, comment, kFavoriteCommentChars)) return 0;
    if (flag && !ReadFlag(key.get(), flag)) return 0;
    return 1;
}

// Name and flag must both match, so a user's favourite that shares a preset's name is not taken
// for the preset. The first match in list order wins.
int Usr_FindFavoriteByName(HANDLE printer, ModelHandle* model, const void* current,
                           const WORD* list, int count, const WCHAR* name, DWORD flag) {
    if (!list || !name) return -1;
    for (int i = 0; i < Used(list, count); ++i) {
        WCHAR stored[kStoredTextChars + 1] = {};
        DWORD storedFlag = 0;
        const KeyPtr key = OpenFavorite(printer, model, FavoriteKey(list[i]));
        // The whole stored name counts, not only as much as a preset may have.
        if (ReadText(key.get(), kNameValue, stored, kStoredTextChars) &&
            ReadFlag(key.get(), &storedFlag) && lstrcmpW(stored, name) == 0 && storedFlag == flag)
            return list[i];
    }
    (void)current;
    return -1;
}

// {1, 2, 4, 0} with count 4 gives 3. A list with all of 1 to `count` in use gives -1, as does a
// null one.
int Usr_FirstFreeFavoriteNumber(const WORD* list, int count) {
    if (!list) return -1;
    for (int n = 1; n <= count; ++n)
        if (!Listed(list, count, n)) return n;
    return -1;
}

int Usr_CreatePresetFavorites(HANDLE printer, ModelHandle* model, const WCHAR* defaultsName,
                              WORD* list, int count) {
    if (!list || count <= 0 || !model) return 0;
    // The place where the next new number is appended; it grows together with the list.
    int used = Used(list, count);
    GlobalPtr<> defaults(Ddm_AllocContainer(kContainerFull));
    GlobalPtr<> scratch(Ddm_AllocContainer(kContainerFull));
    if (!defaults || !scratch ||
        Ddm_FillDefaults(model, defaults.get(), nullptr, defaultsName) != 1)
        return 0;
    // Item numbers start at 1: with `items` at 5, items 1 to 4 become presets. With 0 or 1 none is
    // made, but the index is still written.
    WORD items = 0;
    ModelRecord* feature = nullptr;
    int error = 0;
    if (Ddd_GetFeatureInfo(model, kFavoritePresetSetting, nullptr, &items, nullptr, &feature,
                           &error) != 1)
        return 0;
    // Only the item count is needed, so the feature record is released at once.
    Ddd_FreeFeatureInfo(feature);
    // The feature's last item is no preset.
    for (WORD item = 1; items >= 2 && item < items; ++item) {
        std::u16string name, comment;
        if (!BuildPreset(model, item, defaults.get(), scratch.get(), &name, &comment)) return 0;
        // The lookup reads the store through the growing list, so it also finds presets written
        // earlier in this loop. A match is overwritten under its old number, which keeps numbers
        // stable when the presets are made again.
        int number = Usr_FindFavoriteByName(printer, model, nullptr, list, count, name.c_str(),
                                            kFavoritePresetFlag);
        if (number < 0) {
            number = Usr_FirstFreeFavoriteNumber(list, count);
            if (number < 0 || used >= count) return 0;
            list[used++] = static_cast<WORD>(number);
        }
        // A failure here returns before the index is written: the stored index stays as it was,
        // though some favourite keys may already hold new values.
        const DWORD flag = kFavoritePresetFlag;
        if (!Usr_WriteFavorite(printer, model, number, scratch.get(), name.c_str(), comment.c_str(),
                               &flag))
            return 0;
    }
    // The list is terminated again after the appended numbers; a full list ends at `count`
    // instead.
    if (used < count) list[used] = 0;
    return Usr_WriteFavoriteIndex(printer, model, list, count);
}

int Usr_SaveFavoriteMargins(HANDLE printer, ModelHandle* model, int perUser, int number,
                            int order) {
    if (!model) return 0;
    const WORD papers = Ddd_CountRecords(model->model, ddd::kKindPaper);
    // Fetched in the caller's order, like the effective margins below, so that the two can be
    // compared element by element.
    std::int32_t defaults[4];
    if (Usr_DefaultMargins(defaults, order) != kMarginOk) return 0;
    WCHAR* keyPath = nullptr;
    const int pathResult = Ddd_GetRegistryKeyPath(model->model, 0, &keyPath);
    // The path is copied so that its block can be freed before the result is tested.
    const std::u16string modelKeyPath = pathResult == kDddOk && keyPath ? keyPath : u"";
    Ddd_FreeBlock(keyPath);
    if (pathResult != kDddOk) return 0;
    struct HolderDeleter {
        void operator()(MarginHolder* h) const { Usr_FreeMarginArray(h); }
    };
    // Loaded once and used for all papers; the deleter frees it on every return.
    const std::unique_ptr<MarginHolder, HolderDeleter> holder(Usr_LoadMarginArray(printer));
    if (!holder) return 0;

    // The old margins go first. Papers that are back at their defaults are skipped below, and
    // their earlier values would otherwise remain.
    Usr_DeletePrinterSubKey(printer, model, MarginKey(number).c_str());
    DWORD stored = 0;
    for (WORD n = 1; n <= papers; ++n) {
        ModelRecord* found = nullptr;
        if (Ddd_GetRecordByIndex(0, model->model, model->base, ddd::kKindPaper, n, &found) !=
            kDddOk)
            return 0;
        const RecordPtr paper(found);
        const WORD code = paper->key;
        std::int32_t margins[4];
        if (Usr_GetEffectiveMargin(printer, model, code, margins, modelKeyPath.c_str(),
                                   holder.get(), perUser, order) != kMarginOk)
            return 0;
        // Only papers that differ from the defaults are stored and counted.
        if (std::equal(margins, margins + 4, defaults)) continue;
        // Room enough for a 16-bit code: 65535 takes five digits and the terminator.
        WCHAR name[8];
        wsprintfW(name, u"%u", static_cast<unsigned>(code));
        if (!Usr_WriteFavoriteMargin(printer, model, number, order, name, margins)) return 0;
        ++stored;
    }
    // The count is written last, even when it is 0.
    return Usr_WriteFavoriteMarginCount(printer, model, number, stored);
}

int Usr_WriteFavoriteMargin(HANDLE printer, ModelHandle* model, int number, int order,
                            const WCHAR* valueName, const std::int32_t margins[4]) {
    if (!valueName || !margins) return 0;
    std::int32_t caller[4], stored[4];
    std::copy(margins, margins + 4, caller);
    // Usr_ConvertMarginOrder takes the stored array third and the caller's fourth in both
    // directions; the first argument decides which of them is filled. ToCaller uses the same
    // positions the other way round.
    if (Usr_ConvertMarginOrder(kMarginToStored, order, stored, caller) != kMarginOk) return 0;
    return WriteMargins(printer, model, number, valueName, stored) ? 1 : 0;
}

int Usr_WriteFavoriteMarginCount(HANDLE printer, ModelHandle* model, int number, DWORD count) {
    BYTE bytes[4];
    le::Store32(bytes, count);
    return Usr_WritePrinterValue(printer, model, bytes, sizeof bytes, REG_DWORD,
                                 MarginKey(number).c_str(), kMarginCountValue);
}

// 0 stands both for a stored count of 0 and for a count that could not be read.
DWORD Usr_ReadFavoriteMarginCount(HANDLE printer, ModelHandle* model, int number) {
    BYTE bytes[4] = {};
    if (Usr_ReadPrinterValue(printer, model, bytes, sizeof bytes, nullptr,
                             MarginKey(number).c_str(), kMarginCountValue) != kUsrRead)
        return 0;
    return le::Load32(bytes);
}

// On success the caller owns the key and has to close it.
int Usr_OpenFavoriteMarginKey(HANDLE printer, ModelHandle* model, HKEY* key, int number) {
    return Usr_OpenPrinterSubKey(printer, model, MarginKey(number).c_str(), key);
}

int Usr_DeleteFavoriteMargins(HANDLE printer, ModelHandle* model, int number) {
    return Usr_DeletePrinterSubKey(printer, model, MarginKey(number).c_str());
}

// A result of 0 does not prove the end of the values: a value that is not 16 bytes long, such as
// the count in the same key, gives 0 as well. `name` may already be filled then.
int Usr_EnumMarginValue(HANDLE printer, HKEY key, DWORD index, int order, WCHAR* name,
                        std::int32_t margins[4]) {
    (void)printer;
    if (!key || !name || !margins) return 0;
    BYTE bytes[kMarginBytes];
    // On input the length is the buffer's size in characters, terminator included; `size` goes in
    // as the room for data and comes back as the bytes stored.
    DWORD nameLength = kFavoriteMarginNameChars, size = sizeof bytes;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, bytes, &size) !=
        ERROR_SUCCESS)
        return 0;
    return ToCaller(bytes, size, order, margins);
}

int Usr_QueryMarginValue(HANDLE printer, HKEY key, const WCHAR* valueName, int order,
                         std::int32_t margins[4]) {
    (void)printer;
    if (!key || !valueName || !margins) return 0;
    BYTE bytes[kMarginBytes];
    DWORD size = sizeof bytes;
    // A value longer than 16 bytes fails here for lack of room; a shorter one is read and then
    // refused by ToCaller.
    if (RegQueryValueExW(key, valueName, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS) return 0;
    return ToCaller(bytes, size, order, margins);
}

// The parent key is opened so that the favourite's key can be deleted by name, its margins with
// it. The index is not touched, so the caller must see to it that the number is no longer listed,
// as RebuildPresets does before it calls this.
void Usr_DeleteFavorite(HANDLE printer, ModelHandle* model, int number) {
    HKEY key = nullptr;
    if (!Usr_OpenPrinterSubKey(printer, model, kUsrFavoriteKey, &key)) return;
    WCHAR name[16];
    wsprintfW(name, u"UserSel%02d", number);
    Usr_DeleteRegistryTree(key, name);
    RegCloseKey(key);
}
