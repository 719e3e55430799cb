// Direct-fax jobs of the sample's fax sister played by the driver host, whose send list is the
// printer's stored one that the interface library pushes with the job's data: a job sent once
// per destination leaves one spool job per destination, each a whole PJL job
// with its own header line, its own recipient on its cover and every page of the document, and
// each one the real PCL XL interpreter renders where VQ_PCL_RENDER names it.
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
#include "plat/facts.h"
#include "render/device/fax_data.h"
#include "render/xl/xl_vocabulary.h"

namespace {

struct Destination {
    std::u16string number, name;
};
const Destination kDestinations[] = {
    {u"5550001", u"Alice Archer"},
    {u"5550002", u"Bob Brewer"},
    {u"5550003", u"Carol Cooper"},
};

// A "DFAX001" block: the head with the count and the two head texts, then one address entry a
// destination.
std::vector<BYTE> SendList(const std::vector<Destination>& destinations) {
    std::vector<BYTE> block(kFaxListHeadBytes + destinations.size() * kFaxEntryBytes, 0);
    auto put = [&](size_t at, const std::u16string& text) {
        std::memcpy(block.data() + at, text.data(), text.size() * sizeof(char16_t));
    };
    put(0, u"DFAX001");
    const WORD count = static_cast<WORD>(destinations.size());
    std::memcpy(block.data() + kFaxListCountOffset, &count, sizeof count);
    put(kFaxShortHeadOffset, u"Quarterly figures");
    put(kFaxLongHeadOffset, u"Please find the figures attached.");
    for (size_t i = 0; i < destinations.size(); ++i) {
        const size_t entry = kFaxListHeadBytes + i * kFaxEntryBytes;
        put(entry + fax_entry::kNumber, destinations[i].number);
        put(entry + fax_entry::kName, destinations[i].name);
    }
    return block;
}

// A ready-made cover form as the model names it: PCL XL operators drawing a black band at the
// top and at the foot of the 600-dpi cover page.
std::string CoverForm() {
    std::string form = {'\xC0', '\x01', '\xF8', '\x03', '\x6A',   // grey colour space
                        '\xC0', '\x00', '\xF8', '\x09', '\x63',   // black brush
                        '\xC0', '\x00', '\xF8', '\x05', '\x79'};  // no pen
    auto box = [&form](WORD x1, WORD y1, WORD x2, WORD y2) {
        form += '\xE1';
        for (WORD v : {x1, y1, x2, y2}) {
            form += static_cast<char>(v & 0xFF);
            form += static_cast<char>(v >> 8);
        }
        form += "\xF8\x42\xA0";
    };
    box(300, 300, 4660, 420);
    box(300, 6480, 4660, 6600);
    return form;
}

class FaxJobHost : public HostJobTest {
  protected:
    void SetUp() override {
        HostJobTest::SetUp();
        const modelgen::SampleModel fax = modelgen::BuildSampleModel(false, {}, true);
        WriteDriverFile("F5000X1.DDD", std::string(fax.model.begin(), fax.model.end()));
        WriteDriverFile(fax.baseFileName, std::string(fax.base.begin(), fax.base.end()));
        WriteDriverFile(modelgen::kSampleCoverFormFile, CoverForm());
        plat::PrinterSetup printer;
        printer.name = u"Fax";
        printer.dataFile = u"F5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(printer), 0u);
        HANDLE handle = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(u"Fax"), &handle, nullptr));
        ModelHandle* model = Ddd_OpenModel(handle);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(Ddd_GetFaxClass(model), kFaxAlways);
        const WORD devmodeFields = Devmode()->dmDriverExtra;
        std::vector<BYTE> tail(devmode_.begin() + kJobDevmodeTailOffset, devmode_.end());
        std::fill(devmode_.begin(), devmode_.end(), 0);
        std::fill(printerRecord_.begin(), printerRecord_.end(), 0);
        ASSERT_EQ(Ddm_FillDefaults(model, devmode_.data(), printerRecord_.data(), u"Fax"), 1);
        Ddd_CloseModel(model);
        ClosePrinter(handle);
        Devmode()->dmDriverExtra = devmodeFields;
        std::copy(tail.begin(), tail.end(), devmode_.begin() + kJobDevmodeTailOffset);
        Set(setting::kFields, DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_COLOR);
        Set(setting::kOrientation, DMORIENT_PORTRAIT);
        Set(setting::kPaperSize, 9);
        Set(setting::kColor, DMCOLOR_MONOCHROME);
        Set(setting::kPrintQuality, 600);
        Set(setting::kNupCount, 1);
        Set(setting::kJobType, 5);
        Set(setting::kOptionFaxKit, 1);
        Set(setting::kFaxCoverSheet, 1);
        Set(setting::kFaxDestinationCount, 3);
        // The one-time file the application names for the job, of the form the fax front end
        // leaves, whose answer every header of the job carries. Named in the DEVMODE, it takes
        // the front end's place at the interface library's document start.
        const std::u16string answer = Dpf_DriverDataFolder() + u"\\QTF9.tmp";
        answerFile_ = plat::ToUtf8(answer.substr(3));
        std::replace(answerFile_.begin(), answerFile_.end(), '\\', '/');
        std::filesystem::create_directories(
            std::filesystem::path(Root() + "/c/" + answerFile_).parent_path());
        WriteDriveFile(answerFile_, kAnswer);
        // Job-owner data is asked for, but its codes come with a front end's answer file
        // (setting 1799) and a one-time file has none: the interface library writes the headers
        // without owners and the job goes on.
        Set(setting::kOwnerDataSwitch, 1);
        const WCHAR* name = answer.c_str();
        ASSERT_EQ(
            Ddm_SetValue(setting::kOneTimeFile, devmode_.data(), printerRecord_.data(), kDdmText,
                         static_cast<LONG>((answer.size() + 1) * sizeof(WCHAR)), &name),
            0);
        setup_.printer = u"Fax";
        setup_.document = u"Figures";
        faxSendList_ = SendList({std::begin(kDestinations), std::end(kDestinations)});
    }

    void WriteDriverFile(const std::string& name, const std::string& bytes) {
        std::string folder = plat::ToUtf8(std::u16string(plat::kDriverFolder).substr(3));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        WriteDriveFile(folder + name, bytes);
    }

    bool Print(const std::string& text) { return PlayJob(text); }
    // The cover text streams of a job: the Comments whose data begins with the stream's tags.
    static std::vector<std::string> Covers(const XldStream& stream) {
        std::vector<std::string> covers;
        for (const XldOperator& op : stream.operators) {
            const XldValue* data = op.Find(xlattr::CommentData);
            if (data && data->Text().rfind("ARAK", 0) == 0) covers.push_back(data->Text());
        }
        return covers;
    }
    static int Count(const XldStream& stream, const char* name) {
        int n = 0;
        for (const XldOperator& op : stream.operators)
            if (Xld_FormatOperator(op).rfind(name, 0) == 0) ++n;
        return n;
    }
    static int PjlLines(const XldStream& stream, const std::string& part) {
        return static_cast<int>(std::count_if(
            stream.pjl.begin(), stream.pjl.end(),
            [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }

    static constexpr const char* kAnswer = "@PJL SET JOBATTR=\"@FAXCODE=4711\"";
    std::string answerFile_;
};

constexpr const char* kTwoPages =
    "page\nfill #000000 M 600 600 L 3000 600 L 3000 1200 Z\n"
    "page\nfill #000000 M 600 1800 L 3000 1800 L 3000 2400 Z\n";

// Three destinations with a cover each: three spool jobs, the first the application's own, each
// a whole PJL job that names its own destination and carries its own recipient's cover ahead of
// both pages.
TEST_F(FaxJobHost, EachDestinationIsASpoolJobWithItsOwnCover) {
    ASSERT_TRUE(Print(kTwoPages)) << Steps();
    // The interface library pushes the printer's send list with the job's data.
    EXPECT_NE(Steps().find("ExtEscape(0x5024, 3668 in, 0 out) answered 1"), std::string::npos)
        << Steps();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 3u) << Steps();
    // The one-time file went once, when the whole job had ended.
    EXPECT_FALSE(DriveFileExists(answerFile_));
    EXPECT_EQ(jobs[0].id, report_.spoolJob);
    const char* render = std::getenv("VQ_PCL_RENDER");
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE("destination " + std::to_string(i + 1));
        EXPECT_EQ(jobs[i].status, 0u);
        EXPECT_EQ(jobs[i].document, u"Figures");
        EXPECT_EQ(jobs[i].dataType, u"RAW");
        const std::vector<BYTE> bytes = Bytes(jobs[i].id);
        const XldStream stream = Decode(bytes);
        EXPECT_EQ(PjlLines(stream, "@PJL JOB"), 1);
        EXPECT_EQ(PjlLines(stream, kAnswer), 1);
        EXPECT_EQ(stream.pjl.back(), "@PJL EOJ");
        for (size_t k = 0; k < std::size(kDestinations); ++k)
            EXPECT_EQ(PjlLines(stream, "@FANU=" + plat::ToUtf8(kDestinations[k].number)),
                      k == i ? 1 : 0)
                << k;
        EXPECT_EQ(Count(stream, "BeginPage"), 3);  // the cover and both pages
        const std::vector<std::string> covers = Covers(stream);
        ASSERT_EQ(covers.size(), 1u);
        for (size_t k = 0; k < std::size(kDestinations); ++k)
            EXPECT_EQ(covers[0].find(plat::ToUtf8(kDestinations[k].name)) != std::string::npos,
                      k == i)
                << k;
        if (!render || !*render) continue;
        const std::string job = Root() + "/fax" + std::to_string(i) + ".pxl";
        std::ofstream(job, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const std::string pages = Root() + "/fax" + std::to_string(i) + "-%d.png";
        const std::string command = std::string("\"") + render + "\" \"" + job + "\" \"" + pages +
                                    "\" 50 png16m 2>\"" + Root() + "/report.txt\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(Root() + "/report.txt").rdbuf();
        int rendered = 0;
        while (std::filesystem::exists(Root() + "/fax" + std::to_string(i) + "-" +
                                       std::to_string(rendered + 1) + ".png"))
            ++rendered;
        EXPECT_EQ(rendered, 3);
        if (const char* keep = std::getenv("VQ_FAX_COVER_PICTURE"); keep && i == 1)
            std::filesystem::copy_file(Root() + "/fax1-1.png", keep,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
}

// One job for all destinations: a single spool job whose header lists every destination, with
// the cover of the first recipient.
TEST_F(FaxJobHost, OneJobForAllDestinationsListsThemInItsHeader) {
    Set(setting::kFaxOneJobForAll, 1);
    ASSERT_TRUE(Print(kTwoPages)) << Steps();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const XldStream stream = Decode(Bytes(jobs[0].id));
    for (const Destination& d : kDestinations)
        EXPECT_EQ(PjlLines(stream, "@FANU=" + plat::ToUtf8(d.number)), 1);
    EXPECT_EQ(Count(stream, "BeginPage"), 3);
    ASSERT_EQ(Covers(stream).size(), 1u);
}

// A cover of the second kind carries the document-name record (the file part of setting 1830
// without its extension) and is set on the model's A4 whatever the job's paper; every cover
// page is declared monochrome.
TEST_F(FaxJobHost, ACoverWithTheDocumentNameNamesItsFile) {
    Set(setting::kFaxOneJobForAll, 1);
    Set(setting::kFaxCoverKind, 1);
    Set(setting::kPaperSize, modelgen::kSampleLetter);
    const std::u16string path = u"C:\\Forms\\Memo.frm";
    const WCHAR* text = path.c_str();
    ASSERT_EQ(Ddm_SetValue(setting::kFaxCoverDocument, devmode_.data(), printerRecord_.data(),
                           kDdmText, static_cast<LONG>((path.size() + 1) * sizeof(WCHAR)), &text),
              0);
    ASSERT_TRUE(Print(kTwoPages)) << Steps();
    const XldStream stream = Decode(Bytes(Jobs().at(0).id));
    std::vector<std::string> seen;
    for (const XldOperator& op : stream.operators) {
        const XldValue* data = op.Find(xlattr::CommentData);
        const std::string line = Xld_FormatOperator(op);
        if (data && data->Text().rfind("Eg", 0) == 0) seen.push_back(data->Text().substr(0, 8));
        if (data && data->Text().rfind("KVPC", 0) == 0) seen.push_back(data->Text());
        if (line.rfind("BeginPage", 0) == 0) seen.push_back(line.substr(line.find("MediaSize")));
    }
    const std::string eg("Eg\0\4Memo", 8);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"KVPC=01", "MediaSize:ubyte=2", eg, "KVPC=01",
                                        "MediaSize:ubyte=0", "KVPC=01", "MediaSize:ubyte=0"}));
}

// On code page 932 a recipient's double-byte name goes into the cover as its Shift-JIS bytes, and
// the cover stream is as long as it was built, not as the estimate that counted an advance per
// byte: it ends with the last text's own last byte.
TEST_F(FaxJobHost, ADoubleByteRecipientsCoverIsAsLongAsItsStream) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    faxSendList_ =
        SendList({{u"5550001", u"東京商事"}, {u"5550002", u"大阪"}, {u"5550003", u"京都"}});
    const bool printed = Print(kTwoPages);
    plat::SetActiveCodePage(1252);
    ASSERT_TRUE(printed) << Steps();
    const std::vector<std::string> covers = Covers(Decode(Bytes(Jobs().at(0).id)));
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_NE(covers[0].find("\x93\x8C\x8B\x9E\x8F\xA4\x8E\x96"), std::string::npos);
    EXPECT_EQ(covers[0].back(), '.');
}

// A cover-only fax of a document with pages is one page: the cover.
TEST_F(FaxJobHost, ACoverOnlyFaxIsItsCover) {
    Set(setting::kFaxOneJobForAll, 1);
    Set(setting::kFaxCoverOnly, 1);
    ASSERT_TRUE(Print(kTwoPages)) << Steps();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const XldStream stream = Decode(Bytes(jobs[0].id));
    EXPECT_EQ(Count(stream, "BeginPage"), 1);
    ASSERT_EQ(Covers(stream).size(), 1u);
}

// A destination the send list does not hold is not sent, and never with the cover of the one
// before it; the others go, and the job reports the failure.
TEST_F(FaxJobHost, ADestinationMissingFromTheSendListIsNotSent) {
    faxSendList_ = SendList({kDestinations[0], kDestinations[1]});
    Set(setting::kFaxDestinationCount, 3);
    EXPECT_FALSE(Print(kTwoPages));
    for (const plat::SpoolJob& job : Jobs()) {
        const std::vector<std::string> covers = Covers(Decode(Bytes(job.id)));
        ASSERT_EQ(covers.size(), 1u);
        EXPECT_EQ(covers[0].find("Carol"), std::string::npos);
    }
}

// A send list longer than the 86 entries a list can hold keeps its first 86: one job for all,
// with or without a cover (the parameter), names exactly those in its header. A list that
// cannot be taken at all fails the job: a fax never goes out to nobody.
class FaxSendListLimit : public FaxJobHost, public ::testing::WithParamInterface<LONG> {
  protected:
    void SetUp() override {
        FaxJobHost::SetUp();
        std::vector<Destination> many;
        for (int i = 0; i < 87; ++i) {
            const std::string number = "555" + std::to_string(1000 + i);
            many.push_back({std::u16string(number.begin(), number.end()), u"Recipient"});
        }
        Set(setting::kFaxOneJobForAll, 1);
        Set(setting::kFaxDestinationCount, 87);
        Set(setting::kFaxCoverSheet, GetParam());
        faxSendList_ = SendList(many);
    }
};

TEST_P(FaxSendListLimit, TheFirstEightySixEntriesAreKept) {
    ASSERT_TRUE(Print(kTwoPages)) << Steps();
    // The interface library pushes the head and the 86 entries it kept.
    EXPECT_NE(Steps().find("ExtEscape(0x5024, 65254 in, 0 out) answered 1"), std::string::npos)
        << Steps();
    ASSERT_EQ(Jobs().size(), 1u);
    const XldStream stream = Decode(Bytes(Jobs()[0].id));
    EXPECT_EQ(PjlLines(stream, "@FANU="), 86);
    EXPECT_EQ(PjlLines(stream, "5551000"), 1);
    EXPECT_EQ(PjlLines(stream, "5551085"), 1);
    EXPECT_EQ(PjlLines(stream, "5551086"), 0);
}

TEST_P(FaxSendListLimit, ARefusedListFailsTheJob) {
    faxSendList_[2] = 'G';  // no longer a "DFAX001" block
    EXPECT_FALSE(Print(kTwoPages)) << Steps();
    // The interface library takes no such list from the printer's store and pushes none; the
    // renderer fails the fax all the same, with or without a cover.
    EXPECT_EQ(Steps().find("ExtEscape(0x5024, "), std::string::npos) << Steps();
    for (const plat::SpoolJob& job : Jobs())
        EXPECT_NE(job.status, 0u);
}

INSTANTIATE_TEST_SUITE_P(Covers, FaxSendListLimit, ::testing::Values(0, 1));

}  // namespace
