// The model's PJL command records (kind 15) in the job header: the duplicate test that filters
// them, their conditions over the job's settings, the anchor where the job attributes go, and
// the writing of one record as its command text with a fixed value or a setting's value.
#pragma once

#include <windows.h>

#include "core/jobheader/pjl_header.h"
#include "core/model/model_records.h"

// Connectors of a condition item.
enum PjlConnector : BYTE {
    kPjlAnd = 1,
    kPjlOr = 2,
    kPjlOrEnd = 3,   // a true item ends the evaluation with 1
    kPjlEnd = 4,     // the item's result is the evaluation's
    kPjlAndNot = 5,  // inverted, then as kPjlAnd but skipping to the group's end
    kPjlEndNot = 6,  // inverted, then as kPjlEnd
};

// Comparison kinds of a condition item.
enum PjlComparison : BYTE {
    kPjlEqual = 1,
    kPjlNotEqual = 2,
    kPjlGreater = 3,  // the condition's value is the left operand
    kPjlGreaterOrEqual = 4,
    kPjlLess = 5,
    kPjlLessOrEqual = 6,
};

// 1 skip the record, 0 write it. In filtered mode a record whose flags lack bit 0 is left out
// and remembered, so that later records of the same command or attribute key stay out too.
int Pjl_IsDuplicateCommand(const PjlCommandRecord* record, PjlCommandTracker* tracker,
                           DWORD capabilityWord);
// 1 write, 0 skip, or an error. List-form values of the conditions are expanded in place.
int Pjl_EvaluateConditions(PjlCommandRecord* record, const PjlJobContext* context);
int Pjl_CompareConditionValue(WORD valueType, const void* value, DWORD size, BYTE kind,
                              WORD settingType, const void* settingValue, DWORD settingSize);
// 1 for the record that marks where the job attributes go (its command text starts with "%").
int Pjl_IsAnchorRecord(const PjlCommandRecord* record);
// The record's line without its line end: bytes written, 0 for nothing, or an error.
int Pjl_WriteCommandRecord(PjlWriterState* state, const PjlCommandRecord* record, PjlOut out);
