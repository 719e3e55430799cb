#include "ui/library/doc_prop_file.h"

#include <string>

#include "plat/machine.h"
#include "win/files.h"

bool Ui_IsOwnDocPropFile(const WCHAR* fileName) {
    if (!fileName) return false;
    WCHAR folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH) return false;
    std::u16string own(folder, n);
    if (own.back() != u'\\') own += u'\\';
    const std::u16string name(fileName);
    if (name.size() <= own.size() ||
        plat::CompareNoCase(std::u16string_view(name).substr(0, own.size()), own) != 0)
        return false;
    // A bare file name in that folder: no further folder, no way out of it.
    const std::u16string_view rest = std::u16string_view(name).substr(own.size());
    return rest.find_first_of(u"\\/:") == std::u16string_view::npos && rest != u"." &&
           rest != u"..";
}
