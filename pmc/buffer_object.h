// The one maker of IPmcBuffer objects inside vqpmc, for the operations that hand a buffer out.
#pragma once

#include "pmc_buffer.h"

// An empty buffer; NULL when it cannot be allocated.
IPmcBuffer* Pmc_NewBuffer();
