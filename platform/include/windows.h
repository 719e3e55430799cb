// Our Windows layer: the driver code includes this as it would include the platform header.
// Each topic header declares the calls of one area; later areas add theirs here.
#pragma once

#include "win/codepage.h"
#include "win/com.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/gdi_bitmaps.h"
#include "win/gdi_engine.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/library.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/strings.h"
#include "win/sysinfo.h"
#include "win/types.h"
#include "win/user.h"
#include "win/winspool.h"
