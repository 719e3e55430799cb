// The header and trailer bytes of job wrapping and the scan of a job's first data, on contexts
// of each port kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "inner_fixture.h"
#include "lm_job_wrap.h"

namespace {

using namespace lm;

// A std::string, not a character array, so the expected values below can join it to literals with
// +. The hex escape ends at the percent sign, which is no hex digit.
const std::string kUelText = "\x1b%-12345X";
// The four lines expected when statusRequests is 1. Headers are compared whole, so both the order
// of the lines and each CR LF count.
const std::string kStatusLines =
    "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n";
// Preset on each context so that a scan's effect shows: an identifier still equal to this was
// kept, any other was taken from the data.
constexpr char kPortId[] = "0123456789ABCDEF01234567";

class JobStreamTest : public LangmonInnerTest {
  protected:
    // The base SetUp goes first, because it makes the heap and locks that Start's initialisation
    // runs on.
    void SetUp() override {
        LangmonInnerTest::SetUp();
        Start();
    }
    // Sets the kind directly instead of classifying an opened port, so a test can pick any
    // combination of bits. The caller frees the context with Lm_FreePortContext.
    LmPortContext* Context(uint32_t kind) {
        LmPortContext* c = lm::Lm_CreatePortContext(u"PORT1", u"Office");
        c->kind = kind;
        strcpy(c->jobControlId, kPortId);
        return c;
    }
    static void Scan(LmPortContext* c, const std::string& data) {
        Lm_ScanJobStream(c, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
    }
};

// Fields not named here stay zero. The text is copied without a length check, so keep it short.
LmHeaderOptions Options(int statusRequests, int jobLine, int name, const char* text) {
    LmHeaderOptions o{};
    o.statusRequests = statusRequests;
    o.jobLine = jobLine;
    o.name = name;
    strcpy(o.nameText, text);
    return o;
}

// Takes either builder, as both share one signature. The string's length is the returned count,
// not a terminator, so a builder that writes nothing gives an empty string.
std::string Build(DWORD (*build)(BYTE*, const LmHeaderOptions&, const LmPortContext*),
                  const LmHeaderOptions& o, const LmPortContext* c) {
    BYTE out[kHeaderSize];
    DWORD n = build(out, o, c);
    return std::string(reinterpret_cast<char*>(out), n);
}

}  // namespace

TEST_F(JobStreamTest, HeaderAndTrailerBytesFollowThePortKindAndOptions) {
    constexpr uint32_t kLpt = LMPORT_OPEN | LMPORT_LOCAL | LMPORT_TWO_WAY;
    constexpr uint32_t kStdTcp = LMPORT_OPEN | LMPORT_TWO_WAY | LMPORT_STD_TCP;
    constexpr uint32_t kDpuTcp = LMPORT_OPEN | LMPORT_TWO_WAY | LMPORT_DPU_TCP;
    struct Case {
        uint32_t kind;
        LmHeaderOptions options;
        std::string header;
        std::string trailer;
    };
    // The job line alone decides whether there is a trailer: with options 1, 0, 1 the header has
    // status lines but the trailer is empty. On the TCP kinds the identifier goes out as a JCID
    // attribute even when name is 0; there, name changes only the EOJ line.
    const Case cases[] = {
        {kLpt, Options(1, 1, 1, "AB12"), kUelText + kStatusLines + "@PJL JOB NAME=\"AB12\"\r\n",
         "@PJL EOJ NAME=\"AB12\"\r\n" + kUelText},
        {kLpt, Options(0, 1, 0, "AB12"), kUelText + "@PJL JOB\r\n", "@PJL EOJ\r\n" + kUelText},
        {kLpt, Options(1, 0, 1, "AB12"), kUelText + kStatusLines, ""},
        {kLpt, Options(0, 0, 1, "AB12"), "", ""},
        {kStdTcp, Options(1, 1, 0, "CD34"),
         kUelText + kStatusLines + "@PJL SET JOBATTR=\"@JCID=CD34\"\r\n",
         "@PJL EOJ\r\n" + kUelText},
        {kDpuTcp, Options(0, 1, 1, "CD34"), kUelText + "@PJL SET JOBATTR=\"@JCID=CD34\"\r\n",
         "@PJL EOJ NAME=\"CD34\"\r\n" + kUelText},
    };
    for (const Case& k : cases) {
        LmPortContext* c = Context(k.kind);
        // The context holds kPortId while the expected bytes hold the options' text, which shows
        // that the builders take the identifier from the options.
        EXPECT_EQ(Build(Lm_BuildJobHeader, k.options, c), k.header);
        EXPECT_EQ(Build(Lm_BuildJobTrailer, k.options, c), k.trailer);
        Lm_FreePortContext(c);
    }
    // After a cancel request (not the spooler's cancel) the trailer first ends the data.
    LmPortContext* c = Context(kLpt);
    c->state |= LMSTATE_JOB_CANCELLED;
    EXPECT_EQ(Build(Lm_BuildJobTrailer, Options(0, 1, 1, "AB12"), c),
              "\x04" + kUelText + "@PJL EOJ NAME=\"AB12\"\r\n" + kUelText);
    // Both cancel bits are now set, and the spooler's one wins: the leading 0x04 and the first UEL
    // are gone again.
    c->state |= LMSTATE_JOB_CANCELLED_BY_SPOOLER;
    EXPECT_EQ(Build(Lm_BuildJobTrailer, Options(0, 1, 1, "AB12"), c),
              "@PJL EOJ NAME=\"AB12\"\r\n" + kUelText);
    Lm_FreePortContext(c);
}

TEST_F(JobStreamTest, TheScanFindsPostScriptAndTheApplicationsOwnPjl) {
    constexpr uint32_t kLpt = LMPORT_OPEN | LMPORT_LOCAL | LMPORT_TWO_WAY;
    constexpr uint32_t kStdTcp = LMPORT_OPEN | LMPORT_TWO_WAY | LMPORT_STD_TCP;
    const std::string a100(100, 'A');
    struct Case {
        const char* what;
        uint32_t kind;
        std::string data;
        int32_t state;
        std::string streamId;
        std::string jobControlId;
        bool headerPending;
    };
    // The first row is 9 bytes of UEL plus 10 of job line, 19 in all, one short of the minimum.
    // The stream identifier is filled only for PostScript or an application's own job. A valid
    // JCID on a TCP port replaces the job-control identifier even without an own job, but the
    // pending header is dropped only when both are found.
    const Case cases[] = {
        {"shorter than 20 bytes", kLpt, kUelText + "@PJL JOB\r\n", kScanNothing, "", kPortId, true},
        {"PostScript", kLpt, "%!PS-Adobe-3.0\n%%Title: x\n", kScanPostScript, kPortId, kPortId,
         true},
        {"neither", kLpt, "plain data of some length", kScanNothing, "", kPortId, true},
        {"own job", kLpt, kUelText + "@PJL JOB NAME=\"x\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n",
         kScanApplicationJob, kPortId, kPortId, true},
        {"nothing after ENTER counts", kLpt,
         kUelText + "@PJL ENTER LANGUAGE=PCLXL\r\n@PJL JOB NAME=\"x\"\r\n", kScanNothing, "",
         kPortId, true},
        {"own JCID after own job, TCP", kStdTcp,
         kUelText + "@PJL JOB\r\n@PJL SET JOBATTR=\"@JCID=0A1B2C\"\r\n", kScanApplicationJob,
         kPortId, "0A1B2C", false},
        {"own JCID without own job, TCP", kStdTcp,
         kUelText + "@PJL SET JOBATTR=\"@JCID=0A1B2C\"\r\n@PJL ENTER\r\n", kScanNothing, "",
         "0A1B2C", true},
        {"own JCID on another port", kLpt,
         kUelText + "@PJL JOB\r\n@PJL SET JOBATTR=\"@JCID=0A1B2C\"\r\n", kScanApplicationJob,
         kPortId, kPortId, true},
        {"JCID without a closing quote is cut at 80", kStdTcp,
         kUelText + "@PJL SET JOBATTR=\"@JCID=" + a100 + "\r\n", kScanNothing, "",
         a100.substr(0, 80), true},
        {"JCID of other characters is dropped", kStdTcp,
         kUelText + "@PJL JOB\r\n@PJL SET JOBATTR=\"@JCID=0A\\\"@PJL X\"\r\n", kScanApplicationJob,
         kPortId, kPortId, true},
        {"JCID of lower case is dropped", kStdTcp,
         kUelText + "@PJL JOB\r\n@PJL SET JOBATTR=\"@JCID=0a1b\"\r\n", kScanApplicationJob, kPortId,
         kPortId, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LmPortContext* c = Context(k.kind);
        // Set by hand, so that a row can show the scan clearing it.
        c->state |= LMSTATE_HEADER_PENDING;
        Scan(c, k.data);
        EXPECT_EQ(c->streamScan, k.state);
        EXPECT_EQ(std::string(c->streamId), k.streamId);
        EXPECT_EQ(std::string(c->jobControlId), k.jobControlId);
        EXPECT_EQ((c->state & LMSTATE_HEADER_PENDING) != 0, k.headerPending);
        EXPECT_EQ(c->isPostScriptJob, k.state == kScanPostScript ? 1 : 0);
        // Scanned once per job.
        Scan(c, "%!PS-Adobe-3.0 and more than twenty bytes");
        // The second data is PostScript and long enough to be recognised, so an unchanged result,
        // kScanNothing included, shows that the first scan was final.
        EXPECT_EQ(c->streamScan, k.state);
        Lm_FreePortContext(c);
    }
}

TEST_F(JobStreamTest, JobRecordsAreFoundByEitherIdentifierInListOrder) {
    LmPortContext* c = Context(LMPORT_OPEN | LMPORT_TWO_WAY);
    Lm_AddJobRecord(4, c);
    // No job number is passed: the text lands in the record just added, so each call must directly
    // follow its Lm_AddJobRecord. The number is a set of bits choosing the identifiers, 1 and 2
    // for one each and 3 for both.
    Lm_SetJobRecordText("AAAA", 1, c);
    Lm_AddJobRecord(5, c);
    Lm_SetJobRecordText("BBBB", 3, c);
    Lm_AddJobRecord(6, c);
    Lm_SetJobRecordText("AAAA", 2, c);
    // Jobs 4 and 6 share the text under different identifiers, so the bit asked for decides which
    // is found.
    EXPECT_EQ(Lm_FindJobByName("AAAA", 1, c)->jobId, 4u);
    EXPECT_EQ(Lm_FindJobByName("AAAA", 2, c)->jobId, 6u);
    EXPECT_EQ(Lm_FindJobByName("BBBB", 2, c)->jobId, 5u);
    EXPECT_EQ(Lm_FindJobByName("CCCC", 3, c), nullptr);
    EXPECT_EQ(Lm_FindJobByName(nullptr, 3, c), nullptr);
    EXPECT_EQ(Lm_FindJobByName("AAAA", 3, nullptr), nullptr);
    Lm_FreePortContext(c);
}

TEST_F(JobStreamTest, DocumentInformationIsCopiedWholeForLevelsOneAndTwoOnly) {
    DOC_INFO_2W info{};
    info.pDocName = const_cast<LPWSTR>(u"Report");
    info.pDatatype = const_cast<LPWSTR>(u"RAW");
    info.dwMode = 3;
    info.JobId = 42;
    BYTE* copy = Lm_CopyDocInfo(2, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(copy, nullptr);
    auto* out = reinterpret_cast<DOC_INFO_2W*>(copy);
    // Cleared in the source only, so the name read next must come through the copy's own pointer.
    info.pDocName = nullptr;
    EXPECT_EQ(std::u16string(out->pDocName), u"Report");
    EXPECT_EQ(out->pOutputFile, nullptr);
    EXPECT_EQ(std::u16string(out->pDatatype), u"RAW");
    EXPECT_EQ(out->JobId, 42u);
    Lm_FreeBlock(copy);
    // The source is valid here, so the level alone causes the refusal; the next line refuses a
    // null source at a supported level.
    EXPECT_EQ(Lm_CopyDocInfo(3, reinterpret_cast<BYTE*>(&info)), nullptr);
    EXPECT_EQ(Lm_CopyDocInfo(1, nullptr), nullptr);
}
