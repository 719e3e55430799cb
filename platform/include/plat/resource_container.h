// The resource container: our binary form of a module's resources, written by the vqrc
// compiler and read by the layer. A resource module is a container file on its own; a code
// library embeds one as data (see kEmbeddedSymbol).
//
// All numbers are little-endian; the reader bounds every count, offset and length against the
// bytes it actually holds and refuses the whole container on the first fault.
//
//   header (16 bytes)
//     0  u8[4]  magic "VQRS"
//     4  u16    version, 1
//     6  u16    header size, 16
//     8  u32    entry count, at most kMaxEntries
//    12  u32    total size of the container in bytes, header included
//   entry table (count x 20 bytes, right after the header)
//     0  u32    type: a numeric id 1..0xFFFF, or kNameFlag | offset of a counted name
//     4  u32    name: the same two forms
//     8  u16    language (LANGID, 0 neutral)
//    10  u16    reserved, 0
//    12  u32    data offset from the container's start, a multiple of 4, past the table
//    16  u32    data size
//   names: u16 length 1..kMaxNameLength, then that many UTF-16 units; at even offsets
//   data:  the resources' bytes
//
// String tables follow Windows: resource type 6, name = (string id / 16) + 1, each block
// holding 16 strings in id order, each a u16 length followed by its UTF-16 units (no
// terminator; an absent string has length 0). The reader checks every block at load.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::rsrc {

inline constexpr uint8_t kMagic[4] = {'V', 'Q', 'R', 'S'};
inline constexpr uint16_t kVersion = 1;
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kEntrySize = 20;
inline constexpr uint32_t kMaxEntries = 65536;
inline constexpr uint32_t kNameFlag = 0x80000000u;
inline constexpr uint16_t kMaxNameLength = 256;
inline constexpr uint16_t kStringType = 6;
inline constexpr uint16_t kStringsPerBlock = 16;

// Header offsets.
inline constexpr size_t kOffMagic = 0;
inline constexpr size_t kOffVersion = 4;
inline constexpr size_t kOffHeaderSize = 6;
inline constexpr size_t kOffEntryCount = 8;
inline constexpr size_t kOffTotalSize = 12;
// Entry offsets.
inline constexpr size_t kOffType = 0;
inline constexpr size_t kOffName = 4;
inline constexpr size_t kOffLanguage = 8;
inline constexpr size_t kOffReserved = 10;
inline constexpr size_t kOffDataOffset = 12;
inline constexpr size_t kOffDataSize = 16;

static_assert(kOffTotalSize + 4 == kHeaderSize);
static_assert(kOffDataSize + 4 == kEntrySize);

// A code library carries its container in this exported, read-only byte array, with its size
// in kEmbeddedSizeSymbol (u32). The array sits in ELF section kEmbeddedSection so that a data
// load finds it without running the library.
inline constexpr char kEmbeddedSymbol[] = "vq_resource_container";
inline constexpr char kEmbeddedSizeSymbol[] = "vq_resource_container_size";
inline constexpr char kEmbeddedSection[] = ".vq_resources";

}  // namespace plat::rsrc
