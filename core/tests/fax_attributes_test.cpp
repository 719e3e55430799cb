// Fax attributes of the job header: the settings lines, the one-time file the driver made, and
// the destination lines of a send list, as bytes of the header and of single lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/jobheader/fax_attributes.h"
#include "core/services/protected_text.h"
#include "core/services/trace_log.h"
#include "ddm/shared/driver_data_path.h"
#include "job_header_ext_fixture.h"
#include "plat/script.h"

using namespace pjlt;

namespace {

constexpr const char* kUserFolder = "Users/alice/AppData/Local/VQ/Driver/";

// A FaxAddressEntry with the fields a destination line reads.
struct Entry {
    WORD kind = 0;
    std::u16string number;
    WORD line = 0, item3 = 0, subItem = 0, item4Number = 0;
    std::u16string item4Code;
    WORD item1Number = 0, item1Flag = 0;
    std::u16string item1List, item5, item6;

    std::vector<BYTE> Bytes() const {
        std::vector<BYTE> e(kFaxEntryBytes);
        const auto u16 = [&](DWORD at, WORD v) {
            e[at] = static_cast<BYTE>(v);
            e[at + 1] = static_cast<BYTE>(v >> 8);
        };
        const auto text = [&](DWORD at, DWORD bytes, const std::u16string& t) {
            for (size_t i = 0; i < t.size() && 2 * i + 1 < bytes; ++i)
                u16(at + static_cast<DWORD>(2 * i), t[i]);
        };
        u16(fax_entry::kKind, kind);
        text(fax_entry::kNumber, fax_entry::kNumberBytes, number);
        u16(fax_entry::kLine, line);
        u16(fax_entry::kItem3Code, item3);
        u16(fax_entry::kSubItemKind, subItem);
        u16(fax_entry::kItem4Number, item4Number);
        text(fax_entry::kItem4Code, fax_entry::kItem4CodeBytes, item4Code);
        u16(fax_entry::kItem1Number, item1Number);
        u16(fax_entry::kItem1Flag, item1Flag);
        text(fax_entry::kItem1List, fax_entry::kItem1ListBytes, item1List);
        text(fax_entry::kItem5Text, fax_entry::kItem5Bytes, item5);
        text(fax_entry::kItem6Text, fax_entry::kItem6Bytes, item6);
        return e;
    }
};

std::vector<BYTE> SendList(const std::vector<Entry>& entries, WORD count) {
    std::vector<BYTE> block(kFaxListHeadBytes);
    std::memcpy(block.data(), u"DFAX001", 16);
    block[kFaxListCountOffset] = static_cast<BYTE>(count);
    for (const Entry& e : entries) {
        const std::vector<BYTE> bytes = e.Bytes();
        block.insert(block.end(), bytes.begin(), bytes.end());
    }
    return block;
}

FaxLineSettings LineSettings() {
    FaxLineSettings s{};
    s.firstPrefix = u"9";
    s.secondPrefix = u"8,";
    s.firstFlag = 1;
    s.secondFlag = 0;
    s.noLineFlag = 1;
    return s;
}

// The line, "fails -1" or "fails 0".
std::string Line(const Entry& entry, int mode = kFaxModePlain, int wrap = 0, DWORD buffer = 512) {
    const std::vector<BYTE> bytes = entry.Bytes();
    const FaxLineSettings settings = LineSettings();
    std::vector<char> out(buffer + 1);
    int length = 99;
    if (!Fax_BuildDestinationAttrs(mode, bytes.data(), &settings, buffer, wrap, 0, out.data(),
                                   &length))
        return "fails " + std::to_string(length);
    int measured = 0;
    EXPECT_EQ(Fax_BuildDestinationAttrs(mode, bytes.data(), &settings, buffer, wrap, 0, nullptr,
                                        &measured),
              1);
    EXPECT_EQ(measured, length);
    return std::string(out.data(), static_cast<size_t>(length));
}

}  // namespace

class FaxAttributesTest : public HeaderExtensionTest {
  protected:
    void SetUp() override {
        HeaderExtensionTest::SetUp();
        SetInt(setting::kUserKnown, kDdmFlag32, 0);
    }
    void Put(const std::string& file, const std::string& bytes) const {
        std::filesystem::create_directories(
            std::filesystem::path(Root() + "/c/" + file).parent_path());
        WriteDriveFile(file, bytes);
    }
    void MakeFaxJob() {
        SetInt(setting::kJobType, kDdmUint16, 5);
        SetInt(setting::kOptionFaxKit, kDdmFlag32, 1);
    }
};

TEST_F(FaxAttributesTest, SettingsLines) {
    struct Case {
        LONG resolution, report, header;
        std::string lines;
    } cases[] = {
        {0, 0, 0,
         "200\n@PJL SET JOBATTR=\"@FARE=NORMAL\"\n@PJL SET JOBATTR=\"@TRRE=OFF\"\n"
         "@PJL SET JOBATTR=\"@TXHE=OFF\"\n"},
        {1, 1, 1,
         "200\n@PJL SET JOBATTR=\"@FARE=FINE\"\n@PJL SET JOBATTR=\"@TRRE=ONERROR\"\n"
         "@PJL SET JOBATTR=\"@TXHE=ON\"\n"},
        {2, 2, 2,
         "400\n@PJL SET JOBATTR=\"@FARE=SUPERFINE\"\n@PJL SET JOBATTR=\"@TRRE=ON\"\n"
         "@PJL SET JOBATTR=\"@TXHE=OFF\"\n"},
        {3, 7, 0,
         "600\n@PJL SET JOBATTR=\"@FARE=ULTRAFINE\"\n@PJL SET JOBATTR=\"@TRRE=OFF\"\n"
         "@PJL SET JOBATTR=\"@TXHE=OFF\"\n"},
        {9, 0, 0,
         "200\n@PJL SET JOBATTR=\"@FARE=NORMAL\"\n@PJL SET JOBATTR=\"@TRRE=OFF\"\n"
         "@PJL SET JOBATTR=\"@TXHE=OFF\"\n"},
    };
    // Not a fax job: no lines; a fax job without the fax kit neither.
    EXPECT_EQ(AnchorLines(AnchorModel(0)), "");
    SetInt(setting::kJobType, kDdmUint16, 5);
    EXPECT_EQ(AnchorLines(AnchorModel(0)), "");
    MakeFaxJob();
    for (const Case& c : cases) {
        SetInt(setting::kFaxResolution, kDdmUint16, c.resolution);
        SetInt(setting::kFaxReport, kDdmUint16, c.report);
        SetInt(setting::kFaxHeader, kDdmUint16, c.header);
        // Wrapped whatever the model says of other attributes.
        EXPECT_EQ(AnchorLines(AnchorModel(0)), "@PJL SET RESOLUTION=" + c.lines);
    }
}

// The one-time file goes into the header once, and only when the driver made it in the user's
// driver folder. It carries its own PJL lines: each whole one goes in, ended by the header's line
// end, and any other line is left out, so nothing in it can end the header or run into the next
// command.
TEST_F(FaxAttributesTest, OneTimeFile) {
    MakeFaxJob();
    const std::string settingsLines =
        "@PJL SET RESOLUTION=200\n@PJL SET JOBATTR=\"@FARE=NORMAL\"\n"
        "@PJL SET JOBATTR=\"@TRRE=OFF\"\n@PJL SET JOBATTR=\"@TXHE=OFF\"\n";
    const std::u16string folder = Dpf_DriverDataFolder() + u"\\";
    const std::string code = "@PJL SET JOBATTR=\"@CODE=12\"";
    struct Case {
        const char* what;
        std::string file;        // on drive C
        std::u16string setting;  // 375, or 1799 when empty
        std::string contents;
        std::string written;
        bool deleted;
    } cases[] = {
        {"answer file by 1799", std::string(kUserFolder) + "QTF1A.tmp", u"",
         code + std::string("\0@PJL SET REST=1", 16), code, true},
        {"answer file by 375", std::string(kUserFolder) + "qtf9.TMP", u"375", code, code, true},
        {"not the driver's name", std::string(kUserFolder) + "letter.txt", u"375", code, "", false},
        {"outside the folder", "Users/alice/QTF1.tmp", u"", code, "", false},
        {"in a subfolder", std::string(kUserFolder) + "sub/QTF1.tmp", u"", code, "", false},
        {"lines ending in CR LF or LF", std::string(kUserFolder) + "QTF2.tmp", u"",
         "@PJL SET A=1\r\n\n@PJL SET JOBATTR=\"@B=2\"\n@PJL SET C=3\r\n",
         "@PJL SET A=1\n@PJL SET JOBATTR=\"@B=2\"\n@PJL SET C=3", true},
        {"other lines left out", std::string(kUserFolder) + "QTF3.tmp", u"",
         "@CODE=1\n@PJL SET A=1\n\x1b%-12345X@PJL EOJ\n@PJL SET B=\x1b\n@PJL SET C=\t3\n"
         "@PJL SET D=4\r5\n@pjl set e=5\n@PJL\n@PJLSET F=6\n @PJL SET G=7\n@PJL SET H=\x7f\n"
         "@PJL SET I=9",
         "@PJL SET A=1\n@PJL SET I=9", true},
        {"no PJL line at all", std::string(kUserFolder) + "QTF5.tmp", u"", "@A=\"1\"\n", "", true},
        {"at most 9600 bytes", std::string(kUserFolder) + "QTF4.tmp", u"",
         "@PJL " + std::string(9700, 'A'), "@PJL " + std::string(9595, 'A'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.file, c.contents);
        std::u16string windows = u"C:\\" + plat::FromUtf8(c.file);
        for (char16_t& ch : windows)
            if (ch == u'/') ch = u'\\';
        SetText(setting::kOneTimeFile, c.setting.empty() ? u"" : windows.c_str());
        SetText(setting::kFaxAnswerFile, c.setting.empty() ? windows.c_str() : u"");
        EXPECT_EQ(AnchorLines(AnchorModel(0)),
                  settingsLines + c.written + (c.written.empty() ? "" : "\n"));
        EXPECT_EQ(DriveFileExists(c.file), !c.deleted);
        // The named one-time file becomes the job's answer file.
        EXPECT_EQ(Text(setting::kFaxAnswerFile), windows);
    }
    // Once consumed, a second header finds nothing: no contents and no empty line.
    SetText(setting::kOneTimeFile, u"");
    SetText(setting::kFaxAnswerFile, (folder + u"QTF1A.tmp").c_str());
    EXPECT_EQ(AnchorLines(AnchorModel(0)), settingsLines);
}

// A line left out of the header is named in the trace by its number, never by its text, which
// may carry the sender's codes.
TEST_F(FaxAttributesTest, OneTimeLinesLeftOutAreTraced) {
    MakeFaxJob();
    WriteDriveFile("Windows/System32/spool/drivers/x64/3/vqdrv.cfg", "[LOG]\nLog=0x80000001\n");
    Trc_ReloadConfig();
    plat::ClearDebugOutput();
    const std::string file = std::string(kUserFolder) + "QTF6.tmp";
    Put(file, "@PJL SET A=1\n@SECRET=4711\n\n@PJL SET B=\x1b\n");
    std::u16string windows = u"C:\\" + plat::FromUtf8(file);
    std::replace(windows.begin(), windows.end(), u'/', u'\\');
    SetText(setting::kOneTimeFile, windows.c_str());
    const std::string lines = AnchorLines(AnchorModel(0));
    EXPECT_NE(lines.find("@PJL SET A=1\n"), std::string::npos) << lines;
    EXPECT_EQ(plat::DebugOutput(),
              u"Fax one-time file: line 2 is no PJL line and is left out\n"
              u"Fax one-time file: line 4 is no PJL line and is left out\n");
    WriteDriveFile("Windows/System32/spool/drivers/x64/3/vqdrv.cfg", "[LOG]\nLog=0\n");
    Trc_ReloadConfig();
}

// A job that produces its header more than once reads its one-time file once: every header
// takes the first text, and the file stays until the job's end, when it goes once.
TEST_F(FaxAttributesTest, OneTimeFileOfARunningJob) {
    MakeFaxJob();
    const std::string file = std::string(kUserFolder) + "QTF2B.tmp";
    std::u16string windows = u"C:\\" + plat::FromUtf8(file);
    std::replace(windows.begin(), windows.end(), u'/', u'\\');
    Put(file, "@CODE=1");
    SetText(setting::kOneTimeFile, windows.c_str());
    auto job = std::make_unique<FaxOneTimeFile>();
    std::string text;
    EXPECT_EQ(Fax_ReadOneTimeFile(&job_, job.get(), &text), 1);
    EXPECT_EQ(text, "@CODE=1");
    EXPECT_TRUE(DriveFileExists(file));
    Put(file, "@CODE=2");
    EXPECT_EQ(Fax_ReadOneTimeFile(&job_, job.get(), &text), 1);
    EXPECT_EQ(text, "@CODE=1");
    EXPECT_EQ(Fax_DeleteOneTimeFile(job.get()), 1);
    EXPECT_FALSE(DriveFileExists(file));
    // The ended job reads and deletes nothing more, not even a file put back under its name.
    Put(file, "@CODE=3");
    EXPECT_EQ(Fax_ReadOneTimeFile(&job_, job.get(), &text), 0);
    EXPECT_EQ(Fax_DeleteOneTimeFile(job.get()), 0);
    EXPECT_TRUE(DriveFileExists(file));
}

TEST_F(FaxAttributesTest, DestinationLines) {
    Entry plain;
    plain.kind = 1;
    plain.number = u"0123";
    EXPECT_EQ(Line(plain), "@FANU='0123'\r\n");
    EXPECT_EQ(Line(plain, kFaxModePlain, 1), "@PJL SET JOBATTR=\"@FANU='0123'\"\r\n");

    Entry full;
    full.number = u"5550100";
    full.line = 2;
    full.subItem = 2;
    full.item1Number = 42;
    full.item1Flag = 1;
    full.item1List = u"1,23,";
    full.item3 = 1;
    full.item5 = u"Sales";
    full.item6 = u"Dept";
    EXPECT_EQ(Line(full), "@FANU=95550100{10042100010023}{21}{32}{5Sales}{6Dept}\r\n");
    Entry second = full;
    second.line = 1;
    second.subItem = 1;
    second.item4Number = 7;
    second.item4Code = u"77";
    second.item3 = 2;
    second.item5.clear();
    EXPECT_EQ(Line(second), "@FANU=8,5550100{4000777}{20}{34}{6Dept}\r\n");
    Entry noLine = full;
    noLine.line = 0;
    noLine.subItem = 0;
    noLine.item3 = 0;
    noLine.item5.clear();
    noLine.item6.clear();
    EXPECT_EQ(Line(noLine), "@FANU=5550100{21}{30}\r\n");

    struct Failing {
        const char* what;
        Entry entry;
        std::string result;
    };
    Entry middle = full, longPiece = full, item3 = full, texts = full, quote = plain,
          longFirst = full;
    middle.item1List = u"1,,2";
    longPiece.item1List = u"1,123";
    item3.item3 = 3;
    texts.item5 = std::u16string(20, u'a');  // with the braces and digits: 23 + 25 = 48 bytes
    texts.item6 = std::u16string(19, u'b') + u"bbb";
    quote.number = u"01\"23";
    longFirst.number = std::u16string(110, u'5');
    const Failing failing[] = {
        {"empty piece in the middle", middle, "fails -1"},
        {"piece of three characters", longPiece, "fails -1"},
        {"item 3 code outside the table", item3, "fails -1"},
        {"items 5 and 6 of 48 bytes", texts, "fails -1"},
        {"a quote in the number", quote, "fails -1"},
        {"first part over 128 bytes", longFirst, "fails -1"},
    };
    for (const Failing& f : failing)
        EXPECT_EQ(Line(f.entry), f.result) << f.what;
    Entry shorter = texts;
    shorter.item6.pop_back();  // 47 bytes: still too many
    EXPECT_EQ(Line(shorter), "fails -1");
    shorter.item6.pop_back();
    EXPECT_EQ(Line(shorter).substr(0, 6), "@FANU=");
    // A line that does not fit the buffer reports length 0.
    EXPECT_EQ(Line(plain, kFaxModePlain, 0, 14), "fails 0");
    EXPECT_EQ(Line(plain, kFaxModePlain, 0, 15), "@FANU='0123'\r\n");
}

// In the protected mode the code text of item 4 and the text of item 6 go out scrambled and in
// Base64; the limits still count their plain lengths.
TEST_F(FaxAttributesTest, ProtectedDestinationTexts) {
    Entry e;
    e.number = u"5550100";
    e.subItem = 1;
    e.item4Number = 3;
    e.item4Code = u"1234";
    e.item6 = std::u16string(21, u'x');  // 24 bytes with its brace and digit
    e.item5 = std::u16string(19, u'y');  // 22: together 46, below 47
    const std::string line = Line(e, kFaxModeProtected);
    ASSERT_EQ(line.substr(0, 6), "@FAEN=");
    char16_t* secret = nullptr;
    ASSERT_EQ(Scr_ProtectString(1, u"1234", &secret), 1);
    const std::u16string code = secret;
    GlobalFree(secret);
    ASSERT_EQ(Scr_ProtectString(1, e.item6.c_str(), &secret), 1);
    const std::u16string text = secret;
    GlobalFree(secret);
    EXPECT_EQ(line, "@FAEN=5550100{40003" + plat::ToUtf8(code) + "}{21}{30}{5" +
                        plat::ToUtf8(e.item5) + "}{6" + plat::ToUtf8(text) + "}\r\n");
    EXPECT_EQ(line.find("1234"), std::string::npos);
}

TEST_F(FaxAttributesTest, NumberLists) {
    struct Case {
        const char16_t* list;
        const char16_t* formatted;  // null: fails
    } cases[] = {
        {u"1,23,", u"00010023"},
        {u"1,23", u"00010023"},
        {u"", u""},
        {u"7", u"0007"},
        {u"1,,2", nullptr},
        {u"123", nullptr},
        {u",1", nullptr},
        // 21 pieces make 84 characters, over the 80 allowed.
        {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20",
         u"0001000200030004000500060007"
         u"0008000900100011001200130014"
         u"001500160017001800190020"},
        {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", nullptr},
    };
    for (const Case& c : cases) {
        std::u16string out;
        const int ok = Fax_FormatNumberList(c.list, &out);
        EXPECT_EQ(ok, c.formatted ? 1 : 0) << plat::ToUtf8(c.list);
        if (c.formatted) {
            EXPECT_EQ(out, c.formatted);
        }
    }
}

// The destination lines at the anchor, for the context's range of a send list whose count
// matches the job's destination count.
TEST_F(FaxAttributesTest, DestinationsInTheHeader) {
    Entry a, b, c;
    a.kind = b.kind = c.kind = 1;
    a.number = u"100";
    b.number = u"200";
    c.number = u"300";
    const std::vector<BYTE> list = SendList({a, b, c}, 3);
    WORD count = 0;
    BYTE* block =
        Fax_GetSendList(nullptr, nullptr, static_cast<DWORD>(list.size()), list.data(), &count);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(count, 3);
    FaxDestinationRange range{1, 2, block};
    job_.faxRange = &range;
    SetInt(setting::kFaxDestinationCount, kDdmUint16, 3);
    HeaderModel model = AnchorModel(Cap(18));
    model.faxStored = 1;  // fax class 2: every job carries its destinations
    EXPECT_EQ(AnchorLines(model),
              "@PJL SET JOBATTR=\"@FANU='200'\"\r\n@PJL SET JOBATTR=\"@FANU='300'\"\r\n");
    struct Case {
        WORD first, last;
        LONG count;
        std::string result;
    } cases[] = {
        {0, 0, 3, "@FANU='100'\r\n"},
        {2, 1, 3, "error -610"},
        {0, 3, 3, "error -610"},
        {0, 1, 2, ""},  // the list holds three: no lines, no error
    };
    model.caps = 0;
    for (const Case& k : cases) {
        range = {k.first, k.last, block};
        SetInt(setting::kFaxDestinationCount, kDdmUint16, k.count);
        EXPECT_EQ(AnchorLines(model), k.result) << k.first << "-" << k.last;
    }
    range = {0, 0, nullptr};
    SetInt(setting::kFaxDestinationCount, kDdmUint16, 3);
    EXPECT_EQ(AnchorLines(model), "error -610");
    job_.faxRange = nullptr;
    EXPECT_EQ(AnchorLines(model), "");
    // Fax class 4 writes them only for a fax job with the fax kit.
    job_.faxRange = &range;
    range = {0, 0, block};
    model.faxStored = 3;
    EXPECT_EQ(AnchorLines(model), "");
    MakeFaxJob();
    SetInt(setting::kFaxResolution, kDdmUint16, 2);
    EXPECT_EQ(AnchorLines(model),
              "@PJL SET RESOLUTION=400\n@PJL SET JOBATTR=\"@FARE=SUPERFINE\"\n"
              "@PJL SET JOBATTR=\"@TRRE=OFF\"\n@PJL SET JOBATTR=\"@TXHE=OFF\"\n"
              "@FANU='100'\r\n");
    Fax_FreeSendList(block);
}

// A send list is taken only whole: its tag, a head and the entries its count promises.
TEST_F(FaxAttributesTest, SendListChecks) {
    Entry a;
    a.kind = 1;
    const std::vector<BYTE> two = SendList({a, a}, 2);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool taken;
    } cases[] = {
        {"whole", two, true},
        {"shorter than a head", std::vector<BYTE>(two.begin(), two.begin() + 1441), false},
        {"an entry missing", std::vector<BYTE>(two.begin(), two.end() - 1), false},
        {"another tag",
         [&] {
             std::vector<BYTE> b = two;
             b[2] = 'G';
             return b;
         }(),
         false},
    };
    for (const Case& c : cases) {
        WORD count = 99;
        BYTE* block = Fax_GetSendList(nullptr, nullptr, static_cast<DWORD>(c.bytes.size()),
                                      c.bytes.data(), &count);
        EXPECT_EQ(block != nullptr, c.taken) << c.what;
        EXPECT_EQ(count, c.taken ? 2 : 0) << c.what;
        if (!block) continue;
        BYTE head[kFaxListHeadBytes], entry[kFaxEntryBytes];
        EXPECT_EQ(Fax_CopySendListHeader(block, head), 1);
        EXPECT_EQ(Fax_CopySendListEntry(block, 1, entry), 1);
        EXPECT_EQ(Fax_CopySendListEntry(block, 2, entry), 0);
        EXPECT_EQ(Fax_FreeSendList(block), 1);
    }
    // A list longer than a list can hold keeps its first 86 entries.
    std::vector<BYTE> longList = SendList({}, 87);
    longList.resize(kFaxListHeadBytes + 87 * kFaxEntryBytes);
    longList[kFaxListHeadBytes + 85 * kFaxEntryBytes] = 0x55;
    WORD count = 0;
    BYTE* block = Fax_GetSendList(nullptr, nullptr, static_cast<DWORD>(longList.size()),
                                  longList.data(), &count);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(count, 86);
    BYTE entry[kFaxEntryBytes];
    EXPECT_EQ(Fax_CopySendListEntry(block, 85, entry), 1);
    EXPECT_EQ(entry[0], 0x55);
    EXPECT_EQ(Fax_CopySendListEntry(block, 86, entry), 0);
    Fax_FreeSendList(block);
    EXPECT_EQ(Fax_CopySendListHeader(nullptr, nullptr), 0);
    // Without a source the printer's stored list is read; none is stored here.
    EXPECT_EQ(Fax_GetSendList(nullptr, nullptr, 0, nullptr, nullptr), nullptr);
}
