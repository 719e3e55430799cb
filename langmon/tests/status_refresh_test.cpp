// Status refresh through the port driver's device ID on parallel and USB ports: the questions
// asked, the attempts, the acceptance rule, supported, unsupported and silent printers, the
// status defaults, and the PJL replies read back. Waits of seconds run on the virtual clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "inner_fixture.h"
#include "lm_job_wrap.h"
#include "lm_model.h"
#include "lm_refresh.h"
#include "lm_status_ports.h"
#include "lm_status_vars.h"
#include "lm_vocabulary.h"
#include "plat/clock.h"
#include "plat/print_monitor.h"
#include "plat/spooler.h"

namespace {

using namespace lm;

// Complete by the acceptance rule, as it ends with a semicolon; kOther is just as complete and
// differs in its maker and model.
const std::string kSupported = std::string("MFG:Quoratek;MDL:") + kModel7480Name + ";CMD:PJL;";
const std::string kOther = "MFG:Elsewhere;MDL:Z901q for Vellumo 9999;CMD:PJL;";

struct Published {
    int variables = 0;
    int portStatus = 0;
};
// The hooks that raise these counts are lambdas without captures, so the counts live outside the
// fixture.
Published g_published;

// Each test opens one scripted port at a time and calls the refresh code directly. Publication is
// replaced by counters, so a test sees how often it was asked for while the status records stay as
// the refresh left them.
class StatusRefreshTest : public LangmonInnerTest {
  protected:
    void SetUp() override {
        LangmonInnerTest::SetUp();
        plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0});
        Start();
        // Copied before the hooks are replaced. The table outlives the test, so TearDown has to
        // put the old hooks back or later tests would run with these counters.
        saved_ = Lm_StatusPorts();
        g_published = {};
        Lm_StatusPorts().publishStatusVariables = [](LmPortContext*) {
            return ++g_published.variables;
        };
        Lm_StatusPorts().publishPortStatus = [](LmPortContext*) { ++g_published.portStatus; };
    }
    void TearDown() override {
        // Null when the test opened no port or has already freed its context.
        if (c_) Lm_FreePortContext(c_);
        Lm_StatusPorts() = saved_;
        LangmonInnerTest::TearDown();
    }
    // The device ID is scripted before the context is opened, so it is in place for whatever the
    // port is asked from then on. c_ is overwritten without being freed: a test that opens a
    // second port frees the first context itself.
    LmPortContext* Port(const char16_t* name, const std::string& deviceId) {
        plat::PortScript script;
        script.deviceId = deviceId;
        plat::ScriptPort(name, script);
        port_ = name;
        c_ = OpenContext(name);
        return c_;
    }
    // The recorded calls on the current port that begin with the prefix, in the order they were
    // made.
    std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& call : plat::ReadPortRecord(port_).calls)
            if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }
    std::vector<uint32_t> Words(const char* name) { return StatusWords(c_, name); }
    // Requires the store to report 1, so it serves for values that are new to the variable; the
    // size goes over in bytes, four to a word.
    void SetWords(const char* name, std::vector<uint32_t> words) {
        ASSERT_EQ(
            Lm_SetStatusVariable(c_, name, words.data(), static_cast<uint32_t>(words.size() * 4)),
            1u);
    }
    // Refreshes until the printer counts as silent, the clock moving on between refreshes.
    void RefreshWhileSilent(int times, DWORD apartMs) {
        for (int i = 0; i < times; ++i) {
            // The clock moves between refreshes, not before the first or after the last: three
            // refreshes 1000 ms apart advance it by 2000 ms.
            if (i) plat::AdvanceClock(apartMs);
            EXPECT_FALSE(Lm_RefreshStatus(c_));
        }
    }

    LmPortContext* c_ = nullptr;
    std::u16string port_;
    LmStatusPorts saved_{};
};

TEST(DeviceIdAcceptance, EndsWithASemicolonAndHasNoLongRunOfSpaces) {
    struct Case {
        std::string text;
        bool accepted;
    };
    // Spaces after the last semicolon are allowed, other text there is not. A run of 256 spaces
    // passes and one of 257 fails, and the limit also holds for trailing spaces. An empty or blank
    // text has no semicolon to end with.
    const Case cases[] = {
        {"MFG:A;MDL:B;", true},
        {"MFG:A;MDL:B;   ", true},
        {"MFG:A;MDL:B", false},
        {"MFG:A;MDL:B; x", false},
        {"", false},
        {"   ", false},
        {"MFG:A;" + std::string(256, ' ') + "MDL:B;", true},
        {"MFG:A;" + std::string(257, ' ') + "MDL:B;", false},
        {"MFG:A;MDL:B;" + std::string(257, ' '), false},
    };
    // The length passed counts the terminating zero, hence the + 1.
    for (const Case& c : cases)
        EXPECT_EQ(Lm_IsDeviceIdComplete(c.text.c_str(), c.text.size() + 1), c.accepted)
            << '"' << c.text << '"';
}

TEST_F(StatusRefreshTest, TheModelKeyDecidesWhetherThePrinterIsSupported) {
    // The port's own device ID stays empty because the texts are handed straight to
    // Lm_CheckSupportedModel.
    Port(u"USB001", "");
    // The mask a model text gives; without a model key the port's mask stays as it was.
    constexpr uint64_t kBefore = 0xF0;
    struct Case {
        std::string text;
        uint64_t mask;
    };
    // MDL and MODEL are both keys, and spaces around the value are ignored. The whole value has to
    // match, so "Plus" after the name gives mask 0, as does an empty value. XMDL is not the key,
    // although it ends in its letters, so that text counts as having no model.
    const Case cases[] = {
        {kSupported, kModel7480.supportedModelMask},
        {std::string("MODEL:") + kModel7480Name + ";", kModel7480.supportedModelMask},
        {std::string("MFG:Q; MDL: ") + kModel7480Name + " ;", kModel7480.supportedModelMask},
        {std::string("MDL:") + kModel7480Name + " Plus;", 0},
        {"MDL:;", 0},
        {kOther, 0},
        {std::string("XMDL:") + kModel7480Name + ";", kBefore},
        {"MFG:Quoratek;", kBefore},
    };
    for (const Case& k : cases) {
        // Set again for each case, so that a mask left alone (0xF0) can be told from one cleared
        // to 0 by an unknown model.
        c_->modelMask = kBefore;
        EXPECT_EQ(Lm_CheckSupportedModel(c_, k.text.c_str()),
                  k.mask == kModel7480.supportedModelMask ? TRUE : FALSE)
            << k.text;
        EXPECT_EQ(c_->modelMask, k.mask) << k.text;
    }
}

TEST_F(StatusRefreshTest, ASupportedPrinterOnUsbBecomesKnownFromOneDeviceIdQuestion) {
    Port(u"USB001", kSupported);
    ASSERT_EQ(c_->kind & (LMPORT_LOCAL | LMPORT_TWO_WAY), LMPORT_LOCAL | LMPORT_TWO_WAY);
    // Starts out as not answering, so the test also shows that an answer clears that state.
    c_->state |= LMSTATE_NO_ANSWER;
    EXPECT_TRUE(Lm_RefreshStatus(c_));
    // Comparing both bits at once checks that the first was set and the second cleared.
    EXPECT_EQ(c_->state & (LMSTATE_PRINTER_KNOWN | LMSTATE_NO_ANSWER), LMSTATE_PRINTER_KNOWN);
    EXPECT_EQ(c_->modelMask, kModel7480.supportedModelMask);
    // A recorded control call shows the code in hex, the input size and the output size: here
    // nothing goes in and up to 2047 bytes may come back.
    EXPECT_EQ(Calls("Control"), std::vector<std::string>{"Control 16000C 0 2047"});
    // The port was started for the question with the status document, and ended again.
    EXPECT_EQ(Calls("StartDocPort").size(), 1u);
    EXPECT_EQ(Calls("EndDocPort").size(), 1u);
    // The refresh started the port itself, so it must not leave it marked as started.
    EXPECT_EQ(c_->state & LMSTATE_PORT_STARTED, 0u);
    LmStatusVariable* model = Lm_FindStatusVariable("PrinterModel", c_->statusVariables, c_);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(model->data), kModel7480Name);
}

TEST_F(StatusRefreshTest, TheMakersUsbPortAnswersWithALengthPrefix) {
    Port(u"QTUSB003", kSupported);
    EXPECT_TRUE(Lm_RefreshStatus(c_));
    // This port has a control code of its own, and its buffer is two bytes larger, 2047 + 2, for
    // the length in front of the text.
    EXPECT_EQ(Calls("Control"), std::vector<std::string>{"Control 220414 0 2049"});
    EXPECT_EQ(c_->modelMask, kModel7480.supportedModelMask);
    // Port() below overwrites c_, so the first context is freed here; TearDown frees the second.
    Lm_FreePortContext(c_);
    // Two bytes, the prefix alone, are no answer.
    Port(u"QTUSB004", "");
    EXPECT_FALSE(Lm_RefreshStatus(c_));
    EXPECT_EQ(c_->state & LMSTATE_PRINTER_KNOWN, 0u);
}

TEST_F(StatusRefreshTest, AMalformedDeviceIdChangesNothing) {
    // The supported model without the closing semicolon: the text is refused as incomplete before
    // its model can count.
    Port(u"USB001", std::string("MFG:Quoratek;MDL:") + kModel7480Name);
    SetWords("PrinterStatus", {0, 0x800, 0});
    c_->state |= LMSTATE_NO_ANSWER;
    EXPECT_FALSE(Lm_RefreshStatus(c_));
    // The refused answer neither makes the printer known nor ends its no-answer state.
    EXPECT_EQ(c_->state & (LMSTATE_PRINTER_KNOWN | LMSTATE_NO_ANSWER), LMSTATE_NO_ANSWER);
    EXPECT_EQ(c_->modelMask, 0u);
    EXPECT_EQ(Words("PrinterStatus"), (std::vector<uint32_t>{0, 0x800, 0}));
    // With no status changed there is nothing to publish.
    EXPECT_EQ(g_published.variables, 0);
}

TEST_F(StatusRefreshTest, AnUnsupportedPrinterShowsSoAndKeepsOnlyItsNames) {
    Port(u"USB001", kOther);
    // Bits chosen to show what survives: the 5, 0x800 and 0x10000 must go, 0x200 comes in, and 0x8
    // of the third word is kept, giving {0, 0x200, 0x8}.
    SetWords("PrinterStatus", {5, 0x800, 0x8 | 0x10000});
    // Known beforehand, so the refresh has to take the state back.
    c_->state |= LMSTATE_PRINTER_KNOWN;
    EXPECT_FALSE(Lm_RefreshStatus(c_));
    EXPECT_EQ(c_->state & LMSTATE_PRINTER_KNOWN, 0u);
    EXPECT_EQ(Words("PrinterStatus"), (std::vector<uint32_t>{0, 0x200, 0x8}));
    // A lower bound, because the variables may be published more than once in a refresh; the port
    // status is written exactly once.
    EXPECT_GE(g_published.variables, 1);
    EXPECT_EQ(g_published.portStatus, 1);
    // Not answering-and-supported: the printer's own error values are unknown.
    for (const char* name : {"ErrCoverOpen", "ErrSupplies", "ErrPeriodicChange", "IconState",
                             "TonerRemain", "CRURemain"})
        EXPECT_EQ(Words(name), std::vector<uint32_t>{0xFFFFFFFF}) << name;
    LmStatusVariable* manufacturer =
        Lm_FindStatusVariable("PrinterManufacturer", c_->statusVariables, c_);
    // The maker's name is still taken from the device ID of an unsupported printer.
    ASSERT_NE(manufacturer->data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(manufacturer->data), "Elsewhere");
    // Already shown: a second refresh publishes nothing new.
    int published = g_published.portStatus;
    EXPECT_FALSE(Lm_RefreshStatus(c_));
    EXPECT_EQ(g_published.portStatus, published);
}

TEST_F(StatusRefreshTest, APrinterIsSilentOnlyAfterRepeatedMissesOverAWhile) {
    // An empty device ID plays the printer that gives no answer.
    Port(u"USB001", "");
    SetWords("PrinterStatus", {0, 0x800, 0x8});
    // Idle: one question a refresh, no pause.
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(Lm_RefreshStatus(c_));
    // The virtual clock has not moved, so an idle refresh did not wait; in a job the attempts are
    // a second apart.
    EXPECT_EQ(GetTickCount64() - start, 0u);
    EXPECT_EQ(Calls("Control").size(), 1u);
    // Three misses within a moment are not yet silence.
    RefreshWhileSilent(2, 1000);
    // The two refreshes above come at once and 1000 ms later, so the three misses span one second:
    // enough misses, but too little time.
    EXPECT_EQ(c_->state & LMSTATE_NO_ANSWER, 0u);
    EXPECT_EQ(Words("PrinterStatus"), (std::vector<uint32_t>{0, 0x800, 0x8}));
    EXPECT_EQ(g_published.variables, 0);
    // Long enough: silent, once.
    plat::AdvanceClock(kSilentAfterMs);
    // The fourth miss, now at least kSilentAfterMs after the first, is the one that makes the
    // printer silent.
    EXPECT_FALSE(Lm_RefreshStatus(c_));
    EXPECT_NE(c_->state & LMSTATE_NO_ANSWER, 0u);
    // 0x100 replaces 0x800 in the second word, while 0x8 in the third is kept.
    EXPECT_EQ(Words("PrinterStatus"), (std::vector<uint32_t>{0, 0x100, 0x8}));
    EXPECT_EQ(g_published.portStatus, 1);
    int published = g_published.variables;
    // Three more misses, far apart: a printer already silent is not announced again, so both
    // counts stay as they were.
    RefreshWhileSilent(3, kSilentAfterMs);
    EXPECT_EQ(g_published.variables, published);
    EXPECT_EQ(g_published.portStatus, 1);
    // An answer starts the count again.
    plat::PortScript script;
    // The same open port now answers; the context is kept, so its count of misses and its silent
    // state are what the next refresh has to undo.
    script.deviceId = kSupported;
    plat::ScriptPort(u"USB001", script);
    EXPECT_TRUE(Lm_RefreshStatus(c_));
    EXPECT_EQ(c_->state & LMSTATE_NO_ANSWER, 0u);
    EXPECT_EQ(c_->silentRefreshes, 0);
}

TEST_F(StatusRefreshTest, InAJobThreeAttemptsASecondApart) {
    Port(u"LPT1:", "");
    ASSERT_NE(c_->kind & LMPORT_TWO_WAY, 0u);
    // The job state makes the difference: outside a job a refresh asks once.
    c_->state |= LMSTATE_IN_JOB;
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(Lm_RefreshStatus(c_));
    // Three attempts have two pauses of 1000 ms between them; there is none after the last.
    EXPECT_EQ(GetTickCount64() - start, 2000u);
    EXPECT_EQ(Calls("Control"), std::vector<std::string>(3, "Control 16000C 0 2047"));
}

TEST_F(StatusRefreshTest, JobsOfASilentPrinterAreReleasedNotDeletedUnlessCancelled) {
    plat::PrinterSetup setup;
    setup.name = u"Office";
    setup.port = u"USB001";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    // Both rounds run the same silent printer; what differs is whether the spooler has cancelled
    // the job.
    for (bool cancelling : {false, true}) {
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr));
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
        // A document without data is enough to get a real job number, against which the spooler
        // can record control commands. StartDocPrinterW returns 0 on failure, which is checked
        // below.
        DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        EndDocPrinter(printer);
        ClosePrinter(printer);
        ASSERT_NE(job, 0u);
        Port(u"USB001", "");
        SetWords("PrinterStatus", {0, 0x800, 0});
        // The job counts as running with data already sent. The cast gives both branches of the
        // choice the same type.
        c_->state |= LMSTATE_IN_JOB | LMSTATE_DATA_SENT |
                     (cancelling ? uint32_t{LMSTATE_JOB_CANCELLED_BY_SPOOLER} : 0u);
        // The context and its job list must name the spooler's job, or the commands looked up
        // below would belong to another one.
        c_->jobId = job;
        Lm_AddJobRecord(job, c_);
        // Three misses with kSilentAfterMs between them meet both conditions for silence, the
        // count and the time.
        RefreshWhileSilent(3, kSilentAfterMs);
        EXPECT_NE(c_->state & LMSTATE_NO_ANSWER, 0u);
        std::vector<DWORD> commands;
        plat::ReadJobControls(job, &commands);
        // The delete command must be there when the job was cancelled and absent otherwise; other
        // commands are not judged.
        bool deleted = std::count(commands.begin(), commands.end(), DWORD{JOB_CONTROL_DELETE}) > 0;
        EXPECT_EQ(deleted, cancelling);
        Lm_FreePortContext(c_);
        // Cleared after freeing, since otherwise TearDown would free the last round's context a
        // second time.
        c_ = nullptr;
    }
}

TEST_F(StatusRefreshTest, ErrorVariablesGoBackToNoErrorUnlessAStatusBitKeepsThem) {
    Port(u"USB001", kSupported);
    // A successful refresh first, so that the reset below finds a printer that answers.
    ASSERT_TRUE(Lm_RefreshStatus(c_));
    // 7 is just a marker that differs from the no-error value 0xFFFFFFFF, so a kept variable can
    // be told from a reset one.
    for (const char* name : {"ErrPaperJam", "ErrHWError", "ErrBinError", "ErrOtherError",
                             "ErrPaperSizeError", "ErrCoverOpen"})
        SetWords(name, {7});
    SetWords("ErrNoPaper2", {7, 7});
    // A jam (word 2 bit 0x8) keeps ErrPaperJam; word 1 bit 0x2000 keeps ErrOtherError.
    SetWords("PrinterStatus", {0x2000, 0x8, 0});
    // The refresh above may have published, so the counts start again from zero.
    g_published = {};
    // With false the reset does not publish while the printer answers; the call with true further
    // down publishes once.
    Lm_ResetStatusDefaults(c_, false);
    EXPECT_EQ(Words("ErrPaperJam"), std::vector<uint32_t>{7});
    EXPECT_EQ(Words("ErrOtherError"), std::vector<uint32_t>{7});
    EXPECT_EQ(Words("ErrHWError"), std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(Words("ErrBinError"), std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(Words("ErrPaperSizeError"), std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(Words("ErrNoPaper2"), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}));
    // The printer answers: what it reports itself is left alone, and nothing is published.
    EXPECT_EQ(Words("ErrCoverOpen"), std::vector<uint32_t>{7});
    EXPECT_EQ(g_published.variables, 0);
    Lm_ResetStatusDefaults(c_, true);
    EXPECT_EQ(g_published.variables, 1);

    // The display defaults only while the printer does not answer.
    SetWords("IconState", {3});
    // The printer answers, so its own icon state stays; the same call after LMSTATE_NO_ANSWER is
    // set replaces it.
    Lm_ResetDisplayVariables(c_, false);
    EXPECT_EQ(Words("IconState"), std::vector<uint32_t>{3});
    c_->state |= LMSTATE_NO_ANSWER;
    Lm_ResetDisplayVariables(c_, false);
    EXPECT_EQ(Words("IconState"), std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(Words("PrinterDisplay"), std::vector<uint32_t>(33, 0));
    // vqlangmon's trays: the bypass and four trays of paper size 9.
    std::vector<uint32_t> bins = Words("PrinterBinConfig");
    // One word for the count, then five entries of 12 bytes, three words each: 16 words in all.
    ASSERT_EQ(bins.size(), 1u + 5 * 3);
    EXPECT_EQ(bins[0], 5u);
    // The entries are compared as bytes, starting after the count word.
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(bins.data() + 1);
    const uint8_t bypass[12] = {0xD1, 0x07, 0xD1, 0x07, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(entries, bypass, 12), 0);
    for (uint8_t tray = 1; tray <= 4; ++tray) {
        const uint8_t expected[12] = {tray, 0, 3, 0, 9, 0, 0xF9, 0, 0, 0, 0, 0};
        // The bypass is entry 0, so tray 1 starts at byte 12 and tray 4 at byte 48.
        EXPECT_EQ(memcmp(entries + 12 * tray, expected, 12), 0) << int(tray);
    }
}

// Each PrinterStatus bit that keeps an error variable, alone in its word: the variables whose
// rows hold it keep their value, every other one goes back to its no-error value; while the
// printer does not answer, the three it reports itself are forced to unknown and published.
TEST_F(StatusRefreshTest, EachStatusBitKeepsExactlyTheErrorVariablesOfItsRows) {
    // The bits of the three PrinterStatus words that keep the variable; a zero word holds none.
    struct Row {
        const char* name;
        uint32_t bits[3];
    };
    // A bit may stand in more than one row: 0x40000 of the third word is in ErrPaperSizeError and
    // also part of 0x44840000, so it keeps ErrNoPaper2 as well.
    const Row rows[] = {
        {"ErrPaperJam", {0, 0x8, 0x10000}},  {"ErrPaperSizeError", {0, 0, 0x40000}},
        {"ErrNoPaper2", {0, 0, 0x44840000}}, {"ErrCoverOpen", {0, 0, 0x8000}},
        {"ErrHWError", {0, 0x80, 0}},        {"ErrSupplies", {0, 0x80000000, 0x26002}},
        {"ErrBinError", {0, 0x40004010, 0}}, {"ErrPeriodicChange", {0, 0, 0x80800}},
        {"ErrOtherError", {0x12000, 0, 0}},
    };
    const std::vector<uint32_t> noError = {0xFFFFFFFF};
    // ErrNoPaper2 holds two words, so its no-error value does too.
    const std::vector<uint32_t> noPaper = {0xFFFFFFFF, 0xFFFFFFFF};
    // These three follow whether the printer answers, not the status bits.
    auto printerReported = [](const std::string& name) {
        return name == "ErrCoverOpen" || name == "ErrSupplies" || name == "ErrPeriodicChange";
    };
    Port(u"USB001", kSupported);
    ASSERT_TRUE(Lm_RefreshStatus(c_));
    for (bool answering : {true, false}) {
        for (int word = 0; word < 3; ++word) {
            // Walks all 32 bits: shifting the top bit out leaves 0, which ends the loop.
            for (uint32_t bit = 1; bit; bit <<= 1) {
                bool used = false;
                for (const Row& r : rows)
                    used = used || (r.bits[word] & bit);
                // A bit found in no row keeps nothing, so it is left out.
                if (!used) continue;
                // Ignores the result of the store and checks the words read back, unlike SetWords:
                // a variable that kept its 7 in the round before already holds the value.
                auto put = [&](const char* name, std::vector<uint32_t> words) {
                    Lm_SetStatusVariable(c_, name, words.data(),
                                         static_cast<uint32_t>(words.size() * 4));
                    ASSERT_EQ(Words(name), words);
                };
                for (const Row& r : rows)
                    put(r.name, std::string(r.name) == "ErrNoPaper2" ? std::vector<uint32_t>{7, 7}
                                                                     : std::vector<uint32_t>{7});
                std::vector<uint32_t> status = {0, 0, 0};
                // The bit stands alone in all three words, so whatever is kept is kept by it.
                status[word] = bit;
                put("PrinterStatus", status);
                if (answering) {
                    c_->state &= ~LMSTATE_NO_ANSWER;
                } else {
                    c_->state |= LMSTATE_NO_ANSWER;
                }
                // Storing the test values has marked records as changed; clearing the marks shows
                // which ones the reset itself changes. The table ends at the record without a
                // name.
                for (LmStatusVariable* r = c_->statusVariables; r->name; ++r)
                    r->changed = 0;
                g_published = {};
                Lm_ResetStatusDefaults(c_, false);
                for (const Row& r : rows) {
                    // Names the failing case. Words count from 1 here, as in the comments, while
                    // the arrays count from 0.
                    SCOPED_TRACE(std::string(r.name) + " word " + std::to_string(word + 1) +
                                 " bit " + std::to_string(bit) +
                                 (answering ? " answering" : " silent"));
                    const bool noPaperRow = std::string(r.name) == "ErrNoPaper2";
                    std::vector<uint32_t> expected =
                        noPaperRow ? std::vector<uint32_t>{7, 7} : std::vector<uint32_t>{7};
                    // Checked before the bits. With a silent printer ErrCoverOpen becomes unknown
                    // even under its own bit 0x8000; with an answering one it keeps its 7 under
                    // any bit.
                    if (printerReported(r.name)) {
                        if (!answering) expected = noError;
                    } else if (!(r.bits[word] & bit)) {
                        expected = noPaperRow ? noPaper : noError;
                    }
                    EXPECT_EQ(Words(r.name), expected);
                    // The publishing hook only counts and sends nothing, so the marks set by the
                    // reset are still there to be read.
                    EXPECT_EQ(Lm_FindStatusVariable(r.name, c_->statusVariables, c_)->changed,
                              !answering && printerReported(r.name) ? 1u : 0u);
                }
                // False was passed, yet a silent printer's forced values are still published, once
                // for the whole reset.
                EXPECT_EQ(g_published.variables, answering ? 0 : 1);
            }
        }
    }
}

TEST_F(StatusRefreshTest, IdleAndOpenStatusFollowThePortKind) {
    Port(u"USB001", "");
    // The USB port is local, so idle shows as 0x800; the LMPORT_OTHER kind below gives 0x400
    // instead.
    Lm_SetPrinterStatusIdle(c_, true);
    EXPECT_EQ(Words("PrinterStatus"), (std::vector<uint32_t>{0, 0x800, 0}));
    EXPECT_EQ(g_published.portStatus, 1);
    // The kind is set by hand on the same context, so one port can stand for several kinds.
    c_->kind = LMPORT_OPEN | LMPORT_TWO_WAY;
    Lm_UpdatePortOpenStatus(c_);
    EXPECT_EQ(Words("PrinterExtStatus"), std::vector<uint32_t>{7});
    c_->kind = LMPORT_OTHER;
    Lm_SetPrinterStatusIdle(c_, false);
    EXPECT_EQ(Words("PrinterStatus"), (std::vector<uint32_t>{0, 0x400, 0}));
    // The open state follows the new kind: PrinterExtStatus goes from 7 back to 0.
    Lm_UpdatePortOpenStatus(c_);
    EXPECT_EQ(Words("PrinterExtStatus"), std::vector<uint32_t>{0});
    SetWords("JobStatus", {5});
    Lm_ClearJobStatus(c_);
    EXPECT_EQ(Words("JobStatus"), std::vector<uint32_t>{0});
}

TEST_F(StatusRefreshTest, QueuedRepliesAreReadAndParsedAcrossReads) {
    // Two complete replies, each ended by a form feed. Their counts differ, so the final value
    // shows that the second was parsed too.
    const std::string replies =
        "@PJL INFO PAGECOUNT\r\nPAGECOUNT=4711\r\n\f@PJL INFO PAGECOUNT\r\nPAGECOUNT=4712\r\n\f";
    plat::PortScript script;
    script.replies.assign(replies.begin(), replies.end());
    script.replyChunk = 7;  // every reply split inside its lines
    plat::ScriptPort(u"USB001", script);
    port_ = u"USB001";
    // Opened by hand because Port() scripts a device ID but no replies.
    c_ = OpenContext(u"USB001");
    // One call has to go on reading across many 7-byte chunks and join the pieces into lines.
    EXPECT_TRUE(Lm_ReadReplies(c_));
    // The later reply wins: 4711 is replaced by 4712.
    EXPECT_EQ(Words("PageCount"), std::vector<uint32_t>{4712});
    // The data ends with a form feed, so no unfinished reply may be left over.
    EXPECT_EQ(c_->partialReply, nullptr);
    // USB reads ask for 1024 bytes.
    std::vector<std::string> reads = Calls("ReadPort");
    ASSERT_FALSE(reads.empty());
    // The first number is the size asked for, the second the bytes that came: the script hands out
    // 7 at a time.
    EXPECT_EQ(reads[0], "ReadPort 1024 7");
}

}  // namespace

namespace {

// A parallel port of a system older than Windows XP: its IEEE 1284 modes are read once and
// set to none and back before each question, so that the port driver asks the printer anew.
class OldSystemRefreshTest : public StatusRefreshTest {
  protected:
    void SetUp() override {
        StatusRefreshTest::SetUp();
        // Starts the monitor again as system version 5.0, below the 5.1 of Windows XP, once the
        // base fixture has set up the clock and the hooks.
        Start(5, 0);
    }
};

TEST_F(OldSystemRefreshTest, AnOldParallelPortRenegotiatesItsModesBeforeAsking) {
    plat::PortScript script;
    script.deviceId = kSupported;
    // The answer to the mode query is two 16-bit values, low byte first: 34 12 reads as 0x1234 for
    // the read mask and 78 56 as 0x5678 for the write mask.
    script.controls[kCodeQueryModes] = {0x34, 0x12, 0x78, 0x56};
    plat::ScriptPort(u"LPT1:", script);
    port_ = u"LPT1:";
    c_ = OpenContext(u"LPT1:");
    c_->kind |= LMPORT_TWO_WAY;
    // Asks for the mode query, which the first refresh makes and the second must not repeat.
    c_->modeQueryPending = 1;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Lm_RefreshStatus(c_));
    EXPECT_EQ(c_->readMask, 0x1234);
    EXPECT_EQ(c_->writeMask, 0x5678);
    // The steps of each refresh: modes set to none, modes set back, then the device ID question.
    // The order matters, as the question has to come after the modes are restored.
    const std::vector<std::string> once = {"Control 160018 4 0", "Control 160018 4 0",
                                           "Control 16000C 0 2047"};
    std::vector<std::string> expected = {"Control 160014 0 4"};
    expected.insert(expected.end(), once.begin(), once.end());
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(Calls("Control"), expected);
    std::vector<std::vector<BYTE>> inputs = plat::ReadPortRecord(u"LPT1:").controlInputs;
    // One query and two rounds of three calls: 1 + 2 * 3 = 7, with the inputs in the same order as
    // the calls.
    ASSERT_EQ(inputs.size(), 7u);
    // Input 0 belongs to the query, which sends nothing. Input 1 sets both masks to zero, and
    // input 2 sends back the four bytes exactly as they were read.
    EXPECT_EQ(inputs[1], (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(inputs[2], (std::vector<BYTE>{0x34, 0x12, 0x78, 0x56}));
}

}  // namespace
