// The sheet's list of favorites on a printer "Fav" of a small crafted model with the presets
// "Eco" and "Draft" (the model's list closes with an item that is no preset): the presets made on
// first use, the list read back in index order, the maximum count, a driver update that drops a
// preset no longer of the model, and the last-used favorite kept when a sheet closes.
#include "ui/pages/favorites_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control_rows.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/storage/favourites_store.h"
#include "core/storage/stamp_store.h"
#include "core/storage/user_store.h"
#include "ddm/shared/model_vocabulary.h"
#include "dialog_helpers.h"
#include "modelgen/model_writer.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"
#include "sheet_pictures.h"
#include "ui/base/keyed_list.h"
#include "ui/pages/favorites_dialogs.h"
#include "ui/pages/favorites_tree.h"
#include "ui/pages/page_entries.h"
#include "ui/sheet/message_context.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"
#include "win/prsht.h"

namespace {

// With `treeRows` the model also lists duplex, a job type and a code text, so the settings tree
// has rows of its own to show: Duplex (default Off), Job type (default Normal) and Code.
// Each item of the favorites list carries a picture of one colour: the first preset red, the
// second green, the closing item (the picture of the user's own favorites) blue. With
// `draftPaper` the preset "Draft" also sets that paper size.
modelgen::Bytes PlainPicture(BYTE red, BYTE green, BYTE blue) {
    // A 16 x 16 picture of 24 bits above its mask of one 32-bit word a row, all shown.
    constexpr int kSide = 16;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kSide;
    header.biHeight = 2 * kSide;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    modelgen::Bytes bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column)
            bytes.insert(bytes.end(), {blue, green, red});
    bytes.insert(bytes.end(), kSide * 4, 0);
    return bytes;
}

// With `letterRule` the model also has Letter, whose rule turns a short-edge duplex on Letter
// into A4.
modelgen::Bytes BuildModel(std::vector<const char*> presetTexts, bool treeRows = false,
                           std::uint16_t draftPaper = 0, std::uint8_t storedFaxClass = 0,
                           bool letterRule = false) {
    using namespace modelgen;
    ModelWriter m;
    m.modelName = "VQ Fav 1";
    m.versionText = "VQ:1:0:1";
    m.SetStrings(ddd::kAttrRegistryKeyPath, {Str::Inline("Software\\VQ\\Fav")});
    m.SetStrings(ddd::kAttrUserKeyPrefix, {Str::Inline("Software\\VQ\\FavUsers")});
    if (storedFaxClass) m.SetNumber(ddd::kAttrFaxClass, storedFaxClass);
    std::uint16_t item = 1;
    m.Add(17, 1, SizePair{2100, 2970, 2100, 2970});
    m.Add(17, 2, SizePair{2016, 2886, 2016, 2886});
    m.Add(17, 3, SizePair{42, 42, 42, 42});
    m.Add(10, 9, Paper{Str::Inline("A4"), 0, 1, 2, 3, 0, 0, 0, 0, 0});
    m.Add(14, item, Item{Str::Inline("p"), 10, 9, 0, {}, {}, Value::U16(9, 2), 0});
    std::vector<std::uint16_t> papers{item++};
    if (letterRule) {
        m.Add(10, 1, Paper{Str::Inline("Letter"), 0, 1, 2, 3, 0, 0, 0, 0, 0});
        m.Add(14, item, Item{Str::Inline("p"), 10, 1, 0, {1}, {}, Value::U16(1, 2), 0});
        papers.push_back(item++);
        m.Add(ddd::kKindRuleA, 1,
              Rule{Term{1, setting::kPaperSize, Value::U16(1, ddd::kTypeInt16)},
                   2,
                   Str::Inline("Letter is printed on one side or bound on the long edge."),
                   {Condition{Term{1, setting::kDuplex, Value::U16(3, ddd::kTypeInt16)}, 3}},
                   {Term{1, setting::kPaperSize, Value::U16(9, ddd::kTypeInt16)}}});
    }
    // In the tree's model the paper size is a hidden setting, so the one group holding only it
    // is not shown.
    m.Add(4, setting::kPaperSize,
          Feature{Str::Inline(treeRows ? "!Paper Size" : "Paper Size"),
                  1,
                  1,
                  0,
                  papers,
                  {},
                  {},
                  0,
                  Str{}});
    if (treeRows) {
        const auto list = [&](std::uint16_t ddmid, const char* name,
                              std::vector<std::pair<const char*, Value>> entries) {
            std::vector<std::uint16_t> items;
            for (auto& [text, value] : entries) {
                m.Add(14, item, Item{Str::Inline(text), 0, 0, 0, {}, {}, value, 0});
                items.push_back(item++);
            }
            m.Add(4, ddmid, Feature{Str::Inline(name), 2, 1, 0, items, {}, {}, 0, Str{}});
        };
        list(setting::kDuplex, "Duplex",
             {{"Off", Value::U16(1, ddd::kTypeInt16)},
              {"Long edge\rBound on the long side", Value::U16(2, ddd::kTypeInt16)},
              {"Short edge", Value::U16(3, ddd::kTypeInt16)}});
        list(334, "Job type\nof the job", {{"Normal", Value::Byte(1)}, {"Secure", Value::Byte(3)}});
        list(36880, "Paper details", {{"On", Value::U16(1)}});
        list(setting::kCustomMargins, "Custom Margins\nfor each paper",
             {{"Off", Value::Byte(0)}, {"On", Value::Byte(1)}});
        for (auto [ddmid, name] :
             std::vector<std::pair<std::uint16_t, const char*>>{{1825, "Left Margin"},
                                                                {1826, "Right Margin"},
                                                                {1827, "Top Margin"},
                                                                {1828, "Bottom Margin"}}) {
            const std::uint16_t low = item;
            for (std::int32_t v : {0, 1500, 1})
                m.Add(14, item++,
                      Item{Str::Inline("n"), 0, 0, 0, {}, {}, Value::I32(v, ddd::kTypeInt32), 0});
            m.Add(4, ddmid,
                  Feature{Str::Inline(name),
                          4,
                          1,
                          0,
                          {low, static_cast<std::uint16_t>(low + 1),
                           static_cast<std::uint16_t>(low + 2)},
                          {},
                          {},
                          0,
                          Str{}});
        }
        // A text's range: its two limits, and a default item without a value (an empty text).
        const std::uint16_t first = item;
        for (auto [text, value] : std::vector<std::pair<const char*, Value>>{
                 {"min", Value::U16(0)}, {"max", Value::U16(8)}, {"none", Value::None()}})
            m.Add(14, item++, Item{Str::Inline(text), 0, 0, 0, {}, {}, value, 0});
        m.Add(4, 436,
              Feature{Str::Inline("Code"),
                      6,
                      3,
                      0,
                      {first, static_cast<std::uint16_t>(first + 1),
                       static_cast<std::uint16_t>(first + 2)},
                      {},
                      {},
                      0,
                      Str{}});
    }
    std::vector<std::uint16_t> presets;
    std::uint16_t record = 1;
    const modelgen::Bytes pictures[] = {PlainPicture(255, 0, 0), PlainPicture(0, 255, 0),
                                        PlainPicture(0, 0, 255)};
    for (const char* text : presetTexts) {
        const std::uint16_t picture = record;
        if (picture <= std::size(pictures))
            m.Add(ddd::kKindItemPicture, picture, ItemPicture{pictures[picture - 1]});
        m.Add(14, item,
              Item{Str::Inline(text),
                   0,
                   0,
                   0,
                   {},
                   {},
                   Value::U16(record++),
                   picture <= std::size(pictures) ? picture : std::uint16_t{0}});
        presets.push_back(item++);
    }
    m.Add(21, 1, Preset{Str::Inline("Eco"), {{setting::kDuplex, Value::U16(2, ddd::kTypeInt16)}}});
    std::vector<std::pair<std::uint16_t, Value>> draft{{setting::kColorMode, Value::U16(1)}};
    if (draftPaper) draft.push_back({setting::kPaperSize, Value::U16(draftPaper, ddd::kTypeInt16)});
    m.Add(21, 2, Preset{Str::Inline("Draft"), draft});
    m.Add(21, 3, Preset{Str::Inline("Last"), {}});
    m.Add(4, kFavoritePresetSetting,
          Feature{Str::Inline("Favorites"), 1, 1, 0, presets, {}, {}, 0, Str{}});
    return m.Build();
}

std::string Ascii(const std::u16string& text) {
    std::string out;
    for (WCHAR c : text)
        out += static_cast<char>(c);
    return out;
}

class FavoritesSessionTest : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        Sys_InitAllLocks();
        DWORD error = 0;
        for (const char* file : {"VQBASE.DDD", "P5000X1.DDD", "P5000X1R.DLL"})
            ASSERT_TRUE(plat::InstallModule(
                std::string(VQ_SAMPLE_MODEL_DIR) + "/" + file,
                std::u16string(plat::kDriverFolder) + plat::FromUtf8(file), &error));
        Install(BuildModel({"Eco\rSaves toner", "Draft", "Last"}));
        plat::PrinterSetup setup;
        setup.name = u"Fav";
        setup.dataFile = u"VQFAV.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        std::u16string name = u"Fav";
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &fav_, &rights));
        Reopen();
        session_ = static_cast<FavoritesSession*>(GlobalAlloc(GPTR, sizeof(FavoritesSession)));
        ASSERT_NE(session_, nullptr);
        ASSERT_EQ(Sht_SetFavoritesSession(&state_, session_), 1);
        session_->entries = Lst_Create();
    }
    void TearDown() override {
        CloseSheet();
        Fav_FreeSessionList(&state_);
        if (model_) Ddd_CloseModel(model_);
        if (fav_) ClosePrinter(fav_);
        ResourceModuleTest::TearDown();
    }
    static void Install(const modelgen::Bytes& bytes) {
        std::string host;
        DWORD error = 0;
        ASSERT_TRUE(
            plat::MapPath(std::u16string(plat::kDriverFolder) + u"VQFAV.DDD", &host, &error));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        ASSERT_TRUE(modelgen::WriteFile(host, bytes));
    }
    void Reopen() {
        if (model_) Ddd_CloseModel(model_);
        model_ = Ddd_OpenModel(fav_);
        ASSERT_NE(model_, nullptr);
        settings_.assign(kSettingsContainerSize, 0);
        ASSERT_EQ(Ddm_FillDefaults(model_, settings_.data(), nullptr, u"Fav"), 1);
    }
    std::vector<std::u16string> Names() {
        std::vector<std::u16string> names;
        for (int i = 0; i < Fav_EntryCount(session_); ++i)
            names.push_back(Fav_GetEntry(session_, i)->name);
        return names;
    }
    LONG Get(WORD ddmid) {
        LONG v = -1;
        EXPECT_EQ(Ddm_GetInt(ddmid, settings_.data(), nullptr, &v), 1);
        return v;
    }
    void Set(WORD ddmid, WORD type, LONG value) {
        Ddm_SetValueOfType(settings_.data(), nullptr, ddmid, type, value);
    }
    // Saves the fixture's settings as the user's own favorite `name`, as the save dialog does.
    void SaveAs(const WCHAR* name, const WCHAR* comment = u"") {
        lstrcpynW(session_->saveName, name, 33);
        lstrcpynW(session_->comment, comment, 256);
        ASSERT_EQ(Fav_SaveFavorite(fav_, model_, settings_.data(), nullptr, session_), kFavSaved);
    }

    // Opens a sheet's session of the printer on the fixture's settings, as the document sheet
    // makes it for the dialogs listed, with the resource module loaded; CloseSheet ends both.
    void OpenSheet(std::initializer_list<const DialogEntry*> entries) {
        state_.printer = fav_;
        state_.model = model_;
        state_.canChange = 1;
        state_.creationWord = 1;
        state_.sheetFlags = kSheetDocument | kSheetUserDefaults;
        state_.warningsBuilt = 1;
        state_.registry = Sht_CreateRegistry(entries.begin(), static_cast<int>(entries.size()));
        ASSERT_NE(state_.registry, nullptr);
        ASSERT_EQ(Sht_InitSnapshot(&opened_), 1);
        std::memcpy(opened_.settings, settings_.data(), kSettingsContainerSize);
        sheet_ = Sht_CreateSession(nullptr, &state_, &opened_, nullptr);
        ASSERT_NE(sheet_, nullptr);
        resources_ = LoadLibraryExW((std::u16string(plat::kDriverFolder) + u"vqprnres.xrs").c_str(),
                                    nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
    }
    void CloseSheet() {
        plat::SetDialogScript(nullptr);
        if (resources_) FreeLibrary(resources_);
        resources_ = nullptr;
        Sht_DestroySession(&sheet_);
        Sht_FreeSnapshot(&opened_);
        Sht_DestroyRegistry(state_.registry);
        state_.registry = nullptr;
        state_.model = nullptr;
    }

    // Runs a favorites dialog on a sheet's session of the printer, as the Main page's buttons
    // open it, with the script acting in it; the dialog's answer.
    INT_PTR RunDialog(const DialogEntry* entry, WORD templateId, DLGPROC procedure,
                      plat::DialogScript script) {
        OpenSheet({entry});
        plat::SetDialogScript(std::move(script));
        const INT_PTR answer =
            sheet_ && resources_
                ? DialogBoxParamW(resources_, MAKEINTRESOURCEW(templateId), nullptr, procedure,
                                  reinterpret_cast<LPARAM>(sheet_))
                : -1;
        CloseSheet();
        return answer;
    }

    // Opens the Main page alone in a property sheet on the fixture's settings, as the document
    // sheet shows it, with `body` acting in it (it presses OK or Cancel); the sheet's session
    // is handed to the body for the settings it holds.
    void RunMainPage(const std::function<void(HWND sheet, HWND page, SheetSession*)>& body,
                     const std::function<void(HWND dialog)>& inDialog = nullptr) {
        OpenSheet({&kMainPageEntry, &kDialog35Entry, &kDialog36Entry});
        if (!sheet_ || !resources_) return CloseSheet();
        SheetSession* sheet = sheet_;
        plat::SetDialogScript([&](HWND window, const plat::ModalCall& call) {
            if (call.kind == plat::ModalKind::PropertySheet)
                body(window, dlg::Page(window, 0), sheet);
            else if (call.kind == plat::ModalKind::Dialog && inDialog)
                inDialog(window);
        });
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = resources_;
        page.pszTemplate = MAKEINTRESOURCEW(kMainPageEntry.descriptor->templateId);
        page.pfnDlgProc = kMainPageEntry.descriptor->procedure;
        page.lParam = reinterpret_cast<LPARAM>(sheet);
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE;
        header.pszCaption = u"Fav Printing Preferences";
        header.nPages = 1;
        header.ppsp = &page;
        PropertySheetW(&header);
        std::memcpy(settings_.data(), sheet->current.settings, kSettingsContainerSize);
        CloseSheet();
    }

    HANDLE fav_ = nullptr;
    ModelHandle* model_ = nullptr;
    std::vector<BYTE> settings_;
    SheetState state_{};
    FavoritesSession* session_ = nullptr;
    SheetSession* sheet_ = nullptr;
    HMODULE resources_ = nullptr;
    SettingsSnapshot opened_{};
};

TEST_F(FavoritesSessionTest, FirstUseMakesThePresetsAndTheStoreKeepsTheUsersOwnInIndexOrder) {
    Set(442, kDdmByte, 3);
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Eco", u"Draft"}));
    // M is the model's favorites items (three) plus 23.
    EXPECT_EQ(session_->maxCount, 26);
    EXPECT_EQ(Get(442), 0);
    BYTE version[2] = {};
    EXPECT_EQ(
        Usr_ReadPrinterValue(fav_, model_, version, 2, nullptr, kUsrFavoriteKey, u"DriverVersion"),
        kUsrRead);
    EXPECT_EQ(version[0] | (version[1] << 8), Get(setting::kLayoutId));
    const FavoriteEntry* eco = Fav_GetEntry(session_, 0);
    EXPECT_EQ(std::u16string(eco->comment), u"Saves toner");
    EXPECT_EQ(eco->flag, 0);
    EXPECT_EQ(eco->picture, 1);
    EXPECT_EQ(Fav_GetEntry(session_, 1)->picture, 2);

    // The user's own favorite first in the index, a position kept by the store.
    const DWORD own = 1;
    ASSERT_EQ(Usr_WriteFavorite(fav_, model_, 7, settings_.data(), u"Mine", u"note", &own), 1);
    std::vector<WORD> index(26, 0);
    ASSERT_EQ(Usr_ReadFavoriteIndex(fav_, model_, index.data(), 26), 1);
    index.insert(index.begin(), 7);
    index.resize(26);
    ASSERT_EQ(Usr_WriteFavoriteIndex(fav_, model_, index.data(), 26), 1);
    const BYTE position = 2;
    ASSERT_EQ(Usr_WritePrinterValue(fav_, model_, &position, 1, REG_BINARY, kUsrFavoriteKey,
                                    u"SelPosition"),
              1);
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Mine", u"Eco", u"Draft"}));
    EXPECT_EQ(Fav_GetEntry(session_, 0)->picture, 3);  // an own favorite: the item count
    EXPECT_EQ(Get(442), 2);
}

TEST_F(FavoritesSessionTest, ADriverUpdateDropsAPresetTheModelNoLongerHasAndKeepsTheChoice) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    const DWORD own = 1;
    ASSERT_EQ(Usr_WriteFavorite(fav_, model_, 9, settings_.data(), u"Mine", u"", &own), 1);
    std::vector<WORD> index(26, 0);
    ASSERT_EQ(Usr_ReadFavoriteIndex(fav_, model_, index.data(), 26), 1);
    const WORD eco = index[0], draft = index[1];
    index[2] = 9;
    ASSERT_EQ(Usr_WriteFavoriteIndex(fav_, model_, index.data(), 26), 1);
    // "Mine" (position 2) is chosen.
    const BYTE position = 2;
    Set(442, kDdmByte, 2);
    ASSERT_EQ(Usr_WritePrinterValue(fav_, model_, &position, 1, REG_BINARY, kUsrFavoriteKey,
                                    u"SelPosition"),
              1);

    // The new model data no longer has "Eco"; its driver-settings version rose.
    Install(BuildModel({"Draft", "Last"}));
    Reopen();
    Set(setting::kLayoutId, kDdmUint16, Get(setting::kLayoutId) + 1);
    Set(442, kDdmByte, 2);
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Draft", u"Mine"}));
    std::fill(index.begin(), index.end(), 0);
    ASSERT_EQ(Usr_ReadFavoriteIndex(fav_, model_, index.data(), 26), 1);
    EXPECT_EQ(index[0], draft);
    EXPECT_EQ(index[1], 9);
    EXPECT_EQ(index[2], 0);
    (void)eco;
    // The chosen favorite is still "Mine", now one place up.
    EXPECT_EQ(Get(442), 1);
}

TEST_F(FavoritesSessionTest, AClosingSheetKeepsItsAppliedSettingsAsFavoriteTwo) {
    state_.printer = fav_;
    state_.model = model_;
    Set(setting::kDuplex, kDdmInt16, 3);
    struct Case {
        DWORD applied;
        bool stored;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        if (!Sht_GetFavoritesSession(&state_)) {
            ASSERT_EQ(Fav_CreateSessionList(&state_), 1);
        }
        Fav_StoreOnSheetClose(&state_, settings_.data(), nullptr, c.applied);
        EXPECT_EQ(Sht_GetFavoritesSession(&state_), nullptr);
        std::vector<BYTE> stored(kSettingsContainerSize);
        const int read = Usr_ReadFavorite(fav_, model_, settings_.data(), nullptr, 2, stored.data(),
                                          nullptr, nullptr, nullptr, 26);
        EXPECT_EQ(read == 1, c.stored) << c.applied;
        if (read == 1) {
            EXPECT_EQ(Ddm_CompareContainers(stored.data(), settings_.data(), nullptr), 1);
        }
    }
    session_ = nullptr;
    state_.model = nullptr;
}

TEST_F(FavoritesSessionTest, SavingPutsTheFavoriteFirstAndReplacesAnOwnOfTheSameName) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    auto save = [&](const char16_t* name, LONG duplex) {
        lstrcpynW(session_->saveName, name, 33);
        lstrcpynW(session_->comment, u"c", 256);
        Set(setting::kDuplex, kDdmInt16, duplex);
        Set(442, kDdmByte, 1);
        return Fav_SaveFavorite(fav_, model_, settings_.data(), nullptr, session_);
    };
    auto index = [&] {
        std::vector<WORD> list(26, 0);
        EXPECT_EQ(Usr_ReadFavoriteIndex(fav_, model_, list.data(), 26), 1);
        while (!list.empty() && list.back() == 0)
            list.pop_back();
        return list;
    };
    const std::vector<WORD> presets = index();
    ASSERT_EQ(save(u"Mine", 2), kFavSaved);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Mine", u"Eco", u"Draft"}));
    EXPECT_EQ(Get(442), 0);
    const int first = Fav_GetEntry(session_, 0)->number;
    EXPECT_EQ(index(), (std::vector<WORD>{static_cast<WORD>(first), presets[0], presets[1]}));

    // The same name again: the old one leaves list and index, the new one is first.
    ASSERT_EQ(save(u"Mine", 3), kFavSaved);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Mine", u"Eco", u"Draft"}));
    const int second = Fav_GetEntry(session_, 0)->number;
    EXPECT_NE(second, first);
    EXPECT_EQ(index(), (std::vector<WORD>{static_cast<WORD>(second), presets[0], presets[1]}));
    // The replaced favorite is not kept behind the list's back.
    WCHAR old[kFavoriteNameChars + 1] = {};
    EXPECT_EQ(
        Usr_ReadFavorite(fav_, model_, nullptr, nullptr, first, nullptr, old, nullptr, nullptr, 26),
        0);
    std::vector<BYTE> stored(kSettingsContainerSize);
    ASSERT_EQ(Usr_ReadFavorite(fav_, model_, settings_.data(), nullptr, second, stored.data(),
                               nullptr, nullptr, nullptr, 26),
              1);
    LONG duplex = 0;
    EXPECT_EQ(Ddm_GetInt(setting::kDuplex, stored.data(), nullptr, &duplex), 1);
    EXPECT_EQ(duplex, 3);

    // A preset's name saves nothing; a full list saves nothing.
    EXPECT_EQ(save(u"Eco", 2), kFavNameOfPreset);
    EXPECT_EQ(Fav_EntryCount(session_), 3);
    session_->maxCount = 3;
    EXPECT_EQ(save(u"Other", 2), kFavListFull);
    EXPECT_EQ(Fav_EntryCount(session_), 3);
}

// The save dialog opened on a sheet's session as the Main page's button opens it: a name and a
// comment typed, OK pressed; the dialog's pictures before and after go to VQ_SHEET_PICTURES.
TEST_F(FavoritesSessionTest, TheSaveDialogStoresTheTypedNameFirstAndRefusesAPresetsName) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    ASSERT_NO_FATAL_FAILURE(OpenSheet({&kDialog35Entry}));
    SheetSession* sheet = sheet_;
    const std::filesystem::path dir = sheet_pictures::Folder();
    std::vector<std::u16string> boxes;
    plat::SetMessageBoxScript([&](const plat::MessageBoxCall& box) {
        boxes.push_back(box.text);
        return IDOK;
    });

    struct Case {
        const char16_t* name;
        bool saved;
        const char* picture;
    };
    for (const Case& c : {Case{u"Eco", false, nullptr}, Case{u"Trip", true, "favorite_save"}}) {
        boxes.clear();
        session_->saveName[0] = 0;
        session_->comment[0] = 0;
        plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
            if (c.picture)
                plat::WriteWindowPng(dialog,
                                     (dir / (std::string(c.picture) + "_default.png")).string());
            // Typed into the combo box's edit part, key by key.
            HWND combo = GetDlgItem(dialog, 1698);
            SetFocus(combo);
            for (const char16_t* ch = c.name; *ch; ++ch)
                SendMessageW(combo, WM_CHAR, *ch, 0);
            dlg::Leave(combo);
            dlg::Type(GetDlgItem(dialog, 1700), u"Two-sided\r\nfor travel");
            if (c.picture)
                plat::WriteWindowPng(dialog,
                                     (dir / (std::string(c.picture) + "_typed.png")).string());
            dlg::Click(dialog, 1092);
            if (!c.saved) dlg::Click(dialog, 1091);
        });
        const INT_PTR answer = DialogBoxParamW(resources_, MAKEINTRESOURCEW(929), nullptr,
                                               Fav_SaveDialogProc, reinterpret_cast<LPARAM>(sheet));
        EXPECT_EQ(answer == IDOK, c.saved) << static_cast<char>(c.name[0]) << " " << answer;
        if (c.saved) {
            ASSERT_GT(Fav_EntryCount(session_), 0);
            EXPECT_EQ(std::u16string(Fav_GetEntry(session_, 0)->name), u"Trip");
            EXPECT_EQ(std::u16string(Fav_GetEntry(session_, 0)->comment),
                      u"Two-sided\r\nfor travel");
            EXPECT_TRUE(boxes.empty());
            for (const auto& b : boxes)
                ADD_FAILURE() << Ascii(b);
        } else {
            EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Eco", u"Draft"}));
            // Leaving the name field with a preset's name says so.
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxes[0].find(u"Eco"), std::u16string::npos) << Ascii(boxes[0]);
        }
    }
    plat::SetMessageBoxScript(nullptr);
    CloseSheet();
}

// The manager on a sheet's session: a rename, a move and a deletion, kept by OK and dropped by
// Cancel, with the dialog's pictures going to VQ_SHEET_PICTURES.
TEST_F(FavoritesSessionTest, TheManagerWritesNothingBeforeOk) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    for (const char16_t* name : {u"Trip", u"Mine"}) {
        ASSERT_NO_FATAL_FAILURE(SaveAs(name));
    }
    ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Mine", u"Trip", u"Eco", u"Draft"}));
    const int trip = Fav_GetEntry(session_, 1)->number;
    ASSERT_NO_FATAL_FAILURE(OpenSheet({&kDialog36Entry}));
    SheetSession* sheet = sheet_;
    const std::filesystem::path dir = sheet_pictures::Folder();
    plat::SetMessageBoxScript([](const plat::MessageBoxCall&) { return IDOK; });
    auto index = [&] {
        std::vector<WORD> list(26, 0);
        EXPECT_EQ(Usr_ReadFavoriteIndex(fav_, model_, list.data(), 26), 1);
        while (!list.empty() && list.back() == 0)
            list.pop_back();
        return list;
    };
    const std::vector<WORD> before = index();

    for (const bool ok : {false, true}) {
        session_->managerPosition = 0;
        plat::SetDialogScript([&](HWND dialog, const plat::ModalCall&) {
            if (ok) plat::WriteWindowPng(dialog, (dir / "favorite_manager_default.png").string());
            HWND list = GetDlgItem(dialog, 1707);
            EXPECT_EQ(dlg::Text(dialog, 1705), u"Mine");
            // A preset cannot be renamed or deleted.
            dlg::ChooseEntry(list, 2);
            EXPECT_FALSE(dlg::Enabled(GetDlgItem(dialog, 1708)));
            EXPECT_FALSE(dlg::Enabled(GetDlgItem(dialog, 1705)));
            // "Mine" renamed and moved below "Trip"; "Trip" (now first) deleted.
            dlg::ChooseEntry(list, 0);
            dlg::Type(GetDlgItem(dialog, 1705), u"Mine 2");
            dlg::Leave(GetDlgItem(dialog, 1705));
            dlg::Click(dialog, 1709);
            EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
            dlg::ChooseEntry(list, 0);
            dlg::Click(dialog, 1708);
            EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
            if (ok) plat::WriteWindowPng(dialog, (dir / "favorite_manager_changed.png").string());
            dlg::Click(dialog, ok ? 1092 : 1091);
        });
        DialogBoxParamW(resources_, MAKEINTRESOURCEW(930), nullptr, Fav_ManagerDialogProc,
                        reinterpret_cast<LPARAM>(sheet));
        WCHAR name[kFavoriteNameChars + 1] = {};
        const int tripStored = Usr_ReadFavorite(fav_, model_, nullptr, nullptr, trip, nullptr, name,
                                                nullptr, nullptr, 26);
        if (!ok) {
            EXPECT_EQ(index(), before);
            EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Mine", u"Trip", u"Eco", u"Draft"}));
            EXPECT_EQ(tripStored, 1);
        } else {
            EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Mine 2", u"Eco", u"Draft"}));
            EXPECT_EQ(index(), (std::vector<WORD>{before[0], before[2], before[3]}));
            EXPECT_EQ(tripStored, 0);
            ASSERT_EQ(Usr_ReadFavorite(fav_, model_, nullptr, nullptr, before[0], nullptr, name,
                                       nullptr, nullptr, 26),
                      1);
            EXPECT_EQ(std::u16string(name), u"Mine 2");
        }
    }
    plat::SetMessageBoxScript(nullptr);
    CloseSheet();
}

TEST_F(FavoritesSessionTest, TheManagerExportsAFavoriteAndImportsItBackUnderANewNumber) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    Set(setting::kDuplex, kDdmInt16, 3);
    ASSERT_NO_FATAL_FAILURE(SaveAs(u"A/B:C", u"note"));
    const int own = Fav_GetEntry(session_, 0)->number;
    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(plat::MapPath(u"C:\\fav\\x.fav", &host, &error));
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::vector<std::u16string> proposed, boxes;
    // The export's file name lives in setting 375 while its dialog is up.
    std::vector<std::u16string> held;
    plat::SetFileDialogScript([&](const plat::ModalCall& call) -> std::optional<std::u16string> {
        proposed.push_back(call.text);
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        const WCHAR* name = nullptr;
        if (Sht_GetWindowSettings(call.owner, &settings, &printerData))
            name = Ddm_GetTypedText(settings, printerData, 375);
        held.push_back(name ? name : u"<none>");
        return u"C:\\fav\\x.fav";
    });
    plat::SetMessageBoxScript([&](const plat::MessageBoxCall& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    int imported = 0;
    for (const bool ok : {false, true}) {
        boxes.clear();
        session_->managerPosition = 0;
        RunDialog(&kDialog36Entry, 930, Fav_ManagerDialogProc,
                  [&](HWND dialog, const plat::ModalCall&) {
                      HWND list = GetDlgItem(dialog, 1707);
                      dlg::Click(dialog, 1716);
                      dlg::Click(dialog, 1715);
                      EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
                      // The same name twice: the new line is chosen for renaming.
                      EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
                      imported = static_cast<int>(
                          reinterpret_cast<ManagerItem*>(SendMessageW(list, LB_GETITEMDATA, 3, 0))
                              ->number);
                      dlg::Type(GetDlgItem(dialog, 1705), u"Copy");
                      dlg::Leave(GetDlgItem(dialog, 1705));
                      dlg::Click(dialog, ok ? 1092 : 1091);
                  });
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_NE(imported, own);
        std::vector<BYTE> stored(kSettingsContainerSize);
        WCHAR name[kFavoriteNameChars + 1] = {};
        const int read = Usr_ReadFavorite(fav_, model_, settings_.data(), nullptr, imported,
                                          stored.data(), name, nullptr, nullptr, 26);
        EXPECT_EQ(read == 1, ok) << ok;
        if (ok) {
            EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A/B:C", u"Eco", u"Draft", u"Copy"}));
            EXPECT_EQ(std::u16string(name), u"Copy");
            LONG duplex = 0;
            EXPECT_EQ(Ddm_GetInt(setting::kDuplex, stored.data(), nullptr, &duplex), 1);
            EXPECT_EQ(duplex, 3);
        } else {
            EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A/B:C", u"Eco", u"Draft"}));
        }
    }
    ASSERT_FALSE(proposed.empty());
    EXPECT_EQ(proposed[0], u"ABC");
    EXPECT_EQ(held[0], u"ABC");
    EXPECT_EQ(std::u16string(Ddm_GetTypedText(settings_.data(), nullptr, 375)), u"");
    plat::SetFileDialogScript(nullptr);
    plat::SetMessageBoxScript(nullptr);
}

// A favorite file whose settings the model's rules refuse together (Letter bound on the short
// edge): its import is corrected by the rules, the corrections are told (4720, a warning,
// before the name the exported favorite still holds is told), and the favorite is stored
// corrected under its new number; the exported one keeps its own paper. A file the rules accept
// is imported as it is, without the message.
TEST_F(FavoritesSessionTest, AnImportedFavoriteThatConflictsWithTheModelIsCorrectedAndTold) {
    Install(BuildModel({"Eco\rSaves toner", "Draft", "Last"}, false, 0, 0, true));
    Reopen();
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(plat::MapPath(u"C:\\fav\\mine.fav", &host, &error));
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    plat::SetFileDialogScript([](const plat::ModalCall&) -> std::optional<std::u16string> {
        return u"C:\\fav\\mine.fav";
    });
    struct Case {
        const char16_t* name;
        LONG duplex;
        LONG importedPaper;
        bool told;
    };
    const Case cases[] = {{u"Short", 3, 9, true}, {u"Long", 2, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.name));
        Set(setting::kPaperSize, kDdmInt16, 1);
        Set(setting::kDuplex, kDdmInt16, c.duplex);
        ASSERT_NO_FATAL_FAILURE(SaveAs(c.name));
        const int own = Fav_GetEntry(session_, 0)->number;
        std::vector<plat::MessageBoxCall> boxes;
        plat::SetMessageBoxScript([&](const plat::MessageBoxCall& box) {
            boxes.push_back(box);
            return IDOK;
        });
        int imported = 0;
        session_->managerPosition = 0;
        RunDialog(
            &kDialog36Entry, 930, Fav_ManagerDialogProc, [&](HWND dialog, const plat::ModalCall&) {
                HWND list = GetDlgItem(dialog, 1707);
                dlg::Click(dialog, 1716);
                dlg::Click(dialog, 1715);
                const LRESULT last = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1;
                imported =
                    reinterpret_cast<ManagerItem*>(SendMessageW(list, LB_GETITEMDATA, last, 0))
                        ->number;
                dlg::Type(GetDlgItem(dialog, 1705), std::u16string(c.name) + u" 2");
                dlg::Leave(GetDlgItem(dialog, 1705));
                dlg::Click(dialog, 1092);
            });
        plat::SetMessageBoxScript(nullptr);
        ASSERT_EQ(boxes.size(), c.told ? 2u : 1u);
        if (c.told) {
            EXPECT_EQ(boxes[0].type & (MB_TYPEMASK | MB_ICONMASK),
                      static_cast<UINT>(MB_OK | MB_ICONWARNING));
            const std::u16string told = u"Favorite \"" + std::u16string(c.name) +
                                        u"\" was imported; these settings were corrected:\n";
            EXPECT_EQ(boxes[0].text.substr(0, told.size()), told) << plat::ToUtf8(boxes[0].text);
            EXPECT_NE(boxes[0].text.find(u"Paper Size"), std::u16string::npos);
        }
        EXPECT_NE(boxes.back().text.find(c.name), std::u16string::npos);
        const auto storedPaper = [&](int number) {
            std::vector<BYTE> stored(kSettingsContainerSize);
            LONG paper = -1;
            EXPECT_EQ(Usr_ReadFavorite(fav_, model_, settings_.data(), nullptr, number,
                                       stored.data(), nullptr, nullptr, nullptr, 26),
                      1);
            Ddm_GetInt(setting::kPaperSize, stored.data(), nullptr, &paper);
            return paper;
        };
        EXPECT_EQ(storedPaper(imported), c.importedPaper);
        EXPECT_EQ(storedPaper(own), 1);
        EXPECT_EQ(Names().back(), std::u16string(c.name) + u" 2");
    }
    plat::SetFileDialogScript(nullptr);
}

TEST(FavoritesPositions, TheChosenFavoriteIsFollowedThroughTheManagersDeletionsAndMoves) {
    // Lines when the manager opened: numbers 1..6 at positions 0..5; position 2 (number 3)
    // deleted. The favorites list keeps every entry until the OK has stored the lines.
    FavoritesSession session{};
    session.entries = Lst_Create();
    for (int number : {1, 2, 3, 4, 5, 6})
        ASSERT_EQ(Fav_InsertEntry(&session, -1, u"n", u"", 1, number, 0), 1);
    ASSERT_EQ(Fav_AddDeletedPosition(&session, 2), 1);
    const int lines[] = {1, 2, 4, 5, 6};
    // Position 5 (number 6) is now line 4; position 1 stays.
    EXPECT_EQ(Fav_PositionAfterOk(&session, 5, lines, 5), 4);
    EXPECT_EQ(Fav_PositionAfterOk(&session, 1, lines, 5), 1);
    // The chosen one deleted: favorite number 1's line.
    const int moved1[] = {4, 1, 2, 5, 6};
    EXPECT_EQ(Fav_PositionAfterOk(&session, 2, moved1, 5), 1);
    // OK after a move: number 6 now on the first line.
    const int reordered[] = {6, 1, 2, 4, 5};
    EXPECT_EQ(Fav_PositionAfterOk(&session, 5, reordered, 5), 0);

    // More deletions than the record's first room of 24.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(Fav_AddDeletedPosition(&session, 100 + i), 1);
    EXPECT_EQ(session.deletedCount, 41);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Fav_AddDeletedPosition(&session, 200 + i), 1);
    EXPECT_EQ(session.deletedCount, 46);
    while (Fav_EntryCount(&session) > 0)
        Fav_RemoveEntry(&session, 0);
    Lst_Destroy(&session.entries);
    GlobalFree(session.deleted);
}

}  // namespace

namespace {

struct TreeLine {
    std::string text;
    int depth;
    bool expanded;
};

std::vector<TreeLine> TreeLines(HWND tree, LPARAM parent = 0, int depth = 0) {
    std::vector<TreeLine> lines;
    LRESULT item = parent ? SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, parent)
                          : SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    for (; item; item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
        WCHAR text[256] = {};
        TVITEMW get{};
        get.mask = TVIF_TEXT | TVIF_STATE;
        get.hItem = reinterpret_cast<HTREEITEM>(item);
        get.stateMask = TVIS_EXPANDED;
        get.pszText = text;
        get.cchTextMax = 256;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
        lines.push_back({Ascii(text), depth, (get.state & TVIS_EXPANDED) != 0});
        for (const TreeLine& below : TreeLines(tree, item, depth + 1))
            lines.push_back(below);
    }
    return lines;
}

std::vector<std::string> Marked(const std::vector<TreeLine>& lines) {
    std::vector<std::string> marked;
    for (const TreeLine& line : lines)
        if (!line.text.empty() && line.text[0] == '*') marked.push_back(line.text);
    return marked;
}

std::vector<std::string> Opened(const std::vector<TreeLine>& lines) {
    std::vector<std::string> opened;
    for (const TreeLine& line : lines)
        if (line.expanded) opened.push_back(line.text);
    return opened;
}

}  // namespace

// The manager's tree: the preset equal to the model's defaults shows its groups closed and no
// mark; "Eco" (duplex on the long edge) marks exactly that row and opens the Main group; a
// favorite with a secure job and a code shows the code masked and leaves the code as it was.
TEST_F(FavoritesSessionTest, TheSettingsTreeMarksWhatDiffersFromTheModelDefaults) {
    Install(BuildModel({"Eco", "Draft", "Last"}, true));
    Reopen();
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Eco", u"Draft"}));
    const std::filesystem::path dir = sheet_pictures::Folder();
    session_->managerPosition = 1;
    std::vector<TreeLine> plain, eco, secure, margins;
    std::u16string codeAfter;
    RunDialog(
        &kDialog36Entry, 930, Fav_ManagerDialogProc, [&](HWND dialog, const plat::ModalCall&) {
            HWND tree = GetDlgItem(dialog, 1759);
            plain = TreeLines(tree);
            plat::WriteWindowPng(dialog, (dir / "favorite_tree_closed.png").string());
            dlg::ChooseEntry(GetDlgItem(dialog, 1707), 0);
            eco = TreeLines(tree);
            plat::WriteWindowPng(dialog, (dir / "favorite_tree_expanded.png").string());
            // A favorite handed over as a container, as the import shows one.
            std::vector<BYTE> favorite = settings_;
            Ddm_SetValueOfType(favorite.data(), nullptr, 334, kDdmByte, 3);
            Ddm_SetValueV(favorite.data(), nullptr, 436, kDdmText, 10, u"1234");
            SheetSession* sheet = Sht_GetWindowSession(dialog);
            ASSERT_NE(sheet, nullptr);
            MessageContext context{};
            context.window = dialog;
            context.settings = sheet->current.settings;
            context.printerData = sheet->current.printerData;
            ASSERT_EQ(Fav_ShowSettingsTree(&context, dialog, model_, favorite.data(), 1, 1759), 1);
            secure = TreeLines(tree);
            // Custom margins on, and the favorite's stored margins of paper 9 with the left one
            // changed (the store's order: top, bottom, left, right).
            Ddm_SetValueOfType(favorite.data(), nullptr, setting::kCustomMargins, kDdmByte, 1);
            const std::int32_t stored[4] = {0, 0, 46, 0};
            const int eco = Fav_GetEntry(session_, 0)->number;
            ASSERT_EQ(Usr_WriteFavoriteMargin(fav_, model_, eco, 1, u"9", stored), 1);
            ASSERT_EQ(Fav_ShowSettingsTree(&context, dialog, model_, favorite.data(),
                                           static_cast<WORD>(eco), 1759),
                      1);
            margins = TreeLines(tree);
            plat::WriteWindowPng(dialog, (dir / "favorite_tree_margins.png").string());
            codeAfter = Ddm_GetTypedText(favorite.data(), nullptr, 436);
            dlg::Click(dialog, 1091);
        });
    // Main holds the job type and the duplex rows; empty groups are not shown.
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain[0].text, "Main");
    for (const TreeLine& line : plain)
        EXPECT_NE(line.text, "Layout");
    EXPECT_TRUE(Marked(plain).empty());
    EXPECT_TRUE(Opened(plain).empty());
    bool duplexShown = false;
    for (const TreeLine& line : plain)
        if (line.text == "Duplex : Off") duplexShown = line.depth == 1;
    EXPECT_TRUE(duplexShown);
    EXPECT_EQ(Marked(eco), (std::vector<std::string>{"*Duplex : Long edge"}));
    EXPECT_EQ(Opened(eco), (std::vector<std::string>{"Main"}));
    // The code has no model default to differ from: masked, but not marked.
    ASSERT_GE(secure.size(), 3u);
    EXPECT_EQ(secure[1].text, "*Job type : Secure");
    EXPECT_EQ(secure[2].text, "Code : ****");
    EXPECT_EQ(secure[2].depth, 2);
    EXPECT_EQ(Marked(secure), (std::vector<std::string>{"*Job type : Secure"}));
    EXPECT_EQ(Opened(secure), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(codeAfter, u"1234");
    // Only the changed margin is marked; its paper, the margins group and their parents open.
    std::vector<std::string> marginMarks;
    for (const std::string& line : Marked(margins))
        if (line.find("Margin") != std::string::npos) marginMarks.push_back(line);
    ASSERT_EQ(marginMarks.size(), 2u);
    EXPECT_EQ(marginMarks[0], "*Custom Margins : On");
    EXPECT_EQ(marginMarks[1].rfind("*Left Margin : 4", 0), 0u) << marginMarks[1];
    EXPECT_EQ(Opened(margins), (std::vector<std::string>{"Main", "Paper", "Paper details",
                                                         "Margins", "Custom margins", "p"}));
}

// The tree over the sample model's full settings: every row kind it lists is built from real
// option lists (under the sanitizers), and only the changed setting is marked.
TEST_F(FavoritesSessionTest, TheSettingsTreeOfTheSampleModelMarksOnlyTheChangedSetting) {
    plat::PrinterSetup setup;
    setup.name = u"Sample";
    setup.dataFile = u"P5000X1.DDD";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    std::u16string name = u"Sample";
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE sample = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &sample, &rights));
    ClosePrinter(fav_);
    fav_ = sample;
    Reopen();
    std::vector<BYTE> favorite = settings_;
    Set(setting::kDuplex, kDdmInt16, 1);
    Ddm_SetValueOfType(favorite.data(), nullptr, setting::kDuplex, kDdmInt16, 3);
    const std::filesystem::path dir = sheet_pictures::Folder();
    std::vector<TreeLine> lines;
    RunDialog(
        &kDialog36Entry, 930, Fav_ManagerDialogProc, [&](HWND dialog, const plat::ModalCall&) {
            SheetSession* sheet = Sht_GetWindowSession(dialog);
            ASSERT_NE(sheet, nullptr);
            MessageContext context{};
            context.window = dialog;
            context.settings = sheet->current.settings;
            context.printerData = sheet->current.printerData;
            ASSERT_EQ(Fav_ShowSettingsTree(&context, dialog, model_, favorite.data(), 1, 1759), 1);
            lines = TreeLines(GetDlgItem(dialog, 1759));
            plat::WriteWindowPng(dialog, (dir / "favorite_tree_sample.png").string());
            dlg::Click(dialog, 1091);
        });
    EXPECT_GT(lines.size(), 10u);
    EXPECT_EQ(Marked(lines), (std::vector<std::string>{"*2-Sided Printing : Short Edge"}));
    EXPECT_EQ(Opened(lines), (std::vector<std::string>{"Main"}));
    for (const TreeLine& line : lines)
        EXPECT_EQ(line.text.find('!'), std::string::npos) << line.text;
}

// The Main page's favorites combo on the printer's first use lists the model's presets with the
// chosen one's comment as its tip; choosing "Draft" applies its colour mode and makes it the
// chosen one; Save offers no preset's name,
// stores the settings under the name typed, and the new favorite then shows first and chosen.
TEST_F(FavoritesSessionTest, TheMainPageListsThePresetsAppliesOneAndShowsASavedOneFirst) {
    // A chosen position beyond the list: favorite 1 is chosen instead.
    Set(442, kDdmByte, 9);

    std::vector<std::u16string> first, afterSave;
    LRESULT chosenAtStart = -1, chosenAfterApply = -1, chosenAfterSave = -1;
    LONG colour = -1, position = -1, positionAtStart = -1;
    std::u16string offered = u"<none>";
    std::u16string tipBefore = u"<none>", tipAfter = u"<none>";
    RunMainPage(
        [&](HWND window, HWND page, SheetSession* sheet) {
            HWND combo = GetDlgItem(page, 1013);
            first = ctl::ComboRows(combo);
            chosenAtStart = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            Ddm_GetInt(442, sheet->current.settings, sheet->current.printerData, &positionAtStart);
            HWND tips = Sht_GetTooltipWindow(Sht_GetWindowState(page), kKindTabPage);
            tipBefore = dlg::TooltipText(tips, page, 1013);
            dlg::ChooseEntry(combo, 1);
            chosenAfterApply = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            tipAfter = dlg::TooltipText(tips, page, 1013);
            Ddm_GetInt(setting::kColorMode, sheet->current.settings, sheet->current.printerData,
                       &colour);
            Ddm_GetInt(442, sheet->current.settings, sheet->current.printerData, &position);
            dlg::Click(page, 1355);
            afterSave = ctl::ComboRows(combo);
            chosenAfterSave = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            dlg::PressCancel(window);
        },
        [&](HWND window) {
            offered = dlg::Text(window, 1698);
            SetDlgItemTextW(window, 1698, u"Mine");
            dlg::Click(window, 1092);
        });

    EXPECT_EQ(first, (std::vector<std::u16string>{u"Eco", u"Draft"}));
    EXPECT_EQ(chosenAtStart, 0);
    EXPECT_EQ(positionAtStart, 0);
    EXPECT_EQ(chosenAfterApply, 1);
    EXPECT_EQ(position, 1);
    // The combo's tip is the chosen favorite's comment.
    EXPECT_EQ(tipBefore, u"Saves toner");
    EXPECT_EQ(tipAfter, u"");
    EXPECT_EQ(colour, 1);
    EXPECT_EQ(offered, u"");
    EXPECT_EQ(afterSave, (std::vector<std::u16string>{u"Mine", u"Eco", u"Draft"}));
    EXPECT_EQ(chosenAfterSave, 0);
}

namespace {

// Paper 9's margins as the printer's stores hold them for the fixture's settings (user's own
// when setting 463 is 1), left, top, right, bottom.
std::vector<std::int32_t> StoredA4Margins(HANDLE printer, ModelHandle* model,
                                          std::vector<BYTE> settings) {
    Ddm_SetValueOfType(settings.data(), nullptr, setting::kMarginOrientation, kDdmByte, 1);
    MarginSet set{};
    if (!Pg_MarginReadCurrentSet(printer, model, settings.data(), nullptr, &set)) return {};
    std::vector<std::int32_t> found;
    for (int n = 0; n < set.count; ++n)
        if (set.entries[n].paperCode == 9)
            found.assign(set.entries[n].margins, set.entries[n].margins + 4);
    Pg_MarginFreeSet(&set);
    return found;
}

}  // namespace

// A favorite's stored paper margins follow its choice on the Main page, but the store gets them
// only at the sheet's OK: Cancel leaves the margins the printer had.
TEST_F(FavoritesSessionTest, AChosenFavoritesMarginsAreWrittenAtOkAndCancelLeavesTheStore) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    Set(setting::kCustomMargins, kDdmByte, 1);
    ASSERT_NO_FATAL_FAILURE(SaveAs(u"Wide"));
    const int wide = Fav_GetEntry(session_, 0)->number;
    const std::int32_t margins[4] = {100, 110, 120, 130};
    ASSERT_EQ(Usr_WriteFavoriteMargin(fav_, model_, wide, 1, u"9", margins), 1);
    ASSERT_EQ(Usr_WriteFavoriteMarginCount(fav_, model_, wide, 1), 1);
    const std::vector<std::int32_t> before = StoredA4Margins(fav_, model_, settings_);
    ASSERT_EQ(before, (std::vector<std::int32_t>{46, 46, 46, 46}));
    Set(setting::kCustomMargins, kDdmByte, 0);
    Set(setting::kMarginOrientation, kDdmByte, 0);

    for (const bool ok : {false, true}) {
        // "Eco" chosen when the sheet opens; "Wide", first in the list, is chosen in it.
        Set(442, kDdmByte, 1);
        std::vector<std::int32_t> duringChoice;
        LONG where = -1, custom = -1;
        RunMainPage([&](HWND window, HWND page, SheetSession* sheet) {
            dlg::ChooseEntry(GetDlgItem(page, 1013), 0);
            duringChoice = StoredA4Margins(fav_, model_, settings_);
            Ddm_GetInt(setting::kMarginOrientation, sheet->current.settings, nullptr, &where);
            Ddm_GetInt(setting::kCustomMargins, sheet->current.settings, nullptr, &custom);
            if (ok)
                dlg::PressOk(window);
            else
                dlg::PressCancel(window);
        });
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        EXPECT_EQ(custom, 1);
        // The user's own store: the test's user may not change the printer (no name to open
        // it with administrator rights).
        EXPECT_EQ(where, 1);
        EXPECT_EQ(duringChoice, before);
        EXPECT_EQ(StoredA4Margins(fav_, model_, settings_),
                  ok ? std::vector<std::int32_t>(margins, margins + 4) : before);
    }
}

// A chosen favorite whose paper the model lacks is corrected by the model's rules: the user's
// own favorite asks (4718) whether to keep the correction, a preset tells it (4719); the combo
// marks the line as changed unless the favorite took the correction.
TEST_F(FavoritesSessionTest, AFavoriteThatConflictsWithTheModelIsCorrectedAndTold) {
    Install(BuildModel({"Eco\rSaves toner", "Draft", "Last"}, false, 1));
    Reopen();
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    Set(setting::kPaperSize, kDdmInt16, 1);
    ASSERT_NO_FATAL_FAILURE(SaveAs(u"Letter"));
    const int own = Fav_GetEntry(session_, 0)->number;
    Set(setting::kPaperSize, kDdmInt16, 9);
    const std::u16string list = u"\nPaper Size";

    struct Case {
        const char* what;
        int line;  // Letter, Eco, Draft
        int answer;
        UINT style;
        std::u16string text;
        LONG storedPaper;  // the own favorite's paper afterwards
        int modified;
    };
    const Case cases[] = {
        {"own, kept", 0, IDOK, MB_OKCANCEL | MB_ICONINFORMATION,
         u"Favorite \"Letter\": these settings conflict with the installed options and were "
         u"corrected:\n",
         9, 0},
        {"own, not kept", 0, IDCANCEL, MB_OKCANCEL | MB_ICONINFORMATION,
         u"Favorite \"Letter\": these settings conflict with the installed options and were "
         u"corrected:\n",
         1, 1},
        {"preset", 2, IDOK, MB_OK | MB_ICONWARNING,
         u"Favorite \"Draft\": these settings conflict with the installed options and were "
         u"corrected:\n",
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The own favorite as saved, with the paper the model lacks.
        std::vector<BYTE> letter = settings_;
        Ddm_SetValueOfType(letter.data(), nullptr, setting::kPaperSize, kDdmInt16, 1);
        ASSERT_EQ(Usr_WriteFavorite(fav_, model_, own, letter.data(), nullptr, nullptr, nullptr),
                  1);
        Set(442, kDdmByte, 1);
        std::vector<plat::MessageBoxCall> boxes;
        plat::SetMessageBoxScript([&](const plat::MessageBoxCall& box) {
            boxes.push_back(box);
            return c.answer;
        });
        LONG paper = -1;
        int modified = -1;
        RunMainPage([&](HWND window, HWND page, SheetSession* sheet) {
            dlg::ChooseEntry(GetDlgItem(page, 1013), c.line);
            Ddm_GetInt(setting::kPaperSize, sheet->current.settings, nullptr, &paper);
            modified = session_->modified;
            dlg::PressCancel(window);
        });
        plat::SetMessageBoxScript(nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type & (MB_TYPEMASK | MB_ICONMASK), c.style);
        EXPECT_EQ(boxes[0].text.substr(0, c.text.size()), c.text);
        EXPECT_NE(boxes[0].text.find(u"Paper Size"), std::u16string::npos);
        EXPECT_EQ(paper, 9);
        EXPECT_EQ(modified, c.modified);
        std::vector<BYTE> stored(kSettingsContainerSize);
        ASSERT_EQ(Usr_ReadFavorite(fav_, model_, settings_.data(), nullptr, own, stored.data(),
                                   nullptr, nullptr, nullptr, 26),
                  1);
        LONG storedPaper = -1;
        Ddm_GetInt(setting::kPaperSize, stored.data(), nullptr, &storedPaper);
        EXPECT_EQ(storedPaper, c.storedPaper);
    }
}

namespace {

// Whether the painted window shows a pixel of exactly this colour.
bool Shows(HWND window, COLORREF colour) {
    HDC dc = plat::PaintWindow(window);
    if (!dc) return false;
    RECT area{};
    GetClientRect(window, &area);
    bool found = false;
    for (int y = 0; y < area.bottom && !found; ++y)
        for (int x = 0; x < area.right && !found; ++x)
            found = GetPixel(dc, x, y) == colour;
    DeleteDC(dc);
    return found;
}

}  // namespace

// The combo's line shows the picture of its item of the model's favorites list: "Eco" red,
// "Draft" green, an own favorite the closing item's blue; the manager's list shows all three.
// Pictured in English and Japanese.
TEST_F(FavoritesSessionTest, TheFavoritesComboShowsEachFavoritesPicture) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    ASSERT_NO_FATAL_FAILURE(SaveAs(u"Mine"));
    const std::filesystem::path dir = sheet_pictures::Folder();
    const plat::LocaleFacts before = plat::Locale();
    for (const WORD language : {WORD{0}, WORD{1041}}) {
        if (language) {
            plat::LocaleFacts locale = before;
            locale.uiLanguage = language;
            plat::SetLocale(locale);
        }
        const std::string suffix = language ? "_1041" : "";
        Set(442, kDdmByte, 1);
        struct Seen {
            bool red, green, blue;
        };
        std::vector<Seen> seen;
        Seen managed{};
        RunMainPage(
            [&](HWND window, HWND page, SheetSession*) {
                HWND combo = GetDlgItem(page, 1013);
                const auto look = [&] {
                    seen.push_back({Shows(combo, RGB(255, 0, 0)), Shows(combo, RGB(0, 255, 0)),
                                    Shows(combo, RGB(0, 0, 255))});
                };
                dlg::Click(page, 1356);
                look();
                plat::WriteWindowPng(window,
                                     (dir / ("main_favorites_eco" + suffix + ".png")).string());
                dlg::ChooseEntry(combo, 2);
                look();
                // Another setting changed after the choice: the line is marked.
                session_->modified = 1;
                InvalidateRect(combo, nullptr, TRUE);
                plat::WriteWindowPng(
                    window, (dir / ("main_favorites_draft_changed" + suffix + ".png")).string());
                dlg::ChooseEntry(combo, 0);
                look();
                dlg::PressCancel(window);
            },
            [&](HWND manager) {
                // The manager's list shows every line's picture at once.
                HWND list = GetDlgItem(manager, 1707);
                managed = {Shows(list, RGB(255, 0, 0)), Shows(list, RGB(0, 255, 0)),
                           Shows(list, RGB(0, 0, 255))};
                plat::WriteWindowPng(
                    manager, (dir / ("favorite_manager_pictures" + suffix + ".png")).string());
                dlg::Click(manager, 1091);
            });
        EXPECT_TRUE(managed.red && managed.green && managed.blue);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_TRUE(seen[0].red && !seen[0].green && !seen[0].blue);
        EXPECT_TRUE(!seen[1].red && seen[1].green && !seen[1].blue);
        EXPECT_TRUE(!seen[2].red && !seen[2].green && seen[2].blue);
    }
    plat::SetLocale(before);
}

// The manager opened from the Main page with favorite 5 ("Draft") chosen: deleting the lines at
// positions 2 and 3 ("B", then "A", the second found at line 2 once "B" went) and pressing
// Cancel leaves the list whole, so the Main page still shows "Draft" at 5; with OK the
// deletions stand and "Draft" is chosen at 3.
TEST_F(FavoritesSessionTest, TheMainPageKeepsItsFavoriteThroughTheManagersDeletion) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
        ASSERT_NO_FATAL_FAILURE(SaveAs(name));
    }
    ASSERT_EQ(Names(), (std::vector<std::u16string>{u"D", u"C", u"B", u"A", u"Eco", u"Draft"}));
    plat::SetMessageBoxScript([](const plat::MessageBoxCall&) { return IDOK; });
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Set(442, kDdmByte, 5);
        LRESULT chosen = -1;
        std::u16string shown;
        LONG position = -1;
        RunMainPage(
            [&](HWND window, HWND page, SheetSession* sheet) {
                HWND combo = GetDlgItem(page, 1013);
                dlg::ChooseEntry(combo, 5);
                dlg::Click(page, 1356);
                chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
                const auto* entry = reinterpret_cast<const FavoriteEntry*>(
                    SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
                if (chosen >= 0 && entry) shown = entry->name;
                Ddm_GetInt(442, sheet->current.settings, nullptr, &position);
                dlg::PressCancel(window);
            },
            [&](HWND manager) {
                for (int deletion = 0; deletion < 2; ++deletion) {
                    dlg::ChooseEntry(GetDlgItem(manager, 1707), 2);
                    dlg::Click(manager, 1708);
                }
                dlg::Click(manager, ok ? 1092 : 1091);
            });
        EXPECT_EQ(shown, u"Draft");
        EXPECT_EQ(chosen, ok ? 3 : 5);
        EXPECT_EQ(position, ok ? 3 : 5);
    }
    plat::SetMessageBoxScript(nullptr);
}

// The favorites file dialogs start in a folder that is made first: for a fax model the forms
// folder on the Windows drive; a model without the folder feature has none to make.
TEST_F(FavoritesSessionTest, TheExportFolderIsMadeForAFaxModelOnly) {
    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(plat::MapPath(u"C:\\QUORATEK\\Form", &host, &error));
    for (const std::uint8_t stored : {std::uint8_t{0}, std::uint8_t{2}}) {
        SCOPED_TRACE(stored);
        std::filesystem::remove_all(host);
        Install(BuildModel({"Eco", "Draft", "Last"}, false, 0, stored));
        Reopen();
        EXPECT_EQ(Fav_PrepareExportFolder(model_), stored ? 1 : 0);
        EXPECT_EQ(std::filesystem::is_directory(host), stored != 0);
    }
}

// A favorite whose watermark the user's stamp store lacks: choosing it stores nothing; the
// sheet's OK stores the watermark and says so (430), Cancel leaves the store as it was.
TEST_F(FavoritesSessionTest, AChosenFavoritesWatermarkReachesTheStampStoreOnlyAtOk) {
    ASSERT_EQ(Fav_LoadEntries(fav_, model_, settings_.data(), nullptr, session_), 1);
    lstrcpynW(session_->saveName, u"Marked", 33);
    lstrcpynW(session_->comment, u"", 256);
    const WCHAR mark[] = u"Mark";
    const WCHAR hello[] = u"Hello";
    Ddm_SetValueOfType(settings_.data(), nullptr, 297, kDdmText, mark);
    Ddm_SetValueOfType(settings_.data(), nullptr, 299, kDdmText, hello);
    ASSERT_EQ(Fav_SaveFavorite(fav_, model_, settings_.data(), nullptr, session_), kFavSaved);
    const WCHAR none[] = u"";
    Ddm_SetValueOfType(settings_.data(), nullptr, 297, kDdmText, none);
    Ddm_SetValueOfType(settings_.data(), nullptr, 299, kDdmText, none);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Set(442, kDdmByte, 1);
        std::vector<std::u16string> boxes;
        plat::SetMessageBoxScript([&](const plat::MessageBoxCall& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
        int storedAtChoice = -1;
        size_t boxesAtChoice = 99;
        RunMainPage([&](HWND window, HWND page, SheetSession*) {
            dlg::ChooseEntry(GetDlgItem(page, 1013), 0);
            storedAtChoice = Usr_StampExists(fav_, u"Mark", model_);
            boxesAtChoice = boxes.size();
            if (ok)
                dlg::PressOk(window);
            else
                dlg::PressCancel(window);
        });
        plat::SetMessageBoxScript(nullptr);
        EXPECT_NE(storedAtChoice, kStampOk);
        EXPECT_EQ(boxesAtChoice, 0u);
        EXPECT_EQ(Usr_StampExists(fav_, u"Mark", model_) == kStampOk, ok);
        EXPECT_EQ(boxes, ok ? std::vector<std::u16string>{u"The watermark has been stored."}
                            : std::vector<std::u16string>{});
    }
}
