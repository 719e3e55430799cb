// The spooler's printer events and driver upgrade as vqprnui answers them for the printer
// "Office": what an installation leaves in its printer data, the per-user key a deletion
// removes, and the upgrade's refusals and its rewrite of an older device block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/storage/chunked_data.h"
#include "plat/le_bytes.h"
#include "setting_table.h"
#include "vqprnui_fixture.h"
#include "win/printer_ui.h"

namespace {

using Bytes = std::vector<BYTE>;
using EventProc = BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM);
using UpgradeProc = BOOL(WINAPI*)(DWORD, LPBYTE);

class PrinterEvents : public VqprnuiTest {
  protected:
    BOOL Event(INT event, const std::u16string& printer = u"Office") {
        std::u16string name = printer;
        return Entry<EventProc>("DrvPrinterEvent")(name.data(), event, 0, 0);
    }
    BOOL Upgrade(DWORD level, const char16_t* printer) {
        std::u16string name = printer ? printer : u"";
        DRIVER_UPGRADE_INFO_1 info{printer ? name.data() : nullptr, nullptr};
        return Entry<UpgradeProc>("DrvUpgradePrinter")(level, reinterpret_cast<LPBYTE>(&info));
    }
    bool Value(const std::u16string& name, DWORD* type, Bytes* bytes) const {
        std::u16string n = name;
        DWORD needed = 0;
        if (GetPrinterDataW(printer_, n.data(), type, nullptr, 0, &needed) != ERROR_MORE_DATA)
            return false;
        bytes->assign(needed, 0);
        return GetPrinterDataW(printer_, n.data(), type, bytes->data(), needed, &needed) ==
               ERROR_SUCCESS;
    }
    Bytes PrnId() const {
        DWORD type = 0;
        Bytes id;
        Value(u"PRNID", &type, &id);
        return id;
    }
    // The model's prefix of the users' keys and the PRNID in hexadecimal: the printer-id value
    // without a separator, the per-user key as its sub key.
    std::u16string UserKey(const char16_t* prefix = u"Software\\VQ\\Users\\") const {
        std::u16string key = prefix;
        for (BYTE b : PrnId()) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", b);
            key += static_cast<char16_t>(digits[0]);
            key += static_cast<char16_t>(digits[1]);
        }
        return key;
    }
    static bool KeyExists(const std::u16string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    bool HasForm(const std::u16string& name) const {
        std::u16string n = name;
        DWORD needed = 0;
        GetFormW(printer_, n.data(), 1, nullptr, 0, &needed);
        return needed > 0;
    }
};

TEST_F(PrinterEvents, InitializeStoresWhatTheDriverKeepsOfThePrinter) {
    EXPECT_FALSE(HasForm(u"Custom1"));
    ASSERT_TRUE(Event(PRINTER_EVENT_INITIALIZE));
    const Bytes id = PrnId();
    ASSERT_EQ(id.size(), 16u);
    DWORD type = 0;
    Bytes bytes;
    ASSERT_TRUE(Value(u"PrinterID", &type, &bytes));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data())),
              UserKey(u"Software\\VQ\\Users"));
    EXPECT_TRUE(Value(u"SPLUserModePrinterDriver", &type, &bytes));
    // The printer-level record, the device record and its sheet data, all in the current layout.
    BYTE* record = nullptr;
    DWORD length = 0;
    ASSERT_EQ(Prd_ReadChunkedData(printer_, &record, &length, u"N_Dev", u"N_DevSize"), 1);
    EXPECT_EQ(length, 24 + kDeviceRecordSize);
    EXPECT_EQ(le::Load32(record + 16), 0x5110u);
    GlobalFree(record);
    EXPECT_TRUE(Value(u"PrinterDataSize", &type, &bytes) || Value(u"PrinterData", &type, &bytes));
    // The sample model has no job-owner component (capability bit 43 clear).
    ASSERT_TRUE(Value(u"SupportJobOwnerTool", &type, &bytes));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(le::Load32(bytes.data()), 0u);
    EXPECT_TRUE(HasForm(u"Custom1"));

    // Installing again, and upgrading, keep the identifier that names the user's keys.
    ASSERT_TRUE(Event(PRINTER_EVENT_INITIALIZE));
    EXPECT_EQ(PrnId(), id);
    ASSERT_TRUE(Upgrade(1, u"Office"));
    EXPECT_EQ(PrnId(), id);
}

TEST_F(PrinterEvents, DeletionsRemoveThePrintersUserKeyAndOtherEventsDoNothing) {
    for (INT event : {PRINTER_EVENT_DELETE_CONNECTION, PRINTER_EVENT_DELETE}) {
        ASSERT_TRUE(Event(PRINTER_EVENT_INITIALIZE));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, UserKey().c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The per-user store marks a local printer's key with its attributes.
        const DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
        RegSetValueExW(key, nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes),
                       sizeof attributes);
        RegCloseKey(key);
        for (INT other : {PRINTER_EVENT_CONFIGURATION_CHANGE, PRINTER_EVENT_ADD_CONNECTION,
                          PRINTER_EVENT_CACHE_REFRESH, 99}) {
            EXPECT_TRUE(Event(other));
            EXPECT_TRUE(KeyExists(UserKey())) << other;
        }
        EXPECT_TRUE(Event(event));
        EXPECT_FALSE(KeyExists(UserKey())) << event;
    }
    // A printer that is not there is no failure toward the spooler.
    EXPECT_TRUE(Event(PRINTER_EVENT_INITIALIZE, u"Nobody"));
}

TEST_F(PrinterEvents, AnUpgradeIsRefusedWithoutLevelOneOrAPrinter) {
    const struct {
        DWORD level;
        const char16_t* printer;
    } cases[] = {{2, u"Office"}, {0, u"Office"}, {1, nullptr}, {1, u"Nobody"}};
    for (const auto& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(Upgrade(c.level, c.printer)) << c.level;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.level;
    }
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Entry<UpgradeProc>("DrvUpgradePrinter")(1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PrinterEvents, AnUpgradeRewritesAnOlderDeviceBlockInTheCurrentLayout) {
    // An earlier driver's blobs: a device block of version 0x5100 with a 100-byte record and a
    // fax send list of one address behind it, and 8 bytes of sheet data.
    Bytes device(24 + 100, 0x5A);
    std::memcpy(device.data(), u"NDEV001", 16);
    le::Store32(device.data() + 16, 0x5100);
    le::Store32(device.data() + 20, 100);
    Bytes fax(1442 + 742, 0x33);
    std::memcpy(fax.data(), u"DFAX001", 16);
    le::Store16(fax.data() + 16, 1);
    device.insert(device.end(), fax.begin(), fax.end());
    Bytes sheet(20 + 8, 0x77);
    std::memcpy(sheet.data(), u"TMBINFO", 16);
    le::Store32(sheet.data() + 16, 8);
    {
        HANDLE full = nullptr;
        std::u16string name = u"Office";
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &full, &defaults));
        const int written =
            Prd_WriteChunkedData(full, device.data(), static_cast<DWORD>(device.size()), u"N_Dev",
                                 u"N_DevSize") &&
            Prd_WriteChunkedData(full, sheet.data(), static_cast<DWORD>(sheet.size()), u"TMBInfo",
                                 u"TMBInfoSize");
        ClosePrinter(full);
        ASSERT_EQ(written, 1);
    }
    ASSERT_TRUE(Upgrade(1, u"Office"));
    BYTE* raw = nullptr;
    DWORD length = 0;
    ASSERT_EQ(Prd_ReadChunkedData(printer_, &raw, &length, u"N_Dev", u"N_DevSize"), 1);
    const Bytes stored(raw, raw + length);
    GlobalFree(raw);
    ASSERT_EQ(stored.size(), 24 + kDeviceRecordSize + fax.size());
    EXPECT_EQ(le::Load32(stored.data() + 16), 0x5110u);
    EXPECT_EQ(le::Load32(stored.data() + 20), kDeviceRecordSize);
    // The record carries the current version in its first field; the rest of the old record's
    // bytes lead it, and the fax list follows unchanged.
    EXPECT_EQ(le::Load16(stored.data() + 24), 0x5110u);
    EXPECT_EQ(Bytes(stored.begin() + 26, stored.begin() + 124), Bytes(98, 0x5A));
    EXPECT_EQ(Bytes(stored.begin() + 24 + kDeviceRecordSize, stored.end()), fax);
    ASSERT_EQ(Prd_ReadChunkedData(printer_, &raw, &length, u"TMBInfo", u"TMBInfoSize"), 1);
    EXPECT_EQ(Bytes(raw, raw + length), sheet);
    GlobalFree(raw);
}

}  // namespace
