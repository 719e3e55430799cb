// The dialog font: a template's FONT line becomes a font the dialog is told of before its
// controls exist, each control is given it as it is made, and it goes with the dialog.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine_test.h"
#include "win/user_dialogs.h"

namespace {

// A DIALOGEX template written field by field, as a resource compiler lays it out.
class TemplateWriter {
  public:
    void Word(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Dword(uint32_t v) {
        Word(static_cast<uint16_t>(v));
        Word(static_cast<uint16_t>(v >> 16));
    }
    void Byte(uint8_t v) { bytes_.push_back(v); }
    void Text(std::u16string_view text) {
        for (char16_t c : text)
            Word(c);
        Word(0);
    }
    void Align() {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

struct Item {
    const char16_t* cls;
    DWORD style;
    int id;
};

struct FontLine {
    uint16_t points;
    uint16_t weight;
    uint8_t italic;
    const char16_t* face;
};

std::vector<uint8_t> DialogTemplateOf(DWORD style, const FontLine& font,
                                      const std::vector<Item>& items) {
    TemplateWriter w;
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(0);  // help id
    w.Dword(0);  // extended style
    w.Dword(style);
    w.Word(static_cast<uint16_t>(items.size()));
    for (int v : {0, 0, 160, 80})
        w.Word(static_cast<uint16_t>(v));
    w.Word(0);  // no menu
    w.Word(0);  // the dialog class
    w.Text(u"Fonts");
    if (style & DS_SETFONT) {
        w.Word(font.points);
        w.Word(font.weight);
        w.Byte(font.italic);
        w.Byte(DEFAULT_CHARSET);
        w.Text(font.face);
    }
    int y = 4;
    for (const Item& item : items) {
        w.Align();
        w.Dword(0);
        w.Dword(0);
        w.Dword(item.style | WS_CHILD | WS_VISIBLE);
        for (int v : {4, y, 80, 12})
            w.Word(static_cast<uint16_t>(v));
        y += 14;
        w.Dword(static_cast<uint32_t>(item.id));
        w.Text(item.cls);
        w.Text(u"");
        w.Word(0);
    }
    return w.Bytes();
}

// What the dialog and the probe controls heard of WM_SETFONT, in order.
struct SetFont {
    HWND to;
    HFONT font;
    LPARAM redraw;
    int childrenThen;  // how many controls the dialog had when it heard
};
std::vector<SetFont> g_setFonts;

int ChildCount(HWND window) {
    int n = 0;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ++n;
    return n;
}

INT_PTR CALLBACK Quiet(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFONT)
        g_setFonts.push_back({dialog, reinterpret_cast<HFONT>(wParam), lParam, ChildCount(dialog)});
    return message == WM_INITDIALOG;
}

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFONT)
        g_setFonts.push_back({window, reinterpret_cast<HFONT>(wParam), lParam, 0});
    return DefWindowProcW(window, message, wParam, lParam);
}

class DialogFonts : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_setFonts.clear();
        WNDCLASSW cls{};
        cls.lpfnWndProc = ProbeProc;
        cls.lpszClassName = u"FontProbe";
        ASSERT_NE(RegisterClassW(&cls), 0);
    }
    static HWND Make(const std::vector<uint8_t>& bytes) {
        return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                          nullptr, Quiet, 0);
    }
    static HFONT FontOf(HWND window) {
        return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    }
};

const std::vector<Item> kItems = {{u"FontProbe", 0, 10},
                                  {u"Button", BS_PUSHBUTTON, 11},
                                  {u"Static", SS_LEFT, 12},
                                  {u"ListBox", LBS_OWNERDRAWFIXED | WS_BORDER, 13}};

}  // namespace

TEST_F(DialogFonts, TheTemplatesFontIsGivenToTheDialogAndEachControl) {
    for (DWORD setFont : {DWORD{DS_SETFONT}, DWORD{DS_SHELLFONT}}) {
        SCOPED_TRACE(setFont);
        g_setFonts.clear();
        HWND dialog =
            Make(DialogTemplateOf(WS_POPUP | setFont, {10, FW_BOLD, 1, u"Tahoma"}, kItems));
        ASSERT_NE(dialog, nullptr);
        const HFONT font = FontOf(dialog);
        ASSERT_NE(font, nullptr);
        // 10 points at 96 dots an inch is an em of 13.33 pixels, rounded.
        LOGFONTW made{};
        ASSERT_EQ(GetObjectW(font, sizeof(made), &made), static_cast<int>(sizeof(made)));
        EXPECT_EQ(made.lfHeight, -13);
        EXPECT_EQ(made.lfWeight, FW_BOLD);
        EXPECT_EQ(made.lfItalic, 1);
        EXPECT_EQ(std::u16string(made.lfFaceName), u"Tahoma");
        for (const Item& item : kItems)
            EXPECT_EQ(FontOf(GetDlgItem(dialog, item.id)), font) << item.id;

        // The dialog hears first, before any control exists; the probe control then, with no
        // redraw asked.
        ASSERT_EQ(g_setFonts.size(), 2u);
        EXPECT_EQ(g_setFonts[0].to, dialog);
        EXPECT_EQ(g_setFonts[0].font, font);
        EXPECT_EQ(g_setFonts[0].childrenThen, 0);
        EXPECT_EQ(g_setFonts[1].to, GetDlgItem(dialog, 10));
        EXPECT_EQ(g_setFonts[1].font, font);
        EXPECT_EQ(g_setFonts[1].redraw, FALSE);

        // The font is the dialog's: it is gone once the dialog is.
        ASSERT_TRUE(DestroyWindow(dialog));
        EXPECT_EQ(GetObjectW(font, sizeof(made), &made), 0);
    }
}

TEST_F(DialogFonts, WithoutAFontLineNoFontIsSet) {
    HWND dialog = Make(DialogTemplateOf(WS_POPUP, {}, kItems));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FontOf(dialog), nullptr);
    for (const Item& item : kItems)
        EXPECT_EQ(FontOf(GetDlgItem(dialog, item.id)), nullptr) << item.id;
    EXPECT_TRUE(g_setFonts.empty());
    DestroyWindow(dialog);
}
