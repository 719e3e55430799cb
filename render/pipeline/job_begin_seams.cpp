// Stand-ins for the job-begin steps that the application escapes own: no overrides and no
// application data.
#include "render/pipeline/job_begin_seams.h"

#include "core/settings/setting_ids.h"
#include "core/settings/settings_access.h"
#include "render/pipeline/dma_binding.h"
#include "render/pipeline/job_options.h"
#include "render/pipeline/pdev.h"
#include "render/pipeline/render_setting_ids.h"

int Rdr_ApplyAppEscOverrides(void*, AppEscapeState*) {
    return 0;
}

int Rdr_IsAppDataAttached(Pdev*) {
    return 0;
}
