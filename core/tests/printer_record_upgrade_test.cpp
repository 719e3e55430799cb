// The upgrade of stored PrinterDataRecords of every version. Old records are built from the
// printer's defaults with their header words (size at 0, version at 2, layout id at 4, model
// code at 1188) written at the stored offsets, and handed over with the length "read".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "core/settings/typed_values.h"
#include "core/storage/printer_record_upgrade.h"
#include "upgrade_fixture.h"

namespace {

using namespace upgrade_model;

// Builds stored records of old versions and runs them through Dmv_UpgradePrinterData. A test makes
// its input with Old, changes settings in it with Put, calls Upgrade and reads the result from
// out_ through Out. The model in force counts at two points: Old fills the record from it and
// Upgrade converts towards it, so UseModel has to come before both.
class RecordUpgradeTest : public UpgradeTest {
  public:
    // A stored record of this version, otherwise the defaults of the printer's model.
    std::vector<BYTE> Old(WORD version, WORD layoutId = 0x2000) {
        // Everything but the version and layout id comes from the defaults, so the model code at
        // 1188 fits the model unless a test overwrites it.
        std::vector<BYTE> r(kPrinterDataRecordSize);
        EXPECT_EQ(Ddm_FillDefaults(M(), nullptr, r.data(), u"DummyName"), 1);
        le::Store16(r.data() + 2, version);
        le::Store16(r.data() + 4, layoutId);
        return r;
    }
    static void Put(std::vector<BYTE>& r, WORD ddmid, WORD type, LONG value) {
        // Goes through ULONG so that a negative value is not sign-extended into the upper half of
        // the 64-bit slot.
        ULONGLONG slot = static_cast<ULONG>(value);
        ASSERT_EQ(Ddm_SetValue(ddmid, nullptr, r.data(), type, Ddm_TypeWidth(type), &slot), kDdmOk)
            << ddmid;
    }
    using UpgradeTest::Upgrade;
    // The length is only what the caller claims to have read; the buffer stays whole. With 2000
    // the test reaches the check against the record's own size word and nothing else changes.
    int Upgrade(const std::vector<BYTE>& r, DWORD length = kPrinterDataRecordSize) {
        // The 0xEE fill makes bytes the upgrade leaves unwritten show up when out_ is compared
        // with the defaults.
        out_.assign(kPrinterDataRecordSize, 0xEE);
        return Dmv_UpgradePrinterData(r.data(), length, out_.data(), M());
    }
    LONG Out(WORD ddmid) {
        LONG value = 0;
        EXPECT_EQ(Ddm_GetInt(ddmid, nullptr, out_.data(), &value), 1) << ddmid;
        return value;
    }
    std::vector<BYTE> Defaults() {
        std::vector<BYTE> r(kPrinterDataRecordSize);
        EXPECT_EQ(Ddm_FillDefaults(M(), nullptr, r.data(), u"DummyName"), 1);
        return r;
    }
    std::vector<BYTE> out_;
};

}  // namespace

// The results are 2 for defaults in place of the record, 0 for a record brought up step by step,
// and 1, in the next test, for a record of the current version that is copied.
TEST_F(RecordUpgradeTest, DecisionCopiesStepsOrFallsBackToDefaults) {
    struct Case {
        const char* what;
        std::function<std::vector<BYTE>(RecordUpgradeTest&)> record;
        DWORD length;
        int result;
    };
    const Case cases[] = {
        {"another model code",
         [](RecordUpgradeTest& t) {
             auto r = t.Old(0x5004);
             le::Store16(r.data() + 1188, 0x31);
             return r;
         },
         kPrinterDataRecordSize, 2},
        {"a newer version", [](RecordUpgradeTest& t) { return t.Old(0x5111); },
         kPrinterDataRecordSize, 2},
        {"a version with steps", [](RecordUpgradeTest& t) { return t.Old(0x5004); },
         kPrinterDataRecordSize, 0},
        {"fewer bytes read than its size says", [](RecordUpgradeTest& t) { return t.Old(0x5004); },
         2000, 2},
        {"0x4002 is of this model whatever its code",
         [](RecordUpgradeTest& t) {
             // The same foreign code 0x31 that turns a 0x5004 record away is ignored for version
             // 0x4002.
             auto r = t.Old(0x4002);
             le::Store16(r.data() + 1188, 0x31);
             return r;
         },
         kPrinterDataRecordSize, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Upgrade(c.record(*this), c.length), c.result);
        if (c.result == 2) {
            // Falling back still gives the caller a complete record: the output must equal the
            // defaults byte for byte.
            EXPECT_EQ(out_, Defaults());
        } else {
            EXPECT_EQ(Out(setting::kPrinterDataVersion), 0x5110);
            EXPECT_EQ(Out(setting::kPrinterDataLayoutId), 0x218C);
            // Holds for the 0x4002 record too, whose word at 1188 said 0x31.
            EXPECT_EQ(Out(5137), 0x21);
        }
    }
}

TEST_F(RecordUpgradeTest, SameVersionIsCopiedWithTheCurrentLayoutId) {
    auto r = Old(0x5110);
    Put(r, 4101, kDdmFlag32, 1);
    EXPECT_EQ(Upgrade(r), 1);
    EXPECT_EQ(Out(setting::kPrinterDataLayoutId), 0x218C);
    LONG stored = 0;
    // The expected value is read from the input under kFinisherStaple, so the check does not
    // depend on what the defaults hold there.
    ASSERT_EQ(Ddm_GetInt(setting::kFinisherStaple, nullptr, r.data(), &stored), 1);
    EXPECT_EQ(Out(4101), stored);
}

TEST_F(RecordUpgradeTest, VersionStepsDeriveByFamily) {
    auto r = Old(0x5004);
    Put(r, 4101, kDdmFlag32, 1);
    EXPECT_EQ(Upgrade(r), 0);
    EXPECT_EQ(Out(4359), 4);  // family 0x20

    // A step that has no setting to write to gives up the whole upgrade: the result is 2, not a
    // record that is half converted. The record is built again because Old takes its defaults from
    // the new model.
    UseModel(0x51);  // a family with no 4359 of its own
    r = Old(0x5004);
    Put(r, 4101, kDdmFlag32, 1);
    EXPECT_EQ(Upgrade(r), 2);
}

TEST_F(RecordUpgradeTest, EarlyRecordOfFamily10Gets8205) {
    UseModel(0x11);
    auto r = Old(0x3000);
    Put(r, 5125, kDdmUint16, 1);
    EXPECT_EQ(Upgrade(r), 0);
    // Compared as an unsigned number, since Out returns a signed LONG.
    EXPECT_EQ(static_cast<DWORD>(Out(8205)), 0x01010702u);
}

TEST_F(RecordUpgradeTest, Setting4355TakesTheItemOfTheOldFlags) {
    struct Case {
        WORD code;
        LONG f4104, f4117;
        BYTE expected;
    };
    // The expected index is the number of old flags that count. On 0x21 both do: 1 and 1 give item
    // 2, 1 and 0 give item 1. On 0x37 only 4117 counts, so 1 and 1 give item 1.
    const Case cases[] = {
        {0x37, 1, 1, kItems4355[1]},  // 4104 does not count on model code 0x37
        {0x21, 1, 1, kItems4355[2]},
        {0x21, 1, 0, kItems4355[1]},
        {0x21, 0, 0, kItems4355[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << c.f4104 << c.f4117);
        UseModel(c.code);
        auto r = Old(0x5004);
        Put(r, 4104, kDdmFlag32, c.f4104);
        Put(r, 4117, kDdmFlag32, c.f4117);
        EXPECT_EQ(Upgrade(r), 0);
        EXPECT_EQ(Out(4355), c.expected);
    }
}

TEST_F(RecordUpgradeTest, EarlyRecordsTakeTheirCustomPapersFromTheOldPositions) {
    // Reads from out_, so it answers for the latest Upgrade only.
    const auto text = [this](WORD ddmid) {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG slot = 0;
        EXPECT_EQ(Ddm_GetValue(ddmid, nullptr, out_.data(), &type, &length, &slot), kDdmOk);
        return std::u16string(static_cast<const WCHAR*>(Ddm_SlotPointer(&slot)));
    };
    const auto name = [](BYTE* at, const std::u16string& n) {
        std::memset(at, 0, 30);
        // Copies at most 15 characters, 30 bytes, after clearing the field. A shorter name is
        // padded with zeros; one of 15 characters has no terminator.
        std::memcpy(at, n.data(), std::min<size_t>(n.size(), 15) * 2);
    };
    // Before 0x4006: five widths at 896, five lengths at 906, five names of 15 characters at 916.
    auto five = Old(0x4005);
    for (int i = 0; i < 5; ++i) {
        le::Store16(five.data() + 896 + 2 * i, static_cast<WORD>(1000 + i));
        le::Store16(five.data() + 906 + 2 * i, static_cast<WORD>(2000 + i));
        name(five.data() + 916 + 30 * i, u"Old " + std::u16string(1, u'A' + i));
    }
    ASSERT_EQ(Upgrade(five), 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Widths, lengths and names land in settings counted from 5889, 5909 and 5929. For i = 2
        // the width 1002, stored at 900, must come out of 5891.
        EXPECT_EQ(Out(static_cast<WORD>(5889 + i)), 1000 + i);
        EXPECT_EQ(Out(static_cast<WORD>(5909 + i)), 2000 + i);
        EXPECT_EQ(text(static_cast<WORD>(5929 + i)), u"Old " + std::u16string(1, u'A' + i));
    }

    // From 0x4006: ten 34-byte entries at 1608, a name of all 15 characters among them.
    auto ten = Old(0x4006);
    for (int i = 0; i < 10; ++i) {
        // An entry is width, length and 30 bytes of name: 2 + 2 + 30 = 34. The last one starts at
        // 1608 + 306 = 1914.
        BYTE* entry = ten.data() + 1608 + 34 * i;
        le::Store16(entry, static_cast<WORD>(1100 + i));
        le::Store16(entry + 2, static_cast<WORD>(2100 + i));
        name(entry + 4, i == 9 ? u"Fifteen chars!!" : u"Paper " + std::u16string(1, u'0' + i));
    }
    ASSERT_EQ(Upgrade(ten), 0);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Out(static_cast<WORD>(5889 + i)), 1100 + i);
        EXPECT_EQ(Out(static_cast<WORD>(5909 + i)), 2100 + i);
    }
    EXPECT_EQ(text(5929), u"Paper 0");
    // This name fills its field without a terminator, so the upgrade has to end the text itself;
    // reading on to a zero would run past the entry.
    EXPECT_EQ(text(5938), u"Fifteen chars!!");
}
