// Which device font prints a TrueType face: tables of (TrueType face, device fonts, expected
// choice), over the substitution table and over the scores.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/services/sys_locks.h"
#include "render/font/device_fonts.h"
#include "render/font/substitution.h"

namespace {

// Chooses a device font for a TrueType face without any PDEV, from records built in memory. A test
// describes its device fonts as a list of Device, from which Fonts makes the records and the
// table, and Face describes the TrueType side. The table lookup or the scoring then answers with
// an index that is the font's place in that list. The name groups come from a substitution list
// selected for the whole process, so one has to be selected before any choice is made.
struct Device {
    const char16_t* face;
    BYTE charSet = 0;
    BYTE pitch = 0x21;  // swiss, bit 0 set: proportional
    WORD weight = 400;
    BYTE italic = 0;
};

// The device fonts' short records and the substitution table.
class Fonts {
  public:
    // The table is a run of names, face and partner in turn, each ended by a null, with one more
    // null to close it. The default is a lone null, which makes an empty table.
    Fonts(const std::vector<Device>& devices, std::u16string table = std::u16string(1, u'\0')) {
        for (const Device& d : devices) {
            auto info = std::make_unique<DeviceFontInfo>();
            std::memset(info.get(), 0, sizeof(DeviceFontInfo));
            std::u16string face(d.face);
            // Copies the terminator too, so the name and its null must fit the record's face
            // array.
            std::memcpy(info->face, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
            info->charSet = d.charSet;
            info->pitchAndFamily = d.pitch;
            info->weight = d.weight;
            info->italic = d.italic;
            info->usable = 1;
            // Moving the unique_ptr leaves the record where it is on the heap, so this raw pointer
            // stays good while infos_ grows.
            pointers_.push_back(info.get());
            infos_.push_back(std::move(info));
        }
        table_ = std::move(table);
        table_.push_back(u'\0');
        // Taken after the closing null is appended, because that may move the string's buffer.
        loaded_ = table_.data();
        // Holds the addresses of this object's own loaded_ and of the pointer array, so a Fonts
        // must stay where it was built and outlive the use of Get().
        fonts_ = SubstitutionFonts{static_cast<DWORD>(pointers_.size()), pointers_.data(), &loaded_,
                                   nullptr};
    }
    const SubstitutionFonts& Get() const { return fonts_; }

  private:
    SubstitutionFonts fonts_{};
    void* loaded_ = nullptr;
    std::vector<std::unique_ptr<DeviceFontInfo>> infos_;
    std::vector<DeviceFontInfo*> pointers_;
    std::u16string table_;
};

// The default pitch 0x22 is swiss and variable pitch in the Windows sense, where bit 0 means
// fixed. In a Device's pitch byte bit 0 means proportional, so 0x21 there is its counterpart.
TrueTypeFace Face(const char16_t* face, BYTE charSet = 0, BYTE pitch = 0x22, USHORT weight = 400,
                  bool italic = false) {
    return TrueTypeFace{face, charSet, pitch, weight, italic};
}

class Substitution : public ::testing::Test {
  protected:
    void SetUp() override {
        Sys_InitAllLocks();
        // Selected again before each test, so a test that switches to another list does not affect
        // the next one.
        ASSERT_EQ(Fnt_SelectSubstitutionList(2), 1);
    }
};

TEST_F(Substitution, TheTableChoosesAmongTheFontsItNames) {
    // The length is given because the text has nulls inside: 5 + 1 + 9 + 1 = 16. Without it the
    // string would end after "Arial".
    const std::u16string arialToHelvetica(u"Arial\0Helvetica\0", 16);
    struct Case {
        const char* what;
        std::vector<Device> devices;
        TrueTypeFace font;
        int answer;
        // The place in devices. In the first case font 1 has the wrong character set and fonts 2
        // and 3 are equal, so the earlier one, 2, is expected.
        WORD index;
    } cases[] = {
        {"the first Helvetica of the face's character set",
         {{u"Courier"}, {u"Helvetica", 0x80}, {u"Helvetica", 0}, {u"Helvetica", 0}},
         Face(u"Arial"),
         kSubstituteFound,
         2},
        {"a western device font stands for any western face",
         {{u"Helvetica", 0x80}, {u"Helvetica", 2}},
         Face(u"Arial", 1),
         kSubstituteFound,
         1},
        {"no named font of a fitting character set",
         {{u"Helvetica", 0x80}},
         Face(u"Arial"),
         kSubstituteNotFound,
         0},
        {"a partner that names no device font",
         {{u"Univers"}},
         Face(u"Arial"),
         kSubstituteNotFound,
         0},
        {"a face the table lacks", {{u"Helvetica"}}, Face(u"Verdana"), kSubstituteNotFound, 0},
        {"an empty face", {{u"Helvetica"}}, Face(u""), kSubstituteNotFound, 0},
        {"weight decides between names alike",
         {{u"Helvetica", 0, 0x21, 700}, {u"Helvetica", 0, 0x21, 400}},
         Face(u"Arial", 0, 0x22, 400),
         kSubstituteFound,
         1},
    };
    for (Case& c : cases) {
        Fonts fonts(c.devices, arialToHelvetica);
        WORD index = 0;
        EXPECT_EQ(Fnt_LookupSubstitutionTable(fonts.Get(), c.font, &index), c.answer) << c.what;
        // Where nothing is found, the 0 in the case is a filler and the index is not compared.
        if (c.answer == kSubstituteFound) {
            EXPECT_EQ(index, c.index) << c.what;
        }
    }
}

TEST_F(Substitution, ScoresChooseByCharsetNameFamilyAndWeight) {
    struct Case {
        const char* what;
        std::vector<Device> devices;
        TrueTypeFace font;
        // In the weight case the face's 500 lies 200 away from both 700 and 300, and the lighter
        // font wins. Capped at 1000, the face of 1100 lies below the first font's 1050 and so
        // takes the 900.
        WORD index;
    } cases[] = {
        // "Times" is in the face's name group (16 + 2), "Courier" is not (16 + 1); the best rose
        // by 2, so pitch and family are not compared and weight and italic decide among the 18s.
        {"the name group",
         {{u"Courier", 0, 0x31}, {u"Times", 0, 0x11}},
         Face(u"Times New Roman"),
         1},
        // Both names are in the face's group, which gives each 2 points in place of the 4 of
        // an equal name; the first of the two holds the best.
        {"a name of the face's group scores as the face's own",
         {{u"Helvetica"}, {u"Arial"}},
         Face(u"Arial"),
         0},
        {"character set first",
         {{u"Times", 0x80, 0x11}, {u"Courier", 0, 0x31}},
         Face(u"Times New Roman"),
         1},
        {"pitch and family where the names say nothing",
         {{u"Univers", 0, 0x30}, {u"Univers", 0, 0x21}},
         Face(u"Verdana", 0, 0x22),
         1},
        {"the swiss faces that look roman",
         {{u"Dutch", 0, 0x31}, {u"Bodoni", 0, 0x10}},
         Face(u"Garamond", 0, 0x20 | FIXED_PITCH),
         1},
        {"italic against upright",
         {{u"Univers", 0, 0x21, 400, 1}, {u"Univers", 0, 0x21, 400, 0}},
         Face(u"Verdana", 0, 0x22, 400, false),
         1},
        {"an italic face takes an italic font",
         {{u"Univers", 0, 0x21, 400, 0}, {u"Univers", 0, 0x21, 400, 1}},
         Face(u"Verdana", 0, 0x22, 400, true),
         1},
        {"the nearer weight not above the face's",
         {{u"Univers", 0, 0x21, 700}, {u"Univers", 0, 0x21, 300}},
         Face(u"Verdana", 0, 0x22, 500),
         1},
        // Read as 1100 the face would be at least as heavy as the first font and take it.
        {"a weight above 1000 counts as 1000",
         {{u"Univers", 0, 0x21, 1050}, {u"Univers", 0, 0x21, 900}},
         Face(u"Verdana", 0, 0x22, 1100),
         1},
        // Pitch byte 2: its bit 0 is clear, so the scores take it as fixed pitch.
        {"pitch byte 2 scores as fixed",
         {{u"Univers", 0, 0x02}, {u"Univers", 0, 0x01}},
         Face(u"Verdana", 0, 0x00 | FIXED_PITCH),
         0},
    };
    for (Case& c : cases) {
        Fonts fonts(c.devices);
        // A value no case expects, so an index left unwritten fails the comparison.
        WORD index = 0xEEEE;
        // The scores find a font in every case here, even where no name fits, unlike the table,
        // which can come up empty.
        ASSERT_EQ(Fnt_BestMatchDeviceFont(fonts.Get(), c.font, &index), kSubstituteFound) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
    }
}

TEST_F(Substitution, AVerticalFaceGainsNoNameFromAHorizontalOne) {
    ASSERT_EQ(Fnt_SelectSubstitutionList(1), 1);
    // Without the name the families decide: the second font's pitch and family match.
    Fonts fonts({{u"ＭＳ 明朝", 0x80, 0x30}, {u"Other", 0x80, 0x11}});
    WORD index = 0;
    ASSERT_EQ(Fnt_BestMatchDeviceFont(fonts.Get(), Face(u"@ＭＳ 明朝", 0x80, 0x12), &index),
              kSubstituteFound);
    EXPECT_EQ(index, 1);
    // The same face without the "@": now the name counts and outweighs the second font's matching
    // pitch and family, so the choice moves from 1 to 0.
    ASSERT_EQ(Fnt_BestMatchDeviceFont(fonts.Get(), Face(u"ＭＳ 明朝", 0x80, 0x12), &index),
              kSubstituteFound);
    EXPECT_EQ(index, 0);
}

TEST_F(Substitution, ManyFontsChooseAsFewDo) {
    std::vector<Device> many(100, Device{u"Courier", 0, 0x31});
    // The one font in the face's name group stands far back, so a search that stopped early or
    // kept the first Courier would miss it.
    many[90] = Device{u"Times", 0, 0x11};
    Fonts large(many);
    Fonts small({{u"Courier", 0, 0x31}, {u"Times", 0, 0x11}});
    WORD index = 0;
    ASSERT_EQ(Fnt_BestMatchDeviceFont(large.Get(), Face(u"Times New Roman"), &index),
              kSubstituteFound);
    EXPECT_EQ(index, 90);
    ASSERT_EQ(Fnt_BestMatchDeviceFont(small.Get(), Face(u"Times New Roman"), &index),
              kSubstituteFound);
    EXPECT_EQ(index, 1);
}

TEST_F(Substitution, ListsAndTheirEntries) {
    DWORD count = 0;
    const int groups[] = {7, 15, 3};
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_EQ(Fnt_SelectSubstitutionList(kind), 1);
        // The first argument picks the question: 1 asks for the number of groups and 2 for one
        // name by group and position. Another value, such as 3 below, returns 0.
        ASSERT_EQ(Fnt_GetSubstitutionEntry(1, &count, 0, 0, nullptr), 1);
        EXPECT_EQ(count, static_cast<DWORD>(groups[kind]));
    }
    EXPECT_EQ(Fnt_SelectSubstitutionList(3), 0);
    // Groups and names count from zero, so list 0 with its 7 groups ends at group 6.
    ASSERT_EQ(Fnt_SelectSubstitutionList(0), 1);
    WCHAR* name = nullptr;
    ASSERT_EQ(Fnt_GetSubstitutionEntry(2, nullptr, 1, 2, &name), 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"@ＭＳ 明朝");
    // The name is handed over as a block of its own, which the caller releases with GlobalFree.
    GlobalFree(name);
    ASSERT_EQ(Fnt_GetSubstitutionEntry(2, nullptr, 6, 9, &name), 1);
    EXPECT_EQ(std::u16string(name), u"TimesNewRomanPS");
    GlobalFree(name);
    // A position past the end still returns 1 and sets the name to null, so a caller walking a
    // group stops at the null name. A group past the end returns 0.
    EXPECT_EQ(Fnt_GetSubstitutionEntry(2, nullptr, 6, 10, &name), 1);
    EXPECT_EQ(name, nullptr) << "past the group's last name";
    EXPECT_EQ(Fnt_GetSubstitutionEntry(2, nullptr, 7, 0, &name), 0);
    EXPECT_EQ(Fnt_GetSubstitutionEntry(3, &count, 0, 0, &name), 0);

    // Compares over the length of the first name and ignores case, so "times" matches the longer
    // name, while "Arial" and "Arimo" part at the fourth letter. A null name gives -1.
    EXPECT_EQ(Fnt_ComparePrefix(u"times", u"Times New Roman"), 0);
    EXPECT_NE(Fnt_ComparePrefix(u"Arial", u"Arimo"), 0);
    EXPECT_EQ(Fnt_ComparePrefix(nullptr, u"Arial"), -1);
}

}  // namespace
