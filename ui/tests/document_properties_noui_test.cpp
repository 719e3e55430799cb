// The library's document properties without a sheet and its error texts, called directly over
// the core on a printer "Office" of the sample model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/tests/printer_fixture.h"
#include "plat/le_bytes.h"
#include "ui/base/error_text.h"
#include "ui/library/document_properties_noui.h"

namespace {

// Most of these tests fill a DOCUMENTPROPERTYHEADER, pass it to Ui_DocumentPropertiesNoUi and
// check both the answer and the bytes left in the output. Output vectors start out filled with
// 0xEE, so a byte the library did not write can be told from one it did. The ErrorText tests call
// Ui_FormatErrorText instead, and one of them needs no printer. The two offsets follow the layout
// of the wide DEVMODE: the 64-byte device name, four WORDs and the 4-byte dmFields put
// dmOrientation at 76 and dmPaperSize right after it at 78.
constexpr size_t kOrientationOffset = 76, kPaperSizeOffset = 78;

class NoUiTest : public SamplePrinterTest {
  protected:
    void SetUp() override {
        SamplePrinterTest::SetUp();
        // The base set-up has to succeed in giving a printer and the locks have to exist before a
        // test body enters the library.
        Sys_InitAllLocks();
    }
    // Runs one call and returns its answer. A null out becomes a null pdmOut, which turns a copy
    // into a size query; a null printer stands for the fixture's own.
    LONG Properties(DWORD mode, DEVMODEW* in, std::vector<BYTE>* out, HANDLE printer = nullptr) {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.hPrinter = printer ? printer : printer_;
        header.pdmIn = in;
        header.pdmOut = out ? reinterpret_cast<DEVMODEW*>(out->data()) : nullptr;
        header.fMode = mode;
        const LONG answer = Ui_DocumentPropertiesNoUi(&header);
        // Holds for every mode tried through this helper, even the call that answers -1: 220
        // public bytes plus 1336 private ones.
        EXPECT_EQ(header.cbOut, 1556u);
        return answer;
    }
    // A DEVMODE of the public part only, as an application of another driver hands it over.
    static std::vector<BYTE> PublicOnly(DWORD fields) {
        // Everything not stored below stays zero. That includes dmDriverExtra at offset 70, and
        // its zero is what says that no private part follows the 220 bytes.
        std::vector<BYTE> dm(220, 0);
        le::Store16(dm.data() + 64, DM_SPECVERSION);
        le::Store16(dm.data() + 68, 220);
        le::Store32(dm.data() + 72, fields);
        return dm;
    }
    // The result points into the vector's own storage, so it is valid only while the vector lives
    // and is not resized.
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) {
        return reinterpret_cast<DEVMODEW*>(bytes.data());
    }
};

}  // namespace

TEST_F(NoUiTest, SizeQueriesAndModesThatWriteNothing) {
    std::vector<BYTE> out(1556, 0xEE);
    // Without DM_COPY, or without a place to copy to, there is nothing to write. Mode 0 and the
    // copy with a null output answer with the size, whereas DM_PROMPT alone answers 1 and still
    // leaves the buffer untouched.
    EXPECT_EQ(Properties(0, nullptr, &out), 1556);
    EXPECT_EQ(Properties(DM_COPY, nullptr, nullptr), 1556);
    EXPECT_EQ(Properties(DM_PROMPT, nullptr, &out), 1);
    EXPECT_EQ(out, std::vector<BYTE>(1556, 0xEE));
}

TEST_F(NoUiTest, CopiesThePrintersSettingsMergedWithTheInput) {
    std::vector<BYTE> out(1556, 0xEE);
    ASSERT_EQ(Properties(DM_COPY, nullptr, &out), 1);
    EXPECT_EQ(Dm(out)->dmSize, 220);
    EXPECT_EQ(Dm(out)->dmDriverExtra, 1336);
    // The private part begins right behind the 220 public bytes, so this word shows that it was
    // written and not just counted in dmDriverExtra.
    EXPECT_EQ(le::Load16(out.data() + 220), 0x5110);

    // The whole DEVMODE of this driver with landscape and A3 merges field by field.
    std::vector<BYTE> in = out;
    le::Store16(in.data() + kOrientationOffset, DMORIENT_LANDSCAPE);
    le::Store16(in.data() + kPaperSizeOffset, DMPAPER_A3);
    // In a DEVMODE the dmFields bits say which members hold a value, so the two stores above need
    // their bits set as well.
    Dm(in)->dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
    std::vector<BYTE> merged(1556, 0xEE);
    ASSERT_EQ(Properties(DM_COPY | DM_MODIFY, Dm(in), &merged), 1);
    EXPECT_EQ(Dm(merged)->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Dm(merged)->dmPaperSize, DMPAPER_A3);

    // The user's default is asked for: the input is not merged.
    std::vector<BYTE> userDefault(1556, 0xEE);
    ASSERT_EQ(Properties(DM_COPY | DM_USER_DEFAULT, Dm(in), &userDefault), 1);
    // All 1556 bytes are compared. This also shows that the merged call before it left the
    // printer's own settings as they were.
    EXPECT_EQ(userDefault, out);
}

TEST_F(NoUiTest, AnInputWithoutPrivatePartGetsThePublicPartOnly) {
    std::vector<BYTE> in = PublicOnly(DM_ORIENTATION);
    le::Store16(in.data() + kOrientationOffset, DMORIENT_LANDSCAPE);
    std::vector<BYTE> out(1556, 0xEE);
    ASSERT_EQ(Properties(DM_COPY | DM_MODIFY, Dm(in), &out), 1);
    EXPECT_EQ(Dm(out)->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Dm(out)->dmDriverExtra, 0);
    // The buffer has room for the whole DEVMODE, yet writing stops at byte 220: the form of the
    // input decides here, not the space available.
    EXPECT_EQ(std::vector<BYTE>(out.begin() + 220, out.end()), std::vector<BYTE>(1336, 0xEE));
}

TEST_F(NoUiTest, AnOutputBlockTooSmallForTheDevmodeGetsThePublicPart) {
    // With setting 0x053D on, the size of the caller's global block decides.
    std::vector<BYTE> in(1556, 0);
    // The vector holds only zeros at first. This copy makes it a full DEVMODE of the driver, which
    // Ddm_SetValue then changes in place.
    ASSERT_EQ(Properties(DM_COPY, nullptr, &in), 1);
    ULONGLONG on = 1;
    ASSERT_EQ(Ddm_SetValue(setting::kOutputSizeByBlock, in.data(), nullptr, kDdmFlag32, 4, &on),
              kDdmOk);
    struct Case {
        SIZE_T block;
        WORD driverExtra;
    };
    // A block of 300 bytes holds the 220 public bytes but not all 1556, so the private part is
    // dropped and dmDriverExtra becomes 0. An exact fit keeps it, and the spare room in 2000 bytes
    // does not raise the count above 1336.
    for (const Case& c : {Case{300, 0}, Case{1556, 1336}, Case{2000, 1336}}) {
        // The output must be a real global block, because its allocated size is what is being
        // tested; a vector's storage would not do. GPTR memory is fixed, so the handle is also the
        // pointer and can be passed to GlobalFree.
        auto* out = static_cast<BYTE*>(GlobalAlloc(GPTR, c.block));
        ASSERT_NE(out, nullptr);
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.hPrinter = printer_;
        header.pdmIn = Dm(in);
        header.pdmOut = reinterpret_cast<DEVMODEW*>(out);
        header.fMode = DM_COPY | DM_MODIFY;
        EXPECT_EQ(Ui_DocumentPropertiesNoUi(&header), 1) << c.block;
        EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out)->dmSize, 220) << c.block;
        EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out)->dmDriverExtra, c.driverExtra) << c.block;
        GlobalFree(out);
    }
}

TEST_F(NoUiTest, APrinterWithoutModelDataFails) {
    plat::PrinterSetup setup;
    setup.name = u"Nowhere";
    setup.dataFile = u"MISSING.DDD";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    // OpenPrinterW takes a pointer to non-const characters, hence the named string instead of a
    // literal.
    std::u16string name = u"Nowhere";
    HANDLE nowhere = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &nowhere, nullptr));
    std::vector<BYTE> out(1556, 0xEE);
    // The printer opens normally; the failure appears only when its properties are asked for.
    EXPECT_EQ(Properties(DM_COPY, nullptr, &out, nowhere), -1);
    ClosePrinter(nowhere);
}

TEST(ErrorText, FillsArgumentsAndCutsToTheBuffer) {
    struct Case {
        DWORD length;
        bool measure;
        std::u16string text;
        int written;
        DWORD needed;
    };
    // The text has 51 characters, so the size needed is 52 with the terminator. "%%" gives one
    // percent sign, and the unknown "%q" loses its percent sign, keeps its letter and takes no
    // argument.
    const std::u16string full = u"Job 'Memo' of 12 pages (-3, ff, FF, 7): 50% done, q";
    const Case cases[] = {
        {100, true, full, static_cast<int>(full.size()), static_cast<DWORD>(full.size() + 1)},
        {10, true, full.substr(0, 9), 9, static_cast<DWORD>(full.size() + 1)},
        {10, false, full.substr(0, 9), 9, 0},
        {1, true, u"", 0, static_cast<DWORD>(full.size() + 1)},
    };
    // The length counts the terminator: 10 leaves room for 9 characters and 1 for none. The answer
    // is the number of characters written, while the measured size stays 52 however short the
    // buffer is.
    for (const Case& c : cases) {
        // One element more than the length passed on serves as a guard behind the buffer.
        std::vector<WCHAR> buffer(c.length + 1, 0xEEEE);
        DWORD needed = 0;
        const int written = Ui_FormatErrorText(
            nullptr, buffer.data(), c.length, c.measure ? &needed : nullptr,
            u"Job '%s' of %d pages (%d, %x, %X, %u): 50%% done, %q", u"Memo", 12, -3, 255, 255, 7);
        EXPECT_EQ(written, c.written) << c.length;
        EXPECT_EQ(std::u16string(buffer.data()), c.text) << c.length;
        EXPECT_EQ(needed, c.needed) << c.length;
        EXPECT_EQ(buffer[c.length], 0xEEEE) << "written past the buffer";
    }
    // A character argument, and a buffer of no room at all, which only measures.
    WCHAR one[4] = {};
    EXPECT_EQ(Ui_FormatErrorText(nullptr, one, 4, nullptr, u"[%c]", u'x'), 3);
    EXPECT_EQ(std::u16string(one), u"[x]");
    DWORD needed = 0;
    EXPECT_EQ(Ui_FormatErrorText(nullptr, one, 0, &needed, u"abc"), 0);
    // Three characters and the terminator.
    EXPECT_EQ(needed, 4u);
}

TEST_F(NoUiTest, ErrorTextTakesResourceStrings) {
    // The sample model's text library holds the names of its features.
    WCHAR expected[64] = {};
    // A missing string would leave both sides of the comparison below empty, so the resource must
    // be found first.
    ASSERT_GT(LoadStringW(module_, 1000, expected, 64), 0);
    WCHAR text[128] = {};
    DWORD needed = 0;
    // "%!" takes a string's number as its argument and is replaced by that string from the module;
    // the two angle brackets account for the 2 added to the length below.
    const int written = Ui_FormatErrorText(module_, text, 128, &needed, u"<%!>", 1000);
    EXPECT_EQ(std::u16string(text), u"<" + std::u16string(expected) + u">");
    EXPECT_EQ(written, lstrlenW(expected) + 2);
}
