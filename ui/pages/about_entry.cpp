// The About dialog's tables: its link button and the model picture beside the texts.
#include <iterator>

#include "ui/controls/control_behaviours.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_entries.h"
#include "ui/pictures/picture_control.h"

namespace {

constexpr int kLinkButton = 1353;
constexpr WORD kPictureControlType = 3;
// The button opens the model's own link.
constexpr int kLinkText = kModelLinkText;
constexpr ButtonAction kLinkAction = {kButtonDocument, &kLinkText};
constexpr SettingBinding kLinkBinding[] = {{0x900D, 3}};
constexpr DialogItem kDialog8Items[] = {
    {kLinkButton, 1, kLinkBinding, kControlPushButton, nullptr, &kLinkAction, kLinkButton, 9154,
     nullptr},
    {1217, 0, nullptr, kPictureControlType, Pic_PictureItemHandler, nullptr, kNoStringId,
     kNoStringId, nullptr},
};
constexpr HelpMapEntry kDialog8Help[] = {{1353, 10000}, {1092, 99010}, {0, 0}};
constexpr DialogLayout kDialog8Layout = {
    kDialog8Items, static_cast<DWORD>(std::size(kDialog8Items)), 9999, kDialog8Help, nullptr, 0};

}  // namespace

const DialogEntry kDialog8Entry = {8, &kDialog8Layout, nullptr};
const SubDialogDescriptor kDialog8Descriptor = {510, Abt_DialogProc, 8, kNoStringId, 0};
