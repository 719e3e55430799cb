// The keyboard the machine reports. Drivers ask for its OEM subtype to tell a PC-98 machine,
// whose parallel ports differ, from a PC/AT one.
#include <mutex>

#include "plat/facts.h"
#include "plat/machine.h"
#include "win/user.h"

namespace {

struct Keyboard {
    int type = 4;  // enhanced 101/102 keys
    int subtype = 0;
};

std::mutex g_mutex;
Keyboard g_keyboard;

struct Registrar {
    Registrar() {
        plat::RegisterReset([] {
            std::lock_guard lock(g_mutex);
            g_keyboard = Keyboard{};
        });
    }
} g_registrar;

}  // namespace

namespace plat {

void SetKeyboardType(int type, int subtype) {
    std::lock_guard lock(g_mutex);
    g_keyboard = {type, subtype};
}

}  // namespace plat

extern "C" int WINAPI GetKeyboardType(int typeFlag) {
    std::lock_guard lock(g_mutex);
    switch (typeFlag) {
        case 0:
            return g_keyboard.type;
        case 1:
            return g_keyboard.subtype;
        case 2:
            return 12;  // function keys of an enhanced keyboard
        default:
            return 0;
    }
}
