// The sample printer model "P 5000/X-1": a colour A4/Letter office printer with four trays and
// a bypass, duplex, stapling and punching finisher, 600 and 1200 dpi, device fonts, PJL
// command records and rules between settings. Its shared records live in a chained base file.
#pragma once

#include "modelgen/model_writer.h"

namespace modelgen {

struct SampleModel {
    std::string modelFileName = "P5000X1.DDD";
    std::string baseFileName = "VQBASE.DDD";
    Bytes model;
    Bytes base;
    // Texts of the model's resource library (id, text), when they were asked for.
    std::vector<std::pair<std::uint16_t, std::string>> strings;
};

// Paper codes (DMPAPER values) and tray codes of the sample.
enum SamplePaper : std::uint16_t {
    kSampleLetter = 1,
    kSampleLegal = 5,
    kSampleExecutive = 7,
    kSampleA3 = 8,
    kSampleA4 = 9,
    kSampleA5 = 11,
    kSampleUserSize = 256,     // the size of the user paper settings
    kSampleCustomPaper = 262,  // custom paper slot 0
};
enum SampleTray : std::uint16_t {
    kSampleTray1 = 1,
    kSampleTray2 = 2,
    kSampleTray3 = 3,
    kSampleBypass = 4,
    kSampleFeeder = 6,  // takes user sizes
    kSampleAutoTray = 7,
    kSampleInserter = 264,  // takes user sizes
};
enum SampleBin : std::uint16_t {
    kSampleCentreBin = 0,
    kSampleFinisherBin = 1,
};

// Device-font records of the sample, in the base file; the direct-fax sister has one more,
// the Shift-JIS Mincho of its cover.
inline constexpr std::uint16_t kSampleDeviceFonts = 5;
constexpr std::uint16_t SampleDeviceFontCount(bool directFax) {
    return directFax ? kSampleDeviceFonts + 1 : kSampleDeviceFonts;
}

// The model code (setting 5137) of the sample, of model family 0x40.
inline constexpr std::uint16_t kSampleModelCode = 0x41;

// Capability bits a test adds to the sample's own: bits 0-31 and bits 32-63.
struct SampleCapabilities {
    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;
    // The features of the Paper tab and its margins: orientation, zoom (25-400), zoom by hand,
    // binding edge, image shift, custom margins, the margin paper and the four margins
    // (0-150 mm), and the paper-details button's name. The sample has them; a test of a model
    // without them turns them off.
    bool paperPageFeatures = true;
    // The device sheet's settings: the job owner's and account details, the trays of the
    // Options page with their paper, direction and type, and the user-defined size (paper size
    // 256 with its width and length). A test of a model without them turns them off.
    bool deviceSheetFeatures = true;
};

// The direct-fax sister of the sample: fax class 2 (stored as 1) sends every job as a fax.
// Header attribute 27 names the device fonts of the fax cover by the number in the head of
// their metrics blocks (each sample font carries its record number there); attribute 28 names
// the cover form.
inline constexpr std::uint8_t kSampleStoredFaxClassDirect = 1;
inline constexpr std::uint16_t kSampleAttrCoverFonts = 27;
inline constexpr std::uint16_t kSampleAttrCoverForm = 28;
inline constexpr std::uint16_t kSampleCoverFont1 = 6;  // Mincho, with double-byte widths
inline constexpr std::uint16_t kSampleCoverFont2 = 1;  // Courier
inline constexpr const char* kSampleCoverFormFile = "P5000FAX.FRM";

// With resourceTexts the names of features, items, papers and trays and the rule messages are
// references into the model's resource library (library 1, "P5000X1R.DLL"); else inline.
SampleModel BuildSampleModel(bool resourceTexts = false, SampleCapabilities extra = {},
                             bool directFax = false);

// The resource source (vqrc's text form) of the sample's resource library.
std::string SampleResourceSource(const SampleModel& model);

}  // namespace modelgen
