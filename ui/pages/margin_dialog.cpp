// The margin dialog (index 28) of the Paper page's nested sheet. Its working copy lives as a
// window property of the dialog from WM_INITDIALOG to WM_DESTROY: an apply leaves the dialog open
// (the sheet's Apply button), so the copy must outlive it. Margins are written before anything
// old is removed, and a failed write is told to the user, so a failure never leaves a printer
// without the margins it had.
#include "ui/pages/margin_dialog.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/option_lists.h"
#include "core/settings/option_list.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/margin_order.h"
#include "setting_ids.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/list_helpers.h"
#include "ui/controls/push_buttons.h"
#include "ui/controls/setting_icon.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/favorites_session.h"
#include "ui/pages/page_entries.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/settings_warnings.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

// Lets the user edit four margins for each paper, while the settings hold the four of the current
// paper only. Pg_MarginInit builds the working copy, the field, spin and Defaults handlers keep
// that copy and the settings in step, and Pg_MarginApply carries the copy to the printer's array
// or to the user's own store. Three side orders meet here, the stored order, the caller order and
// the MarginQuad order of the working copy, so each crossing needs its conversion.
// Pg_MarginReadCurrentSet and Pg_MarginWriteCurrentSet move whole sets in caller order and need no
// dialog.
constexpr const WCHAR* kStateProperty = u"VQ_MARGIN_EDIT";
constexpr WORD kStoreNameAttribute = 30;
constexpr int kDialogIndex = 28;
constexpr int kFirstEdit = 1666;
constexpr UINT kCaption = 265;
constexpr UINT kNoAreaLeft = 727;
constexpr UINT kOutOfRange = 700;
constexpr UINT kWriteFailed = 9291;
// The 0 at the end closes the list for Ctl_SetUnitLabels, which gets no count.
constexpr int kUnitLabels[] = {1668, 1678, 1683, 1688, 0};
// Set while a refused margin is told and its field takes the focus back: the field that loses
// the focus then must not refuse in its turn, or the two would hand the focus to and fro.
bool g_refusing = false;

// Caller order (Usr_GetEffectiveMargin, Usr_WriteUserMargin) holds the settings 1827, 1828,
// 1825, 1826; a MarginQuad holds 1825, 1827, 1826, 1828.
void CallerToQuad(const std::int32_t caller[4], std::int32_t quad[4]) {
    // The local copy lets input and output be the same array. Caller values 10, 20, 30, 40 become
    // the quad 30, 10, 40, 20.
    const std::int32_t c[4] = {caller[0], caller[1], caller[2], caller[3]};
    quad[0] = c[2];
    quad[1] = c[0];
    quad[2] = c[3];
    quad[3] = c[1];
}

// The exact inverse of CallerToQuad: the quad 30, 10, 40, 20 gives back 10, 20, 30, 40. A change
// to one mapping needs the same change in the other, or an apply would write margins to the wrong
// sides.
void QuadToCaller(const std::int32_t quad[4], std::int32_t caller[4]) {
    const std::int32_t q[4] = {quad[0], quad[1], quad[2], quad[3]};
    caller[0] = q[1];
    caller[1] = q[3];
    caller[2] = q[0];
    caller[3] = q[2];
}

// Folds an orientation into one of the two orders the margin functions are called with here. 2
// stays 2, and any other value, such as 0 or 3, becomes 1.
int OrderOf(LONG orientation) {
    return orientation == 2 ? 2 : 1;
}

// The position in kMarginSideIds is also the index into a MarginQuad and into the minimum and
// maximum of the working copy. -1 means the setting is not one of the four margins, so test it
// before indexing.
int SideOf(WORD ddmid) {
    for (int n = 0; n < 4; ++n)
        if (kMarginSideIds[n] == ddmid) return n;
    return -1;
}

// A setting that cannot be read counts as the fallback, so callers choose a fallback that is right
// for a missing value. Custom margins, for example, fall back to 0, which leaves the fields
// read-only.
LONG Setting(const MessageContext* context, WORD ddmid, LONG fallback) {
    LONG value = fallback;
    if (!Ddm_GetInt(ddmid, context->settings, context->printerData, &value)) return fallback;
    return value;
}

// Frees a margin array through Usr_FreeMarginArray on each way out of a function, including the
// early returns in the loops over papers.
struct HolderFreer {
    void operator()(MarginHolder* holder) const { Usr_FreeMarginArray(holder); }
};
using HolderPtr = std::unique_ptr<MarginHolder, HolderFreer>;

std::u16string StoreName(ModelHandle* model) {
    WCHAR* text = nullptr;
    std::u16string name;
    if (Ddd_ReadAttributeString(model->model, kStoreNameAttribute, 0, &text) == kDddOk && text)
        name = text;
    // An attribute that is missing or unreadable gives an empty name. The block is released
    // outside the success test, so text left by a failed read is freed too.
    if (text) Ddd_FreeBlock(text);
    return name;
}

// The paper codes of the model's paper records, in record order.
int ModelPaperCodes(ModelHandle* model, std::basic_string<WORD>* codes) {
    // Record numbers start at 1, so the loop runs up to and including the count.
    const WORD records = Ddd_CountRecords(model->model, ddd::kKindPaper);
    for (WORD n = 1; n <= records; ++n) {
        ModelRecord* raw = nullptr;
        if (Ddd_GetRecordByIndex(0, model->model, model->base, ddd::kKindPaper, n, &raw) != kDddOk)
            return 0;
        // The key is copied before the record is freed. When a later record fails, the codes
        // gathered so far stay in the string, so callers must go by the result.
        codes->push_back(raw->key);
        Ddd_FreeRecord(&raw, ddd::kKindPaper);
    }
    return 1;
}

// Returns a pointer into the array itself, so a write through it changes the working copy. The
// first match wins when a code is there twice, and null means the paper has no entry.
PaperMarginEntry* FindEntry(PaperMarginEntry* entries, int count, WORD code) {
    for (int n = 0; n < count; ++n)
        if (entries[n].paperCode == code) return &entries[n];
    return nullptr;
}

// Works on a half-built state as well: the record is allocated zeroed, so members not reached yet
// are null and are passed over.
void FreeStateRecord(MarginEditState* state) {
    if (!state) return;
    if (state->modelMargins) GlobalFree(state->modelMargins);
    if (state->edited) GlobalFree(state->edited);
    if (state->storeName) GlobalFree(state->storeName);
    GlobalFree(state);
}

// The margins of `paperCode` that a chosen favorite holds for the sheet's OK, brought to the
// caller `order`; `caller` is left alone when it holds none. 0 when they cannot be converted.
bool PendingFavoriteMargin(HWND dialog, WORD paperCode, int order, std::int32_t caller[4]) {
    const auto* session = static_cast<FavoritesSession*>(Sht_GetWindowFavorites(dialog));
    // Nothing pending is a success, not a failure: the caller then keeps the margins it read from
    // the store.
    if (!session || !session->pendingMarginsHeld) return true;
    const MarginSet& set = session->pendingMargins;
    for (int n = 0; n < set.count; ++n) {
        if (set.entries[n].paperCode != paperCode) continue;
        // The favorite may have been held for another orientation than the sheet has now. Its
        // margins therefore go to the stored order by the set's own orientation first, and from
        // there to the caller order asked for.
        std::int32_t held[4] = {};
        std::int32_t stored[4] = {};
        std::copy(set.entries[n].margins, set.entries[n].margins + 4, held);
        return Usr_ConvertMarginOrder(kMarginToStored, OrderOf(set.orientation), stored, held) ==
                   1 &&
               Usr_ConvertMarginOrder(kMarginToCaller, order, stored, caller) == 1;
    }
    return true;
}

}  // namespace

// Finds out whether the user may administer the printer by trying to open it with that right. 1
// means the user's own store and 0 the printer's array. A missing name or any failure to open
// gives 1, so doubt leads to the user's store.
int Pg_MarginUsesUserStore(HANDLE, const WCHAR* printerName) {
    if (!printerName) return 1;
    std::u16string name(printerName);
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE admin = nullptr;
    if (!OpenPrinterW(name.data(), &admin, &rights) || !admin) return 1;
    // The handle served only as the test. Pg_MarginApply opens its own one for writing.
    ClosePrinter(admin);
    return 0;
}

// Collects the margins in effect for each paper of the model, in caller order for the current
// orientation. On 1 the entries belong to the caller, to be released with Pg_MarginFreeSet. With
// valid arguments, a failure leaves the set empty, as it is filled only at the end.
int Pg_MarginReadCurrentSet(HANDLE printer, ModelHandle* model, BYTE* settings, BYTE* printerData,
                            MarginSet* set) {
    if (!model || !settings || !set) return 0;
    *set = MarginSet{};
    LONG orientation = 1;
    LONG perUser = 0;
    if (!Ddm_GetInt(setting::kOrientation, settings, printerData, &orientation) ||
        !Ddm_GetInt(setting::kMarginOrientation, settings, printerData, &perUser))
        return 0;
    std::basic_string<WORD> codes;
    if (!ModelPaperCodes(model, &codes)) return 0;
    const HolderPtr holder(Usr_LoadMarginArray(printer));
    if (!holder) return 0;
    const std::u16string store = StoreName(model);
    // One entry more than needed keeps the request above zero bytes when the model has no papers.
    auto* entries = static_cast<PaperMarginEntry*>(
        GlobalAlloc(GPTR, sizeof(PaperMarginEntry) * (codes.size() + 1)));
    if (!entries) return 0;
    for (size_t n = 0; n < codes.size(); ++n) {
        entries[n].paperCode = codes[n];
        // One paper that cannot be read gives up the whole set, since a partial set would later be
        // written as if it were complete.
        if (Usr_GetEffectiveMargin(printer, model, codes[n], entries[n].margins, store.c_str(),
                                   holder.get(), perUser == 1 ? 1 : 0,
                                   OrderOf(orientation)) != kMarginOk) {
            GlobalFree(entries);
            return 0;
        }
    }
    set->orientation = OrderOf(orientation);
    set->count = static_cast<int>(codes.size());
    set->entries = entries;
    return 1;
}

// Writes a set in caller order to one of two places. The user's store takes each paper at once, so
// a failure midway leaves the earlier papers written. The printer's array is changed in memory and
// saved once, so a failure before the save leaves the stored array as it was. The result is 1 only
// when the setting that names the place was stored too.
int Pg_MarginWriteCurrentSet(HANDLE printer, HANDLE adminPrinter, ModelHandle* model,
                             BYTE* settings, BYTE* printerData, const MarginSet* set, int perUser,
                             int replace) {
    if (!model || !settings || !set || (set->count > 0 && !set->entries)) return 0;
    const int order = OrderOf(set->orientation);
    if (perUser) {
        const std::u16string store = StoreName(model);
        for (int n = 0; n < set->count; ++n)
            if (Usr_WriteUserMargin(printer, model, store.c_str(), set->entries[n].paperCode,
                                    set->entries[n].margins, order) != kMarginOk)
                return 0;
    } else {
        // The printer's array needs a handle opened with administer rights. Without one the write
        // fails here, before anything is loaded or changed.
        if (!adminPrinter) return 0;
        // A replacing write starts from an empty array, so the old one goes only with the save
        // that puts the new one in its place.
        HolderPtr holder(replace
                             ? static_cast<MarginHolder*>(GlobalAlloc(GPTR, sizeof(MarginHolder)))
                             : Usr_LoadMarginArray(adminPrinter));
        if (!holder) return 0;
        for (int n = 0; n < set->count; ++n)
            if (Usr_SetArrayMargin(adminPrinter, set->entries[n].paperCode, set->entries[n].margins,
                                   holder.get(), order) != kMarginOk)
                return 0;
        if (Usr_SaveMarginArray(adminPrinter, holder.get()) != kMarginOk) return 0;
    }
    // Recorded only after the margins are written: Pg_MarginReadCurrentSet and Pg_MarginBuildState
    // read this setting to choose the place, so setting it earlier could point them to margins
    // that were not stored. Ddm_SetValue answers 0 for success, which the comparison turns into 1.
    const BYTE where = perUser ? 1 : 0;
    return Ddm_SetValue(setting::kMarginOrientation, settings, printerData, kDdmByte, 1, &where) ==
           0;
}

// Clearing the set after the free makes a second call harmless.
void Pg_MarginFreeSet(MarginSet* set) {
    if (!set) return;
    if (set->entries) GlobalFree(set->entries);
    *set = MarginSet{};
}

// Null before Pg_MarginBuildState has succeeded and after the state was freed, so every user of
// the result has to test it.
MarginEditState* Pg_MarginGetState(HWND dialog) {
    return dialog ? static_cast<MarginEditState*>(GetPropW(dialog, kStateProperty)) : nullptr;
}

// The property is removed before the record is freed, so a message that comes later finds no state
// rather than a dangling pointer. Without a property there is nothing to free and the call does
// nothing.
void Pg_MarginFreeState(HWND dialog) {
    FreeStateRecord(static_cast<MarginEditState*>(RemovePropW(dialog, kStateProperty)));
}

// Builds the whole working copy and attaches it to the dialog only when every part succeeded. On 0
// the dialog has no state, because an earlier one is dropped first and the unfinished one is
// freed.
int Pg_MarginBuildState(MessageContext* context) {
    HWND dialog = context ? context->window : nullptr;
    SheetState* sheet = Sht_GetWindowState(dialog);
    if (!sheet || !context->model || !context->settings) return 0;
    Pg_MarginFreeState(dialog);
    const LONG orientation = Setting(context, setting::kOrientation, 1);
    const int order = OrderOf(orientation);
    const OptionList* papers = Sht_LookupOptionList(context, setting::kMarginPaperCode);
    const LONG count = papers ? Opt_GetCount(papers) : 0;
    // The range of the first edit field is used for all four sides, so the four margin settings
    // are expected to share one range.
    const DialogItem* edit = Sht_FindItem(dialog, kDialogIndex, kFirstEdit);
    auto* state = static_cast<MarginEditState*>(GlobalAlloc(GPTR, sizeof(MarginEditState)));
    if (!state || !papers || !edit) {
        // The owning pointer does not exist yet at this point, so the record is freed by hand.
        // From the next statement on, each early return frees it.
        FreeStateRecord(state);
        return 0;
    }
    std::unique_ptr<MarginEditState, void (*)(MarginEditState*)> owned(state, FreeStateRecord);
    // The model's own margins of each paper: left and top, right and bottom of its record, in
    // the stored order top, bottom, right, left.
    const WORD records = Ddd_CountRecords(context->model->model, ddd::kKindPaper);
    state->modelMargins = static_cast<PaperMarginEntry*>(
        GlobalAlloc(GPTR, sizeof(PaperMarginEntry) * (static_cast<size_t>(records) + 1)));
    if (!state->modelMargins) return 0;
    for (WORD n = 1; n <= records; ++n) {
        ModelRecord* raw = nullptr;
        if (Ddd_GetRecordByIndex(0, context->model->model, context->model->base, ddd::kKindPaper, n,
                                 &raw) != kDddOk ||
            !raw)
            return 0;
        const auto* paper = static_cast<const PaperRecord*>(raw);
        std::int32_t stored[4] = {paper->marginLeftTop.height, paper->marginRightBottom.height,
                                  paper->marginRightBottom.width, paper->marginLeftTop.width};
        std::int32_t caller[4] = {};
        // The count grows with each entry, and the array was sized from the same record count, so
        // it cannot overrun.
        PaperMarginEntry& entry = state->modelMargins[state->modelCount++];
        entry.paperCode = paper->key;
        // The margins and the key have been copied, so the record can go before the conversion,
        // whose failure would otherwise leak it.
        Ddd_FreeRecord(&raw, ddd::kKindPaper);
        if (Usr_ConvertMarginOrder(kMarginToCaller, order, stored, caller) != 1) return 0;
        CallerToQuad(caller, entry.margins);
    }
    LONG minimum = 0, maximum = 0;
    if (!Sht_GetItemRange(context, edit, &minimum, &maximum)) return 0;
    std::int32_t defaults[4] = {};
    // The defaults come for the current orientation in caller order and are turned into quad order
    // below, so the Defaults button can copy them straight into the edited entries.
    if (Usr_DefaultMargins(defaults, order) != kMarginOk) return 0;
    for (int side = 0; side < 4; ++side) {
        state->minimum.side[side] = minimum;
        state->maximum.side[side] = maximum;
    }
    CallerToQuad(defaults, state->defaults.side);
    const std::u16string store = StoreName(context->model);
    // The memory is zeroed and has room for one character more, which ends the copied name.
    state->storeName = static_cast<WCHAR*>(GlobalAlloc(GPTR, (store.size() + 1) * sizeof(WCHAR)));
    if (!state->storeName) return 0;
    std::copy(store.begin(), store.end(), state->storeName);
    const LONG perUser = Setting(context, setting::kMarginOrientation, 0);
    // The printer's array is loaded once and used for all papers, rather than once for each.
    const HolderPtr holder(Usr_LoadMarginArray(sheet->printer));
    state->edited = static_cast<PaperMarginEntry*>(
        GlobalAlloc(GPTR, sizeof(PaperMarginEntry) * (static_cast<size_t>(count) + 1)));
    if (!holder || !state->edited) return 0;
    for (LONG n = 0; n < count; ++n) {
        const OptionItem* item = Opt_GetItem(papers, n);
        if (!item) return 0;
        // The edited entries follow the papers of the option list, while the model margins follow
        // the model's records. The two arrays can differ in length and order, so they are matched
        // by paper code and not by index.
        PaperMarginEntry& entry = state->edited[state->editedCount++];
        entry.paperCode = static_cast<WORD>(item->value);
        std::int32_t caller[4] = {};
        if (Usr_GetEffectiveMargin(sheet->printer, context->model, entry.paperCode, caller,
                                   state->storeName, holder.get(), perUser == 1 ? 1 : 0,
                                   order) != kMarginOk)
            return 0;
        // A favorite chosen on the Main page brings margins the store gets only at the
        // sheet's OK: they are what the dialog shows and edits meanwhile.
        if (!PendingFavoriteMargin(dialog, entry.paperCode, order, caller)) return 0;
        CallerToQuad(caller, entry.margins);
    }
    // From here the window property owns the state. The pointer is released only after the
    // property is set, so a failure still frees the state.
    if (!SetPropW(dialog, kStateProperty, owned.get())) return 0;
    owned.release();
    Ctl_SetUnitLabels(dialog, sheet->unitMode == 1 ? 1 : 0, kUnitLabels);
    return 1;
}

namespace {

// The current paper's edited entry and the side of the item's setting.
PaperMarginEntry* CurrentEntry(MessageContext* context, const DialogItem* item, int* side) {
    // The side is set even when the result is null. It is -1 for an item whose setting is not a
    // margin, and the state is indexed only after that test.
    MarginEditState* state = Pg_MarginGetState(context->window);
    *side = SideOf(Sht_GetItemDdmid(item));
    if (!state || *side < 0) return nullptr;
    const LONG paper = Setting(context, setting::kMarginPaperCode, -1);
    return FindEntry(state->edited, state->editedCount, static_cast<WORD>(paper));
}

// Changes the sheet's settings only. The edited entry must be changed along with it, or the next
// refresh puts the entry's value back.
void PutSide(MessageContext* context, int side, std::int32_t value) {
    Ddm_SetValue(kMarginSideIds[side], context->settings, context->printerData, kDdmInt32,
                 sizeof value, &value);
}

// Tells the allowed range in the unit the user sees. Returns 0 without a message when the state or
// the text is not available.
int ShowOutOfRange(MessageContext* context, const DialogItem* item, int side) {
    HWND dialog = context->window;
    const MarginEditState* state = Pg_MarginGetState(dialog);
    const SheetState* sheet = Sht_GetWindowState(dialog);
    if (!state || !sheet) return 0;
    const WORD ddmid = kMarginSideIds[side];
    const int inch = sheet->unitMode == 1 ? 1 : 0;
    LONG bounds[2] = {state->minimum.side[side], state->maximum.side[side]};
    int decimals = 0;
    // Without a known number of decimals, inches get two and millimetres one, the precision the
    // format below can show.
    if (!Utl_GetLengthDecimals(ddmid, inch, &decimals)) decimals = inch ? 2 : 1;
    WCHAR texts[2][32] = {};
    LONG power = 1;
    // The power splits the whole number into its two parts. A bound of 105 with one decimal gives
    // 105 / 10 and 105 % 10, shown as 10.5, and 250 with two decimals is shown as 2.50.
    for (int n = 0; n < decimals; ++n)
        power *= 10;
    for (int n = 0; n < 2; ++n) {
        // The bounds are kept in the metric unit of the setting, so they are converted only for
        // display.
        if (inch) bounds[n] = Utl_MmToInchValue(bounds[n], ddmid);
        wsprintfW(texts[n], decimals == 1 ? u"%ld.%01ld" : u"%ld.%02ld", bounds[n] / power,
                  bounds[n] % power);
    }
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    const WCHAR* name = list && Opt_GetName(list) ? Opt_GetName(list) : u"";
    WCHAR* text = nullptr;
    if (!Utl_FormatResourceString(nullptr, &text, 0, kOutOfRange, name, texts[0], texts[1]) ||
        !text)
        return 0;
    Utl_MessageBoxFromResources(dialog, kCaption, nullptr, MB_ICONWARNING, kTextGiven, text);
    GlobalFree(text);
    return 1;
}

// The table row points to an EditItemData that wraps the field's data, so the pointer is unwrapped
// here. Null means that the row has none.
const EditControlData* EditData(const void* typeData) {
    const auto* own = static_cast<const EditItemData*>(typeData);
    return own ? own->edit : nullptr;
}

}  // namespace

// Reads the typed margin and either takes it or puts the field back. 1 means taken or nothing to
// check, -1 that the paper would have no area left, and -2 that the input is unreadable or out of
// range. Pg_MarginEdit treats anything but 1 as a refusal.
int Pg_MarginCheckValue(MessageContext* context, const DialogItem* item) {
    HWND dialog = context ? context->window : nullptr;
    HWND control = dialog && item ? GetDlgItem(dialog, item->controlId) : nullptr;
    // A disabled field cannot be corrected by the user, and a refusal in progress must not start
    // another one, so both count as passed.
    if (!control || !IsWindowEnabled(control) || g_refusing) return 1;
    const EditControlData* data = Ctl_GetEditData(item);
    const MarginEditState* state = Pg_MarginGetState(dialog);
    int side = -1;
    PaperMarginEntry* entry = CurrentEntry(context, item, &side);
    if (!data || !state || !entry) return 1;
    ULONGLONG typed = 0;
    WCHAR* text = nullptr;
    const int read = Ctl_ReadEditValue(context, item, &typed, &text, data, 1);
    if (text) GlobalFree(text);
    LONG value = static_cast<LONG>(typed);
    // The limits and the entry are in the stored unit, so a number typed in the shown unit is
    // converted before it is compared.
    if (read == kEditValid && (data->flags & kEditUnits)) {
        DWORD stored = 0;
        if (Ctl_ConvertEditUnits(dialog, kShownToStored, kMarginSideIds[side], kDdmInt32, &value,
                                 &stored, data))
            value = static_cast<LONG>(stored);
    }
    // Unreadable input keeps this value too, so it gets the same range message as a number that is
    // too large.
    int result = -2;
    if (read == kEditValid && value >= state->minimum.side[side] &&
        value <= state->maximum.side[side]) {
        // The fit is tried on a copy, so a refused value leaves the edited entry as it was.
        MarginQuad quad{};
        std::copy(entry->margins, entry->margins + 4, quad.side);
        const int fits = Sht_CheckMarginsFitPaper(context, &quad, entry->paperCode, side, value, 0);
        // Only -1 refuses a typed value. The spin is stricter and goes on only with 1.
        if (fits != -1) {
            // The entry and the setting change together before the controls are reloaded, so the
            // field shows the accepted value and an apply writes the same one.
            entry->margins[side] = value;
            PutSide(context, side, value);
            Sht_ReloadItemValue(context, item);
            Ctl_ShowEditValue(context, item, data);
            return 1;
        }
        result = -1;
    }
    // Set before the message box, because the box itself takes the focus from the field and causes
    // a kill-focus. It is cleared only after the focus is back.
    g_refusing = true;
    Ctl_ShowEditValue(context, item, data);
    if (result == -1)
        Utl_MessageBoxFromResources(dialog, kCaption, nullptr, MB_ICONWARNING, kNoAreaLeft,
                                    nullptr);
    else
        ShowOutOfRange(context, item, side);
    SetFocus(control);
    g_refusing = false;
    return result;
}

// Runs a margin field in three cases: activation and refresh load the shown value, loss of focus,
// leaving and OK check the typed one, and the rest goes to the shared edit behaviour. The check is
// kept out of that behaviour because it needs the working copy and the paper's other three
// margins.
INT_PTR Pg_MarginEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData) {
    HWND dialog = context ? context->window : nullptr;
    const EditControlData* data = EditData(typeData);
    if (!dialog || !item || !data) return 0;
    const bool custom = Setting(context, setting::kCustomMargins, 0) == 1;
    // lParam is a notification header only for WM_NOTIFY. For other messages the code stays 0.
    const auto* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
    const UINT code = header ? header->code : 0;
    if (code == static_cast<UINT>(PSN_SETACTIVE) || message == kRefreshMessage) {
        // The shared behaviour runs first, so the value chosen below is the one that stays in the
        // field.
        const INT_PTR result = Ctl_EditBehaviour(context, message, wParam, lParam, item, typeData);
        int side = -1;
        PaperMarginEntry* entry = CurrentEntry(context, item, &side);
        const MarginEditState* state = Pg_MarginGetState(dialog);
        if (entry && state) {
            std::int32_t shown = entry->margins[side];
            // With custom margins off the field shows what applies instead: 0 in margin mode 1,
            // otherwise the model's margin, or 0 for a paper without a model record. The edited
            // entry is not changed, so the user's values come back when custom margins are turned
            // on again.
            if (!custom) {
                const PaperMarginEntry* model =
                    FindEntry(state->modelMargins, state->modelCount, entry->paperCode);
                shown = Setting(context, setting::kMarginMode, 0) == 1 ? 0
                        : model                                        ? model->margins[side]
                                                                       : 0;
            }
            PutSide(context, side, shown);
            Sht_ReloadItemValue(context, item);
            // The spin next to the field works on the same setting and would otherwise go on from
            // the old number.
            if (const DialogItem* spin = Sht_FindSiblingItem(context, dialog, item, kControlSpin))
                Sht_ReloadItemValue(context, spin);
            Ctl_ShowEditValue(context, item, data);
        }
        // Read-only rather than disabled: the margin in effect stays readable while it cannot be
        // changed.
        SendDlgItemMessageW(dialog, item->controlId, EM_SETREADONLY, custom ? FALSE : TRUE, 0);
        return result;
    }
    const bool killFocus = message == WM_COMMAND && LOWORD(wParam) == item->controlId &&
                           HIWORD(wParam) == EN_KILLFOCUS;
    const bool leaving = code == static_cast<UINT>(PSN_KILLACTIVE);
    if (killFocus || leaving || message == kCheckBeforeOkMessage) {
        int refused = 0;
        const EditScratch* scratch = Ctl_FindEditScratch(dialog, item->controlId);
        // Pg_MarginSpin marks the field as busy during a step, and a kill-focus or page change in
        // that time is not checked. The check before OK is made even then.
        const bool stepping = scratch && scratch->busy;
        if (custom && (message == kCheckBeforeOkMessage || !stepping)) {
            // An accepted value asks for a refresh of the other items. A refused one must not, and
            // is reported through the result.
            if (Pg_MarginCheckValue(context, item) == 1)
                Sht_RequestRefresh(context, 1, nullptr, item);
            else
                refused = 1;
        }
        if (leaving) Ctl_DropEditScratch(context, item);
        return refused;
    }
    return Ctl_EditBehaviour(context, message, wParam, lParam, item, typeData);
}

// Steps a margin only if the paper still has a printable area afterwards. The step is first worked
// out and tested, then carried out by the shared spin behaviour, and the new setting is copied
// into the edited entry.
INT_PTR Pg_MarginSpin(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData) {
    HWND dialog = context ? context->window : nullptr;
    if (!dialog || !item) return 0;
    const bool custom = Setting(context, setting::kCustomMargins, 0) == 1;
    const auto* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
    if ((header && header->code == static_cast<UINT>(PSN_SETACTIVE)) ||
        message == kRefreshMessage) {
        const INT_PTR result = Ctl_SpinBehaviour(context, message, wParam, lParam, item, typeData);
        // The arrows have no read-only state, so they are disabled when the field is read-only.
        EnableWindow(GetDlgItem(dialog, item->controlId), custom ? TRUE : FALSE);
        return result;
    }
    // Only the message that carries a new position is a step to check. Other messages need no fit
    // test.
    if (message != WM_VSCROLL || LOWORD(wParam) != SB_THUMBPOSITION)
        return Ctl_SpinBehaviour(context, message, wParam, lParam, item, typeData);
    int side = -1;
    PaperMarginEntry* entry = CurrentEntry(context, item, &side);
    const DialogItem* buddy = Sht_FindSiblingItem(context, dialog, item, kControlEdit);
    EditScratch* scratch = buddy ? Ctl_FindEditScratch(dialog, buddy->controlId) : nullptr;
    if (!entry || !custom)
        return Ctl_SpinBehaviour(context, message, wParam, lParam, item, typeData);
    // Set before anything that can move the focus, so Pg_MarginEdit does not check the
    // half-changed field. Both ways out below clear it again, or later checks on loss of focus
    // would be passed over.
    if (scratch) scratch->busy = 1;
    const auto* spin = static_cast<const SpinData*>(typeData);
    const EditControlData* edit = Ctl_GetEditData(buddy);
    LONG next = 0;
    // The unit flag follows the buddy field, so that the step is made in the unit that field
    // shows.
    const int step = Ctl_StepSpinValue(dialog, context, wParam, nullptr, item, spin,
                                       edit && (edit->flags & kEditUnits) ? 1 : 0, &next);
    INT_PTR result = 0;
    if (step == 1) {
        MarginQuad quad{};
        std::copy(entry->margins, entry->margins + 4, quad.side);
        const int fits = Sht_CheckMarginsFitPaper(context, &quad, entry->paperCode, side, next, 0);
        // Any result but 1 takes the step back, and only -1 is told to the user.
        if (fits != 1) {
            // The step is taken back: the control shows the old value again.
            LONG old = 0;
            Ctl_GetItemNumber(dialog, item, 0, &old);
            // The control counts in the unit on display, so the old metric value is converted for
            // an inch field before it is set as the position.
            const bool inch =
                Sht_GetWindowState(dialog)->unitMode == 1 && edit && (edit->flags & kEditUnits);
            SendDlgItemMessageW(
                dialog, item->controlId, UDM_SETPOS, 0,
                MAKELPARAM(inch ? Utl_MmToInchValue(old, kMarginSideIds[side]) : old, 0));
            if (fits == -1)
                Utl_MessageBoxFromResources(dialog, kCaption, nullptr, MB_ICONWARNING, kNoAreaLeft,
                                            nullptr);
            if (scratch) scratch->busy = 0;
            return 0;
        }
    }
    result = Ctl_SpinBehaviour(context, message, wParam, lParam, item, typeData);
    LONG now = 0;
    // The shared behaviour stores the step in the settings only. Without this copy the next
    // refresh would show the old margin again and an apply would write it.
    if (Ddm_GetInt(kMarginSideIds[side], context->settings, context->printerData, &now))
        entry->margins[side] = now;
    if (scratch) scratch->busy = 0;
    return result;
}

namespace {

// The icons of each side for portrait (value 1) and landscape (value 2).
struct SideIcons {
    int controlId;
    WORD icons[2];
};
constexpr SideIcons kSideIcons[] = {
    {1661, {876, 900}}, {1662, {882, 881}}, {1663, {884, 883}}, {1664, {880, 879}}};

// Gives the icon for a side and the current orientation. 0 means an icon was set and 1 that there
// is none, the reverse of most functions here. A model with more than two orientations gets no
// icon, as each side has just two pictures.
int IconSource(MessageContext* context, WORD, int controlId, WORD* iconId) {
    const OptionList* list = Sht_LookupOptionList(context, setting::kOrientation);
    LONG orientation = 0;
    if (!list || Opt_GetCount(list) > 2 ||
        !Ddm_GetInt(setting::kOrientation, context->settings, context->printerData, &orientation))
        return 1;
    // Orientation values start at 1 and the icon index at 0.
    const WORD id = Pg_MarginIconId(controlId, orientation - 1);
    if (!id) return 1;
    *iconId = id;
    return 0;
}

INT_PTR Pg_MarginIcon(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                      const DialogItem* item, const void*) {
    return Pic_SetIconFromValue(context, message, 0, reinterpret_cast<const NMHDR*>(lParam), item,
                                IconSource);
}

INT_PTR Pg_MarginPaperList(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData) {
    if (context && item && message == WM_NOTIFY && lParam &&
        reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE)) {
        // The dialog opens on the document's paper.
        LONG paper = 0;
        // Done before the list box handles the activation, so it already finds the document's
        // paper in its setting. If the paper size cannot be read, the list keeps the paper it had.
        if (Ddm_GetInt(setting::kPaperSize, context->settings, context->printerData, &paper)) {
            // The setting is stored as 16 bits, so the value is narrowed first and its size passed
            // to match.
            const WORD code = static_cast<WORD>(paper);
            Ddm_SetValue(setting::kMarginPaperCode, context->settings, context->printerData,
                         kDdmUint16, sizeof code, &code);
            Sht_ReloadItemValue(context, item);
            Sht_ResolveCurrentBindings(context, item, 1);
        }
    }
    const INT_PTR result = Ctl_ListBoxBehaviour(context, message, wParam, lParam, item, typeData);
    // Another paper chosen: every field shows that paper's margins.
    if (context && item && message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE)
        Sht_RequestRefresh(context, 1, nullptr, item);
    return result;
}

// The labels are set after the shared radio behaviour, so a click that changes the unit is already
// in the sheet when they are written. Activation and refresh repeat it, since the unit can change
// while another page is shown.
INT_PTR Pg_MarginUnitPair(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    const INT_PTR result = Ctl_UnitRadioPair(context, message, wParam, lParam, item, typeData);
    const SheetState* sheet = context ? Sht_GetWindowState(context->window) : nullptr;
    if (sheet &&
        (message == WM_COMMAND || message == kRefreshMessage ||
         (message == WM_NOTIFY && lParam &&
          reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE))))
        Ctl_SetUnitLabels(context->window, sheet->unitMode == 1 ? 1 : 0, kUnitLabels);
    return result;
}

INT_PTR Pg_MarginDefaultsButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    const INT_PTR result =
        Ctl_PushButtonBehaviour(context, message, wParam, lParam, item, typeData);
    MarginEditState* state = context ? Pg_MarginGetState(context->window) : nullptr;
    if (message == WM_COMMAND && state) {
        // Only marks the working copy. Nothing stored changes until Pg_MarginApply, so leaving the
        // dialog without an apply keeps the old margins.
        state->cleared = 1;
        // Covers all papers of the list, not just the selected one. The refresh then brings the
        // current paper's new values into the fields and the settings.
        for (int n = 0; n < state->editedCount; ++n)
            std::copy(state->defaults.side, state->defaults.side + 4, state->edited[n].margins);
        Sht_RequestRefresh(context, 1, nullptr, item);
    }
    return result;
}

INT_PTR Pg_MarginInit(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                      HandlerFrame* frame) {
    const INT_PTR result =
        Sht_OnInitNestedPage(window, message, wParam, lParam, dialogIndex, frame);
    // The state comes after the sheet's own start because it needs the context of the frame. If it
    // cannot be built the dialog has no working copy, and Pg_MarginApply then leaves the apply to
    // the sheet alone.
    if (!frame || !Pg_MarginBuildState(frame->context)) return FALSE;
    return result;
}

}  // namespace

// Picks the icon by control and orientation index: control 1662 with index 1 gives 881. An unknown
// control or an index other than 0 and 1 gives 0, for no icon.
WORD Pg_MarginIconId(int controlId, LONG orientationIndex) {
    if (orientationIndex < 0 || orientationIndex > 1) return 0;
    for (const SideIcons& side : kSideIcons)
        if (side.controlId == controlId) return side.icons[orientationIndex];
    return 0;
}

// Writes the working copy first and lets the sheet apply its settings only if that worked, because
// the settings also say where the margins are stored.
INT_PTR Pg_MarginApply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                       HandlerFrame* frame) {
    MessageContext* context = frame ? frame->context : nullptr;
    SheetState* sheet = Sht_GetWindowState(window);
    MarginEditState* state = Pg_MarginGetState(window);
    if (!context || !sheet || !state)
        return Sht_OnApply(window, message, wParam, lParam, dialogIndex, frame);
    // The printer's array is for those who may change the printer's settings; everyone else
    // keeps margins of his own.
    const int perUser = Pg_MarginUsesUserStore(sheet->printer, sheet->printerName);
    HANDLE admin = nullptr;
    if (!perUser && sheet->printerName) {
        std::u16string name(sheet->printerName);
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
        // A failed open leaves the handle null, and Pg_MarginWriteCurrentSet then reports the
        // failure, which reaches the user through the message below.
        OpenPrinterW(name.data(), &admin, &rights);
    }
    const bool custom = Setting(context, setting::kCustomMargins, 0) == 1;
    int written = 1;
    // There are three cases. Custom margins are written for all papers; Defaults with custom
    // margins off clears the stored ones; with neither, nothing is written and the apply goes
    // straight on.
    if (custom) {
        std::int32_t caller[4] = {};
        auto* entries = static_cast<PaperMarginEntry*>(GlobalAlloc(
            GPTR, sizeof(PaperMarginEntry) * (static_cast<size_t>(state->editedCount) + 1)));
        if (!entries) {
            written = 0;
        } else {
            for (int n = 0; n < state->editedCount; ++n) {
                entries[n].paperCode = state->edited[n].paperCode;
                // The working copy is in quad order and the write functions take caller order, so
                // each entry is turned round in a temporary array and the working copy stays fit
                // for further edits.
                QuadToCaller(state->edited[n].margins, caller);
                std::copy(caller, caller + 4, entries[n].margins);
            }
            MarginSet set{static_cast<int>(Setting(context, setting::kOrientation, 1)),
                          state->editedCount, entries};
            // Defaults pressed: the new margins replace the whole array in one save; the
            // user's own store is overwritten paper by paper.
            written =
                Pg_MarginWriteCurrentSet(sheet->printer, admin, context->model, context->settings,
                                         context->printerData, &set, perUser, state->cleared);
            // The set only borrowed the entries, so they are freed here whether the write worked
            // or not.
            GlobalFree(entries);
        }
    } else if (state->cleared) {
        written = Usr_ClearMargins(perUser ? sheet->printer : admin, context->model, perUser,
                                   state->storeName) == kMarginOk;
    }
    if (admin) ClosePrinter(admin);
    if (!written) {
        Utl_MessageBoxFromResources(window, kCaption, nullptr, MB_ICONWARNING, kWriteFailed,
                                    nullptr);
        // A dialog procedure returns its answer to a notification through DWLP_MSGRESULT, and the
        // 1 returned below makes it count. This value stops the apply and keeps the page open. The
        // cleared mark stays set, so another try still replaces the whole array.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        return 1;
    }
    // What the dialog wrote includes a chosen favorite's margins it showed; the sheet's OK must
    // not write those over the user's later edits.
    if (custom || state->cleared)
        Fav_DropPendingMargins(static_cast<FavoritesSession*>(Sht_GetWindowFavorites(window)));
    // The dialog stays open after an apply. Left set, the mark would make the next one replace the
    // whole array again.
    state->cleared = 0;
    return Sht_OnApply(window, message, wParam, lParam, dialogIndex, frame);
}

// Finds the sheet's handler for the message and puts this dialog's own start and apply in slots 1
// and 5. Both of them call the sheet's version themselves, so the common handling is kept.
INT_PTR CALLBACK Pg_MarginDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SlotHandler handler = nullptr;
    int slot = -1;
    INT_PTR result = FALSE;
    if (Sht_LookupSlotHandler(message, wParam, lParam, kKindNestedPage, &handler, &slot)) {
        Sht_OverrideSlot(Pg_MarginInit, 1, &handler, slot);
        Sht_OverrideSlot(Pg_MarginApply, 5, &handler, slot);
        if (handler)
            result = Sht_CallSlotHandler(window, message, wParam, lParam, kDialogIndex,
                                         kKindNestedPage, handler);
    }
    // Freed after the handler has run, so the items can still use the working copy while the
    // dialog is being destroyed.
    if (message == WM_DESTROY) Pg_MarginFreeState(window);
    return result;
}

namespace {

constexpr WORD kChecks = kCheckAtActivation | kCheckAfterChange;
// Each margin's edit field, spin and range label share one binding below, so the three work on the
// same setting. A new control for a side should use that side's array too.
constexpr SettingBinding kCustom[] = {{setting::kCustomMargins, kChecks}};
constexpr SettingBinding kPaper[] = {{setting::kMarginPaperCode, kChecks}};
constexpr SettingBinding kLeft[] = {{setting::kMarginLeft, kChecks}};
constexpr SettingBinding kRight[] = {{setting::kMarginRight, kChecks}};
constexpr SettingBinding kTop[] = {{setting::kMarginTop, kChecks}};
constexpr SettingBinding kBottom[] = {{setting::kMarginBottom, kChecks}};
constexpr ListControlData kPaperList{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
// Checked by the dialog itself (Pg_MarginCheckValue), never by the plain field's store.
constexpr EditControlData kMarginEditData{
    kEditNumeric | kEditUnits | kEditFixedDecimals, 6, nullptr, nullptr, 0, nullptr};
constexpr EditItemData kMarginEditItem{&kMarginEditData};
constexpr SpinData kSpin{0};
// Both radio rows point to this one pair, so either button knows the other.
constexpr int kUnitIds[] = {1674, 1690};
constexpr RadioGroupData kUnitButtons{2, kUnitIds};
constexpr ButtonAction kRestoreDefaults{kButtonRestoreDefaults, nullptr};

// Each row ties a control to its binding, kind, handler and data. A null handler leaves the
// control to its kind alone, as with the custom-margins check box. The four edit rows differ only
// in control and binding, since Pg_MarginEdit finds the side from the bound setting.
constexpr DialogItem kDialog28Items[] = {
    {kDialogItself, 0, nullptr, 0, Sht_NullHandler, nullptr, kNoStringId, kNoStringId, nullptr},
    {1658, 1, kCustom, kControlCheck, nullptr, nullptr, 1658, 9038, nullptr},
    {1361, 1, kPaper, kControlList, Pg_MarginPaperList, &kPaperList, 1652, 9039, nullptr},
    {1674, 0, nullptr, kControlRadio, Pg_MarginUnitPair, &kUnitButtons, kNoStringId, kNoStringId,
     nullptr},
    {1690, 0, nullptr, kControlRadio, Pg_MarginUnitPair, &kUnitButtons, kNoStringId, kNoStringId,
     nullptr},
    {1666, 1, kLeft, kControlEdit, Pg_MarginEdit, &kMarginEditItem, kNoStringId, kNoStringId,
     nullptr},
    {1681, 1, kRight, kControlEdit, Pg_MarginEdit, &kMarginEditItem, kNoStringId, kNoStringId,
     nullptr},
    {1676, 1, kTop, kControlEdit, Pg_MarginEdit, &kMarginEditItem, kNoStringId, kNoStringId,
     nullptr},
    {1686, 1, kBottom, kControlEdit, Pg_MarginEdit, &kMarginEditItem, kNoStringId, kNoStringId,
     nullptr},
    {1667, 1, kLeft, kControlSpin, Pg_MarginSpin, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1677, 1, kTop, kControlSpin, Pg_MarginSpin, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1682, 1, kRight, kControlSpin, Pg_MarginSpin, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1687, 1, kBottom, kControlSpin, Pg_MarginSpin, &kSpin, kNoStringId, kNoStringId, nullptr},
    {1661, 0, nullptr, 0, Pg_MarginIcon, nullptr, kNoStringId, kNoStringId, nullptr},
    {1662, 0, nullptr, 0, Pg_MarginIcon, nullptr, kNoStringId, kNoStringId, nullptr},
    {1663, 0, nullptr, 0, Pg_MarginIcon, nullptr, kNoStringId, kNoStringId, nullptr},
    {1664, 0, nullptr, 0, Pg_MarginIcon, nullptr, kNoStringId, kNoStringId, nullptr},
    {1665, 1, kLeft, 0, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9040, nullptr},
    {1675, 1, kTop, 0, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9041, nullptr},
    {1680, 1, kRight, 0, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9042, nullptr},
    {1685, 1, kBottom, 0, Ctl_RangeLabelHandler, nullptr, kNoStringId, 9043, nullptr},
    {1090, 0, nullptr, kControlPushButton, Pg_MarginDefaultsButton, &kRestoreDefaults, kNoStringId,
     kNoStringId, nullptr},
};
// Ends with kNoStringId, as the layout holds no count for this list.
constexpr int kDialog28Extra[] = {1652, 1659, 1665, 1680, 1675, 1685, kNoStringId};
constexpr DialogLayout kDialog28Layout = {
    kDialog28Items, std::size(kDialog28Items), 9060, nullptr, kDialog28Extra, 0};

}  // namespace

const DialogEntry kDialog28Entry = {28, &kDialog28Layout, nullptr};
// The index 28 has to agree here, in the entry above and in kDialogIndex, which the dialog
// procedure passes to its handlers.
const SubDialogDescriptor kDialog28Descriptor = {2440, Pg_MarginDialogProc, 28, kNoStringId, 0};
