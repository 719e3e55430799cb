// Directory search: FindFirstFileW takes a snapshot of the matching entries of one folder,
// sorted as NTFS lists them (by upper-cased name, "." and ".." first), and FindNextFileW
// hands them out. Patterns follow the DOS wildcard rules Windows applies ("*.*" is every name,
// "*." a name without extension, '?' may match nothing before a dot or at the end).
#include <dirent.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "files_internal.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::files {
namespace {

class FindObject : public KernelObject {
  public:
    std::mutex mutex;
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

enum class Token { kLiteral, kStar, kDosStar, kDosQm, kDosDot };

struct PatternItem {
    Token token;
    WCHAR c;
};

std::vector<PatternItem> Compile(std::u16string_view pattern) {
    std::vector<PatternItem> items;
    for (size_t i = 0; i < pattern.size(); ++i) {
        WCHAR c = pattern[i];
        WCHAR next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
        if (c == u'*') {
            items.push_back({next == u'.' ? Token::kDosStar : Token::kStar, 0});
        } else if (c == u'?') {
            items.push_back({Token::kDosQm, 0});
        } else if (c == u'.' && (next == u'*' || next == u'?' || next == 0)) {
            items.push_back({Token::kDosDot, 0});
        } else {
            items.push_back({Token::kLiteral, FoldCase(c)});
        }
    }
    return items;
}

// Matches by dynamic programming over (pattern item, name position), so no pattern of stars
// can make the search take exponential time.
bool Matches(const std::vector<PatternItem>& items, std::u16string_view name) {
    const size_t n = name.size();
    // A pattern of plain characters (the usual look for one file) matches name for name.
    if (std::all_of(items.begin(), items.end(),
                    [](const PatternItem& item) { return item.token == Token::kLiteral; })) {
        if (items.size() != n) return false;
        for (size_t j = 0; j < n; ++j)
            if (FoldCase(name[j]) != items[j].c) return false;
        return true;
    }
    const size_t lastDot = name.rfind(u'.');
    // reach[i][j]: items from i on match name from j on.
    std::vector<std::vector<char>> reach(items.size() + 1, std::vector<char>(n + 1, 0));
    reach[items.size()][n] = 1;
    for (size_t i = items.size(); i-- > 0;) {
        for (size_t j = n + 1; j-- > 0;) {
            const PatternItem& item = items[i];
            bool more = j < n;
            bool ok = false;
            switch (item.token) {
                case Token::kLiteral:
                    ok = more && FoldCase(name[j]) == item.c && reach[i + 1][j + 1];
                    break;
                case Token::kStar:
                    ok = reach[i + 1][j] || (more && reach[i][j + 1]);
                    break;
                case Token::kDosStar:
                    // Eats characters but never the name's last dot.
                    ok = reach[i + 1][j] ||
                         (more && (lastDot == std::u16string_view::npos || j < lastDot) &&
                          reach[i][j + 1]);
                    break;
                case Token::kDosQm:
                    ok = more && name[j] != u'.' ? reach[i + 1][j + 1] : reach[i + 1][j];
                    break;
                case Token::kDosDot:
                    ok = (more && name[j] == u'.' && reach[i + 1][j + 1]) ||
                         (!more && reach[i + 1][j]);
                    break;
            }
            reach[i][j] = ok;
        }
    }
    return reach[0][0];
}

bool MakeEntry(const std::string& host, std::u16string_view name, WIN32_FIND_DATAW* data) {
    HostInfo info;
    int err = 0;
    // Links and special files are not part of the machine's namespace.
    if (name.size() >= MAX_PATH || !StatHost(-1, host, &info, &err) ||
        !(info.directory || info.regular)) {
        return false;
    }
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = info.attributes;
    data->ftCreationTime = info.creation;
    data->ftLastAccessTime = info.access;
    data->ftLastWriteTime = info.write;
    data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.size);
    name.copy(data->cFileName, name.size());
    return true;
}

HANDLE FailFind(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The names of a folder that a plain name matched, remembered with the folder's identity and
// change time. Its names change only with its change time, which no caller can set back (the
// path mapping's memory of missing names rests on the same), so while that is the one seen the
// same names match; their facts are read afresh each time.
struct Listing {
    FolderStamp stamp;
    std::vector<std::string> names;  // as on the disk
};
constexpr size_t kMaxListings = 256;
std::mutex g_listingMutex;
std::unordered_map<std::string, Listing> g_listings;  // by folder and name

bool RememberedListing(const std::string& key, const struct stat& folder,
                       std::vector<std::string>* names) {
    std::lock_guard lock(g_listingMutex);
    const auto found = g_listings.find(key);
    if (found == g_listings.end() || !(found->second.stamp == FolderStampOf(folder))) return false;
    *names = found->second.names;
    return true;
}

void RememberListing(const std::string& key, const struct stat& folder,
                     std::vector<std::string> names) {
    if (!plat::HasSettled(folder)) return;
    std::lock_guard lock(g_listingMutex);
    if (g_listings.size() >= kMaxListings) g_listings.clear();
    g_listings.insert_or_assign(key, Listing{FolderStampOf(folder), std::move(names)});
}

const struct ListingReset {
    ListingReset() {
        plat::RegisterReset([] {
            std::lock_guard lock(g_listingMutex);
            g_listings.clear();
        });
    }
} g_listingReset;

}  // namespace
}  // namespace plat::files

using namespace plat::files;

extern "C" {

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFileName) return FailFind(ERROR_PATH_NOT_FOUND);
    if (!lpFindFileData) return FailFind(ERROR_INVALID_PARAMETER);
    // The pattern is the last component; everything before it names the folder.
    std::u16string_view raw(lpFileName);
    size_t sep = raw.find_last_of(u"\\/");
    std::u16string folder, pattern;
    if (sep != std::u16string_view::npos) {
        folder = raw.substr(0, sep + 1);
        pattern = raw.substr(sep + 1);
    } else if (raw.size() >= 2 && raw[1] == u':') {
        folder = raw.substr(0, 2);
        pattern = raw.substr(2);
    } else {
        folder = u".";
        pattern = raw;
    }
    if (pattern.empty()) return FailFind(ERROR_FILE_NOT_FOUND);
    if (pattern == u"*.*") pattern = u"*";
    std::u16string full;
    std::string host;
    DWORD error = 0;
    plat::PathLookup lookup;
    // A plain name matches only itself in any case; where the mapping has the folder but not
    // the name in any case, the listing would find nothing and need not be taken. A folder on
    // the way remembered missing is left to the look below, which settles it sooner.
    const bool plain = pattern.find_first_of(u"*?") == std::u16string::npos &&
                       pattern.back() != u'.' && pattern.back() != u' ';
    if (plain && plat::LexicalHostPath(folder, &host, &error) && !plat::MissedBefore(host) &&
        MapFilePath(lpFileName, &host, &error, &lookup) && lookup.onlyNameMissing) {
        return FailFind(ERROR_FILE_NOT_FOUND);
    }
    if (!plat::FullWindowsPath(folder, &full, &error) ||
        !MapFilePath(folder.c_str(), &host, &error, &lookup)) {
        return FailFind(error);
    }
    auto items = Compile(pattern);
    auto find = std::make_shared<FindObject>();
    std::vector<WIN32_FIND_DATAW> named;
    // The names a plain name matched in this folder as it still is: no listing.
    const bool remembering = plain && lookup.found && S_ISDIR(lookup.facts.st_mode);
    const std::string key = remembering ? host + '\0' + plat::ToUtf8(pattern) : std::string();
    std::vector<std::string> matched;
    if (remembering && RememberedListing(key, lookup.facts, &matched)) {
        for (const std::string& hostName : matched) {
            WIN32_FIND_DATAW data;
            if (MakeEntry(host + "/" + hostName, plat::FromUtf8(hostName), &data))
                named.push_back(data);
        }
    } else {
        // A folder the mapping found missing is not asked for again.
        DIR* dir = lookup.missing ? nullptr : opendir(host.c_str());
        if (lookup.missing) errno = ENOENT;
        if (!dir) return FailFind(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        while (dirent* e = readdir(dir)) {
            std::string_view hostName = e->d_name;
            if (hostName == "." || hostName == "..") continue;
            std::u16string name = plat::FromUtf8(hostName);
            if (plat::ToUtf8(name) != hostName) continue;  // not a name Windows could open
            if (!Matches(items, name)) continue;
            if (remembering) matched.emplace_back(hostName);
            WIN32_FIND_DATAW data;
            if (MakeEntry(host + "/" + e->d_name, name, &data)) named.push_back(data);
        }
        closedir(dir);
        if (remembering) RememberListing(key, lookup.facts, std::move(matched));
    }
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return plat::CompareNoCase(a.cFileName, b.cFileName) < 0;
    });
    // A drive's root has no "." and ".." entries; every other folder lists them first.
    if (full.size() > 3) {
        for (std::u16string_view dots : {u".", u".."}) {
            WIN32_FIND_DATAW data;
            std::string where = host + (dots.size() == 1 ? "" : "/..");
            if (Matches(items, dots) && MakeEntry(where, dots, &data)) {
                find->entries.push_back(data);
            }
        }
    }
    find->entries.insert(find->entries.end(), named.begin(), named.end());
    if (find->entries.empty()) return FailFind(ERROR_FILE_NOT_FOUND);
    *lpFindFileData = find->entries[0];
    find->next = 1;
    return plat::InsertHandle(std::move(find));
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto find = plat::LookupHandleAs<FindObject>(hFindFile);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(find->mutex);
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    if (!plat::LookupHandleAs<FindObject>(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hFindFile);
}

}  // extern "C"
