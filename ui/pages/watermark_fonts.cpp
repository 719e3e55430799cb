// The face lists of the watermark font (305) and the annotation font (358), made afresh at each
// activation of the Watermark tab so that a font installed meanwhile is offered. The edit and
// annotation dialogs bind these settings and take their references on the lists made here.
#include "ui/pages/watermark_fonts.h"

#include <cstring>
#include <vector>

#include "core/services/sys_locks.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/font_list.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

constexpr WORD kFaceSettings[] = {kWatermarkFaceSetting, kAnnotationFaceSetting};

// Vertical faces are for vertical writing; a watermark or an annotation set in one would print
// on its side.
bool IsVertical(const WCHAR* face) {
    return face && face[0] == u'@';
}

bool SameFace(const WCHAR* a, const WCHAR* b) {
    return lstrcmpW(a, b) == 0;
}

void FreeArray(SheetState* state) {
    if (state->installedFonts) GlobalFree(state->installedFonts);
    state->installedFonts = nullptr;
    state->installedFontCount = 0;
}

}  // namespace

int Wmk_BuildFontLists(HWND page) {
    SheetState* state = Sht_GetWindowState(page);
    ModelHandle* model = Sht_GetWindowModel(page);
    if (!state || !model) return 0;
    // An activation whose leaving was refused comes back without a release: the lists of that
    // visit are given up first, so that each list holds one reference of this page.
    Wmk_ReleaseFontLists(page);
    FontList* fonts = Utl_BuildFontList(model);
    if (!fonts) return 0;
    std::vector<const LOGFONTW*> kept;
    for (FontFamilyNode* node = fonts->families; node; node = node->next)
        if (node->logFont && !IsVertical(node->logFont->lfFaceName)) kept.push_back(node->logFont);
    auto* array = static_cast<LOGFONTW*>(
        GlobalAlloc(GPTR, sizeof(LOGFONTW) * (kept.empty() ? 1 : kept.size())));
    if (!array) {
        Utl_FreeFontList(fonts);
        return 0;
    }
    std::vector<const WCHAR*> names;
    for (size_t n = 0; n < kept.size(); ++n) {
        array[n] = *kept[n];
        names.push_back(array[n].lfFaceName);
    }
    for (WORD n = 0; n < fonts->modelFontCount; ++n) {
        const WCHAR* name = fonts->modelFonts[n];
        if (!name[0] || IsVertical(name)) continue;
        bool known = false;
        for (const WCHAR* face : names)
            known = known || SameFace(face, name);
        if (!known) names.push_back(name);
    }
    state->installedFonts = array;
    state->installedFontCount = static_cast<LONG>(kept.size());
    int acquired = 0;
    for (WORD ddmid : kFaceSettings) {
        OptionList* list = nullptr;
        if (names.empty() || names.size() > 0xFFFF ||
            Sht_AcquireOptionList(page, Sys_GetResourceInstance(), model, ddmid,
                                  static_cast<WORD>(names.size()), names.data(), &list) != 0)
            break;
        ++acquired;
    }
    Utl_FreeFontList(fonts);
    if (acquired == 2) return 1;
    // A list without the other would leave one dialog with faces and one without.
    for (int n = 0; n < acquired; ++n)
        Sht_ReleaseOptionList(page, kFaceSettings[n]);
    FreeArray(state);
    return 0;
}

void Wmk_ReleaseFontLists(HWND page) {
    SheetState* state = Sht_GetWindowState(page);
    if (!state || !state->installedFonts) return;
    BindingLists* lists = Sht_GetWindowBindingLists(page);
    for (WORD ddmid : kFaceSettings) {
        Sht_ReleaseOptionList(page, ddmid);
        if (lists) Sht_DropValueStates(ddmid, lists->valueStateArrays);
    }
    FreeArray(state);
}
