/*
 * Loads fontconfig, FreeType and libpng at run time and fills tables of pointers to their
 * functions, so a machine without them still starts the program. Each function does its work on
 * the first call and keeps the answer, success or failure, for the life of the process. A caller
 * gets either a complete table or null, and has to test for null before using an entry.
 */
#include "gdi_dc_libraries.h"

#include <dlfcn.h>

#include "fontconfig_binding.h"

namespace plat::dc {

using gdi::Bind;

const TextLibraries* BindTextLibraries() {
    // The static's initialiser runs once even when several threads call at the same time; the
    // others wait for it. A null result is kept too, so a library installed later is not found
    // until a restart.
    static const TextLibraries* bound = []() -> const TextLibraries* {
        // RTLD_NOW makes a library with unresolved symbols fail here, not at some later call;
        // RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded afterwards.
        void* fc = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        void* ft = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!fc || !ft) return nullptr;
        // Static because its address outlives the lambda.
        static TextLibraries l;
        // The chain stops at the first failure and leaves the later pointers unset, so a partly
        // filled table must not get out. A fontconfig without FcWeightFromOpenType, for example,
        // yields null although FreeType loaded.
        const bool all =
            Bind(fc, "FcPatternCreate", &l.patternCreate) &&
            Bind(fc, "FcPatternDestroy", &l.patternDestroy) &&
            Bind(fc, "FcPatternAddString", &l.addString) &&
            Bind(fc, "FcPatternAddInteger", &l.addInteger) &&
            Bind(fc, "FcWeightFromOpenType", &l.weightFromOpenType) &&
            Bind(fc, "FcConfigSubstitute", &l.substitute) &&
            Bind(fc, "FcDefaultSubstitute", &l.defaultSubstitute) &&
            Bind(fc, "FcFontMatch", &l.match) && Bind(fc, "FcPatternGetString", &l.getString) &&
            Bind(fc, "FcPatternGetInteger", &l.getInteger) &&
            Bind(fc, "FcCharSetCreate", &l.charSetCreate) &&
            Bind(fc, "FcCharSetAddChar", &l.charSetAddChar) &&
            Bind(fc, "FcCharSetDestroy", &l.charSetDestroy) &&
            Bind(fc, "FcPatternAddCharSet", &l.addCharSet) &&
            Bind(ft, "FT_Init_FreeType", &l.initFreeType) &&
            Bind(ft, "FT_Done_FreeType", &l.doneFreeType) && Bind(ft, "FT_New_Face", &l.newFace) &&
            Bind(ft, "FT_Done_Face", &l.doneFace) && Bind(ft, "FT_Get_Sfnt_Table", &l.sfntTable) &&
            Bind(ft, "FT_Set_Pixel_Sizes", &l.setPixelSizes) &&
            Bind(ft, "FT_Load_Char", &l.loadChar) && Bind(ft, "FT_Get_Char_Index", &l.charIndex);
        return all ? &l : nullptr;
    }();
    return bound;
}

const PngLibrary* BindPng() {
    static const PngLibrary* bound = []() -> const PngLibrary* {
        void* png = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
        if (!png) return nullptr;
        static PngLibrary l;
        // png_set_longjmp_fn is looked up because libpng's png_jmpbuf is a macro over it, with no
        // symbol of its own.
        const bool all =
            Bind(png, "png_create_write_struct", &l.createWriteStruct) &&
            Bind(png, "png_create_read_struct", &l.createReadStruct) &&
            Bind(png, "png_create_info_struct", &l.createInfoStruct) &&
            Bind(png, "png_destroy_write_struct", &l.destroyWriteStruct) &&
            Bind(png, "png_destroy_read_struct", &l.destroyReadStruct) &&
            Bind(png, "png_set_longjmp_fn", &l.setLongjmpFn) &&
            Bind(png, "png_init_io", &l.initIo) && Bind(png, "png_set_IHDR", &l.setIhdr) &&
            Bind(png, "png_write_info", &l.writeInfo) && Bind(png, "png_write_row", &l.writeRow) &&
            Bind(png, "png_write_end", &l.writeEnd) && Bind(png, "png_read_info", &l.readInfo) &&
            Bind(png, "png_set_expand", &l.setExpand) &&
            Bind(png, "png_set_strip_16", &l.setStrip16) &&
            Bind(png, "png_set_strip_alpha", &l.setStripAlpha) &&
            Bind(png, "png_set_gray_to_rgb", &l.setGrayToRgb) &&
            Bind(png, "png_read_update_info", &l.readUpdateInfo) &&
            Bind(png, "png_get_image_width", &l.imageWidth) &&
            Bind(png, "png_get_image_height", &l.imageHeight) &&
            Bind(png, "png_get_rowbytes", &l.rowBytes) && Bind(png, "png_read_row", &l.readRow);
        return all ? &l : nullptr;
    }();
    return bound;
}

}  // namespace plat::dc
