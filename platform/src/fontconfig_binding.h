// fontconfig and FreeType are bound at run time: the 32-bit build of the layer has neither
// library, and a machine without them still runs everything but font lookups.
#pragma once

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace plat::gdi {

template <class F>
bool Bind(void* library, const char* name, F* function) {
    *function = reinterpret_cast<F>(dlsym(library, name));
    return *function != nullptr;
}

struct Fontconfig {
    decltype(&FcInitLoadConfigAndFonts) loadConfig;
    decltype(&FcConfigDestroy) configDestroy;
    decltype(&FcPatternCreate) patternCreate;
    decltype(&FcPatternDestroy) patternDestroy;
    decltype(&FcPatternAddString) addString;
    decltype(&FcPatternAddInteger) addInteger;
    decltype(&FcConfigSubstitute) substitute;
    decltype(&FcDefaultSubstitute) defaultSubstitute;
    decltype(&FcFontMatch) match;
    decltype(&FcObjectSetBuild) objectSetBuild;
    decltype(&FcObjectSetDestroy) objectSetDestroy;
    decltype(&FcFontList) fontList;
    decltype(&FcFontSetDestroy) fontSetDestroy;
    decltype(&FcPatternGetString) getString;
    decltype(&FcPatternGetWithBinding) getWithBinding;
    decltype(&FcPatternGetInteger) getInteger;
    decltype(&FcPatternGetBool) getBool;
    decltype(&FcPatternGetCharSet) getCharSet;
    decltype(&FcCharSetHasChar) hasChar;
    decltype(&FcWeightToOpenType) weightToOpenType;
    // What steered a configuration: the files it read and the folders it names.
    decltype(&FcConfigGetConfigFiles) configFiles;
    decltype(&FcConfigGetConfigDirs) configDirs;
    decltype(&FcConfigGetFontDirs) fontDirs;
    decltype(&FcStrListNext) strListNext;
    decltype(&FcStrListDone) strListDone;
};

// The process's binding, made once; null where fontconfig is missing.
const Fontconfig* BindFontconfig();

// The files and folders whose change may change what `config` answers (gdi_fonts.cpp).
std::vector<std::string> FontconfigSteering(const Fontconfig& fc, FcConfig* config);

}  // namespace plat::gdi
