// The favourites store in the user's hive, on a printer "Fav" of a small crafted model with
// two presets ("Eco" with a comment, "Draft" without) and a closing item that is no preset:
// the index and its free numbers, partial writes, the read with its upgrade and model check,
// the presets and their rebuild beside the user's own favourites, the favourite's margins, and
// two simulated users with their own favourites and stamps on one printer.
#include "core/storage/favourites_store.h"
#include "core/model/model_file.h"
#include "ddm/shared/model_vocabulary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/devmode_upgrade.h"
#include "core/settings/feature_defaults.h"
#include "core/storage/paper_margins.h"
#include "core/storage/stamp_store.h"
#include "modelgen/model_writer.h"
#include "plat/le_bytes.h"
#include "setting_ids.h"
#include "store_fixture.h"

namespace {

// Slots of an index list in these tests. An index is a run of 16-bit favourite numbers in display
// order, and unused slots hold 0.
constexpr int kCapacity = 8;

// A model "VQ Fav <n>" with the given preset items of setting 36888 (each "text" naming preset
// record 1, 2, ... in turn) and papers A4 (9) and Letter (1).
modelgen::Bytes BuildFavouriteModel(const char* name, std::vector<const char*> presetTexts) {
    using namespace modelgen;
    ModelWriter m;
    m.modelName = name;
    m.versionText = "VQ:1:0:1";
    m.SetStrings(ddd::kAttrRegistryKeyPath, {Str::Inline("Software\\VQ\\Fav")});
    m.SetStrings(ddd::kAttrUserKeyPrefix, {Str::Inline("Software\\VQ\\FavUsers")});
    // Papers and presets draw their item numbers from this one counter, because both are stored as
    // records of kind 14 and must not collide. The papers take 1 and 2, so the first preset item
    // is 3.
    std::uint16_t item = 1;
    // Sizes in tenths of a millimetre: 2100 by 2970 is A4. The paper records below refer to these
    // pairs by number, A4 to 1, 2 and 3, Letter to 4, 2 and 3.
    m.Add(17, 1, SizePair{2100, 2970, 2100, 2970});
    m.Add(17, 2, SizePair{2016, 2886, 2016, 2886});
    m.Add(17, 3, SizePair{42, 42, 42, 42});
    m.Add(17, 4, SizePair{2159, 2794, 2159, 2794});
    m.Add(10, 1, Paper{Str::Inline("Letter"), 0, 4, 2, 3, 0, 0, 0, 0, 0});
    m.Add(10, 9, Paper{Str::Inline("A4"), 0, 1, 2, 3, 0, 0, 0, 0, 0});
    std::vector<std::uint16_t> papers;
    for (std::uint16_t code : {9, 1}) {
        m.Add(14, item, Item{Str::Inline("p"), 10, code, 0, {}, {}, Value::U16(code, 2), 0});
        papers.push_back(item++);
    }
    m.Add(4, setting::kPaperSize,
          Feature{Str::Inline("Paper Size"), 1, 1, 0, papers, {}, {}, 0, Str{}});
    std::vector<std::uint16_t> presets;
    // Counts apart from the item number: the value of a preset item is the number of its preset
    // record, so the first text gets 1 whatever item number it has.
    std::uint16_t record = 1;
    for (const char* text : presetTexts) {
        m.Add(14, item, Item{Str::Inline(text), 0, 0, 0, {}, {}, Value::U16(record++), 0});
        presets.push_back(item++);
    }
    // All three preset records are written however many texts were given. A shorter list only
    // leaves some of them without an item that names them.
    m.Add(21, 1,
          Preset{Str::Inline("Eco"),
                 {{setting::kDuplex, Value::U16(2, ddd::kTypeInt16)},
                  {setting::kColorMode, Value::U16(1)}}});
    m.Add(21, 2, Preset{Str::Inline("Draft"), {{setting::kColorMode, Value::U16(1)}}});
    m.Add(21, 3, Preset{Str::Inline("Last"), {}});
    // With no texts the model lacks the preset setting altogether, which is a different case from
    // a setting whose only item is the closing one.
    if (!presets.empty())
        m.Add(4, kFavoritePresetSetting,
              Feature{Str::Inline("Favorites"), 1, 1, 0, presets, {}, {}, 0, Str{}});
    return m.Build();
}

class FavouritesTest : public StoreTest {
  protected:
    // In an item text the carriage return parts the preset's name from its comment, so "Eco\rSaves
    // toner" must come back as "Eco" and "Saves toner".
    void SetUp() override {
        StoreTest::SetUp();
        fav_ = AddPrinter(u"Fav", "VQFAV.DDD",
                          BuildFavouriteModel("VQ Fav 1", {"Eco\rSaves toner", "Draft", "Last"}),
                          &favModel_);
    }
    // Models go before the printer handles they were opened from, and both before the base class
    // takes its own set-up down.
    void TearDown() override {
        for (ModelHandle* m : models_)
            Ddd_CloseModel(m);
        for (HANDLE p : printers_)
            ClosePrinter(p);
        StoreTest::TearDown();
    }

    // Puts the model file into the driver folder, adds a printer that names it, and opens both.
    // The handles belong to the fixture, so a test must not close them. The checks are EXPECT and
    // not ASSERT because an ASSERT can only stand in a function that returns nothing.
    HANDLE AddPrinter(const std::u16string& name, const char* file, const modelgen::Bytes& bytes,
                      ModelHandle** model) {
        std::string host;
        DWORD error = 0;
        EXPECT_TRUE(plat::MapPath(std::u16string(plat::kDriverFolder) + plat::FromUtf8(file), &host,
                                  &error));
        // The folder may not exist yet on the test's drive, and writing the file would then fail.
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        EXPECT_TRUE(modelgen::WriteFile(host, bytes));
        plat::PrinterSetup setup;
        setup.name = name;
        setup.dataFile = plat::FromUtf8(file);
        EXPECT_EQ(plat::AddTestPrinter(setup), 0u);
        // OpenPrinterW takes a pointer to non-const text, hence the copy.
        std::u16string n = name;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(n.data(), &printer, &defaults));
        *model = Ddd_OpenModel(printer);
        EXPECT_NE(*model, nullptr);
        printers_.push_back(printer);
        models_.push_back(*model);
        return printer;
    }

    // The printer's defaults, optionally of another model name.
    std::vector<BYTE> Container(const WCHAR* modelName = nullptr) {
        std::vector<BYTE> c(kSettingsContainerSize);
        EXPECT_EQ(Ddm_FillDefaults(favModel_, c.data(), nullptr, u"Fav"), 1);
        if (modelName) {
            // The size is in bytes and includes the terminator: "VQ Old 1" has 8 characters, so (8
            // + 1) * 2 = 18. The value passed is the address of the text pointer, not the text
            // itself.
            EXPECT_EQ(Ddm_SetValue(setting::kModelName, c.data(), nullptr, kDdmText,
                                   (lstrlenW(modelName) + 1) * 2, &modelName),
                      kDdmOk);
        }
        return c;
    }
    // Reads one setting as a number. The start value -1 is what a failed read returns, and the
    // setting's id is printed in hexadecimal.
    static LONG Int(std::vector<BYTE>& c, WORD ddmid) {
        LONG v = -1;
        EXPECT_EQ(Ddm_GetInt(ddmid, c.data(), nullptr, &v), 1) << std::hex << ddmid;
        return v;
    }
    // Stores a favourite with an empty comment; tests that need it listed call SetIndex as well.
    // The flag tells the kinds apart: in these tests 0 marks a preset, 1 and 3 a user's own. A
    // failed ASSERT leaves only this helper, and the test goes on.
    void Write(int number, const std::vector<BYTE>& c, const WCHAR* name, DWORD flag) {
        ASSERT_EQ(Usr_WriteFavorite(fav_, favModel_, number, c.data(), name, u"", &flag), 1);
    }
    // The stored list without its unused end: 4, 2, 0, 0, 0, 0, 0, 0 gives {4, 2}. Slots start as
    // 0xFFFF, so one that the read leaves untouched stays visible in the comparison.
    std::vector<WORD> Index() {
        std::vector<WORD> list(kCapacity, 0xFFFF);
        EXPECT_EQ(Usr_ReadFavoriteIndex(fav_, favModel_, list.data(), kCapacity), 1);
        while (!list.empty() && list.back() == 0)
            list.pop_back();
        return list;
    }
    // Fills the list up to the full capacity with zeros, since the store is told to take kCapacity
    // numbers from it.
    void SetIndex(std::vector<WORD> list) {
        list.resize(kCapacity, 0);
        ASSERT_EQ(Usr_WriteFavoriteIndex(fav_, favModel_, list.data(), kCapacity), 1);
    }
    struct Read {
        int result;
        std::vector<BYTE> container;
        std::u16string name, comment;
        DWORD flag;
    };
    // Reads a favourite against the printer's defaults as the current settings. The texts start
    // empty and the flag as 0xEEEE, so what a failed read did not set can be told from real data.
    // The capacity is passed because a read can rebuild the presets and with them the index.
    Read ReadFavourite(int number) {
        Read r{0, std::vector<BYTE>(kSettingsContainerSize), u"", u"", 0xEEEE};
        WCHAR name[kFavoriteNameChars + 1] = {}, comment[kFavoriteCommentChars + 1] = {};
        std::vector<BYTE> current = Container();
        r.result = Usr_ReadFavorite(fav_, favModel_, current.data(), nullptr, number,
                                    r.container.data(), name, comment, &r.flag, kCapacity);
        r.name = name;
        r.comment = comment;
        return r;
    }
    // The key of a favourite under the user's hive, with the number in at least two digits: 4
    // gives "UserSel04".
    std::u16string FavouriteKey(int number) {
        WCHAR id[8];
        wsprintfW(id, u"%02d", number);
        return u"Software\\VQ\\FavUsers\\" + PrnIdText(fav_) + u"\\Favorite\\UserSel" + id;
    }

    HANDLE fav_ = nullptr;
    ModelHandle* favModel_ = nullptr;
    std::vector<HANDLE> printers_;
    std::vector<ModelHandle*> models_;
};

// The result is the smallest number from 1 up to the count that the list does not hold, or -1. For
// {3, 1, 0, 0} that is 2. With a count of 3, {1, 2, 3, 4} gives -1, as 4 would lie beyond the
// count.
TEST_F(FavouritesTest, FirstFreeNumber) {
    const struct {
        std::vector<WORD> list;
        int count;
        int free;
    } cases[] = {
        {{3, 1, 0, 0}, 4, 2},  {{1, 2, 3, 4}, 4, -1},
        {{0, 0}, 2, 1},        {{2, 0, 1}, 3, 1},  // the list ends at its first 0
        {{1, 2, 3, 4}, 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Usr_FirstFreeFavoriteNumber(c.list.data(), c.count), c.free) << c.count;
    EXPECT_EQ(Usr_FirstFreeFavoriteNumber(nullptr, 4), -1);
}

TEST_F(FavouritesTest, IndexRoundTripAndPartialWrites) {
    std::vector<WORD> list(kCapacity, 0);
    // A printer whose index was never written reads as 0, not as an empty list.
    EXPECT_EQ(Usr_ReadFavoriteIndex(fav_, favModel_, list.data(), kCapacity), 0);
    EXPECT_EQ(Usr_WriteFavoriteIndex(fav_, favModel_, nullptr, kCapacity), 1);
    SetIndex({4, 2});
    EXPECT_EQ(Index(), (std::vector<WORD>{4, 2}));
    std::vector<BYTE> raw;
    ASSERT_TRUE(UserValue(u"Software\\VQ\\FavUsers\\" + PrnIdText(fav_) + u"\\Favorite",
                          u"UserIndex", &raw));
    // The whole capacity is stored, unused slots included: 8 numbers of 2 bytes make 16 bytes,
    // though only two are in use.
    EXPECT_EQ(raw.size(), kCapacity * 2u);

    std::vector<BYTE> c = Container();
    const DWORD flag = 5;
    ASSERT_EQ(Usr_WriteFavorite(fav_, favModel_, 4, c.data(), u"Report", u"Two-sided", &flag), 1);
    // Null arguments leave the stored parts as they are. Only the name changes here, so the
    // comment, the flag 5 and the container of the first write must still be there below.
    ASSERT_EQ(Usr_WriteFavorite(fav_, favModel_, 4, nullptr, u"Memo", nullptr, nullptr), 1);
    const Read r = ReadFavourite(4);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, u"Memo");
    EXPECT_EQ(r.comment, u"Two-sided");
    EXPECT_EQ(r.flag, 5u);
    DWORD type = 0;
    ASSERT_TRUE(UserValue(FavouriteKey(4), u"Name", &raw, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(raw.size(), 10u);  // four characters and the terminator
    ASSERT_TRUE(UserValue(FavouriteKey(4), u"DEVMODE", &raw));
    EXPECT_EQ(raw.size(), kSettingsContainerSize);
}

TEST_F(FavouritesTest, ReadUpgradesTheContainerAndRefusesAUsersFavouriteOfAnotherModel) {
    std::vector<BYTE> own = Container();
    ASSERT_EQ(Ddm_SetValueOfType(own.data(), nullptr, setting::kCopies, kDdmInt16, 3), kDdmOk);
    // An older layout id goes in, and the read must return the container brought up to 0x218C with
    // the user's three copies kept.
    ASSERT_EQ(Ddm_SetValueOfType(own.data(), nullptr, setting::kLayoutId, kDdmUint16, 0x2000),
              kDdmOk);
    Write(1, own, u"Three copies", 1);
    Read r = ReadFavourite(1);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(Int(r.container, setting::kCopies), 3);
    EXPECT_EQ(Int(r.container, setting::kLayoutId), 0x218C);

    // The container names another model and the flag marks a user's own favourite, so the read
    // refuses it and repairs nothing.
    Write(2, Container(u"VQ Old 1"), u"Theirs", 1);
    SetIndex({1, 2});
    EXPECT_EQ(ReadFavourite(2).result, 0);
    EXPECT_EQ(Index(), (std::vector<WORD>{1, 2})) << "nothing is rebuilt for a user's own";
    EXPECT_EQ(ReadFavourite(3).result, 0) << "no such favourite";

    // Without a container the model is not asked: names and flags of any favourite read.
    WCHAR name[kFavoriteNameChars + 1];
    EXPECT_EQ(Usr_ReadFavorite(fav_, favModel_, nullptr, nullptr, 2, nullptr, name, nullptr,
                               nullptr, kCapacity),
              1);
    EXPECT_EQ(std::u16string(name), u"Theirs");
}

TEST_F(FavouritesTest, PresetsComeFromTheModelAndKeepTheirNumbers) {
    std::vector<WORD> list(kCapacity, 0);
    ASSERT_EQ(Usr_CreatePresetFavorites(fav_, favModel_, u"Fav", list.data(), kCapacity), 1);
    // Two favourites from three items: the closing item "Last" yields none.
    EXPECT_EQ(Index(), (std::vector<WORD>{1, 2}));
    Read eco = ReadFavourite(1);
    ASSERT_EQ(eco.result, 1);
    EXPECT_EQ(eco.name, u"Eco");
    EXPECT_EQ(eco.comment, u"Saves toner");
    EXPECT_EQ(eco.flag, kFavoritePresetFlag);
    EXPECT_EQ(Int(eco.container, setting::kDuplex), 2);
    EXPECT_EQ(Int(eco.container, setting::kColorMode), 1);
    Read draft = ReadFavourite(2);
    ASSERT_EQ(draft.result, 1);
    EXPECT_EQ(draft.name, u"Draft");
    EXPECT_EQ(draft.comment, u"");
    std::vector<BYTE> defaults = Container();
    // The "Draft" preset sets the colour mode alone, so its other settings come from the printer's
    // defaults.
    EXPECT_EQ(Int(draft.container, setting::kDuplex), Int(defaults, setting::kDuplex));

    // Again, after the user added one: the presets keep their numbers.
    Write(3, Container(), u"Mine", 1);
    // The user's favourite is placed first on purpose. Presets already stored are found again by
    // name, so "Eco" stays 1, "Draft" stays 2, and the order of the list is unchanged.
    std::vector<WORD> again = {3, 2, 1, 0, 0, 0, 0, 0};
    ASSERT_EQ(Usr_CreatePresetFavorites(fav_, favModel_, u"Fav", again.data(), kCapacity), 1);
    EXPECT_EQ(Index(), (std::vector<WORD>{3, 2, 1}));
    // The search returns the favourite's number, not its position: "Eco" is in the third slot but
    // gives 1. The name must match in case, and the flag must match too, which is why "eco" and
    // the user's own "Mine" both give -1.
    EXPECT_EQ(Usr_FindFavoriteByName(fav_, favModel_, nullptr, again.data(), kCapacity, u"Eco",
                                     kFavoritePresetFlag),
              1);
    EXPECT_EQ(Usr_FindFavoriteByName(fav_, favModel_, nullptr, again.data(), kCapacity, u"eco",
                                     kFavoritePresetFlag),
              -1);
    EXPECT_EQ(Usr_FindFavoriteByName(fav_, favModel_, nullptr, again.data(), kCapacity, u"Mine",
                                     kFavoritePresetFlag),
              -1);

    // A full index has no room for a preset.
    std::vector<WORD> full = {3, 4};
    EXPECT_EQ(Usr_CreatePresetFavorites(fav_, favModel_, u"Fav", full.data(), 2), 0);
}

TEST_F(FavouritesTest, AModelWithoutPresetsStillWritesTheIndex) {
    ModelHandle* model = nullptr;
    // The single item is the closing one, so there are no presets to make. The call still succeeds
    // and stores an index of zeros, which reads as 1 where a missing index would read as 0.
    HANDLE one =
        AddPrinter(u"One", "VQFAVONE.DDD", BuildFavouriteModel("VQ Fav 1", {"Only"}), &model);
    std::vector<WORD> list(kCapacity, 0);
    ASSERT_EQ(Usr_CreatePresetFavorites(one, model, u"One", list.data(), kCapacity), 1);
    std::vector<WORD> read(kCapacity, 0xFFFF);
    ASSERT_EQ(Usr_ReadFavoriteIndex(one, model, read.data(), kCapacity), 1);
    EXPECT_EQ(read, std::vector<WORD>(kCapacity, 0));

    ModelHandle* none = nullptr;
    // Here the model has no preset setting at all, and the call fails.
    HANDLE bare = AddPrinter(u"Bare", "VQFAVNONE.DDD", BuildFavouriteModel("VQ Fav 1", {}), &none);
    EXPECT_EQ(Usr_CreatePresetFavorites(bare, none, u"Bare", list.data(), kCapacity), 0);
}

TEST_F(FavouritesTest, PresetsOfAnotherModelAreRebuiltBesideTheUsersOwn) {
    std::vector<BYTE> mine = Container();
    ASSERT_EQ(Ddm_SetValueOfType(mine.data(), nullptr, setting::kCopies, kDdmInt16, 9), kDdmOk);
    // The four cases side by side: 1 is the user's own for this model, 2 and 5 are presets of
    // another model, and 6 is the user's own for another model.
    Write(1, mine, u"Mine", 1);
    Write(2, Container(u"VQ Old 1"), u"Eco", 0);
    Write(5, Container(u"VQ Old 1"), u"Gone", 0);
    Write(6, Container(u"VQ Old 1"), u"Theirs", 3);
    SetIndex({1, 2, 5, 6});

    // Reading a preset of another model starts the rebuild. Presets 2 and 5 leave the list, which
    // becomes {1, 6}; "Eco" takes the first free number, 2, and "Draft" the next, 3, giving {1, 6,
    // 2, 3}. The read of 2 then succeeds with the new "Eco".
    Read r = ReadFavourite(2);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.name, u"Eco");
    EXPECT_EQ(r.comment, u"Saves toner");
    EXPECT_EQ(Int(r.container, setting::kDuplex), 2);
    // The user's own favourites keep their places and their settings.
    EXPECT_EQ(Index(), (std::vector<WORD>{1, 6, 2, 3}));
    Read own = ReadFavourite(1);
    ASSERT_EQ(own.result, 1);
    EXPECT_EQ(own.name, u"Mine");
    EXPECT_EQ(Int(own.container, setting::kCopies), 9);
    EXPECT_EQ(ReadFavourite(3).name, u"Draft");
    EXPECT_FALSE(KeyExists(FavouriteKey(5))) << "a preset of the other model goes";
    EXPECT_TRUE(KeyExists(FavouriteKey(6)));
    EXPECT_EQ(ReadFavourite(6).result, 0) << "still not offered";
}

TEST_F(FavouritesTest, FavouriteMarginsKeepOnlyWhatDiffersFromTheDefaults) {
    // The third argument chooses whether the user's own margins count (1) or not (0), the fourth
    // is the favourite's number, and the last is the order of the four margins, 1 or 2. Nothing
    // differs from the defaults yet, so no paper is stored.
    ASSERT_EQ(Usr_SaveFavoriteMargins(fav_, favModel_, 0, 1, 1), 1);
    EXPECT_EQ(Usr_ReadFavoriteMarginCount(fav_, favModel_, 1), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(Usr_OpenFavoriteMarginKey(fav_, favModel_, &key, 1), 1);
    WCHAR name[kFavoriteMarginNameChars];
    std::int32_t margins[4];
    EXPECT_EQ(Usr_EnumMarginValue(fav_, key, 1, 1, name, margins), 0) << "only Num is there";
    RegCloseKey(key);

    // The administrator's A4 margins differ; the user's own Letter margins are not asked.
    MarginHolder* holder = Usr_LoadMarginArray(fav_);
    ASSERT_NE(holder, nullptr);
    const std::int32_t a4[4] = {10, 20, 30, 40};
    ASSERT_EQ(Usr_PutArrayMargin(fav_, holder, 9, a4), kMarginOk);
    ASSERT_EQ(Usr_SaveMarginArray(fav_, holder), kMarginOk);
    Usr_FreeMarginArray(holder);
    const std::int32_t letter[4] = {1, 2, 3, 4};
    ASSERT_EQ(Usr_WriteUserMarginRaw(fav_, favModel_, u"Software\\VQ\\Fav", 1, letter), kMarginOk);

    ASSERT_EQ(Usr_SaveFavoriteMargins(fav_, favModel_, 0, 1, 2), 1);
    EXPECT_EQ(Usr_ReadFavoriteMarginCount(fav_, favModel_, 1), 1u);
    std::vector<BYTE> raw;
    // Each paper has a value named after its code, four 32-bit margins in 16 bytes. The bytes keep
    // 10 first and 40 last although the save asked for order 2; the query below, in order 2,
    // returns the two pairs exchanged: 30, 40, 10, 20.
    ASSERT_TRUE(UserValue(FavouriteKey(1) + u"\\PaperMargin", u"9", &raw));
    ASSERT_EQ(raw.size(), 16u);
    EXPECT_EQ(le::Load32(raw.data()), 10u) << "stored order";
    EXPECT_EQ(le::Load32(raw.data() + 12), 40u);
    ASSERT_EQ(Usr_OpenFavoriteMarginKey(fav_, favModel_, &key, 1), 1);
    EXPECT_EQ(Usr_QueryMarginValue(fav_, key, u"9", 2, margins), 1);
    EXPECT_EQ(std::vector<std::int32_t>(margins, margins + 4),
              (std::vector<std::int32_t>{30, 40, 10, 20}));
    RegCloseKey(key);

    // With the user's own margins, Letter differs too.
    ASSERT_EQ(Usr_SaveFavoriteMargins(fav_, favModel_, 1, 1, 1), 1);
    EXPECT_EQ(Usr_ReadFavoriteMarginCount(fav_, favModel_, 1), 2u);
    EXPECT_EQ(Usr_SaveFavoriteMargins(fav_, favModel_, 1, 1, 3), 0) << "no such order";
    EXPECT_EQ(Usr_DeleteFavoriteMargins(fav_, favModel_, 1), 1);
    EXPECT_EQ(Usr_ReadFavoriteMarginCount(fav_, favModel_, 1), 0u);
}

TEST_F(FavouritesTest, TwoUsersKeepTheirOwnFavouritesAndStampsOnOnePrinter) {
    const std::u16string alice = plat::CurrentUser();
    Write(1, Container(), u"Alice's", 1);
    SetIndex({1});
    StampRecord stamp{};
    // A built-in stamp serves as a complete record, so only its name has to be changed. The limit
    // of 33 includes the terminator, leaving 32 characters for the name.
    ASSERT_EQ(Usr_LoadBuiltinStamp(&stamp, kBuiltinStampDefaultRow), kStampOk);
    lstrcpynW(stamp.name, u"Alice's", 33);
    ASSERT_EQ(Usr_AddStamp(fav_, &stamp, favModel_), kStampOk);

    // Only the user changes; the printer and model handles stay open. Both users take number 1 on
    // the same printer, so the two favourites can be kept apart only by the user's hive.
    plat::SetCurrentUser(u"bob");
    std::vector<WORD> list(kCapacity, 0);
    EXPECT_EQ(Usr_ReadFavoriteIndex(fav_, favModel_, list.data(), kCapacity), 0);
    EXPECT_EQ(ReadFavourite(1).result, 0);
    EXPECT_EQ(Usr_StampExists(fav_, u"Alice's", favModel_), kStampFailed);
    Write(1, Container(), u"Bob's", 1);
    SetIndex({1});
    lstrcpynW(stamp.name, u"Bob's", 33);
    ASSERT_EQ(Usr_AddStamp(fav_, &stamp, favModel_), kStampOk);
    EXPECT_EQ(ReadFavourite(1).name, u"Bob's");

    // Back to the first user, to show that the second user's writes under the same number replaced
    // nothing and that the second stamp is not visible here.
    plat::SetCurrentUser(alice);
    EXPECT_EQ(ReadFavourite(1).name, u"Alice's");
    EXPECT_EQ(Usr_StampExists(fav_, u"Alice's", favModel_), kStampOk);
    EXPECT_EQ(Usr_StampExists(fav_, u"Bob's", favModel_), kStampFailed);
}

}  // namespace
