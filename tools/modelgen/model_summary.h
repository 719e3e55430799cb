// A few answers of an opened model (name, papers, trays, resolutions, finishing, default
// paper), printed the way the tools show them.
#pragma once

#include "core/model/model_file.h"

void PrintModelSummary(ModelHandle* model);
