// The favorites of a document sheet: the list of the printer's favorites (the model's presets and
// the user's own) as the sheet's pages see it, loaded from the per-user store when the Main page
// starts, and the closing sheet's settings kept as the last-used favorite.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/services/sheet_services.h"
#include "ui/pages/margin_dialog.h"

struct KeyedList;
struct MessageContext;
struct DialogItem;

inline constexpr int kFavoriteEntryNameChars = 36;
// Favorites beyond the model's presets a printer can hold.
inline constexpr int kFavoriteExtraCount = 23;
// Favorite 1 is the model's first preset, the reference of export files and the fall-back of the
// Main page; favorite 2 receives the settings of a sheet that closes after they were applied.
inline constexpr int kReferenceFavorite = 1;
inline constexpr int kLastUsedFavorite = 2;
inline constexpr DWORD kOwnFavoriteFlag = 1;

struct FavoriteEntry {
    WCHAR name[kFavoriteEntryNameChars];
    WCHAR* comment;  // a global block
    int flag;        // 0 a preset of the model, 1 the user's own
    int number;
    int picture;  // item of the model's favorites list
};
static_assert(sizeof(FavoriteEntry) == 96);
static_assert(offsetof(FavoriteEntry, comment) == 72 && offsetof(FavoriteEntry, flag) == 80);
static_assert(offsetof(FavoriteEntry, number) == 84 && offsetof(FavoriteEntry, picture) == 88);

struct FavoritesSession {
    void* managerSettings;  // the favorite shown in the manager, while it is open
    KeyedList* entries;     // FavoriteEntry, in list order
    WCHAR saveName[33];
    WCHAR comment[256];
    int managerPosition;
    int modified;
    HWND comboTooltip;
    int maxCount;
    int comboFlags[3];
    // Positions deleted in the manager since it opened: as many as the list had lines.
    int* deleted;
    int deletedCount;
    int deletedCapacity;
    // Favorites the manager imported since it opened: stored at once, dropped again by Cancel.
    int* imported;
    int importedCount;
    int importedCapacity;
    // What choosing a favorite leaves to the sheet's OK: its paper margins (held here until
    // then, so Cancel undoes them with the rest) and the check of its watermark against the
    // user's stamps.
    MarginSet pendingMargins;
    int pendingMarginsHeld;
    int pendingStampCheck;
};

int Fav_CreateSessionList(SheetState* state);
void Fav_FreeSessionList(SheetState* state);
// At sheet close: when the sheet's settings were applied they become favorite 2 with their
// margins; the session is freed in any case.
void Fav_StoreOnSheetClose(SheetState* state, BYTE* settings, BYTE* printerData, DWORD applied);

// Forgets the margins of a chosen favorite that the sheet's OK has not written yet.
void Fav_DropPendingMargins(FavoritesSession* session);

// 1 with the list of favorites built from the store (the presets made on first use or after a
// driver update); called by the Main page's favorites combo at its start.
int Fav_LoadSessionList(MessageContext* context, HWND page, const DialogItem* combo,
                        SheetState* state, HANDLE printer, FavoritesSession* session);
// The same on explicit settings: the sheet's current settings and printer-level record.
int Fav_LoadEntries(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                    FavoritesSession* session);
// 1 with the item (1..count-1) of the model's favorites list named `name`.
int Fav_FindPresetIndex(ModelHandle* model, const WCHAR* name, WORD* item);
// Drops from the index the presets no longer of the model and the favorites that cannot be read,
// moving the chosen position (setting 442) with them. 1, or 0 when the store failed.
int Fav_PruneIndex(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                   int maxCount);
// The maximum count of favorites: the model's favorites list items plus 23.
int Fav_MaxCount(ModelHandle* model);
// The entry at a list position; null past the end.
FavoriteEntry* Fav_GetEntry(FavoritesSession* session, int position);
int Fav_EntryCount(FavoritesSession* session);
// Inserts a new entry at `position` (-1 the end). 1 or 0.
int Fav_InsertEntry(FavoritesSession* session, int position, const WCHAR* name,
                    const WCHAR* comment, int flag, int number, int picture);
int Fav_RemoveEntry(FavoritesSession* session, int position);

// Saving the current settings as a favorite (the save dialog's OK), by the session's saveName
// and comment.
inline constexpr int kFavSaved = 1;
inline constexpr int kFavNameOfPreset = 0;  // a preset has the name: nothing is saved
inline constexpr int kFavListFull = -1;     // the list holds the maximum count
inline constexpr int kFavStoreFailed = -2;
// Takes a user favorite of the same name out of the list and the index (its stored values stay);
// 0 when a preset has the name.
int Fav_RemoveSameName(HANDLE printer, ModelHandle* model, FavoritesSession* session,
                       const WCHAR* name, int* removed);
// The one allocator of favorite numbers: the smallest from 1 to maxCount that neither `listed`,
// the stored index nor a stored favorite holds (one deleted in the manager before its OK, one
// imported and not yet listed); 0 when none.
int Fav_FirstFreeNumber(HANDLE printer, ModelHandle* model, int maxCount, const WORD* listed,
                        int listedCount);
int Fav_IsStoredFavorite(HANDLE printer, ModelHandle* model, int number);
// The favorite under the first free number, first in the index and the list, with its margins
// when custom margins are on; it becomes the chosen one (setting 442 = 0). 1 or 0. Saving under
// the name of an own favorite (Fav_SaveFavorite) replaces it: the old one's stored values are
// removed once the new one is stored.
int Fav_SaveNew(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                FavoritesSession* session);
int Fav_SaveFavorite(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                     FavoritesSession* session);

// The manager's deleted positions (positions in the favorites list as it was when the manager
// opened): as many as there are lines. 1 or 0 when memory runs out.
int Fav_ClearDeletedPositions(FavoritesSession* session);
int Fav_AddDeletedPosition(FavoritesSession* session, int position);
int Fav_AddImportedNumber(FavoritesSession* session, int number);
// The chosen position once the manager's OK stored its lines: `lineNumbers` are the favorite
// numbers of the lines in their new order; the session's list is still the one the manager
// opened with.
int Fav_PositionAfterOk(const FavoritesSession* session, int oldPosition, const int* lineNumbers,
                        int lineCount);
