// Reader of PCL XL class 2.1 streams. The PJL around a stream is read line by line up to the
// language switch; the PCL XL part is read token by token (values, attribute identifiers,
// operators, embedded data), with a small state machine for sessions, pages, the data source
// and the operator blocks (image, raster pattern, font header, character, stream, scan).
#include "tools/xldump/xl_decoder.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "plat/le_bytes.h"
#include "render/xl/xl_vocabulary.h"

namespace {

// Ends a PJL line just as a newline does, so that a universal exit directly after the text is
// still found.
constexpr std::uint8_t kEscape = 0x1B;
// The percent sign is no hex digit, so the escape sequence stops at 1B. The whole exit is 9 bytes.
constexpr char kUel[] = "\x1B%-12345X";
// The terminating zero of the literal is not part of the exit, and counting it would make the
// comparisons fail.
constexpr std::size_t kUelLength = sizeof(kUel) - 1;
// Limits the search for the newline, so binary data that happens to start with a parenthesis is
// not scanned to its end as one header line.
constexpr std::size_t kMaxHeaderLine = 1024;
// Streams defined inside streams are read recursively; real ones do not nest at all.
constexpr int kMaxStreamDepth = 8;

// Values of the enumerations that the length checks need.
constexpr std::int64_t kColorSpaceRgb = 2;
// Like the RGB space, this one has three channels per pixel under direct mapping.
constexpr std::int64_t kColorSpaceSrgb = 6;
constexpr std::int64_t kColorMappingDirect = 0;
constexpr std::int64_t kCompressNone = 0;
// Applies when ReadImage or ReadRastPattern has no PadBytesMultiple: rows are then filled up to a
// multiple of 4 bytes.
constexpr std::int64_t kDefaultPadBytes = 4;

// A value as a whole number from 0 to limit, or -1 for anything else (a fraction, a negative,
// a value out of range), so that no attribute value can make a length computation misbehave.
std::int64_t Whole(double v, double limit) {
    // The comparisons also turn away a NaN, which is neither above 0 nor below the limit. So 3
    // gives 3, while 2.5, -1 and infinity each give -1.
    return v >= 0 && v <= limit && v == std::floor(v) ? static_cast<std::int64_t>(v) : -1;
}

// Skipped only between tokens. Inside a value or a data block these bytes are content, and they
// are consumed there by count.
bool IsWhitespace(std::uint8_t b) {
    return b == 0x00 || b == 0x20 || (b >= 0x09 && b <= 0x0D);
}

// Where an operator may stand and what it opens, needs or closes.
enum class Scope : std::uint8_t { Anywhere, Session, Page };
// At most one block is open at a time. An operator that opens one is refused in job mode while
// another is still open.
enum class Block : std::uint8_t { None, Image, RastPattern, FontHeader, Char, Stream, Scan };
// Decides how the announced length is worked out for an operator that carries data. With None, a
// data block that follows the operator is a fault.
enum class Data : std::uint8_t {
    None,
    FontHeader,  // FontHeaderLength bytes
    Char,        // CharDataSize bytes
    Stream,      // StreamDataLength bytes
    Points,      // NumberOfPoints points of PointType, when NumberOfPoints is given
    Raster,      // BlockHeight rows of the open image or pattern
    Any,         // scan lines, not checked
};

// One row per operator. Scope and the block it must stand in are checked before the operator is
// accepted; what it opens or closes takes effect only afterwards. An End operator therefore names
// its block twice, once as the place it stands in and once as the thing it closes.
struct Rule {
    std::uint8_t code;
    Scope scope;
    Block opens;
    Block within;  // the block the operator must stand in
    Block closes;
    Data data;
};

constexpr Block kNo = Block::None;
// Operators not listed here are drawing or state operators: inside a page, no block, no data.
constexpr Rule kRules[] = {
    {xlop::Comment, Scope::Anywhere, kNo, kNo, kNo, Data::None},
    {xlop::EchoComment, Scope::Anywhere, kNo, kNo, kNo, Data::None},
    {xlop::Query, Scope::Session, kNo, kNo, kNo, Data::None},
    {xlop::Diagnostic3, Scope::Session, kNo, kNo, kNo, Data::None},
    {xlop::OpenDataSource, Scope::Session, kNo, kNo, kNo, Data::None},
    {xlop::CloseDataSource, Scope::Session, kNo, kNo, kNo, Data::None},
    {xlop::BeginFontHeader, Scope::Session, Block::FontHeader, kNo, kNo, Data::None},
    {xlop::ReadFontHeader, Scope::Session, kNo, Block::FontHeader, kNo, Data::FontHeader},
    {xlop::EndFontHeader, Scope::Session, kNo, Block::FontHeader, Block::FontHeader, Data::None},
    {xlop::BeginChar, Scope::Session, Block::Char, kNo, kNo, Data::None},
    {xlop::ReadChar, Scope::Session, kNo, Block::Char, kNo, Data::Char},
    {xlop::EndChar, Scope::Session, kNo, Block::Char, Block::Char, Data::None},
    {xlop::RemoveFont, Scope::Session, kNo, kNo, kNo, Data::None},
    {xlop::BeginStream, Scope::Session, Block::Stream, kNo, kNo, Data::None},
    {xlop::ReadStream, Scope::Session, kNo, Block::Stream, kNo, Data::Stream},
    {xlop::EndStream, Scope::Session, kNo, Block::Stream, Block::Stream, Data::None},
    {xlop::RemoveStream, Scope::Session, kNo, kNo, kNo, Data::None},
    {xlop::BeginRastPattern, Scope::Session, Block::RastPattern, kNo, kNo, Data::None},
    {xlop::ReadRastPattern, Scope::Session, kNo, Block::RastPattern, kNo, Data::Raster},
    {xlop::EndRastPattern, Scope::Session, kNo, Block::RastPattern, Block::RastPattern, Data::None},
    {xlop::BeginImage, Scope::Page, Block::Image, kNo, kNo, Data::None},
    {xlop::ReadImage, Scope::Page, kNo, Block::Image, kNo, Data::Raster},
    {xlop::EndImage, Scope::Page, kNo, Block::Image, Block::Image, Data::None},
    {xlop::BeginScan, Scope::Page, Block::Scan, kNo, kNo, Data::None},
    {xlop::ScanLineRel, Scope::Page, kNo, Block::Scan, kNo, Data::Any},
    {xlop::EndScan, Scope::Page, kNo, Block::Scan, Block::Scan, Data::None},
    {xlop::BezierPath, Scope::Page, kNo, kNo, kNo, Data::Points},
    {xlop::BezierRelPath, Scope::Page, kNo, kNo, kNo, Data::Points},
    {xlop::LinePath, Scope::Page, kNo, kNo, kNo, Data::Points},
    {xlop::LineRelPath, Scope::Page, kNo, kNo, kNo, Data::Points},
};

// The fallback also covers BeginSession, EndSession and BeginPage, whose scope would be wrong.
// Nesting handles those three before it looks at the scope, so a new operator outside a page needs
// a row in the table.
Rule RuleOf(std::uint8_t code) {
    for (const Rule& r : kRules)
        if (r.code == code) return r;
    return {code, Scope::Page, kNo, kNo, kNo, Data::None};
}

// The result is put after a fixed article in the messages, and the tests compare the full text.
const char* BlockName(Block b) {
    switch (b) {
        case Block::None:
            break;
        case Block::Image:
            return "image";
        case Block::RastPattern:
            return "raster pattern";
        case Block::FontHeader:
            return "font header";
        case Block::Char:
            return "character";
        case Block::Stream:
            return "stream";
        case Block::Scan:
            return "scan";
    }
    return "none";
}

// The mask keeps the result to two digits, so the text and its end need 5 of the 8 characters.
std::string Hex(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", v & 0xFF);
    return s;
}

// Geometry of the open image or raster pattern, for the length of uncompressed rows.
struct Raster {
    // While this is false neither row ranges nor row lengths are checked.
    bool known = false;
    // The depth is the attribute's code and not a number of bits. A -1 in one of these marks a
    // value that could not be read as a whole number in range.
    std::int64_t width = 0, height = 0, depthCode = 0, mapping = 0;
    std::int64_t colorSpace = 0;  // 0 unknown
};

// The graphics-state values the reader follows: only the colour space, through PushGS and PopGS.
struct Gs {
    // Zero means unknown and turns off the length check of raster data until a SetColorSpace gives
    // a usable value.
    std::int64_t colorSpace = 0;
};

// Reads one stream in a single forward pass. Operators gathers attributes through Attribute and
// Value, then hands them to Operator, which runs Nesting, EmbeddedData and Track in that order.
// These return 0, or -1 after Fail, and a caller passes the -1 straight up. A defined stream gets
// a second Reader that shares the error object. The input bytes are borrowed, so they must outlive
// the reader.
class Reader {
  public:
    // The base is added to every offset reported, so offsets can count from a point before these
    // bytes.
    Reader(const std::uint8_t* bytes, std::size_t length, std::size_t base, XldMode mode,
           XldStream* out, XldError* error)
        : p_(bytes), size_(length), base_(base), mode_(mode), out_(out), error_(error) {}

    int Job();
    // A stream's own bytes, executed inside a page: a header, then operators.
    int StreamBody();

    // Only the first fault is kept, so a caller that reports again cannot hide the cause.
    // Returning -1 lets callers report and leave in one statement. The position is relative to
    // this reader's own bytes.
    int Fail(std::size_t at, std::string message) {
        if (error_->message.empty()) {
            error_->offset = base_ + at;
            error_->message = std::move(message);
        }
        return -1;
    }

  private:
    int Pjl();
    int Header();
    int Operators(bool body);
    int Value(std::uint8_t tag, XldValue* value);
    int Attribute(std::vector<XldAttribute>* pending);
    int Operator(std::uint8_t code, std::vector<XldAttribute>* pending, bool body);
    int Nesting(const XldOperator& op, const Rule& rule, bool body, std::size_t at);
    int EmbeddedData(XldOperator* op, const Rule& rule, std::size_t at);
    int ExpectedLength(const XldOperator& op, const Rule& rule, std::size_t at,
                       std::int64_t* expected);
    int Track(XldOperator* op, std::size_t at);

    // Subtracting works because the position never passes the size. Adding n to the position
    // instead could wrap where sizes are 32 bits and a data length is near 4294967295.
    bool Has(std::size_t n) const { return size_ - pos_ >= n; }
    void SkipWhitespace() {
        while (pos_ < size_ && IsWhitespace(p_[pos_]))
            ++pos_;
    }

    const std::uint8_t* p_;
    std::size_t size_;
    // Index of the next unread byte. It moves on only after the bytes it passes are known to
    // exist.
    std::size_t pos_ = 0;
    std::size_t base_;
    XldMode mode_;
    XldStream* out_;
    XldError* error_;

    bool session_ = false;
    bool page_ = false;
    bool source_ = false;
    // Set and cleared by Track from the operator's rule, and read by Nesting.
    Block block_ = Block::None;
    Raster raster_;
    Gs gs_;
    // Holds one copy for each PushGS still open on the page. BeginPage empties it.
    std::vector<Gs> gsStack_;
    int depth_ = 0;  // of the stream being read inside others
    // Tells EndStream whether a BeginStream was seen. A fragment can hold an EndStream alone,
    // since nesting is not checked there.
    bool streamOpen_ = false;
    std::string streamName_;
    // The body gathered so far. Several ReadStream blocks may make up one stream, so it can only
    // be decoded at EndStream.
    std::vector<std::uint8_t> streamData_;
    // Names defined in this session and not removed since. EndSession empties the set.
    std::set<std::string> streams_;
};

int Reader::Job() {
    // A fragment has neither PJL nor header, so all its bytes go to the operator loop. An empty
    // fragment is accepted, whereas an empty job is a fault.
    if (mode_ == XldMode::Fragment) {
        source_ = true;
        return Operators(false);
    }
    if (size_ == 0) return Fail(0, "empty stream");
    bool pjl = false;
    while (pos_ < size_) {
        // Tested first in every round, so several exits in a row, or one at the very end, are
        // accepted.
        if (Has(kUelLength) && std::memcmp(p_ + pos_, kUel, kUelLength) == 0) {
            pos_ += kUelLength;
            // Stays true for the rest of the job. From here on a PCL XL header is accepted only
            // after a PJL line that switches the language.
            pjl = true;
            continue;
        }
        // A job that starts without an exit must start with the header itself.
        if (!pjl) {
            if (out_->headers.empty()) {
                if (Header() != 0 || Operators(false) != 0) return -1;
                if (session_) return Fail(pos_, "the stream ends inside a session");
                // Operators stopped at a universal exit, so the loop goes round again to take it
                // and read the PJL behind it. Otherwise the bytes are used up.
                if (pos_ < size_ && p_[pos_] == kEscape) continue;
                return 0;
            }
            return Fail(pos_, "bytes after the end of the stream");
        }
        int r = Pjl();
        if (r < 0) return -1;
        // The loop continues after the stream, so one job may hold several, each entered by its
        // own PJL line and each adding its header to the output.
        if (r == 1) {
            if (Header() != 0 || Operators(false) != 0) return -1;
            if (session_) return Fail(pos_, "the stream ends inside a session");
        }
    }
    // A job of PJL lines alone gets here, since nothing switched the language.
    if (out_->headers.empty()) return Fail(pos_, "no PCL XL stream in the job");
    return 0;
}

// One PJL line; 1 when it switched to PCL XL, 0 for another line.
int Reader::Pjl() {
    std::size_t start = pos_;
    std::size_t end = start;
    while (end < size_ && p_[end] != '\n' && p_[end] != kEscape)
        ++end;
    // Job has already taken a full universal exit at this position, so an escape that is still
    // here starts something else.
    if (end == start && end < size_ && p_[end] == kEscape)
        return Fail(start, "escape that does not start a universal exit");
    std::string line(reinterpret_cast<const char*>(p_ + start), end - start);
    // A newline is consumed with its line, but an escape is left for Job to test as an exit.
    pos_ = end < size_ && p_[end] == '\n' ? end + 1 : end;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are passed over and not stored.
    if (line.empty()) return 0;
    if (line.compare(0, 4, "@PJL") != 0) return Fail(start, "a PJL line was expected");
    out_->pjl.push_back(line);
    std::string upper;
    // Spaces, tabs and case are dropped for the comparison, so "@PJL ENTER LANGUAGE = PCLXL"
    // becomes "@PJLENTERLANGUAGE=PCLXL". The 18 characters compared below run up to and including
    // the equals sign.
    for (char c : line)
        if (c != ' ' && c != '\t')
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.compare(0, 18, "@PJLENTERLANGUAGE=") != 0) return 0;
    if (upper.substr(18) != "PCLXL")
        return Fail(start, "the job enters a language other than PCL XL");
    return 1;
}

int Reader::Header() {
    std::size_t start = pos_;
    // The first byte names the binding: ')' little-endian, '(' big-endian, '\'' ASCII.
    if (!Has(1) || (p_[start] != ')' && p_[start] != '(' && p_[start] != '\''))
        return Fail(start, "a PCL XL stream header was expected");
    if (p_[start] != ')') return Fail(start, "only the little-endian binding is read");
    std::size_t end = start;
    // Stops at the end of the bytes, at the newline or at the limit. The test after the loop
    // accepts only the newline.
    while (end < size_ && end - start < kMaxHeaderLine && p_[end] != '\n')
        ++end;
    if (end >= size_ || p_[end] != '\n') return Fail(start, "the stream header has no line end");
    std::string line(reinterpret_cast<const char*>(p_ + start), end - start);
    pos_ = end + 1;
    unsigned cls = 0, rev = 0;
    char rest = 0;
    // Class and revision must both be present, and the third field catches what comes next. It
    // stays zero when the line ends there and is a semicolon when a comment follows, so "2;1" and
    // "2;1;Comment test" pass while "2;1x" does not.
    if (std::sscanf(line.c_str(), ") HP-PCL XL;%u;%u%c", &cls, &rev, &rest) < 2 ||
        (rest != 0 && rest != ';'))
        return Fail(start, "malformed stream header");
    // Earlier versions such as 2.0 or 1.1 are accepted; 2.2 and 3.0 are not.
    if (cls > 2 || (cls == 2 && rev > 1)) return Fail(start, "the stream is not of class 2.1");
    // Job also uses this list to tell whether a stream has been read at all.
    out_->headers.push_back(line);
    return 0;
}

// Attributes pile up in the pending list until an operator takes them all. The body flag is true
// for the bytes of a defined stream, where an escape is no way out.
int Reader::Operators(bool body) {
    std::vector<XldAttribute> pending;
    // Position of the first waiting attribute, so attributes that no operator takes are reported
    // where they begin.
    std::size_t pendingAt = 0;
    while (pos_ < size_) {
        std::uint8_t b = p_[pos_];
        if (IsWhitespace(b)) {
            ++pos_;
            continue;
        }
        // Only a job stops here. The exit is left unread for Job to consume, so the position must
        // not move.
        if (b == kEscape && !body && mode_ == XldMode::Job) {
            if (!pending.empty()) return Fail(pendingAt, "attributes without an operator");
            if (!Has(kUelLength) || std::memcmp(p_ + pos_, kUel, kUelLength) != 0)
                return Fail(pos_, "escape that does not start a universal exit");
            return 0;
        }
        if (Xl_FindDataType(b)) {
            if (pending.empty()) pendingAt = pos_;
            if (Attribute(&pending) != 0) return -1;
            continue;
        }
        if (b == xltag::AttrUByte || b == xltag::AttrUInt16)
            return Fail(pos_, "attribute identifier without a value");
        // EmbeddedData consumes the length tag of every block an operator asks for, so one that
        // turns up here belongs to no operator.
        if (b == xltag::DataLength || b == xltag::DataLengthByte)
            return Fail(pos_, "embedded data after an operator that reads none");
        if (Xl_FindOperator(b)) {
            if (Operator(b, &pending, body) != 0) return -1;
            continue;
        }
        // The split only chooses the wording: 0xC6 is called a data type and 0x8A an operator.
        if (b >= 0xC0) return Fail(pos_, "unknown data type " + Hex(b));
        return Fail(pos_, "unknown operator " + Hex(b));
    }
    if (!pending.empty()) return Fail(pendingAt, "attributes without an operator");
    // A fragment may stop with a block open, because it is one piece of a larger stream. The
    // session is checked by Job.
    if (mode_ == XldMode::Job && block_ != Block::None)
        return Fail(pos_, std::string("the stream ends inside a ") + BlockName(block_));
    return 0;
}

// Element widths follow the tag's low nibble: ubyte, uint16, uint32, sint16, sint32, real32;
// arrays count from 8 in the same order.
int Reader::Value(std::uint8_t tag, XldValue* value) {
    // The caller has already found this tag in the vocabulary, so the lookup cannot come back
    // empty.
    const XlDataType* type = Xl_FindDataType(tag);
    std::size_t at = pos_;
    ++pos_;
    std::size_t count = type->count;
    // A count of 0 in the vocabulary marks an array, whose length follows as a value with a type
    // tag of its own.
    if (count == 0) {
        if (!Has(1)) return Fail(at, "the stream ends inside an array length");
        std::uint8_t lengthTag = p_[pos_++];
        if (lengthTag == xltag::ubyte && Has(1)) {
            count = p_[pos_++];
        } else if (lengthTag == xltag::uint16 && Has(2)) {
            count = le::Load16(p_ + pos_);
            pos_ += 2;
        } else {
            return Fail(at, "array length is not a ubyte or uint16");
        }
    }
    // One check covers every element, so the loop below can load without testing again. It also
    // comes before the reserve, so a false length does not claim memory.
    if (!Has(count * type->size))
        return Fail(at, std::string("the stream ends inside a ") + type->name);
    unsigned kind = tag & 0x0F;
    // Folds the array tags onto the scalar ones: a low nibble of 9 becomes 1 and is read as
    // uint16.
    if (kind >= 8) kind -= 8;
    value->type = tag;
    value->elements.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = p_ + pos_;
        double v = 0;
        switch (kind) {
            case 0:
                v = e[0];
                break;
            case 1:
                v = le::Load16(e);
                break;
            case 2:
                v = le::Load32(e);
                break;
            case 3:
                // The cast brings back the sign: the bytes E2 FF load as 65506 and become -30.
                v = static_cast<std::int16_t>(le::Load16(e));
                break;
            case 4:
                v = static_cast<std::int32_t>(le::Load32(e));
                break;
            default: {
                float f;
                // The bits are copied into a float rather than converted, so 0x3F000000 gives 0.5.
                // A double holds each of the element types exactly.
                std::uint32_t bits = le::Load32(e);
                std::memcpy(&f, &bits, 4);
                v = f;
            }
        }
        value->elements.push_back(v);
        pos_ += type->size;
    }
    return 0;
}

int Reader::Attribute(std::vector<XldAttribute>* pending) {
    XldAttribute a;
    // Faults in an attribute point at the first byte of its value, even when the identifier is
    // what is wrong.
    std::size_t at = pos_;
    if (Value(p_[pos_], &a.value) != 0) return -1;
    // Whitespace may stand between a value and its identifier.
    SkipWhitespace();
    if (!Has(1)) return Fail(at, "value without an attribute identifier");
    std::uint8_t tag = p_[pos_];
    unsigned id = 0;
    if (tag == xltag::AttrUByte && Has(2)) {
        id = p_[pos_ + 1];
        pos_ += 2;
    } else if (tag == xltag::AttrUInt16 && Has(3)) {
        id = le::Load16(p_ + pos_ + 1);
        pos_ += 3;
    } else {
        return Fail(at, "value without an attribute identifier");
    }
    // Looked up before the id is narrowed to a byte, so 300 is not taken for 44.
    if (!Xl_FindAttribute(id)) return Fail(at, "unknown attribute " + std::to_string(id));
    // Duplicates are looked for only among the attributes waiting for the same operator. The next
    // operator may use the same identifier again.
    for (const XldAttribute& seen : *pending)
        if (seen.id == id)
            return Fail(at,
                        std::string("attribute ") + Xl_FindAttribute(id)->name + " given twice");
    a.id = static_cast<std::uint8_t>(id);
    pending->push_back(std::move(a));
    return 0;
}

// The order matters. Nesting must see the state from before the operator, EmbeddedData needs the
// open raster's geometry, and Track changes the state last. The operator is stored only when all
// have passed, so a faulty one never reaches the output.
int Reader::Operator(std::uint8_t code, std::vector<XldAttribute>* pending, bool body) {
    std::size_t at = pos_;
    ++pos_;
    XldOperator op;
    op.offset = base_ + at;
    op.code = code;
    op.attributes = std::move(*pending);
    // A vector that was moved from has no promised content, and the caller goes on using this one
    // for the next operator.
    pending->clear();
    Rule rule = RuleOf(code);
    // A fragment comes without the session and page around it, so there is no nesting to hold it
    // to.
    if (mode_ == XldMode::Job && Nesting(op, rule, body, at) != 0) return -1;
    if (rule.data != Data::None && EmbeddedData(&op, rule, at) != 0) return -1;
    if (Track(&op, at) != 0) return -1;
    out_->operators.push_back(std::move(op));
    return 0;
}

int Reader::Nesting(const XldOperator& op, const Rule& rule, bool body, std::size_t at) {
    const char* name = Xl_FindOperator(op.code)->name;
    auto fault = [&](const char* what) { return Fail(at, std::string(name) + " " + what); };
    // BeginSession, EndSession and BeginPage return from here, because the general scope test
    // below would refuse them. The others add their own condition and then go on to the general
    // rules.
    switch (op.code) {
        case xlop::BeginSession:
            // The body of a defined stream runs inside a session already and may neither open nor
            // end one.
            if (session_ || body) return fault("inside a session");
            return 0;
        case xlop::EndSession:
            if (!session_ || body) return fault("outside a session");
            if (page_) return fault("inside a page");
            if (source_) return fault("with the data source open");
            return 0;
        case xlop::BeginPage:
            if (!session_) return fault("outside a session");
            if (page_) return fault("inside a page");
            if (block_ != Block::None)
                return fault(std::string("inside a ").append(BlockName(block_)).c_str());
            return 0;
        case xlop::EndPage:
            // A defined stream may not end the page that executes it.
            if (!page_ || body) return fault("outside a page");
            break;
        case xlop::OpenDataSource:
            if (source_) return fault("with the data source open");
            break;
        case xlop::CloseDataSource:
            if (!source_) return fault("without an open data source");
            break;
        default:
            break;
    }
    if (rule.scope != Scope::Anywhere && !session_) return fault("outside a session");
    if (rule.scope == Scope::Page && !page_) return fault("outside a page");
    // Comments may stand inside an open block, so they leave before the block test.
    if (op.code == xlop::Comment || op.code == xlop::EchoComment) return 0;
    // An operator that names a block must stand in that very one. An operator that names none must
    // stand outside all of them, which is also what stops blocks from nesting.
    if (rule.within != Block::None) {
        if (block_ != rule.within)
            return fault(std::string("outside a ").append(BlockName(rule.within)).c_str());
    } else if (block_ != Block::None) {
        return fault(std::string("inside a ").append(BlockName(block_)).c_str());
    }
    // Path operators are left out because they may carry no data at all. EmbeddedData tests the
    // source for them once it knows that data is due.
    if (rule.data != Data::None && rule.data != Data::Points && !source_)
        return fault("without an open data source");
    return 0;
}

int Reader::EmbeddedData(XldOperator* op, const Rule& rule, std::size_t at) {
    const char* name = Xl_FindOperator(op->code)->name;
    // Without NumberOfPoints a path operator has no data block, so nothing is read and the next
    // token is left alone.
    if (rule.data == Data::Points && !op->Find(xlattr::NumberOfPoints)) return 0;
    if (mode_ == XldMode::Job && !source_)
        return Fail(at, std::string(name) + " without an open data source");
    SkipWhitespace();
    std::size_t lengthAt = pos_;
    std::uint64_t length = 0;
    // The length comes as one byte or as four.
    if (Has(2) && p_[pos_] == xltag::DataLengthByte) {
        length = p_[pos_ + 1];
        pos_ += 2;
    } else if (Has(5) && p_[pos_] == xltag::DataLength) {
        length = le::Load32(p_ + pos_ + 1);
        pos_ += 5;
    } else {
        return Fail(lengthAt, std::string(name) + " without its embedded data");
    }
    // Must come before the copy below, since the length is whatever the stream claims.
    if (!Has(length)) return Fail(lengthAt, "embedded data runs past the end of the stream");
    // Stays -1 when the attributes do not fix a length, as for compressed rows or scan lines. Any
    // length is then accepted.
    std::int64_t expected = -1;
    if (ExpectedLength(*op, rule, at, &expected) != 0) return -1;
    if (expected >= 0 && static_cast<std::uint64_t>(expected) != length)
        return Fail(lengthAt, std::string(name) + " announces " + std::to_string(expected) +
                                  " bytes of data but carries " + std::to_string(length));
    // The operator gets its own copy, so it does not depend on the input bytes afterwards.
    op->data.assign(p_ + pos_, p_ + pos_ + length);
    pos_ += length;
    return 0;
}

// The data length that the operator's attributes announce, or -1 when they do not fix it.
int Reader::ExpectedLength(const XldOperator& op, const Rule& rule, std::size_t at,
                           std::int64_t* expected) {
    const char* name = Xl_FindOperator(op.code)->name;
    // Fetches one required attribute as a whole number from 0 to 4294967295. A missing attribute,
    // or one with several elements or none, is reported as lacking; a negative or a fraction as
    // invalid.
    auto scalar = [&](unsigned attribute, std::int64_t* v) {
        const XldValue* value = op.Find(attribute);
        const char* what = Xl_FindAttribute(attribute)->name;
        if (!value || value->elements.size() != 1)
            return Fail(at, std::string(name) + " lacks its " + what);
        *v = Whole(value->elements[0], 4294967295.0);
        if (*v < 0) return Fail(at, std::string(name) + " with an invalid " + what);
        return 0;
    };
    switch (rule.data) {
        case Data::FontHeader:
            return scalar(xlattr::FontHeaderLength, expected);
        case Data::Char:
            return scalar(xlattr::CharDataSize, expected);
        case Data::Stream:
            return scalar(xlattr::StreamDataLength, expected);
        // A point has two coordinates, of 1 byte each for types 0 and 1 and of 2 bytes for types 2
        // and 3. So 2 points of type 1 make 4 bytes, and so does 1 point of type 3. Even the
        // largest count times 4 fits in 64 bits.
        case Data::Points: {
            std::int64_t count = 0, type = 0;
            if (scalar(xlattr::NumberOfPoints, &count) != 0 ||
                scalar(xlattr::PointType, &type) != 0)
                return -1;
            if (type > 3) return Fail(at, std::string(name) + " with an unknown PointType");
            *expected = count * (type < 2 ? 2 : 4);
            return 0;
        }
        case Data::Raster: {
            std::int64_t start = 0, rows = 0, compress = 0;
            if (scalar(xlattr::StartLine, &start) != 0 || scalar(xlattr::BlockHeight, &rows) != 0 ||
                scalar(xlattr::CompressMode, &compress) != 0)
                return -1;
            if (!raster_.known) return 0;
            // Done before the compression test, so compressed blocks are held to the image's
            // height too.
            if (start + rows > raster_.height)
                return Fail(at, std::string(name) + " reads rows beyond SourceHeight");
            // The size of compressed rows cannot be known from the attributes, nor that of rows
            // whose channel count is unknown. The depth test also keeps the table index below
            // within its three entries.
            if (compress != kCompressNone || raster_.colorSpace == 0 || raster_.depthCode > 2)
                return 0;
            std::int64_t pad = kDefaultPadBytes;
            if (const XldValue* v = op.Find(xlattr::PadBytesMultiple); v && !v->elements.empty())
                pad = Whole(v->elements[0], 255);
            // A padding that is not a whole number from 0 to 255 leaves the length unchecked.
            if (pad < 0) return 0;
            // Treats 0 as no padding, and keeps the rounding below from dividing by zero.
            if (pad == 0) pad = 1;
            static constexpr std::int64_t kDepthBits[] = {1, 4, 8};
            // Three values per pixel are stored only under direct mapping in these two spaces.
            // Otherwise a pixel counts as one value.
            bool threeChannels =
                raster_.mapping == kColorMappingDirect &&
                (raster_.colorSpace == kColorSpaceRgb || raster_.colorSpace == kColorSpaceSrgb);
            std::int64_t bits =
                raster_.width * kDepthBits[raster_.depthCode] * (threeChannels ? 3 : 1);
            // Rounds up to whole bytes and then to the padding. A width of 3 at 8 bits is 24 bits,
            // 3 bytes, padded to 4; in direct RGB it is 72 bits, 9 bytes, padded to 12.
            std::int64_t row = (bits + 7) / 8;
            row = (row + pad - 1) / pad * pad;
            *expected = row * rows;
            return 0;
        }
        default:
            return 0;
    }
}

// Follows what later operators depend on: nesting, the colour space, open blocks and streams.
int Reader::Track(XldOperator* op, std::size_t at) {
    // Runs after the operator has passed its other checks. A case that fails returns at once, so
    // the open block changes only for an operator that is accepted.
    Rule rule = RuleOf(op->code);
    switch (op->code) {
        case xlop::BeginSession:
            session_ = true;
            break;
        case xlop::EndSession:
            session_ = false;
            // Streams do not outlive their session, so a later session in the same job has to
            // define its own.
            streams_.clear();
            break;
        case xlop::BeginPage:
            page_ = true;
            // Each page starts with an unknown colour space and no saved states.
            gs_ = {};
            gsStack_.clear();
            break;
        case xlop::EndPage:
            page_ = false;
            break;
        case xlop::OpenDataSource:
            source_ = true;
            break;
        case xlop::CloseDataSource:
            // In a fragment the source counts as open throughout, whatever operators it contains.
            source_ = mode_ == XldMode::Fragment;
            break;
        case xlop::PushGS:
            gsStack_.push_back(gs_);
            break;
        case xlop::PopGS:
            // In a fragment the matching PushGS may lie outside the bytes given, so a lone PopGS
            // is passed over and the current state is kept.
            if (gsStack_.empty()) {
                if (mode_ == XldMode::Job) return Fail(at, "PopGS without a PushGS");
            } else {
                gs_ = gsStack_.back();
                gsStack_.pop_back();
            }
            break;
        case xlop::SetColorSpace:
            // A value that is not a whole number up to 255 becomes 0, that is unknown, rather than
            // leaving the earlier space in force.
            if (const XldValue* v = op->Find(xlattr::ColorSpace); v && v->elements.size() == 1)
                gs_.colorSpace = std::max<std::int64_t>(Whole(v->elements[0], 255), 0);
            break;
        case xlop::BeginImage:
        case xlop::BeginRastPattern: {
            raster_ = {};
            const XldValue* w = op->Find(xlattr::SourceWidth);
            const XldValue* h = op->Find(xlattr::SourceHeight);
            const XldValue* d = op->Find(xlattr::ColorDepth);
            const XldValue* m = op->Find(xlattr::ColorMapping);
            // A missing attribute is a fault, while one that is present but unusable only switches
            // the later checks off.
            if (!w || !h || !d || !m)
                return Fail(at, std::string(Xl_FindOperator(op->code)->name) +
                                    " lacks SourceWidth, SourceHeight, ColorDepth or ColorMapping");
            // An empty value array counts as a value the reader cannot follow.
            auto first = [](const XldValue* v) {
                constexpr double kLimit = 65535;
                return v->elements.empty() ? -1 : Whole(v->elements[0], kLimit);
            };
            // The colour space is taken as it stands at the Begin operator and goes with the
            // raster from there. The values follow the order of the fields in Raster.
            raster_ = {true, first(w), first(h), first(d), first(m), gs_.colorSpace};
            // A geometry the reader cannot follow leaves the row lengths unchecked.
            raster_.known = raster_.width >= 0 && raster_.height >= 0 && raster_.depthCode >= 0 &&
                            raster_.mapping >= 0;
            break;
        }
        case xlop::BeginStream: {
            const XldValue* name = op->Find(xlattr::StreamName);
            if (!name) return Fail(at, "BeginStream lacks its StreamName");
            // Starts the gathering afresh, so no bytes of an earlier stream get into this one.
            streamOpen_ = true;
            streamName_ = name->Text();
            streamData_.clear();
            break;
        }
        case xlop::ReadStream:
            streamData_.insert(streamData_.end(), op->data.begin(), op->data.end());
            break;
        case xlop::EndStream: {
            // With no BeginStream seen there is no name and nothing complete to decode.
            if (!streamOpen_) break;
            streamOpen_ = false;
            // The outermost reader has depth 0 and each inner one adds 1, so the recursion is
            // bounded whatever the input holds.
            if (depth_ >= kMaxStreamDepth) return Fail(at, "streams nested too deeply");
            XldStream inner;
            // The inner reader writes to the same error but to its own output, from which only the
            // operators are kept.
            Reader reader(streamData_.data(), streamData_.size(), 0, mode_, &inner, error_);
            reader.depth_ = depth_ + 1;
            if (reader.StreamBody() != 0) {
                // The inner offset counts from the start of the gathered body, which may come from
                // several blocks, so it is replaced by the place of EndStream. The name put before
                // the message tells which stream is meant, and nested streams add one prefix per
                // level.
                error_->offset = op->offset;
                error_->message = "stream \"" + streamName_ + "\": " + error_->message;
                return -1;
            }
            op->inner = std::move(inner.operators);
            // The name counts as defined only once the whole body has decoded.
            streams_.insert(streamName_);
            break;
        }
        case xlop::ExecStream:
        case xlop::RemoveStream: {
            const XldValue* name = op->Find(xlattr::StreamName);
            if (!name) return Fail(at, "ExecStream lacks its StreamName");
            // A fragment may use a stream defined elsewhere, so only a job is held to the names it
            // has defined.
            if (mode_ == XldMode::Job && !streams_.count(name->Text()))
                return Fail(at, "stream \"" + name->Text() + "\" is not defined");
            if (op->code == xlop::RemoveStream) streams_.erase(name->Text());
            break;
        }
        default:
            break;
    }
    // An End operator opens nothing and a Begin operator closes nothing, so at most one of these
    // two lines acts.
    if (rule.opens != Block::None) block_ = rule.opens;
    if (rule.closes != Block::None) block_ = Block::None;
    return 0;
}

int Reader::StreamBody() {
    // A defined stream is read as if it were executed inside a page with the data source open, so
    // drawing operators and data blocks pass the nesting checks.
    session_ = page_ = source_ = true;
    if (Header() != 0) return -1;
    if (Operators(true) != 0) return -1;
    // Operators makes this check only for a job. Repeating it here covers streams defined inside a
    // fragment.
    if (block_ != Block::None)
        return Fail(pos_, std::string("the stream ends inside a ") + BlockName(block_));
    return 0;
}

// Attributes whose ubyte arrays are texts, shown as quoted text.
bool IsTextAttribute(unsigned id) {
    return id == xlattr::FontName || id == xlattr::CommentData || id == xlattr::MediaType ||
           id == xlattr::StreamName;
}

// Nine significant digits are enough to tell any two floats apart, and whole values print without
// a decimal point, as in 600 or 0.5.
std::string Number(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.9g", v);
    return s;
}

// Limits both the array elements and the data bytes shown on a line. Texts, pairs and boxes are
// printed in full.
constexpr std::size_t kShownElements = 32;

std::string FormatValue(unsigned id, const XldValue& v) {
    // Operators can also be built by hand, so an unknown type tag is printed as a question mark
    // instead of being relied on.
    const XlDataType* type = Xl_FindDataType(v.type);
    std::string s = type ? type->name : "?";
    s += '=';
    if (type && type->count == 0) {
        if (IsTextAttribute(id)) return s + '"' + v.Text() + '"';
        s += '[';
        for (std::size_t i = 0; i < v.elements.size() && i < kShownElements; ++i)
            s += (i ? "," : "") + Number(v.elements[i]);
        // Says how many elements there are in all: an array of 40 shows 32 and then ",...(40)".
        if (v.elements.size() > kShownElements)
            s += ",...(" + std::to_string(v.elements.size()) + ")";
        return s + ']';
    }
    // A scalar stands bare, while pairs and boxes go on to the parentheses below.
    if (v.elements.size() == 1) return s + Number(v.elements[0]);
    s += '(';
    for (std::size_t i = 0; i < v.elements.size(); ++i)
        s += (i ? "," : "") + Number(v.elements[i]);
    return s + ')';
}

}  // namespace

std::string XldValue::Text() const {
    std::string s;
    for (double e : elements) {
        // An element that is not a whole byte value becomes a question mark, so the text has one
        // character per element.
        std::int64_t c = Whole(e, 255);
        s += c < 0 ? '?' : static_cast<char>(static_cast<unsigned char>(c));
    }
    return s;
}

// The pointer leads into this operator's own attributes, so it holds only as long as they are
// neither changed nor destroyed. A null result means the attribute was not given.
const XldValue* XldOperator::Find(unsigned attribute) const {
    for (const XldAttribute& a : attributes)
        if (a.id == attribute) return &a.value;
    return nullptr;
}

// Both outputs are reset first, so nothing from an earlier call remains. After a fault the output
// still holds what was read up to it.
int Xld_Decode(const std::uint8_t* bytes, std::size_t length, XldMode mode, XldStream* out,
               XldError* error) {
    *out = {};
    *error = {};
    // This is the one failure that leaves the error message empty. A null pointer with length 0
    // goes on and is treated as empty input.
    if (!bytes && length) return -1;
    Reader reader(bytes, length, 0, mode, out, error);
    return reader.Job();
}

std::string Xld_FormatOperator(const XldOperator& op) {
    const XlName* name = Xl_FindOperator(op.code);
    // A code that is not in the vocabulary is shown in hex, which can happen for operators that
    // did not come from the reader.
    std::string s = name ? name->name : Hex(op.code);
    for (const XldAttribute& a : op.attributes) {
        const XlName* attribute = Xl_FindAttribute(a.id);
        s += ' ';
        s += attribute ? attribute->name : std::to_string(a.id);
        s += ':';
        s += FormatValue(a.id, a.value);
    }
    if (!op.data.empty()) {
        s += " data[" + std::to_string(op.data.size()) + "]=";
        // Room for two digits and the terminating zero.
        char hex[3];
        for (std::size_t i = 0; i < op.data.size() && i < kShownElements; ++i) {
            std::snprintf(hex, sizeof hex, "%02X", op.data[i]);
            s += hex;
        }
        if (op.data.size() > kShownElements) s += "...";
    }
    return s;
}

std::vector<std::string> Xld_FormatOperators(const std::vector<XldOperator>& ops) {
    std::vector<std::string> lines;
    for (const XldOperator& op : ops) {
        lines.push_back(Xld_FormatOperator(op));
        // Each level of recursion puts another mark in front, so an operator two streams deep
        // starts with "  |   | ". The inner lines come right after the operator that holds them.
        for (const std::string& inner : Xld_FormatOperators(op.inner))
            lines.push_back("  | " + inner);
    }
    return lines;
}
