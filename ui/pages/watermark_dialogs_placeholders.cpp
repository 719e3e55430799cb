// Stand-ins for the Watermark tab's record operations until the tab's own file provides them:
// the record is built from the settings so that OK can store what the dialog shows.
#include "ui/pages/watermark_dialogs_placeholders.h"

#include <cstring>

#include "core/settings/settings_access.h"
#include "value_access.h"

namespace {

// When the setting yields no text the target is left untouched, which here means empty because the
// record was cleared first. The count includes the terminator, so 33 lets 32 characters through.
void CopyText(BYTE* settings, BYTE* printerData, WORD ddmid, WCHAR* to, int chars) {
    if (const WCHAR* text = Ddm_GetTypedText(settings, printerData, ddmid))
        lstrcpynW(to, text, chars);
}

}  // namespace

int Wmk_BuildStampRecord(HWND, void*, BYTE* settings, BYTE* printerData, StampRecord* record) {
    if (!settings || !record) return 0;
    *record = StampRecord{};
    CopyText(settings, printerData, 297, record->name, 33);
    CopyText(settings, printerData, 299, record->text, 65);
    CopyText(settings, printerData, 1857, record->imageFile, 261);
    LONG value = 0;
    // Each row gives the width of its record field. The copy takes the first bytes of a LONG,
    // which on little-endian Windows are the low ones, so 100 arrives as 100 in a 2-byte field.
    const struct {
        WORD ddmid;
        void* field;
        int bytes;
    } numbers[] = {{301, &record->setting301, 4}, {300, &record->setting300, 2},
                   {1287, &record->flag1287, 4},  {302, &record->setting302, 2},
                   {303, &record->setting303, 2}, {1288, &record->flag1288, 4},
                   {1856, &record->scale, 2}};
    for (const auto& number : numbers) {
        if (!Ddm_GetInt(number.ddmid, settings, printerData, &value)) return 0;
        std::memcpy(number.field, &value, number.bytes);
    }
    WORD type = 0;
    LONG length = 0;
    const LOGFONTW* font = nullptr;
    // The value comes back as a pointer to the font, so the structure itself is copied into the
    // record below.
    if (Ddm_GetValue(304, settings, printerData, &type, &length, &font) != kDdmOk || !font)
        return 0;
    record->font = *font;
    return 1;
}

// Leaves the settings as they are and answers -3 for every name and mode.
int Wmk_LoadStampIntoSettings(const WCHAR*, HWND, int, void*, BYTE*, BYTE*) {
    return -3;
}
