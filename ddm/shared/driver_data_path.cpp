// The driver data folder rule shared by vqddm's file calls and the driver's document-property
// files: the lexical checks come first, so that a name is refused before it is ever mapped.
#include "ddm/shared/driver_data_path.h"

#include <windows.h>

#include <string_view>

std::u16string Dpf_DriverDataFolder() {
    WCHAR user[257] = {};  // a user name has at most 256 characters
    DWORD size = 257;
    if (!GetUserNameW(user, &size)) user[0] = 0;
    return u"C:\\Users\\" + std::u16string(user) + u"\\AppData\\Local\\VQ\\Driver";
}

namespace {

// Windows's case-insensitive comparison of names, of two pieces of text.
bool SameNoCase(std::u16string_view a, std::u16string_view b) {
    return lstrcmpiW(std::u16string(a).c_str(), std::u16string(b).c_str()) == 0;
}

bool IsDeviceName(std::u16string_view component) {
    // The name before any extension, without trailing spaces and dots, as Windows reads it.
    std::u16string base(component.substr(0, component.find(u'.')));
    while (!base.empty() && (base.back() == u' ' || base.back() == u'.'))
        base.pop_back();
    static constexpr std::u16string_view kNames[] = {u"CON", u"PRN",    u"AUX",
                                                     u"NUL", u"CONIN$", u"CONOUT$"};
    for (std::u16string_view n : kNames) {
        if (SameNoCase(base, n)) return true;
    }
    if (base.size() == 4 &&
        (SameNoCase(base.substr(0, 3), u"COM") || SameNoCase(base.substr(0, 3), u"LPT"))) {
        return base[3] >= u'0' && base[3] <= u'9';
    }
    return false;
}

}  // namespace

bool Dpf_AllowedPath(const std::u16string& name, std::u16string* full) {
    if (name.size() >= 2 && (name[0] == u'\\' || name[0] == u'/') &&
        (name[1] == u'\\' || name[1] == u'/')) {
        return false;  // UNC names and the \\.\ and \\?\ namespaces
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(u"\\/", start);
        if (end == std::u16string::npos) end = name.size();
        if (name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    // Asked for its size first, as a name may be longer than MAX_PATH.
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return false;
    full->assign(size, u'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), size, full->data(), nullptr);
    if (length == 0 || length >= size) return false;
    full->resize(length);
    const std::u16string folder = Dpf_DriverDataFolder() + u"\\";
    if (full->size() <= folder.size() ||
        !SameNoCase(std::u16string_view(*full).substr(0, folder.size()), folder)) {
        return false;
    }
    const std::u16string_view rest = std::u16string_view(*full).substr(folder.size());
    if (rest.find(u':') != std::u16string_view::npos) return false;  // streams, drives
    start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find(u'\\', start);
        if (end == std::u16string_view::npos) end = rest.size();
        const std::u16string_view part = rest.substr(start, end - start);
        if (part.empty() || IsDeviceName(part)) return false;
        start = end + 1;
    }
    // A name that is there, or is missing, may be used; one that cannot be looked at (a link on
    // the way, which the file calls never follow) may not.
    if (GetFileAttributesW(full->c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
