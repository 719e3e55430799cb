#include "ui/pages/favorites_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/feature_handlers.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/favourites_store.h"
#include "core/storage/user_store.h"
#include "setting_ids.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/pages/favorites_session.h"

namespace {

constexpr WORD kTypeText = 6;
constexpr WORD kTypeFont = 9;
constexpr int kNumberChars = 64;

// DDMIDs by their decimal numbers as the file's readers and writers know them.
constexpr WORD kDeviceName = 1;
constexpr WORD kOrientationId = 7;
constexpr WORD kPaperSizeId = 8;
constexpr WORD kPrivateVersionId = 257;
constexpr WORD kDriverVersionId = 258;
constexpr WORD kModelNameId = 259;
constexpr WORD kStampNameId = 297;
constexpr WORD kCustomMarginsId = 387;
constexpr WORD kLeftMarginId = 1825;

// Never carried by a file: the device name, the field mask, the two flag words (their bits go
// one by one), the document-property file, the chosen favorite's position, the margin settings
// (the margins travel in their own section), and the job codes and passwords, which a file
// handed to another user must not reveal.
constexpr WORD kSkipped[] = {1,    6,    260,  261,  374, 439,  442, 1824,
                             1825, 1826, 1827, 1828, 436, 1858, 1865};
// Paths of this computer: a file from elsewhere must not point the driver at them.
constexpr WORD kPathSettings[] = {1829, 1832, 1833, 1857};

bool Contains(const WORD* first, const WORD* last, WORD id) {
    return std::find(first, last, id) != last;
}

bool IsSkipped(WORD ddmid) {
    return Contains(std::begin(kSkipped), std::end(kSkipped), ddmid) ||
           Contains(std::begin(kPathSettings), std::end(kPathSettings), ddmid);
}

// The identifier table's descriptor of a setting and the section (0, 1, 2) of its record.
const DdmidDescriptor* Describe(WORD ddmid, int* section) {
    const int row = Ddm_FindRangeIndex(Ddmid{ddmid});
    const DdmidDescriptor* descriptor = row < 0 ? nullptr : Ddm_FindDescriptor(row, Ddmid{ddmid});
    WORD rowSection = 0;
    if (!descriptor || !Ddm_GetRangeSection(row, &rowSection)) return nullptr;
    *section = rowSection;
    return descriptor;
}

struct GlobalFreer {
    void operator()(void* p) const {
        if (p) GlobalFree(p);
    }
};
template <class T>
using GlobalPtr = std::unique_ptr<T, GlobalFreer>;

// A text setting's value: some texts of the record lie at odd offsets, so it is copied out
// character by character rather than read in place.
std::u16string SlotText(const void* slot, LONG size) {
    const auto* bytes = static_cast<const BYTE*>(Ddm_SlotPointer(slot));
    std::u16string text;
    for (LONG i = 0; bytes && i + 1 < size; i += 2) {
        WCHAR c = 0;
        std::memcpy(&c, bytes + i, sizeof c);
        if (!c) break;
        text += c;
    }
    return text;
}

std::u16string Number(LONG value) {
    WCHAR text[16];
    wsprintfW(text, u"%ld", value);
    return text;
}

bool WriteKey(const WCHAR* section, const WCHAR* key, const std::u16string& value,
              const WCHAR* path) {
    return WritePrivateProfileStringW(section, key, value.c_str(), path) != FALSE;
}

// The ANSI byte length of a text; -1 when it cannot be converted.
int AnsiBytes(const WCHAR* text) {
    char* ansi = nullptr;
    int length = 0;
    if (!Utl_WideToAnsi(text, &ansi, &length)) return -1;
    GlobalFree(ansi);
    return length;
}

// A list read by `read` (section names or a section's lines), grown until it fits; false when
// it will not fit kFavMaxSectionChars.
template <class Read>
bool ReadList(Read read, std::vector<WCHAR>* out) {
    for (DWORD size = 2048; size <= kFavMaxSectionChars; size *= 2) {
        // Left unfilled: the call writes the list and its two closing zeros.
        const auto buffer = std::make_unique_for_overwrite<WCHAR[]>(size);
        const DWORD got = read(buffer.get(), size);
        // A list that filled the buffer was cut (Windows answers size - 2 then).
        if (got + 2 < size) {
            out->assign(buffer.get(), buffer.get() + got + 1);
            out->push_back(0);
            return true;
        }
    }
    return false;
}

std::vector<std::u16string> SplitList(const std::vector<WCHAR>& list) {
    std::vector<std::u16string> items;
    for (size_t i = 0; i < list.size() && list[i];) {
        std::u16string item(list.data() + i);
        i += item.size() + 1;
        items.push_back(std::move(item));
    }
    return items;
}

// A section's keys and values read at once, looked up as GetPrivateProfileStringW would: the key
// without case and blanks, the value without its surrounding blanks and quotes, the first line
// of a key counting. One read of the file serves every key of the section.
class SectionValues {
  public:
    bool Read(const WCHAR* section, const WCHAR* path) {
        std::vector<WCHAR> lines;
        if (!ReadList(
                [&](WCHAR* buffer, DWORD size) {
                    return GetPrivateProfileSectionW(section, buffer, size, path);
                },
                &lines))
            return false;
        for (const std::u16string& line : SplitList(lines)) {
            const size_t equals = line.find(u'=');
            if (equals == std::u16string::npos) continue;
            pairs_.emplace_back(Fold(Trim(line.substr(0, equals))),
                                Unquote(Trim(line.substr(equals + 1))));
        }
        return true;
    }
    // The value of `key`, or null when the section has no such key.
    const std::u16string* Find(const WCHAR* key) const {
        const std::u16string folded = Fold(key);
        for (const auto& [k, v] : pairs_)
            if (k == folded) return &v;
        return nullptr;
    }

  private:
    static std::u16string Trim(const std::u16string& text) {
        const size_t first = text.find_first_not_of(u" \t");
        if (first == std::u16string::npos) return u"";
        return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
    }
    static std::u16string Unquote(const std::u16string& v) {
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            return v.substr(1, v.size() - 2);
        return v;
    }
    static std::u16string Fold(std::u16string text) {
        for (WCHAR& c : text)
            if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
        return text;
    }
    std::vector<std::pair<std::u16string, std::u16string>> pairs_;
};

// A number text as the file holds it: a sign and one to ten digits within 32 bits.
bool ParseNumber(const std::u16string* text, DWORD* value) {
    if (!text || text->empty() || text->size() >= kNumberChars) return false;
    char ascii[kNumberChars] = {};
    for (size_t i = 0; i < text->size(); ++i) {
        if ((*text)[i] == 0 || (*text)[i] > 0x7F) return false;
        ascii[i] = static_cast<char>((*text)[i]);
    }
    return Utl_ParseInt32(ascii, value) != 0;
}

// The multi-line text of a section already read; null as Fav_ReadTextLines answers it.
WCHAR* TextLines(const SectionValues& values) {
    DWORD size = 0, count = 0;
    if (!ParseNumber(values.Find(u"Size"), &size) || !ParseNumber(values.Find(u"Num"), &count) ||
        size == 0 || count == 0 || size > 0xFFFF || count > size)
        return nullptr;
    std::u16string joined;
    for (DWORD i = 1; i <= count; ++i) {
        WCHAR key[24];
        wsprintfW(key, u"String%d", static_cast<int>(i));
        const std::u16string* line = values.Find(key);
        if (!line) return nullptr;
        if (i > 1) joined += u"\r\n";
        joined += *line;
        // Every character takes at least one byte, so a text longer than "Size" says is no text
        // of this file.
        if (joined.size() >= size) return nullptr;
    }
    const int bytes = AnsiBytes(joined.c_str());
    if (bytes < 0 || static_cast<DWORD>(bytes) + 1 > size) return nullptr;
    auto* out = static_cast<WCHAR*>(GlobalAlloc(GPTR, (joined.size() + 1) * sizeof(WCHAR)));
    if (!out) return nullptr;
    std::copy(joined.begin(), joined.end(), out);
    return out;
}

// A decimal number of the ASCII digits only, within a u16.
bool ParseWord(const std::u16string& text, WORD* value) {
    if (text.empty() || text.size() > 5) return false;
    DWORD v = 0;
    for (WCHAR c : text) {
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    if (v > 0xFFFF) return false;
    *value = static_cast<WORD>(v);
    return true;
}

// Whether a 32-bit number read from the file fits a number setting's type.
bool FitsType(WORD type, DWORD raw) {
    const auto value = static_cast<LONG>(raw);
    switch (type) {
        case 2:
            return value >= -32768 && value <= 32767;
        case 3:
            return raw <= 0xFFFF;
        case 8:
            return raw <= 0xFF;
        case 1:
        case 4:
        case 5:
        case 10:
            return true;
        default:
            return false;
    }
}

int Orientation(void* container) {
    LONG value = 0;
    if (!Ddm_GetInt(kOrientationId, container, nullptr, &value)) return 0;
    return value == 2 ? 2 : 1;
}

bool HasFeature(ModelHandle* model, WORD ddmid) {
    ModelRecord* feature = nullptr;
    int error = 0;
    if (Ddd_GetFeatureInfo(model, ddmid, nullptr, nullptr, nullptr, &feature, &error) != 1)
        return false;
    Ddd_FreeFeatureInfo(feature);
    return true;
}

// The margins of a paper code in the order the file writes them: left, top, right, bottom as
// the store's caller order holds them.
struct PaperMargins {
    std::u16string code;
    std::int32_t margins[4];
};

bool MarginInRange(ModelHandle* model, int side, std::int32_t value) {
    // Settings 1825-1828 are left, right, top and bottom; the caller order is left, top, right,
    // bottom.
    static constexpr WORD kSideSetting[4] = {kLeftMarginId, kLeftMarginId + 2, kLeftMarginId + 1,
                                             kLeftMarginId + 3};
    if (value < 0) return false;
    // A model that gives the margin setting a range or list decides; otherwise the setting's own
    // width (unsigned 16 bits) bounds it.
    const WORD ddmid = kSideSetting[side];
    BYTE style = 0;
    ModelRecord* feature = nullptr;
    int error = 0;
    if (Ddd_GetFeatureInfo(model, ddmid, &style, nullptr, nullptr, &feature, &error) != 1)
        return value <= 0xFFFF;
    Ddd_FreeFeatureInfo(feature);
    if (style != kStyleMinMaxStep && style != kStyleMinMax)
        return Ddd_IsValueInModel(model, ddmid, static_cast<DWORD>(value)) == 1;
    // A range lists its least and greatest value first, not every value it takes.
    LONG limits[2] = {};
    for (WORD n = 0; n < 2; ++n) {
        ItemCopy* copy = nullptr;
        if (Ddd_GetFeatureItem(model, ddmid, static_cast<WORD>(n + 1), &copy, &error) != 1)
            return false;
        void* limit = nullptr;
        WORD type = 0;
        const bool read = Ddd_ReadFeatureItem(copy, &limit, nullptr, &type, nullptr) == 1 && limit;
        if (read) limits[n] = Ddm_ValueToInt(type, limit);
        Ddd_FreeFeatureItem(&copy);
        if (!read) return false;
    }
    return value >= limits[0] && value <= limits[1];
}

bool IsPaperCode(ModelHandle* model, WORD code) {
    return Ddm_IsCustomPaperCode(code) || Ddd_IsValueInModel(model, kPaperSizeId, code) == 1;
}

bool ReadMargins(const FavoriteFileScope& scope, const WCHAR* path,
                 std::vector<PaperMargins>* out) {
    std::vector<WCHAR> lines;
    if (!ReadList(
            [&](WCHAR* buffer, DWORD size) {
                return GetPrivateProfileSectionW(kFavMarginSection, buffer, size, path);
            },
            &lines))
        return false;
    for (const std::u16string& line : SplitList(lines)) {
        const size_t equals = line.find(u'=');
        if (equals == std::u16string::npos) return false;
        PaperMargins paper{line.substr(0, equals), {}};
        WORD code = 0;
        if (!ParseWord(paper.code, &code) || !IsPaperCode(scope.model, code)) return false;
        const std::u16string value = line.substr(equals + 1);
        static constexpr WCHAR kLetters[4] = {u'L', u'T', u'R', u'B'};
        for (int side = 0; side < 4; ++side) {
            if (!Fav_ParseMarginPart(value.c_str(), kLetters[side], u',', &paper.margins[side]) ||
                !MarginInRange(scope.model, side, paper.margins[side]))
                return false;
        }
        out->push_back(std::move(paper));
    }
    return true;
}

bool WriteMargins(const FavoriteFileScope& scope, void* favorite, int number, const WCHAR* path) {
    LONG custom = 0;
    if (!Ddm_GetInt(kCustomMarginsId, favorite, nullptr, &custom) || custom != 1) return true;
    const int order = Orientation(favorite);
    if (!order) return false;
    const DWORD count = Usr_ReadFavoriteMarginCount(scope.printer, scope.model, number);
    if (count == 0) return true;
    HKEY key = nullptr;
    if (!Usr_OpenFavoriteMarginKey(scope.printer, scope.model, &key, number)) return false;
    bool ok = true;
    for (DWORD i = 0; ok && i < count; ++i) {
        WCHAR name[kFavoriteMarginNameChars] = {};
        std::int32_t m[4] = {};
        if (!Usr_EnumMarginValue(scope.printer, key, i, order, name, m)) {
            ok = false;
            break;
        }
        WCHAR value[64];
        wsprintfW(value, u"L%ld,R%ld,T%ld,B%ld", static_cast<long>(m[0]), static_cast<long>(m[2]),
                  static_cast<long>(m[1]), static_cast<long>(m[3]));
        ok = WritePrivateProfileStringW(kFavMarginSection, name, value, path) != FALSE;
    }
    RegCloseKey(key);
    return ok;
}

// A temporary file beside the target, so the rename never crosses volumes.
std::u16string TemporaryPath(const WCHAR* path) {
    return std::u16string(path) + u".tmp";
}

bool WriteHeader(const FavoriteFileScope& scope, void* favorite, const WCHAR* name,
                 const WCHAR* path) {
    const WCHAR* model = Ddm_GetTypedText(favorite, nullptr, kModelNameId);
    LONG drv = 0, ddm = 0;
    if (!model || !Ddm_GetInt(kDriverVersionId, favorite, nullptr, &drv) ||
        !Ddm_GetInt(kPrivateVersionId, favorite, nullptr, &ddm))
        return false;
    if (!WriteKey(kFavHeaderSection, u"Model Name", model, path) ||
        !WriteKey(kFavHeaderSection, u"DRVVersion", Number(drv), path) ||
        !WriteKey(kFavHeaderSection, u"DDMVersion", Number(ddm), path))
        return false;
    if (scope.model && scope.model->model && scope.model->model->packedVersion &&
        !WriteKey(kFavHeaderSection, u"DDDVersion",
                  Number(static_cast<LONG>(scope.model->model->packedVersion)), path))
        return false;
    return WriteKey(kFavHeaderSection, u"FavoriteFileVersion", kFavFileVersion, path) &&
           WriteKey(kFavHeaderSection, u"Lang", Number(GetUserDefaultLangID()), path) &&
           WriteKey(kFavHeaderSection, u"Sel Name", name, path);
}

bool WriteSettings(void* favorite, void* reference, const WCHAR* path) {
    const WCHAR* stamp = Ddm_GetTypedText(favorite, nullptr, kStampNameId);
    const bool noStamp = !stamp || !*stamp;
    for (int row = 0; row < 12; ++row) {
        WORD section = 0;
        if (!Ddm_GetRangeSection(row, &section)) break;
        if (section == 2) continue;
        const WORD count = Ddm_GetRangeEntryCount(row);
        for (int n = 0; n < count; ++n) {
            const WORD ddmid = Ddm_GetRangeEntryId(row, n);
            WORD type = 0, refType = 0;
            LONG size = 0, refSize = 0;
            ULONGLONG value = 0, refValue = 0;
            if (Ddm_GetValue(ddmid, favorite, nullptr, &type, &size, &value) != kDdmOk ||
                Ddm_GetValue(ddmid, reference, nullptr, &refType, &refSize, &refValue) != kDdmOk)
                return false;
            if (type == kTypeFont || IsSkipped(ddmid) || (noStamp && Ddm_IsStampSettingId(ddmid)))
                continue;
            if (type == kTypeText) {
                if (SlotText(&value, size) == SlotText(&refValue, refSize)) continue;
            } else {
                const SHORT compared = Ddm_CompareValues(type, &value, &refValue);
                if (compared == kNotComparable) return false;
                if (compared == 0) continue;
            }
            Dmaid dmaid{};
            if (!Ddm_DdmidToDmaid(Ddmid{ddmid}, &dmaid)) return false;
            const std::u16string name = Number(static_cast<LONG>(dmaid));
            // A setting section that cannot be written leaves that setting out, not the file.
            if (type == kTypeText) {
                Fav_WriteTextLines(name.c_str(), type, SlotText(&value, size).c_str(), path);
            } else {
                WCHAR text[kNumberChars] = {};
                if (Opt_FormatValue(type, &value, text, kNumberChars))
                    WritePrivateProfileStringW(name.c_str(), u"Data", text, path);
            }
        }
    }
    return true;
}

// A setting section of the file as its name translates: the setting, its value type and size.
struct SettingSection {
    std::u16string name;
    WORD ddmid;
    WORD type;
    LONG size;
    DWORD maximumBytes;
};

// The setting sections of the file (up to "Paper Margin"), each a setting an export writes:
// of the document and device records, no font, nothing of the skip list. Looked at before any
// value is read, so a file that names a setting it may not hold costs no more reads.
bool ListSettings(const WCHAR* path, DWORD fileVersion, void* layout,
                  std::vector<SettingSection>* out) {
    std::vector<WCHAR> names;
    if (!ReadList([&](WCHAR* buffer,
                      DWORD size) { return GetPrivateProfileSectionNamesW(buffer, size, path); },
                  &names))
        return false;
    const std::vector<std::u16string> sections = SplitList(names);
    for (size_t i = 2; i < sections.size(); ++i) {
        const std::u16string& section = sections[i];
        if (section == kFavMarginSection) break;
        WORD dmaid = 0;
        Ddmid translated{};
        if (!ParseWord(section, &dmaid) ||
            !Ddm_DmaidToDdmid(Dmaid{dmaid}, &translated, fileVersion))
            return false;
        const auto ddmid = static_cast<WORD>(translated);
        int recordSection = -1;
        const DdmidDescriptor* descriptor = Describe(ddmid, &recordSection);
        if (!descriptor || (recordSection != 0 && recordSection != 1)) return false;
        if (IsSkipped(ddmid)) return false;
        WORD type = 0;
        LONG size = 0;
        ULONGLONG slot = 0;
        if (Ddm_GetValue(ddmid, layout, nullptr, &type, &size, &slot) != kDdmOk) return false;
        if (type == kTypeFont) return false;
        out->push_back({section, ddmid, type, size, descriptor->size});
    }
    return true;
}

// Sets every listed setting section's value in the container.
bool ReadSettings(const FavoriteFileScope& scope, const WCHAR* path,
                  const std::vector<SettingSection>& settings, void* container,
                  const void* reference) {
    for (const SettingSection& setting : settings) {
        const WORD ddmid = setting.ddmid;
        const WORD type = setting.type;
        if (type == kTypeText) {
            GlobalPtr<WCHAR> text(Fav_ReadTextLines(setting.name.c_str(), path));
            if (!text) return false;
            const LONG bytes = (lstrlenW(text.get()) + 1) * 2;
            if (bytes > static_cast<LONG>(setting.maximumBytes)) return false;
            const WCHAR* value = text.get();
            if (Ddm_SetValue(ddmid, container, nullptr, type, bytes, &value) != kDdmOk)
                return false;
            continue;
        }
        DWORD raw = 0;
        if (!Fav_ReadNumber(setting.name.c_str(), u"Data", path, &raw) || !FitsType(type, raw))
            return false;
        if (Ddm_SetValue(ddmid, container, nullptr, type, setting.size, &raw) != kDdmOk)
            return false;
        // A value the model's option list or range does not offer (a file of another version of
        // the model) leaves the setting as the reference favorite has it.
        if (HasFeature(scope.model, ddmid) &&
            Ddm_ValidateValue(scope.model, ddmid, container, scope.printerRecord, kOpCheck) != 1) {
            ULONGLONG refSlot = 0;
            WORD refType = 0;
            LONG refSize = 0;
            if (Ddm_GetValue(ddmid, const_cast<void*>(reference), nullptr, &refType, &refSize,
                             &refSlot) != kDdmOk ||
                Ddm_SetValue(ddmid, container, nullptr, refType, refSize, &refSlot) != kDdmOk)
                return false;
        }
    }
    return true;
}

}  // namespace

int Fav_WriteTextLines(const WCHAR* section, WORD type, const WCHAR* text, const WCHAR* path) {
    if (type != kTypeText || !section || !text || !path) return 0;
    const int bytes = AnsiBytes(text);
    if (bytes < 0 || bytes + 1 > 0xFFFF) return 0;
    const std::u16string all = text;
    std::vector<std::u16string> lines;
    for (size_t start = 0;;) {
        const size_t pair = all.find(u"\r\n", start);
        lines.push_back(all.substr(start, pair == std::u16string::npos ? pair : pair - start));
        if (pair == std::u16string::npos) break;
        start = pair + 2;
    }
    for (const std::u16string& line : lines)
        if (line.find_first_of(u"\r\n") != std::u16string::npos) return 0;
    if (!WriteKey(section, u"Size", Number(bytes + 1), path)) return 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        WCHAR key[24];
        wsprintfW(key, u"String%d", static_cast<int>(i + 1));
        if (!WriteKey(section, key, lines[i], path)) return 0;
    }
    return WriteKey(section, u"Num", Number(static_cast<LONG>(lines.size())), path) ? 1 : 0;
}

WCHAR* Fav_ReadTextLines(const WCHAR* section, const WCHAR* path) {
    SectionValues values;
    if (!section || !path || !values.Read(section, path)) return nullptr;
    return TextLines(values);
}

int Fav_ReadNumber(const WCHAR* section, const WCHAR* key, const WCHAR* path, DWORD* value) {
    SectionValues values;
    if (!section || !key || !path || !value || !values.Read(section, path)) return 0;
    return ParseNumber(values.Find(key), value) ? 1 : 0;
}

int Fav_ParseMarginPart(const WCHAR* text, WCHAR letter, WCHAR separator, std::int32_t* value) {
    if (!text || !value) return 0;
    const std::u16string all = text;
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find(separator, start);
        if (end == std::u16string::npos) end = all.size();
        if (end > start && all[start] == letter) {
            const std::u16string number = all.substr(start + 1, end - start - 1);
            if (number.empty() || number.size() > 11) return 0;
            char ascii[16] = {};
            for (size_t i = 0; i < number.size(); ++i) {
                if (number[i] > 0x7F) return 0;
                ascii[i] = static_cast<char>(number[i]);
            }
            DWORD parsed = 0;
            if (!Utl_ParseInt32(ascii, &parsed)) return 0;
            *value = static_cast<std::int32_t>(parsed);
            return 1;
        }
        start = end + 1;
    }
    return 0;
}

int Fav_WriteExportFile(const FavoriteFileScope& scope, void* favorite, int number,
                        const WCHAR* name, const WCHAR* comment, const WCHAR* path) {
    if (!favorite || !name || !comment || !path || !scope.model) return 0;
    GlobalPtr<void> reference(Ddm_AllocContainer(kContainerFull));
    if (!reference ||
        !Usr_ReadFavorite(scope.printer, scope.model, scope.current, scope.printerRecord, 1,
                          reference.get(), nullptr, nullptr, nullptr, scope.maxCount))
        return 0;
    const std::u16string temporary = TemporaryPath(path);
    DeleteFileW(temporary.c_str());
    const bool written =
        WriteHeader(scope, favorite, name, temporary.c_str()) &&
        Fav_WriteTextLines(kFavCommentSection, kTypeText, comment, temporary.c_str()) &&
        WriteSettings(favorite, reference.get(), temporary.c_str()) &&
        WriteMargins(scope, favorite, number, temporary.c_str());
    // The old file stays until the new one is whole.
    if (!written || !MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        return 0;
    }
    return 1;
}

int Fav_ReadImportFile(const FavoriteFileScope& scope, const WORD* listed, int listedCount,
                       const WCHAR* path, void* container, WCHAR* name, WCHAR* comment,
                       WORD* number) {
    if (!number) return 0;
    *number = 0;
    if (!container || !name || !comment || !path || !scope.model || !scope.current) return 0;
    // A full list takes no file; the number itself is chosen once the file was read, right before
    // it is stored.
    if (listedCount >= scope.maxCount) return 0;

    const WCHAR* currentModel = Ddm_GetTypedText(scope.current, nullptr, kModelNameId);
    SectionValues header;
    if (!currentModel || !header.Read(kFavHeaderSection, path)) return 0;
    const std::u16string* model = header.Find(u"Model Name");
    if (!model || *model != currentModel) return 0;
    DWORD drv = 0, ddm = 0;
    if (!ParseNumber(header.Find(u"DRVVersion"), &drv) ||
        !ParseNumber(header.Find(u"DDMVersion"), &ddm) || drv > 0xFFFF || ddm > 0xFFFF)
        return 0;

    // A name or comment past its limit is refused rather than cut.
    const std::u16string* found = header.Find(u"Sel Name");
    if (!found || found->empty() || found->size() > kFavNameLimit ||
        found->find_first_not_of(u' ') == std::u16string::npos ||
        found->find(u'\0') != std::u16string::npos)
        return 0;
    const std::u16string selName = *found;
    const int nameBytes = AnsiBytes(selName.c_str());
    if (nameBytes < 0 || nameBytes > kFavNameLimit) return 0;
    // The setting sections are named in the current settings' layout; their values are read
    // once the rest of the file passed.
    std::vector<SettingSection> settings;
    if (!ListSettings(path, ddm, scope.current, &settings)) return 0;
    GlobalPtr<WCHAR> selComment(Fav_ReadTextLines(kFavCommentSection, path));
    if (!selComment) return 0;
    const int commentChars = lstrlenW(selComment.get());
    const int commentBytes = AnsiBytes(selComment.get());
    if (commentChars > kFavCommentLimit || commentBytes < 0 || commentBytes > kFavCommentLimit)
        return 0;

    GlobalPtr<void> reference(Ddm_AllocContainer(kContainerFull));
    if (!reference ||
        !Usr_ReadFavorite(scope.printer, scope.model, scope.current, scope.printerRecord, 1,
                          reference.get(), nullptr, nullptr, nullptr, scope.maxCount))
        return 0;
    Ddm_CopyContainer(container, reference.get(), kContainerFull);
    const WCHAR* device = Ddm_GetTypedText(scope.current, nullptr, kDeviceName);
    if (!device || Ddm_SetValueOfType(container, nullptr, kDeviceName, kTypeText, device) != 0)
        return 0;
    if (!ReadSettings(scope, path, settings, container, reference.get())) return 0;
    // The settings now stand in the current layout, so the favorite carries the current
    // versions: the file's would have the store upgrade them a second time.
    LONG currentDrv = 0, currentDdm = 0;
    if (!Ddm_GetInt(kDriverVersionId, scope.current, nullptr, &currentDrv) ||
        !Ddm_GetInt(kPrivateVersionId, scope.current, nullptr, &currentDdm))
        return 0;
    Ddm_SetValueOfType(container, nullptr, kDriverVersionId, 3, currentDrv);
    Ddm_SetValueOfType(container, nullptr, kPrivateVersionId, 3, currentDdm);

    std::vector<PaperMargins> margins;
    if (!ReadMargins(scope, path, &margins)) return 0;

    const int chosen =
        Fav_FirstFreeNumber(scope.printer, scope.model, scope.maxCount, listed, listedCount);
    if (!chosen) return 0;
    *number = static_cast<WORD>(chosen);
    lstrcpynW(name, selName.c_str(), kFavNameLimit + 1);
    lstrcpynW(comment, selComment.get(), kFavCommentLimit + 1);
    const DWORD flag = 1;
    bool stored =
        Usr_WriteFavorite(scope.printer, scope.model, chosen, container, name, comment, &flag) == 1;
    if (stored && !margins.empty()) {
        const int order = Orientation(container);
        // The number holds no stored favorite, so it has no old margins to clear.
        stored = order != 0;
        for (const PaperMargins& paper : margins) {
            if (!stored) break;
            stored = Usr_WriteFavoriteMargin(scope.printer, scope.model, chosen, order,
                                             paper.code.c_str(), paper.margins) == 1;
        }
        stored = stored && Usr_WriteFavoriteMarginCount(scope.printer, scope.model, chosen,
                                                        static_cast<DWORD>(margins.size())) == 1;
    }
    if (!stored) {
        // The number was free of any stored favorite, so nothing of another is removed.
        Usr_DeleteFavorite(scope.printer, scope.model, chosen);
        return 0;
    }
    return 1;
}
