// The document-property file an application names in a DEVMODE: it is read, written or
// registered for deletion only when it lies directly in the user's own temporary folder, where
// the driver makes such files, so that a DEVMODE cannot steer the driver to any other file.
#pragma once

#include <windows.h>

bool Ui_IsOwnDocPropFile(const WCHAR* fileName);
