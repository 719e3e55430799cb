// The layout snapshot. Fields are read in the order of the record; a setting counts only while
// the constraint engine, asked about it without a new value, leaves it selectable (any outcome
// but refused, blocked or warned-and-refused), so a switched-off layout never shows.
#include "ui/pictures/layout_snapshot.h"

#include <cstring>

#include "core/rules/change_list.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Settings of the snapshot that the settings table leaves unnamed.
constexpr WORD kSnapshotSetting458 = 0x01ca;
constexpr WORD kSnapshotSetting1330 = 0x0532;
constexpr WORD kBookletSelectDouble = 2;  // 465: the value that means a booklet
constexpr DWORD kCapBookletSelection = 0xFFFF0000u + 45;

constexpr LayoutSnapshot kDefaults = {
    .orientation = 1, .pagesPerSheet = 1, .tiling = 0x0202, .value458 = 2};

// The first 16 bits of a number as its type holds it; a byte type its one byte.
WORD LowWord(WORD type, const BYTE* value) {
    if (type == ddd::kTypeByte) return value[0];
    return static_cast<WORD>(value[0] | value[1] << 8);
}

bool InForce(const LayoutSource& source, WORD ddmid, int* status) {
    const ChangeListPtr list(Rule_AllocChangeList());
    if (!list) {
        *status = kSnapshotNoSettings;
        return false;
    }
    if (Rule_ApplyChange(rules::kModeAll, source.printer, source.model, source.settings,
                         source.printerData, nullptr, ddmid, 0, nullptr, list.get(), nullptr,
                         rules::kRecordFeature) != rules::kOk)
        return false;
    const WORD outcome = list->outcome;
    return outcome != rules::kOutcomeRefused && outcome != rules::kOutcomeBlocked &&
           outcome != rules::kOutcomeWarnRefused;
}

int ReadValue(const LayoutSource& source, WORD ddmid, WORD* field, const WCHAR** text) {
    if (!source.settings || !field) return kSnapshotNoSettings;
    BYTE value[8] = {};
    WORD type = 0;
    LONG length = sizeof value;
    if (Ddm_GetValue(ddmid, source.settings, source.printerData, &type, &length, value) != 0)
        return kSnapshotReadFailed;
    if (type == ddd::kTypeText) {
        if (text) std::memcpy(text, value, sizeof *text);
        return kSnapshotRead;
    }
    *field = LowWord(type, value);
    return kSnapshotRead;
}

int ReadIfInForce(const LayoutSource& source, WORD ddmid, WORD* field,
                  const WCHAR** text = nullptr) {
    if (!source.settings || !field) return kSnapshotNoSettings;
    int status = kSnapshotNotInForce;
    if (!InForce(source, ddmid, &status)) return status;
    return ReadValue(source, ddmid, field, text);
}

bool Ends(int status) {
    return status == kSnapshotNoSettings || status == kSnapshotReadFailed;
}

}  // namespace

int Sht_ReadSettingIfInForce(const LayoutSource& source, WORD ddmid, WORD* field) {
    return ReadIfInForce(source, ddmid, field);
}

int Sht_ReadSettingPlain(const LayoutSource& source, WORD ddmid, WORD* field) {
    return ReadValue(source, ddmid, field, nullptr);
}

namespace {

// How a field is read: in force (the default kept otherwise), always, or one of the fields
// with a rule of its own.
enum class FieldRead {
    kInForce,
    kPlain,
    kIsOne,         // 1 when the setting is 1, else 0
    kFirstByte,     // the first byte of the value
    kText,          // the stamp's text, by pointer
    kBooklet,       // 1328, or with capability bit 45 whether 465 asks for a booklet
    kFirstNonZero,  // the first of a run of settings that is not 0
};
struct SnapshotField {
    WORD ddmid;
    WORD LayoutSnapshot::*field;
    FieldRead read;
    WORD runLast = 0;  // kFirstNonZero: the last setting of the run
};
// The fields in the order they are read.
constexpr SnapshotField kFields[] = {
    {setting::kOrientation, &LayoutSnapshot::orientation, FieldRead::kInForce},
    {setting::kCollate, &LayoutSnapshot::flag18, FieldRead::kIsOne},
    {setting::kSecondSourceOn, &LayoutSnapshot::value1313, FieldRead::kInForce},
    {setting::kNupCount, &LayoutSnapshot::pagesPerSheet, FieldRead::kInForce},
    {setting::kNupOrder, &LayoutSnapshot::pageOrder, FieldRead::kInForce},
    {setting::kCellBorders, &LayoutSnapshot::value1337, FieldRead::kInForce},
    {setting::kPageLayout, &LayoutSnapshot::layoutKind, FieldRead::kPlain},
    {setting::kLayoutGrid, &LayoutSnapshot::tiling, FieldRead::kPlain},
    {setting::kPosterCropMarks, &LayoutSnapshot::value1285, FieldRead::kInForce},
    {setting::kStampName, nullptr, FieldRead::kText},
    {setting::kStaple, &LayoutSnapshot::value320, FieldRead::kInForce},
    {setting::kPunch, &LayoutSnapshot::value341, FieldRead::kInForce},
    {setting::kBookletDirection, &LayoutSnapshot::value322, FieldRead::kInForce},
    {setting::kSignatureMode, &LayoutSnapshot::value446, FieldRead::kInForce},
    {setting::kRotate180, &LayoutSnapshot::value437, FieldRead::kFirstByte},
    {setting::kBooklet, &LayoutSnapshot::value1328, FieldRead::kBooklet},
    {setting::kBanner, &LayoutSnapshot::value332, FieldRead::kInForce},
    {kSnapshotSetting458, &LayoutSnapshot::value458, FieldRead::kInForce},
    {setting::kFormMode, &LayoutSnapshot::value339, FieldRead::kInForce},
    {kSnapshotSetting1330, &LayoutSnapshot::value1330, FieldRead::kInForce},
    {setting::kDestinationInput448, &LayoutSnapshot::value448, FieldRead::kInForce},
    {setting::kCoverSetFromDevice, &LayoutSnapshot::value404, FieldRead::kInForce},
    {setting::kBackCover, &LayoutSnapshot::value405, FieldRead::kInForce},
    {setting::kInsertSheets, &LayoutSnapshot::value406, FieldRead::kInForce},
    {setting::kAnnotationSwitchFirst, &LayoutSnapshot::firstAnnotation, FieldRead::kFirstNonZero,
     setting::kAnnotationSwitchLast},
};

int ReadField(const LayoutSource& source, const SnapshotField& f, LayoutSnapshot* s) {
    WORD value = 0;
    int r = kSnapshotRead;
    switch (f.read) {
        case FieldRead::kInForce:
            return ReadIfInForce(source, f.ddmid, &(s->*f.field));
        case FieldRead::kPlain:
            return Sht_ReadSettingPlain(source, f.ddmid, &(s->*f.field));
        case FieldRead::kIsOne:
            r = ReadIfInForce(source, f.ddmid, &value);
            s->*f.field = r == kSnapshotRead && value == 1 ? 1 : 0;
            return r;
        case FieldRead::kFirstByte:
            r = ReadIfInForce(source, f.ddmid, &value);
            if (r == kSnapshotRead) s->*f.field = value & 0xFF;
            return r;
        case FieldRead::kText:
            return ReadIfInForce(source, f.ddmid, &value, &s->stampText);
        case FieldRead::kBooklet:
            if (!source.bookletBySelection) return ReadIfInForce(source, f.ddmid, &(s->*f.field));
            r = ReadIfInForce(source, setting::kBookletSelect, &value);
            if (r == kSnapshotRead) s->*f.field = value == kBookletSelectDouble ? 1 : 0;
            return r;
        case FieldRead::kFirstNonZero:
            for (WORD ddmid = f.ddmid; ddmid <= f.runLast; ++ddmid) {
                r = ReadIfInForce(source, ddmid, &value);
                if (Ends(r)) return r;
                if (r == kSnapshotRead && value != 0) {
                    s->*f.field = value;
                    break;
                }
            }
            return kSnapshotRead;
    }
    return kSnapshotRead;
}

}  // namespace

int Sht_ReadLayoutSnapshotFrom(const LayoutSource& source, LayoutSnapshot* snapshot) {
    if (!snapshot || !source.settings) return kSnapshotNoSettings;
    *snapshot = kDefaults;
    for (const SnapshotField& f : kFields) {
        const int r = ReadField(source, f, snapshot);
        if (Ends(r)) return r;
    }
    return kSnapshotRead;
}

int Sht_ReadLayoutSnapshot(BYTE* settings, HWND dialog, LayoutSnapshot* snapshot) {
    if (!settings || !snapshot) return kSnapshotNoSettings;
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    if (!state || !Sht_GetWindowSettings(dialog, &current, &printerData))
        return kSnapshotNoSettings;
    const LayoutSource source{state->printer, state->model, settings, printerData,
                              Sht_TestCapability(state, kCapBookletSelection) != 0};
    return Sht_ReadLayoutSnapshotFrom(source, snapshot);
}
