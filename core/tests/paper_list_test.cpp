// The paper list of spooler forms on the "Merge" printer, the paper-size option list over it,
// and the spooler's forms mapped to the model's papers and trays to their settings.
#include <gtest/gtest.h>

#include "core/model/form_papers.h"
#include "core/services/spooler_forms.h"
#include "core/settings/feature_handlers.h"
#include "core/settings/paper_list.h"
#include "ddm/shared/model_vocabulary.h"
#include "merge_fixture.h"
#include "setting_ids.h"

namespace {

// Every test here builds the list itself, because SetUp only writes the printer configuration and
// switches the field map on. A build that should succeed needs AddModelForms first: the model
// lists two papers for which the spooler has no form, and one missing form makes the build fail.
class PaperListTest : public MergeTest {
  protected:
    void SetUp() override {
        MergeTest::SetUp();
        Configure("[DME,1]\nformdb.mode=1\n");
        Set(setting::kFieldMapOn, kDdmFlag32, 1);
    }
    void TearDown() override {
        // The list hangs on the model behind M(), so it is freed before the base fixture tears
        // down. merge_ is checked because SetUp may have failed before there was a model. The
        // result is ignored, as a test may have built no list or have freed it already.
        if (merge_) Ddd_FreePaperList(M());
        MergeTest::TearDown();
    }
    // The model papers that are neither built-in forms nor named like one get their forms.
    void AddModelForms() {
        // Form sizes are in thousandths of a millimetre: 101600 by 152400 is 101.6 by 152.4 mm,
        // which is 4 by 6 inches. The order of the two calls matters, since forms are numbered as
        // they are added: this one becomes 119 and "Custom 1" 120, the indexes the entry table
        // expects.
        ASSERT_EQ(AddForm(u"Photo 4x6", 101600, 152400), 0u);
        ASSERT_EQ(AddForm(u"Custom 1", 98400, 148400), 0u);
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed call
    // is reported and the test goes on with the count as the call left it, 0 if untouched.
    WORD Count(int kind) {
        WORD count = 0;
        EXPECT_EQ(Ddd_CountPapers(M(), &count, kind), kPaperOk);
        return count;
    }
    // The key goes in by address, and the lookup kind decides how it is read: a WORD for a code or
    // an index, a text for a name. The answer here is one WORD, so `result` may ask for a code or
    // an index but not for a size, which needs a ULONGLONG, or a name, which is a pointer.
    WORD ByCode(WORD code, int result) {
        WORD answer = 0;
        EXPECT_EQ(Ddd_FindPaper(M(), kPaperByCode, &code, result, &answer), kPaperOk) << code;
        return answer;
    }
};

}  // namespace

TEST_F(PaperListTest, IsBuiltOnlyWhereTheMapAndThePrinterAskForIt) {
    Set(setting::kFieldMapOn, kDdmFlag32, 0);
    // With the map off, building nothing counts as success, so kPaperOk alone does not prove that
    // a list exists. Callers have to ask Ddd_HasPaperList, or handle kPaperNoList from the calls
    // that read the list.
    EXPECT_EQ(Ddd_BuildPaperList(printer_, M(), R()), kPaperOk);
    EXPECT_EQ(Ddd_HasPaperList(M()), 0);
    WORD count = 0;
    EXPECT_EQ(Ddd_CountPapers(M(), &count, kCountAll), kPaperNoList);
    // The map is still off here, so bad arguments are reported even where no list would be built.
    // A null model has a result of its own, apart from the general failure.
    EXPECT_EQ(Ddd_BuildPaperList(nullptr, M(), R()), kPaperFailed);
    EXPECT_EQ(Ddd_BuildPaperList(printer_, nullptr, R()), kPaperNoModel);
}

TEST_F(PaperListTest, AModelPaperWithoutItsFormMakesTheListUnavailable) {
    // Neither "Photo 4x6" nor the user-size slot "Custom 1" has a form yet: no entry is made
    // up for them, and no list is held.
    EXPECT_EQ(Ddd_BuildPaperList(printer_, M(), R()), kPaperFailed);
    EXPECT_EQ(Ddd_HasPaperList(M()), 0);
    ASSERT_EQ(AddForm(u"Photo 4x6", 101600, 152400), 0u);
    // One of the two forms is not enough. The failed builds leave nothing behind that stops a
    // later one, as the build after the second form shows.
    EXPECT_EQ(Ddd_BuildPaperList(printer_, M(), R()), kPaperFailed);
    ASSERT_EQ(AddForm(u"Custom 1", 98400, 148400), 0u);
    EXPECT_EQ(Ddd_BuildPaperList(printer_, M(), R()), kPaperOk);
}

TEST_F(PaperListTest, ModelPapersComeFirstThenTheFormsThatFit) {
    AddModelForms();
    // "Card" becomes form 121, behind the two model forms. It is added to show that a form which
    // fits is still dropped once the capacity is used up.
    ASSERT_EQ(AddForm(u"Card", 120000, 180000), 0u);
    ASSERT_EQ(Ddd_BuildPaperList(printer_, M(), R()), kPaperOk);
    // Seven model papers; the capacity of 16 leaves room for nine forms.
    EXPECT_EQ(Count(kCountModel), 7);
    EXPECT_EQ(Count(kCountForms), 9);
    EXPECT_EQ(Count(kCountAll), 16);
    // The one entry left out is "User Size", code 256: 16 - 1 = 15.
    EXPECT_EQ(Count(kCountAllButUserSize), 15);

    struct Entry {
        WORD code;
        WORD index;
        const char16_t* name;
    };
    // Model papers keep their own codes, and the added forms are numbered from 512 without gaps.
    // The index is the form's number counted from 1, or 0 for "User Size", which has no form.
    // Forms 1, 9, 11 and 18 are skipped because model papers already use them, and form 4, Ledger,
    // because it is too wide. So form 3 gets 513 and form 5 gets 514. "Note" carries the model's
    // code 401 but the index 18 of the form with the same name.
    const Entry expected[] = {
        {1, 1, u"Letter"},       {9, 9, u"A4"},
        {11, 11, u"A5"},         {300, 119, u"Photo 4x6"},
        {401, 18, u"Note"},      {256, 0, u"User Size"},
        {262, 120, u"Custom 1"}, {512, 2, u"Letter Small"},
        {513, 3, u"Tabloid"},    {514, 5, u"Legal"},
        {515, 6, u"Statement"},  {516, 7, u"Executive"},
        {517, 8, u"A3"},         {518, 10, u"A4 Small"},
        {519, 12, u"B4 (JIS)"},  {520, 13, u"B5 (JIS)"},
    };
    for (WORD position = 0; position < std::size(expected); ++position) {
        const Entry& e = expected[position];
        SCOPED_TRACE(e.code);
        WORD code = 0, index = 0;
        const WCHAR* name = nullptr;
        // These are ASSERTs because a failed lookup could leave name null, and a string must not
        // be built from a null pointer.
        ASSERT_EQ(Ddd_GetPaperAt(M(), position, kPaperResultCode, &code), kPaperOk);
        ASSERT_EQ(Ddd_GetPaperAt(M(), position, kPaperResultIndex, &index), kPaperOk);
        ASSERT_EQ(Ddd_GetPaperAt(M(), position, kPaperResultName, &name), kPaperOk);
        EXPECT_EQ(code, e.code);
        EXPECT_EQ(index, e.index);
        EXPECT_EQ(std::u16string(name), e.name);
    }
    WORD none = 0;
    // Positions count from 0, so 16 is the first one past the end.
    EXPECT_EQ(Ddd_GetPaperAt(M(), 16, kPaperResultCode, &none), kPaperNotFound);
    // Ledger is wider than the user-size maximum; Card fits but the list was full.
    EXPECT_EQ(Ddd_FindPaper(M(), kPaperByName, u"Ledger", kPaperResultCode, &none), kPaperNotFound);
    EXPECT_EQ(Ddd_FindPaper(M(), kPaperByName, u"Card", kPaperResultCode, &none), kPaperNotFound);
    // A code made up for a form leads back to that form's number, just as a model code does.
    EXPECT_EQ(ByCode(512, kPaperResultIndex), 2);
    EXPECT_EQ(ByCode(401, kPaperResultIndex), 18);
    ULONGLONG size = 0;
    const WORD a3 = 8;
    ASSERT_EQ(Ddd_FindPaper(M(), kPaperByIndex, &a3, kPaperResultSize, &size), kPaperOk);
    // The length is in the high 32 bits and the width in the low ones, both in tenths of a
    // millimetre: A3 is 297 by 420 mm, so 2970 and 4200.
    EXPECT_EQ(size, ULONGLONG{4200} << 32 | 2970);
}

TEST_F(PaperListTest, ArraysAndAreasOfTheEntries) {
    AddModelForms();
    ASSERT_EQ(Ddd_BuildPaperList(printer_, M(), R()), kPaperOk);

    void* array = nullptr;
    void* userSize = nullptr;
    DWORD bytes = 0;
    // The fourth argument decides whether "User Size" is included: 1 gives 16 codes, 0 in the
    // names call below gives 15. The last argument receives the address of that entry inside the
    // returned array, so it is not freed separately and is no longer valid once the array is.
    ASSERT_EQ(Ddd_GetPaperArray(M(), kPaperResultCode, &array, &bytes, 1, &userSize), kPaperOk);
    ASSERT_EQ(bytes, 16u * sizeof(WORD));
    const auto* codes = static_cast<const WORD*>(array);
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[15], 520);
    EXPECT_EQ(userSize, &codes[5]);
    GlobalFree(array);

    ASSERT_EQ(Ddd_GetPaperArray(M(), kPaperResultName, &array, &bytes, 0, nullptr), kPaperOk);
    ASSERT_EQ(bytes, 15u * kPaperNameChars * sizeof(WCHAR));
    // Names lie in rows of kPaperNameChars characters whatever their length, so entry i starts at
    // i * kPaperNameChars.
    const auto* names = static_cast<const WCHAR(*)[kPaperNameChars]>(array);
    EXPECT_EQ(std::u16string(names[5]), u"Custom 1");  // "User Size" is left out
    // A4 is both a model paper and form 9. Counting its name shows that the two were merged into
    // one entry.
    int a4 = 0;
    for (int i = 0; i < 15; ++i)
        a4 += std::u16string(names[i]) == u"A4";
    EXPECT_EQ(a4, 1);
    GlobalFree(array);

    SIZE size{}, printable{};
    POINT leftBottom{}, rightTop{};
    ASSERT_EQ(Ddd_GetPaperArea(M(), 256, &size, &printable, &leftBottom, &rightTop), kPaperOk);
    EXPECT_EQ(size.cx, 2100);  // the model's default paper
    EXPECT_EQ(size.cy, 2970);
    // 84 is twice the margin of 42 tenths, 4.2 mm on each side. The corner values are margins
    // measured inwards from the edges and not coordinates, so rightTop.x is 42 and not 2058.
    EXPECT_EQ(printable.cx, 2100 - 84);
    EXPECT_EQ(printable.cy, 2970 - 84);
    EXPECT_EQ(leftBottom.x, 42);
    EXPECT_EQ(leftBottom.y, 42);
    EXPECT_EQ(rightTop.x, 42);
    EXPECT_EQ(rightTop.y, 42);
    ASSERT_EQ(Ddd_GetPaperArea(M(), 9, &size, &printable, &leftBottom, &rightTop), kPaperOk);
    EXPECT_EQ(printable.cx, 2100);  // a form's imageable area is the whole sheet
    EXPECT_EQ(Ddd_GetPaperArea(M(), 999, &size, &printable, &leftBottom, &rightTop),
              kPaperNotFound);
}

TEST_F(PaperListTest, ThePaperSizeListShowsTheEntries) {
    AddModelForms();
    ASSERT_EQ(Ddd_BuildPaperList(printer_, M(), R()), kPaperOk);
    const FeatureHandler* handler = Dft_FindHandler(setting::kPaperSize);
    ASSERT_NE(handler, nullptr);
    OptionList list{};
    HandlerBlock header;
    header.list = &list;
    // The header call fills the OptionList the block points to. Its name memory then belongs to
    // the caller, which frees it after each header call.
    ASSERT_EQ(handler->callback(M(), kOpListHeader, setting::kPaperSize, &header), 1);
    EXPECT_EQ(list.count, 16);
    GlobalFree(list.name);

    WCHAR text[kItemTextChars] = {};
    HandlerBlock item;
    item.text = text;
    // Items count from 0. The seven model papers take 0 to 6, so item 7 is the first added form,
    // code 512.
    item.item = 7;
    ASSERT_EQ(handler->callback(M(), kOpListItem, setting::kPaperSize, &item), 1);
    EXPECT_EQ(static_cast<SHORT>(item.value), 512);
    EXPECT_EQ(std::u16string(text), u"Letter Small");
    item.item = 16;
    EXPECT_EQ(handler->callback(M(), kOpListItem, setting::kPaperSize, &item), 0);

    // The handler looks for the list at each call. Once it is gone, the same callback falls back
    // to the model's own items, 6 instead of 16.
    ASSERT_EQ(Ddd_FreePaperList(M()), kPaperOk);
    HandlerBlock modelHeader;
    OptionList modelList{};
    modelHeader.list = &modelList;
    ASSERT_EQ(handler->callback(M(), kOpListHeader, setting::kPaperSize, &modelHeader), 1);
    EXPECT_EQ(modelList.count, 6);  // the model's own items
    GlobalFree(modelList.name);
}

TEST_F(MergeTest, UserSizeLimitsComeFromTheLimitsRecord) {
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    ASSERT_EQ(Dmv_GetUserSizeLimits(M(), kUserSizeRecord, &minW, &minL, &maxW, &maxL), 1);
    EXPECT_EQ(minW, merge_model::kMinWidth);
    EXPECT_EQ(minL, merge_model::kMinLength);
    EXPECT_EQ(maxW, merge_model::kMaxWidth);
    EXPECT_EQ(maxL, merge_model::kMaxLength);
    // Without a limits record for the given number, or in a model that holds no records, the
    // result is 0.
    EXPECT_EQ(Dmv_GetUserSizeLimits(M(), 263, &minW, &minL, &maxW, &maxL), 0);
    modelgen::ModelWriter bare;
    ModelPtr withoutLimits = OpenInMemory(bare.Build());
    ASSERT_TRUE(withoutLimits);
    EXPECT_EQ(
        Dmv_GetUserSizeLimits(withoutLimits.get(), kUserSizeRecord, &minW, &minL, &maxW, &maxL), 0);
}

TEST_F(MergeTest, FormsMapToTheModelsPaperCodes) {
    ASSERT_EQ(AddForm(u"Photo 4x6", 101600, 152400), 0u);  // form 119
    ASSERT_EQ(AddForm(u"user size", 101600, 152400), 0u);  // form 120

    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0, count = 0;
    ASSERT_EQ(Prd_EnumForms(printer_, &forms, &needed, &count), kPrdOk);
    // The 118 built-in forms plus the two just added. Form numbers count from 1 and the array from
    // 0, so form 119 is forms[118].
    EXPECT_EQ(count, 120u);
    EXPECT_EQ(std::u16string(forms[118].pName), u"Photo 4x6");
    GlobalFree(forms);

    // Numbers outside the list, 0 and 121, answer "not built-in" like a user form does, and not
    // with an error.
    EXPECT_EQ(Prd_IsBuiltinForm(printer_, 0), 0);
    EXPECT_EQ(Prd_IsBuiltinForm(printer_, 9), 1);
    EXPECT_EQ(Prd_IsBuiltinForm(printer_, 119), 0);
    EXPECT_EQ(Prd_IsBuiltinForm(printer_, 121), 0);
    EXPECT_EQ(Prd_ModelHasPaperCode(printer_, merge_model::kPhoto), 1);
    EXPECT_EQ(Prd_ModelHasPaperCode(printer_, 3), 0);

    WCHAR* name = nullptr;
    EXPECT_EQ(Prd_GetFormNameAlloc(printer_, 0, &name), kPrdBadArgument);
    EXPECT_EQ(name, nullptr);
    // The name lookup tells a number past the end from number 0, while Prd_FormToPaperCode below
    // gives kPrdBadArgument for both.
    EXPECT_EQ(Prd_GetFormNameAlloc(printer_, 121, &name), kPrdBeyondList);
    ASSERT_EQ(Prd_GetFormNameAlloc(printer_, 9, &name), kPrdOk);
    EXPECT_EQ(std::u16string(name), u"A4");
    GlobalFree(name);

    struct FormCase {
        const char* what;
        DWORD form;
        int result;
        LONG code;
    };
    // A built-in form whose number is a model code keeps it, as 9 does. Otherwise the name
    // decides: 18 becomes the model's code for "Note". Names are compared with case, so "user
    // size" does not match "User Size".
    const FormCase cases[] = {
        {"a built-in form the model lists", 9, kPrdOk, 9},
        {"a built-in form named like a model paper", 18, kPrdOk, merge_model::kNote},
        {"a built-in form the model lacks", 3, kDddNotFound, 0},
        {"a user form named like a model paper", 119, kPrdOk, merge_model::kPhoto},
        {"a user form whose name differs in case", 120, kDddNotFound, 0},
        {"form 0", 0, kPrdBadArgument, 0},
        {"a form beyond the list", 121, kPrdBadArgument, 0},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting at -1 shows that a failed mapping sets the code to 0 and does not leave it
        // alone.
        LONG code = -1;
        EXPECT_EQ(Prd_FormToPaperCode(printer_, c.form, &code), c.result);
        EXPECT_EQ(code, c.code);
    }
}

TEST(TraySettings, EachTrayCodeHasItsRowOfFive) {
    struct TrayCase {
        WORD tray;
        WORD first;
    };
    // The five settings of a tray lie 15 apart. For tray 273 they are 0x184C, 0x185B, 0x186A,
    // 0x1879 and 0x1888, the last two being what Sys_FindTraySettingIds returns for 0x184C.
    const TrayCase cases[] = {
        {1, 0x1801}, {3, 0x1802}, {272, 0x180E}, {271, 0x180F}, {273, 0x184C}};
    for (const TrayCase& c : cases) {
        SCOPED_TRACE(c.tray);
        WORD ids[kTraySettingCount] = {};
        ASSERT_EQ(Sys_GetTraySettingIds(c.tray, ids), 1);
        for (int i = 0; i < kTraySettingCount; ++i)
            EXPECT_EQ(ids[i], c.first + 15 * i);
    }
    WORD ids[kTraySettingCount] = {};
    EXPECT_EQ(Sys_GetTraySettingIds(4, ids), 0);
    WORD fourth = 0, fifth = 0;
    ASSERT_EQ(Sys_FindTraySettingIds(0x184C, &fourth, &fifth), 1);
    EXPECT_EQ(fourth, 0x1879);
    EXPECT_EQ(fifth, 0x1888);
    // 0x1810 is 0x1801 + 15, the second setting of tray 1. The search accepts only the first ID of
    // a row.
    EXPECT_EQ(Sys_FindTraySettingIds(0x1810, &fourth, &fifth), 0);
}
