// The printer-level record as the spooler keeps it: defaults when nothing is stored, a stored
// record with the user's own part merged in and the enforced settings over it, older versions
// and layouts, a store that keeps every user's own values out of the printer's copy, and two
// users of one printer who each find their own values again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings/feature_defaults.h"
#include "core/storage/chunked_data.h"
#include "core/storage/printer_record.h"
#include "core/storage/user_setting_store.h"
#include "model_test_support.h"
#include "plat/le_bytes.h"
#include "store_fixture.h"

namespace {

using Record = std::vector<BYTE>;

// Runs the printer-level load and save against a printer of the test's own. Store and Stored read
// and write the raw value under kPrdPrinterData, so a test can plant an old or foreign record and
// look at the printer's copy without the merge. Load goes through Prd_LoadPrinterData, where the
// user's part and the enforced settings come in. SaveAsUser needs both stores: the printer's copy
// leaves the user's own values out, so they survive only if they are also saved for the user.
class PrinterRecord : public StoreTest {
  protected:
    Record Defaults() {
        Record record(kPrinterDataRecordSize);
        std::vector<BYTE> container(kSettingsContainerSize);
        EXPECT_EQ(Ddm_FillDefaults(model_, container.data(), record.data(), kNoPrinterName), 1);
        return record;
    }
    void Store(const Record& record) {
        ASSERT_EQ(Prd_WriteIndexedData(printer_, record.data(), static_cast<DWORD>(record.size()),
                                       kPrdPrinterData),
                  1);
    }
    Record Stored() {
        DWORD length = 0;
        // The first call passes no buffer and only asks for the length; the second reads that many
        // bytes. A record longer than kPrinterDataRecordSize therefore comes back whole.
        EXPECT_EQ(Prd_ReadIndexedData(printer_, kPrdPrinterData, nullptr, &length), 1);
        Record record(length);
        EXPECT_EQ(Prd_ReadIndexedData(printer_, kPrdPrinterData, record.data(), &length), 1);
        return record;
    }
    Record Load(HANDLE printer = nullptr, int expected = 1) {
        // Filled with 0xEE so that bytes the load fails to write do not pass for zeros or empty
        // texts.
        Record record(kPrinterDataRecordSize, 0xEE);
        EXPECT_EQ(Prd_LoadPrinterData(printer ? printer : printer_, record.data(), model_),
                  expected);
        return record;
    }
    // What a property sheet does when the user presses OK: the user's part to the user's
    // store, the record to the printer.
    void SaveAsUser(Record& record) {
        BYTE usi[kUserSettingInfoSize];
        // The user's part is cut out of the full record into its own block first; kUsiWhole then
        // saves that block as a whole.
        ASSERT_EQ(Usr_BuildUserSettingInfo(printer_, model_, record.data(), usi), 1);
        ASSERT_EQ(Usr_SaveUserSettingInfo(printer_, model_, usi, kUsiWhole), 1);
        ASSERT_EQ(Prd_SavePrinterData(printer_, record.data(), model_, 1), 1);
    }
};

TEST_F(PrinterRecord, WithoutAStoredRecordTheDefaultsWithTheEnforcedSettings) {
    Record record = Load();
    EXPECT_EQ(Int(record, setting::kPrinterDataVersion), 0x5110);
    EXPECT_EQ(Int(record, setting::kPrinterDataLayoutId), 0x218c);
    EXPECT_EQ(Int(record, setting::kOptionHardDisk), 1);
    // PrinterDataSize stands for a stored record here: it must still be absent after a load that
    // had to make up its answer from the defaults.
    EXPECT_FALSE(Exists(u"PrinterDataSize")) << "loading stores nothing";
}

TEST_F(PrinterRecord, AStoredRecordGetsTheEnforcedSettingsAndTheUsersPart) {
    Record stored = Defaults();
    // Stored as 0, so the 1 expected after the load can only come from the enforced settings and
    // not from the printer's copy.
    SetInt(stored, setting::kOptionHardDisk, 1, 0);
    SetInt(stored, setting::kPaperSeries, 8, 4);
    SetText(stored, setting::kStoredUserName, u"Stranger");
    // Load hands over a buffer of one record, so the load may take no more than that from the 5000
    // bytes; the 0x77 tail must not reach it.
    stored.resize(5000, 0x77);  // a longer value: its first record is the record
    Store(stored);
    Record record = Load();
    EXPECT_EQ(Int(record, setting::kPaperSeries), 4);
    EXPECT_EQ(Int(record, setting::kOptionHardDisk), 1) << "enforced";
    // The version is the current one, so the name in the printer's copy is not taken for the
    // user's. The next test stores a name under version 0x4004 and there it is kept.
    EXPECT_EQ(Text(record, setting::kStoredUserName), u"")
        << "the user's own part, here the defaults";
    EXPECT_EQ(Text(record, setting::kOwnerInput), u"User");
    EXPECT_NE(PrnIdText(), u"") << "an identifier is made on the way";
}

TEST_F(PrinterRecord, ARecordOfBeforeThePerUserStoreBecomesTheUsersRecord) {
    Record stored = Defaults();
    // The old version is what makes the load take the user's values out of the printer's copy. It
    // happens once, and the load writes them to the user's store as a side effect.
    SetInt(stored, setting::kPrinterDataVersion, 3, 0x4004);
    SetText(stored, setting::kStoredUserName, u"Legacy");
    Store(stored);
    Record record = Load();
    EXPECT_EQ(Text(record, setting::kStoredUserName), u"Legacy");
    EXPECT_EQ(Usr_HasUserSettingInfo(printer_, model_), 1);

    // From now on the user's record is the source, not the printer's copy.
    SetText(stored, setting::kStoredUserName, u"Changed");
    // This record still carries version 0x4004, so it would be taken over again if the load did
    // not look for an existing user record first.
    Store(stored);
    EXPECT_EQ(Text(Load(), setting::kStoredUserName), u"Legacy");
}

TEST_F(PrinterRecord, AUserWhoMayNotWriteStillLoads) {
    Store(Defaults());
    // Access is refused only after the record is stored. The load through the new handle must
    // still return 1, although it cannot leave an identifier behind.
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", plat::CurrentUser(), true), 0u);
    HANDLE user = Open(0);
    ASSERT_NE(user, nullptr);
    Record record = Load(user);
    EXPECT_EQ(Int(record, setting::kPrinterDataVersion), 0x5110);
    EXPECT_EQ(PrnIdText(), u"") << "no identifier without the right to store it";
    ClosePrinter(user);
}

TEST_F(PrinterRecord, AUserWhoMayNotWriteFindsTheirOwnValues) {
    Record mine = Load();
    SetText(mine, setting::kStoredUserName, u"Mine");
    SaveAsUser(mine);
    // The values are saved while the user may still write. The later load has to find them through
    // a handle that cannot store anything.
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", plat::CurrentUser(), true), 0u);
    HANDLE user = Open(0);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Text(Load(user), setting::kStoredUserName), u"Mine");
    ClosePrinter(user);
}

TEST_F(PrinterRecord, TheAccountModeReachesOlderUserRecords) {
    Record stored = Defaults();
    SetInt(stored, setting::kAccountMode, 8, 1);
    Store(stored);
    BYTE id[kPrnIdBytes];
    // The printer gets its identifier before the user's value is planted, so the load finds one in
    // place and does not have to make it.
    ASSERT_EQ(Usr_EnsurePrnId(printer_, id), 1);
    // A version 2 user record of 556 bytes, zero but for its version word. The 7 expected below is
    // therefore not in it; it has to follow from the account mode 1 in the printer's record.
    std::vector<BYTE> v2(556);
    le::Store16(v2.data(), 2);
    SetUserValue(UserKey(), u"UserSettingInfo", REG_BINARY, v2);
    EXPECT_EQ(Int(Load(), setting::kOwnerKindAlternate), 7);
}

TEST_F(PrinterRecord, AnOlderLayoutIsBroughtUpToDate) {
    Record stored = Defaults();
    // Only the layout id is old; the version stays current. This alone must start the upgrade,
    // which changes the loaded record and not the stored one.
    SetInt(stored, setting::kPrinterDataLayoutId, 3, 0x2100);
    SetInt(stored, setting::kPaperSeries, 8, 4);
    Store(stored);
    Record record = Load();
    EXPECT_EQ(Int(record, setting::kPrinterDataLayoutId), 0x218c);
    EXPECT_EQ(Int(record, setting::kOptionHardDisk), 1);
    EXPECT_EQ(Int(Stored(), setting::kPrinterDataLayoutId), 0x2100)
        << "the stored record is left as it is";
}

TEST_F(PrinterRecord, AFailedUpgradeAfterTheMergeIsAFailure) {
    Record stored = Defaults();
    SetInt(stored, setting::kPrinterDataLayoutId, 3, 0x2100);
    Store(stored);
    // A model with a per-user store but without the defaults an upgrade needs.
    modelgen::ModelWriter w;
    w.modelName = "Bare";
    w.SetStrings(33, {modelgen::Str::Inline("Software\\VQ\\Users")});
    ModelPtr bare = OpenInMemory(w.Build());
    Record record(kPrinterDataRecordSize);
    std::vector<BYTE> container(kSettingsContainerSize);
    // Confirms the premise: this model cannot fill defaults. The old layout id forces an upgrade
    // that needs them, so the load must report 0 rather than return a record merged but not
    // upgraded.
    ASSERT_EQ(Ddm_FillDefaults(bare.get(), container.data(), record.data(), kNoPrinterName), 0);
    EXPECT_EQ(Prd_LoadPrinterData(printer_, record.data(), bare.get()), 0);
}

TEST_F(PrinterRecord, SavingWithoutTheFlagWritesOnlyTheDriverName) {
    Record record = Load();
    // A return of 0 does not mean that nothing happened: without the flag the driver's name is
    // still written, and the record is not.
    EXPECT_EQ(Prd_SavePrinterData(printer_, record.data(), model_, 0), 0);
    DWORD type = 0;
    std::vector<BYTE> raw;
    ASSERT_TRUE(Raw(u"SPLUserModePrinterDriver", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    const std::u16string name = u"vqrender.dll";
    // The name has 12 characters; 13 takes in the terminating zero, so the value must be exactly
    // 26 bytes.
    EXPECT_EQ(raw, std::vector<BYTE>(reinterpret_cast<const BYTE*>(name.c_str()),
                                     reinterpret_cast<const BYTE*>(name.c_str() + 13)));
    EXPECT_FALSE(Exists(u"PrinterDataSize"));
}

TEST_F(PrinterRecord, ThePrintersCopyNeverHoldsAUsersOwnValues) {
    Record record = Load();
    SetText(record, setting::kProtectedCode, u"SECRET-CODE-0123");
    SetText(record, setting::kStoredUserName, u"Alice");
    SetInt(record, setting::kPaperSeries, 8, 4);
    // Saving has to blank the user's values for the printer's copy. The comparison shows that this
    // is done on a copy, so a caller can go on using its record.
    const Record before = record;
    ASSERT_EQ(Prd_SavePrinterData(printer_, record.data(), model_, 1), 1);
    EXPECT_EQ(record, before) << "the caller's record is left as it was";
    Record stored = Stored();
    EXPECT_EQ(stored.size(), kPrinterDataRecordSize);
    EXPECT_EQ(Int(stored, setting::kPaperSeries), 4);
    EXPECT_EQ(Text(stored, setting::kStoredUserName), u"");
    EXPECT_EQ(Text(stored, setting::kOwnerInput), u"User");
    const std::string bytes(stored.begin(), stored.end());
    // Searches the whole record, not just the known field, for the wide form of the code's first
    // six letters. The length 11 is given because the literal holds zeros, at which a plain string
    // would end.
    EXPECT_EQ(bytes.find(std::string("S\0E\0C\0R\0E\0T", 11)), std::string::npos);
}

TEST_F(PrinterRecord, TwoUsersOfOnePrinterEachKeepTheirOwn) {
    plat::SetCurrentUser(u"alice");
    Record alice = Load();
    SetText(alice, setting::kStoredUserName, u"Alice");
    SetInt(alice, setting::kPaperSeries, 8, 4);
    SaveAsUser(alice);

    plat::SetCurrentUser(u"bob");
    Record bob = Load();
    EXPECT_EQ(Text(bob, setting::kStoredUserName), u"") << "not Alice's";
    EXPECT_EQ(Int(bob, setting::kPaperSeries), 4) << "the printer's setting is shared";
    SetText(bob, setting::kStoredUserName, u"Bob");
    SetInt(bob, setting::kPaperSeries, 8, 1);
    SaveAsUser(bob);

    plat::SetCurrentUser(u"alice");
    alice = Load();
    EXPECT_EQ(Text(alice, setting::kStoredUserName), u"Alice");
    // Alice saved 4, but Bob saved 1 after her. For a setting of the printer the last save counts
    // for both, while each name stays with its user.
    EXPECT_EQ(Int(alice, setting::kPaperSeries), 1);
    plat::SetCurrentUser(u"bob");
    EXPECT_EQ(Text(Load(), setting::kStoredUserName), u"Bob");
}

}  // namespace
