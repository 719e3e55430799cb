// The printer's device ID with its binary status block, built field by field as the printer
// sends it, for the tests of each model: the model key names the chosen model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lm_model.h"

namespace vqtest {

// A status block as the printer sends it: big-endian fields at their offsets.
struct Block {
    uint8_t b[48] = {};
    Block() {
        Code(14, 0);  // ready
        U16(10, 0x0021);
        b[19] = 0x02;  // supplies fine
    }
    Block& Code(uint32_t cls, uint32_t index) { return U32(0, cls << 8 | index); }
    Block& U16(size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v >> 8);
        b[at + 1] = static_cast<uint8_t>(v);
        return *this;
    }
    Block& U32(size_t at, uint32_t v) {
        U16(at, static_cast<uint16_t>(v >> 16));
        return U16(at + 2, static_cast<uint16_t>(v));
    }
    // Tray word of feeder position i: presence, direction, media-type and paper-size indexes.
    Block& Tray(size_t i, uint16_t presence, uint16_t dir, uint16_t media, uint16_t paper) {
        return U16(24 + 2 * i,
                   static_cast<uint16_t>(presence << 14 | dir << 12 | media << 7 | paper));
    }
    std::string Base64() const {
        static const char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < 48; i += 3) {
            uint32_t v = uint32_t{b[i]} << 16 | uint32_t{b[i + 1]} << 8 | b[i + 2];
            for (int s = 18; s >= 0; s -= 6)
                out += kAlphabet[(v >> s) & 0x3F];
        }
        return out;
    }
    std::string DeviceId() const {
        return "MFG:Quillsentinel;CMD:PJL,NMPS-C,NPDL;MDL:" +
               std::string(lm::Lm_Model().supportedModel) + ";STS:" + Base64() + ";";
    }
};

}  // namespace vqtest
