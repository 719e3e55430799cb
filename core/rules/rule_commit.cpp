// The commit operations. An action's value is copied into a slot of its own before its
// placeholder is resolved, so the rule record is never changed by a commit.
#include "core/rules/rule_commit.h"

#include <cstring>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_records.h"
#include "core/rules/change_list.h"
#include "core/rules/model_rules.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"

using namespace rules;

namespace {

bool Contains(const WORD* entries, WORD count, WORD id) {
    for (WORD i = 0; i < count; ++i)
        if (entries[i] == id) return true;
    return false;
}

// The written list of the caller, or one of the call's own.
class WrittenList {
  public:
    // The caller's list is taken only when both pointers are given; with one missing, the list
    // inside this object is used and its entries are gone when the call ends.
    WrittenList(WORD** entries, WORD* count) {
        if (entries && count) {
            entries_ = entries;
            count_ = count;
        }
    }
    bool Has(WORD id) const { return Contains(*entries_, *count_, id); }
    int Add(WORD id) { return Rule_AddIdToList(id, kWrittenRoom, entries_, count_); }
    WORD** entries() { return entries_; }
    WORD* count() { return count_; }

  private:
    // Declared before the two pointers because their initializers call into it, and members are
    // initialized in declaration order.
    LocalIdList<kWrittenRoom> own_;
    WORD** entries_ = own_.entries();
    WORD* count_ = own_.count();
};

}  // namespace

int Rule_SetRequestedValue(const RuleContext* context, const ChangeRequest* request) {
    if (!context || !request || !request->value) return kFailed;
    LONG size = 0;
    // Text size is in bytes and includes the terminator: a text of three characters gives (3 + 1)
    // * 2 = 8.
    if (request->type == kDdmText) {
        const auto* text = static_cast<const WCHAR*>(Ddm_SlotPointer(request->value));
        if (!text) return kFailed;
        size = (lstrlenW(text) + 1) * static_cast<LONG>(sizeof(WCHAR));
    } else {
        // NumberWidth gives 0 for a font, so a font request fails here and nothing is written.
        size = static_cast<LONG>(NumberWidth(request->type));
        if (size == 0) return kFailed;
    }
    return Ddm_SetValue(request->ddmid, context->container, context->printerRecord, request->type,
                        size, request->value) == kDdmOk
               ? kOk
               : kFailed;
}

int Rule_ResolveDefaultPlaceholder(const RuleContext* context, WORD ddmid, WORD type, void* value) {
    if (!context || !context->model || !value) return kFailed;
    // Placeholders exist just in the 16-bit types; a value of another type is left as it is and
    // counts as resolved.
    if (type != kDdmInt16 && type != kDdmUint16) return kOk;
    WORD placeholder = 0;
    std::memcpy(&placeholder, value, sizeof placeholder);
    if (placeholder != kDefaultOfOwnSetting && placeholder != kDefaultOfPaperSize) return kOk;
    // The default is looked up for the action's own setting or for the paper size, but the result
    // always lands in the caller's value, so a paper-size default can be written to a different
    // setting.
    const WORD source = placeholder == kDefaultOfOwnSetting ? ddmid : setting::kPaperSize;
    void* block = nullptr;
    WORD defaultType = 0;
    if (Ddd_GetModelDefault(context->model->model, context->model->base, source, &block,
                            &defaultType) != kDddOk)
        return kFailed;
    // A text or font default cannot replace a 16-bit number and makes the call fail. From a wider
    // numeric default the low two bytes are taken. The block is freed on both paths.
    const bool number = NumberWidth(defaultType) != 0;
    // Default blocks hold at least eight bytes, a number at their start.
    if (number) std::memcpy(value, block, sizeof placeholder);
    Ddd_FreeBlock(block);
    return number ? kOk : kFailed;
}

int Rule_ApplyActions(const RuleContext* context, const RuleRecord* rule, WORD** written,
                      WORD* writtenCount) {
    if (!context || !rule) return kFailed;
    if (rule->actions.empty()) return kNothingApplied;
    WrittenList done(written, writtenCount);
    for (const RuleTerm& action : rule->actions) {
        // The list also holds what this rule has written so far, so under these flags a second
        // action on the same setting is skipped; under other flags the later action overwrites the
        // earlier one.
        if (rule->flags == kFlagsKeepEarlierWrites && done.Has(action.ddmid)) continue;
        const ModelValue& v = action.value;
        // A failure ends the rule at once, but the actions before it have already been written and
        // stay written.
        if (v.count == 0 || !v.data) return kFailed;
        ULONGLONG slot = 0;
        if (v.type == kDdmText) {
            // The slot borrows the rule's own text by pointer, so the rule record must live until
            // the write below has returned.
            Ddm_SetSlotPointer(&slot, v.data);
        } else {
            // The slot starts at zero and takes at most eight bytes, so a short value is
            // zero-extended.
            std::memcpy(&slot, v.data, v.size < sizeof slot ? v.size : sizeof slot);
            if (Rule_ResolveDefaultPlaceholder(context, action.ddmid, v.type, &slot) != kOk)
                return kFailed;
        }
        const ChangeRequest request{action.ddmid, v.type, &slot};
        if (const int r = Rule_SetRequestedValue(context, &request)) return r;
        // Listed only after the write succeeded, so a setting whose write failed is not taken for
        // written.
        if (const int r = done.Add(action.ddmid)) return r;
    }
    // Returned even if the loop skipped all the actions; kNothingApplied is kept for a rule that
    // has none.
    return kApplied;
}

int Rule_EvaluateRuleSet(int flag, const RuleContext* context, WORD** written, WORD* writtenCount,
                         WORD numberCount, const WORD* numbers) {
    if (!context || !context->model || (numberCount && !numbers)) return kFailed;
    const WORD kind = flag == kRuleSetKind7 ? ddd::kKindRuleA : ddd::kKindRuleB;
    const int kindFlag = flag == kRuleSetKind7 ? kKind7List : kKind8List;
    // Passing this list's pointers on to Rule_ApplyActions makes all rules of the call share it,
    // even when the caller gave none. A later rule can therefore see what an earlier one wrote.
    WrittenList done(written, writtenCount);
    bool any = false;
    for (WORD i = 0; i < numberCount; ++i) {
        ModelRecord* raw = nullptr;
        if (Ddd_GetRecordByKey(1, context->model->model, context->model->base, kind, numbers[i], 0,
                               &raw) != kDddOk)
            return kFailed;
        const RecordPtr owned(raw);
        const auto* rule = static_cast<const RuleRecord*>(owned.get());
        // Checked before the rule's first action, so a rule that fails the test writes nothing
        // itself; the rules before it have already been applied.
        if (!NamesKnownSettings(*context, *rule, kindFlag)) return kFailed;
        const int r = Rule_ApplyActions(context, rule, done.entries(), done.count());
        if (r == kApplied) any = true;
        // A rule without actions does not end the loop; any other result but kApplied does, and is
        // passed on.
        if (r != kApplied && r != kNothingApplied) return r;
    }
    return any ? kApplied : kNothingApplied;
}

// Requests are written even if their setting is already in the list, and 16-bit placeholders are
// not resolved here. The list is just extended for later steps.
int Rule_ApplyRequests(const RuleContext* context, WORD** written, WORD* writtenCount,
                       WORD requestCount, const ChangeRequest* requests) {
    if (!context || (requestCount && !requests)) return kFailed;
    WrittenList done(written, writtenCount);
    for (WORD i = 0; i < requestCount; ++i) {
        if (const int r = Rule_SetRequestedValue(context, &requests[i])) return r;
        if (done.Add(requests[i].ddmid) != kOk) return kFailed;
    }
    return requestCount ? kApplied : kNothingApplied;
}

int Rule_IsCurrentValue(const RuleContext* context, const ChangeRequest* request) {
    if (!context || !request || !request->value) return kFailed;
    SettingValue stored;
    if (ReadStored(*context, request->ddmid, &stored) != kDdmOk) return kFailed;
    const SettingValue asked = RequestedValue(*request);
    // Whatever is not a clear match becomes kDiffers, including values of different types: a
    // requested signed 5 against a stored unsigned 5 counts as different.
    return CompareViews(kOpEqual, asked.View(), stored.View()) == kHolds ? kHolds : kDiffers;
}
