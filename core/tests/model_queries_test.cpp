// Record parsers and queries over the sample model and crafted files: settings to records,
// items, defaults with their adjustments, capability bits, paper search, value lists, records
// of every kind and the limits on lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_data.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/capability_bits.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_text.h"
#include "ddm/shared/model_vocabulary.h"
#include "machine_test.h"
#include "model_test_support.h"
#include "modelgen/model_writer.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"

using namespace modelgen;

namespace {

using Handle = ModelPtr;

// Tests that craft a single file leave base out, yet still pass h->base on to the queries, so
// those calls have to work for a model opened without a base file.
Handle Open(const Bytes& model, const Bytes* base = nullptr) {
    return OpenInMemory(model, base);
}

// Takes over the block a query handed out: the text is copied first, then the block is freed, so
// the pointer must not be used afterwards. A null pointer becomes an empty string, which lets a
// table of cases compare failed queries with u"" in the same way as successful ones.
std::u16string Take(WCHAR* text) {
    std::u16string s = text ? text : u"";
    Ddd_FreeBlock(text);
    return s;
}

// Opens the sample model with its base file afresh for each test. m() and b() give the two files
// for the calls that take them apart, while h_.get() serves the calls that take the pair as one
// handle.
class SampleQueries : public MachineTest {
  protected:
    // Opened after the machine is fresh: its reset frees every global block, model copies too.
    void SetUp() override {
        MachineTest::SetUp();
        h_ = Open(sample_.model, &sample_.base);
        ASSERT_TRUE(h_);
    }
    void TearDown() override {
        // The handle is closed before the base fixture tears down. Left to the destructor of the
        // member, it would be closed only after TearDown had finished, when the machine the
        // fixture set up may be gone.
        h_.reset();
        MachineTest::TearDown();
    }
    // Built while the fixture object is constructed, so it exists before SetUp runs. It is
    // declared ahead of h_ and therefore outlives the handle opened on its bytes.
    SampleModel sample_ = BuildSampleModel();
    Handle h_;
    ModelFile* m() { return h_->model; }
    ModelFile* b() { return h_->base; }
};

TEST_F(SampleQueries, HeaderAttributesAndStrings) {
    ASSERT_TRUE(h_);
    int error = -1;
    EXPECT_EQ(Take(Ddd_GetModelName(h_.get(), &error)), u"P 5000/X-1");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Ddd_ReadColorClass(h_.get()), 2);
    EXPECT_EQ(Ddd_GetMaxCopies(h_.get()), 999);
    EXPECT_EQ(Ddd_GetDevmodeFieldSwitch(h_.get()), 1);
    EXPECT_EQ(Ddd_GetAttributeNumber(m(), ddd::kAttrPrintRate, 2, 0), 50u);
    // The index counts from 0. One past the count gives 0 and no error, so a caller cannot tell a
    // missing element from a stored 0 by this call alone.
    EXPECT_EQ(Ddd_GetAttributeNumber(m(), ddd::kAttrPrintRate, 2, 1), 0u);  // beyond the count
    WCHAR* text = nullptr;
    EXPECT_EQ(Ddd_GetModelString(m(), 2, &text), kDddOk);
    EXPECT_EQ(Take(text), u"vqrender.dll");
    // Numbers from 6 on select from a second list, 6 being its string 0, so 7 is its string 1.
    // Numbers 12 and 13 are a gap in that numbering, and 14 goes on with string 6, which a list of
    // three does not have.
    EXPECT_EQ(Ddd_GetModelString(m(), 7, &text), kDddOk);
    EXPECT_EQ(Take(text), u"vqsnmp.dll");
    EXPECT_EQ(Ddd_GetModelString(m(), 12, &text), kDddBad);
    EXPECT_EQ(Ddd_GetModelString(m(), 13, &text), kDddBad);
    EXPECT_EQ(Ddd_GetModelString(m(), 14, &text), kDddBad);  // string 6 of three
    // The slash in the model name P 5000/X-1 becomes an underscore in the path; the blank and the
    // hyphen stay as they are.
    EXPECT_EQ(Ddd_GetRegistryKeyPath(m(), 0, &text), kDddOk);
    EXPECT_EQ(Take(text), u"Software\\VQ\\P 5000_X-1\\");
    EXPECT_EQ(Ddd_GetRegistryKeyPath(m(), 2, &text), kDddBad);
    WORD count = 0;
    void* array = nullptr;
    // The array is a new block that the caller frees. The count is asserted before element 2 is
    // read, since a shorter array would be read past its end.
    ASSERT_EQ(Ddd_ReadAttributeArray(m(), ddd::kAttrPageValues, 2, &count, &array), kDddOk);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(static_cast<WORD*>(array)[2], 3);
    Ddd_FreeBlock(array);
}

TEST_F(SampleQueries, CapabilityBits) {
    DWORD words[2] = {};
    // The two words form one row of 64 bits: bit n lies in word n / 32 at position n % 32. Bit 51
    // is thus bit 19 of word 1, and bits 34 and 32 are its bits 2 and 0, which gives 0b101.
    EXPECT_EQ(Ddd_GetCapabilityBits(m(), words), 1);
    EXPECT_EQ(words[0], (1u << 4) | (1u << 18) | (1u << 22) | (1u << 24) | (1u << 29));
    EXPECT_EQ(words[1], (1u << 19) | 0b101u);          // bits 51, 34 and 32
    // A capability can be asked for in two ways. With 0xFFFF in the high half, the low half is a
    // bit number: 0x12 is bit 18 of word 0, 0x21 is 33 and so bit 1 of word 1, which is clear.
    // Another value, such as 0x400000 below, is a mask, here the one for bit 22.
    EXPECT_EQ(Ddd_HasCapability(m(), 0xFFFF0012), 1);  // bit 18
    EXPECT_EQ(Ddd_HasCapability(m(), 0xFFFF0020), 1);  // bit 0 of word 1
    EXPECT_EQ(Ddd_HasCapability(m(), 0xFFFF0021), 0);
    EXPECT_EQ(Ddd_HasCapability(m(), 0xFFFF0022), 1);
    EXPECT_EQ(Ddd_HasCapability(m(), 0x400000), 1);  // a mask against word 0
    // 0x2000000 is 1 << 25 and 0x19 is 25, so the mask and the bit number reach the same bit. 0x20
    // is 32, the lowest bit of word 1.
    const DWORD other[2] = {0x2000000, 1};
    EXPECT_EQ(Ddd_TestCapabilityBit(other, 0x2000000), 1);
    EXPECT_EQ(Ddd_TestCapabilityBit(other, 0xFFFF0019), 1);
    EXPECT_EQ(Ddd_TestCapabilityBit(other, 0xFFFF0020), 1);
    // n above 63: the argument itself is the mask against word 0.
    const DWORD high[2] = {0xFFFF0040, 0};
    // 0x40 is 64, one more than the last bit number of two words, so the argument is no longer
    // read as a number. As a mask it shares its bits with word 0, which holds the same value, and
    // the answer is 1 although word 1 is empty.
    EXPECT_EQ(Ddd_TestCapabilityBit(high, 0xFFFF0040), 1);
}

TEST(ModelQueries, CapabilityWordOneNeedsFormat0x1600) {
    // The attribute is stored in both models, so the format version alone decides whether it
    // counts. With 0x157F, one of the versions below the limit, word 1 reads as 0 in spite of the
    // stored 7.
    for (std::int32_t format : {0x157F, 0x1600}) {
        ModelWriter w;
        w.formatVersion = format;
        w.SetArray(ddd::kAttrCapabilityWord1, {7});
        Handle h = Open(w.Build());
        ASSERT_TRUE(h);
        DWORD words[2] = {};
        Ddd_GetCapabilityBits(h->model, words);
        EXPECT_EQ(words[1], format >= 0x1600 ? 7u : 0u);
    }
}

TEST_F(SampleQueries, FeatureInfoItemsAndDefaults) {
    BYTE style = 0;
    WORD count = 0;
    const WCHAR* name = nullptr;
    ModelRecord* info = nullptr;
    int error = -1;
    // The name is a const pointer that the caller does not free, so it is compared before info is
    // released.
    ASSERT_EQ(Ddd_GetFeatureInfo(h_.get(), 8, &style, &count, &name, &info, &error), 1);
    EXPECT_EQ(count, 7);  // six papers and the user-defined size
    EXPECT_EQ(std::u16string(name), u"Paper Size");
    EXPECT_EQ(Ddd_FreeFeatureInfo(info), 1);

    ItemCopy* copy = nullptr;
    // Items are numbered by their position in the feature, from 1, not by their value: the fifth
    // item is A4, whose value is 9. The value, name and picture read from the copy are used before
    // the copy is freed, and freeing it also clears the caller's pointer.
    ASSERT_EQ(Ddd_GetFeatureItem(h_.get(), 8, 5, &copy, &error), 1);
    void* value = nullptr;
    WCHAR* itemName = nullptr;
    WORD type = 0;
    PictureData* picture = nullptr;
    Ddd_ReadFeatureItem(copy, &value, &itemName, &type, &picture);
    EXPECT_EQ(std::u16string(itemName), u"A4");
    EXPECT_EQ(type, ddd::kTypeInt16);
    EXPECT_EQ(*static_cast<SHORT*>(value), 9);
    EXPECT_EQ(Ddd_FreeFeatureItem(&copy), 1);
    EXPECT_EQ(copy, nullptr);
    // The feature has seven items, so number 8 is past its end: the call returns 0 and sets error
    // 2, the same code an unknown setting gets at the end of this test.
    EXPECT_EQ(Ddd_GetFeatureItem(h_.get(), 8, 8, &copy, &error), 0);
    EXPECT_EQ(error, 2);

    DWORD_PTR def = 0;
    // The default comes back as a value together with its type, not as an item number: 1 is the
    // code of Letter and 9 that of A4.
    ASSERT_EQ(Ddd_GetFeatureDefault(h_.get(), 8, &def, &type, &error), 1);
    EXPECT_EQ(def, 1u);  // capability bit 22 in a letter-group country: Letter, not A4
    // Changing the locale alone is not enough. The locale facts are reset as well, so that the
    // next query works with the new country instead of what was gathered for the earlier one. The
    // rest of the test runs with this locale.
    plat::SetLocale(plat::JapanLocale());
    Sys_ResetLocaleFacts();
    ASSERT_EQ(Ddd_GetFeatureDefault(h_.get(), 8, &def, &type, &error), 1);
    EXPECT_EQ(def, 9u);  // the model's own default, A4
    ASSERT_EQ(Ddd_GetFeatureDefault(h_.get(), 0x1007, &def, &type, &error), 1);
    EXPECT_EQ(type, ddd::kTypeFlag32);
    EXPECT_EQ(def, 1u);  // duplex unit installed
    DWORD value32 = 0;
    // The value packs two numbers into one DWORD, one in each half: 600 is 0x0258, so the whole is
    // 0x02580258.
    ASSERT_EQ(Ddd_GetDefaultValue(h_.get(), 0x000e, &value32, &error), 1);
    EXPECT_EQ(value32, (600u << 16) | 600u);
    EXPECT_EQ(Take(Ddd_GetDefaultValueName(h_.get(), 8, &error)), u"A4");
    SHORT w = 0, hgt = 0;
    // Sizes are in tenths of a millimetre, so 2100 x 2970 is A4 at 210 x 297 mm. The answer is A4
    // because the Japanese locale set above is still in force.
    ASSERT_EQ(Ddd_GetDefaultPaperSize(h_.get(), 8, &w, &hgt, &error), 1);
    EXPECT_EQ(w, 2100);
    EXPECT_EQ(hgt, 2970);
    EXPECT_EQ(Ddd_GetFeatureDefault(h_.get(), 0x0777, &def, &type, &error), 0);
    EXPECT_EQ(error, 2);
}

TEST_F(SampleQueries, SettingRecordsByValue) {
    WORD kind = 0;
    ModelRecord* rec = nullptr;
    const DWORD a3 = 8;
    // The record is looked up by the value of an item, not by its position: the 8 pointed to is
    // the code of A3 and only happens to equal the setting number before it.
    ASSERT_EQ(Ddd_GetSettingRecord(0, m(), b(), 8, &a3, &kind, &rec), kDddOk);
    EXPECT_EQ(kind, ddd::kKindItem);
    EXPECT_EQ(*Ddd_GetRecordName(rec), u"A3");
    // With -1 the record is freed whatever its kind. Passing a kind instead makes the call check
    // it against the record first.
    Ddd_FreeRecord(&rec, -1);
    const DWORD tray = kSampleBypass;
    // For 0x8002 the value is the key of a tray, and the record found is the tray itself instead
    // of an item of a feature.
    ASSERT_EQ(Ddd_GetSettingRecord(0, m(), b(), 0x8002, &tray, &kind, &rec), kDddOk);
    EXPECT_EQ(kind, ddd::kKindTrayA);
    EXPECT_EQ(*Ddd_GetRecordName(rec), u"Bypass Tray");
    EXPECT_EQ(Ddd_GetTrayMaxSize(rec)->height, 6000);
    WORD code = 0;
    // Paper entries of a tray count from 1. Number 0 is a bad argument, while 7, past the last
    // entry, is reported as not found; callers that walk the list can stop at the second result.
    EXPECT_EQ(Ddd_GetTrayPaperEntry(rec, 4, &code), kDddOk);
    EXPECT_EQ(code, 8);
    EXPECT_EQ(Ddd_GetTrayPaperMode(rec, 4, &code), kDddOk);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(Ddd_GetTrayPaperMode(rec, 7, &code), kDddNotFound);
    EXPECT_EQ(Ddd_GetTrayPaperMode(rec, 0, &code), kDddBad);
    Ddd_FreeRecord(&rec, -1);
    // 0x8001 without a value asks for the paper with key 0, which the sample lacks.
    EXPECT_EQ(Ddd_GetSettingRecord(0, m(), b(), 0x8001, nullptr, &kind, &rec), kDddNotFound);
    // Setting 259 leads to the header record of the model and needs no value.
    ASSERT_EQ(Ddd_GetSettingRecord(0, m(), b(), 259, nullptr, &kind, &rec), kDddOk);
    EXPECT_EQ(kind, ddd::kKindHeader);
    EXPECT_EQ(*static_cast<HeaderRecord*>(rec)->modelName, u"P 5000/X-1");
    delete rec;
    // Both packed halves take part in the comparison, so the caller has to build the DWORD just as
    // the model stores it: 1200 in each half is found, 300 in each half is not.
    EXPECT_EQ(Ddd_IsValueInModel(h_.get(), 0x000e, (1200u << 16) | 1200u), 1);
    EXPECT_EQ(Ddd_IsValueInModel(h_.get(), 0x000e, (300u << 16) | 300u), 0);
    WCHAR* text = nullptr;
    const DWORD grey = 1;
    ASSERT_EQ(Ddd_GetValueText(m(), b(), 0x010e, &grey, &text), kDddOk);
    EXPECT_EQ(Take(text), u"Grayscale");
}

TEST_F(SampleQueries, PaperRecordsAndSearch) {
    ModelRecord* paper = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(1, m(), b(), ddd::kKindPaper, kSampleLetter, 0, &paper), kDddOk);
    EXPECT_EQ(Ddd_GetPaperMinSize(paper)->width, 2159);
    // 2794 is the height of Letter in tenths of a millimetre, and 84 is twice the margin of 42
    // read below: 2794 - 84 = 2710.
    EXPECT_EQ(Ddd_GetPaperMaxPrintable(paper)->height, 2794 - 84);
    SizePairValue leftTop, rightBottom;
    ASSERT_EQ(Ddd_GetPaperMargins(paper, &leftTop, &rightBottom), kDddOk);
    EXPECT_EQ(leftTop.width, 42);
    EXPECT_FALSE(static_cast<PaperRecord*>(paper)->hasFourth);
    // Starts at 1 so that the 0 expected below shows that the call wrote the flags.
    WORD flags = 1;
    EXPECT_EQ(Ddd_GetRecordFlags(paper, &flags), kDddOk);
    EXPECT_EQ(flags, 0);
    Ddd_FreeRecord(&paper, -1);

    int error = -1;
    PaperAnswer answer;
    PaperQuery byCode{kSampleLegal, 0, 0, nullptr};
    // The mode picks the part of the query that counts: 1 the code, 2 the size, 3 the name. The
    // other parts are left at 0 or null. A successful answer owns its name and has to be released
    // with Ddd_FreePaperItem, which also clears the name pointer.
    ASSERT_EQ(Ddd_FindPaperItem(h_.get(), 8, 1, &byCode, &answer, &error), 1);
    EXPECT_EQ(std::u16string(answer.name), u"Legal");
    EXPECT_EQ(answer.height, 3556);
    Ddd_FreePaperItem(&answer);
    EXPECT_EQ(answer.name, nullptr);
    PaperQuery bySize{0, 2975, 2105, nullptr};  // A4 landscape, 5 off
    // The size need not be exact or in the stored orientation: 2975 x 2105 is 5 off from 2970 x
    // 2100 on both sides, within the tolerance of 10 that SizesMatch pins down.
    ASSERT_EQ(Ddd_FindPaperItem(h_.get(), 8, 2, &bySize, &answer, &error), 1);
    EXPECT_EQ(answer.code, kSampleA4);
    Ddd_FreePaperItem(&answer);
    PaperQuery byName{0, 0, 0, u"Executive"};
    ASSERT_EQ(Ddd_FindPaperItem(h_.get(), 8, 3, &byName, &answer, &error), 1);
    EXPECT_EQ(answer.code, kSampleExecutive);
    Ddd_FreePaperItem(&answer);
    PaperQuery none{0, 0, 0, u"Tabloid"};
    // Two failures to keep apart: a name that no paper has gives error 2, and a search by name
    // without a name gives error 1.
    EXPECT_EQ(Ddd_FindPaperItem(h_.get(), 8, 3, &none, &answer, &error), 0);
    EXPECT_EQ(error, 2);
    PaperQuery noName{0, 0, 0, nullptr};
    EXPECT_EQ(Ddd_FindPaperItem(h_.get(), 8, 3, &noName, &answer, &error), 0);
    EXPECT_EQ(error, 1);
}

TEST(ModelQueries, SizesMatch) {
    struct Case {
        int w1, h1, w2, h2, match;
    };
    // Each side may differ by up to 10, and the second size may be turned. 220 x 307 is off by
    // exactly 10 on both sides and still matches; 221 is off by 11 and does not. Swapping does not
    // help there, as 210 against 297 is further away still.
    const Case cases[] = {
        {210, 297, 297, 210, 1},     {210, 297, 221, 297, 0}, {210, 297, 220, 307, 1},
        {2100, 2970, 2100, 2970, 1}, {100, 100, 100, 100, 1}, {100, 100, 105, 95, 1},
        {100, 100, 111, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ddd_SizesMatch(c.w1, c.h1, c.w2, c.h2), c.match)
            << c.w1 << "x" << c.h1 << " " << c.w2 << "x" << c.h2;
}

TEST_F(SampleQueries, RecordsOfEveryKindParse) {
    // Reads each record of the sample in full, so a kind whose parser and writer disagree shows up
    // here with its kind and number. Numbers run from 1 to the count; the next one is not found,
    // and 0, tried after the loop, is a bad argument.
    for (WORD kind = ddd::kFirstFileKind; kind <= ddd::kLastFileKind; ++kind) {
        const WORD count = Ddd_CountRecords(m(), kind);
        for (WORD n = 1; n <= count; ++n) {
            ModelRecord* r = nullptr;
            ASSERT_EQ(Ddd_GetRecordByIndex(1, m(), b(), kind, n, &r), kDddOk) << kind << "/" << n;
            EXPECT_EQ(r->kind, kind);
            // The kind is passed here, not -1, so the free also checks that the record is of the
            // kind asked for.
            EXPECT_EQ(Ddd_FreeRecord(&r, kind), kDddOk);
        }
        ModelRecord* r = nullptr;
        EXPECT_EQ(Ddd_GetRecordByIndex(1, m(), b(), kind, count + 1, &r), kDddNotFound);
    }
    ModelRecord* r = nullptr;
    EXPECT_EQ(Ddd_GetRecordByIndex(1, m(), b(), ddd::kKindPaper, 0, &r), kDddBad);
    // The failed call left no record, and freeing a null record is reported as kDddBad and does
    // nothing else.
    EXPECT_EQ(Ddd_FreeRecord(&r, -1), kDddBad);
}

TEST_F(SampleQueries, BaseFileFeatureItemsAndFonts) {
    ModelRecord* item = nullptr;
    // For a feature, the last number before the result selects one of its items, and the record
    // returned is that item, not the feature. This feature comes from the base file, and the
    // record keeps the file it was read from in its file field.
    ASSERT_EQ(Ddd_GetRecordByKey(0, m(), b(), ddd::kKindFeature, 0x0155, 3, &item), kDddOk);
    EXPECT_EQ(*Ddd_GetRecordName(item), u"Top");
    EXPECT_EQ(item->file, b());
    Ddd_FreeRecord(&item, -1);
    EXPECT_EQ(Ddd_GetRecordByKey(0, m(), b(), ddd::kKindFeature, 0x0155, 6, &item), kDddNotFound);
    int error = 0;
    DWORD value = 0;
    ASSERT_EQ(Ddd_GetDefaultValue(h_.get(), 0x0155, &value, &error), 1);
    EXPECT_EQ(value, 0u);

    ModelRecord* font = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(1, m(), b(), ddd::kKindDeviceFont, 1, 0, &font), kDddOk);
    const WCHAR* face = nullptr;
    // The name, the metrics and the values read below are const pointers that the test does not
    // free. All are used before the font record is freed at the end.
    ASSERT_EQ(Ddd_GetFontSubstName(font, 2, &face), kDddOk);
    EXPECT_EQ(std::u16string(face), u"Courier");
    EXPECT_EQ(Ddd_GetFontSubstName(font, 3, &face), kDddNotFound);
    ASSERT_NE(Ddd_GetFontMetrics(font), nullptr);
    // The head, the fixed part and a variable part behind it.
    EXPECT_GT(Ddd_GetFontMetrics(font)->size(), 6u + 81u);
    WORD count = 0;
    ASSERT_EQ(Ddd_CountRecordValues(font, &count), kDddOk);
    EXPECT_EQ(count, 2);
    DWORD size = 0;
    WORD type = 0;
    const void* v = nullptr;
    ASSERT_EQ(Ddd_GetRecordValue(font, 1, &size, &type, &v), kDddOk);
    EXPECT_EQ(type, ddd::kTypeText);
    // The text keeps its trailing blanks; a caller that compares font names has to allow for the
    // padding.
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(v)), u"Courier         ");
    ASSERT_EQ(Ddd_GetRecordValue(font, 2, &size, &type, &v), kDddOk);
    EXPECT_EQ(type, ddd::kTypeUint16);
    EXPECT_EQ(*static_cast<const WORD*>(v), 590);
    Ddd_FreeRecord(&font, -1);

    ModelRecord* media = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(0, m(), b(), ddd::kKindMedia, 3, 0, &media), kDddOk);
    BYTE flag = 0;
    ASSERT_EQ(Ddd_GetMediaFlag(media, &flag), kDddOk);
    EXPECT_EQ(flag, 1);
    Ddd_FreeRecord(&media, -1);
}

TEST_F(SampleQueries, PjlPresetQueryPictureAndBitmap) {
    ModelRecord* pjl = nullptr;
    ASSERT_EQ(Ddd_GetRecordByIndex(1, m(), b(), ddd::kKindPjlCommand, 3, &pjl), kDddOk);
    // The command and its value are kept apart: the text ends with the equals sign, and the fixed
    // value ON is what follows it.
    EXPECT_EQ(*Ddd_GetPjlCommandText(pjl), u"@PJL SET DUPLEX=");
    EXPECT_EQ(*Ddd_GetPjlFixedValue(pjl), u"ON");
    WORD flags = 0;
    EXPECT_EQ(Ddd_GetRecordFlags(pjl, &flags), kDddOk);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(static_cast<PjlCommandRecord*>(pjl)->conditions.size(), 1u);
    Ddd_FreeRecord(&pjl, -1);

    ModelRecord* preset = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(0, m(), b(), ddd::kKindPreset, 1, 0, &preset), kDddOk);
    WORD count = 0, ddmid = 0, type = 0;
    DWORD size = 0;
    const void* v = nullptr;
    ASSERT_EQ(Ddd_GetPresetSettingCount(preset, &count), kDddOk);
    EXPECT_EQ(count, 2);
    // Settings of a preset count from 1, so 2 is the last of two and 3 is not found. This one sets
    // 0x010e to 1, the value whose text is Grayscale in SettingRecordsByValue.
    ASSERT_EQ(Ddd_GetPresetSetting(preset, 2, &ddmid, &size, &type, &v), kDddOk);
    EXPECT_EQ(ddmid, 0x010e);
    EXPECT_EQ(*static_cast<const WORD*>(v), 1);
    EXPECT_EQ(Ddd_GetPresetSetting(preset, 3, &ddmid, &size, &type, &v), kDddNotFound);
    Ddd_FreeRecord(&preset, -1);

    ModelRecord* query = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(0, m(), b(), ddd::kKindDeviceQuery, 1, 0, &query), kDddOk);
    EXPECT_EQ(static_cast<DeviceQueryRecord*>(query)->valueSize, 4);
    const WCHAR* attr = nullptr;
    ASSERT_EQ(Ddd_GetQueryAttributeName(query, 1, &attr), kDddOk);
    EXPECT_EQ(std::u16string(attr), u"duplexUnit");
    // An attribute number past the end is a bad argument here, while a setting number past the end
    // of a preset is not found. The two calls cannot share one check for the end of the list.
    EXPECT_EQ(Ddd_GetQueryAttributeName(query, 2, &attr), kDddBad);
    Ddd_FreeRecord(&query, -1);

    ModelRecord* picture = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(0, m(), b(), ddd::kKindPicture, 1, 0, &picture), kDddOk);
    WORD v1 = 0, v2 = 0;
    BYTE* bitmap = nullptr;
    DWORD bitmapSize = 0;
    // The picture record only leads to the bitmap; the pixels come in a block of their own, which
    // is freed apart from the record. The size is a 40-byte header and 40 rows of 48 x 3 = 144
    // bytes. 144 is a multiple of 4, so the rows need no padding, and the sum is 5800.
    ASSERT_EQ(Ddd_GetPicture(m(), b(), static_cast<PictureRecord*>(picture), &v1, &v2, &bitmap,
                             &bitmapSize),
              kDddOk);
    EXPECT_EQ(v1, 64);
    EXPECT_EQ(bitmapSize, 40u + 48u * 3u * 40u);  // 48 x 40 pixels of 24 bits
    Ddd_FreeBlock(bitmap);
    Ddd_FreeRecord(&picture, -1);
    bitmap = Ddd_GetModelBitmap(m(), b(), ddd::kAttrSecondBitmap, &v1, &v2, &bitmapSize);
    ASSERT_NE(bitmap, nullptr);
    Ddd_FreeBlock(bitmap);
    // An attribute that holds something other than a bitmap gives null instead of a block, so
    // there is nothing to free.
    EXPECT_EQ(Ddd_GetModelBitmap(m(), b(), ddd::kAttrPjlBaseSize, &v1, &v2, &bitmapSize), nullptr);
}

TEST_F(SampleQueries, DeviceSettingMask) {
    // Attribute 12 holds bits 0, 1, 2 and 6: DDMIDs 0x1001-0x1003 and 0x1007 are present.
    EXPECT_EQ(Ddd_IsDeviceSettingOff(m(), b(), 0x1001), 0);
    EXPECT_EQ(Ddd_IsDeviceSettingOff(m(), b(), 0x1007), 0);
    // The bit is the distance from 0x1001, taken modulo 32: 0x1021 is 32 further on and lands on
    // bit 0 again. 0x1041 is 64 further on, yet it counts as off although bit 0 is set, so the
    // wrap happens once and no more. 0x1004 asks for bit 3, which is clear.
    EXPECT_EQ(Ddd_IsDeviceSettingOff(m(), b(), 0x1021), 0);  // shares bit 0
    EXPECT_EQ(Ddd_IsDeviceSettingOff(m(), b(), 0x1004), 1);
    EXPECT_EQ(Ddd_IsDeviceSettingOff(m(), b(), 0x1041), 1);
    EXPECT_EQ(Ddd_IsDeviceSettingOff(m(), b(), 0x0008), 1);
}

TEST(ModelQueries, ValueListsExpand) {
    ModelWriter w;
    // The entries are raw bytes: 1 0, 5 0 and 9 0 are the WORDs 1, 5 and 9. The second list has
    // entries of three bytes each, and the third has no entries at all.
    w.Add(ddd::kKindValueArray, 1, ValueArray{0, 3, 2, {{1, 0}, {5, 0}, {9, 0}}});
    w.Add(ddd::kKindValueArray, 2, ValueArray{0, 1, 3, {{0, 0, 0}, {2, 0, 0}}});
    w.Add(ddd::kKindValueArray, 3, ValueArray{0, 10, 4, {}});
    w.Add(ddd::kKindRuleA, 1,
          Rule{Term{1, 8, Value::ListRef(1)}, 0, Str{}, {}, {Term{1, 8, Value::ListRef(2)}}});
    w.Add(ddd::kKindRuleA, 2, Rule{Term{1, 8, Value::ListRef(3)}, 0, Str{}, {}, {}});
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    ModelRecord* rec = nullptr;
    ASSERT_EQ(Ddd_GetRecordByIndex(1, h->model, h->base, ddd::kKindRuleA, 1, &rec), kDddOk);
    auto* rule = static_cast<RuleRecord*>(rec);
    // Parsing a rule leaves the reference to the list in the term. Expanding is a separate step
    // that needs the model, and it replaces the reference with the type, count and data of the
    // list.
    ASSERT_EQ(Ddd_ExpandValueList(h->model, &rule->trigger), kDddOk);
    EXPECT_EQ(rule->trigger.value.type, ddd::kTypeUint16);
    EXPECT_EQ(rule->trigger.value.count, 3);
    // Two-byte entries can be used as they are stored, so the value borrows the data and does not
    // own it; the model has to stay open while it is in use.
    EXPECT_FALSE(rule->trigger.value.owned);
    EXPECT_EQ(static_cast<const WORD*>(rule->trigger.value.data)[2], 9);
    ASSERT_EQ(Ddd_ExpandValueList(h->model, &rule->actions[0]), kDddOk);
    // Three-byte entries have no matching type in memory, so they are converted to DWORDs in an
    // array that the value owns. The second entry, 2 0 0, becomes 1: anything but zero counts as
    // true.
    EXPECT_TRUE(rule->actions[0].value.owned);
    EXPECT_EQ(static_cast<const DWORD*>(rule->actions[0].value.data)[1], 1u);
    Ddd_FreeRecord(&rec, -1);
    ASSERT_EQ(Ddd_GetRecordByIndex(1, h->model, h->base, ddd::kKindRuleA, 2, &rec), kDddOk);
    rule = static_cast<RuleRecord*>(rec);
    // An empty list is still a success, so a caller has to look at the count before it touches the
    // data.
    ASSERT_EQ(Ddd_ExpandValueList(h->model, &rule->trigger), kDddOk);
    EXPECT_EQ(rule->trigger.value.count, 0);  // no bytes: no value
    Ddd_FreeRecord(&rec, -1);
}

TEST(ModelQueries, CraftedRecordEdges) {
    ModelWriter w;
    w.Add(ddd::kKindSizePair, 1, SizePair{100, 200, 100, 200});
    w.Add(ddd::kKindPaper, 1, Paper{Str::Inline("Card"), 0, 1, 1, 1, 0, 0, 0, 0, 0});
    // A reference that leads nowhere makes the whole paper unreadable: the query below gives
    // kDddNotFound and a null record although a paper with key 2 is stored.
    w.Add(ddd::kKindPaper, 2, Paper{Str::Inline("Bad"), 0, 1, 1, 9, 0, 0, 0, 0, 0});  // no pair 9
    w.Add(ddd::kKindBitmap, 1, Bitmap{3, 1, 2, MakeDib(1, 1, 0)});
    // A boolean stored with size 3 still takes one payload byte.
    Body item;
    item.String(Str::Inline("On")).U16(0).U16(0).U16(0).KeyList({}).KeyList({});
    item.U8(ddd::kTypeFlag32).U16(3).U8(1).U16(0x0707);
    w.Add(ddd::kKindItem, 1, item.bytes());
    // A key list whose in-memory size reaches 64 KiB is refused, not cut.
    Body huge;
    huge.String(Str{}).U8(0).U16(1).U16(0);
    // The list gives its length in bytes, with the count word included, 2 + 65536, and then its
    // count. 32768 keys of two bytes are exactly 65536 bytes, the first size that no longer fits
    // in 16 bits.
    huge.U32(2 + 2 * 32768).U16(32768);
    huge.Raw(Bytes(2 * 32768, 0));
    huge.KeyList({}).KeyList({}).U16(0);
    w.Add(ddd::kKindFeature, 0x0300, huge.bytes());
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    ModelRecord* r = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(1, h->model, h->base, ddd::kKindPaper, 1, 0, &r), kDddOk);
    EXPECT_FALSE(static_cast<PaperRecord*>(r)->hasFourth);
    Ddd_FreeRecord(&r, -1);
    EXPECT_EQ(Ddd_GetRecordByKey(1, h->model, h->base, ddd::kKindPaper, 2, 0, &r), kDddNotFound);
    EXPECT_EQ(r, nullptr);
    // The same bitmap record fails when read in full and succeeds with 0 as the first argument, so
    // a successful short read does not show that the record is sound as a whole.
    EXPECT_EQ(Ddd_GetRecordByKey(1, h->model, h->base, ddd::kKindBitmap, 1, 0, &r), kDddBad);
    ASSERT_EQ(Ddd_GetRecordByKey(0, h->model, h->base, ddd::kKindBitmap, 1, 0, &r), kDddOk);
    Ddd_FreeRecord(&r, -1);
    ASSERT_EQ(Ddd_GetRecordByKey(0, h->model, h->base, ddd::kKindItem, 1, 0, &r), kDddOk);
    const auto* it = static_cast<ItemRecord*>(r);
    EXPECT_EQ(it->value.type, ddd::kTypeFlag32);
    // The size is that of the DWORD in memory, not the 3 stored. The picture key shows how far the
    // reader moved: after one payload byte it finds 0x0707, while skipping three bytes would have
    // taken it past the key.
    EXPECT_EQ(it->value.size, 4u);
    EXPECT_EQ(*static_cast<const DWORD*>(it->value.data), 1u);
    EXPECT_EQ(it->pictureKey, 0x0707);
    // A refused free leaves the record and the pointer as they were, which is why the next call
    // can still release it.
    EXPECT_EQ(Ddd_FreeRecord(&r, ddd::kKindDeviceItem), kDddBad);  // the stored kind differs
    EXPECT_EQ(Ddd_FreeRecord(&r, ddd::kKindItem), kDddOk);
    EXPECT_EQ(Ddd_GetRecordByKey(1, h->model, h->base, ddd::kKindFeature, 0x0300, 0, &r), kDddBad);
    // A media record needs format version 512.
    ModelWriter old;
    // 0x100 is 256, below the 512 that a media record needs, so the record is refused although it
    // is stored in full.
    old.formatVersion = 0x100;
    old.Add(ddd::kKindMedia, 1, Media{Str::Inline("Plain"), 0, Str{}});
    Handle o = Open(old.Build());
    ASSERT_TRUE(o);
    EXPECT_EQ(Ddd_GetRecordByKey(0, o->model, o->base, ddd::kKindMedia, 1, 0, &r), kDddBad);
}

TEST(ModelQueries, FlagsAreJudgedByTheRecordsOwnFile) {
    // A newer model's paper flags stay readable after an older model was opened since.
    ModelWriter newer;
    newer.Add(ddd::kKindSizePair, 1, SizePair{1, 1, 1, 1});
    newer.Add(ddd::kKindPaper, 1, Paper{Str::Inline("P"), 0, 1, 1, 1, 0, 0, 0, 0, 0x0042});
    Handle a = Open(newer.Build());
    ASSERT_TRUE(a);
    ModelRecord* paper = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(0, a->model, a->base, ddd::kKindPaper, 1, 0, &paper), kDddOk);
    ModelWriter older;
    // Paper flags are missing from a format this old. Asking for them gives kDddBad below, not a
    // value of 0.
    older.formatVersion = 0x400;
    older.Add(ddd::kKindSizePair, 1, SizePair{1, 1, 1, 1});
    older.Add(ddd::kKindPaper, 1, Paper{Str::Inline("P"), 0, 1, 1, 1, 0, 0, 0, 0, 0});
    Handle b = Open(older.Build());
    ASSERT_TRUE(b);
    WORD flags = 0;
    // Asked only after the older model has been opened. The record has to go by the version of the
    // file it came from; going by the file opened last would refuse the flags.
    EXPECT_EQ(Ddd_GetRecordFlags(paper, &flags), kDddOk);
    EXPECT_EQ(flags, 0x42);
    ModelRecord* oldPaper = nullptr;
    ASSERT_EQ(Ddd_GetRecordByKey(0, b->model, b->base, ddd::kKindPaper, 1, 0, &oldPaper), kDddOk);
    EXPECT_EQ(Ddd_GetRecordFlags(oldPaper, &flags), kDddBad);
    // Both records are freed while the models they came from are still open; a and b close at the
    // end of the test.
    Ddd_FreeRecord(&oldPaper, -1);
    Ddd_FreeRecord(&paper, -1);
}

}  // namespace

namespace {

// Items whose keys equal their positions, so that lookups by key and by number agree.
Item NamedItem(const char* name, Value value) {
    Item it;
    it.name = Str::Inline(name);
    it.value = std::move(value);
    return it;
}

// The default is the position of an item in the list, counted from 1, and not a value or a key;
// the list itself holds the keys of the items.
Feature NamedFeature(const char* name, std::vector<std::uint16_t> items, std::uint16_t def = 1) {
    Feature f;
    f.name = Str::Inline(name);
    f.defaultItem = def;
    f.items = std::move(items);
    return f;
}

TEST(ModelQueries, RecordNamesAreReadStraightFromTheFile) {
    ModelWriter w;
    Tray tray;
    tray.name = Str::Inline("Upper");
    tray.sizeKey = 9;  // no such size pair: the tray itself does not parse
    w.Add(ddd::kKindTrayA, 1, tray);
    w.Add(ddd::kKindPaper, 2, Paper{Str{}, 0, 1, 1, 1, 0, 0, 0, 0, 0});
    w.Add(ddd::kKindSizePair, 1, SizePair{1, 1, 1, 1});
    w.Add(ddd::kKindFeature, 0x0300, NamedFeature("Stapling", {1, 2}));
    w.Add(ddd::kKindItem, 1, NamedItem("Off", Value::U16(0)));
    w.Add(ddd::kKindItem, 2, NamedItem("On", Value::U16(1)));
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    ModelRecord* r = nullptr;
    EXPECT_EQ(Ddd_GetRecordByKey(0, h->model, h->base, ddd::kKindTrayA, 1, 0, &r), kDddNotFound);
    WCHAR* name = nullptr;
    // Only the name is read, so the tray has one even though its missing size pair keeps the
    // record from being parsed. A name found this way does not mean that the record can be opened.
    ASSERT_EQ(Ddd_GetRecordNameByKey(h->model, h->base, ddd::kKindTrayA, 1, 0, &name), kDddOk);
    EXPECT_EQ(Take(name), u"Upper");
    ASSERT_EQ(Ddd_GetRecordNameByKey(h->model, h->base, ddd::kKindFeature, 0x0300, 2, &name),
              kDddOk);
    EXPECT_EQ(Take(name), u"On");
    // A name count of 0 is 2; the paper itself is valid without a name.
    EXPECT_EQ(Ddd_GetRecordNameByKey(h->model, h->base, ddd::kKindPaper, 2, 0, &name),
              kDddNotFound);
    // Before the call the pointer still held the block that Take had freed. A failed call clears
    // it, so a caller does not free that block twice.
    EXPECT_EQ(name, nullptr);
    ASSERT_EQ(Ddd_GetRecordByKey(0, h->model, h->base, ddd::kKindPaper, 2, 0, &r), kDddOk);
    EXPECT_FALSE(*Ddd_GetRecordName(r));
    Ddd_FreeRecord(&r, -1);
    // Key 0 and a kind without names are bad arguments; a tray that is absent and an item number
    // past the two in the feature are well-formed questions that find nothing.
    EXPECT_EQ(Ddd_GetRecordNameByKey(h->model, h->base, ddd::kKindTrayA, 0, 0, &name), kDddBad);
    EXPECT_EQ(Ddd_GetRecordNameByKey(h->model, h->base, ddd::kKindRuleA, 1, 0, &name), kDddBad);
    EXPECT_EQ(Ddd_GetRecordNameByKey(h->model, h->base, ddd::kKindTrayA, 2, 0, &name),
              kDddNotFound);
    EXPECT_EQ(Ddd_GetRecordNameByKey(h->model, h->base, ddd::kKindFeature, 0x0300, 3, &name),
              kDddNotFound);
    // An item number is refused for kinds other than features before any lookup.
    EXPECT_EQ(Ddd_GetRecordByKey(0, h->model, h->base, ddd::kKindPaper, 77, 1, &r), kDddBad);
    EXPECT_EQ(Ddd_GetRecordNameByKey(h->model, h->base, ddd::kKindPaper, 77, 1, &name), kDddBad);
}

TEST(ModelQueries, ItemRuleListsOnlyWhenReadInFull) {
    ModelWriter w;
    Item it = NamedItem("Booklet", Value::U16(4));
    it.rangeKey = 3;
    it.rulesA = {1, 2};
    it.rulesB = {5};
    it.pictureKey = 6;
    w.Add(ddd::kKindItem, 1, it);
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    // The first argument of the query chooses between a short read, 0, and a full one, 1. Code
    // that needs the rules or the range of an item has to ask for the full read; after a short one
    // they look the same as empty.
    for (int full = 0; full < 2; ++full) {
        ModelRecord* r = nullptr;
        ASSERT_EQ(Ddd_GetRecordByKey(full, h->model, h->base, ddd::kKindItem, 1, 0, &r), kDddOk);
        const auto* item = static_cast<ItemRecord*>(r);
        EXPECT_EQ(item->rulesA.size(), full ? 2u : 0u);
        EXPECT_EQ(item->rulesB.size(), full ? 1u : 0u);
        EXPECT_EQ(item->rangeKey, full ? 3 : 0);
        EXPECT_EQ(*static_cast<const WORD*>(item->value.data), 4);
        // In the stored item the picture key comes after the rule lists and the value, as the item
        // written by hand in CraftedRecordEdges shows. The short read therefore has to step over
        // the lists correctly to find it.
        EXPECT_EQ(item->pictureKey, 6);
        Ddd_FreeRecord(&r, -1);
    }
}

TEST(ModelQueries, OwnRecordCopyOfAFeatureCarriesItsPicture) {
    ModelWriter w;
    Feature f = NamedFeature("Stapling", {1});
    f.pictureKey = 4;
    w.Add(ddd::kKindFeature, 0x0300, f);
    w.Add(ddd::kKindItem, 1, NamedItem("Off", Value::U16(0)));
    w.Add(ddd::kKindItemPicture, 4, ItemPicture{{1, 2, 3}});
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    ItemCopy* copy = nullptr;
    int error = -1;
    // Item number 0 stands for the feature itself. Its copy has a name and a picture but no value,
    // so the value is null and the type 0; the type starts at 9 to show that it is written.
    ASSERT_EQ(Ddd_GetFeatureItem(h.get(), 0x0300, 0, &copy, &error), 1);
    void* value = nullptr;
    WCHAR* name = nullptr;
    WORD type = 9;
    PictureData* picture = nullptr;
    Ddd_ReadFeatureItem(copy, &value, &name, &type, &picture);
    EXPECT_EQ(std::u16string(name), u"Stapling");
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(type, 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->bytes, (std::vector<BYTE>{1, 2, 3}));
    Ddd_FreeFeatureItem(&copy);
}

TEST(ModelQueries, ModelStringsFromAttribute36) {
    ModelWriter w;
    std::vector<Str> strings;
    for (int i = 0; i <= 12; ++i)
        strings.push_back(Str::Inline("s" + std::to_string(i)));
    w.SetStrings(ddd::kAttrMoreStrings, strings);
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    struct Case {
        int index;
        int result;
        const char16_t* text;
    };
    // Thirteen strings cover both parts of the numbering. Up to 11 the string is the number less
    // 6, so 11 gives s5; from 14 on it is the number less 8, so 14 gives s6 and 20 gives s12. The
    // gap at 12 and 13 stays refused even though the list is long enough, and 21 would be string
    // 13, past the end.
    for (const Case& c : {Case{6, kDddOk, u"s0"}, Case{11, kDddOk, u"s5"}, Case{12, kDddBad, u""},
                          Case{13, kDddBad, u""}, Case{14, kDddOk, u"s6"}, Case{20, kDddOk, u"s12"},
                          Case{21, kDddBad, u""}}) {
        WCHAR* text = nullptr;
        EXPECT_EQ(Ddd_GetModelString(h->model, c.index, &text), c.result) << c.index;
        EXPECT_EQ(Take(text), c.text) << c.index;
    }
}

TEST(ModelQueries, PaperSettingWithoutAValueIsThePaperWithKeyZero) {
    ModelWriter w;
    w.Add(ddd::kKindSizePair, 1, SizePair{100, 200, 100, 200});
    w.Add(ddd::kKindPaper, 0, Paper{Str::Inline("Custom"), 0, 1, 1, 1, 0, 0, 0, 0, 0});
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    WORD kind = 0;
    ModelRecord* r = nullptr;
    // The same question as in SettingRecordsByValue, here put to a model that does hold a paper
    // with key 0. For papers, 0 is an ordinary key in this lookup.
    ASSERT_EQ(Ddd_GetSettingRecord(0, h->model, h->base, 0x8001, nullptr, &kind, &r), kDddOk);
    EXPECT_EQ(kind, ddd::kKindPaper);
    EXPECT_EQ(*Ddd_GetRecordName(r), u"Custom");
    Ddd_FreeRecord(&r, -1);
}

// Defaults with their run-time adjustments, in the machine's United States locale (letter
// group, paper series 4, size switch 0).
class ModelDefaults : public MachineTest {
  protected:
    // Builds the same features with or without the capability bits, so that a difference between
    // the two defaults can come from the bits alone. Items and device items are separate kinds,
    // which is why both can use the keys 1 and 2.
    static Bytes Build(bool capabilities) {
        ModelWriter w;
        if (capabilities) {
            w.SetNumber(ddd::kAttrCapabilityWord0, 1u << 22);
            w.SetArray(ddd::kAttrCapabilityWord1, {0b11});  // bits 32 and 33
        }
        w.Add(ddd::kKindFeature, 8, NamedFeature("Paper Size", {1, 2}, 2));
        // The 5 in the high half is there to show what an adjustment leaves alone: Letter and A4
        // differ in the low half only.
        w.Add(ddd::kKindItem, 1, NamedItem("Letter", Value::U32(0x00050001)));
        w.Add(ddd::kKindItem, 2, NamedItem("A4", Value::U32(0x00050009)));
        w.Add(ddd::kKindFeature, 0x0725, NamedFeature("Forms", {3}));
        w.Add(ddd::kKindItem, 3, NamedItem("Folder", Value::Text(Str::Inline("C:\\old"))));
        w.Add(ddd::kKindFeature, 0x0726, NamedFeature("Lost", {4}));
        // The text is a reference into a library instead of characters in the file, so reading it
        // can fail even though the item itself parses.
        w.Add(ddd::kKindItem, 4, NamedItem("Text", Value::Text(Str::Resource(1, 7))));
        w.Add(ddd::kKindDeviceFeature, 0x1104, NamedFeature("Series", {1}));
        w.Add(ddd::kKindDeviceItem, 1, NamedItem("Seven", Value::Byte(7)));
        w.Add(ddd::kKindDeviceFeature, 0x1106, NamedFeature("Switch", {2}));
        w.Add(ddd::kKindDeviceItem, 2, NamedItem("Seven", Value::Byte(7)));
        return w.Build();
    }
    // A failed query is recorded and the test goes on with 0. When the type comes back as text,
    // the value is a pointer that the caller has to release with Ddd_FreeFeatureDefault.
    static DWORD_PTR Default(ModelHandle* h, WORD ddmid, WORD* type = nullptr) {
        DWORD_PTR value = 0;
        WORD t = 0;
        int error = -1;
        EXPECT_EQ(Ddd_GetFeatureDefault(h, ddmid, &value, &t, &error), 1) << ddmid;
        if (type) *type = t;
        return value;
    }
};

TEST_F(ModelDefaults, CountryAdjustmentsOnlyWithTheirCapabilityBits) {
    Handle plain = Open(Build(false));
    ASSERT_TRUE(plain);
    EXPECT_EQ(Default(plain.get(), 8), 0x00050009u);
    EXPECT_EQ(Default(plain.get(), 0x1104), 7u);
    EXPECT_EQ(Default(plain.get(), 0x1106), 7u);

    Handle adjusted = Open(Build(true));
    ASSERT_TRUE(adjusted);
    // Only the low 16 bits of a paper default become Letter.
    EXPECT_EQ(Default(adjusted.get(), 8), 0x00050001u);
    // Both device settings store 7. With bits 32 and 33 set, the values of the locale take their
    // place: 4 for the paper series and 0 for the size switch.
    EXPECT_EQ(Default(adjusted.get(), 0x1104), 4u);
    EXPECT_EQ(Default(adjusted.get(), 0x1106), 0u);
}

TEST_F(ModelDefaults, FormsFolderAndUnloadableTexts) {
    Handle h = Open(Build(false));
    ASSERT_TRUE(h);
    WORD type = 0;
    // This model has no capability bits, so the forms folder replaces the stored C:\old without
    // depending on them, unlike the country adjustments.
    const DWORD_PTR folder = Default(h.get(), 0x0725, &type);
    ASSERT_EQ(type, ddd::kTypeText);
    WCHAR* expected = Sys_GetFormsFolder();
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(folder)), std::u16string(expected));
    // Two blocks with two owners: the folder asked for directly is released with GlobalFree, and
    // the default goes back together with its type, which tells that the value is a pointer to
    // text.
    GlobalFree(expected);
    Ddd_FreeFeatureDefault(folder, type);
    // A default text from a library that cannot be loaded is not found; nothing is handed out.
    void* raw = reinterpret_cast<void*>(1);
    // The pointer starts at 1 so that the null expected afterwards shows that a failed call clears
    // it. The outer query reports the same failure as error 2.
    EXPECT_EQ(Ddd_GetModelDefault(h->model, h->base, 0x0726, &raw, &type), kDddNotFound);
    EXPECT_EQ(raw, nullptr);
    DWORD_PTR value = 0;
    int error = 0;
    EXPECT_EQ(Ddd_GetFeatureDefault(h.get(), 0x0726, &value, &type, &error), 0);
    EXPECT_EQ(error, 2);
}

}  // namespace

namespace {

TEST(ModelQueries, ListLimitsFollowTheInMemoryElementSizes) {
    // Conditions take 56 bytes and terms 48 in memory: 1170 and 1365 fit below 64 KiB.
    struct Case {
        std::size_t conditions, actions;
        int result;
    };
    // 1170 x 56 and 1365 x 48 both come to 65520, just below 65536. One more of either, 65576 or
    // 65568 bytes, goes over, and the whole rule is refused, not shortened. Each list is measured
    // alone, as the first case fills both at once.
    for (const Case& c :
         {Case{1170, 1365, kDddOk}, Case{1171, 0, kDddBad}, Case{0, 1366, kDddBad}}) {
        Rule rule;
        rule.conditions.resize(c.conditions);
        rule.actions.resize(c.actions);
        ModelWriter w;
        w.Add(ddd::kKindRuleA, 1, rule);
        Handle h = Open(w.Build());
        ASSERT_TRUE(h);
        ModelRecord* r = nullptr;
        EXPECT_EQ(Ddd_GetRecordByIndex(1, h->model, h->base, ddd::kKindRuleA, 1, &r), c.result)
            << c.conditions << "/" << c.actions;
        // A refused rule leaves the record null, so there are no lists to compare, and the free
        // below has nothing to release.
        if (r) {
            EXPECT_EQ(static_cast<RuleRecord*>(r)->conditions.size(), c.conditions);
            EXPECT_EQ(static_cast<RuleRecord*>(r)->actions.size(), c.actions);
        }
        Ddd_FreeRecord(&r, -1);
    }
}

}  // namespace

namespace {

// A paper-size setting (8) of n items, item i holding code i and naming paper i; all papers are
// 10 x 20 mm but the last, which is A4.
Bytes ManyPapers(std::uint16_t n) {
    ModelWriter w;
    w.Add(ddd::kKindSizePair, 1, SizePair{100, 200, 100, 200});
    w.Add(ddd::kKindSizePair, 2, SizePair{2100, 2970, 2100, 2970});
    Feature feature = NamedFeature("Paper Size", {});
    for (std::uint16_t i = 1; i <= n; ++i) {
        const std::uint16_t size = i == n ? 2 : 1;
        const std::string name = "P" + std::to_string(i);
        w.Add(ddd::kKindPaper, i, Paper{Str::Inline(name), 0, size, 1, 1, 0, 0, 0, 0, 0});
        Item item = NamedItem(name.c_str(), Value::U16(i, ddd::kTypeInt16));
        // The reference ties the item to its paper record. The value supplies the code of a match,
        // and the paper supplies the size that a search by size compares.
        item.refKind = ddd::kKindPaper;
        item.refKey = i;
        w.Add(ddd::kKindItem, i, item);
        feature.items.push_back(i);
    }
    w.Add(ddd::kKindFeature, 8, feature);
    return w.Build();
}

// Every lookup of the paper search is constant or logarithmic, so a search over thousands of
// items ends at once (a search that grew with the cube of them ran for minutes).
TEST(ModelQueries, PaperSearchOverTwoThousandItems) {
    constexpr std::uint16_t kItems = 2000;
    Handle h = Open(ManyPapers(kItems));
    ASSERT_TRUE(h);
    struct Case {
        int mode;
        PaperQuery query;
    };
    const std::u16string last = u"P2000";
    // In each mode the target is the last item, the worst case for a search from the front. The
    // size query fits A4 turned on its side, and the other papers, 100 x 200, are far outside the
    // tolerance. The code found is 2000, the value of the item, whatever paper size it stands for.
    for (const Case& c : {Case{1, {kItems, 0, 0, nullptr}}, Case{2, {0, 2970, 2100, nullptr}},
                          Case{3, {0, 0, 0, last.c_str()}}}) {
        PaperAnswer answer;
        int error = -1;
        ASSERT_EQ(Ddd_FindPaperItem(h.get(), 8, c.mode, &c.query, &answer, &error), 1) << c.mode;
        EXPECT_EQ(answer.code, kItems);
        EXPECT_EQ(std::u16string(answer.name), last);
        Ddd_FreePaperItem(&answer);
    }
    EXPECT_EQ(Ddd_IsValueInModel(h.get(), 8, kItems), 1);
    EXPECT_EQ(Ddd_IsValueInModel(h.get(), 8, kItems + 1), 0);
}

// A feature that lists one item thirty thousand times, an item whose text value no number
// equals: each step of the search finds no target at once (it used to walk the whole list for
// every entry of it).
TEST(ModelQueries, PaperSearchOverOneItemListedThousandsOfTimes) {
    ModelWriter w;
    w.Add(ddd::kKindSizePair, 1, SizePair{2100, 2970, 2100, 2970});
    w.Add(ddd::kKindPaper, 9, Paper{Str::Inline("A4"), 0, 1, 1, 1, 0, 0, 0, 0, 0});
    Item item = NamedItem("Auto", Value::Text(Str::Inline("Auto")));
    item.refKind = ddd::kKindPaper;
    item.refKey = 9;
    w.Add(ddd::kKindItem, 1, item);
    // 30000 keys of two bytes take 60000 bytes, which keeps the list below the limit of 64 KiB, so
    // the feature still parses.
    w.Add(ddd::kKindFeature, 8, NamedFeature("Paper Size", std::vector<std::uint16_t>(30000, 1)));
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    // Code, size and name all fit the stored paper 9, so each mode has something to match on the
    // paper side. The searches still fail because the one item listed holds a text where a numeric
    // code is needed.
    const PaperQuery query{9, 2100, 2970, u"A4"};
    for (int mode = 1; mode <= 3; ++mode) {
        PaperAnswer answer;
        int error = -1;
        EXPECT_EQ(Ddd_FindPaperItem(h.get(), 8, mode, &query, &answer, &error), 0) << mode;
        EXPECT_EQ(error, 2);
    }
}

// A text item beside numeric items: a number asked is compared only with the numbers (a text
// compared with it read the caller's four bytes as a terminated text, past them into the
// stack); a text asked with its size is compared only with the texts.
TEST(ModelQueries, ValuesAreComparedOnlyAsTheTypeBothSidesHave) {
    ModelWriter w;
    w.Add(ddd::kKindFeature, 0x0300, NamedFeature("Mode", {1, 2, 3}));
    w.Add(ddd::kKindItem, 1, NamedItem("Auto", Value::Text(Str::Inline("Auto"))));
    w.Add(ddd::kKindItem, 2, NamedItem("Fine", Value::U32(0x00410041)));
    // 0x0041 equals the low half of the value of Fine, so a comparison cut to 16 bits would take
    // the one for the other. The questions below expect each number to find its own item.
    w.Add(ddd::kKindItem, 3, NamedItem("Half", Value::U16(0x0041, ddd::kTypeUint16)));
    Handle h = Open(w.Build());
    ASSERT_TRUE(h);
    EXPECT_EQ(Ddd_IsValueInModel(h.get(), 0x0300, 0x00410041), 1);
    EXPECT_EQ(Ddd_IsValueInModel(h.get(), 0x0300, 0), 0);
    WCHAR* text = nullptr;
    const DWORD fine = 0x00410041, half = 0x00000041;
    ASSERT_EQ(Ddd_GetValueText(h->model, h->base, 0x0300, &fine, &text), kDddOk);
    EXPECT_EQ(Take(text), u"Fine");
    ASSERT_EQ(Ddd_GetValueText(h->model, h->base, 0x0300, &half, &text), kDddOk);
    EXPECT_EQ(Take(text), u"Half");

    struct Case {
        ModelValueRef value;
        int result;
        const char16_t* name;
    };
    static const char16_t kAuto[] = u"Auto";
    static const char16_t kAutoLonger[] = {u'A', u'u', u't', u'o', u'x'};  // no terminator
    const DWORD number = 0x00410041;
    // The text as a model lists it after a one-byte value: at an odd address.
    static const BYTE kOddAuto[] = {0, 'A', 0, 'u', 0, 't', 0, 'o', 0, 0, 0};
    // Sizes are in bytes: kAuto is 10 with its terminator. The first 8 bytes of kAutoLonger are
    // Auto and match, while all 10 read Autox and do not. Starting at index 1, kOddAuto holds the
    // same 10 bytes as kAuto. The last case reads the first two bytes of 0x00410041, which are
    // 0x0041, and so finds Half.
    const Case cases[] = {
        {{ddd::kTypeText, sizeof kAuto, kAuto}, kDddOk, u"Auto"},
        {{ddd::kTypeText, sizeof kAuto, kOddAuto + 1}, kDddOk, u"Auto"},
        {{ddd::kTypeText, 8, kAutoLonger}, kDddOk, u"Auto"},  // its size ends the text
        {{ddd::kTypeText, sizeof kAutoLonger, kAutoLonger}, kDddNotFound, nullptr},
        {{ddd::kTypeUint32, 4, &number}, kDddOk, u"Fine"},
        {{ddd::kTypeUint16, 2, &number}, kDddOk, u"Half"},  // zero-extended: 0x41
    };
    for (const Case& c : cases) {
        WORD kind = 0;
        ModelRecord* r = nullptr;
        ASSERT_EQ(Ddd_GetSettingRecordOfValue(0, h->model, h->base, 0x0300, &c.value, &kind, &r),
                  c.result);
        // The case that finds nothing leaves the record null, so there is no name to compare and
        // nothing to free.
        if (!r) continue;
        EXPECT_EQ(kind, ddd::kKindItem);
        EXPECT_EQ(*Ddd_GetRecordName(r), c.name);
        Ddd_FreeRecord(&r, -1);
    }
    // The paper search over such a feature reads no more than the numbers it holds.
    PaperAnswer answer;
    int error = -1;
    // No item holds 9: one is a text and the others are 0x00410041 and 0x0041, so the search ends
    // with error 2.
    const PaperQuery query{9, 0, 0, nullptr};
    EXPECT_EQ(Ddd_FindPaperItem(h.get(), 0x0300, 1, &query, &answer, &error), 0);
    EXPECT_EQ(error, 2);
}

}  // namespace
