// Labels of bound controls: a name with its keyboard mnemonic marked, from resource strings or
// the model's feature names, and the label texts the binding engine asks for.
#include <string>
#include <string_view>

#include "core/model/model_data.h"
#include "core/services/sys_locks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/shared_items.h"
#include "ui/sheet/binding_port.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Resource id of the string whose first character is looked for in a mnemonic text; the letter
// behind that character is the mnemonic.
constexpr UINT kMnemonicMarker = 5188;
constexpr int kPieceChars = 16;
constexpr int kNameChars = 128;
// The binding engine passes suffix 0 for no suffix; both callers below turn it into kTextGiven so
// that it is not loaded as string id 0.
constexpr UINT kNoPortSuffix = 0;

// A resource string of at most kPieceChars characters; empty for id -3 or a missing string.
void LoadPiece(HMODULE module, int id, WCHAR (&text)[kPieceChars + 1]) {
    text[0] = 0;
    if (id != kTextGiven && LoadStringW(module, static_cast<UINT>(id), text, kPieceChars + 1) <= 0)
        text[0] = 0;
}

// Folds A to Z only, so any other letter must match in its exact case.
WCHAR Lower(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c;
}

// GPTR zero-fills the block, so it starts as an empty string; its size is the same kLabelChars
// limit that the appends below are given.
WCHAR* GlobalLabel() {
    return static_cast<WCHAR*>(GlobalAlloc(GPTR, kLabelChars * sizeof(WCHAR)));
}

}  // namespace

// Returns 1 only when the ampersand went into the name itself. With name "Paper size", mnemonic
// "(&S)" and marker "&", the letter is s, found at index 6, and the result is "Paper &size".
int Utl_InsertMnemonic(WCHAR* out, const WCHAR* name, const WCHAR* mnemonicText,
                       const WCHAR* marker) {
    if (!out) return 0;
    out[0] = 0;
    if (!name) return 0;
    const std::u16string_view text(name);
    size_t at = std::u16string_view::npos;
    if (marker && marker[0] && mnemonicText) {
        const std::u16string_view mnemonic(mnemonicText);
        const size_t mark = mnemonic.find(marker[0]);
        // A marker that ends the mnemonic text has no letter behind it and counts as no mnemonic.
        if (mark != std::u16string_view::npos && mark + 1 < mnemonic.size()) {
            const WCHAR letter = Lower(mnemonic[mark + 1]);
            for (size_t i = 0; i < text.size() && at == std::u16string_view::npos; ++i)
                if (Lower(text[i]) == letter) at = i;
        }
    }
    if (at == std::u16string_view::npos) {
        // The 0 returned with the plain name tells Utl_BuildLabelText to append the mnemonic text
        // instead.
        Utl_AppendBounded(out, name, kLabelChars);
        return 0;
    }
    const std::u16string marked =
        std::u16string(text.substr(0, at)) + u'&' + std::u16string(text.substr(at));
    Utl_AppendBounded(out, marked.c_str(), kLabelChars);
    return 1;
}

// Joins name, extra, mnemonic (if not yet placed) and suffix in that order. With mnemonic "(&S)"
// and suffix ":", the name "Size" gives "&Size:" while "Tray", which has no s, gives "Tray(&S):".
int Utl_BuildLabelText(HMODULE module, WCHAR* out, const WCHAR* name, int mnemonicId, int suffixId,
                       const WCHAR* extra) {
    if (!module || !out) return 0;
    WCHAR mnemonic[kPieceChars + 1], suffix[kPieceChars + 1], marker[kPieceChars + 1];
    LoadPiece(module, mnemonicId, mnemonic);
    LoadPiece(module, suffixId, suffix);
    LoadPiece(module, kMnemonicMarker, marker);
    // Must come first: it empties the output before writing, and the later steps append to what it
    // left.
    const int inserted = Utl_InsertMnemonic(out, name ? name : u"", mnemonic, marker);
    if (extra) Utl_AppendBounded(out, extra, kLabelChars);
    // A name without the letter still gets its mnemonic: the text itself follows it.
    if (!inserted) Utl_AppendBounded(out, mnemonic, kLabelChars);
    Utl_AppendBounded(out, suffix, kLabelChars);
    return 1;
}

int Utl_LoadLabelText(HMODULE module, WCHAR* out, int nameId, int mnemonicId, int suffixId,
                      const WCHAR* extra) {
    if (!module || !out || nameId == kTextGiven) return 0;
    WCHAR name[kNameChars + 1] = {};
    // A missing name fails before the output is touched, unlike a missing mnemonic or suffix,
    // which just stays empty.
    if (LoadStringW(module, static_cast<UINT>(nameId), name, kNameChars + 1) <= 0) return 0;
    return Utl_BuildLabelText(module, out, name, mnemonicId, suffixId, extra);
}

int Utl_BuildFeatureLabel(HWND dialog, WCHAR* out, WORD ddmid, int mnemonicId, int suffixId,
                          const WCHAR* extra) {
    ModelHandle* model = Sht_GetWindowModel(dialog);
    if (!model || !out) return 0;
    BYTE style = 0;
    WORD count = 0;
    const WCHAR* name = nullptr;
    ModelRecord* record = nullptr;
    int error = 0;
    int built = 0;
    if (Ddd_GetFeatureInfo(model, ddmid, &style, &count, &name, &record, &error) && name)
        built = Utl_BuildLabelText(Sys_GetResourceModule(), out, name, mnemonicId, suffixId, extra);
    // Freed after the label is built, and also when the query failed but still handed back a
    // record.
    if (record) Ddd_FreeFeatureInfo(record);
    return built;
}

// The binding engine's labels: the item's label format string is the mnemonic text.
WCHAR* Utl_BuildLabelText(const MessageContext*, const DialogItem* item, const WCHAR* name,
                          UINT suffix) {
    if (!item || !name) return nullptr;
    WCHAR* text = GlobalLabel();
    if (!text) return nullptr;
    // The length limit is enforced inside the build, so a long label is cut and not refused. On
    // success the block passes to the caller, to be released with GlobalFree.
    if (!Utl_BuildLabelText(Sys_GetResourceModule(), text, name, item->labelFormatId,
                            suffix == kNoPortSuffix ? kTextGiven : static_cast<int>(suffix),
                            nullptr)) {
        GlobalFree(text);
        return nullptr;
    }
    return text;
}

// Same contract as the overload above, except that the name comes from the model attached to the
// context's window, found by the setting id.
WCHAR* Utl_BuildFeatureLabel(const MessageContext* context, const DialogItem* item, WORD ddmid,
                             UINT suffix) {
    if (!context || !item) return nullptr;
    WCHAR* text = GlobalLabel();
    if (!text) return nullptr;
    if (!Utl_BuildFeatureLabel(context->window, text, ddmid, item->labelFormatId,
                               suffix == kNoPortSuffix ? kTextGiven : static_cast<int>(suffix),
                               nullptr)) {
        GlobalFree(text);
        return nullptr;
    }
    return text;
}
