// The engine services a driver calls: the glyph set of single-byte codes, palettes and device
// surfaces with their association, the record of the calls and the failures a test asks for,
// and the device value of a colour in each palette layout.
#include <windows.h>

#include <vector>

#include "machine_test.h"
#include "plat/engine.h"
#include "plat/facts.h"
#include "plat/gdi_objects.h"

namespace {

// The tests compare the call record and the live object counts with absolute numbers, so each
// needs to start with an empty record and no engine object left over.
class Engine : public MachineTest {};

// Handle of a character in a glyph set, or -1.
long HandleOf(const FD_GLYPHSET* set, WCHAR c) {
    // Each run covers the characters from wcLow up to, but not including, wcLow + cGlyphs, and phg
    // holds one handle per character. The lower bound must be tested first: a character below the
    // run gives a negative offset, which would pass the second test and index before phg.
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        if (c >= run.wcLow && c - run.wcLow < run.cGlyphs) return run.phg[c - run.wcLow];
    }
    // Zero cannot mean "absent", because it is the handle of character 0.
    return -1;
}

TEST_F(Engine, TheGlyphSetMapsEachCharacterToTheCodeItCameFrom) {
    FD_GLYPHSET* set = EngComputeGlyphSet(0, 0, 256);
    ASSERT_NE(set, nullptr);
    // The set is one global block of cjThis bytes, so a single GlobalFree releases it.
    EXPECT_EQ(GlobalSize(set), set->cjThis);
    EXPECT_EQ(set->cGlyphsSupported, 256u);
    // Runs ascend, never touch and never overlap.
    for (ULONG r = 1; r < set->cRuns; ++r)
        EXPECT_GT(set->awcrun[r].wcLow, set->awcrun[r - 1].wcLow + set->awcrun[r - 1].cGlyphs);
    // A handle is the code in the code page, not the Unicode value: the euro sign U+20AC gives
    // 0x80. Omega is not in this code page, so no run holds it.
    const struct {
        WCHAR character;
        long code;
    } cases[] = {{u'A', 0x41}, {0, 0}, {u'\u20ac', 0x80}, {u'\u00e9', 0xE9}, {u'\u03a9', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(HandleOf(set, c.character), c.code) << static_cast<int>(c.character);
    GlobalFree(set);

    // A double-byte code page: lead bytes stand for no character alone.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Code page 0 stands for the active one, so this call must follow the switch to 932.
    set = EngComputeGlyphSet(0, 0x80, 128);
    ASSERT_NE(set, nullptr);
    EXPECT_LT(set->cGlyphsSupported, 128u);
    // The handle is the full code even when the range starts at 0x80: 0xB1, not the offset 0x31.
    EXPECT_EQ(HandleOf(set, u'\uff71'), 0xB1);  // half-width katakana A
    GlobalFree(set);

    // Codes must stay within 0 to 255 and at least one must be asked for: 255 + 2 ends at 257, one
    // past the limit of 256.
    for (auto args : {std::vector<INT>{0, 0, 257}, {0, 255, 2}, {0, -1, 10}, {0, 0, 0}})
        EXPECT_EQ(EngComputeGlyphSet(args[0], args[1], args[2]), nullptr);
}

TEST_F(Engine, SurfacesAndPalettesLiveUntilDeletedAndEveryCallIsRecorded) {
    HDEV device = plat::CreateEngineDevice();
    int pdev = 0;
    plat::SetEngineDevicePdev(device, &pdev);
    HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    ASSERT_NE(palette, nullptr);
    HSURF surface = EngCreateDeviceSurface(&pdev, SIZEL{4960, 7015}, BMF_24BPP);
    ASSERT_NE(surface, nullptr);
    SURFOBJ* so = plat::DeviceSurfaceObject(surface);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    // Creation was already given &pdev, yet dhpdev stays null until the association, which takes
    // it from the device.
    EXPECT_EQ(so->dhpdev, nullptr) << "not associated yet";
    ASSERT_TRUE(EngAssociateSurface(surface, device, 0x24EB));
    EXPECT_EQ(so->dhpdev, &pdev);
    EXPECT_EQ(so->hdev, device);
    plat::SurfaceInfo info;
    ASSERT_TRUE(plat::GetSurfaceInfo(surface, &info));
    EXPECT_EQ(info.hooks, 0x24EBu);
    EXPECT_EQ(info.size.cy, 7015);

    // These four refused calls create nothing, as the surface count below shows, but they still
    // enter the call record.
    EXPECT_EQ(EngCreateDeviceSurface(&pdev, SIZEL{0, 10}, BMF_24BPP), nullptr);
    EXPECT_EQ(EngCreateDeviceSurface(&pdev, SIZEL{10, 10}, 9), nullptr);
    EXPECT_FALSE(EngAssociateSurface(surface, nullptr, 0));
    EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);

    EXPECT_EQ(plat::LiveEngineObjects().surfaces, 1u);
    EXPECT_TRUE(EngDeleteSurface(surface));
    EXPECT_FALSE(EngDeleteSurface(surface));
    EXPECT_FALSE(EngDeleteSurface(palette)) << "a palette is no surface";
    EXPECT_TRUE(EngDeletePalette(palette));
    plat::DeleteEngineDevice(device);
    const plat::EngineObjectCounts left = plat::LiveEngineObjects();
    EXPECT_EQ(left.palettes + left.surfaces + left.devices, 0u);

    const std::vector<plat::EngineCall> calls = plat::EngineCalls();
    // Refused calls count and the plat:: helpers do not: 2 palette creations, 3 surface creations,
    // 2 associations, 3 surface deletions and 1 palette deletion make 11.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[0].name, "EngCreatePalette");
    EXPECT_EQ(calls[0].args, (std::vector<LONG_PTR>{PAL_BGR, 0, 0, 0, 0, 0}));
    EXPECT_EQ(calls[1].name, "EngCreateDeviceSurface");
    // The SIZEL is recorded as two arguments, width then height, so three parameters give four
    // entries.
    EXPECT_EQ(calls[1].args,
              (std::vector<LONG_PTR>{reinterpret_cast<LONG_PTR>(&pdev), 4960, 7015, BMF_24BPP}));
    EXPECT_EQ(calls[1].result, reinterpret_cast<LONG_PTR>(surface));
    EXPECT_EQ(calls[2].name, "EngAssociateSurface");
    EXPECT_EQ(calls[2].args[2], 0x24EB);
    EXPECT_EQ(calls[2].result, TRUE);
}

TEST_F(Engine, AServiceATestMakesFailAnswersAsWithoutMemory) {
    plat::SetEngineFailure("EngCreatePalette", true);
    // Cleared so that the error read below can only come from the failing call.
    SetLastError(0);
    EXPECT_EQ(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The failure is set by service name, so other services go on working.
    EXPECT_NE(EngCreateDeviceSurface(nullptr, SIZEL{1, 1}, BMF_1BPP), nullptr);
    plat::SetEngineFailure("EngCreatePalette", false);
    HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    EXPECT_NE(palette, nullptr);
    EXPECT_EQ(plat::EngineCalls().size(), 3u) << "a failed call is recorded too";
}

// A driver that runs for thousands of pages makes calls without end; the record keeps its
// first calls and no more, and a failure a test asks for holds beyond them.
TEST_F(Engine, TheRecordKeepsTheFirstCallsOfALongRunOnly) {
    constexpr size_t kRecorded = 1024;
    HPALETTE first = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    // Each pass makes two calls, a creation at record index i and a deletion at i + 1. With the
    // one before the loop that is 1 + 2 * 1536 = 3073 calls, three times what the record holds.
    for (size_t i = 1; i < 3 * kRecorded; i += 2) {
        HPALETTE palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
        ASSERT_NE(palette, nullptr) << i;
        EXPECT_TRUE(EngDeletePalette(palette));
    }
    const std::vector<plat::EngineCall> calls = plat::EngineCalls();
    ASSERT_EQ(calls.size(), kRecorded);
    EXPECT_EQ(calls[0].name, "EngCreatePalette");
    EXPECT_EQ(calls[0].result, reinterpret_cast<LONG_PTR>(first));
    // Creations in the loop fall on odd indexes and deletions on even ones, so entry 1022 is a
    // deletion.
    EXPECT_EQ(calls[kRecorded - 2].name, "EngDeletePalette");
    plat::SetEngineFailure("EngCreatePalette", true);
    EXPECT_EQ(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), nullptr);
    plat::SetEngineFailure("EngCreatePalette", false);
    plat::ClearEngineCalls();
    // The first palette was kept alive through the loop, so this deletion succeeds and is the only
    // call in the cleared record.
    EXPECT_TRUE(EngDeletePalette(first));
    ASSERT_EQ(plat::EngineCalls().size(), 1u) << "a cleared record takes calls again";
    EXPECT_EQ(plat::EngineCalls()[0].result, TRUE);
}

TEST_F(Engine, AColourTakesTheLayoutOfTheDevicePalette) {
    plat::PaletteInfo bgr, rgb, fields565, indexed;
    bgr.mode = PAL_BGR;
    rgb.mode = PAL_RGB;
    fields565.mode = PAL_BITFIELDS;
    fields565.red = 0xF800;
    fields565.green = 0x07E0;
    fields565.blue = 0x001F;
    indexed.mode = PAL_INDEXED;
    indexed.colours = {0x000000, 0xFFFFFF, 0x0000FF};  // entries hold red in the low byte
    // PAL_BGR puts red in bits 16-23 and PAL_RGB in the low byte, so the same colour gives
    // 0x123456 and 0x563412. In 565, blue 0x08 keeps its top five bits, 1, which joins the full
    // green 0x07E0 as 0x07E1. An indexed palette answers with the position of a close entry, not a
    // colour: 0xF0, 0x10, 0x10 is not in the table and gives 2, the red entry.
    const struct {
        const plat::PaletteInfo* palette;
        BYTE r, g, b;
        ULONG device;
    } cases[] = {
        {&bgr, 0x12, 0x34, 0x56, 0x123456},     {&rgb, 0x12, 0x34, 0x56, 0x563412},
        {&fields565, 0xFF, 0x00, 0x00, 0xF800}, {&fields565, 0x00, 0xFF, 0x08, 0x07E1},
        {&indexed, 0xF0, 0x10, 0x10, 2},        {&indexed, 0xE0, 0xE0, 0xE0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::gdi::DeviceColour(*c.palette, c.r, c.g, c.b), c.device)
            << std::hex << int{c.r} << " " << int{c.g} << " " << int{c.b};
}

}  // namespace
