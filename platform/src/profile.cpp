// Profile files. Each call looks at the file, so other processes' writes are seen at once: a
// file read before is read again unless the look shows the same file unchanged since (identity,
// size and change times, kept only once the file has settled); each write replaces the file
// through a temporary file and a rename, so a crash leaves the old or the new file and never a
// half one. New files are UTF-16LE with a byte-order mark (what
// Windows reads as a Unicode profile); UTF-8 files keep their encoding when rewritten.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "files_internal.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "utf8_codec.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/profile.h"

namespace {

// Larger files are refused rather than read half or rewritten from a partial read.
constexpr size_t kMaxFileBytes = 16u << 20;
constexpr std::u16string_view kWindowsFolder = u"C:\\Windows\\";

std::mutex g_mutex;

// Names of the temporary files of rewrites: "<file>" + kTempMark + six random characters.
constexpr std::string_view kTempMark = ".vqtmp-";

// Serialises read-modify-write of profile files across the processes of one machine, so two
// writers never lose each other's update.
class MachineProfileLock {
  public:
    MachineProfileLock() = default;
    ~MachineProfileLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    MachineProfileLock(const MachineProfileLock&) = delete;
    MachineProfileLock& operator=(const MachineProfileLock&) = delete;

    // False with the Win32 error when the lock cannot be had: a write without it could lose
    // another process's update, so it is not made.
    bool Take(DWORD* error) {
        std::string folder = plat::MachineRoot() + "/system";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        fd_ = open((folder + "/profile.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                   0644);
        while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) *error = plat::files::ErrorFromErrno(errno);
        return fd_ >= 0;
    }

  private:
    int fd_ = -1;
};

// Every writer holds the machine's lock while its temporary file exists, so one found by the
// holder of the lock was left by a writer that died: it goes before the next rewrite.
void RemoveStaleTemporaries(const std::string& host) {
    std::string folder = host.substr(0, host.rfind('/'));
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string_view name(e->d_name);
        size_t mark = name.rfind(kTempMark);
        if (mark == std::string_view::npos || name.size() - mark != kTempMark.size() + 6) continue;
        struct stat st;
        std::string path = folder + "/" + e->d_name;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    }
    closedir(d);
}

enum class Encoding { Utf16Le, Utf8, Utf8Bom };

struct Entry {
    std::u16string_view key;
    std::u16string_view value;
    bool hasEquals = false;
    size_t line = 0;
};

struct Section {
    std::u16string_view name;
    size_t header = 0;
    size_t end = 0;  // one past the last entry line (comments and blanks after it stay outside)
    std::vector<Entry> entries;
};

struct Profile {
    bool exists = false;
    Encoding encoding = Encoding::Utf16Le;
    std::vector<std::u16string> lines;
};

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Decodes the file: a byte-order mark decides; without one, valid UTF-8 is UTF-8 and anything
// else is taken byte for byte as Latin-1 (an ANSI file from Windows) and rewritten as UTF-16.
std::u16string Decode(const std::string& bytes, Encoding* encoding) {
    std::u16string text;
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() >= 2 && in[0] == 0xFF && in[1] == 0xFE) {
        *encoding = Encoding::Utf16Le;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(le::Load16(in + i)));
        return text;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        *encoding = Encoding::Utf8Bom;
        return plat::FromUtf8(std::string_view(bytes).substr(3));
    }
    if (!bytes.empty() && plat::utf8::IsValid(in, bytes.size())) {
        *encoding = Encoding::Utf8;
        return plat::FromUtf8(bytes);
    }
    *encoding = Encoding::Utf16Le;
    for (char b : bytes)
        text.push_back(static_cast<unsigned char>(b));
    return text;
}

std::string Encode(const std::u16string& text, Encoding encoding) {
    if (encoding == Encoding::Utf8) return plat::ToUtf8(text);
    if (encoding == Encoding::Utf8Bom) return "\xEF\xBB\xBF" + plat::ToUtf8(text);
    std::string bytes(2 + text.size() * 2, '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    le::Store16(out, 0xFEFF);
    for (size_t i = 0; i < text.size(); ++i)
        le::Store16(out + 2 + 2 * i, text[i]);
    return bytes;
}

// Windows keeps a profile named without a folder in the Windows folder.
bool HostPathOf(LPCWSTR fileName, std::string* host, bool* inWindowsFolder,
                plat::PathLookup* lookup, DWORD* error) {
    std::u16string name = fileName ? std::u16string(fileName) : u"win.ini";
    bool bare = name.find_first_of(u"\\/") == std::u16string::npos &&
                !(name.size() >= 2 && name[1] == u':');
    *inWindowsFolder = bare;
    if (bare) name.insert(0, kWindowsFolder);
    return plat::MapPath(name, host, error, lookup);
}

// HostPathOf, `*found` false when the look found the file missing.
bool HostPathOf(LPCWSTR fileName, std::string* host, bool* inWindowsFolder, bool* found,
                DWORD* error) {
    plat::PathLookup lookup;
    if (!HostPathOf(fileName, host, inWindowsFolder, &lookup, error)) return false;
    *found = !lookup.missing;
    return true;
}

// Reads the file; false only when it exists but cannot be read whole. A file the look found
// missing is not asked for again.
bool Load(const std::string& host, bool found, Profile* profile, DWORD* error) {
    if (!found) return true;
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        *error = errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
        return false;
    }
    std::string bytes;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= kMaxFileBytes;
    char chunk[65536];
    while (ok) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(chunk, static_cast<size_t>(n));
        ok = bytes.size() <= kMaxFileBytes;
    }
    close(fd);
    if (!ok) {
        *error = ERROR_FILE_INVALID;
        return false;
    }
    profile->exists = true;
    std::u16string text = Decode(bytes, &profile->encoding);
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
        if (i < text.size() || start < text.size())
            profile->lines.push_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return true;
}

// Sections in file order; lines before the first header belong to none and comments
// (";" first) are kept in the file but never reported.
std::vector<Section> Parse(const Profile& profile) {
    std::vector<Section> sections;
    for (size_t i = 0; i < profile.lines.size(); ++i) {
        std::u16string_view line = Trim(profile.lines[i]);
        if (!line.empty() && line.front() == u'[') {
            line.remove_prefix(1);
            size_t close = line.find(u']');
            Section s;
            s.name = Trim(line.substr(0, close));
            s.header = i;
            s.end = i + 1;
            sections.push_back(s);
            continue;
        }
        if (line.empty() || line.front() == u';' || sections.empty()) continue;
        Entry e;
        e.line = i;
        size_t eq = line.find(u'=');
        e.hasEquals = eq != std::u16string_view::npos;
        e.key = Trim(line.substr(0, eq));
        if (e.hasEquals) e.value = Trim(line.substr(eq + 1));
        sections.back().entries.push_back(e);
        sections.back().end = i + 1;
    }
    return sections;
}

const Section* FindSection(const std::vector<Section>& sections, std::u16string_view name) {
    for (const auto& s : sections)
        if (plat::CompareNoCase(s.name, name) == 0) return &s;
    return nullptr;
}

const Entry* FindEntry(const Section& section, std::u16string_view key) {
    for (const auto& e : section.entries)
        if (plat::CompareNoCase(e.key, key) == 0) return &e;
    return nullptr;
}

std::u16string_view StripQuotes(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A single text: cut to size - 1 characters, so a cut answer is size - 1.
DWORD CopyText(std::u16string_view text, LPWSTR buffer, DWORD size) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// A list of texts, each ended by a zero and the list by another. A list that does not fit is cut
// inside its last text and closed with two zeros: the answer is then size - 2.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size) {
    size_t total = 1;
    for (const auto& item : items)
        total += item.size() + 1;
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    if (items.empty()) {
        buffer[0] = buffer[1] = 0;
        return 0;
    }
    if (total <= size) {
        size_t at = 0;
        for (const auto& item : items) {
            std::memcpy(buffer + at, item.data(), item.size() * sizeof(char16_t));
            at += item.size();
            buffer[at++] = 0;
        }
        buffer[at] = 0;
        return static_cast<DWORD>(at);
    }
    size_t room = size - 2, at = 0;
    for (const auto& item : items) {
        if (at >= room) break;
        size_t n = item.size() < room - at ? item.size() : room - at;
        std::memcpy(buffer + at, item.data(), n * sizeof(char16_t));
        at += n;
        if (at < room) buffer[at++] = 0;
    }
    buffer[size - 2] = buffer[size - 1] = 0;
    return size - 2;
}

bool HasLineBreak(std::u16string_view s) {
    return s.find_first_of(u"\r\n") != std::u16string_view::npos;
}

bool WriteWhole(const std::string& host, const std::string& bytes, DWORD* error) {
    std::string tmp = host + std::string(kTempMark) + "XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                 : errno == EACCES                   ? ERROR_ACCESS_DENIED
                                                     : ERROR_CANTWRITE;
        return false;
    }
    struct stat st;
    fchmod(fd, stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    int saved = errno;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), host.c_str()) != 0) {
        saved = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmp.c_str());
        *error = saved == ENOSPC ? ERROR_DISK_FULL : ERROR_CANTWRITE;
    }
    return ok;
}

bool Store(const std::string& host, const Profile& profile, bool inWindowsFolder, DWORD* error) {
    std::u16string text;
    for (const auto& line : profile.lines) {
        text += line;
        text += u"\r\n";
    }
    if (inWindowsFolder) {
        // Every Windows machine has its Windows folder; a fresh machine root may not yet.
        std::error_code ec;
        std::filesystem::create_directories(host.substr(0, host.rfind('/')), ec);
    }
    return WriteWhole(host, Encode(text, profile.encoding), error);
}

// A file read and parsed, shared by the reads that find it unchanged; the sections view its
// lines, so the two never part.
struct ParsedProfile {
    Profile profile;
    std::vector<Section> sections;
};

// What tells one state of a file from any later one: a rewrite renames another file into place
// (another identity) and any change in place moves the change time, which no caller can set.
struct FileStamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    time_t mtimeSec, ctimeSec;
    long mtimeNsec, ctimeNsec;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_dev,         st.st_ino,          st.st_size,        st.st_mtim.tv_sec,
                     st.st_ctim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_nsec};
}

constexpr size_t kMaxParsed = 32;
// By host path, under g_mutex.
std::unordered_map<std::string, std::pair<FileStamp, std::shared_ptr<const ParsedProfile>>>
    g_parsed;

// The host path each name of a kept parse was mapped to, with the machine root's generation
// and the stamp of the file's folder then (a name added there may map the name elsewhere);
// under g_mutex.
struct KnownHost {
    uint64_t generation;
    std::string host;
    FileStamp folder;
};
std::unordered_map<std::u16string, KnownHost> g_hostOf;

std::string FolderOf(const std::string& host) {
    const size_t cut = host.rfind('/');
    return cut == std::string::npos || cut == 0 ? std::string("/") : host.substr(0, cut);
}

const struct ParsedReset {
    ParsedReset() {
        plat::RegisterReset([] {
            std::lock_guard lock(g_mutex);
            g_parsed.clear();
            g_hostOf.clear();
        });
    }
} g_parsedReset;

// The file as it is now, with g_mutex held; null with the error when it cannot be read. The
// stamp kept is the look's, taken before the read: a change after the look gives the next look
// another stamp, so a kept parse is never older than the file the look saw.
std::shared_ptr<const ParsedProfile> ReadParsed(LPCWSTR fileName, DWORD* error) {
    // A name read before is looked at where it led: the same file (device and inode) in the same
    // state is the parse kept, whatever became of the folders on the way; anything else takes
    // the full mapping. A model's open reads its configuration file several times.
    const std::u16string name = fileName ? std::u16string(fileName) : std::u16string();
    const uint64_t generation = plat::MachineRootGeneration();
    std::string host;
    plat::PathLookup lookup;
    bool mapped = false;
    if (const auto known = g_hostOf.find(name);
        fileName && known != g_hostOf.end() && known->second.generation == generation) {
        struct stat st, folder;
        const std::string& knownHost = known->second.host;
        if (lstat(FolderOf(knownHost).c_str(), &folder) == 0 &&
            StampOf(folder) == known->second.folder) {
            // The folder is as it was, so the name still leads to the same file: a file that
            // keeps changing (written again between reads) is read again without mapping its
            // name afresh.
            const int looked = lstat(knownHost.c_str(), &st);
            if (looked == 0 && S_ISREG(st.st_mode)) {
                const auto kept = g_parsed.find(knownHost);
                if (kept != g_parsed.end() && kept->second.first == StampOf(st))
                    return kept->second.second;
                host = knownHost;
                lookup.found = true;
                lookup.facts = st;
                mapped = true;
            }
        }
    }
    bool inWindows = false;
    if (!mapped && !HostPathOf(fileName, &host, &inWindows, &lookup, error)) return nullptr;
    const bool stamped = lookup.found && S_ISREG(lookup.facts.st_mode);
    const auto kept = g_parsed.find(host);
    if (kept != g_parsed.end()) {
        if (stamped && kept->second.first == StampOf(lookup.facts)) return kept->second.second;
        g_parsed.erase(kept);
    }
    auto parsed = std::make_shared<ParsedProfile>();
    if (!Load(host, !lookup.missing, &parsed->profile, error)) return nullptr;
    parsed->sections = Parse(parsed->profile);
    if (!mapped && stamped && fileName) {
        if (g_hostOf.size() >= kMaxParsed) g_hostOf.clear();
        // The folder is looked at after the mapping, so only a settled one vouches that no name
        // came in between.
        struct stat folder;
        if (lstat(FolderOf(host).c_str(), &folder) == 0 && plat::HasSettled(folder))
            g_hostOf.insert_or_assign(name, KnownHost{generation, host, StampOf(folder)});
    }
    if (stamped && parsed->profile.exists && plat::HasSettled(lookup.facts)) {
        if (g_parsed.size() >= kMaxParsed) {
            g_parsed.clear();
            g_hostOf.clear();
        }
        g_parsed.emplace(host, std::pair{StampOf(lookup.facts), parsed});
    }
    return parsed;
}

DWORD ReadList(LPCWSTR fileName, LPWSTR buffer, DWORD size,
               std::vector<std::u16string> (*collect)(const std::vector<Section>&, LPCWSTR),
               LPCWSTR section) {
    if (!buffer || size == 0) return 0;
    DWORD error = 0;
    bool exists = false;
    std::vector<std::u16string> items;
    {
        std::lock_guard lock(g_mutex);
        if (auto parsed = ReadParsed(fileName, &error)) {
            exists = parsed->profile.exists;
            items = collect(parsed->sections, section);
        }
    }
    if (error) SetLastError(error);
    if (!error && !exists) SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyList(items, buffer, size);
}

std::vector<std::u16string> SectionNames(const std::vector<Section>& sections, LPCWSTR) {
    std::vector<std::u16string> names;
    for (const auto& s : sections)
        if (FindSection(sections, s.name) == &s) names.emplace_back(s.name);
    return names;
}

std::vector<std::u16string> KeyNames(const std::vector<Section>& sections, LPCWSTR section) {
    std::vector<std::u16string> keys;
    if (const Section* s = FindSection(sections, section))
        for (const auto& e : s->entries)
            keys.emplace_back(e.key);
    return keys;
}

std::vector<std::u16string> SectionLines(const std::vector<Section>& sections, LPCWSTR section) {
    std::vector<std::u16string> lines;
    if (const Section* s = FindSection(sections, section)) {
        for (const auto& e : s->entries) {
            std::u16string line(e.key);
            if (e.hasEquals) (line += u'=') += e.value;
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// Finds the value of a key; false when the file, section or key is missing.
bool LookUp(LPCWSTR section, LPCWSTR key, LPCWSTR fileName, std::u16string* value) {
    DWORD error = 0;
    bool found = false;
    {
        std::lock_guard lock(g_mutex);
        if (auto parsed = ReadParsed(fileName, &error)) {
            if (const Section* s = FindSection(parsed->sections, section)) {
                if (const Entry* e = FindEntry(*s, key)) {
                    *value = StripQuotes(e->value);
                    found = true;
                }
            }
        }
    }
    if (!found) SetLastError(error ? error : ERROR_FILE_NOT_FOUND);
    return found;
}

}  // namespace

extern "C" {

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText,
                                      LPWSTR buffer, DWORD size, LPCWSTR fileName) {
    if (!buffer || size == 0) return 0;
    if (!section) return ReadList(fileName, buffer, size, SectionNames, nullptr);
    if (!key) return ReadList(fileName, buffer, size, KeyNames, section);
    std::u16string value;
    if (LookUp(section, key, fileName, &value)) return CopyText(value, buffer, size);
    // Windows drops the default's trailing blanks.
    std::u16string_view fallback = defaultText ? std::u16string_view(defaultText) : u"";
    while (!fallback.empty() && IsBlank(fallback.back()))
        fallback.remove_suffix(1);
    return CopyText(fallback, buffer, size);
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue,
                                  LPCWSTR fileName) {
    std::u16string value;
    if (!section || !key || !LookUp(section, key, fileName, &value) || value.empty())
        return static_cast<UINT>(defaultValue);
    // The leading decimal number; text that does not start with one is 0. Digits past 32 bits
    // wrap as Windows lets them.
    size_t i = 0;
    bool negative = false;
    if (value[0] == u'-' || value[0] == u'+') negative = value[i++] == u'-';
    UINT number = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i)
        number = number * 10u + static_cast<UINT>(value[i] - u'0');
    return negative ? 0u - number : number;
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size,
                                       LPCWSTR fileName) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return ReadList(fileName, buffer, size, SectionLines, section);
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName) {
    return ReadList(fileName, buffer, size, SectionNames, nullptr);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                       LPCWSTR fileName) {
    if (!section) {
        // All three null asks Windows to flush its cache; there is none.
        if (!key && !value) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string_view name = Trim(section);
    std::u16string_view keyName = key ? Trim(key) : std::u16string_view();
    // Names and values that would break the line structure are refused rather than written:
    // they would turn into other sections or keys when the file is read back.
    if (HasLineBreak(name) || name.find(u']') != std::u16string_view::npos ||
        (key && (HasLineBreak(keyName) || keyName.find(u'=') != std::u16string_view::npos ||
                 (!keyName.empty() && (keyName[0] == u'[' || keyName[0] == u';')))) ||
        (value && HasLineBreak(value))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    std::lock_guard lock(g_mutex);
    MachineProfileLock machineLock;
    std::string host;
    bool inWindows = false;
    bool present = false;
    DWORD error = 0;
    Profile profile;
    if (!machineLock.Take(&error) || !HostPathOf(fileName, &host, &inWindows, &present, &error) ||
        !Load(host, present, &profile, &error)) {
        SetLastError(error);
        return FALSE;
    }
    RemoveStaleTemporaries(host);
    auto sections = Parse(profile);
    std::vector<bool> drop(profile.lines.size(), false);
    bool changed = false;

    if (!key || !value) {
        // Every occurrence goes, so that a duplicate never reappears in the deleted one's place.
        for (const auto& s : sections) {
            if (plat::CompareNoCase(s.name, name) != 0) continue;
            if (!key) {
                size_t next = profile.lines.size();
                for (const auto& other : sections)
                    if (other.header > s.header) {
                        next = other.header;
                        break;
                    }
                for (size_t i = s.header; i < next; ++i)
                    drop[i] = true;
                changed = true;
                continue;
            }
            for (const auto& e : s.entries)
                if (plat::CompareNoCase(e.key, keyName) == 0) drop[e.line] = changed = true;
        }
        if (!changed) return TRUE;
        std::vector<std::u16string> kept;
        for (size_t i = 0; i < profile.lines.size(); ++i)
            if (!drop[i]) kept.push_back(std::move(profile.lines[i]));
        profile.lines = std::move(kept);
    } else {
        std::u16string line = std::u16string(keyName) + u"=" + std::u16string(value);
        const Section* s = FindSection(sections, name);
        const Entry* e = s ? FindEntry(*s, keyName) : nullptr;
        if (e) {
            // The line keeps the key as the file spells it.
            profile.lines[e->line] = std::u16string(e->key) + u"=" + std::u16string(value);
        } else if (s) {
            profile.lines.insert(profile.lines.begin() + static_cast<ptrdiff_t>(s->end),
                                 std::move(line));
        } else {
            profile.lines.push_back(u"[" + std::u16string(name) + u"]");
            profile.lines.push_back(std::move(line));
        }
    }
    g_parsed.erase(host);
    if (!Store(host, profile, inWindows, &error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
