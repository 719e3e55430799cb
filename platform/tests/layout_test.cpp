// The layouts that cross the process boundary: Windows sizes on a Linux build.
#include <gtest/gtest.h>

#include <windows.h>

TEST(Layout, WindowsTypeSizes) {
    EXPECT_EQ(sizeof(WCHAR), 2u);
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(DWORD), 4u);
    EXPECT_EQ(sizeof(DEVMODEW), 220u);
    EXPECT_EQ(sizeof(LOGFONTW), 92u);
    EXPECT_EQ(sizeof(LOGFONTA), 60u);
}

TEST(Layout, DevmodeFieldsLandAtTheirOffsets) {
    DEVMODEW dm{};
    dm.dmPrintQuality = 600;
    dm.dmYResolution = 1200;
    auto* bytes = reinterpret_cast<const BYTE*>(&dm);
    EXPECT_EQ(bytes[90] | bytes[91] << 8, 600);
    EXPECT_EQ(bytes[96] | bytes[97] << 8, 1200);
}

// Applications and the spooler pass these numbers; the driver's capability table is keyed by
// them, so a wrong one answers a different question.
TEST(Layout, DeviceCapabilityIndexesAreTheWindowsNumbers) {
    struct Case {
        int index;
        int expected;
    };
    const Case cases[] = {
        {DC_FIELDS, 1},
        {DC_PAPERS, 2},
        {DC_PAPERSIZE, 3},
        {DC_MINEXTENT, 4},
        {DC_MAXEXTENT, 5},
        {DC_BINS, 6},
        {DC_DUPLEX, 7},
        {DC_SIZE, 8},
        {DC_EXTRA, 9},
        {DC_VERSION, 10},
        {DC_DRIVER, 11},
        {DC_BINNAMES, 12},
        {DC_ENUMRESOLUTIONS, 13},
        {DC_FILEDEPENDENCIES, 14},
        {DC_TRUETYPE, 15},
        {DC_PAPERNAMES, 16},
        {DC_ORIENTATION, 17},
        {DC_COPIES, 18},
        {DC_COLLATE, 22},
        {DC_PRINTRATE, 26},
        {DC_PRINTRATEUNIT, 27},
        {DC_MEDIAREADY, 29},
        {DC_STAPLE, 30},
        {DC_PRINTRATEPPM, 31},
        {DC_COLORDEVICE, 32},
        {DC_MEDIATYPES, 35},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, c.expected);
    EXPECT_EQ(DCTT_DOWNLOAD | DCTT_SUBDEV, 6);
    EXPECT_EQ(PRINTRATEUNIT_PPM, 1);
    EXPECT_EQ(CDM_CONVERT | CDM_CONVERT351 | CDM_DRIVER_DEFAULT, 7);
}
