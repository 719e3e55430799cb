// A RIR library whose record makes a device-information collector, against Debian's snmpd serving
// tests/printer.data: each count entry reads its table afresh, the record entries hand out the
// rows read, and a record read before its count answers -11.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine_test.h"
#include "net/socket_api.h"
#include "rir.h"
#include "rir_flavour.h"
#include "rir_hooks.h"
#include "snmp_agent.h"

namespace {

// Runs the collector entries of the library against a local SNMP agent. The setup points the
// library at the agent's port and chooses the collector flavour before RIRInit, then sets the
// community before the device is initialised. Each test then calls a count entry, which fills a
// list, and reads records from that list by index. Port and flavour are set outside the handle, so
// the teardown puts both back for the tests that follow.
class Collector : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        NPmcSocketAPI::forget();
        agent = vqtest::TestSnmpAgent();
        NRir::RirHooks().ipPort = agent.port;
        NRir::flavour::Choose(NRir::flavour::kWithCollector);
        ASSERT_EQ(RIRInit(&handle), 0);
        // Without an agent the device is left uninitialised, and each test skips itself on the
        // same condition. The handle exists by now, so the teardown still has one to release.
        if (!agent.available) return;
        ASSERT_EQ(RIRCommandString(handle, "CmdSetCommunityGetOption", agent.community.c_str()), 0);
        ASSERT_EQ(RIRInitDevice(handle, "127.0.0.1", IPmcNetworkAddress::kIp, 1000, 1), 0);
    }
    void TearDown() override {
        // The handle is released while the collector flavour and the agent's port are still in
        // force; the defaults come back after that.
        RIRUnInit(handle);
        NRir::flavour::Choose(NRir::flavour::kVqpsw);
        NRir::RirHooks().ipPort = NRir::kIpSnmpPort;
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }

    vqtest::SnmpAgent agent;
    RIRHandle handle = nullptr;
};

TEST_F(Collector, InputTraysCarryTheirMediaColour) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    RIRInputTrayInfo tray;
    EXPECT_EQ(RIRGetInputTrayInfo(handle, 0, &tray), -11);
    int count = 0;
    ASSERT_EQ(RIRGetNumberOfInputTrayInfo(handle, &count), 0);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(RIRGetInputTrayInfo(handle, 1, &tray), 0);
    EXPECT_EQ(tray.type, 5);
    EXPECT_EQ(tray.dimension_unit, 4);
    // In the Printer MIB, unit 4 is micrometres, so 215900 by 279400 is 215.9 by 279.4 mm, which
    // is Letter and agrees with the media name below.
    EXPECT_EQ(tray.declared_feed, 215900);
    EXPECT_EQ(tray.declared_cross_feed, 279400);
    EXPECT_EQ(tray.chosen_feed, 215900);
    EXPECT_EQ(tray.capacity_unit, 8);
    EXPECT_EQ(tray.max_capacity, 100);
    EXPECT_EQ(tray.current_level, 0);
    EXPECT_EQ(tray.status, 9);
    EXPECT_STREQ(tray.media_name, "na-letter");
    EXPECT_STREQ(tray.name, "Bypass Tray");
    EXPECT_STREQ(tray.description, "Manual feed");
    EXPECT_STREQ(tray.media_type, "labels");
    EXPECT_STREQ(tray.media_color, "yellow");
    // Indexes start at 0, so with two trays index 2 is the first one past the end. It gets the
    // same answer as a read without a count.
    EXPECT_EQ(RIRGetInputTrayInfo(handle, 2, &tray), -11);
}

TEST_F(Collector, HostResourcesAndPrinterTables) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    int count = 0;
    ASSERT_EQ(RIRGetNumberOfStorageInfo(handle, &count), 0);
    ASSERT_EQ(count, 2);
    RIRStorageInfo storage;
    ASSERT_EQ(RIRGetStorageInfo(handle, 1, &storage), 0);
    EXPECT_EQ(storage.type, 8);
    EXPECT_EQ(storage.allocation_units, 1024);
    // The size is in allocation units, not bytes: 64 units of 1024 bytes make 65536 bytes.
    EXPECT_EQ(storage.size, 64);
    EXPECT_STREQ(storage.description, "RAM disk");

    ASSERT_EQ(RIRGetNumberOfDeviceInfo(handle, &count), 0);
    ASSERT_EQ(count, 2);
    RIRDeviceInfoRecord device;
    ASSERT_EQ(RIRGetDeviceInfo(handle, 0, &device), 0);
    EXPECT_EQ(device.type, 5);
    EXPECT_EQ(device.status, 2);
    EXPECT_STREQ(device.description, "Print engine");
    ASSERT_EQ(RIRGetDeviceInfo(handle, 1, &device), 0);
    EXPECT_EQ(device.type, 152);

    int printer[2] = {};
    ASSERT_EQ(RIRGetPrinterInfo(handle, printer), 0);
    EXPECT_EQ(printer[0], 3);
    // The error state is a string of bits that the library hands out as an int with its bytes in
    // the order they arrived. Copying the expected bytes the same way keeps the check independent
    // of the host: a little-endian machine sees 0x00004000, or 16384.
    const unsigned char errors[4] = {0x00, 0x40, 0, 0};
    std::int32_t expected = 0;
    std::memcpy(&expected, errors, 4);
    EXPECT_EQ(printer[1], expected);

    ASSERT_EQ(RIRGetNumberOfOutputTrayInfo(handle, &count), 0);
    ASSERT_EQ(count, 1);
    RIROutputTrayInfo output;
    ASSERT_EQ(RIRGetOutputTrayInfo(handle, 0, &output), 0);
    EXPECT_EQ(output.type, 3);
    EXPECT_STREQ(output.name, "Face down");
    EXPECT_STREQ(output.description, "Face-down bin");

    // Only toner rows (supplies type 3) are kept.
    ASSERT_EQ(RIRGetNumberOfTonerInfo(handle, &count), 0);
    ASSERT_EQ(count, 1);
    RIRTonerInfo toner;
    ASSERT_EQ(RIRGetTonerInfo(handle, 0, &toner), 0);
    EXPECT_EQ(toner.unit, 13);
    EXPECT_EQ(toner.max_capacity, 10000);
    EXPECT_EQ(toner.level, 4200);
    EXPECT_STREQ(toner.description, "Black toner");

    ASSERT_EQ(RIRGetNumberOfAlertInfo(handle, &count), 0);
    ASSERT_EQ(count, 1);
    RIRAlertInfo alert;
    ASSERT_EQ(RIRGetAlertInfo(handle, 0, &alert), 0);
    EXPECT_EQ(alert.severity, 3);
    EXPECT_EQ(alert.group, 8);
    EXPECT_EQ(alert.group_index, 1);
    EXPECT_EQ(alert.location, 0);
    EXPECT_EQ(alert.code, 808);
    EXPECT_STREQ(alert.description, "Paper low in tray 1");
}

// One job kind and the owners expected for it, in list order. The number of owners is also the
// expected count.
struct JobCase {
    int kind;
    std::vector<std::string> owners;
};

TEST_F(Collector, JobsAreKeptByKindWithTheirTextsAndTimes) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    RIRJobInfo job;
    EXPECT_EQ(RIRGetJobInfo(handle, 0, &job), -11);
    // Kind 1 leaves out the job held for release (selector 17), kind 2 keeps only it.
    const JobCase cases[] = {{NRir::kAllJobs, {"alice", "bob"}},
                             {NRir::kJobsNotHeld, {"alice"}},
                             {NRir::kHeldJobs, {"bob"}}};
    // Each count call replaces the job list with the rows of its kind, so the same index can mean
    // another job after it: index 0 is alice's job for the first two kinds and bob's for the held
    // one.
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // Starts at a value no successful count gives, so an entry that leaves it unwritten fails
        // the comparison.
        int count = -1;
        ASSERT_EQ(RIRGetNumberOfJobInfo(handle, c.kind, &count), 0);
        ASSERT_EQ(count, static_cast<int>(c.owners.size()));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(RIRGetJobInfo(handle, i, &job), 0);
            EXPECT_EQ(job.texts[0], c.owners[static_cast<std::size_t>(i)]);
        }
        // The index just past the list must fail for each kind, which also shows that no rows
        // remain from the longer list of an earlier pass.
        EXPECT_EQ(RIRGetJobInfo(handle, count, &job), -11);
    }

    int count = 0;
    // The loop ended with the held jobs, so the list now has bob's job alone. Counting all jobs
    // again makes index 0 alice's and index 1 bob's for the checks below.
    ASSERT_EQ(RIRGetNumberOfJobInfo(handle, NRir::kAllJobs, &count), 0);
    ASSERT_EQ(RIRGetJobInfo(handle, 0, &job), 0);
    EXPECT_EQ(job.state, 5);
    EXPECT_EQ(job.selector, 1);
    // Above 2147483647, the largest signed 32-bit value, so this fails if the count is carried as
    // signed anywhere on its way.
    EXPECT_EQ(job.values[0], 3000000000u);
    EXPECT_EQ(job.values[1], 2u);
    EXPECT_STREQ(job.texts[0], "alice");
    EXPECT_STREQ(job.texts[1], "report.pdf");
    EXPECT_STREQ(job.texts[2], "Quarterly report");
    // Six 16-bit numbers from year down to second. The comparison covers all 12 bytes, so a field
    // out of order or of another width fails.
    const std::uint16_t submitted[6] = {2026, 12, 15, 19, 42, 5};
    const std::uint16_t started[6] = {2026, 12, 15, 19, 43, 0};
    const std::uint16_t finished[6] = {2026, 12, 15, 19, 44, 16};
    EXPECT_EQ(0, std::memcmp(job.times[0], submitted, sizeof submitted));
    EXPECT_EQ(0, std::memcmp(job.times[1], started, sizeof started));
    EXPECT_EQ(0, std::memcmp(job.times[2], finished, sizeof finished));

    // The held job has no time row: its times stay zero.
    ASSERT_EQ(RIRGetJobInfo(handle, 1, &job), 0);
    EXPECT_EQ(job.state, 12);
    EXPECT_EQ(job.selector, 17);
    EXPECT_STREQ(job.texts[1], "payslips.ps");
    EXPECT_STREQ(job.texts[2], "Payroll");
    const std::uint16_t none[3][6] = {};
    EXPECT_EQ(0, std::memcmp(job.times, none, sizeof none));
}

TEST_F(Collector, CharacterSetsOfTheCurrentLocalization) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    // One entry serves two sources, picked by its second argument. The agent's data gives them
    // different values, 3 and 106, so a mix-up of the sources would show.
    int charSet = 0;
    ASSERT_EQ(RIRGetCharSet(handle, NRir::kPrinterMibCharSet, &charSet), 0);
    EXPECT_EQ(charSet, 3);
    ASSERT_EQ(RIRGetCharSet(handle, NRir::kPrivateCharSet, &charSet), 0);
    EXPECT_EQ(charSet, 106);
}

}  // namespace
