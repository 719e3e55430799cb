// The sheet's queries over its capability copy and its settings: page variants, the
// resolution kept in step with the print quality, and the icon that follows a setting's value,
// with a sheet session in a window's user data as the framework keeps it.
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

#include "core/settings/settings_access.h"
#include "plat/facts.h"
#include "plat/script.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/controls/setting_icon.h"
#include "ui/sheet/sheet_queries.h"
#include "win/prsht.h"

namespace {

// Marks a bit number for Sht_TestCapability: the high word is all ones and the low word is the
// number, so Bit(40) is 0xFFFF0028. A value without that high word is taken as a mask, as with
// 0x21 below.
DWORD Bit(int n) {
    return 0xFFFF0000u + static_cast<DWORD>(n);
}

// Replaces the whole set instead of adding to it, so each case starts from its own bits. Number 40
// lands in word 1 as bit 8 (40 / 32 and 40 % 32). Only two words are cleared, so the numbers must
// stay below 64.
void SetBits(SheetState* state, std::initializer_list<int> bits) {
    state->capabilities[0] = state->capabilities[1] = 0;
    for (int n : bits)
        state->capabilities[n / 32] |= 1u << (n % 32);
}

// A page window whose session holds zero-filled settings records.
class SheetQueries : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        // The session only borrows the fixture's state and vectors. The context below points at
        // the same records, so a value written with Set is seen both by queries that take the
        // context and by those that start from the window.
        session_.state = &state_;
        session_.current.settings = settings_.data();
        session_.current.printerData = printerData_.data();
        plat::WindowSetup setup;
        setup.extraBytes = DLGWINDOWEXTRA;  // a dialog's slots, DWLP_USER among them
        page_ = plat::CreateTestWindow(setup);
        ASSERT_NE(page_, nullptr);
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&session_));
        context_.window = page_;
        context_.settings = settings_.data();
        context_.printerData = printerData_.data();
    }
    // The session is a plain member and its blocks belong to the vectors, so only the window has
    // to be destroyed here.
    void TearDown() override {
        DestroyWindow(page_);
        ResourceModuleTest::TearDown();
    }
    // Handles one-byte and two-byte types only: every type but kDdmByte is passed with length 2.
    // The value is a LONG whose low bytes come first in memory, so its address serves both
    // lengths. A failed ASSERT leaves only this helper, and the calling test runs on.
    void Set(WORD ddmid, WORD type, LONG value) {
        ASSERT_EQ(Ddm_SetValue(ddmid, settings_.data(), printerData_.data(), type,
                               type == kDdmByte ? 1 : 2, &value),
                  kDdmOk)
            << ddmid;
    }
    LONG Get(WORD ddmid) {
        // Starts at -1, which no test here stores, so a read that writes nothing does not pass for
        // a stored value.
        LONG value = -1;
        EXPECT_EQ(Ddm_GetInt(ddmid, settings_.data(), printerData_.data(), &value), 1);
        return value;
    }

    std::vector<BYTE> settings_ = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> printerData_ = std::vector<BYTE>(kPrinterDataRecordSize);
    SheetState state_;
    SheetSession session_;
    MessageContext context_{};
    HWND page_ = nullptr;
};

}  // namespace

TEST_F(SheetQueries, CapabilityCopyChoosesPageVariants) {
    EXPECT_EQ(Sht_TestCapability(nullptr, Bit(0)), 0);
    SetBits(&state_, {5, 40});
    EXPECT_EQ(Sht_TestCapability(&state_, Bit(5)), 1);
    EXPECT_EQ(Sht_TestCapability(&state_, Bit(40)), 1);
    EXPECT_EQ(Sht_TestCapability(&state_, Bit(6)), 0);
    // 0x21 covers bits 0 and 5 and only bit 5 is set, so one matching bit of a mask is enough for
    // a 1.
    EXPECT_EQ(Sht_TestCapability(&state_, 0x21), 1);  // a mask of bits 0-31
    EXPECT_EQ(Sht_TestCapability(&state_, 0x40), 0);

    struct PageListCase {
        std::initializer_list<int> bits;
        int mode;
    };
    // Bit 38 matters only together with bit 27: alone it leaves mode 0, while 27 alone gives 1 and
    // both give 2.
    const PageListCase lists[] = {{{}, 0}, {{38}, 0}, {{27}, 1}, {{27, 38}, 2}};
    for (const PageListCase& c : lists) {
        SetBits(&state_, c.bits);
        // Set to a value that is no mode, so the cases that expect 0 prove that the call wrote its
        // answer.
        int mode = -1;
        ASSERT_EQ(Sht_GetPageListMode(&state_, &mode), 1);
        EXPECT_EQ(mode, c.mode);
    }
    int mode = 0;
    EXPECT_EQ(Sht_GetPageListMode(nullptr, &mode), 0);

    // The main page: bit 47 first, then the finisher setting 4359's first byte.
    struct VariantCase {
        std::initializer_list<int> bits;
        LONG finisher;
        int variant;
    };
    // Bit 47 decides before the finisher is looked at. Without it, finishers 3 and 4 give variant
    // 2, and their neighbour 5 as well as 0 and 1 give variant 1.
    const VariantCase variants[] = {{{47}, 0, 3}, {{}, 3, 2}, {{}, 4, 2},
                                    {{}, 0, 1},   {{}, 1, 1}, {{}, 5, 1}};
    for (const VariantCase& c : variants) {
        SetBits(&state_, c.bits);
        Set(setting::kOptionFinisher, kDdmByte, c.finisher);
        EXPECT_EQ(Sht_GetMainPageVariant(1, settings_.data(), printerData_.data(), &state_),
                  c.variant)
            << c.finisher;
    }
    // The last case left a state and a finisher that give variant 1, so each 0 here comes from the
    // one argument that was changed.
    EXPECT_EQ(Sht_GetMainPageVariant(0, settings_.data(), printerData_.data(), &state_), 0);
    EXPECT_EQ(Sht_GetMainPageVariant(1, nullptr, printerData_.data(), &state_), 0);
    EXPECT_EQ(Sht_GetMainPageVariant(1, settings_.data(), printerData_.data(), nullptr), 0);
}

TEST_F(SheetQueries, LocaleUnitsCountOnlyWhereTheModelAsksForThem) {
    struct Case {
        bool bit23;
        int measure;  // the user locale's: 0 metric, 1 U.S.
        DWORD error;  // a locale that does not answer
        SHORT units;
    };
    // Units become 1 only when three things meet: bit 23 is set, the locale measures in U.S. units
    // and the locale answers. Each of the other rows takes one of them away.
    const Case cases[] = {
        {true, 1, 0, 1}, {true, 0, 0, 0}, {false, 1, 0, 0}, {true, 1, ERROR_INVALID_PARAMETER, 0}};
    for (const Case& c : cases) {
        // Starts from the current facts and changes only the measure, so the rest of the locale
        // stays as it was.
        plat::LocaleFacts locale = plat::Locale();
        locale.measure = c.measure;
        plat::SetLocale(locale);
        plat::SetLocaleInfoError(c.error);
        // Bit 34 is set in every case, which leaves the locale units as the only thing that can
        // change the unit mode below.
        SetBits(&state_,
                c.bit23 ? std::initializer_list<int>{23, 34} : std::initializer_list<int>{34});
        // 7 is neither answer, so an expected 0 must have been written by Sht_InitLocaleUnits and
        // cannot be a leftover.
        state_.localeUnits = 7;
        ASSERT_EQ(Sht_InitLocaleUnits(&state_), 1);
        EXPECT_EQ(Sht_GetLocaleUnits(&state_), c.units) << (&c - cases);
        // The unit mode shows inches with bit 34 when the locale units say so.
        int mode[2] = {-1, -1};
        ASSERT_EQ(Sht_GetUnitMode(&state_, mode), 1);
        EXPECT_EQ(mode[0], c.units) << (&c - cases);
    }
    // The last case leaves the locale failing; this ends that before anything else asks it.
    plat::SetLocaleInfoError(0);
    EXPECT_EQ(Sht_InitLocaleUnits(nullptr), 0);
    EXPECT_EQ(Sht_GetLocaleUnits(nullptr), 0);
}

TEST_F(SheetQueries, ResolutionFollowsThePrintQuality) {
    // Differs from both 300 and 600, the two values the call can write in these cases, so an
    // untouched resolution is told apart from a rewritten one.
    constexpr LONG kUnchanged = 150;
    struct Case {
        bool bit19;
        WORD changed;
        LONG quality;    // setting 271
        LONG byQuality;  // setting 443
        int result;
        LONG resolution;
    };
    // Setting 443 picks which change counts. At 0, a change of 271 with quality 1 gives 300, while
    // a change of 443 does nothing. At 1 it is the other way round: a change of 271 is ignored,
    // and a change of 443 gives 600 for 257, 776 and 1288 but 300 for 264.
    const Case cases[] = {
        {false, 271, 264, 0, 1, kUnchanged},  // models without bit 19 keep their resolution
        {true, 271, 1, 0, 1, 300},           {true, 271, 1, 1, 1, kUnchanged},
        {true, 443, 257, 1, 1, 600},         {true, 443, 776, 1, 1, 600},
        {true, 443, 1288, 1, 1, 600},        {true, 443, 264, 1, 1, 300},
        {true, 443, 1, 0, 1, kUnchanged},    {true, 443, 1032, 0, 1, kUnchanged},
    };
    for (const Case& c : cases) {
        SetBits(&state_, c.bit19 ? std::initializer_list<int>{19} : std::initializer_list<int>{});
        Set(setting::kImageMode, kDdmUint16, c.quality);
        Set(443, kDdmByte, c.byQuality);
        // Both resolutions are put back for each case, since an earlier case may have left 300 or
        // 600 in them.
        Set(setting::kPrintQuality, kDdmInt16, kUnchanged);
        Set(setting::kYResolution, kDdmInt16, kUnchanged);
        // The result is 1 even where nothing is changed, so only the two resolutions read back
        // tell the cases apart.
        EXPECT_EQ(Sht_SyncResolutionFromQuality(&context_, c.changed), c.result) << c.quality;
        EXPECT_EQ(Get(setting::kPrintQuality), c.resolution) << c.changed << " " << c.quality;
        EXPECT_EQ(Get(setting::kYResolution), c.resolution) << c.changed << " " << c.quality;
    }
    // Without a sheet state nothing can be told.
    SetWindowLongPtrW(page_, DWLP_USER, 0);
    // The context still has its window and both records. Only the window's session slot is empty,
    // which shows that the state is looked up through the window.
    EXPECT_EQ(Sht_SyncResolutionFromQuality(&context_, 271), 0);
    EXPECT_EQ(Sht_SyncResolutionFromQuality(nullptr, 271), 0);
}

TEST_F(SheetQueries, SettingsAreReadThroughTheContextAndTheWindowsSession) {
    Set(setting::kImageMode, kDdmUint16, 776);
    LONG value = 0;
    ASSERT_EQ(Sht_GetSetting(&context_, setting::kImageMode, &value), 1);
    EXPECT_EQ(value, 776);
    EXPECT_EQ(Sht_GetSetting(nullptr, setting::kImageMode, &value), 0);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    ASSERT_EQ(Sht_GetWindowSettings(page_, &settings, &printerData), 1);
    // Compares addresses, not contents: the caller gets the session's own blocks and writes
    // through them reach the session.
    EXPECT_EQ(settings, settings_.data());
    EXPECT_EQ(printerData, printerData_.data());
    EXPECT_EQ(Sht_GetWindowState(page_), &state_);
    plat::WindowSetup setup;
    setup.extraBytes = DLGWINDOWEXTRA;
    // This window has the dialog slots but nothing is stored in DWLP_USER, so it stands for a
    // dialog outside any sheet.
    HWND other = plat::CreateTestWindow(setup);
    EXPECT_EQ(Sht_GetWindowSettings(other, &settings, &printerData), 0);
    EXPECT_EQ(Sht_GetWindowState(other), nullptr);
    DestroyWindow(other);

    // A user paper slot's size by its paper code.
    const WORD slot = 3, code = Ddm_CustomPaperCode(slot);
    // The slots' ids follow one another, so slot 3 is the base id plus 3. The sum is an int and
    // needs the cast back to WORD.
    Set(static_cast<WORD>(setting::kSlotWidth + slot), kDdmUint16, 2100);
    Set(static_cast<WORD>(setting::kSlotLength + slot), kDdmUint16, 2970);
    LONG width = 0, length = 0;
    ASSERT_EQ(Sht_GetCustomPaperSize(settings_.data(), printerData_.data(), code, &width, &length,
                                     kDdmUint16),
              1);
    EXPECT_EQ(width, 2100);
    EXPECT_EQ(length, 2970);
    EXPECT_EQ(Sht_GetCustomPaperSize(settings_.data(), printerData_.data(), 9, &width, &length,
                                     kDdmUint16),
              0);  // A4: no user slot
}

namespace {

struct IconCall {
    WORD ddmid = 0;
    int controlId = 0;
    int calls = 0;
};
// ChooseIcon is passed as a plain function and has no parameter for test data, so its answer and
// its record of the call are kept in globals.
IconCall g_iconCall;
WORD g_iconAnswer = 0;

// Answers 0 when it has chosen an icon and 1 when it has not, the reverse of the Sht_ queries. In
// the second case iconId is left unwritten.
int ChooseIcon(MessageContext*, WORD ddmid, int controlId, WORD* iconId) {
    g_iconCall.ddmid = ddmid;
    g_iconCall.controlId = controlId;
    ++g_iconCall.calls;
    if (!g_iconAnswer) return 1;
    *iconId = g_iconAnswer;
    return 0;
}

}  // namespace

TEST_F(SheetQueries, AValueIconIsShownAtActivationAndRefresh) {
    // The control carries the id that the item below names and is a child of the page, so it is
    // destroyed together with the page in TearDown.
    HWND control = CreateWindowExW(0, u"Static", u"", WS_CHILD | SS_ICON, 0, 0, 32, 32, page_,
                                   reinterpret_cast<HMENU>(1205), nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    const SettingBinding binding{270, 1};
    const DialogItem item{1205, 1, &binding, 13, nullptr, nullptr, -3, -3, nullptr};
    NMHDR activate{page_, 0, PSN_SETACTIVE};
    NMHDR apply{page_, 0, PSN_APPLY};
    HINSTANCE resources = Sys_GetResourceInstance();
    ASSERT_NE(resources, nullptr);

    struct Case {
        UINT message;
        const NMHDR* notify;
        WORD answer;  // 0: the callback gives no icon
        int calls;
        WORD shown;
    };
    // The cases run in order on one control, so the order matters: 252 from the second case must
    // survive the rest. Icon 859 is on offer only for messages that must not ask the callback, and
    // it would show up if they did. In the last case the callback is asked but gives nothing.
    const Case cases[] = {
        {WM_NOTIFY, &activate, 253, 1, 253},   {kRefreshMessage, nullptr, 252, 1, 252},
        {WM_NOTIFY, &apply, 859, 0, 252},      {WM_COMMAND, nullptr, 859, 0, 252},
        {kRefreshMessage, nullptr, 0, 1, 252},
    };
    for (const Case& c : cases) {
        g_iconCall = {};
        g_iconAnswer = c.answer;
        // The result is 0 whether or not an icon was set, so the call count and the icon shown
        // carry the test.
        EXPECT_EQ(Pic_SetIconFromValue(&context_, c.message, 0, c.notify, &item, ChooseIcon), 0);
        EXPECT_EQ(g_iconCall.calls, c.calls) << c.message;
        if (c.calls) {
            EXPECT_EQ(g_iconCall.ddmid, 270);
            EXPECT_EQ(g_iconCall.controlId, 1205);
        }
        // The icon stays shown although the helper released its handle.
        HICON shown = reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
        // LoadIconW hands out a shared handle, so loading the same resource again gives the same
        // handle and the two can be compared directly.
        EXPECT_EQ(shown, LoadIconW(resources, MAKEINTRESOURCEW(c.shown))) << c.message;
    }
}
