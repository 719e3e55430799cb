// The constraint engine's steps in their order: the pre-check of the stored state in mode 1,
// the built-in step, the model step, the restore of the caller's list when no rule concerns
// the change, and the out list. The state before the change is kept in a scratch list on the
// stack; every list the engine grows is released on every path.
#include "core/rules/constraint_engine.h"

#include <cstring>

#include "core/model/model_file.h"
#include "core/rules/builtin_rules.h"
#include "core/rules/model_rules.h"
#include "core/rules/rule_vocabulary.h"

using namespace rules;

namespace {

bool RefusesStoredState(WORD outcome) {
    return outcome == kOutcomeRefused || outcome == kOutcomeBlocked ||
           outcome == kOutcomeWarnRefused || outcome == kOutcomeAskStrong;
}

// The out list as handed back: the settings collected, the changed DDMID and a terminator, in
// a zero-filled global block of its own.
int HandOut(LocalIdList<kEngineRoom>* collected, WORD ddmid, WORD** outList) {
    if (collected->size() == 0) return kOk;
    if (collected->Add(ddmid) != kOk || collected->Add(0) != kOk) return kNoMemory;
    // One entry more than needed, so that the block ends with 0 whatever the rules named.
    const size_t entries = size_t{collected->size()} + 1;
    auto* block = static_cast<WORD*>(GlobalAlloc(GPTR, entries * sizeof(WORD)));
    if (!block) return kNoMemory;
    std::memcpy(block, collected->data(), collected->size() * sizeof(WORD));
    *outList = block;
    return kOk;
}

}  // namespace

int Rule_ApplyChange(int mode, HANDLE printer, ModelHandle* model, void* container,
                     void* printerRecord, const WORD* restriction, WORD ddmid, WORD type,
                     const void* value, ChangeList* list, WORD** outList, int recordChoice) {
    if (outList) *outList = nullptr;
    if (!container || !model || !printerRecord || !list) return kFailed;

    ScratchChangeList scratch;
    if (mode == kModeVerify && value) {
        // A setting whose stored state is already refused is left to the re-check's verdict.
        if (Rule_CopyChangeList(scratch.get(), list) != kOk) return kNoMemory;
        WORD* innerOut = nullptr;
        const int inner =
            Rule_ApplyChange(kModeVerify, printer, model, container, printerRecord, restriction,
                             ddmid, type, nullptr, scratch.get(), &innerOut, recordChoice);
        if (innerOut) GlobalFree(innerOut);
        if (inner == kOk && RefusesStoredState(scratch.get()->outcome)) {
            Rule_ResetChangeList(list);
            if (Rule_CopyChangeList(list, scratch.get()) != kOk) return kNoMemory;
            list->outcome = kOutcomeNone;
            return kOk;
        }
        Rule_ResetChangeList(scratch.get());
    }

    if (Rule_CopyChangeList(scratch.get(), list) != kOk) return kNoMemory;
    Rule_ResetChangeList(list);
    if (!printer) return kFailed;

    const RuleContext context{model, container, printerRecord};
    const ChangeRequest request{ddmid, type, value};
    LocalIdList<kEngineRoom> collected;
    WORD** out = outList ? collected.entries() : nullptr;
    WORD* outCount = outList ? collected.count() : nullptr;

    const int builtin =
        Rule_EvaluateBuiltinRules(printer, &context, &request, scratch.get(), list, out, outCount);
    if (builtin != kOk && builtin != kNotCovered) return builtin;
    int result = Rule_EvaluateModelRules(mode, printer, &context, &request, restriction,
                                         scratch.get(), list, out, outCount, recordChoice);
    if (result == kNotCovered) {
        result = kOk;
        if (builtin == kNotCovered) {
            // No rule concerns the change: the caller's list stays as it was.
            Rule_ResetChangeList(list);
            if (Rule_CopyChangeList(list, scratch.get()) != kOk) return kNoMemory;
        }
    }
    if (result != kOk || !outList) return result;
    return HandOut(&collected, ddmid, outList);
}

int Rule_RecheckSettings(HANDLE printer, const RuleContext* context, const WORD* ddmids,
                         WORD count) {
    if (!context || (count && !ddmids)) return kRecheckError;
    ScratchChangeList list;
    for (WORD i = 0; i < count; ++i) {
        if (Rule_ApplyChange(kModeAll, printer, context->model, context->container,
                             context->printerRecord, nullptr, ddmids[i], 0, nullptr, list.get(),
                             nullptr, kRecordOfValue) != kOk)
            return kRecheckError;
        if (list.get()->outcome == kOutcomeRefused) return kRecheckRefused;
        Rule_ResetChangeList(list.get());
    }
    return kRecheckNoneRefused;
}
