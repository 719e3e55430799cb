// Stand-ins for the job-begin steps that the job lifecycle and the application escapes own:
// no overrides and no application data, the interface version kept to the job range, and the
// landscape flag as the only paper fact.
#include "render/pipeline/job_begin_seams.h"

#include "core/settings/setting_ids.h"
#include "core/settings/settings_access.h"
#include "render/pipeline/dma_binding.h"
#include "render/pipeline/job_options.h"
#include "render/pipeline/pdev.h"
#include "render/pipeline/render_setting_ids.h"

DWORD Rdr_GetInterfaceVersion(Pdev*, void* container, void* printerRecord) {
    const auto version = static_cast<DWORD>(
        Ddm_GetEffectiveInt(container, printerRecord, rsetting::kInterfaceVersion));
    if (version < kInterfaceVersionFirst) return kInterfaceVersionFirst;
    return version > kInterfaceVersionLast ? kInterfaceVersionLast : version;
}

int Rdr_ApplyAppEscOverrides(void*, AppEscapeState*) {
    return 0;
}

int Rdr_IsAppDataAttached(Pdev*) {
    return 0;
}

int Rdr_LoadJobPaper(Pdev* pdev) {
    pdev->pageSetup.landscape =
        Rdr_GetSettingShort(pdev, setting::kOrientation) == DMORIENT_LANDSCAPE;
    return 0;
}
