// libFuzzer target of the device picture's conditions: the picture records of a model whose
// conditions the input rewrites in place, walked for both device-picture controls against the
// sample printer's default settings. Operators, connectors, settings, value types and values
// come from the input, so that AND members without a group end, OR chains to the end, list
// references to missing or short value lists, values of the wrong width and settings that
// cannot be read all reach the walk; every walk must end inside its list. The model is built
// once with records of 1 to 5 conditions (building one for each input ran at 700 inputs/s);
// each input patches the conditions in their order. Input: byte 0 bit 0 sets the model's bit
// that hides setting 0x1012 from the Main page; then 6 bytes a condition: byte 0 the setting
// (an index into kSettings, or from 0x80 up 0x1000 + byte 5), byte 1 the operator, byte 2 the
// connector, byte 3 the value type (an index into kTypes), bytes 4-5 the value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "modelgen/model_writer.h"
#include "modelgen/sample_model.h"
#include "plat/machine.h"
#include "ui/pictures/device_picture_model.h"
#include "ui/pictures/picture_conditions.h"

namespace {

using modelgen::Value;

// Settings of every value type, installable options among them, and one the dictionary lacks.
constexpr WORD kSettings[] = {0x1007, 0x1107, 0x1012, 0x1403, 0x010e, 0x0008,
                              0x0007, 0x0129, 0x0522, 0x0112, 0x7F00};
constexpr BYTE kTypes[] = {ddd::kTypeUint16, ddd::kTypeByte, ddd::kTypeFlag32,
                           ddd::kTypeList,   ddd::kTypeText, 0,
                           ddd::kTypeInt32};
constexpr std::size_t kChunk = 6;
constexpr int kConditionCounts[] = {1, 2, 3, 4, 5, 4, 4, 4};
constexpr WORD kMarker = 0xE000;

// A condition in the file: u16 0, u8 operator, u16 DDMID, u8 type, u16 size (2), u16 value,
// u8 connector.
constexpr std::size_t kOpAt = 2, kDdmidAt = 3, kTypeAt = 5, kValueAt = 8, kConnectorAt = 10;

struct Machine {
    modelgen::SampleModel sample = modelgen::BuildSampleModel();
    std::vector<BYTE> defaults = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);
    modelgen::Bytes models[2];            // without and with the bit that hides 0x1012
    std::vector<std::size_t> conditions;  // offsets of the conditions, alike in both
    Machine() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vq_fuzz_pictures-XXXXXX").string();
        plat::SetMachineRoot(mkdtemp(tmpl.data()) ? tmpl : std::string());
        Sys_InitAllLocks();
        ModelHandle* sampleModel =
            Ddd_OpenModelFromMemory(sample.model.data(), static_cast<DWORD>(sample.model.size()),
                                    sample.base.data(), static_cast<DWORD>(sample.base.size()));
        Ddm_FillDefaults(sampleModel, defaults.data(), record.data(), u"Fuzz");
        Ddd_CloseModel(sampleModel);

        models[0] = Build(0);
        models[1] = Build(kHideDeviceOption4114);
        const modelgen::Bytes& model = models[0];
        const WORD last = static_cast<WORD>(kMarker + Total());
        for (WORD m = kMarker; m < last; ++m)
            for (std::size_t at = 0; at + kConnectorAt < model.size(); ++at)
                if (model[at + kDdmidAt] == (m & 0xFF) && model[at + kDdmidAt + 1] == (m >> 8) &&
                    model[at + kTypeAt] == ddd::kTypeUint16) {
                    conditions.push_back(at);
                    break;
                }
    }
    static int Total() {
        int total = 0;
        for (int count : kConditionCounts)
            total += count;
        return total;
    }
    static modelgen::Bytes Build(DWORD attribute26) {
        modelgen::ModelWriter w;
        w.modelName = "Fuzz";
        w.SetNumber(ddd::kAttrCapabilityWord0, attribute26);
        w.Add(ddd::kKindBitmap, 1, modelgen::Bitmap{1, 1, 2, modelgen::MakeDib(2, 2, 7)});
        w.Add(ddd::kKindValueArray, 1,
              modelgen::ValueArray{0, ddd::kTypeUint16, 2, {{1, 0}, {9, 0}}});
        w.Add(ddd::kKindValueArray, 2, modelgen::ValueArray{0, ddd::kTypeByte, 1, {{10}, {0}}});
        WORD marker = kMarker;
        WORD key = 1;
        for (int count : kConditionCounts) {
            modelgen::Picture p;
            for (int n = 0; n < count; ++n)
                p.conditions.push_back({modelgen::Term{1, marker++, Value::U16(1)}, 0});
            p.bitmapKey = key % 3 ? 1 : 9;  // some name a bitmap that does not exist
            w.Add(ddd::kKindPicture, key++, p);
        }
        return w.Build();
    }
};

Machine& TheMachine() {
    static Machine m;
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Machine& m = TheMachine();
    if (size < 1) return 0;
    // The template lost its markers: the target would fuzz nothing.
    if (m.conditions.size() != static_cast<std::size_t>(Machine::Total())) std::abort();
    modelgen::Bytes bytes(m.models[data[0] & 1]);
    std::size_t n = 0;
    for (std::size_t i = 1; i + kChunk <= size && n < m.conditions.size(); i += kChunk, ++n) {
        const std::uint8_t* c = data + i;
        BYTE* at = bytes.data() + m.conditions[n];
        const WORD ddmid =
            c[0] < 0x80 ? kSettings[c[0] % std::size(kSettings)] : static_cast<WORD>(0x1000 + c[5]);
        at[kOpAt] = c[1];
        at[kDdmidAt] = static_cast<BYTE>(ddmid);
        at[kDdmidAt + 1] = static_cast<BYTE>(ddmid >> 8);
        at[kTypeAt] = kTypes[c[3] % std::size(kTypes)];
        at[kValueAt] = c[4];
        at[kValueAt + 1] = c[5];
        at[kConnectorAt] = c[2];
    }
    // Conditions the input does not reach keep the template's: a setting the dictionary lacks.
    ModelHandle* model =
        Ddd_OpenModelFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0);
    if (!model) return 0;
    std::vector<BYTE> container(m.defaults);
    std::vector<BYTE> record(m.record);
    std::vector<DevicePicturePart> parts;
    for (int control : {kMainDevicePicture, kOptionsDevicePicture})
        Pic_CollectDevicePictures(model, control, container.data(), record.data(), &parts);
    Ddd_CloseModel(model);
    return 0;
}
