// Sheet queries over the SheetState's copy of the capability bits and the settings of a
// handler's context. The capability bits are those the sheet copied when it opened, so a page
// never reads the model data for them.
#include "ui/sheet/sheet_queries.h"

#include "core/services/capability_bits.h"
#include "core/settings/paper_merge.h"
#include "core/settings/settings_access.h"
#include "setting_ids.h"
#include "ui/base/ui_utilities.h"

namespace {

// Builds the form that names a bit by number, so Bit(38) is 0xFFFF0026. Bits from 32 upwards need
// it because a 32-bit mask cannot reach them; lower bits may use either form.
constexpr DWORD Bit(int n) {
    return kCapabilityBitForm + static_cast<DWORD>(n);
}

constexpr DWORD kCapPageList = 0x8000000;  // mask of bit 27
constexpr DWORD kCapPageListSecond = Bit(38);
constexpr DWORD kCapMainPageThird = Bit(47);
constexpr DWORD kCapLocaleUnits = 0x800000;  // mask of bit 23
constexpr DWORD kCapResolutionByQuality = Bit(19);

// Setting 443: the quality's resolution switch (0: the quality asks for 300 dpi).
constexpr WORD kQualityResolutionSwitch = 443;
constexpr WORD kLowResolution = 300;
constexpr WORD kHighResolution = 600;

// Print qualities and the resolution each asks for.
struct QualityResolution {
    LONG quality;
    WORD resolution;
};
// A quality that is not listed asks for no resolution, and Sht_SyncResolutionFromQuality then
// leaves the current one alone.
constexpr QualityResolution kQualityResolutions[] = {
    {257, kHighResolution},
    {776, kHighResolution},
    {1288, kHighResolution},
    {264, kLowResolution},
};

// The first byte of a setting's value; false when it cannot be read.
bool FirstByte(WORD ddmid, BYTE* settings, BYTE* printerData, BYTE* value) {
    // Numbers are stored low byte first, so a small value reads the same whatever its width: 3
    // gives 3, but 256 would give 0. Use this only for settings whose values stay below 256.
    BYTE bytes[8] = {};
    WORD type = 0;
    LONG length = sizeof bytes;
    if (Ddm_GetValue(ddmid, settings, printerData, &type, &length, bytes) != kDdmOk) return false;
    *value = bytes[0];
    return true;
}

}  // namespace

// Hands out the context's own pointers, not copies, and does not test them: a result of 1 can
// still come with null pointers.
int Sht_GetContextSettings(const MessageContext* context, BYTE** settings, BYTE** printerData) {
    if (!context || !settings || !printerData) return 0;
    *settings = context->settings;
    *printerData = context->printerData;
    return 1;
}

WORD Sht_GetItemDdmid(const DialogItem* item) {
    return item && item->bindingCount > 0 && item->bindings ? item->bindings[0].ddmid : 0;
}

int Sht_TestCapability(const SheetState* state, DWORD test) {
    return state ? Ddd_TestCapabilityBit(state->capabilities, test) : 0;
}

int Sht_InitLocaleUnits(SheetState* state) {
    if (!state) return 0;
    state->localeUnits = 0;
    if (Sht_TestCapability(state, kCapLocaleUnits)) {
        WCHAR measure[4] = {};
        // The answer is a single digit, "0" for metric and "1" for the U.S. system, so four
        // characters leave ample room for the terminator.
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 4) > 0)
            state->localeUnits = measure[0] == u'1' ? 1 : 0;
    }
    return 1;
}

SHORT Sht_GetLocaleUnits(const SheetState* state) {
    return state ? state->localeUnits : 0;
}

// Bit 27 decides whether there is a list at all and bit 38 only which one: both set give 2, bit 27
// alone gives 1, and bit 38 alone still gives 0.
int Sht_GetPageListMode(const SheetState* state, int* mode) {
    if (!state || !mode) return 0;
    *mode = !Sht_TestCapability(state, kCapPageList)        ? 0
            : Sht_TestCapability(state, kCapPageListSecond) ? 2
                                                            : 1;
    return 1;
}

// Capability bit 47 is tested before the finisher is read, so variant 3 does not depend on that
// setting. A finisher of 3 or 4 gives 2, and any other value, such as 0, gives 1.
int Sht_GetMainPageVariant(int flag, BYTE* settings, BYTE* printerData, const SheetState* state) {
    if (!flag || !settings || !printerData || !state) return 0;
    if (Sht_TestCapability(state, kCapMainPageThird)) return 3;
    BYTE finisher = 0;
    if (!FirstByte(setting::kOptionFinisher, settings, printerData, &finisher)) return 0;
    return finisher == 3 || finisher == 4 ? 2 : 1;
}

int Sht_GetSetting(const MessageContext* context, WORD ddmid, LONG* value) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!value || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    return Ddm_GetInt(ddmid, settings, printerData, value);
}

int Sht_GetCustomPaperSize(BYTE* settings, BYTE* printerData, WORD code, LONG* width, LONG* length,
                           WORD codeType) {
    if (!settings || !printerData || !width || !length) return 0;
    WORD widthId = 0, lengthId = 0, nameId = 0;
    // The slot's default name is not used here, but the slot search writes it.
    WCHAR scratch[kCustomNameChars] = {};
    // The slot search yields the ids of the settings that hold the sizes, and these are read next.
    // If the length cannot be read the width has already been written, so use the outputs only
    // when the result is 1.
    return Dmv_FindCustomPaperSlot(&code, codeType, &widthId, &lengthId, &nameId, scratch) &&
           Ddm_GetInt(widthId, settings, printerData, width) &&
           Ddm_GetInt(lengthId, settings, printerData, length);
}

int Sht_GetWindowSettings(HWND window, BYTE** settings, BYTE** printerData) {
    SheetSession* session = Sht_GetWindowSession(window);
    if (!session || !settings || !printerData) return 0;
    *settings = session->current.settings;
    *printerData = session->current.printerData;
    // Both pointers are written even when this gives 0; unlike Sht_GetContextSettings, 1 here
    // means that neither is null.
    return *settings && *printerData;
}

// The source depends on what changed. After a change of image mode the switch decides: 0 asks for
// 300, anything else for nothing. After any other change the quality is looked up in the table, so
// 776 asks for 600. A resolution still at 0 means that nothing was asked for, and the settings
// stay as they are.
int Sht_SyncResolutionFromQuality(const MessageContext* context, WORD changed) {
    const SheetState* state = context ? Sht_GetWindowState(context->window) : nullptr;
    if (!state) return 0;
    if (!Sht_TestCapability(state, kCapResolutionByQuality)) return 1;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    Sht_GetContextSettings(context, &settings, &printerData);
    WORD resolution = 0;
    if (changed == setting::kImageMode) {
        BYTE byQuality = 0;
        if (!FirstByte(kQualityResolutionSwitch, settings, printerData, &byQuality)) return 0;
        if (byQuality == 0) resolution = kLowResolution;
    } else {
        LONG quality = 0;
        if (!Ddm_GetInt(setting::kImageMode, settings, printerData, &quality)) return 0;
        for (const QualityResolution& row : kQualityResolutions)
            if (row.quality == quality) resolution = row.resolution;
    }
    if (resolution == 0) return 1;
    return Sht_SetResolution(settings, printerData, resolution);
}
