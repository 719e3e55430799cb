// Option lists of the property sheets. The header (style, count, name) and each item come from
// the setting's feature handler where it serves them, else from the model's feature and item
// records; the list owns every text, value and icon it holds, so a failure half-way frees all.
#include "core/rules/option_lists.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/spooler_forms.h"
#include "core/settings/paper_list.h"
#include "core/settings/paper_merge.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/stamp_store.h"
#include "plat/owners.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

constexpr DWORD kTraySizeItemValue = 275;
// Counts only items that were really relabelled; custom papers beyond this number keep the text
// they had.
constexpr int kMostCustomRelabels = 20;

// Null stands both for a null text and for a lack of memory, so a caller that may pass null has to
// tell the two apart. The block comes from GlobalAlloc because Opt_FreeList releases it with
// GlobalFree. A text of 2 characters takes 3 with its terminator.
WCHAR* CopyOwned(const WCHAR* text) {
    if (!text) return nullptr;
    const SIZE_T bytes = static_cast<SIZE_T>(lstrlenW(text) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

// Takes ownership of the new text and frees the old one, so pointers to the old text are dead
// afterwards.
void ReplaceText(OptionItem* item, WCHAR* text) {
    if (item->text) GlobalFree(item->text);
    item->text = text;
}

// An item labelled with a paper name and its size in the user's units; false when the label
// cannot be made.
bool LabelWithSize(HMODULE resources, OptionItem* item, void* container, void* printerRecord,
                   const CustomPaperText& paper, const int unitFlags[2]) {
    // The new label is made before the old text is freed, because the paper's name may be that
    // very text, as it is for the user size item.
    WCHAR* text = Opt_FormatCustomPaperName(resources, container, printerRecord, &paper, unitFlags);
    if (!text) return false;
    ReplaceText(item, text);
    return true;
}

// One item's text, value and picture as the handler or the model gives them.
struct RawItem {
    WCHAR text[kItemTextChars] = {};
    WORD type = 0;
    ULONGLONG slot = 0;  // a number inline, or a text's pointer
    const PictureData* picture = nullptr;
};

// The handler writes the text straight into the item through the block's pointer, while type and
// value are copied out only on success. Any answer but 1 is a failure. Items served this way carry
// no picture.
bool HandlerItem(ModelHandle* model, WORD ddmid, OptionList* list, HMODULE resources,
                 const DefaultEntry* entry, const WCHAR* const* names, const WCHAR* stampNames,
                 void* container, void* printerRecord, int n, RawItem* item) {
    HandlerBlock b;
    b.resources = resources;
    b.list = list;
    b.names = names;
    b.requesterData = stampNames;
    b.container = container;
    b.printerRecord = printerRecord;
    b.text = item->text;
    b.item = n;
    if (entry->handler->callback(model, kOpListItem, ddmid, &b) != 1) return false;
    item->type = b.type;
    item->slot = b.value;
    return true;
}

bool IsTrayPaperList(WORD ddmid) {
    return ddmid == setting::kOutputPaper ||
           (ddmid >= setting::kTrayPapersFirst && ddmid <= setting::kTrayPapersLast) ||
           (ddmid >= setting::kSecondTrayPapersFirst && ddmid <= setting::kSecondTrayPapersLast);
}

// Works on a list whose header and items are already filled, since it goes by the list's own
// ddmid. Lists that need no labels answer 1.
int Relabel(ModelHandle* model, OptionList* list, HMODULE resources, void* container,
            void* printerRecord, const int unitFlags[2]) {
    const WORD ddmid = list->ddmid;
    const bool paperSize = ddmid == setting::kPaperSize;
    // The paper list of spooler forms labels its items itself.
    if (paperSize && Ddd_HasPaperList(model)) return 1;
    const bool userSize = paperSize || ddmid == setting::kMarginPaperCode;
    if (!userSize && !IsTrayPaperList(ddmid)) return 1;
    int result = 1;
    if (userSize) {
        // The results are joined with a bitwise and, so the remaining steps still run after one
        // has failed, while any 0 makes the whole result 0.
        result &= Opt_LabelUserSizeItem(resources, list, container, printerRecord, unitFlags);
    }
    result &= Opt_LabelCustomPaperItems(resources, list, container, printerRecord, unitFlags);
    result &= Opt_LabelTraySizeItem(resources, list, container, printerRecord, unitFlags);
    return result;
}

// Colour-table entries of a picture by its header, as the header says.
struct PictureHeader {
    DWORD headerSize = 0;
    LONG width = 0, height = 0;
    WORD planes = 0, bitCount = 0;
    DWORD compression = 0;
    DWORD colours = 0;
    bool palette256 = false;
};

// The size in the first four bytes tells the two header forms apart. No field is read before the
// picture is known to be long enough for it.
bool ReadPictureHeader(const BYTE* picture, DWORD size, PictureHeader* h) {
    if (!picture || size < sizeof(DWORD)) return false;
    std::memcpy(&h->headerSize, picture, sizeof(DWORD));
    if (h->headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core{};
        if (size < sizeof core) return false;
        std::memcpy(&core, picture, sizeof core);
        h->width = core.bcWidth;
        h->height = core.bcHeight;
        h->planes = core.bcPlanes;
        h->bitCount = core.bcBitCount;
        // This header form has no colour count, so it follows from the depth: 4 bits give 16
        // entries, and depths above 8 give none.
        h->colours = core.bcBitCount == 1   ? 2
                     : core.bcBitCount == 4 ? 16
                     : core.bcBitCount == 8 ? 256
                                            : 0;
        h->palette256 = h->colours == 256;
        return true;
    }
    BITMAPINFOHEADER info{};
    // A longer header is accepted and only its leading part is read; its full size must still lie
    // within the picture, because the colour table is looked for behind it.
    if (h->headerSize < sizeof info || size < h->headerSize) return false;
    std::memcpy(&info, picture, sizeof info);
    h->width = info.biWidth;
    h->height = info.biHeight;
    h->planes = info.biPlanes;
    h->bitCount = info.biBitCount;
    h->compression = info.biCompression;
    h->colours = info.biClrUsed;
    // A count of 0 stands for the full table of the depth, so 8 bits with 0 gives 256 entries
    // while 8 bits with 16 keeps 16.
    if (h->colours == 0) {
        h->colours = info.biBitCount == 1   ? 2
                     : info.biBitCount == 4 ? 16
                     : info.biBitCount == 8 ? 256
                                            : 0;
    }
    h->palette256 = info.biClrUsed == 256 || (info.biClrUsed == 0 && info.biBitCount == 8);
    return true;
}

}  // namespace

// On 1 the caller owns the icon, and also the palette, which is null unless the picture has a
// 256-colour table. On 0 nothing is handed over, and both outputs are null if their pointers were
// given.
int Opt_CreateIconFromBitmap(HMODULE resources, const BYTE* picture, DWORD size, HICON* icon,
                             HPALETTE* palette) {
    if (!icon || !palette) return 0;
    *icon = nullptr;
    *palette = nullptr;
    PictureHeader h;
    if (!ReadPictureHeader(picture, size, &h)) return 0;
    // The colour image lies above its mask; the header's height counts both.
    const LONG rows = h.height / 2;
    const bool knownBits = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 ||
                           h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
    // The mask holds one 32-bit word a row for 32 rows: a larger picture gets no icon rather
    // than a mask read past its end.
    if (h.width <= 0 || h.width > kIconMaskColumns || rows <= 0 || rows > kIconMaskRows ||
        !knownBits || h.compression != BI_RGB || h.colours > 256 || h.planes != 1) {
        return 0;
    }
    // Rows are padded to 32 bits: 32 columns of 4 bits are 128 bits, so 16 bytes. With a 40-byte
    // header and 16 colours the bits start at 104, the mask at 104 + 32 * 16 = 616, and the end is
    // 616 + 32 * 4 = 744.
    const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bitCount + 31) / 32 * 4;
    const uint64_t bitsAt = static_cast<uint64_t>(h.headerSize) + uint64_t{h.colours} * 4;
    const uint64_t maskAt = bitsAt + stride * rows;
    const uint64_t end = maskAt + uint64_t{sizeof(DWORD)} * rows;
    // The 64-bit sums cannot wrap for the sizes admitted above, so this one comparison covers the
    // later reads of the colour table, the colour bits and the mask.
    if (end > size) return 0;

    DcPtr dc(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr));
    if (!dc) return 0;
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + size_t{h.colours} * sizeof(RGBQUAD));
    // A header of its own is needed because the picture's height counts the mask as well; with it
    // GDI would take mask rows for colour rows.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = h.width;
    header.biHeight = rows;
    header.biPlanes = 1;
    header.biBitCount = h.bitCount;
    header.biCompression = BI_RGB;
    header.biClrUsed = h.colours;
    std::memcpy(info.data(), &header, sizeof header);
    std::memcpy(info.data() + sizeof header, picture + h.headerSize, size_t{h.colours} * 4);

    HPALETTE made = nullptr, old = nullptr;
    if (h.palette256) {
        // LOGPALETTE already holds one entry, so 255 more make room for 256, which is the colour
        // count whenever palette256 is set.
        std::vector<BYTE> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(h.colours);
        for (DWORD i = 0; i < h.colours; ++i) {
            const BYTE* quad = picture + h.headerSize + i * 4;  // blue, green, red, reserved
            logical->palPalEntry[i] = PALETTEENTRY{quad[2], quad[1], quad[0], 0};
        }
        made = CreatePalette(logical);
        if (!made) return 0;
        // The palette is selected and realized before the bitmap is created, so that the colours
        // are converted for this device context with it in place.
        old = SelectPalette(dc.get(), made, FALSE);
        if (!old || RealizePalette(dc.get()) == GDI_ERROR) {
            // A palette must leave the device context before it can be deleted, so the old one
            // goes back first.
            if (old) SelectPalette(dc.get(), old, FALSE);
            DeleteObject(made);
            return 0;
        }
    }
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
    HBITMAP bitmap =
        CreateDIBitmap(dc.get(), &header, CBM_INIT, picture + bitsAt, bitmapInfo, DIB_RGB_COLORS);
    // CreateIcon wants the colour bits in the layout of a device bitmap, so they are read back
    // from the bitmap GDI made, and its planes and depth are passed on. An empty colour buffer
    // marks a failure at any step here.
    BITMAP shape{};
    std::vector<BYTE> colour;
    if (bitmap &&
        SetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(rows), picture + bitsAt, bitmapInfo,
                  DIB_RGB_COLORS) > 0 &&
        GetObjectW(bitmap, sizeof shape, &shape) == sizeof shape) {
        colour.resize(static_cast<size_t>(shape.bmWidthBytes) * shape.bmHeight);
        if (GetBitmapBits(bitmap, static_cast<LONG>(colour.size()), colour.data()) <= 0)
            colour.clear();
    }
    // The DIB is bottom-up; the icon's mask rows go top-down. The picture's mask keeps one
    // 32-bit word a row, CreateIcon's a monochrome bitmap's 16-bit aligned rows: a picture of up
    // to 16 columns has half a word a row there, or every other row of its mask would be padding.
    const size_t maskStride = (static_cast<size_t>(h.width) + 15) / 16 * 2;
    BYTE mask[kIconMaskRows * sizeof(DWORD)] = {};
    // With 32 rows, mask row 0 is taken from the picture's row 31 and mask row 31 from its row 0.
    for (LONG r = 0; r < rows; ++r)
        std::memcpy(mask + r * maskStride, picture + maskAt + (rows - 1 - r) * 4, maskStride);
    if (!colour.empty()) {
        *icon = CreateIcon(resources, h.width, rows, static_cast<BYTE>(shape.bmPlanes),
                           static_cast<BYTE>(shape.bmBitsPixel), mask, colour.data());
    }
    if (bitmap) DeleteObject(bitmap);
    // Needed before the palette is deleted or handed to the caller, because it must not stay
    // selected in a device context that is about to go.
    if (made) SelectPalette(dc.get(), old, FALSE);
    if (!*icon) {
        if (made) DeleteObject(made);
        return 0;
    }
    *palette = made;
    return 1;
}

// Makes a list with its header but no items. On success the entry and the stamp names go out for
// Opt_FillItems to use; on failure both outputs stay null and nothing is left allocated.
OptionList* Opt_CreateList(HANDLE printer, ModelHandle* model, WORD ddmid, HMODULE resources,
                           WORD requesterValue, void* /*container*/, void* /*printerRecord*/,
                           const DefaultEntry** entry, WCHAR** stampNames) {
    if (stampNames) *stampNames = nullptr;
    if (entry) *entry = nullptr;
    // The zeroed block lets Opt_FreeList take the list at any stage, since null pointers are
    // skipped there.
    auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
    if (!list) return nullptr;
    const DefaultEntry* found = Ddm_FindDefaultEntry(ddmid);
    if (!found) {
        Opt_FreeList(list);
        return nullptr;
    }
    WCHAR* names = nullptr;
    if (ddmid == setting::kStampNameList) {
        DWORD count = 0, size = 0;
        // The first call only asks for the size and the second fills the buffer. A size of 0
        // leaves no buffer, and then no list is made.
        Usr_ListStampNames(printer, nullptr, &count, &size, model);
        names = size ? static_cast<WCHAR*>(GlobalAlloc(GPTR, size)) : nullptr;
        if (!names || Usr_ListStampNames(printer, names, &count, &size, model) != kStampOk) {
            if (names) GlobalFree(names);
            Opt_FreeList(list);
            return nullptr;
        }
    }
    if (!Opt_FillHeader(model, ddmid, resources, list, found, requesterValue, names)) {
        if (names) GlobalFree(names);
        Opt_FreeList(list);
        return nullptr;
    }
    if (entry) *entry = found;
    // A caller that asks for the names becomes their owner and frees them with GlobalFree;
    // otherwise they are freed here, once the header no longer needs them.
    if (stampNames) {
        *stampNames = names;
    } else if (names) {
        GlobalFree(names);
    }
    return list;
}

// Fills an existing list and leaves freeing it to the caller, also on failure.
int Opt_FillHeader(ModelHandle* model, WORD ddmid, HMODULE resources, OptionList* list,
                   const DefaultEntry* entry, WORD requesterValue, const WCHAR* stampNames) {
    if (!list || !entry) return 0;
    const FeatureHandler* handler = entry->handler;
    // The handler must have a callback and also announce this operation in its flags; failing
    // either, the model answers.
    if (handler && handler->callback && (handler->flags & kOpListHeader)) {
        HandlerBlock b;
        b.resources = resources;
        b.list = list;
        b.requesterValue = requesterValue;
        b.requesterData = stampNames;
        if (handler->callback(model, kOpListHeader, ddmid, &b) != 1) return 0;
    } else {
        BYTE style = 0;
        WORD count = 0;
        const WCHAR* name = nullptr;
        ModelRecord* record = nullptr;
        int error = 0;
        if (Ddd_GetFeatureInfo(model, ddmid, &style, &count, &name, &record, &error) != 1) return 0;
        list->style = style;
        list->count = count;
        // The name is copied before the feature info it came with is freed.
        WCHAR* owned = name ? CopyOwned(name) : nullptr;
        Ddd_FreeFeatureInfo(record);
        // A feature without a name is accepted, but a name that could not be copied is a failure.
        // The test comes after the release, so the record is freed either way.
        if (name && !owned) return 0;
        if (list->name) GlobalFree(list->name);
        list->name = owned;
    }
    // Set once the header is complete; the labelling steps later choose what to do by this id.
    list->ddmid = ddmid;
    return 1;
}

// Needs the header first, as the count there sizes the array. On 0 the list may be partly filled,
// and the caller must free it with Opt_FreeList.
int Opt_FillItems(ModelHandle* model, WORD ddmid, OptionList* list, HMODULE resources,
                  const DefaultEntry* entry, const WCHAR* const* names, const WCHAR* stampNames,
                  void* container, void* printerRecord, const int unitFlags[2]) {
    if (!list || !entry || list->count == kNoOptionList || list->count <= 0) return 0;
    // Zeroed memory matters here: after a failure at item n, the items behind it hold only nulls,
    // and Opt_FreeList can still walk the full count.
    list->items = static_cast<OptionItem*>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(list->count) * sizeof(OptionItem)));
    if (!list->items) return 0;
    const FeatureHandler* handler = entry->handler;
    // Decided apart from the header, so a setting can have its header from the handler and its
    // items from the model, or the reverse.
    const bool byHandler = handler && handler->callback && (handler->flags & kOpListItem);
    for (LONG n = 0; n < list->count; ++n) {
        RawItem raw;
        // Owns the model's item until the end of this turn. The text value and the picture in raw
        // may point into it, so their copies have to be made before it goes.
        ItemCopyPtr copy;
        if (byHandler) {
            if (!HandlerItem(model, ddmid, list, resources, entry, names, stampNames, container,
                             printerRecord, static_cast<int>(n), &raw)) {
                return 0;
            }
        } else {
            ItemCopy* got = nullptr;
            int error = 0;
            // The model counts items from 1 in a WORD, so index 65535 would wrap round to item 0
            // and is refused.
            if (n >= 0xFFFF ||
                Ddd_GetFeatureItem(model, ddmid, static_cast<WORD>(n + 1), &got, &error) != 1) {
                return 0;
            }
            copy.reset(got);
            void* value = nullptr;
            WCHAR* text = nullptr;
            PictureData* picture = nullptr;
            if (Ddd_ReadFeatureItem(got, &value, &text, &raw.type, &picture) != 1) return 0;
            // A text too long for the buffer is cut to kItemTextChars - 1 characters and stays
            // terminated.
            lstrcpynW(raw.text, text ? text : u"", kItemTextChars);
            if (value && !Ddm_StoreValue(raw.type, &raw.slot, value)) return 0;
            raw.picture = picture;
        }
        OptionItem& item = list->items[n];
        item.text = CopyOwned(raw.text);
        if (!item.text) return 0;
        // Set before a text value is stored, because Opt_FreeList goes by this type when it
        // decides whether the slots hold pointers to free.
        list->type = static_cast<SHORT>(raw.type);
        // A range of two limits keeps both (items 0 and 1 are what the sheets read as its
        // range); its third item, the default, is the value not kept.
        const bool kept = !(list->style == kStyleMinMax && n == 2);
        if (kept && raw.type == kDdmText) {
            const auto* text = static_cast<const WCHAR*>(Ddm_SlotPointer(&raw.slot));
            // A missing or empty text value leaves the slot zero, which reads back as a null
            // pointer and is skipped when the list is freed.
            if (text && *text) {
                WCHAR* owned = CopyOwned(text);
                if (!owned) return 0;
                Ddm_SetSlotPointer(&item.value, owned);
            }
        } else if (kept) {
            item.value = raw.slot;
        }
        // An item without picture bytes simply has no icon, but a picture that cannot be turned
        // into one fails the whole list.
        if (raw.picture && !raw.picture->bytes.empty() &&
            !Opt_CreateIconFromBitmap(resources, raw.picture->bytes.data(),
                                      static_cast<DWORD>(raw.picture->bytes.size()), &item.icon,
                                      &item.palette)) {
            return 0;
        }
    }
    return Relabel(model, list, resources, container, printerRecord, unitFlags);
}

// Runs header, items and labels in that order and returns a complete list or null, never a partial
// one. The caller releases the list with Opt_FreeList.
OptionList* Opt_BuildList(HANDLE printer, ModelHandle* model, WORD ddmid, HMODULE resources,
                          WORD requesterValue, const WCHAR* const* names, void* container,
                          void* printerRecord, const int unitFlags[2]) {
    const DefaultEntry* entry = nullptr;
    WCHAR* stampNames = nullptr;
    OptionList* list = Opt_CreateList(printer, model, ddmid, resources, requesterValue, container,
                                      printerRecord, &entry, &stampNames);
    if (!list) return nullptr;
    const int filled = Opt_FillItems(model, ddmid, list, resources, entry, names, stampNames,
                                     container, printerRecord, unitFlags);
    // The names are freed only after the items are made, since the handler gets them with each
    // item, and before the result is tested, so both outcomes release them.
    if (stampNames) GlobalFree(stampNames);
    if (!filled) {
        Opt_FreeList(list);
        return nullptr;
    }
    return list;
}

int Opt_FreeList(OptionList* list) {
    if (!list) return 0;
    if (list->name) GlobalFree(list->name);
    // The header sets the count before the array exists, so a list with a count but no items has
    // to be expected here.
    for (LONG n = 0; list->items && n < list->count; ++n) {
        OptionItem& item = list->items[n];
        if (item.text) GlobalFree(item.text);
        if (item.icon) DestroyIcon(item.icon);
        if (item.palette) DeleteObject(item.palette);
        // Every text value is the list's own copy; a minimum/maximum list keeps nothing in its
        // third slot.
        if (list->type == kDdmText) {
            if (void* text = const_cast<void*>(Ddm_SlotPointer(&item.value))) GlobalFree(text);
        }
    }
    if (list->items) GlobalFree(list->items);
    GlobalFree(list);
    return 1;
}

// Fills a handler's item from a run of consecutive strings: with base 100, item 2 takes string
// 102. A string that is missing or empty is a failure.
int Opt_SetItemFromResource(HandlerBlock* block, UINT baseId, WORD type, const void* value) {
    if (!block || !block->text || block->item < 0) return 0;
    if (LoadStringW(block->resources, baseId + static_cast<UINT>(block->item), block->text,
                    kItemTextChars) <= 0) {
        return 0;
    }
    // Cleared first so that a value narrower than the slot leaves no bytes of an earlier one above
    // it.
    block->value = 0;
    if (!Ddm_StoreValue(type, &block->value, value)) return 0;
    block->type = type;
    return 1;
}

int Opt_LabelUserSizeItem(HMODULE resources, OptionList* list, void* container, void* printerRecord,
                          const int unitFlags[2]) {
    if (!list) return 0;
    for (LONG n = 0; n < list->count; ++n) {
        OptionItem& item = list->items[n];
        // Only the low 16 bits are compared, as paper codes are WORDs. The first match is the only
        // item labelled, and a list without one is left as it is and counts as success.
        if (static_cast<WORD>(item.value) != kUserPaperCode) continue;
        LONG width = 0, length = 0;
        if (!Ddm_GetInt(setting::kUserPaperWidth, container, printerRecord, &width) ||
            !Ddm_GetInt(setting::kUserPaperLength, container, printerRecord, &length)) {
            return 0;
        }
        // The item's present text serves as the paper's name, so the label becomes that name with
        // the size.
        const CustomPaperText paper{item.text, width, length};
        return LabelWithSize(resources, &item, container, printerRecord, paper, unitFlags) ? 1 : 0;
    }
    return 1;
}

int Opt_LabelCustomPaperItems(HMODULE resources, OptionList* list, void* container,
                              void* printerRecord, const int unitFlags[2]) {
    if (!list) return 0;
    int relabels = 0;
    for (LONG n = 0; n < list->count && relabels < kMostCustomRelabels; ++n) {
        OptionItem& item = list->items[n];
        const WORD code = static_cast<WORD>(item.value);
        if (!Ddm_IsCustomPaperCode(code)) continue;
        CustomPaper paper{};
        WCHAR builtIn[kCustomNameChars] = {};
        // A code whose paper cannot be had keeps its item's text and is not counted towards the
        // limit.
        if (Dmv_GetCustomPaper(container, printerRecord, &code, kDdmUint16, &paper, builtIn) != 1)
            continue;
        // A paper without a name of its own takes the one written to the local buffer, which lasts
        // just long enough for the label to be made.
        const CustomPaperText text{paper.name ? paper.name : builtIn, paper.width, paper.length};
        if (!LabelWithSize(resources, &item, container, printerRecord, text, unitFlags)) return 0;
        ++relabels;
    }
    return 1;
}

int Opt_LabelTraySizeItem(HMODULE resources, OptionList* list, void* container, void* printerRecord,
                          const int unitFlags[2]) {
    if (!list) return 0;
    for (LONG n = 0; n < list->count; ++n) {
        OptionItem& item = list->items[n];
        if (static_cast<DWORD>(item.value) != kTraySizeItemValue) continue;
        WORD widthId = 0, lengthId = 0;
        // A list with no pair of width and length settings keeps its item's text, and that is
        // success; failing to read settings that do exist is not.
        if (!Sys_FindTraySettingIds(list->ddmid, &widthId, &lengthId) || !widthId || !lengthId)
            return 1;
        LONG width = 0, length = 0;
        if (!Ddm_GetInt(widthId, container, printerRecord, &width) ||
            !Ddm_GetInt(lengthId, container, printerRecord, &length)) {
            return 0;
        }
        const CustomPaperText paper{u"", width, length};
        return LabelWithSize(resources, &item, container, printerRecord, paper, unitFlags) ? 1 : 0;
    }
    return 1;
}

const WCHAR* Opt_GetName(const OptionList* list) {
    return list ? list->name : nullptr;
}
WORD Opt_GetStyle(const OptionList* list) {
    return list ? list->style : static_cast<WORD>(kStyleNone);
}
int Opt_SetStyle(OptionList* list, WORD style) {
    if (!list) return 0;
    list->style = style;
    return 1;
}
// A null list answers kNoOptionList, the same value a list itself can carry as its count.
LONG Opt_GetCount(const OptionList* list) {
    return list ? list->count : kNoOptionList;
}
// The item is lent by the list and is good until Opt_FreeList. A list that has only its header
// answers null for every index.
OptionItem* Opt_GetItem(const OptionList* list, LONG n) {
    if (!list || !list->items || list->count == kNoOptionList || n < 0 || n >= list->count)
        return nullptr;
    return &list->items[n];
}
OptionItem* Opt_GetItemAt(const OptionList* list, LONG n) {
    return Opt_GetItem(list, n);
}
const WCHAR* Opt_GetItemText(const OptionList* list, LONG n) {
    const OptionItem* item = Opt_GetItem(list, n);
    return item ? item->text : nullptr;
}
// The icon stays the list's property and is destroyed with it, so the caller must not destroy it.
HICON Opt_GetItemIcon(const OptionList* list, LONG n) {
    const OptionItem* item = Opt_GetItem(list, n);
    return item ? item->icon : nullptr;
}
// Lent like the icon. Null is a normal answer, as palettes are made only for pictures with a
// 256-colour table.
HPALETTE Opt_GetItemPalette(const OptionList* list, LONG n) {
    const OptionItem* item = Opt_GetItem(list, n);
    return item ? item->palette : nullptr;
}

// Matches by the beginning of the item's text, with case respected: "A4" finds "A4" and also "A4
// Plus", whichever comes first in the list.
OptionItem* Opt_FindItemByText(const OptionList* list, const WCHAR* text) {
    if (!list || !text) return nullptr;
    const int length = lstrlenW(text);
    for (LONG n = 0; n < list->count; ++n) {
        OptionItem* item = Opt_GetItem(list, n);
        // The length test comes first so that memcmp does not read past the end of a shorter item
        // text.
        if (item && item->text && lstrlenW(item->text) >= length &&
            std::memcmp(item->text, text, static_cast<size_t>(length) * sizeof(WCHAR)) == 0) {
            return item;
        }
    }
    return nullptr;
}
