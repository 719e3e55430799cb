// Driver settings access over a caller's records: pseudo identifiers, texts as pointers into
// their record, typed and variadic get and set, container comparison, applicability and
// effective values, user paper slots, fax classes, DMAID translation and the range rows.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/settings/feature_defaults.h"
#include "library_flavour.h"
#include "modelgen/model_writer.h"
#include "setting_ids.h"
#include "settings_test_support.h"

namespace {

using namespace setting;

// Exercises reading, writing, comparing and translating settings, mostly through the fixture's
// container and printer record. The container holds the DriverDevmode with the DeviceRecord
// directly behind it, and the printer record is a separate buffer. Several tests set fields
// through the fixture's helpers and read them back through another access path, so a width or
// offset error shows as a mismatch. Paper codes, identifier translation and container layout are
// tested without the fixture, and the last tests change which engine serves the gets and sets.
TEST_F(SettingsTest, PseudoIdentifiersAnswerWithoutTheTable) {
    const DWORD stored = 1;
    std::memcpy(&printer_[892], &stored, sizeof stored);  // the real flag behind 0x2009
    WORD type = 0;
    LONG length = 0;
    // Starts at 7 so that the 0 expected below must have been written by the call.
    ULONGLONG value = 7;
    ASSERT_EQ(Ddm_GetValue(kAlwaysZero, C(), P(), &type, &length, &value), kDdmOk);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(type, kDdmFlag32);
    EXPECT_EQ(length, 4);
    // The answer is a constant, so both records may be null; the length pointer may not, as the
    // failing call below shows.
    ASSERT_EQ(Ddm_GetValue(kAlwaysOne, nullptr, nullptr, &type, &length, &value), kDdmOk);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(Ddm_GetValue(kAlwaysOne, nullptr, nullptr, &type, nullptr, &value), kDdmFailed);
}

// For a text or a font the value slot receives an address instead of the data. Comparing it with
// the exact byte in each record pins both the field's offset and the fact that no copy is made.
TEST_F(SettingsTest, TextsAndFontsComeBackAsPointersIntoTheirRecord) {
    struct Case {
        WORD ddmid;
        const BYTE* field;
    };
    const Case cases[] = {
        {kModelName, &container_[224]},                    // DriverDevmode
        {0x0728, &container_[kDriverDevmodeSize + 2636]},  // DeviceRecord
        {kSlotName, &printer_[1762]},                      // PrinterDataRecord
        {kStampFont, &container_[816]},                    // a font
    };
    for (const Case& c : cases) {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG value = 0;
        ASSERT_EQ(Ddm_GetValue(c.ddmid, C(), P(), &type, &length, &value), kDdmOk);
        EXPECT_EQ(Ddm_SlotPointer(&value), c.field) << c.ddmid;
    }
    SetText(kModelName, u"P 5000/X-1");
    // The text is read in place, so the pointer holds only while the container keeps its buffer.
    EXPECT_EQ(Ddm_GetTypedText(C(), P(), kModelName), reinterpret_cast<WCHAR*>(&container_[224]));
    EXPECT_EQ(Ddm_GetTypedText(C(), P(), kCopies), nullptr);  // no text
    EXPECT_EQ(Ddm_GetTypedText(nullptr, P(), kModelName), nullptr);
}

// A typed read answers 0 when the requested type does not fit the setting, which a caller cannot
// tell from a stored 0. Flag32 reads the uint32 field because it is accepted at the same four-byte
// width.
TEST_F(SettingsTest, TypedValuesNeedTheirTypesWidth) {
    SetInt(kColorMode, kDdmUint16, 2);  // a byte, reported as uint16
    // Comes back as 0xFFFD, not 0xFFFFFFFD: the 16 bits are zero-extended into the DWORD.
    SetInt(kCopies, kDdmInt16, -3);
    SetInt(kFields, kDdmUint32, 0x12345678);
    struct Case {
        WORD ddmid, type;
        DWORD value;
    };
    const Case cases[] = {
        {kColorMode, kDdmUint16, 2},       {kColorMode, kDdmByte, 0},  // read as two bytes
        {kCopies, kDdmInt16, 0xFFFD},      {kFields, kDdmUint32, 0x12345678},
        {kFields, kDdmFlag32, 0x12345678}, {kFields, kDdmLong32, 0},   // not a typed width
        {kStampFont, kDdmFont, 0},         {kModelName, kDdmText, 0},  // texts have their own path
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ddm_GetTypedValue(C(), P(), c.ddmid, c.type), c.value)
            << c.ddmid << "/" << c.type;
    EXPECT_EQ(Ddm_GetTypedValue(nullptr, P(), kCopies, kDdmInt16), 0u);
}

// Two variadic setters are compared: Ddm_SetValueV takes the byte size from the caller and hides a
// refused write, while Ddm_SetValueOfType takes only the type and the value and passes the write's
// result on.
TEST_F(SettingsTest, VariadicSetsWriteAndHideTheWritesResult) {
    EXPECT_EQ(Ddm_SetValueV(C(), P(), kCopies, kDdmInt16, 2, 7), kDdmOk);
    EXPECT_EQ(Int(kCopies), 7);
    EXPECT_EQ(Ddm_SetValueV(C(), P(), kModelName, kDdmText, 8, u"Abc"), kDdmOk);
    EXPECT_EQ(Text(kModelName), u"Abc");
    // A refused write answers 0 all the same, and changes nothing.
    EXPECT_EQ(Ddm_SetValueV(C(), P(), kColorMode, kDdmUint32, 4, 1), 0);
    // The type is right but the size is 4 where an int16 takes 2, so the write is refused and the
    // 7 stored earlier stays.
    EXPECT_EQ(Ddm_SetValueV(C(), P(), kCopies, kDdmInt16, 4, 9), 0);
    EXPECT_EQ(Int(kCopies), 7);
    // A missing container is reported, unlike a refused write.
    EXPECT_EQ(Ddm_SetValueV(nullptr, P(), kCopies, kDdmInt16, 2, 7), -1);

    EXPECT_EQ(Ddm_SetValueOfType(C(), P(), kCopies, kDdmInt16, 12), kDdmOk);
    EXPECT_EQ(Ddm_SetValueOfType(C(), P(), kFields, kDdmUint32, 0x800), kDdmOk);
    EXPECT_EQ(Ddm_SetValueOfType(C(), P(), kDeviceName, kDdmText, u"Office Colour"), kDdmOk);
    EXPECT_EQ(Ddm_SetValueOfType(C(), P(), kPrinterDataSize, kDdmUint16, 4744), kDdmOk);
    EXPECT_EQ(Int(kCopies), 12);
    EXPECT_EQ(Int(kFields), 0x800);
    EXPECT_EQ(Text(kDeviceName), u"Office Colour");
    EXPECT_EQ(Int(kPrinterDataSize), 4744);
    // A text one character too long for its 64-byte field.
    const std::u16string longName(32, u'x');
    // 32 characters and the terminator make 33 units of two bytes, 66 bytes in all.
    EXPECT_EQ(Ddm_SetValueOfType(C(), P(), kDeviceName, kDdmText, longName.c_str()), kDdmTooLong);
}

// Adds a second container that starts as a copy of the first, filled with defaults. Both sides are
// compared against the one shared printer record.
class ContainerComparison : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office Colour"), 1);
        // Has to follow the defaults, or the two sides would differ before a test changes
        // anything.
        other_ = container_;
    }
    void* B() { return other_.data(); }
    std::vector<BYTE> other_;
};

TEST_F(ContainerComparison, LooksOnlyAtSettingsThatChangeTheDocument) {
    struct Case {
        const char* what;
        std::function<void()> change;
        int same;
    };
    const auto setB = [this](WORD id, WORD type, LONG v) {
        // Captures by value because the lambda runs later, from the case loop, when the parameters
        // of the outer call are gone.
        return [=, this] {
            ULONGLONG slot = 0;
            // Puts the number in the first bytes of the slot, where a little-endian machine finds
            // the low part for the narrower types too.
            std::memcpy(&slot, &v, sizeof v);
            ASSERT_EQ(Ddm_SetValue(id, B(), P(), type, Ddm_ValueSize(&slot, type, -1), &slot),
                      kDdmOk);
        };
    };
    const auto textB = [this](WORD id, const WCHAR* text) {
        return [=, this] { ASSERT_EQ(Ddm_SetValueOfType(B(), P(), id, kDdmText, text), kDdmOk); };
    };
    // The last column is the expected answer: 1 when the containers count as the same, 0 when the
    // change matters. Paper length and resolution are among the settings that do not count here.
    const Case cases[] = {
        {"nothing", [] {}, 1},
        {"copies", setB(kCopies, kDdmInt16, 2), 0},
        {"scale", setB(kScale, kDdmInt16, 50), 0},
        {"colour mode", setB(kColorMode, kDdmUint16, 1), 0},
        {"a DeviceRecord setting", setB(0x0702, kDdmUint16, 3), 0},
        {"paper length", setB(kPaperLength, kDdmInt16, 1000), 1},
        {"resolution pair", setB(kResolution, kDdmUint32, (300 << 16) | 300), 1},
        {"private version", setB(kPrivateVersion, kDdmUint16, 0x5000), 1},
        // The word 0x0104 shares with the bit settings; this bit is 0x050f, which is skipped.
        {"0x0104", setB(0x0104, kDdmUint32, 0x4000), 1},
        {"device name", textB(kDeviceName, u"Other"), 1},
        {"the stamp font's width", [this] { other_[820] = 9; }, 1},  // no setting of its own
        {"stamp text without stamps", textB(kStampText, u"DRAFT"), 1},
        {"the printer record", [this] { printer_[100] = 1; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous row's change to the second container. The printer record is not
        // restored, so the row that alters it comes last.
        other_ = container_;
        c.change();
        EXPECT_EQ(Ddm_CompareContainers(C(), B(), P()), c.same);
        // Swapping the sides must not change the answer.
        EXPECT_EQ(Ddm_CompareContainers(B(), C(), P()), c.same);
    }
    // Nothing to compare with counts as different.
    EXPECT_EQ(Ddm_CompareContainers(C(), nullptr, P()), 0);
}

// The stamp name is set before the copy, so both sides carry it and still compare as the same.
// Changing the stamp text on one side then makes them differ, while the same change without a
// stamp name counts for nothing in the table above.
TEST_F(ContainerComparison, StampSettingsCountOnceEitherSideHasAStamp) {
    ASSERT_EQ(Ddm_SetValueOfType(C(), P(), kStampName, kDdmText, u"Confidential"), kDdmOk);
    other_ = container_;
    EXPECT_EQ(Ddm_CompareContainers(C(), B(), P()), 1);
    ASSERT_EQ(Ddm_SetValueOfType(B(), P(), kStampText, kDdmText, u"DRAFT"), kDdmOk);
    EXPECT_EQ(Ddm_CompareContainers(C(), B(), P()), 0);
}

// Each row stores a value, sets the settings that decide whether it applies, and reads it through
// the effective path. A value that does not apply usually reads as 0, but 0x200d reads as the
// fixed 0x1010802 when 0x0150 is 1.
TEST_F(SettingsTest, EffectiveValuesBlankWhatTheModeRulesOut) {
    struct Case {
        const char* what;
        std::vector<std::tuple<WORD, WORD, LONG>> mode;  // settings that decide
        WORD ddmid;
        WORD type;
        LONG stored;
        LONG effective;
    };
    const Case cases[] = {
        {"colour table in greyscale", {{kColorMode, kDdmUint16, 1}}, 0x0188, kDdmUint32, 0x42, 0},
        {"colour table in colour", {{kColorMode, kDdmUint16, 2}}, 0x0188, kDdmUint32, 0x42, 0x42},
        {"at 300 dpi", {{kResolution, kDdmUint32, (300 << 16) | 300}}, 0x015a, kDdmByte, 1, 0},
        {"at 600 dpi", {{kResolution, kDdmUint32, (600 << 16) | 600}}, 0x015a, kDdmByte, 1, 1},
        {"adjustment, halftone 3", {{0x0125, kDdmUint16, 3}}, kColorAdjustMask, kDdmUint32, 7, 0},
        {"adjustment, halftone 4", {{0x0125, kDdmUint16, 4}}, kColorAdjustMask, kDdmUint32, 7, 7},
        {"saturation in greyscale",
         {{kColorMode, kDdmUint16, 1}, {0x0125, kDdmUint16, 2}},
         kSaturation,
         kDdmInt16,
         -5,
         0},
        {"saturation in colour",
         {{kColorMode, kDdmUint16, 2}, {0x0125, kDdmUint16, 2}},
         kSaturation,
         kDdmInt16,
         -5,
         0xFFFB},  // as a 32-bit number, zero-extended
        {"greyscale only, in colour", {{kColorMode, kDdmUint16, 2}}, 0x01c6, kDdmByte, 3, 0},
        {"greyscale only, in greyscale", {{kColorMode, kDdmUint16, 1}}, 0x01c6, kDdmByte, 3, 3},
        {"mode 8 only, in 7", {{0x010f, kDdmUint16, 7}}, 0x051b, kDdmFlag32, 1, 0},
        {"mode 8 only, in 8", {{0x010f, kDdmUint16, 8}}, 0x051b, kDdmFlag32, 1, 1},
        {"font set switched", {{0x0150, kDdmUint16, 1}}, 0x200d, kDdmUint32, 5, 0x1010802},
        {"font set as stored", {{0x0150, kDdmUint16, 0}}, 0x200d, kDdmUint32, 5, 5},
        {"always applies", {}, kCopies, kDdmInt16, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the deciding settings of the previous row, which would otherwise carry over into
        // this one.
        std::fill(container_.begin(), container_.end(), BYTE{0});
        for (const auto& [id, type, value] : c.mode)
            SetInt(id, type, value);
        SetInt(c.ddmid, c.type, c.stored);
        EXPECT_EQ(Ddm_GetEffectiveInt(C(), P(), c.ddmid), c.effective);
        // Ddm_GetInt keeps the sign where the effective read drops it: a stored saturation of -5
        // is -5 here but 0xFFFB, or 65531, above.
        EXPECT_EQ(Int(c.ddmid), c.stored);  // the record keeps its value
    }
    // A ruled-out text reads as no text at all.
    SetInt(setting::kColorMatching, kDdmUint16, 1);
    SetText(setting::kColorProfileName, u"profile.icm");
    WORD type = 0;
    LONG length = 0;
    ULONGLONG value = 0;
    // The call reports 0 although there is no text, so a caller has to check the slot's pointer as
    // well.
    ASSERT_EQ(Ddm_GetEffectiveValue(setting::kColorProfileName, C(), P(), &type, &length, &value),
              0);
    EXPECT_EQ(Ddm_SlotPointer(&value), nullptr);
    // What cannot be read.
    EXPECT_EQ(Ddm_GetEffectiveInt(nullptr, P(), kCopies), -1);
    EXPECT_EQ(Ddm_GetEffectiveValue(kCopies, C(), P(), &type, nullptr, &value), 3);
    // Whether this setting applies depends on 0x0125 in the container, so it cannot be judged
    // without one. Copies applies in any mode and needs no record.
    EXPECT_EQ(Ddm_GetApplicability(kColorAdjustMask, nullptr, P()), 3);
    EXPECT_EQ(Ddm_GetApplicability(kCopies, nullptr, nullptr), 1);
}

// The 20 slots are spread over two code ranges: 262 to 266 are slots 0 to 4, and 287 to 301 are
// slots 5 to 19, so 287 - 282 gives 5. The codes between the ranges belong to no slot. Code 256 is
// a user paper but has no slot, so the two predicates differ there.
TEST(CustomPaper, SlotsCodesAndIdentifiers) {
    struct Case {
        WORD code, slot;
        int custom, user;
    };
    const Case cases[] = {
        {262, 0, 1, 1},      {266, 4, 1, 1},      {267, 0xFFFF, 0, 0},
        {286, 0xFFFF, 0, 0}, {287, 5, 1, 1},      {301, 19, 1, 1},
        {302, 0xFFFF, 0, 0}, {256, 0xFFFF, 0, 1}, {9, 0xFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Ddm_CustomPaperSlot(c.code), c.slot);
        EXPECT_EQ(Ddm_IsCustomPaperCode(c.code), c.custom);
        EXPECT_EQ(Ddm_IsUserPaperCode(c.code), c.user);
        // 0xFFFF means no slot, so only codes with a slot can be turned back.
        if (c.slot != 0xFFFF) {
            EXPECT_EQ(Ddm_CustomPaperCode(c.slot), c.code);
        }
    }
    // Slot 19 is the last one; a slot beyond it has no code.
    EXPECT_EQ(Ddm_CustomPaperCode(20), 0xFFFF);
    EXPECT_EQ(Ddm_IsCustomPaperSizeId(setting::kSlotWidth - 1), 0);
    EXPECT_EQ(Ddm_IsCustomPaperSizeId(setting::kSlotWidth), 1);
    // The last of the 20 slot lengths, the upper end of the size identifiers tested here.
    EXPECT_EQ(Ddm_IsCustomPaperSizeId(setting::kSlotLength + 19), 1);
    EXPECT_EQ(Ddm_IsCustomPaperSizeId(setting::kSlotName), 0);  // a slot's name
}

// Direction 0 copies the user paper size into the devmode's paper width and length, and direction
// 1 copies it back. Another direction, or a missing printer record, answers 0.
TEST_F(SettingsTest, UserPaperSizeMovesBetweenTheDevmodeAndTheDeviceRecord) {
    SetInt(kUserPaperWidth, kDdmInt16, 1000);
    SetInt(kUserPaperLength, kDdmInt16, 1500);
    SHORT width = 0, length = 0;
    ASSERT_EQ(Ddm_GetUserPaperSize(C(), P(), &width, &length), 1);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(length, 1500);
    ASSERT_EQ(Ddm_CopyUserPaperSize(0, C(), P()), 1);
    EXPECT_EQ(Int(kPaperWidth), 1000);
    EXPECT_EQ(Int(kPaperLength), 1500);
    // Only the width changes, so after copying back the length must still be the 1500 that came
    // from the first copy.
    SetInt(kPaperWidth, kDdmInt16, 2100);
    ASSERT_EQ(Ddm_CopyUserPaperSize(1, C(), P()), 1);
    EXPECT_EQ(Int(kUserPaperWidth), 2100);
    EXPECT_EQ(Int(kUserPaperLength), 1500);
    EXPECT_EQ(Ddm_CopyUserPaperSize(2, C(), P()), 0);
    EXPECT_EQ(Ddm_CopyUserPaperSize(0, C(), nullptr), 0);
    EXPECT_EQ(Ddm_GetUserPaperSize(C(), nullptr, &width, &length), 0);

    EXPECT_EQ(Ddm_AcceptsUserPaperSize(C(), P()), 0u);
    SetInt(kAcceptsUserPaper, kDdmFlag32, 1);
    EXPECT_EQ(Ddm_AcceptsUserPaperSize(C(), P()), 1u);
    // Without the printer record the answer is 0, the same as for a stored 0.
    EXPECT_EQ(Ddm_AcceptsUserPaperSize(C(), nullptr), 0u);
}

// The model's number 23 selects the fax class, and the job type in the container matters for one
// class only: with kFaxByJobType, type 5 is a fax job and type 0 is not. With kFaxAlways both are
// fax jobs although the model reports no fax function.
TEST_F(SettingsTest, FaxClassesFromTheModel) {
    struct Case {
        DWORD stored;
        WORD faxClass;
        int hasFax, faxJob, faxJobOfType5;
    };
    const Case cases[] = {
        {0, kFaxPrinterOnly, 0, 0, 0}, {1, kFaxAlways, 0, 1, 1}, {2, kFaxFunction, 1, 0, 0},
        {3, kFaxByJobType, 1, 0, 1},   {4, kFaxNone, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        modelgen::ModelWriter w;
        w.modelName = "Fax";
        w.SetNumber(23, c.stored);
        const modelgen::Bytes bytes = w.Build();
        ModelPtr model = OpenInMemory(bytes);
        ASSERT_TRUE(model);
        EXPECT_EQ(Ddd_GetFaxClass(model.get()), c.faxClass);
        EXPECT_EQ(Ddd_HasFaxFunction(model.get()), c.hasFax);
        SetInt(kJobType, kDdmUint16, 0);
        EXPECT_EQ(Ddm_IsFaxJob(model.get(), C()), c.faxJob);
        SetInt(kJobType, kDdmUint16, 5);
        EXPECT_EQ(Ddm_IsFaxJob(model.get(), C()), c.faxJobOfType5);
    }
    // A missing model and one without a stored choice differ: null gives kFaxNone, while the
    // sample model gives kFaxPrinterOnly.
    EXPECT_EQ(Ddd_GetFaxClass(nullptr), kFaxNone);
    EXPECT_EQ(Ddd_GetFaxClass(Model()), kFaxPrinterOnly);
}

// The version passed in changes the meaning of a DMAID. With version 0, 0x0501 becomes 0x2009 and
// 0x01c1 becomes 0x0501, while with 0x5002 both keep their own number; 0x01c0 is found only with
// 0x5002. Passing the wrong version can therefore yield a valid identifier of a different setting.
TEST(DmaidTranslation, DriverPairsAndEarlyFavorites) {
    struct Case {
        WORD dmaid;
        DWORD version;
        int found;
        WORD ddmid;
    };
    const Case cases[] = {
        {0x0501, 0, 1, 0x2009},      {0x0501, 0x5002, 1, 0x0501}, {0x0532, 0x5002, 1, 0x0532},
        {0x0533, 0x5002, 1, 0x1729}, {0x01c1, 0, 1, 0x0501},      {0x01c1, 0x5002, 1, 0x01c1},
        {0x01c0, 0, 0, 0},           {0x01c0, 0x5002, 1, 0x01c0}, {0x0121, 0, 1, 0x0728},
        {0x9001, 0, 0, 0},           {0x9008, 0x5002, 0, 0},      {0x0000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.dmaid << " " << c.version);
        Ddmid ddmid{0};
        EXPECT_EQ(Ddm_DmaidToDdmid(Dmaid{c.dmaid}, &ddmid, c.version), c.found);
        if (c.found) {
            EXPECT_EQ(Raw(ddmid), c.ddmid);
        }
    }
    // vqddm's own table still knows the protected texts.
    Ddmid ddmid{0};
    // The translation above refuses this identifier, so callers that must not reach it have to use
    // that one and not the table lookup.
    EXPECT_TRUE(Ddm_TableDmaidToDdmid(Dmaid{0x9001}, &ddmid));

    Dmaid dmaid{0};
    ASSERT_EQ(Ddm_DdmidToDmaid(Ddmid{0x0728}, &dmaid), 1);
    EXPECT_EQ(Raw(dmaid), 0x0121);
    // The same number used as a DDMID has no counterpart: the two numberings are separate and must
    // not be mixed.
    EXPECT_EQ(Ddm_DdmidToDmaid(Ddmid{0x0121}, &dmaid), 0);
    // This pair is found in the table above; here the missing output pointer alone makes the call
    // fail.
    EXPECT_EQ(Ddm_DmaidToDdmid(Dmaid{0x0501}, nullptr, 0), 0);
}

TEST(Containers, KindsSizesAndRows) {
    EXPECT_EQ(Ddm_ContainerSize(kContainerDevmodeOnly), 1556u);
    EXPECT_EQ(Ddm_ContainerSize(kContainerFull), 5440u);
    // An unknown kind gets the full size.
    EXPECT_EQ(Ddm_ContainerSize(7), 5440u);
    auto* a = static_cast<BYTE*>(Ddm_AllocContainer(kContainerFull));
    auto* b = static_cast<BYTE*>(Ddm_AllocContainer(kContainerDevmodeOnly));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(GlobalSize(a), 5440u);
    EXPECT_EQ(GlobalSize(b), 1556u);
    std::fill(a, a + 5440, BYTE{7});
    // The kind limits the copy to 1556 bytes, which is all that the target holds; a full copy
    // would run past its end.
    Ddm_CopyContainer(b, a, kContainerDevmodeOnly);
    EXPECT_EQ(b[1555], 7);
    Ddm_ClearContainer(a, kContainerDevmodeOnly);
    EXPECT_EQ(a[1555], 0);
    // The first byte behind the devmode part keeps its 7, so clearing stops exactly at the
    // boundary.
    EXPECT_EQ(a[1556], 7);
    GlobalFree(a);
    GlobalFree(b);

    const WORD sections[] = {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0};
    for (int row = 0; row < 12; ++row) {
        // 9 is not an expected section, so a call that left the output untouched would fail the
        // comparison.
        WORD section = 9;
        ASSERT_EQ(Ddm_GetRangeSection(row, &section), 1);
        EXPECT_EQ(section, sections[row]) << row;
    }
    WORD section = 9;
    EXPECT_EQ(Ddm_GetRangeSection(12, &section), 0);
    EXPECT_EQ(Ddm_GetRangeEntryCount(11), 25);
    EXPECT_EQ(Ddm_GetRangeEntryId(11, 0), kDeviceName);
    EXPECT_EQ(Ddm_GetRangeEntryId(11, 24), kDitherType);
    // Row 11 has 25 entries, 0 to 24. An index or a row past the end gives identifier 0.
    EXPECT_EQ(Ddm_GetRangeEntryId(11, 25), 0);
    EXPECT_EQ(Ddm_GetRangeEntryId(12, 0), 0);
    EXPECT_EQ(Ddm_GetRangeEntryId(10, 0), 0x1601);
}

// While the dictionary is unbound, reads and writes of real settings fail, but the pseudo
// identifiers still answer because they need no table.
TEST_F(SettingsTest, AnUnboundDictionaryAnswersFailureInTheRenderer) {
    const UnboundDictionary renderer;
    WORD type = 0;
    LONG length = 0;
    ULONGLONG value = 0;
    const SHORT copies = 2;
    EXPECT_EQ(Ddm_GetValue(kCopies, C(), P(), &type, &length, &value), kDdmFailed);
    EXPECT_EQ(Ddm_SetValue(kCopies, C(), P(), kDdmInt16, 2, &copies), kDdmFailed);
    // The low byte of dmCopies in the DEVMODEW layout, still 0 after the refused write.
    EXPECT_EQ(container_[86], 0);
    EXPECT_EQ(Ddm_GetValue(kAlwaysOne, C(), P(), &type, &length, &value), kDdmOk);
    EXPECT_EQ(value, 1u);
}

// The renderer names its binding of vqddm as the engine: every get and set then goes through the
// engine named, a text still coming back as a pointer into the record, until none is named.
TEST_F(SettingsTest, GetsAndSetsGoThroughTheEngineTheLibraryNames) {
    // Static because the engine's functions are lambdas without captures, as conversion to plain
    // function pointers requires.
    static int reads, writes;
    reads = writes = 0;
    // Each function counts the call and forwards it to vqddm's own, so the results stay real while
    // the route is observed.
    static constexpr SettingsEngine kCounting{
        [](WORD ddmid, const void* container, const void* printerRecord, WORD* type, LONG* length,
           void* value, WORD* section) -> WORD {
            ++reads;
            return Ddm_ReadSetting(Ddmid{ddmid}, container, printerRecord, type, length, value,
                                   section);
        },
        [](WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
           const void* value) -> WORD {
            ++writes;
            return Ddm_WriteSetting(Ddmid{ddmid}, container, printerRecord, type, size, value);
        }};
    Ddm_UseSettingsEngine(&kCounting);
    SetInt(kCopies, kDdmInt16, 3);
    SetText(kDeviceName, u"Office");
    EXPECT_EQ(Int(kCopies), 3);
    EXPECT_EQ(Text(kDeviceName), u"Office");
    // Two sets and two gets were made through the helpers, so each goes through the engine exactly
    // once.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(reads, 2);
    // The engine is shared state outside the fixture, so it has to be withdrawn before the test
    // ends. The next read still works but no longer raises the count.
    Ddm_UseSettingsEngine(nullptr);
    EXPECT_EQ(Int(kCopies), 3);
    EXPECT_EQ(reads, 2);
}

}  // namespace
