// DrvEscape as the interface library and applications reach it: the standard escapes, the
// private link's records and its job-data bracket, the application escapes and the JPEG
// pass-through. Inputs and outputs live in buffers of exactly the size handed over, so that a
// read or write past them shows under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/model/model_queries.h"
#include "core/services/sys_locale.h"
#include "job_pdev.h"
#include "protocol/renderer_escape.h"
#include "render/base/core_answers.h"
#include "render/device/decoration_state.h"
#include "render/device/dma_binding.h"
#include "render/device/page_colour.h"
#include "render/document/job_lifecycle.h"
#include "render/draw/draw_port.h"
#include "render/escapes/app_escape_records.h"
#include "render/escapes/app_escapes.h"
#include "render/escapes/renderer_escapes.h"
#include "render/job/escape_port.h"
#include "render/job/job_information.h"

namespace {

// The -1 answer as it arrives through Rdr_Escape's unsigned result.
constexpr ULONG kMinus1 = 0xFFFFFFFF;

// The application escapes report failure as small negative numbers, but Rdr_Escape returns a
// ULONG. The conversion wraps modulo 2^32, so Neg(-4) is 0xFFFFFFFC and compares equal without a
// signed/unsigned mismatch.
ULONG Neg(LONG v) {
    return static_cast<ULONG>(v);
}

// Adds shorthands for calling Rdr_Escape on the surface_ and pdev_ that the base fixture supplies.
// Each helper builds an input of exactly the record's length, because the handlers judge a record
// by its byte count.
class EscapeTest : public EscapeJobTest {
  protected:
    // A null vector and an empty one reach the escape alike, as size 0 with a null pointer. The
    // tables below rely on this: an input of {} or an output size of 0 stands for a buffer that
    // was not supplied.
    ULONG Esc(ULONG code, std::vector<BYTE>* in, std::vector<BYTE>* out) {
        return Rdr_Escape(&surface_, code, in ? static_cast<ULONG>(in->size()) : 0,
                          in && !in->empty() ? in->data() : nullptr,
                          out ? static_cast<ULONG>(out->size()) : 0,
                          out && !out->empty() ? out->data() : nullptr);
    }
    // The argument's type decides the input length: a WORD gives 2 bytes and a DWORD 4. Callers
    // therefore spell out the type, as in Bytes(DWORD{0}), since the wrong width would be refused
    // or ignored. T must be trivially copyable for the memcpy.
    template <class T>
    static std::vector<BYTE> Bytes(const T& value) {
        std::vector<BYTE> v(sizeof value);
        std::memcpy(v.data(), &value, sizeof value);
        return v;
    }
    ULONG EscValue(ULONG code, DWORD value) {
        std::vector<BYTE> in = Bytes(value);
        return Esc(code, &in, nullptr);
    }
    // The step travels as a WORD: 0 opens the bracket and 1 closes it. An input of a single byte
    // is answered 1 but ignored, so the width matters here.
    ULONG Bracket(WORD step) {
        std::vector<BYTE> in = Bytes(step);
        return Esc(RDRESC_JOB_DATA_BRACKET, &in, nullptr);
    }
    // The code is widened to a DWORD because the query reads a four-byte input, although only its
    // low half counts.
    ULONG Query(WORD code) {
        std::vector<BYTE> in = Bytes(DWORD{code});
        return Esc(kEscQuerySupport, &in, nullptr);
    }
    // The leading 8 is the header's own size field and must match the real length;
    // HostileRecordsAreRefused shows a 9 there being answered with -4.
    ULONG Control(WORD function, WORD argument, std::vector<BYTE>* out = nullptr) {
        std::vector<BYTE> in = Bytes(AppEscHeader{8, function, argument});
        return Esc(APPESC_CONTROL, &in, out);
    }
    // The interface version the application interface reports, fixed before its first use.
    void UseInterfaceVersion(DWORD version) {
        SetNumber(setting::kInterfaceVersion, static_cast<LONG>(version));
        SetNumber(setting::kAppInterfaceOn, 1);
    }
};

// The table has to run before Control(1, 0). Until that call the JPEG pass-through code answers 0,
// and afterwards the same query answers 1, so moving the call up would break the table.
TEST_F(EscapeTest, QuerySupportAnswersEachKnownCode) {
    const struct {
        WORD code;
        ULONG answer;
    } cases[] = {
        {kEscSetCopyCount, 999},
        {kEscGetTechnology, 0x1071},
        {APPESC_CONTROL, 1},
        {APPESC_JPEG_PASSTHROUGH, 0},
        {APPESC_LAYOUT, 0},
        {0x1075, 0},
        {0x5001, 1},
        {0x502F, 1},
        {0x5031, 1},
        {0x5100, 1},
        {0x5011, 0},
        {0x1234, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Query(c.code), c.answer) << std::hex << c.code;
    // Only the low 16 bits of the tested code count; no input is refused.
    std::vector<BYTE> high = Bytes(DWORD{0x10005100});
    // The low word is 0x5100, which the table lists as supported; the 0x1000 above it is dropped.
    EXPECT_EQ(Esc(kEscQuerySupport, &high, nullptr), 1u);
    EXPECT_EQ(Esc(kEscQuerySupport, nullptr, nullptr), kMinus1);
    // The application escapes answer once the interface is on.
    ASSERT_EQ(Control(1, 0), 1u);
    EXPECT_EQ(Query(APPESC_JPEG_PASSTHROUGH), 1u);
    EXPECT_EQ(Query(APPESC_SET_APP_BLOB), 1u);
    // It works without a Pdev; other escapes answer the invalid-parameter error there.
    SURFOBJ none{};
    std::vector<BYTE> in = Bytes(DWORD{kEscSetCopyCount});
    EXPECT_EQ(Rdr_Escape(&none, kEscQuerySupport, 4, in.data(), 0, nullptr), 999u);
    // Cleared first so that the error checked below can only have been set by the call in between.
    SetLastError(0);
    EXPECT_EQ(Rdr_Escape(&none, RDRESC_ATTACH_UI, 4, in.data(), 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(EscapeTest, QuerySupportRefusesCopyCountWithSetting1333) {
    SetNumber(setting::kEmfSpooling, 1);
    EXPECT_EQ(Query(kEscSetCopyCount), 0u);
    // Query and escape have to agree: an application that ignores the query's 0 gets -1 when it
    // sets the count.
    EXPECT_EQ(EscValue(kEscSetCopyCount, 3), kMinus1);
}

TEST_F(EscapeTest, CopyCountIsAtLeastOneAndReachesTheSettings) {
    std::vector<BYTE> in = Bytes(DWORD{0});
    std::vector<BYTE> out(4);
    // Starting from 5 tells the two outcomes apart: a requested 0 raised to the minimum gives 1,
    // while a count left alone gives 5.
    pdev_->copyCount = 5;
    ASSERT_EQ(Esc(kEscSetCopyCount, &in, &out), 1u);
    DWORD copies = 0;
    std::memcpy(&copies, out.data(), 4);
    // The expectation depends on the sample model, so the test asks for the same limit and picks 1
    // or 5 from it instead of assuming one.
    const LONG limit = static_cast<LONG>(Ddd_GetAttributeNumber(pdev_->modelFile, 4, 2, 0));
    // Without a model limit the count stays as it was.
    EXPECT_EQ(copies, limit ? 1u : 5u);
    // The accepted count must also be visible through setting 12; the output buffer and the
    // settings may not disagree.
    EXPECT_EQ(Rdr_GetSettingShort(pdev_, 12), static_cast<SHORT>(copies));
    EXPECT_EQ(Esc(kEscSetCopyCount, nullptr, nullptr), kMinus1);
}

// An input buffer is required although its content is never set to anything meaningful: one zero
// byte is enough, and a null input is answered 0.
TEST_F(EscapeTest, TechnologyIsPcl6) {
    std::vector<BYTE> in(1);
    std::vector<BYTE> out(5, 0xEE);
    ASSERT_EQ(Esc(kEscGetTechnology, &in, &out), 1u);
    // Comparing five bytes includes the terminating zero, which is why the output must hold five
    // and not four.
    EXPECT_EQ(std::memcmp(out.data(), "PCL6", 5), 0);
    // One byte too few for the terminator. The call must fail without writing a truncated name, so
    // the 0xEE fill has to survive.
    std::vector<BYTE> small(4, 0xEE);
    SetLastError(0);
    EXPECT_EQ(Esc(kEscGetTechnology, &in, &small), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(small, std::vector<BYTE>(4, 0xEE));
    EXPECT_EQ(Esc(kEscGetTechnology, nullptr, &out), 0u);
}

// Inputs of every wrong shape: each is refused with the documented answer and nothing past
// the buffers handed over is touched.
TEST_F(EscapeTest, HostileRecordsAreRefused) {
    // Builds a header table of total bytes, zero beyond its four leading DWORDs. The copy always
    // writes 16 bytes, so total must be at least 16; shorter tables are made as plain vectors in
    // the case list.
    auto head = [](DWORD count, DWORD stride, size_t total) {
        std::vector<BYTE> v(total);
        const DWORD h[4] = {count, stride, 16, 0};
        std::memcpy(v.data(), h, sizeof h);
        return v;
    };
    // The copy is limited to total so that a header can be cut short: with total 7 the last byte
    // of the argument is missing, and with 9 a zero byte trails the header.
    auto header = [](DWORD size, WORD function, WORD argument, size_t total) {
        std::vector<BYTE> v(total);
        AppEscHeader h{size, function, argument};
        std::memcpy(v.data(), &h, std::min(total, sizeof h));
        return v;
    };
    // A table entry whose length runs past its slot, and one whose placeholder lies outside it.
    std::vector<BYTE> longEntry = head(1, 8, 16 + 12);
    // A slot of stride 8 holds a four-byte length and four bytes of text, so a length of 5 is the
    // smallest that overruns it.
    const DWORD five = 5;
    std::memcpy(longEntry.data() + 16, &five, 4);
    std::vector<BYTE> farPlaceholder = head(1, 8, 16 + 12);
    // The length of 4 just fits its slot, and a placeholder position of 4 equals that length, the
    // first position outside the text. This isolates the placeholder check from the length check.
    const DWORD four = 4, beyond = 4;
    std::memcpy(farPlaceholder.data() + 16, &four, 4);
    std::memcpy(farPlaceholder.data() + 24, &beyond, 4);
    std::vector<BYTE> blobLength(8);
    // Claims 100 bytes where only 4 follow the length field; answered with -1.
    const DWORD hundred = 100;
    std::memcpy(blobLength.data(), &hundred, 4);
    std::vector<BYTE> blobHuge(4);
    // This input holds nothing but the length, so it is past its input as well as too large. The
    // expected -4, not -1, shows that the size limit is tested before the bytes present.
    const DWORD huge = 0x10000;
    std::memcpy(blobHuge.data(), &huge, 4);

    // Many sizes sit one byte to either side of the accepted one, such as 43 and 45 around 44 or
    // 5439 and 5441 around 5440, because the check is for equality and not for a minimum. The rows
    // marked ignored answer 1 although nothing is taken from them.
    const struct {
        const char* name;
        ULONG code;
        std::vector<BYTE> in;
        size_t outSize;
        ULONG answer;
    } cases[] = {
        {"decoration output short", RDRESC_GET_PAGE_DECORATION, {}, 43, kMinus1},
        {"decoration output long", RDRESC_GET_PAGE_DECORATION, {}, 45, kMinus1},
        {"settings output short", RDRESC_GET_SETTINGS, {}, 5439, kMinus1},
        {"origin short", RDRESC_SET_DECORATION_ORIGIN, std::vector<BYTE>(7), 0, 1},  // ignored
        {"settings input short", RDRESC_SET_SETTINGS, std::vector<BYTE>(5439), 0, kMinus1},
        {"settings input long", RDRESC_SET_SETTINGS, std::vector<BYTE>(5441), 0, kMinus1},
        {"annotation output", RDRESC_GET_ANNOTATION, {}, 767, kMinus1},
        {"annotation input", RDRESC_SET_ANNOTATION, std::vector<BYTE>(769), 0, kMinus1},
        {"fax model output", RDRESC_QUERY_FAX_MODEL, {}, 3, 0},
        {"page index output", RDRESC_GET_PAGE_INDEX, {}, 2, kMinus1},
        {"printer record", RDRESC_SET_PRINTER_SETTINGS, std::vector<BYTE>(4743), 0, kMinus1},
        {"margins short", RDRESC_SET_PAGE_MARGINS, std::vector<BYTE>(9), 0, kMinus1},
        {"margins long", RDRESC_SET_PAGE_MARGINS, std::vector<BYTE>(11), 0, kMinus1},
        {"data bracket short", RDRESC_JOB_DATA_BRACKET, std::vector<BYTE>(1), 0, 1},  // ignored
        {"document name empty", RDRESC_SET_DOCUMENT_NAME, {}, 0, kMinus1},
        {"fax destinations empty", RDRESC_SET_FAX_DESTINATIONS, {}, 0, 0},
        {"header table short", RDRESC_SET_JOB_HEADERS, std::vector<BYTE>(15), 0, kMinus1},
        {"header table huge count", RDRESC_SET_JOB_HEADERS, head(0xFFFFFFFF, 0xFFFFFFFF, 16), 0,
         kMinus1},
        // count x (stride + 4) wraps to -9 in 64 bits, which would pass a multiplied check.
        {"header table product wraps", RDRESC_SET_JOB_HEADERS, head(0xFFFFFFFD, 0xFFFFFFFF, 22), 0,
         kMinus1},
        {"header table past end", RDRESC_SET_JOB_HEADERS, head(2, 8, 16 + 23), 0, kMinus1},
        {"header table stride 0", RDRESC_SET_JOB_HEADERS, head(1, 0, 16 + 4), 0, kMinus1},
        {"header entry too long", RDRESC_SET_JOB_HEADERS, longEntry, 0, kMinus1},
        {"placeholder outside", RDRESC_SET_JOB_HEADERS, farPlaceholder, 0, kMinus1},
        {"app state output", RDRESC_GET_APP_STATE, {}, 11, kMinus1},
        {"app state input", RDRESC_SET_APP_STATE, std::vector<BYTE>(13), 0, kMinus1},
        {"doc state output", RDRESC_QUERY_DOC_STATE, {}, 3, kMinus1},
        {"confirmed input", RDRESC_SET_JOB_CONFIRMED, std::vector<BYTE>(3), 0, kMinus1},
        {"origin input", RDRESC_SET_JOB_ORIGIN, std::vector<BYTE>(2111), 0, kMinus1},
        {"send list empty", RDRESC_SET_FAX_SEND_LIST, {}, 0, kMinus1},
        {"blob selector short", RDRESC_GET_APP_BLOB, std::vector<BYTE>(1), 4, kMinus1},
        {"blob without blob", RDRESC_GET_APP_BLOB, std::vector<BYTE>(2), 4, kMinus1},
        {"owners empty", RDRESC_SET_DESTINATION_OWNERS, {}, 0, kMinus1},
        {"destination info", RDRESC_SET_DESTINATION_INFO, std::vector<BYTE>(7), 0, kMinus1},
        {"app blob empty", RDRESC_SET_APP_BLOB, {}, 0, kMinus1},
        {"control without input", APPESC_CONTROL, {}, 0, kMinus1},
        {"control short", APPESC_CONTROL, header(8, 1, 0, 7), 0, Neg(-4)},
        {"control long", APPESC_CONTROL, header(8, 1, 0, 9), 0, Neg(-4)},
        {"control size field", APPESC_CONTROL, header(9, 1, 0, 8), 0, Neg(-4)},
        {"control function", APPESC_CONTROL, header(8, 7, 0, 8), 0, Neg(-2)},
        {"feature output short", APPESC_CONTROL, header(8, 3, 4353, 8), 17, Neg(-4)},
        {"feature unknown", APPESC_CONTROL, header(8, 3, 4000, 8), 18, Neg(-3)},
        {"tag output short", APPESC_CONTROL, header(8, 0x6585, 0, 8), 3, Neg(-4)},
        {"blob length huge", APPESC_SET_APP_BLOB, blobHuge, 0, Neg(-4)},
        {"blob past input", APPESC_SET_APP_BLOB, blobLength, 0, kMinus1},
        {"blob no length", APPESC_SET_APP_BLOB, std::vector<BYTE>(3), 0, kMinus1},
        {"unknown code", 0x5011, std::vector<BYTE>(4), 4, 0},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> in = c.in;
        // The fill makes a stray write visible: a refused call must leave each byte at 0xEE, so a
        // caller never sees a half-written record.
        std::vector<BYTE> out(c.outSize, 0xEE);
        EXPECT_EQ(Esc(c.code, &in, &out), c.answer) << c.name;
        if (c.answer != 1) {
            EXPECT_EQ(out, std::vector<BYTE>(c.outSize, 0xEE)) << c.name;
        }
    }
    // Several rows hand in a malformed header table; none may leave even a partly parsed one
    // attached to the device.
    EXPECT_EQ(pdev_->headerTable, nullptr);
}

TEST_F(EscapeTest, PushedSettingsCountOnlyInsideTheOpenBracket) {
    std::vector<BYTE> settings(pdev_->settings, pdev_->settings + kSettingsContainerSize);
    // Everything else is copied from the current settings, so byte 50 alone tells whether a push
    // was taken. XOR with a nonzero value guarantees that it differs from the old one.
    settings[50] ^= 0x5A;
    const std::u16string pushed = u"Pushed";
    // The name is sent without a terminator, 12 bytes for six characters. Its length comes from
    // the input size, and the stored copy must still read back as a terminated string.
    std::vector<BYTE> name(pushed.size() * sizeof(WCHAR));
    std::memcpy(name.data(), pushed.data(), name.size());
    const BYTE before = pdev_->settings[50];
    // Outside the bracket the push is ignored.
    EXPECT_EQ(Esc(RDRESC_SET_SETTINGS, &settings, nullptr), 1u);
    EXPECT_EQ(pdev_->settings[50], before);
    ASSERT_TRUE(StartDocument());
    // Inside the bracket, before the job's output began, it is taken.
    EXPECT_EQ(Bracket(0), 1u);
    EXPECT_EQ(Esc(RDRESC_SET_SETTINGS, &settings, nullptr), 1u);
    EXPECT_EQ(pdev_->settings[50], settings[50]);
    EXPECT_EQ(Esc(RDRESC_SET_DOCUMENT_NAME, &name, nullptr), 1u);
    EXPECT_EQ(std::u16string(pdev_->jobOptions.documentName), pushed);
    EXPECT_EQ(Bracket(1), 1u);
    // Closing after a successful push leaves the received flag set and the lock flag clear.
    EXPECT_EQ(pdev_->jobOptions.jobData & (kJobDataReceived | kJobDataLock), kJobDataReceived);
    // Once output has begun a new push is locked out.
    ASSERT_TRUE(Page(true));
    // Inverting all bits makes the new value differ from the one taken earlier, so the inequality
    // below proves that the second push had no effect.
    settings[50] ^= 0xFF;
    EXPECT_EQ(Bracket(0), 1u);
    EXPECT_EQ(pdev_->jobOptions.jobData & kJobDataLock, kJobDataLock);
    // A locked-out settings push still answers 1, so the caller cannot tell from the answer that
    // it was dropped. The blob escape below answers -1 in the same state.
    EXPECT_EQ(Esc(RDRESC_SET_SETTINGS, &settings, nullptr), 1u);
    EXPECT_NE(pdev_->settings[50], settings[50]);
    EXPECT_EQ(Esc(RDRESC_SET_APP_BLOB, &name, nullptr), kMinus1);
    EXPECT_EQ(Bracket(1), 1u);
    EXPECT_TRUE(EndDocument());
}

TEST_F(EscapeTest, JobHeaderTableIsKeptForItsDestinations) {
    // Two entries of stride 12: "AB" and "WXYZ", the second with a placeholder at 1.
    std::vector<BYTE> table(16 + 2 * 12 + 2 * 4);
    // Entry 0 starts at 16 and entry 1 at 16 + 12 = 28. The placeholder positions follow the
    // entries at 16 + 2 * 12 = 40, one DWORD for each, so entry 1's is at 44. Entry 0's stays
    // zero, meaning none.
    const DWORD h[4] = {2, 12, 16, 40};
    std::memcpy(table.data(), h, 16);
    const DWORD two = 2, four = 4, one = 1;
    std::memcpy(table.data() + 16, &two, 4);
    std::memcpy(table.data() + 20, "AB", 2);
    std::memcpy(table.data() + 28, &four, 4);
    std::memcpy(table.data() + 32, "WXYZ", 4);
    std::memcpy(table.data() + 44, &one, 4);
    ASSERT_EQ(Esc(RDRESC_SET_JOB_HEADERS, &table, nullptr), 1u);
    BYTE* bytes = nullptr;
    DWORD length = 0, placeholder = 0;
    ASSERT_EQ(Rdr_PreparedJobHeader(pdev_, 1, &bytes, &length, &placeholder), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "WXYZ");
    EXPECT_EQ(placeholder, 1u);
    ASSERT_EQ(Rdr_PreparedJobHeader(pdev_, 0, &bytes, &length, &placeholder), 1);
    EXPECT_EQ(placeholder, 0u);
    // Index 2 equals the count and is the first one out of range; the lookup answers 0.
    EXPECT_EQ(Rdr_PreparedJobHeader(pdev_, 2, &bytes, &length, &placeholder), 0);
}

// The booklet count goes over the placeholder's spaces in the model's form (the sample wraps its
// attributes), leaving the spaces it does not need; a placeholder too short for it, or none,
// leaves the header as it was.
TEST_F(EscapeTest, TheBookletCountFillsItsPlaceholder) {
    // The filled-in text below is 27 characters long, so 38 spaces leave 11 over. The header's
    // length must not change, which is why the rest stays as spaces and is not removed.
    const std::string placeholder(38, ' ');
    std::string header = "@PJL JOB\r\n" + placeholder + "\r\n@PJL EOJ\r\n";
    // The placeholder position 10 is the length of "@PJL JOB" with its line end; 12 is the booklet
    // count to write.
    EXPECT_EQ(Rdr_FillBookletAttr(pdev_->modelFile, pdev_->baseFile, 12, 10,
                                  reinterpret_cast<BYTE*>(header.data()),
                                  static_cast<DWORD>(header.size())),
              1);
    EXPECT_EQ(header, "@PJL JOB\r\n@PJL SET JOBATTR=\"@BKTP=12\"" + std::string(11, ' ') +
                          "\r\n@PJL EOJ\r\n");
    // Position 0 means that there is no placeholder, which counts as success with nothing written.
    // Position 12 falls inside the ten spaces, leaving 8 for a text of 27, so the call answers 0.
    // The header must be unchanged in both cases.
    for (DWORD at : {0u, 12u}) {
        const std::string before = "@PJL JOB\r\n" + std::string(10, ' ') + "\r\n";
        std::string shorter = before;
        EXPECT_EQ(Rdr_FillBookletAttr(pdev_->modelFile, pdev_->baseFile, 12, at,
                                      reinterpret_cast<BYTE*>(shorter.data()),
                                      static_cast<DWORD>(shorter.size())),
                  at == 0 ? 1 : 0);
        EXPECT_EQ(shorter, before);
    }
}

// The output paper that stands in for one the printer lacks is the model's default, which the
// paper group decides (the sample defaults to Letter in the letter group, A4 elsewhere); a
// paper the job chose stays whatever the group.
TEST_F(EscapeTest, ASubstitutePaperFollowsThePaperGroup) {
    // The paper group is set without a Pdev, so it would outlast this test; the old value is put
    // back at the end. The checks in between must stay EXPECTs, since a failing ASSERT would
    // return before that.
    const int original = Sys_GetCountryPaperGroup(1);
    Rdr_SetPaperGroup(2);
    const auto region = [&](WORD group) {
        std::vector<BYTE> in = Bytes(group);
        return Esc(RDRESC_SET_PAPER_REGION, &in, nullptr);
    };
    // Widths in 1/18432 inch, truncated: Letter 8.5 inch, A4 210 mm.
    constexpr LONG kLetter = 156672, kA4 = 152390;
    const auto width = [&] { return pdev_->outputPaper.width; };
    pdev_->outputPaper.substitute = 1;
    EXPECT_EQ(region(1), 1u);
    EXPECT_EQ(width(), kLetter);
    EXPECT_EQ(region(2), 1u);
    // 210 / 25.4 * 18432 is 152390.55, so rounding in place of truncation would give 152391 and
    // fail here.
    EXPECT_EQ(width(), kA4);
    // With the substitute mark cleared, the paper counts as the job's own. Group 1 would otherwise
    // bring Letter back.
    pdev_->outputPaper.substitute = 0;
    EXPECT_EQ(region(1), 1u);
    EXPECT_EQ(width(), kA4);
    Rdr_SetPaperGroup(original);
}

TEST_F(EscapeTest, AnnotationAndMarginsRoundTrip) {
    AnnotationBlock block{};
    std::u16string user = u"ann", date = u"2026-12-14";
    // The terminators are not copied; the block's zero initialisation supplies them.
    std::memcpy(block.user, user.c_str(), user.size() * 2);
    std::memcpy(block.date, date.c_str(), date.size() * 2);
    std::vector<BYTE> out(sizeof(AnnotationBlock));
    // Nothing kept yet: zeroed block, -1.
    EXPECT_EQ(Esc(RDRESC_GET_ANNOTATION, nullptr, &out), kMinus1);
    std::vector<BYTE> in = Bytes(block);
    ASSERT_EQ(Esc(RDRESC_SET_ANNOTATION, &in, nullptr), 1u);
    pdev_->jobOptions.annotationOverridesPresent = 1;
    // Each slot first gets the no-override value, then slot 0 alone is set to 2 and must come back
    // as layout[0]. A slot left at another value would be taken as an override too.
    for (WORD& v : pdev_->jobOptions.annotationOverrides)
        v = kNoAnnotationOverride;
    pdev_->jobOptions.annotationOverrides[0] = 2;
    // The block is answered for the page about to be drawn, so four finished logical pages give
    // page number 5.
    pdev_->jobState.logicalPages = 4;
    ASSERT_EQ(Esc(RDRESC_GET_ANNOTATION, nullptr, &out), 1u);
    AnnotationBlock got;
    std::memcpy(&got, out.data(), sizeof got);
    EXPECT_EQ(std::u16string(got.user), u"ann");
    EXPECT_EQ(got.date[0], 0);  // its layout value does not place it
    EXPECT_EQ(got.pageNumber, 5);
    EXPECT_EQ(got.layout[0], 2);

    // The block's paper code names the job's margin record: that record's margins count.
    pdev_->jobMargins = MarginRecord{9, 9, {11, 12, 13, 14}};
    // Code 9 matches the job's margin record, so 11 is stored and the block's own 1 is not used.
    // Code 8 below matches nothing, so the block's margins are stored as sent.
    std::vector<BYTE> margins = Bytes(PageMarginBlock{9, {1, 2, 3, 4}});
    ASSERT_EQ(Esc(RDRESC_SET_PAGE_MARGINS, &margins, nullptr), 1u);
    EXPECT_EQ(pdev_->pageSetup.marginOverride[0], 11);
    margins = Bytes(PageMarginBlock{8, {1, 2, 3, 4}});
    ASSERT_EQ(Esc(RDRESC_SET_PAGE_MARGINS, &margins, nullptr), 1u);
    EXPECT_EQ(pdev_->pageSetup.marginOverride[3], 4);
    EXPECT_EQ(pdev_->pageSetup.marginOverridePaperCode, 8);
}

TEST_F(EscapeTest, DecorationAnswersFollowTheSheet) {
    // Filled with 0xEE so that the zeros expected outside a sheet must really have been written.
    std::vector<BYTE> out(sizeof(PageDecorationInfo), 0xEE);
    // Outside a sheet: all zero, answer 1.
    ASSERT_EQ(Esc(RDRESC_GET_PAGE_DECORATION, nullptr, &out), 1u);
    EXPECT_EQ(out, std::vector<BYTE>(out.size(), 0));
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    ASSERT_EQ(Rdr_EnsurePageStarted(pdev_), 0);
    // Two logical pages share a sheet, which makes the sheet watermark due on every second page
    // end.
    pdev_->jobOptions.nupCount = 2;
    pdev_->jobOptions.watermarkInFront = 1;
    pdev_->jobOptions.watermarkBehind = 1;
    // The input's DWORD selects the event: 0 for a page end and 1 for the document end.
    std::vector<BYTE> pageEnd = Bytes(DWORD{0});
    auto info = [&] {
        PageDecorationInfo i;
        std::memcpy(&i, out.data(), sizeof i);
        return i;
    };
    // The query is not a plain read: each page-end call counts one more page on the sheet. The
    // first fills half of it, the second completes it, and the third starts a new one. An extra
    // call here would shift all answers that follow.
    ASSERT_EQ(Esc(RDRESC_GET_PAGE_DECORATION, &pageEnd, &out), 1u);
    EXPECT_EQ(info().pageWatermarkDue, 1u);
    EXPECT_EQ(info().sheetWatermarkDue, 0u);  // half a sheet
    ASSERT_EQ(Esc(RDRESC_GET_PAGE_DECORATION, &pageEnd, &out), 1u);
    EXPECT_EQ(info().sheetWatermarkDue, 1u);  // the sheet is complete
    EXPECT_GT(info().printable[2], info().printable[0]);
    // At the document end after a third page the half-filled sheet is due.
    ASSERT_EQ(Esc(RDRESC_GET_PAGE_DECORATION, &pageEnd, &out), 1u);
    std::vector<BYTE> docEnd = Bytes(DWORD{1});
    ASSERT_EQ(Esc(RDRESC_GET_PAGE_DECORATION, &docEnd, &out), 1u);
    EXPECT_EQ(info().sheetWatermarkDue, 1u);
    EXPECT_EQ(info().pageWatermarkDue, 0u);
    // A count of 0 gives no sheet to fill and is refused. It goes back to 1 before the rest of the
    // document runs.
    pdev_->jobOptions.nupCount = 0;
    EXPECT_EQ(Esc(RDRESC_GET_PAGE_DECORATION, &docEnd, &out), kMinus1);
    pdev_->jobOptions.nupCount = 1;

    // The brackets: the watermark mode needs a watermark; the previous state comes back.
    std::vector<BYTE> state(4);
    std::vector<BYTE> begin = Bytes(DWORD{1});
    EXPECT_EQ(Esc(RDRESC_WATERMARK_BRACKET, &begin, &state), 1u);
    EXPECT_EQ(Rdr_InDecorationDrawing(pdev_), 1);
    EXPECT_EQ(Rdr_IsClipBypassed(pdev_), 1);
    std::vector<BYTE> end = Bytes(DWORD{0});
    // The output receives the state from before the call. Closing therefore reports 1, the value
    // that the opening call set.
    EXPECT_EQ(Esc(RDRESC_WATERMARK_BRACKET, &end, &state), 1u);
    DWORD before = 0;
    std::memcpy(&before, state.data(), 4);
    EXPECT_EQ(before, 1u);
    // Without any watermark the bracket cannot be opened, but closing must still be accepted, so a
    // caller may always send the end. The output is optional in both directions.
    pdev_->jobOptions.watermarkInFront = pdev_->jobOptions.watermarkBehind = 0;
    EXPECT_EQ(Esc(RDRESC_WATERMARK_BRACKET, &begin, nullptr), kMinus1);
    EXPECT_EQ(Esc(RDRESC_WATERMARK_BRACKET, &end, nullptr), 1u);
    EXPECT_EQ(Esc(RDRESC_ANNOTATION_BRACKET, &begin, nullptr), 1u);
    EXPECT_EQ(Rdr_IsClipBypassed(pdev_), 1);
    EXPECT_EQ(Esc(RDRESC_ANNOTATION_BRACKET, &end, nullptr), 1u);
    std::vector<BYTE> origin(8);
    EXPECT_EQ(Esc(RDRESC_SET_DECORATION_ORIGIN, &origin, nullptr), 1u);
    ASSERT_TRUE(Rdr_SendPage(&surface_));
    EXPECT_TRUE(EndDocument());
}

TEST_F(EscapeTest, FeatureTableFollowsTheInterfaceVersion) {
    const struct {
        DWORD version;
        WORD feature;
        ULONG answer;
        DWORD flags;
    } cases[] = {
        {0x2000000, 4354, 1, 0},  {0x2010000, 4354, 1, 16}, {0x2000000, 4355, Neg(-3), 0},
        {0x2000000, 4353, 1, 15}, {0x2010000, 4357, 1, 0},  {0x2000000, 4360, Neg(-3), 0},
    };
    for (const auto& c : cases) {
        // The version is fixed at first use and kept in the escape state, so that state has to go
        // before each row can take effect with its own version.
        Rdr_FreeEscapeState(pdev_);
        UseInterfaceVersion(c.version);
        std::vector<BYTE> out(sizeof(AppFeatureInfo));
        const DWORD size = sizeof(AppFeatureInfo);
        // The output buffer also carries input: its first four bytes hold the record's size before
        // the call.
        std::memcpy(out.data(), &size, 4);
        ASSERT_EQ(Control(3, c.feature, &out), c.answer) << c.feature;
        if (c.answer != 1) continue;
        AppFeatureInfo info;
        std::memcpy(&info, out.data(), sizeof info);
        const DWORD flags = info.flags;  // a packed member, read by value
        EXPECT_EQ(flags, c.flags) << c.feature;
    }
    Rdr_FreeEscapeState(pdev_);
    UseInterfaceVersion(0x2010000);
    SetNumber(setting::kEmfSpooling, 1);
    std::vector<BYTE> out(sizeof(AppFeatureInfo));
    // The table shows this feature answering 1 at the same version, so the -3 comes from the
    // spooling setting alone.
    EXPECT_EQ(Control(3, 4354, &out), Neg(-3));
    std::vector<BYTE> tag(4);
    ASSERT_EQ(Control(0x6585, 0, &tag), 1u);
    EXPECT_EQ(tag, (std::vector<BYTE>{'U', 'D', 'O', 'Z'}));
}

TEST_F(EscapeTest, LayoutOverridesHoldForTheJobOnly) {
    ASSERT_EQ(Control(1, 0), 1u);
    SetNumber(setting::kNupCount, 1);
    // Function 0x1304 sets the page count per sheet and 0x1303 reads it back into a two-byte
    // output. A count of 3 is refused with -5, an unknown function with -3, and a query without
    // output with -4.
    std::vector<BYTE> set = Bytes(AppEscHeader{8, 0x1304, 4});
    ASSERT_EQ(Esc(APPESC_LAYOUT, &set, nullptr), 1u);
    std::vector<BYTE> query = Bytes(AppEscHeader{8, 0x1303, 0});
    std::vector<BYTE> out(2);
    ASSERT_EQ(Esc(APPESC_LAYOUT, &query, &out), 1u);
    EXPECT_EQ(out[0], 1);  // the settings' value until the job begins
    std::vector<BYTE> bad = Bytes(AppEscHeader{8, 0x1304, 3});
    EXPECT_EQ(Esc(APPESC_LAYOUT, &bad, nullptr), Neg(-5));
    std::vector<BYTE> other = Bytes(AppEscHeader{8, 0x1399, 0});
    EXPECT_EQ(Esc(APPESC_LAYOUT, &other, nullptr), Neg(-3));
    EXPECT_EQ(Esc(APPESC_LAYOUT, &query, nullptr), Neg(-4));

    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Page(true));
    // The override enters the settings only while the job runs. Ending the document must bring
    // back the earlier value of 1, or the next job would inherit 4.
    EXPECT_EQ(Rdr_GetSettingShort(pdev_, setting::kNupCount), 4);
    EXPECT_EQ(pdev_->jobOptions.nupCount, 4);
    EXPECT_TRUE(EndDocument());
    EXPECT_EQ(Rdr_GetSettingShort(pdev_, setting::kNupCount), 1);
}

TEST_F(EscapeTest, ColourModeNeedsTheSwitchAndNoDocument) {
    UseInterfaceVersion(0x2010000);
    ASSERT_EQ(Control(1, 0), 1u);
    auto mode = [&](WORD code) {
        std::vector<BYTE> in = Bytes(code);
        return Esc(APPESC_COLOR_MODE, &in, nullptr);
    };
    // A nonzero result means that the feature is not available, which depends on the sample model.
    // In that case the escape answers 0 and the remaining steps do not apply.
    if (Rdr_CheckAppFeature(pdev_, 4355, nullptr) != 0) {
        EXPECT_EQ(mode(0x1201), 0u);  // a model without colour has no colour feature
        return;
    }
    // The order of the calls is the point: 0x1204 is refused with -6 until 0x1201 has been
    // accepted, and then stores mode 2. During a document even 0x1201 gets -6.
    EXPECT_EQ(mode(0x1204), Neg(-6));
    EXPECT_EQ(mode(0x1200), Neg(-3));
    EXPECT_EQ(mode(0x1201), 1u);
    EXPECT_EQ(mode(0x1204), 1u);
    EXPECT_EQ(pdev_->appEscapes->colourMode, 2);
    ASSERT_TRUE(StartDocument());
    EXPECT_EQ(mode(0x1201), Neg(-6));
    EXPECT_TRUE(EndDocument());
}

TEST_F(EscapeTest, AppBlobSlot) {
    // The record is a DWORD length followed by that many bytes, and the input ends right after
    // them.
    auto put = [&](std::vector<BYTE> bytes) {
        std::vector<BYTE> in(4 + bytes.size());
        const DWORD n = static_cast<DWORD>(bytes.size());
        std::memcpy(in.data(), &n, 4);
        std::copy(bytes.begin(), bytes.end(), in.begin() + 4);
        return Esc(APPESC_SET_APP_BLOB, &in, nullptr);
    };
    ASSERT_EQ(put({1, 2, 3, 4, 5}), 1u);
    // Selector 0 returns the blob's size and selector 1 its bytes. A reader asks for the size
    // first because the data output must match it exactly; four bytes for a blob of five are
    // refused untouched.
    std::vector<BYTE> sizeSel = Bytes(WORD{0});
    std::vector<BYTE> dataSel = Bytes(WORD{1});
    std::vector<BYTE> size(4);
    ASSERT_EQ(Esc(RDRESC_GET_APP_BLOB, &sizeSel, &size), 1u);
    EXPECT_EQ(size[0], 5);
    std::vector<BYTE> wrong(4, 0xEE);
    EXPECT_EQ(Esc(RDRESC_GET_APP_BLOB, &dataSel, &wrong), kMinus1);
    EXPECT_EQ(wrong, std::vector<BYTE>(4, 0xEE));
    std::vector<BYTE> data(5);
    ASSERT_EQ(Esc(RDRESC_GET_APP_BLOB, &dataSel, &data), 1u);
    EXPECT_EQ(data, (std::vector<BYTE>{1, 2, 3, 4, 5}));
    // Storing over an occupied slot does not replace the blob: the call fails and the slot is
    // emptied as well. The next store starts from an empty slot, and one of zero length is
    // accepted.
    EXPECT_EQ(put({1, 2}), kMinus1);
    EXPECT_EQ(pdev_->escapeBlobs[0], nullptr);
    EXPECT_EQ(put({}), 1u);
    EXPECT_EQ(Rdr_IsAppDataAttached(pdev_), 1);
}

TEST(JpegPieces, TransfersRunInSequenceAndIdsWrap) {
    Pdev pdev{};
    AppEscapeState state{};
    pdev.appEscapes = &state;
    // An id of 0 asks for a new transfer and the answer is the id assigned to it. Later pieces
    // pass that id, and their offset must continue where the last piece ended. An answer of 0
    // means refused.
    auto piece = [&](WORD id, DWORD offset, DWORD size) {
        JpegTransferRecord r{};
        r.total = 300;
        r.transferId = id;
        r.pieceOffset = offset;
        r.pieceSize = size;
        return Rdr_CollectJpegPiece(&pdev, &r);
    };
    const WORD n = piece(0, 0, 100);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(piece(n, 100, 100), n);
    EXPECT_EQ(piece(n, 100, 100), 0);  // repeated: refused, the transfer runs on
    // 200 + 100 reaches the total of 300, which ends the transfer and clears the current id.
    EXPECT_EQ(piece(n, 200, 100), n);  // complete
    EXPECT_EQ(state.currentTransferId, 0);
    EXPECT_EQ(piece(0, 0, 400), 0);  // beyond the total
    state.currentTransferId = 0;
    // 0x3FFF is the last id in use. The next one wraps to 1 and skips 0, since 0 already stands
    // for both a new transfer and a refusal.
    state.lastTransferId = 0x3FFF;
    EXPECT_EQ(piece(0, 0, 10), 1);
    // The offset of 10 would continue the running transfer correctly, so the refusal is due to the
    // id alone. Unlike a repeated piece, it also ends the transfer.
    EXPECT_EQ(piece(7, 10, 10), 0);  // another id drops the transfer
    EXPECT_EQ(state.currentTransferId, 0);
}

TEST(JpegScan, FindsTheFrameOnlyInsideTheData) {
    // A start marker, an application segment whose length of 4 covers its own two bytes and two of
    // data, then a frame header: 8 bits, 16 by 16, 3 components. The data stops at the component
    // count although the frame's length says 17, so the scan needs no bytes beyond that count.
    const std::vector<BYTE> frame3 = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x11, 0x22, 0xFF,
                                      0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03};
    // The answer is the component count, or -1 if no complete frame header is found. Stuffed zeros
    // and restart markers carry no length and are stepped over. A segment length below 2 cannot
    // even cover its own field, so it ends the scan.
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        int answer;
    } cases[] = {
        {"colour frame", frame3, 3},
        {"grey frame", {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8, 0, 1, 0, 1, 1}, 1},
        {"restart and stuffing",
         {0xFF, 0xD8, 0x12, 0xFF, 0x00, 0xFF, 0xD3, 0xFF, 0xC1, 0, 8, 8, 0, 1, 0, 1, 3},
         3},
        {"no start", {0xFF, 0xC0, 0, 8, 8, 0, 1, 0, 1, 3}, -1},
        {"end first", {0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xC0, 0, 8, 8, 0, 1, 0, 1, 3}, -1},
        {"frame cut", {0xFF, 0xD8, 0xFF, 0xC0, 0, 8, 8, 0, 1, 0, 1}, -1},
        {"length below 2",
         {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xC0, 0, 8, 8, 0, 1, 0, 1, 3},
         -1},
        {"length past end", {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF}, -1},
        {"marker cut", {0xFF, 0xD8, 0xFF}, -1},
        {"empty", {}, -1},
    };
    for (const auto& c : cases) {
        // An exact copy on the heap, so a read past the end shows.
        std::vector<BYTE> data(c.bytes);
        EXPECT_EQ(
            Rdr_ScanJpeg(data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size())),
            c.answer)
            << c.name;
    }
}

}  // namespace
