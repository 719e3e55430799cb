// What a user waits for in Printing Preferences: the document sheet opened through vqprnui's
// DrvDocumentProperties and the common property-sheet host, every tab visited and OK pressed
// (the context made from the printer's settings, the pages made, the settings stored). Beside
// it, the floor: the same walk through the same host over as many pages of the platform's
// fixture templates, whose sheet function only adds them. Subject and floor run in the same
// program, their rounds alternating; the figure is the median of the paired ratios.
#include <string>
#include <vector>

#include <windows.h>

#include "bench_goal.h"
#include "bench_root.h"
#include "build_paths.h"
#include "core/services/sys_locks.h"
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
constexpr int kDocumentTabs = 4;

struct Machine {
    BenchRoot root{"vq_bench_sheet"};
    HANDLE printer = nullptr;
    HMODULE library = nullptr;
    HMODULE fixture = nullptr;
    DocumentProperties properties = nullptr;
    Machine() {
        Sys_InitAllLocks();
        const std::u16string folder(plat::kDriverFolder);
        DWORD error = 0;
        const std::string modelDir = VQ_SAMPLE_MODEL_DIR, lib = VQ_LIBRARY_DIR;
        if (!plat::InstallModule(VQPRNUI_FILE, folder + u"vqprnui.dll", &error) ||
            !plat::InstallModule(lib + "/vqprnres.xrs", folder + u"vqprnres.xrs", &error) ||
            !plat::InstallModule(lib + "/vqtest_dialogs.xrs", u"C:\\bench\\dialogs.xrs", &error))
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
        library = LoadLibraryW((folder + u"vqprnui.dll").c_str());
        if (library)
            properties = reinterpret_cast<DocumentProperties>(
                GetProcAddress(library, "DrvDocumentProperties"));
        fixture = LoadLibraryExW(u"C:\\bench\\dialogs.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

// Visits every tab of the sheet, then presses OK.
void Walk(HWND sheet, const plat::ModalCall&) {
    HWND tabs = GetDlgItem(sheet, IDC_PS_TABCONTROL);
    const LRESULT count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT n = 0; n < count; ++n)
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(n), 0);
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

INT_PTR CALLBACK PlainPage(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The floor's sheet function: the fixture's two templates, alternating, as many pages as the
// document sheet has; OK reported as a driver's page reports it.
HMODULE g_fixture = nullptr;
LONG CALLBACK FixtureSheet(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
        info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
        return 1;
    }
    if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
    for (int n = 0; n < kDocumentTabs; ++n) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = g_fixture;
        page.pszTemplate = MAKEINTRESOURCEW(n % 2 ? 101 : 100);
        page.pfnDlgProc = PlainPage;
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                   reinterpret_cast<LPARAM>(handle), 0))
            return -1;
    }
    return 1;
}

void BM_DocumentSheetWalk(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.properties) {
        state.SkipWithError("vqprnui.dll did not load");
        return;
    }
    std::u16string name = u"Bench";
    std::vector<BYTE> output(1556);
    plat::SetDialogScript(Walk);
    for (auto _ : state) {
        const LONG answer =
            m.properties(nullptr, m.printer, name.data(),
                         reinterpret_cast<DEVMODEW*>(output.data()), nullptr, DM_PROMPT | DM_COPY);
        if (answer != IDOK) {
            state.SkipWithError(("the document sheet answered " + std::to_string(answer)).c_str());
            break;
        }
    }
    plat::SetDialogScript(nullptr);
}
BENCHMARK(BM_DocumentSheetWalk)->Unit(benchmark::kMillisecond);

void BM_FixtureSheetWalk(benchmark::State& state) {
    Machine& m = TheMachine();
    g_fixture = m.fixture;
    if (!m.fixture) {
        state.SkipWithError("the fixture templates did not load");
        return;
    }
    plat::SetDialogScript(Walk);
    for (auto _ : state) {
        DWORD result = 0;
        if (CommonPropertySheetUIW(nullptr, FixtureSheet, 0, &result) != 1) {
            state.SkipWithError("the fixture sheet did not open");
            break;
        }
    }
    plat::SetDialogScript(nullptr);
}
BENCHMARK(BM_FixtureSheetWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"document sheet: open, every tab, OK vs the fixture sheet",
                          {{"BM_DocumentSheetWalk"}},
                          {{"BM_FixtureSheetWalk"}},
                          2}});
}
