// PNG files of a context's pictures (libpng, bound at the first picture): 8-bit RGB, written whole
// to a temporary name and renamed, so that a reader never sees half a picture; and read back, for
// comparisons with a reference picture.
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gdi_dc_libraries.h"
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
    const dc::PngLibrary* lib = dc::BindPng();
    if (!lib) return false;
    // Each writer takes a temporary name of its own: test programs run side by side write the
    // same pictures, and a shared name let one writer's rename take the other's file away.
    std::string temporary = path + ".part.XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return false;
    fchmod(descriptor, 0644);  // a picture to look at, as an ordinary file is made
    File file(fdopen(descriptor, "wb"));
    if (!file) {
        close(descriptor);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    png_structp png = lib->createWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? lib->createInfoStruct(png) : nullptr;
    if (!info) {
        lib->destroyWriteStruct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    volatile bool written = false;
    if (!setjmp(*lib->setLongjmpFn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        lib->initIo(png, file.get());
        lib->setIhdr(png, info, static_cast<png_uint_32>(picture.width),
                     static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        lib->writeInfo(png, info);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const COLORREF c = picture.At(x, y);
                row[static_cast<size_t>(x) * 3] = GetRValue(c);
                row[static_cast<size_t>(x) * 3 + 1] = GetGValue(c);
                row[static_cast<size_t>(x) * 3 + 2] = GetBValue(c);
            }
            lib->writeRow(png, row.data());
        }
        lib->writeEnd(png, nullptr);
        written = true;
    }
    lib->destroyWriteStruct(&png, &info);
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
    const dc::PngLibrary* lib = dc::BindPng();
    if (!lib) return false;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file || !picture) return false;
    png_structp png = lib->createReadStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? lib->createInfoStruct(png) : nullptr;
    if (!info) {
        lib->destroyReadStruct(&png, nullptr, nullptr);
        return false;
    }
    volatile bool read = false;
    std::vector<png_byte> row;
    if (!setjmp(*lib->setLongjmpFn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        lib->initIo(png, file.get());
        lib->readInfo(png, info);
        // Any PNG becomes 8-bit RGB.
        lib->setExpand(png);
        lib->setStrip16(png);
        lib->setStripAlpha(png);
        lib->setGrayToRgb(png);
        lib->readUpdateInfo(png, info);
        const png_uint_32 width = lib->imageWidth(png, info);
        const png_uint_32 height = lib->imageHeight(png, info);
        if (width > 0 && height > 0 && width <= 0x8000 && height <= 0x8000 &&
            lib->rowBytes(png, info) == width * 3) {
            picture->width = static_cast<int>(width);
            picture->height = static_cast<int>(height);
            picture->pixels.assign(static_cast<size_t>(width) * height, 0);
            row.resize(static_cast<size_t>(width) * 3);
            for (png_uint_32 y = 0; y < height; ++y) {
                lib->readRow(png, row.data(), nullptr);
                for (png_uint_32 x = 0; x < width; ++x)
                    picture->pixels[static_cast<size_t>(y) * width + x] =
                        RGB(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
            }
            read = true;
        }
    }
    lib->destroyReadStruct(&png, &info, nullptr);
    return read;
}

}  // namespace plat
