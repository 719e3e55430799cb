// The Image quality page in its two layouts and its nested adjustment, density and profile
// pages, run in the platform's sheet frame over the sample model's printer "Office": the
// controls that follow the image mode and the adjustment target, the density diagram's cells,
// the profile files checked by their header, and the restore buttons.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/rules/option_lists.h"
#include "core/services/sys_locks.h"
#include "core/settings/colour_adjust.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/machine_facts.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "sheet_pictures.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/quality_items.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "win/commctrl.h"
#include "win/gdi_dc.h"

namespace {

// ---- Rules of the density diagram ----

TEST(DensityDiagram, ALitRowReachesItsLowestSetBit) {
    struct Case {
        BYTE bits;
        int lit;
    };
    // 0 paints none; the lowest set bit decides, whatever lies above it; bit 6 alone paints all.
    constexpr Case kCases[] = {{0x00, 0}, {0x01, 1}, {0x7F, 1}, {0x08, 4},
                               {0x48, 4}, {0x40, 7}, {0x60, 6}};
    for (const Case& c : kCases)
        EXPECT_EQ(Pg_DensityLitCells(c.bits), c.lit) << int(c.bits);
    // Each row is one byte of the 32-bit word, of which seven bits count.
    EXPECT_EQ(Pg_DensityRowBits(0x00400201u, 0), 0x01);
    EXPECT_EQ(Pg_DensityRowBits(0x00400201u, 1), 0x02);
    EXPECT_EQ(Pg_DensityRowBits(0x00400201u, 2), 0x40);
    EXPECT_EQ(Pg_DensityRowBits(0x00000080u, 0), 0x00);
    EXPECT_EQ(Pg_DensityRowBits(0xFFFFFFFFu, 3), 0x00);
    // Cell ids decrease from the left: 1242-1236, 1249-1243, 1256-1250.
    EXPECT_EQ(Pg_DensityCellControl(0, 0), 1242);
    EXPECT_EQ(Pg_DensityCellControl(0, 6), 1236);
    EXPECT_EQ(Pg_DensityCellControl(1, 0), 1249);
    EXPECT_EQ(Pg_DensityCellControl(2, 6), 1250);
    EXPECT_EQ(Pg_DensityCellControl(3, 0), 0);
    EXPECT_EQ(Pg_DensityColour(0, 0), 0x787878u);
    EXPECT_EQ(Pg_DensityColour(2, 2), 0xCD1ECDu);
    EXPECT_EQ(Pg_DensityColour(3, 1), 0x00FFFFu);
}

// ---- The page and its nested pages ----

WCHAR* Copy(const std::u16string& text) {
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    std::memcpy(copy, text.c_str(), text.size() * sizeof(WCHAR));
    return copy;
}

// A profile header of 132 bytes: size, device class, colour space, connection space, "acsp".
std::string ProfileHeader(const char* deviceClass = "mntr", const char* signature = "acsp",
                          DWORD declaredSize = 132) {
    std::string header(132, '\0');
    header[0] = static_cast<char>(declaredSize >> 24);
    header[1] = static_cast<char>(declaredSize >> 16);
    header[2] = static_cast<char>(declaredSize >> 8);
    header[3] = static_cast<char>(declaredSize);
    header.replace(12, 4, deviceClass);
    header.replace(16, 4, "RGB ");
    header.replace(20, 4, "XYZ ");
    header.replace(36, 4, signature);
    return header;
}

class QualityPage : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        if (HasFatalFailure()) return;
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {PageEntry(), &kDialog11Entry, &kDialog26Entry,
                                        &kDialog27Entry};
        state_.registry = Sht_CreateRegistry(entries, 4);
        ASSERT_NE(state_.registry, nullptr);
        // The sample model offers few of the page's settings: the sheet's cache holds lists for
        // the others, as a model of this class would give them.
        Cache(quality::kQuality,
              {{1, u"Standard"}, {8, u"Photo"}, {1032, u"Draft"}, {1288, u"Fine"}});
        Cache(quality::kImageMode, {{1, u"Photo"}, {2, u"Graphics"}, {3, u"Text"}, {4, u"CAD"}});
        Cache(quality::kPrintMode, {{0, u"Halftone"}, {1, u"Smooth"}, {2, u"Detail"}});
        Cache(quality::kQualityMode, {{1, u"Speed"}, {2, u"Quality"}});
        Cache(quality::kScreening, {{0, u"Auto"}, {3, u"Pattern"}, {4, u"Error diffusion"}});
        Cache(1289, {{1, u"On"}, {0, u"Off"}});
        Cache(quality::kPerTargetAdjust, {{1, u"On"}, {0, u"Off"}});
        Cache(quality::kAdjustTarget, {{0, u"Text"}, {1, u"Graphics"}, {2, u"Photos"}});
        Cache(quality::kDensityInUse, {{1, u"On"}, {0, u"Off"}});
        Cache(quality::kDensityColour,
              {{0, u"Black"}, {1, u"Cyan"}, {2, u"Magenta"}, {3, u"Yellow"}});
        Cache(quality::kProfileIntent,
              {{0, u"Perceptual"}, {1, u"Saturation"}, {2, u"Colorimetric"}});
        Cache(quality::kFirstRendering, {{0, u"Perceptual"}, {1, u"Saturation"}});
        Cache(quality::kSecondRendering, {{0, u"Perceptual"}, {1, u"Saturation"}});
        Set(quality::kQuality, 264);
        for (WORD ddmid = 274; ddmid <= 285; ++ddmid)
            AddRange(ddmid, -100, 100);
        for (WORD ddmid = 392; ddmid <= 403; ++ddmid)
            AddRange(ddmid, 0, 0x7F7F7F);
        plat::ClearMessageBoxCalls();
    }
    // The first layout, or the second that models of colour class 2 show.
    virtual const DialogEntry* PageEntry() const { return &kQualityPageEntry; }
    void TearDown() override {
        plat::SetMessageBoxScript(nullptr);
        plat::SetFileDialogScript(nullptr);
        SheetTest::TearDown();
    }
    WORD TypeOf(WORD ddmid) {
        WORD type = 0;
        LONG length = 8;
        BYTE slot[8] = {};
        Ddm_GetValue(ddmid, session_->current.settings, session_->current.printerData, &type,
                     &length, slot);
        return type;
    }
    void Cache(WORD ddmid, const std::vector<std::pair<LONG, std::u16string>>& items) {
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entries =
            static_cast<OptionItem*>(GlobalAlloc(GPTR, items.size() * sizeof(OptionItem)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(list && entries && entry);
        for (size_t n = 0; n < items.size(); ++n)
            entries[n] = {static_cast<ULONGLONG>(items[n].first), Copy(items[n].second), nullptr,
                          nullptr};
        *list = {ddmid,
                 nullptr,
                 kStyleList,
                 static_cast<SHORT>(ReportedType(ddmid)),
                 static_cast<LONG>(items.size()),
                 entries};
        *entry = {ddmid, list, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    WORD ReportedType(WORD ddmid) {
        const WORD type = TypeOf(ddmid);
        return type == kDdmByte ? kDdmUint16 : type == kDdmFlag32 ? kDdmFlag32 : type;
    }
    void AddRange(WORD ddmid, LONG low, LONG high) {
        auto* items = static_cast<OptionItem*>(GlobalAlloc(GPTR, 2 * sizeof(OptionItem)));
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(items && list && entry);
        // Bounds are kept in the width of their type.
        const bool narrow = Ddm_TypeWidth(TypeOf(ddmid)) == 2;
        items[0].value = narrow ? static_cast<WORD>(low) : static_cast<ULONG>(low);
        items[1].value = narrow ? static_cast<WORD>(high) : static_cast<ULONG>(high);
        *list = {ddmid, nullptr, kStyleMinMax, static_cast<SHORT>(ReportedType(ddmid)), 2, items};
        *entry = {ddmid, list, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    // A number setting in both snapshots, in the type the record keeps it.
    void Set(WORD ddmid, LONG value) {
        for (SettingsSnapshot* s : {&session_->current, &session_->saved}) {
            const WORD type = TypeOf(ddmid);
            ASSERT_NE(type, 0) << ddmid;
            ASSERT_EQ(Ddm_SetValue(ddmid, s->settings, s->printerData, type,
                                   static_cast<LONG>(Ddm_TypeWidth(type)), &value),
                      kDdmOk)
                << ddmid;
        }
    }
    // The curves in use on black, whose rows, each its own byte of one word, are: row 0 none,
    // row 1 bit 6 alone (all seven cells), row 2 bit 2 and above (three).
    void UseBlackRows() {
        Set(quality::kDensityInUse, 1);
        Set(quality::kDensityColour, 0);
        Set(401, 0x00);
        Set(402, 0x4000);
        Set(403, 0x740000);
    }
    void SetText(WORD ddmid, const std::u16string& text) {
        const WCHAR* value = text.c_str();
        for (SettingsSnapshot* s : {&session_->current, &session_->saved})
            ASSERT_EQ(Ddm_SetValue(ddmid, s->settings, s->printerData, kDdmText,
                                   static_cast<LONG>((text.size() + 1) * 2), &value),
                      kDdmOk);
    }
    std::u16string Text(WORD ddmid) {
        const WCHAR* text =
            Ddm_GetTypedText(session_->current.settings, session_->current.printerData, ddmid);
        return text ? text : u"<none>";
    }
    // Runs one page of the resource module in the sheet frame.
    INT_PTR Run(WORD templateId, DLGPROC procedure, plat::DialogScript script,
                LANGID language = 0) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = Sys_GetResourceInstance();
        page.pszTemplate = MAKEINTRESOURCEW(templateId);
        if (language) {
            // The language's own copy of the template.
            HRSRC found =
                FindResourceExW(page.hInstance, RT_DIALOG, MAKEINTRESOURCEW(templateId), language);
            EXPECT_NE(found, nullptr);
            page.dwFlags = PSP_DLGINDIRECT;
            page.pResource =
                static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(page.hInstance, found)));
        }
        page.pfnDlgProc = procedure;
        page.lParam = reinterpret_cast<LPARAM>(session_);
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE;
        header.pszCaption = u"Office Printing Preferences";
        header.nPages = 1;
        header.ppsp = &page;
        plat::SetDialogScript(std::move(script));
        return PropertySheetW(&header);
    }
    static WORD Bound(HWND page, int controlId, int dialogIndex) {
        const DialogItem* item = Sht_FindItem(page, dialogIndex, controlId);
        return item ? Sht_GetCurrentBindingId(page, item) : 0;
    }
    // The framework's refresh of every control, as after a change of settings.
    static int IndexOf(HWND page) {
        int index = -1;
        SendMessageW(page, kQueryIndexMessage, 0, reinterpret_cast<LPARAM>(&index));
        return index;
    }
    static void Refresh(HWND page, int dialogIndex, WORD kind) {
        MessageContext context{};
        Sht_InitContext(&context, page, nullptr, dialogIndex, kRefreshMessage, kind);
        EXPECT_EQ(Sht_RefreshDialog(&context, nullptr), 1);
        if (context.changedSettings) GlobalFree(context.changedSettings);
    }
    // The middle of each cell as the page's diagram paints it, row by row.
    static std::vector<std::vector<COLORREF>> Cells(HWND page) {
        HWND diagram = GetDlgItem(page, kDensityDiagramControl);
        RECT size{};
        GetClientRect(diagram, &size);
        HDC screen = GetDC(diagram);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, size.right, size.bottom);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_STATIC;
        draw.CtlID = kDensityDiagramControl;
        draw.hwndItem = diagram;
        draw.hDC = memory;
        draw.rcItem = size;
        SendMessageW(page, WM_DRAWITEM, kDensityDiagramControl, reinterpret_cast<LPARAM>(&draw));
        std::vector<std::vector<COLORREF>> rows;
        for (int row = 0; row < kDensityRows; ++row) {
            rows.emplace_back();
            for (int cell = 0; cell < kDensityCells; ++cell) {
                RECT place{};
                GetWindowRect(GetDlgItem(page, Pg_DensityCellControl(row, cell)), &place);
                MapWindowPoints(nullptr, diagram, reinterpret_cast<POINT*>(&place), 2);
                rows.back().push_back(GetPixel(memory, (place.left + place.right) / 2,
                                               (place.top + place.bottom) / 2));
            }
        }
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(diagram, screen);
        return rows;
    }
    void PutFile(const std::u16string& path, const std::string& bytes) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(
            ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
    }
};

// The image mode decides what combo 1224 and picture 2235 show: 2 the print mode, 3 the
// quality mode (the picture nothing), any other value hides the combo.
TEST_F(QualityPage, TheDependentComboFollowsTheImageMode) {
    struct Case {
        LONG imageMode;
        WORD combo;
        WORD picture;
        bool shown;
    };
    static const Case kCases[] = {{2, quality::kPrintMode, quality::kPrintMode, true},
                                  {3, quality::kQualityMode, quality::kNoValue, true},
                                  {1, quality::kNoValue, quality::kNoValue, false},
                                  {4, quality::kNoValue, quality::kNoValue, false}};
    static std::vector<std::string> seen;
    static bool photoHides;
    seen.clear();
    photoHides = false;
    Set(quality::kImageMode, 2);
    Run(2231, Pg_QualityPageProc, [this](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        for (const Case& c : kCases) {
            Set(quality::kImageMode, c.imageMode);
            Refresh(page, 3, kKindTabPage);
            std::string line = std::to_string(c.imageMode) + ": " +
                               std::to_string(Bound(page, 1224, 3)) + " " +
                               std::to_string(Bound(page, 2235, 3)) + " " +
                               (dlg::Visible(GetDlgItem(page, 1224)) ? "shown" : "hidden");
            seen.push_back(line);
            if (c.imageMode == 2) {
                EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_page_2231")));
            }
        }
        // The user picks the photo mode (value 1): the print mode goes away with its picture.
        dlg::ChooseEntry(GetDlgItem(page, 1093), 0);
        photoHides = !dlg::Visible(GetDlgItem(page, 1224)) && !dlg::Visible(GetDlgItem(page, 2235));
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_page_2231_photo")));
        dlg::PressOk(sheet);
    });
    EXPECT_TRUE(photoHides);
    EXPECT_EQ(Current(quality::kImageMode), 1);
    ASSERT_EQ(seen.size(), std::size(kCases));
    for (size_t n = 0; n < seen.size(); ++n) {
        const Case& c = kCases[n];
        EXPECT_EQ(seen[n], std::to_string(c.imageMode) + ": " + std::to_string(c.combo) + " " +
                               std::to_string(c.picture) + " " + (c.shown ? "shown" : "hidden"));
    }
}

// The profile check reads exactly the file the path names: never more than the header,
// whatever size the header declares, and never a shortened path that names another file.
TEST_F(QualityPage, AProfileIsCheckedByItsHeaderAtExactlyItsPath) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\prof", nullptr));
    // A path of 127 bytes with its terminator fills the check's 128 bytes exactly.
    const std::u16string exact = u"C:\\prof\\" + std::u16string(127 - 12, u'p') + u".icm";
    ASSERT_EQ(exact.size(), 127u);
    PutFile(exact, ProfileHeader());
    PutFile(u"C:\\prof\\good.icm", ProfileHeader());
    PutFile(u"C:\\prof\\scanner.icc", ProfileHeader("scnr"));
    PutFile(u"C:\\prof\\huge.icm", ProfileHeader("mntr", "acsp", 0xFFFFFFF0u));
    PutFile(u"C:\\prof\\short.icm", ProfileHeader().substr(0, 131));
    PutFile(u"C:\\prof\\empty.icm", "");
    PutFile(u"C:\\prof\\text.icm", std::string(200, 'x'));
    PutFile(u"C:\\prof\\printer.icm", ProfileHeader("prtr"));
    struct Case {
        std::u16string path;
        int result;
    };
    const Case kCases[] = {
        {u"C:\\prof\\good.icm", kIccUsable},
        {u"C:\\prof\\scanner.icc", kIccUsable},
        {u"C:\\prof\\huge.icm", kIccUsable},
        {exact, kIccUsable},
        {u"C:\\prof\\short.icm", kIccTooShort},
        {u"C:\\prof\\empty.icm", kIccTooShort},
        {u"C:\\prof\\text.icm", kIccNotProfile},
        {u"C:\\prof\\printer.icm", kIccWrongClass},
        {u"C:\\prof\\missing.icm", kIccCannotOpen},
        {u"C:\\prof", kIccCannotOpen},
        // One byte past the check's room: cut, it would name the good file above.
        {exact + u"x", kIccNoPath},
        {exact + u"\\..\\good.icm", kIccNoPath},
        {u"", kIccNoPath},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Pg_CheckProfilePath(c.path.c_str()), c.result) << plat::ToUtf8(c.path);
    EXPECT_EQ(Pg_CheckProfilePath(nullptr), kIccNoPath);
}

// What a user sees of the checks: a stored file that is no longer usable is forgotten when the
// page opens (with string 381 and its name, or 388), a chosen file is kept only when usable.
TEST_F(QualityPage, TheProfilePageKeepsOnlyUsableFiles) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\prof", nullptr));
    PutFile(u"C:\\prof\\good.icm", ProfileHeader());
    PutFile(u"C:\\prof\\printer.icm", ProfileHeader("prtr"));
    // The first profile names a file that is gone; the second a good one in use.
    SetText(quality::kFirstProfilePath, u"C:\\prof\\gone.icm");
    Set(quality::kFirstProfileOn, 1);
    SetText(quality::kSecondProfilePath, u"C:\\prof\\good.icm");
    Set(quality::kSecondProfileOn, 1);
    Set(quality::kSecondProfileOwn, 0);
    static std::vector<std::u16string> opened;
    static std::u16string firstShown, secondShown, afterChoice, afterRefusal;
    opened.clear();
    static std::vector<std::optional<std::u16string>> answers;
    answers = {u"C:\\prof\\printer.icm", std::nullopt, u"C:\\prof\\good.icm"};
    plat::SetFileDialogScript([](const plat::ModalCall&) -> std::optional<std::u16string> {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    Run(507, Pg_ProfileDialogProc, [](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        firstShown = dlg::Text(page, 1081);
        secondShown = dlg::Text(page, 1082);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_profile_27")));
        // A printer profile is refused, the dialog asked again and cancelled.
        dlg::Click(page, 1000);
        afterRefusal = dlg::Text(page, 1081);
        dlg::Click(page, 1000);
        afterChoice = dlg::Text(page, 1081);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_profile_27_chosen")));
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(firstShown, u"None");
    EXPECT_EQ(secondShown, u"good.icm");
    EXPECT_EQ(afterRefusal, u"None");
    EXPECT_EQ(afterChoice, u"good.icm");
    EXPECT_EQ(Text(quality::kFirstProfilePath), u"C:\\prof\\good.icm");
    EXPECT_EQ(Current(quality::kFirstProfileOn), 1);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 2u);
    // The missing file at the start, the printer-class profile when chosen.
    EXPECT_EQ(boxes[0].text, u"The file is not a usable colour profile:\ngone.icm");
    EXPECT_EQ(boxes[1].text, u"The colour profile cannot be read.");
    EXPECT_EQ(boxes[0].caption, u"Printer Settings");
    EXPECT_EQ(boxes[1].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

// The diagram paints each row up to its lowest set bit in the row's shade of the chosen colour;
// nothing while the curves are off.
TEST_F(QualityPage, TheDensityDiagramPaintsEachRowUpToItsLowestBit) {
    UseBlackRows();
    static std::vector<std::vector<COLORREF>> black, cyan, off;
    black.clear();
    cyan.clear();
    off.clear();
    Run(512, Pg_DensityDialogProc, [this](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_density_26")));
        black = Cells(page);
        // The user picks cyan, whose rows hold their own word.
        Set(392, 0x03);
        Set(393, 0x0200);
        Set(394, 0x010000);
        dlg::ChooseEntry(GetDlgItem(page, 1228), 1);
        cyan = Cells(page);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_density_26_cyan")));
        dlg::Click(page, 1227);
        off = Cells(page);
        dlg::PressCancel(sheet);
    });
    constexpr COLORREF W = 0xFFFFFF;
    const std::vector<std::vector<COLORREF>> expectBlack = {
        {W, W, W, W, W, W, W},
        {0x464646, 0x464646, 0x464646, 0x464646, 0x464646, 0x464646, 0x464646},
        {0x000000, 0x000000, 0x000000, W, W, W, W}};
    EXPECT_EQ(black, expectBlack);
    // Cyan: row 0 bits 0 and 1 (one cell), row 1 bit 1 (two), row 2 bit 0 (one).
    const std::vector<std::vector<COLORREF>> expectCyan = {{0xF9F9A4, W, W, W, W, W, W},
                                                           {0xFFFF00, 0xFFFF00, W, W, W, W, W},
                                                           {0xCDCD30, W, W, W, W, W, W}};
    EXPECT_EQ(cyan, expectCyan);
    const std::vector<std::vector<COLORREF>> allWhite(3, std::vector<COLORREF>(7, W));
    EXPECT_EQ(off, allWhite);
}

// A row's edit shows the exponent code of the row's bit on its base (1, 256 or 65536 by row),
// not the stored word: -4 for none, -3 to 3 for the first to the seventh cell, and a value
// between two bits the code of the bit above it.
TEST_F(QualityPage, TheDensityRowsShowTheCodeOfTheirBit) {
    UseBlackRows();
    Set(392, 0x01);
    Set(393, 0x0800);
    Set(394, 0x400000);
    static std::vector<std::u16string> black, cyan;
    black.clear();
    cyan.clear();
    Run(512, Pg_DensityDialogProc, [](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        for (int id : {2600, 2601, 2602})
            black.push_back(dlg::Text(page, id));
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_density_26_codes")));
        dlg::ChooseEntry(GetDlgItem(page, 1228), 1);
        for (int id : {2600, 2601, 2602})
            cyan.push_back(dlg::Text(page, id));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(black, (std::vector<std::u16string>{u"-4", u"3", u"4"}));
    EXPECT_EQ(cyan, (std::vector<std::u16string>{u"-3", u"0", u"3"}));
}

// Every adjustment control edits the target that 272 names while 1314 is set, and the common
// value of its adjustment while it is clear, on the nested page and on the second layout.
TEST_F(QualityPage, TheAdjustmentControlsFollowTheTarget) {
    struct Case {
        LONG perTarget;
        LONG target;
        WORD first, second, third;
    };
    static const Case kCases[] = {{0, 0, 274, 278, 282},
                                  {0, 2, 274, 278, 282},
                                  {1, 0, 275, 279, 283},
                                  {1, 1, 276, 280, 284},
                                  {1, 2, 277, 281, 285}};
    struct Seen {
        std::vector<WORD> page11;
    };
    static std::vector<Seen> seen;
    static std::u16string shownFirst;
    seen.clear();
    Set(quality::kPerTargetAdjust, 0);
    Set(quality::kAdjustTarget, 1);
    Set(275, 40);
    Set(274, -20);
    seen.resize(std::size(kCases));
    Run(506, Pg_AdjustDialogProc, [this](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_adjust_11")));
        for (size_t n = 0; n < std::size(kCases); ++n) {
            Set(quality::kPerTargetAdjust, kCases[n].perTarget);
            Set(quality::kAdjustTarget, kCases[n].target);
            Refresh(page, 11, kKindNestedPage);
            for (int id : {1094, 3531, 1097, 1099, 3533, 1101, 1103, 3532, 1104})
                seen[n].page11.push_back(Bound(page, id, 11));
        }
        // The user edits text objects on their own: the controls move to their values.
        dlg::Click(page, 1311);
        dlg::ChooseEntry(GetDlgItem(page, 1098), 0);
        shownFirst = dlg::Text(page, 1094);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_adjust_11_changed")));
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(Current(quality::kPerTargetAdjust), 1);
    EXPECT_EQ(Current(quality::kAdjustTarget), 0);
    EXPECT_EQ(shownFirst, u"40");
    for (size_t n = 0; n < std::size(kCases); ++n) {
        const Case& c = kCases[n];
        EXPECT_EQ(seen[n].page11, (std::vector<WORD>{c.first, c.first, c.first, c.second, c.second,
                                                     c.second, c.third, c.third, c.third}))
            << n;
    }
}

class QualityPageVariant : public QualityPage {
  protected:
    const DialogEntry* PageEntry() const override { return &kQualityPageVariantEntry; }
};

TEST_F(QualityPageVariant, TheAdjustmentControlsFollowTheTarget) {
    struct Case {
        LONG perTarget;
        LONG target;
        WORD first, third;
    };
    static const Case kCases[] = {
        {0, 0, 274, 282}, {0, 2, 274, 282}, {1, 0, 275, 283}, {1, 2, 277, 285}};
    static std::vector<std::vector<WORD>> seen;
    seen.clear();
    Run(2561, Pg_QualityPageProc, [this](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_page_2561")));
        for (size_t n = 0; n < std::size(kCases); ++n) {
            Set(quality::kPerTargetAdjust, kCases[n].perTarget);
            Set(quality::kAdjustTarget, kCases[n].target);
            Refresh(page, 3, kKindTabPage);
            seen.emplace_back();
            for (int id : {1094, 3563, 1097, 1147, 1103, 3562, 1104, 1150})
                seen[n].push_back(Bound(page, id, 3));
        }
        dlg::PressCancel(sheet);
    });
    ASSERT_EQ(seen.size(), std::size(kCases));
    for (size_t n = 0; n < std::size(kCases); ++n) {
        const Case& c = kCases[n];
        EXPECT_EQ(seen[n], (std::vector<WORD>{c.first, c.first, c.first, c.first, c.third, c.third,
                                              c.third, c.third}))
            << n;
    }
}

// The first layout's restore button is off while the job type is 5; a restore made while the
// quality was 1032 puts the print quality back too and says so.
TEST_F(QualityPage, RestoreDefaultsFollowsTheJobTypeAndTheDraftQuality) {
    static std::vector<bool> enabled;
    static LONG restored;
    enabled.clear();
    restored = -1;
    Set(quality::kJobType, 5);
    Set(quality::kQuality, quality::kDraftQuality);
    const LONG standard = Current(quality::kPrintQuality);
    Run(2231, Pg_QualityPageProc, [this](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        enabled.push_back(dlg::Enabled(GetDlgItem(page, 1090)));
        Set(quality::kJobType, 0);
        Set(quality::kPrintQuality, 150);
        Refresh(page, 3, kKindTabPage);
        enabled.push_back(dlg::Enabled(GetDlgItem(page, 1090)));
        dlg::Click(page, 1090);
        restored = Current(quality::kPrintQuality);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(restored, standard);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    // String 707 with the sample model's name of setting 14 and its default.
    EXPECT_EQ(boxes[0].text, u"Resolution: 600 dpi");
    EXPECT_EQ(boxes[0].caption, u"Printer Settings");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

// The second profile's three entries store the two flags as "same as the first", "none" and
// "its own file".
TEST_F(QualityPage, TheSecondProfileEntriesStoreTheirFlags) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\prof", nullptr));
    PutFile(u"C:\\prof\\good.icm", ProfileHeader());
    SetText(quality::kSecondProfilePath, u"C:\\prof\\good.icm");
    Set(quality::kSecondProfileOn, 0);
    Set(quality::kSecondProfileOwn, 0);
    struct Case {
        int entry;
        LONG on, own;
    };
    static const Case kCases[] = {{0, 1, 1}, {2, 1, 0}, {1, 0, 0}};
    static std::vector<std::pair<LONG, LONG>> stored;
    static int initial;
    stored.clear();
    Run(507, Pg_ProfileDialogProc, [this](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND combo = GetDlgItem(page, 1082);
        initial = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
        for (const Case& c : kCases) {
            dlg::ChooseEntry(combo, c.entry);
            stored.emplace_back(Current(quality::kSecondProfileOn),
                                Current(quality::kSecondProfileOwn));
        }
        dlg::PressCancel(sheet);
    });
    // Both flags clear: "none".
    EXPECT_EQ(initial, 1);
    ASSERT_EQ(stored.size(), std::size(kCases));
    for (size_t n = 0; n < stored.size(); ++n)
        EXPECT_EQ(stored[n], std::make_pair(kCases[n].on, kCases[n].own)) << kCases[n].entry;
}

// Each of the three buttons opens the one nested sheet of adjustment, density and profile pages
// on its own page.
TEST_F(QualityPage, EachButtonOpensTheNestedSheetOnItsPage) {
    struct Case {
        int button;
        int startIndex;
    };
    static const Case kCases[] = {{1087, 11}, {1091, 26}, {1088, 27}};
    static std::vector<std::vector<int>> pages;
    static std::vector<int> starts;
    static std::vector<std::u16string> captions;
    pages.clear();
    starts.clear();
    captions.clear();
    Run(2231, Pg_QualityPageProc, [](HWND window, const plat::ModalCall& call) {
        if (call.kind == plat::ModalKind::PropertySheet &&
            call.caption != u"Office Printing Preferences") {
            captions.push_back(call.caption);
            starts.push_back(IndexOf(dlg::CurrentPage(window)));
            pages.emplace_back();
            if (starts.size() == 2) {
                EXPECT_TRUE(
                    plat::WriteWindowPng(window, sheet_pictures::Path("quality_nested_26")));
            }
            for (int n = 0; n < 3; ++n) {
                dlg::SelectTab(window, n);
                pages.back().push_back(IndexOf(dlg::Page(window, n)));
            }
            dlg::PressCancel(window);
            return;
        }
        for (const Case& c : kCases)
            dlg::Click(dlg::Page(window, 0), c.button);
        dlg::PressCancel(window);
    });
    ASSERT_EQ(starts.size(), std::size(kCases));
    for (size_t n = 0; n < std::size(kCases); ++n) {
        EXPECT_EQ(starts[n], kCases[n].startIndex);
        EXPECT_EQ(pages[n], (std::vector<int>{11, 26, 27}));
        EXPECT_FALSE(captions[n].empty());
    }
}

// A Japanese user sees the page's own Japanese copy.
TEST_F(QualityPage, TheProfilePageIsPicturedInJapanese) {
    plat::LocaleFacts locale = plat::Locale();
    const plat::LocaleFacts before = locale;
    locale.uiLanguage = 1041;
    plat::SetLocale(locale);
    static std::u16string caption;
    Run(
        507, Pg_ProfileDialogProc,
        [](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            caption = dlg::Text(page, 1000);
            EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("quality_profile_27_ja")));
            dlg::PressCancel(sheet);
        },
        1041);
    plat::SetLocale(before);
    EXPECT_EQ(caption, u"参照...");
}

}  // namespace
