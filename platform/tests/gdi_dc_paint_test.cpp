// The plain-style control painter: each control's state shows where a reader looks for it (a
// check mark in its box, the selected entry highlighted, the thumb where the position puts
// it, grey text when disabled), and a dialog of every control matches its reference picture,
// which has been looked at, within a bound that allows another FreeType's anti-aliasing.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <string>

#include <windows.h>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"

namespace {

// Paints controls off screen and checks them by reading pixels back from the finished picture.
// Most checks build a control description, have the painter turn it into a device context, copy
// that into a picture and count pixels of one exact system colour inside a small rectangle. A
// table checks how a window class and style become such a description, and one large dialog is
// compared pixel by pixel with a stored PNG. The last test skips the descriptions and draws button
// and arrow frames straight through DrawFrameControl. Text depends on the fixture mapping the
// dialog's face name to a font file first.
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// The negative height asks for character height rather than cell height: 8 * 96 / 72 is 10.67,
// rounded to 11.
LOGFONTW DialogFont() {
    LOGFONTW font{};
    font.lfHeight = -11;  // 8 points at 96 dpi
    const std::u16string name = u"MS Shell Dlg";
    // Only the 12 characters are copied, without a terminator. The name ends properly because the
    // structure was zeroed above.
    std::copy(name.begin(), name.end(), font.lfFaceName);
    return font;
}

// Fields not set here keep their defaults, so a test changes just the state it is about.
plat::ControlPicture Control(plat::ControlKind kind, RECT rect, std::u16string text) {
    plat::ControlPicture control;
    control.kind = kind;
    control.rect = rect;
    control.text = std::move(text);
    return control;
}

class GdiDcPaint : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The face name has to be the one DialogFont asks for, since this mapping ties that name
        // to a known font file.
        plat::SetFontFiles({{u"MS Shell Dlg", kFonts + "DejaVuSans.ttf"}});
    }
    // The control painted alone on a button-face ground.
    plat::Picture Paint(const plat::ControlPicture& control, int width = 120, int height = 60) {
        plat::DialogPicture dialog;
        dialog.width = width;
        dialog.height = height;
        dialog.font = DialogFont();
        dialog.controls = {control};
        HDC dc = plat::PaintDialog(dialog);
        plat::Picture picture;
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one. The pixels are read before the context is deleted.
        EXPECT_TRUE(plat::ReadPicture(dc, &picture));
        DeleteDC(dc);
        return picture;
    }
    // Pixels of a colour in a client rectangle (the dialog's frame is SM_CXDLGFRAME wide).
    static int Count(const plat::Picture& picture, RECT r, COLORREF colour) {
        // Shifts client coordinates into picture coordinates, with the same frame width on both
        // axes: with a frame of 3, client pixel (2, 3) is read at (5, 6). Right and bottom are
        // excluded, and the shifted rectangle must lie inside the picture. Only exact colour
        // matches count, so a glyph's blended edge pixels are left out.
        const int frame = GetSystemMetrics(SM_CXDLGFRAME);
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += picture.At(x + frame, y + frame) == colour;
        return count;
    }
};

TEST_F(GdiDcPaint, EachControlShowsItsState) {
    const COLORREF text = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);

    plat::ControlPicture check = Control(plat::ControlKind::CheckBox, {0, 0, 100, 16}, u"Collate");
    // Covers 9 by 9 pixels, 81 in all. An empty box must hold none in the text colour and a
    // checked one more than 10, which leaves the mark's exact shape open.
    const RECT box{2, 3, 11, 12};  // inside the 13-pixel box and its edge
    EXPECT_EQ(Count(Paint(check), box, text), 0);
    check.check = 1;
    EXPECT_GT(Count(Paint(check), box, text), 10);

    plat::ControlPicture radio =
        Control(plat::ControlKind::RadioButton, {0, 0, 100, 16}, u"Portrait");
    // The middle 5 by 5 pixels of the radio button, clear of its ring, so the unchecked count can
    // be exactly 0. More than 8 of the 25 must fill when it is checked.
    const RECT dot{4, 5, 9, 10};
    EXPECT_EQ(Count(Paint(radio), dot, text), 0);
    radio.check = 1;
    EXPECT_GT(Count(Paint(radio), dot, text), 8);

    plat::ControlPicture label = Control(plat::ControlKind::Text, {0, 0, 100, 16}, u"Copies:");
    EXPECT_GT(Count(Paint(label), label.rect, text), 0);
    label.enabled = false;
    // Both counts are needed: no pixel in the normal colour would also be true of a label that was
    // not drawn at all, and the grey count rules that out.
    EXPECT_EQ(Count(Paint(label), label.rect, text), 0);
    EXPECT_GT(Count(Paint(label), label.rect, grey), 0);

    plat::ControlPicture list = Control(plat::ControlKind::ListBox, {0, 0, 100, 50}, u"");
    list.items = {u"Letter", u"Legal", u"A4"};
    list.selected = 1;
    const plat::Picture listed = Paint(list);
    TEXTMETRICW m{};
    // This one-pixel context exists only to measure the dialog's font, so that the row rectangles
    // below follow its real height instead of a fixed number.
    HDC probe = plat::CreateScreenDC(1, 1);
    const LOGFONTW logical = DialogFont();
    HFONT font = CreateFontIndirectW(&logical);
    SelectObject(probe, font);
    GetTextMetricsW(probe, &m);
    // The context goes first because GDI does not delete a font while it is still selected into a
    // context.
    DeleteDC(probe);
    DeleteObject(font);
    // Rows start 2 pixels down and are one text height apart. With a height of 13, the first
    // covers y 2 to 14 and the second y 15 to 27.
    const RECT first{4, 2, 90, 2 + m.tmHeight}, second{4, 2 + m.tmHeight, 90, 2 + 2 * m.tmHeight};
    EXPECT_EQ(Count(listed, first, highlight), 0);
    // Half the row's area is enough, since the entry's letters cover part of the highlight. With a
    // height of 13 that is 86 * 13 / 2 = 559 pixels.
    EXPECT_GT(Count(listed, second, highlight), (second.right - second.left) * m.tmHeight / 2);
    EXPECT_GT(Count(listed, first, window), 0);

    // The trackbar's thumb (a raised face) moves with its position.
    plat::ControlPicture track = Control(plat::ControlKind::Trackbar, {0, 0, 110, 30}, u"");
    track.maximum = 10;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Scans from the left for the first column that has the face colour at y 10 and the 3D
    // highlight at y 1, and returns -1 if there is none. The face colour alone would not do,
    // because the ground beside the channel has it too; the highlight marks the thumb's raised top
    // edge. It changes the shared track description on each call.
    const auto thumbAt = [&](int position) {
        track.position = position;
        const plat::Picture picture = Paint(track);
        // The thumb covers the channel's middle row where it stands.
        for (int x = 0; x < 110; ++x)
            if (Count(picture, {x, 10, x + 1, 11}, face) &&
                Count(picture, {x, 1, x + 1, 2}, GetSysColor(COLOR_3DHILIGHT)))
                return x;
        return -1;
    };
    const int left = thumbAt(0), middle = thumbAt(5), right = thumbAt(10);
    EXPECT_LT(left, middle);
    EXPECT_LT(middle, right);
    // Rules out the -1 of a thumb that was not found, which would still pass the first ordering
    // check. With left at 0 or more, the other two were found as well.
    EXPECT_GE(left, 0);

    // An icon or bitmap static that holds no picture shows its background and nothing else.
    const plat::ControlPicture empty = Control(plat::ControlKind::Picture, {10, 10, 34, 34}, u"");
    // Counts the whole client area, 7200 pixels, so a stray mark inside or outside the control's
    // rectangle fails.
    EXPECT_EQ(Count(Paint(empty), {0, 0, 120, 60}, face), 120 * 60);

    // The selected tab stands two pixels higher than the others.
    plat::ControlPicture tabs = Control(plat::ControlKind::Tabs, {0, 0, 120, 60}, u"");
    tabs.items = {u"Paper", u"Finishing"};
    tabs.selected = 0;
    const plat::Picture first_ = Paint(tabs, 130, 70);
    tabs.selected = 1;
    const plat::Picture second_ = Paint(tabs, 130, 70);
    // The two descriptions differ only in the selected index, so a difference in pixels comes from
    // the selection.
    EXPECT_NE(first_.pixels, second_.pixels);
}

TEST_F(GdiDcPaint, AWindowsClassAndStyleGiveItsPicture) {
    using plat::ControlKind;
    // One class and style with the description expected from it. The same number means different
    // things by class: 0x03 is a check box for a button, an icon for a static and a drop-down list
    // for a combo box. Rows with drawn false have their other fields checked too.
    struct Case {
        const char16_t* className;
        DWORD style;
        bool drawn;
        ControlKind kind;
        bool defaultButton, vertical, readOnly, enabled;
        UINT align;
    } const cases[] = {
        {u"Button", 0x00 /*BS_PUSHBUTTON*/, true, ControlKind::PushButton, false, false, false,
         true, DT_LEFT},
        {u"BUTTON", 0x01 /*BS_DEFPUSHBUTTON*/, true, ControlKind::PushButton, true, false, false,
         true, DT_LEFT},
        {u"Button", 0x03 /*BS_AUTOCHECKBOX*/, true, ControlKind::CheckBox, false, false, false,
         true, DT_LEFT},
        {u"Button", 0x06 /*BS_AUTO3STATE*/, true, ControlKind::CheckBox, false, false, false, true,
         DT_LEFT},
        {u"Button", 0x09 /*BS_AUTORADIOBUTTON*/, true, ControlKind::RadioButton, false, false,
         false, true, DT_LEFT},
        {u"Button", 0x07 /*BS_GROUPBOX*/, true, ControlKind::GroupBox, false, false, false, true,
         DT_LEFT},
        {u"Button", 0x0B /*BS_OWNERDRAW*/, false, ControlKind::Text, false, false, false, true,
         DT_LEFT},
        {u"Button", 0x08000000 /*WS_DISABLED*/, true, ControlKind::PushButton, false, false, false,
         false, DT_LEFT},
        {u"Static", 0x00 /*SS_LEFT*/, true, ControlKind::Text, false, false, false, true, DT_LEFT},
        {u"Static", 0x01 /*SS_CENTER*/, true, ControlKind::Text, false, false, false, true,
         DT_CENTER},
        {u"Static", 0x02 /*SS_RIGHT*/, true, ControlKind::Text, false, false, false, true,
         DT_RIGHT},
        {u"Static", 0x03 /*SS_ICON*/, true, ControlKind::Picture, false, false, false, true,
         DT_LEFT},
        {u"Static", 0x0E /*SS_BITMAP*/, true, ControlKind::Picture, false, false, false, true,
         DT_LEFT},
        {u"Static", 0x12 /*SS_ETCHEDFRAME*/, true, ControlKind::Picture, false, false, false, true,
         DT_LEFT},
        {u"Static", 0x0D /*SS_OWNERDRAW*/, false, ControlKind::Text, false, false, false, true,
         DT_LEFT},
        {u"Edit", 0x0800 /*ES_READONLY*/, true, ControlKind::Edit, false, false, true, true,
         DT_LEFT},
        {u"ListBox", 0, true, ControlKind::ListBox, false, false, false, true, DT_LEFT},
        {u"ComboBox", 0x03 /*CBS_DROPDOWNLIST*/, true, ControlKind::ComboBox, false, false, false,
         true, DT_LEFT},
        {u"ScrollBar", 0x01 /*SBS_VERT*/, true, ControlKind::ScrollBar, false, true, false, true,
         DT_LEFT},
        {u"msctls_trackbar32", 0x02 /*TBS_VERT*/, true, ControlKind::Trackbar, false, true, false,
         true, DT_LEFT},
        {u"msctls_updown32", 0x40 /*UDS_HORZ*/, true, ControlKind::UpDown, false, false, false,
         true, DT_LEFT},
        {u"msctls_updown32", 0, true, ControlKind::UpDown, false, true, false, true, DT_LEFT},
        {u"SysTabControl32", 0, true, ControlKind::Tabs, false, false, false, true, DT_LEFT},
        {u"SysListView32", 0, false, ControlKind::Text, false, false, false, true, DT_LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style);
        // A fresh description for each row, so no flag carries over from the one before.
        plat::ControlPicture control;
        // DescribeControl fills in the kind and flags but must leave the caller's text alone, also
        // when it answers false.
        control.text = u"kept";
        ASSERT_EQ(plat::DescribeControl(c.className, c.style, &control), c.drawn);
        EXPECT_EQ(control.text, u"kept");
        EXPECT_EQ(control.kind, c.kind);
        EXPECT_EQ(control.defaultButton, c.defaultButton);
        EXPECT_EQ(control.vertical, c.vertical);
        EXPECT_EQ(control.readOnly, c.readOnly);
        EXPECT_EQ(control.enabled, c.enabled);
        EXPECT_EQ(control.align, c.align);
    }
}

// Every kind of control in one dialog.
plat::DialogPicture FixtureDialog() {
    using plat::ControlKind;
    plat::DialogPicture d;
    d.caption = u"Paper settings";
    d.width = 360;
    d.height = 250;
    d.font = DialogFont();
    // Returns a reference to the stored element, which the next add may invalidate if the
    // container moves its elements as it grows, as a vector does. Finish setting a control's
    // fields before adding another.
    const auto add = [&](ControlKind kind, RECT rect,
                         std::u16string text = u"") -> plat::ControlPicture& {
        plat::ControlPicture c;
        c.kind = kind;
        c.rect = rect;
        c.text = std::move(text);
        d.controls.push_back(c);
        return d.controls.back();
    };
    auto& tabs = add(ControlKind::Tabs, {6, 6, 354, 206});
    tabs.items = {u"Paper", u"Finishing", u"Watermark"};
    tabs.selected = 0;
    add(ControlKind::GroupBox, {14, 32, 180, 120}, u"&Paper size");
    // The rectangle reaches down over the rows below it because a dialog's combo box rectangle
    // takes in its dropped list.
    auto& combo = add(ControlKind::ComboBox, {22, 50, 170, 150});
    combo.items = {u"Letter", u"A4 (210 x 297 mm)"};
    combo.selected = 1;
    add(ControlKind::Text, {22, 78, 80, 92}, u"&Copies:");
    add(ControlKind::Edit, {84, 75, 130, 95}, u"2");
    // Starts at x 130, where the edit field ends, and spans the same rows, so the two join.
    add(ControlKind::UpDown, {130, 75, 146, 95});
    auto& collate = add(ControlKind::CheckBox, {22, 98, 170, 114}, u"C&ollate");
    collate.check = 1;
    auto& portrait = add(ControlKind::RadioButton, {190, 40, 340, 56}, u"Portrait");
    portrait.check = 1;
    add(ControlKind::RadioButton, {190, 58, 340, 74}, u"Landscape");
    auto& list = add(ControlKind::ListBox, {190, 80, 340, 140});
    // Five entries in 60 pixels: at 13 pixels a row they need 65, so the list also has to cope
    // with entries that do not fit.
    list.items = {u"Tray 1", u"Tray 2", u"Manual feed", u"Envelope feeder", u"Tray 3"};
    list.selected = 2;
    auto& track = add(ControlKind::Trackbar, {14, 130, 180, 160});
    track.maximum = 10;
    track.position = 7;
    auto& bar = add(ControlKind::ScrollBar, {190, 148, 340, 165});
    bar.maximum = 100;
    bar.page = 20;
    bar.position = 30;
    auto& disabled = add(ControlKind::CheckBox, {14, 168, 180, 184}, u"Staple (not installed)");
    disabled.enabled = false;
    add(ControlKind::Picture, {190, 170, 230, 200});
    auto& ok = add(ControlKind::PushButton, {120, 218, 195, 241}, u"OK");
    ok.defaultButton = true;
    add(ControlKind::PushButton, {200, 218, 275, 241}, u"Cancel");
    add(ControlKind::PushButton, {280, 218, 355, 241}, u"&Apply").enabled = false;
    return d;
}

// The bound: at most 1 pixel in 200 may differ, by any amount, from the reference; FreeType
// versions differ in a glyph's edge pixels, never in the controls' shapes.
TEST_F(GdiDcPaint, ADialogOfEveryControlMatchesItsReferencePicture) {
    HDC dc = plat::PaintDialog(FixtureDialog());
    ASSERT_NE(dc, nullptr);
    plat::Picture picture;
    ASSERT_TRUE(plat::ReadPicture(dc, &picture));
    DeleteDC(dc);
    // Written before the comparison, so the picture is there to look at even when the checks below
    // fail.
    if (const char* folder = std::getenv("VQ_DIALOG_PICTURES"))
        plat::WritePng(picture, std::string(folder) + "/controls_dialog.png");
    plat::Picture reference;
    ASSERT_TRUE(plat::ReadPng(VQ_DIALOG_REFERENCE, &reference));
    // Equal sizes are required before the loop, which indexes the reference by this picture's
    // pixel count.
    ASSERT_EQ(picture.width, reference.width);
    ASSERT_EQ(picture.height, reference.height);
    size_t differing = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        differing += picture.pixels[i] != reference.pixels[i];
    // The client area alone is 360 * 250 = 90000 pixels, which allows 450 to differ. A pixel that
    // is off by one level counts as much as one that is wholly wrong.
    EXPECT_LE(differing, picture.pixels.size() / 200);

    // A PNG reads back as it was written.
    const std::string path = Root() + "/dialog.png";
    ASSERT_TRUE(plat::WritePng(picture, path));
    plat::Picture again;
    ASSERT_TRUE(plat::ReadPng(path, &again));
    EXPECT_EQ(again.pixels, picture.pixels);
    // Another writer of the same picture, midway, holds a temporary file of its own: this
    // writer neither fails on it nor leaves its own behind.
    std::filesystem::create_directory(path + ".part");
    // A directory now occupies the plain .part name, so a writer that used that fixed name for its
    // temporary file could not open it.
    ASSERT_TRUE(plat::WritePng(picture, path));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Root()))
        ++entries;
    // The two are dialog.png and the .part directory; a leftover temporary file would be a third.
    // This relies on nothing else having been put in the root folder.
    EXPECT_EQ(entries, 2u);
    std::filesystem::remove(path + ".part");
    // Missing folders are reported as a failure, not created.
    EXPECT_FALSE(plat::WritePng(picture, Root() + "/no/such/folder/dialog.png"));
    EXPECT_FALSE(plat::ReadPng(Root() + "/missing.png", &again));
}

}  // namespace

TEST_F(GdiDcPaint, FrameControlsAreDrawnAsTheControlsDrawThemselves) {
    HDC dc = plat::CreateScreenDC(40, 20);
    ASSERT_NE(dc, nullptr);
    // Repaints the ground first, so ink from an earlier call is not counted, then counts dark
    // pixels in the 16 by 16 frame. Green below 64 stands for dark, which leaves out the light
    // face and mid greys.
    const auto inked = [&](UINT type, UINT state) {
        RECT all{0, 0, 40, 20};
        FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
        RECT r{2, 2, 18, 18};
        EXPECT_TRUE(DrawFrameControl(dc, &r, type, state));
        plat::Picture p;
        EXPECT_TRUE(plat::ReadPicture(dc, &p));
        int dark = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 18; ++x)
                dark += GetGValue(p.At(x, y)) < 64;
        return dark;
    };
    // A check mark adds ink to the box; an arrow is ink on a button; a disabled arrow none.
    EXPECT_GT(inked(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED),
              inked(DFC_BUTTON, DFCS_BUTTONCHECK));
    // Comparing with the same frame without its mark cancels the dark pixels of the outline, so
    // only the dot's ink decides.
    EXPECT_GT(inked(DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED),
              inked(DFC_BUTTON, DFCS_BUTTONRADIO));
    EXPECT_GT(inked(DFC_SCROLL, DFCS_SCROLLDOWN),
              inked(DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE));
    RECT r{0, 0, 10, 10};
    // A frame type that is not drawn here and a null rectangle both answer FALSE.
    EXPECT_FALSE(DrawFrameControl(dc, &r, DFC_MENU, 0));
    EXPECT_FALSE(DrawFrameControl(dc, nullptr, DFC_BUTTON, 0));
    DeleteDC(dc);
}
