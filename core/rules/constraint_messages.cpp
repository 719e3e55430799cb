// The deciding step between the constraint engine and the property sheets, the prompts for
// each outcome and the messages they show. A prompt that cannot build its text shows nothing
// and answers kStepFailed, which the sheets take as a refused change.
#include "core/rules/constraint_messages.h"

#include <cstring>
#include <memory>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_records.h"
#include "core/rules/message_lines.h"
#include "core/rules/rule_vocabulary.h"
#include "core/rules/stamp_store_hooks.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/typed_values.h"
#include "core/storage/stamp_store.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"
#include "setting_table.h"

namespace {

// String ids of the messages.
constexpr UINT kCaption = 265;
constexpr UINT kStampsFull = 427;
constexpr UINT kRangeText = 700;
// The notice and the question come in pairs because the number of inserts differs: one text takes
// the value, the other does not.
constexpr UINT kNoticeWithValue = 701, kNoticeWithoutValue = 724;
constexpr UINT kQuestionWithValue = 705, kQuestionWithoutValue = 725;
constexpr UINT kQuestionEmfSpooling = 2000;
constexpr UINT kInfoRefused = 708, kInfoRefusedOther = 4733;
constexpr UINT kChoice = 709;
constexpr UINT kConditionNotice = 710;
constexpr UINT kConflictList = 711;
constexpr UINT kConfirm = 712;
// Indexed by the low four bits of a form in Rule_FormatChangeMessage: 0 picks 716 and 3 picks 713.
constexpr UINT kChangeForms[] = {716, 715, 714, 713};

// The sum is 0xFFFF0030. A model with this capability gets outcome 2 without a notice; see
// Rule_PromptForOutcome.
constexpr DWORD kCapNoNoticeForOutcome2 = 0xFFFF0000u + 48;
// Condition settings whose value the choice message names.
constexpr WORD kChoiceSettings[] = {267, 320};
constexpr WORD kOutcomeByteListed = rules::kOutcomeAcceptedListed;

// False when the window's unit can't be read. Numbers could then not be written in the user's
// unit, so most callers show no box at all.
bool UnitOfWindow(HWND window, UnitMode* unit) {
    int mode[2] = {};
    if (!Sht_GetUnitMode(Sht_GetWindowState(window), mode)) return false;
    unit->inch = mode[0];
    unit->oneDecimal = mode[1];
    return true;
}

// The caption buffer starts empty, so a missing caption string gives a box without a title, not a
// failure.
int ShowBox(HWND window, const WCHAR* text, UINT type) {
    WCHAR caption[kSettingTextChars] = {};
    LoadStringW(Sys_GetResourceModule(), kCaption, caption, kSettingTextChars);
    return MessageBoxW(window, text, caption, type);
}

// A question box: kAnswerOk for OK, kAnswerNo for anything else.
int Ask(HWND window, const WCHAR* text) {
    // Cancel, Esc and a MessageBoxW that fails with 0 all end up as kAnswerNo. A question that
    // could not be shown therefore counts as declined.
    return ShowBox(window, text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK ? kAnswerOk : kAnswerNo;
}
void Warn(HWND window, const WCHAR* text) {
    ShowBox(window, text, MB_OK | MB_ICONWARNING);
}

// The changed setting's name, and its value text when the request carries a value.
bool NameAndValue(HMODULE resources, const RuleContext* context, const ChangeRequest* request,
                  const UnitMode& unit, WCHAR* name, WCHAR* value) {
    // Both buffers are cleared first because callers pick the text form by value[0]; for a request
    // without a value it has to read as empty.
    name[0] = value[0] = 0;
    if (!Rule_GetSettingText(0, resources, context, name, request->ddmid, nullptr, unit))
        return false;
    return !request->value ||
           Rule_GetSettingText(0, resources, context, value, request->ddmid, request, unit);
}

// Adds one line to a text in a buffer of kLineBufferChars, with a line break before it unless the
// text is empty. A null or empty line counts as success.
bool AppendOfferLine(WCHAR* lines, const WCHAR* line) {
    if (!line || !*line) return true;
    const int used = lstrlenW(lines);
    const int length = lstrlenW(line);
    // One character is set aside for the break even when none is needed, and the equal case is
    // refused to leave space for the terminator. A line that doesn't fit fails the message; it is
    // not cut short.
    if (used + 1 + length >= kLineBufferChars) return false;
    if (used > 0) lines[used] = u'\n';
    lstrcpynW(lines + used + (used > 0 ? 1 : 0), line, length + 1);
    return true;
}

// The value text of the first condition on setting 267 or 320 of the fired rules.
bool ChoiceValueText(HMODULE resources, const RuleContext* context, const ChangeList* list,
                     const UnitMode& unit, WCHAR* text) {
    // Walks the fired rules in list order and reads each record from the model. A record that
    // can't be read ends the search, as does the first matching condition, whether or not its text
    // can be built.
    for (WORD i = 0; i < list->kind7Count; ++i) {
        ModelRecord* record = nullptr;
        if (Ddd_GetRecordByIndex(1, context->model->model, context->model->base, ddd::kKindRuleA,
                                 list->kind7[i], &record) != kDddOk) {
            return false;
        }
        // The owner lives for one pass of the loop. The condition's data belongs to the record, so
        // the text has to be made before the pass ends.
        const RecordPtr owned(record);
        for (const RuleCondition& c : static_cast<const RuleRecord*>(record)->conditions) {
            if (c.ddmid != kChoiceSettings[0] && c.ddmid != kChoiceSettings[1]) continue;
            if (!c.value.data) return false;
            // Starts at zero so that a number narrower than eight bytes leaves the remaining bytes
            // 0.
            ULONGLONG slot = 0;
            const DWORD width = rules::NumberWidth(c.value.type);
            // Text is handed over as a pointer in the slot, numbers as their own bytes. Both then
            // look like the value of an ordinary change request.
            if (c.value.type == kDdmText) {
                Ddm_SetSlotPointer(&slot, c.value.data);
            } else if (width == 0 || c.value.size < width) {
                return false;
            } else {
                std::memcpy(&slot, c.value.data, width);
            }
            const ChangeRequest value{c.ddmid, c.value.type, &slot};
            return Rule_GetSettingText(0, resources, context, text, c.ddmid, &value, unit) == 1;
        }
    }
    return false;
}

// kAnswerOk or kAnswerNo as the box was answered, or kNoBox when none could be shown.
constexpr int kNoBox = -1;

// Works in two passes over the outcome: the first builds the text, the second picks the kind of
// box. A new outcome that asks a question needs a case in both, or it falls to the information
// text and a plain warning.
int ShowOutcomeText(HWND window, const RuleContext* context, const ChangeRequest* request,
                    const OfferLines* lines, const ChangeList* list, int which) {
    UnitMode unit;
    if (!UnitOfWindow(window, &unit)) return kNoBox;
    HMODULE resources = Sys_GetResourceModule();
    WCHAR* text = nullptr;
    int built = 0;
    switch (which) {
        case rules::kOutcomeAsk:
        case rules::kOutcomeAskStrong:
            built = Rule_FormatOutcomeMessage(&text, kOutcomeQuestionForm, resources, context,
                                              request, lines, list, unit);
            break;
        case 2:
            built = Rule_FormatOutcomeMessage(&text, kOutcomeNoticeForm, resources, context,
                                              request, lines, list, unit);
            break;
        case 5:
            built = Rule_FormatChoiceMessage(&text, resources, context, request, list, unit);
            break;
        case rules::kOutcomeWarnRefused:
            built = Rule_FormatConditionNotice(&text, resources, context, request, list, unit);
            break;
        // Reached from Rule_PromptForOutcome for 10, 11, 12 and kOutcomeLayoutOverlap.
        // Rule_FormatInfoMessage refuses other codes.
        default:
            built = Rule_FormatInfoMessage(&text, resources, context, request, list, unit);
            break;
    }
    // Takes over the text before the result is tested, so it is released on each way out, after
    // the box has closed.
    GlobalPtr<WCHAR> owned(text);
    if (!built) return kNoBox;
    switch (which) {
        case rules::kOutcomeAsk:
        case rules::kOutcomeAskStrong:
        case 5:
            return Ask(window, text);
        // A warning has only an OK button, so its result is not looked at. kAnswerOk here means
        // that the text was built and handed to the box.
        default:
            Warn(window, text);
            return kAnswerOk;
    }
}

}  // namespace

// Answers without showing anything. A full store sets the prompt type and asks for a prompt first;
// the box itself is shown by Rule_ShowStampsFull.
int Rule_CheckStampCount(HANDLE printer, const RuleContext* context, const ChangeRequest* request,
                         const ChangeList* /*list*/, int* promptType) {
    if (!request) return kStepFailed;
    if (request->ddmid == setting::kStampSlot) return kStepGoOn;
    if (request->ddmid != rules::kStampCountCheck) return kStepFailed;
    DWORD count = 0;
    // A store that can't be counted gives kStepFailed and is not taken as empty.
    if (!printer || !context ||
        Rule_CountStoredStamps(printer, &count, context->model) != kStampOk) {
        return kStepFailed;
    }
    // The limit itself counts as full: with kStampMaxCount stamps stored the prompt is due, with
    // one fewer it is not. The prompt type is left alone while there is space.
    if (count < static_cast<DWORD>(kStampMaxCount)) return kStepStop;
    if (promptType) *promptType = kPromptStampsFull;
    return kStepPromptFirst;
}

// Turns the kind of handling into the sheet's next step. It shows no box; when the answer is
// kStepPromptFirst, promptType says which prompt is meant.
int Rule_HandleOutcome(HANDLE printer, const RuleContext* context, const ChangeRequest* request,
                       const ChangeList* list, int kind, int* promptType, RangeMessage* message) {
    // Set ahead of the switch, so cases that don't name a prompt leave kPromptOutcome behind, also
    // when the step is kStepStop or kStepFailed.
    if (promptType) *promptType = kPromptOutcome;
    switch (kind) {
        case kHandleRefuse:
            return kStepStop;
        case kHandleAsk:
        case kHandleAskTwo:
        case kHandleAskThree:
            return kStepPromptFirst;
        case kHandleRange:
            return Rule_CheckValueRange(context, request, list, promptType, message);
        // The range comes first: unless the check answers kStepGoOn, its step and prompt type go
        // back as they are and the outcome question is not reached.
        case kHandleRangeThenAsk: {
            const int r = Rule_CheckValueRange(context, request, list, promptType, message);
            if (r != kStepGoOn) return r;
            // The range check was given the same pointer, so the type is set again for the outcome
            // prompt.
            if (promptType) *promptType = kPromptOutcome;
            return kStepPromptFirst;
        }
        case kHandleStampCount:
            return Rule_CheckStampCount(printer, context, request, list, promptType);
        case kHandleAskLayout:
        case kHandleAskLayoutTwo:
            if (promptType) *promptType = kPromptOutcomeLayout;
            return kStepPromptFirst;
        default:
            return kStepFailed;
    }
}

// Maps the list's outcome to a box and the box's answer to a step. The list is only read, so the
// same outcome prompts again if the caller asks again.
int Rule_PromptForOutcome(HWND window, const RuleContext* context, const ChangeRequest* request,
                          const OfferLines* lines, const ChangeList* list) {
    if (!context || !context->model || !request || !list) return kStepFailed;
    switch (list->outcome) {
        // These outcomes need no consent, so the change goes on without a box.
        case rules::kOutcomeNone:
        case rules::kOutcomeAccepted:
        case rules::kOutcomeAcceptedListed:
            return kStepGoOn;
        case 2:
            // With the capability the && stops before the box, and the change is stopped silently.
            // Otherwise the notice must have been shown: kNoBox turns the step into kStepFailed.
            if (!Ddd_HasCapability(context->model->model, kCapNoNoticeForOutcome2) &&
                ShowOutcomeText(window, context, request, lines, list, 2) != kAnswerOk) {
                return kStepFailed;
            }
            return kStepStop;
        // OK lets the change go on and No stops it. A box that could not be built is kept apart
        // from No and gives kStepFailed.
        case rules::kOutcomeAsk:
        case 5: {
            const int answer =
                ShowOutcomeText(window, context, request, lines, list, list->outcome);
            return answer == kAnswerOk ? kStepGoOn : answer == kAnswerNo ? kStepStop : kStepFailed;
        }
        // There is no choice here: once the warning has been shown the step is kStepRefusedWarned,
        // which tells the caller that the user already knows.
        case rules::kOutcomeWarnRefused:
            return ShowOutcomeText(window, context, request, lines, list, list->outcome) ==
                           kAnswerOk
                       ? kStepRefusedWarned
                       : kStepFailed;
        // Same text and buttons as kOutcomeAsk, but declining answers kStepRefusedWarned where
        // kOutcomeAsk answers kStepStop.
        case rules::kOutcomeAskStrong: {
            const int answer =
                ShowOutcomeText(window, context, request, lines, list, list->outcome);
            return answer == kAnswerOk   ? kStepGoOn
                   : answer == kAnswerNo ? kStepRefusedWarned
                                         : kStepFailed;
        }
        // For these the user is only informed, and the change stops in any case. kStepFailed means
        // that the information could not be shown.
        case 10:
        case 11:
        case 12:
        case rules::kOutcomeLayoutOverlap:
            return ShowOutcomeText(window, context, request, lines, list, list->outcome) ==
                           kAnswerOk
                       ? kStepStop
                       : kStepFailed;
        // Outcomes with no prompt of their own end here, among them kOutcomeRefused and
        // kOutcomeLayoutOversize.
        default:
            return kStepFailed;
    }
}

int Rule_ShowConflictWarning(HWND window, const RuleContext* context, const ChangeList* list) {
    UnitMode unit;
    WCHAR* text = nullptr;
    // The conditions run left to right, so the unit is read only with a context and list present,
    // and the text is built only with a unit. If one of them fails the box is skipped; the result
    // is the same constant either way.
    if (context && list && UnitOfWindow(window, &unit) &&
        Rule_FormatConflictListMessage(&text, Sys_GetResourceModule(), context, list, unit)) {
        GlobalPtr<WCHAR> owned(text);
        Warn(window, text);
    }
    return kConflictWarningShown;
}

int Rule_ShowStampsFull(HWND window) {
    UnitMode unit;
    // The text holds no number, so the unit is not used further; a window whose unit can't be read
    // still gets no box.
    if (!UnitOfWindow(window, &unit)) return kStepFailed;
    WCHAR text[kResourceTextChars] = {};
    // LoadStringW answers 0 for a missing string, and an empty warning would tell the user
    // nothing.
    if (LoadStringW(Sys_GetResourceModule(), kStampsFull, text, kResourceTextChars) <= 0)
        return kStepFailed;
    Warn(window, text);
    return 0;
}

// Three answers: kAnswerOk to go on, kConfirmCancelled when the user declines, and kStepFailed
// when nothing could be asked.
int Rule_ConfirmChanges(HWND window, ModelHandle* model, void* container, void* printerRecord,
                        const WORD* ddmids, int count) {
    if (!model || !container || !ddmids || count <= 0) return kStepFailed;
    UnitMode unit;
    if (!UnitOfWindow(window, &unit)) return kStepFailed;
    const RuleContext context{model, container, printerRecord};
    HMODULE resources = Sys_GetResourceModule();
    WCHAR lines[kLineBufferChars] = {};
    // These lines are built only for their count, as Rule_FormatConfirmMessage makes its own text
    // from the same ids. A negative count is an error, while 0 means that no setting gave a line.
    const int added = Rule_FormatSettingLines(resources, &context, ddmids, count, lines, unit);
    if (added < 0) return kStepFailed;
    if (added == 0) return kAnswerOk;  // nothing to confirm
    WCHAR* text = nullptr;
    if (!Rule_FormatConfirmMessage(&text, resources, &context, ddmids, count, unit))
        return kStepFailed;
    GlobalPtr<WCHAR> owned(text);
    return Ask(window, text) == kAnswerOk ? kAnswerOk : kConfirmCancelled;
}

// Tells the user the limits of a setting. 0 when the text was built and handed to the box, 1 when
// it could not be built.
int Rule_WarnAdjusted(HWND window, const RuleContext* context, WORD divisor, DWORD integer,
                      WORD ddmid, const WCHAR* text, WORD type, LONG minimum, LONG maximum,
                      const UnitMode& unit) {
    WCHAR* message = nullptr;
    if (!Rule_FormatRangeMessage(&message, Sys_GetResourceModule(), context, ddmid, text, divisor,
                                 integer, type, minimum, maximum, unit)) {
        return 1;
    }
    GlobalPtr<WCHAR> owned(message);
    Warn(window, message);
    return 0;
}

// The form carries two things: its low four bits choose the text, and kChangeFormWarning chooses a
// warning with OK alone in place of the question. Failures answer kAnswerNo, so a change that
// could not be explained is not taken as agreed.
int Rule_AskLayoutChange(HWND window, const RuleContext* context, const ChangeRequest* request,
                         int form, const WORD* ddmids) {
    UnitMode unit;
    if (!UnitOfWindow(window, &unit)) return kAnswerNo;
    WCHAR* text = nullptr;
    if (!Rule_FormatChangeMessage(&text, form, Sys_GetResourceModule(), context, request, nullptr,
                                  nullptr, ddmids, unit)) {
        return kAnswerNo;
    }
    GlobalPtr<WCHAR> owned(text);
    if (form & kChangeFormWarning) {
        return ShowBox(window, text, MB_OK | MB_ICONWARNING) == IDOK ? kAnswerOk : kAnswerNo;
    }
    return Ask(window, text);
}

// Builds the text of a notice or a question. *out is cleared before the other checks, so a caller
// may hand it to an owner after a failure too. On success the text belongs to the caller.
int Rule_FormatOutcomeMessage(WCHAR** out, int form, HMODULE resources, const RuleContext* context,
                              const ChangeRequest* request, const OfferLines* lines,
                              const ChangeList* list, const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    if (!context || !request || !list) return 0;
    WCHAR name[kSettingTextChars], value[kSettingTextChars];
    if (!NameAndValue(resources, context, request, unit, name, value)) return 0;
    WORD shown[kShownListRoom] = {};
    WCHAR conditions[kLineBufferChars] = {}, actions[kLineBufferChars] = {};
    // A negative result is an error; 0 lines are accepted. The caller's own line about the current
    // state goes below the conditions found by the rules.
    if (Rule_FormatConditionLines(resources, context, request, list, conditions, shown, unit) < 0 ||
        !AppendOfferLine(conditions, lines ? lines->current : nullptr)) {
        return 0;
    }
    // A notice names only the reasons. It returns before the action lines are built, so an error
    // in those can't suppress it.
    if (form == kOutcomeNoticeForm) {
        // The test has to match the inserts: the text with a value takes three, the other takes
        // two. Passing the wrong set would put conditions where the value belongs.
        return value[0] ? Rule_FormatResourceString(resources, out, 0, kNoticeWithValue, name,
                                                    value, conditions)
                        : Rule_FormatResourceString(resources, out, 0, kNoticeWithoutValue, name,
                                                    conditions);
    }
    if (Rule_FormatActionLines(resources, context, request, list, actions, 0, unit) < 0 ||
        !AppendOfferLine(actions, lines ? lines->after : nullptr)) {
        return 0;
    }
    // This setting has a question of its own that takes only the conditions and actions. The name
    // and value looked up above go unused, yet failing to get them still ends the message.
    if (request->ddmid == setting::kEmfSpooling) {
        return Rule_FormatResourceString(resources, out, 0, kQuestionEmfSpooling, conditions,
                                         actions);
    }
    return value[0] ? Rule_FormatResourceString(resources, out, 0, kQuestionWithValue, name, value,
                                                conditions, actions)
                    : Rule_FormatResourceString(resources, out, 0, kQuestionWithoutValue, name,
                                                conditions, actions);
}

// Names the changed setting, its value, the value a fired rule's condition asks for, and the
// actions. Without a condition on one of kChoiceSettings there is no text, and
// Rule_PromptForOutcome then answers kStepFailed.
int Rule_FormatChoiceMessage(WCHAR** out, HMODULE resources, const RuleContext* context,
                             const ChangeRequest* request, const ChangeList* list,
                             const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    if (!context || !request || !list) return 0;
    WCHAR name[kSettingTextChars], value[kSettingTextChars], choice[kSettingTextChars] = {};
    WCHAR actions[kLineBufferChars] = {};
    if (!NameAndValue(resources, context, request, unit, name, value) ||
        !ChoiceValueText(resources, context, list, unit, choice) ||
        Rule_FormatActionLines(resources, context, request, list, actions, 0, unit) < 0) {
        return 0;
    }
    return Rule_FormatResourceString(resources, out, 0, kChoice, name, value, choice, actions);
}

// Gives the setting's name and the conditions, but not the new value, so one text serves requests
// with and without a value.
int Rule_FormatConditionNotice(WCHAR** out, HMODULE resources, const RuleContext* context,
                               const ChangeRequest* request, const ChangeList* list,
                               const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    if (!context || !request || !list) return 0;
    WCHAR name[kSettingTextChars] = {};
    WORD shown[kShownListRoom] = {};
    WCHAR conditions[kLineBufferChars] = {};
    if (!Rule_GetSettingText(0, resources, context, name, request->ddmid, nullptr, unit) ||
        Rule_FormatConditionLines(resources, context, request, list, conditions, shown, unit) < 0) {
        return 0;
    }
    return Rule_FormatResourceString(resources, out, 0, kConditionNotice, name, conditions);
}

int Rule_FormatInfoMessage(WCHAR** out, HMODULE resources, const RuleContext* context,
                           const ChangeRequest* request, const ChangeList* list,
                           const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    if (!context || !request || !list) return 0;
    // 0 stands for no text. Outcomes 10 and 11 give 708, 12 and kOutcomeLayoutOverlap give 4733;
    // any other outcome leaves 0 and builds nothing.
    UINT id = 0;
    if (list->outcome == 10 || list->outcome == 11) id = kInfoRefused;
    if (list->outcome == 12 || list->outcome == rules::kOutcomeLayoutOverlap)
        id = kInfoRefusedOther;
    if (id == 0) return 0;
    WCHAR name[kSettingTextChars], value[kSettingTextChars];
    if (!NameAndValue(resources, context, request, unit, name, value)) return 0;
    return Rule_FormatResourceString(resources, out, 0, id, name, value);
}

int Rule_FormatConflictListMessage(WCHAR** out, HMODULE resources, const RuleContext* context,
                                   const ChangeList* list, const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    WCHAR actions[kLineBufferChars] = {};
    // The list covers conflicts as a whole and not one changed setting, so the request is null. It
    // also passes kOutcomeByteListed where the outcome and choice messages pass 0.
    if (!context || !list ||
        Rule_FormatActionLines(resources, context, nullptr, list, actions, kOutcomeByteListed,
                               unit) < 0) {
        return 0;
    }
    return Rule_FormatResourceString(resources, out, 0, kConflictList, actions);
}

int Rule_FormatConfirmMessage(WCHAR** out, HMODULE resources, const RuleContext* context,
                              const WORD* ddmids, int count, const UnitMode& unit) {
    return Rule_FormatSettingList(out, resources, context, ddmids, count, kConfirm, unit);
}

// Builds the text for a layout change. A name or value text passed in is used as given; whichever
// is null is looked up from the request.
int Rule_FormatChangeMessage(WCHAR** out, int form, HMODULE resources, const RuleContext* context,
                             const ChangeRequest* request, const WCHAR* name,
                             const WCHAR* valueText, const WORD* ddmids, const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    // Drops the flag bits such as kChangeFormWarning, which matter only to the box. What remains
    // is 0 to 15, and the check below keeps it within the four entries of kChangeForms.
    const int which = form & 0x0F;
    if (!context || !request || !ddmids || which < 0 || which > 3) return 0;
    WCHAR lines[kLineBufferChars] = {};
    // No count reaches this function, so 0 is passed with the ids. Having no lines is a failure
    // here, whereas Rule_ConfirmChanges takes it as nothing to confirm.
    if (Rule_FormatSettingLines(resources, context, ddmids, 0, lines, unit) <= 0) return 0;
    const UINT id = kChangeForms[which];
    // Forms from kChangeFormSettings up show the lines alone, so they return before the name and
    // value are looked up.
    if (which >= kChangeFormSettings)
        return Rule_FormatResourceString(resources, out, 0, id, lines);
    // Declared outside the block below because name and valueText may point at them until the text
    // is formatted.
    WCHAR ownName[kSettingTextChars] = {}, ownValue[kSettingTextChars] = {};
    // One missing part triggers the lookup of both, but only the missing one is replaced.
    if (!name || !valueText) {
        if (!NameAndValue(resources, context, request, unit, ownName, ownValue)) return 0;
        if (!name) name = ownName;
        if (!valueText) valueText = ownValue;
    }
    return Rule_FormatResourceString(resources, out, 0, id, name, valueText, lines);
}

// Builds the message that names a setting and its lower and upper limit, both scaled by the
// divisor.
int Rule_FormatRangeMessage(WCHAR** out, HMODULE resources, const RuleContext* context, WORD ddmid,
                            const WCHAR* text, WORD divisor, DWORD integer, WORD type, LONG minimum,
                            LONG maximum, const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    WCHAR name[kSettingTextChars] = {};
    // A given text replaces the setting's name, and the context is then not needed. It is cut to
    // kSettingTextChars less the terminator.
    if (text && *text) {
        lstrcpynW(name, text, kSettingTextChars);
    } else if (!context ||
               !Rule_GetSettingText(0, resources, context, name, ddmid, nullptr, unit)) {
        return 0;
    }
    // The limits are held as 32-bit numbers; shown in the width of their type.
    const bool numeric = type == kDdmInt16 || type == kDdmUint16 || type == kDdmInt32 ||
                         type == kDdmUint32 || type == kDdmByte || type == kDdmLong32;
    // A type outside the list is shown as a 32-bit integer, which matches how the limits are held.
    const WORD shownType = numeric ? type : static_cast<WORD>(kDdmInt32);
    WCHAR low[kSettingTextChars] = {}, high[kSettingTextChars] = {};
    // The address of a 32-bit limit also serves the narrower types, because Windows stores the low
    // bytes first: 300 is 2C 01 00 00, and its first two bytes alone still read as 300.
    if (!Rule_FormatScaledNumber(static_cast<int>(integer), low, divisor, shownType, &minimum) ||
        !Rule_FormatScaledNumber(static_cast<int>(integer), high, divisor, shownType, &maximum)) {
        return 0;
    }
    return Rule_FormatResourceString(resources, out, 0, kRangeText, name, low, high);
}
