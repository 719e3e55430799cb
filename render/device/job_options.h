// What the page pipeline decides once per job, read from the settings into two records of the
// Pdev: JobOptions (job-wide switches) and the layout options of PageSetup (N-up grid, zoom,
// binding, image shift, booklet and poster). A value outside its allowed set fails the whole
// load, so a job with inconsistent settings prints nothing rather than a wrong layout.
#pragma once

#include <windows.h>

#include <cstddef>

struct Pdev;

// The driver interface versions a job may carry.
inline constexpr DWORD kInterfaceVersionFirst = 0x2000000;
inline constexpr DWORD kInterfaceVersionLast = 0x2010000;

// JobOptions colour mode.
enum JobColourMode : LONG { kColourPerPage = 0, kColourMonochrome = 1, kColourColour = 2 };

// JobOptions duplex.
// The resolution of a job whose settings name none.
inline constexpr LONG kDefaultResolution = 600;

inline constexpr WORD kJobSimplex = 1;
inline constexpr WORD kJobDuplex = 2;

// JobOptions job type: setting 334 with its fax type 5 as 4; every other kind is plain.
enum JobKind : LONG { kJobPlain = 0, kJobSecure = 1, kJobProof = 2, kJobBox = 3, kJobFax = 4 };

// JobOptions cover mode.
enum JobCoverMode : LONG { kCoverNone = 0, kCoverFront = 1, kCoverFrontWithBlankBack = 2 };

// Booklet signature modes.
enum BookletSignatureMode : LONG { kOneBooklet = 0, kSubBooklets = 1, kSignatures = 2 };

// Unset annotation override value.
inline constexpr WORD kNoAnnotationOverride = 0xFFFF;
inline constexpr int kAnnotationOverrideCount = 6;
inline constexpr int kInsertSheetCount = 20;
inline constexpr int kDocumentNameChars = 261;  // 260 and the terminator

struct JobOptions {
    DWORD interfaceVersion;
    WORD osMajor;
    WORD osMinor;
    LONG colourMode;  // JobColourMode
    LONG nearGreyIsGrey;
    LONG colourCounting;
    WORD colourCountLimit;
    LONG colourCountMode;
    WORD duplex;  // kJobSimplex or kJobDuplex
    WORD nupCount;
    LONG skipBlankPages;
    LONG poster;
    WORD posterRows;
    WORD posterColumns;
    LONG posterCropMarks;
    LONG booklet;
    LONG signatureMode;  // BookletSignatureMode
    WORD sheetsPerSignature;
    LONG outerSpreadFirst;
    LONG coverTrayRefused;
    LONG bookletOption1328;
    LONG watermarkInFront;
    LONG watermarkBehind;
    LONG watermarkFirstPageOnly;  // setting 1286
    LONG watermarkSecondPass;     // setting 1287
    LONG outputSizeIsPaperSize;
    LONG followMediaChanges;
    LONG optionBitA;
    LONG optionBitB;
    LONG formCreation;
    LONG formOverlay;
    LONG coverMode;  // JobCoverMode
    LONG annotationOverridesPresent;
    WORD annotationOverrides[kAnnotationOverrideCount];
    DWORD rotationCheck;
    WORD feedOrientation[2];  // settings 326 and 344
    DWORD borderless;
    DWORD customMargins;
    WORD copies;
    DWORD storePages;  // driver copies or reverse order
    LONG driverCopies;
    LONG reverseOrder;
    WORD coverTray;
    LONG informOrientation;
    DWORD jobConfirmed;
    DWORD modelMask40000;
    DWORD collate;
    DWORD option1320;
    LONG jobType;
    LONG option1313;
    WCHAR documentName[kDocumentNameChars];
    HANDLE printer;
    DWORD backCover;
    DWORD insertSheets;
    WORD backCoverTray;
    WORD insertSheetTray;
    WORD insertSheetPositions[kInsertSheetCount];
    WORD jobData;  // job-data word of the escape link
};
static_assert(offsetof(JobOptions, colourMode) == 8 && offsetof(JobOptions, duplex) == 28);
static_assert(offsetof(JobOptions, annotationOverrides) == 120);
static_assert(offsetof(JobOptions, copies) == 148 && offsetof(JobOptions, coverTray) == 164);
static_assert(offsetof(JobOptions, documentName) == 196);
static_assert(offsetof(JobOptions, jobData) == 780);
#if defined(__LP64__)
static_assert(offsetof(JobOptions, printer) == 720 && sizeof(JobOptions) == 784);
#endif

// A paper of PageSetup, all lengths in tenths of a millimetre. The document paper block and the
// landscape flag after it are what the page store keeps with each stored page.
struct PaperBlock {
    SHORT paperCode;
    SHORT width;
    SHORT length;
    SHORT printableWidth;
    SHORT printableLength;
    SHORT leftOffset;
    SHORT topOffset;
    SHORT zero[2];
    SHORT marginLeft;
    SHORT marginRight;
    SHORT marginTop;
    SHORT marginBottom;
    LONG fits;
};
static_assert(sizeof(PaperBlock) == 32 && offsetof(PaperBlock, marginLeft) == 18);
static_assert(offsetof(PaperBlock, fits) == 28);

// PageSetup rotate-180 modes.
enum Rotate180Mode : BYTE {
    kRotateNever = 0,
    kRotateLandscape = 1,
    kRotatePortrait = 2,
    kRotateAlways = 3
};

// Duplex binding of PageSetup.
enum DuplexBinding : LONG { kBindingNone = 0, kBindingShortEdge = 1, kBindingLongEdge = 2 };

struct PageSetup {
    PaperBlock documentPaper;
    LONG landscape;
    PaperBlock outputPaper;
    // The layout options.
    BYTE rotate180Mode;  // Rotate180Mode
    LONG duplexBinding;  // DuplexBinding
    LONG bindingPosition;
    SHORT bindingMargins[2];
    LONG zoomOn;
    WORD zoomPercent;
    LONG fitOption1283;
    LONG nupOrder;
    WORD nupCount;
    LONG turnedCells;
    WORD columns;
    WORD rows;
    LONG nupLandscape;
    LONG cellsTurnedOnSheet;
    WORD resolutionX;
    WORD resolutionY;
    LONG bookletCreepOn;
    LONG bookletOption1292;
    SHORT bookletCreep;
    LONG bindingDirection;
    WORD posterRows;
    WORD posterColumns;
    LONG nupStartCorner;
    LONG imageShiftMode;
    SHORT imageShiftX;
    SHORT imageShiftY;
    // The page-margin override that RendererEscape 0x5010 leaves.
    WORD marginOverride[4];
    WORD marginOverridePaperCode;
};
static_assert(offsetof(PageSetup, landscape) == 32 && offsetof(PageSetup, outputPaper) == 36);
static_assert(offsetof(PageSetup, rotate180Mode) == 68 && offsetof(PageSetup, nupOrder) == 96);
static_assert(offsetof(PageSetup, resolutionX) == 120 && offsetof(PageSetup, posterRows) == 140);
static_assert(offsetof(PageSetup, imageShiftX) == 152 &&
              offsetof(PageSetup, marginOverride) == 156);
static_assert(sizeof(PageSetup) == 168);

// Orientation codes of the job header and of each sheet.
inline constexpr LONG kOrientationPortrait = 1;
inline constexpr LONG kOrientationLandscape = 3;

// 0 loaded, -1 on a null record, an interface version outside the job range or any value
// outside its allowed set; fields written before the failure stay written.
int Rdr_LoadJobOptions(JobOptions* options, DWORD interfaceVersion, void* container,
                       void* printerRecord, const DWORD capabilities[2]);
// Runs after Rdr_LoadJobOptions: it reads the poster, booklet, job type and poster grid.
int Rdr_LoadLayoutOptions(PageSetup* setup, const JobOptions* options, void* container,
                          const DWORD capabilities[2]);
int Rdr_SetOrientationCode(const JobOptions* options, const PageSetup* setup, LONG* code,
                           int atJobBegin);
// The direct-fax choices of a job survive a DrvResetPDEV between its pages.
void Rdr_CopyFaxSettingsOnReset(void* newContainer, void* oldContainer);
DWORD Rdr_GetAppInterfaceVersion(DWORD version, void* container, void* printerRecord);
// Pseudo settings of the model's item records.
// Nonzero unless the model's item record of that value exists and is disabled.
int Rdr_IsModelItemEnabled(Pdev* pdev, DWORD value, WORD pseudoDdmid);
// 1 when the current paper may be fed from the tray.
int Rdr_CanFeedFromTray(Pdev* pdev, const PaperBlock* outputPaper, WORD tray);
