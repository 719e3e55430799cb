// Host detection for the sheets: the walk to the top-most window, the titles the shell gives
// its two printer sheets in each language it ships, then the printer-UI library's own strings
// (only when the shell already loaded it: this library never loads it), and last our own
// string 751.
#include "ui/library/host_kind.h"

#include <string>
#include <string_view>

#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"

namespace {

struct SheetTitles {
    const char16_t* preferences;
    const char16_t* defaults;
};

// Japanese, English, Korean, Chinese (simplified), Chinese (traditional), French, German,
// Italian, Spanish.
constexpr SheetTitles kSheetTitleTable[] = {
    {u"印刷設定", u"標準の設定"},
    {u"Printing Preferences", u"Printing Defaults"},
    {u"인쇄 기본 설정", u"기본값으로 인쇄"},
    {u"打印首选项", u"打印默认值"},
    {u"列印喜好設定", u"正在列印預設值"},
    {u"Options d'impression", u"Impression par défaut"},
    {u"Druckeinstellungen", u"Druckstandardwerte"},
    {u"Preferenze stampa", u"Impostazioni predef. di stampa"},
    {u"Preferencias de impresión", u"Valores predeterminados de impresión"},
};
static_assert(std::size(kSheetTitleTable) == 9);

constexpr UINT kPrintUiPreferences = 15104;
constexpr UINT kPrintUiDefaults = 18026;
constexpr UINT kOwnPreferencesTitle = 751;

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

// What _wcslwr does in the C locale: ASCII letters only.
std::u16string Lower(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// A string of at most kHostTitleChars characters; empty when it cannot be loaded.
std::u16string LoadTitle(HINSTANCE module, UINT id) {
    WCHAR text[kHostTitleChars + 1] = {};
    const int length = LoadStringW(module, id, text, kHostTitleChars + 1);
    return length > 0 ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}

// The module's file name without folder and extension.
std::u16string ModuleBaseName(HMODULE module) {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::u16string_view name(path, length < MAX_PATH ? length : 0);
    if (size_t slash = name.find_last_of(u"\\/"); slash != std::u16string_view::npos)
        name.remove_prefix(slash + 1);
    if (size_t dot = name.rfind(u'.'); dot != std::u16string_view::npos) name = name.substr(0, dot);
    return std::u16string(name);
}

}  // namespace

int Ui_MatchPrintUiTitle(HWND /*window*/, const WCHAR* title) {
    if (!title) return 0;
    HMODULE printUi = GetModuleHandleW(u"printui.dll");
    if (!printUi) return 0;
    const std::u16string preferences = LoadTitle(printUi, kPrintUiPreferences);
    const std::u16string defaults = LoadTitle(printUi, kPrintUiDefaults);
    if (preferences.empty() || defaults.empty()) return 0;
    const std::u16string lowered = Lower(title);
    if (Contains(lowered, Lower(preferences))) return kHostPrintingPreferences;
    if (Contains(lowered, Lower(defaults))) return kHostPrintingDefaults;
    return 0;
}

WORD Ui_GetHostKind(HWND window, WORD sheetFlags) {
    WCHAR title[kHostTitleChars + 1] = {};
    HWND top = window;
    if (top) {
        for (HWND parent = GetParent(top); parent; parent = GetParent(top)) {
            GetWindowTextW(top, title, kHostTitleChars + 1);
            top = parent;
        }
    }
    if (!Sys_IsOs51OrLater()) {
        if (!window) return kHostApplication;
        auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
        if (ModuleBaseName(module) != u"SHELL32") return kHostApplication;
    } else if (!(sheetFlags & kSheetEditsUserDefaults)) {
        return kHostApplication;
    }
    const std::u16string_view shown(title);
    for (const SheetTitles& row : kSheetTitleTable) {
        if (Contains(shown, row.preferences)) return kHostPrintingPreferences;
        if (Contains(shown, row.defaults)) return kHostPrintingDefaults;
    }
    if (int printUi = Ui_MatchPrintUiTitle(window, title)) return static_cast<WORD>(printUi);
    // A string 751 that cannot be loaded matches nothing: the sheet is then taken for the
    // defaults, the fallback of a shell-hosted sheet.
    const std::u16string own = LoadTitle(Sys_GetResourceInstance(), kOwnPreferencesTitle);
    return !own.empty() && Contains(shown, own) ? kHostPrintingPreferences : kHostPrintingDefaults;
}
