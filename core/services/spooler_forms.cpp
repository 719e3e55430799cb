// Spooler forms. Every call enumerates the forms anew, so nothing here is cached but the size of
// the last answer and how many built-in forms lead the list, and calls from several threads are
// independent.
#include "core/services/spooler_forms.h"

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>

#include "plat/owners.h"

namespace {

// The size of the forms the spooler answered last.
std::atomic<DWORD> g_lastFormsSize{0};
std::atomic<DWORD> g_lastInfo2Size{0};
// How many forms at the head of the list were built in at an enumeration. The built-in forms are
// the print server's own: none can be added, deleted or moved, so form n up to this number stays
// built in and needs no new enumeration (a page event asks at every page).
std::atomic<DWORD> g_builtinLead{0};

void NoteBuiltinLead(const FORM_INFO_1W* forms, DWORD count) {
    DWORD lead = 0;
    while (lead < count && (forms[lead].Flags & FORM_BUILTIN))
        ++lead;
    DWORD known = g_builtinLead.load(std::memory_order_relaxed);
    while (lead > known &&
           !g_builtinLead.compare_exchange_weak(known, lead, std::memory_order_relaxed)) {
    }
}

struct TrayRow {
    WORD tray;
    WORD first;
};
// The second to fifth settings of a row follow the first at steps of 15.
constexpr WORD kTrayStep = 15;
constexpr TrayRow kTrayRows[] = {
    {1, 0x1801},   {3, 0x1802},   {2, 0x1803},   {257, 0x1804}, {261, 0x1805}, {262, 0x1806},
    {11, 0x1807},  {265, 0x1808}, {266, 0x1809}, {267, 0x180A}, {268, 0x180B}, {269, 0x180C},
    {270, 0x180D}, {272, 0x180E}, {271, 0x180F}, {273, 0x184C},
};
static_assert(std::size(kTrayRows) == 16);

const TrayRow* FindTrayRow(bool byTray, WORD key) {
    for (const TrayRow& row : kTrayRows) {
        if ((byTray ? row.tray : row.first) == key) return &row;
    }
    return nullptr;
}

// What one enumeration of the forms came to.
enum class Listed { kForms, kNone, kSpoolerFailed, kNoMemory };

Listed ListForms(HANDLE printer, GlobalPtr<FORM_INFO_1W>* block, DWORD* needed, DWORD* count) {
    *needed = 0;
    *count = 0;
    // Every question to the spooler is a round trip: a block the size of the last answer is
    // offered at once, and the size is asked first only when there is none or it has grown.
    DWORD offered = g_lastFormsSize.load(std::memory_order_relaxed);
    for (int attempt = 0; attempt < 3; ++attempt) {
        block->reset();
        if (offered) {
            block->reset(static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, offered)));
            if (!*block) return Listed::kNoMemory;
        }
        if (EnumFormsW(printer, 1, reinterpret_cast<BYTE*>(block->get()), offered, needed, count)) {
            if (!*block) return Listed::kNone;  // no forms at all: nothing to ask for
            g_lastFormsSize.store(offered, std::memory_order_relaxed);
            NoteBuiltinLead(block->get(), *count);
            return *count ? Listed::kForms : Listed::kNone;
        }
        *count = 0;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return Listed::kSpoolerFailed;
        offered = *needed;
    }
    return Listed::kSpoolerFailed;
}

WORD TenthsOfMm(LONG micrometres) {
    return static_cast<WORD>((micrometres + 50) / 100);
}

}  // namespace

int Prd_EnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
    if (!forms || !needed || !count) return kPrdBadArgument;
    *forms = nullptr;
    GlobalPtr<FORM_INFO_1W> block;
    switch (ListForms(printer, &block, needed, count)) {
        case Listed::kForms:
            *forms = block.release();
            return kPrdOk;
        case Listed::kNoMemory:
            return kPrdBadArgument;
        default:
            return kPrdNoForms;
    }
}

int Prd_IsBuiltinForm(HANDLE printer, DWORD n) {
    if (printer && n != 0 && n <= g_builtinLead.load(std::memory_order_relaxed)) return 1;
    FORM_INFO_1W* raw = nullptr;
    DWORD needed = 0, count = 0;
    if (n == 0 || Prd_EnumForms(printer, &raw, &needed, &count) != kPrdOk) return 0;
    const GlobalPtr<FORM_INFO_1W> forms(raw);
    return n <= count && (forms.get()[n - 1].Flags & FORM_BUILTIN) ? 1 : 0;
}

int Prd_GetFormNameAlloc(HANDLE printer, DWORD n, WCHAR** name) {
    if (!name) return kPrdBadArgument;
    *name = nullptr;
    if (n == 0) return kPrdBadArgument;
    FORM_INFO_1W* raw = nullptr;
    DWORD needed = 0, count = 0;
    const int result = Prd_EnumForms(printer, &raw, &needed, &count);
    if (result != kPrdOk) return result;
    const GlobalPtr<FORM_INFO_1W> forms(raw);
    if (count == 0) return kPrdNoForms;
    if (n > count) return kPrdBeyondList;
    const WCHAR* formName = forms.get()[n - 1].pName;
    const SIZE_T bytes = static_cast<SIZE_T>(lstrlenW(formName) + 1) * sizeof(WCHAR);
    *name = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
    if (!*name) return kPrdBadArgument;
    std::memcpy(*name, formName, bytes);
    return kPrdOk;
}

WCHAR* Prd_GetFormName(HANDLE printer, DWORD n) {
    WCHAR* name = nullptr;
    return Prd_GetFormNameAlloc(printer, n, &name) == kPrdOk ? name : nullptr;
}

int Prd_GetFormByName(HANDLE printer, const WCHAR* name, FORM_INFO_1W** form) {
    if (!form) return kPrdBadArgument;
    *form = nullptr;
    if (!printer || !name) return kPrdBadArgument;
    WCHAR* formName = const_cast<WCHAR*>(name);
    DWORD needed = 0;
    if (!GetFormW(printer, formName, 1, nullptr, 0, &needed)) {
        DWORD error = GetLastError();
        if (error == ERROR_INVALID_FORM_NAME) return kPrdNoForms;
        if (error != ERROR_INSUFFICIENT_BUFFER) return kPrdSpoolerFailed;
    }
    GlobalPtr<FORM_INFO_1W> block(static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, needed)));
    if (!block) return kPrdBadArgument;
    if (!GetFormW(printer, formName, 1, reinterpret_cast<BYTE*>(block.get()), needed, &needed))
        return kPrdSpoolerFailed;
    *form = block.release();
    return kPrdOk;
}

int Prd_GetFormByNumber(HANDLE printer, DWORD n, FORM_INFO_1W** form) {
    if (!form) return kPrdBadArgument;
    *form = nullptr;
    if (!printer) return kPrdBadArgument;
    GlobalPtr<FORM_INFO_1W> block;
    DWORD needed = 0, count = 0;
    switch (ListForms(printer, &block, &needed, &count)) {
        case Listed::kForms:
            break;
        case Listed::kNone:
            return kPrdNoForms;
        case Listed::kSpoolerFailed:
            return kPrdSpoolerFailed;
        case Listed::kNoMemory:
            return kPrdBadArgument;
    }
    if (n < 1 || n > count) return kPrdBeyondList;
    // The names lie behind all the records, so the chosen record can move to the front.
    FORM_INFO_1W* forms = block.get();
    std::memmove(&forms[0], &forms[n - 1], sizeof(FORM_INFO_1W));
    *form = block.release();
    return kPrdOk;
}

int Prd_GetFormGeometry(HANDLE printer, const WCHAR* name, DWORD n,
                        WORD geometry[kFormGeometryFields]) {
    if (!geometry) return kPrdBadArgument;
    FORM_INFO_1W* raw = nullptr;
    const int found =
        name ? Prd_GetFormByName(printer, name, &raw) : Prd_GetFormByNumber(printer, n, &raw);
    if (found != kPrdOk) return found;
    const GlobalPtr<FORM_INFO_1W> form(raw);
    // Sizes come from the spooler in micrometres and leave rounded to tenths of a millimetre,
    // the unit of the driver's settings.
    geometry[kFormWidth] = TenthsOfMm(form->Size.cx);
    geometry[kFormHeight] = TenthsOfMm(form->Size.cy);
    geometry[kFormImageLeft] = TenthsOfMm(form->ImageableArea.left);
    geometry[kFormImageTop] = TenthsOfMm(form->ImageableArea.top);
    geometry[kFormImageRight] = TenthsOfMm(form->ImageableArea.right);
    geometry[kFormImageBottom] = TenthsOfMm(form->ImageableArea.bottom);
    return kPrdOk;
}

DWORD Prd_FindBuiltinForm(HANDLE printer, const WCHAR* name) {
    if (!printer || !name) return 0;
    GlobalPtr<FORM_INFO_1W> block;
    DWORD needed = 0, count = 0;
    if (ListForms(printer, &block, &needed, &count) != Listed::kForms) return 0;
    const FORM_INFO_1W* forms = block.get();
    for (DWORD i = 0; i < count; ++i) {
        if (forms[i].pName && lstrcmpW(forms[i].pName, name) == 0)
            return (forms[i].Flags & FORM_BUILTIN) ? i + 1 : 0;
    }
    return 0;
}

PRINTER_INFO_2W* Prd_ReadPrinterInfo2(HANDLE printer) {
    // As with the forms: a block the size of the last answer is offered at once.
    DWORD offered = g_lastInfo2Size.load(std::memory_order_relaxed);
    for (int attempt = 0; attempt < 3; ++attempt) {
        BYTE* info = nullptr;
        if (offered) {
            info = static_cast<BYTE*>(GlobalAlloc(GPTR, offered));
            if (!info) return nullptr;
        }
        DWORD needed = 0;
        if (GetPrinterW(printer, 2, info, offered, &needed)) {
            if (info) g_lastInfo2Size.store(offered, std::memory_order_relaxed);
            return reinterpret_cast<PRINTER_INFO_2W*>(info);
        }
        if (info) GlobalFree(info);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
        offered = needed;
    }
    return nullptr;
}

int Sys_GetTraySettingIds(WORD trayCode, WORD ids[kTraySettingCount]) {
    const TrayRow* row = FindTrayRow(true, trayCode);
    if (!row || !ids) return 0;
    for (int i = 0; i < kTraySettingCount; ++i)
        ids[i] = static_cast<WORD>(row->first + i * kTrayStep);
    return 1;
}

int Sys_FindTraySettingIds(WORD first, WORD* fourth, WORD* fifth) {
    const TrayRow* row = FindTrayRow(false, first);
    if (!row || !fourth || !fifth) return 0;
    *fourth = static_cast<WORD>(row->first + 3 * kTrayStep);
    *fifth = static_cast<WORD>(row->first + 4 * kTrayStep);
    return 1;
}
