// Our own reader of PCL XL class 2.1 streams in the little-endian binding, bare or wrapped in PJL:
// it checks the framing (every token against the class vocabulary, embedded-data lengths against
// the attributes that announce them, session, page and block nesting) and hands back one record
// per operator, so tests compare operator sequences instead of hand-written bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One attribute value, every element widened exactly (PCL XL numbers all fit a double).
struct XldValue {
    std::uint8_t type = 0;  // data-type tag
    std::vector<double> elements;
    // The elements of a ubyte array as characters.
    std::string Text() const;
};

struct XldAttribute {
    std::uint8_t id = 0;
    XldValue value;
};

struct XldOperator {
    std::size_t offset = 0;  // of the operator byte, from the start of the input
    std::uint8_t code = 0;
    std::vector<XldAttribute> attributes;
    std::vector<std::uint8_t> data;  // embedded data that followed the operator
    // EndStream: the operators of the stream that it closes.
    std::vector<XldOperator> inner;
    const XldValue* Find(unsigned attribute) const;
};

struct XldStream {
    std::vector<std::string> pjl;      // PJL lines, without their line ends
    std::vector<std::string> headers;  // PCL XL stream header lines, without the line feed
    std::vector<XldOperator> operators;
};

enum class XldMode {
    // A job: PJL-wrapped or starting with the stream header; nesting is checked from the top
    // and every session must be closed at the end.
    Job,
    // Bare operators without a header, as one writer call produces them: nesting is not
    // checked and a data source counts as open.
    Fragment,
};

struct XldError {
    std::size_t offset = 0;
    std::string message;
};

// 0 when the whole input is well-formed, else -1 with the first fault; the operators read up to
// the fault are kept.
int Xld_Decode(const std::uint8_t* bytes, std::size_t length, XldMode mode, XldStream* out,
               XldError* error);

// One line per operator: its name, each attribute as name:type=value, then the embedded data.
std::string Xld_FormatOperator(const XldOperator& op);
// The lines of every operator, streams' inner operators indented under their EndStream.
std::vector<std::string> Xld_FormatOperators(const std::vector<XldOperator>& ops);

// One image of a stream as the printer would hold it: its rows unpadded, one after the other.
struct XldImage {
    std::size_t offset = 0;  // of its BeginImage
    int colorSpace = 0;      // as set when the image began
    int colorMapping = 0;
    int bitsPerComponent = 0;
    int components = 0;  // 3 for direct RGB, else 1
    int width = 0, height = 0;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<int> compressModes;  // of its ReadImage blocks, in order
};

// The images of decoded operators with their blocks decompressed (none, run length, delta row,
// JPEG).
// 0, or -1 with the first block that does not decompress to exactly its rows.
int Xld_DecodeImages(const std::vector<XldOperator>& ops, std::vector<XldImage>* images,
                     XldError* error);
