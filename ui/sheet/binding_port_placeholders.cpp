// Placeholder of the binding engine's port until the control behaviours answer: no combo box
// re-evaluates its states.
#include "ui/sheet/binding_port.h"

int Ctl_RefreshValueStates(MessageContext*, const DialogItem*) {
    return 1;
}
