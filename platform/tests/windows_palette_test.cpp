// The palette messages: WM_QUERYNEWPALETTE to a top-level window being activated, and
// WM_PALETTECHANGED to every top-level window once a foreground palette changed the system
// palette, naming the window whose context realised it; windows that realise their palettes
// in answer, as the documentation asks of them, end the exchange instead of looping.
#include <windows.h>

#include <latch>
#include <map>
#include <thread>
#include <vector>

#include "machine_test.h"
#include "win/gdi_dc.h"

namespace {

struct Heard {
    HWND window;
    UINT message;
    HWND changer;  // WM_PALETTECHANGED's wParam
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> g_heard;
std::map<HWND, HPALETTE> g_palettes;
std::map<HWND, DWORD> g_heardOn;  // the thread each window heard WM_PALETTECHANGED on

// Realises the window's palette in its own context; the entries mapped.
UINT Realise(HWND window, BOOL background = FALSE) {
    auto it = g_palettes.find(window);
    if (it == g_palettes.end()) return 0;
    HDC dc = GetDC(window);
    HPALETTE old = SelectPalette(dc, it->second, background);
    const UINT mapped = RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(window, dc);
    return mapped;
}

// Does what the documentation asks of a window with a palette.
LRESULT CALLBACK Paletted(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYNEWPALETTE:
            g_heard.push_back({window, message, nullptr});
            return Realise(window) ? TRUE : FALSE;
        case WM_PALETTECHANGED:
            g_heard.push_back({window, message, reinterpret_cast<HWND>(wParam)});
            g_heardOn[window] = GetCurrentThreadId();
            if (reinterpret_cast<HWND>(wParam) != window) Realise(window);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

HPALETTE MakePalette(std::vector<PALETTEENTRY> colours) {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        logical->palPalEntry[i] = colours[i];
    return CreatePalette(logical);
}

class PaletteMessages : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_heard.clear();
        g_palettes.clear();
        g_heardOn.clear();
        WNDCLASSW cls{};
        cls.lpfnWndProc = Paletted;
        cls.lpszClassName = u"Paletted";
        ASSERT_NE(RegisterClassW(&cls), 0);
    }
    void TearDown() override {
        for (auto& [window, palette] : g_palettes)
            DeleteObject(palette);
        MachineTest::TearDown();
    }
    static HWND Make(HWND parent, DWORD style = WS_VISIBLE) {
        return CreateWindowExW(0, u"Paletted", u"", style | (parent ? WS_CHILD : WS_POPUP), 0, 0,
                               40, 40, parent, nullptr, nullptr, nullptr);
    }
    static size_t Count(UINT message, HWND changer = nullptr) {
        size_t n = 0;
        for (const Heard& h : g_heard)
            n += h.message == message && (!changer || h.changer == changer);
        return n;
    }
};

TEST_F(PaletteMessages, AnActivatedWindowRealisesItsPaletteAndEveryTopLevelWindowHears) {
    HWND a = Make(nullptr), b = Make(nullptr);
    HWND hidden = Make(nullptr, 0);
    ASSERT_TRUE(a && b && hidden);
    g_palettes[a] = MakePalette({{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 200, 0}});
    g_palettes[b] = MakePalette({{10, 10, 10, 0}, {20, 20, 20, 0}});

    // A asks first and changes the system palette: all three hear, A too. B realises its own
    // in answer, in the background, which announces nothing more.
    SetActiveWindow(a);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard[0], (Heard{a, WM_QUERYNEWPALETTE, nullptr}));
    EXPECT_EQ(Count(WM_QUERYNEWPALETTE), 1u);
    EXPECT_EQ(Count(WM_PALETTECHANGED, a), 3u);
    EXPECT_EQ(g_heard.size(), 4u);
    for (HWND w : {a, b, hidden})
        EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), Heard{w, WM_PALETTECHANGED, a}),
                  g_heard.end());

    // Activating the active window again asks nothing.
    g_heard.clear();
    SetActiveWindow(a);
    EXPECT_TRUE(g_heard.empty());

    // B's colours were never mapped in the foreground: activating it changes the system
    // palette once more; A's answer in the background ends it.
    SetActiveWindow(b);
    EXPECT_EQ(Count(WM_QUERYNEWPALETTE), 1u);
    EXPECT_EQ(Count(WM_PALETTECHANGED, b), 3u);
    EXPECT_EQ(g_heard.size(), 4u);

    // A's colours are still mapped: coming back changes nothing and announces nothing.
    g_heard.clear();
    SetActiveWindow(a);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{a, WM_QUERYNEWPALETTE, nullptr}}));
}

TEST_F(PaletteMessages, OnlyAForegroundPaletteOfTheActiveWindowOrItsChildrenIsAnnounced) {
    HWND a = Make(nullptr), b = Make(nullptr);
    HWND child = Make(a);
    ASSERT_TRUE(a && b && child);
    SetActiveWindow(a);
    g_heard.clear();
    struct Case {
        const char* what;
        HWND window;
        BOOL background;
        BYTE red;  // a colour not mapped yet
        size_t announced;
    } const cases[] = {
        {"a child of the active window", child, FALSE, 1, 2},
        {"the same colours again", child, FALSE, 1, 0},
        {"for the background", a, TRUE, 2, 0},
        {"an inactive window", b, FALSE, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_heard.clear();
        HPALETTE& palette = g_palettes[c.window];
        if (palette) DeleteObject(palette);
        palette = MakePalette({{c.red, 0, 0, 0}, {0, c.red, 0, 0}});
        EXPECT_EQ(Realise(c.window, c.background), 2u);
        EXPECT_EQ(Count(WM_PALETTECHANGED, c.window), c.announced);
        EXPECT_EQ(g_heard.size(), c.announced);
    }
    // A memory context has no window to announce.
    HDC memory = CreateCompatibleDC(nullptr);
    HPALETTE fresh = MakePalette({{9, 9, 9, 0}});
    SelectPalette(memory, fresh, FALSE);
    g_heard.clear();
    EXPECT_EQ(RealizePalette(memory), 1u);
    EXPECT_TRUE(g_heard.empty());
    DeleteDC(memory);
    DeleteObject(fresh);
}

TEST_F(PaletteMessages, AWindowOfAnotherThreadHearsTheChangeOnItsOwnThread) {
    HWND a = Make(nullptr);
    g_palettes[a] = MakePalette({{1, 2, 3, 0}});
    HWND other = nullptr;
    DWORD ownerThread = 0;
    std::latch made(1);
    std::thread owner([&] {
        other = Make(nullptr);
        ownerThread = GetCurrentThreadId();
        made.count_down();
        // The change is sent while this thread waits for its queue; the quit ends the wait.
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(other);
    });
    made.wait();
    SetActiveWindow(a);
    PostMessageW(other, WM_QUIT, 0, 0);
    owner.join();
    EXPECT_EQ(g_heardOn[other], ownerThread);
    EXPECT_EQ(g_heardOn[a], GetCurrentThreadId());
    EXPECT_EQ(Count(WM_PALETTECHANGED, a), 2u);
}

}  // namespace
