// The watermark edit dialogs (18, 19, 50, 51) and the annotation dialog (25): the name a new
// text watermark takes from its text, the image file name's limit, what OK does for each answer
// of the stamp store, and the dialogs opened from a page's buttons, drawn before and after a
// change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/services/sys_locks.h"
#include "core/storage/stamp_store.h"
#include "dialog_helpers.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/watermark_dialogs.h"
#include "ui/sheet/message_dispatch.h"
#include "value_access.h"

namespace {

// The limit counts bytes of the case's code page, not UTF-16 units. In code page 932, "A" and
// fifteen kana take 1 + 15 x 2 = 31 bytes; a sixteenth kana would end at byte 33, so byte 32 stays
// unused.
TEST(WatermarkName, ANewTextWatermarkIsNamedAfterTheFirst32BytesOfItsText) {
    struct Case {
        const char* what;
        std::u16string text;
        UINT codePage;
        std::u16string name;
    };
    // 26 letters, 10 digits and 4 letters make 40; the first 32 end at the digit 5.
    const std::u16string forty = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    // Sixteen double-byte characters fill 32 bytes exactly; one byte more in front leaves
    // room for fifteen, as the sixteenth would be split.
    const std::u16string kana16 = u"あいうえおかきくけこさしすせそた";
    const Case kCases[] = {
        {"40 ASCII characters", forty, 1252, forty.substr(0, 32)},
        {"a short text whole", u"DRAFT", 1252, u"DRAFT"},
        {"exactly 32 bytes", forty.substr(0, 32), 1252, forty.substr(0, 32)},
        {"16 double-byte characters", kana16, 932, kana16},
        {"a split double-byte character", u"A" + kana16, 932, u"A" + kana16.substr(0, 15)},
        {"empty", u"", 1252, u""},
    };
    for (const Case& c : kCases) {
        WCHAR name[kWatermarkNameChars + 1];
        // The buffer starts without a zero in it, so the terminator has to come from the function.
        // On zeroed memory the empty case would pass even if nothing were written. The result is
        // asserted before the comparison, which reads up to that terminator.
        std::fill(std::begin(name), std::end(name), u'#');
        ASSERT_EQ(Wmk_NameFromText(c.text.c_str(), c.codePage, name), 1) << c.what;
        EXPECT_EQ(std::u16string(name), c.name) << c.what;
    }
}

TEST(WatermarkFile, ANameOver260BytesOrOfBlanksIsRefused) {
    const std::u16string folder = u"C:\\images\\";
    // Builds an ASCII path of exactly `bytes` bytes: the folder takes 10 and ".bmp" takes 4, so
    // 260 leaves 246 letters. `bytes` must be at least 14, or the unsigned subtraction wraps.
    auto path = [&](size_t bytes) {
        return folder + std::u16string(bytes - folder.size() - 4, u'a') + u".bmp";
    };
    EXPECT_EQ(Wmk_FileNameFits(path(260).c_str()), 1);
    EXPECT_EQ(Wmk_FileNameFits(path(261).c_str()), 0);
    EXPECT_EQ(Wmk_FileNameFits(path(300).c_str()), 0);
    // Empty text counts as blank, as spaces do; one visible character among the blanks is enough
    // to make it a name.
    EXPECT_EQ(Wmk_IsBlankText(u""), 1);
    EXPECT_EQ(Wmk_IsBlankText(u"   "), 1);
    EXPECT_EQ(Wmk_IsBlankText(u" a "), 0);
}

// What OK does after the stamp store judged the name: message, stored, kept open or asked.
TEST(WatermarkOk, EachAnswerOfTheStoreLeadsToItsMessage) {
    struct Case {
        const char* what;
        int check;
        int editing;
        // Matters here for a taken name in the edit dialog: two rows differ in nothing but this
        // value, and 1 stores at once while 0 asks to replace.
        int same;
        // The rows give message, style, store, keepOpen and askReplace in this order. In each row
        // exactly one of the last three is set, so OK has one outcome per answer.
        WmkOkVerdict verdict;
    };
    // MB_OK is zero, so this style alone shows a box with just an OK button. Only the question
    // whether to replace adds MB_OKCANCEL, because only there the user's answer decides what
    // follows.
    const UINT warn = MB_ICONWARNING;
    const Case kCases[] = {
        {"a new name is stored", kStampOk, 0, 0, {0, 0, 1, 0, 0}},
        {"a taken name asks to replace", kStampNameTaken, 0, 0, {428, MB_OKCANCEL | warn, 0, 0, 1}},
        {"the edited watermark's own name is stored", kStampNameTaken, 1, 1, {0, 0, 1, 0, 0}},
        {"another taken name in the edit dialog asks",
         kStampNameTaken,
         1,
         0,
         {428, MB_OKCANCEL | warn, 0, 0, 1}},
        {"a text watermark's name in the image dialog",
         kStampNameTakenWithText,
         0,
         0,
         {9360, warn, 0, 1, 0}},
        {"a built-in name in the image dialog",
         kStampNameBuiltinKind1,
         0,
         0,
         {9360, warn, 0, 1, 0}},
        {"an image watermark's name in the text dialog",
         kStampNameTakenEmptyText,
         0,
         0,
         {9361, warn, 0, 1, 0}},
        {"the 33rd watermark", kStampFull, 0, 0, {427, warn, 0, 1, 0}},
        // The store could not be read: the user is told and the dialog stays open.
        {"no key", kStampNoKey, 0, 0, {kWatermarkNotStoredString, warn, 0, 1, 0}},
        {"enumeration failed", kStampEnumError, 0, 0, {kWatermarkNotStoredString, warn, 0, 1, 0}},
        {"failed", kStampFailed, 0, 0, {kWatermarkNotStoredString, warn, 0, 1, 0}},
    };
    for (const Case& c : kCases) {
        // The verdict is computed from the three numbers alone, without a window or a store, so a
        // new answer of the store can be covered by adding a row.
        const WmkOkVerdict v = Wmk_DecideOk(c.check, c.editing, c.same);
        EXPECT_EQ(v.messageId, c.verdict.messageId) << c.what;
        EXPECT_EQ(v.style, c.verdict.style) << c.what;
        EXPECT_EQ(v.store, c.verdict.store) << c.what;
        EXPECT_EQ(v.keepOpen, c.verdict.keepOpen) << c.what;
        EXPECT_EQ(v.askReplace, c.verdict.askReplace) << c.what;
    }
}

// The tests' own tab page: three buttons, one for each dialog tested here. Its id must differ from
// the dialog ids 18, 25 and 50, which share the registry with it.
constexpr int kPage = 30;
constexpr WORD kPageTemplate = 9180;
constexpr int kTextButton = 9171, kImageButton = 9172, kAnnotationButton = 9173;

// A button finds its dialog through constant tables: the page item points to a ButtonAction of
// kind kButtonSubDialog, that one to a SubDialogAction, and that one to the dialog's descriptor.
// All have static storage, so the pointers hold for the whole run.
constexpr SubDialogAction kTextAction = {&kDialog18Descriptor, 0, 0};
constexpr SubDialogAction kImageAction = {&kDialog50Descriptor, 0, 0};
constexpr SubDialogAction kAnnotationAction = {&kDialog25Descriptor, 0, 0};
constexpr ButtonAction kOpenText = {kButtonSubDialog, &kTextAction};
constexpr ButtonAction kOpenImage = {kButtonSubDialog, &kImageAction};
constexpr ButtonAction kOpenAnnotation = {kButtonSubDialog, &kAnnotationAction};
constexpr DialogItem kPageItems[] = {
    {kTextButton, 0, nullptr, kControlPushButton, nullptr, &kOpenText, -3, -3, nullptr},
    {kImageButton, 0, nullptr, kControlPushButton, nullptr, &kOpenImage, -3, -3, nullptr},
    {kAnnotationButton, 0, nullptr, kControlPushButton, nullptr, &kOpenAnnotation, -3, -3, nullptr},
};
// The 3 is the length of kPageItems. A button added there needs the count raised here, and its
// dialog added to kPageSubDialogs, to the count in kPageDescriptor and to the registry built in
// SetUp.
constexpr DialogLayout kPageLayout = {kPageItems, 3, kTabPageHelpContext, nullptr, nullptr, 0};
constexpr const DialogEntry* kPageSubDialogs[] = {&kDialog18Entry, &kDialog50Entry,
                                                  &kDialog25Entry};
// The page id stands here twice, as template argument of the procedure and as a field; keep the
// two the same.
const DialogDescriptor kPageDescriptor = {
    kPageTemplate, fixture::Procedure<kPage, kKindTabPage>, kPage, -3, 0, kPageSubDialogs, 3};
const DialogEntry kPageEntry = {kPage, &kPageLayout, &kPageDescriptor};

// The pictures go to the folder named by VQ_SHEET_PICTURES. A variable that is unset or empty
// selects vq_sheet_pictures in the temporary folder.
std::string PicturePath(const std::string& name) {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    const std::filesystem::path dir =
        chosen && *chosen ? std::filesystem::path(chosen)
                          : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    // An existing folder is no error, so every call may do this. If the folder cannot be made, the
    // exception fails the test at this point.
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
}

// Runs the real dialogs from a sheet with one page. A test prepares lists and settings, then calls
// Run with a script. The script is called for the sheet and again, nested inside the button click,
// for the dialog that opens; it tells them apart by template name: #525 text, #526 image, #536
// annotation, anything else the sheet. Results are copied out to locals, as the windows are gone
// when Run returns.
class WatermarkDialogs : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        // The module is let go before its file is replaced, so that the texts and templates are
        // taken from the one installed next and not from a copy loaded earlier.
        Sys_ReleaseResourceModule();
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(
            VQ_BUTTON_RESOURCES, std::u16string(plat::kDriverFolder) + u"vqprnres.xrs", &error));
        // The base fixture has built a registry already. It is destroyed before its pointer is
        // overwritten, as nothing else here would release it.
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kPageEntry, &kDialog18Entry, &kDialog50Entry,
                                        &kDialog25Entry};
        // The registry holds the dialogs as well as the page; the 4 is the length of `entries`.
        // The result is asserted because AddRange goes through this pointer straight after.
        state_.registry = Sht_CreateRegistry(entries, 4);
        ASSERT_NE(state_.registry, nullptr);
        // Texts are offered with their length limits, as a model lists them.
        AddRange(297, kDdmText, 0, 32);
        AddRange(299, kDdmText, 0, 64);
        // Calls recorded during the set-up are dropped, so a test that compares the message boxes
        // sees just those of its own run.
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
    }
    // Gives a setting a kStyleMinMax list of two items, the lower limit first and the upper one
    // second. It needs the registry, so it cannot run before SetUp has created it.
    void AddRange(WORD ddmid, WORD type, SHORT low, SHORT high) {
        // GPTR memory is zeroed, so the fields not set below are null or 0. After Lst_Add the
        // registry's list holds the three blocks, and nothing here frees them.
        auto* items = static_cast<OptionItem*>(GlobalAlloc(GPTR, 2 * sizeof(OptionItem)));
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(items && list && entry);
        // The cast keeps the limit's 16 bits without extending the sign: a lower limit of -3 would
        // be stored as 0xFFFD.
        items[0].value = static_cast<WORD>(low);
        items[1].value = static_cast<WORD>(high);
        *list = {ddmid, nullptr, kStyleMinMax, static_cast<SHORT>(type), 2, items};
        *entry = {ddmid, list, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    void TearDown() override {
        // The file and colour scripts refer to locals of the test body, which are gone by now, so
        // they are removed before the base fixture closes down.
        plat::SetMessageBoxScript(nullptr);
        plat::SetFileDialogScript(nullptr);
        plat::SetColorDialogScript(nullptr);
        SheetTest::TearDown();
    }
    // Learns a setting's type by reading its current value into a scratch slot; `length` tells the
    // call how much room the slot has. The type starts at 0, which Set takes to mean that the
    // setting is not known.
    WORD TypeOf(WORD ddmid) {
        WORD type = 0;
        LONG length = 8;
        BYTE slot[8] = {};
        Ddm_GetValue(ddmid, session_->current.settings, session_->current.printerData, &type,
                     &length, slot);
        return type;
    }
    // A named list of values with their texts, as the model gives it.
    void AddList(WORD ddmid, WORD style, const std::u16string& name,
                 const std::vector<std::pair<LONG, std::u16string>>& values) {
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* items =
            static_cast<OptionItem*>(GlobalAlloc(GPTR, values.size() * sizeof(OptionItem)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        // A failed ASSERT in a helper leaves just the helper, not the test that called it. The
        // test runs on and is reported as failed.
        ASSERT_TRUE(list && items && entry);
        for (size_t n = 0; n < values.size(); ++n)
            items[n] = {static_cast<ULONGLONG>(values[n].first), Copy(values[n].second), nullptr,
                        nullptr};
        // The list carries the type the setting has now, except that a byte setting is listed as
        // kDdmUint16.
        const WORD type = TypeOf(ddmid);
        *list = {ddmid,
                 Copy(name),
                 style,
                 static_cast<SHORT>(type == kDdmByte ? kDdmUint16 : type),
                 static_cast<LONG>(values.size()),
                 items};
        *entry = {ddmid, list, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    // Writes the value to both the current and the saved settings, so the sheet opens on it as an
    // unchanged value and not as an edit waiting to be applied.
    void Set(WORD ddmid, LONG value) {
        for (SettingsSnapshot* s : {&session_->current, &session_->saved}) {
            const WORD type = TypeOf(ddmid);
            ASSERT_NE(type, 0) << ddmid;
            // The address of the LONG serves for narrower types too: on a little-endian machine
            // the first bytes are the low ones, so a one-byte setting given 1 reads 01. The value
            // must fit the setting's width.
            ASSERT_EQ(Ddm_SetValue(ddmid, s->settings, s->printerData, type,
                                   static_cast<LONG>(Ddm_TypeWidth(type)), &value),
                      kDdmOk)
                << ddmid;
        }
    }
    // The allocation is zeroed and one character longer than the text, and that last character is
    // the terminator: "Off" takes 4 characters of which 3 are copied. The caller owns the result.
    static WCHAR* Copy(const std::u16string& text) {
        auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
        std::char_traits<char16_t>::copy(copy, text.data(), text.size());
        return copy;
    }
    // Returns when the sheet has closed. The recorded message boxes outlast it and are read
    // afterwards with BoxTexts.
    INT_PTR Run(plat::DialogScript script) {
        return RunPages({&kPageDescriptor}, std::move(script));
    }
};

// The texts in the order shown, since the last clearing of the calls. Reading does not clear them,
// so a second Run in the same test would add to the first one's.
std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const plat::MessageBoxCall& box : plat::MessageBoxCalls())
        texts.push_back(box.text);
    return texts;
}

}  // namespace

// OK in a new image watermark without a file, or with blanks only, says so and keeps the
// dialog open; the dialogs are drawn before and after a change.
TEST_F(WatermarkDialogs, ANewImageWatermarkWithoutAFileStaysOpen) {
    int oks = 0;
    Run([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#526") {
            EXPECT_TRUE(plat::WriteWindowPng(window, PicturePath("watermark_image_dialog50")));
            // The first OK meets an empty file field, the second one three blanks. The steps
            // between them work on the same window, so they already depend on the dialog having
            // stayed open.
            dlg::Click(window, 1486);
            ++oks;
            HWND file = GetDlgItem(window, 1474);
            dlg::Type(file, u"   ");
            dlg::Click(window, 1486);
            ++oks;
            SetWindowTextW(GetDlgItem(window, 1472), u"");
            dlg::Type(GetDlgItem(window, 1472), u"Company logo");
            EXPECT_TRUE(
                plat::WriteWindowPng(window, PicturePath("watermark_image_dialog50_changed")));
            dlg::Click(window, 1091);
            return;
        }
        if (call.templateName == u"#525") {
            EXPECT_TRUE(plat::WriteWindowPng(window, PicturePath("watermark_text_dialog18")));
            dlg::Type(GetDlgItem(window, 1388), u"CONFIDENTIAL");
            SetFocus(GetDlgItem(window, 1369));
            EXPECT_TRUE(
                plat::WriteWindowPng(window, PicturePath("watermark_text_dialog18_changed")));
            dlg::Click(window, 1091);
            return;
        }
        if (call.templateName == u"#536") {
            EXPECT_TRUE(plat::WriteWindowPng(window, PicturePath("annotation_dialog25")));
            dlg::Click(window, 1584);
            EXPECT_TRUE(plat::WriteWindowPng(window, PicturePath("annotation_dialog25_changed")));
            dlg::Click(window, 1091);
            return;
        }
        // A click returns when the dialog it opened has closed, so the three dialogs run one after
        // another and the sheet's OK comes last.
        dlg::Click(dlg::Page(window, 0), kImageButton);
        dlg::Click(dlg::Page(window, 0), kTextButton);
        dlg::Click(dlg::Page(window, 0), kAnnotationButton);
        dlg::PressOk(window);
    });
    // Each OK asks for a file; the preview tells once that the blanks name no bitmap file.
    int asked = 0, notBitmap = 0;
    for (const std::u16string& text : BoxTexts()) {
        // rfind with position 0 looks at the start alone, which makes this a prefix test; the rest
        // of the message is left open. Any text that is neither of the two expected ones fails the
        // test.
        if (text.rfind(u"Choose an image file for the watermark", 0) == 0)
            ++asked;
        else if (text == u"The file is not a bitmap file.")
            ++notBitmap;
        else
            ADD_FAILURE() << std::string(text.begin(), text.end());
    }
    // Two presses must give two requests. If the image dialog had not opened, both counts would be
    // 0 and agree; the single preview warning expected next rules that out.
    EXPECT_EQ(asked, oks);
    EXPECT_EQ(notBitmap, 1);
}

// A new text watermark is named after the first 32 characters of a 40-character text until
// the user types a name of his own.
TEST_F(WatermarkDialogs, ANewTextWatermarkTakesItsNameFromItsText) {
    const std::u16string forty = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    std::u16string named, kept;
    Run([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#525") {
            HWND name = GetDlgItem(window, 1369), text = GetDlgItem(window, 1388);
            WCHAR shown[64] = {};
            dlg::Type(text, forty);
            // The name is read after the focus has moved off the text field, which is when the
            // dialog has had its chance to take the text over.
            SetFocus(name);
            GetWindowTextW(name, shown, 64);
            named = shown;
            SetWindowTextW(name, u"");
            dlg::Type(name, u"Mine");
            // The same round again, now with a name typed by the user. The new text must leave
            // "Mine" alone, although the focus goes the same way as before.
            SetFocus(text);
            dlg::Type(text, u"XYZ");
            SetFocus(name);
            GetWindowTextW(name, shown, 64);
            kept = shown;
            dlg::Click(window, 1091);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kTextButton);
        dlg::PressOk(window);
    });
    EXPECT_EQ(named, forty.substr(0, 32));
    EXPECT_EQ(kept, u"Mine");
}

// The list shows each of the six items with its state and, when it is printed, its place.
TEST_F(WatermarkDialogs, TheAnnotationListShowsEachItemAndWhereItIsPrinted) {
    const std::u16string names[] = {
        u"User name", u"User and computer", u"Document name", u"Page number", u"Date", u"Time"};
    const std::vector<std::pair<LONG, std::u16string>> places = {
        {0, u"Top left"},    {1, u"Top centre"},    {2, u"Top right"},
        {3, u"Bottom left"}, {4, u"Bottom centre"}, {5, u"Bottom right"}};
    for (int k = 0; k < 6; ++k) {
        // Item k is switched by setting 1296 + k and placed by setting 351 + k, so both runs of
        // ids must stay in the order of `names`.
        AddList(static_cast<WORD>(1296 + k), kStyleOnOff, names[k], {{1, u"On"}, {0, u"Off"}});
        AddList(static_cast<WORD>(351 + k), kStyleList, u"Position", places);
        // Items 2 and 4 are printed, at places 5 and 0. Item 0 has place 0 too but is off, so its
        // row must end after the state. That separates "no place shown" from "place 0", which
        // shows as "Top left".
        Set(static_cast<WORD>(1296 + k), k == 2 || k == 4 ? 1 : 0);
        Set(static_cast<WORD>(351 + k), k == 2 ? 5 : 0);
    }
    std::vector<std::u16string> rows;
    Run([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#536") {
            HWND list = GetDlgItem(window, 1578);
            const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
            for (LRESULT n = 0; n < count; ++n) {
                WCHAR row[512] = {};
                // LB_GETTEXT is given no buffer size and copies the whole row, so the buffer has
                // to be longer than any row: name, tab, state, tab and place.
                SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(n),
                             reinterpret_cast<LPARAM>(row));
                rows.push_back(row);
            }
            EXPECT_TRUE(plat::WriteWindowPng(window, PicturePath("annotation_dialog25_items")));
            dlg::Click(window, 1091);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kAnnotationButton);
        dlg::PressOk(window);
    });
    const std::vector<std::u16string> expected = {
        u"User name\tOff\t",   u"User and computer\tOff\t", u"Document name\tOn\tBottom right",
        u"Page number\tOff\t", u"Date\tOn\tTop left",       u"Time\tOff\t"};
    EXPECT_EQ(rows, expected);
}

// An administrator's lock (setting 5138 = 1) leaves every annotation control disabled; without
// it they can be used.
TEST_F(WatermarkDialogs, TheAnnotationLockDisablesEveryControl) {
    // Both rounds offer the same lists for all six items, so the lock is the one thing that
    // differs between them.
    for (int k = 0; k < 6; ++k) {
        AddList(static_cast<WORD>(1296 + k), kStyleOnOff, u"Item", {{1, u"On"}, {0, u"Off"}});
        AddList(static_cast<WORD>(351 + k), kStyleList, u"Position", {{0, u"Top"}, {1, u"Foot"}});
    }
    const int controls[] = {1369, 1603, 1604, 1605, 1606, 1607, 1608, 1584, 1585, 1614};
    for (LONG lock : {1, 0}) {
        Set(5138, lock);
        std::vector<int> enabled;
        Run([&](HWND window, const plat::ModalCall& call) {
            if (call.templateName == u"#536") {
                // IsWindowEnabled also answers FALSE for a control that does not exist, so a wrong
                // id would pass under the lock. The round without the lock catches it, since there
                // all ten must be enabled.
                for (int id : controls)
                    if (IsWindowEnabled(GetDlgItem(window, id))) enabled.push_back(id);
                if (lock) {
                    EXPECT_TRUE(
                        plat::WriteWindowPng(window, PicturePath("annotation_dialog25_locked")));
                }
                dlg::Click(window, 1091);
                return;
            }
            dlg::Click(dlg::Page(window, 0), kAnnotationButton);
            dlg::PressOk(window);
        });
        if (lock)
            EXPECT_TRUE(enabled.empty()) << enabled.size() << " controls usable under the lock";
        else
            EXPECT_EQ(enabled.size(), std::size(controls));
    }
}

// The face's installed font gives the watermark font its fields; another group is refused.
TEST_F(WatermarkDialogs, TheFontFieldsFollowTheChosenFace) {
    // Arial comes first with its other fields zero, and Century carries four different non-zero
    // values. A field taken from the wrong font, or written to the wrong setting, therefore shows.
    LOGFONTW installed[2] = {};
    lstrcpynW(installed[0].lfFaceName, u"Arial", LF_FACESIZE);
    lstrcpynW(installed[1].lfFaceName, u"Century", LF_FACESIZE);
    installed[1].lfCharSet = 128;
    installed[1].lfPitchAndFamily = 0x22;
    installed[1].lfQuality = 4;
    installed[1].lfWidth = 7;
    // The state just borrows this local array. Both fields are reset after the run, before the
    // array goes out of scope and the fixture is torn down.
    state_.installedFonts = installed;
    state_.installedFontCount = 2;
    std::vector<WORD> written;
    // Starts at a value that is neither answer, as do the four numbers, so a text dialog that did
    // not open cannot pass for a refusal.
    int refused = -1;
    LONG charSet = -1, pitch = -1, quality = -1, width = -1;
    Run([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#525") {
            // The function is called directly inside the open dialog, with a context built as for
            // a command message to dialog 18. That gives it the dialog's own settings to work on.
            MessageContext context{};
            Sht_InitContext(&context, window, nullptr, 18, WM_COMMAND, kKindModalDialog);
            // A new text watermark opens with the model's defaults; the user then chooses the
            // face.
            const WCHAR* face = u"Century";
            // A text is handed over as the address of a pointer to it, not as the address of its
            // characters.
            EXPECT_EQ(Ddm_SetValue(305, context.settings, context.printerData, kDdmText, 16, &face),
                      kDdmOk);
            WORD* list = nullptr;
            int count = 0;
            EXPECT_EQ(Wmk_ApplyFontFace(&context, &list, &count, context.settings,
                                        context.printerData, 1),
                      1);
            // The list of changed settings is allocated by the call and belongs to the caller; it
            // is copied to `written` before it is freed.
            if (list) written.assign(list, list + count);
            if (list) GlobalFree(list);
            refused = Wmk_ApplyFontFace(&context, &list, &count, context.settings,
                                        context.printerData, 3);
            // The values are read after the refused call, so they also show that the refusal left
            // these four settings as the accepted call had set them.
            Ddm_GetInt(314, context.settings, context.printerData, &charSet);
            Ddm_GetInt(318, context.settings, context.printerData, &pitch);
            Ddm_GetInt(317, context.settings, context.printerData, &quality);
            Ddm_GetInt(319, context.settings, context.printerData, &width);
            if (context.changedSettings) GlobalFree(context.changedSettings);
            dlg::Click(window, 1091);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kTextButton);
        dlg::PressCancel(window);
    });
    state_.installedFonts = nullptr;
    state_.installedFontCount = 0;
    // The face itself (305) comes first, then the eight fields 312 to 319, including those whose
    // values are not compared here.
    EXPECT_EQ(written, (std::vector<WORD>{305, 312, 313, 314, 315, 316, 317, 318, 319}));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(charSet, 128);
    EXPECT_EQ(pitch, 0x22);
    EXPECT_EQ(quality, 4);
    EXPECT_EQ(width, 7);
}

// A chosen image file whose name takes over 260 bytes in the ANSI code page (147 characters,
// 287 bytes in code page 932) is refused with a warning and the file dialog opens again; the
// next usable name is taken.
TEST_F(WatermarkDialogs, AnOverlongImageFileNameIsChosenAgain) {
    // The code page set here would stay in force for later tests, so the old one is kept and put
    // back as soon as the run is over, ahead of the checks.
    const UINT previous = GetACP();
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // 147 characters would fit a limit of 260; just the byte count, 3 + 140 x 2 + 4 = 287, goes
    // over it. A check that counted characters would accept this name.
    const std::u16string tooLong = u"C:\\" + std::u16string(140, u'あ') + u".bmp";
    const std::u16string usable = u"C:\\images\\logo.bmp";
    int asked = 0;
    // The first question gets the long name and any later one the usable name, so the loop can
    // end. The count then shows that the dialog was opened exactly twice.
    plat::SetFileDialogScript([&](const plat::ModalCall&) -> std::optional<std::u16string> {
        return ++asked == 1 ? tooLong : usable;
    });
    std::u16string shown;
    Run([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#526") {
            // One click covers both rounds, the refusal and the second choice; when it returns,
            // the field holds the accepted name.
            dlg::Click(window, 1475);
            WCHAR text[300] = {};
            GetDlgItemTextW(window, 1474, text, 300);
            shown = text;
            dlg::Click(window, 1091);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kImageButton);
        dlg::PressCancel(window);
    });
    plat::SetActiveCodePage(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(shown, usable);
    // The refused name's warning, then the preview's for the chosen file, which does not exist.
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{u"The file is not a bitmap file.",
                                                       u"The file is not a bitmap file."}));
}

// A stored text watermark's name (not a built-in one): the image dialog refuses it (9360) and keeps
// the focus on the name; the text dialog asks to replace it (428), and Cancel keeps the dialog
// open.
TEST_F(WatermarkDialogs, ATakenNameIsRefusedOrAskedAbout) {
    // Cancels a box that offers Cancel, which here is the question whether to replace the
    // watermark. Boxes with OK alone get 0.
    plat::SetMessageBoxScript(
        [](const plat::MessageBoxCall& box) { return (box.type & MB_OKCANCEL) ? IDCANCEL : 0; });
    int textVisits = 0;
    bool imageOpenAfterOk = false, textOpenAfterOk = false, nameFocused = false;
    Run([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#525") {
            dlg::Type(GetDlgItem(window, 1388), u"Office copy 7");
            SetFocus(GetDlgItem(window, 1369));
            dlg::Click(window, 1408);
            // The first visit stores the name and its OK closes the dialog, so the window is not
            // used again. The second visit finds the name taken, and its window must still be
            // there.
            if (++textVisits == 2) {
                textOpenAfterOk = IsWindow(window) && IsWindowVisible(window);
                dlg::Click(window, 1091);
            }
            return;
        }
        if (call.templateName == u"#526") {
            SetWindowTextW(GetDlgItem(window, 1472), u"");
            dlg::Type(GetDlgItem(window, 1472), u"Office copy 7");
            // OK asks for a file when the field is blank, so one is filled in to let the check of
            // the name decide.
            dlg::Type(GetDlgItem(window, 1474), u"C:\\logo.bmp");
            dlg::Click(window, 1486);
            imageOpenAfterOk = IsWindow(window) && IsWindowVisible(window);
            nameFocused = GetFocus() == GetDlgItem(window, 1472);
            dlg::Click(window, 1091);
            return;
        }
        // The order matters: the first text dialog stores the name that the image dialog and then
        // the second text dialog run into.
        dlg::Click(dlg::Page(window, 0), kTextButton);
        dlg::Click(dlg::Page(window, 0), kImageButton);
        dlg::Click(dlg::Page(window, 0), kTextButton);
        dlg::PressCancel(window);
    });
    // The preview tells first that the typed file does not exist.
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{
                              u"The file is not a bitmap file.",
                              u"The watermark \"Office copy 7\" cannot be stored under this name.",
                              u"A watermark with this name exists. Replace it?"}));
    EXPECT_TRUE(imageOpenAfterOk);
    EXPECT_TRUE(nameFocused);
    EXPECT_TRUE(textOpenAfterOk);
}

// With 32 watermarks stored, OK in a new text watermark says so (427) and keeps the dialog open.
TEST_F(WatermarkDialogs, The33rdWatermarkIsRefused) {
    int added = 0;
    // Fills the store up whatever it held before: names from "Stored A" to "Stored h" are added
    // until one is not accepted. The 40 tries are more than the store may take.
    for (int n = 0; n < 40; ++n) {
        StampRecord record{};
        const std::u16string name = u"Stored " + std::u16string(1, static_cast<char16_t>(u'A' + n));
        // The lengths given to lstrcpynW include the terminator, so a name has at most 32
        // characters and a text at most 64.
        lstrcpynW(record.name, name.c_str(), 33);
        lstrcpynW(record.text, name.c_str(), 65);
        if (Usr_AddStamp(state_.printer, &record, state_.model) != kStampOk) break;
        ++added;
    }
    // Without a refusal the store would not be full and the rest would test nothing. The loop
    // stops on any other error too; the count compared at the end shows that the store really was
    // full.
    ASSERT_LT(added, 40) << "the store took every watermark";
    bool openAfterOk = false;
    Run([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#525") {
            dlg::Type(GetDlgItem(window, 1388), u"One too many");
            SetFocus(GetDlgItem(window, 1369));
            dlg::Click(window, 1408);
            openAfterOk = IsWindow(window) && IsWindowVisible(window);
            dlg::Click(window, 1091);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kTextButton);
        dlg::PressCancel(window);
    });
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{
                              u"No more watermarks can be stored. Delete a watermark first."}));
    EXPECT_TRUE(openAfterOk);
    DWORD count = 0;
    EXPECT_EQ(Usr_CountStamps(state_.printer, &count, state_.model), kStampOk);
    // The refused OK must leave the store at its maximum, with nothing added and nothing replaced.
    EXPECT_EQ(count, static_cast<DWORD>(kStampMaxCount));
}

// The colour dialog starts from the custom colour and writes the chosen one to the custom and
// the watermark colour; Cancel in it changes nothing.
TEST_F(WatermarkDialogs, TheColourDialogSetsTheCustomColour) {
    Set(1855, 0x123456);
    // The choosing round comes first and leaves the sheet with Cancel. The second round must start
    // from 0x123456 again, which shows that the cancelled sheet did not keep the colour chosen in
    // it.
    for (bool choose : {true, false}) {
        DWORD initial = 0;
        plat::SetColorDialogScript([&](DWORD start) -> std::optional<DWORD> {
            initial = start;
            if (!choose) return std::nullopt;
            return 0x0000FF;
        });
        LONG custom = -1, colour = -1;
        Run([&](HWND window, const plat::ModalCall& call) {
            if (call.templateName == u"#525") {
                dlg::Click(window, 1424);
                // The click has returned, so the colour dialog is closed. This context reads the
                // settings of the watermark dialog while it is still open, before leaving it drops
                // them.
                MessageContext context{};
                Sht_InitContext(&context, window, nullptr, 18, WM_COMMAND, kKindModalDialog);
                Ddm_GetInt(1855, context.settings, context.printerData, &custom);
                Ddm_GetInt(301, context.settings, context.printerData, &colour);
                dlg::Click(window, 1091);
                return;
            }
            dlg::Click(dlg::Page(window, 0), kTextButton);
            dlg::PressCancel(window);
        });
        EXPECT_EQ(initial, 0x123456u) << choose;
        EXPECT_EQ(custom, choose ? 0xFF : 0x123456) << choose;
        // The watermark colour is compared just after a choice, as the test sets no starting value
        // for it. The custom colour has a known start and is checked in both rounds.
        if (choose) {
            EXPECT_EQ(colour, 0xFF);
        }
    }
}
