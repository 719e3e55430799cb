// The ModelHandle-level calls the rest of the driver makes of an opened model
// (core/model/model_file.h): a feature's default, information and item copies for the property
// sheets, header answers, the record a value names, paper sizes and the paper search. They answer
// 1 or 0 with a kDddError beside (ddm/shared/model_vocabulary.h), where the file-level calls of
// model_records.h, model_queries.h and model_defaults.h answer a kDdd result.
#pragma once

#include <windows.h>

struct ItemCopy;
struct ModelHandle;
struct ModelRecord;
struct PictureData;

struct PaperQuery {
    WORD code = 0;
    SHORT width = 0, height = 0;
    const WCHAR* name = nullptr;
};
struct PaperAnswer {
    WORD code = 0;
    SHORT width = 0, height = 0;
    WCHAR* name = nullptr;
};

int Ddd_GetFeatureDefault(ModelHandle* h, WORD ddmid, DWORD_PTR* value, WORD* type, int* error);
void Ddd_FreeFeatureDefault(DWORD_PTR value, WORD type);
int Ddd_FreeFeatureInfo(ModelRecord* record);
int Ddd_FreeFeatureItem(ItemCopy** slot);
int Ddd_GetFeatureInfo(ModelHandle* h, WORD ddmid, BYTE* style, WORD* count, const WCHAR** name,
                       ModelRecord** record, int* error);
// The number of items a feature lists, as Ddd_GetFeatureInfo counts them, without decoding
// the feature's texts (which may load a resource library): 1 with the count, else 0.
int Ddd_GetFeatureItemCount(ModelHandle* h, WORD ddmid, WORD* count);
int Ddd_GetFeatureItem(ModelHandle* h, WORD ddmid, WORD n, ItemCopy** copy, int* error);
int Ddd_ReadFeatureItem(const ItemCopy* copy, void** value, WCHAR** name, WORD* type,
                        PictureData** picture);
WCHAR* Ddd_GetModelName(ModelHandle* h, int* error);
WORD Ddd_ReadColorClass(ModelHandle* h);
WORD Ddd_GetMaxCopies(ModelHandle* h);
int Ddd_GetDevmodeFieldSwitch(ModelHandle* h);
int Ddd_IsValueInModel(ModelHandle* h, WORD ddmid, DWORD value);
ModelRecord* Ddd_GetValueTarget(ModelHandle* h, WORD ddmid, DWORD value, int* error);
int Ddd_GetDefaultValue(ModelHandle* h, WORD ddmid, DWORD* value, int* error);
int Ddd_GetValuePaperSize(ModelHandle* h, WORD ddmid, DWORD value, SHORT* width, SHORT* height,
                          SHORT* maxWidth, SHORT* maxHeight, int* error);
int Ddd_GetDefaultPaperSize(ModelHandle* h, WORD ddmid, SHORT* width, SHORT* height, int* error);
WCHAR* Ddd_GetDefaultValueName(ModelHandle* h, WORD ddmid, int* error);
// mode 1 by code, 2 by size, 3 by name (the query's name required).
int Ddd_FindPaperItem(ModelHandle* h, WORD ddmid, int mode, const PaperQuery* query,
                      PaperAnswer* answer, int* error);
void Ddd_FreePaperItem(PaperAnswer* answer);
int Ddd_SizesMatch(int width1, int height1, int width2, int height2);
