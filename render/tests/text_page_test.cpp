// The text page played by the driver host through DrvTextOut, as the printer sees it: every run
// reaches the stream with its font downloaded or named, and the real PCL XL interpreter's
// raster agrees with the same runs drawn by Cairo over FreeType, independently of the driver.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <string>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "driver_host.h"
#include "host_page_fixture.h"
#include "modelgen/sample_model.h"
#include "ppm_reader.h"
#include "render/xl/xl_vocabulary.h"
#include "setting_ids.h"
#include "tools/xldump/xl_decoder.h"
#include "win/gdi_dc.h"
#include "win/gdi_print.h"
#if defined(VQ_HAVE_CAIRO)
#include "cairo_page.h"
#endif

namespace {

constexpr int kDpi = 600;
// The rasters are compared at half the device's resolution, a quarter of the bytes.
constexpr int kRasterDpi = 300;
// Two rasterisers of one outline differ in hinting, in the advances they round and in how they
// simulate bold and italic: glyph edges move by a few pixels and a long line drifts by some.
// Compared in tiles of 24 x 24 pixels (2 mm), a tile differs when its inked fraction moves by
// more than a quarter; a glyph missing, misplaced by more than its stem or drawn at a wrong size
// or angle changes many tiles.
constexpr int kTile = 24;
constexpr double kTileTolerance = 0.25;
constexpr double kMaxDifferingTiles = 0.03;  // of the tiles either raster inks (1 % when written)
constexpr double kInkTolerance = 0.1;  // the whole page's inked pixels (2 % apart when written)

struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

class TextPage : public HostPageTest {
  protected:
    void SetUp() override {
        HostPageTest::SetUp();
        Set(setting::kNupCount, 1);
        LoadPages("text_page.txt");
    }
    std::vector<BYTE> Print() { return HostPageTest::Print(u"Text page"); }
};

TEST_F(TextPage, EveryRunReachesTheStreamWithItsFont) {
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    const std::string steps = Steps();
    EXPECT_EQ(Refusals(), "") << steps;
    EXPECT_EQ(steps.find("left out"), std::string::npos) << steps;
    XldStream stream;
    XldError error;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
        << error.message << " at " << error.offset;
    int headers = 0, removed = 0, texts = 0, bitmapHeaders = 0;
    for (const XldOperator& op : stream.operators) {
        const std::string line = Xld_FormatOperator(op);
        headers += line.rfind("BeginFontHeader ", 0) == 0;
        bitmapHeaders +=
            line.rfind("BeginFontHeader ", 0) == 0 && line.find(":BM") != std::string::npos;
        removed += line.rfind("RemoveFont ", 0) == 0;
        texts += line.rfind("Text ", 0) == 0;
    }
    // Outline fonts: Liberation Serif, Liberation Sans (at every size and angle one font),
    // DejaVu Sans Bold, DejaVu Math TeX Gyre, Liberation Mono; bitmap fonts: one per size,
    // angle and simulation.
    EXPECT_EQ(headers - bitmapHeaders, 5);
    EXPECT_EQ(bitmapHeaders, 3);
    EXPECT_EQ(removed, headers) << "every font leaves the printer at the page's end";
    EXPECT_GE(texts, 15);
}

TEST_F(TextPage, TheInterpreterRendersWhatFreeTypeDraws) {
#if !defined(VQ_HAVE_CAIRO)
    GTEST_SKIP() << "Cairo is not installed: no reference rasteriser";
#else
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(report_.dpi, static_cast<ULONG>(kDpi));
    std::string refusal;
    ASSERT_TRUE(RasterJob(render, bytes, Root(), "text.pxl", "printed.ppm", kRasterDpi, &refusal))
        << refusal;
    Raster printed;
    ASSERT_TRUE(ReadPpm(Root() + "/printed.ppm", &printed.width, &printed.height, &printed.rgb));

    vq::pagedraw::PageGeometry geometry;
    geometry.deviceDpi = kDpi;
    geometry.outputDpi = kRasterDpi;
    geometry.originX = report_.printableOffset.x;
    geometry.originY = report_.printableOffset.y;
    const std::vector<unsigned char> reference =
        vq::pagedraw::RasterisePage(pages_.pages.at(0), geometry, printed.width, printed.height);
    ASSERT_EQ(reference.size(), printed.rgb.size());

    auto inked = [](const std::vector<unsigned char>& rgb, size_t pixel) {
        return rgb[3 * pixel] < 200 || rgb[3 * pixel + 1] < 200 || rgb[3 * pixel + 2] < 200;
    };
    const int across = (printed.width + kTile - 1) / kTile,
              down = (printed.height + kTile - 1) / kTile;
    std::vector<int> a(static_cast<size_t>(across * down)), b(a.size());
    size_t inkA = 0, inkB = 0;
    for (int y = 0; y < printed.height; ++y)
        for (int x = 0; x < printed.width; ++x) {
            const size_t p = static_cast<size_t>(y) * static_cast<size_t>(printed.width) +
                             static_cast<size_t>(x);
            const size_t t = static_cast<size_t>((y / kTile) * across + x / kTile);
            if (inked(printed.rgb, p)) ++a[t], ++inkA;
            if (inked(reference, p)) ++b[t], ++inkB;
        }
    size_t tiles = 0, differing = 0;
    for (size_t t = 0; t < a.size(); ++t) {
        if (!a[t] && !b[t]) continue;
        ++tiles;
        if (std::abs(a[t] - b[t]) > kTileTolerance * kTile * kTile) ++differing;
    }
    const double fraction = static_cast<double>(differing) / static_cast<double>(tiles);
    const double ink = static_cast<double>(inkA) / static_cast<double>(inkB);
    RecordProperty("differing_tiles", std::to_string(fraction));
    RecordProperty("ink_ratio", std::to_string(ink));
    EXPECT_GT(inkB, 25000u) << "the reference drew almost nothing";
    EXPECT_LT(fraction, kMaxDifferingTiles) << differing << " of " << tiles << " tiles differ";
    EXPECT_NEAR(ink, 1.0, kInkTolerance);
    if (const char* keep = std::getenv("VQ_KEEP_RASTERS")) {
        std::ofstream out(std::string(keep) + "/text_reference.ppm", std::ios::binary);
        out << "P6\n" << printed.width << " " << printed.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(reference.data()),
                  static_cast<std::streamsize>(reference.size()));
        std::ofstream(std::string(keep) + "/text_printed.ppm", std::ios::binary)
            << ReadFile(Root() + "/printed.ppm");
    }
#endif
}

}  // namespace

namespace {

// A second job in the same process finds the faces and the driver as a first one left them.
TEST_F(TextPage, ASecondJobOfTheSameFontsPrintsToo) {
    ASSERT_FALSE(Print().empty());
    plat::host::JobSetup setup;
    setup.printer = u"Office";
    setup.document = u"Text page again";
    setup.devmode = devmode_;
    setup.printerSettings = printerRecord_;
    plat::host::JobReport again;
    EXPECT_TRUE(plat::host::PrintJob(setup, pages_, &again)) << again.failure;
}

}  // namespace

namespace {

// TrueType runs printed with the printer's fonts where the settings substitute them: a run
// whose characters the ANSI code page cannot show falls back to a download.
class TextSubstitution : public HostPageTest {
  protected:
    std::vector<std::string> Operators(const std::string& description) {
        plat::host::ParseError error;
        pages_ = {};
        EXPECT_TRUE(plat::host::ParsePageDescription(description, &pages_, &error)) << error.Text();
        const std::vector<BYTE> bytes = Print(u"Substitution");
        XldStream stream;
        XldError decodeError;
        EXPECT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &decodeError), 0)
            << decodeError.message;
        std::vector<std::string> lines;
        for (const XldOperator& op : stream.operators)
            lines.push_back(Xld_FormatOperator(op));
        return lines;
    }
    static std::vector<std::string> Starting(const std::vector<std::string>& lines,
                                             const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) found.push_back(l);
        return found;
    }
};

TEST_F(TextSubstitution, CharactersTheCodePageLacksFallBackToADownload) {
    Set(setting::kNupCount, 1);
    Set(setting::kTrueTypeOption, 3);
    const std::string page =
        "page\n"
        "text #000000 300 300 100 truetype \"Liberation Mono\" \"Plain\"\n"
        "text #000000 300 600 100 truetype \"Liberation Mono\" \"\xce\xa9mega\"\n";
    std::vector<std::string> lines = Operators(page);
    const auto fonts = Starting(lines, "SetFont ");
    ASSERT_EQ(fonts.size(), 2u);
    // The first run prints in a printer font: no header of its own.
    EXPECT_EQ(fonts[0].find(":OL"), std::string::npos) << fonts[0];
    EXPECT_NE(fonts[1].find("\"Liberation Mono:OL\""), std::string::npos) << fonts[1];
    EXPECT_EQ(Starting(lines, "BeginFontHeader ").size(), 1u);
}

// Each TrueType family goes to the printer font of its own kind: the model's substitution table
// names the partner of a face the application asked for, even where the machine serves that
// face through a metric-compatible twin; other faces go by pitch and family.
TEST_F(TextSubstitution, FacesGoToThePrinterFontOfTheirFamily) {
    Set(setting::kNupCount, 1);
    Set(setting::kTrueTypeOption, 3);
    Set(setting::kTrueTypeHandling, 0);
    struct Case {
        const char* family;
        const char* printerFont;  // the start of its 16-byte name
    } cases[] = {
        {"Arial", "Univers"},              // the table's partner
        {"Times New Roman", "CG Times"},   // the table's partner
        {"Courier New", "Courier"},        // the table's partner
        {"DejaVu Sans", "Univers"},        // proportional sans serif
        {"Liberation Serif", "CG Times"},  // proportional serif
        {"DejaVu Sans Mono", "Courier"},   // fixed pitch
    };
    // Each run at a size of its own, so that each names its font.
    std::string page = "page\n";
    int size = 100;
    for (const Case& c : cases)
        page += "text #000000 300 300 " + std::to_string(size++) + " truetype \"" + c.family +
                "\" \"Plain\"\n";
    const auto fonts = Starting(Operators(page), "SetFont ");
    ASSERT_EQ(fonts.size(), std::size(cases));
    for (size_t i = 0; i < fonts.size(); ++i)
        EXPECT_NE(fonts[i].find(std::string("FontName:ubyte_array=\"") + cases[i].printerFont),
                  std::string::npos)
            << cases[i].family << ": " << fonts[i];
}

// A bold or italic TrueType run printed in a printer font of regular weight or upright is
// emboldened or slanted by the printer, as a printer font's bold and italic simulations are:
// the page shows the weight and slant the application asked for. A printer font of the asked
// weight is not emboldened again, nor an unstyled run.
TEST_F(TextSubstitution, ABoldOrItalicRunKeepsItsStyleInAPlainPrinterFont) {
    Set(setting::kNupCount, 1);
    Set(setting::kTrueTypeOption, 3);
    Set(setting::kTrueTypeHandling, 0);
    // 0.015 and 0.3162 as 32-bit floats, as the stream carries them.
    constexpr const char* kBold = "0.0149999997";
    constexpr const char* kSlant = "(0.316199988,0)";
    struct Case {
        const char* font;  // with its style words
        const char* printerFont;
        const char* bold;   // the bold value the run goes out with
        const char* shear;  // its shear
    } cases[] = {
        {"truetype \"DejaVu Sans\"", "Univers", "0", "(0,0)"},
        {"truetype \"DejaVu Sans\" bold", "Univers", kBold, "(0,0)"},
        {"truetype \"Arial\" bold", "Univers", kBold, "(0,0)"},
        // The table's partner of weight 700, the model's "CG Times Bold" record.
        {"truetype \"Times New Roman\" bold", "CG Times", "0", "(0,0)"},
        {"truetype \"DejaVu Sans\" italic", "Univers", "0", kSlant},
        {"truetype \"DejaVu Sans\" bold italic", "Univers", kBold, kSlant},
        {"device 1 bold", "Courier", kBold, "(0,0)"},
    };
    std::string page = "page\n";
    int size = 100;
    for (const Case& c : cases)
        page += "text #000000 300 300 " + std::to_string(size++) + " " + c.font + " \"Plain\"\n";
    // Each Text with the bold value, shear and font in force: the stream sends each only when
    // it changes.
    std::string bold, shear, font;
    std::vector<std::string> runs;
    for (const std::string& line : Operators(page)) {
        const auto after = [&](const char* key) {
            const size_t at = line.find(key);
            return at == std::string::npos
                       ? std::string()
                       : line.substr(at + std::strlen(key),
                                     line.find(' ', at) - at - std::strlen(key));
        };
        if (line.rfind("SetCharBoldValue ", 0) == 0) bold = after("CharBoldValue:real32=");
        if (line.rfind("SetCharShear ", 0) == 0) shear = after("CharShear:real32_xy=");
        if (line.rfind("SetFont ", 0) == 0) font = line;
        if (line.rfind("Text ", 0) == 0) runs.push_back(bold + " " + shear + " " + font);
    }
    ASSERT_EQ(runs.size(), std::size(cases));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].font);
        EXPECT_EQ(runs[i].rfind(std::string(cases[i].bold) + " " + cases[i].shear + " ", 0), 0u)
            << runs[i];
        EXPECT_NE(runs[i].find(std::string("FontName:ubyte_array=\"") + cases[i].printerFont),
                  std::string::npos)
            << runs[i];
    }
}

// Text turned by a right angle keeps an exact transform: the printer gets that angle, the
// run's em as its size and no shear, for a printer font and for a downloaded outline alike.
TEST_F(TextSubstitution, RightAnglesReachTheStreamExactly) {
    Set(setting::kNupCount, 1);
    std::string page = "page\n";
    for (const char* font : {"device 1", "truetype \"Liberation Sans\""})
        for (const char* angle : {"90", "180", "270"})
            page += std::string("text #000000 2000 2000 100 ") + font + " angle " + angle +
                    " \"Turned\"\n";
    const std::vector<std::string> lines = Operators(page);
    std::vector<std::string> angles;
    for (int run = 0; run < 2; ++run)
        for (const char* angle : {"90", "180", "270"})
            angles.push_back(std::string("SetCharAngle CharAngle:uint16=") + angle);
    EXPECT_EQ(Starting(lines, "SetCharAngle "), angles);
    for (const std::string& shear : Starting(lines, "SetCharShear "))
        EXPECT_EQ(shear, "SetCharShear CharShear:real32_xy=(0,0)");
    for (const std::string& scale : Starting(lines, "SetCharScale "))
        EXPECT_EQ(scale, "SetCharScale CharScale:real32_xy=(1,1)");
    const auto fonts = Starting(lines, "SetFont ");
    ASSERT_FALSE(fonts.empty());
    for (const std::string& font : fonts)
        EXPECT_NE(font.find(" CharSize:real32=100 "), std::string::npos) << font;
}

}  // namespace

namespace {

// The sample model's printer fonts as the printer sees them: each prints under a name the
// printer knows (an unknown name makes the interpreter warn and print Courier instead) and its
// glyphs advance by the widths of the model's metrics.
class SampleDeviceFonts : public HostPageTest {
  protected:
    struct OfferedFont {
        std::string family;
        std::map<int, int> widths;  // the direct width table, by code
    };
    // Each offered font's family and widths, from the model's bytes.
    static std::vector<OfferedFont> ModelWidths() {
        const modelgen::SampleModel sample = modelgen::BuildSampleModel();
        ModelHandle* model =
            Ddd_OpenModelFromMemory(sample.model.data(), DWORD(sample.model.size()),
                                    sample.base.data(), DWORD(sample.base.size()));
        EXPECT_NE(model, nullptr);
        std::vector<OfferedFont> fonts;
        std::string lastFamily;
        for (WORD n = 1; model; ++n) {
            ModelRecord* record = nullptr;
            if (Ddd_GetRecordByIndex(1, model->model, model->base, ddd::kKindDeviceFont, n,
                                     &record) != kDddOk ||
                !record)
                break;
            const std::vector<BYTE>& block = *Ddd_GetFontMetrics(record);
            const BYTE* base = block.data() + 6;
            auto u32 = [base](size_t at) {
                return static_cast<size_t>(base[at] | base[at + 1] << 8 | base[at + 2] << 16 |
                                           base[at + 3] << 24);
            };
            // Only the first face of a family is offered.
            const char* face = reinterpret_cast<const char*>(base + u32(0x27));
            const std::string family = face + std::strlen(face) + 1;
            if (family != lastFamily) {
                std::map<int, int> widths;
                const size_t table = u32(0x39);
                for (int code = base[0x1D]; code <= base[0x1E]; ++code) {
                    const BYTE* w = base + table + 2 * (code - base[0x1D]);
                    widths[code] = w[0] | w[1] << 8;
                }
                fonts.push_back({family, widths});
            }
            lastFamily = family;
            Ddd_FreeRecord(&record, -1);
        }
        if (model) Ddd_CloseModel(model);
        return fonts;
    }
};

TEST_F(SampleDeviceFonts, EachPrintsInItsOwnFaceAtTheModelsWidths) {
    const std::vector<OfferedFont> fonts = ModelWidths();
    ASSERT_EQ(fonts.size(), 4u);
    Set(setting::kNupCount, 1);
    constexpr int kEm = 100;
    // Every printable ASCII character of each font, in two runs that fit the page's width.
    std::vector<std::string> runs;
    std::string page = "page\n";
    int y = 300;
    for (size_t face = 1; face <= fonts.size(); ++face) {
        for (auto [from, to] : {std::pair{0x20, 0x4F}, std::pair{0x50, 0x7E}}) {
            std::string text, quoted;
            for (int c = from; c <= to; ++c) {
                text += static_cast<char>(c);
                if (c == '"' || c == '\\') quoted += '\\';
                quoted += static_cast<char>(c);
            }
            runs.push_back(text);
            page += "text #000000 300 " + std::to_string(y) + " " + std::to_string(kEm) +
                    " device " + std::to_string(face) + " \"" + quoted + "\"\n";
            y += 2 * kEm;
        }
    }
    pages_ = {};
    plat::host::ParseError parseError;
    ASSERT_TRUE(plat::host::ParsePageDescription(page, &pages_, &parseError)) << parseError.Text();
    const std::vector<BYTE> bytes = Print(u"Printer fonts");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(Steps().find("left out"), std::string::npos) << Steps();

    // The glyphs advance by the model's widths at the em, in whole pixels.
    const XldStream stream = Decode(bytes);
    size_t run = 0;
    for (const XldOperator& op : stream.operators) {
        if (Xld_FormatOperator(op).rfind("Text ", 0) != 0) continue;
        ASSERT_LT(run, runs.size());
        const XldValue* text = op.Find(171);     // TextData
        const XldValue* spacing = op.Find(175);  // XSpacingData
        ASSERT_TRUE(text && spacing) << Xld_FormatOperator(op);
        ASSERT_EQ(text->elements.size(), runs[run].size());
        const std::map<int, int>& widths = fonts[run / 2].widths;
        for (size_t i = 0; i + 1 < runs[run].size(); ++i) {
            const int code = static_cast<unsigned char>(runs[run][i]);
            EXPECT_EQ(static_cast<int>(text->elements[i]), code);
            EXPECT_NEAR(spacing->elements[i], widths.at(code) * kEm / 1000.0, 1.0)
                << "font " << run / 2 + 1 << ", '" << static_cast<char>(code) << "'";
        }
        ++run;
    }
    EXPECT_EQ(run, runs.size());

    // The printer knows every font by its name: the interpreter prints the page without a
    // warning.
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    std::string refusal;
    EXPECT_TRUE(RasterJob(render, bytes, Root(), "fonts.pxl", "fonts.ppm", 150, &refusal))
        << refusal;
}

// The printer's proportional faces advance by the model's widths. The interpreter's PCL XL side
// places each glyph where the stream says, so the faces' own advances are read from its PCL 5
// side, which sets text by the font's escapements: a row "H", three of the code and "H" is
// three advances longer than "HH".
TEST_F(SampleDeviceFonts, ThePrintersOwnAdvancesAreTheModelsWidths) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL interpreter to measure with";
    constexpr int kDpi = 300, kEmPoints = 36, kEm = kDpi * kEmPoints / 72, kRow = kEm * 6 / 5;
    constexpr int kRowsOnAPage = 3300 / kRow - 2, kCopies = 3;
    // The faces by their PCL 5 typeface numbers.
    const std::pair<const char*, int> faces[] = {{"CG Times", 4101}, {"Univers", 4148}};
    const std::vector<OfferedFont> fonts = ModelWidths();
    for (const auto& face : faces) {
        const std::string family = face.first;
        const int typeface = face.second;
        const auto font = std::find_if(fonts.begin(), fonts.end(),
                                       [&](const OfferedFont& f) { return f.family == family; });
        ASSERT_NE(font, fonts.end()) << family;
        std::vector<int> codes;
        std::vector<std::string> rows = {"HH"};
        for (const auto& [code, width] : font->widths) {
            codes.push_back(code);
            rows.push_back("H" + std::string(kCopies, static_cast<char>(code)) + "H");
        }
        // A4, portrait, 300 units an inch, no top margin, Windows Latin 1, proportional upright
        // medium at the em's points.
        std::string job =
            "\x1b"
            "E\x1b&l26A\x1b&l0O\x1b&u300D\x1b&l0E\x1b(19U\x1b(s1p" +
            std::to_string(kEmPoints) + "v0s0b" + std::to_string(typeface) + "T";
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r && r % kRowsOnAPage == 0) job += "\f";
            job += "\x1b*p100x" + std::to_string(kRow * static_cast<int>(r % kRowsOnAPage + 1)) +
                   "Y" + rows[r];
        }
        job +=
            "\x1b"
            "E";
        const std::string base = Root() + "/" + std::to_string(typeface);
        std::ofstream(base + ".pcl", std::ios::binary) << job;
        const std::string command = "\"" + std::string(render) + "\" \"" + base + ".pcl\" \"" +
                                    base + "-%d.pbm\" " + std::to_string(kDpi) + " pbmraw";
        ASSERT_EQ(std::system(command.c_str()), 0) << family;

        // Each row's inked extent, from its first to its last inked column.
        std::vector<int> extents;
        for (size_t page = 0; page * kRowsOnAPage < rows.size(); ++page) {
            std::ifstream in(base + "-" + std::to_string(page + 1) + ".pbm", std::ios::binary);
            // "P4", a comment line or more, the width and the height, one blank, the rows.
            std::string magic, token;
            in >> magic;
            std::vector<int> size;
            while (size.size() < 2 && in >> token) {
                if (token[0] == '#') {
                    std::getline(in, token);
                    continue;
                }
                size.push_back(std::stoi(token));
            }
            in.get();
            ASSERT_EQ(magic, "P4");
            ASSERT_EQ(size.size(), 2u);
            const int width = size[0], height = size[1];
            const size_t rowBytes = static_cast<size_t>(width + 7) / 8;
            std::vector<unsigned char> bits(rowBytes * static_cast<size_t>(height));
            in.read(reinterpret_cast<char*>(bits.data()),
                    static_cast<std::streamsize>(bits.size()));
            for (size_t r = page * kRowsOnAPage; r < rows.size() && r < (page + 1) * kRowsOnAPage;
                 ++r) {
                const int baseline = kRow * static_cast<int>(r % kRowsOnAPage + 1);
                int first = width, last = -1;
                for (int y = std::max(0, baseline - kEm); y < std::min(height, baseline + kEm / 5);
                     ++y)
                    for (int x = 0; x < width; ++x)
                        if (bits[rowBytes * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] &
                            (0x80 >> (x % 8)))
                            first = std::min(first, x), last = std::max(last, x);
                extents.push_back(last - first);
            }
        }
        ASSERT_EQ(extents.size(), rows.size()) << family;
        for (size_t i = 0; i < codes.size(); ++i) {
            const double advance = (extents[i + 1] - extents[0]) * 1000.0 / (kCopies * kEm);
            // A pixel of the raster is 1000 / (3 x 150) = 2.2 thousandths of an advance, and the
            // interpreter sets each advance on whole pixels.
            EXPECT_NEAR(advance, font->widths.at(codes[i]), 6.0)
                << family << ", '" << static_cast<char>(codes[i]) << "'";
        }
    }
}

// Text an application measures on the printer's context, then prints there: the extent it
// measures is the sum of the advances the stream carries, whether the font is one of the
// printer's own asked for by its name (measured by the model's widths, as the driver reports
// them) or a TrueType face the driver prints in a printer font (measured and spaced by the
// face's own advances).
class PrinterContextText : public SampleDeviceFonts {
  protected:
    // A printer's context of the test's settings, as an application makes one; the renderer is
    // the context's alone.
    HDC MakeContext() {
        setup_.printer = u"Office";
        StoreSettings();
        if (::testing::Test::HasFatalFailure()) return nullptr;
        while (Rdr_DmaReferenceCount() > 0)
            Rdr_UnbindDmaLibrary();
        Sys_SetModuleHandle(nullptr);
        if (own_) FreeLibrary(own_);
        own_ = nullptr;
        return CreateDCW(nullptr, u"Office", nullptr,
                         reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    }

    // A context of the test's settings with a document of `name` and its first page begun;
    // null where any step fails.
    HDC BeginDocumentPage(const char16_t* name) {
        HDC dc = MakeContext();
        if (dc == nullptr) return nullptr;
        DOCINFOW doc{sizeof doc, name, nullptr, nullptr, 0};
        if (StartDocW(dc, &doc) <= 0 || StartPage(dc) <= 0) {
            DeleteDC(dc);
            return nullptr;
        }
        return dc;
    }

    // Ends the context's one page and its document and gives the job's stream as decoded.
    XldStream FinishAndDecode(HDC dc) {
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        return Decode(OnlyJobBytes());
    }
};

TEST_F(PrinterContextText, TheMeasuredExtentIsTheSumOfTheAdvancesTheStreamCarries) {
    const std::vector<OfferedFont> fonts = ModelWidths();
    const auto univers = std::find_if(fonts.begin(), fonts.end(),
                                      [](const OfferedFont& f) { return f.family == "Univers"; });
    ASSERT_NE(univers, fonts.end());
    Set(setting::kNupCount, 1);
    Set(setting::kTrueTypeOption, 3);
    constexpr LONG kEm = 400;
    const struct {
        const char16_t* face;
        bool printerFont;  // asked for by the printer font's own name
    } cases[] = {{u"Univers", true}, {u"Arial", false}};
    const std::u16string text = u"TILE";
    HDC dc = BeginDocumentPage(u"Extents");
    ASSERT_NE(dc, nullptr);
    std::vector<LONG> measured;  // of the text less its last character, case by case
    int y = 600;
    for (const auto& c : cases) {
        LOGFONTW font{};
        font.lfHeight = -kEm;
        font.lfWeight = FW_NORMAL;
        std::copy_n(c.face, std::char_traits<char16_t>::length(c.face), font.lfFaceName);
        HFONT made = CreateFontIndirectW(&font);
        ASSERT_NE(made, nullptr);
        HGDIOBJ old = SelectObject(dc, made);
        SIZE whole{}, head{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &whole));
        ASSERT_TRUE(
            GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()) - 1, &head));
        RECT box{};
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_NOCLIP);
        EXPECT_EQ(box.right - box.left, whole.cx) << plat::ToUtf8(c.face);
        TEXTMETRICW metrics{};
        ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
        EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, kEm) << plat::ToUtf8(c.face);
        EXPECT_EQ((metrics.tmPitchAndFamily & TMPF_DEVICE) != 0, c.printerFont)
            << plat::ToUtf8(c.face);
        if (c.printerFont) {
            // The model's widths at the em, each on whole pixels.
            LONG sum = 0;
            for (char16_t ch : text)
                sum += std::lround(univers->widths.at(ch) * kEm / 1000.0);
            EXPECT_NEAR(whole.cx, sum, static_cast<double>(text.size()));
        }
        measured.push_back(head.cx);
        EXPECT_TRUE(TextOutW(dc, 300, y, text.data(), static_cast<int>(text.size())));
        y += 2 * kEm;
        SelectObject(dc, old);
        DeleteObject(made);
    }
    const XldStream stream = FinishAndDecode(dc);
    size_t run = 0;
    for (const XldOperator& op : stream.operators) {
        const std::string line = Xld_FormatOperator(op);
        if (line.rfind("SetFont ", 0) == 0 && run < std::size(cases)) {
            EXPECT_NE(line.find("\"Univers"), std::string::npos) << line;
        }
        if (line.rfind("Text ", 0) != 0) continue;
        ASSERT_LT(run, std::size(cases));
        const XldValue* spacing = op.Find(175);  // XSpacingData
        ASSERT_NE(spacing, nullptr) << line;
        LONG sum = 0;
        for (auto advance : spacing->elements)
            sum += static_cast<LONG>(advance);
        EXPECT_EQ(sum, measured[run]) << plat::ToUtf8(cases[run].face) << ": " << line;
        ++run;
    }
    EXPECT_EQ(run, std::size(cases));
}

// A run centred or right-aligned on the printer's context is placed by the extent the
// application measures, and a run on an opaque background is painted over a box of that extent;
// a left-aligned run on a transparent background starts where it was asked to.
TEST_F(PrinterContextText, AlignedAndOpaqueRunsArePlacedAndBackedByTheirMeasuredExtent) {
    Set(setting::kNupCount, 1);
    constexpr LONG kEm = 400, kX = 2400;
    const std::u16string text = u"TILE";
    HDC dc = BeginDocumentPage(u"Aligned");
    ASSERT_NE(dc, nullptr);
    LOGFONTW font{};
    font.lfHeight = -kEm;
    font.lfWeight = FW_NORMAL;
    std::copy_n(u"Univers", 7, font.lfFaceName);
    HFONT made = CreateFontIndirectW(&font);
    ASSERT_NE(made, nullptr);
    HGDIOBJ old = SelectObject(dc, made);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent));
    ASSERT_GT(extent.cx, 0);
    const struct {
        UINT align;
        int bkMode;
        LONG startX;  // where the run's cursor must stand
    } cases[] = {{TA_LEFT | TA_BASELINE, TRANSPARENT, kX},
                 {TA_CENTER | TA_BASELINE, TRANSPARENT, kX - extent.cx / 2},
                 {TA_RIGHT | TA_BASELINE, TRANSPARENT, kX - extent.cx},
                 {TA_LEFT | TA_BASELINE, OPAQUE, kX}};
    int y = 600;
    for (const auto& c : cases) {
        SetTextAlign(dc, c.align);
        SetBkMode(dc, c.bkMode);
        EXPECT_TRUE(TextOutW(dc, kX, y, text.data(), static_cast<int>(text.size())));
        y += 2 * kEm;
    }
    SelectObject(dc, old);
    DeleteObject(made);
    const XldStream stream = FinishAndDecode(dc);
    std::vector<LONG> cursors;
    std::vector<std::vector<LONG>> boxes;
    for (const XldOperator& op : stream.operators) {
        const std::string line = Xld_FormatOperator(op);
        const bool cursor = line.rfind("SetCursor ", 0) == 0;
        if (!cursor && line.rfind("Rectangle ", 0) != 0) continue;
        const XldValue* value = op.Find(cursor ? 76 : 66);  // Point, BoundingBox
        ASSERT_NE(value, nullptr) << line;
        ASSERT_GE(value->elements.size(), cursor ? 2u : 4u) << line;
        if (cursor)
            cursors.push_back(static_cast<LONG>(value->elements[0]));
        else
            boxes.push_back(
                {static_cast<LONG>(value->elements[0]), static_cast<LONG>(value->elements[2])});
    }
    ASSERT_EQ(cursors.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(cursors[i], cases[i].startX, 1) << "run " << i;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0][0], kX);
    EXPECT_EQ(boxes[0][1], kX + extent.cx);
}

// A character the printer font lacks is measured and printed as the font's default
// character, as GDI draws a realised font's text, instead of failing the run.
TEST_F(PrinterContextText, ACharacterThePrinterFontLacksStandsAsItsDefaultCharacter) {
    Set(setting::kNupCount, 1);
    HDC dc = BeginDocumentPage(u"Default character");
    ASSERT_NE(dc, nullptr);
    LOGFONTW font{};
    font.lfHeight = -200;
    std::copy_n(u"Univers", 7, font.lfFaceName);
    HFONT made = CreateFontIndirectW(&font);
    ASSERT_NE(made, nullptr);
    HGDIOBJ old = SelectObject(dc, made);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    ASSERT_NE(metrics.tmDefaultChar, u'\u3042');
    const std::u16string lacking = u"A\u3042B";
    const std::u16string shown = {u'A', metrics.tmDefaultChar, u'B'};
    SIZE got{}, want{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, lacking.data(), 3, &got));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, shown.data(), 3, &want));
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_TRUE(TextOutW(dc, 300, 600, lacking.data(), 3));
    SelectObject(dc, old);
    DeleteObject(made);
    const XldStream stream = FinishAndDecode(dc);
    std::vector<std::string> texts;
    for (const XldOperator& op : stream.operators)
        if (Xld_FormatOperator(op).rfind("Text ", 0) == 0) texts.push_back(Xld_FormatOperator(op));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("TextData:uint16_array=[65," +
                            std::to_string(static_cast<unsigned>(metrics.tmDefaultChar)) + ",66]"),
              std::string::npos)
        << texts[0];
}

}  // namespace

namespace {

using Table = std::vector<BYTE>;

WORD U16(const Table& b, size_t at) {
    return static_cast<WORD>(b.at(at) << 8 | b.at(at + 1));
}
DWORD U32(const Table& b, size_t at) {
    return static_cast<DWORD>(U16(b, at)) << 16 | U16(b, at + 2);
}

// The tables of a TrueType file by tag, read by the sfnt layout; empty when it is not there.
std::map<std::string, Table> FileTables(const std::string& path) {
    const std::string text = ReadFile(path);
    const Table file(text.begin(), text.end());
    std::map<std::string, Table> tables;
    if (file.size() < 12) return tables;
    for (WORD t = 0; t < U16(file, 4); ++t) {
        const size_t entry = 12 + 16u * t;
        const size_t at = U32(file, entry + 8), length = U32(file, entry + 12);
        tables[std::string(file.begin() + static_cast<ptrdiff_t>(entry),
                           file.begin() + static_cast<ptrdiff_t>(entry) + 4)] =
            Table(file.begin() + static_cast<ptrdiff_t>(at),
                  file.begin() + static_cast<ptrdiff_t>(at + length));
    }
    return tables;
}

// What a page downloaded of one font: its headers' bytes, its characters and its removals.
struct PageFont {
    int headers = 0, removed = 0;
    Table header;
    std::vector<std::pair<WORD, Table>> chars;  // code and character data
};

std::vector<std::map<std::string, PageFont>> FontsByPage(const XldStream& stream) {
    std::vector<std::map<std::string, PageFont>> pages;
    std::string font;
    for (const XldOperator& op : stream.operators) {
        const XldValue* name = op.Find(xlattr::FontName);
        if (op.code == xlop::BeginPage) pages.emplace_back();
        if (pages.empty()) continue;
        if (name) font = name->Text();
        PageFont& f = pages.back()[font];
        if (op.code == xlop::BeginFontHeader) ++f.headers;
        if (op.code == xlop::ReadFontHeader)
            f.header.insert(f.header.end(), op.data.begin(), op.data.end());
        if (op.code == xlop::ReadChar)
            f.chars.emplace_back(static_cast<WORD>(op.Find(xlattr::CharCode)->elements.at(0)),
                                 op.data);
        if (op.code == xlop::RemoveFont) ++f.removed;
    }
    return pages;
}

// Each page downloads the face afresh and removes it at its end, with a header of the six
// tables of a printer that takes glyphs with their own metrics, each as the font file holds
// it, and only the glyphs of that page's text, each once, with its outline and metrics.
TEST_F(TextPage, EachPageDownloadsTheSixTablesAndOnlyTheGlyphsItsTextUses) {
    const std::string description =
        "page\n"
        "text #000000 300 400 150 truetype \"Liberation Serif\" \"Abba\"\n"
        "text #000000 300 700 150 truetype \"Liberation Serif\" \"cab\"\n"
        "page\n"
        "text #000000 300 400 150 truetype \"Liberation Serif\" \"Zz\"\n";
    plat::host::ParseError parseError;
    pages_ = {};
    ASSERT_TRUE(plat::host::ParsePageDescription(description, &pages_, &parseError))
        << parseError.Text();
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    const auto pages = FontsByPage(Decode(bytes));
    ASSERT_EQ(pages.size(), 2u);
    const std::string face = "Liberation Serif:OL";

    // The header names the face's file by its "head" table; Debian holds two releases.
    const Table& header = pages[0].at(face).header;
    ASSERT_GT(header.size(), 14u + 12u + 16u * 6u);
    std::map<std::string, Table> file;
    for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"}) {
        std::map<std::string, Table> tables = FileTables(path);
        const size_t head = 14 + U32(header, 14 + 12 + 16 * 3 + 8);
        if (tables.count("head") && head + tables["head"].size() <= header.size() &&
            std::equal(tables["head"].begin(), tables["head"].end(),
                       header.begin() + static_cast<ptrdiff_t>(head)))
            file = std::move(tables);
    }
    ASSERT_FALSE(file.empty()) << "no Liberation Serif file holds the header's \"head\"";

    EXPECT_EQ(Table(header.begin(), header.begin() + 10),
              (Table{0, 0, 0x02, 0x4E, 1, 0, 0x04, 0x00, 'G', 'T'}));
    EXPECT_EQ(U16(header, 14 + 4), 6) << "six tables";
    const char* order[] = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};
    for (size_t i = 0; i < std::size(order); ++i) {
        const size_t entry = 14 + 12 + 16 * i;
        EXPECT_EQ(std::string(header.begin() + static_cast<ptrdiff_t>(entry),
                              header.begin() + static_cast<ptrdiff_t>(entry) + 4),
                  order[i]);
        if (std::string(order[i]) == "gdir") continue;
        const Table& table = file.at(order[i]);
        const size_t at = 14 + U32(header, entry + 8);
        ASSERT_EQ(U32(header, entry + 12), table.size()) << order[i];
        ASSERT_LE(at + table.size(), header.size());
        EXPECT_TRUE(
            std::equal(table.begin(), table.end(), header.begin() + static_cast<ptrdiff_t>(at)))
            << order[i];
    }

    // Glyph indices by the file's "loca" and "glyf"; metrics by "hmtx".
    const Table &loca = file.at("loca"), &glyf = file.at("glyf"), &hmtx = file.at("hmtx");
    const bool shortLoca = U16(file.at("head"), 50) == 0;
    const WORD hMetrics = U16(file.at("hhea"), 34);
    const std::vector<size_t> distinct = {4, 2};  // "Abba" and "cab"; then "Zz"
    std::set<WORD> firstPageGlyphs;
    for (size_t p = 0; p < pages.size(); ++p) {
        const PageFont& f = pages[p].at(face);
        EXPECT_EQ(f.headers, 1) << "page " << p;
        EXPECT_EQ(f.removed, 1) << "page " << p;
        EXPECT_EQ(f.header, header) << "page " << p;
        std::vector<WORD> codes;
        std::set<WORD> glyphs;
        for (const auto& [code, data] : f.chars) {
            if (code == 0xFFFF) continue;  // a component of a composite
            codes.push_back(code);
            ASSERT_GE(data.size(), 10u);
            EXPECT_EQ(data[0], 1);
            EXPECT_EQ(data[1], 1) << "class 1: the glyph carries its metrics";
            EXPECT_EQ(U16(data, 2), data.size() - 2);
            const WORD g = U16(data, 8);
            glyphs.insert(g);
            const size_t from = shortLoca ? 2u * U16(loca, 2u * g) : U32(loca, 4u * g);
            const size_t to = shortLoca ? 2u * U16(loca, 2u * g + 2) : U32(loca, 4u * g + 4);
            EXPECT_EQ(Table(data.begin() + 10, data.end()),
                      Table(glyf.begin() + static_cast<ptrdiff_t>(from),
                            glyf.begin() + static_cast<ptrdiff_t>(to)))
                << "glyph " << g;
            if (g < hMetrics) {
                EXPECT_EQ(U16(data, 6), U16(hmtx, 4u * g)) << "advance of glyph " << g;
                EXPECT_EQ(U16(data, 4), U16(hmtx, 4u * g + 2)) << "bearing of glyph " << g;
            }
        }
        std::vector<WORD> expected(distinct[p]);
        std::iota(expected.begin(), expected.end(), WORD{0});
        EXPECT_EQ(codes, expected) << "page " << p;
        EXPECT_EQ(glyphs.size(), distinct[p]) << "page " << p;
        if (p == 0) firstPageGlyphs = glyphs;
        for (WORD g : glyphs) {
            if (p == 1) {
                EXPECT_EQ(firstPageGlyphs.count(g), 0u) << "page 1 resends glyph " << g;
            }
        }
    }
}

}  // namespace
