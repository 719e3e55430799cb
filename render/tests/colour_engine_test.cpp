// The colour engine of a document as a job's settings build it: corrections per object class,
// colour temperatures and ICC profiles found by bare name in the machine's colour folder, the
// prompt for a profile that cannot be used, the outside engine loaded from the driver folder (a
// stand-in library), the conversions of colours and images and the two passes over a group of
// queued images.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "icc_builder.h"
#include "machine_test.h"
#include "modelgen/model_writer.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "render/colour/colour_engine.h"
#include "render/colour/image_flush.h"
#include "render/device/dma_binding.h"

namespace {

// Settings the tests set by number.

constexpr const char* kColourFolder = "Windows/System32/spool/drivers/color/";
// Relative to the test's C: drive and written with forward slashes, so it can follow Root() +
// "/c/" or go to WriteDriveFile. plat::kDriverFolder is the form that module installing and
// LoadLibraryW take.
constexpr const char* kDriverFolder = "Windows/System32/spool/drivers/x64/3/";

// A well-formed profile that loads as a matrix transform. Tests that need a failure use a broken
// or missing file, a link or a refused name instead.
icc::Bytes MonitorProfile() {
    return icc::MatrixProfile(icc::SrgbColorants(), icc::CurveGamma(0x0233),
                              icc::Xyz(0.9642, 1.0, 0.8249));
}

// Gives each test a machine with a colour folder, a driver folder, a model and a printer, and an
// all-zero settings container. A test changes settings first and then calls Open(), because the
// corrections, profiles and outside library are chosen while the engine opens.
class ColourEngineTest : public MachineTest {
  protected:
    // The base class comes first because Root() is used right after it. The folders must exist
    // before modules and the model are put into them, and WriteModel comes last because it also
    // registers and opens the printer that Open() passes on.
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c/" + kColourFolder);
        std::filesystem::create_directories(Root() + "/c/" + kDriverFolder);
        Sys_InitAllLocks();
        DWORD error = 0;
        const std::u16string folder(plat::kDriverFolder);
        ASSERT_TRUE(plat::InstallModule(VQ_DDM_FILE, folder + u"vqddm.dll", &error)) << error;
        dictionary_ = LoadLibraryW((folder + u"vqddm.dll").c_str());
        ASSERT_NE(dictionary_, nullptr);
        // The entries point into the loaded dictionary library, so they stay valid only while
        // dictionary_ is loaded. TearDown unbinds them before it frees the library.
        Rdr_BindDictionaryEntries(
            reinterpret_cast<PFN_dma_GetValue>(GetProcAddress(dictionary_, "dma_GetValue")),
            reinterpret_cast<PFN_dma_SetValue>(GetProcAddress(dictionary_, "dma_SetValue")));
        ASSERT_TRUE(plat::InstallModule(VQ_PRNRES_FILE, folder + u"vqprnres.xrs", &error));
        resources_ =
            LoadLibraryExW((folder + u"vqprnres.xrs").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
        Sys_SetModuleHandle(resources_);  // the driver folder, for the trace log's settings
        Set(setting::kColorMatching, 2);
        WriteModel("QCEDATA.DAT", "qce32.dll");
    }
    void TearDown() override {
        // A hook set by a test may point to locals of the test body, which are gone by now, so it
        // is removed before anything else is torn down.
        Clr_SetImageFlushHook(nullptr);
        Clr_Close(&engine_);
        if (standIn_) FreeLibrary(standIn_);
        if (window_) plat::DestroyTestWindow(window_);
        Sys_SetModuleHandle(nullptr);
        FreeLibrary(resources_);
        Rdr_BindDictionaryEntries(nullptr, nullptr);
        FreeLibrary(dictionary_);
        MachineTest::TearDown();
    }

    // Reads the setting once only to learn its stored type, then writes the value with that type
    // and the size belonging to it. A failed ASSERT here leaves this helper but not the calling
    // test, which goes on with the setting unchanged.
    void Set(WORD ddmid, LONG value) {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG slot = 0;
        ASSERT_EQ(Ddm_GetValue(ddmid, settings_.data(), nullptr, &type, &length, &slot), kDdmOk)
            << std::hex << ddmid;
        // The slot is eight bytes and the value four, so it is cleared first to keep the old upper
        // bytes out. The sign is not extended: -5 is stored as FB FF FF FF followed by four zero
        // bytes.
        slot = 0;
        std::memcpy(&slot, &value, sizeof value);
        ASSERT_EQ(Ddm_SetValue(ddmid, settings_.data(), nullptr, type,
                               Ddm_ValueSize(&slot, type, -1), &slot),
                  kDdmOk)
            << std::hex << ddmid;
    }
    // The value argument is the address of the pointer to the text, not the text itself. The
    // length is in bytes and includes the terminator: "first.icm" has 9 characters, so (9 + 1) * 2
    // = 20.
    void SetText(WORD ddmid, const WCHAR* text) {
        ASSERT_EQ(
            Ddm_SetValue(ddmid, settings_.data(), nullptr, 6, (lstrlenW(text) + 1) * 2, &text),
            kDdmOk);
    }
    // Building the string from an iterator range keeps zero bytes inside the profile, which a
    // conversion from a C string would cut at.
    void WriteProfile(const std::string& name, const icc::Bytes& bytes) {
        WriteDriveFile(kColourFolder + name, std::string(bytes.begin(), bytes.end()));
    }
    // The model names the engine's data file (its string 1) and library (string 4).
    void WriteModel(const char* dataFile, const char* library) {
        modelgen::ModelWriter model;
        model.modelName = "Colour";
        model.SetStrings(18, {modelgen::Str::Inline(dataFile)});
        model.SetStrings(21, {modelgen::Str::Inline(library)});
        ASSERT_TRUE(
            modelgen::WriteFile(Root() + "/c/" + kDriverFolder + "MODEL.DDD", model.Build()));
        plat::PrinterSetup setup;
        // Each call registers a printer under a new name, "Colour 1", "Colour 2" and so on, while
        // MODEL.DDD is overwritten. printer_ then refers to the newest printer, so the next Open()
        // works with the model just written.
        setup.name = u"Colour " + plat::FromUtf8(std::to_string(++printers_));
        setup.driverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
        setup.driverPath = u"vqrender.dll";
        setup.dataFile = u"MODEL.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        if (printer_) ClosePrinter(printer_);
        ASSERT_TRUE(OpenPrinterW(setup.name.data(), &printer_, nullptr));
    }
    // The stand-in engine as the library the model names, with its data file.
    void InstallEngine(const char* hostFile, const std::u16string& name, const std::string& data) {
        DWORD error = 0;
        const std::u16string path = std::u16string(plat::kDriverFolder) + name;
        ASSERT_TRUE(plat::InstallModule(hostFile, path, &error)) << error;
        if (!data.empty()) WriteDriveFile(std::string(kDriverFolder) + "QCEDATA.DAT", data);
        standIn_ = LoadLibraryW(path.c_str());  // keeps the log readable after Clr_Close
        ASSERT_NE(standIn_, nullptr);
    }
    // The log function is looked up in the test's own handle to the library, so the log can be
    // read whether or not the engine still holds the library.
    std::string EngineLog() {
        auto log = reinterpret_cast<const char* (*)()>(GetProcAddress(standIn_, "QceStandIn_Log"));
        return log ? log() : "<no stand-in>";
    }
    // An active window is what makes the run attended: with one, an unusable profile brings up a
    // message box owned by it; without one, the event goes to the trace log.
    void OpenWindow() {
        window_ = plat::CreateTestWindow({});
        SetActiveWindow(window_);
    }
    // Closes the previous engine first, so a test can change settings and call this again to have
    // them read afresh. The result is that of Clr_Open, and engine_ is null when the user cancels.
    int Open() {
        Clr_Close(&engine_);
        return Clr_Open(&engine_, settings_.data(), resources_, printer_);
    }
    // Takes three bytes per colour and writes the conversion's return value to result. Callers
    // check result in a later statement, after the call has filled it.
    std::vector<BYTE> Colours(const std::vector<BYTE>& triples, int pipeline, int* result) {
        std::vector<BYTE> out(triples.size());
        PageColourCheck check{};
        *result = Clr_ConvertColours(engine_, &check, &page_, settings_.data(), triples.data(),
                                     out.data(), static_cast<DWORD>(triples.size() / 3), 1, 0,
                                     pipeline, FALSE);
        // A grey conversion writes one byte per colour, so the rest of the buffer is cut off:
        // {128, 128, 128} comes back as {128}. A refused conversion keeps the full size.
        if (*result == kConvertedGrey) out.resize(triples.size() / 3);
        return out;
    }

    std::vector<BYTE> settings_ = std::vector<BYTE>(kSettingsContainerSize);
    HMODULE dictionary_ = nullptr;
    HMODULE resources_ = nullptr;
    HMODULE standIn_ = nullptr;
    HANDLE printer_ = nullptr;
    HWND window_ = nullptr;
    int printers_ = 0;
    ColourEngine* engine_ = nullptr;
    // A sheet of the job is open and its colour undecided.
    LONG decision_ = kPageColourUndecided;
    PageColourState page_{&decision_, 0, 0};
};

// The whole option word is compared, so a correction switched on without being asked for fails a
// case just as a missing one does.
TEST_F(ColourEngineTest, SettingsChooseTheCorrections) {
    struct Setting {
        WORD ddmid;
        LONG value;
    };
    // In the per-class case the mask 5 is 1 + 4, text and images. The offsets +1, +2 and +3 select
    // the text, graphics and image values, so the graphics brightness of 9 has no effect because
    // bit 2 is not in the mask.
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        WORD options;
    } cases[] = {
        {"nothing asked", {}, 0},
        {"common brightness",
         {{setting::kColorAdjustMask, 7}, {setting::kBrightness, 10}},
         kClrCommonMatrix},
        {"common, tone curves in colour mode",
         {{setting::kColorAdjustMask, 1}, {setting::kContrast, -5}, {setting::kTextToneCurve, 1}},
         kClrCommonMatrix | kClrCommonTone},
        {"common, no tone curves in monochrome",
         {{setting::kColorAdjustMask, 1},
          {setting::kContrast, -5},
          {setting::kTextToneCurve, 1},
          {setting::kColorMode, 1}},
         kClrCommonMatrix},
        {"common values all zero", {{setting::kColorAdjustMask, 7}}, 0},
        {"per class: text and images",
         {{setting::kAdjustPerGroup, 1},
          {setting::kColorAdjustMask, 5},
          {setting::kSaturation + 1, 20},
          {setting::kContrast + 3, 5},
          {setting::kBrightness + 2, 9},
          {setting::kTextToneCurve, 1}},
         kClrTextMatrix | kClrTextTone | kClrImageMatrix},
        {"temperature 5000 K, gamma 2.2",
         {{setting::kMatchingMethod, 1}, {setting::kColorTemperature, 0}, {setting::kGamma, 3}},
         kClrTemperature},
        {"temperature index past the table",
         {{setting::kMatchingMethod, 1}, {setting::kColorTemperature, 4}, {setting::kGamma, 3}},
         0},
        {"outside engine", {{setting::kOutsideEngineMode, 3}}, kClrOutsideEngine},
    };
    for (const Case& c : cases) {
        // Clearing the container keeps one case's settings out of the next. It also wipes the
        // colour matching value from SetUp, which is why that is set again.
        settings_.assign(kSettingsContainerSize, 0);
        Set(setting::kColorMatching, 2);
        for (const Setting& s : c.settings)
            Set(s.ddmid, s.value);
        ASSERT_EQ(Open(), 0) << c.name;
        EXPECT_EQ(engine_->options, c.options) << c.name;
    }
}

TEST_F(ColourEngineTest, TemperatureTransformsOnlyForKnownValues) {
    Set(setting::kMatchingMethod, 1);
    Set(setting::kColorTemperature, 2);  // 9300 K
    Set(setting::kGamma, 4);             // 2.6
    ASSERT_EQ(Open(), 0);
    ASSERT_NE(engine_->temperature, nullptr);
    EXPECT_EQ(engine_->temperature->nearWhite, 1);
    // The option bit only says that a temperature was asked for; the transform pointer says
    // whether one exists. Gamma index 7 keeps the bit but yields no transform, whereas a
    // temperature index past the table drops the bit itself.
    Set(setting::kGamma, 7);  // an index whose gamma no transform takes
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(engine_->options, kClrTemperature);
    EXPECT_EQ(engine_->temperature, nullptr);
}

TEST_F(ColourEngineTest, ImagesShareTheColourProfileOrLoadTheirOwn) {
    WriteProfile("first.icm", MonitorProfile());
    WriteProfile("second.icm", MonitorProfile());
    Set(setting::kMatchingMethod, 2);
    Set(setting::kColorProfileOn, 1);
    SetText(setting::kColorProfileName, u"first.icm");
    Set(setting::kImageProfileOn, 1);
    Set(setting::kImageProfileSame, 1);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(engine_->options, kClrColourProfile | kClrImageProfile);
    ASSERT_NE(engine_->colourProfile, nullptr);
    // Equal pointers show that images use the very transform of the colour profile and not a
    // second copy loaded from the same file.
    EXPECT_EQ(engine_->imageProfile, engine_->colourProfile);
    EXPECT_EQ(engine_->transforms[1].kind, kTransformNone);  // the second store stays empty

    Set(setting::kImageProfileSame, 0);
    SetText(setting::kImageProfileName, u"SECOND.ICM");  // names compare without case
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(engine_->imageProfile, &engine_->transforms[1]);
    EXPECT_EQ(engine_->transforms[1].kind, kTransformMatrix);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// A profile that cannot be read is put to the user: OK prints without it, Cancel stops.
TEST_F(ColourEngineTest, AnUnreadableProfileAsksTheUser) {
    OpenWindow();
    // The file exists and can be opened, but 40 zero bytes are no profile. This is a failure of
    // content, unlike missing.icm further down.
    WriteProfile("broken.icm", icc::Bytes(40, 0));
    Set(setting::kMatchingMethod, 2);
    Set(setting::kColorProfileOn, 1);
    SetText(setting::kColorProfileName, u"broken.icm");

    plat::SetMessageBoxAnswers({IDOK});
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(engine_->colourProfile, nullptr);
    plat::SetMessageBoxAnswers({IDCANCEL});
    EXPECT_EQ(Open(), kClrColourProfileFailed);
    // Cancelling leaves no half-built engine behind: the caller gets the error code and a null
    // pointer.
    EXPECT_EQ(engine_, nullptr);

    const std::vector<plat::MessageBoxCall> calls = plat::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].owner, window_);
    EXPECT_EQ(calls[0].caption, u"Error");
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    EXPECT_EQ(calls[0].text,
              u"ICC Profile broken.icm cannot be used. \nDocuments will be printed without "
              u"color correction.");

    // The image profile's failure, and the built-in text without the resource module.
    plat::ClearMessageBoxCalls();
    // With the colour profile off, the single box expected below can only come from the image
    // profile, which uses its own name because sharing is off as well.
    Set(setting::kColorProfileOn, 0);
    Set(setting::kImageProfileOn, 1);
    Set(setting::kImageProfileSame, 0);
    SetText(setting::kImageProfileName, u"missing.icm");
    // Clearing the handle after freeing it makes Open() pass a null module, so the message cannot
    // come from the resources. The built-in text does not name the profile, as the resource text
    // above does.
    FreeLibrary(resources_);
    resources_ = nullptr;
    plat::SetMessageBoxAnswers({IDCANCEL});
    EXPECT_EQ(Open(), kClrImageProfileFailed);
    ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(plat::MessageBoxCalls()[0].text,
              u"ICC Profile cannot be used. \nDocuments will be printed without color "
              u"correction.");
    // TearDown frees resources_, so the module is loaded again to give it a valid handle.
    resources_ = LoadLibraryExW((std::u16string(plat::kDriverFolder) + u"vqprnres.xrs").c_str(),
                                nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// Unattended, nobody can answer: printing goes on without the profile, and the trace log has
// the event.
TEST_F(ColourEngineTest, UnattendedTheProfileIsLeftOutAndTraced) {
    WriteDriveFile(std::string(kDriverFolder) + "vqdrv.cfg", "[LOG]\nLog=1\n");
    Trc_ReloadConfig();
    Set(setting::kMatchingMethod, 2);
    Set(setting::kColorProfileOn, 1);
    SetText(setting::kColorProfileName, u"missing.icm");
    // No window is open, so this answer should never be used. If a box did appear, Cancel would
    // make Open() fail and the next line would catch it.
    plat::SetMessageBoxAnswers({IDCANCEL});
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(engine_->colourProfile, nullptr);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    const std::string log = ReadDriveFile("DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt");
    EXPECT_NE(log.find("ICC profile missing.icm cannot be used"), std::string::npos) << log;
    // The tracing configuration is not part of the fixture, so it is rewritten and reloaded here
    // to keep this test's logging from carrying over.
    WriteDriveFile(std::string(kDriverFolder) + "vqdrv.cfg", "");
    Trc_ReloadConfig();
}

// Only a bare file name in the colour folder is a profile. Others are not used, without a
// question; a link there cannot be opened, which is a profile that cannot be used.
TEST_F(ColourEngineTest, ProfileNamesAreBareNamesInTheColourFolder) {
    // The window makes the run attended, so the absence of message boxes below shows that the
    // names are refused silently and not merely that nobody could be asked.
    OpenWindow();
    WriteProfile("good.icm", MonitorProfile());
    const icc::Bytes profile = MonitorProfile();
    // Valid profiles are placed where the refused names lead, here and in the sub folder. A null
    // profile therefore comes from the form of the name and not from a missing file.
    WriteDriveFile("outside.icm", std::string(profile.begin(), profile.end()));
    std::filesystem::create_directories(Root() + "/c/" + kColourFolder + "sub");
    WriteProfile("sub/good.icm", MonitorProfile());
    Set(setting::kMatchingMethod, 2);
    Set(setting::kColorProfileOn, 1);
    // The first name climbs five levels, from color through drivers, spool, System32 and Windows,
    // to the drive's root. "C:outside.icm" has a drive but no backslash, and the last name starts
    // with the yen sign, which takes the backslash's place in Japanese encodings.
    for (const WCHAR* name :
         {u"..\\..\\..\\..\\..\\outside.icm", u"C:\\outside.icm", u"C:outside.icm",
          u"sub\\good.icm", u"sub/good.icm", u"..", u"\x00A5outside.icm"}) {
        SetText(setting::kColorProfileName, name);
        ASSERT_EQ(Open(), 0) << plat::ToUtf8(name);
        EXPECT_EQ(engine_->colourProfile, nullptr) << plat::ToUtf8(name);
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());

    SetText(setting::kColorProfileName, u"good.icm");
    ASSERT_EQ(Open(), 0);
    // The counter-check: with the same settings a bare name loads, so the refusals above were not
    // caused by some other setting.
    EXPECT_NE(engine_->colourProfile, nullptr);

    // The link leads to a profile that has just loaded, so its content cannot be the reason for
    // the failure.
    std::filesystem::create_symlink(Root() + "/c/" + kColourFolder + "good.icm",
                                    Root() + "/c/" + kColourFolder + "link.icm");
    SetText(setting::kColorProfileName, u"link.icm");
    plat::SetMessageBoxAnswers({IDOK});
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(engine_->colourProfile, nullptr);
    EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
}

TEST_F(ColourEngineTest, TheOutsideEngineIsTheModelsLibraryInTheDriverFolder) {
    // The library and its data file must be in place before Open(), since both are loaded there.
    InstallEngine(VQ_QCE_STAND_IN, u"qce32.dll", "ok");
    Set(setting::kOutsideEngineMode, 2);
    ASSERT_EQ(Open(), 0);
    EXPECT_NE(engine_->engine, 0u);
    EXPECT_EQ(EngineLog(), "load ok;");
    Clr_Close(&engine_);
    EXPECT_EQ(EngineLog(), "load ok;delete;free;");
}

TEST_F(ColourEngineTest, AMissingLibraryEntryOrDataFileLeavesTheEngineUnused) {
    Set(setting::kOutsideEngineMode, 2);
    ASSERT_EQ(Open(), 0);  // no library at all
    EXPECT_EQ(engine_->engine, 0u);
    EXPECT_EQ(engine_->library, nullptr);
    // Without an engine no group has to be collected, so images are converted directly and not
    // queued.
    EXPECT_EQ(Clr_ImageQueueMode(engine_), kImagesDirect);

    InstallEngine(VQ_QCE_STAND_IN_PARTIAL, u"qce32.dll", "ok");
    ASSERT_EQ(Open(), 0);  // no conversion entry
    EXPECT_EQ(engine_->library, nullptr);
    EXPECT_EQ(EngineLog(), "");
    // Windows returns the module already loaded when the same path is loaded again. The partial
    // library has to be released before the full one takes its name, or its entries would be found
    // once more.
    FreeLibrary(standIn_);

    InstallEngine(VQ_QCE_STAND_IN, u"qce32.dll", "");
    // The previous install in this test wrote this file, and the second one does not replace it,
    // so it has to be deleted. The library then loads, but its engine handle stays zero.
    std::filesystem::remove(Root() + "/c/" + kDriverFolder + "QCEDATA.DAT");
    ASSERT_EQ(Open(), 0);  // no data file: no handle
    EXPECT_EQ(engine_->engine, 0u);
    EXPECT_EQ(EngineLog(), "load failed;");
}

TEST_F(ColourEngineTest, TheEngineLibraryIsABareNameInTheDriverFolder) {
    std::filesystem::create_directories(Root() + "/c/" + kDriverFolder + "sub");
    // Real libraries are put at the places the relative names lead to, so a null library below
    // means that the name was refused and not that the file was absent.
    InstallEngine(VQ_QCE_STAND_IN, u"sub\\qce32.dll", "ok");
    InstallEngine(VQ_QCE_STAND_IN, u"..\\qce32.dll", "ok");
    Set(setting::kOutsideEngineMode, 2);
    for (const char* name : {"sub\\qce32.dll", "..\\qce32.dll", "C:\\qce32.dll", "sub/qce32.dll"}) {
        // The library name is read from the model of the open printer, so each name needs its own
        // model and printer before Open().
        WriteModel("QCEDATA.DAT", name);
        ASSERT_EQ(Open(), 0) << name;
        EXPECT_EQ(engine_->library, nullptr) << name;
    }
    EXPECT_EQ(EngineLog(), "");
}

TEST_F(ColourEngineTest, MonochromeFilterTurnsAllButWhiteBlack) {
    Set(setting::kColorMode, 1);
    Set(setting::kMonochromeFilter, 3);
    ASSERT_EQ(Open(), 0);
    int result = 0;
    // The second colour is one step off white in a single channel and still turns black, so only
    // exact white is kept. The output remains three bytes per colour even though it holds nothing
    // but black and white.
    const std::vector<BYTE> out =
        Colours({255, 255, 255, 254, 255, 255, 10, 200, 30}, kPipelineText, &result);
    EXPECT_EQ(result, kConvertedColour);
    EXPECT_EQ(out, (std::vector<BYTE>{255, 255, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(engine_->textSteps, kStepMonochrome);
}

TEST_F(ColourEngineTest, PureGreysGoOutAsGreyForTheirClass) {
    Set(setting::kPureGreyAsGrey, 2);  // graphics
    ASSERT_EQ(Open(), 0);
    int result = 0;
    EXPECT_EQ(Colours({128, 128, 128}, kPipelineGraphics, &result), (std::vector<BYTE>{128}));
    EXPECT_EQ(result, kConvertedGrey);
    EXPECT_EQ(Colours({128, 129, 128}, kPipelineGraphics, &result),
              (std::vector<BYTE>{128, 129, 128}));
    EXPECT_EQ(result, kConvertedColour);
    // The same grey that left as one byte for graphics keeps its three bytes for text, because
    // value 2 covers only the graphics class.
    EXPECT_EQ(Colours({128, 128, 128}, kPipelineText, &result), (std::vector<BYTE>{128, 128, 128}));
    EXPECT_EQ(result, kConvertedColour);
    // Pipeline 2 is refused with a negative result, and the output keeps its three bytes because
    // only a grey result shortens it.
    EXPECT_LT(Colours({1, 2, 3}, 2, &result).size(), 4u);
    EXPECT_LT(result, 0);
}

TEST_F(ColourEngineTest, CorrectionsApplyExceptToDecorations) {
    Set(setting::kColorAdjustMask, 7);
    Set(setting::kBrightness, 100);
    Set(setting::kPureGreyAsGrey, 3);
    Set(setting::kTextToneCurve, 1);
    ASSERT_EQ(Open(), 0);
    int result = 0;
    const std::vector<BYTE> colour = {100, 50, 0};
    EXPECT_NE(Colours(colour, kPipelineGraphics, &result), colour);
    // The step fields record what the last conversion of their class applied, so each is checked
    // right after its call.
    EXPECT_EQ(engine_->graphicsSteps, kStepMatrix);
    // A grey takes the tone curve instead of the matrix: brightness 100 lifts it by 50.
    EXPECT_EQ(Colours({100, 100, 100}, kPipelineText, &result), (std::vector<BYTE>{150}));
    // The matrix step is missing although brightness is set: pure greys leave the matrix path once
    // they go out as grey.
    EXPECT_EQ(engine_->textSteps, kStepGrey | kStepTone);
    page_.decorations = 1;  // the interface library draws its annotations
    EXPECT_EQ(Colours(colour, kPipelineGraphics, &result), colour);
    EXPECT_EQ(engine_->graphicsSteps, 0);
}

TEST_F(ColourEngineTest, ImageRowsAndPalettes) {
    Set(setting::kColorMode, 1);
    ASSERT_EQ(Open(), 0);
    // Preparing chooses the steps that Clr_ConvertImageRows then applies, so it has to come first
    // for each image. A null queue is enough here because no outside engine is in use.
    ASSERT_EQ(Clr_PrepareImage(engine_, nullptr, settings_.data(), nullptr, 2, 1, 24,
                               kImageClassBlt, kRopSourceCopy, kImageRgb),
              0);
    EXPECT_EQ(engine_->imageSteps, kStepMonochrome);
    const BYTE pixels[] = {255, 0, 0, 255, 255, 255};
    BYTE out[6] = {};
    EXPECT_EQ(
        Clr_ConvertImageRows(engine_, pixels, out, 2, 1, nullptr, nullptr, 0, kImageRgb, 24, FALSE),
        kConvertedGrey);
    // The grey output has one byte per pixel, so out[1] is already the second pixel. The first is
    // pure blue, since the bytes run blue, green, red, and becomes 27; white stays 255.
    EXPECT_EQ(out[0], 27);
    EXPECT_EQ(out[1], 255);

    // The engine is not reopened: Clr_PrepareImage receives the settings container itself and
    // picks up the changed colour mode from it.
    Set(setting::kColorMode, 0);
    ASSERT_EQ(Clr_PrepareImage(engine_, nullptr, settings_.data(), nullptr, 2, 1, 8, kImageClassBlt,
                               kRopSourceCopy, kImageIndexed),
              0);
    const BYTE palette[] = {0, 0, 255, 0, 255, 0};
    BYTE converted[6] = {};
    // For an indexed image only the palette is converted, so both pixel pointers may be null.
    EXPECT_EQ(Clr_ConvertImageRows(engine_, nullptr, nullptr, 2, 1, palette, converted, 2,
                                   kImageIndexed, 8, FALSE),
              kConvertedColour);
    EXPECT_EQ(std::memcmp(converted, palette, 6), 0);
    // The last argument asks for grey output, which turns each three-byte palette entry into a
    // single byte.
    EXPECT_EQ(Clr_ConvertImageRows(engine_, nullptr, nullptr, 2, 1, palette, converted, 2,
                                   kImageIndexed, 8, TRUE),
              kConvertedGrey);
    EXPECT_EQ(converted[0], 76);   // red
    EXPECT_EQ(converted[1], 150);  // green
    EXPECT_EQ(
        Clr_ConvertImageRows(engine_, pixels, out, 2, 1, nullptr, nullptr, 0, kImageRgb, 16, FALSE),
        -1);
    // The buffer holds only two pixels, so a width of 0x10000 has to be refused before any row is
    // read.
    EXPECT_EQ(Clr_ConvertImageRows(engine_, pixels, out, 0x10000, 1, nullptr, nullptr, 0, kImageRgb,
                                   24, FALSE),
              kConvertTooLarge);
}

// Images the outside engine analyses together wait in the queue; the flush that a new group
// or an image it cannot analyse brings converts them in two passes.
class OutsideEngineTest : public ColourEngineTest {
  protected:
    void SetUp() override {
        ColourEngineTest::SetUp();
        ASSERT_EQ(Gfx_CreateImageQueue(&queue_), 0);
        Set(setting::kOutsideEngineMode, 2);
    }
    void TearDown() override {
        Gfx_FreeImageQueue(&queue_);
        ColourEngineTest::TearDown();
    }
    void OpenWith(const std::string& behaviour) {
        InstallEngine(VQ_QCE_STAND_IN, u"qce32.dll", behaviour);
        ASSERT_EQ(Open(), 0);
        // Opening has already logged the load. Clearing the log lets the expected texts begin with
        // the first pass.
        reinterpret_cast<void (*)()>(GetProcAddress(standIn_, "QceStandIn_ClearLog"))();
    }
    // Prepares and queues a band of `rows` rows of 4 pixels, all of `value`.
    int Band(DWORD rows, BYTE value, BYTE rop3 = kRopSourceCopy) {
        // Returns 0 without queueing when the image is to be converted directly, so a result of 0
        // alone does not prove that a band is in the queue; tests check the count or the mode for
        // that.
        const int prepared = Clr_PrepareImage(engine_, queue_, settings_.data(), nullptr, 4, rows,
                                              24, kImageClassBlt, rop3, kImageRgb);
        if (prepared != 0 || Clr_ImageQueueMode(engine_) != kImagesQueued) return prepared;
        // Four pixels of three bytes make 12 bytes a row, already a multiple of four, so no
        // padding is needed. GPTR memory is fixed, which makes its handle and its pointer the same
        // value. Once queued, the block is not freed here.
        auto* pixels = static_cast<BYTE*>(GlobalAlloc(GPTR, 4 * rows * 3));
        std::memset(pixels, value, 4 * rows * 3);
        HGLOBAL handle = pixels;
        ClipRecord clip{};
        ImageDescriptor descriptor{};
        descriptor.width = 4;
        descriptor.height = rows;
        const RECTL destination{};
        return Gfx_QueueImage(queue_, &clip, &destination, &descriptor, &pixels, &handle);
    }
    // Each band is filled with one value, so its first byte stands for the whole band. The values
    // come in queue order.
    std::vector<BYTE> FirstBytes() {
        std::vector<BYTE> bytes;
        for (ImageQueueEntry* e = queue_->first; e; e = e->next)
            bytes.push_back(static_cast<BYTE*>(e->pixels)[0]);
        return bytes;
    }
    ImageQueue* queue_ = nullptr;
};

TEST_F(OutsideEngineTest, ThreeBandsOfOneImageAreOneGroup) {
    OpenWith("ok");
    std::vector<std::vector<BYTE>> flushed;
    ImageFlushHook hook{};
    hook.context = &flushed;
    // A lambda without captures converts to a plain function pointer, so the list of results has
    // to travel through the context pointer.
    hook.flush = [](ColourEngine* engine, ImageQueue* queue, int final, void* context) {
        // Conversion comes before the bytes are collected, so the list shows converted values; the
        // queue is emptied only after that, since the entries are gone then.
        const int result = Clr_ConvertQueuedImages(engine, queue, final);
        std::vector<BYTE> bytes;
        for (ImageQueueEntry* e = queue->first; e; e = e->next)
            bytes.push_back(static_cast<BYTE*>(e->pixels)[0]);
        static_cast<std::vector<std::vector<BYTE>>*>(context)->push_back(bytes);
        Gfx_ImageQueueEmpty(queue);
        return result;
    };
    Clr_SetImageFlushHook(&hook);

    ASSERT_EQ(Band(10, 100), 0);
    ASSERT_EQ(Band(10, 200), 0);
    ASSERT_EQ(Band(4, 50), 0);  // the last band is shorter: the group goes on along the width
    EXPECT_EQ(queue_->count, 3);
    // An image of another ROP flushes the group and bypasses the engine.
    ASSERT_EQ(Band(4, 50, 0x66), 0);
    EXPECT_EQ(Clr_ImageQueueMode(engine_), kImagesDirect);
    // The first pass hands over every band before the engine ends its analysis, and only then are
    // the bands converted in the same order. The image with the other ROP does not appear in the
    // log at all.
    EXPECT_EQ(EngineLog(),
              "begin 2;param 4x10;param 4x10;param 4x4;end;convert 4x10;convert 4x10;"
              "convert 4x4;delete;");
    // The first band's new group flushed an empty queue; the ROP's flush levelled the three
    // together: the group's brightest value, 200, became 255.
    ASSERT_EQ(flushed.size(), 2u);
    EXPECT_TRUE(flushed[0].empty());
    // Levelling scales each value by 255 / 200 and drops the fraction: 100 gives 127.5 and so 127,
    // 200 gives 255, and 50 gives 63.75 and so 63.
    EXPECT_EQ(flushed[1], (std::vector<BYTE>{127, 255, 63}));
}

TEST_F(OutsideEngineTest, ANewGroupFlushesTheLastOne) {
    OpenWith("ok");
    ASSERT_EQ(Band(10, 100), 0);
    // The width of 8 does not fit the group of width 4, so preparing alone brings the flush,
    // before the new image is queued.
    ASSERT_EQ(Clr_PrepareImage(engine_, queue_, settings_.data(), nullptr, 8, 3, 24, kImageClassBlt,
                               kRopSourceCopy, kImageRgb),
              0);
    EXPECT_EQ(queue_->count, 0);  // converted and dropped by the flush (nothing sends yet)
    EXPECT_EQ(EngineLog(), "begin 2;param 4x10;end;convert 4x10;delete;");
    // The queue already carries the new image's group although no image has been queued for it
    // yet.
    EXPECT_EQ(queue_->group.width, 8);
    EXPECT_EQ(Clr_ImageQueueMode(engine_), kImagesQueued);
}

TEST_F(OutsideEngineTest, TheEnginesAnswersDecideTheSecondPass) {
    // The log shows where each case stops. Once "begin" has succeeded, "delete" closes the
    // analysis even after a failure, while a failed "begin" has nothing to delete. Declining is no
    // error: the result is 0 and the pixels stay as they were.
    struct Case {
        const char* behaviour;
        BOOL allowed;
        int result;
        const char* log;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"ok",
         TRUE,
         0,
         "begin 2;param 4x2;param 4x2;end;convert 4x2;convert 4x2;delete;",
         {127, 255}},
        {"decline", TRUE, 0, "begin 2;param 4x2;param 4x2;end;delete;", {100, 200}},
        {"ok", FALSE, 0, "", {100, 200}},
        {"fail-begin", TRUE, kQueueEngineFailed, "begin 2;", {100, 200}},
        {"fail-param", TRUE, kQueueEngineFailed, "begin 2;param 4x2;delete;", {100, 200}},
        {"fail-end",
         TRUE,
         kQueueEngineFailed,
         "begin 2;param 4x2;param 4x2;end;delete;",
         {100, 200}},
        {"fail-convert",
         TRUE,
         kQueueEngineFailed,
         "begin 2;param 4x2;param 4x2;end;convert 4x2;delete;",
         {100, 200}},
    };
    for (const Case& c : cases) {
        // The bands of the previous case are still queued and would turn up in this case's log and
        // bytes. The group is reset too, so that the first band starts a new one.
        Gfx_ImageQueueEmpty(queue_);
        const ImageGroup none{};
        Gfx_ImageQueueSetGroup(queue_, &none);
        OpenWith(c.behaviour);
        ASSERT_EQ(Band(2, 100), 0);
        ASSERT_EQ(Band(2, 200), 0);
        EXPECT_EQ(Clr_ConvertQueuedImages(engine_, queue_, c.allowed), c.result) << c.behaviour;
        EXPECT_EQ(EngineLog(), c.log) << c.behaviour;
        EXPECT_EQ(FirstBytes(), c.bytes) << c.behaviour;
        // Gives up the test's own reference, because the next OpenWith loads the library again.
        // The null keeps TearDown from freeing the last one twice.
        FreeLibrary(standIn_);
        standIn_ = nullptr;
    }
}

TEST_F(OutsideEngineTest, TheImageMatrixRunsAfterTheEngine) {
    Set(setting::kColorAdjustMask, 4);
    Set(setting::kBrightness, -100);  // halves the offset: darker
    OpenWith("ok");
    ASSERT_EQ(Band(1, 200), 0);
    // The order shows in the result: the matrix first would give 200 - 50 = 150, which levelling
    // would then raise to 255 as the brightest value, not 205.
    EXPECT_EQ(Clr_ConvertQueuedImages(engine_, queue_, TRUE), 0);
    // 200 levelled to 255, then the matrix: 255 - 50.
    EXPECT_EQ(FirstBytes(), (std::vector<BYTE>{205}));
    // A null address is an error, unlike the address of a null engine pointer, which Open() passes
    // on its first call.
    EXPECT_EQ(Clr_Close(nullptr), -1);
}

}  // namespace
