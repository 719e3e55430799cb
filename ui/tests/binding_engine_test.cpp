// The binding engine over the sample model, the core's real settings, option lists and
// constraint engine: the current binding chosen by the constraint states, stepping to the next
// selectable value, storing a value with its early answers, the ranges of the font-size combo
// boxes and the configuration flags over a setting's state.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "build_paths.h"
#include "core/model/model_file.h"
#include "core/rules/option_lists.h"
#include "core/services/config_file.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/tests/rules_test_support.h"
#include "modelgen/sample_model.h"
#include "plat/library.h"
#include "plat/script.h"
#include "resource_module_fixture.h"
#include "setting_ids.h"
#include "ui/base/keyed_list.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_state.h"

using modelgen::kSampleAutoTray;
using modelgen::kSampleTray1;
using modelgen::kSampleTray2;
using modelgen::kSampleTray3;

namespace {

// The item types the tests hand to Bound. The type matters for ranges: a combo box bound to 306
// answers 7 to 600, while a combo box bound to the tray gets no range at all.
constexpr WORD kCombo = 1;
constexpr WORD kListBox = 2;
// Open evaluates values with kCheckAtActivation, so a binding needs that flag to be part of the
// activation pass; the font-size bindings further down carry 0 instead.
constexpr WORD kBothChecks = kCheckAtActivation | kCheckAfterChange;

// The sample model's input tray list has five values: automatic, trays 1-3, bypass.
const SettingBinding kTrayBinding[] = {{setting::kInputTray, kBothChecks}};
// With a single binding there is nothing to choose between, so the current binding is expected to
// stay 0 even when the colour mode is hidden.
const SettingBinding kColourBinding[] = {{setting::kColorMode, kBothChecks}};
// Three settings with lists: colour mode, input tray, duplex.
const SettingBinding kThreeBindings[] = {
    {setting::kColorMode, kBothChecks}, {setting::kInputTray, kBothChecks}, {0x0010, kBothChecks}};

// Fills the item by position and leaves the label id, the remaining texts and the option bytes
// unset. Only the pointer to the bindings is kept, so the array must outlive the item, including
// its use in TearDown.
DialogItem Bound(int id, WORD type, const SettingBinding* bindings, int count) {
    return DialogItem{id,      count,       bindings,    type,   nullptr,
                      nullptr, kNoStringId, kNoStringId, nullptr};
}

// A modal dialog of the sample model's sheet: its session, binding lists and option-list cache,
// the resource module in the driver folder for the prompts.
class BindingEngine : public RulesTest {
  protected:
    // The order matters: the base class must have loaded the model before its pointers are copied,
    // and the session must be filled before a window is created over it. Session and context
    // receive the same settings and printer data, so a value written through SetInt is seen by
    // both.
    void SetUp() override {
        RulesTest::SetUp();
        InstallResourceModule(&module_);

        lists_.controlValueStates = Lst_Create();
        lists_.valueStateArrays = Lst_Create();
        state_.model = Model();
        state_.printer = kAnyPrinter;
        // The right to change is held twice, here and in the context below. A test of a view-only
        // sheet has to clear both.
        state_.canChange = 1;
        session_.state = &state_;
        session_.current.settings = Settings();
        session_.current.printerData = Printer();
        session_.bindings = &lists_;
        // Functions that take only a window find the session, and through it the lists and the
        // registry, by way of this window.
        window_ = CreateSessionWindow(&session_);
        ASSERT_NE(window_, nullptr);
        context_.window = window_;
        context_.canChange = 1;
        context_.model = Model();
        context_.settings = Settings();
        context_.printerData = Printer();
        context_.dialogKind = kKindModalDialog;
        // The record of message boxes is shared by all tests, so it is emptied here; otherwise a
        // test that expects no prompt would see those of an earlier one.
        plat::ClearMessageBoxCalls();
    }
    // Takes things down in reverse: the bindings go while the window, the items and the registry
    // still exist, then the registry, then the lists, and the window after them. The counts are
    // checked between release and destruction, as that is the only moment when a leftover entry
    // shows.
    void TearDown() override {
        if (bound_) Sht_ReleaseItemBindings(&context_, items_.data(), Count());
        // Released bindings leave every list empty.
        EXPECT_EQ(lists_.controlValueStates->count, 0);
        EXPECT_EQ(lists_.valueStateArrays->count, 0);
        // A test that never calls Register, such as the one for missing arguments, has no registry
        // to look into.
        if (state_.registry) {
            EXPECT_EQ(state_.registry->optionLists->count, 0);
        }
        Sht_DestroyRegistry(state_.registry);
        Lst_Destroy(&lists_.controlValueStates);
        Lst_Destroy(&lists_.valueStateArrays);
        if (context_.changedSettings) GlobalFree(context_.changedSettings);
        // Some tests point this at a configuration on their own stack. It is cleared before the
        // base class takes the model down, so that no pointer to a dead local remains.
        Model()->specialSettings = nullptr;
        DestroyWindow(window_);
        RemoveResourceModule(module_);
        RulesTest::TearDown();
    }

    BYTE* Settings() { return static_cast<BYTE*>(C()); }
    BYTE* Printer() { return static_cast<BYTE*>(P()); }
    int Count() const { return static_cast<int>(items_.size()); }

    // The sheet's registry with one modal dialog (index 0) of the items.
    void Register(std::vector<DialogItem> items) {
        // The items move into the fixture before their address is taken. The layout and the
        // bindings refer to this storage, so items_ must not grow or be replaced while a dialog is
        // bound.
        items_ = std::move(items);
        layout_ = DialogLayout{items_.data(), static_cast<DWORD>(Count()), 0, nullptr, nullptr, 0};
        const DialogEntry* entries[] = {&entry_};
        state_.registry = Sht_CreateRegistry(entries, 1);
        ASSERT_NE(state_.registry, nullptr);
    }
    // Binds the items as at WM_INITDIALOG and an activation: values read, every value
    // evaluated, current bindings chosen.
    void Open(std::vector<DialogItem> items) {
        // The steps build on each other: the registry holds the option-list cache that binding
        // fills, loading finds each stored value in those lists, the check sets the states, and
        // the last step picks bindings by these states. A failing ASSERT leaves only this helper,
        // not the test that called it.
        Register(std::move(items));
        ASSERT_EQ(Sht_BindItems(context_.window, &context_, &session_, items_.data(), Count()), 1);
        // Set only once binding has succeeded. A failed binding releases what it had taken by
        // itself, and TearDown must not release it a second time.
        bound_ = true;
        ASSERT_EQ(Sht_LoadBoundValues(&context_, items_.data(), Count()), 1);
        ASSERT_EQ(
            Sht_CheckItemValues(&context_, items_.data(), Count(), kCheckAtActivation, nullptr), 1);
        ASSERT_EQ(Sht_ResolveCurrentBindings(&context_, items_.data(), Count()), 1);
    }
    // The setting states as the engine would have left them.
    void SetSettingStates(std::initializer_list<std::pair<WORD, SHORT>> states) {
        // This writes the states only. The current binding of an item does not move until
        // Sht_ResolveCurrentBindings runs, which is why the tests call it afterwards.
        for (const auto& [ddmid, state] : states)
            ASSERT_EQ(Sht_SetSettingState(window_, ddmid, state), 1) << ddmid;
    }
    void SetTrayValueStates(const std::vector<SHORT>& states) {
        // The place in the vector is the place in the tray list, so {0, 0, 0, 1, 1} gives state 1
        // to tray 3 and the bypass.
        for (LONG i = 0; i < static_cast<LONG>(states.size()); ++i)
            ASSERT_EQ(Sht_SetValueState(window_, setting::kInputTray, i, states[i]), 1);
    }
    // Stores one of the tray list's values as the list box would.
    int StoreTray(const DialogItem& item, LONG index, std::vector<WORD>* changed = nullptr) {
        // Takes the list from the item's current binding, so the item must have one that leads to
        // the tray. The answer is the store's own: 1 stored, 2 refused, 3 already the current
        // value, -1 for bad input; 0 means that no list was found.
        OptionList* list = Sht_GetCurrentOptionList(window_, &item);
        EXPECT_NE(list, nullptr);
        if (!list) return 0;
        WORD* out = nullptr;
        // The option item itself serves as the pointer to the value, because the value is its
        // first member; the list's type tells the store how many of its bytes count.
        const int r = Sht_SetSettingFromControl(
            &context_, &item, Sht_GetCurrentBoundValue(window_, &item),
            static_cast<WORD>(list->type), Opt_GetItem(list, index), &out);
        const std::vector<WORD> ids = TakeOutList(out);
        if (changed) *changed = ids;
        return r;
    }

    HMODULE module_ = nullptr;
    DialogLayout layout_{};
    // Points at layout_, which Register fills later. The address stays the same, so the entry
    // needs no update.
    DialogEntry entry_{0, &layout_, nullptr};
    BindingLists lists_{};
    SheetState state_;
    SheetSession session_;
    MessageContext context_{};
    HWND window_ = nullptr;
    std::vector<DialogItem> items_;
    // True while TearDown still has to release the bindings. A test that releases them itself must
    // set it back to false.
    bool bound_ = false;
};

}  // namespace

// Checks the choice among several bindings, the fixed choice of a single one, and the value index
// that goes with the chosen setting.
TEST_F(BindingEngine, TheCurrentBindingIsTheFirstUsableSetting) {
    Open({Bound(1001, kListBox, kThreeBindings, 3), Bound(1002, kListBox, kColourBinding, 1)});
    // In order: a current binding stays while its setting is usable.
    struct Case {
        SHORT colour, tray, duplex;
        int multiple;  // the current binding of the three-binding item
        int single;    // of the item bound to the colour mode alone
    } cases[] = {
        {kStateHidden, kStateHidden, kStateAllowed, 2, 0},
        {kStateHidden, kStateUsableDimmed, kStateAllowed, 2, 0},
        {kStateHidden, kStateUsableDimmed, kStateHidden, 1, 0},
        {kStateDisabled, kStateHidden, kStateUsable, 2, 0},  // a single binding stays 0
        {kStateHidden, kStateHidden, kStateHidden, kNoCurrentBinding, 0},
    };
    // The cases form a chain, each starting from the binding the one before it left. In the
    // second, duplex stays current although the dimmed tray stands earlier in the list; in the
    // third duplex is hidden, so the choice moves to the tray, and the fourth moves it back to 2.
    for (const Case& c : cases) {
        SetSettingStates(
            {{setting::kColorMode, c.colour}, {setting::kInputTray, c.tray}, {0x0010, c.duplex}});
        ASSERT_EQ(Sht_ResolveCurrentBindings(&context_, items_.data(), Count()), 1);
        EXPECT_EQ(Sht_GetCurrentBinding(window_, &items_[0]), c.multiple) << c.colour << c.tray;
        EXPECT_EQ(Sht_GetCurrentBinding(window_, &items_[1]), c.single);
        // Without a current binding the id is 0, so the table must not be indexed with the
        // negative kNoCurrentBinding.
        EXPECT_EQ(Sht_GetCurrentBindingId(window_, &items_[0]),
                  c.multiple >= 0 ? kThreeBindings[c.multiple].ddmid : 0);
    }
    // The tray's value index follows its stored value.
    SetSettingStates({{setting::kColorMode, kStateHidden}, {setting::kInputTray, kStateAllowed}});
    // The value is written behind the engine's back, so it must be loaded again before the index
    // can follow. Tray 2 stands third in the list, after automatic and tray 1, hence index 2.
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray2);
    ASSERT_EQ(Sht_LoadBoundValues(&context_, items_.data(), Count()), 1);
    ASSERT_EQ(Sht_ResolveCurrentBindings(&context_, items_.data(), Count()), 1);
    EXPECT_EQ(Sht_GetCurrentBinding(window_, &items_[0]), 1);
    EXPECT_EQ(Sht_GetCurrentValueIndex(window_, &items_[0]), 2);
}

// Stepping starts after the current value, wraps at the end of the list and passes over values
// that cannot be selected. The table shows 0, 4 and 9 as selectable and 1 and 6 as not: in {1, 4,
// 0, 6, 6} the step starts at 2, skips 3, 4 and 0, and stops at 1, which is tray 1.
TEST_F(BindingEngine, SteppingTakesTheNextSelectableValue) {
    struct Case {
        std::vector<SHORT> values;  // states of the five trays
        int result;
        LONG tray;  // stored afterwards
    } cases[] = {
        {{0, 0, 0, 1, 1}, 1, kSampleAutoTray},  // 3 and 4 disabled: wraps to 0
        {{0, 0, 0, 9, 0}, 1, kSampleTray3},
        {{1, 6, 0, 1, 1}, 1, kSampleTray2},  // only the current value: nothing stored
        {{1, 4, 0, 6, 6}, 1, kSampleTray1},
        {{1, 1, 1, 1, 1}, 1, kSampleTray2},  // nothing selectable, the current one neither
    };
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray2);
    Open({Bound(1001, kListBox, kTrayBinding, 1)});
    for (const Case& c : cases) {
        // The case before may have stored another tray, so each case returns to tray 2 and loads
        // it again; the states are written last, so that the step sees exactly those of the table.
        SetInt(setting::kInputTray, kDdmUint16, kSampleTray2);
        ASSERT_EQ(Sht_LoadBoundValues(&context_, items_.data(), Count()), 1);
        ASSERT_EQ(Sht_ResolveCurrentBindings(&context_, items_.data(), Count()), 1);
        ASSERT_EQ(Sht_GetCurrentValueIndex(window_, &items_[0]), 2);
        SetSettingStates({{setting::kInputTray, kStateAllowed}});
        SetTrayValueStates(c.values);
        context_.refreshRequest = 0;
        // The answer is 1 even when no other value can be selected. Whether something was stored
        // shows only in the setting and in the refresh request.
        EXPECT_EQ(Sht_SelectNextValue(&context_, 2532, 0, 0, &items_[0]), c.result);
        EXPECT_EQ(Int(setting::kInputTray), c.tray);
        // A refresh is asked for only after a store, so the request must stay 0 in the cases that
        // end on the tray they began with.
        EXPECT_EQ(context_.refreshRequest, c.tray == kSampleTray2 ? 0 : 1);
    }
    // A list without values has nothing to step to; its setting is left alone.
    OptionList* list = Sht_GetCurrentOptionList(window_, &items_[0]);
    ValueStateArray* states = Sht_FindValueStates(window_, setting::kInputTray);
    ASSERT_TRUE(list && states);
    // The count is kept because the list belongs to the sheet's cache and is needed again below.
    // List and state array are emptied together, since the engine expects one state for each
    // value.
    const LONG values = list->count;
    list->count = states->valueCount = 0;
    SetSettingStates({{setting::kInputTray, kStateAllowed}});
    context_.refreshRequest = 0;
    EXPECT_EQ(Sht_SelectNextValue(&context_, 2532, 0, 0, &items_[0]), 1);
    EXPECT_EQ(context_.refreshRequest, 0);
    list->count = states->valueCount = values;
    // A disabled setting does not step.
    SetSettingStates({{setting::kInputTray, kStateDisabled}});
    // A disabled setting answers 0, unlike the empty list above, which answers 1 although neither
    // stores anything.
    EXPECT_EQ(Sht_SelectNextValue(&context_, 2532, 0, 0, &items_[0]), 0);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// Covers the ways a store can end before it writes: value already current (3), setting enforced by
// the configuration (2), value not in the list (-1). Each must leave the guard at 0, or the store
// that follows would be refused as a nested one.
TEST_F(BindingEngine, AStoreAfterAnEarlyAnswerStillStores) {
    // Each early answer is followed by an ordinary store, which must still be made.
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray2);
    Open({Bound(1001, kListBox, kTrayBinding, 1)});
    SpecialItem enforced{setting::kInputTray, 2, kCfgEnforced};
    SpecialSettings configuration{1, 0, &enforced, nullptr};
    const LONG unlisted = 99;
    struct Case {
        const char* name;
        int early;
    } cases[] = {{"current value", 3}, {"enforced", 2}, {"not in the list", -1}};
    for (const Case& c : cases) {
        // The ordinary store at the end of each case leaves tray 1 behind, so tray 2 is put back
        // and loaded before the next early answer is provoked.
        SetInt(setting::kInputTray, kDdmUint16, kSampleTray2);
        ASSERT_EQ(Sht_LoadBoundValues(&context_, items_.data(), Count()), 1);
        const DialogItem& item = items_[0];
        BoundValue* bound = Sht_GetCurrentBoundValue(window_, &item);
        ASSERT_NE(bound, nullptr);
        // A pointer that is not null and is never followed. It lets the check below see that a
        // failed store itself sets the list to null.
        WORD* out = reinterpret_cast<WORD*>(1);
        int r = 0;
        if (c.early == 3) {
            r = StoreTray(item, 2);
        } else if (c.early == 2) {
            // The configuration is in place for this one store only. If it stayed, the ordinary
            // store after it would be refused as well.
            Model()->specialSettings = &configuration;
            r = StoreTray(item, 0);
            Model()->specialSettings = nullptr;
        } else {
            r = Sht_SetSettingFromControl(&context_, &item, bound, kDdmUint16, &unlisted, &out);
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(r, c.early) << c.name;
        EXPECT_EQ(Int(setting::kInputTray), kSampleTray2) << c.name;
        // A guard left above 0 here would make the next StoreTray answer 2 instead of 1.
        EXPECT_EQ(state_.valueStoreGuard, 0) << c.name;
        std::vector<WORD> changed;
        EXPECT_EQ(StoreTray(item, 1, &changed), 1) << "after " << c.name;
        EXPECT_EQ(Int(setting::kInputTray), kSampleTray1);
        // The setting that was stored leads the list; settings that the rules changed along with
        // it come after.
        EXPECT_EQ(changed.front(), setting::kInputTray);
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// A guard that is not 0 stands for a running store. The inner one answers 2, the same as for an
// enforced setting, and must leave the guard as it found it, because the outer store is the one to
// release it.
TEST_F(BindingEngine, AStoreInsideAStoreIsNotMade) {
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray2);
    Open({Bound(1001, kListBox, kTrayBinding, 1)});
    state_.valueStoreGuard = 1;  // an outer store is running
    EXPECT_EQ(StoreTray(items_[0], 1), 2);
    EXPECT_EQ(Int(setting::kInputTray), kSampleTray2);
    EXPECT_EQ(state_.valueStoreGuard, 1);  // still the outer store's
    // No real outer store exists here to release the guard, so the test does it.
    state_.valueStoreGuard = 0;
}

TEST_F(BindingEngine, ComboBoxesOfFontSizesHaveFixedRanges) {
    // Static because TearDown still walks the items, and through them these arrays, after the test
    // body has returned. The same holds for the other binding and option arrays that are local to
    // a test.
    static const SettingBinding sizes[][1] = {{{306, 0}}, {{359, 0}}, {{385, 0}}};
    Open({Bound(1001, kCombo, sizes[0], 1), Bound(1002, kCombo, sizes[1], 1),
          Bound(1003, kCombo, sizes[2], 1), Bound(1004, kCombo, kTrayBinding, 1),
          Bound(1005, kListBox, kTrayBinding, 1)});
    // The item index picks from the five items above. The last two are bound to the same tray
    // setting and differ only in their type: the combo box leaves the outputs alone, the list box
    // gives the positions 1 to 5, counted from one.
    struct Case {
        int item;
        int result;
        LONG minimum, maximum;
    } cases[] = {
        {0, 1, 7, 600},  {1, 1, 5, 24},
        {2, 1, 50, 240}, {3, 1, -7, -7},  // another setting's combo box: untouched
        {4, 1, 1, 5},                     // a list: its positions
    };
    for (const Case& c : cases) {
        // The value -7 is no limit of any case here, so finding it afterwards proves that the
        // function did not write.
        LONG minimum = -7, maximum = -7;
        EXPECT_EQ(Sht_GetItemRange(&context_, &items_[c.item], &minimum, &maximum), c.result)
            << c.item;
        EXPECT_EQ(minimum, c.minimum) << c.item;
        EXPECT_EQ(maximum, c.maximum) << c.item;
    }
}

// Other items take their range from the current option list by its style: a list's positions,
// a min-max-step list's first two values in the list's own type (32-bit lists whole), a min-max
// list's as signed 16-bit numbers whatever the list's type.
TEST_F(BindingEngine, ItemRangesFollowTheOptionListsStyle) {
    Open({Bound(1001, kListBox, kTrayBinding, 1)});
    // The test swaps the list inside the cache entry, so the item keeps its real binding while the
    // list it leads to takes on each style and type in turn.
    auto* entry = static_cast<OptionListCacheEntry*>(
        Lst_Find(state_.registry->optionLists, setting::kInputTray, kAnySubkey));
    ASSERT_NE(entry, nullptr);
    OptionList* const modelList = entry->list;
    // Widens without carrying the sign: -900 becomes 0xFFFFFC7C with the upper half zero. The
    // range code therefore has to restore the sign from the type and cannot simply read 64 bits.
    const auto bits = [](LONG v) { return static_cast<ULONGLONG>(static_cast<DWORD>(v)); };
    // The min-max case with 0x18000 keeps the low 16 bits, 0x8000, and reads them as -32768. With
    // a step, 0xFFFF is 65535 as an unsigned type, while 0xFF9C is -100 as a signed one. The pair
    // 65535 and 32768 also shows that the limits are not put in order.
    struct Case {
        WORD style;
        WORD type;
        ULONGLONG low, high;
        int result;
        LONG minimum, maximum;
    } cases[] = {
        {kStyleMinMax, kDdmLong32, bits(-900), bits(900), 1, -900, 900},
        {kStyleMinMax, kDdmLong32, bits(0x18000), bits(0x7FFF), 1, -32768, 32767},
        {kStyleMinMax, kDdmUint16, 100, 4000, 1, 100, 4000},
        {kStyleMinMaxStep, kDdmLong32, bits(-70000), bits(70000), 1, -70000, 70000},
        {kStyleMinMaxStep, kDdmUint16, 0xFFFF, 0x8000, 1, 65535, 32768},
        {kStyleMinMaxStep, kDdmInt16, 0xFF9C, 100, 1, -100, 100},
        {kStyleOnOff, kDdmByte, 1, 0, 0, -7, -7},  // no range: the outputs stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " type " << c.type);
        OptionItem items[3] = {{c.low, nullptr, nullptr, nullptr},
                               {c.high, nullptr, nullptr, nullptr},
                               {0, nullptr, nullptr, nullptr}};
        // A list with a step has three values, the others two; only the first two take part in the
        // range.
        OptionList list{setting::kInputTray,
                        nullptr,
                        c.style,
                        static_cast<SHORT>(c.type),
                        c.style == kStyleMinMaxStep ? 3 : 2,
                        items};
        entry->list = &list;
        LONG minimum = -7, maximum = -7;
        EXPECT_EQ(Sht_GetItemRange(&context_, &items_[0], &minimum, &maximum), c.result);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
    // The cache must get its own list back before TearDown releases it, as the last one set in the
    // loop was a local that no longer exists.
    entry->list = modelList;
}

// The engine's state is fixed at usable, so any other answer comes from the flags. Hiding wins
// over dimming and dimming over showing: hide with dim gives hidden, dim with show gives disabled.
// Enforcing alone says nothing about display and leaves the engine's state.
TEST_F(BindingEngine, ConfigurationFlagsOverrideTheSettingsState) {
    Open({Bound(1001, kListBox, kTrayBinding, 1)});
    SetSettingStates({{setting::kInputTray, kStateUsable}});
    struct Case {
        WORD flags;
        SHORT state;
    } cases[] = {
        {0, kStateUsable},  // configured without a display choice: the engine's state
        {kCfgDimOut | kCfgShow, kStateDisabled},
        {kCfgShow, kStateAllowed},
        {kCfgHide | kCfgDimOut, kStateHidden},
        {kCfgEnforced, kStateUsable},
    };
    for (const Case& c : cases) {
        SpecialItem item{setting::kInputTray, 0, c.flags};
        SpecialSettings configuration{1, 0, &item, nullptr};
        Model()->specialSettings = &configuration;
        SHORT state = -1;
        EXPECT_EQ(Sht_GetSettingState(window_, setting::kInputTray, &state, nullptr), 1);
        EXPECT_EQ(state, c.state) << c.flags;
        // Cleared inside the loop because the item and the configuration end with each pass.
        Model()->specialSettings = nullptr;
    }
}

// The third item, with no bindings and a count of -1, makes the call fail after two valid items.
// What those two had taken must be gone too. Register is used in place of Open so that bound_
// stays false and the counts are checked without any release by the test.
TEST_F(BindingEngine, AFailedBindingReleasesTheWholeDialog) {
    Register({Bound(1001, kListBox, kTrayBinding, 1), Bound(1002, kListBox, kColourBinding, 1),
              Bound(1003, kListBox, nullptr, -1)});
    EXPECT_EQ(Sht_BindItems(window_, &context_, &session_, items_.data(), Count()), 0);
    EXPECT_EQ(lists_.controlValueStates->count, 0);
    EXPECT_EQ(lists_.valueStateArrays->count, 0);
    EXPECT_EQ(state_.registry->optionLists->count, 0);
}

TEST_F(BindingEngine, ResetListsTheSettingsSetBackToTheirDefaults) {
    // The sample model's default tray is the automatic one; the colour item keeps its value.
    static const BYTE skipReset[] = {kOptionSkipReset};
    DialogItem colour = Bound(1002, kListBox, kColourBinding, 1);
    // The option byte must be set before Open, which takes a copy of the item.
    colour.options = skipReset;
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray1);
    SetInt(setting::kColorMode, kDdmUint16, 2);
    Open({Bound(1001, kListBox, kTrayBinding, 1), colour});
    // Starts at -1 so that the count of 1 has to come from the reset. Both settings hold a value
    // of their own beforehand, but only the tray may be counted, listed and changed.
    int count = -1;
    WORD* ids = nullptr;
    ASSERT_EQ(Sht_ResetDialogSettings(&context_, Settings(), Printer(), &count, &ids), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(TakeOutList(ids), (std::vector<WORD>{setting::kInputTray}));
    EXPECT_EQ(Int(setting::kInputTray), kSampleAutoTray);
    EXPECT_EQ(Int(setting::kColorMode), 2);
}

namespace {

HWND Child(HWND parent, int id, const char16_t* text = u"") {
    // For a child window the menu argument carries the control's id, by which the sheet code looks
    // the control up in its dialog.
    return CreateWindowExW(0, u"Static", text, WS_CHILD | WS_VISIBLE, 0, 0, 40, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// The control's own visibility; the test dialog itself is never shown.
bool Shown(HWND window) {
    // IsWindowVisible would also ask about the parent and answer false for every control here, so
    // the style bit is read instead.
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::u16string TextOf(HWND window) {
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

}  // namespace

// Needs no model or session: the result depends on the label, the item, the right to change and
// the state, and with the follow option on whether the control beside it is enabled.
TEST(LabelVisibility, FollowsTheStateAndTheViewOnlyOptions) {
    plat::WindowSetup setup;
    HWND dialog = plat::CreateTestWindow(setup);
    ASSERT_NE(dialog, nullptr);
    HWND label = Child(dialog, 2001);
    HWND control = Child(dialog, 1001);
    const BYTE viewOnlyEnabled[] = {kOptionEnabledViewOnly};
    const BYTE followsControl[] = {kOptionLabelFollowsControl};
    // An option byte without flags is not the same as no options: on a view-only sheet null
    // options get the label disabled, while this byte leaves it as it was, even for a hidden
    // setting.
    const BYTE leftAlone[] = {0};
    // On a sheet that can be changed, only the state counts. On a view-only one, the follow option
    // takes the enabled state from the control and the visibility from the setting, so a hidden
    // setting with an enabled control gives a label that is hidden but enabled.
    struct Case {
        int canChange;
        const BYTE* options;
        SHORT state;
        BOOL controlEnabled;
        bool visible, enabled;
    } cases[] = {
        {1, nullptr, kStateAllowed, TRUE, true, true},
        {1, nullptr, kStateDisabled, TRUE, true, false},
        {1, nullptr, kStateUsableDimmed, TRUE, true, false},
        {1, nullptr, kStateUsable, TRUE, true, true},
        {1, nullptr, kStateHidden, TRUE, false, false},
        {0, nullptr, kStateAllowed, TRUE, true, false},
        {0, nullptr, kStateHidden, TRUE, false, false},
        {0, followsControl, kStateAllowed, TRUE, true, true},
        {0, followsControl, kStateAllowed, FALSE, true, false},
        {0, followsControl, kStateHidden, TRUE, false, true},
        {0, viewOnlyEnabled, kStateHidden, TRUE, true, true},  // left as it was
        {0, leftAlone, kStateHidden, TRUE, true, true},
    };
    for (const Case& c : cases) {
        // The label keeps what the last case did to it. Starting each case shown and enabled makes
        // an untouched label recognisable.
        ShowWindow(label, SW_SHOW);
        EnableWindow(label, TRUE);
        EnableWindow(control, c.controlEnabled);
        DialogItem item{1001,    1,    kTrayBinding, kListBox, nullptr,
                        nullptr, 2001, kNoStringId,  c.options};
        Sht_SetLabelVisibility(label, &item, c.canChange, c.state);
        EXPECT_EQ(Shown(label), c.visible) << c.canChange << " " << c.state;
        EXPECT_EQ(IsWindowEnabled(label) != FALSE, c.enabled) << c.canChange << " " << c.state;
    }
    DestroyWindow(dialog);
}

TEST_F(BindingEngine, TheEmptyBindingClearsItsLabelAtEveryActivation) {
    static const SettingBinding empty[] = {{kEmptyBinding, 0}};
    // The label is a child of the session window and goes away with it in TearDown.
    HWND label = Child(window_, 2001, u"Old text");
    DialogItem item = Bound(1001, kListBox, empty, 1);
    item.labelId = 2001;
    Open({item});
    EXPECT_EQ(Sht_UpdateLabels(&context_, items_.data(), Count(), 0), 1);
    EXPECT_EQ(TextOf(label), u"");
    // Text is put back to show that the second call clears it again, and that the label is not
    // handled just once when the dialog opens.
    SetWindowTextW(label, u"Again");
    EXPECT_EQ(Sht_UpdateLabels(&context_, items_.data(), Count(), 0), 1);
    EXPECT_EQ(TextOf(label), u"");
}

TEST_F(BindingEngine, AViewOnlySheetDisablesWhatTheUserCannotChange) {
    static const BYTE viewOnlyEnabled[] = {kOptionEnabledViewOnly};
    // The array is handed over without a length, and kDialogItself stands last in it.
    static const int extra[] = {3001, 3002, kDialogItself};
    HWND tray = Child(window_, 1001);
    HWND colour = Child(window_, 1002);
    HWND button = Child(window_, 1003);
    HWND extraShown = Child(window_, 3001);
    HWND extraDisabled = Child(window_, 3002);
    // Disabled beforehand, so finding the button enabled later proves that the call enabled it and
    // did not merely leave it alone.
    EnableWindow(button, FALSE);
    EnableWindow(extraDisabled, FALSE);
    DialogItem enabled = Bound(1003, kListBox, kTrayBinding, 1);
    enabled.options = viewOnlyEnabled;
    Open({Bound(1001, kListBox, kTrayBinding, 1), Bound(1002, kListBox, kColourBinding, 1),
          enabled});
    // Can be set only after Open, because the registry does not exist before.
    state_.registry->layouts[0]->extraControls = extra;
    SetSettingStates({{setting::kInputTray, kStateAllowed}, {setting::kColorMode, kStateHidden}});
    // Cleared after binding, so that the dialog opens normally and only the call below works on a
    // view-only sheet.
    state_.canChange = context_.canChange = 0;
    const HandlerFrame frame{&context_, items_.data(), Count(), kKindModalDialog};
    Sht_DisableForViewOnly(window_, WM_NOTIFY, 0, 0, 0, &frame);
    EXPECT_TRUE(Shown(tray));
    EXPECT_FALSE(IsWindowEnabled(tray));
    EXPECT_FALSE(Shown(colour));  // a hidden setting's control is hidden too
    EXPECT_FALSE(IsWindowEnabled(colour));
    // This item is bound to the same tray setting as control 1001, which ends up disabled; the
    // option byte is the only thing that sets them apart.
    EXPECT_TRUE(IsWindowEnabled(button));  // its option byte keeps it usable
    EXPECT_TRUE(Shown(extraShown));
    EXPECT_FALSE(IsWindowEnabled(extraShown));
    EXPECT_FALSE(IsWindowEnabled(extraDisabled));
}

namespace {

// Global because the window procedure is a plain callback that receives nothing from the test. The
// test must empty it before use.
std::vector<WPARAM> g_changedPages;

// Stands in for the property sheet frame. PSM_CHANGED carries the handle of the changed page in
// wParam, and that handle is what gets recorded.
LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PSM_CHANGED) g_changedPages.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Uses a page of its own with a frame as parent, since the fixture's window is a modal dialog and
// has no frame to tell.
TEST_F(BindingEngine, ARefreshReadsTheSettingsAgainAndTellsTheFrame) {
    WNDCLASSW frameClass{};
    frameClass.lpfnWndProc = FrameProcedure;
    frameClass.lpszClassName = u"VqTestSheetFrame";
    ASSERT_NE(RegisterClassW(&frameClass), 0);
    HWND frame = CreateWindowExW(0, u"VqTestSheetFrame", u"", WS_POPUP, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    plat::WindowSetup setup;
    setup.parent = frame;
    // DWLP_USER lies in the extra bytes of a dialog window. Without this room the session pointer
    // below could not be stored.
    setup.extraBytes = DLGWINDOWEXTRA;
    HWND page = plat::CreateTestWindow(setup);
    ASSERT_NE(page, nullptr);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(&session_));
    // Must come before Open, which binds through the context's window; the fixture's own window
    // takes no part in this test.
    context_.window = page;
    context_.dialogKind = kKindTabPage;
    g_changedPages.clear();

    SetInt(setting::kInputTray, kDdmUint16, kSampleTray2);
    Open({Bound(1001, kListBox, kTrayBinding, 1)});
    ASSERT_EQ(Sht_GetCurrentValueIndex(page, &items_[0]), 2);
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray3);
    // The list of changed settings ends with a 0.
    WORD changed[] = {setting::kInputTray, 0};
    EXPECT_EQ(Sht_RefreshDialog(&context_, changed), 1);
    EXPECT_EQ(context_.message, static_cast<int>(kRefreshMessage));
    EXPECT_EQ(Sht_GetCurrentValueIndex(page, &items_[0]), 3);
    EXPECT_EQ(Sht_GetBoundValueId(Sht_GetCurrentBoundValue(page, &items_[0])), setting::kInputTray);
    // Comparing the whole vector also proves that the frame was told once and not several times.
    EXPECT_EQ(g_changedPages, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(page)}));

    // Released here because the context's window is the page, which is destroyed before TearDown
    // runs. Clearing bound_ keeps TearDown from releasing again through a dead handle.
    Sht_ReleaseItemBindings(&context_, items_.data(), Count());
    bound_ = false;
    DestroyWindow(page);
    DestroyWindow(frame);
    // A class can be unregistered only when none of its windows is left. If it stayed, registering
    // it again in the same process would fail.
    UnregisterClassW(u"VqTestSheetFrame", nullptr);
}

// The guard has to hold for as long as the question is open, not just while the value is written,
// because a message box runs a message loop in which other controls can act.
TEST_F(BindingEngine, AStoreStartedFromTheRulesQuestionIsNotMade) {
    // Legal from tray 3 asks to move the tray; while the question is open the tray list stores
    // a value of its own, as a control answering a message the box pumps would.
    static const SettingBinding paper[] = {{setting::kPaperSize, kBothChecks}};
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray3);
    Open({Bound(1001, kListBox, paper, 1), Bound(1002, kListBox, kTrayBinding, 1)});
    OptionList* papers = Sht_GetCurrentOptionList(window_, &items_[0]);
    ASSERT_NE(papers, nullptr);
    OptionItem* legal = nullptr;
    // Legal is found by its value, so the test does not depend on where the paper list places it.
    for (LONG i = 0; i < Opt_GetCount(papers); ++i)
        if (static_cast<SHORT>(Opt_GetItem(papers, i)->value) == modelgen::kSampleLegal)
            legal = Opt_GetItem(papers, i);
    ASSERT_NE(legal, nullptr);
    // Starts at 0, so the 2 expected below proves both that the question was asked and that the
    // inner store was refused.
    int inner = 0;
    plat::SetMessageBoxScript([&](const plat::MessageBoxCall&) {
        inner = StoreTray(items_[1], 1);
        return IDOK;
    });
    WORD* changed = nullptr;
    EXPECT_EQ(Sht_SetSettingFromControl(&context_, &items_[0],
                                        Sht_GetCurrentBoundValue(window_, &items_[0]),
                                        static_cast<WORD>(papers->type), legal, &changed),
              1);
    // The script refers to locals of this test and must not outlive them.
    plat::SetMessageBoxScript(nullptr);
    EXPECT_EQ(inner, 2);
    // The paper comes first as the setting that was stored, then the tray that the rule moved.
    EXPECT_EQ(TakeOutList(changed), (std::vector<WORD>{setting::kPaperSize, setting::kInputTray}));
    EXPECT_EQ(Int(setting::kInputTray), kSampleAutoTray);  // the rule's tray, not the inner one
    EXPECT_EQ(state_.valueStoreGuard, 0);
}

// Null arguments and a window without a session must give the failure answer of each function and
// leave the outputs alone. No dialog is registered, so nothing can be reached by chance.
TEST_F(BindingEngine, MissingArgumentsAnswerWithoutTouchingAnything) {
    const DialogItem item = Bound(1001, kListBox, kTrayBinding, 1);
    LONG low = -7, high = -7;
    SHORT state = -7;
    WORD* changed = reinterpret_cast<WORD*>(1);
    BoundValue bound{};
    const LONG value = 1;
    plat::WindowSetup setup;
    HWND bare = plat::CreateTestWindow(setup);  // no session in its user data
    // A null window and a live one without a session have to answer alike, so both go through the
    // same calls.
    for (HWND window : {static_cast<HWND>(nullptr), bare}) {
        EXPECT_EQ(Sht_GetCurrentBinding(window, &item), -1);
        EXPECT_EQ(Sht_SetCurrentBinding(window, &item, 0), 0);
        EXPECT_EQ(Sht_GetCurrentBindingId(window, &item), 0);
        EXPECT_EQ(Sht_GetValueIndexAt(window, &item, 0), -1);
        EXPECT_EQ(Sht_GetCurrentBoundValue(window, &item), nullptr);
        EXPECT_EQ(Sht_GetCurrentOptionList(window, &item), nullptr);
        EXPECT_EQ(Sht_FindValueStates(window, setting::kInputTray), nullptr);
        EXPECT_EQ(Sht_GetSettingState(window, setting::kInputTray, &state, nullptr), 0);
        EXPECT_EQ(Sht_SetValueState(window, setting::kInputTray, 0, 1), 0);
        EXPECT_EQ(Sht_CreateValueStates(window, setting::kInputTray, 5), kStateFailed);
        EXPECT_EQ(Sht_CreateControlValueState(window, &item, nullptr), kStateFailed);
    }
    EXPECT_EQ(state, -7);
    EXPECT_EQ(Sht_GetBoundValueAt(nullptr, &item, 0), nullptr);
    EXPECT_EQ(Sht_GetItemRange(nullptr, &item, &low, &high), 0);
    EXPECT_EQ(Sht_GetItemRange(&context_, nullptr, &low, &high), 0);
    EXPECT_EQ(low, -7);
    EXPECT_EQ(Sht_SetSettingFromControl(nullptr, &item, &bound, kDdmUint16, &value, &changed), -1);
    EXPECT_EQ(Sht_SetSettingFromControl(&context_, &item, nullptr, kDdmUint16, &value, &changed),
              -1);
    EXPECT_EQ(Sht_SetSettingFromControl(&context_, &item, &bound, kDdmUint16, nullptr, &changed),
              -1);
    // A store on a window without a session stores nothing and leaves no list behind.
    MessageContext foreign = context_;
    foreign.window = bare;
    EXPECT_EQ(Sht_SetSettingFromControl(&foreign, &item, &bound, kDdmUint16, &value, &changed), -1);
    // The pointer began as a value that is not null, so null here shows that a failed store clears
    // it.
    EXPECT_EQ(changed, nullptr);
    EXPECT_EQ(Sht_SelectNextValue(nullptr, 2532, 0, 0, &item), 0);
    EXPECT_EQ(Sht_SelectNextValue(&foreign, 2532, 0, 0, &item), 0);
    EXPECT_EQ(Sht_RefreshDialog(&foreign, nullptr), 0);
    EXPECT_EQ(Sht_ReleaseItemBindings(nullptr, &item, 1), 0);
    EXPECT_EQ(Sht_GetBoundValue(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    DestroyWindow(bare);
}

// The item takes the setting that is current in the other control and looks for it among its own
// bindings. Settings are compared and not positions: duplex is binding 2 of the list but 1 of the
// note, and the tray is 1 there and 0 here.
TEST_F(BindingEngine, AnItemFollowsTheCurrentBindingOfAnotherControl) {
    static const SettingBinding trayAndDuplex[] = {{setting::kInputTray, kBothChecks},
                                                   {0x0010, kBothChecks}};
    Open({Bound(1001, kListBox, kThreeBindings, 3), Bound(1002, kListBox, trayAndDuplex, 2),
          Bound(1003, kListBox, kColourBinding, 1)});
    const DialogItem& list = items_[0];
    const DialogItem& note = items_[1];
    struct Case {
        int listBinding;
        int result;
        int noteBinding;                            // afterwards
    } cases[] = {{2, 1, 1}, {1, 1, 0}, {0, 0, 0}};  // the colour mode is none of the note's
    for (const Case& c : cases) {
        ASSERT_EQ(Sht_SetCurrentBinding(window_, &list, c.listBinding), 1);
        // When the note has no binding for the setting, the answer is 0 and its binding stays: in
        // the last case it keeps the 0 left by the case before.
        EXPECT_EQ(Sht_SelectBindingByControl(window_, &context_, &note, 0, 1001), c.result);
        EXPECT_EQ(Sht_GetCurrentBinding(window_, &note), c.noteBinding) << c.listBinding;
    }
    EXPECT_EQ(Sht_SelectBindingByControl(window_, &context_, &note, 0, 4242), 0);  // no control
    // Control 1003 exists, but its only setting is the colour mode, which the note does not have.
    EXPECT_EQ(Sht_SelectBindingByControl(window_, &context_, &note, 0, 1003), 0);
}
