// The thin wrappers around the common-controls tooltip window that the framework and the pages
// use for all their tooltips. Tools are named by their owner window and id; texts are given or
// are string ids of the resource module.
#pragma once

#include <windows.h>

int Ctl_AddTooltip(HWND owner, HWND tooltip, UINT id, UINT flags, const WCHAR* text);
int Ctl_UpdateTooltipText(HWND owner, HWND tooltip, UINT id, UINT flags, const WCHAR* text);
int Ctl_SetTooltipRect(HWND owner, HWND tooltip, UINT id, UINT flags, const RECT* rect);
