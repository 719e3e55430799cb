// Printers as the driver sees them: opening with access rights, the information levels with
// their sizes and packed strings, the driver's files and the enumeration of local printers.
#include <gtest/gtest.h>

#include <cstring>

#include "database_file.h"
#include "spooler_fixture.h"

namespace {

// Checks the spooler's two-step queries, where one call learns the byte count and the next fills a
// buffer with fixed structures followed by the strings and DEVMODE they point to. Query runs these
// steps and returns the buffer, so pointers read from it last only as long as that vector keeps
// its storage. Str turns such pointers into comparable text and keeps null apart from an empty
// string. The tests start from the fixture's "Office" printer and add, delete or reinstall
// printers around it, so the order of steps within a test matters.
std::u16string Str(const WCHAR* s) {
    return s ? std::u16string(s) : u"<null>";
}

// Asks once without a buffer, then with one byte too few, then with the size asked for.
std::vector<BYTE> Query(const std::function<BOOL(BYTE*, DWORD, DWORD*)>& call, DWORD* needed) {
    *needed = 0;
    // The call must fail and still report the size, because the steps below are built on that
    // number.
    EXPECT_FALSE(call(nullptr, 0, needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The 16 extra bytes are a guard zone with a known pattern, checked after the successful call.
    std::vector<BYTE> buffer(*needed + 16, 0xCD);
    DWORD again = 0;
    // This relies on a nonzero size; with 0 the unsigned subtraction would wrap to the largest
    // DWORD.
    EXPECT_FALSE(call(buffer.data(), *needed - 1, &again));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A short buffer gets the full size reported, not just the missing part.
    EXPECT_EQ(again, *needed);
    EXPECT_TRUE(call(buffer.data(), *needed, &again));
    // Nothing is written past the size the call asked for.
    for (size_t i = *needed; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0xCD);
    return buffer;
}

// The limit is needed and not buffer.size(), since the vector from Query is 16 guard bytes longer
// than the answer.
bool Inside(const std::vector<BYTE>& buffer, DWORD needed, const void* p) {
    auto* b = static_cast<const BYTE*>(p);
    return b >= buffer.data() && b < buffer.data() + needed;
}

}  // namespace

TEST_F(SpoolerTest, OpenChecksNameAndRights) {
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Nowhere"), &h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(h, nullptr);

    // A null name opens the print server itself instead of a printer.
    HANDLE server = Open(nullptr, 0);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(ClosePrinter(server));
    // The first close retires the handle, so using it again is an error.
    EXPECT_FALSE(ClosePrinter(server));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // Names compare without case; the handle answers the stored name.
    HANDLE office = Open(u"OFFICE", PRINTER_ALL_ACCESS);
    ASSERT_NE(office, nullptr);
    DWORD needed = 0;
    auto info = Query(
        [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(office, 4, b, n, need); }, &needed);
    EXPECT_EQ(Str(reinterpret_cast<PRINTER_INFO_4W*>(info.data())->pPrinterName), u"Office");
    ClosePrinter(office);
}

TEST_F(SpoolerTest, RefusedUserGetsNoAdministerRights) {
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"office", plat::CurrentUser(), true), 0u);
    // PRINTER_ALL_ACCESS includes the administer right, so the whole open is refused rather than
    // granted with fewer rights.
    struct Case {
        ACCESS_MASK access;
        bool opens;
    } cases[] = {
        {0, true},
        {PRINTER_ACCESS_USE, true},
        {PRINTER_ACCESS_ADMINISTER, false},
        {PRINTER_ALL_ACCESS, false},
    };
    for (const auto& c : cases) {
        HANDLE h = Open(u"Office", c.access);
        EXPECT_EQ(h != nullptr, c.opens) << std::hex << c.access;
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        if (h) ClosePrinter(h);
    }
    // The refusal is per user: another user still administers the printer.
    plat::SetCurrentUser(u"admin");
    HANDLE h = Open(u"Office", PRINTER_ALL_ACCESS);
    EXPECT_NE(h, nullptr);
    ClosePrinter(h);
}

TEST_F(SpoolerTest, PrinterLevelsAnswerSizesAndStrings) {
    HANDLE h = Open(u"Office", 0);
    ASSERT_NE(h, nullptr);
    // "Office" 7 characters with terminator, "LPT1:" 6, "VQ Printer Driver" 18.
    struct Case {
        DWORD level;
        DWORD needed;
    } cases[] = {
        {1, 32 + 2 * 26 + 2 * 7 + 2},  // description "Office,VQ Printer Driver,", name, comment
        {2, 466},                      // see below
        {4, 24 + 2 * 7},               // name; no server for a local printer
        {5, 32 + 2 * 7 + 2 * 6},       // name, port
    };
    // Level 2: 136 + name 14, share 2, port 12, driver 36, comment 2, location 2 = 204; the
    // DEVMODE (228 bytes) starts on the next 8-byte boundary, 208; then separator file 2,
    // "winprint" 18, "RAW" 8 and parameters 2.
    static_assert(136 + 14 + 2 + 12 + 36 + 2 + 2 == 204 && 208 + 228 + 2 + 18 + 8 + 2 == 466);
    // The fixed parts 32, 136, 24 and 32 are structure sizes with 8-byte pointers, and the totals
    // are 100, 466, 38 and 58. An empty string still costs 2 bytes for its terminator, while a
    // null pointer, such as the server name, adds nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        DWORD needed = 0;
        auto buffer = Query(
            [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, c.level, b, n, need); },
            &needed);
        EXPECT_EQ(needed, c.needed);
    }

    DWORD needed = 0;
    auto buffer = Query(
        [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 2, b, n, need); }, &needed);
    auto* two = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    EXPECT_EQ(two->pServerName, nullptr);
    EXPECT_EQ(Str(two->pPrinterName), u"Office");
    EXPECT_EQ(Str(two->pPortName), u"LPT1:");
    EXPECT_EQ(Str(two->pDriverName), u"VQ Printer Driver");
    EXPECT_EQ(Str(two->pDatatype), u"RAW");
    EXPECT_EQ(two->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
    ASSERT_NE(two->pDevMode, nullptr);
    // The pointers must lead into the caller's own buffer, whose lifetime the caller controls.
    EXPECT_TRUE(Inside(buffer, needed, two->pPrinterName));
    EXPECT_TRUE(Inside(buffer, needed, two->pDevMode));
    // The address itself is tested, so this needs the aligned offset 208 as well as a vector whose
    // storage starts on an 8-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(two->pDevMode) % 8, 0u);
    EXPECT_EQ(two->pDevMode->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(two->pDevMode->dmDriverExtra, 8);
    // The driver's private bytes follow the public structure directly: 220 + 8 gives the 228
    // counted above. Checking the first and the last of them catches a shifted or shortened tail.
    auto* extra = reinterpret_cast<const BYTE*>(two->pDevMode) + sizeof(DEVMODEW);
    EXPECT_EQ(extra[0], 0xA0);
    EXPECT_EQ(extra[7], 0xA7);

    // The assignment replaces the buffer's storage, so two and extra must not be used after it.
    buffer = Query([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 1, b, n, need); },
                   &needed);
    auto* one = reinterpret_cast<PRINTER_INFO_1W*>(buffer.data());
    EXPECT_EQ(Str(one->pDescription), u"Office,VQ Printer Driver,");
    EXPECT_EQ(Str(one->pName), u"Office");

    buffer = Query([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 5, b, n, need); },
                   &needed);
    auto* five = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
    EXPECT_EQ(Str(five->pPortName), u"LPT1:");
    EXPECT_EQ(five->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));

    BYTE small[8];
    // Eight bytes are too few for these structures, so this error shows that the level is judged
    // before the size.
    EXPECT_FALSE(GetPrinterW(h, 3, small, sizeof small, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, DriverInfoNamesTheModelAndLibraries) {
    HANDLE h = Open(u"Office", 0);
    ASSERT_NE(h, nullptr);
    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    DWORD needed = 0;
    // A null environment is answered with the machine's own, "Windows x64".
    auto buffer = Query(
        [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 2, b, n, need); },
        &needed);
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
    EXPECT_EQ(info->cVersion, 3u);
    EXPECT_EQ(Str(info->pName), u"VQ Printer Driver");
    EXPECT_EQ(Str(info->pEnvironment), u"Windows x64");
    EXPECT_EQ(Str(info->pDataFile), folder + u"MODEL.DDD");
    EXPECT_EQ(Str(info->pDriverPath), folder + u"vqrender.dll");
    EXPECT_EQ(Str(info->pConfigFile), folder + u"vqprnui.dll");
    // Characters with terminators: model name 18, environment 12, then the driver, data and config
    // paths. The folder counts three times because each path is stored in full.
    size_t strings = 18 + 12 + (folder.size() + 13) + (folder.size() + 10) + (folder.size() + 12);
    EXPECT_EQ(needed, sizeof(DRIVER_INFO_2W) + 2 * strings);

    // No driver is installed for this environment, so even a plain size query fails with the
    // driver error.
    EXPECT_FALSE(
        GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows NT x86"), 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    ClosePrinter(h);

    // The printer installed again with another model: the next answer names it, and an answer
    // asked for again is the same.
    ASSERT_EQ(plat::DeletePrinterByName(u"Office"), 0u);
    plat::PrinterSetup setup = Setup(u"Office");
    setup.dataFile = u"OTHER.DDD";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    // The earlier handle was closed before the deletion, so this one is opened on the new
    // installation.
    h = Open(u"Office", 0);
    ASSERT_NE(h, nullptr);
    for (int twice = 0; twice < 2; ++twice) {
        buffer = Query([&](BYTE* b, DWORD n,
                           DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); },
                       &needed);
        const auto* three = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
        EXPECT_EQ(Str(three->pDataFile), folder + u"OTHER.DDD");
        EXPECT_EQ(Str(three->pConfigFile), folder + u"vqprnui.dll");
    }
    ClosePrinter(h);
}

TEST_F(SpoolerTest, EnumeratesLocalPrintersByName) {
    // Annex is added after Office but listed before it below, so the order is by name and not by
    // creation.
    ASSERT_EQ(plat::AddTestPrinter(Setup(u"Annex")), 0u);
    // Names are unique without regard to case.
    EXPECT_EQ(plat::AddTestPrinter(Setup(u"annex")),
              static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
    // A comma inside a name would blur the level 1 description, where commas separate name and
    // driver.
    EXPECT_EQ(plat::AddTestPrinter(Setup(u"Bad,Name")),
              static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    for (DWORD level : {4u, 2u}) {
        SCOPED_TRACE(level);
        // Starting at 99 shows that the failing call itself sets the count to 0.
        DWORD needed = 0, count = 99;
        EXPECT_FALSE(
            EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &count));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(count, 0u);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), needed,
                                  &needed, &count));
        ASSERT_EQ(count, 2u);
        if (level == 4) {
            auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
            // Both structures stand together at the front as an array, with the strings behind: 2
            // * 24 + 2 * (6 + 7) = 74 bytes.
            EXPECT_EQ(needed, 2 * sizeof(PRINTER_INFO_4W) + 2 * (6 + 7));
            EXPECT_EQ(Str(info[0].pPrinterName), u"Annex");
            EXPECT_EQ(Str(info[1].pPrinterName), u"Office");
        } else {
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
            EXPECT_EQ(Str(info[0].pPrinterName), u"Annex");
            EXPECT_EQ(Str(info[1].pPortName), u"LPT1:");
            EXPECT_EQ(info[1].pDevMode->dmDriverExtra, 8);
        }
    }
    ASSERT_EQ(plat::DeletePrinterByName(u"ANNEX"), 0u);
    DWORD needed = 0, count = 0;
    // The result is ignored because only the size matters here: one structure and "Office" make 24
    // + 14 = 38.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    EXPECT_EQ(needed, sizeof(PRINTER_INFO_4W) + 2 * 7);
    EXPECT_EQ(plat::DeletePrinterByName(u"Annex"), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

    // With no printer left, the size query itself succeeds with nothing to return.
    ASSERT_EQ(plat::DeletePrinterByName(u"Office"), 0u);
    // Both outputs hold nonzero values beforehand, needed still being 38, so the zeros below must
    // come from the call.
    count = 99;
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(count, 0u);
}

TEST_F(SpoolerTest, DevmodeMustMatchItsSizes) {
    auto setup = Setup(u"Broken");
    setup.devmode.pop_back();  // one driver byte short of dmSize + dmDriverExtra
    EXPECT_EQ(plat::AddTestPrinter(setup), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // An empty DEVMODE is allowed and means the printer has none. The refused attempt must leave
    // nothing behind, or this second add would meet an existing name.
    setup.devmode.clear();
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    HANDLE h = Open(u"Broken", 0);
    DWORD needed = 0;
    // Called only for the size; it fails for want of a buffer.
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed));
    // A printer without a DEVMODE answers null, so readers of level 2 must test the pointer before
    // using it.
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode, nullptr);
    ClosePrinter(h);
}

TEST_F(SpoolerTest, AFlushPutsTheStoreIntoItsDatabaseFile) {
    ASSERT_EQ(plat::AddTestPrinter(Setup(u"Flushed")), 0u);
    EXPECT_EQ(plat::FlushSpoolerStore(), 0u);
    // The count reaches 2 only if the fixture's printer and the one added here are both in the
    // file.
    EXPECT_EQ(CountInFileAlone(Root() + "/system/spooler.db",
                               "SELECT count(*) FROM printers WHERE name IN ('Office', 'Flushed')"),
              2);
}
