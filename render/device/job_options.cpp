// The loaders of JobOptions and of PageSetup's layout options, the orientation code of a job,
// and the model-item checks of trays and media. Settings are read through the bound settings
// dictionary, typed (a value counts only at the width asked) or effective (after the model's
// applicability rules). Each allowed value set is a table; anything outside it fails the load.
#include "render/device/job_options.h"

#include <cstring>
#include <optional>

#include "core/model/model_defaults.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/capability_bits.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/colour/colour_set.h"
#include "render/device/dma_binding.h"
#include "render/device/model_accessors.h"
#include "render/device/pdev.h"
#include "setting_ids.h"

namespace {

// Model capability bits and word-0 masks.
constexpr DWORD Bit(int n) {
    // The high word 0xFFFF tells a bit number from a plain mask such as 0x40000, since both kinds
    // go through HasBit. Bit(38) is 0xFFFF0026.
    return 0xFFFF0000u + static_cast<DWORD>(n);
}
constexpr DWORD kBitDriverCopies = Bit(16);
constexpr DWORD kBitDeviceCovers = Bit(38);
constexpr DWORD kBitNoBindingForJobType3 = Bit(42);
constexpr DWORD kMaskJobHeader40000 = 0x40000;
constexpr DWORD kMaskBookletOption = 0x4000000;

// A mapping of a stored value to a field value.
struct ValueMap {
    DWORD from;
    LONG to;
};

// A linear search that answers nullopt for a value the table lacks, not 0, because 0 is a proper
// result in several tables. Most callers fail the load on nullopt.
template <size_t N>
std::optional<LONG> Map(const ValueMap (&table)[N], DWORD value) {
    for (const ValueMap& row : table)
        if (row.from == value) return row.to;
    return std::nullopt;
}

// The duplex setting is read through two tables. This one folds 2 and 3 into duplex, and
// kDuplexBindings later tells the two edges apart. A setting not stored as 16 bits reads as 0,
// which neither table holds, so the load fails.
constexpr ValueMap kDuplexValues[] = {{1, kJobSimplex}, {2, kJobDuplex}, {3, kJobDuplex}};
constexpr ValueMap kNupCounts[] = {{1, 1}, {2, 2}, {4, 4}, {8, 8}, {16, 16}, {32, 32}};
// The stored grid repeats one count in both bytes, so only square posters pass: 0x0303 gives three
// rows and three columns.
constexpr ValueMap kPosterGrids[] = {{0x0202, 2}, {0x0303, 3}, {0x0404, 4}};
constexpr ValueMap kCoverModes[] = {
    {0, kCoverNone}, {1, kCoverFront}, {2, kCoverFrontWithBlankBack}};
constexpr ValueMap kJobTypes[] = {{1, 1}, {2, 2}, {3, 3}, {5, 4}};
constexpr ValueMap kRotate180Modes[] = {
    {0, kRotateNever}, {1, kRotateLandscape}, {2, kRotatePortrait}, {3, kRotateAlways}};
constexpr ValueMap kDuplexBindings[] = {
    {1, kBindingNone}, {2, kBindingLongEdge}, {3, kBindingShortEdge}};
// Nine stored positions fold into five codes: 1 and 3 give 1, 2 and 7 give 2, 5 and 6 give 3, 4
// and 8 give 4. Code 0 means no binding, and then no margins are read.
constexpr ValueMap kBindingPositions[] = {{0, 0}, {1, 1}, {3, 1}, {2, 2}, {7, 2},
                                          {4, 4}, {8, 4}, {5, 3}, {6, 3}};
constexpr ValueMap kBookletDirections[] = {{0, 1}, {1, 2}};
constexpr ValueMap kNupLandscape[] = {{1, 0}, {2, 1}};

// N-up count to columns and rows of the cell grid, and whether the cells are turned.
struct NupGrid {
    WORD count;
    WORD columns;
    WORD rows;
    LONG turned;
};
// In every row columns times rows equals the count. The cells are turned where the grid is twice
// as high as it is wide, which is so for 2, 8 and 32. A count added to kNupCounts needs a row here
// too, or the grid fields stay unset.
constexpr NupGrid kNupGrids[] = {{1, 1, 1, 0}, {2, 1, 2, 1},  {4, 2, 2, 0},
                                 {8, 2, 4, 1}, {16, 4, 4, 0}, {32, 4, 8, 1}};

constexpr WORD kNupOrderLast = 6;
constexpr WORD kZoomMin = 25;
constexpr WORD kZoomMax = 400;

// Settings read the two ways the loaders know.
class Settings {
  public:
    Settings(void* container, void* printerRecord)
        : container_(container), printerRecord_(printerRecord) {}

    // Typed at a stated width: 0 unless stored at exactly that width.
    DWORD Typed(WORD ddmid, WORD type) const {
        return Ddm_GetTypedValue(container_, printerRecord_, ddmid, type);
    }
    // With these typed reads a stored 0 and a setting that is missing or of another width look the
    // same, so a caller that must tell them apart needs a value set without 0.
    DWORD Int32(WORD ddmid) const { return Typed(ddmid, kDdmInt32); }
    DWORD Int16(WORD ddmid) const { return Typed(ddmid, kDdmInt16); }
    DWORD Byte(WORD ddmid) const { return Typed(ddmid, kDdmByte); }
    // Typed at the setting's own width; 0 when it cannot be read.
    LONG Number(WORD ddmid) const {
        LONG value = 0;
        return Ddm_GetInt(ddmid, container_, printerRecord_, &value) ? value : 0;
    }
    // The value after the applicability rules: 0 when ruled out, -1 on an error.
    LONG Effective(WORD ddmid) const {
        return Ddm_GetEffectiveInt(container_, printerRecord_, ddmid);
    }
    // The mask turns the error answer -1 into 0xFFFF here and into 0xFF in Effective8. A
    // comparison with 1 therefore takes an error as off, while a test against 0 takes it as on.
    LONG Effective16(WORD ddmid) const { return Effective(ddmid) & 0xFFFF; }
    LONG Effective8(WORD ddmid) const { return Effective(ddmid) & 0xFF; }
    bool HasText(WORD ddmid) const {
        const WCHAR* text = Ddm_GetTypedText(container_, printerRecord_, ddmid);
        return text && text[0] != 0;
    }

  private:
    void* container_;
    void* printerRecord_;
};

bool HasBit(const DWORD capabilities[2], DWORD bit) {
    return Ddd_TestCapabilityBit(capabilities, bit) != 0;
}

// The near-grey switch is read first because stored mode 3 depends on it: colour is then decided
// page by page if near-grey counts as grey, otherwise the whole job is colour.
int LoadColour(JobOptions* o, const Settings& s) {
    o->nearGreyIsGrey = s.Int32(setting::kNearGreyIsGrey) != 0;
    switch (s.Int16(setting::kColorMode)) {
        case 0:
            o->colourMode = kColourPerPage;
            break;
        case 1:
            o->colourMode = kColourMonochrome;
            break;
        case 2:
            o->colourMode = kColourColour;
            break;
        case 3:
            o->colourMode = o->nearGreyIsGrey ? kColourPerPage : kColourColour;
            break;
        default:
            return -1;
    }
    // Counting needs both the job's and the printer's setting, and makes sense only where each
    // page's colour is still open. When it is off, the limit and count mode keep what the caller
    // had in them.
    o->colourCounting = s.Effective(setting::kColorCountingJob) == 1 &&
                        s.Effective8(setting::kColorCountingPrinter) == 1 &&
                        o->colourMode == kColourPerPage;
    if (o->colourCounting) {
        // One word holds two values: the low byte is the limit and bits 8 to 11 are the count
        // mode. 0x0120 gives a limit of 32, or the cap if that is lower, and mode 1; 0x0220 gives
        // mode 2 and fails the load.
        const DWORD stored = s.Int16(setting::kColorCountSetting);
        // The page colour set holds no more colours than this, and a higher limit would fail
        // every colour page.
        o->colourCountLimit = static_cast<WORD>(
            (stored & 0xFF) > kColourSetMaxColours ? kColourSetMaxColours : stored & 0xFF);
        const DWORD mode = stored >> 8 & 0xF;
        if (mode > 1) return -1;
        o->colourCountMode = static_cast<LONG>(mode);
    }
    return 0;
}

int LoadLayoutSwitches(JobOptions* o, const Settings& s) {
    const auto duplex = Map(kDuplexValues, s.Int16(setting::kDuplex));
    if (!duplex) return -1;
    o->duplex = static_cast<WORD>(*duplex);
    // The stored count must be valid even for a poster or booklet, which replace it with 1 further
    // down.
    const auto nup = Map(kNupCounts, static_cast<DWORD>(s.Number(setting::kNupCount)));
    if (!nup) return -1;
    o->nupCount = static_cast<WORD>(*nup);
    o->skipBlankPages = s.Int32(setting::kSkipBlankPages) != 0;
    const LONG layout = s.Number(setting::kPageLayout);
    if (layout < 0 || layout > 2) return -1;
    o->poster = layout == 1;
    if (o->poster) {
        const auto grid = Map(kPosterGrids, static_cast<DWORD>(s.Number(setting::kLayoutGrid)));
        if (!grid) return -1;
        o->posterRows = o->posterColumns = static_cast<WORD>(*grid);
        o->posterCropMarks = s.Int32(setting::kPosterCropMarks) != 0;
        o->nupCount = 1;  // a poster tile is one whole page, as the layout options say
    }
    o->booklet = layout == 2;
    if (o->booklet) {
        // A setting not stored as a byte reads as mode 0. The sheet count is read only for the two
        // modes that use one, each from its own setting; in other modes sheetsPerSignature is left
        // alone.
        const DWORD mode = s.Byte(setting::kSignatureMode);
        if (mode > kSignatures) return -1;
        o->signatureMode = static_cast<LONG>(mode);
        if (mode == kSubBooklets)
            o->sheetsPerSignature = static_cast<WORD>(s.Int16(setting::kSubBookletSheets));
        else if (mode == kSignatures)
            o->sheetsPerSignature = static_cast<WORD>(s.Int16(setting::kSignatureSheets));
        // The booklet steps place one page per cell; a stored N-up count would make them
        // refuse the job.
        o->nupCount = 1;
    }
    return 0;
}

}  // namespace

// Fills o in place and stops with -1 at the first value outside its set, so after a failure o is
// only partly loaded. Fields that belong to a branch not taken keep the caller's contents, and
// they mean something only beside the switch that governs them.
int Rdr_LoadJobOptions(JobOptions* o, DWORD interfaceVersion, void* container, void* printerRecord,
                       const DWORD capabilities[2]) {
    if (!o || !container || !capabilities) return -1;
    if (interfaceVersion < kInterfaceVersionFirst || interfaceVersion > kInterfaceVersionLast)
        return -1;
    const Settings s(container, printerRecord);
    o->interfaceVersion = interfaceVersion;
    OSVERSIONINFOW version{};
    // GetVersionExW fails unless the structure's size is set first. A failure here does not fail
    // the load; the version words are just not written.
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExW(&version)) {
        o->osMajor = static_cast<WORD>(version.dwMajorVersion);
        o->osMinor = static_cast<WORD>(version.dwMinorVersion);
    }
    // These two must run before the rest, which builds on the colour mode's neighbours in o:
    // signatureMode, nupCount and booklet are all read below.
    if (LoadColour(o, s) != 0 || LoadLayoutSwitches(o, s) != 0) return -1;
    o->bookletOption1328 = HasBit(capabilities, kMaskBookletOption) &&
                           o->signatureMode == kSubBooklets && s.Number(setting::kBooklet) == 1;
    o->watermarkInFront = o->watermarkBehind = 0;
    o->watermarkFirstPageOnly = o->watermarkSecondPass = 0;
    // A watermark counts only if it has a name and also a text or an image. Then exactly one of
    // the front and behind fields is set; otherwise both stay 0.
    if (s.HasText(setting::kStampName) &&
        (s.HasText(setting::kStampText) || s.HasText(setting::kStampImage))) {
        const bool front = s.Number(setting::kStampInFront) != 0;
        o->watermarkInFront = front;
        o->watermarkBehind = !front;
        o->watermarkFirstPageOnly = s.Number(setting::kStampFirstPageOnly) != 0;
        o->watermarkSecondPass = s.Number(setting::kStampSecondPass);
    }
    // A poster passes this test because its count was forced to 1. A booklet has count 1 as well
    // but puts several pages on a sheet, so it is excluded by its own switch.
    const bool onePagePerSheet = o->nupCount <= 1 && !o->booklet;
    o->outputSizeIsPaperSize =
        onePagePerSheet && s.Number(setting::kOutputPaper) == ddd::kPaperAsDocument;
    o->followMediaChanges = onePagePerSheet;
    o->optionBitA = s.Number(setting::kOptionBitA) == 1;
    o->optionBitB = s.Number(setting::kOptionBitB) == 1;
    // Form mode 0 is no form and 1 is creation; any other value, negative ones included, counts as
    // overlay.
    const LONG form = s.Number(setting::kFormMode);
    o->formCreation = form == 1;
    o->formOverlay = form != 0 && form != 1;
    const bool deviceCovers =
        HasBit(capabilities, kBitDeviceCovers) && s.Effective(setting::kCoverSetFromDevice) == 1;
    // With device covers the banner setting is not read at all, so a bad value in it cannot fail
    // the load. Without them, the error answer -1 is missing from kCoverModes and does fail it.
    if (deviceCovers) {
        o->coverMode =
            s.Effective(setting::kCoverFromDevice) != 0 ? kCoverFront : kCoverFrontWithBlankBack;
    } else {
        const auto cover = Map(kCoverModes, static_cast<DWORD>(s.Effective(setting::kBanner)));
        if (!cover) return -1;
        o->coverMode = *cover;
    }
    o->annotationOverridesPresent = 0;
    for (int i = 0; i < kAnnotationOverrideCount; ++i) {
        // Each slot first gets the no-override mark, so a switch that is off leaves no stale value
        // behind. Switch i and value i lie at the same distance from the first id of their ranges.
        o->annotationOverrides[i] = kNoAnnotationOverride;
        if (s.Effective8(static_cast<WORD>(setting::kAnnotationSwitchFirst + i)) != 1) continue;
        o->annotationOverridesPresent = 1;
        o->annotationOverrides[i] =
            static_cast<WORD>(s.Int16(static_cast<WORD>(setting::kAnnotationValueFirst + i)));
    }
    o->rotationCheck = 1;
    o->feedOrientation[0] = static_cast<WORD>(s.Effective(setting::kStapleDevicePosition));
    o->feedOrientation[1] = static_cast<WORD>(s.Effective(setting::kPunchDevicePosition));
    o->borderless = s.Effective(setting::kMarginMode) == 1;
    o->customMargins = s.Effective(setting::kCustomMargins) == 1;
    o->copies = static_cast<WORD>(s.Effective(setting::kCopies));
    const bool collate = s.Effective16(setting::kCollate) == 1;
    // The driver repeats the pages itself for a collated job on a capable model, when copies by
    // device is off or the device has neither of the two options. Three collated copies with
    // copies by device on go to the driver if both options are 0, and to the device once the hard
    // disk option is 1.
    o->driverCopies =
        o->copies != 1 && HasBit(capabilities, kBitDriverCopies) && collate &&
        (s.Effective(setting::kCopiesByDevice) == 0 ||
         (s.Effective(setting::kOption4123) == 0 && s.Effective(setting::kOptionHardDisk) == 0));
    o->reverseOrder = s.Effective(setting::kReverseOrder) == 1;
    // Both cases need finished pages kept: collated copies replay the whole set, and reverse order
    // starts with the last page.
    o->storePages = o->driverCopies || o->reverseOrder;
    o->coverTray = static_cast<WORD>(
        s.Effective(deviceCovers ? setting::kDeviceCoverTray : setting::kBannerTray));
    // Relies on formCreation, which is set above; a job that creates a form never informs of its
    // orientation.
    o->informOrientation = s.Effective8(setting::kInformOrientation) == 1 && !o->formCreation;
    o->modelMask40000 = HasBit(capabilities, kMaskJobHeader40000);
    o->collate = collate;
    o->option1320 = s.Effective(setting::kOption1320) == 1;
    // Unlike the other tables, an unlisted job type does not fail the load but becomes 0. Stored 5
    // becomes 4, so later tests such as jobType == 3 compare mapped values, not stored ones.
    o->jobType = Map(kJobTypes, static_cast<DWORD>(s.Effective(setting::kJobType))).value_or(0);
    // Three states: 0 when the second source is off, 1 when it is on alone, and 2 when option 441
    // is nonzero as well.
    if (s.Effective(setting::kSecondSourceOn) == 0)
        o->option1313 = 0;
    else
        o->option1313 = s.Effective8(setting::kOption441) != 0 ? 2 : 1;
    o->backCover = o->insertSheets = 0;
    // On a model without the device-cover bit both switches stay 0, whatever the settings say, so
    // the trays and insert positions below are not read.
    if (HasBit(capabilities, kBitDeviceCovers)) {
        o->backCover = s.Effective(setting::kBackCover) == 1;
        o->insertSheets = s.Effective(setting::kInsertSheets) == 1;
    }
    if (o->backCover) o->backCoverTray = static_cast<WORD>(s.Effective(setting::kBackCoverTray));
    if (o->insertSheets) {
        o->insertSheetTray = static_cast<WORD>(s.Effective(setting::kInsertSheetTray));
        for (int i = 0; i < kInsertSheetCount; ++i)
            o->insertSheetPositions[i] = static_cast<WORD>(
                s.Effective(static_cast<WORD>(setting::kInsertPositionFirst + i)));
    }
    return 0;
}

// Needs an o that Rdr_LoadJobOptions has filled, since poster, booklet, jobType and the poster
// grid come from there. It reads the stored layout values first, then settles the conflicts
// between them, and derives the cell grid last. As there, -1 can leave p partly filled.
int Rdr_LoadLayoutOptions(PageSetup* p, const JobOptions* o, void* container,
                          const DWORD capabilities[2]) {
    if (!p || !o || !container || !capabilities) return -1;
    const Settings s(container, nullptr);
    const auto rotate = Map(kRotate180Modes, static_cast<DWORD>(s.Effective8(setting::kRotate180)));
    if (!rotate) return -1;
    p->rotate180Mode = static_cast<BYTE>(*rotate);
    const bool posterOrBooklet = o->poster || o->booklet;
    // The duplex value is checked before poster and booklet override it, so an invalid one fails
    // the load in those layouts too.
    const auto binding = Map(kDuplexBindings, s.Int16(setting::kDuplex));
    if (!binding) return -1;
    p->duplexBinding = posterOrBooklet ? kBindingNone : *binding;
    const auto position =
        Map(kBindingPositions, static_cast<DWORD>(s.Number(setting::kBindingPosition)));
    if (!position) return -1;
    p->bindingPosition = *position;
    // This must come before the margins are read: a position cleared here keeps both margins at 0.
    if (posterOrBooklet || (HasBit(capabilities, kBitNoBindingForJobType3) && o->jobType == 3))
        p->bindingPosition = 0;
    p->bindingMargins[0] = p->bindingMargins[1] = 0;
    if (p->bindingPosition != 0) {
        p->bindingMargins[0] = static_cast<SHORT>(s.Number(setting::kBindingMarginA));
        p->bindingMargins[1] = static_cast<SHORT>(s.Number(setting::kBindingMarginB));
    }
    p->zoomOn = static_cast<LONG>(s.Int32(setting::kZoomOn));
    p->zoomPercent = 100;
    // The limits are inclusive, so 25 and 400 pass. An out-of-range percentage fails the load only
    // while zoom is on; with zoom off it is never read.
    if (p->zoomOn) {
        const LONG zoom = s.Number(setting::kZoomPercent);
        if (zoom < kZoomMin || zoom > kZoomMax) return -1;
        p->zoomPercent = static_cast<WORD>(zoom);
    }
    p->fitOption1283 = static_cast<LONG>(s.Int32(setting::kFitOption));
    const LONG order = s.Number(setting::kNupOrder);
    if (order < 0 || order > kNupOrderLast) return -1;
    p->nupOrder = order;
    const auto count = Map(kNupCounts, static_cast<DWORD>(s.Number(setting::kNupCount)));
    if (!count) return -1;
    p->nupCount = static_cast<WORD>(*count);
    LONG nupOrientation = s.Number(setting::kNupOrientation);
    // A zero N-up orientation means the page orientation decides. If that is neither 1 nor 2, the
    // load fails, even when the count is 1.
    if (nupOrientation == 0) nupOrientation = s.Number(setting::kOrientation);
    const auto landscape = Map(kNupLandscape, static_cast<DWORD>(nupOrientation));
    if (!landscape) return -1;
    p->nupLandscape = *landscape;
    LONG resolution = s.Number(setting::kPrintQuality);
    // A zero or negative stored quality is no usable resolution, so the default takes its place.
    // Both axes get the same value.
    if (resolution <= 0) resolution = kDefaultResolution;
    p->resolutionX = p->resolutionY = static_cast<WORD>(resolution);
    p->nupStartCorner = s.Effective(setting::kNupStartCorner);
    // An unknown corner, including the error answer -1, falls back to 0 instead of failing the
    // load. The shift mode below is treated the same way.
    if (p->nupStartCorner < 1 || p->nupStartCorner > 4) p->nupStartCorner = 0;
    p->imageShiftMode = s.Effective8(setting::kImageShiftMode);
    if (p->imageShiftMode != 1 && p->imageShiftMode != 2) p->imageShiftMode = 0;
    p->imageShiftX = p->imageShiftY = 0;
    if (p->imageShiftMode == 1) {
        // The typed read returns an unsigned double word; the cast to SHORT brings back the sign,
        // so 0xFFF6 becomes a shift of -10.
        p->imageShiftX = static_cast<SHORT>(s.Int16(setting::kImageShiftX));
        p->imageShiftY = static_cast<SHORT>(s.Int16(setting::kImageShiftY));
    }

    // This has to precede the N-up test below. Otherwise a poster or booklet with a stored count
    // of 4 would lose its zoom and get a two by two grid.
    if (posterOrBooklet) {
        p->nupOrder = 0;
        p->nupCount = 1;
    }
    // N-up switches zoom off, and zoom that is still on then switches the fit option off. The
    // order matters: a 4-up job with zoom 150 and fit set ends at 100 percent with fit kept,
    // whereas a single page keeps the zoom and loses fit.
    if (p->nupCount != 1) {
        p->zoomOn = 0;
        p->zoomPercent = 100;
    }
    if (p->zoomOn) p->fitOption1283 = 0;
    // Exactly one row matches, because nupCount is 1 or came through kNupCounts, which has the
    // same six counts.
    for (const NupGrid& grid : kNupGrids) {
        if (grid.count != p->nupCount) continue;
        p->columns = grid.columns;
        p->rows = grid.rows;
        p->turnedCells = grid.turned;
    }
    // A turned grid swaps the direction of the sheet. Portrait 2-up gives 0 ^ 1 = 1, so the sheet
    // is landscape; landscape 2-up gives 1 ^ 1 = 0, so it is portrait. For 4-up the sheet follows
    // the pages.
    p->cellsTurnedOnSheet = p->nupLandscape ^ p->turnedCells;
    if (o->poster) {
        // Guards against an o whose grid was not loaded for a poster; the tables themselves yield
        // only 2, 3 or 4.
        if (o->posterRows < 1 || o->posterRows > 4 || o->posterColumns < 1 || o->posterColumns > 4)
            return -1;
        p->posterRows = o->posterRows;
        p->posterColumns = o->posterColumns;
        p->nupStartCorner = 0;
    } else {
        p->posterRows = p->posterColumns = 1;
    }
    p->bookletCreepOn = p->bookletOption1292 = 0;
    p->bookletCreep = 0;
    // Zero stands for no booklet. A booklet gets 1 or 2 from the table below, and
    // Rdr_SetOrientationCode chooses by that value.
    p->bindingDirection = 0;
    if (o->booklet) {
        p->bookletCreepOn = static_cast<LONG>(s.Int32(setting::kCreepOn));
        if (p->bookletCreepOn) {
            p->bookletOption1292 = static_cast<LONG>(s.Int32(setting::kBookletOption1292));
            p->bookletCreep = static_cast<SHORT>(s.Number(setting::kBookletCreep));
        }
        const auto direction =
            Map(kBookletDirections, static_cast<DWORD>(s.Number(setting::kBookletDirection)));
        if (!direction) return -1;
        p->bindingDirection = *direction;
    }
    return 0;
}

// Writes *code only when the moment fits and otherwise leaves the earlier code standing. Single
// pages set it at every call, so it follows each page's orientation; N-up and booklet jobs set it
// at job begin alone, because one sheet then holds several pages. The result is 0 in all cases.
int Rdr_SetOrientationCode(const JobOptions* o, const PageSetup* p, LONG* code, int atJobBegin) {
    if (!o->booklet) {
        if (o->nupCount < 2)
            *code = p->landscape ? kOrientationLandscape : kOrientationPortrait;
        else if (atJobBegin)
            *code = p->cellsTurnedOnSheet ? kOrientationLandscape : kOrientationPortrait;
        return 0;
    }
    if (!atJobBegin) return 0;
    // Direction and page orientation together select one of four codes: direction 1 gives 2 for
    // landscape and 3 for portrait, direction 2 gives 1 and 4.
    switch (p->bindingDirection) {
        case 1:
            *code = p->landscape ? 2 : 3;
            break;
        case 2:
            *code = p->landscape ? 1 : 4;
            break;
        default:
            *code = 0;
            break;
    }
    return 0;
}

// Carries the fax numbers and two texts from the old settings to the new ones. A setting that
// cannot be read is skipped, leaving the new container's own value, and write results are ignored,
// so one failure does not stop the others.
void Rdr_CopyFaxSettingsOnReset(void* newContainer, void* oldContainer) {
    static constexpr WORD kFaxNumbers[] = {376, 377, 379, 380, 381};
    for (WORD ddmid : kFaxNumbers) {
        WORD type = 0;
        LONG size = 0;
        // Eight bytes hold either a number or a pointer. The slot is cleared for each setting so
        // that no bytes of the previous value remain beside a narrower one.
        ULONGLONG value = 0;
        // Written back as it was read, at the setting's own type and size.
        if (Rdr_DmaGetValue(ddmid, oldContainer, nullptr, &type, &size, &value) != kDdmOk) continue;
        Rdr_DmaSetValue(ddmid, newContainer, nullptr, type, size, &value);
    }
    // Covers two consecutive ids. The text read is a pointer into the old container, so that
    // container must stay alive until the write is done.
    for (WORD ddmid = setting::kDocPropFile; ddmid < setting::kDocPropFile + 2; ++ddmid) {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG value = 0;
        if (Rdr_DmaGetValue(ddmid, oldContainer, nullptr, &type, &size, &value) != kDdmOk ||
            type != kDdmText)
            continue;
        // Texts go by the pointer in the value slot, as they come.
        Rdr_DmaSetValue(ddmid, newContainer, nullptr, kDdmText, size, &value);
    }
}

// Passes the application's version on only if it lies in the known range and the setting allows
// it. Everything else, such as a version above the last known one, falls back to the first
// version, so the result is always one that Rdr_LoadJobOptions accepts.
DWORD Rdr_GetAppInterfaceVersion(DWORD version, void* container, void* printerRecord) {
    const Settings s(container, printerRecord);
    if (version >= kInterfaceVersionFirst && version <= kInterfaceVersionLast &&
        s.Number(setting::kAppInterfaceOn) != 0)
        return version;
    return kInterfaceVersionFirst;
}

// Answers 1 in every doubtful case: no Pdev, no model file, no record for the value, or an enable
// byte that cannot be read. Only a byte read as 0 disables the item.
int Rdr_IsModelItemEnabled(Pdev* pdev, DWORD value, WORD pseudoDdmid) {
    if (!pdev || !pdev->modelFile) return 1;
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(1, pdev->modelFile, pdev->baseFile, pseudoDdmid, &value, &kind,
                             &record) != kDddOk ||
        !record)
        return 1;
    BYTE enable = 1;
    const int read = Rdr_GetTrayEnableByte(record, &enable);
    // The byte was copied out above, so the record can be released before the result is formed.
    Ddd_FreeRecord(&record, -1);
    return read != 0 || enable != 0;
}

int Rdr_CanFeedFromTray(Pdev* pdev, const PaperBlock* outputPaper, WORD tray) {
    constexpr WORD kTrayManual = 4;
    // 4 and 7 are the Windows DMBIN_MANUAL and DMBIN_AUTO values. Automatic feed asks only that
    // the paper fits; manual feed also needs the tray enabled and its media allowed. Other trays
    // need just to be enabled, and tray 0 skips the tray checks.
    constexpr WORD kTrayAuto = 7;
    if (!pdev || !outputPaper) return 0;
    if (tray == kTrayAuto) {
        if (!outputPaper->fits) return 0;
    } else if (tray != 0) {
        if (!Rdr_IsModelItemEnabled(pdev, tray, ddd::kPseudoTray)) return 0;
        if (tray == kTrayManual) {
            if (!outputPaper->fits) return 0;
            const Settings s(pdev->settings, pdev->printerData);
            const DWORD key = static_cast<DWORD>(s.Effective(setting::kMediaOfTray));
            WORD kind = 0;
            ModelRecord* record = nullptr;
            if (pdev->modelFile &&
                Ddd_GetSettingRecord(1, pdev->modelFile, pdev->baseFile, ddd::kPseudoMedia, &key,
                                     &kind, &record) == kDddOk &&
                record) {
                BYTE flag = 1;
                const int read = Ddd_GetMediaFlag(record, &flag);
                Ddd_FreeRecord(&record, -1);
                // Only a flag that was read and is 0 refuses the tray. A missing record or a
                // failed read lets the manual feed go on to the last check.
                if (read == kDddOk && flag == 0) return 0;
            }
        }
    }
    // This check applies to every tray that got this far, tray 0 and automatic included. A value
    // of 0 leaves nothing to look up in the model, so it passes.
    const Settings s(pdev->settings, pdev->printerData);
    const LONG media = s.Effective(setting::kOutputBin);
    if (media != 0 &&
        !Rdr_IsModelItemEnabled(pdev, static_cast<DWORD>(media), ddd::kPseudoMediaType))
        return 0;
    return 1;
}
