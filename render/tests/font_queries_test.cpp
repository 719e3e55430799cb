// The sample model's device fonts as a PDEV offers them and as GDI asks about them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "modelgen/sample_model.h"
#include "pdev_fixture.h"
#include "plat/gdi_objects.h"
#include "plat/machine.h"
#include "render/ddi/ddi_work.h"
#include "render/device/dma_binding.h"
#include "render/device/pdev.h"
#include "render/font/device_fonts.h"
#include "render/font/font_queries.h"
#include "render/font/glyph_sets.h"
#include "render/font/substitution.h"
#include "setting_ids.h"

namespace {

// Enables a PDEV over the sample model and puts GDI's font questions to it, checking the answers
// against literal numbers worked out from the model's tables. A test first lays down what the
// enable is to find, such as settings, installed fonts or model files, then calls Enable, and
// after that queries through pdev_ or reads the Pdev behind it. The glyph sets live outside the
// PDEV, so they are set up before it and freed after it. A test that enables more than once has to
// disable the earlier PDEV itself, since pdev_ holds one at a time.
class DeviceFonts : public PdevTest {
  protected:
    // A fatal failure here keeps the test body from running, but TearDown still follows, which is
    // why it has to cope with null handles.
    void SetUp() override {
        PdevTest::SetUp();
        ASSERT_EQ(Fnt_InitGlyphSet(), 1);
    }
    // Releases in the reverse order of creation: the PDEV before the device it was enabled on, and
    // the glyph sets once no PDEV is left. Either handle may be null, after a refused enable or
    // when a test has disabled its PDEV.
    void TearDown() override {
        if (pdev_) Rdr_DisablePdev(pdev_);
        if (device_) plat::DeleteEngineDevice(device_);
        Fnt_FreeGlyphSet();
        PdevTest::TearDown();
    }
    DHPDEV Enable() {
        // The engine device is made once and kept for later calls, while pdev_ is overwritten by
        // each of them. A refused enable leaves pdev_ null, and the device is still deleted in
        // TearDown.
        if (!device_) device_ = plat::CreateEngineDevice();
        GDIINFO info{};
        devInfo_ = {};
        pdev_ = Rdr_EnablePdev(Devmode(), nullptr, 0, nullptr, sizeof info,
                               reinterpret_cast<ULONG*>(&info), sizeof devInfo_, &devInfo_, device_,
                               nullptr, printer_);
        return pdev_;
    }
    Pdev* Of() { return static_cast<Pdev*>(pdev_); }
    // The substitute as text output asks for it, with the Pdev's tables and settings.
    int FindSubstitute(FONTOBJ* font, WORD* index) {
        Pdev* pdev = Of();
        // Gathers what the lookup needs from the enabled Pdev, so Enable must have succeeded. The
        // index it gives back counts from zero in fontInfos, which also holds records not offered
        // as faces.
        const SubstitutionFonts fonts{pdev->fontRecordCount, pdev->fontInfos,
                                      &pdev->fontSubstitution, pdev->printer};
        return Fnt_FindSubstitute(fonts, Rdr_GetSettingShort(pdev, setting::kTrueTypeOption),
                                  Rdr_GetSettingShort(pdev, setting::kTrueTypeHandling), font,
                                  index);
    }
    static void InstallTrueType(const std::string& family) {
        // Append mode keeps the fonts already listed. The temporary stream closes at the end of
        // the statement, so the line is on disk before a following Enable.
        std::ofstream(plat::MachineRoot() + "/system/fonts.txt", std::ios::app)
            << family << '\t' << family << "\tRegular\ttruetype\t400\t0\t0\n";
    }
    void WriteDriverFile(const std::string& name, const std::vector<BYTE>& bytes) const {
        // Drops the first three characters of the folder and turns its backslashes into slashes.
        // Nothing is put between folder and name, so the folder has to end in a separator.
        std::string folder = plat::ToUtf8(std::u16string(plat::kDriverFolder).substr(3));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        WriteDriveFile(folder + name, std::string(bytes.begin(), bytes.end()));
    }
    std::u16string FaceOf(ULONG face) {
        // Starts at 1 so that the check for 0 proves the query wrote it.
        ULONG_PTR id = 1;
        const IFIMETRICS* ifi = Rdr_QueryFont(pdev_, 0, face, &id);
        EXPECT_EQ(id, 0u);
        if (!ifi) return u"";
        // dpwszFaceName is an offset in bytes from the start of the record, hence the step through
        // a BYTE pointer before the cast to WCHAR.
        return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) +
                                              ifi->dpwszFaceName);
    }

    HDEV device_ = nullptr;
    DHPDEV pdev_ = nullptr;
    DEVINFO devInfo_{};
};

// Faces count from 1 and skip continued families, records count every font. So face 4, Univers, is
// fontInfos[4], but face 3, CG Times, is fontInfos[2], with its bold at 3 in between.
TEST_F(DeviceFonts, TheSampleOffersOneFaceOfEachFamily) {
    ASSERT_NE(Enable(), nullptr);
    Pdev* pdev = Of();
    // "CG Times Bold" continues the family of "CG Times" before it.
    ASSERT_EQ(pdev->offeredFontCount, 4u);
    EXPECT_EQ(devInfo_.cFonts, 4u);
    const char16_t* offered[] = {u"Courier", u"Letter Gothic", u"CG Times", u"Univers"};
    for (ULONG face = 1; face <= 4; ++face)
        EXPECT_EQ(FaceOf(face), offered[face - 1]);
    ASSERT_EQ(pdev->fontRecordCount, 5u);
    for (DWORD i = 0; i < 5; ++i)
        EXPECT_EQ(pdev->fontRecordNumbers[i], i + 1);
    // A zero follows the last record number, so the array needs one entry more than
    // fontRecordCount.
    EXPECT_EQ(pdev->fontRecordNumbers[5], 0u);

    const DeviceFontInfo* bold = pdev->fontInfos[3];
    EXPECT_EQ(std::u16string(bold->face), u"CG Times Bold");
    EXPECT_EQ(bold->weight, 700);
    EXPECT_EQ(bold->id, 0x1011u);
    // Its one value leaves it the name and symbol set of the record before it.
    EXPECT_EQ(std::string(bold->xlName), "CG Times        ");
    EXPECT_EQ(bold->symbolSet, 590);
    EXPECT_EQ(pdev->fontInfos[4]->symbolSet, 629);
    EXPECT_EQ(std::string(pdev->fontInfos[4]->xlName), "Univers       Md");

    // The default font: id 0x1001 at 12 points, 600 dpi.
    EXPECT_EQ(std::u16string(devInfo_.lfDefaultFont.lfFaceName), u"Courier");
    // 12 points at 600 dpi are 12 * 600 / 72 = 100 pixels; the minus sign marks a character height
    // rather than a cell height.
    EXPECT_EQ(devInfo_.lfDefaultFont.lfHeight, -100);
    EXPECT_EQ(devInfo_.lfDefaultFont.lfWeight, 400);
    EXPECT_EQ(devInfo_.lfDefaultFont.lfPitchAndFamily, 0x30);
}

TEST_F(DeviceFonts, AFontTheMachineHasAsTrueTypeIsNotOffered) {
    InstallTrueType("CG Times");
    ASSERT_NE(Enable(), nullptr);
    // CG Times goes and its bold does not take its place, so Univers moves up from face 4 to face
    // 3. Substitution works on the records, all five of which remain.
    ASSERT_EQ(Of()->offeredFontCount, 3u);
    EXPECT_EQ(FaceOf(3), u"Univers");
    EXPECT_EQ(Of()->fontRecordCount, 5u) << "every record keeps its short record";
}

TEST_F(DeviceFonts, ADefaultFontNoRecordHasFailsTheEnable) {
    Set(setting::kDefaultFontId, 0x7777);
    EXPECT_EQ(Enable(), nullptr);
}

TEST_F(DeviceFonts, FacesOutsideTheOfferedOnesAreRefused) {
    ASSERT_NE(Enable(), nullptr);
    auto font = plat::gdi::Font::Device(5, 100, 600);
    // Valid faces here are 1 to 4, so 0 and 5 are the nearest values on either side.
    for (ULONG face : {0u, 5u}) {
        font->Object()->iFace = face;
        ULONG_PTR id = 0;
        // Cleared before each call, so that the error read afterwards comes from that call and not
        // from the one before.
        SetLastError(0);
        EXPECT_EQ(Rdr_QueryFont(pdev_, 0, face, &id), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        EXPECT_EQ(Rdr_QueryFontTree(pdev_, 0, face, QFT_GLYPHSET, &id), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        EXPECT_EQ(Rdr_QueryFontData(pdev_, font->Object(), QFD_MAXEXTENTS, 0, nullptr, nullptr, 0),
                  static_cast<LONG>(FD_ERROR));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        HGLYPH glyph = 'A';
        USHORT width = 0;
        SetLastError(0);
        EXPECT_FALSE(
            Rdr_QueryAdvanceWidths(pdev_, font->Object(), QAW_GETWIDTHS, &glyph, &width, 1));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SetLastError(0);
    // A missing font object yields 0, unlike a face out of range, which yields FD_ERROR; both set
    // the same last error.
    EXPECT_EQ(Rdr_QueryFontData(pdev_, nullptr, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DeviceFonts, TreesKerningPairsAndGlyphSets) {
    ASSERT_NE(Enable(), nullptr);
    ULONG_PTR id = 0;
    const auto* pairs =
        static_cast<const FD_KERNINGPAIR*>(Rdr_QueryFontTree(pdev_, 0, 3, QFT_KERNPAIRS, &id));
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].wcFirst, u'A');
    EXPECT_EQ(pairs[0].wcSecond, u'V');
    EXPECT_EQ(pairs[0].fwdKern, -80);
    // The pair list carries no count: a pair whose first character is 0 ends it, here after two
    // pairs.
    EXPECT_EQ(pairs[2].wcFirst, 0);
    EXPECT_EQ(Rdr_QueryFontTree(pdev_, 0, 1, QFT_KERNPAIRS, &id), nullptr) << "Courier has none";
    Fnt_EnterGlyphSets();
    // The shared set is fetched between enter and leave; afterwards just its address is compared,
    // to show that faces 1 and 4 both get this one set.
    FD_GLYPHSET* shared = Fnt_SharedGlyphSet();
    Fnt_LeaveGlyphSets();
    EXPECT_EQ(Rdr_QueryFontTree(pdev_, 0, 1, QFT_GLYPHSET, &id), shared);
    EXPECT_EQ(Rdr_QueryFontTree(pdev_, 0, 4, QFT_GLYPHSET, &id), shared);
    SetLastError(0);
    EXPECT_EQ(Rdr_QueryFontTree(pdev_, 0, 1, 7, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DeviceFonts, TheShiftJisSetComesFromTheResourceModuleOnce) {
    Install(VQ_PRNRES_FILE, u"vqprnres.xrs");
    // The direct-fax sister's fifth offered face is its Shift-JIS Mincho.
    const modelgen::SampleModel fax = modelgen::BuildSampleModel(false, {}, true);
    // The sister model's files have to be in place before Enable, which builds the font records
    // from them.
    WriteDriverFile(fax.modelFileName, fax.model);
    WriteDriverFile(fax.baseFileName, fax.base);
    ASSERT_NE(Enable(), nullptr);
    ASSERT_EQ(Of()->offeredFontCount, 5u);
    EXPECT_EQ(FaceOf(5), u"Mincho");
    // Fifth face but sixth record, because the bold that is not offered still takes a place among
    // the records.
    EXPECT_EQ(Of()->fontInfos[5]->charSet, 0x80);
    EXPECT_EQ(Of()->fontInfos[5]->symbolSet, 590) << "symbol set 0 reads as 590";
    ULONG_PTR id = 0;
    const auto* set =
        static_cast<const FD_GLYPHSET*>(Rdr_QueryFontTree(pdev_, 0, 5, QFT_GLYPHSET, &id));
    ASSERT_NE(set, nullptr);
    Fnt_EnterGlyphSets();
    EXPECT_NE(set, Fnt_SharedGlyphSet());
    Fnt_LeaveGlyphSets();
    // The same pointer on the second query shows that the set is kept, not built again.
    EXPECT_EQ(Rdr_QueryFontTree(pdev_, 0, 5, QFT_GLYPHSET, &id), set) << "built at its first use";
    // Hiragana A (U+3042) prints as 0x82A0 and the half-width katakana A (U+FF71) as 0xB1.
    auto handleOf = [set](WCHAR c) -> HGLYPH {
        // Each run covers cGlyphs characters from wcLow on, and phg is indexed by the distance
        // from wcLow. The lower bound is tested first, so the subtraction cannot go negative. A
        // character in no run gives 0.
        for (ULONG r = 0; r < set->cRuns; ++r) {
            const WCRUN& run = set->awcrun[r];
            if (c >= run.wcLow && c - run.wcLow < run.cGlyphs) return run.phg[c - run.wcLow];
        }
        return 0;
    };
    EXPECT_EQ(handleOf(0x3042), 0x82A0u);
    EXPECT_EQ(handleOf(0xFF71), 0xB1u);
    EXPECT_EQ(handleOf(u'A'), static_cast<HGLYPH>('A'));
}

TEST_F(DeviceFonts, AdvanceWidthsScaleTheModelsWidthsToWholePixels) {
    ASSERT_NE(Enable(), nullptr);
    // An em of 100 pixels: a width of w thousandths is w / 10 pixels.
    auto font = plat::gdi::Font::Device(3, 100, 600);
    // With 1000 units to an em of 100 pixels, 667 becomes 66.7 and rounds to 67, and 722 becomes
    // 72.2 and rounds to 72.
    font->SetUnitsPerEm(1000);
    struct Case {
        ULONG face;
        HGLYPH glyph;
        LONG pixels;
    } cases[] = {
        {3, 'A', 72},    // 722 from the direct table
        {3, 'i', 28},    // 278
        {4, 0x80, 56},   // 556 from the pair table
        {4, 0xC5, 67},   // 667 from the range table
        {4, 0x97, 100},  // 1000 from the segment table
        {4, 0x100, 59},  // no width: the average of 32..126, 587
        {1, 'W', 60},    // Courier: 600
    };
    for (const Case& c : cases) {
        // One font object serves all cases, since the query takes the face from iFace at each
        // call.
        font->Object()->iFace = c.face;
        HGLYPH glyph = c.glyph;
        USHORT width = 0;
        ASSERT_TRUE(
            Rdr_QueryAdvanceWidths(pdev_, font->Object(), QAW_GETWIDTHS, &glyph, &width, 1));
        // Widths come back in sixteenths of a pixel, but rounded to whole pixels first: 'A' of
        // face 3 gives 72 * 16 = 1152, not 722 * 1.6 = 1155.
        EXPECT_EQ(width, c.pixels * 16) << c.face << " " << c.glyph;
    }
    HGLYPH glyph = 'A';
    USHORT width = 0;
    // Asking for no glyphs succeeds, while the unknown mode 2 below is refused.
    EXPECT_TRUE(Rdr_QueryAdvanceWidths(pdev_, font->Object(), QAW_GETWIDTHS, &glyph, &width, 0));
    SetLastError(0);
    EXPECT_FALSE(Rdr_QueryAdvanceWidths(pdev_, font->Object(), 2, &glyph, &width, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DeviceFonts, GlyphDataAndMaximumExtents) {
    ASSERT_NE(Enable(), nullptr);
    auto font = plat::gdi::Font::Device(3, 100, 600);
    font->SetUnitsPerEm(1000);
    GLYPHDATA data{};
    EXPECT_EQ(Rdr_QueryFontData(pdev_, font->Object(), QFD_GLYPHANDBITMAP, 'A', &data, nullptr, 0),
              0);
    EXPECT_EQ(data.hg, static_cast<HGLYPH>('A'));
    EXPECT_EQ(data.fxD, 72 * 16);
    EXPECT_EQ(data.fxA, 0);
    // The same advance once more, this time in the high half of a 64-bit value.
    EXPECT_EQ(data.ptqD.x.u.HighPart, 72 * 16);
    EXPECT_EQ(data.fxInkTop, 80 * 16);      // the ascent, 800
    EXPECT_EQ(data.fxInkBottom, -20 * 16);  // the descent, 200
    // The glyph data pointer may be null; the call still reports success with 0.
    EXPECT_EQ(
        Rdr_QueryFontData(pdev_, font->Object(), QFD_GLYPHANDBITMAP, 'A', nullptr, nullptr, 0), 0);

    BYTE untouched[sizeof(FD_DEVICEMETRICS)];
    std::memset(untouched, 0xAB, sizeof untouched);
    // Without a buffer the answer is 124, the same as when the metrics are filled in, so a caller
    // can ask first.
    EXPECT_EQ(Rdr_QueryFontData(pdev_, font->Object(), QFD_MAXEXTENTS, 0, nullptr, nullptr, 0),
              124);
    FD_DEVICEMETRICS metrics{};
    ASSERT_EQ(Rdr_QueryFontData(pdev_, font->Object(), QFD_MAXEXTENTS, 0, nullptr, &metrics,
                                sizeof metrics),
              124);
    EXPECT_FLOAT_EQ(metrics.pteBase.x, 1.0f);
    // The side vector points to negative y, which is up on a page whose y grows downwards.
    EXPECT_FLOAT_EQ(metrics.pteSide.y, -1.0f);
    // Here the unit is whole pixels, while the ascender and descender below are in sixteenths. The
    // descender is positive here, though the ink bottom of a glyph is negative.
    EXPECT_EQ(metrics.cxMax, 100u);  // the maximum width, 1000
    EXPECT_EQ(metrics.fxMaxAscender, 80 * 16);
    EXPECT_EQ(metrics.fxMaxDescender, 20 * 16);
    EXPECT_EQ(metrics.lD, 0) << "a proportional font";
    EXPECT_EQ(Rdr_QueryFontData(pdev_, font->Object(), 9, 0, nullptr, &metrics, sizeof metrics),
              static_cast<LONG>(FD_ERROR));
}

// The metrics of a TrueType face as the engine hands them over: the record, then its name.
struct TrueTypeMetrics {
    explicit TrueTypeMetrics(const std::u16string& face, BYTE pitch = 0x22, USHORT weight = 400) {
        // One block holds the record and the name behind it. The zero fill covers one WCHAR more
        // than the name, which supplies the terminator that the copy below leaves out.
        bytes.assign(sizeof(IFIMETRICS) + (face.size() + 1) * sizeof(WCHAR), 0);
        auto* ifi = reinterpret_cast<IFIMETRICS*>(bytes.data());
        ifi->cjThis = static_cast<ULONG>(bytes.size());
        ifi->dpwszFaceName = sizeof(IFIMETRICS);
        ifi->jWinPitchAndFamily = pitch;
        ifi->usWinWeight = weight;
        std::memcpy(bytes.data() + sizeof(IFIMETRICS), face.c_str(), face.size() * sizeof(WCHAR));
    }
    // Points into the vector, so it is good for as long as this object lives and its bytes are not
    // resized.
    IFIMETRICS* Get() { return reinterpret_cast<IFIMETRICS*>(bytes.data()); }
    std::vector<BYTE> bytes;
};

TEST_F(DeviceFonts, SettingsDecideBetweenTheTableTheScoresAndDownloading) {
    struct Case {
        const char* what;
        SHORT option, mode;
        const char16_t* face;
        // 0 means the search was made, whether or not it found a font, 1 that the face is left to
        // TrueType, and -1 that the font has no metrics.
        int answer;
        // After an answer of 0 the index tells the two outcomes apart: a place in fontInfos, or
        // kNoSubstitute.
        WORD index;
    } cases[] = {
        {"the table's partner", 3, 2, u"Arial", 0, 4},  // Univers
        {"the table alone, without a partner: downloaded", 3, 2, u"Verdana", 0, kNoSubstitute},
        {"the scores where the table has no partner", 3, 0, u"Verdana", 0, 4},
        {"the table's exact name", 3, 0, u"Times New Roman", 0, 2},  // CG Times, not its bold
        {"TrueType printed as TrueType", 1, 0, u"Arial", 1, kNoSubstitute},
        {"another substitution mode", 3, 1, u"Arial", 1, kNoSubstitute},
    };
    for (const Case& c : cases) {
        // Both settings are stored before Enable, so each case runs with a PDEV of its own.
        Set(setting::kTrueTypeOption, c.option);
        Set(setting::kTrueTypeHandling, c.mode);
        ASSERT_NE(Enable(), nullptr) << c.what;
        ASSERT_EQ(Fnt_SelectSubstitutionList(2), 1);
        TrueTypeMetrics metrics(c.face);
        auto font = plat::gdi::Font::TrueType(c.face, 100, 600);
        font->SetMetrics(metrics.Get());
        WORD index = 0x1234;
        EXPECT_EQ(FindSubstitute(font->Object(), &index), c.answer) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        Rdr_DisablePdev(pdev_);
        // Cleared so that TearDown does not disable the same PDEV again if a later step of the
        // test fails.
        pdev_ = nullptr;
    }
    Set(setting::kTrueTypeOption, 3);
    ASSERT_NE(Enable(), nullptr);
    auto device = plat::gdi::Font::Device(1, 100, 600);
    TrueTypeMetrics metrics(u"Arial");
    device->SetMetrics(metrics.Get());
    WORD index = 0;
    // The handling is still the last case's 1, under which a TrueType Arial gives 1. The device
    // font gives 0 instead, so the kind of font counts before the handling.
    EXPECT_EQ(FindSubstitute(device->Object(), &index), 0);
    EXPECT_EQ(index, kNoSubstitute) << "a device font is no TrueType font";
    auto bare = plat::gdi::Font::TrueType(u"Arial", 100, 600);
    EXPECT_EQ(FindSubstitute(bare->Object(), &index), -1) << "no metrics";
}

TEST(FontVectorLength, RoundsUp) {
    EXPECT_EQ(Fnt_VectorLength(0, -7), 7);
    EXPECT_EQ(Fnt_VectorLength(-5, 0), 5);
    EXPECT_EQ(Fnt_VectorLength(3, 4), 5);
    EXPECT_EQ(Fnt_VectorLength(1, 1), 2);
    EXPECT_EQ(Fnt_VectorLength(-10, 1), 11);
}

}  // namespace
