// The keyboard the machine reports. Drivers ask for its OEM subtype to tell a PC-98 machine,
// whose parallel ports differ, from a PC/AT one.
#include "facts_internal.h"
#include "win/user.h"

extern "C" int WINAPI GetKeyboardType(int typeFlag) {
    const auto [type, subtype] = plat::KeyboardType();
    switch (typeFlag) {
        case 0:
            return type;
        case 1:
            return subtype;
        case 2:
            return 12;  // function keys of an enhanced keyboard
        default:
            return 0;
    }
}
