// A RIR library whose record makes a device-information collector, against a scripted agent
// that answers what a printer should not: 1,400-byte texts for every object, job rows without
// their texts or times, odd row indexes and short dates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine_test.h"
#include "mib_agent.h"
#include "net/socket_api.h"
#include "rir.h"
#include "rir_flavour.h"
#include "rir_hooks.h"

namespace {

using namespace pmctest;

constexpr char kJob[] = "1.3.6.1.4.1.32473.8.59.6.1.1.";
constexpr char kJobTime[] = "1.3.6.1.4.1.32473.8.59.16.1.1.";
constexpr char kJobText[] = "1.3.6.1.4.1.32473.8.51.5.1.1.4.";
constexpr char kHeld[] = "1.3.6.1.4.1.32473.8.58.2.4";

class CollectorScripted : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        NPmcSocketAPI::forget();
        agent.Set("1.3.6.1.2.1.1.2.0", OidElement("1.3.6.1.4.1.32473.1.11.93.1.27.35.1.1"));
        agent.Set("1.3.6.1.2.1.1.5.0", OctetString("scripted"));
        NRir::RirHooks().ipPort = agent.port();
        NRir::flavour::Choose(NRir::flavour::kWithCollector);
        ASSERT_EQ(RIRInit(&handle), 0);
        ASSERT_EQ(RIRInitDevice(handle, "127.0.0.1", IPmcNetworkAddress::kIp, 300, 0), 0);
    }
    void TearDown() override {
        RIRUnInit(handle);
        NRir::flavour::Choose(NRir::flavour::kVqpsw);
        NRir::RirHooks().ipPort = NRir::kIpSnmpPort;
        NPmcSocketAPI::forget();
        MachineTest::TearDown();
    }
    // A job row of device 1 with its state, selector and two counts.
    void ServeJob(const std::string& index, int selector) {
        agent.Set(kJob + std::string("4.") + index, OidElement(kHeld));
        agent.Set(kJob + std::string("5.") + index, Int(7));
        agent.Set(kJob + std::string("6.") + index, Int(1));
        agent.Set(kJob + std::string("9.") + index, Int(selector));
    }
    // A time row answers every walked column.
    void ServeTimes(const std::string& index, const Bytes& date) {
        for (const char* column : {"4.", "5.", "6."})
            agent.Set(kJobTime + std::string(column) + index, date);
        agent.Set(kJobTime + std::string("7.") + index, Int(0));
    }
    void ServeTexts(const std::string& index) {
        for (const char* text : {"1", "2", "3"})
            agent.Set(kJobText + index + "." + text, OctetString("t" + std::string(text)));
    }

    MibAgent agent;
    RIRHandle handle = nullptr;
};

TEST_F(CollectorScripted, LongTextsAreCutInEveryRecord) {
    const std::string huge(1400, 'z');
    const std::string cut(255, 'z'), cut63(63, 'z');
    // Each table row: its text columns answer 1,400 bytes, its number columns 1.
    const auto serve = [&](const std::string& table, std::initializer_list<int> numbers,
                           std::initializer_list<int> texts, const std::string& index) {
        for (int column : numbers)
            agent.Set(table + std::to_string(column) + index, Int(1));
        for (int column : texts)
            agent.Set(table + std::to_string(column) + index, OctetString(huge));
    };
    ServeJob("1.4", 1);
    for (const char* text : {"1", "2", "3"})
        agent.Set(kJobText + std::string("1.4.") + text, OctetString(huge));
    ServeTimes("1.4", Tlv(0x04, Bytes(11, 0x01)));
    agent.Set(kJobTime + std::string("5.1.4"), OctetString(huge));
    serve("1.3.6.1.2.1.25.2.3.1.", {2, 4, 5}, {3}, ".1");
    serve("1.3.6.1.2.1.25.3.2.1.", {2, 5}, {3}, ".1");
    // One walked answer holds all of a tray's texts: the colour is the long one.
    serve("1.3.6.1.2.1.43.8.2.1.", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {22}, ".1.1");
    for (int column : {12, 13, 18, 21})
        agent.Set("1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + ".1.1",
                  OctetString(std::string(70, 'z')));
    serve("1.3.6.1.2.1.43.9.2.1.", {2, 6}, {12}, ".1.1");
    agent.Set("1.3.6.1.2.1.43.9.2.1.7.1.1", OctetString(std::string(70, 'z')));
    // The walk's last step reaches the long job texts after the table: a shorter description
    // keeps that answer within one message.
    serve("1.3.6.1.2.1.43.18.1.1.", {2, 4, 5, 6, 7}, {}, ".1.1");
    agent.Set("1.3.6.1.2.1.43.18.1.1.8.1.1", OctetString(std::string(300, 'z')));

    int count = 0;
    ASSERT_EQ(RIRGetNumberOfJobInfo(handle, NRir::kAllJobs, &count), 0);
    ASSERT_EQ(count, 1);
    RIRJobInfo job;
    std::memset(&job, '#', sizeof job);
    ASSERT_EQ(RIRGetJobInfo(handle, 0, &job), 0);
    EXPECT_EQ(job.state, 4);
    for (const auto& text : job.texts)
        EXPECT_EQ(text, cut);
    EXPECT_EQ(job.times[0][0], 0x7A7A);
    EXPECT_EQ(job.times[0][5], 'z');

    ASSERT_EQ(RIRGetNumberOfStorageInfo(handle, &count), 0);
    ASSERT_EQ(count, 1);
    RIRStorageInfo storage;
    ASSERT_EQ(RIRGetStorageInfo(handle, 0, &storage), 0);
    EXPECT_EQ(storage.description, cut);
    EXPECT_EQ(storage.type, 0);  // a number is no storage type identifier

    ASSERT_EQ(RIRGetNumberOfDeviceInfo(handle, &count), 0);
    RIRDeviceInfoRecord device;
    ASSERT_EQ(RIRGetDeviceInfo(handle, 0, &device), 0);
    EXPECT_EQ(device.description, cut);

    ASSERT_EQ(RIRGetNumberOfInputTrayInfo(handle, &count), 0);
    RIRInputTrayInfo input;
    ASSERT_EQ(RIRGetInputTrayInfo(handle, 0, &input), 0);
    for (const char* field : {input.media_name, input.name, input.media_type, input.media_color})
        EXPECT_EQ(field, cut63);
    EXPECT_EQ(input.description, std::string(70, 'z'));

    ASSERT_EQ(RIRGetNumberOfOutputTrayInfo(handle, &count), 0);
    RIROutputTrayInfo output;
    ASSERT_EQ(RIRGetOutputTrayInfo(handle, 0, &output), 0);
    EXPECT_EQ(output.name, cut63);
    EXPECT_EQ(output.description, cut);

    ASSERT_EQ(RIRGetNumberOfAlertInfo(handle, &count), 0);
    RIRAlertInfo alert;
    ASSERT_EQ(RIRGetAlertInfo(handle, 0, &alert), 0);
    EXPECT_EQ(alert.description, cut);
}

TEST_F(CollectorScripted, MissingJobRowsAndOddIndexes) {
    // Job 1.2: complete, held, its date three bytes long. Job 7: an index that names no device
    // and job, so no texts are asked for. Job 9.1: its texts are missing. A time row of a job
    // that does not exist is passed over.
    const unsigned char shortDate[] = {0x07, 0xE9, 0x02};
    const Bytes date = Tlv(0x04, Bytes(shortDate, shortDate + 3));
    ServeJob("1.2", 17);
    ServeTexts("1.2");
    ServeTimes("1.2", date);
    ServeTimes("9.9", Tlv(0x04, Bytes(7, 0x11)));
    ServeJob("7", 1);
    ServeJob("9.1", 1);

    RIRJobInfo job;
    EXPECT_EQ(RIRGetJobInfo(handle, 0, &job), -11);
    int count = -1;
    // The jobs are read in walk order up to the one whose text is missing.
    EXPECT_EQ(RIRGetNumberOfJobInfo(handle, NRir::kAllJobs, &count), -7);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(RIRGetJobInfo(handle, 0, &job), 0);
    EXPECT_EQ(job.state, 4);
    EXPECT_EQ(job.selector, 17);
    EXPECT_EQ(job.values[0], 7u);
    EXPECT_EQ(job.values[1], 1u);
    EXPECT_STREQ(job.texts[0], "t1");
    EXPECT_STREQ(job.texts[2], "t3");
    const std::uint16_t first[6] = {2025, 2, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(job.times[0], first, sizeof first));
    ASSERT_EQ(RIRGetJobInfo(handle, 1, &job), 0);
    EXPECT_EQ(job.selector, 1);
    EXPECT_STREQ(job.texts[0], "");
    const std::uint16_t none[3][6] = {};
    EXPECT_EQ(0, std::memcmp(job.times, none, sizeof none));
    EXPECT_EQ(RIRGetJobInfo(handle, 2, &job), -11);

    EXPECT_EQ(RIRGetNumberOfJobInfo(handle, NRir::kJobsNotHeld, &count), -7);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(RIRGetNumberOfJobInfo(handle, NRir::kHeldJobs, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(RIRGetJobInfo(handle, 0, &job), 0);
    EXPECT_EQ(job.selector, 17);
}

TEST_F(CollectorScripted, ACharacterSetNeedsBothObjects) {
    int charSet = -1;
    // No localization at all.
    EXPECT_EQ(RIRGetCharSet(handle, NRir::kPrinterMibCharSet, &charSet), -7);
    agent.Set("1.3.6.1.2.1.43.5.1.1.2.1", Int(4));
    // No character set of localization 4.
    EXPECT_EQ(RIRGetCharSet(handle, NRir::kPrinterMibCharSet, &charSet), -7);
    agent.Set("1.3.6.1.2.1.43.7.1.1.4.1.4", Int(2026));
    ASSERT_EQ(RIRGetCharSet(handle, NRir::kPrinterMibCharSet, &charSet), 0);
    EXPECT_EQ(charSet, 2026);
    EXPECT_EQ(RIRGetCharSet(handle, NRir::kPrivateCharSet, &charSet), -7);
}

}  // namespace
