// The upgrade of stored PrinterDataRecords of every version. Old records are built from the
// printer's defaults with their header words (size at 0, version at 2, layout id at 4, model
// code at 1188) written at the stored offsets, and handed over with the length "read".
#include <gtest/gtest.h>

#include <functional>

#include "core/storage/printer_record_upgrade.h"
#include "upgrade_fixture.h"

namespace {

using namespace upgrade_model;

class RecordUpgradeTest : public UpgradeTest {
  public:
    // A stored record of this version, otherwise the defaults of the printer's model.
    std::vector<BYTE> Old(WORD version, WORD layoutId = 0x2000) {
        std::vector<BYTE> r(kPrinterDataRecordSize);
        EXPECT_EQ(Ddm_FillDefaults(M(), nullptr, r.data(), u"DummyName"), 1);
        le::Store16(r.data() + 2, version);
        le::Store16(r.data() + 4, layoutId);
        return r;
    }
    static void Put(std::vector<BYTE>& r, WORD ddmid, WORD type, LONG value) {
        ULONGLONG slot = static_cast<ULONG>(value);
        ASSERT_EQ(Ddm_SetValue(ddmid, nullptr, r.data(), type, Ddm_TypeWidth(type), &slot), kDdmOk)
            << ddmid;
    }
    using UpgradeTest::Upgrade;
    int Upgrade(const std::vector<BYTE>& r, DWORD length = kPrinterDataRecordSize) {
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
            EXPECT_EQ(out_, Defaults());
        } else {
            EXPECT_EQ(Out(setting::kPrinterDataVersion), 0x5110);
            EXPECT_EQ(Out(setting::kPrinterDataLayoutId), 0x218C);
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
    ASSERT_EQ(Ddm_GetInt(4101, nullptr, r.data(), &stored), 1);
    EXPECT_EQ(Out(4101), stored);
}

TEST_F(RecordUpgradeTest, VersionStepsDeriveByFamily) {
    auto r = Old(0x5004);
    Put(r, 4101, kDdmFlag32, 1);
    EXPECT_EQ(Upgrade(r), 0);
    EXPECT_EQ(Out(4359), 4);  // family 0x20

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
    EXPECT_EQ(static_cast<DWORD>(Out(8205)), 0x01010702u);
}
