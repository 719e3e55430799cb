// The JobDevmode the library hands GDI, built for the printer "Office" of the sample model.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "core/tests/printer_fixture.h"
#include "modelgen/sample_model.h"
#include "plat/le_bytes.h"
#include "setting_ids.h"
#include "ui/library/job_devmode_build.h"

namespace {

constexpr size_t kDriverExtraOffset = 70, kTail = 5440;
constexpr DWORD kBlue = 0xFF0000;  // a COLORREF

class JobDevmodeTest : public SamplePrinterTest {
  protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        Sys_InitAllLocks();
    }
    void TearDown() override {
        if (model_) Ddd_CloseModel(model_);
        SamplePrinterTest::TearDown();
    }
    // The printer's model and its printer-level record, which the job's settings are read with.
    void LoadPrinter() {
        model_ = Ddd_OpenModel(printer_);
        ASSERT_NE(model_, nullptr);
        record_.assign(kPrinterDataRecordSize, 0);
        ASSERT_TRUE(Prd_LoadPrinterData(printer_, record_.data(), model_));
    }
    // A JobDevmode built without an application DEVMODE, as bytes.
    std::vector<BYTE> Build(const DEVMODEW* application = nullptr) {
        DEVMODEW* built = nullptr;
        EXPECT_EQ(Ui_BuildJobDevmode(printer_, application, &built), 1);
        if (!built) return {};
        std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(built),
                                reinterpret_cast<BYTE*>(built) + kJobDevmodeSize);
        GlobalFree(built);
        return bytes;
    }

    ModelHandle* model_ = nullptr;
    std::vector<BYTE> record_;
};

}  // namespace

TEST_F(JobDevmodeTest, WithoutAnApplicationDevmodeThePrintersOwnGetsTheTail) {
    const std::vector<BYTE> job = Build();
    ASSERT_EQ(job.size(), 5464u);
    EXPECT_EQ(le::Load16(job.data() + 68), 220);
    EXPECT_EQ(le::Load16(job.data() + kDriverExtraOffset), 5244);
    EXPECT_EQ(le::Load16(job.data() + kTail), 24);
    // Custom margins are off by default: the margin record and its padding stay zero.
    EXPECT_EQ(std::vector<BYTE>(job.begin() + kTail + 2, job.begin() + kTail + 16),
              std::vector<BYTE>(14, 0));
    // The device record is the renderer's to fill.
    EXPECT_EQ(std::vector<BYTE>(job.begin() + 1556, job.begin() + kTail),
              std::vector<BYTE>(kTail - 1556, 0));
}

TEST_F(JobDevmodeTest, OnlyARealJobDevmodeIsKeptAsItIs) {
    std::vector<BYTE> job = Build();
    ASSERT_FALSE(job.empty());
    auto* sentinel = reinterpret_cast<DEVMODEW*>(0x1);
    DEVMODEW* out = sentinel;
    EXPECT_EQ(Ui_BuildJobDevmode(printer_, reinterpret_cast<DEVMODEW*>(job.data()), &out), 1);
    EXPECT_EQ(out, sentinel);

    // The sizes add up, but the tail marker is not there: it is rebuilt like any DEVMODE.
    le::Store16(job.data() + kTail, 23);
    le::Store16(job.data() + 76, DMORIENT_LANDSCAPE);
    const std::vector<BYTE> rebuilt = Build(reinterpret_cast<DEVMODEW*>(job.data()));
    ASSERT_EQ(rebuilt.size(), 5464u);
    EXPECT_EQ(le::Load16(rebuilt.data() + kTail), 24);
    EXPECT_EQ(le::Load16(rebuilt.data() + 76), DMORIENT_LANDSCAPE);
}

TEST_F(JobDevmodeTest, TheMarginRecordOfThePaperInUse) {
    std::vector<BYTE> job = Build();
    ASSERT_FALSE(job.empty());
    const BYTE on = 1;
    ASSERT_EQ(Ddm_SetValue(setting::kCustomMargins, job.data(), nullptr, kDdmByte, 1, &on), 0);
    ASSERT_EQ(Ddm_SetValueOfType(job.data(), nullptr, setting::kPaperSize, kDdmInt16, DMPAPER_A4),
              0);
    MarginRecord record{};
    EXPECT_EQ(Ui_BuildMarginBlock(printer_, job.data(), &record), 1);
    // A4, a paper of the model with no margins stored anywhere: the library's own 4.6 mm.
    EXPECT_EQ(record.paperCode, 9);
    EXPECT_EQ(record.marginTableCode, modelgen::kSampleA4);
    for (WORD margin : record.margins)
        EXPECT_EQ(margin, 46);
}

TEST_F(JobDevmodeTest, EmfSpoolingIsTurnedOffWhereTheApplicationsProcessIsNeeded) {
    ASSERT_NO_FATAL_FAILURE(LoadPrinter());
    ModelHandle* model = model_;
    std::vector<BYTE>& record = record_;
    std::vector<BYTE> job = Build();
    ASSERT_FALSE(job.empty());
    BYTE* c = job.data();
    BYTE* r = record.data();
    const auto emf = [&] {
        LONG v = 0;
        return Ddm_GetInt(setting::kEmfSpooling, c, r, &v) ? v : -1;
    };
    ASSERT_EQ(Ddm_SetValueOfType(c, r, setting::kEmfSpooling, kDdmFlag32, 1), 0);
    ASSERT_EQ(Ddm_SetValueOfType(c, r, setting::kJobType, kDdmUint16, 5), 0);
    EXPECT_EQ(Ui_NormalizeJobSettings(model, c, r), 1);
    EXPECT_EQ(emf(), 0);

    // No conflicting setting: EMF spooling stays on, and an image without a watermark name goes.
    ASSERT_EQ(Ddm_SetValueOfType(c, r, setting::kJobType, kDdmUint16, 0), 0);
    ASSERT_EQ(Ddm_SetValueOfType(c, r, setting::kEmfSpooling, kDdmFlag32, 1), 0);
    const WCHAR* empty = u"";
    const WCHAR* image = u"logo.bmp";
    ASSERT_EQ(Ddm_SetValueOfType(c, r, setting::kStampText, kDdmText, empty), 0);
    ASSERT_EQ(Ddm_SetValueOfType(c, r, setting::kStampImage, kDdmText, image), 0);
    EXPECT_EQ(Ui_NormalizeJobSettings(model, c, r), 1);
    EXPECT_EQ(emf(), 1);
    EXPECT_EQ(std::u16string(Ddm_GetTypedText(c, r, setting::kStampImage)), u"");
}

// The administrator's annotation lock holds where the application's DEVMODE is merged: an
// application asking for the user name at the bottom right in blue prints the printer's own
// annotation while the lock is on, and its own once the lock is off.
TEST_F(JobDevmodeTest, TheAnnotationLockKeepsThePrintersAnnotation) {
    ASSERT_NO_FATAL_FAILURE(LoadPrinter());
    ModelHandle* model = model_;
    std::vector<BYTE>& record = record_;
    std::vector<BYTE> application = Build();
    ASSERT_FALSE(application.empty());
    // Not a JobDevmode any more: it is merged like any application's DEVMODE.
    le::Store16(application.data() + kTail, 23);
    BYTE* a = application.data();
    ASSERT_EQ(Ddm_SetValueOfType(a, nullptr, setting::kAnnotationSwitchFirst, kDdmFlag32, 1), 0);
    ASSERT_EQ(Ddm_SetValueOfType(a, nullptr, setting::kAnnotationValueFirst, kDdmUint16, 0x303), 0);
    ASSERT_EQ(Ddm_SetValueOfType(a, nullptr, 373, kDdmUint32, kBlue), 0);
    const auto annotation = [](std::vector<BYTE>& job) {
        return std::vector<DWORD>{
            Ddm_GetTypedValue(job.data(), nullptr, setting::kAnnotationSwitchFirst, kDdmByte),
            Ddm_GetTypedValue(job.data(), nullptr, setting::kAnnotationValueFirst, kDdmUint16),
            Ddm_GetTypedValue(job.data(), nullptr, 373, kDdmUint32)};
    };
    std::vector<BYTE> printers = Build();
    const std::vector<DWORD> own = annotation(printers);
    ASSERT_NE(own, (std::vector<DWORD>{1, 0x303, kBlue}));

    for (const BYTE lock : {1, 0}) {
        ASSERT_EQ(Ddm_SetValueOfType(printers.data(), record.data(), 5138, kDdmByte, lock), 0);
        ASSERT_TRUE(Prd_SavePrinterData(printer_, record.data(), model, 1));
        std::vector<BYTE> job = Build(reinterpret_cast<DEVMODEW*>(a));
        ASSERT_FALSE(job.empty());
        EXPECT_EQ(annotation(job), lock ? own : (std::vector<DWORD>{1, 0x303, kBlue}))
            << "lock " << int(lock);
    }
}
