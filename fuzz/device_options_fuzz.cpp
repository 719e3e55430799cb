// libFuzzer target over the device-option mapping: the input describes the model's device-query
// records (value maps of any length and type), tray attribute maps with their conditions, the
// papers, media and trays, the custom paper entries, and then, read by read, what the printer
// answers (a failure, a number or a text of any length). Whatever the mapping makes must hold
// six slots per device tray, no more device trays than the model has, and texts only in records
// of value type 6; freeing it must free everything (LeakSanitizer checks).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddm/include/setting_table.h"
#include "ui/sheet/device_options.h"

namespace {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::uint32_t Dword() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }
    // A short text over a small alphabet, so that names, parentheses and matches occur.
    std::u16string Text(std::size_t limit) {
        static constexpr char16_t kAlphabet[] = u"AB()x";
        std::size_t length = Byte();
        if (length > limit) length = limit;
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i)
            text += kAlphabet[Byte() % 5];
        return text;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr WORD kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 128};
constexpr WORD kReadTypes[] = {1, 4, 5, 6, kReadThroughMap, 2};

SlotValue MakeSlot(Input& in) {
    SlotValue v;
    v.type = kTypes[in.Byte() % std::size(kTypes)];
    v.size = in.Byte();
    if (v.type == 6) {
        v.text = in.Text(8);
    } else {
        const std::uint32_t number = in.Dword();
        std::memcpy(v.slot, &number, sizeof number);
    }
    return v;
}

RuleCondition MakeCondition(Input& in) {
    RuleCondition c;
    c.op = in.Byte() % 14;
    c.ddmid = in.Byte() % 4;
    c.connector = in.Byte() % 5;
    c.value.type = kTypes[in.Byte() % std::size(kTypes)];
    c.value.count = in.Byte() % 4 ? 1 : 0;
    if (c.value.type == 6) {
        const std::u16string text = in.Text(8);
        c.value.storage.resize((text.size() + 1) * 2);
        std::memcpy(c.value.storage.data(), text.c_str(), c.value.storage.size());
    } else {
        c.value.storage.resize(4);
        const std::uint32_t number = in.Dword();
        std::memcpy(c.value.storage.data(), &number, 4);
    }
    c.value.data = c.value.storage.data();
    c.value.size = static_cast<DWORD>(c.value.storage.size());
    c.value.owned = true;
    return c;
}

// The printer's answers, one per read, in the order asked.
struct Answers {
    Input* in;
    static int Read(void* context, WORD readType, const WCHAR*, WORD, void* result, int capacity) {
        Input& in = *static_cast<Answers*>(context)->in;
        const std::uint8_t kind = in.Byte() % 4;
        if (kind == 0) return 0;
        if (readType == kReadString) {
            // A text of up to 300 characters; one that does not fit the buffer is not read.
            std::u16string text = in.Text(300);
            if (kind == 3) text.insert(0, u"AB(");
            if (static_cast<int>(text.size()) >= capacity) return 0;
            std::memcpy(result, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
            return 1;
        }
        const std::uint32_t number = kind == 3 ? in.Byte() % 4 : in.Dword();
        if (readType == kReadBoolean)
            *static_cast<WORD*>(result) = static_cast<WORD>(number);
        else
            std::memcpy(result, &number, sizeof number);
        return 1;
    }
};

void Check(const DeviceValueList& list) {
    if (list.count && !list.records) std::abort();
    for (WORD i = 0; i < list.count; ++i) {
        const DeviceValueRecord& r = list.records[i];
        if (r.valueType == kDdmText && r.value.text &&
            r.byteSize != 2 * std::u16string_view(r.value.text).size() + 2)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    DeviceModelData model;
    for (int n = in.Byte() % 6; n > 0; --n) {
        DeviceQuery q{};
        q.group = in.Byte() % 4;
        q.ddmid = in.Byte() % 4;
        q.valueType = kTypes[in.Byte() % std::size(kTypes)];
        q.byteSize = in.Byte();
        q.readType = kReadTypes[in.Byte() % std::size(kReadTypes)];
        q.flags = in.Word();
        q.instance = in.Byte();
        for (int k = in.Byte() % 36; k > 0; --k)
            q.names.push_back(in.Text(4));
        for (int k = in.Byte() % 7; k > 0; --k)
            q.values.push_back(MakeSlot(in));
        model.queries.push_back(std::move(q));
    }
    for (int n = in.Byte() % 3; n > 0; --n) {
        TrayMap map;
        for (int k = in.Byte() % 5; k > 0; --k)
            map.conditions.push_back(MakeCondition(in));
        for (int k = in.Byte() % 4; k > 0; --k)
            map.results.push_back(
                {in.Word(), static_cast<WORD>(in.Byte() % 4), static_cast<WORD>(in.Byte() % 4)});
        model.trayMaps.push_back(std::move(map));
    }
    for (int n = in.Byte() % 5; n > 0; --n)
        model.papers.push_back(
            {static_cast<WORD>(in.Byte() % 8 + 260 * (in.Byte() % 2)), in.Word(), in.Word()});
    for (int n = in.Byte() % 5; n > 0; --n)
        model.media.push_back({static_cast<WORD>(in.Byte() % 20), in.Text(6)});
    for (int n = in.Byte() % 5; n > 0; --n) {
        ModelTrayEntry tray{static_cast<WORD>(in.Byte() % 4), {}, {}, {}, 0};
        tray.minSize = {static_cast<SHORT>(in.Word()), static_cast<SHORT>(in.Word())};
        tray.maxSize = {static_cast<SHORT>(in.Word()), static_cast<SHORT>(in.Word())};
        for (int k = in.Byte() % 4; k > 0; --k)
            tray.papers.push_back(in.Byte() % 8);
        model.trays.push_back(std::move(tray));
    }
    model.feedAlongIsLong = in.Byte() & 1;
    std::vector<CustomPaperEntry> custom;
    for (int n = in.Byte() % 3; n > 0; --n)
        custom.push_back({static_cast<WORD>(262 + n), in.Word(), in.Word()});

    Answers answers{&in};
    const DeviceAttributeReader reader{Answers::Read, &answers};
    DeviceValueList conditions{}, trays{}, options{};
    const std::size_t modelTrays = model.trays.size();
    const int ok = Dev_MapDeviceOptions(model, reader, static_cast<WORD>(custom.size()),
                                        custom.data(), &conditions, &trays, &options);
    if (!ok) {
        if (conditions.records || trays.records || options.records) std::abort();
        return 0;
    }
    if (trays.count % kTraySlots != 0 || trays.count / kTraySlots > modelTrays) std::abort();
    if (conditions.count + options.count > model.queries.size()) std::abort();
    Check(conditions);
    Check(trays);
    Check(options);
    Dev_FreeValueList(&conditions);
    Dev_FreeValueList(&trays);
    Dev_FreeValueList(&options);
    return 0;
}
