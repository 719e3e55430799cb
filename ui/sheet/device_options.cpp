// The query reads the model first and the printer after: what the model lacks fails the query
// before any packet goes out. The session is closed on every path, and the caller sees either
// the whole result or nothing. Media are matched by the device's name of the media (the model's
// second name), since that is the name the printer answers; a record without one is matched by
// its display name.
#include "ui/sheet/device_options.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/model/model_defaults.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/capability_bits.h"
#include "core/services/spooler_forms.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"

namespace {

// Without this bit the community is not read and the result's community stays null. With it, a
// failed read fails the whole query.
constexpr DWORD kCapCommunity = kCapabilityBitForm + 49;
constexpr DWORD kCapFeedAlongIsLong = kCapabilityBitForm + 31;
constexpr size_t kMediaNameChars = 256;

// Custom paper slot i: its paper code and its three settings.
constexpr WORD kFirstCustomCode = 262;
// Slots 1-5 take codes 262-266 and slots 6-20 take 287-301, so the codes are not one run and
// cannot be had from the slot number by a single addition.
constexpr WORD kSecondCustomCode = 287;
constexpr WORD kFirstLowSlots = 5;
// Each setting is its base plus the slot's zero-based row. With 20 slots the runs are 5889-5908,
// 5909-5928 and 5929-5948, which adjoin without a gap: a 21st slot would read its width from the
// first slot's height.
constexpr WORD kCustomWidthSetting = 5889;
constexpr WORD kCustomHeightSetting = 5909;
constexpr WORD kCustomNameSetting = 5929;

struct ItemRange {
    WORD first, last;
};
// Both ends are inclusive, and a single item has the same first and last. The rows are not sorted,
// so a search has to look at all of them until one matches.
constexpr ItemRange kDeviceOptionItems[] = {
    {4097, 4362}, {6145, 6159}, {6160, 6174}, {6175, 6189}, {6401, 6410}, {6220, 6234},
    {6235, 6249}, {6250, 6264}, {5154, 5154}, {5158, 5158}, {5125, 5125},
};

// Ddd_FreeRecord takes the address of the pointer. It gets that of the parameter, a local copy, so
// the unique_ptr's own pointer is not touched.
struct RecordFree {
    void operator()(ModelRecord* record) const { Ddd_FreeRecord(&record, -1); }
};
using Record = std::unique_ptr<ModelRecord, RecordFree>;

// Record numbers start at 1 in every caller. Any status but kDddOk gives null, so callers cannot
// tell a missing record from an unreadable one.
Record ByIndex(ModelHandle* model, WORD kind, WORD n) {
    ModelRecord* record = nullptr;
    if (Ddd_GetRecordByIndex(1, model->model, model->base, kind, n, &record) != kDddOk)
        return nullptr;
    return Record(record);
}

// A record that cannot be read, has another kind or yields no flags is skipped and the rest still
// count, so an empty list is a valid outcome. The model's order is kept.
void ReadQueries(ModelHandle* model, std::vector<DeviceQuery>* queries) {
    const WORD count = Ddd_CountRecords(model->model, ddd::kKindDeviceQuery);
    // The test for 0 ends the loop when the count is 65535: there n <= count holds for every WORD,
    // and ++n wraps from 65535 to 0.
    for (WORD n = 1; n <= count && n != 0; ++n) {
        Record record = ByIndex(model, ddd::kKindDeviceQuery, n);
        WORD flags = 0;
        // The kind is checked before the cast below, which is valid only for a record that really
        // is a DeviceQueryRecord.
        if (!record || record->kind != ddd::kKindDeviceQuery ||
            Ddd_GetRecordFlags(record.get(), &flags) != kDddOk)
            continue;
        auto& q = static_cast<DeviceQueryRecord&>(*record);
        // The record's target, method and parameter become the query's group, readType and
        // instance. Names and values are moved out because the record is freed at the end of this
        // pass.
        queries->push_back(DeviceQuery{q.target, q.ddmid, q.valueType, q.valueSize, q.method, flags,
                                       q.parameter, std::move(q.names), std::move(q.values)});
    }
}

// Unlike ReadQueries, this stops at the first record it cannot use and keeps the maps before it. A
// model without tray maps simply leaves the list empty.
void ReadTrayMaps(ModelHandle* model, std::vector<TrayMap>* maps) {
    const WORD count = Ddd_CountRecords(model->model, ddd::kKindTrayMap);
    for (WORD n = 1; n <= count && n != 0; ++n) {
        Record record = ByIndex(model, ddd::kKindTrayMap, n);
        if (!record || record->kind != ddd::kKindTrayMap) return;
        auto& map = static_cast<TrayMapRecord&>(*record);
        // The conditions' values own their bytes or point into the open model's files.
        maps->push_back(TrayMap{std::move(map.conditions), std::move(map.triples)});
    }
}

// Every record of a kind, or false when there is none or one cannot be read.
template <class R, class Take>
bool ReadAll(ModelHandle* model, WORD kind, Take take) {
    const WORD count = Ddd_CountRecords(model->model, kind);
    if (count == 0) return false;
    for (WORD n = 1; n <= count && n != 0; ++n) {
        Record record = ByIndex(model, kind, n);
        // Earlier records have already gone through `take` when a later one fails, so the caller
        // must throw away the partial list.
        if (!record || record->kind != kind) return false;
        take(static_cast<R&>(*record));
    }
    return true;
}

}  // namespace

// Queries and tray maps may be empty, but papers, media and trays must each be read whole. The
// three reads are chained, so the first that fails keeps the later ones from running.
int Dev_ReadDeviceModelData(ModelHandle* model, DeviceModelData* data) {
    if (!model || !data) return 0;
    *data = {};
    ReadQueries(model, &data->queries);
    ReadTrayMaps(model, &data->trayMaps);
    const bool papers = ReadAll<PaperRecord>(model, ddd::kKindPaper, [&](PaperRecord& p) {
        // A paper's minimum size is used as its size.
        data->papers.push_back(ModelPaper{p.key, static_cast<WORD>(p.minSize.width),
                                          static_cast<WORD>(p.minSize.height)});
    });
    const bool media = papers && ReadAll<MediaRecord>(model, ddd::kKindMedia, [&](MediaRecord& m) {
                           std::u16string name = m.second ? *m.second : (m.name ? *m.name : u"");
                           // A longer name is cut to its first 256 characters, not rejected.
                           if (name.size() > kMediaNameChars) name.resize(kMediaNameChars);
                           data->media.push_back(ModelMedia{m.key, std::move(name)});
                       });
    const bool trays =
        media && ReadAll<TrayRecord>(model, ddd::kKindTrayA, [&](TrayRecord& t) {
            // The device index starts at 0, no device tray, until Dev_AssignDeviceTrays sets it
            // from the tray maps.
            data->trays.push_back(ModelTrayEntry{t.key, t.minSize, t.maxSize, t.papers, 0});
        });
    data->feedAlongIsLong = Ddd_HasCapability(model->model, kCapFeedAlongIsLong) != 0;
    // One missing list empties everything, the queries and tray maps included, so a caller never
    // sees half a model.
    if (!trays) *data = {};
    return trays ? 1 : 0;
}

// The steps depend on each other: the option records supply the conditions, the conditions decide
// which device tray each model tray gets, and the tray records are built from that assignment. The
// assignment is written into `model.trays`, which is why the model is not const.
int Dev_MapDeviceOptions(DeviceModelData& model, const DeviceAttributeReader& reader,
                         WORD customCount, const CustomPaperEntry* custom,
                         DeviceValueList* conditions, DeviceValueList* trays,
                         DeviceValueList* options) {
    *trays = {};
    if (!Dev_ReadOptionRecords(model.queries, reader, conditions, options)) return 0;
    Dev_AssignDeviceTrays(model.trayMaps, *conditions, &model.trays);
    std::vector<DeviceTrayInfo> deviceTrays;
    // The model's tray count is the highest count accepted from the printer: with four model
    // trays, an answer of five fails the mapping. The cap of 32767 keeps the conversion to LONG in
    // range.
    const LONG modelTrays = static_cast<LONG>(std::min<size_t>(model.trays.size(), 0x7FFF));
    if (!Dev_ReadDeviceTrays(reader, modelTrays, &deviceTrays) ||
        !Dev_BuildTrayRecords(model, deviceTrays, custom, customCount, trays)) {
        Dev_FreeValueList(conditions);
        Dev_FreeValueList(options);
        return 0;
    }
    return 1;
}

namespace {

// Adapts the reader's parameter order to that of Dev_ReadDeviceAttribute. The context is the
// session's device, so a reader made with it works only while that session is open.
int ReadThroughSession(void* device, WORD readType, const WCHAR* name, WORD index, void* result,
                       int capacity) {
    return Dev_ReadDeviceAttribute(readType, device, name, index, result, capacity);
}

// The session, closed on every way out of the query.
struct Session {
    void* device;
    ~Session() {
        if (device) Dev_AdcCloseDevice(device);
    }
};

}  // namespace

// The session is opened and the address read before the mapping's model data is loaded. The pieces
// are collected in locals and handed to the result block only once all of them exist, so `*result`
// stays null on every failure.
int Dev_QueryDeviceOptions(HWND page, ModelHandle* model, const WCHAR* portName,
                           const WCHAR* modelName, WORD customCount, const CustomPaperEntry* custom,
                           DeviceOptionsResult** result) {
    if (!result) return 0;
    *result = nullptr;
    AdcRequest* request = Dev_BuildAdcRequest(model, portName, modelName);
    if (!request) return 0;
    Session session{Dev_OpenAdcSession(page, request, kAdcModeOptions, nullptr)};
    // The request is freed whether or not the open succeeded, so this must come before the test of
    // the device, which may return.
    Dev_FreeAdcRequest(request);
    if (!session.device) return 0;

    DeviceValueRecord* address = Dev_ReadAdcNetworkAddress(session.device);
    DeviceModelData data;
    // The lists start empty because the cleanup below frees them even when the mapping never ran.
    DeviceValueList conditions{}, trays{}, options{};
    const DeviceAttributeReader reader{ReadThroughSession, session.device};
    // A missing address stops the chain here, before any option or tray is asked for.
    bool ok =
        address && Dev_ReadDeviceModelData(model, &data) &&
        Dev_MapDeviceOptions(data, reader, customCount, custom, &conditions, &trays, &options);
    DeviceValueRecord* community = nullptr;
    if (ok && Ddd_HasCapability(model->model, kCapCommunity)) {
        community = Dev_ReadAdcCommunity(session.device);
        ok = community != nullptr;
    }
    auto* holder =
        ok ? static_cast<DeviceOptionsResult*>(GlobalAlloc(GPTR, sizeof(DeviceOptionsResult)))
           : nullptr;
    // The block is allocated only when everything else succeeded, so this one test covers a failed
    // read as well as a failed allocation.
    if (!holder) {
        Dev_FreeDeviceValueRecord(address);
        Dev_FreeDeviceValueRecord(community);
        Dev_FreeValueList(&conditions);
        Dev_FreeValueList(&trays);
        Dev_FreeValueList(&options);
        return 0;
    }
    *holder = {address,     community,     conditions.count, conditions.records,
               trays.count, trays.records, options.count,    options.records};
    *result = holder;
    return 1;
}

int Dev_FreeOptionsResult(DeviceOptionsResult* result) {
    if (!result) return 0;
    Dev_FreeDeviceValueRecord(result->address);
    Dev_FreeDeviceValueRecord(result->community);
    // The result keeps each list as a separate count and pointer, so they are paired again for
    // Dev_FreeValueList. The block itself goes last, since the lists are read from it.
    DeviceValueList lists[] = {{result->conditionCount, result->conditions},
                               {result->trayCount, result->trays},
                               {result->optionCount, result->options}};
    for (DeviceValueList& list : lists)
        Dev_FreeValueList(&list);
    GlobalFree(result);
    return 1;
}

int Dev_GetCustomPaperEntry(WORD* index, void* printerData, WORD* code, WORD* width, WORD* height,
                            const WCHAR** name) {
    if (!index) return 0;
    if (*index == 0 && !code && !width && !height && !name) {
        *index = kCustomPaperSlots;
        return 1;
    }
    // Index 0 together with any output pointer also ends here: it is valid only as the question
    // for the slot count.
    if (*index < 1 || *index > kCustomPaperSlots || !printerData) return 0;
    const WORD row = static_cast<WORD>(*index - 1);
    const auto read = [&](WORD ddmid, BYTE slot[8]) {
        WORD type = 0;
        LONG length = 0;
        return Ddm_GetValue(ddmid, nullptr, printerData, &type, &length, slot) == kDdmOk;
    };
    BYTE w[8] = {}, h[8] = {}, n[8] = {};
    // All three settings are read, even those the caller did not ask for, before any output is
    // written. A failure therefore leaves every output as it was. Index 6 is row 5 and reads
    // settings 5894, 5914 and 5934; its code is 287 + (5 - 5) = 287.
    if (!read(static_cast<WORD>(kCustomWidthSetting + row), w) ||
        !read(static_cast<WORD>(kCustomHeightSetting + row), h) ||
        !read(static_cast<WORD>(kCustomNameSetting + row), n))
        return 0;
    if (code)
        *code =
            static_cast<WORD>(row < kFirstLowSlots ? kFirstCustomCode + row
                                                   : kSecondCustomCode + (row - kFirstLowSlots));
    if (width) std::memcpy(width, w, sizeof *width);
    if (height) std::memcpy(height, h, sizeof *height);
    if (name) *name = static_cast<const WCHAR*>(Ddm_SlotPointer(n));
    return 1;
}

// The system call fills kTraySettingCount identifiers, more than `ids` has room for, so they go to
// a local array and only the first three are copied. On failure `ids` is unchanged.
int Dev_GetTrayItemIds(WORD trayCode, WORD ids[3]) {
    WORD all[kTraySettingCount] = {};
    if (!ids || !Sys_GetTraySettingIds(trayCode, all)) return 0;
    std::copy(all, all + 3, ids);
    return 1;
}

// One matching identifier is enough, wherever it stands in the list. An empty list gives 0.
int Dev_IsDeviceOptionItem(const WORD* ids) {
    if (!ids) return 0;
    for (; *ids; ++ids)
        for (const ItemRange& range : kDeviceOptionItems)
            if (*ids >= range.first && *ids <= range.last) return 1;
    return 0;
}
