// The output destination derived from the selector, the finisher and the finishing choices.
#include <gtest/gtest.h>

#include "core/rules/output_destination.h"
#include "core/rules/rule_vocabulary.h"
#include "ddm/shared/model_vocabulary.h"
#include "model_test_support.h"
#include "rules_test_support.h"

using namespace rules;

// Checks how the output destination is decided, first as a pure function and then over stored
// settings. The table feeds Rule_DecideOutputDestination hand-made inputs, while the fixture tests
// store settings in the records and let Rule_GatherOutputInputs and Rule_DeriveOutputBin read them
// back. The derived-bin test reuses two combinations from the table, so a changed table row may
// need its numbers changed there too.
TEST(OutputDestination, DecisionTable) {
    // finisher, selector, OCT option, 331, staple, print style, booklet, punch, 448, exit 2.
    struct Case {
        // Filled by position in the order listed above, so reordering the members of OutputInputs
        // would silently shift every row.
        OutputInputs in;
        WORD destination;
    };
    // A selector other than 0 is looked at first, yet it can still depend on the machine: 13 gives
    // 25 with exit 2 and no finisher, but 1 with finisher 1 or without exit 2. With selector 0 the
    // finisher and the finishing choices decide: finisher 4 with 331 set gives 12, and adding the
    // OCT option turns that into 1.
    const Case cases[] = {
        {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 12},
        {{0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 15},
        {{0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {{0, 7, 0, 0, 0, 0, 0, 0, 0, 0}, 6},
        {{0, 12, 0, 0, 0, 0, 0, 0, 0, 0}, 11},
        {{0, 13, 0, 0, 0, 0, 0, 0, 0, 1}, 25},
        {{1, 13, 0, 0, 0, 0, 0, 0, 0, 1}, 1},
        {{0, 13, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {{0, 14, 0, 0, 0, 0, 0, 0, 0, 0}, 23},
        {{0, 15, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        // No selection: by the finisher.
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 26},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {{1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 12},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {{1, 0, 1, 1, 11, 0, 0, 0, 0, 0}, 1},
        {{1, 0, 0, 0, 5, 0, 0, 0, 0, 0}, 12},
        {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 24},
        {{2, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 12},
        {{2, 0, 0, 0, 3, 0, 0, 0, 0, 0}, 12},
        {{3, 0, 0, 0, 0, 2, 1, 0, 0, 0}, 21},
        {{3, 0, 0, 0, 0, 2, 0, 0, 0, 0}, 23},
        {{3, 0, 0, 0, 0, 0, 0, 0, 4, 0}, 21},
        {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 23},
        {{3, 0, 0, 0, 11, 0, 0, 0, 0, 0}, 21},
        {{3, 0, 0, 0, 2, 0, 0, 0, 0, 0}, 12},
        {{4, 0, 0, 0, 0, 0, 0, 0, 5, 0}, 21},
        {{4, 0, 0, 0, 0, 0, 0, 0, 2, 0}, 20},
        {{4, 0, 0, 0, 0, 0, 0, 0, 3, 0}, 20},
        {{4, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 12},
        {{4, 0, 1, 1, 0, 0, 0, 0, 0, 0}, 1},
        {{4, 0, 0, 0, 11, 0, 0, 0, 0, 0}, 21},
        {{4, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 12},
        {{5, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        const OutputInputs& i = c.in;
        EXPECT_EQ(Rule_DecideOutputDestination(i), c.destination)
            << "finisher " << i.finisher << " selector " << i.selector << " oct " << i.optionOct
            << " 331 " << i.input331 << " staple " << i.staple << " style " << i.printStyle
            << " booklet " << i.booklet << " 448 " << i.input448 << " exit2 " << i.optionExit2;
    }
}

class OutputBin : public RulesTest {};

TEST_F(OutputBin, TheDerivedValueIsWrittenWhenItDiffers) {
    ChangeRequest request{};
    ULONGLONG slot = 0;
    SetInt(setting::kDestinationSelector, kDdmByte, 7);
    ASSERT_EQ(Rule_DeriveOutputBin(Model(), C(), P(), &request, &slot), 1);
    EXPECT_EQ(Int(setting::kOutputBin), 6);
    EXPECT_EQ(request.ddmid, setting::kOutputBin);
    EXPECT_EQ(request.type, kDdmUint16);
    // The request points at the caller's slot, so the slot has to live as long as the request is
    // used.
    EXPECT_EQ(request.value, &slot);
    EXPECT_EQ(slot, 6u);

    SetInt(setting::kDestinationSelector, kDdmByte, 0);
    SetInt(setting::kOptionFinisher, kDdmByte, 0);
    SetInt(setting::kOptionExit2, kDdmFlag32, 1);
    ASSERT_EQ(Rule_DeriveOutputBin(Model(), C(), P(), &request, &slot), 1);
    EXPECT_EQ(Int(setting::kOutputBin), 26);
    ASSERT_EQ(Rule_DeriveOutputBin(Model(), C(), P(), &request, &slot), 1);  // unchanged
    EXPECT_EQ(slot, 26u);

    // Without the printer's record the inputs cannot be read: nothing is written.
    SetInt(setting::kOptionExit2, kDdmFlag32, 0);
    // With exit 2 now off, the table would give 1, so the 26 still stored shows that the failed
    // call left the bin alone.
    EXPECT_EQ(Rule_DeriveOutputBin(Model(), C(), nullptr, &request, &slot), 0);
    EXPECT_EQ(Int(setting::kOutputBin), 26);
}

TEST_F(OutputBin, TheBookletSwitchComesFromTheModelsChoiceOfSetting) {
    SetInt(setting::kBooklet, kDdmFlag32, 1);
    SetInt(setting::kBookletSelect, kDdmByte, 0);
    OutputInputs in{};
    ASSERT_EQ(Rule_GatherOutputInputs(Model(), C(), P(), &in), 1);
    EXPECT_EQ(in.booklet, 1);
    modelgen::ModelWriter w;
    w.SetArray(ddd::kAttrCapabilityWord1, {1u << 13});  // capability bit 45: setting 465 decides
    ModelPtr bySelect = OpenInMemory(w.Build());
    ASSERT_TRUE(bySelect);
    // The booklet flag is still 1 in the same records; only the model differs, and the 0 shows
    // that the flag is now ignored.
    ASSERT_EQ(Rule_GatherOutputInputs(bySelect.get(), C(), P(), &in), 1);
    EXPECT_EQ(in.booklet, 0);
    SetInt(setting::kBookletSelect, kDdmByte, kBookletSelected);
    ASSERT_EQ(Rule_GatherOutputInputs(bySelect.get(), C(), P(), &in), 1);
    EXPECT_EQ(in.booklet, 1);
}
