// The per-model configuration file of a model and what an open attaches from it. The file's
// name comes from the model file, so it is taken only as a plain file name of the driver folder.
#include "core/settings/model_config.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/model/model_file.h"
#include "core/model/model_platform.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/config_file.h"
#include "core/services/sys_locks.h"
#include "core/services/trace_log.h"
#include "core/settings/config_memory.h"
#include "core/settings/dme_map.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"

namespace {

// The per-model configuration file: the base file's name with "cfg" for its extension, in the
// driver folder.
WCHAR* ConfigPathOf(const HeaderRecord& header) {
    if (!header.baseName || header.baseName->empty()) return nullptr;
    const std::u16string& name = *header.baseName;
    // The name comes from the model file: it must stay a file name inside the driver folder.
    if (name.find_first_of(u"\\/:") != std::u16string::npos) return nullptr;
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos) return nullptr;

    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof(folder))) return nullptr;
    const int folderLength = lstrlenW(folder);
    const int stemLength = static_cast<int>(dot + 1);
    if (folderLength + stemLength + 3 > MAX_PATH) return nullptr;
    auto* path = static_cast<WCHAR*>(GlobalAlloc(GPTR, (MAX_PATH + 1) * sizeof(WCHAR)));
    if (!path) return nullptr;
    std::memcpy(path, folder, folderLength * sizeof(WCHAR));
    std::memcpy(path + folderLength, name.data(), stemLength * sizeof(WCHAR));
    lstrcpyW(path + folderLength + stemLength, u"cfg");
    return path;
}

}  // namespace

WCHAR* Cfg_GetModelConfigPath(ModelHandle* model) {
    if (!model) return nullptr;
    HeaderRecord* header = nullptr;
    if (Ddd_ReadHeader(model->model, &header) != kDddOk) return nullptr;
    const std::unique_ptr<HeaderRecord> owned(header);
    return ConfigPathOf(*header);
}

WCHAR* Cfg_ModelConfigPathOf(const HeaderRecord& header) {
    return ConfigPathOf(header);
}

int Cfg_AttachModelConfig(ModelHandle* model) {
    if (!model) return 0;
    // One read of the header names both the file and the model's section.
    HeaderRecord* header = nullptr;
    const std::unique_ptr<HeaderRecord> owned(
        Ddd_ReadHeader(model->model, &header) == kDddOk ? header : nullptr);
    GlobalPtr<WCHAR> path(owned ? ConfigPathOf(*owned) : nullptr);
    GlobalPtr<WCHAR> name(owned ? mdl::CopyText(owned->modelName) : nullptr);
    GlobalPtr<WCHAR> names(path ? Cfg_ReadSectionNames(path.get()) : nullptr);
    model->specialSettings =
        name ? Cfg_ReadSpecialSettingsIn(name.get(), path.get(), names.get()) : nullptr;
    model->dmeFieldMap = Dme_LoadFieldMapIn(path.get(), names.get(), 1);
    // A changed [LOG] switch takes effect at the next model opened.
    Trc_ReloadConfig();
    return model->specialSettings ? 1 : 0;
}

namespace mdlp {

void AttachModelConfig(ModelHandle* handle) {
    Mcm_AttachModelConfig(handle);
}

void ReleaseModelConfig(ModelHandle* handle) {
    Cfg_FreeSpecialSettings(static_cast<SpecialSettings*>(handle->specialSettings));
    handle->specialSettings = nullptr;
    Dme_DestroyFieldMap(Dme_FieldMapOf(handle));
    handle->dmeFieldMap = nullptr;
}

}  // namespace mdlp
