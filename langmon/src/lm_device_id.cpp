// The device ID's keys, each at the start of a ';'-separated field, and the supported-model
// table of the build. Keys are case-sensitive, as the printers send them.
#include "lm_device_id.h"

#include <cstring>

#include "lm_binary_status.h"
#include "lm_monitor.h"
#include "lm_status_ports.h"
#include "lm_status_vars.h"
#include "lm_text.h"

namespace lm {
namespace {

constexpr size_t kNameTextSize = 64;
constexpr size_t kPublishedNameSize = 32;  // the variables carry the text's first 32 bytes
constexpr size_t kStatusTextLength = 64;

// A value is not terminated at its own end: the pointer runs on into the rest of the device ID.
// The length stops at the next ';', or at the end of the text for the last field.
size_t ValueLength(const char* text) {
    const char* end = strchr(text, ';');
    return end ? static_cast<size_t>(end - text) : strlen(text);
}

// The value copied into a zero-filled 64-byte text, at most 63 characters.
void CopyNameText(const char* text, char (&out)[kNameTextSize]) {
    memset(out, 0, sizeof(out));
    size_t n = ValueLength(text);
    // At most 63 bytes are copied, so the last byte of the zero fill stays as the terminator.
    memcpy(out, text, n < kNameTextSize - 1 ? n : kNameTextSize - 1);
}

uint32_t StoreName(const char* name, const char (&text)[kNameTextSize], LmPortContext* context) {
    return Lm_SetStatusVariable(context, name, text, kPublishedNameSize);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Emulations of the command set, by code.
constexpr struct {
    const char* name;
    uint32_t code;
} kEmulations[] = {{"NPDL", 0}, {"NMPS-C", 5}};

// The padding sign '=' gives -1 like any other character outside the alphabet, so a padded value
// is rejected by the decoder.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool StartsWith(const char* text, const char* key) {
    return strncmp(text, key, strlen(key)) == 0;
}

enum class Key { kNone, kManufacturer, kModel, kFallbackModel, kCommandSet, kStatus };

constexpr struct {
    const char* text;
    Key key;
} kKeys[] = {
    {"MANUFACTURER:", Key::kManufacturer}, {"MFG:", Key::kManufacturer}, {"MDL:", Key::kModel},
    {"MODEL:", Key::kFallbackModel},       {"CMD:", Key::kCommandSet},   {"STS:", Key::kStatus},
};

// Calls visit(key, value) for each field that starts with a known key.
template <typename Visit>
void WalkFields(const char* text, Visit visit) {
    // The key must stand right at the field's start: a space after the ';' or a key inside a value
    // does not match. Fields are visited in the order of the text, so of two that set the same
    // variable the later one wins.
    const char* field = text;
    while (field && *field) {
        for (const auto& k : kKeys) {
            if (StartsWith(field, k.text)) {
                visit(k.key, field + strlen(k.text));
                break;
            }
        }
        field = strchr(field, ';');
        if (field) ++field;
    }
}

}  // namespace

uint64_t Lm_FindSupportedModel(const char* model) {
    if (!model) return 0;
    // Tabs are trimmed as well as spaces, at both ends. The text itself stays unchanged, which is
    // why the rows are compared by length and bytes.
    while (IsSpace(*model))
        ++model;
    size_t n = strlen(model);
    while (n > 0 && IsSpace(model[n - 1]))
        --n;
    if (n == 0) return 0;
    for (const SupportedModelRow* row = Lm_Model().supportedModels; row->deviceIdModel; ++row)
        if (strlen(row->deviceIdModel) == n && memcmp(row->deviceIdModel, model, n) == 0)
            return row->modelMask;
    return 0;
}

uint64_t Lm_FindSupportedDriver(LPCWSTR driverName) {
    if (!driverName) return 0;
    // Both levels end with a null pointer: the rows at a null deviceIdModel, each row's driver
    // names at a null name.
    for (const SupportedModelRow* row = Lm_Model().supportedModels; row->deviceIdModel; ++row)
        for (const char16_t* const* name = row->driverNames; *name; ++name)
            if (lstrcmpW(*name, driverName) == 0) return row->modelMask;
    return 0;
}

uint32_t Lm_SetManufacturer(const char* text, LmPortContext* context) {
    char name[kNameTextSize];
    CopyNameText(text, name);
    return StoreName("PrinterManufacturer", name, context);
}

uint32_t Lm_SetPrinterModelText(const char* text, LmPortContext* context) {
    char name[kNameTextSize];
    CopyNameText(text, name);
    // The lock spans both stores, so another holder of the port lock sees sysName and
    // "PrinterModel" change together. sysName takes all 64 bytes, the variable only the first 32.
    LmPortLock lock(context);
    memcpy(context->lmData.sysName, name, sizeof(name));
    uint32_t changed = StoreName("PrinterModel", name, context);
    return changed;
}

uint32_t Lm_ApplyCommandSet(const char* text, LmPortContext* context) {
    size_t n = ValueLength(text);
    // Each name found takes at least four characters, so n / 4 + 1 codes is room enough.
    size_t capacity = n / 4 + 1;
    // One word more than the codes, for the count in front of them.
    auto* block = static_cast<uint32_t*>(Lm_Alloc((capacity + 1) * sizeof(uint32_t)));
    if (!block) return 0;
    uint32_t count = 0;
    uint32_t* codes = block + 1;
    size_t i = 0;
    // Names are looked for at each position, so unknown ones are passed over a character at a
    // time. "NMPS-C,NPDL" has 11 characters, room for 3 codes; 5 is stored first, then 0 is put
    // before it, giving the words 2, 0, 5.
    while (i < n) {
        if (text[i] == ',') ++i;
        bool found = false;
        for (const auto& e : kEmulations) {
            size_t len = strlen(e.name);
            if (i + len <= n && memcmp(text + i, e.name, len) == 0) {
                // Insertion keeps the codes ascending, whatever order the printer lists them in. A
                // name listed twice is stored twice.
                uint32_t at = count;
                while (at > 0 && codes[at - 1] > e.code) {
                    codes[at] = codes[at - 1];
                    --at;
                }
                codes[at] = e.code;
                ++count;
                i += len;
                found = true;
                break;
            }
        }
        if (!found && i < n) ++i;
    }
    block[0] = count;
    // Only the words in use are passed, 12 bytes for two codes. With no known name the variable is
    // the single word 0.
    uint32_t changed = Lm_SetStatusVariable(context, "EmulationInfo", block,
                                            static_cast<uint32_t>((count + 1) * sizeof(uint32_t)));
    Lm_FreeBlock(block);
    return changed;
}

uint32_t Lm_DecodeStatusBlock(const char* text, uint8_t* block) {
    // The exact length also guarantees that the loop below reads 64 characters of this value and
    // nothing past them.
    if (ValueLength(text) != kStatusTextLength) return 0;
    uint8_t out[kStatusBlockSize];
    // Sixteen groups of four characters give three bytes each, 48 in all. "AQID" has the values 0,
    // 16, 8 and 3, which join to 0x010203 and so to the bytes 01 02 03.
    for (size_t g = 0; g < kStatusTextLength / 4; ++g) {
        uint32_t bits = 0;
        for (size_t k = 0; k < 4; ++k) {
            int v = Base64Value(text[g * 4 + k]);
            if (v < 0) return 0;
            bits = bits << 6 | static_cast<uint32_t>(v);
        }
        out[g * 3] = static_cast<uint8_t>(bits >> 16);
        out[g * 3 + 1] = static_cast<uint8_t>(bits >> 8);
        out[g * 3 + 2] = static_cast<uint8_t>(bits);
    }
    // Copied only once all groups are decoded, so a bad character leaves the caller's block as it
    // was.
    memcpy(block, out, sizeof(out));
    return 1;
}

void Lm_ApplyDeviceId(const char* text, LmPortContext* context) {
    if (!text || !context) return;
    WalkFields(text, [&](Key key, const char* value) {
        switch (key) {
            case Key::kManufacturer:
                Lm_SetManufacturer(value, context);
                break;
            case Key::kModel:
                Lm_SetPrinterModelText(value, context);
                break;
            case Key::kCommandSet:
                Lm_ApplyCommandSet(value, context);
                break;
            case Key::kStatus: {
                uint8_t block[kStatusBlockSize];
                // Publishing needs a block that decodes and that changed a variable. The results
                // of the name and command set steps are not used here, and "MODEL:" falls to the
                // default case.
                if (Lm_DecodeStatusBlock(value, block) && Lm_ApplyBinaryStatus(block, context)) {
                    status_ports::PublishStatusVariables(context);
                    status_ports::PublishPortStatus(context);
                }
                break;
            }
            default:
                break;
        }
    });
}

void Lm_ApplyDeviceIdFallback(const char* text, LmPortContext* context) {
    if (!text || !context) return;
    uint32_t changed = 0;
    WalkFields(text, [&](Key key, const char* value) {
        if (key == Key::kManufacturer) {
            changed |= Lm_SetManufacturer(value, context);
        } else if (key == Key::kModel || key == Key::kFallbackModel) {
            // A shortened model text of the supported model stands for the whole of it.
            char model[kNameTextSize];
            // The search below needs a terminated text, and the value itself runs on to the
            // following fields.
            CopyNameText(value, model);
            const char* supported = Lm_Model().supportedModel;
            // The text may match anywhere in the supported name, not just at its start: "200"
            // would match a supported "AB 200". The full name is then stored in its place.
            if (strstr(supported, model)) value = supported;
            changed |= Lm_SetPrinterModelText(value, context);
        }
    });
    // Published once after the walk, however many fields changed.
    if (changed) status_ports::PublishStatusVariables(context);
}

}  // namespace lm
