// Placeholders of the binding engine's port until the control behaviours and the shared item
// handlers answer: no combo box re-evaluates its states, and no label text is made.
#include "ui/sheet/binding_port.h"

int Ctl_RefreshValueStates(MessageContext*, const DialogItem*) {
    return 1;
}

WCHAR* Utl_BuildLabelText(const MessageContext*, const DialogItem*, const WCHAR*, UINT) {
    return nullptr;
}

WCHAR* Utl_BuildFeatureLabel(const MessageContext*, const DialogItem*, WORD, UINT) {
    return nullptr;
}
