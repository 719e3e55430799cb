// Spooler forms. Every call enumerates the forms anew, so nothing here is cached but the size of
// the last answer, and calls from several threads are independent.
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

}  // namespace

int Prd_EnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
    if (!forms || !needed || !count) return kPrdBadArgument;
    *forms = nullptr;
    *needed = 0;
    *count = 0;
    // Every question to the spooler is a round trip: a block the size of the last answer is
    // offered at once, and the size is asked first only when there is none or it has grown.
    DWORD offered = g_lastFormsSize.load(std::memory_order_relaxed);
    GlobalPtr<FORM_INFO_1W> block;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (offered) {
            block.reset(static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, offered)));
            if (!block) return kPrdBadArgument;
        }
        if (EnumFormsW(printer, 1, reinterpret_cast<BYTE*>(block.get()), offered, needed, count)) {
            if (!block) return kPrdNoForms;  // no forms at all: nothing to ask for
            g_lastFormsSize.store(offered, std::memory_order_relaxed);
            *forms = block.release();
            return *count ? kPrdOk : kPrdNoForms;
        }
        *count = 0;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return kPrdNoForms;
        offered = *needed;
    }
    return kPrdNoForms;
}

int Prd_IsBuiltinForm(HANDLE printer, DWORD n) {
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
