// The memory holds, for each model name and configuration file name, the records a fresh read
// gave, beside the driver folder's epoch taken before that read. Both files it stands for (the
// model's configuration and the trace configuration) lie in the driver folder, so while the
// epoch is the same a fresh read would give the same records. After a change in the folder the
// records still hold while the model's configuration file, settled, bears the mark it had before
// they were read (the trace configuration is looked at on its own).
#include "core/settings/config_memory.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_records.h"
#include "core/services/config_file.h"
#include "core/services/folder_epoch.h"
#include "core/services/trace_log.h"
#include "core/settings/dme_map.h"
#include "core/settings/model_config.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

constexpr size_t kKept = 8;

// The header's model and base names as the model file holds them, with the code page that
// decodes them: a model whose header holds the same bytes names the same configuration.
using RawNames = std::array<BYTE, ddd::kModelNameSize + ddd::kBaseNameSize>;
static_assert(ddd::kBaseNameOffset == ddd::kModelNameOffset + ddd::kModelNameSize);

struct Kept {
    std::optional<std::u16string> modelName, baseName;  // as the model's header has them
    std::optional<RawNames> raw;
    UINT codePage = 0;
    std::uint64_t epoch = 0;       // the folder's epoch the records were last vouched for at
    std::optional<FileMark> mark;  // of the configuration file, taken before it was read
    std::u16string path;           // of the configuration file
    bool hasSettings = false;
    std::vector<SpecialItem> items;
    std::vector<SpecialGroup> groups;
    std::unique_ptr<DmeFieldMap> fieldMap;
};

struct Memory {
    std::mutex lock;
    std::vector<Kept> kept;
};

Memory& TheMemory() {
    static Memory memory;
    return memory;
}

std::atomic<unsigned long> g_recalled{0};

// The names the header gives, and the model's configuration file, where it has one: one read of
// the header for both.
bool ReadNames(ModelHandle* handle, Kept* names, std::u16string* configPath) {
    HeaderRecord* header = nullptr;
    if (Ddd_ReadHeader(handle->model, &header) != kDddOk) return false;
    const std::unique_ptr<HeaderRecord> owned(header);
    if (WCHAR* path = Cfg_ModelConfigPathOf(*header)) {
        configPath->assign(path);
        GlobalFree(path);
    }
    names->modelName = std::move(header->modelName);
    names->baseName = std::move(header->baseName);
    return true;
}

SpecialSettings* CopySettings(const Kept& kept) {
    if (!kept.hasSettings) return nullptr;
    auto* record = static_cast<SpecialSettings*>(GlobalAlloc(GPTR, sizeof(SpecialSettings)));
    if (!record) return nullptr;
    const size_t items = kept.items.size() * sizeof(SpecialItem);
    const size_t groups = kept.groups.size() * sizeof(SpecialGroup);
    if (items) record->items = static_cast<SpecialItem*>(GlobalAlloc(GPTR, items));
    if (groups) record->groups = static_cast<SpecialGroup*>(GlobalAlloc(GPTR, groups));
    if ((items && !record->items) || (groups && !record->groups)) {
        Cfg_FreeSpecialSettingsRecord(record);
        return nullptr;
    }
    if (items) std::memcpy(record->items, kept.items.data(), items);
    if (groups) std::memcpy(record->groups, kept.groups.data(), groups);
    record->itemCount = static_cast<WORD>(kept.items.size());
    record->groupCount = static_cast<WORD>(kept.groups.size());
    return record;
}

// Copies of the kept records into the handle; false where memory ran short, and the handle has
// neither.
bool Recall(const Kept& kept, ModelHandle* handle) {
    SpecialSettings* settings = CopySettings(kept);
    if (kept.hasSettings && !settings) return false;
    DmeFieldMap* map = nullptr;
    if (kept.fieldMap) {
        map = new (std::nothrow) DmeFieldMap(*kept.fieldMap);
        if (!map) {
            Cfg_FreeSpecialSettingsRecord(settings);
            return false;
        }
    }
    handle->specialSettings = settings;
    handle->dmeFieldMap = map;
    return true;
}

void Keep(ModelHandle* handle, Kept* kept) {
    if (const auto* settings = static_cast<const SpecialSettings*>(handle->specialSettings)) {
        kept->hasSettings = true;
        kept->items.assign(settings->items, settings->items + settings->itemCount);
        kept->groups.assign(settings->groups, settings->groups + settings->groupCount);
    }
    if (const DmeFieldMap* map = Dme_FieldMapOf(handle))
        kept->fieldMap = std::make_unique<DmeFieldMap>(*map);
}

// The raw names of the model's header, where the file holds them.
std::optional<RawNames> RawNamesOf(const ModelHandle& handle) {
    const ModelFile* file = handle.model;
    if (!file || !file->loaded || !file->bytes || file->length < ddd::kAttributeOffset)
        return std::nullopt;
    RawNames raw{};
    std::memcpy(raw.data(), file->bytes.get() + ddd::kModelNameOffset, raw.size());
    return raw;
}

// The kept records `it`, found for the configuration file at `path`, vouched for at `epoch` and
// recalled into the handle; records that cannot be vouched for go. `looked` keeps the file's
// mark where it was looked at.
bool VouchAndRecall(Memory& memory, std::vector<Kept>::iterator it, const std::u16string& path,
                    std::uint64_t epoch, std::optional<std::optional<FileMark>>* looked,
                    ModelHandle* handle) {
    // The configuration file's name unchanged since: nothing was read that changed.
    if (it->epoch != epoch && !path.empty() && it->path == path &&
        Sys_UnchangedSince(path, it->epoch)) {
        it->epoch = epoch;
    }
    if (it->epoch != epoch) {
        if (it->mark && !path.empty()) *looked = Sys_SettledFileMark(path);
        if (!it->mark || !*looked || **looked != it->mark) {
            memory.kept.erase(it);
            return false;
        }
        it->epoch = epoch;
    }
    return Recall(*it, handle);
}

}  // namespace

void Mcm_AttachModelConfig(ModelHandle* handle) {
    // Taken before anything is read: a change during the read moves it on for the next open.
    const std::uint64_t epoch = Sys_DriverFolderEpoch();
    Memory& memory = TheMemory();
    bool recalled = false;
    std::optional<std::optional<FileMark>> looked;
    const std::optional<RawNames> raw = epoch != 0 ? RawNamesOf(*handle) : std::nullopt;
    const UINT codePage = GetACP();
    // Kept for a header with the very bytes of this one: its names, and so the configuration
    // file's path, are the ones kept, and the header is not decoded again.
    bool rawFound = false;
    if (raw) {
        std::lock_guard hold(memory.lock);
        for (auto it = memory.kept.begin(); it != memory.kept.end(); ++it) {
            if (it->raw != raw || it->codePage != codePage) continue;
            rawFound = true;
            const std::u16string path = it->path;
            recalled = VouchAndRecall(memory, it, path, epoch, &looked, handle);
            break;
        }
    }
    Kept names;
    std::u16string path;
    const bool named = !recalled && epoch != 0 && ReadNames(handle, &names, &path);
    if (named && !rawFound) {
        std::lock_guard hold(memory.lock);
        for (auto it = memory.kept.begin(); it != memory.kept.end(); ++it) {
            if (it->modelName != names.modelName || it->baseName != names.baseName) continue;
            recalled = VouchAndRecall(memory, it, path, epoch, &looked, handle);
            break;
        }
    }
    if (recalled) {
        // The trace configuration read with the kept records is what a read would give.
        Trc_ReloadConfigAt(epoch);
        ++g_recalled;
        return;
    }
    // Taken before the read as well: a change after it shows in the next look.
    if (named && !looked && !path.empty()) looked = Sys_SettledFileMark(path);
    names.epoch = epoch;
    names.mark = looked ? *looked : std::nullopt;
    names.path = path;
    names.raw = raw;
    names.codePage = codePage;
    Cfg_AttachModelConfig(handle);
    if (!named) return;
    try {
        Keep(handle, &names);
        std::lock_guard hold(memory.lock);
        for (auto it = memory.kept.begin(); it != memory.kept.end(); ++it) {
            if (it->modelName == names.modelName && it->baseName == names.baseName) {
                memory.kept.erase(it);
                break;
            }
        }
        if (memory.kept.size() >= kKept) memory.kept.erase(memory.kept.begin());
        memory.kept.push_back(std::move(names));
    } catch (const std::bad_alloc&) {
        // Kept next time, memory permitting.
    }
}

void Mcm_Forget() {
    Memory& memory = TheMemory();
    std::lock_guard hold(memory.lock);
    memory.kept.clear();
}

unsigned long Mcm_Recalled() {
    return g_recalled;
}
