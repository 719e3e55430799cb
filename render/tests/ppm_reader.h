// Rasters the PCL XL interpreter writes: binary PPM (P6, maxval 255), where comment lines may
// stand between the header's fields.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Writes a job's bytes to <folder>/<job> and has the interpreter at `render` raster its pages at
// `dpi` into <folder>/<pages>: one file name, or a pattern with %d for the page's number. False
// when the interpreter refused the job, with its words in *refusal.
template <class Bytes>
bool RasterJob(const std::string& render, const Bytes& bytes, const std::string& folder,
               const std::string& job, const std::string& pages, int dpi, std::string* refusal) {
    const std::string path = folder + "/" + job, report = folder + "/report.txt";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string command = "\"" + render + "\" \"" + path + "\" \"" + folder + "/" + pages +
                                "\" " + std::to_string(dpi) + " ppmraw 2>\"" + report + "\"";
    if (std::system(command.c_str()) == 0) return true;
    std::ifstream words(report, std::ios::binary);
    refusal->assign(std::istreambuf_iterator<char>(words), std::istreambuf_iterator<char>());
    return false;
}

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
