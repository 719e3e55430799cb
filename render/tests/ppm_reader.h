// Rasters the PCL XL interpreter writes: binary PPM (P6, maxval 255), where comment lines may
// stand between the header's fields.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The pixels as red, green and blue bytes, rows top down; false for anything else or a short
// file. Bytes is a contiguous byte container (std::string, std::vector<unsigned char>).
template <class Bytes>
bool ReadPpm(const std::string& path, int* width, int* height, Bytes* pixels) {
    std::ifstream in(path, std::ios::binary);
    auto field = [&in] {
        std::string token;
        while (in >> token && token[0] == '#')
            std::getline(in, token);
        return token;
    };
    if (field() != "P6") return false;
    *width = std::atoi(field().c_str());
    *height = std::atoi(field().c_str());
    if (field() != "255" || *width <= 0 || *height <= 0) return false;
    in.get();
    pixels->resize(static_cast<size_t>(*width) * *height * 3);
    in.read(reinterpret_cast<char*>(pixels->data()), static_cast<std::streamsize>(pixels->size()));
    return in.gcount() == static_cast<std::streamsize>(pixels->size());
}
