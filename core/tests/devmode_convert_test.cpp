// The conversion core behind DrvConvertDevMode on the "Upgrade" printer: sizes, last errors and
// answers of each mode, and the default DEVMODE with the printer's paper.
#include <gtest/gtest.h>

#include "core/model/model_file.h"
#include "core/settings/devmode_convert.h"
#include "upgrade_fixture.h"

namespace {

using namespace upgrade_model;

// Fills the printer's record alone: the DEVMODE argument is null and the printer handle is
// ignored.
int LoadDefaults(HANDLE, ModelHandle* model, void* record) {
    return Ddm_FillDefaults(model, nullptr, record, u"DummyName");
}
int NoDeviceRecord(HANDLE, ModelHandle*, void*) {
    return 0;
}
int NoSave(HANDLE, ModelHandle*, const void*) {
    return 0;
}
// An answer of 0 tells the conversion that the printer's record could not be loaded.
int NoRecord(HANDLE, ModelHandle*, void*) {
    return 0;
}
// The two stores differ in their first function, so a different answer comes from whether the
// printer's record loads.
constexpr UpgradePrinterStore kStore{LoadDefaults, NoDeviceRecord, NoSave};
constexpr UpgradePrinterStore kNoRecordStore{NoRecord, NoDeviceRecord, NoSave};

class ConvertTest : public UpgradeTest {
  protected:
    // The store set by a test outlives the fixture, so it is taken back before the base class
    // tears down.
    void TearDown() override {
        Dmv_SetUpgradePrinterStore(nullptr);
        UpgradeTest::TearDown();
    }
    // The buffer is kDriverDevmodeSize bytes whatever size says, so size is just what the call is
    // told. The 0xEE fill shows whether anything was written.
    int Convert(const DEVMODEW* in, LONG* size, DWORD mode) {
        out_.assign(kDriverDevmodeSize, 0xEE);
        return Dmv_ConvertDevMode(u"Upgrade", M(), in, reinterpret_cast<DEVMODEW*>(out_.data()),
                                  size, mode);
    }
    std::vector<BYTE> out_;
};

}  // namespace

TEST_F(ConvertTest, SizesAndModes) {
    DevmodeBytes own = Own();
    // One byte less than the 220 + 1336 = 1556 that the driver's DEVMODE needs. The call must
    // report the needed size and leave the buffer untouched.
    LONG size = 1555;
    SetLastError(0);
    EXPECT_EQ(Convert(own.get(), &size, kCdmConvert), kConvertBufferTooSmall);
    EXPECT_EQ(size, 1556);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(out_, std::vector<BYTE>(kDriverDevmodeSize, 0xEE));

    size = 1555;
    EXPECT_EQ(Convert(nullptr, &size, kCdmDriverDefault), kConvertBufferTooSmall);
    EXPECT_EQ(size, 1556);

    // The size is now ample, so these failures come from the 3.51 mode and from the missing input.
    size = 4000;
    EXPECT_EQ(Convert(own.get(), &size, kCdmConvert351), kConvertFailed);
    EXPECT_EQ(Convert(nullptr, &size, kCdmConvert), kConvertFailed);

    SetLastError(0);
    EXPECT_EQ(Convert(own.get(), nullptr, kCdmConvert), kConvertFailed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ConvertTest, CurrentDevmodeIsKeptWithTheCurrentLayoutId) {
    DevmodeBytes own = Own();
    // Offset 222 is the second word of the private part. The conversion must replace it with
    // 0x218C, while the 5 copies are kept.
    own.Put16(222, 0x2000).Put16(dm::kCopies, 5);
    LONG size = 2000;
    EXPECT_EQ(Convert(own.get(), &size, kCdmConvert), kConvertKept);
    EXPECT_EQ(size, 1556);
    own.Put16(222, 0x218C);
    EXPECT_EQ(out_, std::vector<BYTE>(own.bytes().begin(), own.bytes().begin() + 1556));

    LONG size2 = 1556;
    // Exactly 1556 bytes are enough. Layout 0x5004 is converted by steps, whereas 0x5111 gets the
    // defaults instead.
    EXPECT_EQ(Convert(Stored(0x5004).get(), &size2, kCdmConvert), kConvertedBySteps);
    EXPECT_EQ(Convert(Stored(0x5111).get(), &size2, kCdmConvert), kConvertDefaults);
}

TEST_F(ConvertTest, DriverDefaultCarriesThePrintersPaper) {
    LONG size = 1556;
    // Without the printer's record the answer is a failure, though the defaults are written.
    Dmv_SetUpgradePrinterStore(&kNoRecordStore);
    EXPECT_EQ(Convert(nullptr, &size, kCdmDriverDefault), kConvertFailed);
    // The fill is gone, so the buffer was written even though the call failed; a caller must go by
    // the answer.
    EXPECT_NE(out_, std::vector<BYTE>(kDriverDevmodeSize, 0xEE));

    Dmv_SetUpgradePrinterStore(&kStore);
    EXPECT_EQ(Convert(nullptr, &size, kCdmDriverDefault), kConvertDefaults);
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(out_.data());
    EXPECT_EQ(std::u16string(devmode->dmFormName), u"A4");
    EXPECT_EQ(devmode->dmDriverExtra, 1336);

    Dmv_SetUpgradePrinterStore(nullptr);  // the printer's own record store
    EXPECT_EQ(Convert(nullptr, &size, kCdmDriverDefault), kConvertDefaults);
}
