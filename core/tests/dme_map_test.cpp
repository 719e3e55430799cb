// The DEVMODE field map: its section as the shipped configuration and crafted ones give it, the
// Windows values it translates, the dmFields it forces, and its effect on a merge once the
// printer switches it on (setting 5201).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/model/model_file.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/dme_map.h"
#include "core/settings/paper_list.h"
#include "merge_fixture.h"
#include "printer_fixture.h"
#include "setting_ids.h"

namespace {

// The result starts as 0xDEAD, so a lookup that reports success without writing a value shows up
// as a mismatch.
DWORD Map(const DmeFieldMap* map, int record, DWORD windows) {
    DWORD driver = 0xDEAD;
    EXPECT_EQ(Dme_MapWindowsValue(&map->records[record], windows, &driver), 1);
    return driver;
}

// In the fields record the roles of an entry are different: driverValue holds the DM_ bit and
// windowsValue the action for it. 0xFFFF means that no entry has this bit.
DWORD Action(const DmeFieldMap* map, DWORD bit) {
    for (const DmeMapEntry& e : map->records[kDmeFields].entries) {
        if (e.driverValue == bit) return e.windowsValue;
    }
    return 0xFFFF;
}

}  // namespace

TEST_F(SamplePrinterTest, TheShippedSectionConfiguresEveryRecord) {
    ModelPtr plain(Ddd_OpenModel(printer_));
    ASSERT_TRUE(plain);
    EXPECT_EQ(Dme_FieldMapOf(plain.get()), nullptr);  // no configuration file installed

    std::ifstream in(Sample("VQBASE.cfg"), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    WriteDriveFile("Windows/System32/spool/drivers/x64/3/VQBASE.cfg", text);
    // The model is opened a second time because the first one was opened before the configuration
    // file existed and has no map.
    ModelPtr model(Ddd_OpenModel(printer_));
    ASSERT_TRUE(model);
    const DmeFieldMap* map = Dme_FieldMapOf(model.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Dmv_HasDmeFieldMap(map), 1);
    EXPECT_EQ(Dme_UsesFormDatabase(map), 0);
    EXPECT_EQ(Action(map, DM_DUPLEX), kDmeClearBit);
    EXPECT_EQ(Action(map, DM_DITHERTYPE), kDmeSetBit);
    EXPECT_EQ(Action(map, DM_COPIES), kDmeKeepBit);
    WORD merge = 0, mode = 0;
    EXPECT_EQ(Dme_GetMerge(map, kDmeCollate, &merge), 1);
    EXPECT_EQ(merge, 2);
    EXPECT_EQ(Map(map, kDmeCollate, DMCOLLATE_TRUE), 1u);
    EXPECT_EQ(Dme_GetMode(map, kDmeResolution, &mode), 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(Map(map, kDmeBin, DMBIN_CASSETTE), 3u);  // re-pointed from tray 1 to tray 2
    EXPECT_EQ(Map(map, kDmeBin, DMBIN_FORMSOURCE), 3u);
    EXPECT_EQ(Map(map, kDmeBin, DMBIN_LARGECAPACITY), 4u);
    EXPECT_EQ(Map(map, kDmeBin, 99), 7u);  // the bin default
    EXPECT_EQ(Map(map, kDmeMedia, DMMEDIA_STANDARD), 0u);
    EXPECT_EQ(Map(map, kDmeMedia, DMMEDIA_USER), 13u);
    EXPECT_EQ(Dme_GetMode(map, kDmeColor, &mode), 1);
    EXPECT_EQ(mode, 2);
    // Records differ in what they can be asked. Colour answers for a mode but not for a merge, and
    // bin is refused a mode; kDmeOtherRecord tells that apart from success, which is 1.
    EXPECT_EQ(Dme_GetMerge(map, kDmeColor, &merge), kDmeOtherRecord);
    EXPECT_EQ(Dme_GetMode(map, kDmeBin, &mode), kDmeOtherRecord);
}

TEST_F(MergeTest, SectionKeysSetTheMapAndTheLastLineWins) {
    struct MapCase {
        const char* section;
        int record;
        DWORD windows;
        DWORD driver;
    };
    // A lookup goes from the Windows value to the driver's, and the first matching entry wins.
    // With TRAY1=3, Windows bin 3 gives tray 1. An unlisted bin such as 99 takes the default; a
    // default of 0, or text that is no number, lets 99 pass through unchanged. Numbers may be
    // hexadecimal, so 5 followed by 0x9 gives 9.
    const MapCase cases[] = {
        {"bin.WindowsValue=1\n", kDmeBin, DMBIN_CASSETTE, 1},
        // The entry that translates (4 -> 11) comes before the one that keeps 11.
        {"bin.WindowsValue=1\n", kDmeBin, DMBIN_LARGECAPACITY, 4},
        {"bin.WindowsValue=1\nbin.TRAY2=15\n", kDmeBin, DMBIN_FORMSOURCE, 3},
        {"bin.TRAY1=3\n", kDmeBin, DMBIN_MIDDLE, 1},
        {"bin.default=7\n", kDmeBin, 99, 7},
        {"bin.default=0\n", kDmeBin, 99, 99},
        {"bin.default=5\nbin.default=0x9\n", kDmeBin, 99, 9},
        {"bin.default=five\n", kDmeBin, 99, 99},
        {"media.WindowsValue=1\n", kDmeMedia, DMMEDIA_GLOSSY, 1},
        {"media.WindowsValue=0\n", kDmeMedia, DMMEDIA_GLOSSY, DMMEDIA_GLOSSY},
        {"collate.COLLATE_TRUE=5\n", kDmeCollate, 5, 1},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.section);
        Configure(std::string("[DME,1]\n") + c.section);
        // The map is fetched again after each Configure, since a pointer from the previous
        // configuration need not be valid any more.
        const DmeFieldMap* map = Dme_FieldMapOf(M());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(Map(map, c.record, c.windows), c.driver);
    }

    // Without its section the map still exists and holds built-in values, so a non-null pointer
    // does not mean that it was configured. Dmv_HasDmeFieldMap answers that; null is what a
    // missing file gives.
    Configure("[other]\nbin.merge=0\n");
    ASSERT_NE(Dme_FieldMapOf(M()), nullptr);
    EXPECT_EQ(Dmv_HasDmeFieldMap(Dme_FieldMapOf(M())), 0);
    WORD merge = 0;
    EXPECT_EQ(Dme_GetMerge(Dme_FieldMapOf(M()), kDmeMedia, &merge), 1);
    EXPECT_EQ(merge, 0);  // media is not merged by default
    EXPECT_EQ(Dme_LoadFieldMap(u"C:\\missing.cfg", 1), nullptr);
}

// In each case `set` lists bits that must be on in the result and `clear` bits that must be off.
// Bits in neither are not checked.
TEST_F(MergeTest, TheMapForcesAndWithdrawsFieldBits) {
    struct FieldCase {
        const char* section;
        DWORD in;
        SHORT collate;
        DWORD set;
        DWORD clear;
    };
    const DWORD kResolution = DM_PRINTQUALITY | DM_YRESOLUTION;
    // Collate depends on the value as well as the mode: with merge 2 the bit stays for
    // DMCOLLATE_FALSE and is withdrawn for DMCOLLATE_TRUE. The empty section shows the defaults,
    // which switch on resolution, source and collate even for an input of 0 but leave the media
    // type off. The last row turns all of that round.
    const FieldCase cases[] = {
        {"fields.DUPLEX=1\n", DM_DUPLEX | DM_COPIES, 0, DM_COPIES, DM_DUPLEX},
        {"fields.DUPLEX=2\n", DM_COPIES, 0, DM_DUPLEX | DM_COPIES, 0},
        {"collate.merge=2\n", DM_COLLATE, DMCOLLATE_FALSE, DM_COLLATE, 0},
        {"collate.merge=2\n", DM_COLLATE, DMCOLLATE_TRUE, 0, DM_COLLATE},
        {"collate.merge=0\n", DM_COLLATE, DMCOLLATE_FALSE, 0, DM_COLLATE},
        {"collate.merge=7\n", 0, DMCOLLATE_FALSE, 0, DM_COLLATE},
        {"", 0, 0, kResolution | DM_DEFAULTSOURCE | DM_COLLATE, DM_MEDIATYPE},
        {"resolution.merge=0\nbin.merge=2\nmedia.merge=1\n", kResolution | DM_DEFAULTSOURCE, 0,
         DM_MEDIATYPE, kResolution | DM_DEFAULTSOURCE},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.section);
        Configure(std::string("[DME,1]\n") + c.section);
        DWORD out = 0;
        ASSERT_EQ(Dme_AdjustFields(Dme_FieldMapOf(M()), c.in, c.collate, &out), 1);
        // Compared with the whole mask, because a test for non-zero would pass with only one of
        // the two resolution bits on.
        EXPECT_EQ(out & c.set, c.set);
        EXPECT_EQ(out & c.clear, 0u);
    }
}

TEST_F(MergeTest, TheSwitchedOnMapTranslatesTheApplicationsValues) {
    Configure("[DME,1]\nbin.WindowsValue=1\nmedia.merge=1\nresolution.mode=1\ncolor.mode=2\n");
    // 220 bytes with no private part is what an application passes that knows only the public
    // DEVMODE.
    DevmodeBytes d(220, 0);
    d.Fields(DM_DEFAULTSOURCE | DM_MEDIATYPE | DM_PRINTQUALITY | DM_COLOR)
        .Put16(dm::kDefaultSource, DMBIN_CASSETTE)
        .Put32(dm::kMediaType, DMMEDIA_TRANSPARENCY)
        .Put16(dm::kPrintQuality, 300)
        .Put16(dm::kColor, DMCOLOR_MONOCHROME);
    const std::vector<BYTE> given = d.bytes();

    // Switched off, the Windows bin is no value of this model and the map is not asked.
    ASSERT_EQ(Dmv_MergeDevmodeTraced(M(), T(), d.get(), R(), printer_, kOpCheck), 1);
    EXPECT_EQ(Get(setting::kDefaultSource), 7);
    EXPECT_EQ(Get(setting::kColorMode), 2);
    EXPECT_EQ(Get(setting::kPrintQuality), 600);

    // The switch is a setting of the printer and not part of the configuration. The same map and
    // the same DEVMODE now give tray 1 instead of 7, colour mode 1 instead of 2 and quality 300
    // instead of 600.
    Set(setting::kFieldMapOn, kDdmFlag32, 1);
    ASSERT_EQ(Dmv_MergeDevmodeTraced(M(), T(), d.get(), R(), printer_, kOpCheck), 1);
    EXPECT_EQ(Get(setting::kDefaultSource), 1);  // the cassette is tray 1
    EXPECT_EQ(Get(setting::kColorMode), 1);
    EXPECT_EQ(Get(setting::kPrintQuality), 300);  // taken for both axes, unchecked
    EXPECT_EQ(Get(setting::kYResolution), 300);
    // The media type is taken because the section sets media.merge=1; by default it is not merged.
    // One value from the application reaches three settings.
    EXPECT_EQ(Get(setting::kMediaType), DMMEDIA_TRANSPARENCY);
    EXPECT_EQ(Get(setting::kMediaOfTray), DMMEDIA_TRANSPARENCY);
    EXPECT_EQ(Get(setting::kMediaOfJob), DMMEDIA_TRANSPARENCY);
    EXPECT_EQ(d.bytes(), given);  // the application's DEVMODE stays as it was

    d.Put16(dm::kColor, DMCOLOR_COLOR);
    ASSERT_EQ(Dmv_MergeDevmodeTraced(M(), T(), d.get(), R(), printer_, kOpCheck), 1);
    EXPECT_EQ(Get(setting::kColorMode), 0);  // colour mode 2 makes a colour DEVMODE automatic
}

TEST_F(MergeTest, TheFormDatabaseNeedsTheMapAndThePrinterSwitch) {
    Configure("[DME,1]\nformdb.mode=0x101\n");
    EXPECT_EQ(Dme_UsesFormDatabase(Dme_FieldMapOf(M())), 1);  // its low 8 bits
    // The map already asks for the form database, but the printer's switch is still off, so the
    // paper list does not use it. Both conditions are needed.
    EXPECT_EQ(Ddd_UsesFormPaperList(M(), R()), 0u);
    Set(setting::kFieldMapOn, kDdmFlag32, 1);
    EXPECT_EQ(Ddd_UsesFormPaperList(M(), R()), 1u);
    Configure("[DME,1]\nformdb.mode=2\n");
    // Mode 2 is not taken as on, so the value is more than a zero or non-zero flag.
    EXPECT_EQ(Ddd_UsesFormPaperList(M(), R()), 0u);
}
