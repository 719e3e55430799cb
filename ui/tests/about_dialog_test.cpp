// The About dialog's texts from the resource module's strings: the model name without its
// prefix, the version line by host, and the comment lines that hide their control when empty.
#include <gtest/gtest.h>

#include <string>

#include "resource_module_fixture.h"
#include "ui/pages/about_dialog.h"

namespace {

TEST(AboutTexts, TheModelNameLosesOnlyItsPrefix) {
    struct Case {
        const char16_t* name;
        const char16_t* shown;
    };
    const Case cases[] = {{u"QT 1234", u"1234"},
                          {u"P 5000/X-1", u"P 5000/X-1"},
                          {u"QT1234", u"QT1234"},
                          {u"QT ", u""},
                          {u"", u""}};
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(Abt_ShownModelName(c.name)), c.shown);
    EXPECT_EQ(std::u16string(Abt_ShownModelName(nullptr)), u"");
}

using AboutStrings = ResourceModuleTest;

TEST_F(AboutStrings, TheVersionLineEndsWithADotOnlyInThePrintersProperties) {
    WCHAR line[256] = {};
    // A model data version of the form 0x0206xxxx shows its low half only.
    ASSERT_EQ(Abt_FormatVersion(line, 0, 0x02060123, 1), 1);
    EXPECT_EQ(std::u16string(line), u"Version 2.6.12.1 (data 291, language 1033, host 1)");
    ASSERT_EQ(Abt_FormatVersion(line, 0, 0x02010006, 2), 1);
    EXPECT_EQ(std::u16string(line), u"Version 2.6.12.1 (data 33619974, language 1033, host 2).");
    ASSERT_EQ(Abt_FormatVersion(line, 1, 0x02060001, 3), 1);
    EXPECT_EQ(std::u16string(line), u"Version 2.6.12.1\n(data 1, language 1033, host 3)");
}

TEST_F(AboutStrings, CommentLinesComeFromAccountingTheDriverAndTheConfiguration) {
    WCHAR text[1024] = {};
    ASSERT_EQ(Abt_BuildComment(text, 1, u"Floor 3"), 1);
    EXPECT_EQ(std::u16string(text),
              u"Job accounting is enabled.\r\nPrinter driver for the Quoratek printers.\r\n"
              u"Floor 3");
    ASSERT_EQ(Abt_BuildComment(text, 0, nullptr), 1);
    EXPECT_EQ(std::u16string(text), u"Printer driver for the Quoratek printers.");
    // The plain layout's first text: title and version on one line, then the notices.
    ASSERT_EQ(Abt_BuildFirstText(text, 0, u"P 5000", u"Version 1", u"Second"), 1);
    EXPECT_EQ(std::u16string(text),
              u"P 5000 Version 1\nCopyright (C) Quoratek. All rights reserved.\n\nSecond");
    ASSERT_EQ(Abt_BuildFirstText(text, 1, u"P 5000", u"Version 1", u"Second"), 1);
    EXPECT_EQ(std::u16string(text),
              u"P 5000\nVersion 1Copyright (C) Quoratek. All rights reserved.");
}

}  // namespace
