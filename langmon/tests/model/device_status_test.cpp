// The device ID and its binary status block, in each build with its own model: the keys, the
// supported-model table, the Base64 block and every mapping of its fields into the status
// variables, the "LM_" values and the receive-buffer figures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lm_binary_status.h"
#include "lm_device_id.h"
#include "lm_model.h"
#include "model_suite.h"
#include "status_block.h"

namespace {

using namespace lm;
// Every case runs once per record in kBothModels. EachModel chooses the record before the base
// fixture's SetUp runs, so the context is set up under the right model. Expectations that differ
// between builds must come from Lm_Model() or Is7480(), not from a fixed number.
class DeviceStatusTest : public EachModel<LangmonStatusTest> {};
LM_EACH_MODEL(DeviceStatusTest);
using vqtest::Block;

// PrinterStatus is compared as three 32-bit words in memory order. The explicit length of 12 is
// needed because most of the bytes are zero and would end a C string early.
std::string Words(uint32_t w0, uint32_t w1, uint32_t w2) {
    const uint32_t w[3] = {w0, w1, w2};
    return std::string(reinterpret_cast<const char*>(w), 12);
}

// Builds the expected bytes of a list variable. Such lists start with their entry count, so
// U32s({0}) is an empty list and not a missing one.
std::string U32s(std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

// Published names fill a fixed 32-byte field: shorter text is padded with zeros, and text of 32 or
// more characters has no terminator.
std::string Name32(const char* text) {
    std::string out(32, '\0');
    memcpy(out.data(), text, std::min<size_t>(strlen(text), 32));
    return out;
}

}  // namespace

TEST_P(DeviceStatusTest, EachBuildSupportsItsOwnModelExactlyAndRefusesTheOther) {
    const char* supportedModel = Lm_Model().supportedModel;
    const char* otherModel = Is7480() ? "Z901q for Vellumo 5260" : "Z901q for Vellumo 7480";
    // Each model has its own bit, and a build answers with that bit or with 0, even for a name the
    // other build supports.
    const uint64_t ownMask = Is7480() ? 0x1 : 0x2;
    struct Case {
        std::string model;
        uint64_t mask;
    } cases[] = {
        {supportedModel, ownMask},
        {std::string("  ") + supportedModel + " ", ownMask},
        {otherModel, 0},
        {"", 0},
        {"   ", 0},
        {"Vellumo", 0},
        {std::string(supportedModel) + "0", 0},
    };
    // Surrounding spaces are ignored, but the rest must match whole: a bare prefix such as
    // "Vellumo" and a supported name with one more character both give 0.
    for (const Case& c : cases)
        EXPECT_EQ(Lm_FindSupportedModel(c.model.c_str()), c.mask) << c.model;
    EXPECT_EQ(Lm_FindSupportedModel(nullptr), 0u);
    const char16_t* own =
        Is7480() ? u"QT Z901q for Vellumo 7480 PCL 6" : u"QT Z901q for Vellumo 5260 PCL 6";
    const char16_t* other =
        Is7480() ? u"QT Z901q for Vellumo 5260 PCL 6" : u"QT Z901q for Vellumo 7480 PCL 6";
    // A driver name carries the model between a prefix and a suffix, so this lookup takes other
    // text than the one above but must give the same mask.
    EXPECT_EQ(Lm_FindSupportedDriver(own), ownMask);
    EXPECT_EQ(Lm_FindSupportedDriver(other), 0u);
}

TEST_P(DeviceStatusTest, TheKeysFillManufacturerModelSysNameAndEmulations) {
    Block block;
    Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);
    EXPECT_EQ(Bytes("PrinterManufacturer"), Name32("Quillsentinel"));
    EXPECT_EQ(Bytes("PrinterModel"), Name32(Lm_Model().supportedModel));
    EXPECT_STREQ(context_->lmData.sysName, Lm_Model().supportedModel);
    // A count comes first, then one code per emulation: two entries, 0 and 5.
    EXPECT_EQ(Bytes("EmulationInfo"), U32s({2, 0, 5}));

    // Longer texts are cut at 63 characters for the "LM_" value and at 32 when published.
    std::string longName(80, 'x');
    Lm_ApplyDeviceId(("MANUFACTURER:" + longName + ";MDL:" + longName + ";").c_str(), context_);
    EXPECT_EQ(Bytes("PrinterManufacturer"), std::string(32, 'x'));
    EXPECT_EQ(std::string(context_->lmData.sysName), std::string(63, 'x'));

    // The same values again change nothing; keys are case-sensitive; the full walk ignores
    // MODEL:, which only the fallback reads.
    EXPECT_EQ(Lm_SetPrinterModelText((longName + ";").c_str(), context_), 0u);
    EXPECT_EQ(Lm_ApplyCommandSet("NPDL,NMPS-C,PJL;", context_), 0u);
    // The list ends at the semicolon, so only NPDL counts. The result 1 reports a change, and the
    // list shrinks to one entry, code 0.
    EXPECT_EQ(Lm_ApplyCommandSet("NPDL;NMPS-C", context_), 1u);
    EXPECT_EQ(Bytes("EmulationInfo"), U32s({1, 0}));
    // Neither key is taken, so the names cut from the 80 x's must still be there.
    Lm_ApplyDeviceId("mfg:Other;MODEL:Other;", context_);
    EXPECT_EQ(Bytes("PrinterManufacturer"), std::string(32, 'x'));
    EXPECT_EQ(std::string(context_->lmData.sysName), std::string(63, 'x'));
}

TEST_P(DeviceStatusTest, TheFallbackPublishesAShortenedSupportedModelWhole) {
    const char* supportedModel = Lm_Model().supportedModel;
    struct Case {
        std::string deviceId;
        std::string published;
    } cases[] = {
        {"MFG:Q;MODEL:" + std::string(supportedModel + 10) + ";", supportedModel},
        {"MFG:Q;MDL:Vellumo 9999;", "Vellumo 9999"},
        {"MFG:Q;MDL:;", supportedModel},
    };
    // The first case drops the model's first ten characters and expects the full name back. An
    // unknown model is published as sent, and an empty one becomes the build's own model. Each
    // case differs from the value before it, so each must publish exactly once.
    for (const Case& c : cases) {
        Counters().published = 0;
        Lm_ApplyDeviceIdFallback(c.deviceId.c_str(), context_);
        EXPECT_EQ(Bytes("PrinterModel"), Name32(c.published.c_str())) << c.deviceId;
        EXPECT_EQ(Counters().published, 1) << c.deviceId;
    }
    // The full entry stores the model text as it is.
    Lm_ApplyDeviceId("MDL:Vellumo;", context_);
    EXPECT_EQ(Bytes("PrinterModel"), Name32("Vellumo"));
    // Nothing changed, nothing published.
    Counters().published = 0;
    // The stored model is "Vellumo" at this point, so the first call changes it and publishes; the
    // second finds the same text and does not.
    Lm_ApplyDeviceIdFallback("MFG:Q;MDL:Vellumo 9999;", context_);
    Lm_ApplyDeviceIdFallback("MFG:Q;MDL:Vellumo 9999;", context_);
    EXPECT_EQ(Counters().published, 1);
    EXPECT_EQ(Bytes("PrinterModel"), Name32("Vellumo 9999"));
}

TEST_P(DeviceStatusTest, OnlyAStatusValueOfExactly64Base64CharactersIsRead) {
    Block block;
    block.b[9] = 4;
    std::string good = block.Base64();
    uint8_t out[48];
    // 48 bytes make 48 / 3 * 4 = 64 Base64 characters. The value ends at the semicolon, so the key
    // after it does not count towards the length.
    ASSERT_EQ(Lm_DecodeStatusBlock((good + ";MDL:x").c_str(), out), 1u);
    EXPECT_EQ(memcmp(out, block.b, 48), 0);
    std::string bad = good;
    bad[40] = '=';
    // One character short, one too many, a padding sign in the middle, and nothing at all.
    for (const std::string& value : {good.substr(1), good + "A", bad, std::string()}) {
        EXPECT_EQ(Lm_DecodeStatusBlock(value.c_str(), out), 0u) << value;
        // The rest of the device ID still applies.
        Lm_ApplyDeviceId(("STS:" + value + ";MFG:Still;").c_str(), context_);
        // A null data pointer means the variable was never set, so a refused block leaves no
        // partial status behind.
        EXPECT_EQ(Var("PrinterStatus")->data, nullptr);
        EXPECT_EQ(Bytes("PrinterManufacturer"), Name32("Still"));
    }
    Lm_ApplyDeviceId(("STS:" + good + ";").c_str(), context_);
    EXPECT_NE(Var("PrinterStatus")->data, nullptr);
    // The counters are not reset in this test, so these are totals: one publish and one
    // port-status call over all five device IDs applied.
    EXPECT_EQ(Counters().published, 1);
    EXPECT_EQ(Counters().portStatus, 1);
}

TEST_P(DeviceStatusTest, StatusClassesMapToConditionCodes) {
    struct Case {
        uint32_t cls, index, code;
    } cases[] = {
        {0, 0, 7},       {2, 200, 7},  {3, 0, 0},    {4, 0, 4},    {4, 3, 5},    {4, 4, 0},
        {5, 0, 0},       {7, 99, 9},   {8, 1, 12},   {8, 2, 0},    {9, 0, 0},    {10, 1, 14},
        {11, 0, 16},     {11, 2, 18},  {11, 12, 27}, {11, 15, 30}, {11, 16, 0},  {12, 5, 31},
        {13, 3, 33},     {13, 4, 38},  {13, 7, 0},   {14, 4, 34},  {15, 13, 35}, {15, 14, 36},
        {15, 15, 39},    {15, 16, 12}, {15, 17, 0},  {16, 0, 33},  {16, 2, 39},  {17, 0, 0},
        {0x10000, 0, 0},
    };
    // Code 0 means that no condition matches. Some classes ignore the index (2/200 gives 7), while
    // others go by it: 11/2 gives 18, but 11/16 is past the end and gives 0. The numbering has
    // gaps, as 11/12 gives 27, not 28. Class 0x10000 shows that the class is compared in full: its
    // low 16 bits alone would read as class 0 and give 7.
    for (const Case& c : cases) {
        Block block;
        block.Code(c.cls, c.index);
        EXPECT_EQ(Lm_MapStatusCode(block.b), c.code) << c.cls << "/" << c.index;
    }
}

TEST_P(DeviceStatusTest, CoverJamSupplyAndHostStateOverrideTheConditionAsTheStatusShows) {
    struct Case {
        const char* what;
        uint32_t cls, index;
        uint16_t cover;
        uint32_t jam;
        uint8_t supply;
        uint8_t host;
        bool jobs;
        std::string status;
        uint32_t icon;
    } cases[] = {
        {"class 4/3: no row", 4, 3, 0x0021, 0, 0x02, 1, false, Words(0, 0, 0), 0},
        {"open cover over 16", 11, 0, 0x0020, 0, 0x02, 1, false, Words(0, 0, 0x8000), 1},
        {"open cover under 14", 4, 0, 0x0020, 0, 0x02, 1, false, Words(0, 0, 0), 0},
        {"jam over 17", 11, 1, 0x0021, 0x10, 0x02, 1, false, Words(0, 0, 0x10000), 1},
        {"high jam bits unused", 11, 1, 0x0021, 0xF0000000, 0x02, 1, false, Words(0, 0, 0x40000),
         1},
        {"supplies out over 16", 11, 0, 0x0021, 0, 0x00, 1, false, Words(0, 0, 0x2000), 1},
        {"supplies low over 16", 11, 0, 0x0021, 0, 0x01, 1, false, Words(0, 0, 0x4000), 1},
        {"supplies 36 over 39", 15, 15, 0x0021, 0, 0x06, 1, true, Words(0, 0, 0x2), 2},
        {"hardware error", 0, 0, 0x0021, 0, 0x02, 1, false, Words(0, 0x80, 0), 1},
        {"other error 22", 11, 6, 0x0021, 0, 0x02, 1, false, Words(0x2000, 0, 0), 1},
        {"idle printing becomes ready", 15, 0, 0x0021, 0, 0x02, 0, false, Words(0, 0, 0x8), 0},
        {"printing with jobs", 15, 0, 0x0021, 0, 0x02, 0, true, Words(0, 0, 0x800), 2},
        {"host state 2 without jobs", 15, 0, 0x0021, 0, 0x02, 2, false, Words(0, 0, 0x200), 2},
        {"host state 1 keeps printing", 15, 0, 0x0021, 0, 0x02, 1, false, Words(0, 0, 0x800), 2},
    };
    // The block's condition is only the starting point. An open cover, a jam or the supplies
    // replace it when they rank higher: an open cover wins over 11/0 but not over 4/0. Host state
    // and job list then matter for printing, 15/0: with host state 0 it becomes ready when no job
    // is listed and stays printing when one is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block block;
        // Byte 10 holds the cover word and byte 38 the jam word. 0x0021 is the cover word with
        // nothing open; clearing bit 0 reports an open cover.
        block.Code(c.cls, c.index).U16(10, c.cover).U32(38, c.jam);
        block.b[19] = c.supply;
        block.b[8] = c.host;
        block.Tray(1, 2, 2, 0, 2);
        if (c.jobs) ListJob();
        Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);
        EXPECT_EQ(Bytes("PrinterStatus"), c.status);
        EXPECT_EQ(Number("IconState"), c.icon);
        // All cases share one context. A job left in the list would turn the later cases without
        // jobs into cases with jobs.
        context_->jobListHead = nullptr;
    }
}

TEST_P(DeviceStatusTest, ErrorVariablesCarryTheBlocksFigures) {
    Block block;
    block.Code(0, 0).U32(4, 0x12345678).U16(10, 0x0120).U32(38, 0xF0000003);
    block.b[18] = 0xC5;  // toner 0x45, bit 7 not part of it
    block.b[20] = 0x81;
    block.b[22] = 0x22;
    block.b[19] = 0x00;
    Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);
    EXPECT_EQ(Number("ErrHWError"), 0x12345678u);
    // 0x0120 becomes 0x0101: bit 0 is clear and is reported, bit 5 is set and is not, bit 8 is set
    // and is. Bits 0 and 5 therefore count when clear, bit 8 when set.
    EXPECT_EQ(Number("ErrCoverOpen"), 0x0101u);
    // The top four bits of the jam word are dropped: 0xF0000003 leaves 3.
    EXPECT_EQ(Number("ErrPaperJam"), 3u);
    EXPECT_EQ(Bytes("TonerRemain"), std::string("\0\0\0\x45", 4));
    // Bit 7 is dropped here as well, so 0x81 gives 1. The length of 4 keeps the zero bytes in the
    // comparison.
    EXPECT_EQ(Bytes("CRURemain"), std::string("\x01\x22\0\0", 4));
    EXPECT_EQ(Bytes("ErrSupplies"), std::string("\0\0\0\x01", 4));
    EXPECT_EQ(Number("ErrPeriodicChange"), 0u);

    struct Other {
        uint32_t index, value;
    } others[] = {{6, 1}, {7, 2}, {8, 3}, {9, 0}, {10, 0}, {11, 4}, {13, 5}, {14, 6}, {15, 7}};
    // The value is a numbering of its own, not the index: 9 and 10 have none and give 0, and the
    // count goes on with 4 at index 11.
    for (const Other& o : others) {
        Block b;
        b.Code(11, o.index);
        Lm_ApplyDeviceId(b.DeviceId().c_str(), context_);
        EXPECT_EQ(Number("ErrOtherError"), o.value) << o.index;
    }
}

TEST_P(DeviceStatusTest, MemoryOptionsAndTheReceiveBufferReachTheLmValuesAndTheWritePath) {
    Block block;
    block.b[9] = 4;
    block.b[37] = 0x07;
    block.b[36] = 0x08;
    block.b[42] = 4;
    block.b[43] = 10;
    Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);
    // Byte 9 counts blocks of 32 MB: 4 * 32 = 128 MB, which is 131072 KB.
    EXPECT_EQ(context_->lmData.memorySizeInMByte, 128u);
    EXPECT_EQ(context_->lmData.memorySizeInKByte, 131072u);
    EXPECT_EQ(Number("PrinterMemory"), 131072u);
    EXPECT_EQ(context_->lmData.duplexModule, 1);
    EXPECT_EQ(context_->lmData.ramDisk, 1);
    // Three options of two words each follow the count. The first word holds the option's number
    // twice: 0x1B59 is 7001 and 0x0BB9 is 3001.
    EXPECT_EQ(Bytes("PrinterOptConfig"), U32s({3, 0x00010001, 0, 0x1B591B59, 0, 0x0BB90BB9, 0}));
    EXPECT_EQ(context_->bufferBlockKb, 4);
    EXPECT_EQ(context_->freeBufferBlocks, 10);
    // 10 free blocks of 4 KB: 10 * 4 * 1024 = 40960 bytes.
    EXPECT_EQ(context_->freeBufferBytes, 40960u);

    // Options gone, memory unknown, no free blocks: the options go, PrinterMemory stays.
    Block bare;
    bare.b[42] = 4;
    bare.b[43] = 0xFE;
    Lm_ApplyDeviceId(bare.DeviceId().c_str(), context_);
    EXPECT_EQ(Bytes("PrinterOptConfig"), U32s({0}));
    EXPECT_EQ(Number("PrinterMemory"), 131072u);
    EXPECT_EQ(context_->lmData.memorySizeInMByte, 0u);
    EXPECT_EQ(context_->lmData.duplexModule, 0);
    // The count is a signed byte, so 0xFE reads as -2. The free bytes then stop at 0 instead of
    // going negative or wrapping to a huge unsigned size.
    EXPECT_EQ(context_->freeBufferBlocks, -2);
    EXPECT_EQ(context_->freeBufferBytes, 0u);
}

TEST_P(DeviceStatusTest, OptionsKeepTheirPlaceAndAnIdenticalOneChangesNothing) {
    // The result 1 means that the variable changed. Removing from a missing list counts as a
    // change because it creates the empty list; removing an absent option from an existing list,
    // further down, gives 0.
    EXPECT_EQ(Lm_RemoveOption(1, 1, context_), 1u);  // no list yet: an empty one
    EXPECT_EQ(Bytes("PrinterOptConfig"), U32s({0}));
    EXPECT_EQ(Lm_SetOption(7001, 7001, 0, context_), 1u);
    EXPECT_EQ(Lm_SetOption(1, 1, 0, context_), 1u);
    EXPECT_EQ(Lm_SetOption(1, 1, 0, context_), 0u);
    // After the first entry not below it whose next one is below it.
    EXPECT_EQ(Lm_SetOption(3001, 3001, 0, context_), 1u);
    // 3001 lands between 7001 and 1: 7001 is not below it, and the next entry, 1, is. The entries
    // already there are not sorted again.
    EXPECT_EQ(Bytes("PrinterOptConfig"), U32s({3, 0x1B591B59, 0, 0x0BB90BB9, 0, 0x00010001, 0}));
    EXPECT_EQ(Lm_RemoveOption(6001, 6001, context_), 0u);
    EXPECT_EQ(Lm_RemoveOption(3001, 3001, context_), 1u);
    EXPECT_EQ(Bytes("PrinterOptConfig"), U32s({2, 0x1B591B59, 0, 0x00010001, 0}));
    // 4 bytes of count and two entries of 8 bytes.
    EXPECT_EQ(Lm_StatusVariableSize(Var("PrinterOptConfig")), 20u);
}

TEST_P(DeviceStatusTest, PresentTraysMakeTheBinConfigurationAndTheInputTrayTable) {
    Block block;
    // Bypass: level 1, direction 2, media index 13, paper index 2 (code 9: A4).
    // Feeder 2: level 2, direction 3, media index 1, paper index 6 (code 1: Letter); its class
    // flag, second present tray, is set.
    block.Tray(0, 1, 2, 13, 2).Tray(2, 2, 3, 1, 6).U16(36, 0x1000);
    // The upper three bits hold the feeder's position and the lower five the media index, so this
    // byte is 0x44.
    block.b[34] = 2 << 5 | 4;  // current feeder 2 (position 2 of the list), media index 4
    block.b[35] = 1;           // paper index 1: code 8
    ListJob();
    Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);

    // The entries are compared as raw bytes, so the empty braces matter: they zero the rest of
    // each 12-byte entry.
    BinConfigEntry bypass{2001, 2001, 9, 0, 19, {}};
    BinConfigEntry feeder2{2, 6, 1, -2, 0, {}};
    std::string expected = U32s({2});
    expected.append(reinterpret_cast<const char*>(&bypass), 12);
    expected.append(reinterpret_cast<const char*>(&feeder2), 12);
    EXPECT_EQ(Bytes("PrinterBinConfig"), expected);

    const LmInputTrayTable& trays = context_->lmData.inputTray;
    ASSERT_EQ(trays.count, 2u);
    // Rows are numbered from 1 in list order. The lengths are in tenths of a millimetre: 2970 by
    // 2100 is A4 and 2794 by 2159 is Letter.
    const LmInputTrayRow rows[2] = {{1, 5, 0, 5, 25, 2970, 2100, 3},
                                    {2, 3, 0, 1, 1, 2794, 2159, 3}};
    EXPECT_EQ(memcmp(&trays.rows[0], &rows[0], 32), 0);
    EXPECT_EQ(memcmp(&trays.rows[1], &rows[1], 32), 0);
    // The size covers only the rows in use, 4 + 2 * 32 = 68. The data pointer leads to the table
    // inside the context, not to a copy.
    EXPECT_EQ(context_->valueTable[LMVALUE_INPUT_TRAY].size, 68u);
    EXPECT_EQ(context_->valueTable[LMVALUE_INPUT_TRAY].data, &trays);
    EXPECT_EQ(context_->valueTable[LMVALUE_GET_TIME].size, 4u);

    EXPECT_EQ(Number("CurrentFeeder"), 2u);
    // Two 16-bit fields come first, low byte first: feeder 2, then paper code 8.
    const uint8_t noPaper[8] = {2, 0, 8, 0, 1, 0, 0, 0};
    EXPECT_EQ(Bytes("ErrNoPaper2"), std::string(reinterpret_cast<const char*>(noPaper), 8));
}

TEST_P(DeviceStatusTest, EveryTrayOfTheBuildAndNoMoreIsRead) {
    Block block;
    // Five trays are filled in for either model, so a build with fewer feeders has to leave the
    // rest unread.
    for (size_t i = 0; i < 5; ++i)
        block.Tray(i, 3, 0, 0, 0);
    block.U16(36, 0xF000);
    Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);
    std::string bins = Bytes("PrinterBinConfig");
    const uint32_t feederCount = Lm_Model().feederCount;
    // This must stop the test on a wrong size, because the loop below copies entries out of the
    // string by that count.
    ASSERT_EQ(bins.size(), 4 + 12 * feederCount);
    const LmInputTrayTable& trays = context_->lmData.inputTray;
    EXPECT_EQ(trays.count, feederCount);
    for (uint32_t i = 0; i < feederCount; ++i) {
        BinConfigEntry e;
        memcpy(&e, bins.data() + 4 + 12 * i, 12);
        EXPECT_EQ(e.feeder, Lm_Model().feeders[i]);
        // The bypass keeps its class; every later tray has its flag.
        EXPECT_EQ(e.trayClass, i == 0 ? 2001 : 6);
        // Paper index 0 names no size. The bin configuration shows that as 0xFFFF and the tray
        // table as 10000.
        EXPECT_EQ(e.paperSize, 0xFFFF);
        EXPECT_EQ(trays.rows[i].trayKind, i == 0 ? 5u : i == 1 ? 3u : 4u);
        EXPECT_EQ(trays.rows[i].paperCode, 10000u);
    }
    EXPECT_EQ(context_->valueTable[LMVALUE_INPUT_TRAY].size, 4 + 32 * feederCount);
}

TEST_P(DeviceStatusTest, WithOneTrayOnlyItsRowIsWrittenAndWithNoneNoFeederIsNamed) {
    Block block;
    block.Tray(1, 2, 0, 0, 2);
    Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);
    EXPECT_EQ(context_->lmData.inputTray.count, 1u);
    // The kind follows the row, not the feeder: tray 1 is alone here, takes the first row and gets
    // kind 5, which the bypass has when it is present.
    EXPECT_EQ(context_->lmData.inputTray.rows[0].trayKind, 5u);
    EXPECT_EQ(context_->lmData.inputTray.rows[1].trayKind, 0u);

    // No tray: feeder 0 and no paper size; the paper-out condition keeps its code.
    Block none;
    none.Code(11, 2);
    none.b[34] = 0;
    // Paper index 2 would be A4, but with no tray to belong to, the size is still published as
    // 0xFFFF.
    none.b[35] = 2;
    ListJob();
    Lm_ApplyDeviceId(none.DeviceId().c_str(), context_);
    EXPECT_EQ(Bytes("PrinterBinConfig"), U32s({0}));
    EXPECT_EQ(context_->lmData.inputTray.count, 0u);
    EXPECT_EQ(Number("CurrentFeeder"), 0u);
    EXPECT_EQ(Bytes("ErrNoPaper2"), std::string("\0\0\xFF\xFF\x0F\0\0\0", 8));
    EXPECT_EQ(Bytes("PrinterStatus"), Words(0, 0, 0x4000000));
}

TEST_P(DeviceStatusTest, PaperOutOfAFeederFedStraightBecomesItsOwnCondition) {
    struct Case {
        uint16_t dir;
        std::string status;
    } cases[] = {{2, Words(0, 0, 0x800000)}, {3, Words(0, 0, 0x4000000)}};
    // Both cases report the same condition, 11/2, for the feeder at position 1 and differ only in
    // the tray's direction. Direction 2 gives a bit of its own; direction 3 keeps the ordinary
    // paper-out bit, the same one as with no tray at all.
    for (const Case& c : cases) {
        Block block;
        block.Code(11, 2).Tray(1, 2, c.dir, 0, 2);
        block.b[34] = 1 << 5;
        Lm_ApplyDeviceId(block.DeviceId().c_str(), context_);
        EXPECT_EQ(Bytes("PrinterStatus"), c.status) << c.dir;
    }
}

TEST_P(DeviceStatusTest, AnUnchangedReportChangesNothingWhilePollingAndJobsAreReleased) {
    context_->state |= LMSTATE_POLL_ENABLED;
    Block block;
    block.b[9] = 2;
    std::string id = block.DeviceId();
    Lm_ApplyDeviceId(id.c_str(), context_);
    EXPECT_EQ(Counters().published, 1);
    uint8_t raw[48];
    ASSERT_EQ(Lm_DecodeStatusBlock(block.Base64().c_str(), raw), 1u);
    // The block equals the one just applied, so with polling enabled it counts as no change and
    // returns 0.
    EXPECT_EQ(Lm_ApplyBinaryStatus(raw, context_), 0u);
    // Without polling each report stands for itself.
    context_->state &= ~LMSTATE_POLL_ENABLED;
    EXPECT_NE(Lm_ApplyBinaryStatus(raw, context_), 0u);

    // The job's end reported while EndDocPort waits releases the jobs; the third idle report
    // with jobs listed out of a job finishes them.
    Block printing;
    printing.Code(15, 0);
    printing.b[8] = 1;
    ASSERT_EQ(Lm_DecodeStatusBlock(printing.Base64().c_str(), raw), 1u);
    context_->releasePending = 1;
    // The job must be listed before the reports that follow, since only reports with jobs listed
    // count towards finishing them. The next call both releases the waiting jobs and is the first
    // of the three.
    ListJob();
    Lm_ApplyBinaryStatus(raw, context_);
    EXPECT_EQ(Counters().released, 1);
    EXPECT_EQ(context_->releasePending, 0);
    EXPECT_EQ(context_->jobEndSeen, 1);
    Lm_ApplyBinaryStatus(raw, context_);
    // Two reports are not enough. The third finishes the jobs and sets the count back to 0, so a
    // later job starts counting afresh.
    EXPECT_EQ(Counters().finished, 0);
    Lm_ApplyBinaryStatus(raw, context_);
    EXPECT_EQ(Counters().finished, 1);
    EXPECT_EQ(context_->idleReports, 0);

    // Condition 4 marks the job stalled; another clears it while the poll runs.
    Block stalled;
    stalled.Code(4, 0);
    ASSERT_EQ(Lm_DecodeStatusBlock(stalled.Base64().c_str(), raw), 1u);
    Lm_ApplyBinaryStatus(raw, context_);
    EXPECT_EQ(Counters().jobStatus, 0x4u);
    // The stalled mark is cleared only under this flag, so it is set before the ordinary block is
    // applied again.
    context_->state |= LMSTATE_POLL_RUNNING;
    ASSERT_EQ(Lm_DecodeStatusBlock(block.Base64().c_str(), raw), 1u);
    Lm_ApplyBinaryStatus(raw, context_);
    EXPECT_EQ(Counters().jobStatus, 0u);
}
