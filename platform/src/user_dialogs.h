// What the property sheets take from the dialog manager: templates, creation from a parsed
// template, the modal loop and the names of templates in the record.
#pragma once

#include <optional>
#include <string>

#include "user_dialog_template.h"
#include "user_modal.h"
#include "win/user_dialogs.h"

namespace plat::user {

std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE instance, LPCWSTR name);
HWND CreateDialogFrom(const DialogTemplate& t, HINSTANCE instance, HWND owner, DLGPROC proc,
                      LPARAM param);
INT_PTR RunModal(HWND dialog, HWND owner, ModalCall call);
std::u16string TemplateName(LPCWSTR name);

}  // namespace plat::user
