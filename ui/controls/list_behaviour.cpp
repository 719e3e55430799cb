// The behaviour shared by list boxes and combo boxes of setting values.
#include "ui/controls/control_behaviours.h"

INT_PTR Ctl_ComboBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*) {
    return 0;
}
INT_PTR Ctl_ListBoxBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                             const void*) {
    return 0;
}
