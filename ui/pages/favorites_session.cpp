/*
 * Keeps a sheet's list of favorites in step with the favorites stored per printer and model.
 * Fav_CreateSessionList hangs an empty session on the sheet state, Fav_LoadEntries fills it from
 * the stored index, and Fav_FreeSessionList releases it when the sheet closes. The index is an
 * array of favorite numbers in display order, ended by a zero unless it is full. A favorite's
 * number names its stored data and stays fixed, while its position is its place in the list and
 * shifts as others come and go. Saving therefore has to change both the index and the session's
 * entries.
 */
#include "ui/pages/favorites_session.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_data.h"
#include "core/settings/settings_access.h"
#include "core/storage/favourites_store.h"
#include "core/storage/user_store.h"
#include "ui/base/keyed_list.h"
#include "ui/sheet/settings_warnings.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

// The ids down to kMarginStoreId select values in the settings for the Ddm_ calls. kTypeByte is
// not an id but the type argument passed when kChosenFavoriteId is set.
constexpr WORD kDeviceNameId = 1;
constexpr WORD kOrientationId = 7;
constexpr WORD kDriverVersionId = 258;
constexpr WORD kCustomMarginsId = 387;
constexpr WORD kChosenFavoriteId = 442;
constexpr WORD kMarginStoreId = 463;
constexpr WORD kTypeByte = 8;
constexpr const WCHAR* kDriverVersionValue = u"DriverVersion";
constexpr const WCHAR* kSelPositionValue = u"SelPosition";
constexpr WCHAR kCommentSeparator = u'\r';

// Lets a unique_ptr own a GlobalAlloc block, so the scratch containers below are released on every
// early return.
struct GlobalFreer {
    void operator()(void* p) const {
        if (p) GlobalFree(p);
    }
};
using GlobalBlock = std::unique_ptr<void, GlobalFreer>;

// The result of Ddm_GetInt is ignored, so a value it does not deliver reads as 0.
LONG Setting(BYTE* settings, BYTE* printerData, WORD ddmid) {
    LONG value = 0;
    Ddm_GetInt(ddmid, settings, printerData, &value);
    return value;
}

// The comment text is a separate allocation and has to go before the entry that points to it. An
// entry without a comment is accepted because Fav_InsertEntry calls this for one that is only half
// built.
void FreeEntry(FavoriteEntry* entry) {
    if (!entry) return;
    if (entry->comment) GlobalFree(entry->comment);
    GlobalFree(entry);
}

// The stored "DriverVersion"; 0 when absent.
WORD StoredDriverVersion(HANDLE printer, ModelHandle* model) {
    BYTE bytes[2] = {};
    if (Usr_ReadPrinterValue(printer, model, bytes, sizeof bytes, nullptr, kUsrFavoriteKey,
                             kDriverVersionValue) != kUsrRead)
        return 0;
    // The value is stored low byte first, as WriteDriverVersion writes it: bytes 03 01 give
    // 0x0103, which is 259.
    return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
}

int WriteDriverVersion(HANDLE printer, ModelHandle* model, LONG version) {
    const BYTE bytes[2] = {static_cast<BYTE>(version & 0xFF),
                           static_cast<BYTE>((version >> 8) & 0xFF)};
    return Usr_WritePrinterValue(printer, model, bytes, sizeof bytes, REG_BINARY, kUsrFavoriteKey,
                                 kDriverVersionValue);
}

// Only the low byte of the position is stored, matching the single byte that Fav_LoadEntries reads
// back.
int WriteSelPosition(HANDLE printer, ModelHandle* model, int position) {
    const BYTE byte = static_cast<BYTE>(position);
    return Usr_WritePrinterValue(printer, model, &byte, 1, REG_BINARY, kUsrFavoriteKey,
                                 kSelPositionValue);
}

int MakePresets(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData, WORD* list,
                int maxCount) {
    // A model without a favorites list has no presets to make: the user's own favorites are
    // listed alone, under the index as it stands.
    WORD items = 0;
    // The count is used here only to learn whether the model has the presets feature; its value is
    // not needed.
    if (Ddd_GetFeatureItemCount(model, kFavoritePresetSetting, &items) != 1) {
        if (!Usr_WriteFavoriteIndex(printer, model, list, maxCount)) return 0;
    } else {
        const WCHAR* device = Ddm_GetTypedText(settings, printerData, kDeviceNameId);
        if (!Usr_CreatePresetFavorites(printer, model, device ? device : u"", list, maxCount))
            return 0;
    }
    // The version is written last. If an earlier step fails, the old version stays in place, and
    // the next Fav_LoadEntries that finds an index still sees it as older and updates again.
    return WriteDriverVersion(printer, model, Setting(settings, printerData, kDriverVersionId));
}

// Finds the picture number for an entry. A preset gets its own item index, and one whose name the
// model no longer lists makes the call fail. Any other favorite gets the item count, one past the
// last preset: with a count of 6, presets use 1 to 5 and a user's favorite uses 6. Without the
// feature the picture is 0.
int PictureOf(ModelHandle* model, int flag, const WCHAR* name, int* picture) {
    WORD item = 0;
    if (flag == static_cast<int>(kFavoritePresetFlag)) {
        if (!Fav_FindPresetIndex(model, name, &item)) return 0;
    } else if (Ddd_GetFeatureItemCount(model, kFavoritePresetSetting, &item) != 1) {
        item = 0;
    }
    *picture = item;
    return 1;
}

}  // namespace

// The result sizes every index buffer, so the index has room for the model's items plus
// kFavoriteExtraCount more. A null model or one without presets leaves just the extra places.
int Fav_MaxCount(ModelHandle* model) {
    WORD items = 0;
    if (!model || Ddd_GetFeatureItemCount(model, kFavoritePresetSetting, &items) != 1) items = 0;
    return items + kFavoriteExtraCount;
}

int Fav_CreateSessionList(SheetState* state) {
    if (!state) return 0;
    auto* session = static_cast<FavoritesSession*>(GlobalAlloc(GPTR, sizeof(FavoritesSession)));
    if (!session) return 0;
    session->entries = Lst_Create();
    // Once this succeeds the sheet state holds the session, and Fav_FreeSessionList has to release
    // it. Until then the session belongs to this function, which frees it on failure.
    if (!session->entries || !Sht_SetFavoritesSession(state, session)) {
        Lst_Destroy(&session->entries);
        GlobalFree(session);
        return 0;
    }
    return 1;
}

// The entries are removed one by one first, because each owns memory that Fav_RemoveEntry frees.
// Removing at position 0 works until the list is empty, as the rest move up. The pointer in the
// state is cleared last, so a later call finds no session.
void Fav_FreeSessionList(SheetState* state) {
    auto* session = static_cast<FavoritesSession*>(Sht_GetFavoritesSession(state));
    if (!session) return;
    while (Fav_EntryCount(session) > 0)
        Fav_RemoveEntry(session, 0);
    Lst_Destroy(&session->entries);
    if (session->managerSettings) GlobalFree(session->managerSettings);
    if (session->deleted) GlobalFree(session->deleted);
    if (session->imported) GlobalFree(session->imported);
    Fav_DropPendingMargins(session);
    GlobalFree(session);
    state->favorites = nullptr;
}

// Stores the settings as the kLastUsedFavorite favorite, but only when applied is nonzero. The
// session is freed in every case, so its entries must not be used after this call.
void Fav_StoreOnSheetClose(SheetState* state, BYTE* settings, BYTE* printerData, DWORD applied) {
    if (state && applied && settings && state->model) {
        RuleContext rules{state->model, settings, printerData};
        // Runs before the write, so that any change it makes to the settings is stored with them.
        Sht_ReconcilePaperSize(state->printer, &rules);
        if (Usr_WriteFavorite(state->printer, state->model, kLastUsedFavorite, settings, nullptr,
                              nullptr, nullptr)) {
            if (Setting(settings, printerData, kCustomMarginsId) == 1) {
                const LONG order = Setting(settings, printerData, kOrientationId) == 2 ? 2 : 1;
                Usr_SaveFavoriteMargins(state->printer, state->model,
                                        Setting(settings, printerData, kMarginStoreId),
                                        kLastUsedFavorite, order);
            } else {
                // Without custom margins, a set left from an earlier close must go, or it would
                // stay attached to settings that do not use it.
                Usr_DeleteFavoriteMargins(state->printer, state->model, kLastUsedFavorite);
            }
        }
    }
    Fav_FreeSessionList(state);
}

void Fav_DropPendingMargins(FavoritesSession* session) {
    if (!session) return;
    Pg_MarginFreeSet(&session->pendingMargins);
    // The held mark is cleared together with the set, so it does not claim margins that have been
    // freed.
    session->pendingMarginsHeld = 0;
}

// Searches the model's items for a preset by name and gives its index through item, which may be
// null when only existence matters. The search starts at 1, so item 0 never matches. Items that
// cannot be fetched are skipped.
int Fav_FindPresetIndex(ModelHandle* model, const WCHAR* name, WORD* item) {
    if (!model || !name) return 0;
    WORD count = 0;
    if (Ddd_GetFeatureItemCount(model, kFavoritePresetSetting, &count) != 1) return 0;
    for (WORD n = 1; n < count; ++n) {
        int error = 0;
        ItemCopy* copy = nullptr;
        if (Ddd_GetFeatureItem(model, kFavoritePresetSetting, n, &copy, &error) != 1) continue;
        WCHAR* text = nullptr;
        bool same = false;
        if (Ddd_ReadFeatureItem(copy, nullptr, &text, nullptr, nullptr) == 1 && text) {
            std::u16string all = text;
            // An item's text can carry a comment after its name, so it is cut at the last
            // separator: "Draft\rFast" is compared as "Draft". Text without a separator is
            // compared whole, and the match is exact, including case.
            const size_t cut = all.rfind(kCommentSeparator);
            if (cut != std::u16string::npos) all.resize(cut);
            same = all == name;
        }
        // The text is compared before this point because it was obtained from the copy being
        // freed; each fetched copy is freed whether it matched or not.
        Ddd_FreeFeatureItem(&copy);
        if (same) {
            if (item) *item = n;
            return 1;
        }
    }
    return 0;
}

// Drops from the stored index the favorites that can no longer be used, keeping the order of the
// rest. A preset stays if the model still lists its name, any other favorite if its settings can
// still be read. The index is written only if something was dropped, and the dropped favorites'
// own data is not deleted here.
int Fav_PruneIndex(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                   int maxCount) {
    std::vector<WORD> list(static_cast<size_t>(maxCount), 0);
    if (!Usr_ReadFavoriteIndex(printer, model, list.data(), maxCount)) return 0;
    GlobalBlock scratch(Ddm_AllocContainer(kContainerFull));
    if (!scratch) return 0;
    int position = static_cast<int>(Setting(settings, printerData, kChosenFavoriteId));
    bool dropped = false;
    std::vector<WORD> kept;
    for (int i = 0; i < maxCount && list[i]; ++i) {
        WCHAR name[kFavoriteNameChars + 1] = {};
        DWORD flag = 0;
        // This first read asks only for the name and flag, which decide which of the two tests
        // below applies.
        bool keep = Usr_ReadFavorite(printer, model, nullptr, nullptr, list[i], nullptr, name,
                                     nullptr, &flag, maxCount) == 1;
        const bool preset = keep && flag == kFavoritePresetFlag;
        if (preset)
            keep = Fav_FindPresetIndex(model, name, nullptr) == 1;
        else if (keep)
            keep = Usr_ReadFavorite(printer, model, settings, printerData, list[i], scratch.get(),
                                    nullptr, nullptr, nullptr, maxCount) == 1;
        if (keep) {
            kept.push_back(list[i]);
            continue;
        }
        dropped = true;
    }
    // The chosen position follows its favorite as the kept numbers close up; when its favorite
    // was dropped it goes to favorite 1.
    if (dropped) {
        int newPosition = position;
        // For example, with index 1, 3, 5, 7 and position 3, the chosen favorite is 7. If 3 is
        // dropped, the kept numbers are 1, 5, 7 and the position becomes 2. A position outside the
        // list or on an empty slot names no favorite and is left as it is.
        if (position >= 0 && position < maxCount && list[position]) {
            const auto it = std::find(kept.begin(), kept.end(), list[position]);
            if (it != kept.end()) {
                newPosition = static_cast<int>(it - kept.begin());
            } else {
                const auto first =
                    std::find(kept.begin(), kept.end(), static_cast<WORD>(kReferenceFavorite));
                newPosition = first != kept.end() ? static_cast<int>(first - kept.begin()) : 0;
            }
        }
        // The whole array is zeroed before the copy, so old numbers do not remain behind the
        // shorter list.
        std::fill(list.begin(), list.end(), 0);
        std::copy(kept.begin(), kept.end(), list.begin());
        if (!Usr_WriteFavoriteIndex(printer, model, list.data(), maxCount)) return 0;
        if (newPosition != position) {
            Ddm_SetValueOfType(settings, printerData, kChosenFavoriteId, kTypeByte, newPosition);
            WriteSelPosition(printer, model, newPosition);
        }
    }
    return 1;
}

// Rebuilds the session's entries from storage. With no index the presets are made from scratch.
// With an index from an older driver version, unusable favorites are pruned first and the presets
// are then made again. Otherwise the index is read as it stands. The old entries are removed only
// after this, so a failure in these first steps leaves them in place.
int Fav_LoadEntries(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                    FavoritesSession* session) {
    if (!model || !settings || !session) return 0;
    session->modified = 0;
    const int maxCount = Fav_MaxCount(model);
    session->maxCount = maxCount;
    std::vector<WORD> list(static_cast<size_t>(maxCount), 0);
    if (!Usr_ReadFavoriteIndex(printer, model, list.data(), maxCount)) {
        Ddm_SetValueOfType(settings, printerData, kChosenFavoriteId, kTypeByte, 0);
        if (!MakePresets(printer, model, settings, printerData, list.data(), maxCount)) return 0;
    } else if (StoredDriverVersion(printer, model) <
               Setting(settings, printerData, kDriverVersionId)) {
        if (!Fav_PruneIndex(printer, model, settings, printerData, maxCount)) return 0;
        // Fav_PruneIndex worked on its own copy of the index, so the list is read again before the
        // presets are made from it.
        std::fill(list.begin(), list.end(), 0);
        Usr_ReadFavoriteIndex(printer, model, list.data(), maxCount);
        if (!MakePresets(printer, model, settings, printerData, list.data(), maxCount)) return 0;
    }
    // Empties the list first, so that loading a second time does not show each favorite twice.
    while (Fav_EntryCount(session) > 0)
        Fav_RemoveEntry(session, 0);

    BYTE position = 0;
    // A stored position overrides the one in the settings; if none is stored, the settings keep
    // theirs.
    if (Usr_ReadPrinterValue(printer, model, &position, 1, nullptr, kUsrFavoriteKey,
                             kSelPositionValue) == kUsrRead)
        Ddm_SetValueOfType(settings, printerData, kChosenFavoriteId, kTypeByte, position);
    std::fill(list.begin(), list.end(), 0);
    if (!Usr_ReadFavoriteIndex(printer, model, list.data(), maxCount)) return 0;
    GlobalBlock scratch(Ddm_AllocContainer(kContainerFull));
    if (!scratch) return 0;
    for (int i = 0; i < maxCount && list[i]; ++i) {
        WCHAR name[kFavoriteNameChars + 1] = {};
        WCHAR comment[kFavoriteCommentChars + 1] = {};
        DWORD flag = 0;
        // A user's favorite of another model cannot be read: it is passed over.
        if (!Usr_ReadFavorite(printer, model, settings, printerData, list[i], scratch.get(), name,
                              comment, &flag, maxCount))
            continue;
        int picture = 0;
        // A preset that the model does not list ends the whole load with 0, unlike an unreadable
        // favorite, which is only skipped.
        if (!PictureOf(model, static_cast<int>(flag), name, &picture)) return 0;
        if (!Fav_InsertEntry(session, -1, name, comment, static_cast<int>(flag), list[i], picture))
            return 0;
    }
    return 1;
}

int Fav_LoadSessionList(MessageContext*, HWND page, const DialogItem*, SheetState* state,
                        HANDLE printer, FavoritesSession* session) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!state || !Sht_GetWindowSettings(page, &settings, &printerData)) return 0;
    return Fav_LoadEntries(printer, state->model, settings, printerData, session);
}

FavoriteEntry* Fav_GetEntry(FavoritesSession* session, int position) {
    if (!session || position < 0) return nullptr;
    return static_cast<FavoriteEntry*>(Lst_GetAt(session->entries, position));
}

int Fav_EntryCount(FavoritesSession* session) {
    return session ? std::max(Lst_GetCount(session->entries), 0) : 0;
}

// Copies the name and comment into a new entry and adds it at the position; a negative position,
// or one beyond the end, appends. On success the list holds the entry until Fav_RemoveEntry frees
// it, and on failure nothing is left allocated. A null name is refused.
int Fav_InsertEntry(FavoritesSession* session, int position, const WCHAR* name,
                    const WCHAR* comment, int flag, int number, int picture) {
    if (!session || !name) return 0;
    auto* entry = static_cast<FavoriteEntry*>(GlobalAlloc(GPTR, sizeof(FavoriteEntry)));
    if (!entry) return 0;
    lstrcpynW(entry->name, name, kFavoriteEntryNameChars);
    const int chars = comment ? lstrlenW(comment) : 0;
    // An entry always gets a comment buffer: a null comment becomes an empty string, as GPTR
    // memory is zeroed. The extra character is the terminator.
    entry->comment = static_cast<WCHAR*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
    if (!entry->comment) {
        FreeEntry(entry);
        return 0;
    }
    if (comment) lstrcpynW(entry->comment, comment, chars + 1);
    entry->flag = flag;
    entry->number = number;
    entry->picture = picture;
    const int count = Fav_EntryCount(session);
    const int at = position < 0 || position > count ? count : position;
    const int added = at == count ? Lst_Add(session->entries, number, 0, entry)
                                  : Lst_InsertAt(session->entries, at, number, 0, entry);
    if (!added) {
        FreeEntry(entry);
        return 0;
    }
    return 1;
}

int Fav_RemoveEntry(FavoritesSession* session, int position) {
    FavoriteEntry* entry = Fav_GetEntry(session, position);
    // The entry is fetched before removal and freed only after the list has let go of it, so the
    // list never points to freed memory.
    if (!entry || !Lst_RemoveAt(session->entries, position)) return 0;
    FreeEntry(entry);
    return 1;
}

namespace {

bool IsDeleted(const FavoritesSession* session, int position) {
    for (int i = 0; i < session->deletedCount; ++i)
        if (session->deleted[i] == position) return true;
    return false;
}

int LineOf(const int* lineNumbers, int lineCount, int number) {
    for (int i = 0; i < lineCount; ++i)
        if (lineNumbers[i] == number) return i;
    return -1;
}

}  // namespace

// Takes a user's favorite with this name out of the index and the session, and passes its number
// back through removed. Its stored data stays, for the caller to delete later. If no entry has the
// name, the result is 1 with removed at 0; a match that is not the user's own is refused with 0.
int Fav_RemoveSameName(HANDLE printer, ModelHandle* model, FavoritesSession* session,
                       const WCHAR* name, int* removed) {
    if (removed) *removed = 0;
    if (!session || !name) return 0;
    for (int i = 0; i < Fav_EntryCount(session); ++i) {
        const FavoriteEntry* entry = Fav_GetEntry(session, i);
        if (lstrcmpW(entry->name, name) != 0) continue;
        if (entry->flag != static_cast<int>(kOwnFavoriteFlag)) return 0;
        const int number = entry->number;
        std::vector<WORD> list(static_cast<size_t>(session->maxCount), 0);
        if (!Usr_ReadFavoriteIndex(printer, model, list.data(), session->maxCount)) return 0;
        // The remaining numbers close up and the tail is zeroed: removing 2 from 4, 2, 5, 0 gives
        // 4, 5, 0, 0.
        const auto end = std::remove(list.begin(), list.end(), static_cast<WORD>(number));
        std::fill(end, list.end(), 0);
        if (!Usr_WriteFavoriteIndex(printer, model, list.data(), session->maxCount)) return 0;
        Fav_RemoveEntry(session, i);
        if (removed) *removed = number;
        return 1;
    }
    return 1;
}

int Fav_SaveNew(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                FavoritesSession* session) {
    if (!session || !settings || session->maxCount <= 0) return 0;
    std::vector<WORD> list(static_cast<size_t>(session->maxCount), 0);
    if (!Usr_ReadFavoriteIndex(printer, model, list.data(), session->maxCount)) return 0;
    const int number = Fav_FirstFreeNumber(printer, model, session->maxCount, nullptr, 0);
    if (number <= 0) return 0;
    // The new favorite goes to the front, and the resize cuts the array back to its fixed size.
    // With room for five, index 3, 1 and new number 2 become 2, 3, 1, 0, 0.
    list.insert(list.begin(), static_cast<WORD>(number));
    list.resize(static_cast<size_t>(session->maxCount));
    if (!Usr_WriteFavoriteIndex(printer, model, list.data(), session->maxCount)) return 0;
    const DWORD flag = kOwnFavoriteFlag;
    if (!Usr_WriteFavorite(printer, model, number, settings, session->saveName, session->comment,
                           &flag))
        return 0;
    if (Setting(settings, printerData, kCustomMarginsId) == 1) {
        const int order = Setting(settings, printerData, kOrientationId) == 2 ? 2 : 1;
        if (!Usr_SaveFavoriteMargins(printer, model, Setting(settings, printerData, kMarginStoreId),
                                     number, order))
            return 0;
    } else {
        // Clears any margins still stored under this number, so the new favorite does not inherit
        // them.
        Usr_DeleteFavoriteMargins(printer, model, number);
    }
    int picture = 0;
    PictureOf(model, static_cast<int>(kOwnFavoriteFlag), session->saveName, &picture);
    if (!Fav_InsertEntry(session, 0, session->saveName, session->comment,
                         static_cast<int>(kOwnFavoriteFlag), number, picture))
        return 0;
    session->modified = 0;
    // The new entry was inserted at position 0, so that becomes the chosen position.
    Ddm_SetValueOfType(settings, printerData, kChosenFavoriteId, kTypeByte, 0);
    return 1;
}

// Saves the settings under session->saveName, replacing a user's favorite of that name. The old
// one leaves the list before the count is checked, so replacing works even in a full list. Its
// stored data is deleted only after the new favorite is saved.
int Fav_SaveFavorite(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                     FavoritesSession* session) {
    if (!session) return kFavStoreFailed;
    int replaced = 0;
    if (!Fav_RemoveSameName(printer, model, session, session->saveName, &replaced))
        return kFavNameOfPreset;
    if (Fav_EntryCount(session) >= session->maxCount) return kFavListFull;
    if (!Fav_SaveNew(printer, model, settings, printerData, session)) return kFavStoreFailed;
    // The new favorite took a number no stored favorite holds; the one it replaces is in no list
    // and no index any more, and would hold its number for good.
    if (replaced) Usr_DeleteFavorite(printer, model, replaced);
    return kFavSaved;
}

// Only the counts are reset; the arrays and their capacities stay for reuse until
// Fav_FreeSessionList frees them.
int Fav_ClearDeletedPositions(FavoritesSession* session) {
    if (!session) return 0;
    session->deletedCount = 0;
    session->importedCount = 0;
    return 1;
}

namespace {

// Appends to a growing array of the session.
int Append(int** array, int* count, int* capacity, int value) {
    // A full array is replaced by one twice as large, with at least 24 places, so capacity runs 0,
    // 24, 48, 96. If the allocation fails, the old array and its count are untouched.
    if (*count == *capacity) {
        const int grown = std::max(24, *capacity * 2);
        auto* bigger = static_cast<int*>(GlobalAlloc(GPTR, grown * sizeof(int)));
        if (!bigger) return 0;
        if (*array) {
            std::copy(*array, *array + *count, bigger);
            GlobalFree(*array);
        }
        *array = bigger;
        *capacity = grown;
    }
    (*array)[(*count)++] = value;
    return 1;
}

}  // namespace

int Fav_AddDeletedPosition(FavoritesSession* session, int position) {
    // Every line can be deleted in one opening of the manager, so the array grows with them.
    return session ? Append(&session->deleted, &session->deletedCount, &session->deletedCapacity,
                            position)
                   : 0;
}

// Holds favorite numbers, whereas the deleted array holds list positions.
int Fav_AddImportedNumber(FavoritesSession* session, int number) {
    return session ? Append(&session->imported, &session->importedCount, &session->importedCapacity,
                            number)
                   : 0;
}

int Fav_PositionAfterOk(const FavoritesSession* session, int oldPosition, const int* lineNumbers,
                        int lineCount) {
    const int reference = LineOf(lineNumbers, lineCount, kReferenceFavorite);
    if (!session || IsDeleted(session, oldPosition)) return std::max(reference, 0);
    // The manager writes nothing before its OK, so the favorites list still holds every entry it
    // had when the manager opened, the deleted ones too: the old position names the entry.
    const FavoriteEntry* chosen = Fav_GetEntry(const_cast<FavoritesSession*>(session), oldPosition);
    if (!chosen) return std::max(reference, 0);
    const int line = LineOf(lineNumbers, lineCount, chosen->number);
    return line >= 0 ? line : std::max(reference, 0);
}

// A favorite counts as stored if its registry key opens; no values are read. The number is padded
// to two digits, so 7 looks for UserSel07 and 12 for UserSel12.
int Fav_IsStoredFavorite(HANDLE printer, ModelHandle* model, int number) {
    WCHAR sub[32];
    wsprintfW(sub, u"%s\\UserSel%02d", kUsrFavoriteKey, number);
    WCHAR path[kUsrMaxKeyPath];
    if (Usr_GetPrinterKeyPath(printer, model, sub, 0, path, kUsrMaxKeyPath) != kUsrRead) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    RegCloseKey(key);
    return 1;
}

// Returns the lowest number from 1 to maxCount that is not in listed, not in the index and has no
// stored key, or 0 if there is none. With index 1, 3, listed 2 and a stored key for 4, the result
// is 5. The key test matters in Fav_SaveFavorite, where a replaced favorite has left the index but
// still has its data.
int Fav_FirstFreeNumber(HANDLE printer, ModelHandle* model, int maxCount, const WORD* listed,
                        int listedCount) {
    std::vector<WORD> index(static_cast<size_t>(std::max(maxCount, 0)), 0);
    Usr_ReadFavoriteIndex(printer, model, index.data(), maxCount);
    for (int n = 1; n <= maxCount; ++n) {
        const auto number = static_cast<WORD>(n);
        if (listed && std::find(listed, listed + listedCount, number) != listed + listedCount)
            continue;
        if (std::find(index.begin(), index.end(), number) != index.end()) continue;
        if (Fav_IsStoredFavorite(printer, model, n)) continue;
        return n;
    }
    return 0;
}
