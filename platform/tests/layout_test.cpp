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
