// UserSettingInfo records: built from a PrinterDataRecord and applied back to one by their
// blocks, their defaults, the user's own record before the administrator's copy before the
// defaults, older layouts, and saves that keep the block they do not write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"
#include "core/storage/user_setting_store.h"
#include "plat/le_bytes.h"
#include "store_fixture.h"

namespace {

using Usi = std::vector<BYTE>;

// The offset counts bytes, not characters. The text is read up to its first zero character, so
// leftovers behind a terminator do not show here.
std::u16string TextAt(const Usi& usi, std::size_t offset) {
    return reinterpret_cast<const char16_t*>(usi.data() + offset);
}
// Copies the terminator too, so a text of n characters takes 2 * (n + 1) bytes. The caller must
// leave that much room at the offset; bytes behind the terminator keep their old values.
void PutText(Usi* usi, std::size_t offset, const std::u16string& text) {
    std::memcpy(usi->data() + offset, text.c_str(), (text.size() + 1) * 2);
}

// Each test starts with record_ holding the sample model's defaults, changes a few settings in it
// and turns it into a UserSettingInfo with Build. Expected values are then read at fixed byte
// offsets of that buffer.
class UserSettings : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::vector<BYTE> container(kSettingsContainerSize);
        ASSERT_EQ(Ddm_FillDefaults(model_, container.data(), record_.data(), kNoPrinterName), 1);
    }
    // Checks with EXPECT because ASSERT can only be used in functions that return void. The same
    // holds for Load and Defaults.
    Usi Build() {
        Usi usi(kUserSettingInfoSize);
        EXPECT_EQ(Usr_BuildUserSettingInfo(printer_, model_, record_.data(), usi.data()), 1);
        return usi;
    }
    Usi Load(int kind = kUsiWhole, int accountMode = 0) {
        // The 0xEE filling makes bytes that the load leaves unwritten differ from both zeros and
        // defaults.
        Usi usi(kUserSettingInfoSize, 0xEE);
        EXPECT_EQ(Usr_LoadUserSettingInfo(printer_, model_, usi.data(), kind, accountMode), 1);
        return usi;
    }
    Usi Defaults() {
        Usi usi(kUserSettingInfoSize);
        EXPECT_EQ(Usr_InitUserSettingInfoDefaults(0, usi.data()), 1);
        return usi;
    }
    // Puts the bytes into the registry without Usr_SaveUserSettingInfo, so a test can plant a
    // record of another version or length. The identifier has to exist first, because the
    // printer's key is named after it.
    void StoreUsersRaw(const Usi& bytes) {
        BYTE id[kPrnIdBytes];
        ASSERT_EQ(Usr_EnsurePrnId(printer_, id), 1);
        SetUserValue(UserKey(), u"UserSettingInfo", REG_BINARY, bytes);
    }

    std::vector<BYTE> record_ = std::vector<BYTE>(kPrinterDataRecordSize);
};

TEST_F(UserSettings, BuildCopiesEveryListedSettingAndTheModelName) {
    SetText(record_, setting::kStoredUserName, u"Alice Example");
    SetInt(record_, setting::kUserNumber, 3, 0x1234);
    SetInt(record_, setting::kOwnerAskAlternate, 8, 5);
    SetInt(record_, setting::kOwnerKindAlternate, 3, 3);
    SetText(record_, setting::kSecondProtectedCode, u"Z");
    const Usi usi = Build();
    EXPECT_EQ(le::Load16(usi.data()), 3);
    EXPECT_EQ(le::Load16(usi.data() + 2), 0x218c);
    EXPECT_EQ(le::Load16(usi.data() + 4), 0x5110);
    EXPECT_EQ(le::Load16(usi.data() + 6), Int(record_, 0x1411));
    int error = 0;
    // The name comes in a block that the caller gives back with Ddd_FreeBlock. The null check has
    // to stop the test, since a string cannot be made from a null pointer.
    WCHAR* name = Ddd_GetModelName(model_, &error);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(TextAt(usi, 8), std::u16string(name));
    Ddd_FreeBlock(name);
    // A block starts with a word giving its length, and that word is not counted: the first
    // block's data starts at 74, and 74 + 354 = 428 is where the second block's length word
    // stands.
    EXPECT_EQ(le::Load16(usi.data() + 72), 354);
    EXPECT_EQ(le::Load16(usi.data() + 428), 548);
    EXPECT_EQ(TextAt(usi, 74), u"Alice Example");
    EXPECT_EQ(le::Load16(usi.data() + 134), 0x1234);
    EXPECT_EQ(usi[624], 5);
    EXPECT_EQ(le::Load16(usi.data() + 640), 3);
    EXPECT_EQ(TextAt(usi, 944), u"Z");
}

TEST_F(UserSettings, ApplyTakesTheBlocksOfItsKind) {
    SetText(record_, setting::kStoredUserName, u"Alice");
    SetText(record_, setting::kOwnerInput, u"Owner");
    const Usi usi = Build();
    struct Case {
        int kind;
        bool block1, block2;
    };
    const Case cases[] = {{kUsiWhole, true, true},
                          {kUsiBlock2Only, false, true},
                          {kUsiBlock1Only, true, false},
                          {kUsiAdministrator, true, false}};
    for (const Case& c : cases) {
        // A new default record for each kind, so a text applied by one case cannot make the next
        // one pass.
        std::vector<BYTE> target(kPrinterDataRecordSize);
        std::vector<BYTE> container(kSettingsContainerSize);
        ASSERT_EQ(Ddm_FillDefaults(model_, container.data(), target.data(), kNoPrinterName), 1);
        ASSERT_EQ(Usr_ApplyUserSettingInfo(target.data(), usi.data(), c.kind), 1);
        EXPECT_EQ(Text(target, setting::kStoredUserName), c.block1 ? u"Alice" : u"") << c.kind;
        EXPECT_EQ(Text(target, setting::kOwnerInput), c.block2 ? u"Owner" : u"") << c.kind;
        EXPECT_EQ(Int(target, 0x200c), 0x5110) << "header settings are never applied";
    }
}

TEST_F(UserSettings, ApplyLeavesNothingOfAnEarlierTextBehind) {
    // Sixteen characters and the terminator take 34 bytes, which is exactly the room from offset
    // 394 to the end of block 1 at 428.
    SetText(record_, setting::kProtectedCode, u"SECRET-CODE-0123");
    Usi usi = Build();
    PutText(&usi, 394, u"xy");
    ASSERT_EQ(Usr_ApplyUserSettingInfo(record_.data(), usi.data(), kUsiWhole), 1);
    EXPECT_EQ(Text(record_, setting::kProtectedCode), u"xy");
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    // Text() would stop at the first terminator and miss a leftover, so the test asks for the
    // field itself. For a text the slot receives the field's address, which is then copied out of
    // the 64-bit value.
    ASSERT_EQ(Ddm_GetValue(setting::kProtectedCode, nullptr, record_.data(), &type, &length, &slot),
              kDdmOk);
    const BYTE* field = nullptr;
    std::memcpy(&field, &slot, sizeof field);
    // "xy" and its terminator fill bytes 0 to 5. The other 28 of the 34 bytes held the rest of the
    // longer code and must now be zero.
    EXPECT_EQ(std::vector<BYTE>(field + 6, field + 34), std::vector<BYTE>(28, 0));
}

TEST_F(UserSettings, DefaultsGiveTheUserTextAndTheListedValues) {
    Usi usi = Defaults();
    EXPECT_EQ(TextAt(usi, 432), u"User");  // resource string 5052
    EXPECT_EQ(TextAt(usi, 642), u"User");
    EXPECT_EQ(TextAt(usi, 74), u"");
    for (std::size_t flag : {628u, 632u, 636u})
        EXPECT_EQ(le::Load32(usi.data() + flag), 1u) << flag;
    EXPECT_EQ(le::Load16(usi.data() + 640), 0);
    EXPECT_EQ(le::Load16(usi.data()), 0) << "the header is left alone";
    // The buffer still holds "User" from the first call, so the empty text shows that the defaults
    // overwrite it and do not merely skip it.
    ASSERT_EQ(Usr_InitUserSettingInfoDefaults(1, usi.data()), 1);
    EXPECT_EQ(TextAt(usi, 432), u"") << "models with capability bit 25";
}

TEST_F(UserSettings, TheUsersRecordThenTheAdministratorsCopyThenTheDefaults) {
    // With nothing stored the load still succeeds and gives a complete record, its header marked
    // as version 3.
    Usi loaded = Load();
    EXPECT_EQ(TextAt(loaded, 432), u"User");
    EXPECT_EQ(le::Load16(loaded.data()), 3);

    // Both texts are saved with the administrator's kind, but only the one in block 1 may reach a
    // user who has no record yet.
    SetText(record_, setting::kStoredUserName, u"Admin");
    SetText(record_, setting::kOwnerInput, u"Administrator");
    ASSERT_EQ(Usr_SaveUserSettingInfo(printer_, model_, Build().data(), kUsiAdministrator), 1);
    loaded = Load();
    EXPECT_EQ(TextAt(loaded, 74), u"Admin");
    EXPECT_EQ(TextAt(loaded, 432), u"User") << "block 2 is the administrator's own";

    SetText(record_, setting::kStoredUserName, u"Alice");
    SetText(record_, setting::kOwnerInput, u"Alice's");
    ASSERT_EQ(Usr_SaveUserSettingInfo(printer_, model_, Build().data(), kUsiWhole), 1);
    loaded = Load();
    EXPECT_EQ(TextAt(loaded, 74), u"Alice");
    EXPECT_EQ(TextAt(loaded, 432), u"Alice's");
    // The user's own save went to a different place, so the administrator's copy still has its
    // first text.
    EXPECT_EQ(TextAt(Load(kUsiAdministrator), 74), u"Admin");
}

TEST_F(UserSettings, OlderRecordsComeInTheCurrentLayout) {
    // Version 1 has the blocks the other way round and no room for the later fields: offset 72
    // moves to 432 and offset 164 to 74.
    Usi v1(484);
    le::Store16(v1.data(), 1);
    PutText(&v1, 72, u"moved owner");  // the start of block 2
    PutText(&v1, 164, u"moved name");  // block 1
    StoreUsersRaw(v1);
    Usi loaded = Load(kUsiWhole, 1);
    EXPECT_EQ(TextAt(loaded, 432), u"moved owner");
    EXPECT_EQ(TextAt(loaded, 74), u"moved name");
    // The 7 comes from the account mode passed to the load, not from the stored bytes; the version
    // 2 load below passes 0 and gets 0.
    EXPECT_EQ(le::Load16(loaded.data() + 640), 7) << "account mode";

    Usi v2 = Build();
    le::Store16(v2.data(), 2);
    PutText(&v2, 74, u"two");
    // Cut to 556 bytes, the record still contains offset 74 but ends before 640 and 642, which
    // therefore have to come from the defaults.
    v2.resize(556);
    StoreUsersRaw(v2);
    loaded = Load();
    EXPECT_EQ(TextAt(loaded, 74), u"two");
    EXPECT_EQ(le::Load16(loaded.data() + 640), 0);
    EXPECT_EQ(TextAt(loaded, 642), u"User") << "beyond version 2: the defaults";

    // The length and layout are those of a current record, so the version number alone makes the
    // load ignore "four".
    Usi v4 = Build();
    le::Store16(v4.data(), 4);
    PutText(&v4, 74, u"four");
    StoreUsersRaw(v4);
    EXPECT_EQ(TextAt(Load(), 74), u"") << "an unknown version leaves the defaults";
}

TEST_F(UserSettings, SavingOneBlockKeepsTheOtherAsStored) {
    SetText(record_, setting::kStoredUserName, u"Alice");
    SetText(record_, setting::kOwnerInput, u"A2");
    ASSERT_EQ(Usr_SaveUserSettingInfo(printer_, model_, Build().data(), kUsiWhole), 1);
    // The record now differs from the stored one in both blocks. Saving block 2 alone must store
    // "B2" and leave "Alice", although the buffer handed over contains "Bob".
    SetText(record_, setting::kStoredUserName, u"Bob");
    SetText(record_, setting::kOwnerInput, u"B2");
    ASSERT_EQ(Usr_SaveUserSettingInfo(printer_, model_, Build().data(), kUsiBlock2Only), 1);
    Usi loaded = Load();
    EXPECT_EQ(TextAt(loaded, 74), u"Alice");
    EXPECT_EQ(TextAt(loaded, 432), u"B2");
    SetText(record_, setting::kOwnerInput, u"C2");
    // The reverse case: "Bob" is written at last, while "C2" in the same buffer is not.
    ASSERT_EQ(Usr_SaveUserSettingInfo(printer_, model_, Build().data(), kUsiBlock1Only), 1);
    loaded = Load();
    EXPECT_EQ(TextAt(loaded, 74), u"Bob");
    EXPECT_EQ(TextAt(loaded, 432), u"B2");
}

TEST_F(UserSettings, HasAndDeleteTheUsersRecord) {
    EXPECT_EQ(Usr_HasUserSettingInfo(printer_, model_), 0);
    // Deleting reports 0 when there is no record to remove, both before the first save and after a
    // successful delete.
    EXPECT_EQ(Usr_DeleteUserSettingInfo(printer_, model_), 0);
    ASSERT_EQ(Usr_SaveUserSettingInfo(printer_, model_, Build().data(), kUsiWhole), 1);
    EXPECT_EQ(Usr_HasUserSettingInfo(printer_, model_), 1);
    EXPECT_EQ(Usr_DeleteUserSettingInfo(printer_, model_), 1);
    EXPECT_EQ(Usr_HasUserSettingInfo(printer_, model_), 0);
    EXPECT_EQ(Usr_DeleteUserSettingInfo(printer_, model_), 0);
}

}  // namespace
