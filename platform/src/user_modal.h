// The modal script's side inside the layer: the dialog loops hand it each modal dialog and
// record each modal call.
#pragma once

#include "plat/windows_script.h"

namespace plat::user {

void RunDialogScript(HWND window, const ModalCall& call);
void RecordModalCall(const ModalCall& call);

}  // namespace plat::user
