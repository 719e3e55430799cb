// libFuzzer target of the DEVMODE merge: the input is a DEVMODE as an application could hand it
// over, merged into the sample printer's settings on a machine of the target's own. The first
// byte chooses the road (operation, the field map, user sizes, the form-name fix-up after the
// merge); the rest is either the DEVMODE itself or patches laid over the printer's own DEVMODE,
// so that the private part's checks are passed as often as they are failed. Each DEVMODE lives
// in a block exactly as long as its dmSize + dmDriverExtra say, so any read past them is found.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/dme_map.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/paper_list.h"
#include "core/settings/paper_merge.h"
#include "core/settings/printer_devmode.h"
#include "core/settings/settings_access.h"
#include "modelgen/sample_model.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "setting_ids.h"

namespace {

enum Road : std::uint8_t {
    kLoose = 0x01,      // operation 16, else 2
    kFieldMap = 0x02,   // the traced merge with the field map switched on
    kOverlay = 0x04,    // patches over the printer's own DEVMODE
    kUserSizes = 0x08,  // the printer takes papers given by width and length
    kSyncName = 0x10,   // the form-name fix-up after the merge
    kSizeFirst = 0x20,  // the target finds papers by size first
    kPaperList = 0x40,  // the paper list of forms is built and asked
};

constexpr const char* kConfiguration =
    "[P_5000_X_1]\nduplex.enforced=1\nColorMode.enforced=gray\n"
    "[DME,1]\nfields.DUPLEX=1\nfields.DITHERTYPE=2\ncollate.merge=2\nresolution.mode=1\n"
    "bin.WindowsValue=1\nbin.TRAY2=15\nmedia.merge=1\nmedia.WindowsValue=1\n"
    "media.PAPER_DEFINE1=256\ncolor.mode=2\nformdb.mode=1\n";

struct Machine {
    std::string root;
    HANDLE printer = nullptr;
    ModelHandle* model = nullptr;
    std::vector<BYTE> defaults = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);

    Machine() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vq_fuzz_merge-XXXXXX").string();
        root = mkdtemp(tmpl.data()) ? tmpl : std::string();
        plat::SetMachineRoot(root);
        Sys_InitAllLocks();
        const modelgen::SampleModel sample = modelgen::BuildSampleModel();
        model =
            Ddd_OpenModelFromMemory(sample.model.data(), static_cast<DWORD>(sample.model.size()),
                                    sample.base.data(), static_cast<DWORD>(sample.base.size()));
        std::filesystem::create_directories(root + "/c");
        std::ofstream(root + "/c/fuzz.cfg", std::ios::binary) << kConfiguration;
        model->specialSettings = Cfg_LoadSpecialSettings(u"P 5000/X-1", u"C:\\fuzz.cfg");
        model->dmeFieldMap = Dme_LoadFieldMap(u"C:\\fuzz.cfg", 1);
        Ddm_FillDefaults(model, defaults.data(), record.data(), u"Fuzz");

        plat::PrinterSetup setup;
        setup.name = u"Fuzz";
        setup.dataFile = u"P5000X1.DDD";
        setup.devmode.assign(defaults.begin(), defaults.begin() + kDriverDevmodeSize);
        plat::AddTestPrinter(setup);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        OpenPrinterW(setup.name.data(), &printer, &access);
        AddForm(u"Photo 4x6", 101600, 152400);
        AddForm(u"Custom1", 98400, 148400);
        AddForm(u"Banner", 2100000, 297000);
    }
    void AddForm(std::u16string name, LONG width, LONG length) const {
        FORM_INFO_1W form{FORM_USER, name.data(), {width, length}, {0, 0, width, length}};
        AddFormW(printer, 1, reinterpret_cast<BYTE*>(&form));
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

// The DEVMODE in a block of exactly its declared length (never shorter than its size fields).
std::vector<BYTE> Exact(const std::vector<BYTE>& bytes) {
    std::vector<BYTE> padded(bytes);
    if (padded.size() < 72) padded.resize(72);
    const size_t declared = size_t{le::Load16(padded.data() + 68)} + le::Load16(padded.data() + 70);
    std::vector<BYTE> exact(std::max<size_t>(declared, 72));
    std::memcpy(exact.data(), padded.data(), std::min(exact.size(), padded.size()));
    return exact;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Machine& m = TheMachine();
    const std::uint8_t road = data[0];
    ++data;
    --size;

    std::vector<BYTE> bytes;
    if (road & kOverlay) {
        bytes.assign(m.defaults.begin(), m.defaults.begin() + kDriverDevmodeSize);
        for (std::size_t i = 0; i + 3 <= size; i += 3)
            bytes[le::Load16(data + i) % bytes.size()] = data[i + 2];
    } else {
        bytes.assign(data, data + size);
    }
    const std::vector<BYTE> devmode = Exact(bytes);
    const auto* incoming = reinterpret_cast<const DEVMODEW*>(devmode.data());

    std::vector<BYTE> target(m.defaults);
    std::vector<BYTE> record(m.record);
    void* t = target.data();
    void* r = record.data();
    Ddm_SetValueOfType(t, r, setting::kFieldMapOn, kDdmFlag32, (road & kFieldMap) ? 1 : 0);
    Ddm_SetValueOfType(t, r, setting::kAcceptsUserPaper, kDdmFlag32, (road & kUserSizes) ? 1 : 0);
    Ddm_SetValueOfType(t, r, setting::kSizeFirst, kDdmFlag32, (road & kSizeFirst) ? 1 : 0);
    if (road & kPaperList) Ddd_BuildPaperList(m.printer, m.model, r);

    const WORD operation = (road & kLoose) ? kOpLooseCheck : kOpCheck;
    if (road & kFieldMap)
        Dmv_MergeDevmodeTraced(m.model, t, incoming, r, m.printer, operation);
    else
        Dmv_MergeDevmode(m.model, t, incoming, r, m.printer, operation);
    if (road & kSyncName) Dmv_SyncFormName(m.model, m.printer, t, r);
    Dmv_CheckDevQueryPrint(incoming);
    Dmv_IsPrivatePartValid(m.model, incoming, r);
    Ddd_FreePaperList(m.model);
    return 0;
}
