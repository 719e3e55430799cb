// What the Main page and its dialogs read of the model data, apart from the picture controls
// (the model reader has a record of the same name as the pictures' data).
#include <cstring>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/services/config_file.h"
#include "ui/pages/main_page.h"

// Copies single facts out of the model data for the page: link text, picture size, feed papers and
// flags. Each function checks its pointers first and answers 0 when there is nothing to use.
// Blocks and records used only inside a call are released there, while the link text and the paper
// array pass to the caller on success.
int Pg_ReadModelLink(ModelHandle* model, WCHAR** link) {
    if (!link) return 0;
    *link = nullptr;
    if (!model) return 0;
    if (Ddd_ReadAttributeString(model->model, 29, 0, link) == kDddOk && *link && **link) return 1;
    // A read can succeed with an empty text, so the block is freed here and a caller that gets 0
    // has nothing to release.
    if (*link) GlobalFree(*link);
    *link = nullptr;
    return 0;
}

int Pg_GetModelPicture2Size(ModelHandle* model, WORD* width, WORD* height) {
    if (!model || !width || !height) return 0;
    DWORD size = 0;
    BYTE* dib = Ddd_GetModelBitmap(model->model, model->base, 40, nullptr, nullptr, &size);
    if (!dib) return 0;
    int found = 0;
    if (size >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER header{};
        std::memcpy(&header, dib, sizeof header);
        // A DIB stored top-down has a negative height: -480 counts as 480 rows.
        const LONG tall = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        // Both sizes must fit a WORD. A width of 65536 would otherwise be cut to 0.
        if (header.biWidth > 0 && header.biWidth < 0x10000 && tall > 0 && tall < 0x10000) {
            *width = static_cast<WORD>(header.biWidth);
            *height = static_cast<WORD>(tall);
            found = 1;
        }
    }
    Ddd_FreeBlock(dib);
    return found;
}

int Pg_ReadFeedPapers(ModelHandle* model, WORD** codes, WORD* count) {
    if (!model || !codes || !count) return 0;
    void* array = nullptr;
    *codes = nullptr;
    *count = 0;
    if (Ddd_ReadAttributeArray(model->model, 34, 2, count, &array) != kDddOk || !array) return 0;
    *codes = static_cast<WORD*>(array);  // freed with GlobalFree
    return 1;
}

int Pg_GetMediaFlagOf(ModelHandle* model, LONG media, BYTE* flag) {
    if (!model || !flag) return 0;
    *flag = 0;
    ModelRecord* record = nullptr;
    WORD kind = 0;
    // The lookup takes the address of an unsigned value, hence the copy of the signed setting.
    const DWORD value = static_cast<DWORD>(media);
    if (Ddd_GetSettingRecord(32779, model->model, model->base, 388, &value, &kind, &record) !=
            kDddOk ||
        !record)
        return 0;
    // The record is the caller's: given back on every path.
    const RecordPtr owned(record);
    return Ddd_GetMediaFlag(owned.get(), flag) == kDddOk ? 1 : 0;
}

int Pg_GetSpecialFlags(ModelHandle* model, WORD ddmid, WORD* flags) {
    if (!model || !flags) return 0;
    *flags = 0;
    return Cfg_GetSpecialFlags(ddmid, static_cast<const SpecialSettings*>(model->specialSettings),
                               flags);
}
