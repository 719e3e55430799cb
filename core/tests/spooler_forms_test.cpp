// The spooler's forms by name or by number, with their geometry in tenths of a millimetre, as
// the renderer's page geometry reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/services/spooler_forms.h"
#include "printer_fixture.h"

namespace {

using SpoolerForms = PrinterTest;

// Turns a form's name into a comparable string, with null as empty. The test below adds a form of
// its own to the fixture's printer, then looks up forms by name and by number and checks the
// failure codes. Each form found is a block that the caller releases with GlobalFree.
std::u16string Text(const WCHAR* text) {
    return text ? std::u16string(text) : std::u16string();
}

TEST_F(SpoolerForms, FormsByNameOrNumberWithGeometryInTenthsOfAMillimetre) {
    WCHAR formName[] = u"Odd";
    // Spooler forms measure in thousandths of a millimetre, and these numbers test rounding to the
    // nearest tenth: 4950 becomes 50 and so does 5049, while 209999 becomes 2100.
    FORM_INFO_1W odd{FORM_USER, formName, {209999, 297049}, {4950, 5049, 205000, 292000}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&odd)));

    WORD geometry[kFormGeometryFields] = {};
    ASSERT_EQ(Prd_GetFormGeometry(printer_, u"Odd", 0, geometry), kPrdOk);
    const WORD expected[kFormGeometryFields] = {2100, 2970, 50, 50, 2050, 2920};
    EXPECT_TRUE(std::equal(geometry, geometry + kFormGeometryFields, expected));

    FORM_INFO_1W* form = nullptr;
    ASSERT_EQ(Prd_GetFormByNumber(printer_, 9, &form), kPrdOk);  // form n is paper n
    EXPECT_EQ(Text(form->pName), u"A4");
    EXPECT_EQ(form->Size.cx, 210000);
    GlobalFree(form);
    ASSERT_EQ(Prd_GetFormByName(printer_, u"Letter", &form), kPrdOk);
    EXPECT_EQ(form->Flags, static_cast<DWORD>(FORM_BUILTIN));
    GlobalFree(form);

    EXPECT_EQ(Prd_GetFormByName(printer_, u"No Such Form", &form), kPrdNoForms);
    // A failed lookup clears the pointer, so the block freed above is not left in it.
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Prd_GetFormByNumber(printer_, 5000, &form), kPrdBeyondList);
    EXPECT_EQ(Prd_GetFormByNumber(printer_, 0, &form), kPrdBeyondList);
    EXPECT_EQ(Prd_GetFormByName(nullptr, u"A4", &form), kPrdBadArgument);
    // Without a name the number is used, hence the list error.
    EXPECT_EQ(Prd_GetFormGeometry(printer_, nullptr, 5000, geometry), kPrdBeyondList);

    EXPECT_EQ(Prd_FindBuiltinForm(printer_, u"A4"), 9u);
    EXPECT_EQ(Prd_FindBuiltinForm(printer_, u"a4"), 0u);   // names compare exactly
    EXPECT_EQ(Prd_FindBuiltinForm(printer_, u"Odd"), 0u);  // not built in
}

}  // namespace
