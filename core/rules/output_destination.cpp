// The output destination's decision. The selector (444) names most destinations directly;
// with no selection the installed finisher (4359) and the finishing choices decide. The
// destination values are the output-bin codes of setting 266.
#include "core/rules/output_destination.h"

#include <iterator>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/settings_access.h"

using namespace rules;

namespace {

// Also the answer for a selector or finisher code that no branch recognises, so an unexpected
// value still yields a usable destination instead of a failure.
constexpr WORD kDestinationDefault = 1;
// The staple choice that leaves the finisher's own tray free.
constexpr LONG kStapleCentre = 11;

struct SelectorRow {
    LONG selector;
    WORD destination;
};
// Selectors 3-12 name destinations 2-11; 13 and 0 depend on more inputs.
constexpr SelectorRow kSelectors[] = {{1, 12}, {2, 15}, {14, 23}};
// Selectors in this range map by subtraction, so selector 3 gives destination 2 and selector 12
// gives 11; both ends are inclusive.
constexpr LONG kFirstDirectSelector = 3;
constexpr LONG kLastDirectSelector = 12;
constexpr LONG kSelectorExit2 = 13;

// Reached only when the selector is 0. The finishers weigh the shared flags differently: 1 and 2
// ignore folding, 3 ignores toOct, and 4 looks at both once the staple is settled.
WORD ByFinisher(const OutputInputs& in) {
    const bool plainStaple = in.staple == 0 || in.staple == kStapleCentre;
    const bool toOct = in.input331 != 0 && in.optionOct == 0;
    const bool folded = (in.printStyle == kPrintStyleBooklet && in.booklet != 0) ||
                        in.input448 == 4 || in.input448 == 5;
    switch (in.finisher) {
        case 0:
            return in.optionExit2 ? 26 : kDestinationDefault;
        case 1:
            return plainStaple && !toOct ? kDestinationDefault : 12;
        case 2:
            return plainStaple && !toOct ? 24 : 12;
        case 3:
            if (in.staple == 0) return folded ? 21 : 23;
            return in.staple == kStapleCentre ? 21 : 12;
        // The order of the tests is the priority. With no staple, a folded job gives 21 even if
        // input448 is 2; unfolded, 2 gives 20 even when toOct holds, which picks 12 only after the
        // others have failed.
        case 4:
            if (in.staple == kStapleCentre) return 21;
            if (in.staple != 0) return 12;
            if (folded) return 21;
            if (in.input448 == 2 || in.input448 == 3) return 20;
            return toOct ? 12 : kDestinationDefault;
        default:
            return kDestinationDefault;
    }
}

}  // namespace

// Reads the settings through a table of ids and target fields, stopping at the first failure.
// Fields read before that keep their new values, so the struct counts as filled only when 1 comes
// back.
int Rule_GatherOutputInputs(ModelHandle* model, void* container, void* printerRecord,
                            OutputInputs* in) {
    if (!model || !in) return 0;
    struct Input {
        WORD ddmid;
        LONG* value;
    };
    LONG bookletFlag = 0;
    const bool bySelect = Ddd_HasCapability(model->model, kCapBookletBySelect) != 0;
    const Input inputs[] = {
        {setting::kOptionFinisher, &in->finisher},
        {setting::kDestinationSelector, &in->selector},
        {setting::kOptionOct, &in->optionOct},
        {setting::kDestinationInput331, &in->input331},
        {setting::kStaple, &in->staple},
        {setting::kPageLayout, &in->printStyle},
        {bySelect ? setting::kBookletSelect : setting::kBooklet, &bookletFlag},
        {setting::kPunch, &in->punch},
        {setting::kDestinationInput448, &in->input448},
        {setting::kOptionExit2, &in->optionExit2},
    };
    for (const Input& i : inputs)
        if (!Ddm_GetInt(i.ddmid, container, printerRecord, i.value)) return 0;
    // The two booklet settings use different codes, so the selected one is reduced here to a flag
    // where non-zero means booklet, which is how ByFinisher tests it.
    in->booklet = bySelect ? (bookletFlag == kBookletSelected ? 1 : 0) : bookletFlag;
    return 1;
}

WORD Rule_DecideOutputDestination(const OutputInputs& in) {
    if (in.selector == 0) return ByFinisher(in);
    if (in.selector >= kFirstDirectSelector && in.selector <= kLastDirectSelector)
        return static_cast<WORD>(in.selector - 1);
    if (in.selector == kSelectorExit2)
        return in.finisher == 0 && in.optionExit2 ? 25 : kDestinationDefault;
    for (const SelectorRow& row : kSelectors)
        if (row.selector == in.selector) return row.destination;
    return kDestinationDefault;
}

// The stored value is read first because its type decides the width of the write and goes into the
// request; a type without a number width is refused. The request refers to valueSlot, so the slot
// must outlive it.
int Rule_DeriveOutputBin(ModelHandle* model, void* container, void* printerRecord,
                         ChangeRequest* request, ULONGLONG* valueSlot) {
    if (!model || !container || !printerRecord || !request || !valueSlot) return 0;
    const RuleContext context{model, container, printerRecord};
    SettingValue stored;
    OutputInputs inputs{};
    if (ReadStored(context, setting::kOutputBin, &stored) != kDdmOk || !NumberWidth(stored.type) ||
        !Rule_GatherOutputInputs(model, container, printerRecord, &inputs))
        return 0;
    const WORD derived = Rule_DecideOutputDestination(inputs);
    *valueSlot = derived;
    // An equal value skips the write, yet the request is still filled and 1 returned. After a
    // failed write the slot already holds the derived value, but the request is untouched.
    if (static_cast<DWORD>(stored.Int()) != derived &&
        Ddm_SetValue(setting::kOutputBin, container, printerRecord, stored.type,
                     static_cast<LONG>(NumberWidth(stored.type)), valueSlot) != kDdmOk)
        return 0;
    *request = ChangeRequest{setting::kOutputBin, stored.type, valueSlot};
    return 1;
}
