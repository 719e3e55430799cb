// The per-model configuration file and the INI helpers. An administrator's file is read once per
// model open into a SpecialSettings record; a configured value only ever reaches a setting
// through the value map, so a value the map does not list for its setting is never written. Its
// key still counts: a mistyped enforced value keeps the setting enforced.
#include "core/services/config_file.h"

#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/services/trace_log.h"
#include "plat/owners.h"
#include "value_access.h"

namespace {

// Turns a model's section of an INI file into a SpecialSettings record and writes that record into
// a settings container. Cfg_ReadSpecialSettings reads the section names, picks the model's
// section, measures its lines once and looks up the enforced, default and display keys of each
// entry in kSettingNames, then the group switches. Cfg_FindItem answers later questions about one
// setting, and Cfg_ApplySpecialSettings writes them all; in both, a group that is switched on
// prevails over a single setting. Configured numbers pass through kValueMap by way of
// Cfg_MapConfigValue before use. Texts and records handed out are global memory that the caller
// frees.
struct SettingName {
    const WCHAR* name;
    WORD ddmid;
};
// A new name needs a row in kValueMap, or the build stops, and must leave room for its suffix in
// kMaxKeyLength. The longest, Option_FoldedPaperTray, has 22 characters and makes a key of 32 with
// ".enforced=".
constexpr SettingName kSettingNames[] = {
    {u"Special1", 0x1421},
    {u"ColorMode", 0x010e},
    {u"JobType", 0x014e},
    {u"duplex", 0x0010},
    {u"banner", 0x014c},
    {u"staple", 0x0140},
    {u"punch", 0x0155},
    {u"fonttype", 0x0537},
    {u"font_subst", 0x0124},
    {u"AccountMode", 0x142b},
    {u"popup_admin", 0x142c},
    {u"popup_user", 0x142d},
    {u"Option_HiCapacityTray", 0x1001},
    {u"Option_SideTray", 0x100c},
    {u"Option_FoldedPaperTray", 0x1019},
    {u"Option_BookletTray", 0x101a},
    {u"Option_Interposer", 0x100e},
    {u"Punch_Hole", 0x1422},
    {u"Option_Duplex", 0x1007},
    {u"Option_OCT", 0x1002},
    {u"Option_HardDisk", 0x1003},
    {u"Option_MemorySelect", 0x1103},
    {u"Option_FaxKit", 0x101d},
    {u"Paper_Setting", 0x1104},
    {u"Paper_Switch_8K16K", 0x1106},
    {u"Option_Glossy", 0x101f},
    {u"Option_Exit2", 0x101e},
    {u"Option_PBExp", 0x1011},
    {u"Option_InTray", 0x1105},
    {u"Option_Finisher", 0x1107},
};
static_assert(std::size(kSettingNames) == 30);

// A word that may stand for a number in the file.
struct ValueWord {
    const WCHAR* word;
    LONG value;
};
// The words are not tied to a setting; only the value map limits what a setting takes. So
// duplex.default=gray parses to 1, and kDuplex turns that into 2.
constexpr ValueWord kValueWords[] = {
    {u"on", 1},
    {u"off", 0},
    {u"true", 1},
    {u"false", 0},
    {u"auto_color", 0},
    {u"gray", 1},
    {u"color", 2},
    {u"hide", 0},
    {u"dimout", 1},
    {u"show", 2},
    {u"normal_print", 0},
    {u"secure_print", 1},
    {u"sample_print", 2},
    {u"box_print", 3},
    {u"delay_print", 4},
    {u"hole2", 0},
    {u"hole3", 1},
    {u"ab13in_series", 0},
    {u"ab_series", 1},
    {u"ab8k16k_series", 2},
    {u"ab13in14in_series", 3},
    {u"inch_series", 4},
    {u"trad", 0},
    {u"simp", 1},
    {u"option0", 0},
    {u"option1", 1},
    {u"option2", 2},
    {u"option3", 3},
    {u"option4", 4},
    {u"option5", 5},
    {u"option6", 6},
    {u"option7", 7},
    {u"option8", 8},
    {u"option9", 9},
    {u"LightFinisher", 1},
    {u"FinisherA", 10},
    {u"FinisherB", 2},
    {u"FinisherC", 3},
    {u"FinisherD", 4},
};
static_assert(std::size(kValueWords) == 39);

// The values in these member lists are configured values: they go through kValueMap just as values
// read from the file do.
constexpr SpecialItem kSpecial1Members[] = {{0x1421, 1, kCfgEnforced | kCfgShow}};
// 0x1021 has no name in kSettingNames, so this group is the one way a file can reach it.
constexpr SpecialItem kMonoColorMembers[] = {{0x010e, 1, kCfgEnforced | kCfgDimOut},
                                             {0x1021, 0, kCfgEnforced}};
constexpr SpecialItem kSecurePrintMembers[] = {{0x014e, 1, kCfgEnforced},
                                               {0x1003, 1, kCfgEnforced}};

// A switch that stands for a fixed list of settings. Its key is written without a suffix, as in
// SECURE_PRINT=on.
struct GroupKey {
    const WCHAR* key;
    WORD id;
    std::span<const SpecialItem> members;
};
// LOG has no members: its value is kept in the record but sets nothing.
constexpr GroupKey kGroupKeys[] = {
    {u"USE_SPECIAL1", kCfgGroupSpecial1, kSpecial1Members},
    {u"MONOCOLOR_PRINT", kCfgGroupMonoColor, kMonoColorMembers},
    {u"SECURE_PRINT", kCfgGroupSecurePrint, kSecurePrintMembers},
    {u"LOG", kCfgGroupLog, {}},
};

// One step from the number in the file to the number stored in the setting.
struct ValuePair {
    LONG configured;
    LONG setting;
};
constexpr ValuePair kOnOff[] = {{1, 1}, {0, 0}};
// The same pairs as kOnOff in the other order. Lookups give equal results, since each configured
// value occurs once.
constexpr ValuePair kOffOn[] = {{0, 0}, {1, 1}};
constexpr ValuePair kColorMode[] = {{0, 0}, {2, 2}, {1, 1}};
constexpr ValuePair kZeroToFour[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
// The stored value is one higher than the configured one: duplex.default=2 stores 3. A configured
// 3 has no pair and is not written.
constexpr ValuePair kDuplex[] = {{0, 1}, {1, 2}, {2, 3}};
constexpr ValuePair kBanner[] = {{0, 0}, {1, 1}, {2, 2}};
// Equal on both sides but for 9 and 10, which change places: a configured 9 stores 10.
constexpr ValuePair kStaple[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3},  {4, 4},  {5, 5},
                                 {6, 6}, {7, 7}, {8, 8}, {9, 10}, {10, 9}, {11, 11}};
constexpr ValuePair kZeroToFive[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
// Runs backwards: a configured 0 stores 2, and 2 stores 0.
constexpr ValuePair kFontSubst[] = {{0, 2}, {1, 1}, {2, 0}};
// The first two pairs repeat in the file the driver was built from; the first found wins.
constexpr ValuePair kPunchHole[] = {{0, 0}, {1, 1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}};
constexpr ValuePair kZeroToNine[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                     {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}};
// Leaves a gap from 5 to 9: option5 parses to 5 but finds no pair here, while FinisherA parses to
// 10 and does.
constexpr ValuePair kFinisher[] = {{0, 0}, {1, 1}, {10, 10}, {2, 2}, {3, 3}, {4, 4}};

struct ValueMapRow {
    WORD ddmid;
    std::span<const ValuePair> pairs;
};
// One row more than kSettingNames has entries: the extra one is 0x1021, set through the
// MONOCOLOR_PRINT group.
constexpr ValueMapRow kValueMap[] = {
    {0x1421, kOnOff},      {0x1021, kOnOff},      {0x0537, kOnOff},      {0x1001, kOnOff},
    {0x100c, kOnOff},      {0x1019, kOnOff},      {0x101a, kOnOff},      {0x100e, kOnOff},
    {0x1007, kOnOff},      {0x1003, kOnOff},      {0x101d, kOnOff},      {0x1002, kOnOff},
    {0x101f, kOnOff},      {0x101e, kOnOff},      {0x1011, kOnOff},      {0x142b, kOffOn},
    {0x142c, kOffOn},      {0x142d, kOffOn},      {0x1106, kOffOn},      {0x010e, kColorMode},
    {0x014e, kZeroToFour}, {0x1104, kZeroToFour}, {0x0010, kDuplex},     {0x014c, kBanner},
    {0x0140, kStaple},     {0x0155, kZeroToFive}, {0x1105, kZeroToFive}, {0x0124, kFontSubst},
    {0x1422, kPunchHole},  {0x1103, kZeroToNine}, {0x1107, kFinisher},
};
static_assert(std::size(kValueMap) == 31);

// Must stay constexpr, because the assertion below runs it while compiling.
constexpr const ValueMapRow* FindMapRow(WORD ddmid) {
    for (const ValueMapRow& row : kValueMap) {
        if (row.ddmid == ddmid) return &row;
    }
    return nullptr;
}
// A configurable setting without a row could never be applied.
static_assert([] {
    for (const SettingName& s : kSettingNames) {
        if (!FindMapRow(s.ddmid)) return false;
    }
    return true;
}());

// Leaves *setting untouched when the setting has no row or the row does not list the value.
bool FindPair(WORD ddmid, LONG configured, LONG* setting) {
    const ValueMapRow* row = FindMapRow(ddmid);
    if (!row) return false;
    for (const ValuePair& pair : row->pairs) {
        if (pair.configured == configured) {
            *setting = pair.setting;
            return true;
        }
    }
    return false;
}

// Keys and value words are ASCII; other characters only ever match themselves.
WCHAR FoldAscii(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c;
}
// Does not look for the end of the text: one shorter than the prefix stops the loop at its
// terminator, which differs from the prefix character there. The prefix must therefore have at
// least length characters.
bool StartsWithNoCase(const WCHAR* text, const WCHAR* prefix, int length) {
    for (int i = 0; i < length; ++i) {
        if (FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
    }
    return true;
}

constexpr int kMaxKeyLength = 46;  // a key of 47 characters or more never matches
// Caller buffers hold one more than this. A value of exactly 32 characters is kept whole; a longer
// one is cut to 31.
constexpr int kWholeValueLength = 32;

// "name.suffix=" or "name=" into key[kMaxKeyLength + 1]; false when it would not fit.
bool BuildKey(WCHAR* key, const WCHAR* name, const WCHAR* suffix) {
    const int nameLength = lstrlenW(name);
    // Counts the dot with the suffix. For duplex and enforced that is 6 + 9, and 1 for the equals
    // sign: the 16 characters of "duplex.enforced=".
    const int suffixLength = suffix ? lstrlenW(suffix) + 1 : 0;
    // A key of 46 characters and its terminator just fill the buffer of 47.
    if (nameLength + suffixLength + 1 > kMaxKeyLength) return false;
    std::memcpy(key, name, nameLength * sizeof(WCHAR));
    WCHAR* p = key + nameLength;
    if (suffix) {
        *p++ = u'.';
        std::memcpy(p, suffix, (suffixLength - 1) * sizeof(WCHAR));
        p += suffixLength - 1;
    }
    *p++ = u'=';
    *p = 0;
    return true;
}

// Walks the "line\0line\0\0" list of a section text. Every key of a model is looked for in
// every line at each open, so the walk stays inline.
template <class Visit>
void ForEachLine(const WCHAR* text, Visit&& visit) {
    // Numbers start at 1, so that Cfg_FindKeyLine can use 0 for not found.
    int number = 1;
    for (const WCHAR* line = text; *line;
         line += std::char_traits<WCHAR>::length(line) + 1, ++number) {
        if (!visit(line, number)) return;
    }
}

// The line holds the key and something after it. A shorter line differs from the key at its
// terminator at the latest, as keys hold no zero.
bool LineHasKey(const WCHAR* line, const WCHAR* key, int keyLength) {
    // A key with nothing after its equals sign does not count as present, so the search goes on to
    // later lines.
    return StartsWithNoCase(line, key, keyLength) && line[keyLength] != 0;
}

// The lines of a section text, measured once: each open looks for every configurable key,
// and a walk of the text per key would measure every line again.
using SectionLines = std::vector<std::u16string_view>;

// False when memory is short, as for any other block of the read.
bool LinesOf(const WCHAR* text, SectionLines* lines) {
    try {
        ForEachLine(text, [&](const WCHAR* line, int) {
            // The views point into the text, which must outlive them. Each still ends in the
            // text's own terminator.
            lines->emplace_back(line);
            return true;
        });
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Cfg_FindKeyValue over measured lines.
bool FindKeyValue(const SectionLines& lines, const WCHAR* key, WCHAR* value) {
    const int keyLength = lstrlenW(key);
    if (keyLength > kMaxKeyLength) return false;
    for (const std::u16string_view line : lines) {
        // The size must exceed the key's length, which passes over an empty value: after
        // "duplex.default=" a later "duplex.default=1" is still found. The first line with a value
        // wins.
        if (line.size() <= static_cast<size_t>(keyLength) ||
            !StartsWithNoCase(line.data(), key, keyLength))
            continue;
        const std::u16string_view rest = line.substr(static_cast<size_t>(keyLength));
        // A rest of 32 characters is copied whole, one of 40 keeps its first 31. Cfg_FindKeyValue
        // cuts in the same way, and the two must stay alike.
        const size_t keep = rest.size() <= kWholeValueLength ? rest.size() : kWholeValueLength - 1;
        std::memcpy(value, rest.data(), keep * sizeof(WCHAR));
        value[keep] = 0;
        return true;
    }
    return false;
}

// The length leaves out the terminator, which the zero-filled extra character supplies.
WCHAR* NewText(const WCHAR* text, int length) {
    auto* copy =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
    if (copy) std::memcpy(copy, text, length * sizeof(WCHAR));
    return copy;
}

// Here the count must include the terminator.
WCHAR* NewTextBuffer(DWORD characters) {
    return static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(characters) * sizeof(WCHAR)));
}

// The enforced key, else the default key: its flag and its value as configured, 0 when the
// value does not parse. Whether the value maps is asked when it is used.
bool Cfg_ReadDefaultOrEnforced(const SectionLines& text, const SettingName& setting, WORD* flag,
                               LONG* value) {
    // The order matters: once an enforced key is found, the default key of that setting is not
    // looked at, even if the enforced value does not parse.
    constexpr std::pair<const WCHAR*, WORD> kKinds[] = {{u"enforced", kCfgEnforced},
                                                        {u"default", kCfgDefault}};
    for (const auto& [suffix, kindFlag] : kKinds) {
        WCHAR key[kMaxKeyLength + 1];
        WCHAR found[kWholeValueLength + 1];
        if (BuildKey(key, setting.name, suffix) && FindKeyValue(text, key, found)) {
            // Text that does not parse counts as 0, and 0 then goes through the map like any other
            // value: duplex.enforced=maybe is recorded as enforced with 0, which kDuplex turns
            // into 1.
            LONG parsed = 0;
            *flag = kindFlag;
            *value = Cfg_ParseValueWord(found, &parsed) ? parsed : 0;
            return true;
        }
    }
    return false;
}

// Answers 0, which adds no flag, for a missing key, a value that does not parse or one out of
// range.
WORD ReadDisplayFlag(const SectionLines& text, const SettingName& setting) {
    WCHAR key[kMaxKeyLength + 1];
    WCHAR found[kWholeValueLength + 1];
    LONG value = -1;
    if (!BuildKey(key, setting.name, u"display") || !FindKeyValue(text, key, found) ||
        !Cfg_ParseValueWord(found, &value)) {
        return 0;
    }
    // Indexed by the parsed value, so the order follows the words hide (0), dimout (1) and show
    // (2). A plain 2 means show as well, and 3 gives no flag.
    constexpr WORD kDisplayFlags[] = {kCfgHide, kCfgDimOut, kCfgShow};
    return value >= 0 && value < 3 ? kDisplayFlags[value] : 0;
}

std::span<const SpecialItem> Cfg_FindGroupItems(WORD id) {
    for (const GroupKey& group : kGroupKeys) {
        if (group.id == id && id != kCfgGroupLog) return group.members;
    }
    return {};
}

// A group counts only when its value is exactly 1, as from on, true or 1. No setting belongs to
// two groups, so the order of the groups does not change the answer.
const SpecialItem* Cfg_FindInGroups(WORD ddmid, const SpecialSettings& record) {
    for (WORD g = 0; g < record.groupCount; ++g) {
        if (record.groups[g].value != 1) continue;
        for (const SpecialItem& member : Cfg_FindGroupItems(record.groups[g].id)) {
            if (member.ddmid == ddmid) return &member;
        }
    }
    return nullptr;
}

// Groups are asked first: with MONOCOLOR_PRINT=on, a ColorMode.default=color in the same section
// is hidden by the group's enforced 1. The result points into the record or a constant table and
// is not for the caller to free.
const SpecialItem* Cfg_FindItem(WORD ddmid, const SpecialSettings* record) {
    if (!record) return nullptr;
    if (const SpecialItem* member = Cfg_FindInGroups(ddmid, *record)) return member;
    for (WORD i = 0; i < record->itemCount; ++i) {
        if (record->items[i].ddmid == ddmid) return &record->items[i];
    }
    return nullptr;
}

void ApplyItem(const SpecialItem& item, void* container, void* printerData, int mode) {
    LONG value = 0;
    // An item whose flags do not suit the mode, or whose value has no pair, is passed over. The
    // result of the write is dropped, so one failed setting does not stop the rest.
    if (Cfg_MapConfigValue(mode, item, &value))
        Cfg_SetDdmidFromInt(item.ddmid, container, printerData, value);
}

DWORD FileSizeOf(const WCHAR* path) {
    return path ? Sys_GetFileSize(path) : 0;
}

// No profile file holds more characters than this (the platform refuses larger files).
constexpr DWORD kMostListCharacters = (16u << 20) + 2;

// A list read by `read` into a buffer that grows until the list fits, so that a read is one look
// at the file and its size is never asked for apart. Null when the file is missing.
template <class Read>
WCHAR* ReadWholeList(Read read) {
    // Room grows from 2048 to 8192, 32768 and so on. The step to 33554432 passes
    // kMostListCharacters and ends the loop at the latest, long before a DWORD could overflow.
    for (DWORD room = 2048;; room *= 4) {
        GlobalPtr<WCHAR> text(NewTextBuffer(room));
        if (!text) return nullptr;
        // Cleared first, so that an error left by an earlier call is not taken for a missing file
        // when the list comes back empty.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = read(text.get(), room);
        if (length == 0 && GetLastError() == ERROR_FILE_NOT_FOUND) return nullptr;
        // A list cut to fit its room answers two short of it.
        if (length + 2 < room || room >= kMostListCharacters) return text.release();
    }
}

bool HasSectionIn(const WCHAR* names, const WCHAR* section) {
    if (!names || !section) return false;
    bool exists = false;
    ForEachLine(names, [&](const WCHAR* name, int) {
        // Compares whole names without regard to case; the walk ends at the first match.
        exists = lstrcmpiW(name, section) == 0;
        return !exists;
    });
    return exists;
}

// The model's section: its name with blanks, slashes and dashes as underscores where the file
// has it, else "default".
WCHAR* ResolveSectionIn(const WCHAR* names, const WCHAR* modelName) {
    if (!modelName) return nullptr;
    const int length = lstrlenW(modelName);
    // A copy, since the replacement below works in place and the model's name belongs to the
    // caller. "AB 12/3-X" becomes "AB_12_3_X".
    GlobalPtr<WCHAR> section(NewText(modelName, length));
    if (!section) return nullptr;
    for (WCHAR* c = section.get(); *c; ++c) {
        if (*c == u' ' || *c == u'/' || *c == u'-') *c = u'_';
    }
    if (HasSectionIn(names, section.get())) return section.release();
    // Given without asking whether the file has such a section. Missing names lead here too, as
    // HasSectionIn answers false for null.
    return NewText(u"default", 7);
}

}  // namespace

SpecialSettings* Cfg_LoadSpecialSettings(const WCHAR* modelName, const WCHAR* path) {
    // A missing name or path gives null, but the trace reload below still runs.
    SpecialSettings* record =
        modelName && path ? Cfg_ReadSpecialSettings(modelName, path) : nullptr;
    // A changed [LOG] switch takes effect at the next model opened.
    Trc_ReloadConfig();
    return record;
}

// Also takes a half-built record, as Cfg_ReadSpecialSettingsIn hands it one when a block is
// missing: null members are passed over.
int Cfg_FreeSpecialSettingsRecord(SpecialSettings* record) {
    if (!record) return 1;
    if (record->items) GlobalFree(record->items);
    if (record->groups) GlobalFree(record->groups);
    GlobalFree(record);
    return 1;
}

int Cfg_FreeSpecialSettings(SpecialSettings* record) {
    return Cfg_FreeSpecialSettingsRecord(record);
}

WCHAR* Cfg_ReadModelComment(const WCHAR* modelName, const WCHAR* path) {
    return Cfg_ReadModelKey(modelName, path, u"COMMENT");
}

// Answers null for a missing file, a missing key and an empty value alike, so a caller cannot tell
// them apart.
WCHAR* Cfg_ReadModelKey(const WCHAR* modelName, const WCHAR* path, const WCHAR* key) {
    const DWORD size = FileSizeOf(path);
    if (!modelName || !key || size == 0) return nullptr;
    GlobalPtr<WCHAR> section(Cfg_ResolveSectionName(path, size, modelName));
    // Sized by the file's bytes, since a value cannot have more characters than the whole file has
    // bytes; the extra one is for the terminator.
    GlobalPtr<WCHAR> value(NewTextBuffer(size + 1));
    if (!section || !value) return nullptr;
    if (GetPrivateProfileStringW(section.get(), key, u"", value.get(), size + 1, path) == 0)
        return nullptr;
    return value.release();
}

// On 0 the flags are left as they were. A setting with only a display key answers 1 here, though
// it has no value to apply.
int Cfg_GetSpecialFlags(WORD ddmid, const SpecialSettings* record, WORD* flags) {
    const SpecialItem* item = Cfg_FindItem(ddmid, record);
    if (!item || !flags) return 0;
    *flags = item->flags;
    return 1;
}

int Cfg_IsSpecialEnforced(WORD ddmid, const SpecialSettings* record) {
    WORD flags = 0;
    return Cfg_GetSpecialFlags(ddmid, record, &flags) && (flags & kCfgEnforced) ? 1 : 0;
}

// Serves default and enforced values alike. The type works both ways: a caller passes the
// setting's type, or 0 to have kDdmInt32 chosen and returned.
int Cfg_GetSpecialValue(WORD ddmid, const SpecialSettings* record, void* valueSlot, WORD* type) {
    const SpecialItem* item = Cfg_FindItem(ddmid, record);
    LONG value = 0;
    if (!item || !valueSlot || !type || !Cfg_MapConfigValue(kCfgModeDefaults, *item, &value))
        return 0;
    if (*type == 0) *type = kDdmInt32;
    const std::uint32_t width = Ddm_TypeWidth(*type);
    // Text and font settings are turned away, since a plain number cannot fill them.
    if (width == 0 || *type == kDdmText || *type == kDdmFont) return 0;
    // The slot must have 8 bytes. They are cleared first, so a type narrower than that leaves no
    // old bytes behind.
    std::memset(valueSlot, 0, 8);
    std::memcpy(valueSlot, &value, width);  // little-endian: the low bytes in the type's width
    return 1;
}

int Cfg_ApplySpecialSettings(const SpecialSettings* record, void* container, void* printerData,
                             int mode) {
    if (!record) return 0;
    // Single settings go first and groups after them, so the group's value is the one that stays:
    // ColorMode.enforced=color writes 2, then MONOCOLOR_PRINT=on writes 1. Swapping the loops
    // would contradict Cfg_FindItem.
    for (WORD i = 0; i < record->itemCount; ++i)
        ApplyItem(record->items[i], container, printerData, mode);
    for (WORD g = 0; g < record->groupCount; ++g) {
        if (record->groups[g].value != 1) continue;
        for (const SpecialItem& member : Cfg_FindGroupItems(record->groups[g].id))
            ApplyItem(member, container, printerData, mode);
    }
    return 1;
}

// A file size of 0 skips reading the file, and the answer is then "default".
WCHAR* Cfg_ResolveSectionName(const WCHAR* path, DWORD fileSize, const WCHAR* modelName) {
    if (!path || !modelName) return nullptr;
    GlobalPtr<WCHAR> names(fileSize ? Cfg_ReadSectionNames(path) : nullptr);
    return ResolveSectionIn(names.get(), modelName);
}

// Null when the names cannot be read. A section without any known key still gives a record, with
// both counts 0.
SpecialSettings* Cfg_ReadSpecialSettings(const WCHAR* modelName, const WCHAR* path) {
    if (!modelName || !path) return nullptr;
    GlobalPtr<WCHAR> names(Cfg_ReadSectionNames(path));
    return names ? Cfg_ReadSpecialSettingsIn(modelName, path, names.get()) : nullptr;
}

// For a caller that already holds the list of section names, which saves reading it again. The
// names stay the caller's.
SpecialSettings* Cfg_ReadSpecialSettingsIn(const WCHAR* modelName, const WCHAR* path,
                                           const WCHAR* names) {
    if (!modelName || !path || !names) return nullptr;
    GlobalPtr<WCHAR> section(ResolveSectionIn(names, modelName));
    if (!section) return nullptr;
    // Declared before lines, whose views point into it, so that it is destroyed after them.
    GlobalPtr<WCHAR> text(Cfg_ReadSection(path, section.get()));
    if (!text) return nullptr;
    SectionLines lines;
    if (!LinesOf(text.get(), &lines)) return nullptr;

    // Sized by the tables. Each loop below adds at most one entry per table row, so neither array
    // can overflow.
    std::array<SpecialItem, std::size(kSettingNames)> items{};
    std::array<SpecialGroup, std::size(kGroupKeys)> groups{};
    size_t itemCount = 0, groupCount = 0;
    for (const SettingName& setting : kSettingNames) {
        WORD flags = 0;
        LONG value = 0;
        // The result is not needed: without a key, flags and value keep their zeros.
        Cfg_ReadDefaultOrEnforced(lines, setting, &flags, &value);
        // A display key alone is enough for an item. It then has value 0 and neither kCfgDefault
        // nor kCfgEnforced, so Cfg_MapConfigValue refuses it and nothing is written.
        flags |= ReadDisplayFlag(lines, setting);
        if (flags) items[itemCount++] = {setting.ddmid, value, flags};
    }
    for (const GroupKey& group : kGroupKeys) {
        WCHAR key[kMaxKeyLength + 1];
        WCHAR found[kWholeValueLength + 1];
        LONG value = 0;
        // Unlike a setting, a group whose value does not parse is left out. One switched off is
        // still recorded, with value 0.
        if (BuildKey(key, group.key, nullptr) && FindKeyValue(lines, key, found) &&
            Cfg_ParseValueWord(found, &value)) {
            groups[groupCount++] = {group.id, value};
        }
    }

    // Zero-filled, so the pointers are null until their blocks exist, and the record can be freed
    // at any point from here.
    auto* record = static_cast<SpecialSettings*>(GlobalAlloc(GPTR, sizeof(SpecialSettings)));
    if (!record) return nullptr;
    if (itemCount)
        record->items =
            static_cast<SpecialItem*>(GlobalAlloc(GPTR, itemCount * sizeof(SpecialItem)));
    if (groupCount)
        record->groups =
            static_cast<SpecialGroup*>(GlobalAlloc(GPTR, groupCount * sizeof(SpecialGroup)));
    // A null pointer is a failure only when its count is not 0, since no block is asked for then.
    if ((itemCount && !record->items) || (groupCount && !record->groups)) {
        Cfg_FreeSpecialSettingsRecord(record);
        return nullptr;
    }
    // Kept in reverse order of discovery, as the record has always been laid out.
    for (size_t i = 0; i < itemCount; ++i)
        record->items[i] = items[itemCount - 1 - i];
    for (size_t i = 0; i < groupCount; ++i)
        record->groups[i] = groups[groupCount - 1 - i];
    record->itemCount = static_cast<WORD>(itemCount);
    record->groupCount = static_cast<WORD>(groupCount);
    return record;
}

// Tries the words first, then a decimal number. On 0 the value is left untouched.
int Cfg_ParseValueWord(const WCHAR* text, LONG* value) {
    if (!text || !value) return 0;
    const int length = lstrlenW(text);
    for (const ValueWord& word : kValueWords) {
        // The equal lengths make this a whole-word match; the prefix test alone would take
        // "online" for "on".
        if (lstrlenW(word.word) == length && StartsWithNoCase(text, word.word, length)) {
            *value = word.value;
            return 1;
        }
    }
    // A minus sign or a leading blank is no digit, so such a value fails here.
    if (*text < u'0' || *text > u'9') return 0;
    // Digits beyond 32 bits would wrap into a small, valid-looking value: no value at all.
    long long parsed = 0;
    // Stops at the first character that is no digit, so "12abc" gives 12.
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) {
        parsed = parsed * 10 + (*p - u'0');
        // Tested after every digit, which keeps parsed far below the limit of long long:
        // 2147483647 passes, 2147483648 is refused.
        if (parsed > std::numeric_limits<LONG>::max()) return 0;
    }
    *value = static_cast<LONG>(parsed);
    return 1;
}

// The search of FindKeyValue for a caller that holds the raw section text. The value buffer needs
// kWholeValueLength + 1 characters.
int Cfg_FindKeyValue(const WCHAR* sectionText, const WCHAR* key, WCHAR* value) {
    if (!sectionText || !key || !value) return 0;
    const int keyLength = lstrlenW(key);
    if (keyLength > kMaxKeyLength) return 0;
    int found = 0;
    ForEachLine(sectionText, [&](const WCHAR* line, int) {
        if (!LineHasKey(line, key, keyLength)) return true;
        const WCHAR* rest = line + keyLength;
        const int restLength = lstrlenW(rest);
        const int keep = restLength <= kWholeValueLength ? restLength : kWholeValueLength - 1;
        std::memcpy(value, rest, keep * sizeof(WCHAR));
        value[keep] = 0;
        found = 1;
        return false;
    });
    return found;
}

int Cfg_MapConfigValue(int mode, const SpecialItem& item, LONG* settingValue) {
    // Defaults mode takes default and enforced items, any other mode enforced ones only. Group
    // members are all enforced and so pass in either.
    const WORD needed = mode == kCfgModeDefaults ? kCfgDefault | kCfgEnforced : kCfgEnforced;
    if (!settingValue || !(item.flags & needed)) return 0;
    return FindPair(item.ddmid, item.value, settingValue) ? 1 : 0;
}

int Cfg_SetDdmidFromInt(WORD ddmid, void* container, void* printerData, LONG value) {
    std::uint16_t type = 0;
    std::int32_t length = 0;
    std::uint8_t current[8] = {};
    // Read for the type and length alone: the write below passes both back, so only the number
    // changes. A setting that cannot be read is not written.
    if (Ddm_ReadSetting(Ddmid{ddmid}, container, printerData, &type, &length, current, nullptr) !=
            kDdmOk ||
        type == kDdmText || type == kDdmFont) {
        return 0;
    }
    // The number fills the low four bytes and the rest stay zero, so a narrower type finds its
    // value at the start.
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, &value, sizeof(value));
    return Ddm_WriteSetting(Ddmid{ddmid}, container, printerData, type, length, bytes) == kDdmOk
               ? 1
               : 0;
}

WCHAR* Cfg_ReadSection(const WCHAR* path, const WCHAR* section) {
    if (!path || !section) return nullptr;
    return ReadWholeList([&](WCHAR* text, DWORD room) {
        return GetPrivateProfileSectionW(section, text, room, path);
    });
}

WCHAR* Cfg_ReadSectionNames(const WCHAR* path) {
    if (!path) return nullptr;
    return ReadWholeList(
        [&](WCHAR* text, DWORD room) { return GetPrivateProfileSectionNamesW(text, room, path); });
}

int Cfg_HasSectionIn(const WCHAR* names, const WCHAR* section) {
    return HasSectionIn(names, section) ? 1 : 0;
}

int Cfg_FindKeyLine(int startLine, int last, const WCHAR* sectionText, const WCHAR* key,
                    WCHAR** value) {
    // *value must be null on entry, so that a text the caller still holds is not overwritten and
    // lost. It has to be reset before the next call.
    if (startLine <= 0 || !sectionText || !key || !value || *value) return 0;
    const int keyLength = lstrlenW(key);
    if (keyLength > kMaxKeyLength) return 0;
    int foundLine = 0;
    const WCHAR* foundLineText = nullptr;
    ForEachLine(sectionText, [&](const WCHAR* line, int number) {
        if (number < startLine || !LineHasKey(line, key, keyLength)) return true;
        foundLine = number;
        foundLineText = line;
        // Going on after a match lets a later line replace it, which is how the last one is found.
        return last != 0;
    });
    if (!foundLine) return 0;
    const WCHAR* rest = foundLineText + keyLength;
    *value = NewText(rest, lstrlenW(rest));
    return *value ? foundLine : 0;
}

// A null path or a missing file gives null names, which answers 0.
int Cfg_SectionExists(const WCHAR* path, const WCHAR* section) {
    GlobalPtr<WCHAR> names(Cfg_ReadSectionNames(path));
    return HasSectionIn(names.get(), section) ? 1 : 0;
}
