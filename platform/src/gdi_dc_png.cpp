// PNG files of a context's pictures (libpng): 8-bit RGB, written whole to a temporary name and
// renamed, so that a reader never sees half a picture; and read back, for comparisons with a
// reference picture.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "plat/gdi_dc.h"

namespace plat {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool WritePng(const Picture& picture, const std::string& path) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() !=
            static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        return false;
    const std::string temporary = path + ".part";
    File file(std::fopen(temporary.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    volatile bool written = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file.get());
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                     static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const COLORREF c = picture.At(x, y);
                row[static_cast<size_t>(x) * 3] = GetRValue(c);
                row[static_cast<size_t>(x) * 3 + 1] = GetGValue(c);
                row[static_cast<size_t>(x) * 3 + 2] = GetBValue(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) written = false;
    file.reset();
    std::error_code error;
    if (written) std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Picture* picture) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file || !picture) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    volatile bool read = false;
    std::vector<png_byte> row;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file.get());
        png_read_info(png, info);
        // Any PNG becomes 8-bit RGB.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        png_read_update_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        if (width > 0 && height > 0 && width <= 0x8000 && height <= 0x8000 &&
            png_get_rowbytes(png, info) == width * 3) {
            picture->width = static_cast<int>(width);
            picture->height = static_cast<int>(height);
            picture->pixels.assign(static_cast<size_t>(width) * height, 0);
            row.resize(static_cast<size_t>(width) * 3);
            for (png_uint_32 y = 0; y < height; ++y) {
                png_read_row(png, row.data(), nullptr);
                for (png_uint_32 x = 0; x < width; ++x)
                    picture->pixels[static_cast<size_t>(y) * width + x] =
                        RGB(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
            }
            read = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

}  // namespace plat
