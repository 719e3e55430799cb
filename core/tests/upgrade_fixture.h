// A printer "Upgrade" of a small crafted model whose model code a test chooses (the model
// family decides some upgrade steps), for the tests of the upgrade of stored DEVMODEs and
// printer-level records. Old records are built byte by byte at the offsets the old builds wrote.
#pragma once

#include <functional>

#include "core/model/model_file.h"
#include "core/settings/devmode_upgrade.h"
#include "ddm/shared/model_vocabulary.h"
#include "merge_fixture.h"
#include "setting_ids.h"

namespace upgrade_model {

constexpr WORD kCurrent = 0x5110;
constexpr const char16_t* kModelName = u"VQ Upgrade 1";

// Items of the model's device feature 4355, which the printer-level upgrade picks from.
constexpr BYTE kItems4355[] = {11, 22, 33};

// A small model of the given model code (its family decides some of the steps) and word 1 of
// its capability bits.
inline modelgen::Bytes BuildUpgradeModel(WORD code, DWORD capabilities1 = 0) {
    using namespace modelgen;
    ModelWriter m;
    m.modelName = "VQ Upgrade 1";
    m.versionText = "VQ:1:0:1";
    if (capabilities1) m.SetNumber(ddd::kAttrCapabilityWord1, capabilities1);
    std::uint16_t item = 1;
    auto feature = [&](std::uint16_t ddmid, std::vector<Value> values) {
        std::vector<std::uint16_t> keys;
        for (const Value& value : values) {
            m.Add(14, item, Item{Str::Inline("v"), 0, 0, 0, {}, {}, value, 0});
            keys.push_back(item++);
        }
        m.Add(4, ddmid, Feature{Str::Inline("f"), 1, 1, 0, keys, {}, {}, 0, Str{}});
    };
    m.Add(17, 1, SizePair{2100, 2970, 2100, 2970});
    m.Add(17, 2, SizePair{2016, 2886, 2016, 2886});
    m.Add(17, 3, SizePair{42, 42, 42, 42});
    m.Add(10, 9, Paper{Str::Inline("A4"), 0, 1, 2, 3, 0, 0, 0, 0, 0});
    m.Add(14, item, Item{Str::Inline("A4"), 10, 9, 0, {}, {}, Value::U16(9, 2), 0});
    m.Add(4, setting::kPaperSize,
          Feature{Str::Inline("Paper Size"), 1, 1, 0, {item++}, {}, {}, 0, Str{}});
    feature(setting::kModelCode, {Value::U16(code)});
    feature(271, {Value::U16(776), Value::U16(1)});
    feature(350, {Value::U16(3), Value::U16(0)});
    std::vector<std::uint16_t> deviceItems;
    for (BYTE value : kItems4355) {
        const auto key = static_cast<std::uint16_t>(deviceItems.size() + 1);
        m.Add(ddd::kKindDeviceItem, key,
              Item{Str::Inline("d"), 0, 0, 0, {}, {}, Value::Byte(value), 0});
        deviceItems.push_back(key);
    }
    m.Add(ddd::kKindDeviceFeature, 4355,
          Feature{Str::Inline("f"), 1, 1, 0, deviceItems, {}, {}, 0, Str{}});
    return m.Build();
}

// A DEVMODE of this model's name with the given private version and layout id.
inline DevmodeBytes Stored(WORD version, WORD extra = 1336, WORD layoutId = 0x2000) {
    DevmodeBytes d(220, extra);
    d.Put16(64, 0x0401).Put16(220, version).Put16(222, layoutId);
    if (extra >= 68) d.Text(224, kModelName);
    return d;
}

}  // namespace upgrade_model

class UpgradeTest : public MergeTest {
  protected:
    void SetUp() override { UseModel(0x21); }
    // The "Upgrade" printer of a model of this code takes the place of "Merge".
    void UseModel(WORD code, DWORD capabilities1 = 0) {
        if (!printer_) MergeTest::SetUp();
        ClosePrinter(printer_);
        printer_ = nullptr;
        merge_.reset();
        WriteDriverModel("VQUPGRADE.DDD", upgrade_model::BuildUpgradeModel(code, capabilities1));
        plat::PrinterSetup setup;
        setup.name = u"Upgrade";
        setup.dataFile = u"VQUPGRADE.DDD";
        plat::AddTestPrinter(setup);
        std::u16string name = u"Upgrade";
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
        merge_.reset(Ddd_OpenModel(printer_));
        ASSERT_TRUE(merge_);
        ASSERT_EQ(Ddm_FillDefaults(M(), T(), R(), u"Upgrade"), 1);
    }
    int Upgrade(const DevmodeBytes& d) { return Dmv_UpgradeDevmode(d.get(), T(), u"Upgrade", M()); }
    // The printer's defaults, as the DEVMODE part of a container.
    std::vector<BYTE> Defaults() {
        std::vector<BYTE> c(kSettingsContainerSize);
        EXPECT_EQ(Ddm_FillDefaults(M(), c.data(), nullptr, u"Upgrade"), 1);
        c.resize(kDriverDevmodeSize);
        return c;
    }
    std::vector<BYTE> DevmodePart() { return {target_.begin(), target_.begin() + 1556}; }
};
