// Value notes and value pictures.
#include "ui/controls/control_behaviours.h"

INT_PTR Ctl_ValueNoteBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                               const void*) {
    return 0;
}
INT_PTR Ctl_ValuePictureBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                  const void*) {
    return 0;
}
