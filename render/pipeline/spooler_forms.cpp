// Spooler forms by name or by 1-based index. Sizes come from the spooler in micrometres and
// leave here rounded to tenths of a millimetre, the unit of the driver's settings.
#include "render/pipeline/spooler_forms.h"

#include <cstring>
#include <memory>

#include "plat/owners.h"

namespace {

// Every form of the list in one block, or the lookup result that explains why not.
int EnumAll(HANDLE printer, GlobalPtr<BYTE>* block, DWORD* count) {
    // The first call passes no buffer and only asks for the size. It is expected to fail with
    // ERROR_INSUFFICIENT_BUFFER; success here means there was nothing to copy, so the list is
    // empty.
    DWORD needed = 0;
    *count = 0;
    if (EnumFormsW(printer, 1, nullptr, 0, &needed, count)) return kFormNotFound;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return kFormSpoolerError;
    // The owner takes the block at once, so the error returns after this point don't leak it.
    block->reset(static_cast<BYTE*>(GlobalAlloc(GPTR, needed)));
    if (!*block) return kFormBadArgument;
    if (!EnumFormsW(printer, 1, block->get(), needed, &needed, count)) return kFormSpoolerError;
    return *count ? kFormFound : kFormNotFound;
}

// Adding half a unit before the division rounds to nearest for non-negative sizes: 215900 gives
// 215950 / 100 = 2159, and 1250 gives 13. A WORD holds up to 65535 tenths, about 6.5 m.
WORD TenthsOfMm(LONG micrometres) {
    return static_cast<WORD>((micrometres + 50) / 100);
}

}  // namespace

// Asks for the size, then for the form. On every result but kFormFound a non-null form is left at
// null, so the caller has a block to free only after success.
int Rdr_GetFormByName(HANDLE printer, const WCHAR* name, FORM_INFO_1W** form) {
    if (!form) return kFormBadArgument;
    *form = nullptr;
    if (!printer || !name) return kFormBadArgument;
    // GetFormW takes a non-const name, hence the cast.
    WCHAR* formName = const_cast<WCHAR*>(name);
    DWORD needed = 0;
    if (!GetFormW(printer, formName, 1, nullptr, 0, &needed)) {
        DWORD error = GetLastError();
        // An unknown name is told apart from other spooler failures, so callers can treat it as a
        // plain miss.
        if (error == ERROR_INVALID_FORM_NAME) return kFormNotFound;
        if (error != ERROR_INSUFFICIENT_BUFFER) return kFormSpoolerError;
    }
    GlobalPtr<BYTE> block(static_cast<BYTE*>(GlobalAlloc(GPTR, needed)));
    if (!block) return kFormBadArgument;
    if (!GetFormW(printer, formName, 1, block.get(), needed, &needed)) return kFormSpoolerError;
    *form = reinterpret_cast<FORM_INFO_1W*>(block.release());
    return kFormFound;
}

// Reads the whole list and hands over that same block, not a copy of one record, so the caller's
// single GlobalFree releases everything.
int Rdr_GetFormByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** form) {
    if (!form) return kFormBadArgument;
    *form = nullptr;
    if (!printer) return kFormBadArgument;
    GlobalPtr<BYTE> block;
    DWORD count = 0;
    int found = EnumAll(printer, &block, &count);
    if (found != kFormFound) return found;
    // Zero must be refused before index - 1 is formed, as DWORD arithmetic would wrap. With three
    // forms, 1 to 3 pass, while 0 and 4 give kFormSpoolerError.
    if (index < 1 || index > count) return kFormSpoolerError;
    // The names lie behind all the records, so the chosen record can move to the front.
    auto* forms = reinterpret_cast<FORM_INFO_1W*>(block.get());
    // For index 3, forms[2] overwrites forms[0]. The copied pName stays valid because the block
    // itself doesn't move. For index 1 source and destination are the same, which memmove allows.
    std::memmove(&forms[0], &forms[index - 1], sizeof(FORM_INFO_1W));
    *form = reinterpret_cast<FORM_INFO_1W*>(block.release());
    return kFormFound;
}

// A non-null name takes precedence and the index is then ignored. On failure the geometry array is
// left untouched.
int Rdr_GetFormGeometry(HANDLE printer, const WCHAR* name, DWORD index,
                        WORD geometry[kFormGeometryFields]) {
    if (!geometry) return kFormBadArgument;
    FORM_INFO_1W* form = nullptr;
    int found =
        name ? Rdr_GetFormByName(printer, name, &form) : Rdr_GetFormByIndex(printer, index, &form);
    if (found != kFormFound) return found;
    geometry[kFormWidth] = TenthsOfMm(form->Size.cx);
    geometry[kFormHeight] = TenthsOfMm(form->Size.cy);
    geometry[kFormImageLeft] = TenthsOfMm(form->ImageableArea.left);
    geometry[kFormImageTop] = TenthsOfMm(form->ImageableArea.top);
    geometry[kFormImageRight] = TenthsOfMm(form->ImageableArea.right);
    geometry[kFormImageBottom] = TenthsOfMm(form->ImageableArea.bottom);
    GlobalFree(form);
    return kFormFound;
}

// Returns a 1-based place that fits Rdr_GetFormByIndex, with 0 for no match and for any failure.
DWORD Rdr_FindBuiltinFormIndex(HANDLE printer, const WCHAR* name) {
    if (!printer || !name) return 0;
    GlobalPtr<BYTE> block;
    DWORD count = 0;
    if (EnumAll(printer, &block, &count) != kFormFound) return 0;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(block.get());
    for (DWORD i = 0; i < count; ++i) {
        if (forms[i].pName && lstrcmpW(forms[i].pName, name) == 0) {
            // The first form of that name settles the search: if it isn't built in, the answer is
            // 0 and later entries aren't looked at.
            return (forms[i].Flags & FORM_BUILTIN) ? i + 1 : 0;
        }
    }
    return 0;
}
