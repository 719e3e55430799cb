// Protected-string codec: the stored form of fax codes and passwords in DEVMODEs, printer data
// and exported files is the ANSI text scrambled with a 4-byte key, then Base64 with "=" fill.
// Every library reads what the others stored, so the stored form and the default key are fixed;
// the key itself is a machine setting (see Scr_ScrambleKey) rather than a constant.
#pragma once

#include <cstdint>

// Results of the codec steps.
enum ScrResult : int {
    kScrOk = 0,
    kScrNoPointer = -1,
    kScrBadLength = -2,  // a length or capacity of zero or below
    kScrNoRoom = -3,     // the output does not fit its capacity
    kScrNoMemory = -10,  // also a negative length where one is counted
};

// The scramble key: REG_BINARY value "ProtectedTextKey" (exactly 4 bytes) under
// HKEY_LOCAL_MACHINE\SOFTWARE\VQ\Driver when present, else the built-in default bytes.
void Scr_ScrambleKey(std::uint8_t key[4]);

int Scr_XorScramble(const std::uint8_t* input, int length, std::uint8_t* output, int* written,
                    int capacity);
// Writes the Base64 characters without a terminator.
int Scr_Base64Encode(const std::uint8_t* input, int length, char* output, int* written,
                     int capacity);
int Scr_Base64Decode(const char* input, int length, std::uint8_t* output, int* written,
                     int capacity);
bool Scr_IsBase64Space(std::uint8_t c);
// (n + 2) / 3 * 4 + 1: the Base64 length with a terminator; -10 for a negative n.
int Scr_EncodedLength(int n);
int Scr_ScrambleThenEncode(const std::uint8_t* input, int length, char* output, int* written,
                           int capacity);
int Scr_DecodeThenUnscramble(const char* input, int length, std::uint8_t* output, int* written,
                             int capacity);
