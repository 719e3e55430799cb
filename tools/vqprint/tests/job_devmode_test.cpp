// The JobDevmode vqprint builds for a printer of the sample model: the form the renderer
// accepts (sizes adding up to 5464, the tail marker 24) around the model's defaults.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"

#include "core/settings/settings_access.h"
#include "job_devmode.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "setting_ids.h"

namespace {

// Checks, against the sample model, how a printer's settings become the job's DEVMODE and how
// single settings are written into it. The fixture installs the model files and adds the printer
// "Office", and the tests then call BuildJobSettings and ApplyJobSetting and read the results back
// through the Ddm calls or straight from the bytes. Both buffers of JobSettings belong together: a
// Ddm read or write takes the DEVMODE and the 4744-byte printer record as a pair. A test that
// needs a printer with other stored settings or other model data adds its own.
class JobDevmode : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The printer gives its data file by bare name, so the model's files have to lie in the
        // driver folder under these same names before settings are built.
        for (const char* file : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"}) {
            DWORD error = 0;
            ASSERT_TRUE(plat::InstallModule(
                std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file,
                std::u16string(plat::kDriverFolder) + plat::FromUtf8(file), &error))
                << error;
        }
        plat::PrinterSetup printer;
        printer.name = u"Office";
        printer.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(printer), 0u);
    }
};

// With no DEVMODE stored for "Office", what comes out is the model's defaults. The sizes, the
// marker and the device name are read from the raw bytes, while the copies go through the settings
// library, which shows that it accepts the finished buffer too.
TEST_F(JobDevmode, CarriesTheModelsDefaultsInTheFormTheRendererAccepts) {
    JobSettings settings;
    std::string why;
    ASSERT_TRUE(BuildJobSettings(u"Office", &settings, &why)) << why;
    ASSERT_EQ(settings.devmode.size(), 5464u);
    ASSERT_EQ(settings.printerSettings.size(), 4744u);
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(settings.devmode.data());
    EXPECT_EQ(devmode->dmSize + devmode->dmDriverExtra, 5464);
    // The tail begins at 5440 and fills the last 24 of the 5464 bytes, so the marker equals the
    // tail's own length. It is copied out because a byte buffer should not be read through a WORD
    // pointer.
    WORD marker = 0;
    std::memcpy(&marker, settings.devmode.data() + 5440, sizeof marker);
    EXPECT_EQ(marker, 24);
    EXPECT_EQ(std::u16string(devmode->dmDeviceName), u"Office");
    LONG copies = 0;
    // Ddm_GetInt answers 1 on success, whereas Ddm_GetValue and Ddm_SetValue answer 0.
    ASSERT_EQ(Ddm_GetInt(setting::kCopies, settings.devmode.data(), settings.printerSettings.data(),
                         &copies),
              1);
    EXPECT_EQ(copies, 1);
}

// The printer's stored DEVMODE is the job's, with the margins of its paper in the tail when
// custom margins are on; the DeviceRecord part waits for the job data.
TEST_F(JobDevmode, CarriesThePrintersStoredSettingsAndTheTailsFacts) {
    std::vector<BYTE> stored(5440);
    std::vector<BYTE> record(4744);
    {
        // "Office" only lends its model here. The defaults are filled for the name "Stored" before
        // that printer exists, because its DEVMODE must be ready when it is added.
        HANDLE handle = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(u"Office"), &handle, nullptr));
        ModelHandle* model = Ddd_OpenModel(handle);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(Ddm_FillDefaults(model, stored.data(), record.data(), u"Stored"), 1);
        Ddd_CloseModel(model);
        ClosePrinter(handle);
    }
    // The value is read first to learn its stored type and size, which the write has to pass back.
    // An ASSERT in here leaves only the lambda, so the test itself would run on after a failure.
    const auto set = [&](WORD ddmid, LONG value) {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG slot = 0;
        ASSERT_EQ(Ddm_GetValue(ddmid, stored.data(), record.data(), &type, &size, &slot), 0);
        ASSERT_EQ(Ddm_SetValue(ddmid, stored.data(), record.data(), type, size, &value), 0);
    };
    set(setting::kCopies, 4);
    set(setting::kPaperSize, 9);
    set(387, 1);  // custom margins
    const auto* head = reinterpret_cast<const DEVMODEW*>(stored.data());
    plat::PrinterSetup printer;
    printer.name = u"Stored";
    printer.dataFile = u"P5000X1.DDD";
    // Only the bytes the header accounts for are stored with the printer. The two sizes together
    // must not exceed the 5440 bytes of `stored`, or the copy would run past its end.
    printer.devmode.assign(stored.begin(), stored.begin() + head->dmSize + head->dmDriverExtra);
    ASSERT_EQ(plat::AddTestPrinter(printer), 0u);

    JobSettings settings;
    std::string why;
    ASSERT_TRUE(BuildJobSettings(u"Stored", &settings, &why)) << why;
    const BYTE* devmode = settings.devmode.data();
    // The job's header has to count the tail as well: 220 + 5244 = 5464.
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode)->dmDriverExtra, 5244);
    LONG copies = 0;
    ASSERT_EQ(Ddm_GetInt(setting::kCopies, settings.devmode.data(), settings.printerSettings.data(),
                         &copies),
              1);
    EXPECT_EQ(copies, 4);
    // From 1556 up to the tail every byte must still be zero, as the device record is not filled
    // in at this stage.
    for (size_t i = 1556; i < 5440; ++i)
        ASSERT_EQ(devmode[i], 0) << i;
    // Eight WORDs cover the first 16 of the tail's 24 bytes; the last one read is not checked.
    WORD tail[8] = {};
    std::memcpy(tail, devmode + 5440, sizeof tail);
    EXPECT_EQ(tail[0], 24);  // the marker
    EXPECT_EQ(tail[1], 9);   // the paper
    EXPECT_EQ(tail[2], 9);   // its code in the margin table
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(tail[i], 46) << i;  // no margins stored anywhere
}

// A description's settings are written as an application writes its DEVMODE: a number within
// the setting's stored type (a bit of a shared word 0 or 1), a text that fits its field, and
// nothing of the printer's own records. A refused setting leaves the settings as they were.
TEST_F(JobDevmode, TakesADescriptionsSettingsWithinTheirTypes) {
    JobSettings settings;
    std::string why;
    ASSERT_TRUE(BuildJobSettings(u"Office", &settings, &why)) << why;
    // The value is 64 bits wide so that 32768 arrives unwrapped and can be refused by the range
    // check.
    const auto number = [](WORD id, int64_t value) {
        plat::host::SettingLine line;
        line.identifier = id;
        line.number = value;
        return line;
    };
    const auto text = [](WORD id, std::u16string value) {
        plat::host::SettingLine line;
        line.identifier = id;
        line.isText = true;
        line.text = std::move(value);
        return line;
    };
    // Every font is made bold, which is what the weight check in the loop relies on.
    const auto font = [](WORD id, std::u16string family, int32_t points) {
        plat::host::SettingLine line;
        line.identifier = id;
        line.isFont = true;
        line.text = std::move(family);
        line.fontPoints = points;
        line.fontBold = true;
        return line;
    };
    // The cases run in order on the same settings, so accepted values pile up. Limits come in
    // pairs: 255 is taken and 256 refused for 0x0108, and 31 characters are taken where 32 are
    // refused, since the terminating zero needs the last place. The rest offer the wrong kind of
    // value or an identifier the job does not have.
    const struct {
        plat::host::SettingLine setting;
        const char* refusal;  // null: taken
    } cases[] = {
        {number(0x0007, 2), nullptr},
        {number(0x000c, 0x7FFF), nullptr},
        {number(0x0007, 32768), "setting 0x0007 takes -32768 to 32767"},
        {number(0x0108, 255), nullptr},
        {number(0x0108, 256), "setting 0x0108 takes 0 to 255"},
        {number(0x0520, 1), nullptr},
        {number(0x0520, 256), "setting 0x0520 takes 0 to 1"},
        {text(0x0013, u"A4"), nullptr},
        {text(0x0013, std::u16string(31, u'x')), nullptr},
        {text(0x0013, std::u16string(32, u'x')), "the text is too long for setting 0x0013"},
        {number(0x0013, 9), "setting 0x0013 takes a quoted text"},
        {text(0x0007, u"2"), "setting 0x0007 takes a whole number"},
        {number(0x0165, 0), "setting 0x0165 takes a font"},
        {font(0x0165, u"DejaVu Sans", 12), nullptr},
        {font(0x0007, u"DejaVu Sans", 12), "setting 0x0007 is no font"},
        {number(0x0747, 100), nullptr},  // the device record pushed with the job's data
        {text(0x0725, u"Letterhead"), nullptr},
        {number(0x1450, 1), "setting 0x1450 is not a setting of the job"},
        {number(0x0121, 1), "setting 0x0121 is no setting"},
        {number(0x3000, 1), "setting 0x3000 is no setting"},
    };
    for (const auto& c : cases) {
        // Copies are taken anew for each case, because earlier accepted ones have already changed
        // the DEVMODE. The printer record must stay the same even when a setting is taken.
        const std::vector<BYTE> before = settings.devmode;
        const std::vector<BYTE> printerBefore = settings.printerSettings;
        why.clear();
        const bool taken =
            ApplyJobSetting(c.setting, &settings.devmode, &settings.printerSettings, &why);
        // The trace shows the identifier in decimal, so 0x0108 appears as 264.
        SCOPED_TRACE(c.setting.identifier);
        EXPECT_EQ(settings.printerSettings, printerBefore);
        if (c.refusal) {
            EXPECT_FALSE(taken);
            EXPECT_EQ(why, c.refusal);
            EXPECT_EQ(settings.devmode, before);
            continue;
        }
        ASSERT_TRUE(taken) << why;
        WORD type = 0;
        LONG length = 0;
        // For a number this slot holds the value itself; for a text or a font it holds the address
        // of the stored data, hence the casts below.
        ULONGLONG value = 0;
        ASSERT_EQ(Ddm_GetValue(c.setting.identifier, settings.devmode.data(),
                               settings.printerSettings.data(), &type, &length, &value),
                  0);
        if (c.setting.isFont) {
            const auto* stored = reinterpret_cast<const LOGFONTW*>(value);
            EXPECT_EQ(std::u16string(stored->lfFaceName), c.setting.text);
            // The height is stored as the plain point size, 12 for 12 points, not converted to
            // device units.
            EXPECT_EQ(stored->lfHeight, c.setting.fontPoints);
            EXPECT_EQ(stored->lfWeight, FW_BOLD);
        } else if (c.setting.isText)
            EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(value)), c.setting.text);
        else
            EXPECT_EQ(static_cast<int64_t>(value), c.setting.number);
    }
}

// Two different failures: an unknown printer is reported with the system's text and error number,
// while a known printer whose data file is absent gets a message about its model data.
// AddTestPrinter accepts the absent file, so the fault only shows when the settings are built.
// `why` is reused uncleared, so the second message must replace the first, not be added to it.
TEST_F(JobDevmode, NamesWhatIsMissing) {
    JobSettings settings;
    std::string why;
    EXPECT_FALSE(BuildJobSettings(u"Nowhere", &settings, &why));
    EXPECT_EQ(why, "printer \"Nowhere\": The printer name is invalid. (error 1801)");
    plat::PrinterSetup other;
    other.name = u"Other";
    other.dataFile = u"ABSENT.DDD";
    ASSERT_EQ(plat::AddTestPrinter(other), 0u);
    EXPECT_FALSE(BuildJobSettings(u"Other", &settings, &why));
    EXPECT_EQ(why, "the model data of \"Other\" cannot be opened");
}

}  // namespace
