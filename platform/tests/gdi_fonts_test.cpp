// Device contexts and their fonts: contexts of the display and of installed printers, the
// families and faces a context enumerates from the machine root's font table (per character
// set, names compared without case, the callback's answer ending the walk), the table taken
// when the context is made, and the machine's real fonts through fontconfig.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "child_process.h"
#include "plat/font_faces.h"
#include "plat/fonts.h"
#include "plat/gdi_dc.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "spooler_fixture.h"

namespace {

struct Seen {
    std::u16string family, fullName, style;
    DWORD type;
    BYTE charSet;
    LONG weight;
    BYTE italic;
    DWORD ntmFlags;
    bool operator==(const Seen&) const = default;
};

struct Walk {
    std::vector<Seen> seen;
    size_t stopAfter = 0;  // 0: never stop
};

int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
    auto* walk = reinterpret_cast<Walk*>(data);
    const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICW*>(metrics);
    walk->seen.push_back({full->elfLogFont.lfFaceName, full->elfFullName, full->elfStyle, type,
                          font->lfCharSet, font->lfWeight, font->lfItalic, ntm->ntmFlags});
    EXPECT_EQ(metrics->tmCharSet, font->lfCharSet);
    EXPECT_EQ(metrics->tmWeight, font->lfWeight);
    return walk->seen.size() == walk->stopAfter ? 0 : 1;
}

plat::FontFace Face(std::u16string family, std::u16string full, std::u16string style,
                    plat::FontKind kind, LONG weight, bool italic, std::vector<BYTE> charSets) {
    return {std::move(family),  std::move(full), std::move(style), kind, weight, italic,
            std::move(charSets)};
}

const std::vector<plat::FontFace> kTable = {
    Face(u"Alpha", u"Alpha", u"Regular", plat::FontKind::TrueType, 400, false, {0, 204}),
    Face(u"Beta", u"Beta", u"Regular", plat::FontKind::Raster, 400, false, {0}),
    Face(u"ALPHA", u"Alpha Bold Italic", u"Bold Italic", plat::FontKind::TrueType, 700, true, {0}),
    Face(u"Gamma", u"Gamma Printer", u"", plat::FontKind::Device, 400, false, {2}),
};

class GdiFonts : public SpoolerTest {
  protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        // A printer's context loads its driver; the printers here print through the test one.
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(
            VQ_TESTDRV_PATH, std::u16string(plat::kDriverFolder) + u"vqrender.dll", &error))
            << error;
        ASSERT_TRUE(plat::SetFontTable(kTable));
        dc_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override {
        DeleteDC(dc_);
        SpoolerTest::TearDown();
    }
    HDC dc_ = nullptr;
};

TEST_F(GdiFonts, OneFontOfEachFamily) {
    Walk walk;
    EXPECT_EQ(EnumFontFamiliesW(dc_, nullptr, Collect, reinterpret_cast<LPARAM>(&walk)), 1);
    const std::vector<Seen> expected = {
        {u"Alpha", u"Alpha", u"Regular", TRUETYPE_FONTTYPE, 0, 400, 0, NTM_REGULAR},
        {u"Beta", u"Beta", u"Regular", RASTER_FONTTYPE, 0, 400, 0, NTM_REGULAR},
        {u"Gamma", u"Gamma Printer", u"", DEVICE_FONTTYPE, 2, 400, 0, NTM_REGULAR},
    };
    EXPECT_EQ(walk.seen, expected);
}

TEST_F(GdiFonts, EveryFaceOfAFamilyForEachCharacterSet) {
    Walk walk;
    EXPECT_EQ(EnumFontFamiliesW(dc_, u"alpha", Collect, reinterpret_cast<LPARAM>(&walk)), 1);
    const std::vector<Seen> expected = {
        {u"Alpha", u"Alpha", u"Regular", TRUETYPE_FONTTYPE, 0, 400, 0, NTM_REGULAR},
        {u"Alpha", u"Alpha", u"Regular", TRUETYPE_FONTTYPE, 204, 400, 0, NTM_REGULAR},
        {u"ALPHA", u"Alpha Bold Italic", u"Bold Italic", TRUETYPE_FONTTYPE, 0, 700, 1,
         NTM_BOLD | NTM_ITALIC},
    };
    EXPECT_EQ(walk.seen, expected);

    walk.seen.clear();
    EXPECT_EQ(EnumFontFamiliesW(dc_, u"Delta", Collect, reinterpret_cast<LPARAM>(&walk)), 1);
    EXPECT_TRUE(walk.seen.empty());
}

TEST_F(GdiFonts, CallbackAnswerEndsTheWalk) {
    Walk walk;
    walk.stopAfter = 2;
    EXPECT_EQ(EnumFontFamiliesW(dc_, u"Alpha", Collect, reinterpret_cast<LPARAM>(&walk)), 0);
    EXPECT_EQ(walk.seen.size(), 2u);
    walk.seen.clear();
    EXPECT_EQ(EnumFontFamiliesW(dc_, nullptr, Collect, reinterpret_cast<LPARAM>(&walk)), 0);
    EXPECT_EQ(walk.seen.size(), 2u);
    EXPECT_EQ(EnumFontFamiliesW(dc_, nullptr, nullptr, 0), 0);
}

TEST_F(GdiFonts, ContextKeepsTheFontsItWasMadeWith) {
    ASSERT_TRUE(plat::SetFontTable({Face(u"Omega", std::u16string(70, u'o'), u"Regular",
                                         plat::FontKind::TrueType, 400, false, {0})}));
    HDC later = CreateDCW(nullptr, u"Office", nullptr, nullptr);
    ASSERT_NE(later, nullptr);
    Walk before, after;
    EnumFontFamiliesW(dc_, nullptr, Collect, reinterpret_cast<LPARAM>(&before));
    EnumFontFamiliesW(later, nullptr, Collect, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(before.seen.size(), 3u);
    ASSERT_EQ(after.seen.size(), 1u);
    EXPECT_EQ(after.seen[0].fullName, std::u16string(LF_FULLFACESIZE - 1, u'o'));
    EXPECT_TRUE(DeleteDC(later));
}

TEST_F(GdiFonts, ContextsOfDisplayAndInstalledPrintersOnly) {
    SetLastError(0);
    EXPECT_EQ(CreateDCW(nullptr, u"Nowhere", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);

    HDC printer = CreateDCW(u"WINSPOOL", u"office", nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    EXPECT_NE(printer, dc_);
    EXPECT_TRUE(DeleteDC(printer));
    SetLastError(0);
    EXPECT_FALSE(DeleteDC(printer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    Walk walk;
    EXPECT_EQ(EnumFontFamiliesW(printer, nullptr, Collect, reinterpret_cast<LPARAM>(&walk)), 0);
    EXPECT_TRUE(walk.seen.empty());
}

TEST_F(GdiFonts, TableRefusesNamesThatWouldBreakItsLines) {
    EXPECT_FALSE(plat::SetFontTable(
        {Face(u"Al\tpha", u"Alpha", u"", plat::FontKind::TrueType, 400, false, {0})}));
    EXPECT_FALSE(plat::SetFontTable(
        {Face(u"Alpha", u"Alpha\n", u"", plat::FontKind::TrueType, 400, false, {0})}));
    EXPECT_FALSE(plat::SetFontTable(
        {Face(u"Alpha", u"Alpha", u"", plat::FontKind::TrueType, 400, false, {})}));
}

// Without a table the machine's own fonts are listed; the build installs DejaVu.
TEST_F(SpoolerTest, MachineFontsComeFromFontconfig) {
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    Walk walk;
    EXPECT_EQ(EnumFontFamiliesW(dc, u"DejaVu Sans", Collect, reinterpret_cast<LPARAM>(&walk)), 1);
    DeleteDC(dc);
    bool regular = false, bold = false, cyrillic = false;
    for (const Seen& s : walk.seen) {
        EXPECT_EQ(s.family, u"DejaVu Sans");
        EXPECT_EQ(s.type, static_cast<DWORD>(TRUETYPE_FONTTYPE)) << plat::ToUtf8(s.fullName);
        regular = regular || (s.fullName == u"DejaVu Sans" && s.weight == FW_NORMAL);
        bold = bold || (s.fullName == u"DejaVu Sans Bold" && s.weight == FW_BOLD);
        cyrillic = cyrillic || s.charSet == RUSSIAN_CHARSET;
    }
    EXPECT_TRUE(regular);
    EXPECT_TRUE(bold);
    EXPECT_TRUE(cyrillic);
}

// A Windows machine always has its core faces, and stored settings name them: where fontconfig
// serves Arial, Times New Roman and Courier New through their metric twins, each is listed under
// its Windows name too, with the twin's styles, so that a face that can be made is also offered.
TEST_F(SpoolerTest, TheCoreWindowsFacesAreListedWhereTheirTwinsAre) {
    const std::pair<const char16_t*, const char16_t*> twins[] = {
        {u"Liberation Sans", u"Arial"},
        {u"Liberation Serif", u"Times New Roman"},
        {u"Liberation Mono", u"Courier New"}};
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    for (const auto& [twin, windowsName] : twins) {
        SCOPED_TRACE(plat::ToUtf8(windowsName));
        Walk own, named;
        EnumFontFamiliesW(dc, twin, Collect, reinterpret_cast<LPARAM>(&own));
        if (own.seen.empty()) continue;  // not installed here: nothing to serve the name
        EXPECT_EQ(EnumFontFamiliesW(dc, windowsName, Collect, reinterpret_cast<LPARAM>(&named)), 1);
        ASSERT_EQ(named.seen.size(), own.seen.size());
        for (size_t i = 0; i < named.seen.size(); ++i) {
            EXPECT_EQ(named.seen[i].family, windowsName);
            EXPECT_EQ(named.seen[i].weight, own.seen[i].weight);
            EXPECT_EQ(named.seen[i].type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
        }
    }
    DeleteDC(dc);
}

// The second process's part: tells the families its display context enumerates.
TEST(MachineFontsChild, Families) {
    if (TestChildMode().empty()) GTEST_SKIP() << "runs as a second process";
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    Walk walk;
    EnumFontFamiliesW(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&walk));
    DeleteDC(dc);
    std::string families;
    for (const Seen& s : walk.seen)
        families += plat::ToUtf8(s.family) + ";";
    TellParent("families " + families);
}

// A fontconfig configuration of the test's own under root, naming one empty font folder.
std::filesystem::path OwnFontconfig(const std::string& root) {
    namespace fs = std::filesystem;
    const fs::path own = fs::path(root) / "fontconfig";
    fs::create_directories(own / "fonts");
    std::ofstream(own / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (own / "fonts").string()
        << "</dir><cachedir>" << root << "/fontconfig-cache</cachedir></fontconfig>\n";
    return own;
}

// What fontconfig kept from a configuration is taken only once what steered it is settled.
void AgeOwnFontconfig(const std::filesystem::path& own) {
    namespace fs = std::filesystem;
    for (const fs::path& path : {own, own / "fonts", own / "fonts.conf"})
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(10));
}

// fontconfig's listing is kept in the machine root: a new process takes it while the files
// that steered it are as they were, and lists afresh when a font folder or the variable that
// names the configuration changes.
TEST_F(SpoolerTest, NewProcessTakesTheKeptListingUntilItsSourcesChange) {
    namespace fs = std::filesystem;
    const fs::path own = OwnFontconfig(Root());
    // A listing is kept only when what steered it changed well before it began.
    auto age = [&] { AgeOwnFontconfig(own); };
    age();
    struct Variable {
        explicit Variable(const std::string& file) { setenv("FONTCONFIG_FILE", file.c_str(), 1); }
        ~Variable() { unsetenv("FONTCONFIG_FILE"); }
    } variable((own / "fonts.conf").string());
    auto families = [&] {
        ChildProcess child("MachineFontsChild.Families", Root());
        const std::string line = child.ReadLine();
        EXPECT_TRUE(child.Passed());
        return line;
    };
    const fs::path kept = fs::path(Root()) / "system" / "fontconfig-faces.cache";

    EXPECT_EQ(families(), "families ");
    ASSERT_TRUE(fs::exists(kept));

    const fs::path dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(dejaVu)) GTEST_SKIP() << dejaVu << " is not installed";
    auto keptText = [&] {
        std::ifstream in(kept, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string empty = keptText();
    fs::copy_file(dejaVu, own / "fonts" / "DejaVuSans.ttf");
    // Just changed: the listing sees the font, but a change may have overtaken it. The folder's
    // time is set ahead so that it stays just changed however long the child takes to start.
    fs::last_write_time(own / "fonts", fs::file_time_type::clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(families(), "families DejaVu Sans;");
    EXPECT_EQ(keptText(), empty);
    age();
    EXPECT_EQ(families(), "families DejaVu Sans;");

    // The next process reads the kept faces, not fontconfig's.
    std::string text = keptText();
    const std::string real = "face\tDejaVu Sans\t";
    for (size_t at; (at = text.find(real)) != std::string::npos;)
        text.replace(at, real.size(), "face\tKept Sans\t");
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(families(), "families Kept Sans;");

    unsetenv("FONTCONFIG_FILE");
    const std::string machine = families();
    EXPECT_NE(machine.find("DejaVu Sans;"), std::string::npos) << machine;
    EXPECT_EQ(machine.find("Kept Sans"), std::string::npos);
}

// The second process's parts: the file the engine's match gives DejaVu Sans, and the width a
// screen context measures for a run in it.
TEST(MachineFontsChild, DejaVuFile) {
    if (TestChildMode().empty()) GTEST_SKIP() << "runs as a second process";
    std::string path;
    int index = -1;
    ASSERT_TRUE(plat::gdi::FindFaceFile(u"DejaVu Sans", false, false, &path, &index));
    TellParent("file " + path + " " + std::to_string(index));
}

TEST(MachineFontsChild, DejaVuWidth) {
    if (TestChildMode().empty()) GTEST_SKIP() << "runs as a second process";
    HDC dc = plat::CreateScreenDC(200, 60);
    ASSERT_NE(dc, nullptr);
    LOGFONTW font{};
    font.lfHeight = -100;
    font.lfWeight = FW_NORMAL;
    std::copy_n(u"DejaVu Sans", 11, font.lfFaceName);
    HFONT made = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, made);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"WWWW", 4, &size));
    SelectObject(dc, old);
    DeleteObject(made);
    DeleteDC(dc);
    TellParent("width " + std::to_string(size.cx));
}

// fontconfig's matches are kept in the machine root as the listing is, by the engine and by the
// window side's contexts alike: a new process takes a kept match while the files that steered it
// are as they were, without reading fontconfig's configuration, and matches afresh when a font
// folder or the variable that names the configuration changes.
TEST_F(SpoolerTest, NewProcessTakesTheKeptMatchesUntilTheirSourcesChange) {
    namespace fs = std::filesystem;
    const fs::path dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const fs::path bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!fs::exists(dejaVu) || !fs::exists(bold)) GTEST_SKIP() << "DejaVu Sans is not installed";
    const fs::path own = OwnFontconfig(Root());
    fs::copy_file(dejaVu, own / "fonts" / "DejaVuSans.ttf");
    auto age = [&] { AgeOwnFontconfig(own); };
    auto answer = [&](const char* part) {
        ChildProcess child(part, Root());
        const std::string line = child.ReadLine();
        EXPECT_TRUE(child.Passed());
        return line;
    };
    auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string ownFile = (own / "fonts" / "DejaVuSans.ttf").string();
    const struct {
        const char* part;
        const char* kept;
    } kinds[] = {{"MachineFontsChild.DejaVuFile", "fontconfig-matches.cache"},
                 {"MachineFontsChild.DejaVuWidth", "fontconfig-context-matches.cache"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.part);
        std::error_code error;
        fs::remove(own / "fonts" / "README", error);
        age();
        setenv("FONTCONFIG_FILE", (own / "fonts.conf").string().c_str(), 1);
        const fs::path kept = fs::path(Root()) / "system" / kind.kept;
        const std::string real = answer(kind.part);
        ASSERT_TRUE(fs::exists(kept));

        // The next process answers from what was kept, here the bold face's file put in.
        std::string text = read(kept);
        const size_t at = text.find("\t" + ownFile + "\n");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at + 1, ownFile.size(), bold.string());
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << text;
        const std::string fromKept = answer(kind.part);
        EXPECT_NE(fromKept, real);
        if (std::string(kind.part).ends_with("File")) {
            EXPECT_EQ(fromKept, "file " + bold.string() + " 0");
        }

        // A file added to the font folder: the kept match no longer stands.
        std::ofstream(own / "fonts" / "README") << "not a font\n";
        age();
        EXPECT_EQ(answer(kind.part), real);
        EXPECT_EQ(read(kept).find(bold.string()), std::string::npos);

        // Another configuration named: matched afresh too.
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << text;
        unsetenv("FONTCONFIG_FILE");
        answer(kind.part);
        EXPECT_EQ(read(kept).find(ownFile), std::string::npos);
    }
}

}  // namespace
