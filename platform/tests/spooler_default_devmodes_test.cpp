// A printer's default DEVMODEs: the global one its administrators set (level 8, and level 2's
// pDevMode), and each user's own (level 9), which stands for the global one for that user only
// and which a new global one replaces.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "spooler_fixture.h"

namespace {

// A DEVMODE of the fixture's size with `paper` and the driver bytes `extra`.
std::vector<BYTE> Devmode(short paper, BYTE extra) {
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = 4;
    dm.dmPaperSize = paper;
    std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(&dm), reinterpret_cast<BYTE*>(&dm + 1));
    bytes.insert(bytes.end(), 4, extra);
    return bytes;
}

class DefaultDevmodes : public SpoolerAdminTest {
  protected:
    // The paper of the DEVMODE that level 2, 8 or 9 answers, its driver bytes checked to match;
    // 0 when the level answers none.
    static short Paper(HANDLE h, DWORD level) {
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(GetPrinterW(h, level, buffer.data(), needed, &needed)) << level;
        const DEVMODEW* dm = level == 2
                                 ? reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode
                                 : reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode;
        if (!dm) return 0;
        auto* extra = reinterpret_cast<const BYTE*>(dm) + dm->dmSize;
        // Every fixture DEVMODE's driver bytes repeat the low byte of its paper.
        if (dm->dmDriverExtra == 4) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(extra[i], static_cast<BYTE>(dm->dmPaperSize)) << level;
        }
        return dm->dmPaperSize;
    }

    // Sets a DEVMODE with `paper` at level 8 or 9 (0: none); the call's result.
    static BOOL Set(HANDLE h, DWORD level, short paper) {
        std::vector<BYTE> dm = Devmode(paper, static_cast<BYTE>(paper));
        PRINTER_INFO_9W info{paper ? reinterpret_cast<DEVMODEW*>(dm.data()) : nullptr};
        return SetPrinterW(h, level, reinterpret_cast<BYTE*>(&info), 0);
    }

  public:
    struct Seen {
        short two, eight, nine;
        bool operator==(const Seen&) const = default;
    };

  protected:
    static Seen Look(HANDLE h) { return {Paper(h, 2), Paper(h, 8), Paper(h, 9)}; }
};

std::ostream& operator<<(std::ostream& out, const DefaultDevmodes::Seen& s) {
    return out << "level 2: " << s.two << ", 8: " << s.eight << ", 9: " << s.nine;
}

TEST_F(DefaultDevmodes, EachUserSeesTheirOwnDefaultsOverThePrinters) {
    plat::SetCurrentUser(u"alice");
    HANDLE alice = Open(u"Office", PRINTER_ACCESS_USE);
    ASSERT_NE(alice, nullptr);
    // The installed DEVMODE (A4) is the global one; no user has one of their own.
    EXPECT_EQ(Look(alice), (Seen{DMPAPER_A4, DMPAPER_A4, 0}));

    ASSERT_TRUE(Set(alice, 9, DMPAPER_A3));
    EXPECT_EQ(Look(alice), (Seen{DMPAPER_A3, DMPAPER_A4, DMPAPER_A3}));
    plat::SetCurrentUser(u"bob");
    EXPECT_EQ(Look(alice), (Seen{DMPAPER_A4, DMPAPER_A4, 0})) << "bob sees alice's defaults";

    // The administrator's new global DEVMODE reaches bob, and alice keeps hers...
    ASSERT_TRUE(Set(admin_, 8, DMPAPER_A5));
    EXPECT_EQ(Look(alice), (Seen{DMPAPER_A5, DMPAPER_A5, 0}));
    plat::SetCurrentUser(u"alice");
    EXPECT_EQ(Look(alice), (Seen{DMPAPER_A3, DMPAPER_A5, DMPAPER_A3}));
    // ...until she removes hers, or sets the global one herself, which resets hers to it.
    ASSERT_TRUE(Set(alice, 9, 0));
    EXPECT_EQ(Look(alice), (Seen{DMPAPER_A5, DMPAPER_A5, 0}));
    ASSERT_TRUE(Set(alice, 9, DMPAPER_A3));
    ASSERT_TRUE(Set(admin_, 8, DMPAPER_LETTER));
    EXPECT_EQ(Look(alice), (Seen{DMPAPER_LETTER, DMPAPER_LETTER, 0}));
    ClosePrinter(alice);
}

// Level 2 as a caller uses it: the record read, its DEVMODE changed, the record set again.
TEST_F(DefaultDevmodes, LevelTwoSetsThePrintersDevmodeFromTheRecordItRead) {
    ASSERT_TRUE(Set(admin_, 9, DMPAPER_A3));
    DWORD needed = 0;
    GetPrinterW(admin_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(admin_, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    std::vector<BYTE> letter = Devmode(DMPAPER_LETTER, DMPAPER_LETTER);
    info->pDevMode = reinterpret_cast<DEVMODEW*>(letter.data());
    ASSERT_TRUE(SetPrinterW(admin_, 2, buffer.data(), 0));
    EXPECT_EQ(Look(admin_), (Seen{DMPAPER_LETTER, DMPAPER_LETTER, DMPAPER_LETTER}));
    // Without a DEVMODE the record changes nothing.
    info->pDevMode = nullptr;
    ASSERT_TRUE(SetPrinterW(admin_, 2, buffer.data(), 0));
    EXPECT_EQ(Paper(admin_, 8), DMPAPER_LETTER);

    // A record asking for what this spooler does not change here is refused whole.
    info->pDevMode = reinterpret_cast<DEVMODEW*>(letter.data());
    reinterpret_cast<DEVMODEW*>(letter.data())->dmPaperSize = DMPAPER_A5;
    info->pPortName = const_cast<LPWSTR>(u"LPT2:");
    EXPECT_FALSE(SetPrinterW(admin_, 2, buffer.data(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(Paper(admin_, 8), DMPAPER_LETTER);
}

TEST_F(DefaultDevmodes, RefusedCallsChangeNothing) {
    HANDLE user = Open(u"Office", PRINTER_ACCESS_USE);
    ASSERT_NE(user, nullptr);
    std::vector<BYTE> a5 = Devmode(DMPAPER_A5, DMPAPER_A5);
    PRINTER_INFO_8W withA5{reinterpret_cast<DEVMODEW*>(a5.data())};
    std::vector<BYTE> shortHeader = a5;
    reinterpret_cast<DEVMODEW*>(shortHeader.data())->dmSize = 8;
    PRINTER_INFO_8W withShortHeader{reinterpret_cast<DEVMODEW*>(shortHeader.data())};
    PRINTER_INFO_8W none{nullptr};
    PRINTER_INFO_2W record{};
    record.pDevMode = reinterpret_cast<DEVMODEW*>(a5.data());
    record.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    DWORD status = 0;
    struct Case {
        const char* what;
        HANDLE printer;
        DWORD level;
        void* info;
        DWORD command;
        DWORD error;
    } cases[] = {
        {"global defaults by a user", user, 8, &withA5, 0, ERROR_ACCESS_DENIED},
        {"level 2 by a user", user, 2, &record, 0, ERROR_ACCESS_DENIED},
        {"a level not set here", admin_, 5, &withA5, 0, ERROR_INVALID_LEVEL},
        {"a command beside a level", admin_, 8, &withA5, 1, ERROR_INVALID_LEVEL},
        {"pausing", admin_, 0, nullptr, 1, ERROR_NOT_SUPPORTED},
        {"no record", admin_, 8, nullptr, 0, ERROR_INVALID_PARAMETER},
        {"no global DEVMODE", admin_, 8, &none, 0, ERROR_INVALID_PARAMETER},
        {"a header shorter than its fields", user, 9, &withShortHeader, 0, ERROR_INVALID_PARAMETER},
        {"the server", nullptr, 8, &withA5, 0, ERROR_INVALID_HANDLE},
        {"a status", admin_, 0, &status, 4 /*PRINTER_CONTROL_SET_STATUS*/, ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_FALSE(SetPrinterW(c.printer, c.level, static_cast<BYTE*>(c.info), c.command));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(Look(admin_), (Seen{DMPAPER_A4, DMPAPER_A4, 0}));
    }
    // A user may set their own.
    EXPECT_TRUE(SetPrinterW(user, 9, reinterpret_cast<BYTE*>(&withA5), 0));
    EXPECT_EQ(Paper(user, 2), DMPAPER_A5);
    ClosePrinter(user);
}

// A printer removed and added again under its name does not inherit the user's old defaults.
TEST_F(DefaultDevmodes, ARemovedPrinterTakesTheUsersDefaultsWithIt) {
    ASSERT_TRUE(Set(admin_, 9, DMPAPER_A3));
    ClosePrinter(admin_);
    ASSERT_EQ(plat::DeletePrinterByName(u"OFFICE"), 0u);
    ASSERT_EQ(plat::AddTestPrinter(Setup(u"Office")), 0u);
    admin_ = Open(u"Office", PRINTER_ALL_ACCESS);
    ASSERT_NE(admin_, nullptr);
    EXPECT_EQ(Look(admin_), (Seen{DMPAPER_A4, DMPAPER_A4, 0}));
}

}  // namespace

// A store from before the spooler noted which users hold a DEVMODE of their own: the users who
// set one then still see it once the store is taken up, as nothing tells which of them did.
TEST_F(DefaultDevmodes, AUsersOwnDevmodeOfAnEarlierStoreIsStillSeen) {
    plat::SetCurrentUser(u"alice");
    HANDLE alice = Open(u"Office", PRINTER_ACCESS_USE);
    ASSERT_NE(alice, nullptr);
    ASSERT_TRUE(Set(alice, 9, DMPAPER_A3));
    ClosePrinter(alice);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Root() + "/system/spooler.db").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE user_devmodes; PRAGMA user_version=6;", nullptr, nullptr,
                           &message),
              SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    // A new process takes the store up.
    plat::ResetAll();
    plat::SetCurrentUser(u"alice");
    alice = Open(u"Office", PRINTER_ACCESS_USE);
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(Look(alice), (Seen{DMPAPER_A3, DMPAPER_A4, DMPAPER_A3}));
    ClosePrinter(alice);
}
