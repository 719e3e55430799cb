// vqdialog's script mode: lines that act on an open dialog as a user would (tab, click, type,
// choose, check, key, picture, wait-idle), each followed by every control's id, class, text,
// state and value.
#pragma once

#include <cstdio>
#include <istream>
#include <string>

#include "win/types.h"

// Runs the script's lines on the dialog, printing to `out`; 0 when every line was applied, else
// 1 with the reason in `error` ("line 3: no control 1005"). With `endsWithDialog` (a dialog a
// line opened from another), the run ends once a line closed the dialog, and the lines after
// it are left for the dialog that opened it.
int RunDialogScript(HWND dialog, std::istream& script, std::FILE* out, std::string* error,
                    bool endsWithDialog = false);
