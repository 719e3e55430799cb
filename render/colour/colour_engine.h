// The document's colour engine: every colour the renderer sends passes through it. Built at
// the start of a document from the job's colour settings, it holds brightness, saturation and
// contrast matrices and tone curves per object class (text, graphics, images), a device-RGB to
// sRGB transform (a colour temperature or ICC profiles) and the outside image-enhancement
// engine, a library the model names, which analyses a page's images together before it
// converts them. It also applies the monochrome rules. Triples are blue, green, red.
#pragma once

#include <windows.h>

#include "core/settings/colour_adjust.h"
#include "render/colour/colour_detect.h"
#include "render/colour/colour_transform.h"
#include "render/colour/image_queue.h"

// The outside engine's entries, bound by name. Answers: 0 success; CreateParam_End32 answers 1
// when it declines the group; anything else is an error.
typedef ULONGLONG(WINAPI* PFN_QCE_LoadQCE32)(LPCWSTR dataFile);
typedef int(WINAPI* PFN_QCE_FreeQCE32)(ULONGLONG engine);
typedef int(WINAPI* PFN_QCE_CreateParam_Begin32)(ULONGLONG engine, int mode);
typedef int(WINAPI* PFN_QCE_CreateParam32)(ULONGLONG engine, const BYTE* pixels, int width,
                                           int height);
typedef int(WINAPI* PFN_QCE_CreateParam_End32)(ULONGLONG engine);
typedef int(WINAPI* PFN_QCE_DeleteParam32)(ULONGLONG engine);
typedef int(WINAPI* PFN_QCE_ColorConvert32)(ULONGLONG engine, const BYTE* source, BYTE* target,
                                            int width, int height);
inline constexpr int kQceDeclines = 1;

// Option flags, fixed when the engine is opened.
inline constexpr WORD kClrTextMatrix = 0x1;
inline constexpr WORD kClrTextTone = 0x2;
inline constexpr WORD kClrGraphicsMatrix = 0x4;
inline constexpr WORD kClrGraphicsTone = 0x8;
inline constexpr WORD kClrImageMatrix = 0x10;
inline constexpr WORD kClrCommonMatrix = 0x20;
inline constexpr WORD kClrCommonTone = 0x40;
inline constexpr WORD kClrTemperature = 0x80;
inline constexpr WORD kClrColourProfile = 0x100;
inline constexpr WORD kClrImageProfile = 0x200;
inline constexpr WORD kClrOutsideEngine = 0x400;

// Steps of a conversion.
inline constexpr WORD kStepGrey = 0x1;  // Sys_RgbToGrayRows
inline constexpr WORD kStepMatrix = 0x2;
inline constexpr WORD kStepTone = 0x4;
inline constexpr WORD kStepTemperature = 0x8;
inline constexpr WORD kStepProfile = 0x10;
inline constexpr WORD kStepMonochrome = 0x20;  // text and graphics: black and white; images: grey
inline constexpr WORD kStepOutsideEngine = 0x100;

// Clr_Open.
inline constexpr int kClrColourProfileFailed = -3;
inline constexpr int kClrImageProfileFailed = -4;

// Clr_ConvertColours pipelines.
inline constexpr int kPipelineText = 0;
inline constexpr int kPipelineGraphics = 1;

// Clr_ImageQueueMode: images wait in the queue for the outside engine, or go out at once.
inline constexpr int kImagesQueued = 4;
inline constexpr int kImagesDirect = 3;

// Clr_ConvertImageRows and Clr_ConvertColours results.
inline constexpr int kConvertedColour = 1;
inline constexpr int kConvertedGrey = 2;
inline constexpr int kConvertTooLarge = -2;  // width or rows above 0xFFFF

// Clr_ConvertQueuedImages.
inline constexpr int kQueueFailed = -1;
inline constexpr int kQueueNoMemory = -2;
inline constexpr int kQueueEngineFailed = -6;

// The blt kind and ROP3 of an image the outside engine may analyse.
inline constexpr int kImageClassBlt = 2;
inline constexpr BYTE kRopSourceCopy = 0xCC;

struct ColourEngine {
    WORD options;
    WORD textSteps;
    WORD graphicsSteps;
    WORD imageSteps;
    ColourTransform* temperature;
    ColourTransform* colourProfile;
    ColourTransform* imageProfile;  // may be colourProfile
    ColorMatrix* textMatrix;        // the three may be one common matrix
    ColorMatrix* graphicsMatrix;
    ColorMatrix* imageMatrix;
    ToneCurve* textTone;  // the two may be one common curve
    ToneCurve* graphicsTone;
    ULONGLONG engine;               // the outside engine's handle
    ColourTransform transforms[2];  // temperature or colour profile; image profile
    ColorMatrix matrices[3];
    ToneCurve tones[2];
    HMODULE library;
    PFN_QCE_LoadQCE32 load;
    PFN_QCE_FreeQCE32 free;
    PFN_QCE_CreateParam_Begin32 begin;
    PFN_QCE_CreateParam32 createParam;
    PFN_QCE_CreateParam_End32 end;
    PFN_QCE_DeleteParam32 deleteParam;
    PFN_QCE_ColorConvert32 convert;
    WORD engineMode;
};
#if defined(__LP64__)
static_assert(offsetof(ColourEngine, temperature) == 8 && offsetof(ColourEngine, engine) == 72);
static_assert(offsetof(ColourEngine, transforms) == 80);
static_assert(offsetof(ColourEngine, matrices) == 80 + 2 * sizeof(ColourTransform));
static_assert(offsetof(ColourEngine, library) == 3616 &&
              offsetof(ColourEngine, engineMode) == 3680);
static_assert(sizeof(ColourEngine) == 3688);
#endif

// A library object of the Pdev: its release entry is called with its data before the library
// is freed.
struct ModuleObject {
    HMODULE library;
    int (*release)(void* data);
    void* data;
};

// settings: the job's SettingsContainer; printer: for the files the model names in the driver
// folder. 0, -1 bad arguments, -2 no memory, or kClr...ProfileFailed when a profile could not be
// used and the user chose to stop.
int Clr_Open(ColourEngine** engine, void* settings, HMODULE resourceModule, HANDLE printer);
// 0, the reference cleared; -1 without a reference.
int Clr_Close(ColourEngine** engine);

// Solid colours of text and graphics. out has room for 3 bytes a pixel. kConvertedColour (3
// bytes a pixel), kConvertedGrey (1 byte a pixel), or negative.
int Clr_ConvertColours(ColourEngine* engine, PageColourCheck* check, const PageColourState* page,
                       void* settings, const BYTE* triples, BYTE* out, DWORD width, DWORD rows,
                       int unused, int pipeline, BOOL shortcut);

// Chooses the steps of the next image and, with the outside engine, its group; a group that
// ends is flushed first. 0, or -1 when that flush failed.
int Clr_PrepareImage(ColourEngine* engine, ImageQueue* queue, void* settings, const BYTE* bits,
                     DWORD width, DWORD height, int bitsPerPixel, int imageClass, BYTE rop3,
                     int kind);
int Clr_ImageQueueMode(const ColourEngine* engine);
// Kind kImageRgb (24 bits) converts width x rows pixels into out; kImageIndexed (1, 4 or 8
// bits) converts the palette's entries into paletteOut, to grey as well with the grey flag.
int Clr_ConvertImageRows(ColourEngine* engine, const BYTE* pixels, BYTE* out, DWORD width,
                         DWORD rows, const BYTE* palette, BYTE* paletteOut, DWORD entries, int kind,
                         int bitsPerPixel, BOOL grey);
// The two passes over the queued images (first the transforms and the outside engine's
// analysis of the group, then its conversion and the matrix). 0 or kQueue...
int Clr_ConvertQueuedImages(ColourEngine* engine, ImageQueue* queue, BOOL engineAllowed);

// The release entry's answer, or 1 without an object.
int Gfx_FreeModuleObject(ModuleObject* object);
