// The setting identifier table: every DDMID with its section, stored and reported value type,
// byte offset and size, plus the bit masks of the flag groups and the DMAID pair table.
// The records it describes are stored and exchanged between vqddm, vqprnui and vqrender, so
// all three link this one copy; the data is constant and checked when it is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"

// DDMIDs and DMAIDs overlap numerically (0x0101, 0x9001, ...), so each gets a type of its own.
enum class Ddmid : std::uint16_t {};
enum class Dmaid : std::uint16_t {};

constexpr std::uint16_t Raw(Ddmid id) {
    return static_cast<std::uint16_t>(id);
}
constexpr std::uint16_t Raw(Dmaid id) {
    return static_cast<std::uint16_t>(id);
}

// DdmValueType: the model vocabulary's value types as the settings records store them; 7 (a
// float of the model data) never occurs in the table and has no width.
enum DdmValueType : std::uint16_t {
    kDdmFlag32 = ddd::kTypeFlag32,
    kDdmInt16 = ddd::kTypeInt16,
    kDdmUint16 = ddd::kTypeUint16,
    kDdmInt32 = ddd::kTypeInt32,
    kDdmUint32 = ddd::kTypeUint32,
    kDdmText = ddd::kTypeText,
    kDdmFloat = ddd::kTypeFloat,
    kDdmByte = ddd::kTypeByte,
    kDdmFont = ddd::kTypeFont,
    kDdmLong32 = ddd::kTypeLong32,
};

// Width the lookup gives a type; texts and fonts are reported as an 8-byte offset. 0: none.
constexpr std::uint32_t Ddm_TypeWidth(std::uint16_t type) {
    switch (type) {
        case kDdmFlag32:
        case kDdmInt32:
        case kDdmUint32:
        case kDdmLong32:
            return 4;
        case kDdmInt16:
        case kDdmUint16:
            return 2;
        case kDdmByte:
            return 1;
        case kDdmText:
        case kDdmFont:
            return 8;
        default:
            return 0;
    }
}

// Sections: the record a DDMID lives in.
enum DdmSection : std::uint16_t {
    kSectionDriverDevmode = 0,
    kSectionDeviceRecord = 1,
    kSectionPrinterData = 2,
};

inline constexpr std::size_t kDriverDevmodeSize = 1556;  // DEVMODEW part 220 + DevmodePrivate
inline constexpr std::size_t kDeviceRecordSize = 3884;
inline constexpr std::size_t kSettingsContainerSize = kDriverDevmodeSize + kDeviceRecordSize;
inline constexpr std::size_t kPrinterDataRecordSize = 4744;
inline constexpr std::size_t kLogFontSize = 92;
static_assert(kSettingsContainerSize == 5440);

constexpr std::size_t Ddm_SectionSize(std::uint16_t section) {
    return section == kSectionDriverDevmode  ? kDriverDevmodeSize
           : section == kSectionDeviceRecord ? kDeviceRecordSize
           : section == kSectionPrinterData  ? kPrinterDataRecordSize
                                             : 0;
}

struct DdmidDescriptor {
    Ddmid ddmid;                 // 0 ends a row's array
    std::uint16_t type;          // stored DdmValueType
    std::uint16_t reportedType;  // 0: same as stored
    std::uint16_t reserved;
    std::uint64_t offset;  // inside the section
    std::uint32_t size;    // bytes of a text (terminator included) or a font; else 0
    std::uint32_t reserved2;
};
static_assert(sizeof(DdmidDescriptor) == 24);
static_assert(offsetof(DdmidDescriptor, type) == 2 && offsetof(DdmidDescriptor, reportedType) == 4);
static_assert(offsetof(DdmidDescriptor, offset) == 8 && offsetof(DdmidDescriptor, size) == 16);

struct DdmidRange {
    std::uint16_t section;
    Ddmid first;
    Ddmid last;
    std::uint16_t reserved;
    const DdmidDescriptor* descriptors;
};
static_assert(offsetof(DdmidRange, first) == 2 && offsetof(DdmidRange, last) == 4);
static_assert(offsetof(DdmidRange, descriptors) == 8);
static_assert(sizeof(DdmidRange) == 8 + sizeof(void*));

struct DdmBitMask {
    Ddmid ddmid;  // 0 ends the table
    std::uint16_t reserved;
    std::uint32_t mask;
};
static_assert(sizeof(DdmBitMask) == 8 && offsetof(DdmBitMask, mask) == 4);

struct DmaidPair {
    Dmaid dmaid;
    Ddmid ddmid;
};
static_assert(sizeof(DmaidPair) == 4);

struct DmaidRow {
    const DmaidPair* pairs;  // ends with an all-zero pair
    Dmaid first;
    Dmaid last;
    std::uint32_t reserved;
};
static_assert(offsetof(DmaidRow, first) == sizeof(void*));
static_assert(offsetof(DmaidRow, last) == sizeof(void*) + 2);
static_assert(sizeof(DmaidRow) == sizeof(void*) + 8);

inline constexpr std::size_t kDdmidRangeCount = 12;
inline constexpr std::size_t kDdmidDescriptorCount = 819;
inline constexpr std::size_t kDmaidRowCount = 14;
inline constexpr std::size_t kDmaidPairCount = 750;

// Rows 0-11 in their fixed order, then an all-zero row.
extern const DdmidRange kDdmidRanges[kDdmidRangeCount + 1];
// Rows in their fixed order, then an all-zero row.
extern const DmaidRow kDmaidRows[kDmaidRowCount + 1];

// A group of flag32 settings, each one bit of a shared 32-bit word.
struct DdmBitGroup {
    Ddmid first;
    Ddmid last;
    const DdmBitMask* masks;  // masks[n] belongs to first + n
};
inline constexpr std::size_t kDdmBitGroupCount = 3;
extern const DdmBitGroup kDdmBitGroups[kDdmBitGroupCount];

// Identifiers with access of their own: kResolution (dmPrintQuality << 16 | dmYResolution),
// kInvertedFlag (reads 1 when its bit is clear) and kModelName (written as text only, at most
// 31 characters).
inline constexpr std::uint64_t kPrintQualityOffset = 90;
inline constexpr std::uint64_t kYResolutionOffset = 96;

// 0x0188-0x0193: one byte of a 32-bit word, exchanged in place (unshifted).
struct DdmByteInWord {
    Ddmid ddmid;
    std::uint8_t byte;  // 0, 1 or 2
};
inline constexpr DdmByteInWord kDdmBytesInWords[] = {
    {Ddmid{0x0188}, 0}, {Ddmid{0x0189}, 1}, {Ddmid{0x018a}, 2}, {Ddmid{0x018b}, 0},
    {Ddmid{0x018c}, 1}, {Ddmid{0x018d}, 2}, {Ddmid{0x018e}, 0}, {Ddmid{0x018f}, 1},
    {Ddmid{0x0190}, 2}, {Ddmid{0x0191}, 0}, {Ddmid{0x0192}, 1}, {Ddmid{0x0193}, 2},
};

// A font's escapement and orientation set together: written at both offsets. Only the stamp
// font's pair refuses a read while the two differ; the second font's reads the escapement.
struct DdmPairedField {
    Ddmid ddmid;
    std::uint64_t secondOffset;
    bool readNeedsEqual;
};
inline constexpr DdmPairedField kDdmPairedFields[] = {
    {Ddmid{0x0137}, 600, true},
    {Ddmid{0x016c}, 828, false},
};

// Writing a staple or punch position also writes the derived setting.
enum class DdmDerivation : std::uint8_t { kStapleGroup, kFinishingForward };
struct DdmDependentWrite {
    Ddmid source;
    Ddmid target;
    DdmDerivation derivation;
};
inline constexpr DdmDependentWrite kDdmDependentWrites[] = {
    {Ddmid{setting::kBindingPosition}, Ddmid{0x0145}, DdmDerivation::kStapleGroup},
    {Ddmid{setting::kStaple}, Ddmid{setting::kStapleDevicePosition},
     DdmDerivation::kFinishingForward},
    {Ddmid{setting::kPunch}, Ddmid{setting::kPunchDevicePosition},
     DdmDerivation::kFinishingForward},
};

// The table as the value access engine reads it, derived from the rows when compiled: a
// setting's access is one bounds check and two array reads away, whatever its row, and is read
// in one go. The identifiers with access of their own (the tables above, the inverted bit, the
// model name) take the road kSpecial, so the common roads never search those tables.
enum class DdmAccessKind : std::uint8_t { kNumber, kFlag, kFont, kText, kByteText };
enum class DdmRoad : std::uint8_t { kNumber, kFlag, kFont, kText, kSpecial };
struct DdmAccess {
    std::uint16_t place;  // of the field in its record: the SettingsContainer (sections 0
                          // and 1) or the PrinterDataRecord (section 2)
    std::uint16_t size;   // bytes of a text or font; else 0
    std::uint32_t mask;   // of the four bytes at the field: a flag's bit, a number's width;
                          // for a text or font, its offset inside its section (what a read
                          // answers)
    std::uint8_t section;
    std::uint8_t type;           // stored DdmValueType
    std::uint8_t reportedType;   // as the descriptor has it: 0 for the stored type
    std::uint8_t reported;       // the type a read reports
    std::uint8_t width;          // of the stored type
    std::uint8_t reportedWidth;  // of the reported type
    DdmAccessKind kind;
    DdmRoad road;  // the kind's road (texts of both widths share one), or kSpecial
};
static_assert(sizeof(DdmAccess) == 16, "an access is one aligned load away");

// A cell per DDMID up to the last one of any row: 0 outside every row, kDdmCellNoSetting | row
// for a number of a row that is no setting, else 1 + the position of the setting (rows in
// order, descriptors in stored order) in `access`, `descriptor` and `row`.
inline constexpr std::uint16_t kDdmCellNoSetting = 0x8000;
inline constexpr std::uint16_t kDdmLastId = 0x2021;
struct DdmIndex {
    std::array<std::uint16_t, kDdmLastId + 1> cells;
    std::array<DdmAccess, kDdmidDescriptorCount> access;
    std::array<const DdmidDescriptor*, kDdmidDescriptorCount> descriptor;
    std::array<std::uint8_t, kDdmidDescriptorCount> row;
};
extern const DdmIndex kDdmIndex;

// The same accesses by DDMID alone, a row for every number up to the last, so that the common
// reads and writes find a setting's access with one load and no test of a cell. A number of no
// setting has the road kSpecial and nothing else, which sends it on to the checks of the index.
using DdmAccessById = std::array<DdmAccess, kDdmLastId + 1>;
alignas(16) extern const DdmAccessById kDdmAccessById;

inline std::uint16_t Ddm_Cell(Ddmid id) {
    return Raw(id) <= kDdmLastId ? kDdmIndex.cells[Raw(id)] : 0;
}

// Index (0-11) of the first row in row order whose bounds hold the DDMID; -1 when none does.
int Ddm_FindRangeIndex(Ddmid id);
// The descriptor of the DDMID in row `row`, or null when that number is no setting.
const DdmidDescriptor* Ddm_FindDescriptor(int row, Ddmid id);
// Number of descriptors of row `row` (0 for a row index outside 0-11).
std::size_t Ddm_RangeDescriptorCount(int row);

// Translation over all 14 rows as vqddm carries them (the driver libraries' own translation
// leaves out the protected-text row and knows older favorites files).
// DMAID to DDMID: first row whose bounds hold the DMAID, then its first matching pair.
bool Ddm_TableDmaidToDdmid(Dmaid dmaid, Ddmid* ddmid);
// DDMID to DMAID: the first pair in row order; the protected-text row never answers.
bool Ddm_TableDdmidToDmaid(Ddmid ddmid, Dmaid* dmaid);
