// Our Windows layer: the driver code includes this as it would include the platform header.
// Each topic header declares the calls of one area; later areas add theirs here. As on Windows,
// the windows, controls, dialogs and common dialogs come with it, while the common controls
// and property sheets (commctrl.h, prsht.h) are included on their own. The window side's
// device contexts (gdi_dc.h) stay out, so that the renderer's code cannot draw through them.
#pragma once

#include "win/atoms.h"
#include "win/codepage.h"
#include "win/com.h"
#include "win/commdlg.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/gdi_bitmaps.h"
#include "win/gdi_engine.h"
#include "win/gdi_regions.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/library.h"
#include "win/network.h"
#include "win/print_monitor.h"
#include "win/printer_ui.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/services.h"
#include "win/spooler_impersonation.h"
#include "win/strings.h"
#include "win/sysinfo.h"
#include "win/types.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"
#include "win/user_resources.h"
#include "win/user_windows.h"
#include "win/winsock.h"
#include "win/winspool.h"
