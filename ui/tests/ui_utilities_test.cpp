// The framework's stateless helpers, with the resource module of the driver folder in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "plat/facts.h"
#include "plat/gdi_dc.h"
#include "plat/script.h"
#include "resource_module_fixture.h"
#include "ui/base/ui_utilities.h"

namespace {

// Frees the string it reads, so a text may be passed just once. Null becomes "<null>" and cannot
// be mistaken for an empty text.
std::u16string Take(WCHAR* text) {
    std::u16string out = text ? text : u"<null>";
    if (text) GlobalFree(text);
    return out;
}

// Clears the recorded message boxes before each test, so a test that counts boxes sees its own.
class ResourcesTest : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        plat::ClearMessageBoxCalls();
    }
};

}  // namespace

// For 392 to 394 the stored form is a power of two. Setting 392 stores 8 * 2^n for a shown n: 28
// gives 2^31, which fills the sign bit and reads as INT32_MIN, and 29 no longer fits. A stored
// value between two powers goes up, so 257 shows as -2, the code for 512.
TEST(UiUtilities, SettingValuesBetweenTheirShownAndStoredForms) {
    struct Case {
        int direction;
        WORD ddmid;
        std::int32_t in;
        int result;
        std::int32_t out;
    };
    // For 268 the stored form is ten times the shown one, and the way back cuts toward zero: -15 /
    // 10 gives -1. Setting 20 has no conversion; the answer is 0, yet the value is still written,
    // cut to its low 16 bits, so 0x12345 becomes 0x2345.
    const Case cases[] = {
        {kShownToStored, 393, -4, 1, 128},
        {kStoredToShown, 393, 128, 1, -4},
        {kStoredToShown, 393, 256, 1, -3},
        {kStoredToShown, 393, 257, 1, -2},
        {kShownToStored, 393, -3, 1, 256},
        {kShownToStored, 394, 0, 1, 8 * 65536},
        {kStoredToShown, 392, 8, 1, 0},
        {kShownToStored, 268, -15, 1, -150},
        {kStoredToShown, 268, -15, 1, -1},
        {kStoredToShown, 1856, 99, 1, 9},
        {kShownToStored, 20, 600, 0, 600},
        {kShownToStored, 20, 0x12345, 0, 0x2345},
        // A typed code whose value passes 32 bits has no stored form: not converted.
        {kShownToStored, 392, 28, 1, INT32_MIN},
        {kShownToStored, 392, 29, 0, 29},
        {kShownToStored, 394, 12, 1, INT32_MIN},
        {kShownToStored, 394, 13, 0, 13},
        {kShownToStored, 393, 99, 0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ddmid << " " << c.in);
        DWORD out = 0;
        EXPECT_EQ(Utl_ConvertSettingValue(c.direction, c.ddmid, 0, &c.in, &out), c.result);
        // The output is a DWORD, so it is compared as a signed number to let negative results
        // match.
        EXPECT_EQ(static_cast<std::int32_t>(out), c.out);
    }
    DWORD out = 0;
    // A null input is answered with 0.
    EXPECT_EQ(Utl_ConvertSettingValue(1, 268, 0, nullptr, &out), 0);
}

// Results are cut toward zero, not rounded: 100 / 2.54 = 39.37 gives 39 for setting 460. Settings
// 268 and 324 use steps twice as large, so 100 / 5.08 = 19.69 gives 19, and -100 gives -19.
TEST(UiUtilities, LengthsAndTheirDecimals) {
    EXPECT_EQ(Utl_MmToInchValue(100, 268), 19);
    EXPECT_EQ(Utl_MmToInchValue(100, 460), 39);
    EXPECT_EQ(Utl_MmToInchValue(-100, 324), -19);
    EXPECT_EQ(Utl_InchToMmValue(100), 254);
    struct Case {
        WORD ddmid;
        int inches, result, decimals;
    };
    // Inches take one decimal more than millimetres for the settings checked both ways. Setting 20
    // is no length: the answer is 0 and the -1 set beforehand stays.
    for (const Case& c :
         {Case{460, 1, 1, 2}, Case{460, 0, 1, 1}, Case{1864, 1, 1, 2}, Case{5889, 0, 1, 1},
          Case{5928, 1, 1, 2}, Case{268, 1, 1, 1}, Case{324, 0, 1, 0}, Case{20, 1, 0, -1}}) {
        int decimals = -1;
        EXPECT_EQ(Utl_GetLengthDecimals(c.ddmid, c.inches, &decimals), c.result) << c.ddmid;
        EXPECT_EQ(decimals, c.decimals) << c.ddmid;
    }
    MarginQuad quad{{1, 2, 3, 4}};
    // Side 2 picks the third of the four values, 30; the other three arguments are ignored and the
    // other sides keep their values.
    EXPECT_EQ(Utl_SetMarginSide(&quad, 2, 10, 20, 30, 40), 1);
    EXPECT_EQ(quad.side[2], 30);
    EXPECT_EQ(quad.side[1], 2);
    std::int32_t l = 0, t = 0, r = 0, b = 0;
    // kAllSides fills the four outputs in one call, in the order of the side array.
    EXPECT_EQ(Utl_GetMarginSide(&quad, kAllSides, &l, &t, &r, &b), 1);
    EXPECT_EQ((std::vector<std::int32_t>{l, t, r, b}), (std::vector<std::int32_t>{1, 2, 30, 4}));
}

// Parsing accepts what fits either a signed or an unsigned 32-bit number, from -2147483648 to
// 4294967295. Negative numbers come back as their two's complement, so "-1" gives 0xFFFFFFFF. A
// lone sign, an empty text or a trailing letter is refused.
TEST(UiUtilities, NumbersParsedAndFormatted) {
    struct Parse {
        const char* text;
        int result;
        DWORD value;
    };
    for (const Parse& p :
         {Parse{"4294967295", 1, 4294967295u}, Parse{"-2147483648", 1, 0x80000000u},
          Parse{"+17", 1, 17}, Parse{"-1", 1, 0xFFFFFFFFu}, Parse{"4294967296", 0, 0},
          Parse{"+4294967296", 0, 0}, Parse{"-2147483649", 0, 0}, Parse{"", 0, 0},
          Parse{"12a", 0, 0}, Parse{"12345678901", 0, 0}, Parse{"-", 0, 0}}) {
        DWORD value = 0;
        EXPECT_EQ(Utl_ParseInt32(p.text, &value), p.result) << p.text;
        EXPECT_EQ(value, p.value) << p.text;
    }
    struct Format {
        DWORD flags;
        int decimals, isSigned;
        DWORD value;
        const char16_t* text;
    };
    // The decimals say how many digits stand behind the point: 12345 with 2 gives "123.45", and -5
    // gives "-0.05" with zeros filled in. Adding 0x100 to the flags drops decimals that are zero,
    // so 250 with 1 becomes "25" instead of "25.0".
    for (const Format& f : {Format{0x140, 1, 0, 250, u"25"}, Format{0x40, 1, 0, 250, u"25.0"},
                            Format{0x40, 2, 1, static_cast<DWORD>(-5), u"-0.05"},
                            Format{0x40, 2, 0, 12345, u"123.45"}, Format{0x40, 2, 0, 100, u"1.00"},
                            Format{0x40, 0, 0, 12, u"12"}}) {
        WCHAR* text = nullptr;
        EXPECT_EQ(Utl_FormatFixedPoint(&text, f.decimals, f.isSigned, f.flags, f.value), 1);
        EXPECT_EQ(Take(text), f.text);
    }
    WCHAR* text = nullptr;
    // With 0x100 and no 0x40 the call fails and hands out no text, so there is nothing to free.
    EXPECT_EQ(Utl_FormatFixedPoint(&text, 1, 0, 0x100, 250), 0);
    EXPECT_EQ(text, nullptr);

    BYTE bytes[8] = {};
    // Blanks and tabs around an entry and the comma at the end are skipped. Entries are
    // hexadecimal with or without 0x, and "161" keeps its low byte, 0x61.
    EXPECT_EQ(Utl_ParseHexByteList(u" 0x41 , 5A,\t161,", bytes), 3);
    EXPECT_EQ(bytes[0], 0x41);
    EXPECT_EQ(bytes[1], 0x5A);
    EXPECT_EQ(bytes[2], 0x61);
    // Without a buffer the entries are merely counted, which lets a caller find the size first.
    EXPECT_EQ(Utl_ParseHexByteList(u"81,40", nullptr), 2);
}

TEST(UiUtilities, TextsCutFoundAndJoined) {
    WCHAR* out = nullptr;
    int length = -1;
    ASSERT_EQ(Utl_ExtractEnclosed(&out, &length, u"A (B)", u'(', u')'), 1);
    EXPECT_EQ(Take(out), u"B");
    // Nothing between the marks is still a success: the caller gets an allocated empty text with
    // length 0 and has to free it.
    ASSERT_EQ(Utl_ExtractEnclosed(&out, &length, u"A ()", u'(', u')'), 1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(Take(out), u"");
    // An inner pair belongs to the enclosed text, so the cut does not end at the first closing
    // mark.
    ASSERT_EQ(Utl_ExtractEnclosed(&out, &length, u"A (B (C) D)", u'(', u')'), 1);
    EXPECT_EQ(Take(out), u"B (C) D");
    EXPECT_EQ(Utl_ExtractEnclosed(&out, &length, u"A (B", u'(', u')'), 0);
    EXPECT_EQ(Utl_ExtractEnclosed(&out, &length, u"A", u'(', u')'), 0);

    WCHAR buffer[6] = u"ab";
    // The capacity of 6 includes the terminator, so "ab" leaves room for three more characters.
    // Cutting the text is no failure; the answer is 1.
    EXPECT_EQ(Utl_AppendBounded(buffer, u"cdefgh", 6), 1);
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    EXPECT_EQ(Utl_AppendBounded(buffer, nullptr, 6), 0);
    EXPECT_EQ(std::u16string(Utl_FileNamePart(u"C:\\Forms\\a.prn")), u"a.prn");
    EXPECT_EQ(std::u16string(Utl_FileNamePart(u"a.prn")), u"a.prn");
    EXPECT_EQ(Utl_IsTallRowId(-3), 1);
    EXPECT_EQ(Utl_IsTallRowId(-2), 0);
}

// Row heights and icon columns follow the screen's density from version 6.0 on, truncated.
TEST(UiUtilities, PixelLengthsScaleWithTheScreensDensity) {
    struct Case {
        DWORD major;
        int dpi, value, index, scaled;
    } cases[] = {
        {6, 96, 26, LOGPIXELSX, 26},    {6, 120, 26, LOGPIXELSX, 32},
        {6, 144, 15, LOGPIXELSY, 22},   {6, 120, 15, 0, 18},
        {6, 120, -15, LOGPIXELSY, -18}, {6, 200, 14, LOGPIXELSX, 29},  // 29.17
        {5, 144, 26, LOGPIXELSX, 26},  // before 6.0 the design's pixels stay
    };
    // The locale facts sit behind a lock slot that the library's start creates.
    ASSERT_TRUE(Sys_InitAllLocks());
    // The table works out as value * dpi / 96: 26 * 120 / 96 = 32.5 gives 32, and -15 * 120 / 96 =
    // -18.75 gives -18, cut toward zero.
    for (const Case& c : cases) {
        plat::OsVersionFacts version;
        version.major = c.major;
        plat::SetOsVersion(version);
        // The version is remembered after the first query, so it has to be reset for the version
        // just set to take effect.
        Sys_ResetLocaleFacts();
        // Set before the device context is created, so that the context belongs to the new
        // density.
        plat::SetScreenDpi(c.dpi);
        HDC dc = CreateCompatibleDC(nullptr);
        EXPECT_EQ(Utl_ScaleForDpi(dc, c.value, c.index), c.scaled)
            << c.major << " " << c.dpi << " " << c.value;
        // Without a device context there is no density to read, and the value comes back unscaled.
        EXPECT_EQ(Utl_ScaleForDpi(nullptr, c.value, c.index), c.value);
        DeleteDC(dc);
    }
    // Version, remembered facts and density are shared by the whole process and go back to their
    // defaults for the tests that follow.
    plat::SetOsVersion({});
    Sys_ResetLocaleFacts();
    plat::SetScreenDpi(96);
}

TEST_F(ResourcesTest, ByteTablesTextsAndBoxesFromTheResourceModule) {
    // The list of resource ids ends at the 0. The tables are joined in this order in one block,
    // which the caller frees.
    const UINT digitsAndLetters[] = {9219, 9220, 0};
    BYTE* table = Utl_LoadByteTable(digitsAndLetters);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<BYTE>(table, table + 10),
              (std::vector<BYTE>{0x30, 0x39, 0x41, 0x5A, 0x61, 0x7A, 0, 0, 0, 0}));
    GlobalFree(table);

    WCHAR* text = nullptr;
    ASSERT_EQ(Utl_FormatResourceString(nullptr, &text, 0, 9243, 50), 1);
    EXPECT_EQ(Take(text), u", 50%");
    // Too long for its capacity: nothing is handed out.
    EXPECT_EQ(Utl_FormatResourceString(nullptr, &text, 5, 9243, 50), 0);
    // The text freed above was still in this variable, so null shows that the failed call cleared
    // it. The formatted ", 50%" has 5 characters and needs a sixth place for the terminator, more
    // than the capacity of 5.
    EXPECT_EQ(text, nullptr);

    // One answer is lined up, for the first box; the second box gets IDOK.
    plat::SetMessageBoxAnswers({IDNO});
    // Caption and text are each given either as a string id or as kTextGiven with a pointer, and
    // the calls here mix the two ways.
    EXPECT_EQ(Utl_MessageBoxFromResources(nullptr, 265, nullptr, MB_YESNO, kTextGiven, u"Go?"),
              IDNO);
    EXPECT_EQ(Utl_MessageBoxFromResources(nullptr, kTextGiven, u"Own", MB_OK, 265, nullptr), IDOK);
    // A text announced as given but null is refused with -1 before a box appears, which is why
    // just two boxes are counted below.
    EXPECT_EQ(Utl_MessageBoxFromResources(nullptr, kTextGiven, u"Own", MB_OK, kTextGiven, nullptr),
              -1);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Printer Settings");
    EXPECT_EQ(boxes[0].text, u"Go?");
    EXPECT_EQ(boxes[1].caption, u"Own");
    EXPECT_EQ(boxes[1].text, u"Printer Settings");
}

// A folder counts only by its full path: what the current directory happens to be changes
// nothing, and the test leaves the current directory alone.
TEST_F(ResourcesTest, FolderAccessIsByFullPathOnly) {
    ASSERT_EQ(Utl_CreateFolderPath(u"C:\\Forms\\Inner"), 1);
    // The current directory is set to the parent of Inner, so the relative path "Inner" would be
    // found if the check relied on it.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Forms"));
    const struct {
        const char16_t* path;
        int accessible;
    } cases[] = {
        {u"C:\\Forms\\Inner", 1},
        {u"C:\\Forms\\Inner\\", 1},
        {u"C:\\Forms\\Missing", 0},
        {u"Inner", 0},  // relative: found only through the current directory
        {u".", 0},
        {u"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utl_IsFolderAccessible(c.path), c.accessible) << plat::ToUtf8(c.path);
        // The directory is read after each call, so a check that changes into the folder and stays
        // there would be noticed.
        WCHAR current[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, current);
        EXPECT_EQ(std::u16string(current), u"C:\\Forms");
    }
    // A file is no folder.
    HANDLE file = CreateFileW(u"C:\\Forms\\note.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The handle was opened without sharing, so it is closed before the path is checked.
    CloseHandle(file);
    EXPECT_EQ(Utl_IsFolderAccessible(u"C:\\Forms\\note.txt"), 0);
}

TEST_F(ResourcesTest, FoldersAndTheMachineKey) {
    EXPECT_EQ(Utl_IsFolderAccessible(u"C:\\Deep\\er\\still"), 0);
    // Creates the missing parents along with the last folder. The second call below finds the path
    // in place and answers 1 as well, so callers need not check first.
    EXPECT_EQ(Utl_CreateFolderPath(u"C:\\Deep\\er\\still"), 1);
    EXPECT_EQ(Utl_IsFolderAccessible(u"C:\\Deep\\er\\still"), 1);
    EXPECT_EQ(Utl_CreateFolderPath(u"C:\\Deep\\er\\still"), 1);
    EXPECT_EQ(Utl_CanWriteMachineKey(), 1);
    HKEY machine = nullptr;
    // A null subkey opens the machine key itself, the place where the write check would have left
    // its value.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &machine), ERROR_SUCCESS);
    DWORD size = 0;
    // The value is expected to be gone, so the check leaves no trace in the registry.
    EXPECT_EQ(RegQueryValueExW(machine, u"WriteCheck", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(machine);
}
