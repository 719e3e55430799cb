// Placeholders of the binding engine's port until the shared item handlers answer: no label
// text is made.
#include "ui/sheet/binding_port.h"

WCHAR* Utl_BuildLabelText(const MessageContext*, const DialogItem*, const WCHAR*, UINT) {
    return nullptr;
}

WCHAR* Utl_BuildFeatureLabel(const MessageContext*, const DialogItem*, WORD, UINT) {
    return nullptr;
}
