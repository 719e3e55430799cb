// What the tools print of a model: each listed feature with its items, by the driver's queries.
#include "model_summary.h"

#include <cstdio>
#include <string>

#include <windows.h>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "plat/machine.h"

namespace {

// Null gives an empty string, since the result goes to printf's %s, which must not get a null
// pointer.
std::string U8(const WCHAR* text) {
    return text ? plat::ToUtf8(text) : std::string();
}

void ListFeature(ModelHandle* h, WORD ddmid, const char* title) {
    BYTE style = 0;
    WORD count = 0;
    const WCHAR* name = nullptr;
    ModelRecord* info = nullptr;
    int error = 0;
    if (!Ddd_GetFeatureInfo(h, ddmid, &style, &count, &name, &info, &error)) {
        // A missing feature costs one line and the summary goes on with the next.
        std::printf("%s: not in the model (error %d)\n", title, error);
        return;
    }
    std::printf("%s (%s):", title, U8(name).c_str());
    // Comes after the print because name was handed out by the same call as info.
    Ddd_FreeFeatureInfo(info);
    for (WORD n = 1; n <= count; ++n) {
        ItemCopy* copy = nullptr;
        // Items count from 1; one that cannot be read is passed over and the rest still print.
        if (!Ddd_GetFeatureItem(h, ddmid, n, &copy, &error)) continue;
        std::printf("%s %s", n == 1 ? "" : ",", U8(copy->name).c_str());
        Ddd_FreeFeatureItem(&copy);
    }
    std::printf("\n");
}

}  // namespace

void PrintModelSummary(ModelHandle* h) {
    int error = 0;
    WCHAR* model = Ddd_GetModelName(h, &error);
    std::printf("Model: %s (%s)\n", U8(model).c_str(),
                Ddd_ReadColorClass(h) == 2 ? "colour" : "monochrome");
    Ddd_FreeBlock(model);
    ListFeature(h, 8, "Papers");
    ListFeature(h, 0x0109, "Trays");
    ListFeature(h, 0x000e, "Resolutions");
    ListFeature(h, 0x0010, "Duplex");
    ListFeature(h, 0x0140, "Staple");
    WCHAR* def = Ddd_GetDefaultValueName(h, 8, &error);
    // Both start at 0, so a query that leaves them alone prints 0 x 0; A4 would show as 2100 x
    // 2970.
    SHORT w = 0, hgt = 0;
    Ddd_GetDefaultPaperSize(h, 8, &w, &hgt, &error);
    std::printf("Default paper: %s, %d x %d (0.1 mm)\n", U8(def).c_str(), w, hgt);
    Ddd_FreeBlock(def);
}
