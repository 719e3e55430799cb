// The fax page's handlers: the page's own item at activation, and the phonebook button, which
// opens the fax front end's phonebook over a folder it names in the user's registry.
#pragma once

#include <windows.h>

#include <string>

#include "ui/sheet/message_context.h"

inline constexpr int kPhonebookButton = 6010;

INT_PTR Ui_FaxPageOnNotify(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData);
INT_PTR Ui_FaxPhonebookButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData);
// The phonebook folder made ready (created where missing) and named under the registry key;
// 1 with the folder in `folder`.
int Ui_PreparePhonebookFolder(std::u16string* folder);
