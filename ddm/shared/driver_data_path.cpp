// The driver data folder rule shared by vqddm's file calls and the driver's document-property
// files: the lexical checks come first, so that a name is refused before it is ever mapped.
#include "ddm/shared/driver_data_path.h"

#include <string_view>

#include "plat/machine.h"

std::u16string Dpf_DriverDataFolder() {
    return u"C:\\Users\\" + plat::CurrentUser() + u"\\AppData\\Local\\VQ\\Driver";
}

namespace {

bool IsDeviceName(std::u16string_view component) {
    // The name before any extension, without trailing spaces and dots, as Windows reads it.
    std::u16string base(component.substr(0, component.find(u'.')));
    while (!base.empty() && (base.back() == u' ' || base.back() == u'.'))
        base.pop_back();
    static constexpr std::u16string_view kNames[] = {u"CON", u"PRN",    u"AUX",
                                                     u"NUL", u"CONIN$", u"CONOUT$"};
    for (std::u16string_view n : kNames) {
        if (plat::CompareNoCase(base, n) == 0) return true;
    }
    if (base.size() == 4 && (plat::CompareNoCase(base.substr(0, 3), u"COM") == 0 ||
                             plat::CompareNoCase(base.substr(0, 3), u"LPT") == 0)) {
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
    DWORD error = 0;
    if (!plat::FullWindowsPath(name, full, &error)) return false;
    const std::u16string folder = Dpf_DriverDataFolder() + u"\\";
    if (full->size() <= folder.size() ||
        plat::CompareNoCase(std::u16string_view(*full).substr(0, folder.size()), folder) != 0) {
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
    std::string host;
    return plat::MapPath(*full, &host, &error);  // refuses links on the way
}
