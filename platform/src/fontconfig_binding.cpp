/*
 * Loads the fontconfig shared library and looks up by name each function the Fontconfig table
 * holds, so callers reach the library through that table's pointers. The table is handed out
 * complete or not at all: one null check on the result covers every entry.
 */
#include "fontconfig_binding.h"

namespace plat::gdi {

const Fontconfig* BindFontconfig() {
    // The initializer of a local static runs once, even when threads race here. A failure is kept
    // too: after a null result, later calls return null without trying again.
    static const Fontconfig* bound = []() -> const Fontconfig* {
        // The handle is not closed after a successful load, because the table's pointers lead into
        // the library's code.
        void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        // Static, so the address returned below outlives the lambda.
        static Fontconfig fc;
        // The chain stops at the first name not found, leaving the later pointers null. If
        // FcWeightToOpenType is absent, FcFontMatch is already bound, yet the caller still gets
        // null.
        const bool all = Bind(library, "FcInitLoadConfigAndFonts", &fc.loadConfig) &&
                         Bind(library, "FcConfigDestroy", &fc.configDestroy) &&
                         Bind(library, "FcPatternCreate", &fc.patternCreate) &&
                         Bind(library, "FcPatternDestroy", &fc.patternDestroy) &&
                         Bind(library, "FcPatternAddString", &fc.addString) &&
                         Bind(library, "FcPatternAddInteger", &fc.addInteger) &&
                         Bind(library, "FcConfigSubstitute", &fc.substitute) &&
                         Bind(library, "FcDefaultSubstitute", &fc.defaultSubstitute) &&
                         Bind(library, "FcFontMatch", &fc.match) &&
                         Bind(library, "FcObjectSetBuild", &fc.objectSetBuild) &&
                         Bind(library, "FcObjectSetDestroy", &fc.objectSetDestroy) &&
                         Bind(library, "FcFontList", &fc.fontList) &&
                         Bind(library, "FcFontSetDestroy", &fc.fontSetDestroy) &&
                         Bind(library, "FcPatternGetString", &fc.getString) &&
                         Bind(library, "FcPatternGetWithBinding", &fc.getWithBinding) &&
                         Bind(library, "FcPatternGetInteger", &fc.getInteger) &&
                         Bind(library, "FcPatternGetBool", &fc.getBool) &&
                         Bind(library, "FcPatternGetCharSet", &fc.getCharSet) &&
                         Bind(library, "FcCharSetHasChar", &fc.hasChar) &&
                         Bind(library, "FcWeightToOpenType", &fc.weightToOpenType) &&
                         Bind(library, "FcConfigGetConfigFiles", &fc.configFiles) &&
                         Bind(library, "FcConfigGetConfigDirs", &fc.configDirs) &&
                         Bind(library, "FcConfigGetFontDirs", &fc.fontDirs) &&
                         Bind(library, "FcStrListNext", &fc.strListNext) &&
                         Bind(library, "FcStrListDone", &fc.strListDone);
        return all ? &fc : nullptr;
    }();
    return bound;
}

}  // namespace plat::gdi
