// Whole jobs of the sample printer played by the driver host through vqrender's entry points, as
// GDI plays them: one spool job each, decoded with the project's stream reader, and rendered by
// the real PCL XL interpreter where VQ_PCL_RENDER names it.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ddm/shared/driver_data_path.h"
#include "host_page_fixture.h"
#include "modelgen/sample_model.h"
#include "ppm_reader.h"
#include "render/xl/xl_vocabulary.h"

namespace {

class JobHost : public HostJobTest {
  protected:
    void SetUp() override {
        HostJobTest::SetUp();
        setup_.printer = u"Office";
        setup_.document = u"Report";
        Set(setting::kNupCount, 1);  // one page a sheet, as the interface library's DEVMODE says
    }

    // Plays `count` pages without drawing; true when the host saw the job complete.
    bool Print(int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "page\n";
        return Print(text);
    }
    bool Print(const std::string& text) { return PlayJob(text); }

    static int Count(const XldStream& stream, const char* name) {
        int n = 0;
        for (const XldOperator& op : stream.operators)
            if (Xld_FormatOperator(op).rfind(name, 0) == 0) ++n;
        return n;
    }
    static int Notes(const XldStream& stream, const std::string& text) {
        int n = 0;
        for (const XldOperator& op : stream.operators) {
            const XldValue* note = op.Find(xlattr::CommentData);
            if (note && note->Text().find(text) != std::string::npos) ++n;
        }
        return n;
    }
    static int PjlLines(const XldStream& stream, const std::string& start) {
        return static_cast<int>(
            std::count_if(stream.pjl.begin(), stream.pjl.end(),
                          [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
    }

    // Makes the job a fax job whose setting 375 names a one-time file of the driver's form in
    // the user's driver folder, holding kFaxText; the file's path on drive C.
    std::string FaxJobWithOneTimeFile() {
        Set(setting::kJobType, 5);
        Set(setting::kOptionFaxKit, 1);  // an option of the printer's record
        const std::u16string file = Dpf_DriverDataFolder() + u"\\QTF7.tmp";
        std::string relative = plat::ToUtf8(file.substr(3));
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::filesystem::create_directories(
            std::filesystem::path(Root() + "/c/" + relative).parent_path());
        WriteDriveFile(relative, kFaxText);
        const WCHAR* name = file.c_str();
        EXPECT_EQ(
            Ddm_SetValue(setting::kOneTimeFile, devmode_.data(), printerRecord_.data(), kDdmText,
                         static_cast<LONG>((file.size() + 1) * sizeof(WCHAR)), &name),
            0);
        return relative;
    }
    static constexpr const char* kFaxText = "@PJL SET JOBATTR=\"@FAXCODE=4711\"";
};

TEST_F(JobHost, APlainJobIsOneSpoolJobFromHeaderToTrailer) {
    ASSERT_TRUE(Print(3)) << Steps();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, 0u);
    EXPECT_EQ(jobs[0].document, u"Report");
    EXPECT_EQ(jobs[0].pages, 3u);
    const XldStream stream = Decode(Bytes(jobs[0].id));
    EXPECT_EQ(PjlLines(stream, "@PJL JOB"), 1);
    EXPECT_EQ(stream.pjl.back(), "@PJL EOJ");
    EXPECT_EQ(Count(stream, "BeginSession"), 1);
    EXPECT_EQ(Count(stream, "OpenDataSource"), 1);
    EXPECT_EQ(Count(stream, "BeginPage"), 3);
    EXPECT_EQ(Count(stream, "EndPage"), 3);
    EXPECT_EQ(Notes(stream, "StartPage"), 3);
    EXPECT_EQ(Notes(stream, "EndJob"), 1);
    EXPECT_EQ(Count(stream, "EndSession"), 1);
}

TEST_F(JobHost, FourUpOfSixPagesEndsItsSecondSheetAtTheDocumentEnd) {
    Set(setting::kNupCount, 4);
    ASSERT_TRUE(Print(6)) << Steps();
    EXPECT_EQ(Jobs().at(0).pages, 6u) << "the spool job counts the pages GDI sent, not sheets";
    const XldStream stream = Decode(Bytes(Jobs().at(0).id));
    EXPECT_EQ(Count(stream, "BeginPage"), 2);
    EXPECT_EQ(Notes(stream, "StartPage"), 6);
    EXPECT_EQ(Notes(stream, "EndJob with left Nup"), 1);
    EXPECT_EQ(Notes(stream, "EndPage of Physical"), 2);
}

// A line drawn without a clip across the printable area's edge is clipped to the printable area
// in the stream, so the printer draws nothing into the margins; one inside sets no clip.
TEST_F(JobHost, DrawingBeyondThePrintableAreaIsClippedToIt) {
    ASSERT_TRUE(
        Print("page\nstroke #000000 8 M 100 100 L 300 100\n"
              "page\nstroke #000000 8 M -100 100 L 300 100\n"))
        << Steps();
    const XldStream stream = Decode(Bytes(Jobs().at(0).id));
    std::vector<std::string> clips;
    for (const XldOperator& op : stream.operators) {
        const std::string line = Xld_FormatOperator(op);
        if (line.rfind("BeginPage", 0) == 0 || line.rfind("SetClipRectangle", 0) == 0)
            clips.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(clips, (std::vector<std::string>{"BeginPage", "BeginPage", "SetClipRectangle"}));
}

// A clip that reaches past the surface is still a clip inside it, as GDI's clip never leaves
// the surface: a disc filled under a clip rectangle or a clip path that both begin in the
// page's top-left margin prints no ink into the margins, only its part on the printable area.
TEST_F(JobHost, AClipReachingPastTheSurfacePrintsNothingIntoTheMargins) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    constexpr int kDpi = 100;
    const std::vector<std::pair<const char*, std::string>> clips = {
        {"rectangle", "clip rect -500 -500 300 300\n"},
        {"path", "clip path M -500 -500 L 300 -500 L 300 300 L -500 300 Z\n"}};
    for (const auto& [what, clip] : clips) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(Print("page\n" + clip + "fill #000000 E -100 -100 300 300\n")) << Steps();
        const std::vector<BYTE> bytes = Bytes(Jobs().back().id);
        std::string refusal;
        ASSERT_TRUE(RasterJob(render, bytes, Root(), "clip.pxl", "clip.ppm", kDpi, &refusal))
            << refusal;
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
        ASSERT_TRUE(ReadPpm(Root() + "/clip.ppm", &width, &height, &pixels));
        if (const char* keep = std::getenv("VQ_KEEP_RASTERS"))
            std::filesystem::copy_file(Root() + "/clip.ppm",
                                       std::string(keep) + "/clip-" + what + ".ppm",
                                       std::filesystem::copy_options::overwrite_existing);
        // The printable area starts 99 pixels of 600 dpi into the sheet (the sample's A4).
        const int margin = 99 * kDpi / 600;
        int outside = 0, inside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (pixels[(static_cast<size_t>(y) * width + x) * 3] >= 128) continue;
                if (x < margin || y < margin)
                    ++outside;
                else
                    ++inside;
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 0);
    }
}

TEST_F(JobHost, AResetBetweenPagesKeepsOneJob) {
    ASSERT_TRUE(Print("page\npage\nresetdc\npage\npage\npage\n")) << Steps();
    EXPECT_NE(Steps().find("ResetDC: DrvResetPDEV answered 1"), std::string::npos) << Steps();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const XldStream stream = Decode(Bytes(jobs[0].id));
    EXPECT_EQ(PjlLines(stream, "@PJL JOB"), 1);
    EXPECT_EQ(Count(stream, "BeginSession"), 1);
    EXPECT_EQ(Count(stream, "BeginPage"), 5);
}

// Every elapsed time of the event notes counts from the document's start, also those the Pdev
// of a reset writes: none can be longer than the whole job took.
TEST_F(JobHost, EventNotesAfterAResetMeasureFromTheDocumentStart) {
    const DWORD before = GetTickCount();
    ASSERT_TRUE(Print("page\npage\nresetdc\npage\n")) << Steps();
    const DWORD took = GetTickCount() - before;
    const XldStream stream = Decode(Bytes(Jobs().at(0).id));
    int timed = 0;
    for (const XldOperator& op : stream.operators) {
        const XldValue* note = op.Find(xlattr::CommentData);
        if (!note) continue;
        const std::string text = note->Text();
        const std::size_t ms = text.find("ms]");
        if (ms == std::string::npos) continue;
        const std::size_t open = text.rfind('[', ms);
        ASSERT_NE(open, std::string::npos) << text;
        EXPECT_LE(std::stoul(text.substr(open + 1, ms - open - 1)), took) << text;
        ++timed;
    }
    EXPECT_GE(timed, 4) << "three pages and the job's end";
}

// A reset follows a page that drew nothing or set a complex clip; the next Pdev starts its page
// from no clip, and the job ends whole (the sanitizer pass checks the heaps the reset crosses).
TEST_F(JobHost, AResetAfterAnEmptyOrAClippedPageStartsTheNextPageFromNoClip) {
    const std::string star = "clip path M 400 100 L 600 700 L 100 300 L 700 300 L 200 700 Z\n";
    const std::string drawn = star + "fill #ff0000 M 100 100 L 700 100 L 700 700 L 100 700 Z\n";
    for (const std::string& first : {std::string(), star, drawn}) {
        SCOPED_TRACE("first page: " + first);
        ASSERT_TRUE(Print("page\n" + first + "resetdc\npage\n" + drawn +
                          "clip rect 150 150 650 650\n" + "fill #0000ff E 100 100 700 700\npage\n" +
                          drawn))
            << Steps();
        EXPECT_NE(Steps().find("ResetDC: DrvResetPDEV answered 1"), std::string::npos) << Steps();
        const auto jobs = Jobs();
        ASSERT_FALSE(jobs.empty());
        const XldStream stream = Decode(Bytes(jobs.back().id));
        EXPECT_EQ(Count(stream, "BeginPage"), 3);
        // Each page's first clip starts from the page; the second page's rectangle replaces its
        // star; every drawn page sets the star once.
        std::vector<std::string> clips;
        for (const XldOperator& op : stream.operators) {
            const std::string line = Xld_FormatOperator(op);
            for (const char* name : {"BeginPage", "SetClipToPage", "SetClipReplace",
                                     "SetClipRectangle", "Rectangle", "Ellipse"})
                if (line.rfind(name, 0) == 0) clips.push_back(name);
        }
        std::string seen;
        for (const std::string& c : clips)
            seen += c + " ";
        const std::string page2 =
            "BeginPage SetClipToPage SetClipReplace Rectangle SetClipToPage SetClipRectangle "
            "Ellipse ";
        const std::string page3 = "BeginPage SetClipToPage SetClipReplace Rectangle ";
        const std::string page1 =
            first == drawn ? "BeginPage SetClipToPage SetClipReplace Rectangle " : "BeginPage ";
        EXPECT_EQ(seen, page1 + page2 + page3);
    }
}

// Page n draws n rectangles, so the order of the pages shows in the stream.
std::string NumberedPages(int count) {
    std::string pages;
    for (int page = 1; page <= count; ++page) {
        pages += "page\n";
        for (int i = 0; i < page; ++i)
            pages += "fill #000000 M 100 100 L 200 100 L 200 200 L 100 200 Z\n";
    }
    return pages;
}

// The pages of a stream in order, each by its number of rectangles: 0 for a blank page.
std::vector<int> PageNumbers(const XldStream& stream) {
    std::vector<int> pages;
    for (const XldOperator& op : stream.operators) {
        const std::string line = Xld_FormatOperator(op);
        if (line.rfind("BeginPage", 0) == 0) pages.push_back(0);
        if (line.rfind("Rectangle", 0) == 0 && !pages.empty()) ++pages.back();
    }
    return pages;
}

struct HeldCase {
    const char* name;
    std::vector<std::pair<WORD, LONG>> settings;
    int pages;
    std::vector<int> out;
};
void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

// The sample with the driver's own copies (capability bit 16) and device covers (bit 38).
class SampleWithCopies : public JobHost {
  protected:
    void SetUp() override {
        JobHost::SetUp();
        const modelgen::SampleModel sample =
            modelgen::BuildSampleModel(false, {1u << 16, 1u << (38 - 32)});
        const std::string folder = "Windows/System32/spool/drivers/x64/3/";
        WriteDriveFile(folder + sample.modelFileName,
                       std::string(sample.model.begin(), sample.model.end()));
        WriteDriveFile(folder + sample.baseFileName,
                       std::string(sample.base.begin(), sample.base.end()));
    }
};

class HeldPages : public SampleWithCopies, public ::testing::WithParamInterface<HeldCase> {};

// Held pages come out at the document end once per driver copy, in document or reverse order,
// with the covers where the order puts them; every copy of a duplex job starts on a new sheet.
TEST_P(HeldPages, ComeOutPerCopyInTheirOrderWithTheirCovers) {
    const HeldCase& c = GetParam();
    for (const auto& [ddmid, value] : c.settings)
        Set(ddmid, value);
    ASSERT_TRUE(Print(NumberedPages(c.pages))) << Steps();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, 0u);
    const XldStream stream = Decode(Bytes(jobs[0].id));
    EXPECT_EQ(PageNumbers(stream), c.out);
    // The copies are the driver's: the printer is asked for one.
    EXPECT_EQ(PjlLines(stream, "@PJL SET COPIES=1"), 1);
    EXPECT_EQ(Count(stream, "EndPage"), static_cast<int>(c.out.size()));
    EXPECT_EQ(Count(stream, "BeginSession"), 1);
    EXPECT_EQ(Count(stream, "EndSession"), 1);
    // Every page, blank ones included, prints once: no EndPage asks for copies of its own.
    for (const XldOperator& op : stream.operators)
        EXPECT_EQ(op.Find(xlattr::PageCopies), nullptr) << Xld_FormatOperator(op);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, HeldPages,
    ::testing::Values(
        HeldCase{"CollatedCopies",
                 {{setting::kCopies, 3}, {setting::kCollate, 1}, {setting::kCopiesByDevice, 0}},
                 2,
                 {1, 2, 1, 2, 1, 2}},
        HeldCase{"ReverseOrder", {{setting::kReverseOrder, 1}}, 3, {3, 2, 1}},
        HeldCase{"DuplexCopiesEndOnAHeldBlankBack",
                 {{setting::kCopies, 3},
                  {setting::kCollate, 1},
                  {setting::kCopiesByDevice, 0},
                  {setting::kDuplex, 2}},
                 3,
                 {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0}},
        HeldCase{"ReverseOrderBetweenItsCovers",
                 {{setting::kReverseOrder, 1},
                  {setting::kBanner, 2},
                  {setting::kBannerTray, 1},
                  {setting::kBackCover, 1},
                  {setting::kBackCoverTray, 1}},
                 3,
                 {0, 3, 2, 1, 0}},
        HeldCase{"CopiesBetweenTheirCovers",
                 {{setting::kCopies, 2},
                  {setting::kCollate, 1},
                  {setting::kCopiesByDevice, 0},
                  {setting::kBanner, 2},
                  {setting::kBannerTray, 1},
                  {setting::kBackCover, 1},
                  {setting::kBackCoverTray, 1}},
                 2,
                 {0, 1, 2, 0, 0, 1, 2, 0}}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// Page n draws n squares side by side, so a raster shows the page's number.
std::string SquaredPages(int count) {
    std::string pages;
    for (int page = 1; page <= count; ++page) {
        pages += "page\n";
        for (int i = 0; i < page; ++i) {
            const int x = 100 + 300 * i;
            pages += "fill #000000 M " + std::to_string(x) + " 100 L " + std::to_string(x + 200) +
                     " 100 L " + std::to_string(x + 200) + " 300 L " + std::to_string(x) +
                     " 300 Z\n";
        }
    }
    return pages;
}

// The printer's side of the wire: a reversed job of two driver copies between its covers comes
// out as ten sheets, each copy the back cover, pages 3, 2 and 1, then the front cover; each
// page's number is read from its raster by its dark area.
TEST_F(SampleWithCopies, TheInterpreterPrintsReversedCopiesBetweenTheirCovers) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    for (const auto& [ddmid, value] :
         std::vector<std::pair<WORD, LONG>>{{setting::kReverseOrder, 1},
                                            {setting::kCopies, 2},
                                            {setting::kCollate, 1},
                                            {setting::kCopiesByDevice, 0},
                                            {setting::kBanner, 2},
                                            {setting::kBannerTray, 1},
                                            {setting::kBackCover, 1},
                                            {setting::kBackCoverTray, 1}})
        Set(ddmid, value);
    ASSERT_TRUE(Print(SquaredPages(3))) << Steps();
    const std::vector<BYTE> bytes = Bytes(Jobs().at(0).id);
    const std::string job = Root() + "/job.pxl";
    std::ofstream(job, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string command = std::string("\"") + render + "\" \"" + job + "\" \"" + Root() +
                                "/page%d.pgm\" 100 pgmraw 2>\"" + Root() + "/report.txt\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(Root() + "/report.txt").rdbuf();
    std::vector<long> dark;
    // A page printed many times over would show as many rasters: the count is bounded.
    for (int page = 1; page <= 20; ++page) {
        std::ifstream in(Root() + "/page" + std::to_string(page) + ".pgm", std::ios::binary);
        if (!in) break;
        auto field = [&in] {
            std::string token;
            while (in >> token && token[0] == '#')
                std::getline(in, token);
            return token;
        };
        ASSERT_EQ(field(), "P5");
        const int width = std::atoi(field().c_str());
        const int height = std::atoi(field().c_str());
        field();  // the largest value
        in.get();
        std::vector<char> pixels(static_cast<size_t>(width) * height);
        in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
        dark.push_back(std::count_if(pixels.begin(), pixels.end(),
                                     [](char p) { return static_cast<unsigned char>(p) < 128; }));
    }
    ASSERT_EQ(dark.size(), 10u) << ::testing::PrintToString(dark);
    const long square = *std::min_element(dark.begin() + 1, dark.begin() + 4);
    ASSERT_GT(square, 0);
    std::vector<int> numbers;
    for (long d : dark)
        numbers.push_back(static_cast<int>((d + square / 2) / square));
    EXPECT_EQ(numbers, (std::vector<int>{0, 3, 2, 1, 0, 0, 3, 2, 1, 0}));
}

// A cover sheet asked for with the cover tray left unset takes its sheet from the tray the
// job's paper comes from: every sheet, the cover among them, goes out from that tray, and the
// trace says why. The parameter is the cover mode and the sheets of a two-page job (the blank
// cover of mode 2 is a sheet of its own).
class CoverWithoutTray : public JobHost,
                         public ::testing::WithParamInterface<std::pair<LONG, int>> {};

TEST_P(CoverWithoutTray, TheCoverComesFromTheJobsTray) {
    const auto [banner, sheets] = GetParam();
    WriteDriveFile("Windows/System32/spool/drivers/x64/3/vqdrv.cfg", "[LOG]\nLog=1\n");
    Set(setting::kBanner, banner);
    ASSERT_TRUE(Print(2)) << Steps();
    std::vector<double> sources;
    for (const XldOperator& op : Decode(OnlyJobBytes()).operators) {
        if (Xld_FormatOperator(op).rfind("BeginPage", 0) != 0) continue;
        const XldValue* source = op.Find(xlattr::MediaSource);
        sources.push_back(source ? source->elements.at(0) : -1);
    }
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sources, std::vector<double>(static_cast<size_t>(sheets), sources[0]));
    EXPECT_NE(ReadDriveFile("DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt")
                  .find("The cover tray is not a tray of the model"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Covers, CoverWithoutTray,
                         ::testing::Values(std::pair<LONG, int>{1, 2}, std::pair<LONG, int>{2, 3}));

// A held page of a job whose colour is decided per page is declared at its replay by what was
// drawn on it: the colour page of a reversed job comes first, declared colour, and its blank
// neighbours monochrome.
TEST_F(JobHost, HeldPagesAreDeclaredByTheColourDrawnOnThem) {
    Set(setting::kReverseOrder, 1);
    ASSERT_TRUE(Print("page\npage\npage\nfill #ff0000 M 100 100 L 200 100 L 200 200 Z\n"))
        << Steps();
    const XldStream stream = Decode(Bytes(Jobs().at(0).id));
    std::vector<std::string> declared;
    for (const XldOperator& op : stream.operators) {
        const XldValue* note = op.Find(xlattr::CommentData);
        if (note && note->Text().rfind("KVPC=", 0) == 0) declared.push_back(note->Text());
    }
    EXPECT_EQ(declared, (std::vector<std::string>{"KVPC=03", "KVPC=01", "KVPC=01"}));
}

// The settings a description gives at a reset reach the new PDEV: the second page is landscape
// (its page turned a quarter), and the job stays one of two pages.
TEST_F(JobHost, AResetTakesTheSettingsOfItsPage) {
    std::vector<BYTE> landscape = devmode_;
    SetIn(landscape.data(), 0x0007, DMORIENT_LANDSCAPE);
    std::vector<int> applied;
    setup_.applySetting = [&](const plat::host::SettingLine& setting, std::vector<BYTE>* devmode,
                              std::vector<BYTE>*, std::string*) {
        applied.push_back(setting.identifier);
        *devmode = landscape;
        return true;
    };
    ASSERT_TRUE(
        Print("page\nfill #000000 M 10 10 L 90 10 L 90 90 Z\nresetdc\nset 7 2\n"
              "page\nfill #000000 M 10 10 L 90 10 L 90 90 Z\n"))
        << Steps();
    EXPECT_EQ(applied, (std::vector<int>{7}));
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pages, 2u);
    std::vector<std::string> pages;
    for (const XldOperator& op : Decode(Bytes(jobs[0].id)).operators) {
        const std::string line = Xld_FormatOperator(op);
        if (line.rfind("BeginPage", 0) == 0) pages.emplace_back();
        if (line.rfind("SetPageRotation", 0) == 0 && !pages.empty())
            pages.back() = line.substr(line.find("PageAngle"));
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"PageAngle:sint16=0", "PageAngle:sint16=90"}));
}

// An application's escapes before the first page come before the job begins: enabling the
// application interface and asking for two pages a sheet prints four pages on two sheets.
TEST_F(JobHost, ALayoutEscapeBeforeTheDocumentPutsTwoPagesOnASheet) {
    ASSERT_TRUE(
        Print("escape 0x1071 0800000001000000\n"
              "escape 0x1074 0800000004130200\n"
              "page\npage\npage\npage\n"))
        << Steps();
    // The application's escapes go through ExtEscape, whose answer is the driver's.
    EXPECT_NE(Steps().find("line 2: ExtEscape(0x1074, 8 in, 0 out) answered 1"), std::string::npos)
        << Steps();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pages, 4u);
    EXPECT_EQ(Count(Decode(Bytes(jobs[0].id)), "BeginPage"), 2);
}

// The interface library's push: for a job spooled as EMF it prepares the job header itself,
// which stands in the stream for the one the renderer would build, and every pushed record is
// taken.
TEST_F(JobHost, PushedJobHeaderOpensTheStream) {
    Set(setting::kEmfSpooling, 1);
    ASSERT_TRUE(Print(1)) << Steps();
    const std::string steps = Steps();
    for (const char* taken : {"ExtEscape(0x5021, ", "ExtEscape(0x5023, ", "ExtEscape(0x500B, ",
                              "ExtEscape(0x5025, ", "ExtEscape(0x502C, "}) {
        const size_t at = steps.find(taken);
        ASSERT_NE(at, std::string::npos) << taken << "\n" << steps;
        const std::string line = steps.substr(at, steps.find('\n', at) - at);
        EXPECT_EQ(line.substr(line.size() - 11), " answered 1") << line;
    }
    // The header names the job's document, and the stream's language follows it.
    const std::vector<BYTE> bytes = Bytes(Jobs().at(0).id);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("\x1B%-12345X@PJL JOB", 0), 0u) << text.substr(0, 80);
    const size_t named = text.find("@PJL COMMENT DNAME=Report");
    ASSERT_NE(named, std::string::npos);
    EXPECT_LT(named, text.find("@PJL ENTER LANGUAGE=PCLXL"));
}

TEST_F(JobHost, AnAbortedDocumentLeavesNoSpoolJob) {
    setup_.abortAfterPage = 2;
    EXPECT_FALSE(Print(4));
    EXPECT_NE(Steps().find("DrvEndDoc(1) answered 1"), std::string::npos) << Steps();
    EXPECT_TRUE(Jobs().empty());
}

// The printer's side of the wire: the job renders with one raster per sheet of A4's size.
TEST_F(JobHost, TheInterpreterRendersEverySheet) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    Set(setting::kNupCount, 2);
    ASSERT_TRUE(Print(5)) << Steps();
    const std::vector<BYTE> bytes = Bytes(Jobs().at(0).id);
    const std::string job = Root() + "/job.pxl";
    std::ofstream(job, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string command = std::string("\"") + render + "\" \"" + job + "\" \"" + Root() +
                                "/page%d.pgm\" 100 pgmraw 2>\"" + Root() + "/report.txt\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(Root() + "/report.txt").rdbuf();
    int pages = 0;
    for (;; ++pages) {
        std::ifstream in(Root() + "/page" + std::to_string(pages + 1) + ".pgm", std::ios::binary);
        if (!in) break;
        auto field = [&in] {
            std::string token;
            while (in >> token && token[0] == '#')
                std::getline(in, token);
            return token;
        };
        EXPECT_EQ(field(), "P5");
        const int width = std::atoi(field().c_str());
        const int height = std::atoi(field().c_str());
        EXPECT_EQ(width, 827);  // 210 mm at 100 dpi
        EXPECT_EQ(height, 1169);
    }
    EXPECT_EQ(pages, 3);  // five pages two-up
}

// Every paper of the sample printer, one job each: the header's PAPER command (its name from
// the header's paper-name table; the table has none for Executive), the BeginPage's media
// size (PCL XL's enumeration), the job information's page size and, where the interpreter is
// present, the page it renders at 100 dpi (to the pixel its own paper table rounds to) all tell
// the same paper.
TEST_F(JobHost, HeaderJobInformationAndStreamAgreeOnEveryPaper) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    const struct {
        SHORT code;
        const char* pjl;  // null: no PAPER command
        double mediaSize;
        const char* size;
        double width, length;  // tenths of a millimetre
    } papers[] = {
        {1, "INCH85_11", 0, "215.9X279.4", 2159, 2794},  // Letter
        {5, "INCH85_14", 1, "215.9X355.6", 2159, 3556},  // Legal
        {7, nullptr, 3, "184.2X266.7", 1842, 2667},      // Executive
        {8, "A3", 5, "297.0X420.0", 2970, 4200},        {9, "A4", 2, "210.0X297.0", 2100, 2970},
        {11, "A5", 16, "148.0X210.0", 1480, 2100},
    };
    // Settings are written while the test holds the dictionary; each job takes it whole.
    std::vector<std::vector<BYTE>> devmodes;
    for (const auto& paper : papers) {
        Set(setting::kPaperSize, paper.code);
        devmodes.push_back(devmode_);
    }
    for (size_t i = 0; i < std::size(papers); ++i) {
        const auto& paper = papers[i];
        SCOPED_TRACE(paper.size);
        devmode_ = devmodes[i];
        ASSERT_TRUE(Print(1)) << Steps();
        const std::vector<BYTE> bytes = Bytes(Jobs().back().id);
        const XldStream stream = Decode(bytes);
        std::vector<std::string> named;
        for (const std::string& line : stream.pjl)
            if (line.rfind("@PJL SET PAPER=", 0) == 0) named.push_back(line.substr(15));
        EXPECT_EQ(named,
                  paper.pjl ? std::vector<std::string>{paper.pjl} : std::vector<std::string>{});
        std::vector<double> sizes;
        for (const XldOperator& op : stream.operators)
            if (Xld_FormatOperator(op).rfind("BeginPage", 0) == 0)
                if (const XldValue* size = op.Find(xlattr::MediaSize))
                    sizes.push_back(size->elements.at(0));
        EXPECT_EQ(sizes, std::vector<double>{paper.mediaSize});
        EXPECT_EQ(PjlLines(stream,
                           std::string("@PJL COMMENT KVJOBINFO PAGEINFO=SIZE[") + paper.size + "]"),
                  1);
        if (!render || !*render) continue;
        const std::string job = Root() + "/job.pxl";
        std::ofstream(job, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const std::string page = Root() + "/page.pgm";
        const std::string command = std::string("\"") + render + "\" \"" + job + "\" \"" + page +
                                    "\" 100 pgmraw 2>\"" + Root() + "/report.txt\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(Root() + "/report.txt").rdbuf();
        std::ifstream in(page, std::ios::binary);
        auto field = [&in] {
            std::string token;
            while (in >> token && token[0] == '#')
                std::getline(in, token);
            return token;
        };
        EXPECT_EQ(field(), "P5");
        constexpr double kPixelsPerTenth = 100 / 254.0;
        EXPECT_NEAR(std::atoi(field().c_str()), paper.width * kPixelsPerTenth, 1.0);
        EXPECT_NEAR(std::atoi(field().c_str()), paper.length * kPixelsPerTenth, 1.0);
    }
}

// A fax job whose one-time file the driver made in the user's folder, through a reset between
// pages: the text is in the job's header once and the file is gone when the job has ended.
TEST_F(JobHost, AFaxJobTakesItsOneTimeFileOnceAndDeletesItAtItsEnd) {
    const std::string file = FaxJobWithOneTimeFile();
    ASSERT_TRUE(Print("page\nresetdc\npage\npage\n")) << Steps();
    EXPECT_FALSE(DriveFileExists(file));
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const std::vector<BYTE> bytes = Bytes(jobs[0].id);
    const std::string all(bytes.begin(), bytes.end());
    const std::size_t at = all.find(kFaxText);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(all.find(kFaxText, at + 1), std::string::npos);
    // The text is a header line of its own: the next command starts on a new line.
    const std::size_t end = at + std::strlen(kFaxText);
    EXPECT_TRUE(all.compare(end, 2, "\r\n") == 0 || all.compare(end, 1, "\n") == 0)
        << all.substr(at, 40);
}

TEST_F(JobHost, AnAbortedFaxJobDeletesItsOneTimeFile) {
    const std::string file = FaxJobWithOneTimeFile();
    setup_.abortAfterPage = 1;
    EXPECT_FALSE(Print(3));
    EXPECT_TRUE(Jobs().empty());
    EXPECT_FALSE(DriveFileExists(file));
}

}  // namespace

namespace {

// Jobs of the two form modes, with the resource module that names the forms folder
// (C:\QUORATEK\form\) and the forms' extension.
class FormJobs : public JobHost {
  protected:
    void SetUp() override {
        JobHost::SetUp();
        Install(VQ_PRNRES_FILE, u"vqprnres.xrs");
        std::filesystem::create_directories(Root() + "/c/QUORATEK/form");
    }
    // The settings of a job of form mode `mode` (1 creation, 2 overlay) with the form `name`,
    // which the device record pushed with the job's data names.
    std::vector<BYTE> FormJob(LONG mode, const std::u16string& name) {
        std::vector<BYTE> job = devmode_;
        SetIn(job.data(), setting::kFormMode, mode);
        const WCHAR* text = name.c_str();
        EXPECT_EQ(Ddm_SetValue(setting::kFormsFolder, job.data(), printerRecord_.data(), kDdmText,
                               static_cast<LONG>((name.size() + 1) * sizeof(WCHAR)), &text),
                  0);
        return job;
    }
    bool PrintWith(const std::vector<BYTE>& job, const std::string& pages) {
        devmode_ = job;
        return Print(pages);
    }
    static std::vector<std::string> Names(const std::vector<XldOperator>& ops) {
        std::vector<std::string> names;
        for (const XldOperator& op : ops) {
            const std::string line = Xld_FormatOperator(op);
            names.push_back(line.substr(0, line.find(' ')));
        }
        return names;
    }
    static constexpr const char* kForm = "QUORATEK/form/Letterhead.frm";
};

// Form creation writes the first page of its job into a new form file, drawing only: no PJL, no
// session, no page bracket; the spool job is left empty. A later job overlays that form: the
// stream is defined once before the first page and executed on each content page, but not on
// the blank cover.
TEST_F(FormJobs, ACreatedFormIsOverlaidOnEveryContentPageOfALaterJob) {
    const std::vector<BYTE> create = FormJob(1, u"Letterhead");
    std::vector<BYTE> overlay = FormJob(2, u"Letterhead");
    SetIn(overlay.data(), setting::kBanner, 2);
    SetIn(overlay.data(), setting::kBannerTray, 1);
    ASSERT_TRUE(PrintWith(create, NumberedPages(2))) << Steps();
    EXPECT_EQ(Jobs().at(0).size, 0u);
    ASSERT_TRUE(DriveFileExists(kForm));
    const std::string form = ReadDriveFile(kForm);
    ASSERT_EQ(form.rfind(") HP-PCL XL;2;1;", 0), 0u);
    XldStream drawn;
    XldError error;
    const std::string body = form.substr(form.find('\n') + 1);
    ASSERT_EQ(Xld_Decode(reinterpret_cast<const BYTE*>(body.data()), body.size(), XldMode::Fragment,
                         &drawn, &error),
              0)
        << error.message;
    const std::vector<std::string> names = Names(drawn.operators);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Rectangle"), 1) << "the first page only";
    for (const char* absent : {"BeginPage", "EndPage", "BeginSession", "PopGS"})
        EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;

    ASSERT_TRUE(PrintWith(overlay, NumberedPages(2))) << Steps();
    const XldStream stream = Decode(Bytes(Jobs().at(1).id));
    const std::vector<std::string> ops = Names(stream.operators);
    std::string seen;
    for (const std::string& op : ops)
        if (op == "BeginStream" || op == "EndStream" || op == "BeginPage" || op == "ExecStream")
            seen += op + " ";
    EXPECT_EQ(seen, "BeginStream EndStream BeginPage BeginPage ExecStream BeginPage ExecStream ");
    for (const XldOperator& op : stream.operators) {
        if (Xld_FormatOperator(op).rfind("ReadStream", 0) != 0) continue;
        EXPECT_EQ(op.data.size(), form.size()) << "the form file's bytes, unchanged";
        EXPECT_EQ(std::string(op.data.begin(), op.data.end()), form);
    }
    EXPECT_TRUE(DriveFileExists(kForm));
}

// A form is made anew: a file of its name that is already there fails the job and is kept.
TEST_F(FormJobs, AFormIsNeverWrittenOverAFileAlreadyThere) {
    WriteDriveFile(kForm, "someone else's");
    EXPECT_FALSE(PrintWith(FormJob(1, u"Letterhead"), NumberedPages(1)));
    EXPECT_EQ(ReadDriveFile(kForm), "someone else's");
}

// The overlay deletes a form file it opened and found empty, and keeps one it could not open;
// either way the pages print without overlay.
TEST_F(FormJobs, AnEmptyFormFileGoesAndALockedOneStays) {
    const std::vector<BYTE> overlay = FormJob(2, u"Letterhead");
    WriteDriveFile(kForm, "");
    ASSERT_TRUE(PrintWith(overlay, NumberedPages(1))) << Steps();
    EXPECT_FALSE(DriveFileExists(kForm));
    WriteDriveFile(kForm, "locked");
    HANDLE lock = CreateFileW(u"C:\\QUORATEK\\form\\Letterhead.frm", GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(PrintWith(overlay, NumberedPages(1))) << Steps();
    CloseHandle(lock);
    EXPECT_EQ(ReadDriveFile(kForm), "locked");
    for (DWORD job : {Jobs().at(0).id, Jobs().at(1).id}) {
        const XldStream stream = Decode(Bytes(job));
        EXPECT_EQ(Count(stream, "BeginStream"), 0);
        EXPECT_EQ(Count(stream, "ExecStream"), 0);
        EXPECT_EQ(Count(stream, "BeginPage"), 1);
    }
}

// An overlay job that names no form, or a form file that is not there, prints its pages
// without overlay.
TEST_F(FormJobs, AnOverlayWithoutAFormPrintsThePagesAlone) {
    const std::vector<BYTE> jobs[] = {FormJob(2, u""), FormJob(2, u"Missing")};
    for (const std::vector<BYTE>& job : jobs)
        ASSERT_TRUE(PrintWith(job, NumberedPages(2))) << Steps();
    for (const plat::SpoolJob& job : Jobs()) {
        EXPECT_EQ(job.status, 0u);
        const XldStream stream = Decode(Bytes(job.id));
        EXPECT_EQ(Count(stream, "BeginStream"), 0);
        EXPECT_EQ(Count(stream, "ExecStream"), 0);
        EXPECT_EQ(Count(stream, "BeginPage"), 2);
    }
}

// The form's name is a bare file name of the forms folder: a name that reaches another folder,
// drive or server fails the job in either mode, before anything is read or written; so does
// form creation without a name, which has nowhere to write.
TEST_F(FormJobs, AFormNameThatLeavesTheFormsFolderFailsTheJob) {
    WriteDriveFile("QUORATEK/secret.frm", "kept");
    const std::u16string names[] = {u"..\\secret",           u"sub\\x", u"a/b", u"C:x",
                                    u"\\\\server\\share\\x", u".."};
    std::vector<std::vector<BYTE>> jobs;
    for (const std::u16string& name : names)
        for (LONG mode : {1, 2})
            jobs.push_back(FormJob(mode, name));
    jobs.push_back(FormJob(1, u""));
    for (const std::vector<BYTE>& job : jobs)
        EXPECT_FALSE(PrintWith(job, NumberedPages(1)));
    EXPECT_EQ(ReadDriveFile("QUORATEK/secret.frm"), "kept");
    for (const plat::SpoolJob& job : Jobs())
        EXPECT_NE(job.status, 0u) << "no job completes";
}

}  // namespace
