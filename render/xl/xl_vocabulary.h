// The PCL XL class 2.1 vocabulary: operator bytes, attribute identifiers and data-type tags, each
// named once. The tables are the whole class, so a stream decoder can check framing against them;
// the "written" column marks the part of it that the renderer itself sends.
#pragma once

#include <cstddef>
#include <cstdint>

// X(code, name, written by the renderer)
#define VQ_XL_OPERATORS(X)         \
    X(0x41, BeginSession, 1)       \
    X(0x42, EndSession, 1)         \
    X(0x43, BeginPage, 1)          \
    X(0x44, EndPage, 1)            \
    X(0x47, Comment, 1)            \
    X(0x48, OpenDataSource, 1)     \
    X(0x49, CloseDataSource, 1)    \
    X(0x4A, EchoComment, 0)        \
    X(0x4B, Query, 0)              \
    X(0x4C, Diagnostic3, 0)        \
    X(0x4F, BeginFontHeader, 1)    \
    X(0x50, ReadFontHeader, 1)     \
    X(0x51, EndFontHeader, 1)      \
    X(0x52, BeginChar, 1)          \
    X(0x53, ReadChar, 1)           \
    X(0x54, EndChar, 1)            \
    X(0x55, RemoveFont, 1)         \
    X(0x56, SetCharAttributes, 1)  \
    X(0x57, SetDefaultGS, 0)       \
    X(0x58, SetColorTreatment, 0)  \
    X(0x5B, BeginStream, 1)        \
    X(0x5C, ReadStream, 1)         \
    X(0x5D, EndStream, 1)          \
    X(0x5E, ExecStream, 1)         \
    X(0x5F, RemoveStream, 0)       \
    X(0x60, PopGS, 1)              \
    X(0x61, PushGS, 1)             \
    X(0x62, SetClipReplace, 1)     \
    X(0x63, SetBrushSource, 1)     \
    X(0x64, SetCharAngle, 1)       \
    X(0x65, SetCharScale, 1)       \
    X(0x66, SetCharShear, 1)       \
    X(0x67, SetClipIntersect, 0)   \
    X(0x68, SetClipRectangle, 1)   \
    X(0x69, SetClipToPage, 1)      \
    X(0x6A, SetColorSpace, 1)      \
    X(0x6B, SetCursor, 1)          \
    X(0x6C, SetCursorRel, 0)       \
    X(0x6D, SetHalftoneMethod, 0)  \
    X(0x6E, SetFillMode, 1)        \
    X(0x6F, SetFont, 1)            \
    X(0x70, SetLineDash, 1)        \
    X(0x71, SetLineCap, 1)         \
    X(0x72, SetLineJoin, 1)        \
    X(0x73, SetMiterLimit, 1)      \
    X(0x74, SetPageDefaultCTM, 1)  \
    X(0x75, SetPageOrigin, 1)      \
    X(0x76, SetPageRotation, 1)    \
    X(0x77, SetPageScale, 1)       \
    X(0x78, SetPaintTxMode, 1)     \
    X(0x79, SetPenSource, 1)       \
    X(0x7A, SetPenWidth, 1)        \
    X(0x7B, SetROP, 1)             \
    X(0x7C, SetSourceTxMode, 1)    \
    X(0x7D, SetCharBoldValue, 1)   \
    X(0x7E, SetNeutralAxis, 0)     \
    X(0x7F, SetClipMode, 1)        \
    X(0x80, SetPathToClip, 0)      \
    X(0x81, SetCharSubMode, 1)     \
    X(0x84, CloseSubPath, 1)       \
    X(0x85, NewPath, 1)            \
    X(0x86, PaintPath, 1)          \
    X(0x91, ArcPath, 0)            \
    X(0x93, BezierPath, 1)         \
    X(0x95, BezierRelPath, 1)      \
    X(0x96, Chord, 0)              \
    X(0x97, ChordPath, 0)          \
    X(0x98, Ellipse, 1)            \
    X(0x99, EllipsePath, 0)        \
    X(0x9B, LinePath, 1)           \
    X(0x9D, LineRelPath, 1)        \
    X(0x9E, Pie, 0)                \
    X(0x9F, PiePath, 0)            \
    X(0xA0, Rectangle, 1)          \
    X(0xA1, RectanglePath, 0)      \
    X(0xA2, RoundRectangle, 0)     \
    X(0xA3, RoundRectanglePath, 0) \
    X(0xA8, Text, 1)               \
    X(0xA9, TextPath, 0)           \
    X(0xB0, BeginImage, 1)         \
    X(0xB1, ReadImage, 1)          \
    X(0xB2, EndImage, 1)           \
    X(0xB3, BeginRastPattern, 1)   \
    X(0xB4, ReadRastPattern, 1)    \
    X(0xB5, EndRastPattern, 1)     \
    X(0xB6, BeginScan, 0)          \
    X(0xB8, EndScan, 0)            \
    X(0xB9, ScanLineRel, 0)

// X(identifier, name, written by the renderer)
#define VQ_XL_ATTRIBUTES(X)          \
    X(2, PaletteDepth, 1)            \
    X(3, ColorSpace, 1)              \
    X(4, NullBrush, 1)               \
    X(5, NullPen, 1)                 \
    X(6, PaletteData, 1)             \
    X(8, PatternSelectID, 1)         \
    X(9, GrayLevel, 1)               \
    X(11, RGBColor, 1)               \
    X(12, PatternOrigin, 1)          \
    X(13, NewDestinationSize, 1)     \
    X(14, PrimaryArray, 0)           \
    X(15, PrimaryDepth, 0)           \
    X(17, ColorimetricColorSpace, 0) \
    X(18, XYChromaticities, 0)       \
    X(19, WhiteReferencePoint, 0)    \
    X(20, CRGBMinMax, 0)             \
    X(21, GammaGain, 0)              \
    X(29, AllObjectTypes, 0)         \
    X(30, TextObjects, 0)            \
    X(31, VectorObjects, 0)          \
    X(32, RasterObjects, 0)          \
    X(33, DeviceMatrix, 0)           \
    X(34, DitherMatrixDataType, 0)   \
    X(35, DitherOrigin, 0)           \
    X(36, MediaDestination, 1)       \
    X(37, MediaSize, 1)              \
    X(38, MediaSource, 1)            \
    X(39, MediaType, 1)              \
    X(40, Orientation, 1)            \
    X(41, PageAngle, 1)              \
    X(42, PageOrigin, 1)             \
    X(43, PageScale, 1)              \
    X(44, ROP3, 1)                   \
    X(45, TxMode, 1)                 \
    X(47, CustomMediaSize, 1)        \
    X(48, CustomMediaSizeUnits, 1)   \
    X(49, PageCopies, 1)             \
    X(50, DitherMatrixSize, 0)       \
    X(51, DitherMatrixDepth, 0)      \
    X(52, SimplexPageMode, 1)        \
    X(53, DuplexPageMode, 1)         \
    X(54, DuplexPageSide, 1)         \
    X(65, ArcDirection, 0)           \
    X(66, BoundingBox, 1)            \
    X(67, DashOffset, 1)             \
    X(68, EllipseDimension, 0)       \
    X(69, EndPoint, 1)               \
    X(70, FillMode, 1)               \
    X(71, LineCapStyle, 1)           \
    X(72, LineJoinStyle, 1)          \
    X(73, MiterLength, 1)            \
    X(74, LineDashStyle, 1)          \
    X(75, PenWidth, 1)               \
    X(76, Point, 1)                  \
    X(77, NumberOfPoints, 1)         \
    X(78, SolidLine, 1)              \
    X(79, StartPoint, 0)             \
    X(80, PointType, 1)              \
    X(81, ControlPoint1, 0)          \
    X(82, ControlPoint2, 0)          \
    X(83, ClipRegion, 1)             \
    X(84, ClipMode, 1)               \
    X(98, ColorDepth, 1)             \
    X(99, BlockHeight, 1)            \
    X(100, ColorMapping, 1)          \
    X(101, CompressMode, 1)          \
    X(102, DestinationBox, 0)        \
    X(103, DestinationSize, 1)       \
    X(104, PatternPersistence, 1)    \
    X(105, PatternDefineID, 1)       \
    X(107, SourceHeight, 1)          \
    X(108, SourceWidth, 1)           \
    X(109, StartLine, 1)             \
    X(110, PadBytesMultiple, 1)      \
    X(111, BlockByteLength, 0)       \
    X(115, NumberOfScanLines, 0)     \
    X(120, ColorTreatment, 0)        \
    X(129, CommentData, 1)           \
    X(130, DataOrg, 1)               \
    X(134, Measure, 1)               \
    X(136, SourceType, 1)            \
    X(137, UnitsPerMeasure, 1)       \
    X(139, StreamName, 1)            \
    X(140, StreamDataLength, 1)      \
    X(143, ErrorReport, 1)           \
    X(161, CharAngle, 1)             \
    X(162, CharCode, 1)              \
    X(163, CharDataSize, 1)          \
    X(164, CharScale, 1)             \
    X(165, CharShear, 1)             \
    X(166, CharSize, 1)              \
    X(167, FontHeaderLength, 1)      \
    X(168, FontName, 1)              \
    X(169, FontFormat, 1)            \
    X(170, SymbolSet, 1)             \
    X(171, TextData, 1)              \
    X(172, CharSubModeArray, 1)      \
    X(173, WritingMode, 1)           \
    X(175, XSpacingData, 1)          \
    X(176, YSpacingData, 1)          \
    X(177, CharBoldValue, 1)

// X(tag, name, element count, element size, written by the renderer); arrays have a count of 0.
#define VQ_XL_DATA_TYPES(X)        \
    X(0xC0, ubyte, 1, 1, 1)        \
    X(0xC1, uint16, 1, 2, 1)       \
    X(0xC2, uint32, 1, 4, 1)       \
    X(0xC3, sint16, 1, 2, 1)       \
    X(0xC4, sint32, 1, 4, 0)       \
    X(0xC5, real32, 1, 4, 1)       \
    X(0xC8, ubyte_array, 0, 1, 1)  \
    X(0xC9, uint16_array, 0, 2, 1) \
    X(0xCA, uint32_array, 0, 4, 0) \
    X(0xCB, sint16_array, 0, 2, 1) \
    X(0xCC, sint32_array, 0, 4, 0) \
    X(0xCD, real32_array, 0, 4, 0) \
    X(0xD0, ubyte_xy, 2, 1, 1)     \
    X(0xD1, uint16_xy, 2, 2, 1)    \
    X(0xD2, uint32_xy, 2, 4, 0)    \
    X(0xD3, sint16_xy, 2, 2, 1)    \
    X(0xD4, sint32_xy, 2, 4, 0)    \
    X(0xD5, real32_xy, 2, 4, 1)    \
    X(0xE0, ubyte_box, 4, 1, 1)    \
    X(0xE1, uint16_box, 4, 2, 0)   \
    X(0xE2, uint32_box, 4, 4, 0)   \
    X(0xE3, sint16_box, 4, 2, 1)   \
    X(0xE4, sint32_box, 4, 4, 0)   \
    X(0xE5, real32_box, 4, 4, 0)

namespace xlop {
// Each table row becomes one enumerator: X(0x41, BeginSession, 1) turns into BeginSession = 0x41.
// The written column is dropped, so operators the renderer does not send have a constant too. The
// same macro name is defined again below with another parameter list, so it has to be undefined
// after each use.
#define VQ_XL_ENUM(code, name, written) name = code,
// The one-byte underlying type makes a code above 0xFF a compile error instead of a silently cut
// value. The namespace matters because Ellipse, Rectangle, Chord and Pie are also functions of
// windows.h. The enumerators convert to integers without a cast, so the compiler does not notice a
// constant taken from the wrong namespace.
enum : std::uint8_t { VQ_XL_OPERATORS(VQ_XL_ENUM) };
#undef VQ_XL_ENUM
}  // namespace xlop

namespace xlattr {
#define VQ_XL_ENUM(code, name, written) name = code,
// Attribute identifiers overlap the operator codes: 66 is BoundingBox here, while 0x42, the same
// number, is EndSession in xlop. Only the tag in front of a byte tells a reader of the stream
// which of the two is meant.
enum : std::uint8_t { VQ_XL_ATTRIBUTES(VQ_XL_ENUM) };
#undef VQ_XL_ENUM
}  // namespace xlattr

namespace xltag {
// This variant takes five parameters because the data-type rows also carry an element count and
// size. Only the tag is used here, so X(0xD1, uint16_xy, 2, 2, 1) becomes uint16_xy = 0xD1.
#define VQ_XL_ENUM(code, name, count, size, written) name = code,
enum : std::uint8_t {
    // The row macro ends each enumerator with a comma, so the list can go straight on with the
    // hand-written tags. Those stay out of VQ_XL_DATA_TYPES, and therefore Xl_FindDataType answers
    // null for 0xF8 to 0xFB; a decoder has to test for them separately.
    VQ_XL_DATA_TYPES(VQ_XL_ENUM)
    // Tags that are not values.
    AttrUByte = 0xF8,
    // The two attribute tags differ in the width of the identifier that follows. The identifiers
    // in the table end at 177, so the one-byte form can introduce each of them.
    AttrUInt16 = 0xF9,
    // Announces embedded data with a four-byte length, which is required as soon as the data is
    // longer than 255 bytes.
    DataLength = 0xFA,
    // The short form has a one-byte length: 255 bytes still fit, 256 need DataLength.
    DataLengthByte = 0xFB,
};
#undef VQ_XL_ENUM
}  // namespace xltag

// CompressMode values of ReadImage and ReadRastPattern.
namespace xlcompress {
// The numbers are part of the stream format, so a new method must not shift the existing ones.
enum : std::uint8_t { None = 0, RunLength = 1, Jpeg = 2, DeltaRow = 3 };
}  // namespace xlcompress

// One entry of the operator or attribute table.
struct XlName {
    // Wider than the one-byte enumerators, but each code in both tables fits a byte, since the
    // enums above would not compile otherwise.
    std::uint16_t code;
    // Points to a string literal made from the row's name, so it lives as long as the program and
    // is not to be freed.
    const char* name;
    // False marks an entry that belongs to the class but is not sent by the renderer. Such a row
    // is still found by the look-ups.
    bool written;
};

// One entry of the data-type table: element count (0 for arrays) and bytes per element.
struct XlDataType {
    std::uint8_t tag;
    const char* name;
    // Count times size gives the bytes that follow the tag of a fixed-size value: uint16_xy takes
    // 2 * 2 = 4, real32_box 4 * 4 = 16. For an array the product is 0, which does not mean empty:
    // the element count has to be read from the stream.
    std::uint8_t count;
    std::uint8_t size;
    bool written;
};

// The # operator takes the name as spelled in the table, so the text and the enumerator cannot
// drift apart. The first operator row becomes {0x41, "BeginSession", true}.
#define VQ_XL_ROW(code, name, written) {code, #name, written != 0},
// As inline variables the tables are one object in the whole program, so the entry pointers the
// look-ups return can be compared across source files. The array length follows from the rows and
// needs no upkeep.
inline constexpr XlName kXlOperators[] = {VQ_XL_OPERATORS(VQ_XL_ROW)};
inline constexpr XlName kXlAttributes[] = {VQ_XL_ATTRIBUTES(VQ_XL_ROW)};
#undef VQ_XL_ROW
// The second definition has other parameters, which the preprocessor accepts only because the
// first one was undefined just before.
#define VQ_XL_ROW(tag, name, count, size, written) {tag, #name, count, size, written != 0},
inline constexpr XlDataType kXlDataTypes[] = {VQ_XL_DATA_TYPES(VQ_XL_ROW)};
#undef VQ_XL_ROW

namespace xlvocab_detail {
// Taking the table by reference to an array keeps its length, so the loop covers exactly its rows.
// Being constexpr, the count can be checked while compiling.
template <std::size_t N>
constexpr std::size_t CountWritten(const XlName (&table)[N]) {
    std::size_t n = 0;
    for (const XlName& e : table)
        n += e.written ? 1 : 0;
    return n;
}
// True when each code is greater than the one before it. The comparison with >= rejects equal
// neighbours as well, so in a table that passes no code occurs twice.
template <std::size_t N>
constexpr bool Ascending(const XlName (&table)[N]) {
    // Starts at the second row because each step looks back one: 0x44 followed by 0x47 passes,
    // 0x47 followed by 0x47 fails.
    for (std::size_t i = 1; i < N; ++i)
        if (table[i - 1].code >= table[i].code) return false;
    return true;
}
}  // namespace xlvocab_detail

// The renderer's vocabulary is 64 operators and 76 attributes; the tables are sorted so that a
// look-up can stop early and a duplicate code cannot hide.
static_assert(xlvocab_detail::CountWritten(kXlOperators) == 64);
// Adding a written row or changing a written flag stops the build until the number here is changed
// too, so the set of things sent cannot grow or shrink unnoticed.
static_assert(xlvocab_detail::CountWritten(kXlAttributes) == 76);
// A new row has to go in at its numeric place; appending it to the end of the list fails here
// unless its code is the highest.
static_assert(xlvocab_detail::Ascending(kXlOperators));
static_assert(xlvocab_detail::Ascending(kXlAttributes));

// The table entry of a code, or null when the class does not have it.
constexpr const XlName* Xl_FindOperator(unsigned code) {
    // The parameter is a full unsigned, so 0x141 finds nothing instead of being cut to 0x41. A hit
    // does not mean that the renderer sends the operator: 0x4A returns the EchoComment row, whose
    // written flag is false.
    for (const XlName& e : kXlOperators)
        if (e.code == code) return &e;
    // Reached for gaps in the numbering as well, such as 0x45 between EndPage and Comment, so a
    // caller has to test the result before using it.
    return nullptr;
}
// Takes the identifier without its tag. The same number gives an unrelated entry in the operator
// table, so the caller must already know which kind of byte it holds.
constexpr const XlName* Xl_FindAttribute(unsigned code) {
    for (const XlName& e : kXlAttributes)
        if (e.code == code) return &e;
    return nullptr;
}
// Gives a decoder what it needs to step over a value: 0xC1 leads to one element of two bytes. A
// null means that the length of what follows is not known from this table.
constexpr const XlDataType* Xl_FindDataType(unsigned tag) {
    for (const XlDataType& e : kXlDataTypes)
        if (e.tag == tag) return &e;
    return nullptr;
}

// Values a printer refuses although their data type carries them; the job stops there. (Nor
// does it take MiterLength as real32: only whole miter lengths go out.)
inline constexpr std::size_t kXlLineDashMax = 20;  // values of one LineDashStyle
// Signed, so that the lower limit can be written as -kXlCharAngleMax without wrapping; both -360
// and 360 lie within the range.
inline constexpr int kXlCharAngleMax = 360;        // degrees of a CharAngle, either way
