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

// What a field keeps when its setting is not in force; fields not named here start at zero. Taken
// alone, these values give layout kind 0 with one page in portrait, which Pic_LayoutBitmapNumber
// turns into index 0, bitmap 5410.
constexpr LayoutSnapshot kDefaults = {
    .orientation = 1, .pagesPerSheet = 1, .tiling = 0x0202, .value458 = 2};

// The first 16 bits of a number as its type holds it; a byte type its one byte.
WORD LowWord(WORD type, const BYTE* value) {
    // A byte type fills only value[0]. Other types are put together low byte first, so 02 03 gives
    // 0x0302, and a wider number loses everything above its low 16 bits.
    if (type == ddd::kTypeByte) return value[0];
    return static_cast<WORD>(value[0] | value[1] << 8);
}

// Asks the engine about the setting with a null new value and a change list of its own. Writes
// *status only when that list cannot be allocated; in the other false cases the caller's preset
// status stands.
bool InForce(const LayoutSource& source, WORD ddmid, int* status) {
    const ChangeListPtr list(Rule_AllocChangeList());
    if (!list) {
        *status = kSnapshotNoSettings;
        return false;
    }
    // An engine error counts as not in force, so the field keeps its default and the snapshot goes
    // on.
    if (Rule_ApplyChange(rules::kModeAll, source.printer, source.model, source.settings,
                         source.printerData, nullptr, ddmid, 0, nullptr, list.get(), nullptr,
                         rules::kRecordFeature) != rules::kOk)
        return false;
    const WORD outcome = list->outcome;
    return outcome != rules::kOutcomeRefused && outcome != rules::kOutcomeBlocked &&
           outcome != rules::kOutcomeWarnRefused;
}

// Leaves *field alone when the read fails or the value is text, so a default set earlier survives.
// A text value still returns kSnapshotRead, even if the caller passed no place for it.
int ReadValue(const LayoutSource& source, WORD ddmid, WORD* field, const WCHAR** text) {
    if (!source.settings || !field) return kSnapshotNoSettings;
    BYTE value[8] = {};
    WORD type = 0;
    LONG length = sizeof value;
    if (Ddm_GetValue(ddmid, source.settings, source.printerData, &type, &length, value) != 0)
        return kSnapshotReadFailed;
    if (type == ddd::kTypeText) {
        // For text the buffer holds a pointer to the characters. Only that pointer is copied, so
        // the snapshot does not own the text and must not outlive it.
        if (text) std::memcpy(text, value, sizeof *text);
        return kSnapshotRead;
    }
    *field = LowWord(type, value);
    return kSnapshotRead;
}

int ReadIfInForce(const LayoutSource& source, WORD ddmid, WORD* field,
                  const WCHAR** text = nullptr) {
    if (!source.settings || !field) return kSnapshotNoSettings;
    // The answer for a setting that is switched off; InForce replaces it only when it runs out of
    // memory.
    int status = kSnapshotNotInForce;
    if (!InForce(source, ddmid, &status)) return status;
    return ReadValue(source, ddmid, field, text);
}

// A setting that is not in force does not end the snapshot; only missing settings or memory and a
// failed read do.
bool Ends(int status) {
    return status == kSnapshotNoSettings || status == kSnapshotReadFailed;
}

}  // namespace

int Sht_ReadSettingIfInForce(const LayoutSource& source, WORD ddmid, WORD* field) {
    return ReadIfInForce(source, ddmid, field);
}

// Skips the engine, so the stored value is taken even when the setting is not selectable.
int Sht_ReadSettingPlain(const LayoutSource& source, WORD ddmid, WORD* field) {
    return ReadValue(source, ddmid, field, nullptr);
}

// Starts from the defaults and overwrites them field by field. An early return leaves the snapshot
// partly filled, so its contents count only with kSnapshotRead.
int Sht_ReadLayoutSnapshotFrom(const LayoutSource& source, LayoutSnapshot* snapshot) {
    if (!snapshot || !source.settings) return kSnapshotNoSettings;
    *snapshot = kDefaults;
    LayoutSnapshot& s = *snapshot;
    WORD scratch = 0;
    int r = 0;
// Leaves the status in r, so the line after a read can tell a value from a setting not in force.
// It returns from the enclosing function when the status ends the snapshot.
#define VQ_READ(call)          \
    do {                       \
        r = (call);            \
        if (Ends(r)) return r; \
    } while (0)
    VQ_READ(ReadIfInForce(source, setting::kOrientation, &s.orientation));
    WORD collate = 0;
    VQ_READ(ReadIfInForce(source, setting::kCollate, &collate));
    s.flag18 = r == kSnapshotRead && collate == 1 ? 1 : 0;
    VQ_READ(ReadIfInForce(source, setting::kSecondSourceOn, &s.value1313));
    VQ_READ(ReadIfInForce(source, setting::kNupCount, &s.pagesPerSheet));
    VQ_READ(ReadIfInForce(source, setting::kNupOrder, &s.pageOrder));
    VQ_READ(ReadIfInForce(source, setting::kCellBorders, &s.value1337));
    // The layout kind and the tiling are read without asking the engine, unlike the other fields.
    VQ_READ(Sht_ReadSettingPlain(source, setting::kPageLayout, &s.layoutKind));
    VQ_READ(Sht_ReadSettingPlain(source, setting::kLayoutGrid, &s.tiling));
    VQ_READ(ReadIfInForce(source, setting::kPosterCropMarks, &s.value1285));
    // The stamp name is wanted as text, but ReadValue refuses a null field; scratch takes a
    // numeric value, which is then dropped.
    VQ_READ(ReadIfInForce(source, setting::kStampName, &scratch, &s.stampText));
    VQ_READ(ReadIfInForce(source, setting::kStaple, &s.value320));
    VQ_READ(ReadIfInForce(source, setting::kPunch, &s.value341));
    VQ_READ(ReadIfInForce(source, setting::kBookletDirection, &s.value322));
    VQ_READ(ReadIfInForce(source, setting::kSignatureMode, &s.value446));
    VQ_READ(ReadIfInForce(source, setting::kRotate180, &s.value437));
    // Pic_LayoutIndex compares this with 1, 2 and 3, so a high byte would spoil the match: 0x0102
    // becomes 2.
    s.value437 &= 0xFF;
    if (source.bookletBySelection) {
        WORD selection = 0;
        VQ_READ(ReadIfInForce(source, setting::kBookletSelect, &selection));
        // Brings the selection to the same 0 or not 0 that the other branch reads directly: 2
        // gives 1, any other value 0.
        if (r == kSnapshotRead) s.value1328 = selection == kBookletSelectDouble ? 1 : 0;
    } else {
        VQ_READ(ReadIfInForce(source, setting::kBooklet, &s.value1328));
    }
    VQ_READ(ReadIfInForce(source, setting::kBanner, &s.value332));
    VQ_READ(ReadIfInForce(source, kSnapshotSetting458, &s.value458));
    VQ_READ(ReadIfInForce(source, setting::kFormMode, &s.value339));
    VQ_READ(ReadIfInForce(source, kSnapshotSetting1330, &s.value1330));
    VQ_READ(ReadIfInForce(source, setting::kDestinationInput448, &s.value448));
    VQ_READ(ReadIfInForce(source, setting::kCoverSetFromDevice, &s.value404));
    VQ_READ(ReadIfInForce(source, setting::kBackCover, &s.value405));
    VQ_READ(ReadIfInForce(source, setting::kInsertSheets, &s.value406));
    // Stops at the first switch, in id order, that is in force and not zero. The snapshot keeps
    // that switch's value, not its id, and stays 0 when there is none.
    for (WORD ddmid = setting::kAnnotationSwitchFirst; ddmid <= setting::kAnnotationSwitchLast;
         ++ddmid) {
        WORD value = 0;
        VQ_READ(ReadIfInForce(source, ddmid, &value));
        if (r == kSnapshotRead && value != 0) {
            s.firstAnnotation = value;
            break;
        }
    }
#undef VQ_READ
    return kSnapshotRead;
}

int Sht_ReadLayoutSnapshot(BYTE* settings, HWND dialog, LayoutSnapshot* snapshot) {
    if (!settings || !snapshot) return kSnapshotNoSettings;
    SheetState* state = Sht_GetWindowState(dialog);
    BYTE* current = nullptr;
    BYTE* printerData = nullptr;
    if (!state || !Sht_GetWindowSettings(dialog, &current, &printerData))
        return kSnapshotNoSettings;
    // The snapshot reads the caller's settings, not the dialog's own in `current`; the window
    // supplies only the printer, the model, the printer data and the booklet capability.
    const LayoutSource source{state->printer, state->model, settings, printerData,
                              Sht_TestCapability(state, kCapBookletSelection) != 0};
    return Sht_ReadLayoutSnapshotFrom(source, snapshot);
}
