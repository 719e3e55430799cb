// Protected-string codec. The scrambler is its own inverse; Base64 is the standard alphabet
// with "=" fill and no line breaks. The decoder is lenient as stored data has always been read:
// white space is skipped and characters outside the alphabet are not rejected.
#include "ddm/shared/protected_string.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The bytes every library has stored with; a machine that sets no key of its own uses them.
constexpr std::uint8_t kDefaultKey[4] = {0x4B, 0x9D, 0x2E, 0x71};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time. Each of the 64 alphabet characters maps to its six-bit value; every other
// entry, "=" among them, stays 255.
struct DecodeTable {
    std::uint8_t value[128];
    constexpr DecodeTable() : value() {
        for (auto& v : value)
            v = 255;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
};
constexpr DecodeTable kDecode;

// The cast comes first because char may be signed and a negative value would index before the
// table. Bytes from 128 up lie outside the table and also answer 255.
std::uint8_t DecodeValue(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 128 ? kDecode.value[b] : 255;
}

}  // namespace

// The default goes in first, so a missing registry key, a failed query, a wrong type or a wrong
// size leaves a usable key.
void Scr_ScrambleKey(std::uint8_t key[4]) {
    std::memcpy(key, kDefaultKey, 4);
    HKEY hkey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VQ\\Driver", 0, KEY_READ, &hkey) !=
        ERROR_SUCCESS) {
        return;
    }
    // The value is read into a buffer of its own, so data of the wrong type or size never reaches
    // the caller's key.
    std::uint8_t value[4];
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(hkey, u"ProtectedTextKey", nullptr, &type, value, &size) ==
            ERROR_SUCCESS &&
        type == REG_BINARY && size == 4) {
        std::memcpy(key, value, 4);
    }
    RegCloseKey(hkey);
}

// Byte i is combined with key[i % 4], as the key restarts at every group of four. A second pass
// with the same key restores the input. The key is read anew on each call, so a change of the
// machine setting between storing and reading changes the result.
int Scr_XorScramble(const std::uint8_t* input, int length, std::uint8_t* output, int* written,
                    int capacity) {
    if (input == nullptr || output == nullptr || written == nullptr) return kScrNoPointer;
    if (length <= 0 || capacity <= 0) return kScrBadLength;
    std::uint8_t key[4];
    Scr_ScrambleKey(key);
    *written = 0;
    for (int i = 0; i < length; i += 4) {
        const int group = length - i < 4 ? length - i : 4;
        // Room is checked group by group. With length 6 and capacity 5 the first four bytes are
        // written, *written is 4 and the answer is kScrNoRoom.
        if (*written + group > capacity) return kScrNoRoom;
        for (int k = 0; k < group; ++k)
            output[i + k] = static_cast<std::uint8_t>(input[i + k] ^ key[k]);
        *written += group;
    }
    return kScrOk;
}

int Scr_Base64Encode(const std::uint8_t* input, int length, char* output, int* written,
                     int capacity) {
    if (input == nullptr || output == nullptr || written == nullptr) return kScrNoPointer;
    if (length <= 0 || capacity <= 0) return kScrBadLength;
    // Four characters for every begun group of three bytes: length 4 needs 8. Computed in 64 bits
    // because a length near INT_MAX would overflow an int, and checked before the first write.
    const long long needed = (static_cast<long long>(length) + 2) / 3 * 4;
    if (capacity < needed) return kScrNoRoom;
    int out = 0;
    for (int i = 0; i < length; i += 3) {
        const int group = length - i < 3 ? length - i : 3;
        // Three bytes form one 24-bit number, missing ones counting as zero. The single byte "1"
        // (0x31) gives 0x310000, whose top six-bit parts are 12 and 16, hence "MQ==".
        const std::uint32_t bits = (static_cast<std::uint32_t>(input[i]) << 16) |
                                   (group > 1 ? static_cast<std::uint32_t>(input[i + 1]) << 8 : 0) |
                                   (group > 2 ? input[i + 2] : 0);
        output[out++] = kAlphabet[(bits >> 18) & 63];
        output[out++] = kAlphabet[(bits >> 12) & 63];
        output[out++] = group > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
        output[out++] = group > 2 ? kAlphabet[bits & 63] : '=';
    }
    *written = out;
    return kScrOk;
}

bool Scr_IsBase64Space(std::uint8_t c) {
    return (c >= 9 && c <= 13) || c == 32;
}

int Scr_Base64Decode(const char* input, int length, std::uint8_t* output, int* written,
                     int capacity) {
    if (input == nullptr || output == nullptr || written == nullptr) return kScrNoPointer;
    if (length <= 0 || capacity <= 0) return kScrBadLength;
    // The capacity must cover three bytes for every begun group of four characters, even if fill
    // makes the result shorter: "MTIzNA==" yields 4 bytes but needs a capacity of 6.
    const long long q = (static_cast<long long>(length) + 3) / 4;
    if (capacity < 3 * q) return kScrNoRoom;
    *written = 0;
    long long pos = 0;
    // The input ends at its terminator or at its length, whichever comes first.
    auto atEnd = [&] { return pos >= length || input[pos] == 0; };
    auto skipSpace = [&] {
        while (!atEnd() && Scr_IsBase64Space(static_cast<std::uint8_t>(input[pos])))
            ++pos;
    };
    auto next = [&](char* c) {
        if (atEnd()) return false;
        *c = input[pos++];
        return true;
    };
    skipSpace();
    int out = 0;
    while (!atEnd() && pos < 4 * q) {
        // Space may stand between the characters of a group. A group that ends before its third
        // character adds no output, and the call still answers kScrOk with what was decoded
        // before.
        char c1 = 0, c2 = 0, c3 = 0, c4 = 0;
        if (!next(&c1)) break;
        skipSpace();
        if (!next(&c2)) break;
        skipSpace();
        const bool has3 = next(&c3);
        skipSpace();
        const bool has4 = has3 && next(&c4);
        if (!has3) break;
        // Fill and unknown characters decode to 255. For fill in the third or fourth place that
        // value is not used, because the breaks below come before r or s is needed.
        const std::uint8_t p = DecodeValue(c1), qv = DecodeValue(c2);
        const std::uint8_t r = DecodeValue(c3), s = DecodeValue(c4);
        if (out + 3 > capacity) break;
        // "MTIz" has the values 12, 19, 8 and 51. They join to 49, 50 and 51, the text "123"; the
        // casts drop the bits shifted above the byte.
        output[out++] = static_cast<std::uint8_t>((p << 2) | (qv >> 4));
        if (c3 == '=' || !has4) break;
        output[out++] = static_cast<std::uint8_t>((qv << 4) | (r >> 2));
        if (c4 == '=') break;
        output[out++] = static_cast<std::uint8_t>((r << 6) | s);
        if (c1 == '=' || c2 == '=') break;
        skipSpace();
    }
    *written = out;
    return kScrOk;
}

// Counts the terminator that Scr_Base64Encode leaves to its caller: 0 gives 1, 4 gives 9. A result
// above INT_MAX is refused as well.
int Scr_EncodedLength(int n) {
    if (n < 0) return kScrNoMemory;
    const long long length = (static_cast<long long>(n) + 2) / 3 * 4 + 1;
    return length > INT_MAX ? kScrNoMemory : static_cast<int>(length);
}

// INT_MAX is refused because length + 1 would overflow. A length of 0 gets past this check and
// comes back from the scrambler as kScrBadLength.
int Scr_ScrambleThenEncode(const std::uint8_t* input, int length, char* output, int* written,
                           int capacity) {
    if (length < 0 || length == INT_MAX) return kScrNoMemory;
    std::unique_ptr<std::uint8_t[]> temp(new (std::nothrow) std::uint8_t[length + 1]());
    if (!temp) return kScrNoMemory;
    int scrambled = 0;
    const int result = Scr_XorScramble(input, length, temp.get(), &scrambled, length + 1);
    if (result != kScrOk) return result;
    return Scr_Base64Encode(temp.get(), scrambled, output, written, capacity);
}

// Undoes the steps in reverse order, so the output is the plain bytes without a terminator and
// *written is their count. Input that decodes to nothing, such as blanks only, ends in
// kScrBadLength from the scrambler, which then leaves *written untouched.
int Scr_DecodeThenUnscramble(const char* input, int length, std::uint8_t* output, int* written,
                             int capacity) {
    if (length < 0 || length == INT_MAX) return kScrNoMemory;
    std::unique_ptr<std::uint8_t[]> temp(new (std::nothrow) std::uint8_t[length + 1]());
    if (!temp) return kScrNoMemory;
    int decoded = 0;
    const int result = Scr_Base64Decode(input, length, temp.get(), &decoded, length + 1);
    if (result != kScrOk) return result;
    return Scr_XorScramble(temp.get(), decoded, output, written, capacity);
}
