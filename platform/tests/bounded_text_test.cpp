// The layer's one rule for a caller's text that Windows bounds: a text that ends within its
// bound is taken whole, a longer one is refused with the call's own error and never cut.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plat/machine.h"
#include "spooler_fixture.h"

namespace {

TEST(BoundedWide, ATextIsTakenWholeWithinItsBoundAndRefusedPastIt) {
    struct Case {
        const char16_t* text;
        size_t limit;
        bool taken;
    } cases[] = {
        {nullptr, 4, false}, {u"", 0, true},       {u"", 4, true},   {u"abcd", 4, true},
        {u"abcd", 5, true},  {u"abcde", 4, false}, {u"a", 0, false},
    };
    for (const Case& c : cases) {
        const auto bounded = plat::BoundedWide(c.text, c.limit);
        const std::string text = c.text ? plat::ToUtf8(c.text) : "(null)";
        ASSERT_EQ(bounded.has_value(), c.taken) << text << " within " << c.limit;
        if (c.taken) {
            EXPECT_EQ(*bounded, std::u16string_view(c.text)) << text;
        }
    }
    // A text with no terminator is refused from the characters inside its bound alone (a read
    // past them shows under the sanitizer build).
    const std::vector<char16_t> unterminated(5, u'x');
    EXPECT_FALSE(plat::BoundedWide(unterminated.data(), 4).has_value());
}

DOC_INFO_1W Doc(const std::u16string& name) {
    return DOC_INFO_1W{const_cast<LPWSTR>(name.c_str()), nullptr, const_cast<LPWSTR>(u"RAW")};
}

// Each call that takes a bounded text from its caller: a text of exactly the bound is taken,
// one character more is refused with the error Windows gives for it.
TEST_F(SpoolerAdminTest, EveryBoundedTextIsTakenToItsBoundAndRefusedPastIt) {
    struct Call {
        const char* name;
        size_t bound;
        DWORD error;
        // 0 when the text was taken, else the error.
        std::function<DWORD(const std::u16string&)> call;
    } calls[] = {
        {"RegSetValueExW value name", 16383, ERROR_INVALID_PARAMETER,
         [](const std::u16string& text) -> DWORD {
             const DWORD one = 1;
             return RegSetValueExW(HKEY_CURRENT_USER, text.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&one), sizeof one);
         }},
        {"SetPrinterDataExW value name", 16383, ERROR_INVALID_PARAMETER,
         [this](const std::u16string& text) -> DWORD {
             const DWORD one = 1;
             return SetPrinterDataExW(admin_, u"Bounds", text.c_str(), REG_DWORD,
                                      reinterpret_cast<BYTE*>(const_cast<DWORD*>(&one)),
                                      sizeof one);
         }},
        {"AddFormW name", CCHFORMNAME - 1, ERROR_INVALID_FORM_NAME,
         [this](const std::u16string& text) -> DWORD {
             FORM_INFO_1W form{
                 FORM_USER, const_cast<LPWSTR>(text.c_str()), {1000, 1000}, {0, 0, 1000, 1000}};
             return AddFormW(admin_, 1, reinterpret_cast<BYTE*>(&form)) ? 0 : GetLastError();
         }},
        {"StartDocPrinterW document name", MAX_PATH, ERROR_INVALID_PARAMETER,
         [this](const std::u16string& text) -> DWORD {
             auto doc = Doc(text);
             if (!StartDocPrinterW(admin_, 1, reinterpret_cast<LPBYTE>(&doc)))
                 return GetLastError();
             std::vector<plat::SpoolJob> jobs;
             EXPECT_EQ(plat::ListSpoolJobs(u"office", &jobs), 0u);
             EXPECT_EQ(jobs.size(), 1u);
             if (!jobs.empty()) {
                 EXPECT_EQ(jobs[0].document, text);
             }
             EXPECT_TRUE(AbortPrinter(admin_));
             return 0;
         }},
        {"GetTempFileNameW folder", MAX_PATH - 14, ERROR_BUFFER_OVERFLOW,
         [](const std::u16string& text) -> DWORD {
             const std::u16string folder = u"C:\\" + text.substr(3);
             CreateDirectoryW(folder.c_str(), nullptr);
             WCHAR name[MAX_PATH] = {};
             return GetTempFileNameW(folder.c_str(), u"vq", 0, name) ? 0 : GetLastError();
         }},
        {"CreateEventW name", MAX_PATH, ERROR_FILENAME_EXCED_RANGE,
         [](const std::u16string& text) -> DWORD {
             HANDLE event = CreateEventW(nullptr, TRUE, FALSE, text.c_str());
             if (!event) return GetLastError();
             HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, text.c_str());
             EXPECT_NE(opened, nullptr);
             if (opened) CloseHandle(opened);
             CloseHandle(event);
             return 0;
         }},
        {"OpenEventW name", MAX_PATH, ERROR_FILENAME_EXCED_RANGE,
         [](const std::u16string& text) -> DWORD {
             // No event has the name: one within the bound is looked for and not found.
             HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, text.c_str());
             if (opened) CloseHandle(opened);
             const DWORD error = GetLastError();
             return !opened && error == ERROR_FILE_NOT_FOUND ? 0 : error;
         }},
    };
    for (const Call& c : calls) {
        const std::u16string within(c.bound, u'n');
        EXPECT_EQ(c.call(within), 0u) << c.name;
        const std::u16string past(c.bound + 1, u'n');
        EXPECT_EQ(c.call(past), c.error) << c.name;
    }
}

}  // namespace
