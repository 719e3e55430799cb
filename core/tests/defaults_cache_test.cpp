// The memory of default fills can never answer what a fresh fill would not: for each input a
// fill reads, a printer's fill is recalled while nothing changed, and after the input changed
// the next fill equals a fill made with the memory emptied, and differs from the one before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_text.h"
#include "core/settings/defaults_cache.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "plat/facts.h"
#include "printer_fixture.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

struct Fill {
    int result = 0;
    std::vector<BYTE> container, record;
    bool operator==(const Fill&) const = default;
    friend void PrintTo(const Fill& fill, std::ostream* out) {
        *out << "fill answering " << fill.result << " with device name \""
             << plat::ToUtf8(reinterpret_cast<const WCHAR*>(fill.container.data())) << "\"";
    }
};

class DefaultsMemory : public SamplePrinterTest {
  protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        // The driver's own strings stand for the module the core was loaded as, so that nothing
        // but the model holds the model's resource library.
        FreeLibrary(module_);
        const std::u16string own = std::u16string(plat::kDriverFolder) + u"vqdriver.dll";
        DWORD installed = 0;
        ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/" + VQ_OWN_STRINGS, own,
                                        &installed));
        module_ = LoadLibraryExW(own.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
        Sys_SetModuleHandle(module_);
    }

    // A fill of both records through the model the spooler names, opened for this fill alone
    // as the entry points open it.
    Fill FillFor(const WCHAR* printerName = u"Office") {
        Fill fill;
        fill.container.assign(kSettingsContainerSize, 0xA5);
        fill.record.assign(kPrinterDataRecordSize, 0xA5);
        ModelHandle* model = Ddd_OpenModel(printer_);
        EXPECT_NE(model, nullptr);
        fill.result =
            Ddm_FillDefaults(model, fill.container.data(), fill.record.data(), printerName);
        Ddd_CloseModel(model);
        return fill;
    }
    Fill FreshFill(const WCHAR* printerName = u"Office") {
        Dfc_Forget();
        return FillFor(printerName);
    }
};

struct Change {
    const char* what;
    std::function<void()> apply;
    friend void PrintTo(const Change& change, std::ostream* out) { *out << change.what; }
};

class EachInput : public DefaultsMemory, public testing::WithParamInterface<Change> {};

TEST_P(EachInput, TheNextFillFollowsAChange) {
    const Fill before = FillFor();
    ASSERT_EQ(before.result, 1);
    const unsigned long recalled = Dfc_Recalled();
    EXPECT_EQ(FillFor(), before);
    ASSERT_EQ(Dfc_Recalled(), recalled + 1) << "an unchanged fill is recalled";

    GetParam().apply();
    const Fill after = FillFor();
    EXPECT_EQ(Dfc_Recalled(), recalled + 1) << "a changed fill is made afresh";
    EXPECT_NE(after, before) << "the change shows in the defaults";
    EXPECT_EQ(after, FreshFill());
}

std::string NameOf(const testing::TestParamInfo<Change>& info) {
    return info.param.what;
}

INSTANTIATE_TEST_SUITE_P(
    DefaultsMemory, EachInput,
    testing::Values(Change{"ModelFileRewrittenInPlace", [] { RenameModelInPlace(); }},
                    Change{"ConfigurationWritten",
                           [] {
                               // The sample printer's administrator settings, where there were
                               // none.
                               std::filesystem::copy_file(
                                   std::string(VQ_SAMPLE_MODEL_DIR) + "/VQBASE.cfg",
                                   DriverHostPath(u"VQBASE.cfg"));
                           }},
                    Change{"ResourceLibraryReplaced",
                           [] {
                               // A new file under the same name, holding none of the model's texts.
                               const std::string host = DriverHostPath(u"P5000X1R.DLL");
                               std::filesystem::remove(host);
                               std::filesystem::copy_file(
                                   std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", host);
                           }},
                    Change{"CountryPaperGroup", [] { Sys_SetCountryPaperGroup(2); }},
                    Change{"OperatingSystem",
                           [] {
                               plat::OsVersionFacts nt4;
                               nt4.major = 4;
                               nt4.minor = 0;
                               plat::SetOsVersion(nt4);
                           }}),
    NameOf);

// A write of another file in the driver folder changes none of a fill's inputs: once the
// model's resource library has settled, the fill is recalled; the library replaced is not.
TEST_F(DefaultsMemory, AWriteOfAnotherFileInTheFolderKeepsTheFill) {
    // Past the time a change may share with the one before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const Fill before = FillFor();
    ASSERT_EQ(before.result, 1);
    const unsigned long recalled = Dfc_Recalled();
    std::ofstream(DriverHostPath(u"status.log")) << "another program's file";
    EXPECT_EQ(FillFor(), before);
    EXPECT_EQ(Dfc_Recalled(), recalled + 1) << "the fill is recalled";

    const std::string host = DriverHostPath(u"P5000X1R.DLL");
    std::filesystem::remove(host);
    std::filesystem::copy_file(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", host);
    const Fill after = FillFor();
    EXPECT_EQ(Dfc_Recalled(), recalled + 1) << "a fill over another library is made afresh";
    EXPECT_NE(after, before);
    EXPECT_EQ(after, FreshFill());
}

TEST_F(DefaultsMemory, TheModelsTextsFollowTheAnsiCodePage) {
    RenameModelInPlace('\xE9');  // "P 5000/X-é" in Windows-1252
    ASSERT_TRUE(plat::SetActiveCodePage(1252));
    const Fill western = FillFor();
    ASSERT_EQ(western.result, 1);
    ASSERT_TRUE(plat::SetActiveCodePage(1251));
    const Fill cyrillic = FillFor();
    EXPECT_NE(cyrillic, western);
    EXPECT_EQ(cyrillic, FreshFill());
}

TEST_F(DefaultsMemory, EachPrinterNameAndEachSetOfRecordsHasItsOwnFill) {
    const Fill office = FillFor(u"Office");
    const Fill lobby = FillFor(u"Lobby");
    ASSERT_EQ(lobby.result, 1);
    EXPECT_NE(lobby.container, office.container);
    EXPECT_EQ(lobby, FreshFill(u"Lobby"));

    // A fill of the PrinterDataRecord alone leaves the container alone, recalled or not.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<BYTE> record(kPrinterDataRecordSize, 0xA5);
        ModelHandle* model = Ddd_OpenModel(printer_);
        ASSERT_EQ(Ddm_FillDefaults(model, nullptr, record.data(), kNoPrinterName), 1);
        Ddd_CloseModel(model);
        EXPECT_EQ(record, office.record) << pass;
    }
}

// A fill as the model's default for the forms folder makes it: the folder is created and its
// name written into the DeviceRecord.
int g_formsFills = 0;
int FillNamingTheFormsFolder(ModelHandle*, void* container, void* record, const WCHAR*) {
    ++g_formsFills;
    std::memset(container, 0, kSettingsContainerSize);
    std::memset(record, 0, kPrinterDataRecordSize);
    WCHAR* folder = Sys_GetFormsFolder();
    const int written = folder && Ddm_SetValue(setting::kFormsFolder, container, record, kDdmText,
                                               (lstrlenW(folder) + 1) * 2, &folder) == kDdmOk;
    GlobalFree(folder);
    return written;
}

TEST_F(DefaultsMemory, ARecalledFillMakesTheFormsFolderItNames) {
    ModelHandle* model = Ddd_OpenModel(printer_);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> container(kSettingsContainerSize), record(kPrinterDataRecordSize);
    g_formsFills = 0;
    ASSERT_EQ(Dfc_Fill(model, container.data(), record.data(), u"Office", FillNamingTheFormsFolder),
              1);
    WCHAR* made = Sys_GetFormsFolder();
    ASSERT_NE(made, nullptr);
    const std::u16string name = made;
    GlobalFree(made);
    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(plat::MapPath(name, &host, &error));
    ASSERT_TRUE(std::filesystem::is_directory(host));
    std::filesystem::remove_all(host);

    std::vector<BYTE> again(kSettingsContainerSize, 0xA5), againRecord(kPrinterDataRecordSize);
    ASSERT_EQ(
        Dfc_Fill(model, again.data(), againRecord.data(), u"Office", FillNamingTheFormsFolder), 1);
    EXPECT_EQ(g_formsFills, 1) << "recalled";
    EXPECT_EQ(again, container);
    EXPECT_TRUE(std::filesystem::is_directory(host));
    Ddd_CloseModel(model);
}

TEST_F(DefaultsMemory, AFailedFillIsNeverRecalled) {
    const unsigned long recalled = Dfc_Recalled();
    // Without a printer name the device name has no default, which fails the fill.
    EXPECT_EQ(FillFor(nullptr).result, 0);
    EXPECT_EQ(FillFor(nullptr).result, 0);
    EXPECT_EQ(Dfc_Recalled(), recalled);
}

}  // namespace
