// Our Windows layer: the driver code includes this as it would include the platform header.
// Each topic header declares the calls of one area; later areas add theirs here.
#pragma once

#include "win/devmode.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel_base.h"
#include "win/types.h"
