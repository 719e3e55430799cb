// Favourites: named, stored sets of document settings, per user and printer under the
// per-printer key's "Favorite": an index of favourite numbers ("UserIndex") and one key
// "UserSel<nn>" per favourite with its settings container, name, comment, flag (0: a preset of
// the model) and the paper margins that differed from the defaults when it was saved. The
// model's presets are written into the store when missing and made again when the stored ones
// belong to another model; the user's own favourites are never dropped for that.
#pragma once

#include <windows.h>

#include <cstdint>

struct ModelHandle;

inline constexpr const WCHAR* kUsrFavoriteKey = u"Favorite";
inline constexpr const WCHAR* kUsrFavoriteIndexValue = u"UserIndex";
// The model's pseudo setting whose items name the preset records (kind 21).
inline constexpr WORD kFavoritePresetSetting = 36888;
inline constexpr DWORD kFavoritePresetFlag = 0;
// Longest name and comment of a preset; buffers for reading take one more (the terminator).
inline constexpr int kFavoriteNameChars = 39;
inline constexpr int kFavoriteCommentChars = 295;
// Name buffer of Usr_EnumMarginValue, terminator included.
inline constexpr DWORD kFavoriteMarginNameChars = 257;

// Writes each value given under "Favorite\UserSel<nn>": the 5440-byte container, the name and
// comment with their terminators, the flag. 1, or 0 at the first failed write.
int Usr_WriteFavorite(HANDLE printer, ModelHandle* model, int number, const void* container,
                      const WCHAR* name, const WCHAR* comment, const DWORD* flag);
// count × 2 bytes of `list` as "UserIndex"; 1 without a list.
int Usr_WriteFavoriteIndex(HANDLE printer, ModelHandle* model, const WORD* list, int count);
// At most `count` numbers of "UserIndex" into `list` (the rest zeroed). 1 read, 0 not.
int Usr_ReadFavoriteIndex(HANDLE printer, ModelHandle* model, WORD* list, int count);
// Reads favourite `number` into the outputs given; its container upgraded to the current
// layout. A user's favourite of another model is refused; a preset of another model makes
// the presets of this one again beside the user's own (`indexCapacity` entries of index), and
// the favourite is then read as it now stands. Name and comment buffers hold
// kFavoriteNameChars + 1 and kFavoriteCommentChars + 1 characters. 1 or 0.
int Usr_ReadFavorite(HANDLE printer, ModelHandle* model, const void* current,
                     const void* printerRecord, int number, void* container, WCHAR* name,
                     WCHAR* comment, DWORD* flag, int indexCapacity);
// The number of the first listed favourite of this name (exact) and flag; -1 when none.
int Usr_FindFavoriteByName(HANDLE printer, ModelHandle* model, const void* current,
                           const WORD* list, int count, const WCHAR* name, DWORD flag);
// The smallest number from 1 to count that the list (ending at its first 0) lacks; -1.
int Usr_FirstFreeFavoriteNumber(const WORD* list, int count);
// Writes the model's presets with defaults built for `defaultsName`, reusing the number of a
// preset of the same name in the list and appending new ones, and writes the index. 1 or 0.
int Usr_CreatePresetFavorites(HANDLE printer, ModelHandle* model, const WCHAR* defaultsName,
                              WORD* list, int count);

// Margins of a favourite, under "Favorite\UserSel<nn>\PaperMargin": "Num" and one 16-byte value
// per paper code ("%u") in stored order. `order` is the caller order (1 or 2) of the margins.
int Usr_SaveFavoriteMargins(HANDLE printer, ModelHandle* model, int perUser, int number, int order);
int Usr_WriteFavoriteMargin(HANDLE printer, ModelHandle* model, int number, int order,
                            const WCHAR* valueName, const std::int32_t margins[4]);
int Usr_WriteFavoriteMarginCount(HANDLE printer, ModelHandle* model, int number, DWORD count);
DWORD Usr_ReadFavoriteMarginCount(HANDLE printer, ModelHandle* model, int number);
int Usr_OpenFavoriteMarginKey(HANDLE printer, ModelHandle* model, HKEY* key, int number);
int Usr_DeleteFavoriteMargins(HANDLE printer, ModelHandle* model, int number);
// The favorite's own key ("UserSel%02d") with all it holds; its index entry stays.
void Usr_DeleteFavorite(HANDLE printer, ModelHandle* model, int number);
// The index-th value of an open margin key: its name (kFavoriteMarginNameChars) and margins.
int Usr_EnumMarginValue(HANDLE printer, HKEY key, DWORD index, int order, WCHAR* name,
                        std::int32_t margins[4]);
int Usr_QueryMarginValue(HANDLE printer, HKEY key, const WCHAR* valueName, int order,
                         std::int32_t margins[4]);
