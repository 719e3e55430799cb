// The upgrade of stored DEVMODEs of every version and of a favourite's stored container, on the
// "Upgrade" printer. Old DEVMODEs are built byte by byte from the layouts the old builds wrote
// (their own offsets, not the code's tables), exactly as long as their dmSize + dmDriverExtra.
#include <gtest/gtest.h>

#include <functional>

#include "core/model/model_file.h"
#include "core/settings/devmode_upgrade.h"
#include "core/storage/device_blobs.h"
#include "setting_ids.h"
#include "upgrade_fixture.h"

namespace {

using namespace upgrade_model;

}  // namespace

// The result code tells which path ran: 0 means converted by steps, 1 taken as stored because the
// version is the current one, 2 given up for the printer's defaults.
TEST_F(UpgradeTest, DecisionKeepsStepsOrFallsBackToDefaults) {
    struct Case {
        const char* what;
        std::function<DevmodeBytes(UpgradeTest&)> devmode;
        int result;
    };
    // Most rows change one property of a DEVMODE that would otherwise be accepted. 0x5004 converts
    // at its usual length but is refused with 1400 private bytes, more than the current 1336.
    // 0x4800 is refused although 0x3000 below it and 0x5000 above it both have a layout, so early
    // versions are matched to known layouts and not to the nearest one.
    const Case cases[] = {
        {"private part of 68 bytes", [](UpgradeTest&) { return Stored(kCurrent, 68); }, 2},
        {"another model", [](UpgradeTest&) { return Stored(kCurrent).Text(224, u"VQ Other 1"); },
         2},
        {"the same model in other case",
         [](UpgradeTest&) { return Stored(kCurrent).Text(224, u"vq UPGRADE 1"); }, 1},
        {"a newer private version", [](UpgradeTest&) { return Stored(kCurrent + 1); }, 2},
        {"another dmSpecVersion", [](UpgradeTest&) { return Stored(kCurrent).Put16(64, 0x0400); },
         2},
        {"a private part longer than the current",
         [](UpgradeTest&) { return Stored(0x5004, 1400); }, 2},
        {"a version with steps", [](UpgradeTest&) { return Stored(0x5004); }, 0},
        {"an early version of no layout", [](UpgradeTest&) { return Stored(0x0050); }, 2},
        {"a version between the early layouts", [](UpgradeTest&) { return Stored(0x4800); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Upgrade(c.devmode(*this)), c.result);
        // Only a fallback has a destination known in full. Comparing the whole DEVMODE part shows
        // that no byte of the refused input was left behind in it.
        if (c.result == 2) {
            EXPECT_EQ(DevmodePart(), Defaults());
        }
    }
}

TEST_F(UpgradeTest, SameVersionIsCopiedWithTheCurrentLayoutId) {
    DevmodeBytes own = Own();
    // An outdated layout id is planted at offset 222 next to a changed copy count. The id must
    // come out as 0x218C while the 7 copies survive, so taking a DEVMODE of the same version is
    // more than a plain memory copy.
    own.Put16(222, 0x2000).Put16(dm::kCopies, 7);
    EXPECT_EQ(Upgrade(own), 1);
    EXPECT_EQ(Get(setting::kLayoutId), 0x218C);
    EXPECT_EQ(Get(setting::kCopies), 7);
    EXPECT_EQ(Get(setting::kPrivateVersion), kCurrent);
}

TEST_F(UpgradeTest, SameVersionWithAShortPrivatePartTakesOnlyWhatWasStored) {
    // Past the stored 100 private bytes the caller's buffer is not the DEVMODE's: the
    // destination keeps the defaults there and a whole private part.
    const std::vector<BYTE> defaults = Defaults();
    DevmodeBytes own = Own();
    // Offset 70 is dmDriverExtra. The stored length becomes 220 + 100 = 320 bytes, and the buffer
    // is cut to exactly that, so reading a full private part would run past its end.
    own.Put16(70, 100);
    own.bytes().resize(320);
    EXPECT_EQ(Upgrade(own), 1);
    EXPECT_EQ(Get(setting::kDriverExtra), 1336);
    // 1556 is 220 + 1336, the end of a whole current DEVMODE, so the range covers everything that
    // was not stored.
    EXPECT_TRUE(std::equal(target_.begin() + 320, target_.begin() + 1556, defaults.begin() + 320));
}

TEST_F(UpgradeTest, FlagsBefore5005ArePacked) {
    struct Case {
        WORD version;
        bool f1308, f1311, f1306, f1309;
        LONG v454, v455;
    };
    // Each pair of flags becomes a two-bit number. 1308 is bit 0 and 1311 bit 1 of 454; 1306 is
    // bit 0 and 1309 bit 1 of 455. In the second row 1311 alone gives 2 and 1306 alone gives 1,
    // which would expose swapped bits.
    const Case cases[] = {
        {0x5004, true, true, false, true, 3, 2},
        {0x5004, false, true, true, false, 2, 1},
        {0x5003, false, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v454);
        // Start again from the defaults, because the previous round left its converted settings in
        // the same target.
        ASSERT_EQ(Ddm_FillDefaults(M(), T(), R(), u"Upgrade"), 1);
        Set(setting::kMonochromeTextFlag, kDdmFlag32, c.f1308);
        Set(setting::kMonochromeGraphicsFlag, kDdmFlag32, c.f1311);
        Set(setting::kPureGreyTextFlag, kDdmFlag32, c.f1306);
        Set(setting::kPureGreyGraphicsFlag, kDdmFlag32, c.f1309);
        Set(setting::kPrivateVersion, kDdmUint16, c.version);
        // Taken after the old version number is set: that number is what sends the DEVMODE through
        // the steps instead of the copy of the same version, which would return 1.
        DevmodeBytes stored = Own();
        EXPECT_EQ(Upgrade(stored), 0);
        EXPECT_EQ(Get(setting::kMonochromeFilter), c.v454);
        EXPECT_EQ(Get(setting::kPureGreyAsGrey), c.v455);
        EXPECT_EQ(Get(setting::kPrivateVersion), kCurrent);
        EXPECT_EQ(Get(setting::kLayoutId), 0x218C);
    }
}

TEST_F(UpgradeTest, NoStoredDevmodeGivesTheDefaults) {
    // A null DEVMODE is an accepted input and ends like a refused one, with result 2 and a
    // destination filled with defaults.
    EXPECT_EQ(Dmv_UpgradeDevmode(nullptr, T(), u"Upgrade", M()), 2);
    EXPECT_EQ(DevmodePart(), Defaults());
}

TEST_F(UpgradeTest, EarlyLayoutsConvertThroughTheirRowsAndSteps) {
    constexpr LONG kDefault = -1;  // the setting keeps the printer's default
    struct Case {
        const char* what;
        std::function<DevmodeBytes()> devmode;
        int result;
        WORD ddmid;
        LONG expected;
    };
    // Layout 1 of version 3.2 and before needs a known resolution code at 344.
    const auto layout1 = [](WORD version, WORD extra) {
        return Stored(version, extra).Put16(344, 1);
    };
    // The numbers show the rule behind each row. Setting 324 is rounded to the nearest ten with
    // halves going up, so 123 gives 120 and 125 gives 130. With 1100 private bytes the DEVMODE
    // ends at 220 + 1100 = 1320, before offset 1364, so that row is skipped and the default stays.
    // A finishing class of 9 is out of range and becomes 1, while an unknown resolution code
    // refuses the whole DEVMODE with 2.
    const Case cases[] = {
        {"0x0100: finishing class from 308", [&] { return layout1(0x0100, 1200).Put16(308, 2); }, 0,
         295, 2},
        {"0x0100: 308 past 6", [&] { return layout1(0x0100, 1200).Put16(308, 9); }, 0, 295, 1},
        {"0x0100: an unknown resolution code", [&] { return layout1(0x0100, 1200).Put16(344, 3); },
         2, 295, kDefault},
        {"0x0100: resolution code 8", [&] { return layout1(0x0100, 1200).Put16(344, 8); }, 0, 348,
         200},
        {"0x3000: 123 rounds down", [&] { return layout1(0x3000, 1300).Put16(1364, 123); }, 0, 324,
         120},
        {"0x3000: 125 rounds up", [&] { return layout1(0x3000, 1300).Put16(1364, 125); }, 0, 324,
         130},
        {"0x3000: a row past the stored length", [&] { return layout1(0x3000, 1100); }, 0, 324,
         kDefault},
        {"0x2000: a tray of 0", [&] { return layout1(0x2000, 1300).Put16(1014, 0); }, 0, 296,
         0x0202},
        {"0x2000: a row value is taken", [&] { return layout1(0x2000, 1300).Put16(1014, 7); }, 0,
         296, 7},
        {"0x5001: finishing code 12", [] { return Stored(0x5001, 2500).Put16(304, 12); }, 0, 444,
         15},
        {"0x5001: finishing code 14 is not mapped",
         [] { return Stored(0x5001, 2500).Put16(304, 14); }, 0, 444, kDefault},
        {"0x5001: more than 20 at 1203",
         [] {
             // Written as a single byte, since a 16-bit put would also change 1204, where the
             // 0x5000 case keeps setting 324. The stored 33 is cut to the limit of 20.
             auto d = Stored(0x5001, 2500);
             d.bytes()[1203] = 33;
             return d;
         },
         0, 323, 20},
        {"0x5002: the common steps are skipped",
         [] {
             // Both sources of setting 444 are filled. Code 12 at 304 would give 15 through the
             // common steps, as it does for 0x5001, so the expected 7 proves that the byte at 2620
             // was used and not overwritten.
             auto d = Stored(0x5002, 2500).Put16(304, 12);
             d.bytes()[2620] = 7;
             return d;
         },
         0, 444, 7},
        {"0x5000: a row value is taken", [] { return Stored(0x5000, 2500).Put16(1204, 77); }, 0,
         324, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Upgrade(c.devmode()), c.result);
        std::vector<BYTE> defaults = Defaults();
        // Defaults covers the DEVMODE part. The getter is given no separate device record, so the
        // buffer is grown to the size of a whole container before it is read as one.
        defaults.resize(kSettingsContainerSize);
        LONG expected = c.expected;
        if (expected == kDefault) {
            ASSERT_EQ(Ddm_GetInt(c.ddmid, defaults.data(), nullptr, &expected), 1);
        }
        EXPECT_EQ(Get(c.ddmid), expected);
        // These hold on either path, since converted settings and fallback defaults both end as a
        // current DEVMODE of full private length.
        EXPECT_EQ(Get(setting::kPrivateVersion), kCurrent);
        EXPECT_EQ(Get(setting::kDriverExtra), 1336);
    }
}

TEST_F(UpgradeTest, FavouriteUpgradedByStepsKeepsItsDeviceRecordAtTheCurrentVersion) {
    std::vector<BYTE> stored(kSettingsContainerSize);
    ASSERT_EQ(Ddm_FillDefaults(M(), stored.data(), nullptr, u"Upgrade"), 1);
    LONG defaultVersion = 0;
    ASSERT_EQ(Ddm_GetInt(setting::kDeviceVersion, stored.data(), nullptr, &defaultVersion), 1);
    const DevmodeBytes old = Stored(0x5004);
    // Only the front of the container is replaced by the old DEVMODE. The device record behind it
    // stays, and the two values set next are stored there.
    std::memcpy(stored.data(), old.get(), kDriverDevmodeSize);
    ASSERT_EQ(Ddm_SetValueOfType(stored.data(), nullptr, setting::kUserPaperWidth, kDdmInt16, 1234),
              kDdmOk);
    ASSERT_EQ(Ddm_SetValueOfType(stored.data(), nullptr, setting::kDeviceVersion, kDdmUint16, 1),
              kDdmOk);

    EXPECT_EQ(Dmv_UpgradeStoredContainer(printer_, stored.data(), kSettingsContainerSize, T()), 0);
    EXPECT_EQ(Get(setting::kUserPaperWidth), 1234);
    // The step path keeps the record's contents, such as the width 1234, but replaces its version
    // 1 with the printer's default one.
    EXPECT_EQ(Get(setting::kDeviceVersion), defaultVersion);

    // A container stored without its device record takes the printer's defaults there.
    EXPECT_EQ(Dmv_UpgradeStoredContainer(printer_, stored.data(), kDriverDevmodeSize, T()), 0);
    EXPECT_NE(Get(setting::kUserPaperWidth), 1234);
}

TEST_F(UpgradeTest, FavouriteOfTheCurrentVersionCutShortKeepsTheDefaultsPastItsEnd) {
    std::vector<BYTE> stored(kSettingsContainerSize);
    ASSERT_EQ(Ddm_FillDefaults(M(), stored.data(), nullptr, u"Upgrade"), 1);
    LONG defaultVersion = 0;
    ASSERT_EQ(Ddm_GetInt(setting::kDeviceVersion, stored.data(), nullptr, &defaultVersion), 1);
    ASSERT_EQ(Ddm_SetValueOfType(stored.data(), nullptr, setting::kUserPaperWidth, kDdmInt16, 1234),
              kDdmOk);
    ASSERT_EQ(Ddm_SetValueOfType(stored.data(), nullptr, setting::kDeviceVersion, kDdmUint16, 1),
              kDdmOk);
    // Result 1 is the path without steps, which copies the device record as it is. Its version
    // therefore stays 1 here, unlike in the step path, where it is replaced.
    EXPECT_EQ(Dmv_UpgradeStoredContainer(printer_, stored.data(), kSettingsContainerSize, T()), 1);
    EXPECT_EQ(Get(setting::kUserPaperWidth), 1234);
    EXPECT_EQ(Get(setting::kDeviceVersion), 1) << "taken as stored";

    // Only the DEVMODE stored: the device record is the printer's defaults, not zeros.
    std::fill(target_.begin(), target_.end(), BYTE{0});
    // The target was cleared first, so values left by the call above cannot pass for defaults that
    // this call should have written.
    EXPECT_EQ(Dmv_UpgradeStoredContainer(printer_, stored.data(), kDriverDevmodeSize, T()), 1);
    EXPECT_EQ(Get(setting::kDeviceVersion), defaultVersion);
    EXPECT_NE(Get(setting::kUserPaperWidth), 1234);
}

TEST_F(UpgradeTest, MovingPrinterSettingsKeepsThePrintersSheetData) {
    const BYTE sheet[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(Prd_StoreTmbInfoBlob(printer_, M(), kStorePrinterData, sheet, sizeof sheet), 1);
    // Converting an old version also moves the printer's own settings to the current form. The
    // sheet data stored just before must come through that unchanged.
    EXPECT_EQ(Upgrade(Stored(0x5004)), 0);
    // The loader allocates the block and the caller owns it, hence the GlobalFree below.
    BYTE* data = nullptr;
    DWORD length = 0;
    ASSERT_EQ(Prd_LoadTmbInfoBlob(printer_, M(), kStorePrinterData, &data, &length), 1);
    // The length is asserted before the comparison, so memcmp cannot read past a shorter block.
    ASSERT_EQ(length, sizeof sheet);
    EXPECT_EQ(std::memcmp(data, sheet, sizeof sheet), 0);
    GlobalFree(data);
    // The device record was saved as the printer's.
    std::vector<BYTE> device(kDeviceRecordSize);
    EXPECT_EQ(Prd_LoadNDevBlob(printer_, M(), kStorePrinterData, nullptr, device.data()), 1);
}

TEST_F(UpgradeTest, Flag1328BeforeVersion5040FollowsTheModelsCapability) {
    // Capability 45 lies in the second 32-bit word, so it is bit 13 there.
    constexpr DWORD kBit45 = 1u << (45 - 32);
    // Marks a setting that must still hold the value given to it before the upgrade.
    constexpr LONG kKept = -1;
    struct Case {
        const char* what;
        DWORD capabilities1;
        WORD version;
        LONG v321, f1328;
        LONG expected1328, expected320, expected448, expected465;
    };
    // The flag is cleared whenever the model has bit 45 and the version is below 0x5040, but the
    // other three settings change only if 321 was 2 and the flag was set. In the second row staple
    // goes from 0 to 11, 448 from 1 to 5 and 465 from 1 to 2. The last row tests the boundary:
    // 0x5040 itself is left alone.
    const Case cases[] = {
        {"bit 45, 321 not 2: the flag is cleared", kBit45, 0x5004, 1, 1, 0, kKept, kKept, kKept},
        {"bit 45, 321 = 2 and the flag set", kBit45, 0x5004, 2, 1, 0, 11, 5, 2},
        {"bit 45, 321 = 2 and the flag clear", kBit45, 0x5004, 2, 0, 0, kKept, kKept, kKept},
        {"no bit 45", 0, 0x5004, 1, 1, 1, kKept, kKept, kKept},
        {"version 0x5040", kBit45, 0x5040, 2, 1, 1, kKept, kKept, kKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseModel(0x21, c.capabilities1);
        // Every setting the step reads or writes is set in each round, so no case depends on what
        // the previous upgrade left in the target.
        Set(setting::kPageLayout, kDdmByte, c.v321);
        Set(setting::kBooklet, kDdmFlag32, c.f1328);
        Set(setting::kStaple, kDdmByte, 0);
        Set(setting::kDestinationInput448, kDdmByte, 1);
        Set(setting::kBookletSelect, kDdmByte, 1);
        Set(setting::kPrivateVersion, kDdmUint16, c.version);
        const DevmodeBytes stored = Own();
        ASSERT_EQ(Upgrade(stored), 0);
        EXPECT_EQ(Get(setting::kBooklet), c.expected1328);
        EXPECT_EQ(Get(setting::kStaple), c.expected320 == kKept ? 0 : c.expected320);
        EXPECT_EQ(Get(setting::kDestinationInput448), c.expected448 == kKept ? 1 : c.expected448);
        EXPECT_EQ(Get(setting::kBookletSelect), c.expected465 == kKept ? 1 : c.expected465);
    }
}

TEST_F(UpgradeTest, AUserWhoMayNotAdministerThePrinterStillConverts) {
    // The printer-level part of each conversion is skipped; the DEVMODE is converted.
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Upgrade", plat::CurrentUser(), true), 0u);
    const auto early = [] {
        auto d = Stored(0x5001, 2500).Put16(304, 12);
        return d;
    };
    struct Case {
        const char* what;
        DevmodeBytes devmode;
        WORD ddmid;
        LONG expected;
    };
    const Case cases[] = {
        {"by steps", Stored(0x5004), setting::kPrivateVersion, kCurrent},
        {"an early layout", early(), 444, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Upgrade(c.devmode), 0);
        EXPECT_EQ(Get(c.ddmid), c.expected);
    }
    std::vector<BYTE> device(kDeviceRecordSize);
    EXPECT_EQ(Prd_LoadNDevBlob(printer_, M(), kStorePrinterData, nullptr, device.data()), 0)
        << "no device record was saved for the printer";
}

namespace {

// Fills only the device record, as the null DEVMODE pointer shows, and passes on the result of the
// fill.
int RecordOfDefaults(HANDLE, ModelHandle* model, void* record) {
    return Ddm_FillDefaults(model, nullptr, record, u"DummyName");
}
int NoStoredDeviceRecord(HANDLE, ModelHandle*, void*) {
    return 0;
}
// Reports failure by returning 0 and stores nothing.
int SaveFails(HANDLE, ModelHandle*, const void*) {
    return 0;
}
// The members are set by position. The first two functions have the same signature, so exchanging
// them would still compile and would change what the upgrade reads.
constexpr UpgradePrinterStore kFailingSave{RecordOfDefaults, NoStoredDeviceRecord, SaveFails};

}  // namespace

TEST_F(UpgradeTest, AFailedPrinterLevelSaveKeepsTheConvertedDevmode) {
    Dmv_SetUpgradePrinterStore(&kFailingSave);
    // The copy count is changed so that the result can be told from plain defaults: 4 must survive
    // although the save reported failure.
    EXPECT_EQ(Upgrade(Stored(0x5004).Put16(dm::kCopies, 4)), 0);
    EXPECT_EQ(Get(setting::kCopies), 4);
    EXPECT_EQ(Upgrade(Stored(0x5001, 2500).Put16(304, 12)), 0);
    EXPECT_EQ(Get(setting::kDestinationSelector), 15);
    // The store is set without naming a printer or model, so it would stay in force for later
    // upgrades. The checks above are EXPECT and not ASSERT, so this line is reached even if one
    // fails.
    Dmv_SetUpgradePrinterStore(nullptr);
}
