// vqsnmpdata: the pass_persist helper of the test agent (scripts/snmp_agent). snmpd hands it
// every request below the subtrees it is registered for; it answers from a plain data file of
// "OID TYPE VALUE" lines, so that a test gives the agent exactly the objects it needs (a device
// ID, a job table, Printer MIB rows) and nothing of the machine it runs on.
// The file is read again whenever it changed: a test changes what the agent serves by replacing
// the file (write a new one, rename it over the old).
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Oid = std::vector<std::uint32_t>;

struct Entry {
    Oid oid;
    std::string type;
    std::string value;
};

// The value types snmpd's pass protocol knows, as its documentation spells them.
constexpr const char* kTypes[] = {"integer",   "unsigned",  "gauge",     "counter",
                                  "counter64", "timeticks", "ipaddress", "objectid",
                                  "string",    "octet",     "opaque"};

std::optional<Oid> ParseOid(const std::string& text) {
    Oid oid;
    std::size_t at = text.empty() || text[0] != '.' ? 0 : 1;
    while (at < text.size()) {
        std::uint64_t arc = 0;
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 11) {
            arc = arc * 10 + static_cast<unsigned>(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || arc > UINT32_MAX) return std::nullopt;
        oid.push_back(static_cast<std::uint32_t>(arc));
        if (at == text.size()) break;
        if (text[at++] != '.' || at == text.size()) return std::nullopt;
    }
    if (oid.empty()) return std::nullopt;
    return oid;
}

std::string OidText(const Oid& oid) {
    std::string text;
    for (auto arc : oid)
        text += "." + std::to_string(arc);
    return text;
}

std::string Trim(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Lines that do not parse are left out and named in the notes file, so that a mistyped line
// shows as a missing object with its reason. Not on stderr: snmpd reads it as the answer.
std::vector<Entry> ReadData(const char* path, const char* notes) {
    std::vector<Entry> entries;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        auto end_oid = text.find_first_of(" \t");
        auto rest = end_oid == std::string::npos ? std::string{} : Trim(text.substr(end_oid));
        auto end_type = rest.find_first_of(" \t");
        Entry entry;
        auto oid = ParseOid(text.substr(0, end_oid));
        entry.type = rest.substr(0, end_type);
        entry.value = end_type == std::string::npos ? std::string{} : Trim(rest.substr(end_type));
        bool known = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const char* type) {
                         return entry.type == type;
                     }) != std::end(kTypes);
        if (!oid || !known) {
            if (notes != nullptr) {
                std::ofstream(notes, std::ios::app)
                    << path << ":" << number << ": skipped: " << line << "\n";
            }
            continue;
        }
        entry.oid = std::move(*oid);
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.oid < b.oid; });
    return entries;
}

// The entries of the file as it is now, read again when another file took its name or it was
// written since the last request.
const std::vector<Entry>& CurrentData(const char* path, const char* notes) {
    static std::vector<Entry> entries;
    static struct stat seen {};
    struct stat now {};
    if (stat(path, &now) != 0) {
        entries.clear();
        seen = {};
    } else if (now.st_ino != seen.st_ino || now.st_size != seen.st_size ||
               now.st_mtim.tv_sec != seen.st_mtim.tv_sec ||
               now.st_mtim.tv_nsec != seen.st_mtim.tv_nsec) {
        entries = ReadData(path, notes);
        seen = now;
    }
    return entries;
}

void Answer(const Entry* entry) {
    if (entry == nullptr) {
        std::cout << "NONE\n";
    } else {
        std::cout << OidText(entry->oid) << "\n" << entry->type << "\n" << entry->value << "\n";
    }
    std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: vqsnmpdata <data-file> [<notes-file>]\n";
        return 2;
    }
    std::string command;
    while (std::getline(std::cin, command)) {
        command = Trim(command);
        if (command == "PING") {
            std::cout << "PONG\n" << std::flush;
            continue;
        }
        if (command != "get" && command != "getnext" && command != "set") continue;
        std::string oid_line;
        if (!std::getline(std::cin, oid_line)) break;
        if (command == "set") {
            std::string value_line;
            std::getline(std::cin, value_line);
            std::cout << "not-writable\n" << std::flush;
            continue;
        }
        auto oid = ParseOid(Trim(oid_line));
        const auto& entries = CurrentData(argv[1], argc == 3 ? argv[2] : nullptr);
        const Entry* found = nullptr;
        if (oid) {
            auto it =
                command == "get"
                    ? std::lower_bound(entries.begin(), entries.end(), *oid,
                                       [](const Entry& e, const Oid& o) { return e.oid < o; })
                    : std::upper_bound(entries.begin(), entries.end(), *oid,
                                       [](const Oid& o, const Entry& e) { return o < e.oid; });
            if (it != entries.end() && (command == "getnext" || it->oid == *oid)) found = &*it;
        }
        Answer(found);
    }
    return 0;
}
