// The model's side of the device picture. Every picture record whose conditions hold is taken at
// its position, in index order, so later records (the options) lie over earlier ones (the
// printer). The options page lets only installable options decide; the Main page everything.
#include "ui/pictures/device_picture_model.h"

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"
#include "ui/pictures/picture_conditions.h"

namespace {

// kCollected with the decision, or what ends the collection.
DevicePictureRead RecordApplies(ModelFile* model, PictureRecord* record, int controlId,
                                DWORD attribute26, BYTE* settings, BYTE* printerData,
                                bool* applies) {
    std::vector<BYTE> connectors;
    connectors.reserve(record->conditions.size());
    for (const RuleCondition& c : record->conditions)
        connectors.push_back(c.connector);
    const int r = Pic_WalkConditions(connectors.data(), connectors.size(), [&](std::size_t i) {
        RuleCondition& c = record->conditions[i];
        if (!Pic_ConditionTakesPart(c.ddmid, controlId, attribute26)) return kConditionNotMet;
        return Pic_TestPictureCondition(model, &c, controlId, settings, printerData);
    });
    if (r == kConditionUnreadable) return DevicePictureRead::kSettingUnreadable;
    if (r < 0) return DevicePictureRead::kNullArgument;
    *applies = r == 1;
    return DevicePictureRead::kCollected;
}

DevicePictureRead Collect(ModelHandle* model, int controlId, BYTE* settings, BYTE* printerData,
                          std::vector<DevicePicturePart>* parts) {
    const DWORD attribute26 = Ddd_GetAttributeNumber(model->model, ddd::kAttrCapabilityWord0, 4, 0);
    for (WORD n = 1; n != 0; ++n) {
        ModelRecord* found = nullptr;
        const int read =
            Ddd_GetRecordByIndex(0, model->model, model->base, ddd::kKindPicture, n, &found);
        const RecordPtr record(found);
        if (read == kDddNotFound) break;
        if (read != kDddOk || !record) return DevicePictureRead::kModelFailed;
        auto* picture = static_cast<PictureRecord*>(record.get());
        bool applies = false;
        const DevicePictureRead decided = RecordApplies(
            model->model, picture, controlId, attribute26, settings, printerData, &applies);
        if (decided != DevicePictureRead::kCollected) return decided;
        if (!applies) continue;
        WORD x = 0, y = 0;
        BYTE* bytes = nullptr;
        DWORD size = 0;
        const int got = Ddd_GetPicture(model->model, model->base, picture, &x, &y, &bytes, &size);
        const ModelBlockPtr<BYTE> dib(bytes);
        if (got == kDddNotFound) continue;
        if (got != kDddOk || !dib) return DevicePictureRead::kModelFailed;
        parts->push_back({std::vector<BYTE>(dib.get(), dib.get() + size), x, y});
    }
    return DevicePictureRead::kCollected;
}

}  // namespace

DevicePictureRead Pic_CollectDevicePictures(ModelHandle* model, int controlId, BYTE* settings,
                                            BYTE* printerData,
                                            std::vector<DevicePicturePart>* parts) {
    if (!model || !settings || !parts) return DevicePictureRead::kNullArgument;
    parts->clear();
    const DevicePictureRead read = Collect(model, controlId, settings, printerData, parts);
    // A failure takes nothing: no part of a picture is drawn.
    if (read != DevicePictureRead::kCollected) parts->clear();
    return read;
}
