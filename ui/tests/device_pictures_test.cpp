// The device picture's conditions: the walk over AND groups and OR chains, which settings each
// picture control lets decide, the tests of one condition against the settings, and the
// pictures a crafted model gives for each control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "core/model/model_records.h"
#include "core/tests/settings_test_support.h"
#include "ddm/shared/model_vocabulary.h"
#include "modelgen/model_writer.h"
#include "setting_ids.h"
#include "ui/pictures/device_picture_model.h"
#include "ui/pictures/picture_conditions.h"

namespace {

using modelgen::Value;

constexpr int kMet = kConditionMet;
constexpr int kNot = kConditionNotMet;

struct WalkCase {
    const char* what;
    std::vector<BYTE> connectors;
    std::vector<int> outcomes;  // each condition's test
    int applies;
};

// The connectors: 2 or, 3 and 4 end a group, anything else and.
const WalkCase kWalkCases[] = {
    {"no conditions", {}, {}, 1},
    {"one met", {0}, {kMet}, 1},
    {"one not met", {0}, {kNot}, 0},
    {"2 then 3, both met", {2, 3}, {kMet, kMet}, 1},
    {"2 then 3, first met", {2, 3}, {kMet, kNot}, 1},
    {"2 then 3, second met", {2, 3}, {kNot, kMet}, 1},
    {"2 then 3, neither", {2, 3}, {kNot, kNot}, 0},
    {"0 3 3, first two met", {0, 3, 3}, {kMet, kMet, kNot}, 1},
    {"0 3 3, third met", {0, 3, 3}, {kNot, kNot, kMet}, 1},
    {"0 3 3, first and third", {0, 3, 3}, {kMet, kNot, kMet}, 1},
    {"0 3 3, first only", {0, 3, 3}, {kMet, kNot, kNot}, 0},
    {"0 3 3, second only", {0, 3, 3}, {kNot, kMet, kNot}, 0},
    {"4 ends a group as 3 does", {0, 4, 4}, {kNot, kMet, kMet}, 1},
    {"(a or b) and c, a and c", {2, 0, 3}, {kMet, kNot, kMet}, 1},
    {"(a or b) and c, b and c", {2, 0, 3}, {kNot, kMet, kMet}, 1},
    {"(a or b) and c, a only", {2, 0, 3}, {kMet, kNot, kNot}, 0},
    // Lists the model leaves open: the end of the list closes the group.
    {"and without a group end, first fails", {0, 0}, {kNot, kMet}, 0},
    {"and without a group end, both met", {0, 0}, {kMet, kMet}, 1},
    {"or chain to the end, last met", {2, 2}, {kNot, kMet}, 1},
    {"or chain to the end, first met", {2, 2}, {kMet, kNot}, 1},
    {"or chain to the end, none", {2, 2}, {kNot, kNot}, 0},
};

TEST(PictureConditionWalk, GroupsAndChainsDecideWhetherARecordApplies) {
    for (const WalkCase& c : kWalkCases) {
        const int r = Pic_WalkConditions(c.connectors.data(), c.connectors.size(),
                                         [&](std::size_t i) { return c.outcomes.at(i); });
        EXPECT_EQ(r, c.applies) << c.what;
    }
}

// The alternatives after a met member of an OR chain are not tested; a setting that cannot be
// read ends the walk with its answer.
TEST(PictureConditionWalk, SkipsTheRestOfAChainAndStopsAtAnUnreadableSetting) {
    const BYTE chain[] = {2, 2, 3};
    std::vector<std::size_t> tested;
    EXPECT_EQ(Pic_WalkConditions(chain, 3,
                                 [&](std::size_t i) {
                                     tested.push_back(i);
                                     return kMet;
                                 }),
              1);
    EXPECT_EQ(tested, std::vector<std::size_t>{0});
    const BYTE group[] = {0, 3};
    EXPECT_EQ(Pic_WalkConditions(
                  group, 2, [](std::size_t i) { return i == 0 ? kConditionUnreadable : kMet; }),
              kConditionUnreadable);
}

TEST(PictureConditionWalk, EachControlLetsItsOwnSettingsDecide) {
    struct Case {
        WORD ddmid;
        int control;
        DWORD attribute26;
        int takesPart;
    };
    const Case cases[] = {
        {0x1001, kOptionsDevicePicture, 0, 1},
        {0x110A, kOptionsDevicePicture, 0, 1},
        {0x1403, kOptionsDevicePicture, 0, 1},
        {0x1000, kOptionsDevicePicture, 0, 0},
        {0x110B, kOptionsDevicePicture, 0, 0},
        {setting::kColorMode, kOptionsDevicePicture, 0, 0},
        {setting::kColorMode, kMainDevicePicture, 0, 1},
        {0x1012, kMainDevicePicture, 0, 1},
        {0x1012, kMainDevicePicture, kHideDeviceOption4114, 0},
        {0x1012, kOptionsDevicePicture, kHideDeviceOption4114, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pic_ConditionTakesPart(c.ddmid, c.control, c.attribute26), c.takesPart)
            << std::hex << c.ddmid << std::dec << " for " << c.control;
}

modelgen::Condition When(WORD ddmid, BYTE op, Value value, BYTE connector = 0) {
    return modelgen::Condition{modelgen::Term{op, ddmid, std::move(value)}, connector};
}

// A crafted model: the printer (no conditions) and its options, each picture a bitmap whose
// first pixel byte names it, at a position of its own.
struct PictureModel {
    DWORD attribute26 = 0;
    std::vector<modelgen::Picture> pictures;
    std::vector<modelgen::ValueArray> lists;

    modelgen::Bytes Build() const {
        modelgen::ModelWriter w;
        w.modelName = "Pictured";
        w.SetNumber(ddd::kAttrCapabilityWord0, attribute26);
        WORD key = 1;
        for (const modelgen::Picture& p : pictures) {
            modelgen::Bitmap bitmap{1, static_cast<std::uint16_t>(10 * key),
                                    static_cast<std::uint16_t>(key), modelgen::MakeDib(2, 2, 0)};
            bitmap.dib.back() = static_cast<std::uint8_t>(key);
            w.Add(ddd::kKindBitmap, key, bitmap);
            w.Add(ddd::kKindPicture, key, p);
            ++key;
        }
        key = 1;
        for (const modelgen::ValueArray& list : lists)
            w.Add(ddd::kKindValueArray, key++, list);
        return w.Build();
    }
};

class DevicePictureModel : public SettingsTest {
  protected:
    // The keys of the pictures taken, in order, each with its position checked.
    std::vector<int> Taken(const PictureModel& crafted, int control,
                           DevicePictureRead expected = DevicePictureRead::kCollected) {
        const modelgen::Bytes bytes = crafted.Build();
        ModelPtr model = OpenInMemory(bytes);
        EXPECT_TRUE(model);
        if (!model) return {-1};
        std::vector<DevicePicturePart> parts;
        EXPECT_EQ(Pic_CollectDevicePictures(model.get(), control, static_cast<BYTE*>(C()),
                                            static_cast<BYTE*>(P()), &parts),
                  expected);
        std::vector<int> keys;
        for (const DevicePicturePart& part : parts) {
            const int key = part.dib.back();
            EXPECT_EQ(part.x, 10 * key);
            EXPECT_EQ(part.y, key);
            keys.push_back(key);
        }
        return keys;
    }
};

// The printer always, the option when it is installed, the colour picture only on the Main page:
// a condition on a setting that is no installable option never shows in the options page's.
TEST_F(DevicePictureModel, OptionsShowInBothControlsOtherSettingsOnlyOnTheMainPage) {
    PictureModel crafted;
    crafted.pictures = {
        {{}, 0, 0, 1},
        {{When(0x1001, kPictureOpOneOf, Value::Flag(true))}, 0, 0, 2},
        {{When(setting::kColorMode, kPictureOpOneOf, Value::U16(2))}, 0, 0, 3},
        {{When(0x1001, kPictureOpNoneOf, Value::Flag(true))}, 0, 0, 4},
    };
    for (std::uint16_t k = 1; k <= 4; ++k)
        crafted.pictures[k - 1].bitmapKey = k;
    SetInt(setting::kColorMode, ddd::kTypeByte, 2);
    SetInt(0x1001, ddd::kTypeFlag32, 0);
    EXPECT_EQ(Taken(crafted, kMainDevicePicture), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(Taken(crafted, kOptionsDevicePicture), (std::vector<int>{1, 4}));
    SetInt(0x1001, ddd::kTypeFlag32, 1);
    EXPECT_EQ(Taken(crafted, kMainDevicePicture), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Taken(crafted, kOptionsDevicePicture), (std::vector<int>{1, 2}));
}

// One of and none of a list-form value list; a list without values; setting 0x1012 hidden from
// the Main page by the model's capability bit.
TEST_F(DevicePictureModel, ValueListsOperatorsAndTheHiddenOption) {
    PictureModel crafted;
    crafted.lists = {{0, ddd::kTypeUint16, 2, {{1, 0}, {5, 0}, {9, 0}}}};
    crafted.pictures = {
        {{When(setting::kPaperSize, kPictureOpOneOf, Value::ListRef(1))}, 0, 0, 1},
        {{When(setting::kPaperSize, kPictureOpNoneOf, Value::ListRef(1))}, 0, 0, 2},
        {{When(setting::kPaperSize, kPictureOpOneOf, Value::None())}, 0, 0, 3},
        {{When(setting::kPaperSize, kPictureOpNoneOf, Value::None())}, 0, 0, 4},
        {{When(0x1012, kPictureOpOneOf, Value::Flag(true))}, 0, 0, 5},
    };
    SetInt(0x1012, ddd::kTypeFlag32, 1);
    SetInt(setting::kPaperSize, ddd::kTypeInt16, 5);
    EXPECT_EQ(Taken(crafted, kMainDevicePicture), (std::vector<int>{1, 4, 5}));
    SetInt(setting::kPaperSize, ddd::kTypeInt16, 8);
    EXPECT_EQ(Taken(crafted, kMainDevicePicture), (std::vector<int>{2, 4, 5}));
    crafted.attribute26 = kHideDeviceOption4114;
    EXPECT_EQ(Taken(crafted, kMainDevicePicture), (std::vector<int>{2, 4}));
    EXPECT_EQ(Taken(crafted, kOptionsDevicePicture), (std::vector<int>{5}));
}

// A picture whose blob is missing is left out; a condition on a setting that cannot be read
// fails the whole picture with nothing taken.
TEST_F(DevicePictureModel, AMissingBlobIsSkippedAnUnreadableSettingFails) {
    PictureModel crafted;
    crafted.pictures = {{{}, 0, 0, 1}, {{}, 0, 0, 77}, {{}, 0, 0, 3}};
    EXPECT_EQ(Taken(crafted, kMainDevicePicture), (std::vector<int>{1, 3}));
    crafted.pictures.push_back({{When(0x7F00, kPictureOpOneOf, Value::U16(1))}, 0, 0, 4});
    EXPECT_EQ(Taken(crafted, kMainDevicePicture, DevicePictureRead::kSettingUnreadable),
              std::vector<int>{});
}

}  // namespace
