// The Pdev: the renderer's record of one device context, allocated zero-filled in a private heap
// of its own, its address the handle that GDI holds. A signature at both ends tells a Pdev from
// any other pointer and catches a write that ran over its end. The PCL XL writer keeps its
// state cache here, so a DrvResetPDEV in mid-job carries it over with one copy.
#pragma once

#include <windows.h>

#include "core/model/model_data.h"
#include "ddm/include/setting_table.h"
#include "render/pipeline/colour_set.h"
#include "render/xl/xl_state_cache.h"

struct OutputChannel;
struct CtmState;
struct ImageQueue;
struct ColourEngine;
struct PageColourCheck;
struct ImageSpool;
struct BandBuffer;
struct PathCache;
struct DeviceFontEntry;
struct DeviceFontInfo;
struct SoftFont;

// "RQLD" read as one 32-bit value, most significant byte first.
inline constexpr DWORD kPdevSignature = 0x52514C44;

// DDI flags bit after which every drawing call answers FALSE.
inline constexpr DWORD kPdevDdiFailed = 0x100;

// Page orientation codes; any other value means upright.
enum PdevOrientation : LONG {
    kPdevUpright = 0,
    kPdevTurned180 = 2,
    kPdevTurned90 = 3,
    kPdevTurned270 = 4,
};

struct Pdev {
    DWORD signature;
    BYTE settings[kSettingsContainerSize];  // SettingsContainer
    BYTE* printerData;                      // PrinterDataRecord, in the private heap
    HANDLE heap;
    HANDLE printer;
    DWORD ddiFlags;
    // The opened model and, copied from it, the files every model query reads.
    ModelHandle* model;
    ModelFile* modelFile;
    ModelFile* baseFile;
    // Device fonts, left to the font loader.
    DWORD offeredFontCount;
    DeviceFontEntry* fontEntries;
    DWORD fontRecordCount;
    DeviceFontInfo* fontInfos;
    WORD* fontRecordNumbers;
    void* fontSubstitution;  // the loaded substitution table, freed with GlobalFree
    OutputChannel* output;
    // Page and job state.
    LONG orientation;  // PdevOrientation
    LONG jobFailed;
    LONG imageRotation;  // nonzero: images above 64 x 64 pixels may be sent turned
    ColourSet pageColours;
    // Objects of the document.
    CtmState* ctmState;
    ImageQueue* imageQueue;
    ColourEngine* colourEngine;
    PageColourCheck* pageColourCheck;
    ImageSpool* imageSpool;
    BandBuffer* bandBuffer;
    void* libraryObjects[2];  // nothing fills them
    // PCL XL writer state.
    PathCache* pathCache;
    XlStateCache xlState;
    DWORD softFontCount;
    SoftFont* softFonts;
    DWORD signatureEnd;
};
static_assert(offsetof(Pdev, signature) == 0 && offsetof(Pdev, settings) == 4);
#if defined(__LP64__)
static_assert(offsetof(Pdev, printerData) == 5448 && offsetof(Pdev, output) == 5552);
static_assert(offsetof(Pdev, pageColours) == 5572 && offsetof(Pdev, ctmState) == 5648);
static_assert(offsetof(Pdev, pathCache) == 5712 && offsetof(Pdev, xlState) == 5720);
static_assert(offsetof(Pdev, softFonts) == 8720 && offsetof(Pdev, signatureEnd) == 8728);
static_assert(sizeof(Pdev) == 8736);
#endif

// 1 when the pointer is a Pdev: non-null with the signature at both ends.
inline int Rdr_IsValidPdev(const void* pointer) {
    const Pdev* pdev = static_cast<const Pdev*>(pointer);
    return pdev && pdev->signature == kPdevSignature && pdev->signatureEnd == kPdevSignature ? 1
                                                                                             : 0;
}
