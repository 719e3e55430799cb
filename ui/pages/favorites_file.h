// The favorites export file: one favorite of a printer as a profile (INI) file, holding only the
// settings that differ from the model's reference favorite (number 1), each under its DMAID,
// and the favorite's paper margins. Written by the manager's export, read back by its import
// into a new favorite of the same model on any printer.
#pragma once

#include <windows.h>

#include <cstdint>

struct ModelHandle;

// What the file's reader and writer need of the sheet: the printer and its model, the sheet's
// current settings (model name, device name, the store's model check) and printer-level record,
// and the maximum count of favorites.
struct FavoriteFileScope {
    HANDLE printer;
    ModelHandle* model;
    void* current;
    void* printerRecord;
    int maxCount;
};

inline constexpr const WCHAR* kFavHeaderSection = u"Header";
inline constexpr const WCHAR* kFavCommentSection = u"Sel Comment";
inline constexpr const WCHAR* kFavMarginSection = u"Paper Margin";
inline constexpr const WCHAR* kFavFileVersion = u"100";
// Name and comment limits, in characters and in system code page bytes.
inline constexpr int kFavNameLimit = 32;
inline constexpr int kFavCommentLimit = 255;
// Largest section list or margin section the reader grows its buffer to; a file past it is
// refused rather than read in part.
inline constexpr DWORD kFavMaxSectionChars = 1u << 20;

// "Size", "String1".."StringN" and "Num" of a text in `section`. A text is cut at every CR LF
// pair; a lone CR or LF cannot be kept in a line, so such a text is refused. 1 or 0.
int Fav_WriteTextLines(const WCHAR* section, WORD type, const WCHAR* text, const WCHAR* path);
// The lines joined by CR LF pairs, in a new global block the caller frees; null when "Size" or
// "Num" is missing or 0, a line is missing, or the text is longer than "Size" allows.
WCHAR* Fav_ReadTextLines(const WCHAR* section, const WCHAR* path);
// 1 with the key's number text parsed (a sign and one to ten digits within 32 bits).
int Fav_ReadNumber(const WCHAR* section, const WCHAR* key, const WCHAR* path, DWORD* value);
// 1 with the number after `letter` up to the next separator or the end.
int Fav_ParseMarginPart(const WCHAR* text, WCHAR letter, WCHAR separator, std::int32_t* value);

// Writes the favorite (its settings, name and comment; `number` chooses the stored margins)
// into a file beside `path` and renames it over `path` once whole. 1, or 0 with `path` as it was.
int Fav_WriteExportFile(const FavoriteFileScope& scope, void* favorite, int number,
                        const WCHAR* name, const WCHAR* comment, const WCHAR* path);
// Reads the file into a new favorite stored under the first number that neither `listed` (the
// manager's lines), the stored index nor an existing stored favorite holds. `container` (full
// kind) receives the settings, `name` 33 and `comment` 256 characters. 1 stored; 0 refused,
// with nothing left in the store (a list of the maximum count refuses before the file is read).
// `number` is the chosen number, 0 when none was chosen.
int Fav_ReadImportFile(const FavoriteFileScope& scope, const WORD* listed, int listedCount,
                       const WCHAR* path, void* container, WCHAR* name, WCHAR* comment,
                       WORD* number);
