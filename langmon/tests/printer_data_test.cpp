// GetPrinterDataFromPort of both builds, with the test as the spooler: the control names that
// steer polling, the "LM_" values in the sizes the driver's reader takes, and device control
// through to the scripted port.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "langmon_fixture.h"
#include "lm_printer_data.h"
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
    // The "LM_" data as the device ID's interpretation leaves it, read just now. The record's
    // layout past the "LM_" block is the test's own build's: only the first build is set so.
    void FreshLmData() {
        lm::LmPortContext* c = C();
        strcpy(c->lmData.sysName, "Vellumo 7480");
        c->lmData.memorySizeInMByte = 512;
        c->lmData.memorySizeInKByte = 524288;
        c->lmData.duplexModule = 1;
        c->lmData.inputTray.count = 2;
        c->lmData.inputTray.rows[1].trayNumber = 2;
        c->valueTable[lm::LMVALUE_GET_TIME].data =
            reinterpret_cast<const void*>(uintptr_t{GetTickCount()});
        c->valueTable[lm::LMVALUE_GET_TIME].size = 4;
        c->valueTable[lm::LMVALUE_INPUT_TRAY].size = 4 + 2 * 32;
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
    // Wake Up twice, then Stop Polling twice.
    EXPECT_EQ(Number(Query(u"Wake Up", 4)), 0);
    EXPECT_EQ(Number(Query(u"Wake Up", 4)), -19);
    EXPECT_EQ(Number(Query(u"Stop Polling", 4)), 0);
    EXPECT_EQ(Number(Query(u"Stop Polling", 4)), -19);
    // Suspend answers 0 out of a job, -19 in one; Refresh: is busy in a job.
    EXPECT_EQ(Number(Query(u"Suspend", 4)), 0);
    C()->state |= lm::LMSTATE_IN_JOB;
    EXPECT_EQ(Number(Query(u"Suspend", 4)), -19);
    EXPECT_EQ(Number(Query(u"Refresh:Office", 4)), -38);
    C()->state &= ~lm::LMSTATE_IN_JOB;
    // A printer without a status table entry to refresh answers -19.
    EXPECT_EQ(Number(Query(u"Refresh:Nobody", 4)), -19);
    a = Query(u"Unknown Name", 4);
    EXPECT_EQ(a.error, DWORD{ERROR_INVALID_PARAMETER});
}

TEST_P(PrinterDataTest, LmValuesAnswerInTheReadersSizes) {
    if (GetParam() != 1) GTEST_SKIP() << "the port record is laid out as the first build's";
    OpenPort(u"LPT1:");
    FreshLmData();
    struct Case {
        const char16_t* name;
        DWORD size;
    };
    for (Case k : {Case{u"LM_SysName", 512}, Case{u"LM_MemorySizeInKByte", 4},
                   Case{u"LM_MemorySizeInMByte", 4}, Case{u"LM_RamDisk", 2},
                   Case{u"LM_DuplexModule", 2}, Case{u"LM_InputTray", 4 + 2 * 32}}) {
        Answer sized = Query(k.name, 0);
        EXPECT_FALSE(sized.ok);
        EXPECT_EQ(sized.error, DWORD{ERROR_INSUFFICIENT_BUFFER}) << std::string(k.name, k.name + 3);
        EXPECT_EQ(sized.returned, k.size);
        Answer read = Query(k.name, k.size);
        EXPECT_EQ(read.error, DWORD{ERROR_INVALID_PARAMETER});
        EXPECT_EQ(read.returned, k.size);
    }
    Answer name = Query(u"LM_SysName", 512);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.bytes.data())),
              u"Vellumo 7480");
    EXPECT_EQ(name.bytes[510], 0);
    EXPECT_EQ(Number(Query(u"LM_MemorySizeInMByte", 4)), 512);
    Answer duplex = Query(u"LM_DuplexModule", 4);
    EXPECT_EQ(duplex.returned, 2u);
    EXPECT_EQ(duplex.bytes[0], 1);
    EXPECT_EQ(duplex.bytes[2], 0xEE);  // nothing past the two bytes
    // A name that begins like a value but is none: refreshed, not found.
    Answer other = Query(u"LM_InputTrayX", 4);
    EXPECT_EQ(other.error, DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_EQ(other.returned, 0xBADBADu);
    // A printer that does not answer: every value is 0xFFFFFFFF.
    C()->state |= lm::LMSTATE_NO_ANSWER;
    EXPECT_EQ(Number(Query(u"LM_SysName", 512)), -1);
}

TEST_P(PrinterDataTest, StaleDataIsReadAgain) {
    if (GetParam() != 1) GTEST_SKIP() << "the port record is laid out as the first build's";
    OpenPort(u"LPT1:");
    FreshLmData();
    EXPECT_FALSE(lm::Lm_IsLmDataStale(C()));
    plat::AdvanceClock(999);
    EXPECT_FALSE(lm::Lm_IsLmDataStale(C()));
    plat::AdvanceClock(1);
    EXPECT_TRUE(lm::Lm_IsLmDataStale(C()));
    C()->valueTable[lm::LMVALUE_GET_TIME].size = 0xFFFFFFFF;
    EXPECT_TRUE(lm::Lm_IsLmDataStale(C()));
}

TEST_P(PrinterDataTest, DeviceControlPassesOnlyThePackagesCodes) {
    plat::PortScript script;
    script.deviceId = "MFG:Quoratek;MDL:Vellumo;";
    plat::ScriptPort(u"LPT1:", script);
    OpenPort(u"LPT1:");
    std::vector<BYTE> out(64, 0);
    DWORD returned = 0;
    EXPECT_TRUE(table_->pfnGetPrinterDataFromPort(
        port_, 0x16000C, nullptr, nullptr, 0, reinterpret_cast<LPWSTR>(out.data()), 64, &returned))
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
    a = Query(nullptr, 64, 0x16000C);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 1u);
    EXPECT_EQ(plat::ReadPortRecord(u"LPT1:").calls.size(), calls);
}

TEST_P(PrinterDataTest, UsbDeviceIdOfTheQtPortDriverLosesItsLengthPrefix) {
    plat::PortScript script;
    script.deviceId = "MFG:Quoratek;MDL:Vellumo;";
    plat::ScriptPort(u"QTUSB001", script);
    OpenPort(u"QTUSB001");
    Answer a = Query(nullptr, 64, 0x16000C);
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
    // Suspend: the thread ends, and with it polling.
    EXPECT_EQ(Number(Query(u"Suspend", 4)), 0);
    EXPECT_EQ(WaitForSingleObject(C()->pollExitEvent, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(Number(Query(u"Stop Polling", 4)), -19);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, PrinterDataTest, ::testing::Values(1, 2));

}  // namespace
