// Printer data: the answers and error codes of reading, writing without administer rights,
// the keys of the Ex calls, the enumeration order and survival across a restart.
#include <gtest/gtest.h>

#include <cstring>

#include "spooler_fixture.h"

namespace {

// Exercises the printer data calls through admin_, the handle with write access that the base
// fixture supplies. These calls return their error code directly, so results are compared with it
// and not with GetLastError. Each test writes its values first and then reads them back by name,
// by key or by index, so later expectations depend on the writes above them. The restart test
// replaces admin_ after a reset and then goes on using it across the deletion of the printer.
class PrinterDataTest : public SpoolerAdminTest {
  protected:
};

// const_cast can drop const but not change the character type, so this compiles only where WCHAR
// is char16_t. The result points at a literal and may go only to calls that read the name.
LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

}  // namespace

TEST_F(PrinterDataTest, ReadAnswersSizeTypeAndErrors) {
    BYTE id[16];
    // Distinct bytes let the memcmp below notice a shifted or shortened copy.
    for (int i = 0; i < 16; ++i)
        id[i] = static_cast<BYTE>(i * 3);
    ASSERT_EQ(SetPrinterDataW(admin_, W(u"PRNID"), REG_BINARY, id, sizeof id), 0u);

    // The rows walk the size boundary: no buffer and 15 bytes are refused with the full 16
    // reported, 16 fits exactly, and 100 still reports 16. The lower-case row shows that lookup
    // ignores case.
    struct Case {
        const char16_t* name;
        bool buffer;
        DWORD size;
        DWORD result;
        DWORD needed;
    } cases[] = {
        {u"PRNID", false, 0, ERROR_MORE_DATA, 16},  // the driver's test for existence
        {u"PRNID", true, 15, ERROR_MORE_DATA, 16},
        {u"prnid", true, 16, ERROR_SUCCESS, 16},
        {u"PRNID", true, 100, ERROR_SUCCESS, 16},
        {u"Missing", true, 100, ERROR_FILE_NOT_FOUND, 12345},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.name) + " " + std::to_string(c.size));
        BYTE out[100] = {};
        // The odd start value proves that a missing name leaves the size untouched, while the
        // other rows must overwrite it with 16.
        DWORD type = 0, needed = 12345;
        EXPECT_EQ(
            GetPrinterDataW(admin_, W(c.name), &type, c.buffer ? out : nullptr, c.size, &needed),
            c.result);
        EXPECT_EQ(needed, c.needed);
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
            EXPECT_EQ(std::memcmp(out, id, 16), 0);
        }
    }
}

TEST_F(PrinterDataTest, WritingNeedsAdministerRights) {
    // Access 0 asks for no particular right, so the open succeeds and the refusal has to come from
    // each write.
    HANDLE user = Open(u"Office", 0);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(SetDword(user, u"Permission", 1), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    DWORD one = 1;
    EXPECT_EQ(
        SetPrinterDataExW(user, u"DsDriver", u"x", REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
        static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The value must exist before the user tries to delete it, and the read below needs something
    // to return.
    ASSERT_EQ(SetDword(admin_, u"Permission", 1), 0u);
    EXPECT_EQ(DeletePrinterDataW(user, W(u"Permission")), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Reading needs no more than the right to print.
    DWORD value = 0, type = 0, needed = 0;
    EXPECT_EQ(
        GetPrinterDataW(user, W(u"Permission"), &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
        0u);
    EXPECT_EQ(value, 1u);
    ClosePrinter(user);

    EXPECT_EQ(DeletePrinterDataW(admin_, W(u"Permission")), 0u);
    // The second delete finds nothing, which proves that the first one removed the value.
    EXPECT_EQ(DeletePrinterDataW(admin_, W(u"Permission")),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PrinterDataTest, ExKeysAreSeparateStores) {
    BYTE yes = 1;
    ASSERT_EQ(SetPrinterDataExW(admin_, u"DsDriver", u"printDuplexSupported", REG_BINARY, &yes, 1),
              0u);
    DWORD needed = 0, type = 0;
    BYTE out = 0;
    // A name is unique only within its key: stored under DsDriver, it stays unknown to the plain
    // call.
    EXPECT_EQ(GetPrinterDataW(admin_, W(u"printDuplexSupported"), &type, &out, 1, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Key names ignore case too.
    EXPECT_EQ(
        GetPrinterDataExW(admin_, u"dsdriver", u"printDuplexSupported", &type, &out, 1, &needed),
        0u);
    EXPECT_EQ(out, 1);
    // The plain calls are the key "PrinterDriverData".
    ASSERT_EQ(SetDword(admin_, u"Flag", 7), 0u);
    DWORD value = 0;
    EXPECT_EQ(GetPrinterDataExW(admin_, u"PrinterDriverData", u"Flag", &type,
                                reinterpret_cast<BYTE*>(&value), 4, &needed),
              0u);
    EXPECT_EQ(value, 7u);
    // An empty key is a bad parameter; it does not stand for the default key.
    EXPECT_EQ(
        GetPrinterDataExW(admin_, u"", u"Flag", &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
        static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PrinterDataTest, EnumerationFollowsWriteOrder) {
    ASSERT_EQ(SetDword(admin_, u"Zeta", 1), 0u);
    BYTE blob[40] = {};
    ASSERT_EQ(SetPrinterDataW(admin_, W(u"Alpha"), REG_BINARY, blob, sizeof blob), 0u);
    ASSERT_EQ(SetDword(admin_, u"LongerName", 3), 0u);
    // Names match without case, so this overwrites Zeta instead of adding a fourth value, and
    // index 0 below still has the first spelling.
    ASSERT_EQ(SetDword(admin_, u"ZETA", 9), 0u);  // rewriting keeps the value's place

    // Both sizes zero: the largest name and the largest value.
    DWORD nameBytes = 0, dataBytes = 0, type = 0;
    ASSERT_EQ(EnumPrinterDataW(admin_, 0, nullptr, 0, &nameBytes, &type, nullptr, 0, &dataBytes),
              0u);
    // Sizes are in bytes: "LongerName" has 10 characters, 11 with the terminator, so 22. The two
    // maxima come from different values, since the 40 bytes are Alpha's.
    EXPECT_EQ(nameBytes, 2u * 11);
    EXPECT_EQ(dataBytes, 40u);

    struct Expect {
        const char16_t* name;
        DWORD type;
        DWORD size;
    } expected[] = {
        {u"Zeta", REG_DWORD, 4}, {u"Alpha", REG_BINARY, 40}, {u"LongerName", REG_DWORD, 4}};
    for (DWORD i = 0; i < 3; ++i) {
        WCHAR name[64];
        BYTE data[64];
        DWORD n = 0, d = 0;
        ASSERT_EQ(EnumPrinterDataW(admin_, i, name, sizeof name, &n, &type, data, sizeof data, &d),
                  0u);
        EXPECT_EQ(std::u16string(name), expected[i].name);
        EXPECT_EQ(type, expected[i].type);
        EXPECT_EQ(d, expected[i].size);
        EXPECT_EQ(n, 2 * (plat::WideLength(expected[i].name) + 1));
    }
    WCHAR name[64];
    BYTE data[64];
    DWORD n = 0, d = 0;
    // "Zeta" needs 10 bytes of name; 8 are too few.
    EXPECT_EQ(EnumPrinterDataW(admin_, 0, name, 8, &n, &type, data, sizeof data, &d),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(n, 10u);
    // Index 1 is Alpha with 40 bytes of data. The name fits, so the one missing data byte alone
    // causes the failure.
    EXPECT_EQ(EnumPrinterDataW(admin_, 1, name, sizeof name, &n, &type, data, 39, &d),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(d, 40u);
    // Three values take indexes 0 to 2, so 3 is the first past the end.
    EXPECT_EQ(EnumPrinterDataW(admin_, 3, name, sizeof name, &n, &type, data, sizeof data, &d),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));

    // Deleting closes the gap: Alpha moves from index 1 to 0, so a loop that deletes while
    // counting up would skip values.
    ASSERT_EQ(DeletePrinterDataW(admin_, W(u"Zeta")), 0u);
    ASSERT_EQ(EnumPrinterDataW(admin_, 0, name, sizeof name, &n, &type, data, sizeof data, &d), 0u);
    EXPECT_EQ(std::u16string(name), u"Alpha");
}

TEST_F(PrinterDataTest, DataSurvivesARestart) {
    ASSERT_EQ(SetDword(admin_, u"Kept", 42), 0u);
    ClosePrinter(admin_);
    plat::ResetAll();  // the process's connection and handles are gone, as after a restart
    admin_ = Open(u"Office", PRINTER_ALL_ACCESS);
    ASSERT_NE(admin_, nullptr);
    DWORD value = 0, type = 0, needed = 0;
    EXPECT_EQ(
        GetPrinterDataW(admin_, W(u"Kept"), &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
        0u);
    EXPECT_EQ(value, 42u);
    // Deleting the printer takes its data along.
    ASSERT_EQ(plat::DeletePrinterByName(u"Office"), 0u);
    // With the name in use again, the lookup below fails on the value and not on the printer.
    ASSERT_EQ(plat::AddTestPrinter(Setup(u"Office")), 0u);
    // admin_ was opened before the deletion, yet it reaches the new printer of the same name.
    EXPECT_EQ(
        GetPrinterDataW(admin_, W(u"Kept"), &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
        static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
