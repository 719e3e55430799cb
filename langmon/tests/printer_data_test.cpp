// GetPrinterDataFromPort of both builds, with the test as the spooler: the control names that
// steer polling and device control through to the scripted port. The "LM_" values, laid out
// by each build's model, are tested in each build's own program (model/lm_values_test.cpp).
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "langmon_fixture.h"
#include "lm_printer_data.h"
#include "lm_vocabulary.h"
#include "plat/blocked.h"
#include "plat/print_monitor.h"

namespace {

LPWSTR W(const char16_t* s) {
    return const_cast<LPWSTR>(s);
}

class PrinterDataTest : public LangmonTest {
  protected:
    void OpenPort(const char16_t* name) {
        portName_ = name;
        table_ = Start();
        port_ = Open(table_, name);
    }
    void TearDown() override {
        if (port_) table_->pfnClosePort(port_);
        LangmonTest::TearDown();
    }
    lm::LmPortContext* C() { return static_cast<lm::LmPortContext*>(port_); }
    struct Answer {
        BOOL ok;
        DWORD error;
        DWORD returned;
        std::vector<BYTE> bytes;
    };
    Answer Query(const char16_t* name, DWORD size, DWORD code = 0, std::vector<BYTE> in = {}) {
        Answer a{};
        a.bytes.assign(size, 0xEE);
        a.returned = 0xBADBAD;
        SetLastError(0);
        a.ok = table_->pfnGetPrinterDataFromPort(
            port_, code, W(name), in.empty() ? nullptr : reinterpret_cast<LPWSTR>(in.data()),
            static_cast<DWORD>(in.size()),
            size ? reinterpret_cast<LPWSTR>(a.bytes.data()) : nullptr, size, &a.returned);
        a.error = GetLastError();
        return a;
    }
    static int32_t Number(const Answer& a) {
        int32_t v = 0;
        memcpy(&v, a.bytes.data(), 4);
        return v;
    }

    std::u16string portName_;
    HANDLE port_ = nullptr;
};

TEST_P(PrinterDataTest, ControlNamesAnswerAndSteerPolling) {
    OpenPort(u"LPT1:");
    Answer a = Query(u"IsWakeup", 4);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_EQ(Number(a), 330);
    EXPECT_EQ(a.returned, 4u);
    // Control names need a 4-byte buffer; the size is told first.
    for (const char16_t* name : {u"Wake Up", u"Stop Polling", u"Suspend", u"Refresh:Office"}) {
        a = Query(name, 2);
        EXPECT_EQ(a.error, DWORD{ERROR_INSUFFICIENT_BUFFER});
        EXPECT_EQ(a.returned, 4u);
    }
    // Without a status manager the poll thread has nothing to watch: it ends at once and
    // takes polling with it, so the next Wake Up starts polling again. Each thread is waited
    // for, as its end resets the port state the rest of the test sets.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Number(Query(u"Wake Up", 4)), 0) << round;
        EXPECT_EQ(WaitForSingleObject(C()->pollExitEvent, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(Number(Query(u"Stop Polling", 4)), lm::kQueryNothing) << round;
    }
    // Suspend answers 0 out of a job, -19 in one; Refresh: is busy in a job.
    EXPECT_EQ(Number(Query(u"Suspend", 4)), 0);
    C()->state |= lm::LMSTATE_IN_JOB;
    EXPECT_EQ(Number(Query(u"Suspend", 4)), lm::kQueryNothing);
    EXPECT_EQ(Number(Query(u"Refresh:Office", 4)), lm::kQueryBusy);
    C()->state &= ~lm::LMSTATE_IN_JOB;
    // A printer without a status table entry to refresh answers -19.
    EXPECT_EQ(Number(Query(u"Refresh:Nobody", 4)), lm::kQueryNothing);
    a = Query(u"Unknown Name", 4);
    EXPECT_EQ(a.error, DWORD{ERROR_INVALID_PARAMETER});
}

TEST_P(PrinterDataTest, DeviceControlPassesOnlyThePackagesCodes) {
    plat::PortScript script;
    script.deviceId = "MFG:Quoratek;MDL:Vellumo;";
    plat::ScriptPort(u"LPT1:", script);
    OpenPort(u"LPT1:");
    std::vector<BYTE> out(64, 0);
    DWORD returned = 0;
    EXPECT_TRUE(table_->pfnGetPrinterDataFromPort(port_, lm::kCodeDeviceId, nullptr, nullptr, 0,
                                                  reinterpret_cast<LPWSTR>(out.data()), 64,
                                                  &returned))
        << GetLastError();
    EXPECT_GT(returned, 0u);
    // Any other code the port driver knows stays away from it.
    Answer a = Query(nullptr, 16, 0x2D1400);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, DWORD{ERROR_NOT_SUPPORTED});
    for (const auto& call : plat::ReadPortRecord(u"LPT1:").calls)
        EXPECT_EQ(call.find("Control 2d1400"), std::string::npos);
    // While the port writes in flow-controlled mode the device ID is answered short.
    C()->portMode |= lm::kPortModeFlowControlled;
    C()->writingMark = 1;
    size_t calls = plat::ReadPortRecord(u"LPT1:").calls.size();
    a = Query(nullptr, 64, lm::kCodeDeviceId);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 1u);
    EXPECT_EQ(plat::ReadPortRecord(u"LPT1:").calls.size(), calls);
}

TEST_P(PrinterDataTest, UsbDeviceIdOfTheQtPortDriverLosesItsLengthPrefix) {
    plat::PortScript script;
    script.deviceId = "MFG:Quoratek;MDL:Vellumo;";
    plat::ScriptPort(u"QTUSB001", script);
    OpenPort(u"QTUSB001");
    Answer a = Query(nullptr, 64, lm::kCodeDeviceId);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.returned, script.deviceId.size());
    EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.begin() + a.returned), script.deviceId);
    bool asked = false;
    for (const auto& call : plat::ReadPortRecord(u"QTUSB001").calls)
        asked |= call.rfind("Control 220414", 0) == 0;
    EXPECT_TRUE(asked);
}

TEST_P(PrinterDataTest, WakeUpPollsUntilStopPollingAndSuspendEndsIt) {
    UseStatusManager(u"LPT1:");
    OpenPort(u"LPT1:");
    EXPECT_EQ(Number(Query(u"Wake Up", 4)), 0);
    EXPECT_TRUE(C()->state & lm::LMSTATE_POLL_RUNNING);
    // The thread keeps polling while the manager's printer is there to watch: Wake Up twice,
    // then Stop Polling twice.
    EXPECT_EQ(Number(Query(u"Wake Up", 4)), lm::kQueryNothing);
    EXPECT_EQ(Number(Query(u"Stop Polling", 4)), 0);
    EXPECT_EQ(Number(Query(u"Stop Polling", 4)), lm::kQueryNothing);
    EXPECT_EQ(Number(Query(u"Wake Up", 4)), 0);
    // Suspend: the thread ends, and with it polling.
    EXPECT_EQ(Number(Query(u"Suspend", 4)), 0);
    EXPECT_EQ(WaitForSingleObject(C()->pollExitEvent, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(Number(Query(u"Stop Polling", 4)), lm::kQueryNothing);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, PrinterDataTest, ::testing::Values(1, 2));

}  // namespace
