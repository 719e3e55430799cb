// The PJL job header as the printer reads it: whole headers of the sample model and of crafted
// models, byte for byte, in both string-code modes and both ANSI code pages; the booklet
// placeholder, the trailer, the size estimate, the error codes and the bound of the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/jobheader/pjl_commands.h"
#include "core/jobheader/pjl_values.h"
#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "ddm/shared/model_vocabulary.h"
#include "pjl_fixture.h"

using namespace pjlt;
using modelgen::PjlCommand;
using modelgen::Str;
using modelgen::Value;

namespace {

const Str kJobAttr = S("@PJL SET JOBATTR=");
const PjlCommand kJobMode{0, {}, S("@PJL JOB MODE="), S("PRINTER"), 1};

}  // namespace

// The defaults of a machine in the United States: Letter paper.
TEST_F(PjlTest, SampleHeaderOfTheDefaultSettings) {
    EXPECT_EQ(Header(),
              "\x1b%-12345X@PJL JOB MODE=PRINTER\n"
              "@PJL SET STRINGCODESET=UTF8\n"
              "@PJL COMMENT DATE=03/29/2024\n"
              "@PJL COMMENT TIME=14:05:09\n"
              "@PJL COMMENT DNAME=Report.txt\n"
              "@PJL SET RENDERMODE=COLOR\n"
              "@PJL SET RESOLUTION=600\n"
              "@PJL SET COPIES=1\n"
              "@PJL SET PAPER=INCH85_11\n"
              "@PJL SET FEED=LEF\n"
              "@PJL SET JOBATTR=\"@DOCN=Report.txt\"\n"
              "@PJL SET JOBATTR=\"@USER=alice\"\n"
              "@PJL SET OUTBIN=UPPER\n"
              "@PJL ENTER LANGUAGE=PCLXL\n");
    EXPECT_EQ(Pjl_GetStringCodeMode(), kPjlStringCodeUtf8);
    EXPECT_EQ(job_.bookletOffset, 0u);
}

// Under the first 9x system the header stays ANSI and the job-mode record is written where it
// stands in the model's list.
TEST_F(PjlTest, SampleHeaderUnder9x) {
    Use9x();
    EXPECT_EQ(Header(), Start9x() +
                            "@PJL SET RENDERMODE=COLOR\n"
                            "@PJL SET RESOLUTION=600\n"
                            "@PJL JOB MODE=PRINTER\n"
                            "@PJL SET COPIES=1\n"
                            "@PJL SET PAPER=INCH85_11\n"
                            "@PJL SET FEED=LEF\n"
                            "@PJL SET JOBATTR=\"@DOCN=Report.txt\"\n"
                            "@PJL SET JOBATTR=\"@USER=alice\"\n"
                            "@PJL SET OUTBIN=UPPER\n"
                            "@PJL ENTER LANGUAGE=PCLXL\n");
    EXPECT_EQ(Pjl_GetStringCodeMode(), 0);
}

TEST_F(PjlTest, SampleHeaderOfAFullJob) {
    SetInt(setting::kDuplex, kDdmInt16, 2);      // long-edge duplex
    SetInt(setting::kColorMode, kDdmUint16, 1);  // greyscale
    SetInt(setting::kStaple, kDdmUint16, 9);     // staple: the finisher's bin
    SetInt(setting::kPunch, kDdmUint16, 5);      // punch
    SetInt(setting::kCopies, kDdmInt16, 3);
    SetInt(setting::kPaperSize, kDdmInt16, 9);  // A4 in place of the country's Letter
    SetInt(setting::kJobType, kDdmUint16, 4);   // delayed until 08:30, tomorrow
    SetInt(setting::kDelayHour, kDdmByte, 8);
    SetInt(setting::kDelayMinute, kDdmByte, 30);
    SetInt(setting::kInsertPositionFirst, kDdmUint16, 7);
    SetInt(setting::kInsertPositionFirst + 1, kDdmUint16, 2);
    SetInt(setting::kNameSource, kDdmUint16, 1);
    const char* note = "Room 4";
    ASSERT_EQ(Ddm_SetValue(setting::kOnceText, C(), P(), kDdmText, 7, &note), kDdmOk);
    EXPECT_EQ(Header(),
              "\x1b%-12345X@PJL JOB MODE=PRINTER\n"
              "@PJL SET STRINGCODESET=UTF8\n"
              "@PJL COMMENT DATE=03/29/2024\n"
              "@PJL COMMENT TIME=14:05:09\n"
              "@PJL COMMENT DNAME=Report.txt\n"
              "@PJL SET RESOLUTION=600\n"
              "@PJL SET DUPLEX=ON\n"
              "@PJL SET STAPLE=9\n"
              "@PJL SET RENDERMODE=GRAYSCALE\n"
              "@PJL SET COPIES=3\n"
              "@PJL SET PAPER=A4\n"
              "@PJL SET FEED=LEF\n"
              "@PJL SET JOBATTR=\"@JOBN=Report.txt\"\n"
              "@PJL SET JOBATTR=\"@DOCN=Report.txt\"\n"
              "@PJL SET JOBATTR=\"@USER=alice\"\n"
              "@PJL SET JOBATTR=\"@NOTE=Room 4\"\n"
              "@PJL SET JOBATTR=\"@DLTM=2024:03:30:08:30\"\n"
              "@PJL SET JOBATTR=\"@PAGE=2:7\"\n"
              "@PJL SET JOBATTR=\"@PNCH=ON\"\n"
              "@PJL SET OUTBIN=FINISHER\n"
              "@PJL ENTER LANGUAGE=PCLXL\n");
}

// The document name in the comment line and in the short job attribute, as ANSI of each code
// page and as UTF-8. The short attribute takes 12 ANSI bytes, and double-byte characters only
// from models that allow them (bit 1), cut then to 24 bytes on a character boundary.
TEST_F(PjlTest, DocumentNameInBothCodePagesAndBothModes) {
    const std::string report = "\x95\xf1";  // U+5831 in code page 932
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += report;
    const std::u16string thirteen = std::u16string(12, u'\u5831') + u'\u544a';
    struct Case {
        UINT codePage;
        bool nt;
        DWORD caps;
        std::u16string name;
        std::string dname, docn;  // bytes of the two texts; empty: no line
    } cases[] = {
        // 13 ANSI bytes: too long for the short name without bit 1, whole with it.
        {1252, true, 0, u"Bericht \u00c4.txt", "Bericht \xc3\x84.txt", ""},
        {1252, true, Cap(1), u"Bericht \u00c4.txt", "Bericht \xc3\x84.txt", "Bericht \xc3\x84.txt"},
        {1252, false, 0, u"Bericht \u00c4.tx", "Bericht \xc4.tx", "Bericht \xc4.tx"},
        {1252, true, 0, u"Prix \u00e9t\u00e9", "", ""},  // 0xE9 is outside the name ranges
        {932, true, 0, u"\u5831\u544a\u66f8", "\xe5\xa0\xb1\xe5\x91\x8a\xe6\x9b\xb8", ""},
        {932, false, 0, u"\u5831\u544a\u66f8", "\x95\xf1\x8d\x90\x8f\x91", ""},
        {932, false, Cap(1), u"\u5831\u544a\u66f8", "\x95\xf1\x8d\x90\x8f\x91",
         "\x95\xf1\x8d\x90\x8f\x91"},
        {932, false, Cap(1), thirteen, twelve + "\x8d\x90", twelve},
        {932, false, 0, u"\uff71\uff72", "\xb1\xb2", "\xb1\xb2"},  // single-byte katakana
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.name) + " in " + std::to_string(c.codePage));
        plat::SetOsVersion(plat::OsVersionFacts{});
        if (!c.nt) Use9x();
        Pjl_SetStringCodeMode(0);
        ASSERT_TRUE(plat::SetActiveCodePage(c.codePage));
        HeaderModel model;
        model.caps = Cap(18) | c.caps;
        model.records = {{pjl_id::kDocumentName, {}, kJobAttr, S("@DOCN="), 0}, kJobMode};
        job_.documentName = c.name.c_str();
        std::string expected = "\x1b%-12345X";
        if (c.nt) expected += "@PJL JOB MODE=PRINTER\n@PJL SET STRINGCODESET=UTF8\n";
        expected += "@PJL COMMENT DATE=03/29/2024\n@PJL COMMENT TIME=14:05:09\n";
        if (!c.dname.empty()) expected += "@PJL COMMENT DNAME=" + c.dname + "\n";
        if (!c.docn.empty()) expected += "@PJL SET JOBATTR=\"@DOCN=" + c.docn + "\"\n";
        if (!c.nt) expected += "@PJL JOB MODE=PRINTER\n";
        EXPECT_EQ(Header(model), expected);
    }
}

// Which document names the comment line takes: printable single bytes of the name ranges and
// any double-byte character, not empty or blank, and nothing that could end the PJL line.
TEST_F(PjlTest, DocumentNameTestOfTheCommentLine) {
    struct Case {
        UINT codePage;
        const char16_t* name;
        int passes;
    } cases[] = {
        {1252, u"Report.txt", 1},
        {1252, u"", 0},
        {1252, u"   ", 0},
        {1252, u"a\tb", 0},
        {1252,
         u"a\x1b"
         u"E",
         0},
        {1252, u"two\r\nlines", 0},
        {1252, u"say \"hi\"", 0},
        {1252, u"\u20ac 5", 0},     // 0x80
        {1252, u"\u00a0x", 0},      // 0xA0
        {1252, u"\u00c4rger", 1},   // 0xC4
        {1252, u"caf\u00e9", 0},    // 0xE9
        {932, u"\u5831\u544a", 1},  // double-byte characters are not restricted
        {932, u"\u3000\u3000", 0},  // the double-byte blank only
        {932, u"\u3000 a", 1},
        {932, u"\uff71", 1},  // 0xB1
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::SetActiveCodePage(c.codePage));
        EXPECT_EQ(Pjl_IsCommentName(c.name), c.passes) << plat::ToUtf8(c.name);
    }
    EXPECT_EQ(Pjl_IsCommentName(nullptr), 0);
}

// Every failure a model or the job's settings can cause ends the header with its code.
TEST_F(PjlTest, ErrorsOfCraftedModelsAndSettings) {
    const PjlCommand valueOf12{setting::kCopies, {}, S("@PJL SET QTY="), Str{}, 0};
    const auto conditioned = [](modelgen::Condition condition) {
        return PjlCommand{0, {std::move(condition)}, S("@PJL SET X="), S("1"), 0};
    };
    struct Case {
        const char* what;
        std::vector<PjlCommand> records;
        std::string expected;
        WORD setting = 0, type = 0;  // a number setting given for the case
        LONG value = 0;
    } cases[] = {
        {"no command text", {{0, {}, Str{}, S("1"), 0}}, "error -120"},
        {"neither setting nor fixed value", {{0, {}, S("@PJL SET X="), Str{}, 0}}, "error -130"},
        {"comparison kind 9",
         {conditioned(When(setting::kDuplex, 9, Value::U16(1, 2), 4))},
         "error -160"},
        {"comparison kind 0",
         {conditioned(When(setting::kDuplex, 0, Value::U16(1, 2), 4))},
         "error -160"},
        {"a value type without compare (font)",
         {conditioned(When(0x0130, 1, Value::Of(9, {1, 2, 3, 4}), 4))},
         "error -170"},
        {"text compared by order",
         {conditioned(When(setting::kFilteredAccount, 3, Value::Text(S("a")), 4))},
         "error -175"},
        {"on/off compared by order",
         {conditioned(When(setting::kOptionDuplex, 5, Value::Flag(true), 4))},
         "error -175"},
        {"a setting without a field",
         {conditioned(When(0x2001, 1, Value::U16(1), 4))},
         "error -210"},
        {"a font as a value", {{0x0130, {}, S("@PJL SET FONT="), Str{}, 0}}, "error -220"},
        {"a condition value of the wrong size",
         {conditioned(When(setting::kStaple, 1, Value::Of(3, {1, 0, 0, 0}), 4))},
         "error -230"},
        {"a setting outside the table",
         {conditioned(When(0x3000, 1, Value::U16(1), 4))},
         "error -410"},
        {"a value outside the table", {{0x3000, {}, S("@PJL SET X="), Str{}, 0}}, "error -410"},
        {"a condition of another type",
         {conditioned(When(setting::kDuplex, 1, Value::U16(1), 4))},
         "error -420"},
        {"connector 0",
         {conditioned(When(setting::kDuplex, 1, Value::U16(1, 2), 0))},
         "error -450"},
        {"connector 7",
         {conditioned(When(setting::kDuplex, 1, Value::U16(1, 2), 7))},
         "error -450"},
        {"a paper code without a name",
         {{setting::kCoverPaper, {}, S("@PJL SET PAPER="), Str{}, 0}},
         "error -610",
         setting::kCoverPaper,
         kDdmUint16,
         7},
        {"a custom paper without a feed edge",
         {{setting::kCoverPaper, {}, S("@PJL SET PAPER="), Str{}, 0}},
         "error -610",
         setting::kCoverPaper,
         kDdmUint16,
         262},
        {"a job-name source of 2",
         {{setting::kJobName, {}, S("@PJL SET JOBNAME="), Str{}, 0}},
         "error -620",
         setting::kNameSource,
         kDdmUint16,
         2},
        // A failing record stops the header before the records after it are read.
        {"an error after a written record", {valueOf12, {0, {}, Str{}, S("1"), 0}}, "error -120"},
    };
    Use9x();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
        if (c.setting) SetInt(c.setting, c.type, c.value);
        HeaderModel model;
        model.records = c.records;
        EXPECT_EQ(Header(model), c.expected);
    }
}

TEST_F(PjlTest, ARecordTheModelCannotGiveEndsTheHeader) {
    Use9x();
    modelgen::ModelWriter w;
    w.SetNumber(ddd::kAttrPjlBaseSize, 512);
    w.Add(ddd::kKindPjlCommand, 1, PjlCommand{0, {}, S("@PJL SET X="), S("1"), 0});
    w.AddExternal(ddd::kKindPjlCommand, 2, 0x7FFFFFF0, ddd::kLocationModel);
    const modelgen::Bytes bytes = w.Build();
    ModelPtr model = OpenInMemory(bytes);
    ASSERT_TRUE(model);
    EXPECT_EQ(Header(model.get()), "error -110");
}

// In UTF-8 mode the job-mode line leads the header; a model without one cannot make a header
// there, and does under the first 9x system, which keeps the header in ANSI.
TEST_F(PjlTest, TheJobModeRecordIsNeededInUtf8Mode) {
    HeaderModel model;
    model.records = {{0, {}, S("@PJL SET X="), S("1"), 0}};
    EXPECT_EQ(Header(model), "error -610");
    Use9x();
    Pjl_SetStringCodeMode(0);
    EXPECT_EQ(Header(model), Start9x() + "@PJL SET X=1\n");
}

TEST_F(PjlTest, CallsWithoutTheirArguments) {
    const modelgen::Bytes bytes = HeaderModel{}.Build();
    ModelPtr model = OpenInMemory(bytes);
    char buffer[64];
    EXPECT_EQ(Pjl_WriteJobHeader(model->model, nullptr, nullptr, buffer, sizeof buffer),
              kPjlMissingArgument);
    EXPECT_EQ(Pjl_WriteJobHeader(model->model, nullptr, &job_, nullptr, 64), kPjlNoRoom);
    EXPECT_EQ(Pjl_WriteJobHeader(model->model, nullptr, &job_, buffer, 0), kPjlNoRoom);
    PjlWriterState state{&job_, model->model, nullptr, nullptr, 0, {}, nullptr};
    EXPECT_EQ(Pjl_WriteSettingValue(&state, nullptr, setting::kCopies, PjlOut{buffer, 64}),
              kPjlMissingArgument);
    EXPECT_EQ(Pjl_WriteSettingValue(nullptr, u"X=", setting::kCopies, PjlOut{buffer, 64}),
              kPjlMissingArgument);
    WCHAR lineEnd[2];
    EXPECT_EQ(Pjl_WriteLineEnd(model->model, nullptr, nullptr, 2), kPjlNoRoom);
    EXPECT_EQ(Pjl_WriteLineEnd(model->model, nullptr, lineEnd, 2), 1);
    EXPECT_EQ(lineEnd[0], u'\n');
}

// The booklet attribute at the anchor: the placeholder reserves room for a value filled in
// later at the reported offset; a known value is written whole and leaves no offset.
TEST_F(PjlTest, BookletAttributeAtTheAnchor) {
    const std::string before = "@PJL SET X=1\n";
    struct Case {
        const char* what;
        DWORD caps, caps1;
        bool anchor;
        LONG booklet, kind, layout, attribute, jobType;  // settings 1328, 465, 321, 446, 334
        WORD value;
        std::string line;  // at the anchor; empty: none
        bool offset;
    } cases[] = {
        {"wrapped placeholder", Cap(18) | Cap(26), 0, true, 1, 0, 2, 1, 0, 0, std::string(38, ' '),
         true},
        {"wrapped value", Cap(18) | Cap(26), 0, true, 1, 0, 2, 1, 0, 12,
         "@PJL SET JOBATTR=\"@BKTP=12\"", false},
        {"bare placeholder", Cap(26), 0, true, 1, 0, 2, 1, 0, 0, std::string(20, ' '), true},
        {"bare value", Cap(26), 0, true, 1, 0, 2, 1, 0, 7, "@BKTP=7", false},
        {"booklet by kind", Cap(26), Cap(45 - 32), true, 0, 2, 2, 1, 0, 7, "@BKTP=7", false},
        {"kind ignores 1328", Cap(26), Cap(45 - 32), true, 1, 0, 2, 1, 0, 7, "", false},
        {"not a booklet layout", Cap(26), 0, true, 1, 0, 1, 1, 0, 7, "", false},
        {"attribute switched off", Cap(26), 0, true, 1, 0, 2, 0, 0, 7, "", false},
        {"model without the attribute", 0, 0, true, 1, 0, 2, 1, 0, 7, "", false},
        {"account job on bit 42", Cap(26), Cap(42 - 32), true, 1, 0, 2, 1, 3, 7, "", false},
        {"other job on bit 42", Cap(26), Cap(42 - 32), true, 1, 0, 2, 1, 1, 7, "@BKTP=7", false},
        {"no anchor record", Cap(26), 0, false, 1, 0, 2, 1, 0, 0, "", false},
    };
    Use9x();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(setting::kBooklet, kDdmFlag32, c.booklet);
        SetInt(setting::kBookletSelect, kDdmByte, c.kind);
        SetInt(setting::kPageLayout, kDdmUint16, c.layout);
        SetInt(setting::kSignatureMode, kDdmByte, c.attribute);
        SetInt(setting::kJobType, kDdmUint16, c.jobType);
        HeaderModel model;
        model.caps = c.caps;
        model.caps1 = c.caps1;
        model.records = {{0, {}, S("@PJL SET X="), S("1"), 0}};
        if (c.anchor) model.records.push_back({0, {}, S("%ANCHOR"), Str{}, 0});
        model.records.push_back({0, {}, S("@PJL SET Y="), S("2"), 0});
        job_.bookletValue = c.value;
        job_.bookletOffset = 99;
        const std::string header = Header(model);
        const std::string start = Start9x() + before;
        EXPECT_EQ(header, start + (c.line.empty() ? "" : c.line + "\n") + "@PJL SET Y=2\n");
        EXPECT_EQ(job_.bookletOffset, c.offset ? start.size() : 0u);
    }
}

TEST_F(PjlTest, TrailerUelAndTheirSizes) {
    struct Case {
        DWORD caps;
        std::string trailer, line;
    } cases[] = {
        {Cap(18), "\x1b%-12345X@PJL EOJ\n", "@PJL EOJ\n"},
        {0, "\x1b%-12345X@EOJO\n", "@EOJO\n"},
    };
    for (const Case& c : cases) {
        HeaderModel crafted;
        crafted.caps = c.caps;
        const modelgen::Bytes bytes = crafted.Build();
        ModelPtr model = OpenInMemory(bytes);
        ModelFile* m = model->model;
        const int size = Pjl_EndOfJobSize(m, nullptr);
        EXPECT_EQ(size, static_cast<int>(c.trailer.size()) + 5);
        std::vector<char> buffer(static_cast<size_t>(size));
        ASSERT_EQ(Pjl_WriteEndOfJob(m, nullptr, buffer.data(), size),
                  static_cast<int>(c.trailer.size()));
        EXPECT_EQ(std::string(buffer.data()), c.trailer);
        EXPECT_EQ(
            Pjl_WriteEndOfJob(m, nullptr, buffer.data(), static_cast<DWORD>(c.trailer.size())),
            kPjlNoRoom);
        EXPECT_EQ(Pjl_EndOfJobLineSize(m, nullptr), static_cast<int>(c.line.size()) + 5);
        ASSERT_EQ(Pjl_WriteEndOfJobLine(m, nullptr, buffer.data(), size),
                  static_cast<int>(c.line.size()));
        EXPECT_EQ(std::string(buffer.data()), c.line);
    }
    char uel[14];
    EXPECT_EQ(Pjl_UelSize(), 14);
    EXPECT_EQ(Pjl_WriteUel(uel, sizeof uel), 9);
    EXPECT_EQ(std::string(uel), "\x1b%-12345X");
    EXPECT_EQ(Pjl_WriteUel(uel, 9), kPjlNoRoom);
}

TEST_F(PjlTest, SizeEstimateOfTheModel) {
    constexpr int kFixed = 10589;
    struct Case {
        const char* what;
        DWORD baseSize, caps;
        BYTE faxStored;
        WORD faxA, faxB;
        int expected;
    } cases[] = {
        {"bare", 700, 0, 0, 2, 1, 700 + kFixed + 47},
        {"wrapped", 700, Cap(18), 0, 2, 1, 700 + kFixed + 20 + 66},
        {"bare, every attribute", 700, Cap(2) | Cap(3) | Cap(21) | Cap(26), 0, 2, 1,
         700 + kFixed + 23 + 18 + 28 + 47 + 47},
        {"wrapped, every attribute", 700, Cap(2) | Cap(3) | Cap(18) | Cap(21) | Cap(26), 0, 2, 1,
         700 + kFixed + 20 + 41 + 37 + 47 + 66 + 66},
        {"every job a fax", 700, Cap(18), 1, 30, 4, 700 + kFixed + 20 + 66 + 120 + 40},
        {"fax by job type", 700, 0, 3, 30, 4, 700 + kFixed + 47 + 120 + 21},
        {"a printer with a fax function", 700, 0, 2, 0, 0, 700 + kFixed + 47},
        {"no base size", 0, 0, 0, 2, 1, kPjlNoSizes},
        {"a base size read as negative", 0x80000000u, 0, 0, 2, 1, kPjlNoSizes},
        {"fax without its first factor", 700, 0, 1, 0, 4, kPjlNoSizes},
        {"fax without its second factor", 700, 0, 3, 30, 0, kPjlNoSizes},
        {"fax factors beyond any buffer", 700, 0, 1, 65535, 65535, kPjlNoSizes},
    };
    for (const Case& c : cases) {
        HeaderModel crafted;
        crafted.baseSize = c.baseSize;
        crafted.caps = c.caps;
        crafted.faxStored = c.faxStored;
        crafted.faxA = c.faxA;
        crafted.faxB = c.faxB;
        const modelgen::Bytes bytes = crafted.Build();
        ModelPtr model = OpenInMemory(bytes);
        EXPECT_EQ(Pjl_EstimateHeaderSize(model->model, nullptr), c.expected) << c.what;
    }
    EXPECT_EQ(Pjl_EstimateHeaderSize(Model()->model, Model()->base), 1024 + kFixed + 20 + 66);
}

// No writer passes the end of the caller's buffer: a header that does not fit fails whole,
// and not one byte lands past the capacity the caller gave.
TEST_F(PjlTest, AHeaderThatDoesNotFitFailsInsideItsBuffer) {
    SetInt(setting::kInsertPositionFirst, kDdmUint16, 7);
    const std::string header = Header();
    ASSERT_GT(header.size(), 100u);
    constexpr char kGuard = '#';
    for (size_t capacity = 0; capacity <= header.size() + 1; ++capacity) {
        std::vector<char> buffer(header.size() + 16, kGuard);
        const int written = Pjl_WriteJobHeader(Model()->model, Model()->base, &job_, buffer.data(),
                                               static_cast<DWORD>(capacity));
        ASSERT_EQ(written,
                  capacity == header.size() + 1 ? static_cast<int>(header.size()) : kPjlNoRoom)
            << capacity;
        for (size_t i = capacity; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kGuard) << "capacity " << capacity << ", byte " << i;
    }
}

// A document name longer than the estimate's room for the comment texts (3420 + 6842 bytes,
// less the date's 10 and the time's 8) is cut there on a character boundary, in the bytes of
// the header's encoding; the header still fits its estimate.
TEST_F(PjlTest, ALongDocumentNameIsCutToTheRoomTheEstimateKeeps) {
    constexpr size_t kRoom = 3420 + 6842 - 10 - 8;
    struct Case {
        const char* what;
        UINT codePage;
        bool nt;
        char16_t character;
        size_t count;
        std::string bytes;  // of one character in the header
    } cases[] = {
        {"exactly the room", 1252, true, u'n', kRoom, "n"},
        {"one byte more", 1252, true, u'n', kRoom + 1, "n"},
        {"far more", 1252, true, u'n', 30000, "n"},
        {"two UTF-8 bytes a character", 1252, true, u'\u00c4', 6000, "\xc3\x84"},
        {"three UTF-8 bytes a character", 932, true, u'\u5831', 4000, "\xe5\xa0\xb1"},
        {"double-byte ANSI", 932, false, u'\u5831', 6000, "\x95\xf1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::SetActiveCodePage(c.codePage));
        Pjl_SetStringCodeMode(0);
        if (!c.nt) Use9x();
        const std::u16string name(c.count, c.character);
        job_.documentName = name.c_str();
        const std::string header = Header();
        const std::string prefix = "@PJL COMMENT DNAME=";
        const size_t at = header.find(prefix);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << header.substr(0, 40);
        const size_t start = at + prefix.size();
        const std::string dname = header.substr(start, header.find('\n', start) - start);
        const size_t kept = std::min(c.count, kRoom / c.bytes.size());
        std::string expected;
        for (size_t i = 0; i < kept; ++i)
            expected += c.bytes;
        EXPECT_EQ(dname.size(), expected.size()) << c.what;
        EXPECT_TRUE(dname == expected) << c.what;
    }
}

// The string-code mode starts off, is switched on by the first header on a system that is not
// the first 9x one, and stays on for the trailers and headers after it.
TEST_F(PjlTest, StringCodeModeIsProcessWideAndOnlySwitchedOn) {
    Pjl_SetStringCodeMode(0xFFFF);
    EXPECT_EQ(Pjl_GetStringCodeMode(), 0);
    Header();
    EXPECT_EQ(Pjl_GetStringCodeMode(), kPjlStringCodeUtf8);
    Use9x();
    EXPECT_EQ(Header().substr(0, 35), "\x1b%-12345X@PJL JOB MODE=PRINTER\n@PJL");
    EXPECT_EQ(Pjl_GetStringCodeMode(), kPjlStringCodeUtf8);
    plat::SetOsVersionError(ERROR_ACCESS_DENIED);  // an unknown system leaves it as it is
    Pjl_SetStringCodeMode(0);
    EXPECT_EQ(Header().substr(0, 19), "\x1b%-12345X@PJL COMME");
}
