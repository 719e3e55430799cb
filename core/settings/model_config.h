// The per-model configuration of an opened model: the file of the driver folder named after the
// model's base file, whose special settings (core/services/config_file.h) and DEVMODE field map
// (core/settings/dme_map.h) the model reader attaches to the handle when it opens the model and
// lets go at its close, through its port (core/model/model_platform.h), which this answers.
#pragma once

#include <windows.h>

struct HeaderRecord;
struct ModelHandle;

// The per-model file: driver folder + the header's base file name with the extension "cfg".
WCHAR* Cfg_GetModelConfigPath(ModelHandle* model);
// The same of a header already read.
WCHAR* Cfg_ModelConfigPathOf(const HeaderRecord& header);
// The model-open step: reads the special settings of the model's name and the field map
// (section 1) into the handle, none when the file is missing, looking at the file's section names
// once for both. 1 when a special-settings record was attached.
int Cfg_AttachModelConfig(ModelHandle* model);
