// The device, colour and layout pictures on a fixture page of the sample printer, as a user sees
// them: the device picture with the installed options, the colour-adjustment preview following
// the adjustment settings, the page preview's layers, a layout picture and the state icons; a
// gallery of PNGs for a table of settings, two of them compared with checked-in references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "core/services/sys_locks.h"
#include "core/tests/model_test_support.h"
#include "ddm/shared/model_vocabulary.h"
#include "modelgen/model_writer.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"
#include "setting_ids.h"
#include "sheet_fixture.h"
#include "ui/controls/picture_port.h"
#include "ui/pictures/adjust_preview.h"
#include "ui/pictures/device_picture_port.h"
#include "ui/pictures/layout_picture.h"
#include "ui/pictures/page_preview.h"
#include "ui/pictures/picture_control.h"
#include "ui/pictures/setting_illustrations.h"
#include "ui/pictures/state_icons.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/sheet_queries.h"

namespace {

constexpr int kDevicePage = 46;
constexpr WORD kDeviceTemplate = 9160;
constexpr int kLayoutControl = 1186;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The sample model has no fax function, so its summary items show tooltips in place of the
// layout picture (status 5); the fixture draws the picture as a fax model's item would.
WORD LayoutAsFaxModel(HINSTANCE resources, HWND dialog, int id, PictureTable* table,
                      HPALETTE* palette) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetWindowSettings(dialog, &settings, &printerData)) return kPictureFailed;
    LayoutSnapshot snapshot{};
    if (Sht_ReadLayoutSnapshot(settings, dialog, &snapshot) != kSnapshotRead)
        return kPictureSettingUnreadable;
    return Pic_LoadLayoutBitmap(resources, dialog, id, snapshot, table, palette);
}
constexpr PictureData kLayoutData{
    LayoutAsFaxModel, 0, nullptr, 0, 1, kPictureBackgroundButtonFace, 0};
constexpr PictureData kPreviewData{Pic_PagePreviewProvider,      0, nullptr, 0, 1,
                                   kPictureBackgroundButtonFace, 0};

DialogItem ById(int id) {
    return {id, 0, nullptr, 0, Pic_PictureItemHandler, nullptr, -3, -3, nullptr};
}
DialogItem Picture(int id, const void* data) {
    return {id, 0, nullptr, kControlPicture, nullptr, data, -3, -3, nullptr};
}

const DialogItem kDeviceItems[] = {
    ById(1310),
    Picture(1187, &Pic_FindIllustratedItem("Main page", 1187)->data),
    ById(kAdjustPreviewControl),
    Picture(kPagePreviewControl, &kPreviewData),
    Picture(kLayoutControl, &kLayoutData),
    ById(kBindingIconA),
    ById(kBindingIconB),
    ById(kBookletIconA),
    ById(kBookletIconB),
};
const DialogLayout kDeviceLayout = {
    kDeviceItems, std::size(kDeviceItems), kTabPageHelpContext, nullptr, nullptr, 0};
const DialogDescriptor kDeviceDescriptor = {
    kDeviceTemplate, fixture::Procedure<kDevicePage, kKindTabPage>, kDevicePage, -3, 0, nullptr, 0};
const DialogEntry kDeviceEntry = {kDevicePage, &kDeviceLayout, &kDeviceDescriptor};

plat::Picture PixelsOf(HBITMAP bitmap) {
    plat::Picture picture;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    plat::ReadPicture(memory, &picture);
    SelectObject(memory, old);
    DeleteDC(memory);
    return picture;
}

// The part of the page that a control covers, as painted.
plat::Picture ControlOnPage(HWND page, int id) {
    HDC dc = plat::PaintWindow(page);
    plat::Picture whole;
    plat::ReadPicture(dc, &whole);
    DeleteDC(dc);
    RECT r{};
    GetWindowRect(GetDlgItem(page, id), &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    plat::Picture cut;
    cut.width = r.right - r.left;
    cut.height = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            cut.pixels.push_back(whole.At(x, y));
    return cut;
}

// Pixels of the reference's area (its magenta standing for the button face) further than 8 in
// any channel from what the control shows at its top left.
int Differing(const plat::Picture& shown, const plat::Picture& reference) {
    if (shown.width < reference.width || shown.height < reference.height) return -1;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const auto far = [](BYTE a, BYTE b) { return (a > b ? a - b : b - a) > 8; };
    int differing = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const COLORREF want = reference.At(x, y) == kMagenta ? face : reference.At(x, y);
            const COLORREF got = shown.At(x, y);
            if (far(GetRValue(want), GetRValue(got)) || far(GetGValue(want), GetGValue(got)) ||
                far(GetBValue(want), GetBValue(got)))
                ++differing;
        }
    return differing;
}

std::filesystem::path GalleryFolder() {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    std::filesystem::path dir = chosen && *chosen
                                    ? std::filesystem::path(chosen)
                                    : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

class DevicePicturePage : public SheetTest {
  public:
    // Stored in the setting's own type, whichever of the numeric ones it is.
    void Set(WORD ddmid, USHORT value) { StoreInBoth(ddmid, value); }

    ModelHandle* Model() { return state_.model; }
    void UseModel(ModelHandle* model) { state_.model = model; }

  protected:
    void SetUp() override {
        SheetTest::SetUp();
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kDeviceEntry};
        state_.registry = Sht_CreateRegistry(entries, 1);
        ASSERT_NE(state_.registry, nullptr);
    }
    void TearDown() override {
        Pic_FreeAdjustPreview(&state_);
        SheetTest::TearDown();
    }
    INT_PTR RunDevicePage(plat::DialogScript script) {
        return RunPages({&kDeviceDescriptor}, std::move(script));
    }
};

// Brings the page's pictures up to date with the settings, as a store's refresh does.
void Refresh(HWND sheet, HWND page) {
    MessageContext context{};
    Sht_InitContext(&context, page, sheet, kDevicePage, kRefreshMessage, kKindTabPage);
    Sht_RefreshDialog(&context, nullptr);
    plat::PumpUntilIdle();
}

struct TableSeen {
    WORD status = 0xFFFF;
    std::vector<POINT> offsets;
    std::vector<SIZE> sizes;
};
TableSeen Provide(PictureProvider provider, HWND page, int id) {
    PictureTable table = nullptr;
    HPALETTE palette = nullptr;
    TableSeen seen;
    seen.status = provider(Sys_GetResourceInstance(), page, id, &table, &palette);
    for (PictureEntry* e = table; e && e->bitmap; ++e) {
        BITMAP b{};
        GetObjectW(e->bitmap, sizeof b, &b);
        seen.offsets.push_back({e->x, e->y});
        seen.sizes.push_back({b.bmWidth, b.bmHeight});
    }
    Pic_FreeBitmapTable(table);
    if (palette) DeleteObject(palette);
    return seen;
}

}  // namespace

// The body always; the duplex unit (0x1007) and the finisher (0x1107) when installed; the
// colour badge of colour mode 2 only in the Main page's picture, which lets every setting
// decide, never in the options page's, which lets installable options alone decide.
TEST_F(DevicePicturePage, TheDevicePictureShowsTheInstalledOptions) {
    struct Case {
        USHORT duplex, finisher, colour;
        size_t main, options;
    };
    static const Case cases[] = {
        {0, 0, 0, 1, 1},
        {1, 0, 0, 2, 2},
        {1, 10, 0, 3, 3},
        {0, 2, 2, 3, 2},
    };
    static std::vector<std::string> seen;
    seen.clear();
    DevicePicturePage* test = this;
    RunDevicePage([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        for (const Case& c : cases) {
            test->Set(0x1007, c.duplex);
            test->Set(0x1107, c.finisher);
            test->Set(setting::kColorMode, c.colour);
            const TableSeen main = Provide(Pic_DevicePictureProvider, page, 1187);
            const TableSeen options = Provide(Pic_DevicePictureProvider, page, 1310);
            seen.push_back(std::to_string(main.status) + " " + std::to_string(main.offsets.size()) +
                           " / " + std::to_string(options.status) + " " +
                           std::to_string(options.offsets.size()));
        }
        dlg::PressCancel(sheet);
    });
    std::vector<std::string> want;
    for (const Case& c : cases)
        want.push_back("0 " + std::to_string(c.main) + " / 0 " + std::to_string(c.options));
    EXPECT_EQ(seen, want);
}

// A model whose pictures all lack their blob, or whose one picture is a DIB that cannot be made
// into a bitmap, has nothing to draw: status 5 and no table. Without the fax function the layout
// picture is not drawn (5) either; a null argument is 1.
TEST_F(DevicePicturePage, NothingToDrawIsStatusFiveWithNoTable) {
    const auto crafted = [](bool badDib) {
        modelgen::ModelWriter w;
        w.modelName = "Pictureless";
        modelgen::Bytes dib = modelgen::MakeDib(4, 4, 0);
        dib[14] = 7;  // 7 bits per pixel
        if (badDib) w.Add(ddd::kKindBitmap, 1, modelgen::Bitmap{1, 0, 0, dib});
        w.Add(ddd::kKindPicture, 1, modelgen::Picture{{}, 0, 0, 1});
        w.Add(ddd::kKindPicture, 2, modelgen::Picture{{}, 0, 0, 5});
        return w.Build();
    };
    static std::vector<WORD> statuses;
    static std::vector<bool> tables;
    statuses.clear();
    tables.clear();
    const modelgen::Bytes missing = crafted(false), broken = crafted(true);
    ModelPtr models[] = {OpenInMemory(missing), OpenInMemory(broken)};
    ASSERT_TRUE(models[0] && models[1]);
    static ModelHandle* crafts[2];
    crafts[0] = models[0].get();
    crafts[1] = models[1].get();
    DevicePicturePage* test = this;
    RunDevicePage([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        const auto ask = [page](PictureProvider provider, int id) {
            PictureTable table = reinterpret_cast<PictureTable>(1);
            HPALETTE palette = nullptr;
            statuses.push_back(provider(Sys_GetResourceInstance(), page, id, &table, &palette));
            tables.push_back(table != nullptr);
            if (statuses.back() == kPictureBuilt) Pic_FreeBitmapTable(table);
            if (palette) DeleteObject(palette);
        };
        ModelHandle* own = test->Model();
        for (ModelHandle* model : crafts) {
            test->UseModel(model);
            ask(Pic_DevicePictureProvider, 1187);
        }
        test->UseModel(own);
        ask(Pic_LayoutPictureProvider, kLayoutControl);
        HPALETTE palette = nullptr;
        statuses.push_back(
            Pic_DevicePictureProvider(Sys_GetResourceInstance(), page, 1187, nullptr, &palette));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(statuses, (std::vector<WORD>{kPictureMissing, kPictureMissing, kPictureMissing,
                                           kPictureNullArgument}));
    EXPECT_EQ(tables, (std::vector<bool>{false, false, false}));
}

// The preview's colours as the adjustment's definition gives them for the resource colour, done
// here in floating point: K = 1 + 0.003 c, O = 0.5 b + 255 (1 - K), S = 1 + 0.01 s (0.005
// below 0), coefficients × 65536 truncated, then per channel (o >> 16) + the sum of
// (m >> 2) × channel × 257, shifted right by 22, clamped to 0..255.
COLORREF Adjusted(COLORREF colour, int b, int s, int c) {
    const double K = 1 + 0.003 * c;
    const double O = 0.5 * b + 255 * (1 - K);
    const double S = s < 0 ? 1 + 0.005 * s : 1 + 0.01 * s;
    const double m[3][3] = {{0.3 * K + 0.7 * S, 0.59 * K - 0.59 * S, 0.11 * K - 0.11 * S},
                            {0.3 * K - 0.3 * S, 0.59 * K + 0.41 * S, 0.11 * K - 0.11 * S},
                            {0.3 * K - 0.3 * S, 0.59 * K - 0.59 * S, 0.11 * K + 0.89 * S}};
    const long long in[3] = {GetRValue(colour) * 257LL, GetGValue(colour) * 257LL,
                             GetBValue(colour) * 257LL};
    const long long offset = static_cast<long long>(std::trunc(O * 65536)) >> 16;
    int out[3];
    for (int row = 0; row < 3; ++row) {
        long long sum = 0;
        for (int col = 0; col < 3; ++col)
            sum += (static_cast<long long>(std::trunc(m[row][col] * 65536)) >> 2) * in[col];
        const long long v = offset + (sum >> 22);
        out[row] = v < 1 ? 0 : v >= 255 ? 255 : static_cast<int>(v);
    }
    return RGB(out[0], out[1], out[2]);
}

// The preview bitmap holds its 256 colours in a 16 x 16 grid; colour n sits at column n % 16,
// row n / 16.
COLORREF ColourAt(const plat::Picture& p, int index) {
    const int x = (index % 16) * p.width / 16 + p.width / 32;
    const int y = (index / 16) * p.height / 16 + p.height / 32;
    return p.At(x, y);
}

// The preview follows brightness, saturation and contrast through the whole group (type 3,
// colours 2-127) or per object kind when 1314 is 1; colours 0, 1 and 128-255 keep the resource
// bitmap's colours whatever the settings; colour mode 1 turns the adjusted colours grey.
TEST_F(DevicePicturePage, TheColourPreviewFollowsTheAdjustmentSettings) {
    struct Case {
        const char* what;
        std::vector<std::pair<WORD, int>> settings;
        int index;
        int b, s, c;
    };
    static const Case cases[] = {
        {"brightness 50", {{0x0112, 50}}, 2, 50, 0, 0},
        {"saturation -100", {{0x0116, -100}}, 40, 0, -100, 0},
        {"contrast 100", {{0x011a, 100}}, 127, 0, 0, 100},
        {"all three", {{0x0112, -30}, {0x0116, 60}, {0x011a, -50}}, 70, -30, 60, -50},
        // Per object kind: colours 2-97 take 277, 281, 285; 98-113 take 275, 279, 283.
        {"per kind, graphics", {{setting::kAdjustPerGroup, 1}, {0x0115, 40}}, 50, 40, 0, 0},
        {"per kind, text", {{setting::kAdjustPerGroup, 1}, {0x0113, -40}}, 100, -40, 0, 0},
        {"per kind ignores the whole group",
         {{setting::kAdjustPerGroup, 1}, {0x0112, 80}},
         50,
         0,
         0,
         0},
    };
    static std::vector<std::string> failures;
    static plat::Picture base;
    failures.clear();
    DevicePicturePage* test = this;
    RunDevicePage([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        const auto preview = [page]() {
            PictureTable table = nullptr;
            HPALETTE palette = nullptr;
            plat::Picture p;
            if (Pic_AdjustPreviewProvider(Sys_GetResourceInstance(), page, kAdjustPreviewControl,
                                          &table, &palette) == kPictureBuilt)
                p = PixelsOf(table[0].bitmap);
            Pic_FreeBitmapTable(table);
            if (palette) DeleteObject(palette);
            return p;
        };
        base = preview();
        if (base.pixels.empty()) {
            dlg::PressCancel(sheet);
            return;
        }
        for (const Case& c : cases) {
            for (const auto& [ddmid, value] : c.settings)
                test->Set(ddmid, static_cast<USHORT>(value));
            const plat::Picture shown = preview();
            if (shown.pixels.empty()) {
                failures.push_back(std::string(c.what) + ": no preview");
                continue;
            }
            const COLORREF want = Adjusted(ColourAt(base, c.index), c.b, c.s, c.c);
            if (ColourAt(shown, c.index) != want)
                failures.push_back(std::string(c.what) + ": colour " + std::to_string(c.index));
            for (int kept : {0, 1, 128, 200, 255})
                if (ColourAt(shown, kept) != ColourAt(base, kept))
                    failures.push_back(std::string(c.what) + ": kept " + std::to_string(kept));
            for (const auto& [ddmid, value] : c.settings)
                test->Set(ddmid, 0);
        }
        test->Set(0x0112, 20);
        test->Set(setting::kColorMode, 1);
        const plat::Picture grey = preview();
        const COLORREF g = grey.pixels.empty() ? RGB(1, 2, 3) : ColourAt(grey, 30);
        if (GetRValue(g) != GetGValue(g) || GetGValue(g) != GetBValue(g))
            failures.push_back("monochrome: colour 30 is not grey");
        dlg::PressCancel(sheet);
    });
    ASSERT_GT(base.width, 0) << "the preview is drawn while its page is active";
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// The state icons follow the binding position and rotation, and creep and booklet direction.
TEST_F(DevicePicturePage, StateIconsFollowTheirSettings) {
    static std::vector<int> icons;
    icons.clear();
    DevicePicturePage* test = this;
    RunDevicePage([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        test->Set(setting::kBindingPosition, 5);
        test->Set(setting::kRotate180, 1);
        test->Set(setting::kCreepOn, 0);
        test->Set(setting::kBookletDirection, 1);
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        Sht_GetWindowSettings(page, &settings, &printerData);
        for (int id : {kBindingIconA, kBindingIconB, kBookletIconA, kBookletIconB})
            icons.push_back(Pic_StateIconFor(settings, printerData, id));
        icons.push_back(
            Pic_ShowStateIcon(Sys_GetResourceInstance(), page, settings, kBindingIconB));
        const LRESULT shown = SendMessageW(GetDlgItem(page, kBindingIconB), STM_GETICON, 0, 0);
        icons.push_back(shown != 0);
        dlg::PressCancel(sheet);
    });
    // Key 5: 1199 keeps column A with type 1, 1205 takes column B; booklet direction 1 without
    // creep.
    EXPECT_EQ(icons, (std::vector<int>{362, 371, 805, 801, kIconShown, 1}));
}

namespace {

struct GallerySetting {
    WORD ddmid;
    int value;
};
struct GalleryRow {
    const char* name;
    std::vector<GallerySetting> settings;
    std::vector<int> controls;
};

const std::vector<GalleryRow>& GalleryRows() {
    static const std::vector<GalleryRow> rows = {
        {"device_defaults", {}, {1310, 1187, 1282, 1527, 1186}},
        {"device_bare", {{0x1007, 0}, {0x1107, 0}}, {1310, 1187}},
        {"device_duplex_finisher_colour",
         {{0x1007, 1}, {0x1107, 10}, {setting::kColorMode, 2}},
         {1310, 1187}},
        {"adjust_brightness_50", {{0x0112, 50}}, {1282}},
        {"adjust_saturation_-100", {{0x0116, -100}}, {1282}},
        {"adjust_contrast_100", {{0x011a, 100}}, {1282}},
        {"adjust_per_kind", {{setting::kAdjustPerGroup, 1}, {0x0115, 60}, {0x0119, -80}}, {1282}},
        {"adjust_monochrome", {{setting::kColorMode, 1}}, {1282}},
        {"preview_a4_portrait",
         {{setting::kPaperSize, 9}, {setting::kOrientation, 1}, {0x0148, 1}},
         {1527}},
        {"preview_a4_landscape_feed",
         {{setting::kPaperSize, 9}, {setting::kOrientation, 2}, {0x0148, 0}},
         {1527}},
        {"preview_a3_cover_landscape",
         {{setting::kPaperSize, 8}, {setting::kOrientation, 2}, {0x0148, 1}, {0x0531, 1}},
         {1527}},
        {"preview_letter_edge_mark",
         {{setting::kPaperSize, 1},
          {setting::kOrientation, 1},
          {0x0148, 1},
          {0x0156, 1},
          {0x0157, 1},
          {0x01bd, 2},
          {setting::kRotate180, 2}},
         {1527}},
        {"preview_paper_outside_families", {{setting::kPaperSize, 5}, {0x0148, 1}}, {1527}},
        {"layout_tiling_4x4_turned",
         {{setting::kPageLayout, 1},
          {setting::kLayoutGrid, 0x0404},
          {setting::kPosterCropMarks, 1},
          {setting::kOrientation, 2},
          {setting::kRotate180, 1}},
         {1186}},
        {"layout_2_up",
         {{setting::kPageLayout, 0}, {setting::kNupCount, 2}, {setting::kNupOrder, 1}},
         {1186}},
        {"layout_booklet",
         {{setting::kPageLayout, 2}, {setting::kBookletDirection, 1}, {setting::kBooklet, 1}},
         {1186}},
        {"icons_binding_5_turned_booklet_creep",
         {{setting::kBindingPosition, 5},
          {setting::kRotate180, 3},
          {setting::kCreepOn, 1},
          {setting::kBookletDirection, 1}},
         {1199, 1205, 1508, 1531}},
    };
    return rows;
}

}  // namespace

// Every picture of the page for a table of settings, each control alone and the whole page,
// written as PNG files to the folder in VQ_SHEET_PICTURES (else the temporary folder). Two are
// compared with references drawn by ui/tests/draw_picture_references from the resource module's
// bitmap files at the offsets the layer tables give (not by this code): the layout picture of
// tiling 4 × 4 with crop marks, landscape, turned (bitmap 5613 alone), and the page preview of
// A4 portrait (7597 at 32, 31; 7603 at 80, 44; 7599 at 27, 26; 7703 at 35, 53), magenta showing
// the button face. Bound: every pixel within 8 of each channel.
TEST_F(DevicePicturePage, GalleryOfTheDeviceColourAndLayoutPictures) {
    static std::vector<std::string> written;
    static std::filesystem::path dir;
    static plat::Picture layout, preview;
    written.clear();
    dir = GalleryFolder();
    DevicePicturePage* test = this;
    RunDevicePage([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        for (const GalleryRow& row : GalleryRows()) {
            for (const GallerySetting& s : row.settings)
                test->Set(s.ddmid, static_cast<USHORT>(s.value));
            Refresh(sheet, page);
            const std::string base = (dir / row.name).string();
            if (plat::WriteWindowPng(page, base + "_page.png")) written.push_back(base + "_page");
            for (int id : row.controls) {
                const std::string path = base + "_" + std::to_string(id) + ".png";
                if (plat::WriteWindowPng(GetDlgItem(page, id), path)) written.push_back(path);
            }
            if (std::string(row.name) == "layout_tiling_4x4_turned")
                layout = ControlOnPage(page, kLayoutControl);
            if (std::string(row.name) == "preview_a4_portrait")
                preview = ControlOnPage(page, kPagePreviewControl);
            for (const GallerySetting& s : row.settings)
                test->Set(s.ddmid, 0);
            test->Set(setting::kOrientation, 1);
            test->Set(setting::kNupCount, 1);
            test->Set(setting::kLayoutGrid, 0x0202);
            test->Set(setting::kPaperSize, 9);
        }
        dlg::PressCancel(sheet);
    });
    size_t pictures = 0;
    for (const GalleryRow& row : GalleryRows())
        pictures += 1 + row.controls.size();
    EXPECT_EQ(written.size(), pictures);
    plat::Picture reference;
    ASSERT_TRUE(plat::ReadPng(VQ_LAYOUT_REFERENCE, &reference));
    EXPECT_EQ(Differing(layout, reference), 0);
    ASSERT_TRUE(plat::ReadPng(VQ_PREVIEW_REFERENCE, &reference));
    EXPECT_EQ(Differing(preview, reference), 0);
}
