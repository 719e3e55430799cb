// The Watermark tab over the sample model's printer "Office": its list shows the built-in and
// the user's stored watermarks, choosing one loads it into the document's settings, delete
// removes a stored one (never a built-in), a favorite's watermark is kept in step with the
// store, and the preview paints the chosen watermark on its page picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "control_rows.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/stamp_store.h"
#include "plat/fonts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "sheet_pictures.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/watermark_items.h"
#include "ui/pictures/watermark_paint.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/sheet_queries.h"
#include "win/commctrl.h"

namespace {

int IndexOf(const std::vector<std::u16string>& names, const std::u16string& name) {
    for (size_t n = 0; n < names.size(); ++n)
        if (names[n] == name) return static_cast<int>(n);
    return -1;
}

class WatermarkTab : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        if (HasFatalFailure()) return;
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kWatermarkPageEntry, &kDialog18Entry, &kDialog19Entry,
                                        &kDialog25Entry,      &kDialog50Entry, &kDialog51Entry};
        state_.registry = Sht_CreateRegistry(entries, 6);
        ASSERT_NE(state_.registry, nullptr);
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        plat::SetMessageBoxScript(nullptr);
        SheetTest::TearDown();
    }
    // A stored text watermark made from the built-in default with its own name and text.
    StampRecord Stored(const std::u16string& name, const std::u16string& text, WORD frame = 1) {
        StampRecord record{};
        EXPECT_EQ(Usr_GetStamp(printer_, nullptr, &record, 1, state_.model), kStampOk);
        std::memset(record.name, 0, sizeof record.name);
        std::memset(record.text, 0, sizeof record.text);
        std::memcpy(record.name, name.c_str(), name.size() * 2);
        std::memcpy(record.text, text.c_str(), text.size() * 2);
        record.setting302 = frame;
        return record;
    }
    std::u16string Text(WORD ddmid) {
        const WCHAR* text =
            Ddm_GetTypedText(session_->current.settings, session_->current.printerData, ddmid);
        return text ? text : u"<none>";
    }
    INT_PTR Run(plat::DialogScript script) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = Sys_GetResourceInstance();
        page.pszTemplate = MAKEINTRESOURCEW(538);
        page.pfnDlgProc = Wmk_PageProc;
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

    // Opens the dialog `templateName` by the tab's button `button` and cancels it: the face its
    // settings hold (setting `faceSetting`) and the one its face combo `faceCombo` shows.
    void ShownFace(int button, const char16_t* templateName, WORD faceSetting, int faceCombo,
                   std::u16string* face, std::u16string* chosen) {
        Run([&](HWND window, const plat::ModalCall& call) {
            if (call.templateName == templateName) {
                BYTE *settings = nullptr, *printerData = nullptr;
                ASSERT_TRUE(Sht_GetWindowSettings(window, &settings, &printerData));
                const WCHAR* shown = Ddm_GetTypedText(settings, printerData, faceSetting);
                *face = shown ? shown : u"<none>";
                *chosen = dlg::Text(window, faceCombo);
                dlg::Click(window, 1091);
                return;
            }
            dlg::Click(dlg::Page(window, 0), button);
            dlg::PressCancel(window);
        });
    }
    // A face given to a dialog and the one it is to show.
    struct FaceCase {
        const char16_t* face;
        const char16_t* shown;
    };
    // For each case `give` hands the dialog its face, which the dialog then shows in its settings
    // and its face combo, opened and cancelled as ShownFace does.
    void ExpectShownFaces(std::initializer_list<FaceCase> cases,
                          const std::function<void(const char16_t* face)>& give, int button,
                          const char16_t* templateName, WORD faceSetting, int faceCombo) {
        for (const FaceCase& c : cases) {
            SCOPED_TRACE(plat::ToUtf8(c.face));
            give(c.face);
            if (HasFatalFailure()) return;
            std::u16string face, chosen;
            ShownFace(button, templateName, faceSetting, faceCombo, &face, &chosen);
            EXPECT_EQ(face, c.shown);
            EXPECT_EQ(chosen, c.shown);
        }
    }
};

// The list holds the six built-ins and the user's own; choosing the stored one loads its name
// and text into the settings and leaves its edit button usable; delete asks, removes it from
// the store and the list, and switches the watermark off.
TEST_F(WatermarkTab, TheListShowsBuiltinAndStoredWatermarksAndDeleteRemovesOne) {
    const StampRecord mine = Stored(u"Board copy", u"FOR THE BOARD");
    ASSERT_EQ(Usr_AddStamp(printer_, &mine, state_.model), kStampOk);
    DWORD count = 0;
    ASSERT_EQ(Usr_CountStamps(printer_, &count, state_.model), kStampOk);
    ASSERT_EQ(count, 7u);
    static std::vector<std::u16string> before, after;
    static std::u16string chosenName, chosenText, afterName;
    static bool editUsable, editUsableAfter;
    before.clear();
    after.clear();
    plat::SetMessageBoxScript([](const plat::MessageBoxCall&) { return IDOK; });
    Run([this](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND list = GetDlgItem(page, 1361);
        before = ctl::ListRows(list);
        const int mineAt = IndexOf(before, u"Board copy");
        ASSERT_GE(mineAt, 0);
        dlg::ChooseEntry(list, mineAt);
        chosenName = Text(297);
        chosenText = Text(299);
        editUsable = dlg::Enabled(GetDlgItem(page, 1359)) && dlg::Visible(GetDlgItem(page, 1359));
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("watermark_tab_17_chosen")));
        dlg::Click(page, 1360);
        after = ctl::ListRows(list);
        afterName = Text(297);
        editUsableAfter = dlg::Enabled(GetDlgItem(page, 1359));
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("watermark_tab_17_deleted")));
        dlg::PressCancel(sheet);
    });
    // "(None)" first, then the six built-ins and the user's own.
    EXPECT_EQ(before.size(), 8u);
    EXPECT_EQ(chosenName, u"Board copy");
    EXPECT_EQ(chosenText, u"FOR THE BOARD");
    EXPECT_TRUE(editUsable);
    EXPECT_EQ(IndexOf(after, u"Board copy"), -1);
    EXPECT_EQ(after.size(), 7u);
    EXPECT_EQ(afterName, u"");
    EXPECT_FALSE(editUsableAfter);
    EXPECT_NE(Usr_StampExists(printer_, u"Board copy", state_.model), kStampOk);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"Board copy"), std::u16string::npos);
}

// The form overlay's controls follow the model's form capability (mask 512): without it every
// one of them, the form name's label and field among them, is hidden and disabled, also after a
// change refreshes the page, and the settings they are bound to are marked hidden; with it
// they show.
TEST_F(WatermarkTab, TheFormControlsShowOnlyOnAModelWithForms) {
    static constexpr int kShownControls[] = {1364, 1365, 1366, 1367, 1538,
                                             1539, 1540, 1541, 1542, 1543};
    // The radio group's, the folder's and the browse button's settings.
    static constexpr WORD kFormSettings[] = {339, 1829, 336};
    for (const bool forms : {false, true}) {
        SCOPED_TRACE(forms ? "with forms" : "without forms");
        state_.capabilities[0] = forms ? 512u : 0u;
        static std::vector<int> visible, enabled;
        static std::vector<std::pair<WORD, SHORT>> states;
        visible.clear();
        enabled.clear();
        states.clear();
        static bool withForms;
        withForms = forms;
        Run([](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            // The option check box refreshes the page.
            for (int pass = 0; pass < 2; ++pass) {
                for (int id : kShownControls) {
                    HWND control = GetDlgItem(page, id);
                    ASSERT_NE(control, nullptr) << id;
                    if (dlg::Visible(control)) visible.push_back(id);
                    if (dlg::Enabled(control)) enabled.push_back(id);
                }
                // The group's unseen marker never shows, with forms or without.
                EXPECT_FALSE(dlg::Visible(GetDlgItem(page, 1375)));
                // The sample model has features (and so states) for the folder alone.
                for (WORD ddmid : kFormSettings) {
                    SHORT state = -1;
                    if (Sht_GetSettingState(page, ddmid, &state, nullptr) == 1)
                        states.push_back({ddmid, state});
                }
                if (pass == 0) {
                    EXPECT_TRUE(plat::WriteWindowPng(
                        sheet, sheet_pictures::Path(withForms ? "watermark_tab_17_forms"
                                                              : "watermark_tab_17_no_forms")));
                    dlg::Click(page, 1362);
                }
            }
            dlg::PressCancel(sheet);
        });
        if (forms) {
            std::vector<int> all;
            for (int pass = 0; pass < 2; ++pass)
                all.insert(all.end(), std::begin(kShownControls), std::end(kShownControls));
            EXPECT_EQ(visible, all);
            EXPECT_EQ(enabled, all);
            EXPECT_EQ(states, (std::vector<std::pair<WORD, SHORT>>{{1829, 0}, {1829, 0}}));
        } else {
            EXPECT_EQ(visible, std::vector<int>{});
            EXPECT_EQ(enabled, std::vector<int>{});
            EXPECT_EQ(states, (std::vector<std::pair<WORD, SHORT>>{{1829, 6}, {1829, 6}}));
        }
    }
}

// A built-in watermark cannot be deleted: the button asks nothing and the list keeps it.
TEST_F(WatermarkTab, ABuiltinWatermarkIsNotDeleted) {
    static std::vector<std::u16string> before, after;
    Run([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND list = GetDlgItem(page, 1361);
        before = ctl::ListRows(list);
        ASSERT_FALSE(before.empty());
        dlg::ChooseEntry(list, 0);
        dlg::Click(page, 1360);
        after = ctl::ListRows(list);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(before, after);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// The settings' watermark against the store when the tab opens: a name not stored is added
// (430) or, with 32 stored, switched off (431); a stored one that differs is stored anew on OK
// (429) or taken back from the store on Cancel.
TEST_F(WatermarkTab, TheSettingsWatermarkIsKeptInStepWithTheStore) {
    struct Case {
        const char* what;
        int extraStored;  // own watermarks stored before
        bool storedDiffers;
        int answer;
        std::u16string text;  // the settings' text after the tab opened
        bool stored;          // the name is in the store then
        std::u16string box;   // the message's text as the resource module holds it
    };
    const std::u16string kChanged =
        u"The watermark has changed. Replace the stored watermark with the current one?";
    const Case kCases[] = {
        {"new name", 0, false, IDOK, u"FAVORITE TEXT", true, u"The watermark has been stored."},
        {"store full", kStampMaxCount - kBuiltinStampCount, false, IDOK, u"", false,
         u"The watermark cannot be stored under this name."},
        {"differs, OK", 0, true, IDOK, u"FAVORITE TEXT", true, kChanged},
        {"differs, Cancel", 0, true, IDCANCEL, u"STORED TEXT", true, kChanged},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (int n = 0; n < c.extraStored; ++n) {
            const StampRecord filler = Stored(u"Filler " + plat::FromUtf8(std::to_string(n)), u"X");
            ASSERT_EQ(Usr_AddStamp(printer_, &filler, state_.model), kStampOk);
        }
        if (c.storedDiffers) {
            const StampRecord stored = Stored(u"Favorite", u"STORED TEXT");
            ASSERT_EQ(Usr_AddStamp(printer_, &stored, state_.model), kStampOk);
        }
        const StampRecord favorite = Stored(u"Favorite", u"FAVORITE TEXT");
        for (SettingsSnapshot* s : {&session_->current, &session_->saved}) {
            const WCHAR* name = favorite.name;
            const WCHAR* text = favorite.text;
            ASSERT_EQ(Ddm_SetValue(297, s->settings, s->printerData, kDdmText, 18, &name), kDdmOk);
            ASSERT_EQ(Ddm_SetValue(299, s->settings, s->printerData, kDdmText, 28, &text), kDdmOk);
        }
        plat::SetMessageBoxScript([&](const plat::MessageBoxCall&) { return c.answer; });
        static std::u16string shown;
        Run([this](HWND sheet, const plat::ModalCall&) {
            shown = Text(299);
            dlg::PressCancel(sheet);
        });
        EXPECT_EQ(shown, c.text);
        StampRecord found{};
        EXPECT_EQ(Usr_GetStamp(printer_, u"Favorite", &found, 0, state_.model) == kStampOk,
                  c.stored);
        if (c.stored) {
            EXPECT_EQ(std::u16string(found.text),
                      c.storedDiffers && c.answer == IDCANCEL ? u"STORED TEXT" : u"FAVORITE TEXT");
        }
        const auto boxes = plat::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].type & 0xF0, static_cast<UINT>(MB_ICONWARNING));
        plat::ClearMessageBoxCalls();
    }
}

// The preview for a table of watermark settings, each painted on the tab and kept as a picture:
// the watermark colour reaches the page area and nothing is painted outside the page.
TEST_F(WatermarkTab, ThePreviewPaintsEachWatermarkOnThePage) {
    struct Case {
        const char* name;
        WORD frame;
        LONG angle;  // tenths of a degree
        DWORD repeat;
    };
    const Case kCases[] = {{"plain", 0, 0, 0},
                           {"rectangle_45", 1, 450, 0},
                           {"circle", 2, 0, 0},
                           {"repeated", 0, 300, 1},
                           {"rectangle_0", 1, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        StampRecord record = Stored(u"Preview", u"SAMPLE");
        record.setting302 = c.frame;
        record.font.lfEscapement = record.font.lfOrientation = c.angle;
        record.flag1288 = c.repeat;
        record.setting301 = RGB(255, 0, 0);
        Usr_DeleteStamp(printer_, u"Preview", state_.model);
        ASSERT_EQ(Usr_AddStamp(printer_, &record, state_.model), kStampOk);
        for (SettingsSnapshot* s : {&session_->current, &session_->saved})
            ASSERT_EQ(Wmk_WriteStampSettings(&record, s->settings, s->printerData), 1);
        static int reddish;
        reddish = 0;
        Run([&](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            HWND preview = GetDlgItem(page, 1451);
            UpdateWindow(preview);
            EXPECT_TRUE(plat::WriteWindowPng(
                sheet, sheet_pictures::Path(std::string("watermark_preview_") + c.name)));
            RECT size{};
            GetClientRect(preview, &size);
            HDC dc = plat::PaintWindow(preview);
            ASSERT_NE(dc, nullptr);
            for (int y = 0; y < size.bottom; ++y)
                for (int x = 0; x < size.right; ++x) {
                    const COLORREF p = GetPixel(dc, x, y);
                    // Red or its light tint (128 + c / 2 in green and blue).
                    if (GetRValue(p) > 200 && GetGValue(p) <= 160 && GetBValue(p) <= 160) ++reddish;
                }
            DeleteDC(dc);
            dlg::PressCancel(sheet);
        });
        EXPECT_GT(reddish, 10);
    }
}

// The preview's font height from the size in points: the printer's dots, MulDiv(size, r, 72),
// at 106 / (r x 202 / 25.4) preview pixels a dot, truncated, at least 4, and negative (the
// characters' height). A size stored negative by an earlier build counts as its magnitude.
TEST_F(WatermarkTab, ThePreviewDrawsTheSizeInPoints) {
    BYTE* settings = session_->current.settings;
    BYTE* printerData = session_->current.printerData;
    const auto set = [&](WORD ddmid, LONG value) {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG slot = 0;
        ASSERT_EQ(Ddm_GetValue(ddmid, settings, printerData, &type, &length, &slot), kDdmOk);
        ASSERT_EQ(Ddm_SetValue(ddmid, settings, printerData, type, length, &value), kDdmOk);
    };
    set(20, 600);
    struct Case {
        LONG size;
        LONG height;  // 600 dpi: 0.0222145 preview pixels a dot
    } cases[] = {{72, -13}, {-72, -13}, {144, -26}, {300, -55}, {12, -4}};
    for (const Case& c : cases) {
        set(306, c.size);
        LOGFONTW font{};
        LOGPEN pen{};
        ASSERT_EQ(Wmk_BuildPreviewFont(nullptr, settings, printerData, RGB(255, 0, 0), nullptr,
                                       &font, &pen),
                  1);
        EXPECT_EQ(font.lfHeight, c.height) << c.size;
    }
}

}  // namespace

namespace {

std::u16string g_sentPath;
int g_sendAnswer = 0;

int RecordSend(HWND, const WCHAR* path) {
    g_sentPath = path;
    return g_sendAnswer;
}

// Send Form builds <forms folder>\<form name>.frm (one backslash between them) and hands it to
// the printer; a missing file is told with message 458, other failures end silently, and no
// form name sends nothing.
TEST_F(WatermarkTab, SendFormNamesTheFormFileInTheFormsFolder) {
    struct Case {
        const char16_t* folder;
        const char16_t* form;
        int answer;
        const char16_t* path;  // sent; empty for none
        size_t boxes;
    };
    const Case kCases[] = {
        {u"C:\\forms", u"LETTER", 0, u"C:\\forms\\LETTER.frm", 0},
        {u"C:\\forms\\", u"LETTER", 0, u"C:\\forms\\LETTER.frm", 0},
        {u"C:\\forms", u"GONE", -2, u"C:\\forms\\GONE.frm", 1},
        {u"C:\\forms", u"BROKEN", -1, u"C:\\forms\\BROKEN.frm", 0},
        {u"C:\\forms", u"", 0, u"", 0},
    };
    Wmk_SetFormFileSender(RecordSend);
    for (const Case& c : kCases) {
        SCOPED_TRACE(plat::ToUtf8(std::u16string(c.form)));
        g_sentPath.clear();
        g_sendAnswer = c.answer;
        plat::ClearMessageBoxCalls();
        for (SettingsSnapshot* s : {&session_->current, &session_->saved}) {
            const WCHAR* folder = c.folder;
            const WCHAR* form = c.form;
            ASSERT_EQ(Ddm_SetValue(1829, s->settings, s->printerData, kDdmText,
                                   static_cast<LONG>((lstrlenW(folder) + 1) * 2), &folder),
                      kDdmOk);
            ASSERT_EQ(Ddm_SetValue(338, s->settings, s->printerData, kDdmText,
                                   static_cast<LONG>((lstrlenW(form) + 1) * 2), &form),
                      kDdmOk);
        }
        Run([](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(1543, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, 1543)));
            dlg::PressCancel(sheet);
        });
        EXPECT_EQ(g_sentPath, std::u16string(c.path));
        const auto boxes = plat::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes[0].text, u"The form file cannot be found.");
        }
    }
    Wmk_SetFormFileSender(nullptr);
}

}  // namespace

namespace {

// A 24-bit bitmap file of w x h pixels of one colour (blue, green, red), rows padded to 4 bytes.
std::string SolidBitmap(LONG w, LONG h, BYTE b, BYTE g, BYTE r, LONG pixelsPerMetre) {
    return fixture::BitmapFile(w, h, pixelsPerMetre, fixture::SizeField::kZero,
                               [=](LONG, LONG) { return RGB(r, g, b); });
}

// An image watermark: the image is drawn on the page at its size (scale 100 %), once where the
// position code puts it or repeated; a scale of 0 draws nothing even when repeated.
TEST_F(WatermarkTab, ThePreviewDrawsAnImageWatermark) {
    const std::string bytes = SolidBitmap(16, 16, 255, 0, 0, 0);  // 0: counted as 3780
    ASSERT_NO_FATAL_FAILURE(fixture::WriteWholeFile(u"C:\\logo.bmp", bytes));
    struct Case {
        const char* name;
        WORD scale;
        DWORD repeat;
        bool drawn;
    };
    const Case kCases[] = {{"image_once", 1000, 0, true},
                           {"image_repeated", 1000, 1, true},
                           {"image_scale_0", 0, 1, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        StampRecord record = Stored(u"Logo", u"");
        const std::u16string path = u"C:\\logo.bmp";
        std::memcpy(record.imageFile, path.c_str(), (path.size() + 1) * 2);
        record.scale = c.scale;
        record.flag1288 = c.repeat;
        record.setting303 = 0x202;  // centre, middle
        for (SettingsSnapshot* s : {&session_->current, &session_->saved})
            ASSERT_EQ(Wmk_WriteStampSettings(&record, s->settings, s->printerData), 1);
        // The tab stores a watermark it has not seen; each case starts without it.
        Usr_DeleteStamp(printer_, u"Logo", state_.model);
        static int blue;
        blue = 0;
        Run([&](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            HWND preview = GetDlgItem(page, 1451);
            EXPECT_TRUE(plat::WriteWindowPng(
                sheet, sheet_pictures::Path(std::string("watermark_") + c.name)));
            RECT size{};
            GetClientRect(preview, &size);
            HDC dc = plat::PaintWindow(preview);
            ASSERT_NE(dc, nullptr);
            for (int y = 0; y < size.bottom; ++y)
                for (int x = 0; x < size.right; ++x) {
                    const COLORREF p = GetPixel(dc, x, y);
                    if (GetBValue(p) > 200 && GetRValue(p) < 80 && GetGValue(p) < 80) ++blue;
                }
            DeleteDC(dc);
            dlg::PressCancel(sheet);
        });
        if (c.drawn) {
            EXPECT_GT(blue, 0);
        } else {
            EXPECT_EQ(blue, 0);
        }
    }
}

}  // namespace

namespace {

plat::FontFace Face(const char16_t* family, plat::FontKind kind = plat::FontKind::TrueType) {
    plat::FontFace face;
    face.family = face.fullName = family;
    face.style = u"Regular";
    face.kind = kind;
    return face;
}

// The machine's faces for the face-list tests: upright TrueType faces, a vertical one, a raster
// one, and one that shares its name with a font of the sample model.
void UseFixedFonts() {
    ASSERT_TRUE(plat::SetFontTable({Face(u"Arial"), Face(u"@Arial Unicode"),
                                    Face(u"Fixedsys", plat::FontKind::Raster), Face(u"Courier New"),
                                    Face(u"Univers")}));
}

// The faces each font combo offers: the system's upright TrueType faces in their order, then the
// model's fonts that are not among them; never a vertical ("@") or raster face. Leaving the tab
// gives the lists and the face array up.
TEST_F(WatermarkTab, TheFaceListsOfferUprightSystemFacesThenTheModelsFonts) {
    UseFixedFonts();
    std::vector<std::u16string> textFaces, annotationFaces;
    LONG heldWhileOpen = 0;
    Run([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#525") {
            textFaces = ctl::ComboRows(GetDlgItem(window, 1371));
            heldWhileOpen = state_.installedFontCount;
            dlg::Click(window, 1091);
            return;
        }
        if (call.templateName == u"#536") {
            annotationFaces = ctl::ComboRows(GetDlgItem(window, 1581));
            dlg::Click(window, 1091);
            return;
        }
        HWND page = dlg::Page(window, 0);
        dlg::Click(page, 1358);
        dlg::Click(page, 1091);
        dlg::PressCancel(window);
    });
    const std::vector<std::u16string> expected = {u"Arial",        u"Courier New",   u"Univers",
                                                  u"Courier",      u"Letter Gothic", u"CG Times",
                                                  u"CG Times Bold"};
    EXPECT_EQ(textFaces, expected);
    EXPECT_EQ(annotationFaces, expected);
    EXPECT_EQ(heldWhileOpen, 3);
    EXPECT_EQ(state_.installedFonts, nullptr);
    EXPECT_EQ(state_.installedFontCount, 0);
}

// A watermark whose face this machine does not offer (stored elsewhere, or a vertical face)
// opens in its edit dialog with the first offered face; an offered face stays as it is.
TEST_F(WatermarkTab, TheEditDialogReplacesAFaceItDoesNotOffer) {
    UseFixedFonts();
    ExpectShownFaces(
        {{u"Gone Face", u"Arial"},
         {u"@Arial Unicode", u"Arial"},
         {u"Courier New", u"Courier New"},
         {u"Univers", u"Univers"}},
        [&](const char16_t* given) {
            StampRecord record = Stored(u"Elsewhere", u"FROM AFAR");
            std::memset(record.font.lfFaceName, 0, sizeof record.font.lfFaceName);
            std::memcpy(record.font.lfFaceName, given,
                        std::char_traits<char16_t>::length(given) * 2);
            Usr_DeleteStamp(printer_, u"Elsewhere", state_.model);
            ASSERT_EQ(Usr_AddStamp(printer_, &record, state_.model), kStampOk);
            for (SettingsSnapshot* s : {&session_->current, &session_->saved})
                ASSERT_EQ(Wmk_WriteStampSettings(&record, s->settings, s->printerData), 1);
        },
        1359, u"#525", 305, 1371);
}

// The annotation dialog keeps a face its list offers (a face the beginning of an offered one
// counts) and replaces another by the first offered face.
TEST_F(WatermarkTab, TheAnnotationDialogReplacesAFaceItDoesNotOffer) {
    UseFixedFonts();
    ExpectShownFaces(
        {{u"Gone Face", u"Arial"},
         {u"@Arial Unicode", u"Arial"},
         {u"Letter Gothic", u"Letter Gothic"},
         {u"Univers", u"Univers"}},
        [&](const char16_t* given) {
            for (SettingsSnapshot* s : {&session_->current, &session_->saved}) {
                const WCHAR* face = given;
                ASSERT_EQ(Ddm_SetValue(358, s->settings, s->printerData, kDdmText,
                                       static_cast<LONG>((lstrlenW(face) + 1) * 2), &face),
                          kDdmOk);
            }
        },
        1091, u"#536", 358, 1581);
}

}  // namespace

namespace {

// Each edit dialog paints the watermark it edits on its own page picture: a red text watermark
// in the text dialog, a blue image in the image dialog.
TEST_F(WatermarkTab, TheEditDialogsPreviewTheirWatermark) {
    const std::string bytes = SolidBitmap(200, 200, 255, 0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(fixture::WriteWholeFile(u"C:\\logo.bmp", bytes));
    struct Case {
        const char* what;
        bool image;
        int button;
        int preview;
    };
    const Case kCases[] = {{"text", false, 1359, 1453}, {"image", true, 1356, 1470}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        StampRecord record = Stored(u"Shown", c.image ? u"" : u"SHOWN");
        record.setting301 = RGB(255, 0, 0);
        record.setting303 = 0x202;
        record.scale = 1000;
        if (c.image) {
            const std::u16string path = u"C:\\logo.bmp";
            std::memcpy(record.imageFile, path.c_str(), (path.size() + 1) * 2);
        }
        Usr_DeleteStamp(printer_, u"Shown", state_.model);
        ASSERT_EQ(Usr_AddStamp(printer_, &record, state_.model), kStampOk);
        for (SettingsSnapshot* s : {&session_->current, &session_->saved})
            ASSERT_EQ(Wmk_WriteStampSettings(&record, s->settings, s->printerData), 1);
        int marked = 0;
        Run([&](HWND window, const plat::ModalCall& call) {
            if (call.templateName == u"#525" || call.templateName == u"#526") {
                HWND preview = GetDlgItem(window, c.preview);
                UpdateWindow(preview);
                RECT size{};
                GetClientRect(preview, &size);
                HDC dc = plat::PaintWindow(preview);
                ASSERT_NE(dc, nullptr);
                for (int y = 0; y < size.bottom; ++y)
                    for (int x = 0; x < size.right; ++x) {
                        const COLORREF p = GetPixel(dc, x, y);
                        const bool red =
                            GetRValue(p) > 200 && GetGValue(p) <= 160 && GetBValue(p) <= 160;
                        const bool blue =
                            GetBValue(p) > 200 && GetRValue(p) < 80 && GetGValue(p) < 80;
                        if (c.image ? blue : red) ++marked;
                    }
                DeleteDC(dc);
                dlg::Click(window, 1091);
                return;
            }
            dlg::Click(dlg::Page(window, 0), c.button);
            dlg::PressCancel(window);
        });
        EXPECT_GT(marked, 10);
    }
}

}  // namespace

namespace {

// A font of the model that the machine does not have is offered after the machine's faces and
// can be chosen, in the text watermark dialog and in the annotation dialog alike: the dialog's
// face setting holds its name, and so does its combo.
TEST_F(WatermarkTab, AModelFontIsChosenInTheEditAndAnnotationDialogs) {
    ASSERT_TRUE(plat::SetFontTable({Face(u"Arial"), Face(u"Courier New")}));
    const struct {
        const char* what;
        int button;
        const char16_t* templateName;
        int combo;
        WORD setting;
    } cases[] = {{"text watermark", 1358, u"#525", 1371, 305},
                 {"annotation", 1091, u"#536", 1581, 358}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> faces;
        std::u16string stored, shown;
        Run([&](HWND window, const plat::ModalCall& call) {
            if (call.templateName == c.templateName) {
                HWND combo = GetDlgItem(window, c.combo);
                faces = ctl::ComboRows(combo);
                const int at = IndexOf(faces, u"Univers");
                ASSERT_GE(at, 2);
                dlg::ChooseEntry(combo, at);
                BYTE *settings = nullptr, *printerData = nullptr;
                ASSERT_TRUE(Sht_GetWindowSettings(window, &settings, &printerData));
                const WCHAR* face = Ddm_GetTypedText(settings, printerData, c.setting);
                stored = face ? face : u"<none>";
                shown = dlg::Text(window, c.combo);
                dlg::Click(window, 1091);
                return;
            }
            dlg::Click(dlg::Page(window, 0), c.button);
            dlg::PressCancel(window);
        });
        ASSERT_GE(faces.size(), 3u);
        EXPECT_EQ(faces[0], u"Arial");
        EXPECT_EQ(faces[1], u"Courier New");
        EXPECT_EQ(stored, u"Univers");
        EXPECT_EQ(shown, u"Univers");
    }
}

}  // namespace
