// The delivered resource module and the driver libraries' own string tables, loaded the way
// the libraries load them: the file name from string 32767, the module from the driver folder
// as a data file, and the texts by the ids the driver code asks for within its buffer limits.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/gdi_bitmaps.h"
#include "plat/library.h"
#include "plat/machine.h"

namespace {

// Puts three modules into the driver folder before each test, so a test can load them from there
// by bare file name. LoadData turns a name into a module handle, and Text reads one string from
// that handle; the picture and dialog tests pass the same handle to the icon, bitmap, resource and
// dialog calls instead. The tests hand nothing to one another and can run in any order.
class ResourceModule : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        DWORD error = 0;
        // A failed install is fatal here, and the test framework then skips the test body, so no
        // test runs against a half-filled folder.
        for (const char* name : {"vqprnres.xrs", "vqprnui_strings.xrs", "vqrender_strings.xrs"})
            ASSERT_TRUE(plat::InstallModule(
                std::string(VQ_LIBRARY_DIR) + "/" + name,
                std::u16string(plat::kDriverFolder) + plat::FromUtf8(name), &error))
                << name;
    }
    // Folder and name are joined with nothing between them, just as SetUp does for the install, so
    // both arrive at the same path. The flags load the file without running its entry point or
    // loading its imports, which is enough for reading resources. The result is null on failure,
    // so callers check it first.
    static HMODULE LoadData(std::u16string_view name) {
        std::u16string path = std::u16string(plat::kDriverFolder) + std::u16string(name);
        return LoadLibraryExW(path.c_str(), nullptr,
                              LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    }
    // The returned count sets the length, not a search for the terminator. An id with no string
    // gives a count of 0 and so an empty result, without reading the unset buffer. Texts are cut
    // at 1023 characters.
    static std::u16string Text(HMODULE module, UINT id) {
        WCHAR buffer[1024];
        int n = LoadStringW(module, id, buffer, 1024);
        return std::u16string(buffer, static_cast<size_t>(n));
    }
};

// Follows the chain in two steps: a library's own table yields a file name, and that name, not a
// literal, is what gets loaded next.
TEST_F(ResourceModule, EachLibraryNamesTheSettingsLibraryAndTheResourceModule) {
    for (const char16_t* table : {u"vqprnui_strings.xrs", u"vqrender_strings.xrs"}) {
        HMODULE own = LoadData(table);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(Text(own, 32766), u"vqddm.dll");
        std::u16string name = Text(own, 32767);
        EXPECT_EQ(name, u"vqprnres.xrs");
        // This has to hold before LoadData builds the path from the same two parts. The sum leaves
        // out the terminator.
        ASSERT_LE(plat::kDriverFolder.size() + name.size(), 260u);
        HMODULE resources = LoadData(name);
        ASSERT_NE(resources, nullptr) << GetLastError();
        EXPECT_EQ(Text(resources, 265), u"Printer Settings");
        // Both handles are released in each round, so the second table starts with its own loads.
        EXPECT_TRUE(FreeLibrary(resources));
        EXPECT_TRUE(FreeLibrary(own));
    }
}

TEST_F(ResourceModule, AnswersTheTextsTheDriverCodeReliesOn) {
    HMODULE module = LoadData(u"vqprnres.xrs");
    ASSERT_NE(module, nullptr);
    // The whole text is compared because %c is a format slot for the drive letter; losing or
    // changing it would break the formatting.
    EXPECT_EQ(Text(module, 5),
              u"Unable to write to print file. \nCheck that you have sufficient disk space on %c "
              u"drive. \n\nClick \"OK\" to try again or \n\"Cancel\" to stop printing.");
    EXPECT_EQ(Text(module, 6), u"Error");
    EXPECT_EQ(Text(module, 16), u"Custom");
    EXPECT_EQ(Text(module, 460), u"mm");
    EXPECT_EQ(Text(module, 461), u"inch");
    EXPECT_EQ(Text(module, 2009).size(), 1u);            // a one-character separator
    EXPECT_EQ(Text(module, 5146), u"1033");              // a decimal language number
    EXPECT_EQ(Text(module, 17), u"1033");                // the same, as vqrender asks for it
    EXPECT_EQ(Text(module, 9374).substr(0, 2), u":\\");  // follows a drive letter
    // Ending in a backslash lets a further name be appended directly. For the next two ids only
    // the start is checked.
    EXPECT_EQ(Text(module, 9374).back(), u'\\');
    EXPECT_EQ(Text(module, 9378).substr(0, 2), u":\\");
    EXPECT_EQ(Text(module, 9369).substr(0, 2), u":\\");
    EXPECT_EQ(Text(module, 12345), u"");  // an id nobody asks for
}

TEST_F(ResourceModule, TextsFitTheBuffersTheirReadersUse) {
    HMODULE module = LoadData(u"vqprnres.xrs");
    ASSERT_NE(module, nullptr);
    struct Case {
        UINT id;
        // The largest allowed length in characters, without the terminator. Id 5146 holds "1033",
        // so it fills its limit of 4 exactly.
        size_t most;
    } cases[] = {
        {16, 32},   {389, 108}, {391, 256}, {451, 3},   {460, 31},   {461, 31},
        {466, 16},  {477, 7},   {730, 31},  {735, 30},  {5052, 32},  {5145, 20},
        {5146, 4},  {5157, 16}, {5174, 64}, {5178, 10}, {5179, 11},  {5180, 11},
        {5181, 11}, {5188, 16}, {5323, 32}, {5324, 32}, {5325, 11},  {9239, 6},
        {9240, 6},  {9241, 6},  {9242, 8},  {9243, 16}, {9244, 16},  {9000, 16},
        {9104, 16}, {9312, 16}, {265, 127}, {427, 127}, {9370, 250}, {9378, 258},
    };
    for (const Case& c : cases) {
        // Text's own limit of 1023 is well above the largest one listed, 258, so an overlong
        // string still shows up as too long.
        std::u16string text = Text(module, c.id);
        // A missing string has length 0 and would pass the length check, so presence is tested
        // separately.
        EXPECT_FALSE(text.empty()) << c.id;
        EXPECT_LE(text.size(), c.most) << c.id;
    }
}

TEST_F(ResourceModule, CharacterSetsAreWholeHexadecimalRanges) {
    HMODULE module = LoadData(u"vqprnres.xrs");
    ASSERT_NE(module, nullptr);
    // Single-byte sets hold {low, high} pairs, double-byte sets {lead, trail, lead, trail}.
    struct Case {
        UINT id;
        // How many listed values make up one range: 2 for a single-byte set, 4 for a double-byte
        // set.
        size_t group;
    } cases[] = {{9219, 2}, {9220, 2}, {9221, 2}, {9231, 2}, {9235, 2}, {9222, 4}, {9233, 4}};
    for (const Case& c : cases) {
        std::string text = plat::ToUtf8(Text(module, c.id));
        std::vector<unsigned> values;
        size_t at = 0;
        // The bound is <= so that an empty text or a trailing comma still yields an empty item,
        // which the digit check then rejects. For "81,9F" the first round takes "81" and moves to
        // 3; the second finds no comma, takes "9F" and stops.
        while (at <= text.size()) {
            size_t comma = text.find(',', at);
            std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
            ASSERT_TRUE(item.size() == 2 && isxdigit(item[0]) && isxdigit(item[1]))
                << c.id << ": " << text;
            values.push_back(std::stoul(item, nullptr, 16));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        // Fatal, because the loop below reads a full group at a time and an incomplete one would
        // take it past the end.
        ASSERT_EQ(values.size() % c.group, 0u) << c.id;
        for (size_t i = 0; i < values.size(); i += c.group) {
            // Lead and trail bytes join into one 16-bit number, so 81,40,9F,FC compares 0x8140
            // with 0x9FFC.
            unsigned low = c.group == 2 ? values[i] : values[i] * 256 + values[i + 1];
            unsigned high = c.group == 2 ? values[i + 1] : values[i + 2] * 256 + values[i + 3];
            EXPECT_NE(values[i], 0u) << c.id;  // a 0 low byte would end the table early
            EXPECT_LE(low, high) << c.id;
        }
    }
}

}  // namespace

namespace {

// Returning TRUE for WM_INITDIALOG lets the system set the initial focus; FALSE leaves every other
// message to the default dialog handling.
INT_PTR CALLBACK Shown(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

TEST_F(ResourceModule, HoldsThePicturesTheSheetsNumber) {
    HMODULE module = LoadData(u"vqprnres.xrs");
    ASSERT_NE(module, nullptr);
    // List entries on/off, value states, feed directions.
    for (WORD id : {252, 253, 384, 859, 1011, 1012}) {
        // Icons from LoadIconW are shared and must not be destroyed, unlike the bitmaps further
        // down.
        HICON icon = LoadIconW(module, MAKEINTRESOURCEW(id));
        ASSERT_NE(icon, nullptr) << id;
        plat::IconData data;
        ASSERT_TRUE(plat::GetIconData(icon, &data));
        EXPECT_EQ(data.width, 32) << id;  // the standard size of the two images each carries
        EXPECT_EQ(data.height, 32) << id;
    }
    struct Range {
        WORD first, last;
    };
    // The preview base and pattern, fixed pictures, illustrations by value, layout previews
    // and the page-preview layers.
    const Range ranges[] = {{373, 374},   {5138, 5140}, {5314, 5318}, {5320, 5325}, {5327, 5327},
                            {5329, 5330}, {5334, 5334}, {5337, 5350}, {5352, 5408}, {5410, 5514},
                            {5547, 5651}, {7504, 7506}, {7518, 7527}, {7597, 7719}};
    size_t loaded = 0;
    for (const Range& r : ranges) {
        for (WORD id = r.first; id <= r.last; ++id) {
            HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
            ASSERT_NE(bitmap, nullptr) << id;
            BITMAP facts{};
            EXPECT_EQ(GetObjectW(bitmap, sizeof facts, &facts), static_cast<int>(sizeof facts));
            EXPECT_GT(facts.bmWidth, 0) << id;
            // LoadBitmapW gives the caller its own object each time, so every bitmap is deleted
            // before the next id.
            EXPECT_TRUE(DeleteObject(bitmap));
            ++loaded;
        }
    }
    // The sum of all range lengths; changing a range means changing this number too.
    EXPECT_EQ(loaded, 437u);
    // Magenta, the key colour of page pictures, is in the pictures' own colour table.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(5341), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    // A bitmap resource has no file header: it starts with the 40-byte info header, and the colour
    // table follows. Entries are four bytes in the order blue, green, red, reserved, so the 16
    // compared here cover bytes 40 to 103.
    const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const BYTE magenta[] = {0xFF, 0x00, 0xFF, 0x00};
    bool keyed = false;
    for (int i = 0; i < 16; ++i)
        keyed = keyed || std::equal(magenta, magenta + 4, dib + 40 + i * 4);
    EXPECT_TRUE(keyed);
}

TEST_F(ResourceModule, ThePromptTemplateHoldsTheControlsItsProcedureUses) {
    HMODULE module = LoadData(u"vqprnres.xrs");
    ASSERT_NE(module, nullptr);
    // A modeless dialog returns as soon as its controls exist, so they can be looked up without a
    // message loop. It stays until DestroyWindow.
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(3550), nullptr, Shown, 0);
    ASSERT_NE(dialog, nullptr);
    for (int id : {3551, 3552, 3553, 1299, 1343, 1300, 1347, 3522, 3523, 3529, 3531, 3530, 3532,
                   IDOK, IDCANCEL})
        EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
    DestroyWindow(dialog);
}
