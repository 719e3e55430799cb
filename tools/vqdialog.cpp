// vqdialog [--language <id>] <module> <template> <out.png>
// vqdialog [--language <id>] [--proc <library> <export>] --script <file|-> <module> <template>
// vqdialog [--language <id>] [--proc <library> <export>] --script <file|-> --sheet|--wizard
//          <module> <template>...
// vqdialog sheet document|device <printer> [script|-] [--job <file>]
// The first draws a dialog template of a resource module (a file our resource compiler made)
// as the dialog manager creates it and its windows paint it, into a PNG, so that anyone can
// look at a settings page without Windows. The template is a number or a name; a language (a
// decimal LANGID such as 1041) picks that language's copy and is the user's interface language,
// in which a sheet's own buttons speak. The second opens the dialog and applies a script's lines
// as a user would (tools/vqdialog_script.h), printing every control after each; with --proc the
// dialog runs with the dialog procedure a library exports under that name. The third runs the
// templates as the pages of a property sheet or a wizard, each with that procedure, and applies
// the script to the sheet once it shows (its buttons are clicked by their ids). The dialog is
// made on a machine root of its own, which goes when the tool ends. The fourth opens an installed
// printer's own sheet on the machine root (vqdialog_sheet.h).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/library.h"
#include "plat/machine.h"
#include "plat/windows_script.h"
#include "plat/windows_view.h"
#include "tool_cli.h"
#include "vqdialog_script.h"
#include "vqdialog_sheet.h"
#include "win/prsht.h"
#include "win/user_dialogs.h"

namespace {

constexpr const char* kUsage =
    "usage: vqdialog [--language <id>] [--proc <library> <export>] <module> <template> <out.png>\n"
    "       vqdialog [--language <id>] [--proc <library> <export>] --script <file|-> <module>\n"
    "                <template>\n"
    "       vqdialog [--language <id>] [--proc <library> <export>] --script <file|->\n"
    "                --sheet|--wizard <module> <template>...\n"
    "  draws a dialog template (a number or a name) of a resource module vqrc made, as the\n"
    "  dialog manager creates it, into a PNG at 96 dpi; with --script runs the script's lines\n"
    "  (tab, click, type, choose, check, key, picture, wait-idle) on the open dialog and prints\n"
    "  every control after each line\n"
    "  --language <id>   the user interface language (a LANGID in decimal)\n"
    "  --proc <library> <export>   the dialog procedure, an export of a library\n"
    "  --sheet, --wizard   the templates are the pages of a property sheet or a wizard; its\n"
    "                      buttons: OK 1, Cancel 2, Help 9, Apply 12321, Back 12323,\n"
    "                      Next 12324, Finish 12325\n"
    "       vqdialog sheet document|device <printer> [script|-] [--job <file>]\n"
    "  opens the printer's document sheet (as Printing Preferences) or device sheet (as its\n"
    "  Properties) through its interface library and the common property-sheet host, runs\n"
    "  the script on it, presses OK and prints each setting that changed as\n"
    "  <identifier>=<value> (decimal) and each public DEVMODE field that changed;\n"
    "  --job <file> writes the document sheet's DEVMODE for vqprint --devmode\n"
    "  --help   this text\n";

constexpr const char16_t* kModulePath = u"C:\\vqdialog\\module.xrs";
constexpr const char16_t* kProcPath = u"C:\\vqdialog\\proc.dll";

INT_PTR CALLBACK Shown(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Why a template the module holds made no dialog: a control class no one registered, named.
std::string WhyNoDialog(HMODULE module, LPCWSTR id, WORD language, const std::string& name,
                        const char* file) {
    HRSRC found = language ? FindResourceExW(module, RT_DIALOG, id, language)
                           : FindResourceW(module, id, RT_DIALOG);
    const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
    const std::string which = "dialog template " + name + " in " + file;
    if (!bytes) return "no " + which;
    const auto classes = plat::DialogTemplateClasses(bytes, SizeofResource(module, found));
    if (!classes) return which + " cannot be read";
    for (const std::u16string& cls : *classes) {
        WNDCLASSW known{};
        if (!GetClassInfoW(module, cls.c_str(), &known))
            return which + " has a control of the unknown window class \"" + plat::ToUtf8(cls) +
                   "\"";
    }
    return which + " made no dialog";
}

// A template named by number or by name, its name kept alive beside it.
struct TemplateName {
    std::u16string wide;
    LPCWSTR id = nullptr;
};
TemplateName NameOf(const std::string& name) {
    TemplateName t;
    const bool numbered = !name.empty() && name.find_first_not_of("0123456789") == name.npos;
    t.wide = plat::FromUtf8(name);
    if (numbered) t.id = MAKEINTRESOURCEW(std::atoi(name.c_str()));
    return t;
}

// The templates as the pages of a property sheet or a wizard, each with `proc`, the script
// applied to the sheet once it shows; 0, or 1 with the reason in `error`.
int RunSheet(HMODULE module, const std::vector<std::string>& names, WORD language, DLGPROC proc,
             bool wizard, std::istream& script, const char* file, std::string* error) {
    std::vector<TemplateName> ids;
    ids.reserve(names.size());  // the pages point into the names
    std::vector<PROPSHEETPAGEW> pages;
    for (const std::string& name : names) {
        ids.push_back(NameOf(name));
        TemplateName& t = ids.back();
        LPCWSTR id = t.id ? t.id : t.wide.c_str();
        HRSRC found = language ? FindResourceExW(module, RT_DIALOG, id, language)
                               : FindResourceW(module, id, RT_DIALOG);
        if (!found) {
            *error = "no dialog template " + name + " in " + file;
            return 1;
        }
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = module;
        page.pfnDlgProc = proc;
        if (language) {
            // The language's copy, read within its resource.
            page.dwFlags = PSP_DLGINDIRECT;
            page.pResource =
                static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(module, found)));
        } else {
            page.pszTemplate = id;
        }
        pages.push_back(page);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | (wizard ? PSH_WIZARD : 0);
    header.hInstance = module;
    const std::u16string caption = plat::FromUtf8(std::filesystem::path(file).stem().string());
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(pages.size());
    header.ppsp = pages.data();
    int result = 1;
    bool shown = false;
    plat::SetDialogScript([&](HWND frame, const plat::ModalCall&) {
        shown = true;
        result = RunDialogScript(frame, script, stdout, error);
    });
    const INT_PTR answer = PropertySheetW(&header);
    plat::SetDialogScript(nullptr);
    if (!shown) {
        *error = std::string("the pages of ") + file + " made no sheet";
        return 1;
    }
    if (result == 0) std::printf("> the sheet answered %d\n", static_cast<int>(answer));
    return result;
}

int Fail(const std::string& why) {
    std::fflush(stdout);  // what the script printed comes before the reason it stopped
    std::fprintf(stderr, "vqdialog: %s\n", why.c_str());
    return 1;
}

// vqdialog sheet document|device <printer> [script|-] [--job <file>], on the machine root.
int PrinterSheet(int argc, char** argv) {
    std::vector<std::string> operands;
    std::string jobFile;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--job") {
            if (i + 1 >= argc) return tool::Usage(kUsage, "vqdialog: --job needs a file");
            jobFile = argv[++i];
        } else {
            operands.push_back(argv[i]);
        }
    }
    if (operands.size() < 2 || operands.size() > 3 ||
        (operands[0] != "document" && operands[0] != "device"))
        return tool::Usage(kUsage, "vqdialog: sheet takes document or device and a printer");
    const bool document = operands[0] == "document";
    std::string error;
    int result = 1;
    if (operands.size() == 2) {
        result = RunPrinterSheet(document, operands[1], nullptr, jobFile, &error);
    } else if (operands[2] == "-") {
        result = RunPrinterSheet(document, operands[1], &std::cin, jobFile, &error);
    } else if (std::ifstream script(operands[2]); script) {
        result = RunPrinterSheet(document, operands[1], &script, jobFile, &error);
    } else {
        error = "cannot read " + operands[2];
    }
    return result ? Fail(error) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tool::AsksForHelp(argc, argv)) return tool::Help(kUsage);
    if (argc >= 2 && std::string(argv[1]) == "sheet") return PrinterSheet(argc, argv);
    WORD language = 0;
    if (argc >= 3 && std::string(argv[1]) == "--language") {
        language = static_cast<WORD>(std::strtoul(argv[2], nullptr, 10));
        argv += 2;
        argc -= 2;
    }
    std::string procLibrary, procName;
    if (argc >= 4 && std::string(argv[1]) == "--proc") {
        procLibrary = argv[2];
        procName = argv[3];
        argv += 3;
        argc -= 3;
    }
    // The script mode takes the script where the picture's file would follow the template.
    std::string scriptFile;
    if (argc >= 5 && std::string(argv[1]) == "--script") {
        scriptFile = argv[2];
        argv += 2;
        argc -= 2;
    }
    bool sheet = false, wizard = false;
    if (!scriptFile.empty() && argc >= 4 &&
        (std::string(argv[1]) == "--sheet" || std::string(argv[1]) == "--wizard")) {
        sheet = true;
        wizard = std::string(argv[1]) == "--wizard";
        argv += 1;
        argc -= 1;
    }
    if (sheet ? argc < 3 : argc != 4 && !(argc == 3 && !scriptFile.empty()))
        return tool::Usage(kUsage,
                           "vqdialog: a module, a template and a PNG file or a script are needed");
    std::error_code ec;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path(ec) / ("vqdialog-" + std::to_string(getpid()));
    std::filesystem::create_directories(root, ec);
    plat::SetMachineRoot(root.string());
    if (language) {
        // The sheet's own buttons and captions follow the user's interface language, as the
        // page's texts follow the resource's.
        plat::LocaleFacts locale = plat::Locale();
        locale.uiLanguage = language;
        plat::SetLocale(locale);
    }
    const auto cleanUp = [&] { std::filesystem::remove_all(root, ec); };

    std::string host;
    DWORD error = 0;
    if (!plat::MapPath(kModulePath, &host, &error)) {
        cleanUp();
        return Fail("no machine root");
    }
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    if (!std::filesystem::copy_file(argv[1], host, ec)) {
        cleanUp();
        return Fail(std::string("cannot read ") + argv[1]);
    }
    HMODULE module = LoadLibraryExW(kModulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        cleanUp();
        return Fail(std::string(argv[1]) + " is no resource module");
    }
    DLGPROC proc = Shown;
    HMODULE library = nullptr;
    if (!procLibrary.empty()) {
        DWORD installError = 0;
        library = plat::InstallModule(procLibrary, kProcPath, &installError)
                      ? LoadLibraryW(kProcPath)
                      : nullptr;
        proc = library ? reinterpret_cast<DLGPROC>(GetProcAddress(library, procName.c_str()))
                       : nullptr;
        if (!proc) {
            if (library) FreeLibrary(library);
            FreeLibrary(module);
            cleanUp();
            return Fail(library ? procLibrary + " exports no " + procName
                                : "cannot load " + procLibrary);
        }
    }
    if (sheet) {
        std::vector<std::string> names(argv + 2, argv + argc);
        std::string error;
        int result = 1;
        if (scriptFile == "-") {
            result = RunSheet(module, names, language, proc, wizard, std::cin, argv[1], &error);
        } else if (std::ifstream script(scriptFile); script) {
            result = RunSheet(module, names, language, proc, wizard, script, argv[1], &error);
        } else {
            error = "cannot read " + scriptFile;
        }
        if (library) FreeLibrary(library);
        FreeLibrary(module);
        cleanUp();
        return result ? Fail(error) : 0;
    }
    const std::string name = argv[2];
    const bool numbered = !name.empty() && name.find_first_not_of("0123456789") == name.npos;
    const std::u16string wideName = plat::FromUtf8(name);
    LPCWSTR id = numbered ? MAKEINTRESOURCEW(std::atoi(name.c_str())) : wideName.c_str();
    // A page is a child dialog: it is made inside a plain frame, as a sheet would make it.
    HWND frame = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND dialog = nullptr;
    if (language) {
        HRSRC found = FindResourceExW(module, RT_DIALOG, id, language);
        const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
        if (bytes)
            dialog = CreateDialogIndirectParamW(module, static_cast<LPCDLGTEMPLATEW>(bytes), frame,
                                                Shown, 0);
    } else {
        dialog = CreateDialogParamW(module, id, frame, proc, 0);
    }
    bool written = false;
    int scriptResult = 0;
    std::string scriptError;
    if (dialog) {
        ShowWindow(dialog, SW_SHOW);
        if (scriptFile.empty()) {
            written = plat::WriteWindowPng(dialog, argv[3]);
        } else if (scriptFile == "-") {
            scriptResult = RunDialogScript(dialog, std::cin, stdout, &scriptError);
        } else {
            std::ifstream script(scriptFile);
            scriptResult = script ? RunDialogScript(dialog, script, stdout, &scriptError) : 1;
            if (!script) scriptError = "cannot read " + scriptFile;
        }
        if (IsWindow(dialog)) DestroyWindow(dialog);
    }
    if (frame) DestroyWindow(frame);
    const std::string why = dialog ? "" : WhyNoDialog(module, id, language, name, argv[1]);
    if (library) FreeLibrary(library);
    FreeLibrary(module);
    cleanUp();
    if (!dialog) return Fail(why);
    if (!scriptFile.empty()) return scriptResult ? Fail(scriptError) : 0;
    if (!written) return Fail(std::string("cannot write ") + argv[3]);
    std::printf("%s\n", argv[3]);
    return 0;
}
