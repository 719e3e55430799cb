// The font substitution table: built from the model's device fonts, looked up, edited pair by
// pair, stored as chunked printer data and read back only when the stored bytes form a whole
// table (a damaged one gives way to the model's table).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/services/sys_text.h"
#include "core/storage/chunked_data.h"
#include "core/storage/font_sub_table.h"
#include "model_test_support.h"
#include "modelgen/model_writer.h"
#include "printer_fixture.h"

using namespace modelgen;

namespace {

// A table from its strings: each with its terminator, then the final zero.
std::u16string T(std::initializer_list<std::u16string> strings) {
    std::u16string table;
    // The terminator is added even for an empty string, so a pair may have an empty device font.
    // An empty list gives a table of just the final zero.
    for (const std::u16string& s : strings)
        table.append(s).push_back(0);
    table.push_back(0);
    return table;
}

// A table's characters up to and including its final zero; the block is freed.
std::u16string Take(WCHAR* table) {
    // A null table becomes a readable text, so a failed call shows up as a mismatch and not as a
    // crash.
    if (!table) return u"<none>";
    size_t at = 0;
    // Only the face position is tested for the end. An empty device font is therefore stepped over
    // as part of its pair, while an empty face name ends the table.
    while (table[at] != 0) {
        at += std::u16string_view(table + at).size() + 1;  // face
        at += std::u16string_view(table + at).size() + 1;  // device font
    }
    std::u16string copy(table, at + 1);
    GlobalFree(table);
    return copy;
}

// Describes one device font with the face names it replaces. The list may be empty.
DeviceFont Font(const std::string& name, std::initializer_list<std::string> faces) {
    DeviceFont font;
    font.name = Str::Inline(name);
    for (const std::string& face : faces)
        font.facesA.push_back(Str::Inline(face));
    return font;
}

ModelPtr ModelWith(const std::vector<DeviceFont>& fonts) {
    ModelWriter w;
    // Fonts are numbered from 1 in list order, and the tests expect the built table to follow that
    // order.
    for (size_t i = 0; i < fonts.size(); ++i)
        w.Add(11, static_cast<std::uint16_t>(i + 1), fonts[i]);
    return OpenInMemory(w.Build());
}

using FontSubTable = PrinterTest;

TEST_F(FontSubTable, BuiltFromTheModelsDeviceFonts) {
    // A model without device fonts still gives a table, holding only the final zero. Null is kept
    // for a missing model.
    EXPECT_EQ(Take(Prd_BuildFontSubTable(ModelWith({}).get())), std::u16string(1, 0));

    // Each face makes its own pair, so Courier appears as the device font three times, and Symbol,
    // which has no faces, adds nothing.
    ModelPtr model = ModelWith({Font("Courier", {"Courier New", "Courier", "Courier 10"}),
                                Font("Symbol", {}), Font("CG Times", {"Times New Roman"})});
    EXPECT_EQ(Take(Prd_BuildFontSubTable(model.get())),
              T({u"Courier New", u"Courier", u"Courier", u"Courier", u"Courier 10", u"Courier",
                 u"Times New Roman", u"CG Times"}));
    EXPECT_EQ(Prd_BuildFontSubTable(nullptr), nullptr);
}

TEST_F(FontSubTable, BuildGrowsPastItsFirstBlock) {
    // 40 pairs of 60 bytes, and one face name longer than a whole growth step.
    std::vector<DeviceFont> fonts;
    std::u16string expected;
    for (int i = 0; i < 40; ++i) {
        const std::string face = "Face number " + std::to_string(100 + i);
        fonts.push_back(Font("Device " + std::to_string(100 + i), {face}));
        expected.append(plat::FromUtf8(face)).push_back(0);
        expected.append(plat::FromUtf8("Device " + std::to_string(100 + i))).push_back(0);
    }
    // The last pair alone needs 906 characters, 901 for the face and 5 for the device font, so one
    // step of growth must be able to cover more than the usual amount.
    const std::string longFace(900, 'L');
    fonts.push_back(Font("Long", {longFace}));
    expected.append(plat::FromUtf8(longFace)).push_back(0);
    expected.append(u"Long").push_back(0);
    expected.push_back(0);
    EXPECT_EQ(Take(Prd_BuildFontSubTable(ModelWith(fonts).get())), expected);
}

TEST_F(FontSubTable, FindTakesTheFirstExactFace) {
    const std::u16string table =
        T({u"Arial", u"Helvetica", u"Times", u"CG Times", u"Arial", u"Univers"});
    const WCHAR* found = Prd_FindFontSub(table.c_str(), u"Arial");
    ASSERT_NE(found, nullptr);
    // The result points into the caller's table and is not a copy: "Arial" and its zero take 6
    // characters, so the device font starts at offset 6. It stays valid only as long as the table
    // does.
    EXPECT_EQ(found, table.c_str() + 6);
    EXPECT_EQ(std::u16string(found), u"Helvetica");
    EXPECT_EQ(std::u16string(Prd_FindFontSub(table.c_str(), u"Times")), u"CG Times");
    // These fail for different reasons: another letter case, names that occur only as device
    // fonts, a mere beginning of a face, and the empty name, which must not match the final zero.
    for (const char16_t* absent : {u"arial", u"Helvetica", u"CG Times", u"Tim", u""})
        EXPECT_EQ(Prd_FindFontSub(table.c_str(), absent), nullptr) << plat::ToUtf8(absent);
    EXPECT_EQ(Prd_FindFontSub(nullptr, u"Arial"), nullptr);
    EXPECT_EQ(Prd_FindFontSub(table.c_str(), nullptr), nullptr);
}

TEST_F(FontSubTable, EditReplacesRemovesOrAppends) {
    const std::u16string abc = T({u"A", u"Dev A", u"Bee", u"Dev B", u"C", u"Dev C"});
    // The longest device name accepted with the face "F": 2 characters for the face and 74 for
    // this name, zeros included, make 76 characters or 152 bytes.
    const std::u16string longest(73, u'd');
    struct Case {
        std::u16string table;
        const char16_t* face;
        const char16_t* device;
        std::u16string expected;
    };
    // The device argument chooses the edit. A name replaces or appends, an empty name keeps the
    // pair with an empty device font, and null removes the pair. Removal is tried at the start,
    // middle and end, because the remaining pairs must close up each time.
    const Case cases[] = {
        {abc, u"Bee", u"New B", T({u"A", u"Dev A", u"Bee", u"New B", u"C", u"Dev C"})},
        {abc, u"C", u"", T({u"A", u"Dev A", u"Bee", u"Dev B", u"C", u""})},
        {abc, u"A", nullptr, T({u"Bee", u"Dev B", u"C", u"Dev C"})},
        {abc, u"Bee", nullptr, T({u"A", u"Dev A", u"C", u"Dev C"})},
        {abc, u"C", nullptr, T({u"A", u"Dev A", u"Bee", u"Dev B"})},
        {abc, u"bee", nullptr, abc},  // not present: a copy
        {abc, u"D", u"Dev D",
         T({u"A", u"Dev A", u"Bee", u"Dev B", u"C", u"Dev C", u"D", u"Dev D"})},
        {T({}), u"D", u"Dev D", T({u"D", u"Dev D"})},
        {T({u"A", u"Dev A"}), u"A", nullptr, T({})},
        // The new pair may take 152 bytes with its terminators, not more.
        {T({}), u"F", longest.c_str(), T({u"F", longest})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.face) + " -> " + (c.device ? plat::ToUtf8(c.device) : "none"));
        const std::u16string before = c.table;
        WCHAR* edited = Prd_EditFontSub(c.table.c_str(), c.face, c.device);
        ASSERT_NE(edited, nullptr);
        EXPECT_NE(edited, c.table.c_str());
        // The new block must be exactly as large as the table, with no spare room, so its size can
        // serve as the table's length.
        EXPECT_EQ(Sys_GetGlobalSize(edited), c.expected.size() * sizeof(WCHAR));
        EXPECT_EQ(Take(edited), c.expected);
        // The edit works on a new block, and the source table must come out unchanged.
        EXPECT_EQ(c.table, before);
    }
    // One character more makes the pair 154 bytes, and the edit is refused with null.
    const std::u16string tooLong(74, u'd');
    EXPECT_EQ(Prd_EditFontSub(abc.c_str(), u"F", tooLong.c_str()), nullptr);
    // An empty face is refused, since its zero would be read as the end of the table.
    EXPECT_EQ(Prd_EditFontSub(abc.c_str(), u"", u"Dev"), nullptr);
    EXPECT_EQ(Prd_EditFontSub(nullptr, u"A", u"Dev"), nullptr);
    EXPECT_EQ(Prd_EditFontSub(abc.c_str(), nullptr, u"Dev"), nullptr);
}

TEST_F(FontSubTable, StoredAsChunksOfTheTablesBytes) {
    // 768 bytes: one chunk; 770 bytes (one more character): two, the second of 2 bytes.
    for (size_t bytes : {size_t{768}, size_t{770}}) {
        // For 768 bytes this gives 384 - 4 = 380 characters of face. With its zero, "D", the zero
        // after that and the final zero, the table is back at 384 characters.
        const size_t faceUnits = bytes / 2 - 1 - 2 - 1;  // face, "D", their zeros, final zero
        const std::u16string table = T({std::u16string(faceUnits, u'f'), u"D"});
        ASSERT_EQ(table.size() * 2, bytes);
        ASSERT_EQ(Prd_WriteFontSubTable(printer_, nullptr, table.c_str()), 1);
        DWORD type = 0;
        std::vector<BYTE> raw;
        ASSERT_TRUE(Raw(u"FontSubTableSize", &type, &raw));
        // The size is stored as four bytes, lowest first: 770 is 0x0302 and so reads 2, 3, 0, 0.
        EXPECT_EQ(raw, std::vector<BYTE>({BYTE(bytes), BYTE(bytes >> 8), 0, 0}));
        ASSERT_TRUE(Raw(u"FontSubTable1", &type, &raw));
        EXPECT_EQ(raw.size(), 768u);
        if (bytes == 770) {
            ASSERT_TRUE(Raw(u"FontSubTable2", &type, &raw));
            EXPECT_EQ(raw.size(), 2u);
        } else {
            EXPECT_FALSE(Exists(u"FontSubTable2"));
        }
        EXPECT_EQ(Take(Prd_ReadFontSubTable(printer_)), table);
    }
    EXPECT_EQ(Prd_WriteFontSubTable(printer_, nullptr, nullptr), 0);
    HANDLE reader = Open(0);
    // The table itself is valid here, so the refusal comes from the handle.
    EXPECT_EQ(Prd_WriteFontSubTable(reader, nullptr, T({}).c_str()), 0);
    ClosePrinter(reader);
}

TEST_F(FontSubTable, InitKeepsAStoredTableAndWritesTheModelsOtherwise) {
    ModelPtr model = ModelWith({Font("Courier", {"Courier New"})});
    const std::u16string fromModel = T({u"Courier New", u"Courier"});
    EXPECT_EQ(Prd_ReadFontSubTable(printer_), nullptr);
    // With nothing stored yet, the first call writes the model's table.
    EXPECT_EQ(Prd_InitFontSubTable(printer_, nullptr, model.get()), 1);
    EXPECT_EQ(Take(Prd_ReadFontSubTable(printer_)), fromModel);

    const std::u16string own = T({u"Arial", u"Univers"});
    ASSERT_EQ(Prd_WriteFontSubTable(printer_, nullptr, own.c_str()), 1);
    // The call reports success again but must leave the stored table alone, or the user's
    // substitutions would be lost at each start.
    EXPECT_EQ(Prd_InitFontSubTable(printer_, nullptr, model.get()), 1);
    EXPECT_EQ(Take(Prd_ReadFontSubTable(printer_)), own);

    // The printer holds a good table at this point, yet a missing model still makes the call fail.
    EXPECT_EQ(Prd_InitFontSubTable(printer_, nullptr, nullptr), 0);
    EXPECT_EQ(Prd_InitFontSubTable(nullptr, nullptr, model.get()), 0);
}

// Stored bytes that are not a whole table: never handed out, and replaced by the model's table.
TEST_F(FontSubTable, DamagedStoredTableGivesWayToTheModels) {
    ModelPtr model = ModelWith({Font("Courier", {"Courier New"})});
    const std::u16string fromModel = T({u"Courier New", u"Courier"});
    const std::u16string good = T({u"Arial", u"Univers"});
    struct Case {
        const char* what;
        std::u16string units;
        bool oddByte;
    };
    // The good table is 15 characters or 30 bytes, and each case breaks one property of a whole
    // table: an even byte count, complete pairs, or a final zero that is also the last character.
    const Case cases[] = {
        {"half a character", good, true},
        {"no final zero", good.substr(0, good.size() - 1), false},
        {"face without device font", std::u16string(u"Arial\0Univers\0Times\0", 20), false},
        {"bytes after the final zero", good + u"X", false},
        {"text without terminator", u"Arial", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(c.units.data()),
                                reinterpret_cast<const BYTE*>(c.units.data() + c.units.size()));
        if (c.oddByte) bytes.push_back(0);
        // The raw chunk writer is used because it takes any bytes with their count, while the
        // table writer gets only a pointer and must find the end itself.
        ASSERT_EQ(Prd_WriteIndexedData(printer_, bytes.data(), static_cast<DWORD>(bytes.size()),
                                       kPrdFontSubTable),
                  1);
        EXPECT_EQ(Prd_ReadFontSubTable(printer_), nullptr);
        // Unlike a good stored table, a damaged one is overwritten here, so the next read gets the
        // model's pairs.
        EXPECT_EQ(Prd_InitFontSubTable(printer_, nullptr, model.get()), 1);
        EXPECT_EQ(Take(Prd_ReadFontSubTable(printer_)), fromModel);
    }
}

using SampleFontSubTable = SamplePrinterTest;

TEST_F(SampleFontSubTable, LoadTakesTheStoredTableElseThePrintersModel) {
    // Nothing has been stored by the test yet, so the pairs come from the sample printer's model.
    // Only the printer handle is passed, and the load finds the model through it.
    EXPECT_EQ(
        Take(Prd_LoadFontSubTable(printer_)),
        T({u"Courier New", u"Courier", u"Courier", u"Courier", u"Lucida Console", u"Letter Gothic",
           u"Times New Roman", u"CG Times", u"Times", u"CG Times", u"Arial", u"Univers"}));
    const std::u16string own = T({u"Arial", u"Univers"});
    ASSERT_EQ(Prd_WriteFontSubTable(printer_, nullptr, own.c_str()), 1);
    // Once a table is stored it wins as a whole: the single pair comes back without any of the
    // model's pairs mixed in.
    EXPECT_EQ(Take(Prd_LoadFontSubTable(printer_)), own);
    EXPECT_EQ(Prd_LoadFontSubTable(nullptr), nullptr);
}

}  // namespace
