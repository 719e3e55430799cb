// Port I/O through the underlying monitor: the core write with flow control, the job-data
// strategies, buffered writes with their pending bytes, time-outs, reads and the drain, and
// a TCP/IP port's address. Waits of seconds run on the virtual clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "inner_fixture.h"
#include "lm_port_io.h"
#include "lm_text.h"
#include "plat/clock.h"
#include "plat/print_monitor.h"

namespace {

using namespace lm;

// Runs each test on a virtual clock with the monitor started, so waits of many seconds cost no
// real time and can be compared to the exact millisecond.
class PortIoTest : public LangmonInnerTest {
  protected:
    void SetUp() override {
        LangmonInnerTest::SetUp();
        plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0});
        Start();
    }
    ULONGLONG Now() { return GetTickCount64(); }
};

// Gives a counting pattern that wraps after 255, so a piece that is lost, repeated or out of order
// shows up when the port's bytes are compared with the source.
std::vector<BYTE> Bytes(size_t n, BYTE first = 0) {
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(first + i);
    return bytes;
}

}  // namespace

// Waiting and writing are decided separately: any of the three shortages causes the wait, but
// after it only the number of free blocks decides whether the data goes out.
TEST_F(PortIoTest, FlowControlWaitsForRoomAndWritesOnlyWithTwoFreeBlocks) {
    // The printer answers the refresh at once, without a status block of its own.
    plat::PortScript script;
    script.deviceId = "MFG:Other;MDL:Other;";
    plat::ScriptPort(u"LPT1:", script);
    LmPortContext* c = OpenContext(u"LPT1:");
    c->portMode = kPortModeFlowControlled;
    c->state |= LMSTATE_IN_JOB;
    // Short of room (no block size yet, bytes for fewer than two blocks, fewer than two free
    // blocks), the write waits 200 ms for the printer; it goes ahead when two blocks are free.
    struct Case {
        uint8_t blockKb;
        uint32_t freeBytes;
        int8_t freeBlocks;
        bool waits;
        bool writes;
    };
    // With 4 KB blocks, two blocks are 8192 bytes. So 8191 waits but is still written, as 10
    // blocks are free, while 8192 with 1 block waits and sends nothing. The count is signed, and
    // -3 must be taken as no room, not as a large number.
    const Case cases[] = {
        {0, 100000, 10, true, true}, {4, 8191, 10, true, true}, {4, 8192, 1, true, false},
        {4, 8192, -3, true, false},  {4, 8192, 2, false, true},
    };
    auto data = Bytes(100);
    for (const Case& k : cases) {
        c->bufferBlockKb = k.blockKb;
        c->freeBufferBytes = k.freeBytes;
        c->freeBufferBlocks = k.freeBlocks;
        c->writingMark = 0;
        // The port's record grows over all the cases, so each one is measured by the difference.
        size_t before = plat::ReadPortRecord(u"LPT1:").written.size();
        ULONGLONG start = Now();
        DWORD written = 99;
        // The call succeeds even when nothing was sent; the caller learns of it from a written
        // count of 0 and from writeFailed.
        EXPECT_TRUE(Lm_WriteChunkedLookAhead(c, data.data(), 100, &written));
        EXPECT_EQ(Now() - start, k.waits ? 200u : 0u);
        EXPECT_EQ(written, k.writes ? 100u : 0u);
        EXPECT_EQ(c->writeFailed, k.writes ? 0 : 1);
        EXPECT_EQ(c->writingMark, k.writes ? 1 : 0);
        EXPECT_EQ(plat::ReadPortRecord(u"LPT1:").written.size() - before, k.writes ? 100u : 0u);
        if (k.writes) {
            // Bytes sent are taken off the known room at once, for example 8192 - 100 = 8092.
            EXPECT_EQ(c->freeBufferBytes, k.freeBytes - 100);
        }
    }
    Lm_FreePortContext(c);
}

TEST_F(PortIoTest, ChunkedWritesOfferAtMost4096BytesAndKeepTheLast80) {
    LmPortContext* c = OpenContext(u"LPT1:");
    c->portMode = kPortModeFlowControlled;
    // Two 64 KB blocks need 131072 bytes, and 1 MB with 16 free blocks is well above that, so flow
    // control does not hold this write back.
    c->bufferBlockKb = 64;
    c->freeBufferBytes = 1 << 20;
    c->freeBufferBlocks = 16;
    auto data = Bytes(5000);
    DWORD written = 0;
    ASSERT_TRUE(Lm_WriteChunkedLookAhead(c, data.data(), 5000, &written));
    EXPECT_EQ(written, 4096u);
    EXPECT_EQ(c->lookAheadLength, 80u);
    // The copy is the tail of the 4096 bytes taken, offsets 4016 to 4095, and not the tail of the
    // 5000 offered.
    EXPECT_EQ(std::vector<BYTE>(c->lookAhead, c->lookAhead + 80),
              std::vector<BYTE>(data.begin() + 4016, data.begin() + 4096));
    Lm_FreePortContext(c);
}

TEST_F(PortIoTest, WholeWritesReportWhatThePortTookAndEndOnlyOnAResetOrCancel) {
    LmPortContext* c = OpenContext(u"USB001");
    plat::ScriptPort(u"USB001", {});
    plat::AddPortWrites(u"USB001", {{30, ERROR_TIMEOUT}, {0, ERROR_PRINT_CANCELLED}});
    auto data = Bytes(100);
    DWORD written = 0;
    // A time-out after a partial write still counts as success: the caller gets 30 and is expected
    // to offer the other 70 again, while the error is kept in lastWriteError.
    EXPECT_TRUE(Lm_WriteWholeLookAhead(c, data.data(), 100, &written));
    EXPECT_EQ(written, 30u);
    EXPECT_EQ(c->lastWriteError, static_cast<DWORD>(ERROR_TIMEOUT));
    // The length is 80 although the port took only 30, so the look-ahead copy is filled from the
    // data offered, not from the data accepted.
    EXPECT_EQ(c->lookAheadLength, 80u);
    // A cancelled print does end the write: the call fails and passes the port's error on to the
    // caller.
    EXPECT_FALSE(Lm_WriteWholeLookAhead(c, data.data() + 30, 70, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_EQ(c->lastWriteError, static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_EQ(c->writeFailed, 1);
    Lm_FreePortContext(c);
}

TEST_F(PortIoTest, HoldBackSendsJobData80BytesLateAndCountsOnlyWhatWasSentOrKept) {
    LmPortContext* c = OpenContext(u"DPU_1");
    auto job = Bytes(300);
    DWORD written = 0;
    ASSERT_TRUE(Lm_WriteHoldBack(c, job.data(), 50, &written));
    // Fewer than 80 bytes all fit in the window, so they are reported as written although the port
    // has seen none of them.
    EXPECT_EQ(written, 50u);
    EXPECT_TRUE(plat::ReadPortRecord(u"DPU_1").written.empty());
    // The port takes 10 of the 120 offered (50 + 100 - 80... the window and the new data but
    // the newest 80): the window then holds the 80 bytes after those 10.
    plat::AddPortWrites(u"DPU_1", {{10, 0}});
    ASSERT_TRUE(Lm_WriteHoldBack(c, job.data() + 50, 100, &written));
    EXPECT_EQ(plat::ReadPortRecord(u"DPU_1").written, Bytes(10));
    EXPECT_EQ(written, 40u);  // 10 sent + 80 kept - 50 already counted
    EXPECT_EQ(c->lookAheadLength, 80u);
    // The caller goes on at 90, which is 50 + 40, the bytes counted so far. The window's 80 and
    // these 210 make 290: 210 go out, bringing the port to 220, and the newest 80 stay held.
    ASSERT_TRUE(Lm_WriteHoldBack(c, job.data() + 90, 210, &written));
    EXPECT_EQ(written, 210u);
    // A port busy for a moment at the job's end still gets the held bytes.
    plat::AddPortWrites(u"DPU_1", {{0, 0}, {30, 0}});
    // The flush has to repeat itself: the port takes 0, then 30, then the remaining 50, which
    // completes the 300 bytes of the job.
    ASSERT_TRUE(Lm_FlushHoldBack(c));
    EXPECT_EQ(plat::ReadPortRecord(u"DPU_1").written, job);
    Lm_FreePortContext(c);
}

TEST_F(PortIoTest, BufferedWritesKeepWhatThePortRefusesForTheNextWrite) {
    LmPortContext* c = OpenContext(u"LPT1:");
    c->kind |= LMPORT_TWO_WAY;
    const std::string command = "@PJL INFO STATUS\r\n";
    const auto* bytes = reinterpret_cast<const BYTE*>(command.data());
    DWORD size = static_cast<DWORD>(command.size());
    DWORD written = 9;
    EXPECT_FALSE(Lm_WriteBuffered(c, bytes, size, &written, false, true));
    EXPECT_EQ(written, 0u);  // the printer is not known yet
    // Every attempt of the next call is answered with nothing taken, so it runs through all its
    // tries.
    plat::AddPortWrites(u"LPT1:", std::vector<plat::PortWriteAnswer>(50, {0, 0}));
    ULONGLONG start = Now();
    EXPECT_FALSE(Lm_WriteBuffered(c, bytes, size, &written, true, false));
    // There is no pause after the last attempt, hence 49 pauses of 1000 ms for 50 attempts.
    EXPECT_EQ(Now() - start, 49000u);  // 50 attempts a second apart
    EXPECT_EQ(c->pendingCount, size);
    // Giving up must still end the document; otherwise the port would stay started.
    EXPECT_FALSE(c->state & LMSTATE_PORT_STARTED);
    // The next write sends the kept bytes first; what the port leaves of the new ones waits.
    plat::AddPortWrites(u"LPT1:", {{plat::kPortTakesAll, 0}, {5, 0}});
    const std::string next = "@PJL USTATUSOFF\r\n";
    EXPECT_TRUE(Lm_WriteBuffered(c, reinterpret_cast<const BYTE*>(next.data()),
                                 static_cast<DWORD>(next.size()), &written, true, false));
    // Only new bytes are counted, not the 18 kept from the earlier call. The other 12 of the 17
    // new ones become the pending bytes, and the call still succeeds.
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(std::string(c->pending, c->pending + c->pendingCount), next.substr(5));
    auto sent = plat::ReadPortRecord(u"LPT1:").written;
    EXPECT_EQ(std::string(sent.begin(), sent.end()), command + next.substr(0, 5));
    auto calls = plat::ReadPortRecord(u"LPT1:").calls;
    EXPECT_EQ(calls.back(), "EndDocPort");
    Lm_FreePortContext(c);
}

// The read time-out depends on the port and the keyboard together: subtype 0xD01 gives 1001 on
// LPT2: but leaves DPU_9 at 100.
TEST_F(PortIoTest, StatusStartsSetTheTimeOutsOfThePort) {
    struct Case {
        const char16_t* port;
        int keyboardSubtype;
        DWORD readConstant;
    };
    for (const Case& k :
         {Case{u"LPT1:", 0, 100}, Case{u"LPT2:", 0xD01, 1001}, Case{u"DPU_9", 0xD01, 100}}) {
        plat::SetKeyboardType(7, k.keyboardSubtype);
        LmPortContext* c = OpenContext(k.port);
        c->kind |= LMPORT_TWO_WAY;
        ASSERT_TRUE(Lm_StartStatusPort(c));
        EXPECT_TRUE(c->state & LMSTATE_PORT_STARTED);
        EXPECT_EQ(c->startedForStatus, 1);
        auto record = plat::ReadPortRecord(k.port);
        ASSERT_EQ(record.timeouts.size(), 1u);
        EXPECT_EQ(record.timeouts[0].ReadIntervalTimeout, 10u);
        EXPECT_EQ(record.timeouts[0].ReadTotalTimeoutConstant, k.readConstant);
        ASSERT_TRUE(Lm_StartStatusPort(c));  // already started: nothing more
        // An unchanged number of calls proves that the second start never reached the underlying
        // monitor.
        EXPECT_EQ(plat::ReadPortRecord(k.port).calls.size(), record.calls.size());
        Lm_FreePortContext(c);
    }
    plat::PortScript noTimeOuts;
    // A port monitor that offers no time-outs makes the setter report false.
    noTimeOuts.noTimeOuts = true;
    plat::ScriptPort(u"LPT3:", noTimeOuts);
    LmPortContext* c = OpenContext(u"LPT3:");
    EXPECT_FALSE(Lm_SetPortTimeouts(c));
    Lm_FreePortContext(c);
}

TEST_F(PortIoTest, AUsbGenFailureReadsNothingOnXpAndLaterOnly) {
    plat::PortScript script;
    // The same error is scripted twice, so the two reads differ only in the Windows version set
    // between them.
    script.readErrors = {ERROR_GEN_FAILURE, ERROR_GEN_FAILURE};
    plat::ScriptPort(u"USB001", script);
    LmPortContext* c = OpenContext(u"USB001");
    BYTE buffer[1000];
    memset(buffer, 0x55, sizeof buffer);
    DWORD read = 7;
    EXPECT_TRUE(Lm_ReadUnderlyingPort(c, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    Globals().osMajor = 5;
    // Version 5.0 is Windows 2000, just below XP's 5.1; there the error is passed on instead of
    // being turned into an empty read.
    Globals().osMinor = 0;
    EXPECT_FALSE(Lm_ReadUnderlyingPort(c, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    Lm_FreePortContext(c);
}

TEST_F(PortIoTest, TheDrainReadsAgainAfterAPauseOnlyWhenMuchCameInAndIsBounded) {
    struct Case {
        size_t replies;
        bool secondPass;
    };
    // The two cases sit on either side of the limit: 4500 bytes end the drain without a pause, one
    // more byte brings a pause of 4000 ms and another pass.
    for (const Case& k : {Case{4500, false}, Case{4501, true}}) {
        plat::PortScript script;
        script.replies = Bytes(k.replies);
        plat::ScriptPort(u"LPT1:", script);
        LmPortContext* c = OpenContext(u"LPT1:");
        ULONGLONG start = Now();
        ASSERT_TRUE(Lm_DrainReplies(false, c));
        EXPECT_EQ(Now() - start, k.secondPass ? 4000u : 0u);
        auto calls = plat::ReadPortRecord(u"LPT1:").calls;
        EXPECT_EQ(calls.back(), "EndDocPort");
        // The time-outs must be set before the first read, or that read would run with whatever
        // the port had before.
        EXPECT_EQ(calls[2], "SetPortTimeOuts");
        EXPECT_EQ(calls[3], "ReadPort 1023 1023");
        Lm_FreePortContext(c);
    }
    // A printer that never stops talking is read for a bounded number of bytes.
    plat::PortScript endless;
    // In all 1 + 200 * 1024 = 204801 bytes wait on the port, far more than the drain may read.
    endless.replies = Bytes(1);
    plat::ScriptPort(u"USB001", endless);
    for (int i = 0; i < 200; ++i)
        plat::AddPortReplies(u"USB001", Bytes(1024));
    LmPortContext* c = OpenContext(u"USB001");
    ASSERT_TRUE(Lm_DrainReplies(true, c));
    size_t reads = 0;
    for (const auto& call : plat::ReadPortRecord(u"USB001").calls)
        reads += call.rfind("ReadPort 1024", 0) == 0;
    EXPECT_LE(reads, 130u);
    Lm_FreePortContext(c);
}

TEST_F(PortIoTest, TheAddressOfATcpPortComesFromItsMonitorOrTheRegistry) {
    ASSERT_EQ(plat::AddSpoolerPort({u"IP_10.0.0.5", u"TCPMON.DLL", u"", 3, u"10.0.0.5"}), 0u);
    char* address = Lm_GetPortAddress(u"IP_10.0.0.5");
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, "10.0.0.5");
    Lm_FreeBlock(address);
    // A name the spooler does not know gives null, not an empty text.
    EXPECT_EQ(Lm_GetPortAddress(u"IP_10.0.0.9"), nullptr);

    // With major version 5 the address is expected from the registry values written below.
    Globals().osMajor = 5;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\"
                              u"Standard TCP/IP Port\\Ports\\IP_A",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    // The value exists but holds just its 2-byte terminator. An empty address must not be
    // returned, so the lookup goes on to HostName.
    RegSetValueExW(key, u"IPAddress", 0, REG_SZ, reinterpret_cast<const BYTE*>(u""), 2);
    // The size is in bytes and includes the terminator: 9 UTF-16 units are 18 bytes.
    RegSetValueExW(key, u"HostName", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"printer7"), 18);
    RegCloseKey(key);
    address = Lm_GetPortAddress(u"IP_A");
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, "printer7");
    Lm_FreeBlock(address);
}

TEST_F(PortIoTest, PendingHelpersGrowAndDropFromTheFront) {
    BYTE* buffer = nullptr;
    uint32_t count = 0;
    // Appending nothing succeeds without allocating, so a null buffer goes on meaning that nothing
    // is pending.
    EXPECT_TRUE(Lm_AppendPending(&buffer, &count, reinterpret_cast<const BYTE*>("abc"), 0));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_TRUE(Lm_AppendPending(&buffer, &count, reinterpret_cast<const BYTE*>("abc"), 3));
    EXPECT_TRUE(Lm_AppendPending(&buffer, &count, reinterpret_cast<const BYTE*>("def"), 3));
    Lm_DropPendingPrefix(&buffer, &count, 2);
    EXPECT_EQ(std::string(buffer, buffer + count), "cdef");
    // Dropping the last 4 bytes also gives the buffer back and sets the pointer to null, so buffer
    // and count go back to their starting state together.
    Lm_DropPendingPrefix(&buffer, &count, 4);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(PortIoTest, ABufferedWriteOfNothingNewSendsWhatIsPendingAtOnce) {
    LmPortContext* c = OpenContext(u"LPT1:");
    const std::string command = "@PJL EOJ\r\n";
    ASSERT_TRUE(Lm_AppendPending(&c->pending, &c->pendingCount,
                                 reinterpret_cast<const BYTE*>(command.data()),
                                 static_cast<DWORD>(command.size())));
    ULONGLONG start = Now();
    DWORD written = 9;
    // Null data with size 0 is a valid call that just sends what is pending. Treating the empty
    // rest as a write that took nothing would bring on the one-second retries.
    EXPECT_TRUE(Lm_WriteBuffered(c, nullptr, 0, &written, true, false));
    EXPECT_EQ(Now() - start, 0u) << "no attempts at writing zero bytes";
    // The pending bytes went out, but they are not new data, so the count stays 0.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(c->pendingCount, 0u);
    auto sent = plat::ReadPortRecord(u"LPT1:").written;
    EXPECT_EQ(std::string(sent.begin(), sent.end()), command);
    Lm_FreePortContext(c);
}
