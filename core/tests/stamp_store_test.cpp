// The stamps store in the user's hive: first-use seeding (built-ins or the model's machine
// key), the 32-stamp limit, the name rules (built-in names, case) and the compare, and each
// simulated user's own list on one printer.
#include "core/storage/stamp_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_ports.h"
#include "store_fixture.h"

namespace {

// Drives the per-user stamp list through the Usr_ calls and checks return codes, records read back
// and, in some tests, the raw registry values. Stamp() builds a complete record and Names() reads
// the whole list back, so a test states just what differs. The first store call of a user seeds
// his list, so later counts include the six built-ins unless a machine key supplied the list.
// Tests that need another starting point must therefore prepare it before that first call.
class StampStoreTest : public StoreTest {
  protected:
    std::u16string StampsKey() const { return UserKey() + u"\\Stamps"; }

    // Starts from a built-in row so that the fields a test does not set hold stored defaults. The
    // lengths given to lstrcpynW include the terminator: a name is cut to 32 characters and a text
    // to 64.
    static StampRecord Stamp(const std::u16string& name, const std::u16string& text = u"T") {
        StampRecord r{};
        Usr_LoadBuiltinStamp(&r, kBuiltinStampDefaultRow);
        lstrcpynW(r.name, name.c_str(), 33);
        lstrcpynW(r.text, text.c_str(), 65);
        return r;
    }
    std::vector<std::u16string> Names() {
        DWORD size = 0, count = 0;
        // Without a buffer the call answers kStampBufferSmall and puts the needed size in bytes
        // into size; hence the division by two for the WCHAR buffer. The second call gets that
        // same size back as the capacity.
        EXPECT_EQ(Usr_ListStampNames(printer_, nullptr, nullptr, &size, model_), kStampBufferSmall);
        std::vector<WCHAR> buffer(size / 2);
        EXPECT_EQ(Usr_ListStampNames(printer_, buffer.data(), &count, &size, model_), kStampOk);
        std::vector<std::u16string> names;
        // The names lie one after another, each with its terminator, and an empty name ends the
        // list. The step runs after push_back, so it uses the name just read: "Draft" moves p by
        // 6.
        for (const WCHAR* p = buffer.data(); *p; p += names.back().size() + 1)
            names.push_back(p);
        EXPECT_EQ(count, names.size());
        return names;
    }
    static const std::vector<std::u16string> kBuiltins;
};

// The order matters, since the vectors are compared position by position. It also fits the row
// numbers of Usr_LoadBuiltinStamp, which count from 1: row 2 is Draft.
const std::vector<std::u16string> StampStoreTest::kBuiltins = {
    u"Confidential", u"Draft", u"Copy", u"Urgent", u"Original", u"Final"};

TEST_F(StampStoreTest, BuiltinRecordsComeFromTheResourceStrings) {
    StampRecord r{};
    ASSERT_EQ(Usr_LoadBuiltinStamp(&r, 2), kStampOk);
    EXPECT_EQ(std::u16string(r.name), u"Draft");
    EXPECT_EQ(std::u16string(r.text), u"DRAFT");
    EXPECT_EQ(r.setting301, 0x33FFu);
    EXPECT_EQ(r.setting300, 1);
    EXPECT_EQ(r.flag1287, 0u);
    EXPECT_EQ(r.setting302, 1);
    EXPECT_EQ(r.setting303, 0x0301);
    EXPECT_EQ(r.scale, 1000);
    EXPECT_EQ(r.imageFile[0], 0);
    EXPECT_EQ(r.font.lfHeight, 72);  // points
    EXPECT_EQ(r.font.lfWeight, 700);
    EXPECT_EQ(r.font.lfQuality, 2);
    EXPECT_EQ(std::u16string(r.font.lfFaceName), u"Arial");
    // Rows outside the stamps are refused: 0 lies before the first one, and the font row shares
    // the numbering but holds no stamp.
    EXPECT_EQ(Usr_LoadBuiltinStamp(&r, 0), kStampFailed);
    EXPECT_EQ(Usr_LoadBuiltinStamp(&r, kBuiltinStampFontRow), kStampFailed);

    // The settings model's default stamp font is the store's font row.
    LOGFONTW font{};
    ASSERT_EQ(Ddm_DefaultStampFont(&font), 1);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfHeight, 24);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");
}

TEST_F(StampStoreTest, MissingResourceStringsAreUndefined) {
    // Needs no undoing here: TearDown clears the handle as well and frees the module through
    // module_.
    Sys_SetModuleHandle(nullptr);  // no resource module: every string is missing
    StampRecord r{};
    // A missing string is not an error to the caller. The result is still kStampOk, and only the
    // placeholder texts and the height of 0 show that nothing was found.
    ASSERT_EQ(Usr_LoadBuiltinStamp(&r, 1), kStampOk);
    EXPECT_EQ(std::u16string(r.name), u"Undefined");
    EXPECT_EQ(std::u16string(r.text), u"Undefined");
    EXPECT_EQ(std::u16string(r.font.lfFaceName), u"Undefined");
    EXPECT_EQ(r.font.lfHeight, 0);
}

TEST_F(StampStoreTest, FirstUseWritesTheBuiltinsAndTheVersion) {
    // Has to come before Names(), whose first call creates the key.
    EXPECT_FALSE(KeyExists(StampsKey()));
    EXPECT_EQ(Names(), kBuiltins);
    std::vector<BYTE> version;
    DWORD type = 0;
    ASSERT_TRUE(UserValue(StampsKey() + u"\\Others", u"Stamp Version", &version, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The text "0.01" in UTF-16, eight bytes with no terminator, so code that reads this value
    // must go by its size.
    EXPECT_EQ(version, (std::vector<BYTE>{'0', 0, '.', 0, '0', 0, '1', 0}));
    std::vector<BYTE> draft;
    ASSERT_TRUE(UserValue(StampsKey(), u"Draft", &draft, &type));
    // The value has exactly the size of the record in memory, so a change to the layout of
    // StampRecord also changes what is stored in users' hives.
    EXPECT_EQ(draft.size(), sizeof(StampRecord));
}

TEST_F(StampStoreTest, FirstUseCopiesTheMachineSeedWhenTheModelHasOne) {
    HKEY seed = nullptr;
    // The machine key must exist before the first store call, because seeding happens then.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VQ\\P 5000_X-1\\Stamps", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &seed, nullptr),
              ERROR_SUCCESS);
    const StampRecord house = Stamp(u"House");
    ASSERT_EQ(RegSetValueExW(seed, u"House", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&house),
                             sizeof house),
              ERROR_SUCCESS);
    RegCloseKey(seed);
    // The machine's list replaces the built-ins rather than adding to them: one stamp, not seven.
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"House"});
    StampRecord got{};
    EXPECT_EQ(Usr_GetStamp(printer_, u"House", &got, 0, model_), kStampOk);
    EXPECT_EQ(std::u16string(got.text), u"T");
}

TEST_F(StampStoreTest, LookupsAndTheirResults) {
    StampRecord r{};
    // No name at all gives the "Untitled" record, even with 0 as the fourth argument.
    EXPECT_EQ(Usr_GetStamp(printer_, nullptr, &r, 0, model_), kStampOk);
    EXPECT_EQ(std::u16string(r.name), u"Untitled");
    EXPECT_EQ(Usr_GetStamp(printer_, u"Copy", &r, 1, model_), kStampOk);
    EXPECT_EQ(std::u16string(r.text), u"COPY");
    // With 1 as the fourth argument an unknown name still succeeds and yields "Untitled", so the
    // caller has to look at r.name to notice. With 0 the same lookup fails.
    EXPECT_EQ(Usr_GetStamp(printer_, u"Nope", &r, 1, model_), kStampOk);
    EXPECT_EQ(std::u16string(r.name), u"Untitled");
    EXPECT_EQ(Usr_GetStamp(printer_, u"Nope", &r, 0, model_), kStampFailed);
    EXPECT_EQ(Usr_GetStamp(printer_, u"Final", &r, 0, model_), kStampOk);

    const StampRecord mine = Stamp(u"Mine");
    ASSERT_EQ(Usr_AddStamp(printer_, &mine, model_), kStampOk);
    EXPECT_EQ(Usr_StampExists(printer_, u"Mine", model_), kStampOk);
    // Lookup and deletion go by exact case, unlike the name check and the add, which treat a name
    // in other case as taken.
    EXPECT_EQ(Usr_StampExists(printer_, u"MINE", model_), kStampFailed);
    // Draft is in the seeded list, yet the answer is not kStampOk: that result is kept for stamps
    // that are not built-in.
    EXPECT_EQ(Usr_StampExists(printer_, u"Draft", model_), kStampBuiltinName);
    EXPECT_EQ(Usr_DeleteStamp(printer_, u"Draft", model_), kStampBuiltinName);
    EXPECT_EQ(Usr_DeleteStamp(printer_, u"MINE", model_), kStampFailed);
    EXPECT_EQ(Usr_DeleteStamp(printer_, u"Mine", model_), kStampOk);
    EXPECT_EQ(Usr_StampExists(printer_, u"Mine", model_), kStampFailed);
}

TEST_F(StampStoreTest, NameCheckAnswers) {
    const StampRecord withText = Stamp(u"Memo", u"MEMO");
    const StampRecord empty = Stamp(u"Blank", u"");
    ASSERT_EQ(Usr_AddStamp(printer_, &withText, model_), kStampOk);
    ASSERT_EQ(Usr_AddStamp(printer_, &empty, model_), kStampOk);
    struct Case {
        const WCHAR* name;
        int kind;
        int expected;
    };
    // The answer depends on the kind asked about and on whether the stamp already there has text.
    // Kind 1 singles out a stamp with text, kind 2 one without, and the other combinations get the
    // plain kStampNameTaken. So "memo" finds Memo, whose text is "MEMO", and gives
    // kStampNameTakenWithText for kind 1 but kStampNameTaken for kind 2.
    for (const Case& c :
         {Case{nullptr, 1, kStampOk}, Case{u"Draft", 1, kStampNameBuiltinKind1},
          Case{u"Draft", 2, kStampNameTaken}, Case{u"memo", 1, kStampNameTakenWithText},
          Case{u"BLANK", 1, kStampNameTaken}, Case{u"memo", 2, kStampNameTaken},
          Case{u"blank", 2, kStampNameTakenEmptyText}, Case{u"Memo", 3, kStampNameTaken},
          Case{u"Fresh", 1, kStampOk}})
        EXPECT_EQ(Usr_CheckStampName(printer_, c.name, model_, c.kind), c.expected)
            << (c.name ? plat::ToUtf8(c.name) : "none") << " kind " << c.kind;
}

TEST_F(StampStoreTest, AtMostThirtyTwoStampsAndReplacingIsAllowed) {
    // The first add seeds the six built-ins, so 26 more, S0 to S25, fill the list to exactly 32.
    for (int i = 0; i < kStampMaxCount - kBuiltinStampCount; ++i) {
        const StampRecord r = Stamp(u"S" + plat::FromUtf8(std::to_string(i)));
        ASSERT_EQ(Usr_AddStamp(printer_, &r, model_), kStampOk) << i;
    }
    DWORD count = 0;
    ASSERT_EQ(Usr_CountStamps(printer_, &count, model_), kStampOk);
    EXPECT_EQ(count, 32u);
    const StampRecord extra = Stamp(u"Extra");
    EXPECT_EQ(Usr_AddStamp(printer_, &extra, model_), kStampFull);
    // A full list is reported even though the name itself is free.
    EXPECT_EQ(Usr_CheckStampName(printer_, u"Extra", model_, 1), kStampFull);
    const StampRecord again = Stamp(u"S3", u"changed");
    // S3 exists in the same case, so its value is overwritten and the count stays at 32; the limit
    // applies to new names.
    EXPECT_EQ(Usr_AddStamp(printer_, &again, model_), kStampOk);
    StampRecord got{};
    ASSERT_EQ(Usr_GetStamp(printer_, u"S3", &got, 0, model_), kStampOk);
    EXPECT_EQ(std::u16string(got.text), u"changed");

    // Only REG_BINARY values are stamps: a stray value neither counts nor blocks an add.
    SetUserValue(StampsKey(), u"Note", REG_SZ, {'x', 0, 0, 0});
    ASSERT_EQ(Usr_CountStamps(printer_, &count, model_), kStampOk);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(Names().size(), 32u);
}

TEST_F(StampStoreTest, ANameDifferingOnlyInCaseIsTakenNotMerged) {
    const StampRecord first = Stamp(u"Memo", u"one");
    const StampRecord second = Stamp(u"MEMO", u"two");
    ASSERT_EQ(Usr_AddStamp(printer_, &first, model_), kStampOk);
    // Registry value names ignore case, so writing MEMO would overwrite the data of Memo. The add
    // refuses instead, and the first text survives.
    EXPECT_EQ(Usr_AddStamp(printer_, &second, model_), kStampNameTaken);
    StampRecord got{};
    ASSERT_EQ(Usr_GetStamp(printer_, u"Memo", &got, 0, model_), kStampOk);
    EXPECT_EQ(std::u16string(got.text), u"one");
}

TEST_F(StampStoreTest, CompareIgnoresQualityAndTheImageFieldsOnly) {
    StampRecord r = Stamp(u"Cmp");
    // The stored stamp is found by the name inside the record, so before the add there is nothing
    // to compare with.
    EXPECT_EQ(Usr_CompareStamp(printer_, &r, model_), kStampNotFound);
    ASSERT_EQ(Usr_AddStamp(printer_, &r, model_), kStampOk);
    StampRecord same = r;
    same.font.lfQuality = 5;
    same.scale = 7;
    same.imageFile[0] = u'x';
    EXPECT_EQ(Usr_CompareStamp(printer_, &same, model_), kStampOk);
    StampRecord differs = r;
    differs.font.lfPitchAndFamily = 1;
    EXPECT_EQ(Usr_CompareStamp(printer_, &differs, model_), kStampDiffers);
    // Starts again from r; otherwise the changed font of the previous step would make this
    // comparison differ by itself.
    differs = r;
    differs.setting303 = 0x0101;
    EXPECT_EQ(Usr_CompareStamp(printer_, &differs, model_), kStampDiffers);
}

TEST_F(StampStoreTest, ListSizesAndTheBuiltinList) {
    // The size is in bytes: 4 is the room of the two WCHARs in small. The call replaces it with
    // the size needed.
    DWORD size = 4, count = 0;
    WCHAR small[2];
    EXPECT_EQ(Usr_ListStampNames(printer_, small, &count, &size, model_), kStampBufferSmall);
    DWORD builtinSize = 0;
    // Unlike Usr_ListStampNames, a size query without a buffer answers kStampOk here.
    EXPECT_EQ(Usr_ListBuiltinStampNames(nullptr, nullptr, &builtinSize), kStampOk);
    EXPECT_EQ(size, builtinSize);  // the seeded store holds exactly the built-ins
    std::vector<WCHAR> buffer(builtinSize / 2);
    // One WCHAR short. A variable of its own keeps builtinSize unchanged for the call that must
    // succeed.
    DWORD tooSmall = builtinSize - 2;
    EXPECT_EQ(Usr_ListBuiltinStampNames(buffer.data(), &count, &tooSmall), kStampBufferSmall);
    EXPECT_EQ(Usr_ListBuiltinStampNames(buffer.data(), &count, &builtinSize), kStampOk);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::u16string(buffer.data()), u"Confidential");
}

TEST_F(StampStoreTest, TwoUsersKeepTheirOwnStampsOnOnePrinter) {
    const std::u16string alice = plat::CurrentUser();
    const StampRecord a = Stamp(u"Alice's");
    ASSERT_EQ(Usr_AddStamp(printer_, &a, model_), kStampOk);
    plat::SetCurrentUser(u"bob");
    EXPECT_EQ(Usr_StampExists(printer_, u"Alice's", model_), kStampFailed);
    const StampRecord b = Stamp(u"Bob's");
    ASSERT_EQ(Usr_AddStamp(printer_, &b, model_), kStampOk);
    // Bob's list was seeded separately: six built-ins and his own stamp, without Alice's.
    EXPECT_EQ(Names().size(), 7u);
    plat::SetCurrentUser(alice);
    EXPECT_EQ(Usr_StampExists(printer_, u"Alice's", model_), kStampOk);
    EXPECT_EQ(Usr_StampExists(printer_, u"Bob's", model_), kStampFailed);
}

}  // namespace

// A store seeded or written by an earlier build holds font heights negative; they are read as
// points, so the same watermark made now compares equal, and a real difference still shows.
TEST_F(StampStoreTest, AHeightStoredNegativeIsReadInPoints) {
    DWORD count = 0;
    ASSERT_EQ(Usr_CountStamps(printer_, &count, model_), kStampOk);  // seeds the store
    StampRecord old = Stamp(u"Old");
    old.font.lfHeight = -72;
    const auto* bytes = reinterpret_cast<const BYTE*>(&old);
    // Written directly to the registry, so that the negative height reaches the store whatever
    // Usr_AddStamp does with heights.
    SetUserValue(StampsKey(), u"Old", REG_BINARY, std::vector<BYTE>(bytes, bytes + sizeof old));
    StampRecord read{};
    ASSERT_EQ(Usr_GetStamp(printer_, u"Old", &read, 0, model_), kStampOk);
    EXPECT_EQ(read.font.lfHeight, 72);
    struct Case {
        LONG height;
        int compared;
    } cases[] = {{72, kStampOk}, {-72, kStampOk}, {48, kStampDiffers}};
    // The stored -72 is read as 72, and the sign of the height passed in does not count either: 72
    // and -72 both match, while 48 differs.
    for (const Case& c : cases) {
        StampRecord now = Stamp(u"Old");
        now.font.lfHeight = c.height;
        EXPECT_EQ(Usr_CompareStamp(printer_, &now, model_), c.compared) << c.height;
    }
}
