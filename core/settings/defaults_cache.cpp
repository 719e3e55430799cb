// The memory of default fills. Its key is everything a fill reads: the model's files by their
// bytes, the configuration as read into the model, the driver's resource texts and the machine
// facts (the ANSI code page among them) by the values the handlers see, and the model's resource
// libraries by the driver folder's epoch where they lie in it, else by what the file system says
// of them (identity, size, write and change times). A failed fill is never kept: it may have failed
// for want of memory.
#include "core/settings/defaults_cache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_platform.h"
#include "core/services/config_file.h"
#include "core/services/folder_epoch.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/settings/settings_access.h"
#include "core/settings/settings_ports.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/machine.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

constexpr size_t kKeptFills = 8;
// A model naming more resource libraries than this is filled afresh each time.
constexpr WORD kMostLibraries = 16;

// What the defaults read of the machine and of the driver's resource texts.
struct Facts {
    uint64_t root = 0;
    int paperGroup = 0, series = 0, seriesFlagged = 0, sizeSwitch = 0;
    WORD os = 0;
    int osKnown = 0, osLevel = 0, languageKnown = 0, language = 0;
    UINT ansiCodePage = 0;  // the model's inline texts are ANSI
    std::u16string customName;
    std::array<BYTE, sizeof(LOGFONTW)> stampFont{};
    bool operator==(const Facts&) const = default;
};

struct Inputs {
    Facts facts;
    bool container = false, record = false, named = false;
    std::u16string printerName;
    int modelLoaded = 0, baseLoaded = 0;
    std::vector<LONG> config;
    // The libraries' marks where they do not all lie in the driver folder.
    std::vector<FileMark> libraries;
    bool operator==(const Inputs&) const = default;
};

// Where the libraries all lie in the driver folder: the folder's epoch, and their names in it.
struct FolderLook {
    std::uint64_t epoch = 0;
    std::vector<std::u16string> names;
};

// The libraries' marks where every one of them has settled; none where any has not, is missing
// or cannot be looked at.
using SettledMarks = std::optional<std::vector<FileMark>>;

struct Kept {
    Inputs inputs;
    // The folder's epoch the libraries were last vouched for at; after a change in the folder,
    // their settled marks taken before the fill vouch for them again, so that a write of another
    // file in the folder keeps the fill.
    std::uint64_t folderEpoch = 0;
    SettledMarks settled;
    std::vector<BYTE> model, base;  // the files' bytes, kept apart: a probe compares in place
    std::vector<BYTE> container, record;
    // Where the model's default names the forms folder, the folder's name is an input too.
    bool namesFormsFolder = false;
    std::u16string formsFolder;
};

// The facts and library marks taken in the current entry point's call; the marks by the names
// they were taken for.
struct CallMarks {
    int depth = 0;
    bool hasFacts = false;
    Facts facts;
    bool taken = false;
    std::vector<std::u16string> names;
    std::vector<FileMark> marks;
};
thread_local CallMarks t_call;

struct Memory {
    std::mutex lock;
    std::list<Kept> fills;  // most recently used first
};

Memory& TheMemory() {
    static Memory memory;
    return memory;
}

std::atomic<unsigned long> g_recalled{0};

// The libraries a file names for its resource texts, read as the model reader reads them:
// inline names in the driver folder. False where there are too many to look at.
bool LibraryNames(const ModelFile& file, std::vector<std::u16string>* names) {
    DWORD at = 0;
    if (!file.loaded || file.index.AttributeAt(ddd::kAttrResourceLibraries, &at) != kDddOk)
        return true;
    mdl::ModelCursor c(file, at);
    WORD count = 0;
    if (c.U16(&count) != kDddOk) return true;
    if (count > kMostLibraries) return false;
    for (WORD i = 0; i < count; ++i) {
        WORD size = 0;
        const BYTE* bytes = nullptr;
        if (c.U16(&size) != kDddOk || c.Take(size, &bytes) != kDddOk) break;
        std::vector<char> inverted(bytes, bytes + size);
        for (char& b : inverted)
            b = static_cast<char>(~b);
        std::u16string name;
        if (!mdlp::AnsiToWide(inverted.data(), inverted.size(), &name)) return false;
        names->push_back(std::move(name));
    }
    return true;
}

std::u16string DriverFolder() {
    std::u16string folder;
    if (!mdlp::GetDriverFolder(&folder)) folder.clear();
    if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
    return folder;
}

SettledMarks SettledLibraryMarks(const std::vector<std::u16string>& names) {
    const std::u16string folder = DriverFolder();
    std::vector<FileMark> marks;
    for (const std::u16string& name : names) {
        const std::optional<FileMark> mark = Sys_SettledFileMark(folder + name);
        if (!mark) return std::nullopt;
        marks.push_back(*mark);
    }
    return marks;
}

bool MarkLibraries(ModelHandle* model, FolderLook* look, std::vector<FileMark>* marks) {
    std::vector<std::u16string> names;
    if (!LibraryNames(*model->model, &names) || !LibraryNames(*model->base, &names)) return false;
    if (std::all_of(names.begin(), names.end(), Sys_IsNameInFolder)) {
        look->epoch = Sys_DriverFolderEpoch();
        if (look->epoch != 0) {
            look->names = std::move(names);
            return true;
        }
    }
    if (t_call.depth > 0 && t_call.taken && t_call.names == names) {
        *marks = t_call.marks;
        return true;
    }
    const std::u16string folder = DriverFolder();
    for (const std::u16string& name : names)
        marks->push_back(Sys_FileMark(folder + name).value_or(FileMark{}));
    if (t_call.depth > 0) {
        t_call.taken = true;
        t_call.names = std::move(names);
        t_call.marks = *marks;
    }
    return true;
}

void Flatten(const SpecialSettings* settings, std::vector<LONG>* out) {
    if (!settings) return;
    out->push_back(settings->itemCount);
    for (WORD i = 0; i < settings->itemCount; ++i) {
        const SpecialItem& item = settings->items[i];
        out->insert(out->end(), {item.ddmid, item.value, item.flags});
    }
    out->push_back(settings->groupCount);
    for (WORD g = 0; g < settings->groupCount; ++g)
        out->insert(out->end(), {settings->groups[g].id, settings->groups[g].value});
}

std::vector<BYTE> BytesOf(const ModelFile& file) {
    if (!file.loaded || !file.bytes) return {};
    return std::vector<BYTE>(file.bytes.get(), file.bytes.get() + file.length);
}

bool SameBytes(const std::vector<BYTE>& kept, const ModelFile& file) {
    if (!file.loaded || !file.bytes) return kept.empty();
    return kept.size() == file.length &&
           (kept.empty() || std::memcmp(kept.data(), file.bytes.get(), kept.size()) == 0);
}

Facts ReadFacts() {
    Facts f;
    f.root = plat::MachineRootGeneration();
    f.paperGroup = Sys_GetCountryPaperGroup(1);
    f.series = Sys_GetCountryPaperSeries(0);
    f.seriesFlagged = Sys_GetCountryPaperSeries(1);
    f.sizeSwitch = Sys_GetCountryPaperSwitch();
    f.osKnown = Sys_GetOsCode(&f.os);
    f.osLevel = Sys_CheckOsLevel(nullptr);
    f.languageKnown = Sys_GetResourceLanguageNumber(&f.language);
    f.ansiCodePage = GetACP();
    WCHAR custom[48] = {};
    Sys_FormatCustomPaperName(0, custom);
    f.customName = custom;
    LOGFONTW font{};
    Ddm_DefaultStampFont(&font);
    std::memcpy(f.stampFont.data(), &font, sizeof font);
    return f;
}

// False where the inputs cannot all be told, and the fill is neither recalled nor kept.
bool ReadInputs(ModelHandle* model, void* container, void* record, const WCHAR* printerName,
                Inputs* in, FolderLook* look) {
    // The driver folder is settled by the first question after the library's module is known;
    // before that, asking would settle it wrongly for good.
    if (!Sys_GetModuleHandle()) return false;
    if (t_call.depth == 0) {
        in->facts = ReadFacts();
    } else {
        if (!t_call.hasFacts) t_call.facts = ReadFacts();
        t_call.hasFacts = true;
        in->facts = t_call.facts;
    }
    in->container = container != nullptr;
    in->record = record != nullptr;
    in->named = printerName != nullptr;
    if (printerName) in->printerName = printerName;
    in->modelLoaded = model->model->loaded;
    in->baseLoaded = model->base->loaded;
    Flatten(static_cast<const SpecialSettings*>(model->specialSettings), &in->config);
    return MarkLibraries(model, look, &in->libraries);
}

void CopyOut(const Kept& kept, void* container, void* record) {
    if (container) std::memcpy(container, kept.container.data(), kSettingsContainerSize);
    if (record) std::memcpy(record, kept.record.data(), kPrinterDataRecordSize);
}

}  // namespace

int Dfc_Fill(ModelHandle* model, void* container, void* printerRecord, const WCHAR* printerName,
             DefaultsFill fill) {
    Inputs inputs;
    FolderLook look;
    if (!model || !ReadInputs(model, container, printerRecord, printerName, &inputs, &look))
        return fill(model, container, printerRecord, printerName);
    Memory& memory = TheMemory();
    bool recalled = false, namesFormsFolder = false;
    std::u16string formsFolder;
    // Looked at once a call, and only where a kept fill asks for it.
    std::optional<SettledMarks> settled;
    auto librariesHold = [&](Kept& kept) {
        if (kept.folderEpoch == look.epoch) return true;
        if (look.epoch == 0 || kept.folderEpoch == 0) return false;
        const std::u16string folder = DriverFolder();
        if (std::all_of(look.names.begin(), look.names.end(), [&](const std::u16string& name) {
                return Sys_UnchangedSince(folder + name, kept.folderEpoch);
            })) {
            kept.folderEpoch = look.epoch;
            return true;
        }
        if (!kept.settled) return false;
        if (!settled) settled = SettledLibraryMarks(look.names);
        if (*settled != kept.settled) return false;
        kept.folderEpoch = look.epoch;
        return true;
    };
    {
        std::lock_guard hold(memory.lock);
        for (auto it = memory.fills.begin(); it != memory.fills.end(); ++it) {
            if (!(it->inputs == inputs) || !SameBytes(it->model, *model->model) ||
                !SameBytes(it->base, *model->base) || !librariesHold(*it)) {
                continue;
            }
            CopyOut(*it, container, printerRecord);
            namesFormsFolder = it->namesFormsFolder;
            formsFolder = it->formsFolder;
            memory.fills.splice(memory.fills.begin(), memory.fills, it);
            recalled = true;
            break;
        }
    }
    if (recalled && namesFormsFolder) {
        // A fresh fill makes the forms folder it names; a recalled one does the same, and
        // stands only while the folder's name is still the one it holds.
        WCHAR* made = Sys_GetFormsFolder();
        recalled = made && formsFolder == made;
        GlobalFree(made);
    }
    if (recalled) {
        ++g_recalled;
        return 1;
    }
    // Taken before the fill: a change during it shows in the next look.
    if (look.epoch != 0 && !settled) settled = SettledLibraryMarks(look.names);
    const int result = fill(model, container, printerRecord, printerName);
    if (result != 1) return result;
    Kept kept;
    kept.inputs = std::move(inputs);
    kept.folderEpoch = look.epoch;
    if (settled) kept.settled = std::move(*settled);
    kept.model = BytesOf(*model->model);
    kept.base = BytesOf(*model->base);
    if (container) {
        const auto* bytes = static_cast<const BYTE*>(container);
        kept.container.assign(bytes, bytes + kSettingsContainerSize);
        const WCHAR* forms = Ddm_GetTypedText(container, printerRecord, setting::kFormsFolder);
        if (forms && *forms) {
            WCHAR name[2 * MAX_PATH + 2] = {};
            Sys_FormsFolderName(name);
            // The model's own text stands where the folder could not be had: not kept.
            const std::u16string_view text(forms);
            if (std::u16string_view(name).substr(0, text.size()) != text) return result;
            kept.namesFormsFolder = true;
            kept.formsFolder = name;
        }
    }
    if (printerRecord) {
        const auto* bytes = static_cast<const BYTE*>(printerRecord);
        kept.record.assign(bytes, bytes + kPrinterDataRecordSize);
    }
    std::lock_guard hold(memory.lock);
    memory.fills.push_front(std::move(kept));
    if (memory.fills.size() > kKeptFills) memory.fills.pop_back();
    return result;
}

DefaultsCallScope::DefaultsCallScope() {
    ++t_call.depth;
}

DefaultsCallScope::~DefaultsCallScope() {
    if (--t_call.depth == 0) {
        t_call.hasFacts = false;
        t_call.taken = false;
        t_call.names.clear();
        t_call.marks.clear();
    }
}

void Dfc_Forget() {
    Memory& memory = TheMemory();
    std::lock_guard hold(memory.lock);
    memory.fills.clear();
}

unsigned long Dfc_Recalled() {
    return g_recalled;
}
