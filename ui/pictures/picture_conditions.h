// The conditions of the model's pictures (record kind 9): which settings a picture control lets
// take part, one condition's test against the current settings, and the walk over a record's
// list of conditions, with its AND groups and OR chains, that decides whether the picture is
// drawn.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

#include "core/model/model_file.h"
#include "core/model/model_records.h"

// The device picture's two controls: the Main page's picture item and the options page's.
inline constexpr int kMainDevicePicture = 1187;
inline constexpr int kOptionsDevicePicture = 1310;

// Operators and connectors of a picture condition.
inline constexpr BYTE kPictureOpOneOf = 1;
inline constexpr BYTE kPictureOpNoneOf = 2;
inline constexpr BYTE kPictureLinkOr = 2;
inline constexpr BYTE kPictureLinkEndGroup = 3;
inline constexpr BYTE kPictureLinkEndGroupToo = 4;

// Pic_TestPictureCondition and the walk's answers.
inline constexpr int kConditionMet = 0;
inline constexpr int kConditionNotMet = 1;
inline constexpr int kConditionUnreadable = -1;
inline constexpr int kConditionNullArgument = -2;

// Bit of header attribute 26 with which the Main page's picture ignores setting 0x1012.
inline constexpr DWORD kHideDeviceOption4114 = 0x100000;

// 1 when a condition on the setting is evaluated for the control, 0 when it counts as not met:
// the options page shows installable options (0x1001-0x110A) and 0x1403 only.
int Pic_ConditionTakesPart(WORD ddmid, int controlId, DWORD attribute26);

// kConditionMet, kConditionNotMet, kConditionUnreadable, kConditionNullArgument. The model file
// loads a list-form value list; a list that fails to load counts as met.
int Pic_TestPictureCondition(ModelFile* model, RuleCondition* condition, int controlId,
                             void* settings, void* printerData);

// Walks `count` conditions, asking `test(i)` for each one it reaches (an answer of the kinds
// above): 1 the record applies, 0 it does not, or the first negative answer of a test.
int Pic_WalkConditions(const BYTE* connectors, std::size_t count,
                       const std::function<int(std::size_t)>& test);
