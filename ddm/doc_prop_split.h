// Layout of the tagged blocks of a document-property file ("NDEV001", "TMBINFO", "DFAX001")
// and the split of a whole file into the caller's block buffers. No I/O: the fuzz target
// drives the split directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vqddm.h"

inline constexpr std::size_t kDpfTagBytes = 16;
inline constexpr std::size_t kNDevHeadSize = 24;
inline constexpr std::size_t kNDevVersionOffset = 16;
inline constexpr std::size_t kNDevLengthOffset = 20;
inline constexpr std::uint32_t kNDevVersion = 0x5110;
inline constexpr std::size_t kTmbHeadSize = 20;
inline constexpr std::size_t kTmbLengthOffset = 16;
inline constexpr std::size_t kFaxHeadSize = 1442;
inline constexpr std::size_t kFaxCountOffset = 16;
inline constexpr std::size_t kFaxEntrySize = 742;

inline constexpr char16_t kNDevTag[8] = u"NDEV001";
inline constexpr char16_t kTmbTag[8] = u"TMBINFO";
inline constexpr char16_t kFaxTag[8] = u"DFAX001";
static_assert(sizeof kNDevTag == kDpfTagBytes && sizeof kTmbTag == kDpfTagBytes &&
              sizeof kFaxTag == kDpfTagBytes);
// Every head starts with its tag; the FaxSendListBlock head then holds the u16 count, the
// 82-byte short text and the 1342-byte long text.
static_assert(kNDevVersionOffset == kDpfTagBytes && kNDevLengthOffset == kNDevVersionOffset + 4 &&
              kNDevHeadSize == kNDevLengthOffset + 4);
static_assert(kTmbLengthOffset == kDpfTagBytes && kTmbHeadSize == kTmbLengthOffset + 4);
static_assert(kFaxCountOffset == kDpfTagBytes && kFaxCountOffset + 2 + 82 + 1342 == kFaxHeadSize);

bool Dpf_HasTag(const std::uint8_t* block, const char16_t (&tag)[8]);

// Splits `size` bytes of a document-property file into the buffers: 1 with the blocks found
// copied, -16 for a malformed block, -5 with the needed sizes when a buffer is missing or small.
int Dpf_Split(const std::uint8_t* data, std::uint64_t size, DocPropBuffers* buffers);
