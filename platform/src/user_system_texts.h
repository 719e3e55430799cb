// The texts the window manager itself puts on screen (the buttons of property sheets, wizards
// and message boxes, a sheet's "Properties" caption, a message box's default caption), in the
// user's interface language as Windows takes them from its own resources; English where the
// language is not one the layer carries.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace plat::user {

enum class SystemText {
    Ok,
    Cancel,
    Apply,
    Help,
    Back,
    Next,
    Finish,
    Close,
    Abort,
    Retry,
    Ignore,
    Yes,
    No,
    TryAgain,
    Continue,
    Error,  // a message box's caption when the caller gives none
    kCount
};

// The text in `language`'s table, or English's where the layer has no table for it.
const char16_t* SystemTextIn(LANGID language, SystemText which);
// The same in the user's interface language (GetUserDefaultUILanguage).
const char16_t* SystemTextOf(SystemText which);
// A sheet's caption with PSH_PROPTITLE: "<caption> Properties" in the user's language, as
// Windows since 2000 writes it (Windows 95 wrote "Properties for <caption>").
std::u16string PropertiesTitle(std::u16string_view caption);

}  // namespace plat::user
