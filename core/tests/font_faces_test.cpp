// The TrueType face list of a device context over a font table of our own: faces reported for
// several character sets or by several families listed once, other font types left out, the
// 16-bit total kept from wrapping, and everything freed with the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "core/services/font_faces.h"
#include "machine_test.h"
#include "plat/fonts.h"
#include "plat/machine.h"

namespace {

plat::FontFace Face(std::u16string family, std::u16string full, plat::FontKind kind,
                    std::vector<BYTE> charSets = {ANSI_CHARSET}) {
    plat::FontFace face;
    face.family = std::move(family);
    face.fullName = std::move(full);
    face.kind = kind;
    face.charSets = std::move(charSets);
    return face;
}

class FontFaces : public MachineTest {
  protected:
    // The dialog's part: a zeroed list naming a context, enumerated over all families.
    FontFaceList* Collect(const std::vector<plat::FontFace>& table, int* result) {
        EXPECT_TRUE(plat::SetFontTable(table));
        dc_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        auto* list = static_cast<FontFaceList*>(GlobalAlloc(GPTR, sizeof(FontFaceList)));
        list->dc = dc_;
        list->success = 1;
        *result =
            EnumFontFamiliesW(dc_, nullptr, Sys_EnumFontFamilyProc, reinterpret_cast<LPARAM>(list));
        return list;
    }
    void TearDown() override {
        DeleteDC(dc_);
        MachineTest::TearDown();
    }
    static std::vector<std::u16string> Names(const FontFaceList* list) {
        std::vector<std::u16string> names;
        for (const FontFaceNode* node = list->first; node; node = node->next)
            names.emplace_back(node->name);
        return names;
    }
    HDC dc_ = nullptr;
};

TEST_F(FontFaces, EachTrueTypeFaceOnce) {
    using plat::FontKind;
    int result = 0;
    FontFaceList* list = Collect(
        {
            Face(u"Alpha", u"Alpha", FontKind::TrueType, {ANSI_CHARSET, RUSSIAN_CHARSET}),
            Face(u"Alpha", u"Alpha Bold", FontKind::TrueType),
            Face(u"Beta", u"Beta", FontKind::Raster),
            Face(u"Gamma", u"Alpha Bold", FontKind::TrueType),  // another family's face
            Face(u"Gamma", u"alpha bold", FontKind::TrueType),  // names compare exactly
            Face(u"Delta", u"Delta", FontKind::Device),
            Face(u"Gamma", u"Gamma Italic", FontKind::TrueType, {GREEK_CHARSET, ANSI_CHARSET}),
        },
        &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"Alpha", u"Alpha Bold", u"alpha bold",
                                                        u"Gamma Italic"}));
    EXPECT_EQ(list->count, 4);
    EXPECT_EQ(list->totalBytes, (6 + 11 + 11 + 13) * 2);
    EXPECT_EQ(list->success, 1u);
    Sys_FreeFontFaceList(&list);
}

TEST_F(FontFaces, TotalStopsBeforeItWraps) {
    // 30-character names take 62 bytes: 1057 of them fit in 65,535 bytes, the next does not.
    std::vector<plat::FontFace> table;
    for (int i = 0; i < 1100; ++i) {
        std::u16string name = plat::FromUtf8("Face " + std::to_string(10000 + i));
        name.resize(30, u'x');
        table.push_back(Face(u"Many", name, plat::FontKind::TrueType));
    }
    int result = 1;
    FontFaceList* list = Collect(table, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(list->count, 1057);
    EXPECT_EQ(list->totalBytes, 1057 * 62);
    EXPECT_EQ(list->success, 1u);
    Sys_FreeFontFaceList(&list);
}

TEST_F(FontFaces, FreeReleasesNodesNamesAndAttachedBuffers) {
    int result = 0;
    FontFaceList* list = Collect({Face(u"Alpha", u"Alpha", plat::FontKind::TrueType),
                                  Face(u"Alpha", u"Alpha Bold", plat::FontKind::TrueType)},
                                 &result);
    list->attached = GlobalAlloc(GPTR, 16);
    list->attachedSecond = GlobalAlloc(GPTR, 16);
    std::vector<void*> blocks = {list, list->attached, list->attachedSecond};
    for (FontFaceNode* node = list->first; node; node = node->next) {
        blocks.push_back(node);
        blocks.push_back(node->name);
    }
    ASSERT_EQ(blocks.size(), 7u);
    Sys_FreeFontFaceList(&list);
    EXPECT_EQ(list, nullptr);
    for (void* block : blocks)
        EXPECT_EQ(GlobalSize(block), 0u);  // no longer a live block

    Sys_FreeFontFaceList(&list);
    Sys_FreeFontFaceList(nullptr);
}

}  // namespace
