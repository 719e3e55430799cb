// The job options and page layout options of a job of the sample printer, loaded from its
// settings: the values each setting may take, the loads that refuse a job, and the orientation
// code of the job header.
#include <windows.h>

#include <string>
#include <vector>

#include "pdev_fixture.h"
#include "render/device/job_options.h"
#include "render/device/job_state.h"

namespace {

// Loads JobOptions, and in most tests a PageSetup after it, from edited settings of the sample
// printer and checks the fields that come out. Rdr_LoadJobOptions runs first and
// Rdr_LoadLayoutOptions second, because the layout load takes the options that the first call
// filled. Settings made with Set last from one load to the next within a test, so the order of the
// Set calls is part of each case. The orientation cases need no printer: they fill both records by
// hand.
constexpr DWORD kBitDriverCopies = 1u << 16;  // word 0

class JobOptionsLoad : public PdevTest {
  protected:
    void SetUp() override {
        PdevTest::SetUp();
        // The sample model leaves the N-up count without a default; a device has one page a
        // sheet.
        Set(setting::kNupCount, 1);
    }

    int LoadOptions() {
        // Cleared before each load, so a value left by an earlier load in the same test cannot
        // pass a later check.
        options_ = {};
        return Rdr_LoadJobOptions(&options_, kInterfaceVersionFirst, devmode_.data(),
                                  printerRecord_.data(), capabilities_);
    }
    // Job options, then layout options; -1 when either refuses.
    int LoadBoth() {
        // A refusal here returns before setup_ is cleared, so setup_ still holds the previous
        // load's layout; look at it only after a result of 0.
        if (LoadOptions() != 0) return -1;
        setup_ = {};
        return Rdr_LoadLayoutOptions(&setup_, &options_, devmode_.data(), capabilities_);
    }

    // Passed to both loaders and all zero unless a test sets a bit, so by default the model offers
    // no driver copies.
    DWORD capabilities_[2] = {};
    JobOptions options_{};
    PageSetup setup_{};
};

TEST_F(JobOptionsLoad, TheModelsDefaultsMakeAPlainJob) {
    ASSERT_EQ(LoadBoth(), 0);
    EXPECT_EQ(options_.interfaceVersion, kInterfaceVersionFirst);
    EXPECT_EQ(options_.nupCount, 1);
    EXPECT_EQ(options_.duplex, kJobSimplex);
    EXPECT_EQ(options_.poster, 0);
    EXPECT_EQ(options_.booklet, 0);
    EXPECT_EQ(options_.followMediaChanges, 1);
    EXPECT_EQ(options_.rotationCheck, 1u);
    for (WORD value : options_.annotationOverrides)
        EXPECT_EQ(value, kNoAnnotationOverride);
    EXPECT_EQ(setup_.columns, 1);
    EXPECT_EQ(setup_.rows, 1);
    EXPECT_EQ(setup_.zoomPercent, 100);
    EXPECT_EQ(setup_.posterRows, 1);
    EXPECT_EQ(setup_.resolutionX, 600);
}

TEST_F(JobOptionsLoad, ColourModeFromTheColourSetting) {
    struct Case {
        LONG select, nearGrey;
        int result;
        LONG mode;
    };
    // Setting 3 is the one that near-grey decides: with it on the job is judged per page, with it
    // off the job is colour. Setting 4 is outside the set and refuses the load.
    const Case cases[] = {
        {0, 0, 0, kColourPerPage}, {1, 0, 0, kColourMonochrome}, {2, 0, 0, kColourColour},
        {3, 1, 0, kColourPerPage}, {3, 0, 0, kColourColour},     {4, 0, -1, 0},
    };
    for (const Case& c : cases) {
        Set(setting::kColorMode, c.select);
        Set(setting::kNearGreyIsGrey, c.nearGrey);
        EXPECT_EQ(LoadOptions(), c.result) << c.select << " " << c.nearGrey;
        // A refused load has no mode to compare; the 0 in that row is only filler.
        if (c.result == 0) {
            EXPECT_EQ(options_.colourMode, c.mode) << c.select << " " << c.nearGrey;
        }
    }
}

TEST_F(JobOptionsLoad, ValuesOutsideTheirSetRefuseTheJob) {
    struct Case {
        const char* what;
        std::vector<std::pair<WORD, LONG>> settings;
        int result;
    };
    // The layout grid packs two counts into one word, a byte each: 0x0205 is 2 x 5 and is refused,
    // 0x0303 is 3 x 3 and is taken. The pairs around a limit, such as zoom 400 and 401, pin its
    // exact place. A result of -1 may come from either loader, since LoadBoth does not tell them
    // apart.
    const std::vector<Case> cases = {
        {"N-up 6", {{setting::kNupCount, 6}}, -1},
        {"N-up 32", {{setting::kNupCount, 32}}, 0},
        {"duplex 4", {{setting::kDuplex, 4}}, -1},
        {"duplex 3", {{setting::kDuplex, 3}}, 0},
        {"layout 3", {{setting::kPageLayout, 3}}, -1},
        {"poster grid 2 x 5", {{setting::kPageLayout, 1}, {setting::kLayoutGrid, 0x0205}}, -1},
        {"poster grid 3 x 3", {{setting::kPageLayout, 1}, {setting::kLayoutGrid, 0x0303}}, 0},
        {"zoom 24", {{setting::kZoomOn, 1}, {setting::kZoomPercent, 24}}, -1},
        {"zoom 400", {{setting::kZoomOn, 1}, {setting::kZoomPercent, 400}}, 0},
        {"zoom 401", {{setting::kZoomOn, 1}, {setting::kZoomPercent, 401}}, -1},
        // The zoom is checked before N-up would switch it off.
        {"zoom 24 with N-up 2",
         {{setting::kZoomOn, 1}, {setting::kZoomPercent, 24}, {setting::kNupCount, 2}},
         -1},
        {"N-up order 7", {{setting::kNupOrder, 7}}, -1},
        {"N-up orientation 3", {{setting::kNupOrientation, 3}}, -1},
        {"booklet direction 2", {{setting::kPageLayout, 2}, {setting::kBookletDirection, 2}}, -1},
    };
    const std::vector<BYTE> defaults = devmode_;
    for (const Case& c : cases) {
        // Each case starts from the untouched settings; otherwise a refused value such as N-up 6
        // would stay and refuse the cases after it.
        devmode_ = defaults;
        for (auto [ddmid, value] : c.settings)
            Set(ddmid, value);
        EXPECT_EQ(LoadBoth(), c.result) << c.what;
    }
}

TEST_F(JobOptionsLoad, NupGridAndTurnedCells) {
    struct Case {
        LONG count;
        WORD columns, rows;
        LONG turned;
    };
    // Columns times rows gives the count. Counts 2, 8 and 32 have twice as many rows as columns
    // and are the ones with turned cells; 1, 4 and 16 are square and are not.
    const Case cases[] = {{1, 1, 1, 0}, {2, 1, 2, 1},  {4, 2, 2, 0},
                          {8, 2, 4, 1}, {16, 4, 4, 0}, {32, 4, 8, 1}};
    // Orientation and zoom are set once and hold for the whole loop, where only the count changes.
    // Zoom 50 differs from the default 100, so the check can tell a kept zoom from one switched
    // off.
    Set(setting::kNupOrientation, 2);  // landscape cells
    Set(setting::kZoomOn, 1);
    Set(setting::kZoomPercent, 50);
    for (const Case& c : cases) {
        Set(setting::kNupCount, c.count);
        ASSERT_EQ(LoadBoth(), 0) << c.count;
        EXPECT_EQ(setup_.columns, c.columns) << c.count;
        EXPECT_EQ(setup_.rows, c.rows) << c.count;
        EXPECT_EQ(setup_.turnedCells, c.turned) << c.count;
        // With landscape cells the two flags are opposites: 2-up has turnedCells 1 and so 0 here,
        // 4-up has 0 and so 1.
        EXPECT_EQ(setup_.cellsTurnedOnSheet, 1 ^ c.turned) << c.count;
        // N-up switches zoom off; one page a sheet keeps it.
        EXPECT_EQ(setup_.zoomPercent, c.count == 1 ? 50 : 100) << c.count;
        EXPECT_EQ(options_.followMediaChanges, c.count == 1 ? 1 : 0) << c.count;
    }
}

TEST_F(JobOptionsLoad, BookletAndPosterPlaceOnePagePerCell) {
    // Four-up, order 3 and the document's paper as output are all asked for, so the values checked
    // below show that the booklet overrides them.
    Set(setting::kNupCount, 4);
    Set(setting::kNupOrder, 3);
    Set(setting::kOutputPaper, ddd::kPaperAsDocument);
    Set(setting::kPageLayout, 2);
    ASSERT_EQ(LoadBoth(), 0);
    EXPECT_EQ(options_.booklet, 1);
    EXPECT_EQ(options_.nupCount, 1);
    EXPECT_EQ(setup_.nupCount, 1);
    EXPECT_EQ(setup_.nupOrder, 0);
    EXPECT_EQ(options_.outputSizeIsPaperSize, 0);
    EXPECT_EQ(options_.followMediaChanges, 0);
    EXPECT_EQ(setup_.duplexBinding, kBindingNone);
    EXPECT_EQ(setup_.bindingDirection, 1);

    // Only the layout and its grid change. The 4-up count and order 3 are still set, so the poster
    // has to override them as well.
    Set(setting::kPageLayout, 1);
    Set(setting::kLayoutGrid, 0x0404);
    ASSERT_EQ(LoadBoth(), 0);
    EXPECT_EQ(options_.poster, 1);
    EXPECT_EQ(options_.nupCount, 1);
    EXPECT_EQ(setup_.nupCount, 1);
    EXPECT_EQ(setup_.posterRows, 4);
    EXPECT_EQ(setup_.posterColumns, 4);
    EXPECT_EQ(setup_.nupStartCorner, 0);
}

TEST_F(JobOptionsLoad, DriverCopiesNeedCollateTheModelAndNoDeviceCopies) {
    Set(setting::kCopies, 3);
    Set(setting::kCollate, 1);
    // Three collated copies and this bit together turn on driver copies, and storePages with them.
    capabilities_[0] = kBitDriverCopies;
    ASSERT_EQ(LoadOptions(), 0);
    EXPECT_EQ(options_.copies, 3);
    EXPECT_EQ(options_.collate, 1u);
    EXPECT_EQ(options_.driverCopies, 1);
    EXPECT_EQ(options_.storePages, 1u);

    // The same copies and collate settings without the bit: driver copies and page storing both go
    // off.
    capabilities_[0] = 0;
    ASSERT_EQ(LoadOptions(), 0);
    EXPECT_EQ(options_.driverCopies, 0);
    EXPECT_EQ(options_.storePages, 0u);

    // The bit is back and collate is still on, so the single copy alone keeps driver copies off.
    capabilities_[0] = kBitDriverCopies;
    Set(setting::kCopies, 1);
    ASSERT_EQ(LoadOptions(), 0);
    EXPECT_EQ(options_.driverCopies, 0);
}

TEST_F(JobOptionsLoad, ColourCountLimitAndMode) {
    Set(setting::kColorMode, 0);
    Set(setting::kColorCountingJob, 1);
    Set(setting::kColorCountingPrinter, 1);
    struct Case {
        LONG stored;
        int result;
        WORD limit;
        LONG mode;
    };
    // The low byte is the limit and bits 8-11 are the mode. 0x010A gives limit 10 and mode 1,
    // 0x020A is refused for its mode 2, and 0x0020 asks for 32 and is cut to 15.
    const Case cases[] = {
        {0x010A, 0, 10, 1},
        {0x020A, -1, 0, 0},
        {0x300A, 0, 10, 0},  // bits 12-15 do not count
        // The page colour set holds 15 colours: a higher limit would fail every colour page.
        {0x0020, 0, 15, 0},
    };
    for (const Case& c : cases) {
        Set(setting::kColorCountSetting, c.stored);
        EXPECT_EQ(LoadOptions(), c.result) << c.stored;
        if (c.result != 0) continue;
        EXPECT_EQ(options_.colourCounting, 1) << c.stored;
        EXPECT_EQ(options_.colourCountLimit, c.limit) << c.stored;
        EXPECT_EQ(options_.colourCountMode, c.mode) << c.stored;
    }
    // Counting needs the per-page colour decision.
    Set(setting::kColorMode, 2);
    // The last stored count, 0x0020, was accepted and both counting settings are still on, so the
    // load succeeds and the colour mode alone turns counting off.
    ASSERT_EQ(LoadOptions(), 0);
    EXPECT_EQ(options_.colourCounting, 0);
}

TEST_F(JobOptionsLoad, RefusesARecordMissingOrAVersionOutsideTheJobRange) {
    EXPECT_EQ(Rdr_LoadJobOptions(nullptr, kInterfaceVersionFirst, devmode_.data(),
                                 printerRecord_.data(), capabilities_),
              -1);
    EXPECT_EQ(Rdr_LoadJobOptions(&options_, kInterfaceVersionFirst, nullptr, printerRecord_.data(),
                                 capabilities_),
              -1);
    // One below the first version and one above the last. Both ends belong to the range:
    // LoadOptions uses the first throughout, and the last is accepted below.
    for (DWORD version : {kInterfaceVersionFirst - 1, kInterfaceVersionLast + 1})
        EXPECT_EQ(Rdr_LoadJobOptions(&options_, version, devmode_.data(), printerRecord_.data(),
                                     capabilities_),
                  -1);
    EXPECT_EQ(Rdr_LoadJobOptions(&options_, kInterfaceVersionLast, devmode_.data(),
                                 printerRecord_.data(), capabilities_),
              0);
    EXPECT_EQ(Rdr_ClearJobState(nullptr), -1);
}

TEST(OrientationCode, FollowsPaperCellsOrBookletBinding) {
    struct Case {
        const char* what;
        LONG booklet;
        WORD nup;
        LONG landscape, cellsTurned, direction;
        int atJobBegin;
        LONG expected;
    };
    // A plain page takes its code from the paper's landscape flag, even after the job has begun.
    // Two-up with turned cells gives landscape on portrait paper, but only at job begin. A booklet
    // combines direction and paper: direction 1 gives 3 for portrait and 2 for landscape,
    // direction 2 gives 4 and 1.
    const Case cases[] = {
        {"portrait", 0, 1, 0, 0, 0, 0, kOrientationPortrait},
        {"landscape", 0, 1, 1, 0, 0, 0, kOrientationLandscape},
        {"2-up turned at job begin", 0, 2, 0, 1, 0, 1, kOrientationLandscape},
        {"2-up later", 0, 2, 0, 1, 0, 0, -7},
        {"booklet 1 portrait", 1, 1, 0, 0, 1, 1, 3},
        {"booklet 1 landscape", 1, 1, 1, 0, 1, 1, 2},
        {"booklet 2 portrait", 1, 1, 0, 0, 2, 1, 4},
        {"booklet 2 landscape", 1, 1, 1, 0, 2, 1, 1},
        {"booklet later", 1, 1, 1, 0, 2, 0, -7},
    };
    for (const Case& c : cases) {
        JobOptions options{};
        options.booklet = c.booklet;
        options.nupCount = c.nup;
        PageSetup setup{};
        setup.landscape = c.landscape;
        setup.cellsTurnedOnSheet = c.cellsTurned;
        setup.bindingDirection = c.direction;
        LONG code = -7;  // left alone where the code does not change
        // The call returns 0 even when it leaves the code alone, so only the -7 still in place
        // shows that nothing was written.
        EXPECT_EQ(Rdr_SetOrientationCode(&options, &setup, &code, c.atJobBegin), 0) << c.what;
        EXPECT_EQ(code, c.expected) << c.what;
    }
}

}  // namespace
