// xldump: prints a PCL XL stream one operator a line, with its attributes and embedded data, and
// reports the first framing fault. Reads a PJL-wrapped job or a bare stream; --fragment reads
// bare operators without a stream header (the output of a single writer call). Each image's
// blocks are decompressed too, and one that does not give back its rows is a fault.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/xldump/xl_decoder.h"

namespace {

constexpr const char* kUsage =
    "usage: xldump [--fragment] <file>\n"
    "  prints a PCL XL stream (PJL-wrapped or bare) one operator a line with its attributes,\n"
    "  decompresses its images and reports the first framing or image fault (exit 1).\n"
    "  --fragment   bare operators without a stream header\n"
    "  --help       this text\n";

void PrintOperators(const std::vector<XldOperator>& ops, const char* indent) {
    for (const XldOperator& op : ops) {
        std::printf("%s%08zx  %s\n", indent, op.offset, Xld_FormatOperator(op).c_str());
        if (!op.inner.empty()) PrintOperators(op.inner, "  | ");
    }
}

// The file's whole bytes; false with the reason said.
bool ReadWhole(const char* path, std::vector<std::uint8_t>* bytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::fprintf(stderr, "xldump: cannot read \"%s\": it is a folder\n", path);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "xldump: cannot read \"%s\": %s\n", path, std::strerror(errno));
        return false;
    }
    // A read that fails half-way throws from the stream buffer; it is said like the others.
    try {
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xldump: cannot read \"%s\": %s\n", path, e.what());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    XldMode mode = XldMode::Job;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fragment") == 0) {
            mode = XldMode::Fragment;
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (!path) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(path, &bytes)) return 1;
    XldStream stream;
    XldError error;
    int result = Xld_Decode(bytes.data(), bytes.size(), mode, &stream, &error);
    for (const std::string& line : stream.pjl)
        std::printf("pjl       %s\n", line.c_str());
    for (const std::string& line : stream.headers)
        std::printf("header    %s\n", line.c_str());
    PrintOperators(stream.operators, "");
    std::vector<XldImage> images;
    if (result == 0) result = Xld_DecodeImages(stream.operators, &images, &error);
    for (const XldImage& image : images) {
        std::string modes;
        for (int m : image.compressModes)
            modes += (modes.empty() ? "" : ",") + std::to_string(m);
        std::printf("image     %08zx  %dx%d, %d bits x %d, %zu bytes a row, CompressMode %s\n",
                    image.offset, image.width, image.height, image.bitsPerComponent,
                    image.components, image.rowBytes, modes.c_str());
    }
    if (result != 0) {
        std::fprintf(stderr, "xldump: %s: offset %zu (0x%zx): %s\n", path, error.offset,
                     error.offset, error.message.c_str());
        return 1;
    }
    return 0;
}
