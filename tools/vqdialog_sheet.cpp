// The printer's sheets run as the spooler runs them. The document sheet is opened with the
// user-default mode and the shell's "Printing Preferences" title, so its OK stores where that
// sheet stores; the device sheet with the right the spooler grants the user. What OK changed is
// read back through the settings dictionary: the document sheet's output DEVMODE against the
// printer's defaults, the device sheet's stored printer record against the one before.
#include "vqdialog_sheet.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "core/storage/printer_record.h"
#include "plat/machine.h"
#include "plat/owners.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "printer_library.h"
#include "setting_table.h"
#include "value_access.h"
#include "vqdialog_script.h"
#include "win/printer_ui.h"
#include "win/prsht.h"

namespace {

using SheetExport = LONG(WINAPI*)(PROPSHEETUI_INFO*, LPARAM);

// The public DEVMODE fields a sheet may change, by name.
struct PublicField {
    const char* name;
    size_t offset;
    // The size also picks the format in FieldText: 2 bytes are a signed number, 4 an unsigned one
    // and 64 the form name.
    size_t size;
};
constexpr PublicField kPublicFields[] = {
    {"dmFields", offsetof(DEVMODEW, dmFields), 4},
    {"dmOrientation", offsetof(DEVMODEW, dmOrientation), 2},
    {"dmPaperSize", offsetof(DEVMODEW, dmPaperSize), 2},
    {"dmPaperLength", offsetof(DEVMODEW, dmPaperLength), 2},
    {"dmPaperWidth", offsetof(DEVMODEW, dmPaperWidth), 2},
    {"dmScale", offsetof(DEVMODEW, dmScale), 2},
    {"dmCopies", offsetof(DEVMODEW, dmCopies), 2},
    {"dmDefaultSource", offsetof(DEVMODEW, dmDefaultSource), 2},
    {"dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality), 2},
    {"dmColor", offsetof(DEVMODEW, dmColor), 2},
    {"dmDuplex", offsetof(DEVMODEW, dmDuplex), 2},
    {"dmYResolution", offsetof(DEVMODEW, dmYResolution), 2},
    {"dmTTOption", offsetof(DEVMODEW, dmTTOption), 2},
    {"dmCollate", offsetof(DEVMODEW, dmCollate), 2},
    {"dmFormName", offsetof(DEVMODEW, dmFormName), 64},
    {"dmNup", offsetof(DEVMODEW, dmNup), 4},
    {"dmMediaType", offsetof(DEVMODEW, dmMediaType), 4},
    {"dmDitherType", offsetof(DEVMODEW, dmDitherType), 4},
};
// Guards the layout the offsets rely on: 64 bytes of device name, four WORDs and dmFields make 76,
// and the thirteen 2-byte fields from dmOrientation to dmCollate bring dmFormName to 102. A WCHAR
// that is not 2 bytes wide would break the build here.
static_assert(offsetof(DEVMODEW, dmOrientation) == 76 && offsetof(DEVMODEW, dmFormName) == 102);

// Reads from raw bytes with memcpy, so the buffer needs neither a DEVMODEW type nor any alignment.
std::string FieldText(const BYTE* devmode, const PublicField& field) {
    if (field.size == 64) {
        std::u16string text(32, u'\0');
        std::memcpy(text.data(), devmode + field.offset, 64);
        // A name that fills all 32 characters has no terminator; find then returns npos and min
        // keeps the full length.
        text.resize(std::min(text.find(u'\0'), text.size()));
        return "\"" + plat::ToUtf8(text) + "\"";
    }
    if (field.size == 2) {
        // Signed, because these fields hold negative codes as well: a dmPrintQuality of 0xFFFC
        // prints as -4.
        SHORT value = 0;
        std::memcpy(&value, devmode + field.offset, 2);
        return std::to_string(value);
    }
    DWORD value = 0;
    std::memcpy(&value, devmode + field.offset, 4);
    return std::to_string(value);
}

// Gives a setting as text for comparison and printing. An unreadable one gives "?"; if that is so
// both before and after, the two are equal and nothing is listed.
std::string SettingText(WORD ddmid, BYTE* container, BYTE* record) {
    WORD type = 0, section = 0;
    int32_t length = 0;
    BYTE value[8] = {};
    // This first read is for the type alone, which decides how the value is fetched below; the
    // bytes in value are not used.
    if (Ddm_ReadSetting(Ddmid{ddmid}, container, record, &type, &length, value, &section) != kDdmOk)
        return "?";
    // Empty on both sides of the comparison, so a font setting is never listed as changed.
    if (type == kDdmFont) return "";
    if (type == kDdmText) {
        // A text field may start at an odd offset of its record: it is copied out, not read in
        // place.
        WORD readType = 0;
        LONG bytes = 0;
        const BYTE* at = nullptr;
        // A failed read, a null pointer and an empty text all give a pair of quotes, the same as a
        // text that starts with a terminator.
        if (Ddm_GetValue(ddmid, container, record, &readType, &bytes, &at) != kDdmOk || !at ||
            bytes <= 0)
            return "\"\"";
        // The length comes in bytes. An odd last byte is dropped, and the copy is sized from the
        // result so it cannot read past the value: 7 bytes give 3 characters and copy 6.
        std::u16string text(static_cast<size_t>(bytes) / sizeof(WCHAR), u'\0');
        std::memcpy(text.data(), at, text.size() * sizeof(WCHAR));
        text.resize(std::min(text.find(u'\0'), text.size()));
        return "\"" + plat::ToUtf8(text) + "\"";
    }
    LONG number = 0;
    return Ddm_GetInt(ddmid, container, record, &number) ? std::to_string(number) : "?";
}

// Each setting of the section whose value differs, as "<identifier>=<value>".
void PrintChangedSettings(WORD section, BYTE* beforeContainer, BYTE* beforeRecord,
                          BYTE* afterContainer, BYTE* afterRecord) {
    // The table ends at a row without descriptors, and each row's list at an identifier of zero.
    // Rows of other sections are skipped, so a caller sees only the part its sheet stores.
    for (const DdmidRange* row = kDdmidRanges; row->descriptors; ++row) {
        if (row->section != section) continue;
        for (const DdmidDescriptor* d = row->descriptors; Raw(d->ddmid); ++d) {
            const WORD ddmid = Raw(d->ddmid);
            // The printed forms are compared, not the bytes, so a difference that does not show in
            // the text, such as one behind a terminator, is no change.
            const std::string before = SettingText(ddmid, beforeContainer, beforeRecord);
            const std::string after = SettingText(ddmid, afterContainer, afterRecord);
            if (before != after)
                std::printf("%u=%s\n", static_cast<unsigned>(ddmid), after.c_str());
        }
    }
}

// An opened printer, and whether it was opened with full access; RunPrinterSheet turns a false
// into the no-permission flag of the sheet it opens.
struct Printer {
    PrinterPtr handle;
    bool mayChange = false;
};

// Full access is asked for first, and its outcome is the answer to whether the user may change the
// printer. Only if it is refused is the printer opened with default access, which is enough to
// show the sheet.
bool OpenPrinter(const std::string& name, Printer* printer, std::string* error) {
    // A local copy, because OpenPrinterW takes a pointer to writable characters.
    std::u16string wide = plat::FromUtf8(name);
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    printer->mayChange = OpenPrinterW(wide.data(), &h, &full);
    if (!printer->mayChange && !OpenPrinterW(wide.data(), &h, nullptr)) {
        *error = "no printer \"" + name + "\"";
        return false;
    }
    printer->handle.reset(h);
    return true;
}

// The printer's interface library, as the spooler loads it.
HMODULE LoadInterfaceLibrary(HANDLE printer, std::string* error) {
    // On success the caller owes the returned module one FreeLibrary; on null the reason is
    // already in error.
    const std::u16string path = tool::InterfaceLibraryPath(printer);
    if (path.empty()) {
        *error = "the printer's driver cannot be read";
        return nullptr;
    }
    HMODULE library = LoadLibraryW(path.c_str());
    if (!library) *error = "the printer's interface library cannot be loaded";
    return library;
}

// The printer's defaults as a document starts from them.
struct Defaults {
    // Both buffers have their full size from the start, because the load functions are handed bare
    // pointers into them.
    std::vector<BYTE> container = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);
};
// Used for the state before the sheet and again for what the device sheet stored, so both sides of
// the comparison come from the same code. False means the buffers may be only partly filled.
bool LoadDefaults(HANDLE printer, Defaults* d) {
    ModelHandle* model = Ddd_OpenModel(printer);
    if (!model) return false;
    int ok = 0;
    // Loaded first, because the DEVMODE load below is given this record as well.
    bool loaded = Prd_LoadPrinterData(printer, d->record.data(), model) == 1;
    // The returned block is kept only to be tested and released; the settings wanted are those in
    // the container.
    const GlobalPtr<> info(
        Dmv_LoadPrinterDevmode(printer, model, d->container.data(), d->record.data(), &ok));
    // No return stands between opening the model and this line, so it is closed even when a load
    // failed.
    Ddd_CloseModel(model);
    return loaded && info && ok;
}

}  // namespace

// Opens one of the two sheets, lets the script act on it and prints what its OK changed. Returns 0
// on success, also when the sheet was cancelled, else 1 with the reason in error. Without a script
// the sheet is simply confirmed; jobFile is used for the document sheet only.
int RunPrinterSheet(bool document, const std::string& printerName, std::istream* script,
                    const std::string& jobFile, std::string* error) {
    // Comes before the settings and model code called from here on.
    Sys_InitAllLocks();
    Printer printer;
    if (!OpenPrinter(printerName, &printer, error)) return 1;
    HMODULE library = LoadInterfaceLibrary(printer.handle.get(), error);
    if (!library) return 1;
    // The defaults are read as the sheet's own code reads them, with the configuration beside
    // the library.
    Sys_SetModuleHandle(library);
    // Must be taken before the sheet runs, since OK in the device sheet overwrites what is stored.
    Defaults before;
    if (!LoadDefaults(printer.handle.get(), &before)) {
        FreeLibrary(library);
        *error = "the settings of \"" + printerName + "\" cannot be loaded";
        return 1;
    }
    auto sheet = reinterpret_cast<SheetExport>(GetProcAddress(
        library, document ? "DrvDocumentPropertySheets" : "DrvDevicePropertySheets"));
    if (!sheet) {
        FreeLibrary(library);
        *error = "the printer's interface library has no sheet entry";
        return 1;
    }
    std::u16string name = plat::FromUtf8(printerName);
    // Receives the sheet's DEVMODE, private part included. The header holds a bare pointer to it,
    // so it must not be resized before the sheet has returned.
    std::vector<BYTE> output(kDriverDevmodeSize);
    DOCUMENTPROPERTYHEADER documentHeader{};
    documentHeader.cbSize = sizeof documentHeader;
    documentHeader.hPrinter = printer.handle.get();
    documentHeader.pszPrinterName = name.data();
    documentHeader.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
    // DM_PROMPT shows the sheet and DM_COPY has the result written to pdmOut, where the comparison
    // below finds it.
    documentHeader.fMode =
        DM_PROMPT | DM_COPY | DM_USER_DEFAULT | (printer.mayChange ? 0 : DM_NOPERMISSION);
    DEVICEPROPERTYHEADER deviceHeader{sizeof deviceHeader,
                                      static_cast<WORD>(printer.mayChange ? 0 : DPS_NOPERMISSION),
                                      printer.handle.get(), nullptr};
    // The shell's printer folder owns the sheet and names it.
    HWND folder = plat::CreateTestWindow({});
    const std::u16string title = name + (document ? u" Printing Preferences" : u" Properties");
    int scriptResult = 0;
    // Tells a sheet that came up from a call that returned without showing one.
    bool shown = false;
    int depth = 0;
    // Called for each modal dialog, from inside CommonPropertySheetUIW. A dialog opened by a
    // script line calls it again while the outer RunDialogScript is still working on that line,
    // and both read the same stream.
    plat::SetDialogScript([&](HWND frame, const plat::ModalCall&) {
        // A dialog a line of the sheet opened takes the lines up to the one that closes it.
        if (depth > 0) {
            // After a failed nested run, later dialogs get no more lines, so the first reason is
            // not overwritten from here.
            if (script && !scriptResult)
                scriptResult = RunDialogScript(frame, *script, stdout, error, true);
            return;
        }
        // Never lowered again: the first dialog is the sheet, and every later one takes the branch
        // above.
        ++depth;
        shown = true;
        SetWindowTextW(frame, title.c_str());
        if (script && RunDialogScript(frame, *script, stdout, error)) scriptResult = 1;
        // A script that leaves the sheet open ends with OK; one the script closed is hidden
        // until the host takes it down.
        if (IsWindow(frame) && IsWindowVisible(frame)) {
            SendMessageW(frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
            // Lets the sheet finish what the button started before control goes back to its modal
            // loop.
            plat::PumpUntilIdle();
        }
    });
    DWORD result = 0;
    const LPARAM header = document ? reinterpret_cast<LPARAM>(&documentHeader)
                                   : reinterpret_cast<LPARAM>(&deviceHeader);
    // Does not return until the sheet is closed, so shown, scriptResult and the output buffer have
    // their final values after it.
    const LONG opened = CommonPropertySheetUIW(folder, sheet, header, &result);
    // The callback refers to locals of this function and must not stay installed after the return.
    plat::SetDialogScript(nullptr);
    plat::DestroyTestWindow(folder);
    int status = 0;
    if (!shown || opened < 0) {
        *error = "the printer's sheet did not open";
        status = 1;
    } else if (scriptResult) {
        // RunDialogScript has already put the reason in error.
        status = 1;
    } else if (result != CPSUI_OK) {
        // A cancelled sheet is a valid outcome for a script, so the status stays 0.
        std::printf("> the sheet closed without storing\n");
    } else if (document) {
        std::printf("> OK\n");
        // Starts as a copy of the old container and has only its DEVMODE part replaced, so
        // whatever lies behind that part compares equal.
        std::vector<BYTE> after = before.container;
        std::memcpy(after.data(), output.data(), kDriverDevmodeSize);
        // The same printer record is passed for both sides, since the document sheet's result is
        // its DEVMODE; a difference can then come only from the container.
        PrintChangedSettings(kSectionDriverDevmode, before.container.data(), before.record.data(),
                             after.data(), before.record.data());
        for (const PublicField& field : kPublicFields) {
            // The container begins with the DEVMODE, so the offsets of the public fields apply to
            // it directly.
            const std::string was = FieldText(before.container.data(), field);
            const std::string now = FieldText(output.data(), field);
            if (was != now) std::printf("%s=%s\n", field.name, now.c_str());
        }
        if (!jobFile.empty()) {
            std::ofstream out(jobFile, std::ios::binary);
            // The whole buffer is written, private part included, not just the fields that
            // changed.
            out.write(reinterpret_cast<const char*>(output.data()),
                      static_cast<std::streamsize>(output.size()));
            // A failed open leaves the stream in a failed state and the write does nothing, so
            // this one test covers both.
            if (!out) {
                *error = "cannot write " + jobFile;
                status = 1;
            }
        }
    } else {
        std::printf("> OK\n");
        Defaults now;
        // The device sheet returns no buffer of its own, so its result is read back from the
        // printer.
        if (!LoadDefaults(printer.handle.get(), &now)) {
            *error = "the stored settings cannot be read back";
            status = 1;
        } else {
            PrintChangedSettings(kSectionPrinterData, before.container.data(), before.record.data(),
                                 now.container.data(), now.record.data());
        }
    }
    // Freed only after the read-back, because the settings code still works with this module's
    // handle; the early returns above free it themselves.
    FreeLibrary(library);
    return status;
}
