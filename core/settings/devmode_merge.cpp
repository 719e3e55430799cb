// The DEVMODE merge. The incoming DEVMODE is first copied into a whole zero-filled container
// bounded by its own dmSize + dmDriverExtra, and every step reads that copy: a short, foreign or
// lying DEVMODE can change which values are taken, never what memory is read. Its private part
// is taken whole only when it has the current layout (dmSize 220, dmDriverExtra covering the
// 1336 private bytes), this version and this model; public fields are taken one by one, each
// only when dmFields announces it, this OS supports it and it passes its check.
#include "core/settings/devmode_merge.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/sys_locale.h"
#include "core/services/trace_log.h"
#include "core/settings/dme_map.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/paper_merge.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "setting_ids.h"

namespace {

// A bit inside FieldRow::purposes, beside the purpose bits 1 and 2: kWithIcm is 3 | 4 = 7.
constexpr int kPurposeNeedsIcm = 4;
// The order here is the column order of FieldRow::purposes; moving a code means moving that column
// in each row of the table.
constexpr std::array<WORD, 4> kOsCodes = {kOs9x4, kOs9xLater, kOsNt4, kOsNt5OrLater};

struct FieldRow {
    DWORD bit;
    WORD ddmid;
    // A zero drops the field for that OS whatever the purpose, as DM_FORMNAME has for kOs9x4 and
    // kOs9xLater.
    std::array<BYTE, 4> purposes;  // by kOsCodes
};
constexpr std::array<BYTE, 4> kEverywhere = {3, 3, 3, 3};
constexpr std::array<BYTE, 4> kWithIcm = {7, 7, 7, 7};
constexpr FieldRow kSupportedFields[] = {
    {DM_ORIENTATION, setting::kOrientation, kEverywhere},
    {DM_PAPERSIZE, setting::kPaperSize, kEverywhere},
    {DM_SCALE, setting::kScale, kEverywhere},
    {DM_COPIES, setting::kCopies, kEverywhere},
    {DM_DEFAULTSOURCE, setting::kDefaultSource, kEverywhere},
    {DM_PRINTQUALITY, setting::kPrintQuality, kEverywhere},
    {DM_COLOR, setting::kColor, kEverywhere},
    {DM_DUPLEX, setting::kDuplex, kEverywhere},
    {DM_YRESOLUTION, setting::kYResolution, kEverywhere},
    {DM_TTOPTION, setting::kTrueTypeOption, kEverywhere},
    {DM_COLLATE, setting::kCollate, kEverywhere},
    {DM_FORMNAME, setting::kFormName, {0, 0, 3, 3}},
    {DM_ICMMETHOD, setting::kIcmMethod, kWithIcm},
    {DM_ICMINTENT, setting::kIcmIntent, kWithIcm},
    {DM_MEDIATYPE, setting::kMediaType, kWithIcm},
    {DM_DITHERTYPE, setting::kDitherType, kWithIcm},
};
static_assert(std::size(kSupportedFields) == 16);

// Public fields a merge takes one by one, in this order.
struct MergeRow {
    DWORD bit;
    WORD ddmid;
};
constexpr MergeRow kMergedFields[] = {
    {DM_ORIENTATION, setting::kOrientation}, {DM_SCALE, setting::kScale},
    {DM_COPIES, setting::kCopies},           {DM_DEFAULTSOURCE, setting::kDefaultSource},
    {DM_DUPLEX, setting::kDuplex},           {DM_TTOPTION, setting::kTrueTypeOption},
    {DM_COLLATE, setting::kCollate},         {DM_ICMINTENT, setting::kIcmIntent},
    {DM_MEDIATYPE, setting::kMediaType},     {DM_DITHERTYPE, setting::kDitherType},
};
// Paper, resolution, colour and the ICM method are not in this table: they depend on other
// settings, so Dmv_MergeDependentSettings merges or derives them after the loop.
static_assert(std::size(kMergedFields) == 10);

// Public fields whose value must pass its check before it is taken.
constexpr WORD kCheckedFields[] = {
    setting::kCopies,         setting::kDefaultSource, setting::kDuplex, setting::kOrientation,
    setting::kTrueTypeOption, setting::kIcmMethod,     setting::kColor,  setting::kScale,
    setting::kCollate,        setting::kIcmIntent,
};

// The private part's checks, in this order.
constexpr WORD kPrivateChecks[] = {setting::kSpecVersion, setting::kDevmodeSize,
                                   setting::kDriverExtra, setting::kPrivateVersion,
                                   setting::kModelName};

constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
constexpr DWORD kResolutionFields = DM_PRINTQUALITY | DM_YRESOLUTION;
constexpr LONG kMonochrome = 1;
constexpr LONG kBitmapTrueType = DMTT_BITMAP;
constexpr LONG kIcmBySystem = 3;  // setting 293's value that hands colour matching to the OS
// Values of kTrayLinkMode under which Dmv_CopyLinkedSetting copies nothing.
constexpr LONG kTrayNotLinked[] = {0, 2};
// An input tray with this value is not carried over to the default source.
constexpr LONG kTrayOfNoSource = 0x102;

// Fields that 212-byte DEVMODEs and longer carry at the end of their public part.
constexpr WORD kFirstLateField = setting::kIcmMethod;
// Dmv_CheckPublicField tests the late fields as a range of ids, so the first and last must stay
// the lowest and highest of them.
constexpr WORD kLastLateField = setting::kDitherType;

// The settings accessors take a writable container pointer. A container starts with its DEVMODE,
// so the same address serves for both.
void* AsContainer(const DEVMODEW* devmode) {
    return const_cast<DEVMODEW*>(devmode);
}

// Reads two bytes by offset and needs neither an aligned DEVMODE nor a complete structure behind
// the pointer.
WORD FieldWord(const DEVMODEW* devmode, size_t offset) {
    WORD value = 0;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(devmode) + offset, sizeof value);
    return value;
}

bool GetInt(WORD ddmid, const void* container, void* printerRecord, LONG* value) {
    return Ddm_GetInt(ddmid, const_cast<void*>(container), printerRecord, value) == 1;
}

bool SetFields(void* container, void* printerRecord, DWORD fields) {
    return Ddm_SetValue(setting::kFields, container, printerRecord, kDdmUint32, sizeof fields,
                        &fields) == kDdmOk;
}

// Bits are set first and cleared last, so a bit given in both arguments ends up cleared. The other
// bits of dmFields keep their state.
bool ChangeFields(void* container, void* printerRecord, DWORD set, DWORD cleared) {
    LONG fields = 0;
    return GetInt(setting::kFields, container, printerRecord, &fields) &&
           SetFields(container, printerRecord, (static_cast<DWORD>(fields) | set) & ~cleared);
}

// Copies one number setting from a DEVMODE into the container, with its type and size.
bool CopySetting(WORD ddmid, const DEVMODEW* from, void* to, void* printerRecord) {
    // Wide enough for any number setting. The type and length the read reports go unchanged into
    // the write, so no conversion happens between the two.
    ULONGLONG slot = 0;
    WORD type = 0;
    LONG length = 0;
    return Ddm_GetValue(ddmid, AsContainer(from), printerRecord, &type, &length, &slot) == kDdmOk &&
           Ddm_SetValue(ddmid, to, printerRecord, type, length, &slot) == kDdmOk;
}

// A merge that fails before its dependent settings.
constexpr int kMergeAborted = -1;

// Steps of the merge up to the dependent settings: kMergeAborted, or their result.
int MergeStaged(ModelHandle* model, void* target, DEVMODEW* in, void* printerRecord, HANDLE printer,
                WORD operation, int fieldMapOn) {
    const DmeFieldMap* map = Dme_FieldMapOf(model);
    // Decided before anything is written: a private part that does not qualify is left out, and
    // the merge goes on with the public fields alone.
    const bool takesPrivate = Dmv_IsPrivatePartValid(model, in, printerRecord) == 1;
    // Copied before the public fields are merged, because the dependent settings later adjust
    // private values to the merged public ones. Copying afterwards would undo those adjustments.
    if (takesPrivate && !Dmv_CopyPrivatePart(target, in)) return kMergeAborted;
    LONG inFields = 0, outFields = 0;
    if (!GetInt(setting::kFields, in, printerRecord, &inFields) ||
        !GetInt(setting::kFields, target, printerRecord, &outFields)) {
        return kMergeAborted;
    }
    DWORD fields = static_cast<DWORD>(inFields);
    // The field map may change which fields count as announced. From here on the adjusted set is
    // used, while the dmFields inside the incoming copy stay as they were.
    if (fieldMapOn && Dme_AdjustFields(map, fields, in->dmCollate, &fields) != 1)
        return kMergeAborted;
    DWORD mask = 0;
    if (!Dmv_GetSupportedFields(model, &mask, kFieldsForMerge)) return kMergeAborted;
    LONG scaleInUse = 0;
    // A valid private part that says scaling is off outweighs an announced dmScale. Clearing the
    // mask bit leaves the target's own scale value in place.
    if (takesPrivate && GetInt(setting::kScaleInUse, in, printerRecord, &scaleInUse) &&
        scaleInUse == 0) {
        mask &= ~DM_SCALE;
    }
    // Starts from the target's own bits, so a field that is not taken keeps both its old value and
    // its old announcement.
    DWORD taken = static_cast<DWORD>(outFields);
    for (const MergeRow& row : kMergedFields) {
        // With DM_COPIES and DM_DUPLEX announced and a copy count that fails its check, only the
        // duplex value is copied and only DM_DUPLEX is added to taken. A refused field is skipped
        // and does not fail the merge.
        if (!(mask & fields & row.bit) ||
            Dmv_CheckPublicField(model, in, printerRecord, row.ddmid, operation) != 1) {
            continue;
        }
        // Fields copied before this point stay in the target, though dmFields has not yet been
        // updated for them.
        if (!CopySetting(row.ddmid, in, target, printerRecord)) return kMergeAborted;
        taken |= row.bit;
    }
    // Must come before the dependent settings: they read dmFields back from the container and
    // change single bits, which a later write of taken would overwrite.
    if (!SetFields(target, printerRecord, taken)) return kMergeAborted;
    return Dmv_MergeDependentSettings(model, target, in, printerRecord, printer, mask, fields,
                                      operation, fieldMapOn);
}

// The merge of a copy already made; the configuration's enforced values have the last word
// whenever the merge got as far as its dependent settings.
int MergeCopy(ModelHandle* model, void* target, DEVMODEW* in, void* printerRecord, HANDLE printer,
              WORD operation, int fieldMapOn, bool shortDevmode) {
    // A DEVMODE below the shortest length contributes nothing and counts as success, so the
    // enforced configuration values are still applied to the target.
    const int result = shortDevmode ? 1
                                    : MergeStaged(model, target, in, printerRecord, printer,
                                                  operation, fieldMapOn);
    // An aborted merge skips the enforced values. A result of 0 from the dependent settings does
    // not: it passes through here, gets the enforced values and is then returned as 0.
    if (result == kMergeAborted) return 0;
    Cfg_ApplySpecialSettings(
        model ? static_cast<const SpecialSettings*>(model->specialSettings) : nullptr, target,
        printerRecord, kCfgModeEnforced);
    return result;
}

}  // namespace

// A null source leaves an all-zero copy, whose dmSize of 0 reads as too short.
void Dmv_StageDevmode(const DEVMODEW* source, StagedDevmode* staged) {
    std::memset(staged->bytes, 0, sizeof staged->bytes);
    if (!source) return;
    // Both sizes are WORDs, so their sum is at most 131070 and cannot wrap. A DEVMODE of 220 +
    // 1336 bytes copies 1556, and whatever lies beyond the declared end stays zero.
    const size_t declared = static_cast<size_t>(FieldWord(source, offsetof(DEVMODEW, dmSize))) +
                            FieldWord(source, offsetof(DEVMODEW, dmDriverExtra));
    std::memcpy(staged->bytes, source, std::min(declared, kSettingsContainerSize));
}

// Writes *mask only on success. An OS code outside kOsCodes gives 0, which makes MergeStaged
// abort.
int Dmv_GetSupportedFields(ModelHandle* model, DWORD* mask, int purpose) {
    if (!mask) return 0;
    WORD os = 0;
    if (Sys_GetOsCode(&os) != 1) return 0;
    size_t column = 0;
    while (column < kOsCodes.size() && kOsCodes[column] != os)
        ++column;
    if (column == kOsCodes.size()) return 0;
    const int fieldSwitch = Ddd_GetDevmodeFieldSwitch(model);
    // The colour matching fields need both the OS level and a model whose field switch is neither
    // 0 nor -1.
    const bool icm = Sys_CheckOsLevel(nullptr) == 1 && fieldSwitch != 0 && fieldSwitch != -1;
    DWORD fields = 0;
    for (const FieldRow& row : kSupportedFields) {
        const BYTE purposes = row.purposes[column];
        // A row must share a bit with the purpose and, if it carries bit 4, also have ICM
        // available. For purpose 1, a row of 3 passes at once, while a row of 7 passes only when
        // icm is true.
        if ((purposes & purpose) != 0 && ((purposes & kPurposeNeedsIcm) == 0 || icm))
            fields |= row.bit;
    }
    *mask = fields;
    return 1;
}

// Monochrome needs both values to be 1; if either differs, the result is DMCOLOR_COLOR. Each value
// is read by its own type, so the two settings may differ in width.
int Dmv_DeriveColorField(WORD typeOf345, WORD typeOf270, const void* valueOf345,
                         const void* valueOf270, SHORT* dmColor) {
    if (!dmColor) return 0;
    const bool monochrome = Ddm_ValueToInt(typeOf345, valueOf345) == kMonochrome &&
                            Ddm_ValueToInt(typeOf270, valueOf270) == kMonochrome;
    *dmColor = monochrome ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    return 1;
}

int Dmv_MergeDevmode(ModelHandle* model, void* container, const DEVMODEW* incoming,
                     void* printerRecord, HANDLE printer, WORD operation) {
    return Dmv_MergeDevmodeCore(model, container, incoming, printerRecord, printer, operation, 0);
}

// A null incoming DEVMODE is a merge with nothing to take and succeeds without applying the
// enforced values; a null container or printer record fails.
int Dmv_MergeDevmodeCore(ModelHandle* model, void* container, const DEVMODEW* incoming,
                         void* printerRecord, HANDLE printer, WORD operation, int fieldMapOn) {
    if (!container || !printerRecord) return 0;
    if (!incoming) return 1;
    StagedDevmode staged;
    Dmv_StageDevmode(incoming, &staged);
    const bool tooShort = staged.devmode()->dmSize < kShortestDevmode;
    return MergeCopy(model, container, staged.devmode(), printerRecord, printer, operation,
                     fieldMapOn, tooShort);
}

int Dmv_MergeDevmodeTraced(ModelHandle* model, void* container, const DEVMODEW* incoming,
                           void* printerRecord, HANDLE printer, WORD operation) {
    // The input is dumped from the caller's DEVMODE, so the trace shows it before the field map
    // translates any value.
    Trc_DumpDevmodeStandardFields(u"\nInput DEVMODE(Public)", incoming);
    Trc_DumpDevmodeFields(u"\nInput DEVMODE(dmFields)", incoming);
    Trc_DumpPrivateValue(u"\nInput DEVMODE(Private)", incoming, setting::kColorMode);
    Trc_DumpPrivateValue(u"Input DEVMODE(Private)", incoming, setting::kMediaOfTray);
    Trc_DumpPrivateValue(u"Input DEVMODE(Private)", incoming, setting::kMediaOfJob);

    LONG on = 0;
    // The map takes part only if the model has one and the container's kFieldMapOn is non-zero.
    // The switch is read before the merge, so an incoming private part cannot change it for this
    // call.
    const bool fieldMapOn = Dmv_HasDmeFieldMap(Dme_FieldMapOf(model)) &&
                            GetInt(setting::kFieldMapOn, container, printerRecord, &on) && on != 0;
    int result = 0;
    if (!container || !printerRecord) {
        result = 0;
    } else if (!incoming) {
        result = 1;
    } else {
        // The Windows values are translated in the merge's own copy: the caller's DEVMODE is
        // an application's and stays as it was handed over.
        StagedDevmode staged;
        Dmv_StageDevmode(incoming, &staged);
        const bool tooShort = staged.devmode()->dmSize < kShortestDevmode;
        // A short DEVMODE is not translated, since MergeCopy will take nothing from it.
        if (fieldMapOn && !tooShort &&
            Dme_TranslateIncoming(Dme_FieldMapOf(model), staged.devmode()) != 1) {
            // The container is still unchanged here; neither the enforced values nor the output
            // trace are reached.
            return 0;
        }
        result = MergeCopy(model, container, staged.devmode(), printerRecord, printer, operation,
                           fieldMapOn ? 1 : 0, tooShort);
    }
    const auto* out = static_cast<const DEVMODEW*>(container);
    Trc_DumpDevmodeStandardFields(u"\nOutput DEVMODE(Public)", out);
    Trc_DumpDevmodeFields(u"\nOutput DEVMODE(dmFields)", out);
    Trc_DumpPrivateValue(u"\nOutput DEVMODE(Private)", out, setting::kColorMode);
    Trc_DumpPrivateValue(u"Output DEVMODE(Private)", out, setting::kMediaOfTray);
    Trc_DumpPrivateValue(u"Output DEVMODE(Private)", out, setting::kMediaOfJob);
    return result;
}

int Dmv_IsPrivatePartValid(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord) {
    if (!devmode) return 0;
    // Only the current layout puts the private part where the checks below read it, and only a
    // dmDriverExtra that covers it keeps those reads inside the DEVMODE.
    if (FieldWord(devmode, offsetof(DEVMODEW, dmSize)) != kPublicDevmodeSize ||
        FieldWord(devmode, offsetof(DEVMODEW, dmDriverExtra)) < kPrivateDevmodeSize) {
        return 0;
    }
    // These checks run with kOpCheck whatever operation the merge was asked for, and the first
    // that fails rejects the whole private part.
    for (WORD ddmid : kPrivateChecks) {
        if (Ddm_ValidateValue(model, ddmid, AsContainer(devmode), printerRecord, kOpCheck) != 1)
            return 0;
    }
    return 1;
}

// Replaces the private bytes but keeps the container's own kLayoutId. That id is read before the
// copy, so if the read fails nothing has been overwritten.
int Dmv_CopyPrivatePart(void* container, const DEVMODEW* incoming) {
    if (!container || !incoming) return 0;
    LONG ownLayout = 0;
    if (!GetInt(setting::kLayoutId, container, nullptr, &ownLayout)) return 0;
    std::memcpy(static_cast<BYTE*>(container) + kPublicDevmodeSize,
                reinterpret_cast<const BYTE*>(incoming) + kPublicDevmodeSize, kPrivateDevmodeSize);
    LONG layout = 0;
    if (!GetInt(setting::kLayoutId, container, nullptr, &layout)) return 0;
    // The id is written back only where the copy changed it.
    return layout == ownLayout || Ddm_SetValueOfType(container, nullptr, setting::kLayoutId,
                                                     kDdmUint16, ownLayout) == kDdmOk
               ? 1
               : 0;
}

int Dmv_CheckPublicField(ModelHandle* model, const DEVMODEW* incoming, void* printerRecord,
                         WORD ddmid, WORD operation) {
    if (!incoming) return 0;
    // In a DEVMODE this short the late fields do not exist: at their offsets the copy holds
    // private data or zero fill, so they are refused even when dmFields announces them.
    if (ddmid >= kFirstLateField && ddmid <= kLastLateField &&
        FieldWord(incoming, offsetof(DEVMODEW, dmSize)) <= kLastShortDevmode) {
        return 0;
    }
    // Fields outside the list, such as kMediaType and kDitherType, are accepted without a look at
    // their value.
    if (std::find(std::begin(kCheckedFields), std::end(kCheckedFields), ddmid) ==
        std::end(kCheckedFields)) {
        return 1;
    }
    return Ddm_ValidateValue(model, ddmid, AsContainer(incoming), printerRecord, operation);
}

// Paper and resolution run only when announced and supported; the sync steps after them run on
// every merge, so that public and private values agree even when the DEVMODE announced nothing. A
// step that fails returns 0 at once, and the changes of the earlier steps stay.
int Dmv_MergeDependentSettings(ModelHandle* model, void* container, const DEVMODEW* incoming,
                               void* printerRecord, HANDLE printer, DWORD mask, DWORD inFields,
                               WORD operation, int fieldMapOn) {
    const DWORD both = mask & inFields;
    const DmeFieldMap* map = Dme_FieldMapOf(model);
    if ((both & kPaperFields) &&
        !Dmv_MergePaper(model, container, incoming, printerRecord, printer, inFields)) {
        return 0;
    }
    if (both & kResolutionFields) {
        WORD merge = 0, mode = 0;
        // A map that merges resolution by its mode 1 takes dmPrintQuality for both axes.
        const bool bothAxes = fieldMapOn && Dme_GetMerge(map, kDmeResolution, &merge) == 1 &&
                              merge == 1 && Dme_GetMode(map, kDmeResolution, &mode) == 1 &&
                              mode == 1;
        // kOpLooseCheck selects the branch of Dmv_MergeResolution that reads dmPrintQuality and
        // writes it to both axes, in place of the caller's operation.
        if (!Dmv_MergeResolution(model, container, incoming, printerRecord,
                                 bothAxes ? WORD{kOpLooseCheck} : operation)) {
            return 0;
        }
    }
    if (!Dmv_SyncTrueTypeOption(container, printerRecord, setting::kTrueTypeOption)) return 0;
    // Must precede Dmv_SyncColorField, which derives dmColor from the colour mode this step may
    // set.
    if (fieldMapOn && !Dme_MergeColorMode(model, container, incoming, printerRecord)) return 0;
    // The input tray follows the merged default source here, except when that source is
    // DMBIN_FORMSOURCE; Dmv_SyncDefaultSource copies the other way.
    if (!Dmv_SyncColorField(container, printerRecord) || !Dmv_SyncScaleField(container) ||
        !Dmv_CopyLinkedSetting(container, printerRecord, DMBIN_FORMSOURCE, setting::kDefaultSource,
                               setting::kInputTray) ||
        !Dmv_SyncIcmMethod(container, printerRecord)) {
        return 0;
    }
    if (fieldMapOn && (both & DM_MEDIATYPE))
        return Dme_MergeMediaType(model, container, printerRecord);
    return 1;
}

// Returns 1 also when the incoming resolution is not usable: the container then keeps its
// resolution and its dmFields. 0 means a null argument, an operation other than the two handled,
// or a failed write.
int Dmv_MergeResolution(ModelHandle* model, void* container, const DEVMODEW* incoming,
                        void* printerRecord, WORD operation) {
    if (!container || !incoming) return 0;
    if (operation == kOpCheck) {
        LONG pair = 0;
        // kResolution is read as one 32-bit value and looked up whole in the model, so the two
        // axes are accepted or refused together.
        if (!GetInt(setting::kResolution, incoming, printerRecord, &pair) ||
            !Ddd_IsValueInModel(model, setting::kResolution, static_cast<DWORD>(pair))) {
            return 1;
        }
        if (Ddm_SetValueOfType(container, printerRecord, setting::kResolution, kDdmUint32, pair) !=
            kDdmOk)
            return 0;
    } else if (operation == kOpLooseCheck) {
        LONG quality = 0;
        // Negative dmPrintQuality values are the DMRES_ quality grades, not dots per inch, so they
        // cannot be written to both axes. A quality of 600 gives 600 by 600.
        if (!GetInt(setting::kPrintQuality, incoming, printerRecord, &quality) || quality <= 0)
            return 1;
        for (WORD ddmid : {setting::kPrintQuality, setting::kYResolution}) {
            if (Ddm_SetValueOfType(container, printerRecord, ddmid, kDdmInt16, quality) != kDdmOk)
                return 0;
        }
    } else {
        return 0;
    }
    // Both bits are set even if the incoming DEVMODE announced just one, because both axes now
    // hold the merged value.
    return ChangeFields(container, printerRecord, kResolutionFields, 0) ? 1 : 0;
}

// The source names the side that holds the wanted value; the other side is rewritten from it. An
// id other than these two gives 0. dmFields is not changed.
int Dmv_SyncTrueTypeOption(void* container, void* printerRecord, WORD source) {
    LONG value = 0;
    if (source == setting::kTrueTypeOption) {
        LONG handling = 0;
        if (!GetInt(setting::kTrueTypeOption, container, printerRecord, &value) ||
            !GetInt(setting::kTrueTypeHandling, container, printerRecord, &handling)) {
            return 0;
        }
        // A bitmap option gives 1. Otherwise a handling of 0 stays 0 and any other becomes 2: a
        // handling of 1 left over from bitmap printing turns into 2 once the option is
        // DMTT_SUBDEV.
        const LONG next = value == kBitmapTrueType ? 1 : handling != 0 ? 2 : 0;
        return Ddm_SetValueOfType(container, printerRecord, setting::kTrueTypeHandling, kDdmUint16,
                                  next) == kDdmOk
                   ? 1
                   : 0;
    }
    if (source == setting::kTrueTypeHandling) {
        if (!GetInt(setting::kTrueTypeHandling, container, printerRecord, &value)) return 0;
        // Handling 0 and 2 both give DMTT_SUBDEV, and the branch above leaves each of them as it
        // is, so syncing back and forth does not change the handling.
        return Ddm_SetValueOfType(container, printerRecord, setting::kTrueTypeOption, kDdmInt16,
                                  value == 1 ? LONG{DMTT_BITMAP} : LONG{DMTT_SUBDEV}) == kDdmOk
                   ? 1
                   : 0;
    }
    return 0;
}

// dmICMMethod is derived from the colour matching setting, so a method announced by the incoming
// DEVMODE is not taken over. The field is announced even when the method is DMICMMETHOD_NONE.
int Dmv_SyncIcmMethod(void* container, void* printerRecord) {
    LONG matching = 0;
    if (!GetInt(setting::kColorMatching, container, printerRecord, &matching)) return 0;
    const LONG method = matching == kIcmBySystem ? DMICMMETHOD_SYSTEM : DMICMMETHOD_NONE;
    return Ddm_SetValueOfType(container, printerRecord, setting::kIcmMethod, kDdmUint32, method) ==
                       kDdmOk &&
                   ChangeFields(container, printerRecord, DM_ICMMETHOD, 0)
               ? 1
               : 0;
}

int Dmv_SyncColorField(void* container, void* printerRecord) {
    LONG monochromeOnly = 0, mode = 0;
    if (!GetInt(setting::kMonochromeOnly, container, printerRecord, &monochromeOnly) ||
        !GetInt(setting::kColorMode, container, printerRecord, &mode)) {
        return 0;
    }
    // Forces the stored mode to 1 where the container is monochrome only. This has to precede the
    // reads below, which would otherwise derive dmColor from the old mode.
    if (monochromeOnly == 1 && mode != kMonochrome &&
        Ddm_SetValueOfType(container, printerRecord, setting::kColorMode, kDdmUint16,
                           kMonochrome) != kDdmOk) {
        return 0;
    }
    ULONGLONG select = 0, colorMode = 0;
    WORD selectType = 0, modeType = 0;
    LONG length = 0;
    SHORT color = 0;
    // With kColorMode forced to 1, dmColor still becomes DMCOLOR_COLOR unless kSecondColorMode is
    // 1 as well.
    if (Ddm_GetValue(setting::kSecondColorMode, container, printerRecord, &selectType, &length,
                     &select) != kDdmOk ||
        Ddm_GetValue(setting::kColorMode, container, printerRecord, &modeType, &length,
                     &colorMode) != kDdmOk ||
        !Dmv_DeriveColorField(selectType, modeType, &select, &colorMode, &color)) {
        return 0;
    }
    return Ddm_SetValueOfType(container, printerRecord, setting::kColor, kDdmInt16, color) ==
                       kDdmOk &&
                   ChangeFields(container, printerRecord, DM_COLOR, 0)
               ? 1
               : 0;
}

// Only the DM_SCALE bit follows the setting; the dmScale value stays. An in-use value other than 1
// clears the bit.
int Dmv_SyncScaleField(void* container) {
    LONG inUse = 0;
    if (!GetInt(setting::kScaleInUse, container, nullptr, &inUse)) return 0;
    return ChangeFields(container, nullptr, inUse == 1 ? DM_SCALE : 0, inUse == 1 ? 0 : DM_SCALE)
               ? 1
               : 0;
}

// Length and width are announced or withdrawn together, and their values are left alone.
int Dmv_SyncPaperSizeFields(void* container) {
    constexpr DWORD kSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
    LONG inUse = 0;
    if (!GetInt(setting::kPaperSizeInUse, container, nullptr, &inUse)) return 0;
    return ChangeFields(container, nullptr, inUse == 1 ? kSizeFields : 0,
                        inUse == 1 ? 0 : kSizeFields)
               ? 1
               : 0;
}

// Copies source to target within one container. A link mode of 0 or 2, or a source equal to
// excluded, leaves the target as it is and still returns 1.
int Dmv_CopyLinkedSetting(void* container, void* printerRecord, LONG excluded, WORD source,
                          WORD target) {
    LONG link = 0, value = 0;
    if (!GetInt(setting::kTrayLinkMode, container, printerRecord, &link)) return 0;
    if (std::find(std::begin(kTrayNotLinked), std::end(kTrayNotLinked), link) !=
        std::end(kTrayNotLinked)) {
        return 1;
    }
    if (!GetInt(source, container, printerRecord, &value)) return 0;
    if (value == excluded) return 1;
    WORD type = 0;
    LONG length = 0;
    ULONGLONG current = 0;
    // Read for the target's type and length, not its value: the copy is written in the target's
    // own format, which may differ from the source's.
    if (Ddm_GetValue(target, container, printerRecord, &type, &length, &current) != kDdmOk)
        return 0;
    ULONGLONG slot = 0;
    // The value fills the low bytes of a zeroed slot. On little-endian Windows a source of 15
    // therefore reads as 15 whether the target is 16 or 32 bits wide.
    std::memcpy(&slot, &value, sizeof value);
    return Ddm_SetValue(target, container, printerRecord, type, length, &slot) == kDdmOk ? 1 : 0;
}

// The reverse of the copy made during the merge, for when the input tray is the side that holds
// the wanted value. DM_DEFAULTSOURCE is not touched.
int Dmv_SyncDefaultSource(void* container, void* printerRecord) {
    return Dmv_CopyLinkedSetting(container, printerRecord, kTrayOfNoSource, setting::kInputTray,
                                 setting::kDefaultSource);
}
