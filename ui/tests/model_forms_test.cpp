// The spooler forms of the sample model's papers: its only paper that the print server does not
// build in is the custom paper of slot 0 ("Custom" and the slot's number), added at A4's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_records.h"
#include "core/tests/printer_fixture.h"
#include "ui/library/model_forms.h"

namespace {

class ModelFormsTest : public SamplePrinterTest {
  protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        model_ = Ddd_OpenModel(printer_);
        ASSERT_NE(model_, nullptr);
    }
    void TearDown() override {
        Ddd_CloseModel(model_);
        SamplePrinterTest::TearDown();
    }
    // The form of that name as the spooler keeps it; false when there is none.
    bool Form(const std::u16string& name, FORM_INFO_1W* out, std::u16string* storedName) const {
        std::u16string n = name;
        DWORD needed = 0;
        GetFormW(printer_, n.data(), 1, nullptr, 0, &needed);
        if (needed < sizeof(FORM_INFO_1W)) return false;
        std::vector<BYTE> bytes(needed);
        if (!GetFormW(printer_, n.data(), 1, bytes.data(), needed, &needed)) return false;
        *out = *reinterpret_cast<FORM_INFO_1W*>(bytes.data());
        *storedName = out->pName;
        return true;
    }
    static DWORD FormCount(HANDLE printer) {
        DWORD needed = 0, count = 0;
        EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> bytes(needed);
        return EnumFormsW(printer, 1, bytes.data(), needed, &needed, &count) ? count : 0;
    }
    ModelHandle* model_ = nullptr;
};

TEST_F(ModelFormsTest, TheCustomPaperIsAddedOnceAtA4WithItsMargins) {
    const DWORD before = FormCount(printer_);
    ASSERT_EQ(Ui_RegisterModelForms(printer_, model_), 1);
    FORM_INFO_1W form{};
    std::u16string name;
    ASSERT_TRUE(Form(u"Custom1", &form, &name));
    EXPECT_EQ(name, u"Custom1");
    EXPECT_EQ(form.Flags, static_cast<DWORD>(FORM_PRINTER));
    EXPECT_EQ(form.Size.cx, 210000);
    EXPECT_EQ(form.Size.cy, 297000);
    // The sample's custom paper keeps 4.2 mm on every side.
    EXPECT_EQ(form.ImageableArea.left, 4200);
    EXPECT_EQ(form.ImageableArea.top, 4200);
    EXPECT_EQ(form.ImageableArea.right, 210000 - 4200);
    EXPECT_EQ(form.ImageableArea.bottom, 297000 - 4200);
    // Letter, A4 and the other sizes are built in: only the one form is new, and a second run
    // finds it there.
    EXPECT_EQ(FormCount(printer_), before + 1);
    ASSERT_EQ(Ui_RegisterModelForms(printer_, model_), 1);
    EXPECT_EQ(FormCount(printer_), before + 1);
}

TEST_F(ModelFormsTest, AUserWithoutTheRightToChangeFormsAddsNone) {
    HANDLE plain = Open(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Ui_RegisterModelForms(plain, model_), 0);
    ClosePrinter(plain);
    FORM_INFO_1W form{};
    std::u16string name;
    EXPECT_FALSE(Form(u"Custom1", &form, &name));
}

// Each margin pair is one corner of the paper: the top comes with the left, the bottom with the
// right. Margins that differ on all four sides show a pair or value taken from the other corner.
TEST_F(ModelFormsTest, EachSideTakesItsOwnMargin) {
    struct Case {
        WORD code;
        const char16_t* name;
        SizePairValue size, leftTop, rightBottom;
        RECTL area;
        SIZEL formSize;
    } const cases[] = {
        {0x7001,
         u"Wide Card",
         {2000, 3000},
         {10, 20},
         {30, 40},
         {1000, 2000, 200000 - 3000, 300000 - 4000},
         {200000, 300000}},
        // A custom slot stands at A4 whatever its record's size.
        {263,
         u"Custom2",
         {900, 1400},
         {11, 22},
         {33, 44},
         {1100, 2200, 210000 - 3300, 297000 - 4400},
         {210000, 297000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        PaperRecord paper;
        paper.kind = ddd::kKindPaper;
        paper.key = c.code;
        paper.minSize = paper.maxSize = c.size;
        paper.marginLeftTop = c.leftTop;
        paper.marginRightBottom = c.rightBottom;
        ASSERT_EQ(Ui_AddModelForm(printer_, c.name, c.code, &paper), 1);
        FORM_INFO_1W form{};
        std::u16string name;
        ASSERT_TRUE(Form(c.name, &form, &name));
        EXPECT_EQ(form.Size.cx, c.formSize.cx);
        EXPECT_EQ(form.Size.cy, c.formSize.cy);
        EXPECT_EQ(form.ImageableArea.left, c.area.left);
        EXPECT_EQ(form.ImageableArea.top, c.area.top);
        EXPECT_EQ(form.ImageableArea.right, c.area.right);
        EXPECT_EQ(form.ImageableArea.bottom, c.area.bottom);
    }
}

}  // namespace
