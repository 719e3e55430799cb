// The spooler's impersonation calls for code it runs on a client's behalf: a monitor steps out
// to the spooler's own identity for a call and returns to the client's after it.
#pragma once

#include "win/types.h"

extern "C" {
// The token of the client being impersonated, to hand back to ImpersonatePrinterClient.
HANDLE WINAPI RevertToPrinterSelf(void);
BOOL WINAPI ImpersonatePrinterClient(HANDLE token);
}
