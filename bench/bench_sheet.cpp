// What a user waits for in Printing Preferences: the document sheet opened through vqprnui's
// DrvDocumentProperties and the common property-sheet host, every tab visited and OK pressed
// (the context made from the printer's settings, the pages made, the settings stored). Beside
// it, the floor: the same walk through the same host over the same pages, made from the same
// templates of the driver's resources by a sheet function that only adds them, so that the
// floor makes and paints every control the user sees and the difference is the driver's own
// work. Subject and floor run in the same program, their rounds alternating; the figure is the
// median of the paired ratios.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "bench_goal.h"
#include "bench_root.h"
#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/storage/fax_temp_files.h"
#include "core/storage/printer_id.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "plat/windows_script.h"
#include "win/commctrl.h"
#include "win/printer_ui.h"
#include "win/prsht.h"

namespace {

using DocumentProperties = LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*, DWORD);

struct Machine {
    BenchRoot root{"vq_bench_sheet"};
    HANDLE printer = nullptr;
    HMODULE library = nullptr;
    HMODULE resources = nullptr;
    DocumentProperties properties = nullptr;
    WCHAR tempFileList[MAX_PATH] = {};  // where an application's OK records its settings file
    Machine() {
        Sys_InitAllLocks();
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        const std::string modelDir = VQ_SAMPLE_MODEL_DIR, lib = VQ_LIBRARY_DIR;
        if (!plat::InstallModule(VQPRNUI_FILE, folder + u"vqprnui.dll", &error) ||
            !plat::InstallModule(lib + "/vqprnres.xrs", folder + u"vqprnres.xrs", &error))
            return;
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD", "P5000X1R.DLL"}) {
            if (!plat::InstallModule(modelDir + "/" + name, folder + plat::FromUtf8(name), &error))
                return;
        }
        plat::PrinterSetup setup;
        setup.name = u"Bench";
        setup.dataFile = u"P5000X1.DDD";
        plat::AddTestPrinter(setup);
        std::u16string name = setup.name;
        // The identifier an installed printer has, which names the user's own key of it.
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        BYTE id[16] = {};
        if (!OpenPrinterW(name.data(), &admin, &rights)) return;
        const bool identified = Usr_EnsurePrnId(admin, id) == 1;
        ClosePrinter(admin);
        if (!identified || !OpenPrinterW(name.data(), &printer, nullptr)) return;
        if (ModelHandle* model = Ddd_OpenModel(printer)) {
            Fax_BuildTempFileKeyPath(model, 1, kFaxListBSuffix, tempFileList, MAX_PATH);
            Ddd_CloseModel(model);
        }
        library = LoadLibraryW((folder + u"vqprnui.dll").c_str());
        if (library)
            properties = reinterpret_cast<DocumentProperties>(
                GetProcAddress(library, "DrvDocumentProperties"));
        resources =
            LoadLibraryExW((folder + u"vqprnres.xrs").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        std::string host;
        if (plat::MapPath(folder, &host, &error)) LetTheFolderSettle(host);
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

// Visits every tab of the sheet, then presses OK; the tabs last walked are kept. The first tab
// shows as the sheet opens: a user's click on a tab already shown changes nothing.
LRESULT g_tabsWalked = 0;
void Walk(HWND sheet, const plat::ModalCall&) {
    HWND tabs = GetDlgItem(sheet, IDC_PS_TABCONTROL);
    const LRESULT count = g_tabsWalked = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT n = 1; n < count; ++n)
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(n), 0);
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

INT_PTR CALLBACK PlainPage(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The floor's sheet function: the pages the document sheet shows the sample printer, from the
// same templates of the driver's resources, so that the host makes and paints the same controls;
// only the driver's own work is missing (its settings, rules, pictures, storing). OK is reported
// as a driver's page reports it.
// Main, Paper, Image Quality, Settings, Watermark.
constexpr WORD kDocumentTemplates[] = {518, 566, 2231, 504, 538};
HMODULE g_resources = nullptr;
LONG CALLBACK PlainSheet(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
        info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
        return 1;
    }
    if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
    for (WORD id : kDocumentTemplates) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = g_resources;
        page.pszTemplate = MAKEINTRESOURCEW(id);
        page.pfnDlgProc = PlainPage;
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                   reinterpret_cast<LPARAM>(handle), 0))
            return -1;
    }
    return 1;
}

// An application's OK with no settings of its own makes a new settings file in the temporary
// folder and records it for a week. Walks a few milliseconds apart would pile up hundreds of
// them, each opened again by every later walk, and the figure would grow with the number of
// walks before it; between walks, untimed, the file and its record go, so that every walk
// starts from the same history.
void ForgetSettingsFiles(const WCHAR* list) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, list, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    WCHAR name[64];
    BYTE record[sizeof(DFaxInfo)];
    for (DWORD length = std::size(name), size = sizeof record;
         RegEnumValueW(key, 0, name, &length, nullptr, nullptr, record, &size) == ERROR_SUCCESS;
         length = std::size(name), size = sizeof record) {
        DFaxInfo info{};
        std::memcpy(info.fileName, record, sizeof info.fileName);
        info.fileName[std::size(info.fileName) - 1] = 0;
        DeleteFileW(info.fileName);
        if (RegDeleteValueW(key, name) != ERROR_SUCCESS) std::abort();
    }
    RegCloseKey(key);
}

void BM_DocumentSheetWalk(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.properties || !m.tempFileList[0]) {
        state.SkipWithError("vqprnui.dll or the printer's model did not load");
        return;
    }
    std::u16string name = u"Bench";
    std::vector<BYTE> output(1556);
    plat::SetDialogScript(Walk);
    g_tabsWalked = 0;
    for (auto _ : state) {
        const LONG answer =
            m.properties(nullptr, m.printer, name.data(),
                         reinterpret_cast<DEVMODEW*>(output.data()), nullptr, DM_PROMPT | DM_COPY);
        if (answer != IDOK) {
            state.SkipWithError(("the document sheet answered " + std::to_string(answer)).c_str());
            break;
        }
        state.PauseTiming();
        ForgetSettingsFiles(m.tempFileList);
        if (g_tabsWalked != static_cast<LRESULT>(std::size(kDocumentTemplates)))
            state.SkipWithError("the document sheet's tabs are not the floor's pages");
        state.ResumeTiming();
    }
    plat::SetDialogScript(nullptr);
}
BENCHMARK(BM_DocumentSheetWalk)->Unit(benchmark::kMillisecond);

void BM_PlainSheetWalk(benchmark::State& state) {
    Machine& m = TheMachine();
    g_resources = m.resources;
    if (!m.resources) {
        state.SkipWithError("the driver's resources did not load");
        return;
    }
    plat::SetDialogScript(Walk);
    for (auto _ : state) {
        DWORD result = 0;
        if (CommonPropertySheetUIW(nullptr, PlainSheet, 0, &result) != 1) {
            state.SkipWithError("the plain sheet did not open");
            break;
        }
    }
    plat::SetDialogScript(nullptr);
}
BENCHMARK(BM_PlainSheetWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"document sheet: open, every tab, OK vs its plain pages",
                          {{"BM_DocumentSheetWalk"}},
                          {{"BM_PlainSheetWalk"}},
                          2}});
}
