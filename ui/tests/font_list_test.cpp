// The fonts offered for font settings over a machine's font table and the sample model's
// device fonts, and a font setting's face resolved to an installed font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "core/settings/settings_access.h"
#include "core/tests/model_test_support.h"
#include "modelgen/sample_model.h"
#include "plat/fonts.h"
#include "plat/script.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/sheet/font_list.h"

namespace {

// Tests run the font list, the lookup by face name, the shown names of device fonts and the
// resolving of a font setting against the sample model. Each test gets a fixture whose page window
// leads to a session, and the session leads to zeroed settings and printer data buffers. A
// resolving case first puts a font table into the sheet state, then writes a face into those
// settings, and only then asks for the font. The page, the state and the buffers have to agree,
// since the resolving call receives the page, the state and a setting id.
LOGFONTW Font(const char16_t* face) {
    LOGFONTW font{};
    std::u16string_view name(face);
    // The terminator is not copied; the zeroed struct supplies it, so a face may have at most 31
    // characters for the 32 of lfFaceName.
    std::copy(name.begin(), name.end(), font.lfFaceName);
    font.lfHeight = -12;
    return font;
}

class FontLists : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        model_ = OpenInMemory(sample_.model, &sample_.base);
        ASSERT_TRUE(model_);
        state_.model = model_.get();
        session_.state = &state_;
        session_.current.settings = settings_.data();
        session_.current.printerData = printerData_.data();
        plat::WindowSetup setup;
        setup.extraBytes = DLGWINDOWEXTRA;  // a dialog's slots, DWLP_USER among them
        page_ = plat::CreateTestWindow(setup);
        ASSERT_NE(page_, nullptr);
        // The session is stored as a raw pointer, so session_ must outlive the window. This write
        // needs the extra bytes reserved above.
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&session_));
    }
    void TearDown() override {
        DestroyWindow(page_);
        model_.reset();
        ResourceModuleTest::TearDown();
    }
    // Keeps the fonts in installed_ because state_ holds only a raw pointer and a count. Both are
    // set again on each call, as the vector's buffer changes with the new list.
    void Install(std::vector<LOGFONTW> fonts) {
        installed_ = std::move(fonts);
        state_.installedFonts = installed_.data();
        state_.installedFontCount = static_cast<LONG>(installed_.size());
    }
    void SetFace(const char16_t* face) {
        const WCHAR* text = face;
        // A text value is passed as the address of a pointer, with its size in bytes including the
        // terminator: "Arial" gives (5 + 1) * 2 = 12.
        ASSERT_EQ(Ddm_SetValue(setting::kFontFaceList, settings_.data(), printerData_.data(),
                               kDdmText, static_cast<LONG>((lstrlenW(face) + 1) * 2), &text),
                  kDdmOk);
    }

    modelgen::SampleModel sample_ = modelgen::BuildSampleModel();
    ModelPtr model_;
    std::vector<BYTE> settings_ = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> printerData_ = std::vector<BYTE>(kPrinterDataRecordSize);
    std::vector<LOGFONTW> installed_;
    SheetState state_;
    SheetSession session_;
    HWND page_ = nullptr;
};

}  // namespace

// Of five faces in the table three are listed, in table order: the raster and vector faces drop
// out, while a vertical "@" face counts as a family of its own.
TEST_F(FontLists, TheListHoldsTrueTypeFamiliesAndTheModelsDeviceFonts) {
    auto face = [](const char16_t* family, plat::FontKind kind) {
        plat::FontFace f;
        f.family = f.fullName = family;
        f.style = u"Regular";
        f.kind = kind;
        return f;
    };
    ASSERT_TRUE(plat::SetFontTable(
        {face(u"Arial", plat::FontKind::TrueType), face(u"Fixedsys", plat::FontKind::Raster),
         face(u"@MS Mincho", plat::FontKind::TrueType), face(u"Modern", plat::FontKind::Vector),
         face(u"Courier New", plat::FontKind::TrueType)}));
    FontList* list = Utl_BuildFontList(model_.get());
    ASSERT_NE(list, nullptr);
    std::vector<std::u16string> families;
    for (FontFamilyNode* node = list->families; node; node = node->next) {
        families.push_back(node->faceName);
        EXPECT_EQ(std::u16string(node->logFont->lfFaceName), node->faceName);
        // Width 0 leaves the choice of the character width to the font mapper.
        EXPECT_EQ(node->logFont->lfWidth, 0);
    }
    EXPECT_EQ(families, (std::vector<std::u16string>{u"Arial", u"@MS Mincho", u"Courier New"}));
    EXPECT_EQ(list->familyCount, 3);
    // The sample model's device fonts in record order.
    std::vector<std::u16string> fonts;
    for (WORD i = 0; i < list->modelFontCount; ++i)
        fonts.push_back(list->modelFonts[i]);
    EXPECT_EQ(fonts, (std::vector<std::u16string>{u"Courier", u"Letter Gothic", u"CG Times",
                                                  u"CG Times Bold", u"Univers"}));
    Utl_FreeFontList(list);
    EXPECT_EQ(Utl_BuildFontList(nullptr), nullptr);
}

TEST_F(FontLists, InstalledFontsAreFoundByFaceName) {
    // Starts at a value that is none of the expected answers, so the first check proves the call
    // wrote it.
    int status = -1;
    EXPECT_EQ(Utl_FindInstalledFont(nullptr, u"Arial", &status), nullptr);
    EXPECT_EQ(status, kFontBadArguments);
    // Nothing has been installed yet, so the state is valid but has no table, which is told apart
    // from a missing state.
    EXPECT_EQ(Utl_FindInstalledFont(&state_, u"Arial", &status), nullptr);
    EXPECT_EQ(status, kFontNoTable);
    Install({Font(u"Arial"), Font(u"Courier")});
    // The answer points into the caller's own table and is valid only as long as that table is.
    EXPECT_EQ(Utl_FindInstalledFont(&state_, u"Courier", &status), &installed_[1]);
    EXPECT_EQ(status, kFontFound);
    // The comparison respects case: "arial" does not find "Arial".
    EXPECT_EQ(Utl_FindInstalledFont(&state_, u"arial", &status), nullptr);
    EXPECT_EQ(status, kFontNotFound);
}

TEST_F(FontLists, DeviceFontsShowTheirDisplayNameOrTheModulesName) {
    HMODULE resources = Sys_GetResourceInstance();
    struct Case {
        const char16_t* font;
        const char16_t* display;
        const char16_t* shown;
    };
    // A display name that is not empty wins; null and an empty one both fall back to the module's
    // name. The last row is cut to 31 characters, leaving room for the terminator.
    const Case cases[] = {
        {u"Courier", u"Courier PS", u"Courier PS"},
        {u"Courier", nullptr, u"Courier (device)"},
        {u"Letter Gothic", u"", u"Letter Gothic (device)"},
        {u"Univers", nullptr, u"Arial"},  // the default font's name
        {u"X", u"A display name longer than thirty-one characters",
         u"A display name longer than thir"},
    };
    for (const Case& c : cases) {
        WCHAR name[kModelFontNameChars];
        ASSERT_EQ(Utl_GetDeviceFontDisplayName(resources, name, c.font, c.display), 1);
        EXPECT_EQ(std::u16string(name), c.shown);
    }
    WCHAR name[kModelFontNameChars];
    EXPECT_EQ(Utl_GetDeviceFontDisplayName(resources, nullptr, u"Courier", nullptr), 0);
    EXPECT_EQ(Utl_GetDeviceFontDisplayName(resources, name, nullptr, nullptr), 0);
}

// The face itself is tried first, then the shown name of a device font, then the default font. The
// kind tells which step succeeded.
TEST_F(FontLists, AFaceSettingResolvesToAnInstalledFont) {
    struct Case {
        const char16_t* face;
        std::vector<const char16_t*> installed;
        WORD kind;
        const char16_t* answer;        // null: none
        BYTE charSet, pitchAndFamily;  // for device fonts
    };
    // "Letter Gothic" with only Arial installed fails as a face and as a device font, so it ends
    // at Arial, yet still reports the device font's pitch 0x31. The last row reports its pitch
    // even though no font is found.
    const Case cases[] = {
        {u"Arial", {u"Arial", u"Courier"}, kFontKindInstalled, u"Arial", 0, 0},
        // A device font: its shown name ("CGTimes") installed, else the default font.
        {u"CG Times", {u"CGTimes", u"Courier"}, kFontKindDeviceFont, u"CGTimes", 0, 0x12},
        {u"Univers", {u"Courier", u"Arial"}, kFontKindDefaultAfterDevice, u"Arial", 0, 0x22},
        {u"Letter Gothic", {u"Arial"}, kFontKindDefaultAfterDevice, u"Arial", 0, 0x31},
        {u"Courier", {u"Courier PS"}, kFontKindDeviceFont, u"Courier PS", 0, 0x31},
        // Neither installed nor a device font: the default font.
        {u"Nothing", {u"Courier", u"Arial"}, kFontKindDefault, u"Arial", 0, 0},
        {u"Nothing", {u"Courier"}, kFontKindNone, nullptr, 0, 0},
        {u"Univers", {u"Courier"}, kFontKindNone, nullptr, 0, 0x22},
    };
    for (const Case& c : cases) {
        std::vector<LOGFONTW> fonts;
        for (const char16_t* face : c.installed)
            fonts.push_back(Font(face));
        Install(fonts);
        SetFace(c.face);
        // A value the call has to replace, so a kind left unwritten shows as a mismatch.
        WORD kind = 99;
        BYTE charSet = 0, pitch = 0;
        LOGFONTW* found =
            Utl_ResolveFontSetting(page_, &state_, setting::kFontFaceList, &kind, &charSet, &pitch);
        EXPECT_EQ(kind, c.kind) << (&c - cases);
        if (!c.answer) {
            EXPECT_EQ(found, nullptr) << (&c - cases);
        } else {
            ASSERT_NE(found, nullptr) << (&c - cases);
            EXPECT_EQ(std::u16string(found->lfFaceName), c.answer) << (&c - cases);
        }
        // Rows with 0 here are not device fonts, and their character set and pitch go unchecked.
        if (c.pitchAndFamily) {
            EXPECT_EQ(charSet, c.charSet) << (&c - cases);
            EXPECT_EQ(pitch, c.pitchAndFamily) << (&c - cases);
        }
    }
    // Without the sheet's font table the face cannot be resolved at all.
    state_.installedFonts = nullptr;
    WORD kind = 99;
    BYTE charSet = 0, pitch = 0;
    // The count is still 1 from the last row; the null table pointer alone is enough for no
    // answer, and the kind is written all the same.
    EXPECT_EQ(
        Utl_ResolveFontSetting(page_, &state_, setting::kFontFaceList, &kind, &charSet, &pitch),
        nullptr);
    EXPECT_EQ(kind, kFontKindNone);
}
