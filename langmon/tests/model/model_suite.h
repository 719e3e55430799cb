// The tests of what depends on the printer model run in a program per build; their suite names
// carry the build so that both programs' tests are told apart.
#pragma once

#include "status_fixture.h"

#define LM_MODEL_CAT2(a, b) a##b
#define LM_MODEL_CAT(a, b) LM_MODEL_CAT2(a, b)
#define LM_MODEL_SUITE(name) LM_MODEL_CAT(name, LM_MODEL_CAT(_Build, VQ_LANGMON_MODEL))
