// vqrc: the resource compiler run by the build. Reads a resource source in UTF-8 and writes
// a resource container (plat/resource_container.h), or with --embed a C++ source that puts
// the container into a code library under the exported symbols the loader looks for.
//
// Source lines (blank lines and lines starting with "//" or "#" are skipped):
//   LANGUAGE <langid>              language of the entries that follow (default 0, neutral)
//   STRING <id> "<text>"           one string; escapes \\ \" \n \r \t \0 \xHH \uHHHH
//   RCDATA <id> [<type>] <file>    raw bytes of a file (relative to the source), type 10
//                                  unless given (e.g. 260)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "plat/resource_container.h"

namespace {

namespace rsrc = plat::rsrc;

struct Resource {
    uint16_t type;
    uint16_t name;
    uint16_t language;
    std::vector<uint8_t> data;
};

struct Fail {
    std::string message;
};

void Put16(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    (*out)[at] = static_cast<uint8_t>(v);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendCodePoint(std::u16string* out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(cp));
    }
}

// One UTF-8 sequence at text[*i]; refuses malformed, overlong and surrogate forms.
uint32_t DecodeUtf8(const std::string& text, size_t* i) {
    auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = b(*i);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0 || *i + static_cast<size_t>(extra) >= text.size()) throw Fail{"bad UTF-8"};
    uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((b(*i + k) & 0xC0) != 0x80) throw Fail{"bad UTF-8"};
        cp = (cp << 6) | (b(*i + k) & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        throw Fail{"bad UTF-8"};
    *i += static_cast<size_t>(extra) + 1;
    return cp;
}

// The quoted text starting at line[*i] (at the opening quote).
std::u16string ParseQuoted(const std::string& line, size_t* i) {
    if (*i >= line.size() || line[*i] != '"') throw Fail{"expected a quoted text"};
    ++*i;
    std::u16string out;
    for (;;) {
        if (*i >= line.size()) throw Fail{"unterminated text"};
        char c = line[*i];
        if (c == '"') {
            ++*i;
            return out;
        }
        if (c != '\\') {
            AppendCodePoint(&out, DecodeUtf8(line, i));
            continue;
        }
        if (++*i >= line.size()) throw Fail{"unterminated escape"};
        char e = line[(*i)++];
        static const std::map<char, char16_t> kSimple = {{'\\', u'\\'}, {'"', u'"'},  {'n', u'\n'},
                                                         {'r', u'\r'},  {'t', u'\t'}, {'0', 0}};
        if (auto it = kSimple.find(e); it != kSimple.end()) {
            out.push_back(it->second);
            continue;
        }
        int digits = e == 'x' ? 2 : e == 'u' ? 4 : 0;
        if (digits == 0 || *i + digits > line.size()) throw Fail{"bad escape"};
        uint32_t v = 0;
        for (int k = 0; k < digits; ++k) {
            int d = HexDigit(line[(*i)++]);
            if (d < 0) throw Fail{"bad escape"};
            v = v * 16 + static_cast<uint32_t>(d);
        }
        out.push_back(static_cast<char16_t>(v));
    }
}

uint16_t ParseNumber(const std::string& word, uint32_t min, uint32_t max) {
    size_t used = 0;
    unsigned long v = 0;
    try {
        v = std::stoul(word, &used, 0);
    } catch (...) {
        throw Fail{"expected a number: " + word};
    }
    if (used != word.size() || v < min || v > max) throw Fail{"number out of range: " + word};
    return static_cast<uint16_t>(v);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Fail{"cannot read " + path.string()};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() > 0x7FFFFFFF) throw Fail{"file too large: " + path.string()};
    return bytes;
}

std::vector<Resource> Compile(const std::filesystem::path& source) {
    std::ifstream in(source);
    if (!in) throw Fail{"cannot read " + source.string()};
    // (language, id) -> text; blocks are built once all strings are known.
    std::map<std::pair<uint16_t, uint16_t>, std::u16string> strings;
    std::vector<Resource> out;
    uint16_t language = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        try {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream words(line);
            std::string keyword;
            if (!(words >> keyword) || keyword.starts_with("//") || keyword.starts_with("#"))
                continue;
            if (keyword == "LANGUAGE") {
                std::string v;
                words >> v;
                language = ParseNumber(v, 0, 0xFFFF);
            } else if (keyword == "STRING") {
                std::string id;
                words >> id;
                uint16_t n = ParseNumber(id, 0, 0xFFFF);
                size_t at = static_cast<size_t>(words.tellg());
                at = line.find_first_not_of(" \t", at);
                if (at == std::string::npos) throw Fail{"expected a quoted text"};
                std::u16string text = ParseQuoted(line, &at);
                if (line.find_first_not_of(" \t", at) != std::string::npos)
                    throw Fail{"text after the string"};
                if (text.size() > 0xFFFF) throw Fail{"string too long"};
                if (!strings.emplace(std::pair{language, n}, text).second)
                    throw Fail{"string " + id + " defined twice"};
            } else if (keyword == "RCDATA") {
                std::vector<std::string> args;
                for (std::string w; words >> w;)
                    args.push_back(w);
                if (args.size() != 2 && args.size() != 3) throw Fail{"RCDATA <id> [<type>] <file>"};
                Resource r{10, ParseNumber(args[0], 1, 0xFFFF), language, {}};
                if (args.size() == 3) r.type = ParseNumber(args[1], 1, 0xFFFF);
                if (r.type == rsrc::kStringType) throw Fail{"type 6 is the string table"};
                r.data = ReadFile(source.parent_path() / args.back());
                out.push_back(std::move(r));
            } else {
                throw Fail{"unknown statement " + keyword};
            }
        } catch (const Fail& f) {
            throw Fail{source.string() + ":" + std::to_string(number) + ": " + f.message};
        }
    }
    for (auto it = strings.begin(); it != strings.end();) {
        uint16_t lang = it->first.first;
        uint16_t block = static_cast<uint16_t>(it->first.second >> 4);
        Resource r{rsrc::kStringType, static_cast<uint16_t>(block + 1), lang, {}};
        for (int k = 0; k < rsrc::kStringsPerBlock; ++k) {
            auto s = strings.find({lang, static_cast<uint16_t>(block * 16 + k)});
            size_t length = s == strings.end() ? 0 : s->second.size();
            r.data.push_back(static_cast<uint8_t>(length));
            r.data.push_back(static_cast<uint8_t>(length >> 8));
            for (size_t c = 0; c < length; ++c) {
                r.data.push_back(static_cast<uint8_t>(s->second[c]));
                r.data.push_back(static_cast<uint8_t>(s->second[c] >> 8));
            }
        }
        out.push_back(std::move(r));
        while (it != strings.end() && it->first.first == lang && (it->first.second >> 4) == block)
            ++it;
    }
    auto key = [](const Resource& r) { return std::tuple(r.type, r.name, r.language); };
    std::sort(out.begin(), out.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    for (size_t i = 1; i < out.size(); ++i)
        if (key(out[i - 1]) == key(out[i]))
            throw Fail{"resource " + std::to_string(out[i].name) + " of type " +
                       std::to_string(out[i].type) + " defined twice"};
    return out;
}

std::vector<uint8_t> Write(const std::vector<Resource>& resources) {
    if (resources.size() > rsrc::kMaxEntries) throw Fail{"too many resources"};
    std::vector<uint8_t> out(rsrc::kHeaderSize + resources.size() * rsrc::kEntrySize);
    std::copy(rsrc::kMagic, rsrc::kMagic + 4, out.begin());
    Put16(&out, rsrc::kOffVersion, rsrc::kVersion);
    Put16(&out, rsrc::kOffHeaderSize, rsrc::kHeaderSize);
    Put32(&out, rsrc::kOffEntryCount, static_cast<uint32_t>(resources.size()));
    for (size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        out.resize((out.size() + 3) & ~size_t{3});
        size_t e = rsrc::kHeaderSize + i * rsrc::kEntrySize;
        Put32(&out, e + rsrc::kOffType, r.type);
        Put32(&out, e + rsrc::kOffName, r.name);
        Put16(&out, e + rsrc::kOffLanguage, r.language);
        Put32(&out, e + rsrc::kOffDataOffset, static_cast<uint32_t>(out.size()));
        Put32(&out, e + rsrc::kOffDataSize, static_cast<uint32_t>(r.data.size()));
        out.insert(out.end(), r.data.begin(), r.data.end());
        if (out.size() > 0xFFFFFFFFu) throw Fail{"container too large"};
    }
    Put32(&out, rsrc::kOffTotalSize, static_cast<uint32_t>(out.size()));
    return out;
}

std::string EmbedSource(const std::vector<uint8_t>& bytes, const std::string& source) {
    std::ostringstream out;
    out << "// Generated by vqrc from " << std::filesystem::path(source).filename().string()
        << ": the resources of this library.\n#include <cstdint>\n\nextern \"C\" {\n"
        << "__attribute__((visibility(\"default\"), used, aligned(16), section(\""
        << rsrc::kEmbeddedSection << "\"))) extern const unsigned char " << rsrc::kEmbeddedSymbol
        << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ",";
    out << "\n};\n__attribute__((visibility(\"default\"), used)) extern const uint32_t "
        << rsrc::kEmbeddedSizeSymbol << " = " << bytes.size() << "u;\n}\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    bool embed = argc == 4 && std::string(argv[1]) == "--embed";
    if (argc != 3 && !embed) {
        std::fprintf(stderr, "usage: vqrc [--embed] <source.rc.txt> <output>\n");
        return 2;
    }
    std::string source = argv[argc - 2];
    std::string output = argv[argc - 1];
    try {
        std::vector<uint8_t> bytes = Write(Compile(source));
        std::string temp = output + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (embed) {
                out << EmbedSource(bytes, source);
            } else {
                out.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::streamsize>(bytes.size()));
            }
            if (!out.flush()) throw Fail{"cannot write " + output};
        }
        std::filesystem::rename(temp, output);
    } catch (const Fail& f) {
        std::fprintf(stderr, "vqrc: %s\n", f.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vqrc: %s\n", e.what());
        return 1;
    }
    return 0;
}
