// The output destination (setting 266) derived from the finishing options and choices that
// decide where a job's sheets leave the printer.
#pragma once

#include <windows.h>

#include "core/rules/rule_values.h"

struct ModelHandle;

// One value of each input of the decision.
struct OutputInputs {
    LONG finisher;     // 4359
    LONG selector;     // 444
    LONG optionOct;    // 4098
    LONG input331;     // 331
    LONG staple;       // 320
    LONG printStyle;   // 321
    LONG booklet;      // 465 == 2 with capability bit 45, else 1328
    LONG punch;        // 341
    LONG input448;     // 448
    LONG optionExit2;  // 4126
};

// 1 with every input read, 0 when one cannot be read.
int Rule_GatherOutputInputs(ModelHandle* model, void* container, void* printerRecord,
                            OutputInputs* inputs);
WORD Rule_DecideOutputDestination(const OutputInputs& inputs);
// Writes setting 266 when the derived value differs from the stored one, and fills the request
// with DDMID 266, its type and `valueSlot`, which receives the derived value. 1 success, 0
// failure (nothing written when an input cannot be read).
int Rule_DeriveOutputBin(ModelHandle* model, void* container, void* printerRecord,
                         ChangeRequest* request, ULONGLONG* valueSlot);
