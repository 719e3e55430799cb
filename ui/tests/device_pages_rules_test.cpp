// The rules of the device sheet's pages that need no open sheet: which setting the owner's
// name and password edits show for an owner mode, the login name they may show, which tray
// records a printer's answer may store, and how a double click steps a face's substitute.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "plat/machine.h"
#include "resource_module_fixture.h"
#include "ui/pages/account_items.h"
#include "ui/pages/font_sub_dialog.h"
#include "ui/pages/options_items.h"

namespace {

// The lookup goes by mode first. Mode 7 lets the set choose, so a name comes from 5121 for set 0
// and 5150 for set 1, and a password from 5160 or 5161. Mode 0 gives a setting only when
// modeZeroUsed is 1, and its name is then the login name for either set.
TEST(AccountModes, TheOwnerModeAndSetChooseTheEditsSetting) {
    struct Case {
        const char* name;
        int control;
        LONG mode;
        LONG set;
        int modeZeroUsed;
        int protectedForm;
        WORD bound;
    };
    const Case cases[] = {
        {"mode 0 without bit 24: name unused", kUserNameEdit, 0, 0, 0, 0, kNoValueSetting},
        {"mode 0 without bit 24: password unused", kPasswordEdit, 0, 1, 0, 0, kNoValueSetting},
        {"mode 0 with bit 24: the login name", kUserNameEdit, 0, 0, 1, 0, kLoginUserName},
        {"mode 0 with bit 24, set 1: the login name", kUserNameEdit, 0, 1, 1, 0, kLoginUserName},
        // Passwords are kept only in their protected form, with or without bit 30.
        {"mode 0 with bit 24: set 0's password", kPasswordEdit, 0, 0, 1, 0, 5160},
        {"mode 7, set 0: stored name", kUserNameEdit, 7, 0, 0, 0, 5121},
        {"mode 7, set 1: stored name", kUserNameEdit, 7, 1, 0, 0, 5150},
        {"mode 7, set 1 without bit 30: protected password", kPasswordEdit, 7, 1, 0, 0, 5161},
        {"mode 7, set 1, bit 30: protected password", kPasswordEdit, 7, 1, 0, 1, 5161},
        {"mode 7, set 0, bit 30: protected password", kPasswordEdit, 7, 0, 0, 1, 5160},
        {"bit 30 leaves the name alone", kUserNameEdit, 7, 0, 0, 1, 5121},
        {"modes 4 and 6 have no setting", kUserNameEdit, 4, 0, 1, 0, kNoValueSetting},
        {"an unknown mode has no setting", kPasswordEdit, 3, 1, 1, 1, kNoValueSetting},
    };
    for (const Case& c : cases) {
        // Zeroed anew for each case, so a rule left by the case before cannot satisfy the checks
        // below.
        ShowRule rule{};
        EXPECT_EQ(
            Pg_AccountLookupMode(c.control, c.mode, c.set, c.modeZeroUsed, c.protectedForm, &rule),
            c.bound)
            << c.name;
        // The rule is filled even where the lookup returns kNoValueSetting: mode 3 still yields
        // control 1061 with value 3. The control is the same for both edits.
        EXPECT_EQ(rule.controlId, 1061) << c.name;
        EXPECT_EQ(rule.value, c.mode) << c.name;
    }
}

// The character sets come from the resource module.
class AccountLoginName : public ResourceModuleTest {};

// One character outside the sets replaces the whole name, not just that character, and the call
// still returns 1.
TEST_F(AccountLoginName, ANameOutsideTheAllowedSetsShowsUnknownUser) {
    struct Case {
        const char* name;
        std::u16string user;
        WORD maximum;
        std::u16string shown;
    };
    const Case cases[] = {
        {"plain", u"jsmith", 32, u"jsmith"},
        {"cut to the edit's bytes", u"averyveryverylongname", 8, u"averyver"},
        {"a tab", u"j\tsmith", 32, u"UnknownUser"},
        {"a character of no code page", u"j\u2603smith", 32, u"UnknownUser"},
    };
    const std::u16string saved = plat::CurrentUser();
    for (const Case& c : cases) {
        plat::SetCurrentUser(c.user);
        // 257 is the buffer's capacity, while c.maximum is a separate limit: with 8, the long name
        // stops at "averyver" although the buffer has room for more.
        WCHAR name[257] = {};
        ASSERT_EQ(Pg_AccountLoginUserName(name, 257, c.maximum), 1) << c.name;
        EXPECT_EQ(std::u16string(name), c.shown) << c.name;
    }
    plat::SetCurrentUser(saved);
}

TEST(OptionsTrayRecords, OnlyAllowedRecordsOfTheTrayTableAreStored) {
    // Writable arrays, because the text helper takes a plain WCHAR pointer, to which a string
    // literal does not convert. The records keep that pointer, so the arrays must live as long as
    // the cases.
    static WCHAR shortName[] = u"Recycled";
    static WCHAR longName[] = u"A media name longer than its field of fifty bytes";
    const ULONGLONG offered[] = {1, 9, 275};
    struct Case {
        const char* name;
        DeviceValueRecord record;
        WORD settingType;
        LONG settingSize;
        bool withList;
        int allowed;
    };
    auto number = [](WORD ddmid, WORD type, DWORD size, ULONGLONG value) {
        DeviceValueRecord r{ddmid, type, size, {}};
        r.value.number = value;
        return r;
    };
    // The size is in bytes and counts the terminator: "Recycled" gives (8 + 1) * 2 = 18, which
    // fits the 50-byte field, while the 49 characters of longName give 100, which does not.
    auto text = [](WORD ddmid, WCHAR* value) {
        DeviceValueRecord r{ddmid, 6, static_cast<DWORD>((lstrlenW(value) + 1) * 2), {}};
        r.value.text = value;
        return r;
    };
    // A number's size must equal the setting's (4 against 2 is refused), whereas a text only has
    // to fit. The refusals of 8209 and 6411 rest on the id alone, since their type, size and value
    // would otherwise pass.
    const Case cases[] = {
        {"first tray's paper, offered", number(6145, 3, 2, 9), 3, 2, true, 1},
        {"device-only paper 275", number(6145, 3, 2, 275), 3, 2, true, 1},
        {"a value the setting does not offer", number(6145, 3, 2, 12), 3, 2, true, 0},
        {"a size without a list", number(6190, 3, 2, 2970), 3, 2, false, 1},
        {"the wrong type", number(6145, 1, 4, 9), 3, 2, true, 0},
        {"the wrong size", number(6145, 3, 4, 9), 3, 2, true, 0},
        {"an empty slot", number(0, 3, 2, 9), 3, 2, true, 0},
        {"an installable option", number(4097, 3, 2, 1), 3, 2, true, 0},
        {"the address", number(8209, 3, 2, 1), 3, 2, false, 0},
        {"a media name", text(6401, shortName), 6, 50, false, 1},
        {"a media name beyond its field", text(6402, longName), 6, 50, false, 0},
        {"a media name without its text", number(6403, 6, 2, 0), 6, 50, false, 0},
        {"a name setting beyond the table", text(6411, shortName), 6, 50, false, 0},
    };
    for (const Case& c : cases) {
        // The 3 is the length of offered and is passed even with a null list. Null means no check
        // of the value, which is how 2970 passes.
        EXPECT_EQ(Pg_OptionsTrayRecordAllowed(&c.record, c.settingType, c.settingSize,
                                              c.withList ? offered : nullptr, 3),
                  c.allowed)
            << c.name;
    }
}

// Index 0 stands for no substitute and 1 to deviceFontCount for the fonts, so three fonts give
// four steps and 3 goes back to 0.
TEST(FontSubstitution, ADoubleClickPastTheLastDeviceFontWrapsToNone) {
    FontSubList list{};
    list.deviceFontCount = 3;
    EXPECT_EQ(Pg_FontSubNextIndex(&list, 0), 1);
    EXPECT_EQ(Pg_FontSubNextIndex(&list, 2), 3);
    EXPECT_EQ(Pg_FontSubNextIndex(&list, 3), 0);
    // Without device fonts, none is the only choice and the step stays at 0.
    list.deviceFontCount = 0;
    EXPECT_EQ(Pg_FontSubNextIndex(&list, 0), 0);
}

// A table entry whose substitute is no device font of the model shows none.
TEST(FontSubstitution, ATableSubstituteThatIsNoDeviceFontShowsNone) {
    // A face's index counts from 1 into this array: 1 is Courier, 2 is LetterGothic.
    WCHAR fonts[2][kModelFontNameChars] = {u"Courier", u"LetterGothic"};
    // Pairs of face and substitute, each string ended by a null. The written last null and the
    // literal's own together end the table, so the copy must take the full sizeof.
    static const WCHAR kTable[] = u"Arial\0Helvetica\0Courier New\0Courier\0Gothic\0LetterGothic\0";
    const size_t bytes = sizeof kTable;
    auto* table = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
    memcpy(table, kTable, bytes);
    // The 9 and the 2 are stale on purpose: matching must reset Arial, whose Helvetica is not
    // among the fonts, and Tahoma, which has no pair.
    FontSubFace faces[4] = {{u"Arial", 9}, {u"Courier New", 0}, {u"Gothic", 0}, {u"Tahoma", 2}};
    FontSubList list{table, 4, faces, 2, fonts, {}};
    Pg_FontSubMatch(&list);
    EXPECT_EQ(faces[0].index, 0);
    EXPECT_EQ(faces[1].index, 1);
    EXPECT_EQ(faces[2].index, 2);
    EXPECT_EQ(faces[3].index, 0);
    // Choosing none removes the face's pair; choosing a font adds one.
    ASSERT_EQ(Pg_FontSubApply(&list, 1, 0), 1);
    ASSERT_EQ(Pg_FontSubApply(&list, 3, 2), 1);
    // Matching again derives the indexes from the table, which shows that both changes reached it.
    Pg_FontSubMatch(&list);
    EXPECT_EQ(faces[1].index, 0);
    EXPECT_EQ(faces[3].index, 2);
    // Faces run from 0 to 3 and fonts from 0 to 2, so face 4 and font 3 are each one past the end
    // and are refused with 0.
    EXPECT_EQ(Pg_FontSubApply(&list, 4, 1), 0);
    EXPECT_EQ(Pg_FontSubApply(&list, 0, 3), 0);
    // Frees the block the list holds now, which stays right even if a change put another one in
    // place of the first.
    GlobalFree(list.table);
}

}  // namespace
