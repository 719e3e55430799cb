// The colour engine. The file names in the job's settings and the model data are outside input:
// a profile is a bare file name in the machine's colour folder and the outside engine a bare
// file name in the driver folder, loaded by its full path; anything else is not used. A profile
// that cannot be used is put to the user only where a message box can be answered (a window is
// active on the rendering thread); unattended, it is left out and the trace log tells.
#include "render/colour/colour_engine.h"

#include <algorithm>
#include <cstring>

#include "core/services/sys_locale.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "render/colour/colour_port.h"
#include "render/colour/icc_profile.h"
#include "render/colour/image_flush.h"
#include "setting_ids.h"

namespace {

// Colour settings beyond the ones the settings model names.

constexpr LONG kMonochrome = 1;
constexpr LONG kMethodTemperature = 1;
constexpr LONG kMethodProfiles = 2;

// Colour temperatures and gammas by their index. An index past a table means no transform.
constexpr int kKelvin[] = {5000, 6500, 9300, 0};
constexpr int kGammaTenths[] = {10, 14, 18, 22, 26, 0, 0, 0, 0, 0};

// The adjustment classes: text, graphics, images, and the one common adjustment.
enum AdjustClass { kText, kGraphics, kImage, kCommon };
struct ClassSettings {
    LONG bit;  // in the adjustment mask
    WORD matrixFlag;
    WORD toneFlag;  // 0: no tone curve
    WORD toneSetting;
};
constexpr ClassSettings kClasses[3] = {
    {1, kClrTextMatrix, kClrTextTone, setting::kTextToneCurve},
    {2, kClrGraphicsMatrix, kClrGraphicsTone, setting::kGraphicsToneCurve},
    {4, kClrImageMatrix, 0, 0},
};

// Class bits of the filter and grey settings.
constexpr LONG kForText = 1;
constexpr LONG kForGraphics = 2;

constexpr int kProfileNameChars = 129;
constexpr int kAnsiPathBytes = 258;
constexpr UINT kProfileMessageId = 1;
constexpr int kMessageFormatChars = 512;
constexpr WCHAR kProfileMessage[] =
    u"ICC Profile cannot be used. \nDocuments will be printed without color correction.";
constexpr WCHAR kColourFolder[] = u"\\spool\\drivers\\color\\";
constexpr WORD kMaxDimension = 0xFFFF;

// What the settings ask for, between reading them and building the engine.
struct ColourSettings {
    LONG adjust[4][3];  // by AdjustClass: brightness, saturation, contrast
    int kelvin;
    int gammaTenths;
    WCHAR colourProfile[kProfileNameChars + 1];
    WCHAR imageProfile[kProfileNameChars + 1];
    LONG imageProfileSame;
};

bool ReadNumber(void* settings, WORD ddmid, LONG* value) {
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetEffectiveValue(ddmid, settings, nullptr, &type, &length, &slot) != 0) return false;
    *value = Ddm_ValueToInt(type, &slot);
    return true;
}

LONG NumberOr0(void* settings, WORD ddmid) {
    LONG value = 0;
    return ReadNumber(settings, ddmid, &value) ? value : 0;
}

// A text setting, at most kProfileNameChars characters; empty when it cannot be read.
void ReadName(void* settings, WORD ddmid, WCHAR (&name)[kProfileNameChars + 1]) {
    name[0] = 0;
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetEffectiveValue(ddmid, settings, nullptr, &type, &length, &slot) != 0) return;
    const auto* text = static_cast<const WCHAR*>(Ddm_SlotPointer(&slot));
    if (!text) return;
    int i = 0;
    for (; i < kProfileNameChars && text[i]; ++i)
        name[i] = text[i];
    name[i] = 0;
}

bool IsSeparator(WCHAR c) {
    return c == u'\\' || c == u'/' || c == u':' || c == 0x00A5;  // the yen sign of code page 932
}

// A file name that stays in the folder it is put in.
bool IsBareName(const WCHAR* name) {
    if (!name || !name[0]) return false;
    bool dotsOnly = true;
    for (const WCHAR* p = name; *p; ++p) {
        if (IsSeparator(*p)) return false;
        if (*p != u'.') dotsOnly = false;
    }
    return !dotsOnly;
}

bool IsNamed(const WCHAR* name) {
    return name && name[0];
}

// The reasons a profile is not used, and what the user is told of it.
enum class ProfileLoad { kLoaded, kRefused, kFailed };

ProfileLoad LoadNamedProfile(ColourTransform* store, const WCHAR* name) {
    if (!IsBareName(name)) {
        Trc_Printf(u"ICC profile name refused: %s", name);
        return ProfileLoad::kRefused;
    }
    WCHAR path[MAX_PATH + kProfileNameChars + 32] = {};
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    if (folder == 0 || folder >= MAX_PATH) return ProfileLoad::kFailed;
    lstrcatW(path, kColourFolder);
    lstrcatW(path, name);
    char ansi[kAnsiPathBytes] = {};
    if (!WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kAnsiPathBytes, nullptr, nullptr))
        return ProfileLoad::kFailed;
    return Icc_LoadProfile(store, ansi) == kIccLoaded ? ProfileLoad::kLoaded : ProfileLoad::kFailed;
}

// OK (true) prints without the profile; Cancel stops the document.
bool AskProfileUnusable(HMODULE resources, const WCHAR* name) {
    HWND owner = GetActiveWindow();
    if (!owner) {
        Trc_Printf(u"ICC profile %s cannot be used; printing without color correction", name);
        return true;
    }
    WCHAR format[kMessageFormatChars + 1] = {};
    WCHAR text[1024];
    if (IsNamed(name) && LoadStringW(resources, kProfileMessageId, format, kMessageFormatChars) > 0)
        wsprintfW(text, format, name);
    else
        lstrcpyW(text, kProfileMessage);
    return MessageBoxW(owner, text, u"Error", MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

int Clr_ReadColourSettings(ColourEngine* engine, void* settings, ColourSettings* s) {
    LONG mode = 0, perClass = 0, classes = 0, method = 0, textTone = 0, graphicsTone = 0;
    LONG outside = 0;
    if (!ReadNumber(settings, setting::kColorMode, &mode) ||
        !ReadNumber(settings, setting::kAdjustPerGroup, &perClass) ||
        !ReadNumber(settings, setting::kColorAdjustMask, &classes) ||
        !ReadNumber(settings, setting::kMatchingMethod, &method) ||
        !ReadNumber(settings, setting::kTextToneCurve, &textTone) ||
        !ReadNumber(settings, setting::kGraphicsToneCurve, &graphicsTone) ||
        !ReadNumber(settings, setting::kOutsideEngineMode, &outside)) {
        return -1;  // no corrections at all
    }
    const bool colour = mode != kMonochrome;
    const LONG tones[2] = {textTone, graphicsTone};
    auto readAdjust = [&](int adjustClass, WORD offset) {
        const WORD ids[3] = {setting::kBrightness, setting::kSaturation, setting::kContrast};
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            s->adjust[adjustClass][k] = NumberOr0(settings, static_cast<WORD>(ids[k] + offset));
            any = any || s->adjust[adjustClass][k] != 0;
        }
        return any;
    };
    if (perClass == 1) {
        // Each class's own values follow the common one: text, graphics, images.
        for (int c = kText; c <= kImage; ++c) {
            if (!(classes & kClasses[c].bit) || !readAdjust(c, static_cast<WORD>(c + 1))) continue;
            engine->options |= kClasses[c].matrixFlag;
            if (kClasses[c].toneFlag && colour && tones[c] == 1)
                engine->options |= kClasses[c].toneFlag;
        }
    } else if (classes & (kClasses[kText].bit | kClasses[kGraphics].bit | kClasses[kImage].bit)) {
        if (readAdjust(kCommon, 0)) {
            engine->options |= kClrCommonMatrix;
            if (colour && (textTone == 1 || graphicsTone == 1)) engine->options |= kClrCommonTone;
        }
    }
    if (method == kMethodTemperature) {
        const LONG t = NumberOr0(settings, setting::kColorTemperature);
        const LONG g = NumberOr0(settings, setting::kGamma);
        if (t >= 0 && t < static_cast<LONG>(std::size(kKelvin)) && g >= 0 &&
            g < static_cast<LONG>(std::size(kGammaTenths))) {
            s->kelvin = kKelvin[t];
            s->gammaTenths = kGammaTenths[g];
            engine->options |= kClrTemperature;
        }
    } else if (method == kMethodProfiles) {
        ReadName(settings, setting::kColorProfileName, s->colourProfile);
        if (NumberOr0(settings, setting::kColorProfileOn) == 1 && IsNamed(s->colourProfile))
            engine->options |= kClrColourProfile;
        if (NumberOr0(settings, setting::kImageProfileOn) == 1) {
            s->imageProfileSame = NumberOr0(settings, setting::kImageProfileSame);
            ReadName(settings, setting::kImageProfileName, s->imageProfile);
            if ((s->imageProfileSame == 1 && IsNamed(s->colourProfile)) ||
                (s->imageProfileSame == 0 && IsNamed(s->imageProfile))) {
                engine->options |= kClrImageProfile;
            }
        }
    }
    if (outside != 0) engine->options |= kClrOutsideEngine;
    engine->engineMode = static_cast<WORD>(outside);
    return 0;
}

// The seven entries in their order; all or none.
bool BindEngineEntries(ColourEngine* engine) {
    HMODULE l = engine->library;
    engine->load = reinterpret_cast<PFN_QCE_LoadQCE32>(GetProcAddress(l, "QCE_LoadQCE32"));
    engine->free = reinterpret_cast<PFN_QCE_FreeQCE32>(GetProcAddress(l, "QCE_FreeQCE32"));
    engine->begin =
        reinterpret_cast<PFN_QCE_CreateParam_Begin32>(GetProcAddress(l, "QCE_CreateParam_Begin32"));
    engine->createParam =
        reinterpret_cast<PFN_QCE_CreateParam32>(GetProcAddress(l, "QCE_CreateParam32"));
    engine->end =
        reinterpret_cast<PFN_QCE_CreateParam_End32>(GetProcAddress(l, "QCE_CreateParam_End32"));
    engine->deleteParam =
        reinterpret_cast<PFN_QCE_DeleteParam32>(GetProcAddress(l, "QCE_DeleteParam32"));
    engine->convert =
        reinterpret_cast<PFN_QCE_ColorConvert32>(GetProcAddress(l, "QCE_ColorConvert32"));
    return engine->load && engine->free && engine->begin && engine->createParam && engine->end &&
           engine->deleteParam && engine->convert;
}

void UnbindEngine(ColourEngine* engine) {
    if (engine->library) FreeLibrary(engine->library);
    engine->library = nullptr;
    engine->load = nullptr;
    engine->free = nullptr;
    engine->begin = nullptr;
    engine->createParam = nullptr;
    engine->end = nullptr;
    engine->deleteParam = nullptr;
    engine->convert = nullptr;
}

// The library the model names, when it is a bare name in the driver folder. Anything missing
// leaves the engine unused.
void OpenOutsideEngine(ColourEngine* engine, HANDLE printer) {
    WCHAR* folder = clrp::DriverFolder(printer);
    WCHAR* path = clrp::EngineLibraryPath(printer);
    if (folder && path) {
        const int length = lstrlenW(folder);
        if (std::equal(folder, folder + length, path) && IsBareName(path + length))
            engine->library = LoadLibraryW(path);
        else
            Trc_Printf(u"Colour engine library refused: %s", path);
    }
    if (folder) GlobalFree(folder);
    if (path) GlobalFree(path);
    if (!engine->library) return;
    if (!BindEngineEntries(engine)) {
        UnbindEngine(engine);
        return;
    }
    if (WCHAR* data = clrp::EngineDataPath(printer)) {
        engine->engine = engine->load(data);
        GlobalFree(data);
    }
}

int Clr_BuildTransforms(ColourEngine* engine, const ColourSettings& s, HANDLE printer) {
    const WORD options = engine->options;
    ColorMatrix** matrixOf[3] = {&engine->textMatrix, &engine->graphicsMatrix,
                                 &engine->imageMatrix};
    for (int c = kText; c <= kImage; ++c) {
        const LONG* a = s.adjust[c];
        if ((options & kClasses[c].matrixFlag) &&
            Adj_BuildColorMatrix(&engine->matrices[c], a[0], a[1], a[2]) == 0) {
            *matrixOf[c] = &engine->matrices[c];
        }
    }
    if ((options & kClrCommonMatrix) &&
        Adj_BuildColorMatrix(&engine->matrices[0], s.adjust[kCommon][0], s.adjust[kCommon][1],
                             s.adjust[kCommon][2]) == 0) {
        for (ColorMatrix** m : matrixOf)
            *m = &engine->matrices[0];
    }
    // Tone curves take brightness and contrast.
    if ((options & kClrTextTone) &&
        Clr_BuildToneCurve(&engine->tones[0], s.adjust[kText][0], s.adjust[kText][2]) == 0) {
        engine->textTone = &engine->tones[0];
    }
    if ((options & kClrGraphicsTone) &&
        Clr_BuildToneCurve(&engine->tones[1], s.adjust[kGraphics][0], s.adjust[kGraphics][2]) ==
            0) {
        engine->graphicsTone = &engine->tones[1];
    }
    if ((options & kClrCommonTone) &&
        Clr_BuildToneCurve(&engine->tones[0], s.adjust[kCommon][0], s.adjust[kCommon][2]) == 0) {
        engine->textTone = engine->graphicsTone = &engine->tones[0];
    }
    if ((options & kClrTemperature) &&
        Icc_BuildTemperatureTransform(&engine->transforms[0], s.kelvin, s.gammaTenths) == 0) {
        engine->temperature = &engine->transforms[0];
    }

    int result = 0;
    if (options & kClrColourProfile) {
        const ProfileLoad load = LoadNamedProfile(&engine->transforms[0], s.colourProfile);
        if (load == ProfileLoad::kLoaded) engine->colourProfile = &engine->transforms[0];
        if (load == ProfileLoad::kFailed) result = kClrColourProfileFailed;
    }
    if ((options & kClrImageProfile) && result == 0) {
        if (s.imageProfileSame == 1 && engine->colourProfile) {
            engine->imageProfile = engine->colourProfile;
        } else {
            // "The same as the first" names the first profile even when colours do not use it.
            const WCHAR* name = s.imageProfileSame == 1 ? s.colourProfile : s.imageProfile;
            const ProfileLoad load = LoadNamedProfile(&engine->transforms[1], name);
            if (load == ProfileLoad::kLoaded) engine->imageProfile = &engine->transforms[1];
            if (load == ProfileLoad::kFailed) result = kClrImageProfileFailed;
        }
    }
    if ((options & kClrOutsideEngine) && !engine->engine) OpenOutsideEngine(engine, printer);
    return result;
}

// The steps of a conversion go back and forth between the caller's output and a scratch block;
// the last result is moved into the output.
class StepBuffers {
  public:
    StepBuffers(const BYTE* source, BYTE* out, BYTE* scratch)
        : from_(source), out_(out), scratch_(scratch) {}
    // Where the next step reads and writes.
    const BYTE* From() const { return from_; }
    BYTE* To() const { return from_ == out_ ? scratch_ : out_; }
    void Advance() { from_ = To(); }
    void Finish(size_t bytes) {
        if (from_ != out_) std::memmove(out_, from_, bytes);
    }

  private:
    const BYTE* from_;
    BYTE* out_;
    BYTE* scratch_;
};

WORD Clr_SelectSteps(ColourEngine* engine, PageColourCheck* check, const PageColourState* page,
                     void* settings, const BYTE* triples, DWORD width, DWORD rows, int pipeline,
                     BOOL shortcut) {
    if (page && page->decorations) return 0;
    const LONG classBit = pipeline == kPipelineGraphics ? kForGraphics : kForText;
    const bool colour = NumberOr0(settings, setting::kColorMode) != kMonochrome;
    const bool greyAsked = colour && (NumberOr0(settings, setting::kPureGreyAsGrey) & classBit);
    const bool filterAsked = (NumberOr0(settings, setting::kMonochromeFilter) & classBit) != 0;
    const ToneCurve* tone = pipeline == kPipelineGraphics ? engine->graphicsTone : engine->textTone;
    const ColorMatrix* matrix =
        pipeline == kPipelineGraphics ? engine->graphicsMatrix : engine->textMatrix;
    WORD steps = 0;
    if (greyAsked &&
        Clr_QueryGreyData(check, triples, width, rows, kImageRgb, 24, shortcut) == kConvertedGrey) {
        steps |= kStepGrey;
        if (tone) steps |= kStepTone;
    }
    if ((colour && !(steps & kStepGrey)) || (!colour && !filterAsked)) {
        if (matrix) steps |= kStepMatrix;
        if (engine->temperature) steps |= kStepTemperature;
        if (engine->colourProfile) steps |= kStepProfile;
    }
    if (filterAsked) steps |= kStepMonochrome;
    return steps;
}

// Pixels, or grey bytes once the grey step has run: a pure white stays, all else turns black.
void FilterGrey(const BYTE* source, BYTE* target, size_t count) {
    for (size_t i = 0; i < count; ++i)
        target[i] = source[i] == 255 ? 255 : 0;
}

int Clr_ApplySteps(ColourEngine* engine, WORD steps, int pipeline, const BYTE* triples, BYTE* out,
                   DWORD width, DWORD rows) {
    const size_t pixels = size_t{width} * rows;
    if (steps == 0) {
        std::memmove(out, triples, pixels * 3);
        return kConvertedColour;
    }
    auto* scratch = static_cast<BYTE*>(GlobalAlloc(GPTR, std::max<size_t>(pixels * 3, 1)));
    if (!scratch) {
        std::memmove(out, triples, pixels * 3);
        return -2;
    }
    const ToneCurve* tone = pipeline == kPipelineGraphics ? engine->graphicsTone : engine->textTone;
    const ColorMatrix* matrix =
        pipeline == kPipelineGraphics ? engine->graphicsMatrix : engine->textMatrix;
    StepBuffers buffers(triples, out, scratch);
    size_t bytesPerPixel = 3;
    if (steps & kStepGrey) {
        Sys_RgbToGrayRows(buffers.From(), buffers.To(), static_cast<int>(width),
                          static_cast<int>(rows));
        buffers.Advance();
        bytesPerPixel = 1;
    }
    if (steps & kStepTone) {
        Clr_ApplyToneCurve(tone, buffers.From(), buffers.To(), pixels * bytesPerPixel);
        buffers.Advance();
    }
    if (bytesPerPixel == 3) {
        if (steps & kStepTemperature) {
            Icc_ApplyTransform(engine->temperature, buffers.From(), buffers.To(), pixels);
            buffers.Advance();
        }
        if (steps & kStepProfile) {
            Icc_ApplyTransform(engine->colourProfile, buffers.From(), buffers.To(), pixels);
            buffers.Advance();
        }
        if (steps & kStepMatrix) {
            Adj_ApplyColorMatrix(matrix, buffers.From(), buffers.To(), static_cast<int>(pixels));
            buffers.Advance();
        }
    }
    if (steps & kStepMonochrome) {
        if (bytesPerPixel == 3)
            Clr_BlackWhiteFilter(buffers.From(), buffers.To(), static_cast<WORD>(width),
                                 static_cast<WORD>(rows));
        else
            FilterGrey(buffers.From(), buffers.To(), pixels);
        buffers.Advance();
    }
    buffers.Finish(pixels * bytesPerPixel);
    GlobalFree(scratch);
    return bytesPerPixel == 1 ? kConvertedGrey : kConvertedColour;
}

// Clr_GroupImage: an image starts a new group of the outside engine, continues the current
// one, or cannot be analysed.
constexpr int kNewGroup = 6;
constexpr int kSameGroup = 7;
constexpr int kNotEligible = 8;

// -1 when the group cannot be read or kept.
int Clr_GroupImage(ImageQueue* queue, int kind, int bitsPerPixel, DWORD width, DWORD height,
                   int imageClass, BYTE rop3) {
    ImageGroup group;
    if (Gfx_ImageQueueGetGroup(queue, &group) != 0) return -1;
    const bool eligible = (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) &&
                          imageClass == kImageClassBlt && rop3 == kRopSourceCopy;
    if (!eligible) {
        const ImageGroup none{};
        return Gfx_ImageQueueSetGroup(queue, &none) == 0 ? kNotEligible : -1;
    }
    const LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
    bool same = group.kind == kind && group.bitsPerPixel == bitsPerPixel;
    if (same) {
        if (group.width)
            same = w == group.width || (group.height && h == group.height);
        else
            same = h == group.height;
    }
    if (same) {
        // Matching along one side only: the group goes on along that side.
        if (group.width && group.height && (w == group.width) != (h == group.height)) {
            if (w != group.width) group.width = 0;
            if (h != group.height) group.height = 0;
        }
        return Gfx_ImageQueueSetGroup(queue, &group) == 0 ? kSameGroup : -1;
    }
    const ImageGroup fresh = {kind, bitsPerPixel, w, h};
    return Gfx_ImageQueueSetGroup(queue, &fresh) == 0 ? kNewGroup : -1;
}

// The pixels of a queued entry, converted in place and with their block kept.
struct LockedEntry {
    ImageQueueEntry* entry;
    BYTE* pixels = nullptr;
    HGLOBAL handle = nullptr;
    ImageDescriptor descriptor{};
    bool Lock() {
        return Gfx_ImageQueueGetDescriptor(entry, &descriptor) == 0 &&
               Gfx_ImageQueueLockPixels(entry, &pixels, &handle) == 0 &&
               descriptor.width <= kMaxDimension && descriptor.height <= kMaxDimension;
    }
    size_t Pixels() const { return size_t{descriptor.width} * descriptor.height; }
    int Width() const { return static_cast<int>(descriptor.width); }
    int Height() const { return static_cast<int>(descriptor.height); }
};

int ConvertQueued(ColourEngine* engine, ImageQueue* queue) {
    const WORD steps = engine->imageSteps;
    const bool analyse = steps & kStepOutsideEngine;
    // First pass: the transforms, then the outside engine's analysis of the group.
    ImageQueueEntry* entry = nullptr;
    for (int at = Gfx_ImageQueueFirst(queue, TRUE, &entry); at == 0;
         at = Gfx_ImageQueueNext(queue, entry, &entry)) {
        LockedEntry e{entry};
        if (!e.Lock()) return kQueueFailed;
        if (steps & kStepTemperature)
            Icc_ApplyTransform(engine->temperature, e.pixels, e.pixels, e.Pixels());
        if (steps & kStepProfile)
            Icc_ApplyTransform(engine->imageProfile, e.pixels, e.pixels, e.Pixels());
        const int analysed =
            analyse ? engine->createParam(engine->engine, e.pixels, e.Width(), e.Height()) : 0;
        if (Gfx_ImageQueueSetPixels(entry, e.pixels, e.handle) != 0) return kQueueFailed;
        if (analysed != 0) return kQueueEngineFailed;
    }
    if (analyse) {
        const int end = engine->end(engine->engine);
        if (end == kQceDeclines)
            engine->imageSteps &= static_cast<WORD>(~kStepOutsideEngine);
        else if (end != 0)
            return kQueueEngineFailed;
    }
    // Second pass: the outside engine's conversion, then the matrix.
    const bool convert = engine->imageSteps & kStepOutsideEngine;
    for (int at = Gfx_ImageQueueFirst(queue, TRUE, &entry); at == 0;
         at = Gfx_ImageQueueNext(queue, entry, &entry)) {
        LockedEntry e{entry};
        if (!e.Lock()) return kQueueFailed;
        BYTE* pixels = e.pixels;
        HGLOBAL handle = e.handle;
        if (convert) {
            auto* target =
                static_cast<BYTE*>(GlobalAlloc(GPTR, std::max<size_t>(e.Pixels() * 3, 1)));
            if (!target) {
                Gfx_ImageQueueSetPixels(entry, e.pixels, e.handle);
                return kQueueNoMemory;
            }
            if (engine->convert(engine->engine, e.pixels, target, e.Width(), e.Height()) != 0) {
                GlobalFree(target);
                Gfx_ImageQueueSetPixels(entry, e.pixels, e.handle);
                return kQueueEngineFailed;
            }
            // The converted block replaces the queued one.
            GlobalFree(e.handle);
            entry->pixels = nullptr;
            pixels = target;
            handle = target;
        }
        if (steps & kStepMatrix)
            Adj_ApplyColorMatrix(engine->imageMatrix, pixels, pixels, static_cast<int>(e.Pixels()));
        if (Gfx_ImageQueueSetPixels(entry, pixels, handle) != 0) return kQueueFailed;
    }
    return 0;
}

}  // namespace

int Clr_Open(ColourEngine** out, void* settings, HMODULE resourceModule, HANDLE printer) {
    if (!out || !settings) return -1;
    *out = nullptr;
    auto* engine = static_cast<ColourEngine*>(GlobalAlloc(GPTR, sizeof(ColourEngine)));
    if (!engine) return -2;
    engine->transforms[0].kind = engine->transforms[1].kind = kTransformNone;
    ColourSettings s{};
    int result = 0;
    if (Clr_ReadColourSettings(engine, settings, &s) == 0)
        result = Clr_BuildTransforms(engine, s, printer);
    if (result == kClrColourProfileFailed || result == kClrImageProfileFailed) {
        const WCHAR* name = result == kClrColourProfileFailed ? s.colourProfile : s.imageProfile;
        if (result == kClrImageProfileFailed && s.imageProfileSame == 1) name = s.colourProfile;
        if (AskProfileUnusable(resourceModule, name)) result = 0;
    }
    if (result != 0) {
        Clr_Close(&engine);
        return result;
    }
    *out = engine;
    return 0;
}

int Clr_Close(ColourEngine** reference) {
    if (!reference) return -1;
    ColourEngine* engine = *reference;
    if (!engine) return 0;
    // The stores hold every transform; shared pointers are released through their store once.
    for (ColourTransform& t : engine->transforms)
        Icc_ReleaseTransform(&t);
    if (engine->engine && engine->deleteParam && engine->free) {
        engine->deleteParam(engine->engine);
        engine->free(engine->engine);
    }
    engine->engine = 0;
    UnbindEngine(engine);
    GlobalFree(engine);
    *reference = nullptr;
    return 0;
}

int Clr_ConvertColours(ColourEngine* engine, PageColourCheck* check, const PageColourState* page,
                       void* settings, const BYTE* triples, BYTE* out, DWORD width, DWORD rows,
                       int unused, int pipeline, BOOL shortcut) {
    (void)unused;
    if (!engine || !triples || !out) return -1;
    if (pipeline != kPipelineText && pipeline != kPipelineGraphics) return -1;
    if (width > kMaxDimension || rows > kMaxDimension) return kConvertTooLarge;
    WORD& steps = pipeline == kPipelineGraphics ? engine->graphicsSteps : engine->textSteps;
    steps =
        Clr_SelectSteps(engine, check, page, settings, triples, width, rows, pipeline, shortcut);
    return Clr_ApplySteps(engine, steps, pipeline, triples, out, width, rows);
}

int Clr_PrepareImage(ColourEngine* engine, ImageQueue* queue, void* settings, const BYTE* bits,
                     DWORD width, DWORD height, int bitsPerPixel, int imageClass, BYTE rop3,
                     int kind) {
    (void)bits;
    if (!engine) return -1;
    const LONG mode = NumberOr0(settings, setting::kColorMode);
    engine->engineMode = static_cast<WORD>(NumberOr0(settings, setting::kOutsideEngineMode));
    WORD steps = engine->imageSteps & kStepOutsideEngine;
    if (engine->imageMatrix) steps |= kStepMatrix;
    if (engine->temperature) steps |= kStepTemperature;
    if (engine->imageProfile) steps |= kStepProfile;
    if (engine->engineMode != 0 && engine->engine) {
        switch (Clr_GroupImage(queue, kind, bitsPerPixel, width, height, imageClass, rop3)) {
            case kNotEligible:
                if (Clr_FlushImages(engine, queue, TRUE) != 0) return -1;
                steps &= static_cast<WORD>(~kStepOutsideEngine);
                break;
            case kNewGroup:
                if (Clr_FlushImages(engine, queue, TRUE) != 0) return -1;
                steps |= kStepOutsideEngine;
                break;
            case kSameGroup:
                steps |= kStepOutsideEngine;
                break;
            default:  // the group cannot be kept: the engine sits this image out
                steps &= static_cast<WORD>(~kStepOutsideEngine);
                break;
        }
    }
    if (mode == kMonochrome) steps |= kStepMonochrome;
    engine->imageSteps = steps;
    return 0;
}

int Clr_ImageQueueMode(const ColourEngine* engine) {
    if (!engine) return -1;
    return engine->imageSteps & kStepOutsideEngine ? kImagesQueued : kImagesDirect;
}

int Clr_ConvertImageRows(ColourEngine* engine, const BYTE* pixels, BYTE* out, DWORD width,
                         DWORD rows, const BYTE* palette, BYTE* paletteOut, DWORD entries, int kind,
                         int bitsPerPixel, BOOL grey) {
    if (!engine) return -1;
    if (width > kMaxDimension || rows > kMaxDimension) return kConvertTooLarge;
    WORD steps = engine->imageSteps;
    const BYTE* from = nullptr;
    BYTE* to = nullptr;
    size_t count = 0;
    if (kind == kImageRgb && bitsPerPixel == 24 && pixels && out) {
        from = pixels;
        to = out;
        count = size_t{width} * rows;
    } else if (kind == kImageIndexed &&
               (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8) && palette &&
               paletteOut && entries <= 256) {
        from = palette;
        to = paletteOut;
        count = entries;
        if (grey) steps |= kStepMonochrome;
    } else {
        return -1;
    }
    if (from != to) std::memmove(to, from, count * 3);
    if (steps & kStepTemperature) Icc_ApplyTransform(engine->temperature, to, to, count);
    if (steps & kStepProfile) Icc_ApplyTransform(engine->imageProfile, to, to, count);
    if (steps & kStepMatrix)
        Adj_ApplyColorMatrix(engine->imageMatrix, to, to, static_cast<int>(count));
    if (steps & kStepMonochrome) {
        if (kind == kImageRgb)
            Clr_BgrToGrey(to, to, static_cast<WORD>(width), static_cast<WORD>(rows));
        else
            Clr_BgrToGrey(to, to, static_cast<WORD>(entries), 1);
        return kConvertedGrey;
    }
    return kConvertedColour;
}

int Clr_ConvertQueuedImages(ColourEngine* engine, ImageQueue* queue, BOOL engineAllowed) {
    if (!engine || !queue) return kQueueFailed;
    if (queue->count == 0) return 0;
    if (!engineAllowed || !engine->engine)
        engine->imageSteps &= static_cast<WORD>(~kStepOutsideEngine);
    const bool began = engine->imageSteps & kStepOutsideEngine;
    if (began && engine->begin(engine->engine, engine->engineMode) != 0) return kQueueEngineFailed;
    int result = 0;
    if (engine->imageSteps & (kStepOutsideEngine | kStepTemperature | kStepProfile | kStepMatrix))
        result = ConvertQueued(engine, queue);
    // Parameters made for the group are dropped, also after a failure.
    if (began) engine->deleteParam(engine->engine);
    return result;
}

int Gfx_FreeModuleObject(ModuleObject* object) {
    if (!object) return 1;
    const int result = object->release ? object->release(object->data) : 1;
    if (object->library) FreeLibrary(object->library);
    GlobalFree(object);
    return result;
}
