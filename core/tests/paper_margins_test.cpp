// Paper margins: the administrator's array in the printer's data, the user's values seeded from
// the model's machine key, and which of them a page gets.
#include "core/storage/paper_margins.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/storage/chunked_data.h"
#include "store_fixture.h"

namespace {

using Quad = std::array<std::int32_t, 4>;
// SeedMachine spells the same path out, followed by "\\Paper Margin". The two have to stay equal,
// or the seeded values are not found.
constexpr const WCHAR* kModelKey = u"Software\\VQ\\P 5000_X-1";

// Margins live in three places here: the array in the printer's data, the user's registry key, and
// the model's machine key that seeds it. They are stored in one fixed order, and callers choose
// between two others: stored (1, 2, 3, 4) reads as (1, 2, 4, 3) in order 1 and as (3, 4, 1, 2) in
// order 2.
class PaperMarginsTest : public StoreTest {
  protected:
    std::u16string MarginKey() const { return UserKey() + u"\\Paper Margin"; }
    static void SeedMachine(WORD code, const Quad& stored) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VQ\\P 5000_X-1\\Paper Margin", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // A record is 20 bytes: the paper code in the first two, two zero bytes, then four 32-bit
        // margins from offset 4. The value's name is the code in decimal.
        BYTE value[20] = {};
        std::memcpy(value, &code, 2);
        std::memcpy(value + 4, stored.data(), 16);
        const std::u16string name = plat::FromUtf8(std::to_string(code));
        ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, REG_BINARY, value, 20), ERROR_SUCCESS);
        RegCloseKey(k);
    }
};

TEST_F(PaperMarginsTest, DefaultsInBothOrders) {
    Quad q{};
    EXPECT_EQ(Usr_DefaultMargins(q.data(), 2), kMarginOk);
    EXPECT_EQ(q, (Quad{46, 46, 46, 46}));
    // Orders other than 1 and 2 are refused, here 3 and further down 0.
    EXPECT_EQ(Usr_DefaultMargins(q.data(), 3), kMarginBadOrder);
}

TEST_F(PaperMarginsTest, ArrayFirstEntryCountsAndSavesWhole) {
    // A printer without the data gives an empty holder and not null. Saving such a holder is
    // refused, so it cannot be used to empty the array; Usr_ClearMargins does that.
    MarginHolder* holder = Usr_LoadMarginArray(printer_);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->count, 0u);
    EXPECT_EQ(Usr_SaveMarginArray(printer_, holder), kMarginBadOrder);
    DWORD length = 0;
    Prd_ReadIndexedData(printer_, kPrdPaperMarginArray, nullptr, &length);
    EXPECT_EQ(length, 0u);  // nothing written

    // Two entries of code 9 as an older writer left them: the first answers and is replaced.
    PaperMarginEntry raw[3] = {{9, 0, {1, 2, 3, 4}}, {5, 0, {5, 5, 5, 5}}, {9, 0, {7, 7, 7, 7}}};
    ASSERT_EQ(Prd_WriteIndexedData(printer_, reinterpret_cast<BYTE*>(raw), sizeof raw,
                                   kPrdPaperMarginArray),
              1);
    Usr_FreeMarginArray(holder);
    // The holder is a copy taken when it was loaded, so it is freed and loaded again to see the
    // entries just written.
    holder = Usr_LoadMarginArray(printer_);
    ASSERT_EQ(holder->count, 3u);
    Quad q{};
    // The first entry of code 9 answers: stored (1, 2, 3, 4) has its pairs exchanged and becomes
    // (3, 4, 1, 2). Order 1 swaps only the last two values.
    ASSERT_EQ(Usr_GetArrayMarginConverted(printer_, 9, q.data(), holder, 2), kMarginOk);
    EXPECT_EQ(q, (Quad{3, 4, 1, 2}));
    ASSERT_EQ(Usr_GetArrayMarginConverted(printer_, 9, q.data(), holder, 1), kMarginOk);
    EXPECT_EQ(q, (Quad{1, 2, 4, 3}));
    EXPECT_EQ(Usr_GetArrayMargin(printer_, holder, 8, q.data()), kMarginNotFound);

    const Quad caller{10, 20, 40, 30};  // order 1 of stored (10, 20, 30, 40)
    // Code 9 exists, so its first entry is overwritten and the count stays at 3. Code 11 is new
    // and goes to the end: 4 entries of 20 bytes are 80. Usr_PutArrayMargin takes its values in
    // stored order, Usr_SetArrayMargin converts them.
    ASSERT_EQ(Usr_SetArrayMargin(printer_, 9, caller.data(), holder, 1), kMarginOk);
    ASSERT_EQ(Usr_PutArrayMargin(printer_, holder, 11, Quad{1, 1, 1, 1}.data()), kMarginOk);
    EXPECT_EQ(holder->count, 4u);
    EXPECT_EQ(holder->byteLength, 80u);
    ASSERT_EQ(Usr_SaveMarginArray(printer_, holder), kMarginOk);
    Usr_FreeMarginArray(holder);

    std::vector<BYTE> stored(80);
    length = 80;
    ASSERT_EQ(Prd_ReadIndexedData(printer_, kPrdPaperMarginArray, stored.data(), &length), 1);
    PaperMarginEntry back[4];
    std::memcpy(back, stored.data(), 80);
    EXPECT_EQ(Quad(std::to_array(back[0].margins)), (Quad{10, 20, 30, 40}));
    // The second entry of code 9 is kept as it was: neither setting nor saving removes duplicates.
    EXPECT_EQ(Quad(std::to_array(back[2].margins)), (Quad{7, 7, 7, 7}));
    EXPECT_EQ(back[3].paperCode, 11);
    EXPECT_EQ(Usr_FreeMarginArray(nullptr), kMarginNotFound);
}

TEST_F(PaperMarginsTest, UserKeyIsSeededFromTheMachineKeyOnFirstUse) {
    SeedMachine(9, {11, 12, 13, 14});
    Quad q{};
    // The user key does not exist yet, so this read creates it with the values of the machine key
    // before it answers.
    ASSERT_EQ(Usr_ReadUserMargin(printer_, model_, kModelKey, 9, q.data()), kMarginOk);
    EXPECT_EQ(q, (Quad{11, 12, 13, 14}));
    EXPECT_EQ(Usr_ReadUserMargin(printer_, model_, kModelKey, 5, q.data()), kMarginMissing);

    ASSERT_EQ(Usr_WriteUserMargin(printer_, model_, kModelKey, 5, Quad{1, 2, 4, 3}.data(), 1),
              kMarginOk);
    std::vector<BYTE> value;
    ASSERT_TRUE(UserValue(MarginKey(), u"5", &value));
    // The caller's (1, 2, 4, 3) in order 1 is stored as 1, 2, 3, 4, each a little-endian 32-bit
    // number behind the code 5.
    EXPECT_EQ(value,
              (std::vector<BYTE>{5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));

    // A value longer than a record is no margin.
    SetUserValue(MarginKey(), u"7", REG_BINARY, std::vector<BYTE>(24, 1));
    EXPECT_EQ(Usr_ReadUserMargin(printer_, model_, kModelKey, 7, q.data()), kMarginMissing);

    // Clearing leaves an empty key that is not seeded again.
    ASSERT_EQ(Usr_ClearMargins(printer_, model_, 1, kModelKey), kMarginOk);
    EXPECT_TRUE(KeyExists(MarginKey()));
    // The machine key still holds code 9. Its value stays away because the user key exists, and
    // only a missing key is seeded.
    EXPECT_EQ(Usr_ReadUserMargin(printer_, model_, kModelKey, 9, q.data()), kMarginMissing);
}

TEST_F(PaperMarginsTest, AModelWithoutAMachineKeyGivesAnEmptyUserKey) {
    HKEY key = nullptr;
    WCHAR* path = nullptr;
    // The caller owns both results: the key is closed with RegCloseKey and the path freed with
    // GlobalFree.
    ASSERT_EQ(Usr_OpenUserMarginKey(printer_, model_, kModelKey, &key, &path), kMarginOk);
    EXPECT_EQ(std::u16string(path), MarginKey());
    WCHAR name[16];
    DWORD chars = 16;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
    GlobalFree(path);
}

TEST_F(PaperMarginsTest, EffectiveMarginPrefersUserThenArrayThenDefaults) {
    MarginHolder* holder = Usr_LoadMarginArray(printer_);
    // This entry is never saved. Usr_GetEffectiveMargin takes it from the holder it is given and
    // not from the printer's data.
    ASSERT_EQ(Usr_PutArrayMargin(printer_, holder, 9, Quad{1, 2, 3, 4}.data()), kMarginOk);
    ASSERT_EQ(Usr_WriteUserMarginRaw(printer_, model_, kModelKey, 9, Quad{5, 6, 7, 8}.data()),
              kMarginOk);
    struct Case {
        WORD code;
        int perUser;
        Quad expected;  // order 2
    };
    // Code 9 has both kinds of margins: the user's (5, 6, 7, 8) win as (7, 8, 5, 6), and with
    // perUser 0 the array's (1, 2, 3, 4) come out as (3, 4, 1, 2). Code 4 has neither and gets the
    // default of 46.
    for (const Case& c :
         {Case{9, 1, {7, 8, 5, 6}}, Case{9, 0, {3, 4, 1, 2}}, Case{4, 1, {46, 46, 46, 46}}}) {
        Quad q{};
        ASSERT_EQ(Usr_GetEffectiveMargin(printer_, model_, c.code, q.data(), kModelKey, holder,
                                         c.perUser, 2),
                  kMarginOk);
        EXPECT_EQ(q, c.expected) << c.code << " " << c.perUser;
    }
    Quad q{};
    EXPECT_EQ(Usr_GetEffectiveMargin(printer_, model_, 9, q.data(), kModelKey, holder, 1, 0),
              kMarginBadOrder);
    Usr_FreeMarginArray(holder);

    ASSERT_EQ(Prd_WriteIndexedData(printer_, reinterpret_cast<const BYTE*>("12345678901234567890"),
                                   20, kPrdPaperMarginArray),
              1);
    // With 0 as the third argument the printer's array is cleared, with 1 the user's key. Loading
    // afterwards gives an empty holder again.
    EXPECT_EQ(Usr_ClearMargins(printer_, model_, 0, kModelKey), kMarginOk);
    DWORD length = 0;
    Prd_ReadIndexedData(printer_, kPrdPaperMarginArray, nullptr, &length);
    EXPECT_EQ(length, 0u);
    MarginHolder* empty = Usr_LoadMarginArray(printer_);
    EXPECT_EQ(empty->count, 0u);
    Usr_FreeMarginArray(empty);
}

}  // namespace
