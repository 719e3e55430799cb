// Whether the process runs for a member of the local Administrators group, asked by the
// settings pages that only an administrator may change.
#pragma once

#include <windows.h>

// 1 when the process token holds BUILTIN\Administrators (S-1-5-32-544) as a group that counts
// for access; a group present only to deny access does not. 0 otherwise or on any failure.
int Sys_IsUserAdmin();
