// The edit, check-box, constraint-state, radio, scroll-bar, trackbar, spin and label behaviours
// before they are built: each answers 0 and does nothing. This file goes when they exist.
#include "ui/controls/control_behaviours.h"

// A placeholder answers 0 without reading an argument, so null pointers and every message are
// acceptable. The signatures have to stay those of control_behaviours.h, because the control-type
// table stores the addresses of the behaviours. Ctl_FindControlType stops at the first row with a
// null behaviour, so a null entry in place of a placeholder would also hide every control type
// listed after it.
INT_PTR Ctl_EditBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*) {
    return 0;
}
INT_PTR Ctl_RadioGroupBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                const void*) {
    return 0;
}
INT_PTR Ctl_CheckBoxBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                              const void*) {
    return 0;
}
INT_PTR Ctl_ScrollBarBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                               const void*) {
    return 0;
}
INT_PTR Ctl_SpinBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*) {
    return 0;
}
INT_PTR Ctl_LabelBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*) {
    return 0;
}
INT_PTR Ctl_TrackbarBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                              const void*) {
    return 0;
}
INT_PTR Ctl_ConstraintStateBehaviour(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                     const void*) {
    return 0;
}
// An editable combo box borrows this and the three functions below, so they have to exist beside
// the behaviours.
int Ctl_InitEditField(HWND, MessageContext*, const DialogItem*, const EditControlData*) {
    return 0;
}
int Ctl_ShowEditValue(MessageContext*, const DialogItem*, const EditControlData*) {
    return 0;
}
int Ctl_StoreEditValue(MessageContext*, UINT, const DialogItem*, const EditControlData*, int) {
    return 0;
}
int Ctl_DropEditScratch(MessageContext*, const DialogItem*) {
    return 0;
}
