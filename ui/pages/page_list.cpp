// The page-list builder. The tab lists and variants are tables of the entries that the page
// files define; the builder only copies and flattens them, so a sheet's list is the tab entries
// in order, each followed by the sub-dialogs of the variant it shows. The sheet's registry is
// made from the same list: a dialog index the list does not name has no layout in that sheet.
#include "ui/pages/page_list.h"

#include <cstring>
#include <iterator>

#include "core/model/model_data.h"
#include "core/services/capability_bits.h"
#include "ui/base/ui_utilities.h"
#include "ui/pages/page_entries.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Used twice, to drop the fax page from a list and to key its variant row, so the filter and the
// exchange mean the same page.
constexpr int kFaxPageIndex = 52;
constexpr WORD kFaxClassWithPage = 4;

// The order of the entries is the order of the tabs, here and in the two document lists.
constexpr const DialogEntry* kDeviceTabs[] = {&kAccountPageEntry, &kOptionsPageEntry};
constexpr const DialogEntry* kDocumentTabs[] = {
    &kMainPageEntry, &kPaperPageEntry, &kQualityPageEntry, &kPage13Entry, &kWatermarkPageEntry};
// Models with a fax function show the quality page before the paper page, and the fax page.
constexpr const DialogEntry* kFaxDocumentTabs[] = {&kMainPageEntry,      &kQualityPageEntry,
                                                   &kPaperPageEntry,     &kPage13Entry,
                                                   &kWatermarkPageEntry, &kFaxPageEntry};

// The variants: a tab's dialog index, what chooses the replacement, and the replacement.
enum class VariantTest { MainPage2, MainPage3, ColourClass2, Capability };
// One possible exchange of a tab. The entry to replace is named by its dialog index, not by
// address, so a row applies wherever that page stands in a list.
struct VariantRow {
    int dialogIndex;
    VariantTest test;
    DWORD capability;  // VariantTest::Capability: the bit or mask tested
    const DialogEntry* replacement;
};
// Read from the top, and the first row that fits wins. Pages without a row, such as 2, 6, 13 and
// 17, stay as the tab lists name them.
constexpr VariantRow kVariants[] = {
    {1, VariantTest::MainPage2, 0, &kMainPageVariant2Entry},
    {1, VariantTest::MainPage3, 0, &kMainPageVariant3Entry},
    {3, VariantTest::ColourClass2, 0, &kQualityPageVariantEntry},
    {5, VariantTest::Capability, 0x2000000, &kAccountVariantEntry},
    {kFaxPageIndex, VariantTest::Capability, kCapabilityBitForm + 41, &kFaxPageVariantEntry},
};

// Holds nothing but addresses, which are known at build time even though the descriptors are
// defined in other files.
constexpr const SubDialogDescriptor* kSubDialogs[] = {
    &kDialog4Descriptor,  &kDialog8Descriptor,  &kDialog10Descriptor, &kDialog11Descriptor,
    &kDialog14Descriptor, &kDialog16Descriptor, &kDialog18Descriptor, &kDialog19Descriptor,
    &kDialog20Descriptor, &kDialog21Descriptor, &kDialog22Descriptor, &kDialog23Descriptor,
    &kDialog24Descriptor, &kDialog25Descriptor, &kDialog26Descriptor, &kDialog27Descriptor,
    &kDialog28Descriptor, &kDialog29Descriptor, &kDialog35Descriptor, &kDialog36Descriptor,
    &kDialog37Descriptor, &kDialog39Descriptor, &kDialog40Descriptor, &kDialog41Descriptor,
    &kDialog42Descriptor, &kDialog43Descriptor, &kDialog44Descriptor, &kDialog47Descriptor,
    &kDialog48Descriptor, &kDialog50Descriptor, &kDialog51Descriptor, &kDialog53Descriptor,
    &kDialog54Descriptor, &kDialog55Descriptor};

// Counts 0 for a null entry and for one without a descriptor, so the totals and the copying loop
// can use it without a test of their own.
int SubDialogCount(const DialogEntry* entry) {
    return entry && entry->descriptor ? entry->descriptor->subDialogCount : 0;
}

// Evaluates one row against the current settings or the model. The settings matter for the main
// page rows, so the same sheet may choose differently once they have changed.
bool VariantHolds(const VariantRow& row, BYTE* settings, BYTE* printerData,
                  const SheetState* state) {
    switch (row.test) {
        case VariantTest::MainPage2:
            return Sht_GetMainPageVariant(1, settings, printerData, state) == 2;
        case VariantTest::MainPage3:
            return Sht_GetMainPageVariant(1, settings, printerData, state) == 3;
        case VariantTest::ColourClass2:
            // Without a state there is no model to ask, and the row does not hold.
            return state && Sht_GetModelColourClass(state->model) == 2;
        case VariantTest::Capability:
            return Sht_TestCapability(state, row.capability) != 0;
    }
    return false;
}

// The chosen tab entries of a sheet; 0 when the sheet type has no list.
int ChosenTabs(BYTE* settings, BYTE* printerData, int sheetType, const SheetState* state,
               WORD faxClass, int* count, const DialogEntry** tabs) {
    // Classes 3 and 4 both take the fax order of tabs; Sht_CopyTabList later keeps the fax page
    // itself for class 4 alone.
    const int hasFax = faxClass == 3 || faxClass == 4 ? 1 : 0;
    if (!Sht_SelectTabList(sheetType, faxClass, hasFax, count, tabs)) return 0;
    // Variants are put in after the list is complete, so the fax filter has already looked at the
    // original entries and the count no longer changes.
    for (int n = 0; n < *count; ++n)
        tabs[n] = Sht_ChooseVariant(hasFax, settings, printerData, tabs[n], state);
    return 1;
}

}  // namespace

// Copies a tab list into the caller's array, which must have room for kMaxTabs entries. Returns 0
// on bad arguments or when the list is too long.
int Sht_CopyTabList(const DialogEntry* const* list, int listCount, WORD faxClass, int* count,
                    const DialogEntry** entries) {
    // An empty list may be null; a null list with a positive count is refused.
    if (!count || !entries || (!list && listCount > 0)) return 0;
    *count = 0;
    for (int n = 0; n < listCount; ++n) {
        // The fax page is skipped before the limit is tested, so a page that is left out does not
        // use up a place.
        if (static_cast<int>(list[n]->dialogIndex) == kFaxPageIndex &&
            faxClass != kFaxClassWithPage)
            continue;
        // Reached when one more entry is waiting and the array is full: exactly kMaxTabs entries
        // still pass.
        if (*count == kMaxTabs) {
            MessageBoxW(nullptr, u"Tab's number is too large.\n", u"local_SetWndInfoList error!",
                        MB_OK);
            return 0;
        }
        entries[(*count)++] = list[n];
    }
    return 1;
}

int Sht_SelectTabList(int sheetType, WORD faxClass, int hasFaxFunction, int* count,
                      const DialogEntry** entries) {
    if (sheetType == kDeviceSheet)
        return Sht_CopyTabList(kDeviceTabs, static_cast<int>(std::size(kDeviceTabs)), faxClass,
                               count, entries);
    // A sheet type that is neither device nor document has no tabs, and count is left unwritten.
    if (sheetType != kDocumentSheet) return 0;
    if (hasFaxFunction)
        return Sht_CopyTabList(kFaxDocumentTabs, static_cast<int>(std::size(kFaxDocumentTabs)),
                               faxClass, count, entries);
    return Sht_CopyTabList(kDocumentTabs, static_cast<int>(std::size(kDocumentTabs)), faxClass,
                           count, entries);
}

// Returns the entry to show in place of the given one, or the same entry when no row applies. The
// unnamed first parameter is not used.
const DialogEntry* Sht_ChooseVariant(int, BYTE* settings, BYTE* printerData,
                                     const DialogEntry* entry, const SheetState* state) {
    // An entry without a descriptor is not a tab, so there is nothing to match a row against.
    if (!entry || !entry->descriptor) return entry;
    for (const VariantRow& row : kVariants)
        if (row.dialogIndex == entry->descriptor->dialogIndex &&
            VariantHolds(row, settings, printerData, state))
            return row.replacement;
    return entry;
}

// Lays the tabs out in order, each followed directly by its sub-dialogs, in a new block that the
// caller releases with GlobalFree. It measures first and copies second, so the block has the exact
// number of places.
const DialogEntry** Sht_FlattenEntries(const DialogEntry* const* entries, int count,
                                       int* flattened) {
    if (!entries || count < 0 || !flattened) return nullptr;
    int total = 0;
    for (int n = 0; n < count; ++n)
        total += 1 + SubDialogCount(entries[n]);
    // With nothing to list, one place is still allocated, so a null result means failure and not
    // an empty list.
    auto** list = static_cast<const DialogEntry**>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(total > 0 ? total : 1) * sizeof(DialogEntry*)));
    if (!list) return nullptr;
    int at = 0;
    for (int n = 0; n < count; ++n) {
        list[at++] = entries[n];
        for (int s = 0; s < SubDialogCount(entries[n]); ++s)
            list[at++] = entries[n]->descriptor->subDialogs[s];
    }
    *flattened = total;
    return list;
}

// First half of a pair: it measures the sheet's list and returns a zeroed array of that size for
// Sht_ListSheetPages to fill. The array belongs to the caller.
const DialogEntry** Sht_CountSheetPages(BYTE* settings, BYTE* printerData, int sheetType,
                                        const SheetState* state, int* count, int, WORD faxClass) {
    if (!state || !count) return nullptr;
    const DialogEntry* tabs[kMaxTabs] = {};
    int tabCount = 0;
    if (!ChosenTabs(settings, printerData, sheetType, state, faxClass, &tabCount, tabs))
        return nullptr;
    int total = 0;
    // The sum is taken over the chosen variants, since a replacement can bring a different number
    // of sub-dialogs than the page it replaces.
    for (int n = 0; n < tabCount; ++n)
        total += 1 + SubDialogCount(tabs[n]);
    auto** array = static_cast<const DialogEntry**>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(total > 0 ? total : 1) * sizeof(DialogEntry*)));
    if (!array) return nullptr;
    *count = total;
    return array;
}

// Second half of the pair: chooses the tabs again and writes them with their sub-dialogs into the
// array. Call it with the same arguments as the count. On 0 the array may be partly filled.
int Sht_ListSheetPages(BYTE* settings, BYTE* printerData, int sheetType, const SheetState* state,
                       const DialogEntry** array, int, WORD faxClass) {
    if (!state || !array) return 0;
    const DialogEntry* tabs[kMaxTabs] = {};
    int tabCount = 0;
    if (!ChosenTabs(settings, printerData, sheetType, state, faxClass, &tabCount, tabs)) return 0;
    // The array's own size bounds the copy: settings changed since the count could choose a
    // variant with more sub-dialogs.
    const SIZE_T room = GlobalSize(array) / sizeof(DialogEntry*);
    SIZE_T at = 0;
    for (int n = 0; n < tabCount; ++n) {
        int flattened = 0;
        // Each tab is flattened alone into a temporary block, which is released whether or not it
        // fits.
        const DialogEntry** one = Sht_FlattenEntries(&tabs[n], 1, &flattened);
        if (!one) return 0;
        // A group goes in whole or not at all. With 10 places and 8 filled, page 13 with its two
        // dialogs would need 11, so nothing of it is copied and the call fails.
        const bool fits = at + static_cast<SIZE_T>(flattened) <= room;
        if (fits) std::memcpy(&array[at], one, static_cast<size_t>(flattened) * sizeof(*one));
        GlobalFree(one);
        if (!fits) return 0;
        at += static_cast<SIZE_T>(flattened);
    }
    return 1;
}

// Turns the entries that have a descriptor into property sheet pages. Sub-dialog entries have none
// and are passed over, so the flattened list can be given as it is. The caller owns the returned
// records; titles copied from the model are kept in the sheet state.
SheetPageRecord* Sht_BuildPropSheetPages(const DialogEntry* const* entries, SheetState* state,
                                         int count, int* pageCount) {
    if (!entries || count < 0 || !pageCount) return nullptr;
    int pages = 0;
    for (int n = 0; n < count; ++n)
        if (entries[n] && entries[n]->descriptor) ++pages;
    // The block is zeroed, so the loop sets just the fields it needs and the flags start empty.
    auto* records = static_cast<SheetPageRecord*>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(pages > 0 ? pages : 1) * sizeof(SheetPageRecord)));
    if (!records) return nullptr;
    int at = 0;
    int titles = 0;
    for (int n = 0; n < count; ++n) {
        const DialogDescriptor* descriptor = entries[n] ? entries[n]->descriptor : nullptr;
        if (!descriptor) continue;
        SheetPageRecord& page = records[at++];
        page.dwSize = kSheetPageRecordSize;
        page.pszTemplate = MAKEINTRESOURCEW(descriptor->templateId);
        page.pfnDlgProc = descriptor->procedure;
        // A title comes from a string resource if there is one, else from the name of a model
        // feature. If both are missing or fail, PSP_USETITLE stays off and the tab shows its
        // template's caption.
        if (descriptor->titleStringId != kNoStringId) {
            page.dwFlags |= PSP_USETITLE;
            page.pszTitle = MAKEINTRESOURCEW(descriptor->titleStringId);
            continue;
        }
        // Without a state there is neither a model to ask nor a place to keep the copied name.
        if (!descriptor->titleItem || !state) continue;
        const WCHAR* name = nullptr;
        ModelRecord* record = nullptr;
        int error = 0;
        if (!Ddd_GetFeatureInfo(state->model, descriptor->titleItem, nullptr, nullptr, &name,
                                &record, &error))
            continue;
        // The title array is made when the first feature name turns up. It has one place per page
        // and one over, so a title for each page would fit.
        if (!state->pageTitles &&
            !Sht_AllocPageTitles(state, static_cast<SIZE_T>(pages + 1) * sizeof(WCHAR*))) {
            Ddd_FreeFeatureInfo(record);
            continue;
        }
        const size_t length = name ? std::char_traits<char16_t>::length(name) : 0;
        // The extra zeroed character ends the string, since the copy below brings no terminator. A
        // feature without a name gives an empty title.
        auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
        if (copy && name) std::memcpy(copy, name, length * sizeof(WCHAR));
        // Released only after the name has been copied, and on the failure path above as well, so
        // each successful lookup is matched by one release.
        Ddd_FreeFeatureInfo(record);
        if (!copy) continue;
        // The page record points at this same copy, so it has to stay allocated for as long as the
        // sheet may read the title.
        state->pageTitles[titles++] = copy;
        page.dwFlags |= PSP_USETITLE;
        page.pszTitle = copy;
    }
    *pageCount = pages;
    return records;
}

// Lists the descriptors of all 13 tab entries, variants included, whichever of them a sheet would
// show. The count may be left out by passing null.
const DialogDescriptor* const* Pg_GetTabDescriptors(int* count) {
    // The descriptors are read out of objects defined in other files, so their values are not
    // known when this file is built. A local static is filled on the first call and not at
    // start-up, when those objects might still be waiting for their own initialisation.
    static const DialogDescriptor* const tabs[] = {
        kMainPageEntry.descriptor,         kMainPageVariant2Entry.descriptor,
        kMainPageVariant3Entry.descriptor, kPaperPageEntry.descriptor,
        kQualityPageEntry.descriptor,      kQualityPageVariantEntry.descriptor,
        kPage13Entry.descriptor,           kWatermarkPageEntry.descriptor,
        kFaxPageEntry.descriptor,          kFaxPageVariantEntry.descriptor,
        kAccountPageEntry.descriptor,      kAccountVariantEntry.descriptor,
        kOptionsPageEntry.descriptor};
    if (count) *count = static_cast<int>(std::size(tabs));
    return tabs;
}

// Hands out the fixed table itself, so the caller must not free it.
const SubDialogDescriptor* const* Pg_GetSubDialogDescriptors(int* count) {
    if (count) *count = static_cast<int>(std::size(kSubDialogs));
    return kSubDialogs;
}
