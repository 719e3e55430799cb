// Where the sheet tests leave the pictures of their windows for a person to look at: the folder
// VQ_SHEET_PICTURES names, or vq_sheet_pictures in the temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "plat/gdi_dc_paint.h"

namespace sheet_pictures {

inline std::filesystem::path Folder() {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    const std::filesystem::path dir =
        chosen && *chosen ? std::filesystem::path(chosen)
                          : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

// The PNG file of the picture `name`.
inline std::string Path(const std::string& name) {
    return (Folder() / (name + ".png")).string();
}

inline void Save(HWND window, const std::string& name) {
    const std::string path = Path(name);
    EXPECT_TRUE(plat::WriteWindowPng(window, path)) << path;
}

}  // namespace sheet_pictures
