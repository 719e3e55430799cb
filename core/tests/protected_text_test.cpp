// Protected texts as the property pages and the job header see them: whole wide strings in and
// out, through the system code page.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "core/services/protected_text.h"
#include "ddm/shared/protected_string.h"
#include "machine_test.h"
#include "plat/facts.h"

namespace {

class ProtectedText : public MachineTest {
  protected:
    // Mode 1 protects a text and mode 2 turns it back. The result is a global block that the
    // caller owns, so it is copied and then freed. "<failed>" cannot be mistaken for a protected
    // text, since "<" is not in its alphabet.
    std::u16string Apply(int mode, const char16_t* text) {
        char16_t* out = nullptr;
        if (!Scr_ProtectString(mode, text, &out)) return u"<failed>";
        std::u16string copy(out);
        GlobalFree(out);
        return copy;
    }
};

TEST_F(ProtectedText, RoundTripsAndHasTheBase64Shape) {
    for (const char16_t* text : {u"1", u"12", u"123", u"1234", u"fax-0123456789", u"caf\u00e9"}) {
        std::u16string protectedForm = Apply(1, text);
        ASSERT_NE(protectedForm, u"<failed>");
        EXPECT_EQ(protectedForm.size() % 4, 0u);
        EXPECT_EQ(protectedForm.find_first_not_of(
                      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::u16string::npos);
        EXPECT_NE(protectedForm, text);
        EXPECT_EQ(Apply(2, protectedForm.c_str()), text);
    }
    // One byte fills two of the four characters and two bytes fill three; the rest is padding.
    // This also shows that the terminating zero is not encoded.
    EXPECT_EQ(Apply(1, u"1").substr(2), u"==");
    EXPECT_EQ(Apply(1, u"12").substr(3), u"=");
}

TEST_F(ProtectedText, EmptyMissingAndUndecodableTexts) {
    // A pointer value no call would return, so that a write to it on failure is noticed.
    char16_t* out = reinterpret_cast<char16_t*>(0x1);
    EXPECT_EQ(Scr_ProtectString(1, u"", &out), 0);
    EXPECT_EQ(Scr_ProtectString(1, nullptr, &out), 0);
    EXPECT_EQ(Scr_ProtectString(1, u"x", nullptr), 0);
    EXPECT_EQ(out, reinterpret_cast<char16_t*>(0x1));  // untouched on failure
}

TEST_F(ProtectedText, ShiftJisTextsSurviveUnderCodePage932) {
    // In this code page the three characters take two bytes each, so the round trip covers texts
    // with more bytes than characters.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    std::u16string text = u"\u65e5\u672c\u8a9e";
    EXPECT_EQ(Apply(2, Apply(1, text.c_str()).c_str()), text);
}

}  // namespace
