// The Pdev: the renderer's record of one device context, allocated zero-filled in a private heap
// of its own, its address the handle that GDI holds. A signature at both ends tells a Pdev from
// any other pointer and catches a write that ran over its end. Everything of a print job lives
// inside it, so a DrvResetPDEV in mid-job moves the job to the new Pdev member by member.
#pragma once

#include <windows.h>

#include "core/model/model_file.h"
#include "core/model/model_records.h"
#include "core/settings/job_devmode.h"
#include "ddm/include/setting_table.h"
#include "render/colour/colour_set.h"
#include "render/device/job_options.h"
#include "render/device/job_state.h"
#include "render/xl/xl_stream.h"

struct ImageQueue;
struct ColourEngine;
struct PageColourCheck;
struct ImageSpool;
struct BandBuffer;
struct PathCache;
struct DeviceFontEntry;
struct DeviceFontInfo;
struct SoftFont;
struct FontHeaderStore;
struct AppEscapeState;
struct JobOriginInfo;
struct JobIdentity;
struct AnnotationRecord;
struct JobHeaderTable;
struct JobInfoWriter;
struct FaxDestinations;

// "RQLD" read as one 32-bit value, most significant byte first.
inline constexpr DWORD kPdevSignature = 0x52514C44;
// The Pdev's whole size, room for the records of the job that later code keeps inline included.
inline constexpr size_t kPdevSize = 18576;

// DDI flags.
inline constexpr DWORD kPdevDocumentStarted = 0x4;
inline constexpr DWORD kPdevDdiFailed = 0x8;  // every drawing call answers FALSE after it
inline constexpr DWORD kPdevPageBeforeOutput = 0x4000;
inline constexpr DWORD kPdevPageOpen = 0x8000;
inline constexpr DWORD kPdevResetInDocument = 0x100000;

// Paper geometry inside the renderer: units of 1/18432 inch (1/256 point).
inline constexpr LONG kPaperUnitsPerInch = 18432;
inline constexpr int kPaperFormNameChars = 32;

// The document paper or the output paper as decided when the Pdev is created. The edges of the
// printable area are measured from the paper's top-left corner.
struct PaperForm {
    WCHAR name[kPaperFormNameChars];
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
    LONG width;
    LONG height;
    DWORD landscape;  // turned for landscape
    DWORD
    substitute;  // output paper: the model's default paper stands in for one that does not fit
    ModelRecord* paper;  // the model paper record matched, freed with the Pdev; or null
};
static_assert(offsetof(PaperForm, left) == 64 && offsetof(PaperForm, landscape) == 88);
static_assert(offsetof(PaperForm, paper) == 96);
#if defined(__LP64__)
static_assert(sizeof(PaperForm) == 104);
#else
static_assert(sizeof(PaperForm) == 100);
#endif

struct Pdev {
    DWORD signature;
    BYTE settings[kSettingsContainerSize];  // SettingsContainer of the device context
    BYTE* printerData;                      // PrinterDataRecord, in the private heap
    HANDLE heap;
    HANDLE printer;
    LONG logicalResolution;  // GDI's logical pixels per inch
    LONG copyCount;
    HDEV device;
    HSURF surface;
    HPALETTE palette;
    DWORD ddiFlags;
    PaperForm documentPaper;
    PaperForm outputPaper;
    // The opened model and, copied from it, the files every model query reads.
    ModelHandle* model;
    ModelFile* modelFile;
    ModelFile* baseFile;
    // Device fonts, in the private heap: the offered fonts indexed by face number - 1, one
    // short record per device-font record and the record numbers closed by 0.
    DWORD offeredFontCount;
    DeviceFontEntry** fontEntries;
    DWORD fontRecordCount;
    DeviceFontInfo** fontInfos;
    DWORD* fontRecordNumbers;
    void* fontSubstitution;  // the loaded substitution table, freed with GlobalFree
    JobOptions jobOptions;
    PageSetup pageSetup;
    JobState jobState;
    // Per-sheet values.
    WORD trayInUse;
    WORD beginPageTray;
    LONG pageColourReport;
    WORD pageColourCount;
    LONG jobFailed;
    LONG imageRotation;  // nonzero: images above 64 x 64 pixels may be sent turned
    ColourSet pageColours;
    // Margin data from the JobDevmodeTail.
    MarginRecord jobMargins;     // taken at creation, carried over by DrvResetPDEV
    MarginRecord latestMargins;  // of the latest DEVMODE
    DWORD formsInUse;
    DWORD displayFlags;  // of setting 270
    // Direct fax.
    FaxDestinations* faxDestinations;
    LONG directFax;  // the model's fax class sends every job as a fax
    DWORD faxState[2];
    // Escapes.
    DWORD uiAttached;
    AppEscapeState* appEscapes;
    JobOriginInfo* jobOrigin;
    void* escapeBlobs[2];
    // Objects of the document.
    ImageQueue* imageQueue;
    ColourEngine* colourEngine;
    PageColourCheck* pageColourCheck;
    ImageSpool* imageSpool;
    JobIdentity* jobIdentity;
    BandBuffer* bandBuffer;
    AnnotationRecord* annotation;
    JobHeaderTable* headerTable;
    JobInfoWriter* jobInfo;
    // The job's settings as they were when its output began.
    BYTE jobSettings[kSettingsContainerSize];
    // PCL XL writer state: the stream holds the job's output channel, the sheet's orientation
    // code and the document's page transform.
    PathCache* pathCache;
    XlStream xl;
    DWORD softFontCount;
    SoftFont* softFonts;
    // The job lifecycle's own values.
    DWORD capabilities[2];  // the model's capability bits, read at job init
    DWORD eventClock;       // tick count of the last restart of the event clock
    WORD firstPageTray;
    LONG jobStepFailed;     // a step failed that the document end must report
    LONG noStandardSize;    // the document paper's model record has no standard media size
    DWORD formOverlaySize;  // bytes of the form stream defined for the job; 0 for none
    // The TrueType font headers built for the job, kept across its pages.
    FontHeaderStore* fontHeaders;
    BYTE reserved[kPdevSize - 15572];
    DWORD signatureEnd;
};
static_assert(offsetof(Pdev, signature) == 0 && offsetof(Pdev, settings) == 4);
#if defined(__LP64__)
static_assert(offsetof(Pdev, printerData) == 5448 && offsetof(Pdev, ddiFlags) == 5504);
static_assert(offsetof(Pdev, documentPaper) == 5512 && offsetof(Pdev, model) == 5720);
static_assert(offsetof(Pdev, jobOptions) == 5792 && offsetof(Pdev, pageSetup) == 6576);
static_assert(offsetof(Pdev, jobState) == 6744 && offsetof(Pdev, pageColours) == 6808);
static_assert(offsetof(Pdev, jobMargins) == 6884 && offsetof(Pdev, formsInUse) == 6908);
static_assert(offsetof(Pdev, uiAttached) == 6940 && offsetof(Pdev, imageQueue) == 6976);
static_assert(offsetof(Pdev, jobSettings) == 7048 && offsetof(Pdev, xl) == 12496);
static_assert(offsetof(Pdev, softFonts) == 15520 && offsetof(Pdev, capabilities) == 15528);
static_assert(offsetof(Pdev, jobStepFailed) == 15544 && offsetof(Pdev, fontHeaders) == 15560);
static_assert(offsetof(Pdev, reserved) == 15568);
static_assert(offsetof(Pdev, signatureEnd) == 18572);
static_assert(sizeof(Pdev) == kPdevSize);
#endif

// 1 when the pointer is a Pdev: non-null with the signature at both ends.
inline int Rdr_IsValidPdev(const void* pointer) {
    const Pdev* pdev = static_cast<const Pdev*>(pointer);
    return pdev && pdev->signature == kPdevSignature && pdev->signatureEnd == kPdevSignature ? 1
                                                                                             : 0;
}
