// vqprnui as the spooler and other programs meet it: installed in the driver folder, loaded by
// name, its entry points found by name, and GetUpgradedPrinterData answering for a printer of
// the sample model.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "machine_test.h"
#include "plat/le_bytes.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "vqprnui_fixture.h"

namespace {

using GetUpgradedPrinterDataProc = BOOL(WINAPI*)(HANDLE, LPBYTE, LPDWORD);
using DllInitializeProc = BOOL(WINAPI*)(HINSTANCE, DWORD);

constexpr DWORD kRecordSize = 4744;
constexpr const char* kDriverFolderOnDrive = "Windows/System32/spool/drivers/x64/3/";

class Vqprnui : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        get_ = Entry<GetUpgradedPrinterDataProc>("GetUpgradedPrinterData");
        ASSERT_NE(get_, nullptr);
    }

    GetUpgradedPrinterDataProc get_ = nullptr;
};

TEST_F(Vqprnui, ExportsItsEntryPointsAndNothingElse) {
    for (const char* entry :
         {"DllMain", "DllInitialize", "GetUpgradedPrinterData", "DrvDeviceCapabilities",
          "DrvQueryColorProfile", "DrvConvertDevMode", "DevQueryPrintEx",
          "DrvDocumentPropertySheets", "DrvDevicePropertySheets", "PrinterProperties",
          "DrvDocumentProperties", "DrvAdvancedDocumentProperties"})
        EXPECT_NE(GetProcAddress(module_, entry), nullptr) << entry;
    for (const char* internal :
         {"Prd_LoadPrinterData", "Usr_CreatePrnId", "Sys_InitLock",
          "_Z19Prd_LoadPrinterDataPvPhP11ModelHandle", "Cap_DeviceCapabilities",
          "Ui_FormatErrorText", "Ui_DocumentPropertiesNoUi", "Ui_SheetCallback",
          "Ui_CreateSheetContext"})
        EXPECT_EQ(GetProcAddress(module_, internal), nullptr) << internal;
}

TEST_F(Vqprnui, SizeQueriesAndShortBuffers) {
    struct Case {
        bool buffer;
        DWORD size;
        BOOL result;
        DWORD sizeAfter;
    };
    const Case cases[] = {
        {false, 0, TRUE, kRecordSize},  // the size query
        {false, 100, FALSE, 100},       // no buffer with a size is no query
        {true, kRecordSize - 1, FALSE, kRecordSize - 1},
        {true, kRecordSize, TRUE, kRecordSize},
        {true, kRecordSize + 10, TRUE, kRecordSize + 10},  // the size is never changed
    };
    for (const Case& c : cases) {
        std::vector<BYTE> buffer(c.size + 1);
        DWORD size = c.size;
        EXPECT_EQ(get_(printer_, c.buffer ? buffer.data() : nullptr, &size), c.result) << c.size;
        EXPECT_EQ(size, c.sizeAfter) << c.size;
    }
    std::vector<BYTE> buffer(kRecordSize);
    EXPECT_EQ(get_(printer_, buffer.data(), nullptr), FALSE);
}

TEST_F(Vqprnui, AnswersTheCurrentRecordOfThePrinter) {
    std::vector<BYTE> record(kRecordSize);
    DWORD size = kRecordSize;
    ASSERT_EQ(get_(printer_, record.data(), &size), TRUE);
    EXPECT_EQ(le::Load16(record.data()), kRecordSize);  // setting 0x200a
    EXPECT_EQ(le::Load16(record.data() + 2), 0x5110);   // record version
    EXPECT_EQ(le::Load16(record.data() + 4), 0x218c);   // record layout id

    // A printer whose model cannot be opened has no record to give.
    plat::PrinterSetup other;
    other.name = u"Nowhere";
    other.dataFile = u"MISSING.DDD";
    ASSERT_EQ(plat::AddTestPrinter(other), 0u);
    std::u16string name = u"Nowhere";
    HANDLE nowhere = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &nowhere, nullptr));
    EXPECT_EQ(get_(nowhere, record.data(), &size), FALSE);
    ClosePrinter(nowhere);
}

TEST_F(Vqprnui, TracesItsEntryAndExitWhenTheLogIsOn) {
    WriteDriveFile(std::string(kDriverFolderOnDrive) + "vqdrv.cfg", "[LOG]\nLog=3\n");
    // The library reads its configuration at the first traced call after it was loaded.
    FreeLibrary(module_);
    module_ = LoadLibraryW((std::u16string(plat::kDriverFolder) + u"vqprnui.dll").c_str());
    ASSERT_NE(module_, nullptr);
    auto get = reinterpret_cast<GetUpgradedPrinterDataProc>(
        GetProcAddress(module_, "GetUpgradedPrinterData"));
    DWORD size = 100;
    get(printer_, nullptr, &size);
    const std::string log = ReadDriveFile("DEBUG_LOG/WIN2000/DDI_PRNUI_TRACE_LOG.txt");
    EXPECT_NE(log.find("GetUpgradedPrinterData"), std::string::npos) << log;
    EXPECT_NE(log.find("GetUpgradedPrinterData RetValue = 0"), std::string::npos) << log;
}

}  // namespace
