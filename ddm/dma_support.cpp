// Shared steps of the DMA_ calls. Caller records may be unaligned, so fields are copied with
// memcpy; texts move between a record field and a setting bounded by the smaller of the two
// fields, so a record field larger than its setting never reads or writes past the setting.
#include "dma_support.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "plat/le_bytes.h"
#include "value_access.h"

namespace {

// Turns DMAIDs into located setting fields and moves values between those fields and the flat data
// records laid out in the constant tables here. Dma_Locate is the base step: it finds a DDMID's
// descriptor and adds its offset to the matching record of the context. The two record-field
// functions build on it; they send numbers and writes through the Ddm_ engine, but copy texts and
// fonts straight out of the setting. Record searches go from a type to its layout and from there
// to a text key. The tables are constant, so the state that changes belongs to the caller.
struct ProtectedText {
    Ddmid ddmid;
    std::uint32_t maxLength;  // terminator included
};
constexpr ProtectedText kProtectedTexts[] = {
    {Ddmid{0x1427}, 13}, {Ddmid{0x1428}, 13}, {Ddmid{0x1429}, 13}, {Ddmid{0x1437}, 13},
    {Ddmid{0x0742}, 21}, {Ddmid{0x143d}, 13}, {Ddmid{0x143e}, 13}, {Ddmid{0x1441}, 13},
};

// The one-byte fields at 200 and 208 are followed by padding, so bytes 201 to 203 and byte 209
// belong to no field. The first entry has to stay the key text at offset 0, because Dma_RecordKey
// reads it from the start of the record.
constexpr DmaRecordField kStampFields[] = {
    {Ddmid{0x0129}, 0, 66},  {Ddmid{0x012b}, 66, 130}, {Ddmid{0x012d}, 196, 4},
    {Ddmid{0x012c}, 200, 1}, {Ddmid{0x0507}, 204, 4},  {Ddmid{0x012e}, 208, 1},
    {Ddmid{0x012f}, 210, 2}, {Ddmid{0x0508}, 212, 4},  {Ddmid{0x0130}, 216, 92},
};
constexpr DmaRecordField kSenderFields[] = {
    {Ddmid{0x071b}, 0, 82},   {Ddmid{0x071c}, 82, 82},  {Ddmid{0x071d}, 164, 418},
    {Ddmid{0x071e}, 582, 62}, {Ddmid{0x071f}, 644, 62},
};
// The four margins in the order they are read; the record holds them in the caller's order.
constexpr DmaRecordField kMarginFields[] = {
    {Ddmid{0x0723}, 4, 4},
    {Ddmid{0x0724}, 8, 4},
    {Ddmid{0x0722}, 12, 4},
    {Ddmid{0x0721}, 16, 4},
};
constexpr DmaRecordField kFaxFields[] = {
    {Ddmid{0x0702}, 0, 2},    {Ddmid{0x0703}, 2, 258},   {Ddmid{0x0704}, 260, 2},
    {Ddmid{0x0705}, 262, 82}, {Ddmid{0x0706}, 344, 166}, {Ddmid{0x0712}, 510, 2},
    {Ddmid{0x0713}, 512, 2},  {Ddmid{0x0714}, 514, 2},   {Ddmid{0x0715}, 516, 18},
    {Ddmid{0x0716}, 534, 2},  {Ddmid{0x0717}, 536, 2},   {Ddmid{0x0718}, 538, 120},
    {Ddmid{0x0719}, 658, 42}, {Ddmid{0x071a}, 700, 42},
};

// The record sizes are repeated as literals in the checks below, so a changed record needs both
// places edited.
constexpr DmaRecordLayout kLayouts[] = {
    {kDmaStamp, 308, kStampFields, std::size(kStampFields)},
    {kDmaSender, 706, kSenderFields, std::size(kSenderFields)},
    {kDmaPaperMargin, 20, kMarginFields, std::size(kMarginFields)},
    {kDmaFaxAddress, 742, kFaxFields, std::size(kFaxFields)},
};

template <std::size_t N>
constexpr bool FieldsInside(const DmaRecordField (&fields)[N], std::uint32_t size) {
    for (const DmaRecordField& f : fields) {
        // The 16-bit members are promoted to int before they are added, so a sum past 65535 is
        // compared in full instead of wrapping to a small number.
        if (f.offset + f.size > size) return false;
    }
    return true;
}
static_assert(FieldsInside(kStampFields, 308) && FieldsInside(kSenderFields, 706) &&
              FieldsInside(kMarginFields, 20) && FieldsInside(kFaxFields, 742));

// Each field starts where the one before it ends, or after one of the record's padding gaps
// {offset, bytes}; the last ends at `end`.
struct Gap {
    std::uint16_t at, bytes;
};
template <std::size_t N>
constexpr bool Packed(const DmaRecordField (&fields)[N], std::uint16_t start, std::uint16_t end,
                      std::initializer_list<Gap> gaps = {}) {
    std::uint32_t at = start;
    for (const DmaRecordField& f : fields) {
        // In the stamp record the field at 200 ends at 201; the gap {201, 3} moves the position to
        // 204, which is where the next field has to start.
        for (const Gap& g : gaps) {
            if (g.at == at) at += g.bytes;
        }
        if (f.offset != at) return false;
        at += f.size;
    }
    // Catches a list that stops short of the record's end, which the offset test inside the loop
    // cannot see.
    return at == end;
}
static_assert(Packed(kStampFields, 0, 308, {{201, 3}, {209, 1}}));
static_assert(Packed(kSenderFields, 0, 706));
static_assert(Packed(kMarginFields, 4, 20));  // the u16 paper code and 2 zero bytes before
static_assert(Packed(kFaxFields, 0, 742));

bool IsText(const DdmidDescriptor& d) {
    return d.type == kDdmText;
}

}  // namespace

bool Dma_Translate(WORD dmaid, Ddmid* ddmid) {
    return Ddm_TableDmaidToDdmid(Dmaid{dmaid}, ddmid);
}

bool Dma_Locate(const DmaContext* context, Ddmid ddmid, DmaField* field) {
    if (context == nullptr) return false;
    // The row also indexes kDdmidRanges below, so a negative answer has to be turned away first.
    const int row = Ddm_FindRangeIndex(ddmid);
    if (row < 0) return false;
    const DdmidDescriptor* d = Ddm_FindDescriptor(row, ddmid);
    if (d == nullptr) return false;
    auto* container = static_cast<std::uint8_t*>(context->container);
    std::uint8_t* base = nullptr;
    // The section decides which buffer the offset counts from. The device record lies directly
    // behind the driver devmode in the same container, hence the added kDriverDevmodeSize; the
    // remaining sections use the separate printer record.
    switch (kDdmidRanges[row].section) {
        case kSectionDriverDevmode:
            base = container;
            break;
        case kSectionDeviceRecord:
            // The null test comes before the addition, as otherwise a missing container would
            // become a non-null base and pass the check below.
            base = container == nullptr ? nullptr : container + kDriverDevmodeSize;
            break;
        default:
            base = static_cast<std::uint8_t*>(context->printerRecord);
            break;
    }
    if (base == nullptr) return false;
    // Filled in after the last refusal, so a false answer leaves the caller's field untouched.
    field->ddmid = ddmid;
    field->desc = d;
    field->place = base + d->offset;
    return true;
}

// Callers use the answer as a yes-or-no test as well as a limit, so a table entry must not have
// length 0. An entry of 13 stands for 12 characters and a terminator.
std::uint32_t Dma_ProtectedMaxLength(Ddmid ddmid) {
    for (const ProtectedText& p : kProtectedTexts) {
        if (p.ddmid == ddmid) return p.maxLength;
    }
    return 0;
}

std::u16string Dma_ReadWideField(const std::uint8_t* place, std::uint32_t bytes) {
    std::u16string text;
    // Testing i + 1 keeps an odd last byte from being read as half a unit: with 5 bytes, units are
    // read at 0 and 2 and byte 4 is ignored. A field without a terminator gives its full content.
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
        const char16_t c = le::Load16(place + i);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

bool Dma_WriteWideField(std::uint8_t* place, std::uint32_t bytes, const std::u16string& text) {
    // The terminator is counted in, so an 82-byte field takes at most 40 units: 2 * 41 is 82.
    // Testing before the memset keeps the old content when the text is refused.
    if (2 * (text.size() + 1) > bytes) return false;
    std::memset(place, 0, bytes);
    if (!text.empty()) std::memcpy(place, text.data(), 2 * text.size());
    return true;
}

bool Dma_AnsiToWide(const char* text, std::size_t length, std::u16string* wide) {
    wide->clear();
    // The API treats a zero length as an error, so an empty text is answered here as a success.
    if (length == 0) return true;
    if (length > 0x7fffffff) return false;
    const int n = static_cast<int>(length);
    // The first call measures and the second converts. With an explicit length the API neither
    // stops at a terminator nor adds one, which is why the result is cut afterwards.
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0);
    if (needed <= 0) return false;
    wide->resize(static_cast<std::size_t>(needed));
    if (MultiByteToWideChar(CP_ACP, 0, text, n, wide->data(), needed) != needed) return false;
    // A terminator inside the given bytes ends the text.
    wide->resize(std::char_traits<char16_t>::length(wide->c_str()));
    return true;
}

bool Dma_WideToAnsi(const std::u16string& wide, std::string* ansi) {
    ansi->clear();
    if (wide.empty()) return true;
    const int n = static_cast<int>(wide.size());
    // Without flags, a character missing from the code page is replaced by the default character
    // and does not fail the call. One unit may become several bytes, so callers have to check the
    // ANSI length against their buffers again.
    const int needed = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    ansi->resize(static_cast<std::size_t>(needed));
    return WideCharToMultiByte(CP_ACP, 0, wide.data(), n, ansi->data(), needed, nullptr, nullptr) ==
           needed;
}

const DmaRecordLayout* Dma_RecordLayout(std::uint32_t type) {
    for (const DmaRecordLayout& l : kLayouts) {
        if (l.type == type) return &l;
    }
    return nullptr;
}

DmaDataList* Dma_DataList(DmaContext* context, std::uint32_t type) {
    switch (type) {
        case kDmaStamp:
            return &context->stamps;
        case kDmaSender:
            return &context->senders;
        case kDmaPaperMargin:
            return &context->paperMargins;
        case kDmaFaxAddress:
            return &context->faxAddresses;
        default:
            return nullptr;
    }
}

// Paper margins are keyed by the code in their first two bytes, so code 9 gives "9". Stamps and
// senders use their first field, which starts at offset 0. Fax addresses have a layout but no key
// and are refused.
bool Dma_RecordKey(const std::uint8_t* record, std::uint32_t type, std::string* key) {
    if (type == kDmaPaperMargin) {
        *key = std::to_string(le::Load16(record));
        return true;
    }
    const DmaRecordLayout* layout = Dma_RecordLayout(type);
    if (layout == nullptr || (type != kDmaStamp && type != kDmaSender)) return false;
    return Dma_WideToAnsi(Dma_ReadWideField(record, layout->fields[0].size), key);
}

long Dma_FindRecord(const DmaDataList& list, std::uint32_t type, const char* key,
                    bool (*stateOk)(std::uint8_t)) {
    // The states array runs parallel to the records, one byte per index. Records that fail the
    // state test or whose key cannot be converted are passed over, and among duplicate keys the
    // lowest index wins. The comparison is exact, including case.
    for (std::uint32_t i = 0; i < list.count; ++i) {
        if (!stateOk(list.states[i])) continue;
        std::string recordKey;
        if (!Dma_RecordKey(list.records + static_cast<std::size_t>(i) * list.recordSize, type,
                           &recordKey)) {
            continue;
        }
        if (recordKey == key) return static_cast<long>(i);
    }
    return -1;
}

bool Dma_MarginOrder(const DmaContext* context, int* order) {
    std::uint64_t value = 0;
    std::uint32_t width = 0;
    if (!Dma_ReadNumber(context, Ddmid{setting::kOrientation}, &value, &width)) return false;
    *order = static_cast<std::int16_t>(value);
    // The order is stored before this test, so the caller may use it only after a true answer.
    return *order == 1 || *order == 2;
}

bool Dma_ReadNumber(const DmaContext* context, Ddmid ddmid, std::uint64_t* value,
                    std::uint32_t* width) {
    if (context == nullptr) return false;
    std::uint16_t type = 0;
    std::int32_t length = 0;
    std::uint8_t bytes[8] = {};
    if (Ddm_ReadSetting(ddmid, context->container, context->printerRecord, &type, &length, bytes,
                        nullptr) != kDdmOk) {
        return false;
    }
    *width = Ddm_TypeWidth(type);
    // Types without a width of 1 to 4 bytes are refused here, before the value is touched, though
    // *width has already been set.
    if (*width == 0 || *width > 4) return false;
    *value = 0;
    // Copying the low bytes over a zeroed value extends without sign: a 16-bit -2 comes out as
    // 0xFFFE.
    std::memcpy(value, bytes, *width);
    return true;
}

bool Dma_WriteNumber(DmaContext* context, Ddmid ddmid, std::uint64_t value) {
    DmaField f;
    if (!Dma_Locate(context, ddmid, &f)) return false;
    // A nonzero reported type takes precedence over the stored one, matching the type in which
    // Dma_ReadNumber receives the number.
    const std::uint16_t type = f.desc->reportedType != 0 ? f.desc->reportedType : f.desc->type;
    const std::uint32_t width = Ddm_TypeWidth(type);
    if (width == 0 || width > 4) return false;
    return Ddm_WriteSetting(ddmid, context->container, context->printerRecord, type,
                            static_cast<std::int32_t>(width), &value) == kDdmOk;
}

bool Dma_FieldFromSettings(const DmaContext* context, const DmaRecordField& rf,
                           std::uint8_t* record) {
    DmaField f;
    if (!Dma_Locate(context, rf.ddmid, &f)) return false;
    std::uint8_t* out = record + rf.offset;
    if (IsText(*f.desc)) {
        // An 82-byte record field fed from a 64-byte setting gets 64 bytes and 18 zeros. Fed from
        // a 100-byte setting it gets 82 bytes, and the last unit is then zeroed so that the cut
        // text still ends.
        const std::uint32_t n = std::min<std::uint32_t>(rf.size, f.desc->size);
        std::memset(out, 0, rf.size);
        std::memcpy(out, f.place, n);
        if (n == rf.size) std::memset(out + rf.size - 2, 0, 2);
        return true;
    }
    if (f.desc->type == kDdmFont) {
        if (rf.size != kLogFontSize) return false;
        std::memcpy(out, f.place, kLogFontSize);
        return true;
    }
    std::uint64_t value = 0;
    std::uint32_t width = 0;
    if (!Dma_ReadNumber(context, rf.ddmid, &value, &width)) return false;
    std::memset(out, 0, rf.size);
    // A 2-byte number in a 4-byte field keeps zeros above it; in a 1-byte field just its low byte
    // arrives.
    std::memcpy(out, &value, std::min<std::uint32_t>(width, rf.size));
    return true;
}

bool Dma_FieldToSettings(DmaContext* context, const DmaRecordField& rf,
                         const std::uint8_t* record) {
    DmaField f;
    if (!Dma_Locate(context, rf.ddmid, &f)) return false;
    const std::uint8_t* in = record + rf.offset;
    if (IsText(*f.desc)) {
        // The engine stops at the smaller of the two sizes and refuses a text without room for
        // its terminator, so a long record text cannot run past the setting's field.
        const std::u16string text = Dma_ReadWideField(in, rf.size);
        const char16_t* p = text.c_str();
        // A record text without a terminator fills its whole field, so 82 bytes give 41 units and
        // a size of 84 here. The size test precedes the clearing, so a text that is too long
        // leaves the setting as it was.
        const auto size = static_cast<std::int32_t>(2 * text.size() + 2);
        // Nothing of the old text stays behind the new terminator (protected texts among them).
        if (static_cast<std::uint32_t>(size) > f.desc->size) return false;
        std::memset(f.place, 0, f.desc->size);
        return Ddm_WriteSetting(rf.ddmid, context->container, context->printerRecord, kDdmText,
                                size, &p) == kDdmOk;
    }
    if (f.desc->type == kDdmFont) {
        if (rf.size != kLogFontSize) return false;
        std::uint8_t font[kLogFontSize];
        std::memcpy(font, in, kLogFontSize);
        const std::uint8_t* p = font;
        // Fonts and texts are handed to the engine as the address of a pointer to the data,
        // whereas numbers are passed by the address of the value itself.
        return Ddm_WriteSetting(rf.ddmid, context->container, context->printerRecord, kDdmFont,
                                static_cast<std::int32_t>(kLogFontSize), &p) == kDdmOk;
    }
    std::uint64_t value = 0;
    // The value starts at zero, so a field shorter than 8 bytes fills the low end and leaves zeros
    // above it.
    std::memcpy(&value, in, std::min<std::size_t>(rf.size, 8));
    return Dma_WriteNumber(context, rf.ddmid, value);
}
