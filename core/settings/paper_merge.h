// The paper of a merge: the paper a DEVMODE asks for (a code, a size, a form name, or a size
// given by width and length) resolved into a paper this printer has, by the spooler's forms and
// the model's papers, within the user-size limits of the model; and the fix-ups that keep the
// paper fields and the user paper slots in step.
#pragma once

#include <windows.h>

struct ModelHandle;

// Search methods of the paper resolution.
inline constexpr int kSearchByName = 1;
inline constexpr int kSearchBySize = 2;
inline constexpr int kSearchById = 4;  // the code is a spooler form's number

// dmFormName holds 32 characters, terminated or not.
inline constexpr int kFormNameChars = 32;

// A paper asked for or chosen: code, width and length in 1/10 mm, and a form name (empty: none).
struct PaperChoice {
    SHORT code;
    SHORT width;
    SHORT length;
    WCHAR name[kFormNameChars + 1];
};

// The paper fields of `incoming` into `container` (none: the incoming container is corrected
// in place, taking the printer's default paper when its own cannot be resolved). 1 or 0.
int Dmv_MergePaper(ModelHandle* model, void* container, const DEVMODEW* incoming,
                   void* printerRecord, HANDLE printer, DWORD inFields);
int Dmv_ResolvePaper(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord,
                     HANDLE printer, const PaperChoice* request, PaperChoice* choice, DWORD fields,
                     int sizeFirst);
// Method kSearchByName or kSearchById over the forms in their order.
int Dmv_FindFormByKey(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord,
                      HANDLE printer, int method, int methods, const PaperChoice* key,
                      PaperChoice* choice);
int Dmv_FindFormBySize(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord,
                       HANDLE printer, int methods, const PaperChoice* key, PaperChoice* choice);
// Replaces the candidate by the form of a model paper of its size where the form itself is not
// one of the model's papers. 1 accepted.
int Dmv_AcceptFormForModel(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord,
                           HANDLE printer, PaperChoice* candidate);
// 1 when the name begins with the stored name of a user paper slot (an empty one included).
int Dmv_IsCustomPaperName(void* container, void* printerRecord, const WCHAR* name);
int Dmv_CopyPaperFromPrinter(ModelHandle* model, void* container, void* printerRecord,
                             HANDLE printer);
// dmFormName from dmPaperSize, then the paper merged in place.
int Dmv_SyncFormName(ModelHandle* model, HANDLE printer, void* container, void* printerRecord);

// A user paper slot's settings by its paper code (given in its value type).
inline constexpr int kCustomNameChars = 48;
int Dmv_FindCustomPaperSlot(const void* code, WORD type, WORD* widthId, WORD* lengthId,
                            WORD* nameId, WCHAR builtInName[kCustomNameChars]);
struct CustomPaper {
    LONG width;
    LONG length;
    const WCHAR* name;  // inside the record
};
int Dmv_GetCustomPaper(void* container, void* printerRecord, const void* code, WORD type,
                       CustomPaper* paper, WCHAR builtInName[kCustomNameChars]);
