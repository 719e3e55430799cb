// The Watermark tab and its dialogs as the resource module lays them out: each template opens
// with the controls the tab's tables name visible where a user expects them, and is drawn to a
// PNG (folder VQ_SHEET_PICTURES, else the temporary folder) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "resource_module_fixture.h"

namespace {

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::filesystem::path PictureFolder() {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    std::filesystem::path dir = chosen && *chosen
                                    ? std::filesystem::path(chosen)
                                    : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

class WatermarkTemplates : public ResourceModuleTest {};

TEST_F(WatermarkTemplates, TheTabAndItsDialogsAreDrawn) {
    HMODULE resources =
        LoadLibraryExW((std::u16string(plat::kDriverFolder) + u"vqprnres.xrs").c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr);
    const struct {
        WORD templateId;
        const char* name;
        int visible[4];  // controls a user must see
    } cases[] = {
        {538, "watermark_tab_17", {1361, 1358, 1451, 1543}},
        {525, "text_watermark_18_19", {1369, 1388, 1371, 1453}},
        {526, "image_watermark_50_51", {1472, 1474, 1475, 1470}},
        {536, "annotation_25", {1578, 1369, 1603, 1587}},
    };
    const std::filesystem::path dir = PictureFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND frame = plat::CreateTestWindow(plat::WindowSetup{});
        HWND dialog =
            CreateDialogParamW(resources, MAKEINTRESOURCEW(c.templateId), frame, Quiet, 0);
        ASSERT_NE(dialog, nullptr);
        for (int id : c.visible)
            EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) << id;
        // A tab is a child: its frame, sized to it, is pictured around it.
        RECT box{};
        GetWindowRect(dialog, &box);
        MoveWindow(frame, 0, 0, box.right - box.left, box.bottom - box.top, FALSE);
        ShowWindow(frame, SW_SHOW);
        ShowWindow(dialog, SW_SHOW);
        const bool tab = (GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) != 0;
        EXPECT_TRUE(plat::WriteWindowPng(tab ? frame : dialog,
                                         (dir / (std::string(c.name) + ".png")).string()));
        DestroyWindow(dialog);
        DestroyWindow(frame);
    }
    FreeLibrary(resources);
}

}  // namespace
