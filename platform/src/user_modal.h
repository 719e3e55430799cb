// The modal user's side inside the layer: the dialog loops hand it each modal dialog and tell
// it each modal call.
#pragma once

#include "test_hooks.h"

namespace plat::user {

using ModalCall = hooks::ModalRecord;
using ModalKind = hooks::ModalKind;

void HandDialogToUser(HWND window, const ModalCall& call);
void RecordModalCall(const ModalCall& call);

}  // namespace plat::user
