// Typed values: sizes, numbers by type, storing, three-way comparison, value texts, the user
// paper size as the lists show it (with the resource module's templates), preset colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "build_paths.h"
#include "core/settings/typed_values.h"
#include "plat/machine.h"
#include "setting_ids.h"
#include "settings_test_support.h"

namespace {

ULONGLONG Slot(ULONGLONG bits) {
    return bits;
}
// The slot keeps the address and not the characters, so the text must outlive it; the string
// literals used here do. It starts at zero so that no stray bits remain beside the pointer.
ULONGLONG TextSlot(const WCHAR* text) {
    ULONGLONG slot = 0;
    Ddm_SetSlotPointer(&slot, text);
    return slot;
}

TEST(TypedValues, SizesByType) {
    const ULONGLONG text = TextSlot(u"abc");
    const ULONGLONG none = 0;
    struct Case {
        WORD type;
        const ULONGLONG* slot;
        LONG given, size;
    };
    // The given size counts for texts alone: 66 is returned for a text, while 9 for a 32-bit
    // number still gives 4. With -1 a text is measured in bytes with its terminator, so "abc"
    // gives 4 * 2 = 8, and a slot without a pointer gives 0. Types without a known size give 0
    // too.
    const Case cases[] = {
        {kDdmFlag32, &none, -1, 4}, {kDdmInt32, &none, 9, 4},  {kDdmUint32, &none, -1, 4},
        {kDdmLong32, &none, -1, 4}, {kDdmInt16, &none, -1, 2}, {kDdmUint16, &none, -1, 2},
        {kDdmByte, &none, -1, 1},   {kDdmFont, &none, -1, 92}, {kDdmText, &text, -1, 8},
        {kDdmText, &text, 66, 66},  {kDdmText, &none, -1, 0},  {kDdmFloat, &none, -1, 0},
        {11, &none, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ddm_ValueSize(c.slot, c.type, c.given), c.size) << c.type << "/" << c.given;
}

TEST(TypedValues, NumbersReadByTheirType) {
    struct Case {
        WORD type;
        ULONGLONG bits;
        SHORT asShort;
        LONG asInt;
    };
    // The type decides how many low bits count and whether they are signed: 0xFFFE is -2 as Int16
    // but 65534 as Uint16. The short form then keeps the low 16 bits, so 65534 becomes -2 again
    // and 0x10000 becomes 0. Texts and fonts have no number and read as 0.
    const Case cases[] = {
        {kDdmInt16, 0xFFFE, -2, -2},       {kDdmUint16, 0xFFFE, -2, 65534},
        {kDdmByte, 0x1FF, 255, 255},  // only the byte counts
        {kDdmUint32, 0xFFFFFFFF, -1, -1},  {kDdmLong32, 0x00012345, 0x2345, 0x12345},
        {kDdmFlag32, 0x10000, 0, 0x10000}, {kDdmText, 0x1234, 0, 0},
        {kDdmFont, 0x1234, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const ULONGLONG slot = Slot(c.bits);
        EXPECT_EQ(Ddm_ValueToShort(c.type, &slot), c.asShort);
        EXPECT_EQ(Ddm_ValueToInt(c.type, &slot), c.asInt);
        // The DWORD form returns the same 32 bits as the int form, so -1 is expected as
        // 0xFFFFFFFF.
        EXPECT_EQ(Ddm_ValueToDword(c.type, &slot), static_cast<DWORD>(c.asInt));
    }
    EXPECT_EQ(Ddm_ValueToInt(kDdmInt32, nullptr), 0);
    EXPECT_EQ(Ddm_ValueToShort(kDdmInt32, nullptr), 0);
}

TEST(TypedValues, StoringClearsTheLowFourBytes) {
    // Starting with all bits set shows which bytes a store clears and which it leaves alone.
    ULONGLONG slot = ~0ull;
    const LONG number = 0x11223344;
    ASSERT_EQ(Ddm_StoreValue(kDdmInt16, &slot, &number), 1);
    // The two bytes of the number are kept, the next two are cleared, and the upper half of the
    // slot is untouched.
    EXPECT_EQ(slot, 0xFFFFFFFF00003344ull);
    // Stored over the value before it: without the clearing, the 0x33 of the earlier store would
    // remain beside the new byte.
    ASSERT_EQ(Ddm_StoreValue(kDdmByte, &slot, &number), 1);
    EXPECT_EQ(slot, 0xFFFFFFFF00000044ull);
    ASSERT_EQ(Ddm_StoreValue(kDdmUint32, &slot, &number), 1);
    EXPECT_EQ(slot, 0xFFFFFFFF11223344ull);
    const WCHAR* text = u"x";
    // A text is passed as the pointer itself, not as its address. All of the slot must be
    // replaced, because the upper half still holds set bits from the number stores.
    ASSERT_EQ(Ddm_StoreValue(kDdmText, &slot, text), 1);
    EXPECT_EQ(Ddm_SlotPointer(&slot), text);
    // A font cannot be stored in a slot, and a missing slot or value is refused with 0 as well.
    EXPECT_EQ(Ddm_StoreValue(kDdmFont, &slot, &number), 0);
    EXPECT_EQ(Ddm_StoreValue(kDdmInt16, nullptr, &number), 0);
    EXPECT_EQ(Ddm_StoreValue(kDdmInt16, &slot, nullptr), 0);
}

TEST(TypedValues, ThreeWayComparison) {
    const ULONGLONG abc = TextSlot(u"abc"), abcd = TextSlot(u"abcd"), abd = TextSlot(u"abd");
    const ULONGLONG high = TextSlot(u"\xFF01"), none = 0;
    struct Case {
        WORD type;
        ULONGLONG a, b;
        SHORT order;
    };
    // The same bits order differently by type: 0xFFFFFFFF against 1 is greater as Uint32 but less,
    // as -1, for Int32 and Flag32. Texts are ordered by their first differing code unit, so "abd"
    // comes after the longer "abcd". A text without a pointer, and fonts and floats even with
    // equal bits, give kNotComparable, which callers must not take for an order.
    const Case cases[] = {
        {kDdmUint32, 0xFFFFFFFF, 1, 1},
        {kDdmInt32, 0xFFFFFFFF, 1, -1},
        {kDdmFlag32, 0xFFFFFFFF, 1, -1},
        {kDdmLong32, 5, 5, 0},
        {kDdmUint16, 0xFFFF, 1, 1},
        {kDdmInt16, 0xFFFF, 1, -1},
        {kDdmByte, 0x80, 0x7F, 1},
        {kDdmByte, 0x101, 0x201, 0},  // the byte alone
        {kDdmText, abc, abc, 0},
        {kDdmText, abc, abcd, -1},  // a proper prefix
        {kDdmText, abd, abcd, 1},
        {kDdmText, high, abc, 1},  // code units unsigned
        {kDdmText, abc, none, kNotComparable},
        {kDdmFont, 1, 1, kNotComparable},
        {kDdmFloat, 1, 1, kNotComparable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << ": " << c.a << " vs " << c.b);
        EXPECT_EQ(Ddm_CompareValues(c.type, &c.a, &c.b), c.order);
    }
    EXPECT_EQ(Ddm_CompareValues(kDdmInt16, &abc, nullptr), kNotComparable);
}

TEST(TypedValues, ValueTexts) {
    WCHAR text[16];
    struct Case {
        WORD type;
        ULONGLONG bits;
        const char16_t* want;
    };
    const Case cases[] = {
        {kDdmFlag32, 1, u"1"},           {kDdmLong32, 0xFFFFFFFF, u"-1"},
        {kDdmInt16, 0xFFFE, u"-2"},      {kDdmUint16, 0xFFFE, u"65534"},
        {kDdmByte, 0x1FF, u"255"},       {kDdmInt32, 0x80000000, u"-2147483648"},
        {kDdmUint32, 0xFFFFFFFF, u"-1"},  // printed signed, as the list texts always were
    };
    for (const Case& c : cases) {
        const ULONGLONG slot = Slot(c.bits);
        // On success the function returns the caller's buffer, on failure nullptr; the assertion
        // also keeps an old text in the buffer from being compared.
        ASSERT_EQ(Opt_FormatValue(c.type, &slot, text, 16), text) << c.type;
        EXPECT_EQ(std::u16string(text), c.want);
    }
    const ULONGLONG name = TextSlot(u"A rather long value text");
    ASSERT_EQ(Opt_FormatValue(kDdmText, &name, text, 16), text);
    // 15 characters and the terminator fill the 16 places.
    EXPECT_EQ(std::u16string(text), u"A rather long v");  // cut to the buffer
    const ULONGLONG font = 0;
    // The zero slot serves both checks: a font has no text form, and a text slot without a pointer
    // has nothing to copy.
    EXPECT_EQ(Opt_FormatValue(kDdmFont, &font, text, 16), nullptr);
    EXPECT_EQ(Opt_FormatValue(kDdmText, &font, text, 16), nullptr);
}

TEST(TypedValues, PresetColours) {
    struct Case {
        int value, index, result;
        DWORD colour;
    };
    // With index -1 the value 1 to 7 picks the colour. Otherwise the index, counted from 0,
    // decides and the value is ignored: 99 with index 0 gives the first colour, 1 with index 7
    // fails. Colour 0 is a real preset, so success has to be read from the result.
    const Case cases[] = {
        {1, -1, 1, 0x000033FF}, {2, -1, 1, 0x003399FF}, {3, -1, 1, 0x0000CCFF},
        {4, -1, 1, 0x00658963}, {5, -1, 1, 0x00CC6633}, {6, -1, 1, 0x0093518D},
        {7, -1, 1, 0x00000000}, {8, -1, 0, 0},          {0, -1, 0, 0},
        {9, -1, 0, 0},          {99, 0, 1, 0x000033FF}, {1, 7, 0, 0},
    };
    for (const Case& c : cases) {
        // None of the presets has this value, so a call that reports success without setting the
        // colour is noticed.
        DWORD colour = 0xDEAD;
        EXPECT_EQ(Opt_GetPresetColor(c.value, &colour, c.index), c.result) << c.value;
        if (c.result) {
            EXPECT_EQ(colour, c.colour) << c.value;
        }
    }
}

// Inside this class its own name hides the paper structure of the same name, which is why the
// tests write ::CustomPaperText.
class CustomPaperText : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        const std::u16string path = std::u16string(plat::kDriverFolder) + u"vqprnres.xrs";
        DWORD error = 0;
        ASSERT_TRUE(
            plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", path, &error));
        // Loaded as a data file: its resources can be read, but none of its code runs.
        resources_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
    }
    std::u16string Name(const ::CustomPaperText& paper, int inches, int oneDecimal) {
        // The first number chooses inches, the second one decimal instead of two.
        const int units[2] = {inches, oneDecimal};
        WCHAR* text = Opt_FormatCustomPaperName(resources_, C(), P(), &paper, units);
        const std::u16string s = text ? text : u"<none>";
        // The returned text belongs to the caller and is released with GlobalFree, after its
        // characters were copied. A null handle is harmless here.
        GlobalFree(text);
        return s;
    }
    // A resource module with a millimetre template of 92 characters, and no inch template.
    void InstallLongTemplate() {
        const std::u16string path = std::u16string(plat::kDriverFolder) + u"long.xrs";
        std::string host;
        DWORD error = 0;
        ASSERT_TRUE(plat::MapPath(path, &host, &error));
        const std::string source = Root() + "/long.rc.txt";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the resource tool reads it.
        std::ofstream(source) << "STRING 703 \"%s x %s mm" << std::string(80, '.')
                              << "\"\nSTRING 2009 \" \"\n";
        const std::string command = std::string(VQ_VQRC_PATH) + " '" + source + "' '" + host + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The module from SetUp is given up here; later calls of Name use the new one.
        FreeLibrary(resources_);
        resources_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
    }
    HMODULE resources_ = nullptr;
};

TEST_F(CustomPaperText, InMillimetresAndInInches) {
    // Sizes are in tenths of a millimetre: 2100 is 210 mm, or 827 hundredths of an inch after
    // rounding. With one decimal the last digit is cut and not rounded, so 11.69 becomes 11.6.
    const ::CustomPaperText a4{u"Custom1", 2100, 2970};
    EXPECT_EQ(Name(a4, 0, 0), u"Custom1 210 x 297 mm");
    EXPECT_EQ(Name(a4, 1, 0), u"Custom1 8.27 x 11.69 in");
    EXPECT_EQ(Name(a4, 1, 1), u"Custom1 8.2 x 11.6 in");
    // Millimetres are cut to whole ones: 1005 gives 100 and 99 gives 9. An empty name still leaves
    // the space before the size.
    const ::CustomPaperText odd{u"", 1005, 99};
    EXPECT_EQ(Name(odd, 0, 0), u" 100 x 9 mm");
    EXPECT_EQ(Name(odd, 1, 0), u" 3.96 x 0.39 in");
}

TEST_F(CustomPaperText, TheAppendedPartHoldsAtMostSixtyFourCharacters) {
    // Templates of the resource module's length: the size part alone is cut, never the name.
    const std::u16string name(100, u'n');
    const ::CustomPaperText huge{name.c_str(), 2100, 2970};
    const std::u16string text = Name(huge, 0, 0);
    EXPECT_EQ(text, name + u" 210 x 297 mm");
    InstallLongTemplate();
    const std::u16string cut = Name(huge, 0, 0);
    // The 64 characters include the space after the name: " 210 x 297 mm" takes 13 of them, which
    // leaves 51 dots of the template.
    ASSERT_EQ(cut.size(), name.size() + 64);
    EXPECT_EQ(cut.substr(0, name.size() + 14), name + u" 210 x 297 mm.");
    EXPECT_EQ(Name(huge, 1, 0), u"<none>");  // no inch template in this module
}

TEST_F(CustomPaperText, NoTextWithoutItsPartsOrTemplates) {
    const ::CustomPaperText a4{u"Custom1", 2100, 2970};
    const int units[2] = {0, 0};
    // The model of the calls below is complete except for one part each time, so each null is
    // refused for itself.
    EXPECT_EQ(Opt_FormatCustomPaperName(nullptr, C(), P(), &a4, units), nullptr);
    EXPECT_EQ(Opt_FormatCustomPaperName(resources_, nullptr, P(), &a4, units), nullptr);
    EXPECT_EQ(Opt_FormatCustomPaperName(resources_, C(), P(), nullptr, units), nullptr);
    EXPECT_EQ(Opt_FormatCustomPaperName(resources_, C(), P(), &a4, nullptr), nullptr);
}

TEST_F(SettingsTest, ColourClassOfTheModel) {
    // A missing model gives 0xFFFF, which must be told apart from a real class such as 2.
    EXPECT_EQ(Ddd_GetColorClass(Model()), 2);
    EXPECT_EQ(Ddd_GetColorClass(nullptr), 0xFFFF);
}

TEST_F(SettingsTest, PutValueWritesTheSlotsValue) {
    const WCHAR* name = u"Office";
    ULONGLONG slot = TextSlot(name);
    // Size -1 leaves the size to the type, here the measured length of the text.
    EXPECT_EQ(Ddm_PutValue(setting::kDeviceName, C(), P(), -1, kDdmText, &slot), 1);
    EXPECT_EQ(Text(setting::kDeviceName), u"Office");
    slot = 3;
    EXPECT_EQ(Ddm_PutValue(setting::kCopies, C(), P(), -1, kDdmInt16, &slot), 1);
    EXPECT_EQ(Int(setting::kCopies), 3);
    // A size that does not fit the type is refused: Int16 takes 2 bytes, not 4.
    EXPECT_EQ(Ddm_PutValue(setting::kCopies, C(), P(), 4, kDdmInt16, &slot), 0);
    EXPECT_EQ(Ddm_PutValue(setting::kCopies, C(), P(), -1, kDdmInt16, nullptr), 0);
}

}  // namespace
