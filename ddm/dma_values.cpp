// DMA_ calls for single settings: numbers, texts in the system ANSI code page, fonts as
// LOGFONTA, the fax head texts of the caller's FaxSendListBlock, and the enumeration of the
// settings a caller may touch. Protected texts are write-only here whatever DMAID names them,
// and are stored only in their scrambled form.
#include <algorithm>
#include <cstring>
#include <string>

#include "ddm/shared/protected_string.h"
#include "dma_support.h"
#include "value_access.h"
#include "vqddm.h"

namespace {

// Implements the exported DMA_ calls on single settings, each running inside Dma_Guarded so that
// failures come back as codes. Calls on settings go through Resolve, which translates the DMAID,
// locates the field and refuses the wrong kind of value before the remaining arguments are looked
// at. The fax head texts are no settings: they live at fixed offsets in the caller's send list
// block and are handled before Resolve where a call supports them. Protected texts branch off to
// StoreProtected on writing. Nothing is kept between calls; the state is the caller's context.
constexpr char16_t kFaxTag[] = u"DFAX001";
constexpr std::size_t kFaxShortOffset = 18, kFaxShortBytes = 82, kFaxShortMax = 40;
constexpr std::size_t kFaxLongOffset = 100, kFaxLongBytes = 1342, kFaxLongMax = 670;
static_assert(kFaxShortOffset + kFaxShortBytes == kFaxLongOffset);
static_assert(kFaxLongOffset + kFaxLongBytes == 1442);
// SetFaxHead checks the unit limits and then ignores the result of Dma_WriteWideField. That works
// because these equations hold: 2 * 41 is 82 and 2 * 671 is 1342.
static_assert(2 * (kFaxShortMax + 1) == kFaxShortBytes && 2 * (kFaxLongMax + 1) == kFaxLongBytes);

bool IsFaxHead(WORD dmaid) {
    return dmaid == kDmaFaxShortHead || dmaid == kDmaFaxLongHead;
}

// The common refusals of the value, string and font calls, in their order.
enum class Want { kNumber, kText, kFont };
// The order of the tests decides which code the caller sees: an unknown DMAID is reported even
// with a null context, and a missing record before a wrong kind. After kDmaOk the context is known
// to be non-null, so callers use it without another test.
int Resolve(DmaContext* context, WORD dmaid, Want want, DmaField* f) {
    Ddmid ddmid;
    if (!Dma_Translate(dmaid, &ddmid)) return kDmaNoId;
    if (!Dma_Locate(context, ddmid, f)) return kDmaFailed;
    const std::uint16_t type = f->desc->type;
    switch (want) {
        case Want::kNumber:
            // The code points to the kind that was met. A number call on a text gives kDmaNotHere
            // and on a font kDmaFont, while a text or font call that meets a number gives
            // kDmaWrongKind.
            if (type == kDdmText) return kDmaNotHere;
            if (type == kDdmFont) return kDmaFont;
            break;
        case Want::kText:
            if (type == kDdmFont) return kDmaFont;
            if (type != kDdmText) return kDmaWrongKind;
            break;
        case Want::kFont:
            if (type == kDdmText) return kDmaNotHere;
            if (type != kDdmFont) return kDmaWrongKind;
            break;
    }
    return kDmaOk;
}

// Copies an ANSI text with terminator when the buffer holds it, else answers the size needed.
int GiveAnsi(const std::string& ansi, LPSTR buffer, DWORD* size) {
    // On success *size stays as the caller set it. For "abc" a buffer of 4 is enough; with less,
    // or with no buffer, 4 is stored in *size.
    if (buffer != nullptr && *size >= ansi.size() + 1) {
        std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
        return kDmaOk;
    }
    *size = static_cast<DWORD>(ansi.size() + 1);
    return kDmaSmall;
}

// Scrambles and encodes the first `length` bytes of text into the protected field; -6 when
// the encoded form does not fit, leaving the field as it was.
int StoreProtected(const DmaField& f, const char* text, std::size_t length) {
    // An empty text clears the field instead of storing an encoded empty string.
    if (length == 0) {
        std::memset(f.place, 0, f.desc->size);
        return kDmaOk;
    }
    // The encoder needs its output size in advance. The buffer is made that large and later
    // trimmed to the number of bytes written, so unused space does not count against the field.
    const int capacity = Scr_EncodedLength(static_cast<int>(length));
    if (capacity <= 0) return kDmaFailed;
    std::string encoded(static_cast<std::size_t>(capacity), '\0');
    int written = 0;
    if (Scr_ScrambleThenEncode(reinterpret_cast<const std::uint8_t*>(text),
                               static_cast<int>(length), encoded.data(), &written,
                               capacity) != kScrOk) {
        return kDmaFailed;
    }
    encoded.resize(static_cast<std::size_t>(written));
    const std::u16string wide(encoded.begin(), encoded.end());  // Base64 is ASCII
    // Each encoded character takes two bytes in the field. The fit is tested before anything is
    // written, which keeps the old protected text when the new one is too long.
    if (!Dma_WriteWideField(f.place, f.desc->size, wide)) return kDmaTooLong;
    return kDmaOk;
}

int SetFaxHead(DmaContext* context, WORD dmaid, const char* text, std::size_t length) {
    if (context == nullptr) return kDmaFailed;
    // A context without a send list block answers as if the DMAID did not exist, and this comes
    // before the test of the text.
    if (context->faxSendList == nullptr) return kDmaNoId;
    if (text == nullptr) return kDmaFailed;
    std::u16string wide;
    if (!Dma_AnsiToWide(text, length, &wide)) return kDmaFailed;
    const bool isShort = dmaid == kDmaFaxShortHead;
    // The limit counts UTF-16 units after conversion, not the caller's bytes, so in a double-byte
    // code page a short head of 40 characters may arrive as 80 bytes.
    if (wide.size() > (isShort ? kFaxShortMax : kFaxLongMax)) return kDmaTooLong;
    std::uint8_t* head = context->faxSendList;
    Dma_WriteWideField(head + (isShort ? kFaxShortOffset : kFaxLongOffset),
                       isShort ? kFaxShortBytes : kFaxLongBytes, wide);
    // The tag is written after the text has been accepted, so a refused call does not mark the
    // block. With its terminator it takes 16 bytes and ends before the short head at offset 18.
    std::memcpy(head, kFaxTag, sizeof kFaxTag);
    return kDmaOk;
}

}  // namespace

extern "C" int WINAPI DMA_GetValue(DmaContext* context, WORD dmaid, DWORD* value) {
    return Dma_Guarded([&]() -> int {
        if (IsFaxHead(dmaid)) return kDmaNotHere;
        DmaField f;
        const int r = Resolve(context, dmaid, Want::kNumber, &f);
        if (r != kDmaOk) return r;
        if (value == nullptr) return kDmaFailed;
        *value = 0;
        // The caller's value is already zero here, so a failed read leaves 0 behind. Narrow
        // numbers are not sign-extended: a 16-bit -1 is answered as 65535.
        std::uint64_t v = 0;
        std::uint32_t width = 0;
        if (!Dma_ReadNumber(context, f.ddmid, &v, &width)) return kDmaFailed;
        *value = static_cast<DWORD>(v);
        return kDmaOk;
    });
}

extern "C" int WINAPI DMA_SetValue(DmaContext* context, WORD dmaid, DWORD value) {
    return Dma_Guarded([&]() -> int {
        if (IsFaxHead(dmaid)) return kDmaNotHere;
        DmaField f;
        const int r = Resolve(context, dmaid, Want::kNumber, &f);
        if (r != kDmaOk) return r;
        // Written in the stored type and width, so only the low bytes of the value count.
        std::uint8_t bytes[8] = {};
        // Writing 0x12345 to a 16-bit setting stores 0x2345, without an error for the lost part.
        std::memcpy(bytes, &value, 4);
        const std::uint32_t width = Ddm_TypeWidth(f.desc->type);
        if (width == 0 || width > 4) return kDmaFailed;
        // The descriptor's stored type is passed here, unlike in Dma_WriteNumber, which prefers
        // the reported type.
        return Ddm_WriteSetting(f.ddmid, context->container, context->printerRecord, f.desc->type,
                                static_cast<std::int32_t>(width), bytes) == kDdmOk
                   ? kDmaOk
                   : kDmaFailed;
    });
}

extern "C" int WINAPI DMA_GetStringData(DmaContext* context, WORD dmaid, LPSTR buffer,
                                        DWORD* size) {
    return Dma_Guarded([&]() -> int {
        // Fax heads follow the size rule of GiveAnsi, which asks for the actual text length; the
        // settings below ask for room for the whole field.
        if (IsFaxHead(dmaid)) {
            if (context == nullptr || size == nullptr) return kDmaFailed;
            if (context->faxSendList == nullptr) return kDmaNoId;
            const bool isShort = dmaid == kDmaFaxShortHead;
            std::string ansi;
            if (!Dma_WideToAnsi(Dma_ReadWideField(context->faxSendList +
                                                      (isShort ? kFaxShortOffset : kFaxLongOffset),
                                                  isShort ? kFaxShortBytes : kFaxLongBytes),
                                &ansi)) {
                return kDmaFailed;
            }
            return GiveAnsi(ansi, buffer, size);
        }
        DmaField f;
        const int r = Resolve(context, dmaid, Want::kText, &f);
        if (r != kDmaOk) return r;
        if (size == nullptr) return kDmaFailed;
        const std::uint32_t protectedMax = Dma_ProtectedMaxLength(f.ddmid);
        // This setting is held as plain bytes, not UTF-16, so its capacity is the full field size
        // and it is copied without conversion. For the other texts the capacity is the number of
        // units, half the byte size.
        const bool byteText = f.ddmid == Ddmid{setting::kOnceText};
        const std::uint32_t fieldSize = byteText ? f.desc->size : f.desc->size / 2;
        // A size query needs both a null buffer and a zero *size. Protected texts answer it too,
        // with their maximum length, although reading them is refused.
        if (buffer == nullptr) {
            if (*size != 0) return kDmaFailed;
            *size = protectedMax != 0 ? protectedMax : fieldSize;
            return kDmaSmall;
        }
        if (protectedMax != 0) return kDmaFailed;  // write-only
        // The buffer has to cover the field's capacity, however short the text is: an 82-byte
        // field asks for 41 even when it holds "abc". *size is not updated here; the needed number
        // comes from the size query.
        if (*size < fieldSize) return kDmaSmall;
        if (byteText) {
            std::memcpy(buffer, f.place, fieldSize);
            return kDmaOk;
        }
        // The buffer is always left terminated, also when the conversion fails.
        buffer[0] = 0;
        std::string ansi;
        // The capacity counts units, but a unit may convert to more than one byte. Forty
        // double-byte characters need 81 bytes and fail against a size of 41, leaving an empty
        // string.
        if (!Dma_WideToAnsi(Dma_ReadWideField(f.place, f.desc->size), &ansi) ||
            ansi.size() + 1 > *size) {
            return kDmaFailed;
        }
        std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
        return kDmaOk;
    });
}

extern "C" int WINAPI DMA_SetStringData(DmaContext* context, WORD dmaid, LPCSTR text,
                                        DWORD length) {
    return Dma_Guarded([&]() -> int {
        // Nothing past the caller's terminator is read, whatever length is declared.
        const std::size_t given = text == nullptr ? 0 : strnlen(text, length);
        // A null text is passed on with length 0, so SetFaxHead and Resolve can report a missing
        // block or an unknown DMAID before it is refused.
        if (IsFaxHead(dmaid)) return SetFaxHead(context, dmaid, text, given);
        DmaField f;
        const int r = Resolve(context, dmaid, Want::kText, &f);
        if (r != kDmaOk) return r;
        if (text == nullptr) return kDmaFailed;
        if (const std::uint32_t max = Dma_ProtectedMaxLength(f.ddmid)) {
            // The limit applies to the declared length, while the bytes up to the terminator are
            // what gets stored. With a maximum of 13, a declared 14 is refused even for "abc".
            if (length > max) return kDmaTooLong;
            return StoreProtected(f, text, given);
        }
        if (f.ddmid == Ddmid{setting::kOnceText}) {
            if (length > f.desc->size) return kDmaTooLong;
            // Clearing first keeps the tail of a longer old text from staying behind a shorter new
            // one.
            std::memset(f.place, 0, f.desc->size);
            std::memcpy(f.place, text, given);
            return kDmaOk;
        }
        // A first limit on the declared bytes; the write below decides on the converted units. For
        // an 82-byte field a length of 41 passes here, but 41 units without a terminator need 84
        // bytes and end in kDmaTooLong.
        if (length > f.desc->size / 2) return kDmaTooLong;
        std::u16string wide;
        if (!Dma_AnsiToWide(text, given, &wide)) return kDmaFailed;
        return Dma_WriteWideField(f.place, f.desc->size, wide) ? kDmaOk : kDmaTooLong;
    });
}

// Works with the actual text length instead of the field's capacity, so a buffer just large enough
// for the text and its terminator will do. Fax heads get no special treatment here and go through
// Resolve like other DMAIDs.
extern "C" int WINAPI DMA_GetStringData_StrLength(DmaContext* context, WORD dmaid, LPSTR buffer,
                                                  DWORD* size) {
    return Dma_Guarded([&]() -> int {
        DmaField f;
        const int r = Resolve(context, dmaid, Want::kText, &f);
        if (r != kDmaOk) return r;
        if (size == nullptr) return kDmaFailed;
        const std::uint32_t protectedMax = Dma_ProtectedMaxLength(f.ddmid);
        if (protectedMax != 0) {
            if (buffer != nullptr || *size != 0) return kDmaFailed;  // write-only
            *size = protectedMax;
            return kDmaSmall;
        }
        std::string ansi;
        if (f.ddmid == Ddmid{setting::kOnceText}) {
            // The search is bounded by the field size because the stored bytes may fill the field
            // without a terminator.
            ansi.assign(reinterpret_cast<const char*>(f.place),
                        strnlen(reinterpret_cast<const char*>(f.place), f.desc->size));
        } else if (!Dma_WideToAnsi(Dma_ReadWideField(f.place, f.desc->size), &ansi)) {
            return kDmaFailed;
        }
        const std::size_t needed = ansi.size() + 1;
        // The converted text may be no longer than the field's size in bytes. In a UTF-8 code page
        // 40 units can take 120 bytes, which an 82-byte field's limit refuses.
        if (needed > f.desc->size) return kDmaFailed;
        if (buffer == nullptr) {
            if (*size != 0) return kDmaFailed;
            *size = static_cast<DWORD>(needed);
            return kDmaSmall;
        }
        // When the buffer is too small *size stays unchanged; the needed length is given by the
        // query with a null buffer and a zero *size.
        if (*size < needed) return kDmaSmall;
        std::memcpy(buffer, ansi.c_str(), needed);
        return kDmaOk;
    });
}

extern "C" int WINAPI DMA_SetStringData_StrLength(DmaContext* context, WORD dmaid, LPCSTR text) {
    return Dma_Guarded([&]() -> int {
        DmaField f;
        const int r = Resolve(context, dmaid, Want::kText, &f);
        if (r != kDmaOk) return r;
        if (text == nullptr) return kDmaFailed;
        // No length is passed, so the text must end with a terminator.
        const std::size_t length = std::strlen(text);
        if (const std::uint32_t max = Dma_ProtectedMaxLength(f.ddmid)) {
            // Protected texts are never stored in the clear, through this call either.
            if (length + 1 > max) return kDmaTooLong;
            return StoreProtected(f, text, length);
        }
        if (f.ddmid == Ddmid{setting::kOnceText}) {
            // One byte is held back for the terminator, which the memset below supplies.
            if (length > f.desc->size - 1) return kDmaTooLong;
            std::memset(f.place, 0, f.desc->size);
            std::memcpy(f.place, text, length);
            return kDmaOk;
        }
        std::u16string wide;
        if (!Dma_AnsiToWide(text, length, &wide)) return kDmaFailed;
        return Dma_WriteWideField(f.place, f.desc->size, wide) ? kDmaOk : kDmaTooLong;
    });
}

extern "C" int WINAPI DMA_GetLogFontData(DmaContext* context, WORD dmaid, LOGFONTA* font,
                                         DWORD* size) {
    return Dma_Guarded([&]() -> int {
        if (IsFaxHead(dmaid)) return kDmaNotHere;
        DmaField f;
        const int r = Resolve(context, dmaid, Want::kFont, &f);
        if (r != kDmaOk) return r;
        if (size == nullptr) return kDmaFailed;
        if (font == nullptr) {
            if (*size != 0) return kDmaFailed;
            *size = kLogFontASize;
            return kDmaSmall;
        }
        if (*size < kLogFontASize) return kDmaSmall;
        LOGFONTW stored;
        // The field may be unaligned, so the font is copied into a local structure before its
        // members are used.
        std::memcpy(&stored, f.place, sizeof stored);
        LOGFONTA out{};
        // LOGFONTA and LOGFONTW agree up to the face name, so those 28 bytes are copied as they
        // are. Just the name differs, 32 bytes against 32 UTF-16 units, which gives 60 and 92
        // bytes in total.
        std::memcpy(&out, &stored, offsetof(LOGFONTA, lfFaceName));
        std::string face;
        const bool converted = Dma_WideToAnsi(
            Dma_ReadWideField(f.place + offsetof(LOGFONTW, lfFaceName), 2 * LF_FACESIZE), &face);
        // A name has to fit in 31 bytes and a terminator; 20 double-byte characters already need
        // 40. The caller then still gets the numeric members with an empty name, along with the
        // failure code.
        if (!converted || face.size() >= LF_FACESIZE) {
            *font = out;
            return kDmaFailed;
        }
        std::memcpy(out.lfFaceName, face.c_str(), face.size() + 1);
        *font = out;
        return kDmaOk;
    });
}

extern "C" int WINAPI DMA_SetLogFontData(DmaContext* context, WORD dmaid, const LOGFONTA* font,
                                         DWORD size) {
    return Dma_Guarded([&]() -> int {
        if (IsFaxHead(dmaid)) return kDmaNotHere;
        DmaField f;
        const int r = Resolve(context, dmaid, Want::kFont, &f);
        if (r != kDmaOk) return r;
        if (font == nullptr) return kDmaFailed;
        if (size > kLogFontASize) return kDmaTooLong;
        // Only the caller's bytes are read; what a shorter size leaves out counts as zero.
        LOGFONTA given{};
        // A size of 28 brings the numeric members without a face name, and a size of 0 gives an
        // all-zero font.
        std::memcpy(&given, font, size);
        LOGFONTW stored{};
        std::memcpy(&stored, &given, offsetof(LOGFONTA, lfFaceName));
        std::u16string face;
        // strnlen bounds the name, since a caller may fill the 32 bytes without a terminator. A
        // name that converts to 32 units is refused because no place for the terminator would be
        // left; 31 units fit.
        if (!Dma_AnsiToWide(given.lfFaceName, strnlen(given.lfFaceName, LF_FACESIZE), &face) ||
            face.size() >= LF_FACESIZE) {
            return kDmaFailed;
        }
        // No terminator is copied: the structure starts zeroed, so the unit behind the name is
        // already 0.
        std::memcpy(stored.lfFaceName, face.data(), 2 * face.size());
        const LOGFONTW* p = &stored;
        return Ddm_WriteSetting(f.ddmid, context->container, context->printerRecord, kDdmFont,
                                static_cast<std::int32_t>(sizeof stored), &p) == kDdmOk
                   ? kDmaOk
                   : kDmaFailed;
    });
}

// With kDmaAllSettings the walk covers the descriptors of the whole range table, otherwise the
// fields of one record type in layout order. *count is the capacity of pairs on entry and the
// number found on success. Without pairs the call just counts.
extern "C" int WINAPI DMA_EnumDMAID_ByTargetInfo(DmaContext* context, DWORD target, WORD* count,
                                                 DmaIdAccess* pairs) {
    return Dma_Guarded([&]() -> int {
        if (context == nullptr || count == nullptr) return kDmaFailed;
        const DmaRecordLayout* layout = nullptr;
        if (target != kDmaAllSettings) {
            layout = Dma_RecordLayout(target);
            if (layout == nullptr) return kDmaNoType;
        }
        std::uint32_t found = 0;
        // Adds the pair of one descriptor; false ends the walk with its result in *result.
        auto visit = [&](const DdmidDescriptor& d, int* result) {
            Dmaid dmaid;
            // A descriptor without a DMAID is passed over and not counted, since a caller has no
            // way to name it.
            if (!Ddm_TableDdmidToDmaid(d.ddmid, &dmaid)) return true;
            DWORD bits = 0;
            switch (d.type) {
                case kDdmText:
                    bits = 1;
                    break;
                case kDdmFont:
                    bits = 2;
                    break;
                // The number types are listed one by one and leave the bits at 0, so a type not
                // known here ends the walk with a failure instead of being reported as a number.
                case kDdmFlag32:
                case kDdmInt16:
                case kDdmUint16:
                case kDdmInt32:
                case kDdmUint32:
                case kDdmByte:
                case kDdmLong32:
                    break;
                default:
                    *result = kDmaFailed;
                    return false;
            }
            if (pairs != nullptr) {
                // Pairs stored before the room ran out stay in the array, while *count keeps the
                // caller's value.
                if (found >= *count) {
                    *result = kDmaSmall;
                    return false;
                }
                pairs[found].dmaid = Raw(dmaid);
                // The low two bits carry the kind, 0 for a number, 1 for a text and 2 for a font;
                // the caller's other bits survive. For a text, 0xF7 becomes 0xF5.
                pairs[found].access = (pairs[found].access & ~3u) | bits;
            }
            // Keeps the total within the 16-bit count. This matters when counting without pairs,
            // because with pairs the capacity test above fires first.
            if (found == 0xffff) {
                *result = kDmaFailed;
                return false;
            }
            ++found;
            return true;
        };
        int result = kDmaOk;
        bool going = true;
        if (layout == nullptr) {
            for (std::size_t row = 0; going && row < kDdmidRangeCount; ++row) {
                const std::size_t n = Ddm_RangeDescriptorCount(static_cast<int>(row));
                for (std::size_t i = 0; going && i < n; ++i)
                    going = visit(kDdmidRanges[row].descriptors[i], &result);
            }
        } else {
            for (std::size_t i = 0; going && i < layout->fieldCount; ++i) {
                const Ddmid id = layout->fields[i].ddmid;
                const int row = Ddm_FindRangeIndex(id);
                const DdmidDescriptor* d = row < 0 ? nullptr : Ddm_FindDescriptor(row, id);
                // Unlike a missing DMAID, a record field without a descriptor fails the whole
                // call.
                if (d == nullptr) return kDmaFailed;
                going = visit(*d, &result);
            }
        }
        if (!going) return result;
        *count = static_cast<WORD>(found);
        // A pure count ends with kDmaSmall, as the size queries of the other calls do, even when
        // nothing was found.
        return pairs == nullptr ? kDmaSmall : kDmaOk;
    });
}
