// A second process for the registry tests: it works on the machine root it is given, as
// another program of the same machine would, and exits 0 only when every call succeeded.
//   registry_peer <root> <user> set <key under HKCU> <value name> <text>
//   registry_peer <root> <user> crash <key under HKCU> <value name> <text>  (set, then SIGKILL)
//   registry_peer <root> <user> crash-many <key under HKCU> <count>  (values V0.. set one commit
//                                                                    each, then SIGKILL)
//   registry_peer <root> <user> delete <key under HKCU>
//   registry_peer <root> <user> race <tag> <count>
//   registry_peer <root> <user> first <tag>  (waits for its input to end, then a key and a
//                                              printer)
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

int SetText(const std::u16string& path, const std::u16string& name, const std::u16string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return 1;
    }
    LONG err =
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return err == ERROR_SUCCESS ? 0 : 1;
}

// Creates HKLM\SOFTWARE\Race\K<i> for i below count and writes the value <tag> = i into each,
// while the test process does the same with its own tag.
int Race(const std::u16string& tag, int count) {
    for (int i = 0; i < count; ++i) {
        std::u16string path = u"SOFTWARE\\Race\\K" + plat::FromUtf8(std::to_string(i));
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
            return 1;
        }
        DWORD value = static_cast<DWORD>(i);
        LONG err = RegSetValueExW(key, tag.c_str(), 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
        if (err != ERROR_SUCCESS) return 1;
    }
    return 0;
}

// The first use of a fresh machine root by many processes at once: all start together when the
// input they share ends, and each creates a key and installs a printer of its own.
int FirstUse(const std::u16string& tag) {
    for (;;) {
        char byte;
        const ssize_t n = read(0, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    std::u16string path = u"SOFTWARE\\First\\" + tag;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return 1;
    }
    RegCloseKey(key);
    plat::PrinterSetup printer;
    printer.name = tag;
    printer.dataFile = u"MODEL.DDD";
    return plat::AddTestPrinter(printer) == ERROR_SUCCESS ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    plat::SetMachineRoot(argv[1]);
    plat::SetCurrentUser(plat::FromUtf8(argv[2]));
    std::string mode = argv[3];
    if ((mode == "set" || mode == "crash") && argc == 7) {
        int result =
            SetText(plat::FromUtf8(argv[4]), plat::FromUtf8(argv[5]), plat::FromUtf8(argv[6]));
        // Dies with the database still open: nothing is flushed or closed on the way out.
        if (mode == "crash" && result == 0) raise(SIGKILL);
        return result;
    }
    if (mode == "crash-many" && argc == 6) {
        const std::u16string path = plat::FromUtf8(argv[4]);
        const int count = std::atoi(argv[5]);
        for (int i = 0; i < count; ++i) {
            const std::u16string n = plat::FromUtf8(std::to_string(i));
            if (SetText(path, u"V" + n, u"value " + n) != 0) return 1;
        }
        raise(SIGKILL);
        return 1;
    }
    if (mode == "delete" && argc == 5) {
        const std::u16string path = plat::FromUtf8(argv[4]);
        return RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS ? 0 : 1;
    }
    if (mode == "race" && argc == 6) return Race(plat::FromUtf8(argv[4]), std::atoi(argv[5]));
    if (mode == "first" && argc == 5) return FirstUse(plat::FromUtf8(argv[4]));
    return 2;
}
