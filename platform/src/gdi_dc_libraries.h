// The libraries of the window side's text and pictures, bound at their first use: a process
// that draws no text and reads or writes no picture (a print job through a printer's context)
// loads neither fontconfig and FreeType nor libpng, with their own dependencies.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <png.h>

namespace plat::dc {

struct TextLibraries {
    decltype(&FcPatternCreate) patternCreate;
    decltype(&FcPatternDestroy) patternDestroy;
    decltype(&FcPatternAddString) addString;
    decltype(&FcPatternAddInteger) addInteger;
    decltype(&FcWeightFromOpenType) weightFromOpenType;
    decltype(&FcConfigSubstitute) substitute;
    decltype(&FcDefaultSubstitute) defaultSubstitute;
    decltype(&FcFontMatch) match;
    decltype(&FcPatternGetString) getString;
    decltype(&FcPatternGetInteger) getInteger;
    decltype(&FcCharSetCreate) charSetCreate;
    decltype(&FcCharSetAddChar) charSetAddChar;
    decltype(&FcCharSetDestroy) charSetDestroy;
    decltype(&FcPatternAddCharSet) addCharSet;
    decltype(&FT_Init_FreeType) initFreeType;
    decltype(&FT_Done_FreeType) doneFreeType;
    decltype(&FT_New_Face) newFace;
    decltype(&FT_Done_Face) doneFace;
    decltype(&FT_Get_Sfnt_Table) sfntTable;
    decltype(&FT_Set_Pixel_Sizes) setPixelSizes;
    decltype(&FT_Load_Char) loadChar;
    decltype(&FT_Get_Char_Index) charIndex;
};

struct PngLibrary {
    decltype(&png_create_write_struct) createWriteStruct;
    decltype(&png_create_read_struct) createReadStruct;
    decltype(&png_create_info_struct) createInfoStruct;
    decltype(&png_destroy_write_struct) destroyWriteStruct;
    decltype(&png_destroy_read_struct) destroyReadStruct;
    decltype(&png_set_longjmp_fn) setLongjmpFn;
    decltype(&png_init_io) initIo;
    decltype(&png_set_IHDR) setIhdr;
    decltype(&png_write_info) writeInfo;
    decltype(&png_write_row) writeRow;
    decltype(&png_write_end) writeEnd;
    decltype(&png_read_info) readInfo;
    decltype(&png_set_expand) setExpand;
    decltype(&png_set_strip_16) setStrip16;
    decltype(&png_set_strip_alpha) setStripAlpha;
    decltype(&png_set_gray_to_rgb) setGrayToRgb;
    decltype(&png_read_update_info) readUpdateInfo;
    decltype(&png_get_image_width) imageWidth;
    decltype(&png_get_image_height) imageHeight;
    decltype(&png_get_rowbytes) rowBytes;
    decltype(&png_read_row) readRow;
};

// The process's bindings, made once; null where a library or one of its calls is missing.
const TextLibraries* BindTextLibraries();
const PngLibrary* BindPng();

}  // namespace plat::dc
