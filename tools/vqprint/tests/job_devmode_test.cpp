// The JobDevmode vqprint builds for a printer of the sample model: the form the renderer
// accepts (sizes adding up to 5464, the tail marker 24) around the model's defaults.
#include <windows.h>

#include <cstring>
#include <string>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_access.h"
#include "job_devmode.h"
#include "machine_test.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

class JobDevmode : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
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

TEST_F(JobDevmode, CarriesTheModelsDefaultsInTheFormTheRendererAccepts) {
    JobSettings settings;
    std::string why;
    ASSERT_TRUE(BuildJobSettings(u"Office", &settings, &why)) << why;
    ASSERT_EQ(settings.devmode.size(), 5464u);
    ASSERT_EQ(settings.printerSettings.size(), 4744u);
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(settings.devmode.data());
    EXPECT_EQ(devmode->dmSize + devmode->dmDriverExtra, 5464);
    WORD marker = 0;
    std::memcpy(&marker, settings.devmode.data() + 5440, sizeof marker);
    EXPECT_EQ(marker, 24);
    EXPECT_EQ(std::u16string(devmode->dmDeviceName), u"Office");
    LONG copies = 0;
    ASSERT_EQ(Ddm_GetInt(setting::kCopies, settings.devmode.data(), settings.printerSettings.data(),
                         &copies),
              1);
    EXPECT_EQ(copies, 1);
}

TEST_F(JobDevmode, NamesWhatIsMissing) {
    JobSettings settings;
    std::string why;
    EXPECT_FALSE(BuildJobSettings(u"Nowhere", &settings, &why));
    EXPECT_EQ(why, "no printer \"Nowhere\"");
    plat::PrinterSetup other;
    other.name = u"Other";
    other.dataFile = u"ABSENT.DDD";
    ASSERT_EQ(plat::AddTestPrinter(other), 0u);
    EXPECT_FALSE(BuildJobSettings(u"Other", &settings, &why));
    EXPECT_EQ(why, "the model data of \"Other\" cannot be opened");
}

}  // namespace
