// libFuzzer target of the device-level blocks as the driver loads its document properties: the
// input is a document-property file, read as a file named by the settings is (only current
// device blocks), or one of the user's stored blobs of the printer, "N_Dev" (an older device
// block laid over the printer's default record, then its fax send list) or "TMBInfo", read with
// the other blob as the store keeps it. The sample printer is installed once on a machine of
// the target's own. The first byte chooses the road; the rest is the file or the blob. Whatever
// the reader hands out is checked whole: the sheet data to its length, the fax send list to the
// length its own count gives.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/storage/device_blobs.h"
#include "core/storage/doc_prop_store.h"
#include "core/storage/user_store.h"
#include "ddm/doc_prop_split.h"
#include "plat/le_bytes.h"
#include "sample_printer.h"
#include "setting_table.h"

namespace {

enum Road : std::uint8_t {
    kStored = 0x01,      // a stored blob of the user, else a document-property file
    kSheet = 0x02,       // that blob is "TMBInfo", else "N_Dev"
    kWrongSize = 0x04,   // the blob's size value is one more than its length
    kRecordOnly = 0x08,  // the fax send list and the sheet data are not asked for
};

constexpr const WCHAR* kFileName = u"C:\\Users\\fuzz\\AppData\\Local\\VQ\\Driver\\job.dpf";

// The user's stored blobs of one printer: an input replaces one of them, the other stays as a
// save of the printer's defaults left it. Each blob has a printer of its own, so that no input
// needs to put back what the one before it replaced.
struct Blobs {
    HANDLE printer = nullptr;
    HKEY key = nullptr;
    const WCHAR* name;  // of the blob replaced
    const WCHAR* sizeName;
};

struct Machine {
    SamplePrinter installed{"vq_fuzz_device_blocks"};
    ModelHandle* model = nullptr;
    Blobs blobs[2] = {{installed.printer, nullptr, u"N_Dev", u"N_DevSize"},
                      {nullptr, nullptr, u"TMBInfo", u"TMBInfoSize"}};
    std::string file;  // job.dpf on the host

    Machine() {
        plat::SetCurrentUser(u"fuzz");
        plat::PrinterSetup setup;
        setup.name = u"Fuzz sheets";
        setup.dataFile = plat::FromUtf8(installed.sample.modelFileName);
        plat::AddTestPrinter(setup);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        OpenPrinterW(setup.name.data(), &blobs[1].printer, &access);
        model = Ddd_OpenModel(installed.printer);
        std::vector<BYTE> record(kDeviceRecordSize);
        Prd_BuildDefaultDeviceRecord(installed.printer, record.data());
        const BYTE sheet[4] = {1, 2, 3, 4};
        for (Blobs& b : blobs) {
            Prd_SaveDocProp(b.printer, model, nullptr, kStorePerUser, nullptr, 0, record.data(),
                            sheet, sizeof sheet);
            Usr_OpenPrinterSubKey(b.printer, model, nullptr, &b.key);
        }
        std::string host;
        DWORD error = 0;
        plat::MapPath(kFileName, &host, &error);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        file = host;
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFFFFFFFu) return 0;
    Machine& m = TheMachine();
    const std::uint8_t road = data[0];
    ++data;
    --size;
    const WCHAR* fileName = nullptr;
    HANDLE printer = m.blobs[0].printer;
    if (road & kStored) {
        const Blobs& b = m.blobs[(road & kSheet) ? 1 : 0];
        const auto length = static_cast<DWORD>(size);
        const DWORD claimed = length + ((road & kWrongSize) ? 1 : 0);
        RegSetValueExW(b.key, b.name, 0, REG_BINARY, data, length);
        RegSetValueExW(b.key, b.sizeName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&claimed),
                       sizeof claimed);
        printer = b.printer;
    } else {
        WriteFuzzFile(m.file, data, size);
        fileName = kFileName;
    }

    std::vector<BYTE> record(kDeviceRecordSize);
    BYTE* fax = nullptr;
    BYTE* sheet = nullptr;
    DWORD sheetLength = 0;
    const bool outs = !(road & kRecordOnly);
    const int loaded =
        Prd_LoadDocProp(printer, m.model, fileName, kStorePerUser, outs ? &fax : nullptr,
                        record.data(), outs ? &sheet : nullptr, outs ? &sheetLength : nullptr);
    if (!loaded && (fax || sheet || sheetLength)) std::abort();  // a failure hands out nothing
    if (sheet) std::memset(sheet, 0, sheetLength);
    if (fax && GlobalSize(fax) != Prd_FaxListBytes(le::Load16(fax + kFaxCountOffset))) std::abort();
    GlobalFree(sheet);
    GlobalFree(fax);
    return 0;
}
