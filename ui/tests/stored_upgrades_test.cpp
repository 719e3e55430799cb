// Settings stored by older builds of the driver, brought up to date through vqprnui's entry
// points on a printer of the sample model: a DEVMODE through DrvConvertDevMode and a printer
// record kept in the printer's data through GetUpgradedPrinterData. The sample's model code
// (family 0x40) lets both take the upgrade by steps; one of another model is replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelgen/sample_model.h"
#include "plat/le_bytes.h"
#include "vqprnui_fixture.h"

namespace {

using ConvertDevModeProc = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using GetUpgradedPrinterDataProc = BOOL(WINAPI*)(HANDLE, LPBYTE, LPDWORD);

constexpr LONG kDevmodeSize = 1556;
constexpr DWORD kRecordSize = 4744;
constexpr WORD kCurrentVersion = 0x5110;
constexpr WORD kCurrentLayout = 0x218c;
constexpr WORD kOldLayout = 0x2000;

// DEVMODE offsets: dmCopies, the private version and layout id, the word of bit settings
// 0x0501-0x0520, and settings 454 and 455.
constexpr size_t kCopies = 86, kPrivateVersion = 220, kLayoutId = 222, kBits0501 = 288;
constexpr size_t kSetting454 = 1506, kSetting455 = 1507;
constexpr DWORD Bit(WORD ddmid) {
    return 1u << (ddmid - 0x0501);
}

// PrinterDataRecord offsets: version, layout id, model code (5137), the word of option flags
// 0x1001-0x1020, and the option bytes 0x1104, 0x1105, 0x1107 (4359) and 0x110a (4362).
constexpr size_t kRecordVersion = 2, kRecordLayout = 4, kModelCode = 1188, kOptionBits = 8;
constexpr size_t kPaperSetting = 4428, kInTray = 4429, kSetting4359 = 4436, kSetting4362 = 4460;
constexpr DWORD kOption4097 = 1u << 0, kOption4101 = 1u << 4;

class StoredUpgrades : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        convert_ = Entry<ConvertDevModeProc>("DrvConvertDevMode");
        get_ = Entry<GetUpgradedPrinterDataProc>("GetUpgradedPrinterData");
        ASSERT_TRUE(convert_ && get_);
    }
    std::vector<BYTE> Convert(std::vector<BYTE> stored, DWORD mode) {
        std::vector<BYTE> out(kDevmodeSize, 0xEE);
        LONG size = kDevmodeSize;
        std::u16string name = u"Office";
        EXPECT_EQ(convert_(name.data(), Dm(stored), Dm(out), &size, mode), TRUE);
        return out;
    }
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) {
        return reinterpret_cast<DEVMODEW*>(bytes.data());
    }
    std::vector<BYTE> Record() {
        std::vector<BYTE> record(kRecordSize);
        DWORD size = kRecordSize;
        EXPECT_EQ(get_(printer_, record.data(), &size), TRUE);
        return record;
    }
    // The record as an older build kept it: chunks of 768 bytes and the size, in the printer's
    // data.
    void Store(const std::vector<BYTE>& record) {
        std::u16string name = u"Office";
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
        DWORD chunk = 0;
        for (size_t at = 0; at < record.size(); at += 768) {
            std::u16string value = u"PrinterData" + plat::FromUtf8(std::to_string(++chunk));
            const DWORD bytes = static_cast<DWORD>(std::min<size_t>(768, record.size() - at));
            EXPECT_EQ(SetPrinterDataW(printer, value.data(), REG_BINARY,
                                      const_cast<BYTE*>(record.data() + at), bytes),
                      static_cast<DWORD>(ERROR_SUCCESS));
        }
        DWORD size = static_cast<DWORD>(record.size());
        std::u16string sizeName = u"PrinterDataSize";
        EXPECT_EQ(SetPrinterDataW(printer, sizeName.data(), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&size), sizeof size),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(printer);
    }

    ConvertDevModeProc convert_ = nullptr;
    GetUpgradedPrinterDataProc get_ = nullptr;
};

// A DEVMODE of private version 0x5004 keeps its settings and gains the flag bytes that version
// lacked (454: 1 for flag 1308, 2 for flag 1311; 455: 1 for flag 1306, 2 for flag 1309); one of
// the current version keeps its settings and gets the current layout id; one of a newer version
// is replaced by the defaults.
TEST_F(StoredUpgrades, OldDevmodesConvertByStepsThroughDrvConvertDevMode) {
    std::vector<BYTE> defaults(kDevmodeSize);
    LONG size = kDevmodeSize;
    std::u16string name = u"Office";
    ASSERT_EQ(convert_(name.data(), nullptr, Dm(defaults), &size, CDM_DRIVER_DEFAULT), TRUE);
    const WORD defaultCopies = le::Load16(defaults.data() + kCopies);
    ASSERT_NE(defaultCopies, 7);

    struct Case {
        const char* what;
        WORD version;
        DWORD flags;  // of 0x0501-0x0520
        WORD copies;
        BYTE setting454, setting455;
    } cases[] = {
        {"by steps", 0x5004, Bit(0x051c) | Bit(0x051f) | Bit(0x051a), 7, 3, 1},
        {"by steps, other flags", 0x5004, Bit(0x051d), 7, 0, 2},
        {"same version", kCurrentVersion, 0, 7, 0x5A, 0x5B},
        {"newer version", kCurrentVersion + 1, 0, defaultCopies, defaults[kSetting454],
         defaults[kSetting455]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> stored = defaults;
        le::Store16(stored.data() + kPrivateVersion, c.version);
        le::Store16(stored.data() + kLayoutId, kOldLayout);
        le::Store16(stored.data() + kCopies, 7);
        const DWORD cleared = le::Load32(stored.data() + kBits0501) &
                              ~(Bit(0x051a) | Bit(0x051c) | Bit(0x051d) | Bit(0x051f));
        le::Store32(stored.data() + kBits0501, cleared | c.flags);
        stored[kSetting454] = 0x5A;
        stored[kSetting455] = 0x5B;
        const std::vector<BYTE> out = Convert(stored, CDM_CONVERT);
        EXPECT_EQ(le::Load16(out.data() + kPrivateVersion), kCurrentVersion);
        EXPECT_EQ(le::Load16(out.data() + kLayoutId), kCurrentLayout);
        EXPECT_EQ(le::Load16(out.data() + kCopies), c.copies);
        EXPECT_EQ(out[kSetting454], c.setting454);
        EXPECT_EQ(out[kSetting455], c.setting455);
    }
}

// A record of version 0x5004 in an older layout keeps its options and gains the settings that
// version lacked: 4359 is 1 for family 0x40 when option 4101 is set, 4362 follows option 4097.
// A record of another model code is replaced by the defaults.
TEST_F(StoredUpgrades, OldPrinterRecordsUpgradeByStepsThroughGetUpgradedPrinterData) {
    const std::vector<BYTE> current = Record();
    ASSERT_EQ(le::Load16(current.data() + kModelCode), modelgen::kSampleModelCode);
    ASSERT_EQ(modelgen::kSampleModelCode & 0xFFF0, 0x40);

    std::vector<BYTE> stored = current;
    le::Store16(stored.data() + kRecordVersion, 0x5004);
    le::Store16(stored.data() + kRecordLayout, kOldLayout);
    le::Store32(stored.data() + kOptionBits,
                le::Load32(stored.data() + kOptionBits) | kOption4097 | kOption4101);
    stored[kPaperSetting] = 1;
    stored[kInTray] = 3;
    stored[kSetting4359] = 10;
    stored[kSetting4362] = 0;
    Store(stored);
    std::vector<BYTE> record = Record();
    EXPECT_EQ(le::Load16(record.data() + kRecordVersion), kCurrentVersion);
    EXPECT_EQ(le::Load16(record.data() + kRecordLayout), kCurrentLayout);
    EXPECT_EQ(le::Load16(record.data() + kModelCode), modelgen::kSampleModelCode);
    EXPECT_EQ(record[kPaperSetting], 1);
    EXPECT_EQ(record[kInTray], 3);
    EXPECT_EQ(record[kSetting4359], 1);
    EXPECT_EQ(record[kSetting4362], 1);

    le::Store16(stored.data() + kModelCode, modelgen::kSampleModelCode ^ 0x100);
    Store(stored);
    record = Record();
    EXPECT_EQ(le::Load16(record.data() + kRecordVersion), kCurrentVersion);
    EXPECT_EQ(le::Load16(record.data() + kModelCode), modelgen::kSampleModelCode);
    EXPECT_EQ(record[kPaperSetting], current[kPaperSetting]);
    EXPECT_EQ(record[kSetting4359], current[kSetting4359]);
}

}  // namespace
