// The control-type table: the default behaviour of each bound control type. Types 0 and 3 have
// none (a type-3 item always carries its own handler), so the framework leaves them alone. The
// picture's behaviour is the pictures layer's, named through its port.
#include "ui/controls/control_behaviours.h"
#include "ui/controls/picture_port.h"
#include "ui/controls/push_buttons.h"
#include "ui/sheet/control_port.h"

namespace {

struct ControlTypeRow {
    DWORD type;
    ItemHandler behaviour;
};

constexpr ControlTypeRow kControlTypeTable[] = {
    {kControlCombo, Ctl_ComboBehaviour},
    {kControlList, Ctl_ListBoxBehaviour},
    {kControlEdit, Ctl_EditBehaviour},
    {kControlRadio, Ctl_RadioGroupBehaviour},
    {kControlCheck, Ctl_CheckBoxBehaviour},
    {kControlPushButton, Ctl_PushButtonBehaviour},
    {kControlScrollBar, Ctl_ScrollBarBehaviour},
    {kControlSpin, Ctl_SpinBehaviour},
    {kControlLabel, Ctl_LabelBehaviour},
    {kControlValueNote, Ctl_ValueNoteBehaviour},
    {kControlTrackbar, Ctl_TrackbarBehaviour},
    {kControlValuePicture, Ctl_ValuePictureBehaviour},
    {kControlPicture, Ctl_PictureBehaviour},
    {kControlConstraintState, Ctl_ConstraintStateBehaviour},
    {0, nullptr},
};

}  // namespace

ItemHandler Ctl_FindControlType(WORD controlType) {
    for (const ControlTypeRow* row = kControlTypeTable; row->behaviour; ++row) {
        if (LOWORD(row->type) == controlType) return row->behaviour;
    }
    return nullptr;
}
