// The settings-change warnings: a margin pair against the paper dimension it lies across, the
// margin lines added to a conflict text within the warning's buffer, and the texts of a
// pending pair.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "ui/base/ui_utilities.h"
#include "ui/sheet/settings_warnings.h"

TEST(SettingsWarnings, AMarginPairFitsOnlyWhenItsSumIsBelowThePaperItCrosses) {
    struct Case {
        MarginQuad margins;
        LONG orientation;
        int which;
        LONG width, length;
        int fits;
    };
    const Case cases[] = {
        {{{46, 0, 46, 0}}, 1, 0, 92, 500, -1},  // 92 is not below 92
        {{{46, 0, 45, 0}}, 1, 0, 92, 500, 1},
        {{{0, 46, 0, 46}}, 1, 1, 500, 92, -1},  // top and bottom across the length
        {{{0, 46, 0, 45}}, 1, 1, 500, 92, 1},
        // Landscape swaps the pairs: sides 0 and 2 lie across the length.
        {{{46, 0, 46, 0}}, 2, 0, 500, 92, -1},
        {{{46, 0, 46, 0}}, 2, 0, 92, 500, 1},
        {{{0, 46, 0, 46}}, 2, 1, 92, 500, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sht_MarginPairFits(&c.margins, c.orientation, c.which, c.width, c.length), c.fits)
            << c.orientation << " " << c.which << " " << c.width;
    EXPECT_EQ(Sht_MarginPairFits(nullptr, 1, 0, 92, 92), 0);
    EXPECT_EQ(Sht_MarginPairFits(&cases[0].margins, 1, 2, 92, 92), 0);
}

TEST(SettingsWarnings, MarginLinesAppendedToAConflictTextStayWithinItsBuffer) {
    // A conflict text near the buffer's end and lines longer than the room left.
    auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, kWarningTextChars * sizeof(WCHAR)));
    ASSERT_NE(text, nullptr);
    const std::u16string conflict(1000, u'c');
    std::memcpy(text, conflict.data(), conflict.size() * sizeof(WCHAR));
    const std::u16string lines(100, u'm');
    ASSERT_EQ(Sht_AppendWarningLines(text, lines.c_str()), 1);
    const std::u16string result(text);
    EXPECT_EQ(result.size(), static_cast<size_t>(kWarningTextChars - 1));
    EXPECT_EQ(result, conflict + std::u16string(kWarningTextChars - 1 - 1000, u'm'));

    // A surrogate pair at the cut is left out whole.
    std::u16string pairLines(22, u'm');
    pairLines += u"\xD83D\xDE00";
    std::memset(text, 0, kWarningTextChars * sizeof(WCHAR));
    std::memcpy(text, conflict.data(), conflict.size() * sizeof(WCHAR));
    ASSERT_EQ(Sht_AppendWarningLines(text, pairLines.c_str()), 1);
    EXPECT_EQ(std::u16string(text), conflict + std::u16string(22, u'm'));

    // Lines that fit are appended whole.
    std::memset(text, 0, kWarningTextChars * sizeof(WCHAR));
    std::memcpy(text, u"Conflict", 8 * sizeof(WCHAR));
    ASSERT_EQ(Sht_AppendWarningLines(text, u"\nA4: 4.6 mm"), 1);
    EXPECT_EQ(std::u16string(text), u"Conflict\nA4: 4.6 mm");
    GlobalFree(text);
}

TEST(SettingsWarnings, APairAnswersItsTwoTexts) {
    WCHAR layout[] = u"layout";
    WarningPair pair{{layout, nullptr}};
    int status = -1;
    EXPECT_EQ(Sht_GetWarningText(&pair, 0, &status), layout);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Sht_GetWarningText(&pair, 1, &status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Sht_GetWarningText(&pair, 2, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Sht_GetWarningText(nullptr, 0, &status), nullptr);
    EXPECT_EQ(status, 0);
}
