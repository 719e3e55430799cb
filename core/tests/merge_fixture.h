// A printer "Merge" of a small crafted model for the tests of the DEVMODE merge, the field map,
// the paper list and the spooler forms: papers Letter, A4, A5, "Photo 4x6" (code 300, no
// built-in form of that name), "Note" (code 401, named like built-in form 18), a paper given by
// width and length (256) and the user-size limits record 262 "Custom 1"; paper sources,
// resolutions, duplex, media and colour settings with model items. Settings containers start as the
// model's defaults. DEVMODEs are built byte by byte at the Windows offsets.
#pragma once

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/settings/dme_map.h"
#include "core/settings/feature_defaults.h"
#include "modelgen/model_writer.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "plat/spooler.h"
#include "settings_test_support.h"

namespace merge_model {

using namespace modelgen;

constexpr std::uint16_t kPhoto = 300;
constexpr std::uint16_t kNote = 401;  // named like built-in form 18
constexpr std::uint16_t kUserSize = 256;
constexpr std::uint16_t kLimits = 262;
constexpr std::uint16_t kMaxCopies = 99;
// The user-size limits: 900..2916 by 1400..4616 printable, 42 margins on every side.
constexpr LONG kMinWidth = 984, kMinLength = 1484, kMaxWidth = 3000, kMaxLength = 4700;

// Paper records go in first, then the features whose items point at them by paper code.
inline Bytes Build() {
    ModelWriter m;
    m.modelName = "VQ Merge 1";
    m.versionText = "VQ:1:0:1";
    m.SetNumber(4, kMaxCopies);
    m.SetNumber(5, 2);
    m.SetNumber(7, 1);
    m.SetNumber(41, 16);

    // w, h and w2, h2 are equal for a fixed paper; for the user size and its limits they are the
    // smallest and the largest size, in tenths of a millimetre.
    struct P {
        std::uint16_t code;
        const char* name;
        std::int16_t w, h, w2, h2;
    };
    const P papers[] = {{1, "Letter", 2159, 2794, 2159, 2794},
                        {9, "A4", 2100, 2970, 2100, 2970},
                        {11, "A5", 1480, 2100, 1480, 2100},
                        {kPhoto, "Photo 4x6", 1016, 1524, 1016, 1524},
                        {kNote, "Note", 2159, 2794, 2159, 2794},
                        {kUserSize, "User Size", 984, 1484, 3000, 4700},
                        {kLimits, "Custom 1", 984, 1484, 3000, 4700}};
    // Numbers the size records through all papers, three to each: Letter takes 1, 2 and 3, A4
    // takes 4, 5 and 6, and the limits record 19, 20 and 21.
    std::uint16_t pair = 1;
    for (const P& p : papers) {
        const std::uint16_t size = pair++, printable = pair++, margins = pair++;
        m.Add(17, size, SizePair{p.w, p.h, p.w2, p.h2});
        // The printable area loses the 42 margin on both sides, 84 in all: the user size's 984 by
        // 1484 gives 900 by 1400, and its 3000 by 4700 gives 2916 by 4616.
        m.Add(17, printable,
              SizePair{static_cast<std::int16_t>(p.w - 84), static_cast<std::int16_t>(p.h - 84),
                       static_cast<std::int16_t>(p.w2 - 84), static_cast<std::int16_t>(p.h2 - 84)});
        m.Add(17, margins, SizePair{42, 42, 42, 42});
        m.Add(10, p.code, Paper{Str::Inline(p.name), 0, size, printable, margins, 0, 0, 0, 0, 0});
    }

    // Runs on across all features, so no two items share a key: the paper sizes take 1 to 6 and
    // the orientations 7 and 8.
    std::uint16_t item = 1;
    // Adds one item per value, then the feature listing their keys. defaultItem is a position
    // counted from 1 within the feature, neither an item key nor a value: 2 for the paper size
    // means A4, whose value is 9.
    auto feature = [&](std::uint16_t ddmid, const char* name, std::uint16_t defaultItem,
                       std::vector<std::pair<const char*, Value>> values,
                       std::uint16_t refKind = 0) {
        std::vector<std::uint16_t> keys;
        for (auto& [text, value] : values) {
            // Reads the value's low 16 bits, low byte first, as the key of the referenced record:
            // 300 is stored as 2C 01 and leads to the paper record of code 300. A paper item's
            // value must therefore equal a code in the papers table.
            const std::uint16_t refKey =
                refKind ? static_cast<std::uint16_t>(value.payload[0] | value.payload[1] << 8) : 0;
            m.Add(14, item, Item{Str::Inline(text), refKind, refKey, 0, {}, {}, value, 0});
            keys.push_back(item++);
        }
        m.Add(4, ddmid, Feature{Str::Inline(name), 1, defaultItem, 0, keys, {}, {}, 0, Str{}});
    };
    auto i16 = [](std::int16_t v) { return Value::U16(static_cast<std::uint16_t>(v), 2); };
    // Six items for seven paper records: the limits record 262 is in the model but cannot be
    // chosen as a paper size.
    feature(8, "Paper Size", 2,
            {{"Letter", i16(1)},
             {"A4", i16(9)},
             {"A5", i16(11)},
             {"Photo 4x6", i16(kPhoto)},
             {"Note", i16(kNote)},
             {"User Size", i16(kUserSize)}},
            10);
    feature(7, "Orientation", 1, {{"Portrait", i16(1)}, {"Landscape", i16(2)}});
    feature(11, "Scale", 1, {{"100%", i16(100)}});
    feature(13, "Source", 1,
            {{"Auto", i16(7)}, {"Upper", i16(1)}, {"Lower", i16(2)}, {"Manual", i16(4)}});
    // Both halves of the value hold the same resolution, so 600 dpi is 0x02580258.
    feature(0x000e, "Resolution", 1,
            {{"600 dpi", Value::U32(600u << 16 | 600u)},
             {"1200 dpi", Value::U32(1200u << 16 | 1200u)}});
    feature(0x0010, "Duplex", 1, {{"Off", i16(1)}, {"Long Edge", i16(2)}});
    feature(0x0011, "TrueType", 3, {{"Bitmap", i16(1)}, {"Download", i16(2)}, {"Device", i16(3)}});
    feature(0x0012, "Collate", 1, {{"Off", i16(0)}, {"On", i16(1)}});
    feature(0x0017, "Intent", 1, {{"Saturate", Value::U32(1)}, {"Contrast", Value::U32(2)}});
    feature(0x0018, "Media", 1, {{"Plain", Value::U32(1)}, {"Transparency", Value::U32(2)}});
    feature(0x0019, "Dither", 1, {{"None", Value::U32(1)}});
    // Uses the same codes as the source setting 13 but has no entry for Lower (2), so that source
    // has no tray of the same code.
    feature(0x0109, "Tray", 1,
            {{"Auto", Value::U16(7)}, {"Tray 1", Value::U16(1)}, {"Manual", Value::U16(4)}});
    // Default 3 is the third item, Color, whose value is 2.
    feature(0x010e, "Color Mode", 3,
            {{"Auto", Value::U16(0)}, {"Gray", Value::U16(1)}, {"Color", Value::U16(2)}});
    // Device is 0 here but 3 in setting 0x0011, so the two settings cannot be matched by number
    // alone.
    feature(0x0124, "TrueType Handling", 3,
            {{"Bitmap", Value::U16(1)}, {"Outline", Value::U16(2)}, {"Device", Value::U16(0)}});
    feature(0x01c9, "Tray Link", 2, {{"Off", Value::Byte(0)}, {"On", Value::Byte(1)}});
    return m.Build();
}

}  // namespace merge_model

// DEVMODE bytes at the Windows offsets: every field is written where Windows puts it.
class DevmodeBytes {
  public:
    // A DEVMODE of dmSize public bytes and dmDriverExtra private ones, exactly that long.
    DevmodeBytes(WORD size, WORD extra) : bytes_(size + extra) {
        // The rest of the buffer starts as zeros, so dmFields claims no field until Fields() is
        // called. The two sizes together must reach at least 72 bytes, or these writes run past
        // the end.
        Put16(64, DM_SPECVERSION);
        Put16(68, size);
        Put16(70, extra);
    }
    // Takes the bytes of a settings container: its DriverDevmode part.
    explicit DevmodeBytes(const std::vector<BYTE>& container)
        : bytes_(container.begin(), container.begin() + 1556) {}
    // Offsets are not checked against the length, so the field must lie wholly inside the buffer.
    // Returning the object lets calls be chained.
    DevmodeBytes& Put16(size_t offset, WORD v) {
        le::Store16(bytes_.data() + offset, v);
        return *this;
    }
    DevmodeBytes& Put32(size_t offset, DWORD v) {
        le::Store32(bytes_.data() + offset, v);
        return *this;
    }
    // Replaces the whole dmFields mask rather than adding bits to it.
    DevmodeBytes& Fields(DWORD v) { return Put32(72, v); }
    // Copies no terminator: in a fresh buffer the zeros behind the text end it, but over a longer
    // name taken from a container the old tail stays. A form name has room for 32 characters, the
    // terminator included.
    DevmodeBytes& Text(size_t offset, std::u16string_view text) {
        std::memcpy(bytes_.data() + offset, text.data(), text.size() * 2);
        return *this;
    }
    // Points into this object's buffer, so it is valid only while the object lives and its bytes
    // are not resized.
    const DEVMODEW* get() const { return reinterpret_cast<const DEVMODEW*>(bytes_.data()); }
    // Resizing through this reference leaves dmSize and dmDriverExtra as they were, so the stated
    // and the real length can differ.
    std::vector<BYTE>& bytes() { return bytes_; }

  private:
    std::vector<BYTE> bytes_;
};

// Offsets of the public fields.
namespace dm {
// These are 16-bit fields for Put16, except the form name, which takes Text, and the ICM intent
// and media type, which are 32-bit and take Put32.
constexpr size_t kOrientation = 76, kPaperSize = 78, kPaperLength = 80, kPaperWidth = 82,
                 kScale = 84, kCopies = 86, kDefaultSource = 88, kPrintQuality = 90, kColor = 92,
                 kDuplex = 94, kYResolution = 96, kTTOption = 98, kCollate = 100, kFormName = 102,
                 kIcmIntent = 192, kMediaType = 196;
}

class MergeTest : public SettingsTest {
  protected:
    // The order matters: the model file must be in the driver folder and the printer added before
    // the printer's model can be opened, and the defaults are filled from the open model.
    void SetUp() override {
        SettingsTest::SetUp();
        WriteDriverModel("VQMERGE.DDD", merge_model::Build());
        plat::PrinterSetup setup;
        setup.name = u"Merge";
        setup.dataFile = u"VQMERGE.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        // OpenPrinterW takes a pointer to writable characters, hence a string of its own instead
        // of a literal.
        std::u16string name = u"Merge";
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
        merge_.reset(Ddd_OpenModel(printer_));
        ASSERT_TRUE(merge_);
        ASSERT_EQ(Ddm_FillDefaults(merge_.get(), T(), R(), u"Merge"), 1);
    }
    // Also runs when an assertion stopped SetUp halfway, so the printer handle may still be null.
    // The model is released before the printer it was opened from, and the base fixture goes last.
    void TearDown() override {
        merge_.reset();
        if (printer_) ClosePrinter(printer_);
        SettingsTest::TearDown();
    }

    // A failed assertion here returns from this function only; the caller goes on, with the test
    // already marked as failed.
    static void WriteDriverModel(const char* name, const modelgen::Bytes& bytes) {
        std::string host;
        DWORD error = 0;
        ASSERT_TRUE(plat::MapPath(std::u16string(plat::kDriverFolder) + plat::FromUtf8(name), &host,
                                  &error));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        ASSERT_TRUE(modelgen::WriteFile(host, bytes));
    }

    // The per-model configuration of the merge model, as the model open would have read it.
    void Configure(const std::string& text) {
        // The file is written first because both loads below read it. The old settings and field
        // map are freed before their pointers are replaced, so nothing may use the model in
        // between.
        WriteDriveFile("merge.cfg", text);
        Cfg_FreeSpecialSettings(static_cast<SpecialSettings*>(merge_->specialSettings));
        Dme_DestroyFieldMap(Dme_FieldMapOf(merge_.get()));
        merge_->specialSettings = Cfg_LoadSpecialSettings(u"VQ Merge 1", u"C:\\merge.cfg");
        merge_->dmeFieldMap = Dme_LoadFieldMap(u"C:\\merge.cfg", 1);
    }
    // Returns 0 on success, otherwise the last error. Forms are measured in thousandths of a
    // millimetre, unlike the model's papers: A4 is 210000 by 297000 here and 2100 by 2970 there.
    // The printable area is the whole form.
    DWORD AddForm(const std::u16string& name, LONG width, LONG length) const {
        std::u16string n = name;
        FORM_INFO_1W form{FORM_USER, n.data(), {width, length}, {0, 0, width, length}};
        return AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&form)) ? 0 : GetLastError();
    }

    ModelHandle* M() { return merge_.get(); }
    void* T() { return target_.data(); }
    void* R() { return record_.data(); }
    // A failed read marks the test as failed but still returns, with 0 unless the call stored
    // something.
    LONG Get(WORD ddmid) {
        LONG value = 0;
        EXPECT_EQ(Ddm_GetInt(ddmid, T(), R(), &value), 1) << std::hex << ddmid;
        return value;
    }
    // Success is 0 here, while the read in Get() reports it as 1.
    void Set(WORD ddmid, WORD type, LONG value) {
        ASSERT_EQ(Ddm_SetValueOfType(T(), R(), ddmid, type, value), 0) << std::hex << ddmid;
    }
    // A null text becomes a marker, so a failed read cannot pass for an empty form name.
    std::u16string FormName() {
        const WCHAR* text = Ddm_GetTypedText(T(), R(), 0x0013);
        return text ? text : u"<unreadable>";
    }
    // This printer's own DEVMODE as its defaults are, for a private part of this model.
    DevmodeBytes Own() { return DevmodeBytes(target_); }

    HANDLE printer_ = nullptr;
    ModelPtr merge_;
    // Own() copies the first 1556 bytes of this container, so changes to that DEVMODE do not reach
    // the settings held here.
    std::vector<BYTE> target_ = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record_ = std::vector<BYTE>(kPrinterDataRecordSize);
};
