// Font lists of the font settings. Device fonts come from the model's kind-11 records: their
// name, their second name (the name shown for them) and the character set and pitch byte of
// their metrics block.
#include "ui/sheet/font_list.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "ui/sheet/sheet_queries.h"

namespace {

// The metrics block of a device font: a 6-byte head, then the fixed fields.
constexpr size_t kMetricsHead = 6;
// Counted with the head, these are bytes 25 and 30 of the block. The second is the highest offset
// read, so one size test against it covers both reads.
constexpr size_t kMetricsCharSet = kMetricsHead + 0x13;
constexpr size_t kMetricsPitchAndFamily = kMetricsHead + 0x18;
// A character set the model data uses for fonts that print in the default set.
constexpr BYTE kModelDefaultCharSet = 200;

constexpr UINT kCourierName = 731, kGothicName = 732;
constexpr UINT kCourierDisplay = 733, kGothicDisplay = 734, kDefaultFontName = 735;
constexpr int kDefaultFontChars = 30;

// The block comes back zero-filled, or null when memory runs out, and goes back through
// GlobalFree. No constructor runs, so T must be a plain structure for which all zeros is a valid
// start.
template <typename T>
T* NewBlock(size_t count = 1) {
    return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * count));
}

// `most` counts characters without the terminator and has to stay below 64, the size of the local
// buffer. A string the module does not have comes back empty.
std::u16string LoadText(HMODULE module, UINT id, int most) {
    WCHAR text[64] = {};
    const int length = LoadStringW(module, id, text, most + 1);
    return std::u16string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

// Reads the model's device-font records in order; `use` answers false to stop. False when a
// record cannot be read.
template <typename Use>
bool WalkDeviceFonts(ModelHandle* model, Use use) {
    // Record numbers start at 1, and the walk learns of the end only from kDddNotFound. That is
    // why "not found" is success here while another failure is not.
    for (WORD n = 1;; ++n) {
        ModelRecord* record = nullptr;
        const int read =
            Ddd_GetRecordByIndex(1, model->model, model->base, ddd::kKindDeviceFont, n, &record);
        if (read == kDddNotFound) return true;
        if (read != kDddOk) return false;
        // The record is freed right after `use` returns, whichever way it answers, so `use` must
        // copy what it wants to keep. Stopping early also counts as a successful walk.
        const bool goOn = use(record);
        Ddd_FreeRecord(&record, -1);
        if (!goOn) return true;
    }
}

// Returns a copy, which outlives the record. A record without a name gives an empty string, so it
// cannot be told from one whose name is empty.
std::u16string NameOf(const ModelRecord* record) {
    const ModelText* name = Ddd_GetRecordName(record);
    return name && *name ? **name : std::u16string();
}

}  // namespace

int CALLBACK Utl_FontFamilyEnumProc(const LOGFONTW* logFont, const TEXTMETRICW* /*metrics*/,
                                    DWORD fontType, LPARAM lParam) {
    auto* list = reinterpret_cast<FontList*>(lParam);
    if (!list || !logFont) return 0;
    // Answering 1 skips a font that is not TrueType and lets the enumeration go on; 0 would end
    // it.
    if (!(fontType & TRUETYPE_FONTTYPE)) return 1;
    auto* node = NewBlock<FontFamilyNode>();
    const size_t length = std::char_traits<char16_t>::length(logFont->lfFaceName);
    if (node) node->faceName = NewBlock<WCHAR>(length + 1);
    if (node) node->logFont = NewBlock<LOGFONTW>();
    if (!node || !node->faceName || !node->logFont) {
        if (node) {
            if (node->faceName) GlobalFree(node->faceName);
            GlobalFree(node);
        }
        return 0;
    }
    // Only the characters are copied. The block is one character longer and zero-filled, which
    // supplies the terminator.
    std::memcpy(node->faceName, logFont->lfFaceName, length * sizeof(WCHAR));
    *node->logFont = *logFont;
    // With a width of 0, GDI chooses the character width to suit the height, so the record can be
    // reused at other sizes.
    node->logFont->lfWidth = 0;
    // Following the address of each link makes the first append to an empty list the same as a
    // later one, and keeps the enumeration order.
    FontFamilyNode** tail = &list->families;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
    ++list->familyCount;
    return 1;
}

// Copes with a half-built list, which the failure exits of Utl_BuildFontList depend on: a missing
// block is skipped and an empty chain ends at once. The next link is read before its node is
// freed.
void Utl_FreeFontList(FontList* list) {
    if (!list) return;
    for (FontFamilyNode* node = list->families; node;) {
        FontFamilyNode* next = node->next;
        if (node->faceName) GlobalFree(node->faceName);
        if (node->logFont) GlobalFree(node->logFont);
        GlobalFree(node);
        node = next;
    }
    if (list->modelFonts) GlobalFree(list->modelFonts);
    GlobalFree(list);
}

// The caller owns the result and gives it back to Utl_FreeFontList. Null means no model, no
// memory, no display context or a device-font record that could not be read.
FontList* Utl_BuildFontList(ModelHandle* model) {
    if (!model) return nullptr;
    auto* list = NewBlock<FontList>();
    if (!list) return nullptr;
    // The display's fonts, as the desktop window's context sees them.
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!screen) {
        Utl_FreeFontList(list);
        return nullptr;
    }
    // With a null family name GDI reports one font for each family, so the callback does not have
    // to remove further styles of the same family.
    EnumFontFamiliesW(screen, nullptr, Utl_FontFamilyEnumProc, reinterpret_cast<LPARAM>(list));
    DeleteDC(screen);
    const WORD records = Ddd_CountRecords(model->model, ddd::kKindDeviceFont);
    // At least one row is allocated even for a model without device fonts, so a null block can
    // only mean that the allocation failed.
    list->modelFonts = static_cast<WCHAR(*)[kModelFontNameChars]>(
        GlobalAlloc(GPTR, sizeof(*list->modelFonts) * (records ? records : 1)));
    if (!list->modelFonts) {
        Utl_FreeFontList(list);
        return nullptr;
    }
    std::u16string previous;
    bool first = true;
    // Only neighbouring records of the same name are merged: A, A, B, A gives A, B, A. `first` is
    // needed because `previous` starts empty and would otherwise swallow a nameless first record.
    const bool read = WalkDeviceFonts(model, [&](const ModelRecord* record) {
        const std::u16string name = NameOf(record);
        if (!first && name == previous) return true;
        first = false;
        previous = name;
        // The table was sized from the record count, so the walk stops before it could write past
        // the last row.
        if (list->modelFontCount >= records) return false;
        WCHAR* slot = list->modelFonts[list->modelFontCount++];
        // Longer names are cut to 31 characters; the zero-filled row supplies the terminator.
        const size_t n = std::min<size_t>(name.size(), kModelFontNameChars - 1);
        std::memcpy(slot, name.data(), n * sizeof(WCHAR));
        return true;
    });
    if (!read) {
        Utl_FreeFontList(list);
        return nullptr;
    }
    return list;
}

// The returned font lies inside the sheet's own table, so the caller must not free it, and a
// change made through it is seen by every user of the table. The first match wins.
LOGFONTW* Utl_FindInstalledFont(const SheetState* state, const WCHAR* faceName, int* status) {
    if (!state || !faceName || !status) {
        if (status) *status = kFontBadArguments;
        return nullptr;
    }
    if (!state->installedFonts) {
        *status = kFontNoTable;
        return nullptr;
    }
    for (LONG i = 0; i < state->installedFontCount; ++i) {
        LOGFONTW* font = &state->installedFonts[i];
        // The whole name has to agree, including upper and lower case: "arial" does not find
        // "Arial".
        if (std::u16string_view(font->lfFaceName) == std::u16string_view(faceName)) {
            *status = kFontFound;
            return font;
        }
    }
    *status = kFontNotFound;
    return nullptr;
}

// `name` must have room for 32 characters. It is left untouched when 0 is returned.
int Utl_GetDeviceFontDisplayName(HMODULE module, WCHAR* name, const WCHAR* fontName,
                                 const WCHAR* displayName) {
    if (!name || !fontName) return 0;
    std::u16string shown;
    if (displayName && *displayName) {
        shown = displayName;
    } else {
        const std::u16string_view font(fontName);
        // The font name is compared with strings 731 and 732, which select 733 and 734 as the name
        // to show; any other font gets 735, the default font's name.
        const UINT id =
            font == LoadText(module, kCourierName, kModelFontNameChars)  ? kCourierDisplay
            : font == LoadText(module, kGothicName, kModelFontNameChars) ? kGothicDisplay
                                                                         : kDefaultFontName;
        shown = LoadText(module, id, kModelFontNameChars - 1);
    }
    const size_t n = std::min<size_t>(shown.size(), kModelFontNameChars - 1);
    std::memcpy(name, shown.data(), n * sizeof(WCHAR));
    name[n] = 0;
    return 1;
}

// Tries the setting's face itself, then the name shown for the device font of that face, then the
// default font. The character set and pitch outputs are written only when a device font matches,
// so callers should give them starting values. They may be set even if the result is null; `kind`
// then stays kFontKindNone.
LOGFONTW* Utl_ResolveFontSetting(HWND window, const SheetState* state, WORD ddmid, WORD* kind,
                                 BYTE* charSet, BYTE* pitchAndFamily) {
    if (!kind || !charSet || !pitchAndFamily) return nullptr;
    *kind = kFontKindNone;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!state || !Sht_GetWindowSettings(window, &settings, &printerData)) return nullptr;
    const WCHAR* face = Ddm_GetTypedText(settings, printerData, ddmid);
    if (!face) return nullptr;
    int status = 0;
    if (LOGFONTW* found = Utl_FindInstalledFont(state, face, &status)) {
        *kind = kFontKindInstalled;
        return found;
    }
    // Only a plain miss goes on. Without a table of installed fonts the later searches could not
    // succeed either.
    if (status != kFontNotFound) return nullptr;

    HMODULE resources = Sys_GetResourceInstance();
    WCHAR name[kModelFontNameChars] = {};
    bool matched = false, faulty = false;
    if (state->model) {
        const std::u16string_view wanted(face);
        const bool read = WalkDeviceFonts(state->model, [&](const ModelRecord* record) {
            const std::u16string fontName = NameOf(record);
            if (fontName != wanted) return true;
            // A missing or short metrics block ends the whole resolution. The flag is needed
            // because WalkDeviceFonts reports a stopped walk as success.
            const std::vector<BYTE>* metrics = Ddd_GetFontMetrics(record);
            if (!metrics || metrics->size() <= kMetricsPitchAndFamily) {
                faulty = true;
                return false;
            }
            const ModelText& second = static_cast<const DeviceFontRecord*>(record)->second;
            Utl_GetDeviceFontDisplayName(resources, name, fontName.c_str(),
                                         second ? second->c_str() : nullptr);
            const BYTE set = (*metrics)[kMetricsCharSet];
            *charSet = set == kModelDefaultCharSet ? 0 : set;
            // Keeps the family in the high four bits and turns the low bit into a LOGFONT pitch:
            // 0x30 becomes 0x31 (FIXED_PITCH) and 0x31 becomes 0x32 (VARIABLE_PITCH).
            const BYTE pitch = (*metrics)[kMetricsPitchAndFamily];
            *pitchAndFamily = static_cast<BYTE>(((pitch & 0xF0) | (pitch & 0x01)) + 1);
            matched = true;
            return false;
        });
        if (!read || faulty) return nullptr;
    }
    const std::u16string defaultName = LoadText(resources, kDefaultFontName, kDefaultFontChars);
    WORD found = kFontKindDeviceFont;
    // No device font has this face, or there is no model, so the default name is searched for at
    // once and a hit is reported as kFontKindDefault.
    if (!matched) {
        const size_t n = std::min<size_t>(defaultName.size(), kModelFontNameChars - 1);
        std::memcpy(name, defaultName.data(), n * sizeof(WCHAR));
        name[n] = 0;
        found = kFontKindDefault;
    }
    if (LOGFONTW* font = Utl_FindInstalledFont(state, name, &status)) {
        *kind = found;
        return font;
    }
    // Reached with a device font whose shown name is not installed; the separate kind tells the
    // caller that the default stands in for it.
    if (LOGFONTW* font = Utl_FindInstalledFont(state, defaultName.c_str(), &status)) {
        *kind = kFontKindDefaultAfterDevice;
        return font;
    }
    return nullptr;
}
