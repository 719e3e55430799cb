// The document-property file an application names in a DEVMODE (setting 374): it is read,
// written or registered for deletion only when it is a plain file in the user's own driver data
// folder, where the driver makes such files, so that a DEVMODE cannot steer the driver to any
// other file (the rule vqddm's file calls follow too).
#pragma once

#include <windows.h>

bool Ui_IsOwnDocPropFile(const WCHAR* fileName);
