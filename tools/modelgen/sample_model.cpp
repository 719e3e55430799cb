// The sample model's description. Item keys equal their position in their kind table, so that
// lookups by key and by number find the same item. Sizes are in tenths of a millimetre.
#include "modelgen/sample_model.h"

#include "modelgen/font_metrics.h"

#include <string>

#include "core/model/model_format.h"
#include "core/storage/favourites_store.h"
#include "ddm/include/setting_ids.h"
#include "ddm/shared/model_vocabulary.h"

namespace modelgen {

namespace {

constexpr std::int32_t kFormat = 0x1600;

// The media of the base file, keyed 1 on; a paper type of 48 names none of them.
constexpr const char* kSampleMedia[] = {"Plain", "Thick", "Transparency", "Labels", "Recycled"};
constexpr std::uint16_t kSampleAnyMedia = 48;

Str S(const char* text) {
    return Str::Inline(text);
}

Condition When(std::uint16_t ddmid, std::uint8_t op, Value v, std::uint8_t connector = 0) {
    return Condition{Term{op, ddmid, std::move(v)}, connector};
}

// --- device pictures ---
// The printer as the device picture shows it: the body always, the duplex unit and the
// finisher when they are installed, each a 24-bit picture whose magenta pixels are clear,
// placed by its bitmap record's two values.
struct DevicePen {
    std::uint8_t red, green, blue;
};
constexpr DevicePen kClear = {255, 0, 255};
constexpr DevicePen kBody = {200, 200, 196};
constexpr DevicePen kEdge = {90, 90, 96};
constexpr DevicePen kPanel = {40, 90, 160};
constexpr DevicePen kPaper = {250, 250, 250};
constexpr DevicePen kUnit = {150, 150, 146};

struct DeviceBox {
    int x0, y0, x1, y1;  // inclusive
    DevicePen pen;
};

Bytes DrawDevicePicture(int width, int height, const std::vector<DeviceBox>& boxes) {
    Bytes dib = MakeDib(width, height, 0);
    const int stride = (width * 3 + 3) & ~3;
    auto put = [&](int x, int y, DevicePen pen) {
        // Bottom-up rows behind the 40-byte header; blue, green, red.
        std::uint8_t* p = dib.data() + 40 + (height - 1 - y) * stride + x * 3;
        p[0] = pen.blue;
        p[1] = pen.green;
        p[2] = pen.red;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(x, y, kClear);
    for (const DeviceBox& b : boxes)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                put(x, y, b.pen);
    return dib;
}

void AddSampleDevicePictures(ModelWriter& m) {
    m.Add(ddd::kKindBitmap, 2,
          Bitmap{1, 8, 4,
                 DrawDevicePicture(64, 44,
                                   {{0, 8, 63, 43, kEdge},
                                    {1, 9, 62, 42, kBody},
                                    {8, 0, 47, 9, kEdge},
                                    {9, 1, 46, 9, kPaper},
                                    {46, 14, 59, 19, kPanel},
                                    {4, 28, 59, 29, kEdge},
                                    {4, 36, 59, 37, kEdge}})});
    m.Add(ddd::kKindBitmap, 3,
          Bitmap{1, 8, 48,
                 DrawDevicePicture(64, 12, {{0, 0, 63, 11, kEdge}, {1, 0, 62, 10, kUnit}})});
    m.Add(ddd::kKindBitmap, 4,
          Bitmap{1, 72, 16,
                 DrawDevicePicture(20, 44,
                                   {{0, 0, 19, 43, kEdge},
                                    {0, 1, 18, 42, kUnit},
                                    {4, 6, 19, 8, kPaper},
                                    {4, 14, 19, 16, kPaper}})});
    m.Add(ddd::kKindPicture, 2, Picture{{}, 0, 0, 2});
    m.Add(ddd::kKindPicture, 3, Picture{{When(0x1007, 1, Value::Flag(true))}, 0, 0, 3});
    m.Add(ddd::kKindPicture, 4, Picture{{When(0x1107, 2, Value::Byte(0))}, 0, 0, 4});
}
// --- end of device pictures ---

struct PaperEntry {
    std::uint16_t code;
    const char* name;
    std::int16_t width, height;
    std::uint16_t mediaSize;  // the PCL XL MediaSize of the paper
    const char* pjlName;      // its name in the job header's PAPER command; null: none
};
constexpr PaperEntry kPapers[] = {
    {kSampleLetter, "Letter", 2159, 2794, 0, "INCH85_11"},
    {kSampleLegal, "Legal", 2159, 3556, 1, "INCH85_14"},
    {kSampleExecutive, "Executive", 1842, 2667, 3, nullptr},
    {kSampleA3, "A3", 2970, 4200, 5, "A3"},
    {kSampleA4, "A4", 2100, 2970, 2, "A4"},
    {kSampleA5, "A5", 1480, 2100, 16, "A5"},
};

// Rules of the paper-size items (positions in the kind-7 and kind-8 tables, see below).
struct PaperRules {
    std::uint16_t code;
    std::vector<std::uint16_t> kind7, kind8;
};
const PaperRules kPaperRules[] = {
    {kSampleLegal, {3, 4}, {}},
    {kSampleExecutive, {3}, {}},
    {kSampleA3, {3, 4, 6}, {2}},
    {kSampleA5, {5, 3}, {}},
};
const PaperRules& RulesOfPaper(std::uint16_t code) {
    static const PaperRules none{};
    for (const auto& r : kPaperRules)
        if (r.code == code) return r;
    return none;
}

// The settings of the device sheet and of the user-defined size, with texts given inline:
// - the job owner's and the account details, in two sets (5163 chooses the set the pages
//   show): the owner modes (0 the login name, 7 a name typed here), the choices, switches and
//   the limits of the texts;
// - the trays the Options page shows (8208: the tray codes 1, 2 and 3 of trays 1-3) with the
//   paper, direction and type of each (6145-6147, 6160-6162, 6175-6177; the tray table lists
//   the codes in the order 1, 3, 2), the papers the device alone may report (273 not
//   recognised, 275 a size of its own) and the five user types 13-17;
// - the user-defined size's width and length (1863, 1864) within the custom paper's limits.
template <class ItemsFn>
void AddDeviceSheetFeatures(ModelWriter& m, ItemsFn items) {
    const auto list = [&](std::uint16_t ddmid, const char* name,
                          std::vector<std::pair<const char*, Value>> values,
                          std::uint16_t defaultItem = 1, std::uint8_t style = 2) {
        std::vector<Item> entries;
        for (auto& [text, value] : values)
            entries.push_back(Item{S(text), 0, 0, 0, {}, {}, std::move(value), 0});
        m.Add(ddd::kKindFeature, ddmid,
              Feature{S(name), style, defaultItem, 0, items(std::move(entries)), {}, {}, 0, {}});
    };
    // A text's shortest and longest entry in bytes; the third item, its default, holds none.
    const auto text = [&](std::uint16_t ddmid, const char* name, std::uint16_t longest) {
        list(ddmid, name,
             {{"Shortest", Value::U16(0)},
              {"Longest", Value::U16(longest)},
              {"None", Value::None()}},
             3, 6);
    };
    // On/off pairs list "On" first and default to "Off".
    const auto flag = [&](std::uint16_t ddmid, const char* name) {
        list(ddmid, name, {{"On", Value::Flag(true)}, {"Off", Value::Flag(false)}}, 2, 1);
    };
    const auto byteSwitch = [&](std::uint16_t ddmid, const char* name) {
        list(ddmid, name, {{"On", Value::Byte(1)}, {"Off", Value::Byte(0)}}, 2, 1);
    };

    for (std::uint16_t ddmid : {std::uint16_t{5127}, std::uint16_t{5178}})
        list(ddmid, "Owner Mode",
             {{"Login User Name", Value::U16(0)}, {"Specified User Name", Value::U16(7)}});
    list(5163, "Details Set", {{"Shared Details", Value::Byte(0)}, {"My Details", Value::Byte(1)}});
    flag(5203, "Job Accounting");
    for (std::uint16_t ddmid : {std::uint16_t{5164}, std::uint16_t{5165}})
        list(ddmid, "Account Choice",
             {{"Specify the User", Value::Byte(0)}, {"Printer's Setting", Value::Byte(1)}});
    for (std::uint16_t ddmid = 5168; ddmid <= 5173; ++ddmid)
        flag(ddmid, "Account Option");
    list(5138, "Account",
         {{"None", Value::Byte(0)},
          {"Department Code", Value::Byte(1)},
          {"Account Code", Value::Byte(2)}});
    byteSwitch(5153, "Ask at Every Job");
    list(5202, "Pass-through", {{"Off", Value::Byte(0)}, {"On", Value::Byte(1)}});
    flag(5201, "Send to DME");
    flag(5200, "Accept User-Defined Sizes");
    flag(5186, "Ask at Printing");
    // The limits are the texts' fields less their terminator, in bytes of the system code page;
    // a protected password takes the plain one's.
    for (std::uint16_t ddmid : {std::uint16_t{5121}, std::uint16_t{5150}})
        text(ddmid, "User Name", 32);
    for (std::uint16_t ddmid :
         {std::uint16_t{5148}, std::uint16_t{5152}, std::uint16_t{5160}, std::uint16_t{5161}})
        text(ddmid, "Password", 12);
    for (std::uint16_t ddmid : {std::uint16_t{5166}, std::uint16_t{5167}})
        text(ddmid, "Account", 32);
    for (std::uint16_t ddmid : {std::uint16_t{5179}, std::uint16_t{5180}})
        text(ddmid, "User ID", 24);
    for (std::uint16_t ddmid : {std::uint16_t{5181}, std::uint16_t{5182}})
        text(ddmid, "Password", 16);

    list(8208, "Input Trays",
         {{"Tray 1", Value::U16(kSampleTray1)},
          {"Tray 2", Value::U16(kSampleTray2)},
          {"Tray 3 (L)", Value::U16(kSampleTray3)}});
    // Tray codes 1, 3 and 2 stand in rows 0, 1 and 2 of the tray table.
    for (std::uint16_t row = 0; row < 3; ++row) {
        list(static_cast<std::uint16_t>(6145 + row), "Paper Size",
             {{"A4", Value::U16(kSampleA4)},
              {"Letter", Value::U16(kSampleLetter)},
              {"Legal", Value::U16(kSampleLegal)},
              {"Executive", Value::U16(kSampleExecutive)},
              {"A3", Value::U16(kSampleA3)},
              {"A5", Value::U16(kSampleA5)},
              {"Custom Paper 1", Value::U16(kSampleCustomPaper)},
              {"Not Recognized", Value::U16(273)},
              {"Device Size", Value::U16(275)}});
        list(static_cast<std::uint16_t>(6160 + row), "Direction",
             {{"Short Edge", Value::U16(1)}, {"Long Edge", Value::U16(2)}});
        list(static_cast<std::uint16_t>(6175 + row), "Paper Type",
             {{"Plain", Value::U16(1)},
              {"Thick", Value::U16(2)},
              {"Transparency", Value::U16(3)},
              {"Labels", Value::U16(4)},
              {"Recycled", Value::U16(5)},
              {"User Type 1", Value::U16(13)},
              {"User Type 2", Value::U16(14)},
              {"User Type 3", Value::U16(15)},
              {"User Type 4", Value::U16(16)},
              {"User Type 5", Value::U16(17)},
              {"Not Specified", Value::U16(28)}});
    }
    for (std::uint16_t ddmid = 6401; ddmid <= 6405; ++ddmid)
        text(ddmid, "Type Name", 24);

    // Ranges: the smallest, the largest and the default, in tenths of a millimetre.
    list(setting::kUserPaperWidth, "User Size Width",
         {{"900", Value::U16(900, ddd::kTypeInt16)},
          {"3000", Value::U16(3000, ddd::kTypeInt16)},
          {"2100", Value::U16(2100, ddd::kTypeInt16)}},
         3, 6);
    list(setting::kUserPaperLength, "User Size Length",
         {{"1400", Value::U16(1400, ddd::kTypeInt16)},
          {"4800", Value::U16(4800, ddd::kTypeInt16)},
          {"2970", Value::U16(2970, ddd::kTypeInt16)}},
         3, 6);
}

// The rules between settings beyond the first three, and what they test: the output paper
// (setting 262) with a custom and a user-defined size, a feeder and an inserter that take user
// sizes, two output bins, cover, insert and banner pages. Together they use every comparison
// operator, connector and fit-check group. Rule numbers are positions in their kind's table,
// and equal the rules' keys.
template <class TextFn>
std::uint16_t AddSampleConstraints(ModelWriter& m, TextFn T, std::uint16_t pairKey,
                                   bool paperPageFeatures, bool deviceSheetFeatures) {
    using namespace setting;
    constexpr std::uint16_t kAsPaperSize = ddd::kPaperAsDocument;

    // Size pairs: the custom paper's limits, the trays and bins, and two size ranges.
    const std::uint16_t userSizes = pairKey++;
    m.Add(ddd::kKindSizePair, userSizes, SizePair{900, 1400, 3000, 4800});
    const std::uint16_t userPrintable = pairKey++;
    m.Add(ddd::kKindSizePair, userPrintable, SizePair{816, 1316, 2916, 4716});
    const std::uint16_t userMargins = pairKey++;
    m.Add(ddd::kKindSizePair, userMargins, SizePair{42, 42, 42, 42});
    const std::uint16_t feeder = pairKey++;
    m.Add(ddd::kKindSizePair, feeder, SizePair{1000, 1000, 3000, 2500});
    const std::uint16_t inserter = pairKey++;
    m.Add(ddd::kKindSizePair, inserter, SizePair{2000, 2800, 2200, 3000});
    const std::uint16_t centreBin = pairKey++;
    m.Add(ddd::kKindSizePair, centreBin, SizePair{900, 1400, 3000, 4800});
    const std::uint16_t finisherBin = pairKey++;
    m.Add(ddd::kKindSizePair, finisherBin, SizePair{1820, 2570, 2970, 4200});
    const std::uint16_t outputRange = pairKey++;
    m.Add(ddd::kKindSizePair, outputRange, SizePair{1000, 1480, 2970, 4200});
    const std::uint16_t customRange = pairKey++;
    m.Add(ddd::kKindSizePair, customRange, SizePair{1480, 2100, 2970, 4200});

    // Papers of a size range go to the printer by their dimensions (media code 81, 'Q'). The
    // user-defined size shares the custom paper's limits. The custom paper's record is named as
    // the spooler form the driver keeps slot 0's size in ("Custom1"), by which the renderer finds
    // that size for the output paper.
    constexpr std::uint16_t kByDimensions = 81;
    if (deviceSheetFeatures)
        m.Add(ddd::kKindPaper, kSampleUserSize,
              Paper{T("User Size"), 0, userSizes, userPrintable, userMargins, kByDimensions, 0, 0,
                    0, 0});
    m.Add(ddd::kKindPaper, kSampleCustomPaper,
          Paper{T("Custom1"), 0, userSizes, userPrintable, userMargins, kByDimensions, 0, 0, 0, 0});
    m.Add(ddd::kKindTrayA, kSampleFeeder,
          Tray{T("Multi-Size Feeder"), feeder, 0, {1, 9, 262}, {3, 3, 3}, 0, S("FEEDER")});
    m.Add(ddd::kKindTrayA, kSampleInserter,
          Tray{T("Cover Inserter"), inserter, 0, {9, 262}, {3, 3}, 0, S("INSERTER")});
    m.Add(ddd::kKindTrayB, kSampleCentreBin,
          Tray{T("Center Tray"), centreBin, 0, {1, 5, 7, 8, 9, 11, 262}, {}, 0, S("CENTER")});
    m.Add(ddd::kKindTrayB, kSampleFinisherBin,
          Tray{T("Finisher Tray"), finisherBin, 0, {1, 8, 9, 262}, {}, 0, S("FINISHER")});

    // Value lists of triggers and conditions (numbered by position; list 1 exists already).
    m.Add(ddd::kKindValueArray, 2,
          ValueArray{0, ddd::kTypeInt16, 2, {{5, 0}, {7, 0}, {8, 0}, {11, 0}}});  // not for tray 3
    m.Add(ddd::kKindValueArray, 3,
          ValueArray{0, ddd::kTypeInt16, 2, {{5, 0}, {8, 0}}});  // Legal and A3
    m.Add(ddd::kKindValueArray, 4,
          ValueArray{0, ddd::kTypeUint16, 2, {{1, 0}, {4, 0}}});  // tray 1, bypass

    // Features whose items carry the rules. Item keys go on after the punch items (40-44).
    std::uint16_t item = 45;
    auto items = [&](std::vector<Item> list) {
        std::vector<std::uint16_t> keys;
        for (auto& it : list) {
            keys.push_back(item);
            m.Add(ddd::kKindItem, item++, it);
        }
        return keys;
    };
    // A feature of the given items; an item that names a paper record by its code.
    const auto feature = [&](std::uint16_t ddmid, const char* name, std::uint8_t style,
                             std::uint16_t range, std::vector<Item> list,
                             std::vector<std::uint16_t> kind7, const char* deviceName) {
        m.Add(ddd::kKindFeature, ddmid,
              Feature{T(name),
                      style,
                      1,
                      range,
                      items(std::move(list)),
                      std::move(kind7),
                      {},
                      0,
                      S(deviceName)});
    };
    const auto paperItem = [&](const char* name, std::uint16_t code, std::uint16_t range,
                               std::vector<std::uint16_t> kind7) {
        return Item{T(name), ddd::kKindPaper,  code, range, std::move(kind7),
                    {},      Value::U16(code), 0};
    };
    feature(
        kOutputPaper, "Output Paper Size", 2, outputRange,
        {Item{T("Same as Paper Size"), 0, 0, 0, {}, {3}, Value::U16(kAsPaperSize), 0},
         paperItem("Custom Paper 1", kSampleCustomPaper, customRange, {8, 9, 10, 14, 15, 16, 17}),
         Item{T("User Size"), 0, 0, 0, {12, 13}, {}, Value::U16(kSampleUserSize), 0}},
        {11}, "OUTPUTPAPER");
    feature(kCoverPaper, "Cover Paper", 2, 0,
            {paperItem("A4", kSampleA4, 0, {}),
             paperItem("Custom Paper 1", kSampleCustomPaper, 0, {18, 21})},
            {}, "COVERPAPER");
    feature(kInsertPaper, "Insert Paper", 2, 0,
            {paperItem("A4", kSampleA4, 0, {}),
             paperItem("Custom Paper 1", kSampleCustomPaper, 0, {19, 20})},
            {}, "INSERTPAPER");
    feature(kBanner, "Banner Page", 1, 0,
            {Item{T("Off"), 0, 0, 0, {}, {}, Value::U16(0), 0},
             Item{T("On"), 0, 0, 0, {22}, {}, Value::U16(1), 0}},
            {}, "BANNER");
    // The job owner's details that the print-time prompt asks for: the first two items of each
    // text setting give its shortest and longest entry in bytes.
    const auto textLimits = [&](std::uint16_t ddmid, const char* name, std::uint16_t longest,
                                const char* deviceName) {
        // A range (style 6) of its two limits; the third item, the default, holds no value, so
        // the text has no default in the model and starts empty.
        m.Add(ddd::kKindFeature, ddmid,
              Feature{T(name),
                      6,
                      3,
                      0,
                      items({Item{T("Shortest"), 0, 0, 0, {}, {}, Value::U16(1), 0},
                             Item{T("Longest"), 0, 0, 0, {}, {}, Value::U16(longest), 0},
                             Item{T("None"), 0, 0, 0, {}, {}, Value::None(), 0}}),
                      {},
                      {},
                      0,
                      S(deviceName)});
    };
    textLimits(0x1436, "User Name", 32, "OWNERNAME");
    textLimits(0x1437, "Password", 12, "OWNERPASSWORD");
    textLimits(0x1438, "Account", 32, "OWNERACCOUNT");
    textLimits(0x1440, "Department Name", 24, "DEPARTMENTNAME");
    textLimits(0x1441, "Department Code", 12, "DEPARTMENTCODE");
    // A list feature of inline texts whose first item is the default.
    const auto choiceList = [&](std::uint16_t ddmid, const char* name,
                                std::vector<std::pair<const char*, Value>> values) {
        std::vector<Item> list;
        for (auto& [text, value] : values)
            list.push_back(Item{S(text), 0, 0, 0, {}, {}, std::move(value), 0});
        m.Add(ddd::kKindFeature, ddmid,
              Feature{S(name), 2, 1, 0, items(std::move(list)), {}, {}, 0, {}});
    };
    // Texts given inline, so that the resource library of the model without them serves.
    if (paperPageFeatures) {
        const auto choice = [&](std::uint16_t ddmid, const char* name, std::uint8_t style,
                                std::vector<std::pair<const char*, Value>> values,
                                std::uint16_t defaultItem = 1) {
            std::vector<Item> list;
            for (auto& [text, value] : values)
                list.push_back(Item{S(text), 0, 0, 0, {}, {}, std::move(value), 0});
            m.Add(ddd::kKindFeature, ddmid,
                  Feature{S(name), style, defaultItem, 0, items(std::move(list)), {}, {}, 0, {}});
        };
        // An on/off pair lists "On" first; these default to "Off".
        choice(0x0007, "Orientation", 2,
               {{"Portrait", Value::U16(1, ddd::kTypeInt16)},
                {"Landscape", Value::U16(2, ddd::kTypeInt16)}});
        // Ranges: minimum, maximum and step.
        choice(0x0107, "Zoom", 4,
               {{"25", Value::U16(25)}, {"400", Value::U16(400)}, {"1", Value::U16(1)}});
        choice(0x0501, "Zoom by Hand", 1, {{"On", Value::Flag(true)}, {"Off", Value::Flag(false)}},
               2);
        choice(0x010b, "Binding Edge", 2,
               {{"None", Value::Byte(0)}, {"Left", Value::Byte(1)}, {"Top", Value::Byte(2)}});
        // The nested sheet of the paper details takes its caption from this pseudo setting.
        choice(0x9010, "Paper Details", 1, {{"On", Value::U16(1)}, {"Off", Value::U16(0)}}, 2);
        choice(0x01cb, "Image Shift", 2, {{"Off", Value::Byte(0)}, {"On", Value::Byte(1)}});
        choice(0x0183, "Custom Margins", 1, {{"On", Value::Byte(1)}, {"Off", Value::Byte(0)}}, 2);
        std::vector<Item> papers;
        for (const auto& p : kPapers)
            papers.push_back(
                Item{S(p.name), ddd::kKindPaper, p.code, 0, {}, {}, Value::U16(p.code), 0});
        m.Add(ddd::kKindFeature, 0x0720,
              Feature{S("Paper"), 2, 1, 0, items(std::move(papers)), {}, {}, 0, {}});
        const std::pair<std::uint16_t, const char*> sides[] = {{0x0721, "Left Margin"},
                                                               {0x0722, "Right Margin"},
                                                               {0x0723, "Top Margin"},
                                                               {0x0724, "Bottom Margin"}};
        for (const auto& [ddmid, name] : sides)
            choice(ddmid, name, 4,
                   {{"0", Value::I32(0, ddd::kTypeInt32)},
                    {"1500", Value::I32(1500, ddd::kTypeInt32)},
                    {"1", Value::I32(1, ddd::kTypeInt32)}});
    }

    // Pages per sheet (295): the counts the page pipeline imposes. Their class (1, 4 and 16 keep
    // the page's direction, 2, 8 and 32 turn it) places the staples and holes, so a model without
    // the setting leaves no finishing position to map. Two pages a sheet and four or more take
    // page orders of their own (rules 27 and 28).
    {
        std::vector<Item> counts;
        for (const std::uint16_t count : {1, 2, 4, 8, 16, 32}) {
            std::vector<std::uint16_t> rules;
            if (count == 2) rules = {27};
            if (count > 2) rules = {28};
            counts.push_back(Item{S(std::to_string(count).c_str()),
                                  0,
                                  0,
                                  0,
                                  std::move(rules),
                                  {},
                                  Value::U16(count),
                                  0});
        }
        m.Add(ddd::kKindFeature, kNupCount,
              Feature{S("Pages per Sheet"), 2, 1, 0, items(std::move(counts)), {}, {}, 0, {}});
    }

    // Image quality. The qualities are those the resolution follows (257, 776 and 1288 print at
    // 600 dpi, 264 at 300 dpi) and the draft quality 1032.
    choiceList(0x010f, "Print Quality",
               {{"Standard", Value::U16(257)},
                {"Fine", Value::U16(776)},
                {"Super Fine", Value::U16(1288)},
                {"Fast", Value::U16(264)},
                {"Draft", Value::U16(1032)}});
    // The image mode (293): the photo mode has its own choice (390).
    choiceList(0x0125, "Image Mode",
               {{"Auto", Value::U16(0)},
                {"Text", Value::U16(1)},
                {"Photo", Value::U16(2)},
                {"Graphics", Value::U16(3)}});
    choiceList(0x0186, "Photo Mode", {{"Natural", Value::U16(0)}, {"Vivid", Value::U16(1)}});
    choiceList(0x0123, "Screening",
               {{"Auto", Value::U16(0)}, {"Smooth", Value::U16(1)}, {"Detail", Value::U16(2)}});
    // Grey text (1346) and smoothing (1289), off by default.
    for (const auto& [ddmid, name] :
         {std::pair<std::uint16_t, const char*>{0x0542, "Gray Text"}, {0x0509, "Smooth Edges"}}) {
        m.Add(ddd::kKindFeature, ddmid,
              Feature{S(name),
                      1,
                      2,
                      0,
                      items({Item{S("On"), 0, 0, 0, {}, {}, Value::Flag(true), 0},
                             Item{S("Off"), 0, 0, 0, {}, {}, Value::Flag(false), 0}}),
                      {},
                      {},
                      0,
                      {}});
    }
    // Whether each target takes its own adjustments (1314) or one set serves all, as at first.
    m.Add(ddd::kKindFeature, kAdjustPerGroup,
          Feature{S("Adjustments"),
                  1,
                  2,
                  0,
                  items({Item{S("Each Object Type"), 0, 0, 0, {}, {}, Value::Flag(true), 0},
                         Item{S("All Objects Alike"), 0, 0, 0, {}, {}, Value::Flag(false), 0}}),
                  {},
                  {},
                  0,
                  {}});
    // The colour adjustments: the target (272) they apply to, and brightness, saturation and
    // contrast for each target and in common (274-285), from -100 to 100 around 0.
    choiceList(0x0110, "Adjust",
               {{"Text", Value::U16(0)}, {"Graphics", Value::U16(1)}, {"Photo", Value::U16(2)}});
    const char* const adjustments[] = {"Brightness", "Saturation", "Contrast"};
    for (std::uint16_t ddmid = 0x0112; ddmid <= 0x011d; ++ddmid) {
        m.Add(
            ddd::kKindFeature, ddmid,
            Feature{S(adjustments[(ddmid - 0x0112) / 4]),
                    6,
                    3,
                    0,
                    items({Item{S("-100"), 0, 0, 0, {}, {}, Value::U16(0xFF9C, ddd::kTypeInt16), 0},
                           Item{S("100"), 0, 0, 0, {}, {}, Value::U16(100, ddd::kTypeInt16), 0},
                           Item{S("0"), 0, 0, 0, {}, {}, Value::U16(0, ddd::kTypeInt16), 0}}),
                    {},
                    {},
                    0,
                    {}});
    }
    // Colour matching: the intent (286) and the renderings of the two profiles (287, 288); the
    // density curves' colour (391).
    choiceList(0x011e, "Matching Intent",
               {{"Perceptual", Value::U16(0)},
                {"Saturation", Value::U16(1)},
                {"Colorimetric", Value::U16(2)}});
    for (std::uint16_t ddmid : {std::uint16_t{0x011f}, std::uint16_t{0x0120}})
        choiceList(ddmid, "Rendering",
                   {{"Perceptual", Value::U16(0)},
                    {"Saturation", Value::U16(1)},
                    {"Relative Colorimetric", Value::U16(2)},
                    {"Absolute Colorimetric", Value::U16(3)}});
    choiceList(0x0187, "Density Color",
               {{"Black", Value::U16(0)},
                {"Cyan", Value::U16(1)},
                {"Magenta", Value::U16(2)},
                {"Yellow", Value::U16(3)}});
    // The forms folder (1829): the sheets store a typed folder only within its feature's range
    // of lengths in bytes; it has no model default.
    m.Add(ddd::kKindFeature, 0x0725,
          Feature{S("Forms Folder"),
                  6,
                  3,
                  0,
                  items({Item{S("Shortest"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                         Item{S("Longest"), 0, 0, 0, {}, {}, Value::U16(127), 0},
                         Item{S("None"), 0, 0, 0, {}, {}, Value::None(), 0}}),
                  {},
                  {},
                  0,
                  {}});
    // The form's name (338), sent from the forms folder: at most eight characters.
    m.Add(ddd::kKindFeature, 0x0152,
          Feature{S("Form Name"),
                  6,
                  3,
                  0,
                  items({Item{S("Shortest"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                         Item{S("Longest"), 0, 0, 0, {}, {}, Value::U16(8), 0},
                         Item{S("None"), 0, 0, 0, {}, {}, Value::None(), 0}}),
                  {},
                  {},
                  0,
                  {}});

    // Copies (dmCopies, 12): the sheets check a typed number against the feature's first two
    // items, so the range the model's most copies (header attribute 4) gives stands here too.
    m.Add(ddd::kKindFeature, setting::kCopies,
          Feature{S("Copies"),
                  4,
                  1,
                  0,
                  items({Item{S("1"), 0, 0, 0, {}, {}, Value::U16(1, ddd::kTypeInt16), 0},
                         Item{S("999"), 0, 0, 0, {}, {}, Value::U16(999, ddd::kTypeInt16), 0},
                         Item{S("1"), 0, 0, 0, {}, {}, Value::U16(1, ddd::kTypeInt16), 0}}),
                  {},
                  {},
                  0,
                  {}});

    if (deviceSheetFeatures) AddDeviceSheetFeatures(m, items);

    const auto rule = [&](std::uint16_t number, Term trigger, std::uint16_t flags,
                          const char* message, std::vector<Condition> conditions,
                          std::vector<Term> actions = {}) {
        m.Add(
            ddd::kKindRuleA, number,
            Rule{std::move(trigger), flags, T(message), std::move(conditions), std::move(actions)});
    };
    const auto group = [](std::uint16_t g) { return static_cast<std::uint16_t>(g << 10); };
    const Term toCustom{1, kOutputPaper, Value::U16(kSampleCustomPaper)};
    const Term toUser{1, kOutputPaper, Value::U16(kSampleUserSize)};
    const Term always{0, 0, Value::None()};  // one iteration, no trigger test
    // Paper sizes against trays, media, resolution and colour.
    rule(3, Term{1, kPaperSize, Value::ListRef(2)}, 3, "Tray 3 holds Letter and A4 only.",
         {When(kInputTray, 1, Value::U16(kSampleTray3), 3)},
         {Term{1, kInputTray, Value::U16(kSampleAutoTray)}});
    rule(4, Term{1, kPaperSize, Value::ListRef(3)}, 7,
         "Legal and A3 take no transparencies or labels.",
         {When(kMediaType, 1, Value::U32(3), 2), When(kMediaType, 1, Value::U32(4), 3)});
    rule(5, Term{1, kPaperSize, Value::U16(kSampleA5, ddd::kTypeInt16)}, 2 | 0x200,
         "A5 feeds from Tray 1 or the bypass tray.", {When(kInputTray, 2, Value::ListRef(4), 4)},
         {Term{1, kInputTray, Value::U16(kSampleBypass)}});
    rule(6, Term{1, kPaperSize, Value::U16(kSampleA3, ddd::kTypeInt16)}, 8,
         "A3 in colour at 1200 dpi needs time.",
         {When(kResolution, 3, Value::U32((600u << 16) | 600u), 1),
          When(kColorMode, 4, Value::U16(2), 3)});
    rule(7, Term{4, kStaple, Value::U16(1)}, 9 | 0x100, "One single-sided copy is stapled.",
         {When(kCopies, 5, Value::U16(2, ddd::kTypeInt16), 1),
          When(kDuplex, 6, Value::U16(1, ddd::kTypeInt16), 3)});
    // The custom and user-defined output papers against trays and size ranges.
    rule(8, toCustom, 10, "Custom Paper 1 does not fit the feeder.",
         {When(kInputTray, 7, Value::U16(kSampleFeeder), 3)},
         {Term{1, kInputTray, Value::U16(kSampleBypass)}});
    rule(9, toCustom, 11, "Custom Paper 1 does not fit the second tray.",
         {When(kSecondSourceOn, 8, Value::Flag(true), 3)});
    rule(10, toCustom, 12, "Custom Paper 1 is outside its size range.",
         {When(kOutputPaper, 9, Value::U16(kSampleCustomPaper), 3)});
    rule(11, Term{0, kOutputPaper, Value::None()}, 13, "The paper is outside the output range.",
         {When(kOutputPaper, 9, Value::None(), 3)});
    rule(12, toUser, 14, "User Size does not fit the tray.",
         {When(kInputTray, 11, Value::U16(kSampleFeeder), 2),
          When(kInputTray, 12, Value::U16(kSampleBypass), 3)});
    rule(13, toUser, 5 | 0x4000, "User Size resets the tray.",
         {When(kInputTray, 10, Value::U16(kSampleFeeder), 3)},
         {Term{1, kInputTray, Value::U16(0x8000)}});
    // Fit-check groups 1-9; rules without conditions fire when their item is chosen.
    rule(14, toCustom, 3 | group(1), "Custom Paper 1 does not fit the source tray.", {});
    rule(15, toCustom, 2 | group(2), "Custom Paper 1 does not fit the second tray.", {});
    rule(16, toCustom, 4 | group(3), "Custom Paper 1 does not fit the output bin.", {});
    rule(17, toCustom, 6 | group(4), "Custom Paper 1 is outside the paper's sizes.", {});
    rule(18, always, 3 | group(5), "The cover paper does not fit the bypass tray.", {});
    rule(19, always, 3 | group(6), "The insert paper does not fit the inserter.", {});
    rule(20, always, 4 | group(7), "The insert paper does not fit the output bin.", {});
    rule(21, always, 4 | group(8), "The cover paper does not fit the output bin.", {});
    rule(22, always, 7 | group(9), "The paper does not fit the banner tray.", {});
    // The envelope feeder of dmDefaultSource feeds single-sided jobs only.
    rule(23, Term{1, 0x000d, Value::U16(5, ddd::kTypeInt16)}, 1,
         "The envelope feeder prints single-sided only.",
         {When(kDuplex, 4, Value::U16(2, ddd::kTypeInt16), 3)});
    // Staple (0x0140): two staples along an edge or one across a corner, round the page in the
    // order the finishing maps turn them when the page turns.
    {
        std::vector<Item> positions{Item{T("Off"), 0, 0, 0, {}, {}, Value::U16(0), 0}};
        const char* const names[] = {"2 at Left",  "Top Left",     "2 at Top",    "Top Right",
                                     "2 at Right", "Bottom Right", "2 at Bottom", "Bottom Left"};
        for (std::uint16_t k = 0; k < std::size(names); ++k)
            positions.push_back(Item{T(names[k]),
                                     0,
                                     0,
                                     0,
                                     {2, 7},
                                     {},
                                     Value::U16(static_cast<std::uint16_t>(k + 1)),
                                     0});
        feature(kStaple, "Staple", 1, 0, std::move(positions), {2}, "STAPLE");
    }
    // The page order of several pages a sheet (264): left to right and right to left for two,
    // the four orders of rows and columns for four and more; none for one page a sheet. A new
    // count takes the first order of its kind when the order in force is not one of them.
    feature(kNupOrder, "Page Order", 2, 0,
            {Item{T("Left to Right"), 0, 0, 0, {24}, {}, Value::U16(1), 0},
             Item{T("Right to Left"), 0, 0, 0, {24}, {}, Value::U16(2), 0},
             Item{T("Right, then Down"), 0, 0, 0, {25}, {}, Value::U16(3), 0},
             Item{T("Down, then Right"), 0, 0, 0, {25}, {}, Value::U16(4), 0},
             Item{T("Left, then Down"), 0, 0, 0, {25}, {}, Value::U16(5), 0},
             Item{T("Down, then Left"), 0, 0, 0, {25}, {}, Value::U16(6), 0}},
            {26}, "PAGEORDER");
    rule(24, always, 6, "This order is for two pages a sheet.",
         {When(kNupCount, 2, Value::U16(2), 1), When(kNupCount, 2, Value::U16(1), 3)});
    rule(25, always, 6, "This order is for four pages a sheet or more.",
         {When(kNupCount, 5, Value::U16(4), 1), When(kNupCount, 2, Value::U16(1), 3)});
    rule(26, always, 1, "One page a sheet has no page order.",
         {When(kNupCount, 1, Value::U16(1), 3)});
    rule(27, always, 4, "Two pages a sheet go left to right.",
         {When(kNupOrder, 4, Value::U16(3), 3)}, {Term{1, kNupOrder, Value::U16(1)}});
    rule(28, always, 4, "Four pages a sheet or more go right, then down.",
         {When(kNupOrder, 5, Value::U16(3), 3)}, {Term{1, kNupOrder, Value::U16(3)}});
    // The page layout (321) the renderer imposes: normal pages, a booklet or a poster, listed in
    // the order of the page layout dialog's buttons. The poster's size and crop marks count only
    // for a poster, the booklet's direction, signatures, sheets per signature and creep only for
    // a booklet; the sheets of a signature only where the booklet is split, the creep only while
    // its correction is on.
    const auto plain = [](const char* name, Value value) {
        return Item{S(name), 0, 0, 0, {}, {}, std::move(value), 0};
    };
    const auto range = [&](std::uint16_t ddmid, const char* name, std::uint16_t low,
                           std::uint16_t high, std::uint16_t initial,
                           std::vector<std::uint16_t> kind7) {
        m.Add(ddd::kKindFeature, ddmid,
              Feature{T(name),
                      6,
                      3,
                      0,
                      items({plain("Lowest", Value::U16(low)), plain("Highest", Value::U16(high)),
                             plain("Default", Value::U16(initial))}),
                      std::move(kind7),
                      {},
                      0,
                      Str{}});
    };
    const std::vector<Item> onOff{plain("On", Value::Flag(true)), plain("Off", Value::Flag(false))};
    feature(kPageLayout, "Page Layout", 2, 0,
            {plain("Normal", Value::U16(0)), plain("Booklet", Value::U16(2)),
             plain("Poster", Value::U16(1))},
            {}, "");
    m.Add(ddd::kKindFeature, kLayoutGrid,
          Feature{T("Poster Size"),
                  2,
                  1,
                  0,
                  items({plain("2 x 2 Pages", Value::U16(0x0202)),
                         plain("3 x 3 Pages", Value::U16(0x0303)),
                         plain("4 x 4 Pages", Value::U16(0x0404))}),
                  {29},
                  {},
                  0,
                  Str{}});
    m.Add(ddd::kKindFeature, kPosterCropMarks,
          Feature{T("Print Crop Marks"), 1, 2, 0, items(onOff), {29}, {}, 0, Str{}});
    feature(kBookletDirection, "Booklet Direction", 2, 0,
            {plain("Left to Right", Value::U16(0)), plain("Right to Left", Value::U16(1))}, {30},
            "");
    feature(kSignatureMode, "Signatures", 2, 0,
            {plain("Whole Booklet", Value::Byte(0)), plain("Sheets per Signature", Value::Byte(2)),
             plain("Subsets", Value::Byte(1))},
            {30}, "");
    range(kSignatureSheets, "Sheets per Signature", 1, 10, 5, {31});
    m.Add(ddd::kKindFeature, kCreepOn,
          Feature{T("Creep Correction"), 1, 2, 0, items(onOff), {30}, {}, 0, Str{}});
    range(kBookletCreep, "Creep", 0, 50, 0, {32});
    rule(29, always, 1, "Only a poster has a poster size and crop marks.",
         {When(kPageLayout, 2, Value::U16(1), 3)});
    rule(30, always, 1, "Only a booklet has a direction, signatures and creep correction.",
         {When(kPageLayout, 2, Value::U16(2), 3)});
    rule(31, always, 1, "Only a booklet split into signatures or subsets counts their sheets.",
         {When(kPageLayout, 2, Value::U16(2), 2), When(kSignatureMode, 1, Value::Byte(0), 3)});
    rule(32, always, 1, "The creep counts only while its correction is on.",
         {When(kPageLayout, 2, Value::U16(2), 2), When(kCreepOn, 1, Value::Flag(false), 3)});

    // Kind 8: a change into a state from outside it.
    m.Add(ddd::kKindRuleB, 2,
          Rule{Term{1, kPaperSize, Value::U16(kSampleA3, ddd::kTypeInt16)},
               4,
               T("A3 prints on A3."),
               {When(kOutputPaper, 2, Value::U16(kAsPaperSize), 3)},
               {Term{1, kOutputPaper, Value::U16(kAsPaperSize)},
                Term{1, kInputTray, Value::U16(0x8000)}}});
    m.Add(ddd::kKindRuleB, 3,
          Rule{Term{1, kOutputPaper, Value::U16(kAsPaperSize)},
               9,
               T("The paper size returns to its default."),
               {When(kOutputPaper, 1, Value::U16(kAsPaperSize), 3)},
               {Term{1, kPaperSize, Value::U16(0x8001, ddd::kTypeInt16)}}});
    return item;
}

// A feature whose items carry their texts inline, under item keys from `*item` on, which it
// moves past them.
void AddInlineFeature(ModelWriter& m, std::uint16_t* item, std::uint16_t ddmid, const char* name,
                      std::uint8_t style, std::uint16_t defaultItem,
                      std::vector<std::pair<const char*, Value>> values) {
    std::vector<std::uint16_t> keys;
    for (auto& [text, value] : values) {
        keys.push_back(*item);
        m.Add(ddd::kKindItem, (*item)++, Item{S(text), 0, 0, 0, {}, {}, std::move(value), 0});
    }
    m.Add(ddd::kKindFeature, ddmid,
          Feature{S(name), style, defaultItem, 0, std::move(keys), {}, {}, 0, {}});
}

// --- watermark and annotation ---
// The choices of the Watermark tab, its text and image dialogs and the annotation dialog. The
// places are the layout codes the page decoration reads (0x100 left, 0x200 centre, 0x300 right;
// 1 top, 2 middle, 3 bottom), listed in the order of the dialogs' radio buttons; the colour
// choices 1-7 are the preset colours and 8 the custom one. Font heights are in points, as
// the built-in watermarks store them, so a face's size and the list's entry are one value. Texts
// are inline, so that the resource library of the model without them serves. Returns the next free
// item key.
std::uint16_t AddSampleWatermarkFeatures(ModelWriter& m, std::uint16_t item) {
    const auto feature = [&](std::uint16_t ddmid, const char* name, std::uint8_t style,
                             std::uint16_t defaultItem,
                             std::vector<std::pair<const char*, Value>> values) {
        AddInlineFeature(m, &item, ddmid, name, style, defaultItem, std::move(values));
    };
    // An on/off pair ("On" first), off by default.
    const auto onOff = [&](std::uint16_t ddmid, const char* name) {
        feature(ddmid, name, 1, 2, {{"On", Value::Flag(true)}, {"Off", Value::Flag(false)}});
    };
    const auto points = [&](std::uint16_t ddmid, const char* name, std::uint16_t defaultItem,
                            std::initializer_list<int> sizes) {
        std::vector<std::pair<const char*, Value>> values;
        std::vector<std::string> texts;
        texts.reserve(sizes.size());  // the names stay put until the items are added
        for (int size : sizes) {
            texts.push_back(std::to_string(size));
            values.emplace_back(texts.back().c_str(), Value::I32(size, ddd::kTypeLong32));
        }
        feature(ddmid, name, 2, defaultItem, std::move(values));
    };

    // The watermark. Name and text are ranges of their length in bytes, with no default.
    const auto textLimits = [&](std::uint16_t ddmid, const char* name, std::uint16_t longest) {
        feature(ddmid, name, 6, 3,
                {{"Shortest", Value::U16(0)},
                 {"Longest", Value::U16(longest)},
                 {"None", Value::None()}});
    };
    textLimits(297, "Name", 32);
    textLimits(299, "Text", 64);
    feature(300, "Color", 2, 1,
            {{"Red", Value::U16(1)},
             {"Orange", Value::U16(2)},
             {"Yellow", Value::U16(3)},
             {"Green", Value::U16(4)},
             {"Blue", Value::U16(5)},
             {"Purple", Value::U16(6)},
             {"Black", Value::U16(7)},
             {"Custom", Value::U16(8)}});
    feature(302, "Frame", 2, 1,
            {{"None", Value::U16(0)}, {"Rectangle", Value::U16(1)}, {"Circle", Value::U16(2)}});
    feature(303, "Position", 2, 5,
            {{"Top Left", Value::U16(0x101)},
             {"Top Center", Value::U16(0x201)},
             {"Top Right", Value::U16(0x301)},
             {"Middle Left", Value::U16(0x102)},
             {"Center", Value::U16(0x202)},
             {"Middle Right", Value::U16(0x302)},
             {"Bottom Left", Value::U16(0x103)},
             {"Bottom Center", Value::U16(0x203)},
             {"Bottom Right", Value::U16(0x303)}});
    points(306, "Size", 6, {12, 24, 36, 48, 60, 72, 96, 120, 144, 200, 300});
    feature(
        307, "Bold", 1, 2,
        {{"On", Value::I32(700, ddd::kTypeLong32)}, {"Off", Value::I32(400, ddd::kTypeLong32)}});
    feature(308, "Italic", 1, 2, {{"On", Value::Byte(1)}, {"Off", Value::Byte(0)}});
    // Ranges of a minimum, a maximum and the default. The angle is in tenths of a degree, the
    // image's scale in tenths of a percent (each shown tenfold smaller).
    feature(311, "Angle", 6, 3,
            {{"-90", Value::I32(-900, ddd::kTypeLong32)},
             {"90", Value::I32(900, ddd::kTypeLong32)},
             {"0", Value::I32(0, ddd::kTypeLong32)}});
    onOff(0x0506, "First Page Only");
    onOff(0x0507, "Light Tint");
    onOff(0x0508, "Repeat");
    feature(0x0740, "Scale", 6, 3,
            {{"10", Value::U16(100)}, {"400", Value::U16(4000)}, {"100", Value::U16(1000)}});

    // The annotation: six items, each with its place; its size, weight, slant and colour.
    const char* const annotationItems[] = {"User Name",   "User/Computer", "Document Name",
                                           "Page Number", "Date",          "Time"};
    for (std::uint16_t k = 0; k < 6; ++k)
        onOff(static_cast<std::uint16_t>(0x0510 + k), annotationItems[k]);
    for (std::uint16_t k = 0; k < 6; ++k)
        feature(static_cast<std::uint16_t>(351 + k), "Position", 2, 1,
                {{"Top Left", Value::U16(0x101)},
                 {"Top Center", Value::U16(0x201)},
                 {"Top Right", Value::U16(0x301)},
                 {"Bottom Left", Value::U16(0x103)},
                 {"Bottom Center", Value::U16(0x203)},
                 {"Bottom Right", Value::U16(0x303)}});
    // 24 points, the size of the driver's default font the annotation starts with.
    points(359, "Size", 10, {6, 8, 9, 10, 12, 14, 16, 18, 20, 24});
    feature(
        360, "Bold", 1, 2,
        {{"On", Value::I32(700, ddd::kTypeLong32)}, {"Off", Value::I32(400, ddd::kTypeLong32)}});
    feature(361, "Italic", 1, 2, {{"On", Value::Byte(1)}, {"Off", Value::Byte(0)}});
    feature(373, "Color", 2, 1,
            {{"Black", Value::U32(0x000000)},
             {"Red", Value::U32(0x0000FF)},
             {"Green", Value::U32(0x008000)},
             {"Blue", Value::U32(0xFF0000)},
             {"Gray", Value::U32(0x808080)}});
    return item;
}
// --- end of watermark and annotation ---

// --- density curves and Page 13's scale ---
// The density curves of the Image quality page: their switch (1315, off) and the three rows of
// each colour (401-403 black, 392-394 cyan, 395-397 magenta, 398-400 yellow). A row is stored as
// one bit of its byte of a 32-bit word and shown as that bit's exponent code on the row's base
// (1, 256, 65536): a range from base / 2, the code -4 of no cell, to base x 64, the code 3 of all
// seven, and code 0 (four cells) by default. Page 13's scale: its switch (1324, off), which its
// feature list offers, and dmScale (11) from 25 to 400 percent, 100 by default. Returns the next
// free item key.
std::uint16_t AddSampleDensityAndScaleFeatures(ModelWriter& m, std::uint16_t item) {
    const auto feature = [&](std::uint16_t ddmid, const char* name, std::uint8_t style,
                             std::uint16_t defaultItem,
                             std::vector<std::pair<const char*, Value>> values) {
        AddInlineFeature(m, &item, ddmid, name, style, defaultItem, std::move(values));
    };
    feature(0x0523, "Density Curves", 1, 2,
            {{"On", Value::Flag(true)}, {"Off", Value::Flag(false)}});
    // The rows are named alike for each colour: the page's list names the colour.
    const char* const rows[] = {"Highlights", "Midtones", "Shadows"};
    for (const std::uint16_t first : {401, 392, 395, 398}) {
        for (std::uint16_t row = 0; row < 3; ++row) {
            const std::uint32_t base = 1u << (8 * row);
            feature(static_cast<std::uint16_t>(first + row), rows[row], 6, 3,
                    {{"-4", Value::U32(base / 2)},
                     {"3", Value::U32(base * 64)},
                     {"0", Value::U32(base * 8)}});
        }
    }
    feature(0x052c, "Scaling", 1, 2, {{"On", Value::Flag(true)}, {"Off", Value::Flag(false)}});
    feature(0x000b, "Scale", 6, 3,
            {{"25", Value::U16(25, ddd::kTypeInt16)},
             {"400", Value::U16(400, ddd::kTypeInt16)},
             {"100", Value::U16(100, ddd::kTypeInt16)}});
    return item;
}
// --- end of density curves and Page 13's scale ---

// --- job types and favorites ---
// A 16 x 16 picture of a favorite's line: a sheet with a few lines of text and a mark of the
// given colour at its foot, its 24 bits above their mask (one 32-bit word a row; a set bit
// leaves the list's own background, where the drawing is clear).
Bytes FavoritePicture(DevicePen mark) {
    constexpr int kSide = 16;
    // The lists' rows are 15 pixels high: the last row stays clear.
    std::vector<DeviceBox> boxes{{2, 0, 12, 14, kEdge}, {3, 1, 11, 13, kPaper}};
    for (int y = 3; y <= 9; y += 3)
        boxes.push_back({5, y, 9, y, kEdge});
    boxes.push_back({8, 9, 15, 14, kEdge});
    boxes.push_back({9, 10, 14, 13, mark});
    Bytes dib = DrawDevicePicture(kSide, kSide, boxes);
    Bytes mask;
    for (int row = 0; row < kSide; ++row) {
        std::uint8_t* line = dib.data() + 40 + row * kSide * 3;
        std::uint8_t word[4] = {};
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = line + x * 3;
            if (p[0] != kClear.blue || p[1] != kClear.green || p[2] != kClear.red) continue;
            word[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            p[0] = p[1] = p[2] = 0;
        }
        mask.insert(mask.end(), word, word + 4);
    }
    dib[8] = 2 * kSide;  // the header's height counts the mask's rows too
    dib.insert(dib.end(), mask.begin(), mask.end());
    return dib;
}

// The job types of the main page (setting 334, in the order of their values; the direct-fax
// sister adds its fax job, type 5) and the favorites list (36888): its items before the last
// are the presets, each text a name, a carriage return and a comment, each value the key of the
// preset record whose settings it lays over the model's defaults; the last item stands for the
// user's own favorites. Returns the next free item key.
std::uint16_t AddSampleJobFeatures(ModelWriter& m, std::uint16_t item, bool directFax) {
    std::vector<std::pair<const char*, Value>> jobTypes{{"Normal Print", Value::Byte(0)},
                                                        {"Secure Print", Value::Byte(1)},
                                                        {"Sample Print", Value::Byte(2)},
                                                        {"Box Print", Value::Byte(3)},
                                                        {"Delayed Print", Value::Byte(4)}};
    if (directFax) jobTypes.push_back({"Fax", Value::Byte(5)});
    AddInlineFeature(m, &item, setting::kJobType, "Job Type", 1, 1, std::move(jobTypes));
    // The first preset is the favorite the others are measured against; the second, favorite
    // number 2, takes the settings of each sheet closed with OK.
    m.Add(ddd::kKindPreset, 2, Preset{S("Standard"), {}});
    m.Add(ddd::kKindPreset, 3, Preset{S("Last Used"), {}});
    const std::pair<const char*, DevicePen> favorites[] = {
        {"Standard\rThe printer's own defaults", kPanel},
        {"Last Used\rThe settings last chosen with OK", {120, 120, 126}},
        {"Eco\r2-sided in grayscale", {60, 150, 60}},
        {"Own favorite", {230, 160, 30}}};
    const std::uint16_t presetKeys[] = {2, 3, 1, 0};
    std::vector<std::uint16_t> keys;
    for (std::uint16_t n = 0; n < std::size(favorites); ++n) {
        // Item picture 1 is the sample's record of four bytes that no item shows.
        const auto picture = static_cast<std::uint16_t>(2 + n);
        m.Add(ddd::kKindItemPicture, picture, ItemPicture{FavoritePicture(favorites[n].second)});
        keys.push_back(item);
        m.Add(ddd::kKindItem, item++,
              Item{S(favorites[n].first), 0, 0, 0, {}, {}, Value::U16(presetKeys[n]), picture});
    }
    m.Add(ddd::kKindFeature, kFavoritePresetSetting,
          Feature{S("Favorites"), 1, 1, 0, std::move(keys), {}, {}, 0, {}});
    return item;
}
// --- end of job types and favorites ---

// The paper types of the bypass tray and of the automatic tray selection, by the keys of the base
// file's media; the automatic selection's first type leaves the choice to the printer.
std::uint16_t AddSamplePaperTypeFeatures(ModelWriter& m, std::uint16_t item) {
    std::vector<std::pair<const char*, Value>> bypass;
    std::vector<std::pair<const char*, Value>> automatic{
        {"Not Specified", Value::U16(kSampleAnyMedia)}};
    for (std::uint16_t k = 1; k <= std::size(kSampleMedia); ++k) {
        bypass.push_back({kSampleMedia[k - 1], Value::U16(k)});
        automatic.push_back(bypass.back());
    }
    AddInlineFeature(m, &item, setting::kMediaOfTray, "Bypass Paper Type", 2, 1, std::move(bypass));
    AddInlineFeature(m, &item, setting::kMediaOfJob, "Auto Select Paper Type", 2, 1,
                     std::move(automatic));
    return item;
}
}  // namespace

SampleModel BuildSampleModel(bool resourceTexts, SampleCapabilities extra, bool directFax) {
    SampleModel out;
    std::uint16_t nextId = 1000;
    auto T = [&](const char* text) {
        if (!resourceTexts) return Str::Inline(text);
        out.strings.emplace_back(nextId, text);
        return Str::Resource(1, nextId++);
    };

    // Base file: device fonts, media and the punch feature shared with sister models.
    ModelWriter base;
    base.ownLocation = ddd::kLocationBase;
    base.formatVersion = kFormat;
    base.versionText = "VQ:1:4:210";
    base.modelName = "P 5000 series";
    // Device fonts of several families and pitches, each under the 16-byte PCL XL name the
    // printer knows it by (a face the printer lacks it would print in Courier). "CG Times Bold"
    // follows its family's first face, so only that first face is offered; it carries one
    // value and so prints with the name and symbol set of the record before it. Mincho, of
    // Shift-JIS, is a font of the direct-fax sister alone, where the fax cover sets its text.
    FontMetrics courierMetrics = FontMetrics::Named("Courier", "Courier", "1001");
    courierMetrics.pitchAndFamily = 0x30;  // modern, fixed pitch
    courierMetrics.averageWidth = courierMetrics.maximumWidth = 600;
    courierMetrics.widths.assign(95, 600);
    courierMetrics.capHeight = 560;
    courierMetrics.xHeight = 420;
    courierMetrics.underscoreSize = 50;
    courierMetrics.strikeOutBase = 600;
    courierMetrics.strikeOutSize = 50;
    courierMetrics.ascent = 800;
    FontMetrics gothicMetrics = courierMetrics;
    gothicMetrics.face = gothicMetrics.family = "Letter Gothic";
    gothicMetrics.id = "1002";
    gothicMetrics.averageWidth = gothicMetrics.maximumWidth = 500;
    gothicMetrics.widths.assign(95, 500);
    FontMetrics timesMetrics = FontMetrics::Named("CG Times", "CG Times", "1010");
    timesMetrics.pitchAndFamily = 0x11;  // roman, proportional
    timesMetrics.maximumWidth = 1000;
    // The widths of codes 32-126 are the advances the printer's own faces take, so that text
    // the driver places by them meets the glyphs the printer draws.
    timesMetrics.widths = {
        295, 333, 463, 500, 500, 888, 778, 333, 333, 333, 500, 888, 333,  333, 333,  333,
        500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 333, 333, 1000, 888, 1000, 445,
        888, 722, 630, 685, 740, 630, 593, 722, 740, 333, 388, 703, 630,  907, 740,  722,
        575, 722, 667, 537, 630, 740, 722, 945, 722, 722, 648, 333, 333,  333, 500,  500,
        500, 445, 500, 445, 500, 445, 333, 500, 500, 278, 278, 500, 278,  778, 500,  500,
        500, 500, 370, 388, 278, 500, 500, 722, 500, 500, 445, 445, 500,  445, 1000,
    };
    timesMetrics.kerning = {{'A', 'V', -80}, {'V', 'A', -80}};
    timesMetrics.capHeight = 662;
    timesMetrics.xHeight = 450;
    timesMetrics.underscoreSize = 50;
    FontMetrics timesBoldMetrics = timesMetrics;
    timesBoldMetrics.face = "CG Times Bold";
    timesBoldMetrics.id = "1011";
    timesBoldMetrics.weight = 700;
    timesBoldMetrics.widths = {
        295, 333, 463, 500, 500, 888, 833, 333,  333, 333, 500, 888, 333,  333, 333,  333,
        500, 500, 500, 500, 500, 500, 500, 500,  500, 500, 333, 333, 1000, 888, 1000, 500,
        888, 722, 667, 722, 722, 667, 612, 778,  778, 388, 482, 778, 667,  945, 722,  778,
        612, 778, 722, 555, 667, 722, 722, 1000, 722, 722, 667, 333, 333,  333, 500,  500,
        500, 500, 555, 445, 555, 445, 352, 500,  555, 278, 333, 555, 278,  833, 555,  500,
        555, 555, 445, 388, 333, 555, 500, 722,  500, 500, 445, 500, 500,  500, 1000,
    };
    FontMetrics universMetrics = FontMetrics::Named("Univers", "Univers", "1020");
    universMetrics.pitchAndFamily = 0x21;  // swiss, proportional
    universMetrics.maximumWidth = 1000;
    universMetrics.widths = {
        332,  333, 500, 630, 630, 1000, 760, 333,  333, 333, 630, 1000, 333,  333,  333,  333,
        630,  630, 630, 630, 630, 630,  630, 630,  630, 630, 333, 333,  1000, 1000, 1000, 518,
        1000, 740, 630, 703, 722, 575,  555, 740,  722, 278, 555, 667,  537,  907,  722,  760,
        593,  778, 648, 648, 630, 722,  722, 1000, 722, 685, 612, 333,  333,  333,  500,  500,
        630,  537, 575, 537, 575, 537,  370, 575,  575, 240, 240, 537,  240,  870,  575,  575,
        575,  575, 352, 500, 370, 575,  555, 870,  555, 555, 482, 445,  500,  445,  1000,
    };
    // Codes above the direct table: the euro by a pair, Latin-1 letters by a range and the
    // dashes by a segment.
    universMetrics.pairs = {{0x80, 556}};
    universMetrics.ranges = {{0xC0, 0xDD, 667}};
    universMetrics.segments = {{0x96, {556, 1000}}};
    FontMetrics minchoMetrics = FontMetrics::Named("Mincho", "Mincho", "2001");
    minchoMetrics.charSet = 0x80;         // Shift-JIS
    minchoMetrics.pitchAndFamily = 0x10;  // roman, fixed pitch
    minchoMetrics.maximumWidth = 1000;    // single-byte codes take half of it
    minchoMetrics.averageWidth = 500;
    minchoMetrics.firstCode = 0x20;
    minchoMetrics.lastCode = 0xDF;
    minchoMetrics.widths.assign(0xDF - 0x20 + 1, 500);
    minchoMetrics.ranges = {{0x8140, 0x9FFC, 1000}, {0xE040, 0xEAA4, 1000}};
    auto font = [&](const char* name, const char* second, std::vector<Str> facesA,
                    const FontMetrics& metrics, std::uint16_t flags, std::vector<Value> values) {
        return DeviceFont{
            S(name), S(second),        std::move(facesA), {}, {}, EncodeFontMetrics(metrics),
            flags,   std::move(values)};
    };
    std::vector<DeviceFont> fonts = {
        font("Courier", "Courier PS", {S("Courier New"), S("Courier")}, courierMetrics, 0x0001,
             {Value::Text(S("Courier         ")), Value::U16(590)}),
        font("Letter Gothic", "LetterGothic", {S("Lucida Console")}, gothicMetrics, 0x0001,
             {Value::Text(S("LetterGothic    ")), Value::U16(590)}),
        font("CG Times", "CGTimes", {S("Times New Roman"), S("Times")}, timesMetrics, 0x0002,
             {Value::Text(S("CG Times        ")), Value::U16(590)}),
        font("CG Times Bold", "CGTimes Bold", {}, timesBoldMetrics, 0x0002,
             {Value::Text(S("CG Times      Bd"))}),
        font("Univers", "Univers", {S("Arial")}, universMetrics, 0x0002,
             {Value::Text(S("Univers       Md")), Value::U16(629)}),
    };
    if (directFax)
        fonts.push_back(font("Mincho", "Mincho", {}, minchoMetrics, 0x0001,
                             {Value::Text(S("Mincho")), Value::U16(0)}));
    // Each metrics block carries its font's number in the first word of its head, by which the
    // fax cover names its fonts.
    for (std::uint16_t k = 1; k <= fonts.size(); ++k) {
        DeviceFont font = fonts[k - 1];
        font.metrics[0] = static_cast<std::uint8_t>(k);
        font.metrics[1] = static_cast<std::uint8_t>(k >> 8);
        base.Add(ddd::kKindDeviceFont, k, font);
    }
    // The flag lets a medium feed from the bypass tray for a sheet the driver adds (a cover's
    // back) and keeps the banner dialog's note away; labels are kept out of it.
    const char* deviceMedia[] = {"PLAIN", "THICK", "TRANSPARENCY", "LABELS", "RECYCLED"};
    for (std::uint16_t i = 0; i < std::size(kSampleMedia); ++i)
        base.Add(ddd::kKindMedia, static_cast<std::uint16_t>(i + 1),
                 Media{S(kSampleMedia[i]), static_cast<std::uint8_t>(i == 3 ? 0 : 1),
                       S(deviceMedia[i])});
    // Punch (0x0155) with its items; item keys 40-44 are their positions in the model's table.
    // Its values are the edges of the page, in the order the finishing maps turn them with the
    // page; how many holes the punch makes is the device's own (setting 0x1422).
    base.Add(ddd::kKindFeature, 0x0155,
             Feature{S("Punch"), 1, 1, 0, {40, 41, 42, 43, 44}, {}, {}, 0, S("PUNCH")});
    const char* const punchEdges[] = {"Off", "Left", "Top", "Right", "Bottom"};
    for (std::uint16_t k = 0; k < std::size(punchEdges); ++k)
        base.Add(ddd::kKindItem, static_cast<std::uint16_t>(40 + k),
                 Item{S(punchEdges[k]), 0, 0, 0, {}, {}, Value::U16(k), 0});
    out.base = base.Build();

    ModelWriter m;
    m.formatVersion = kFormat;
    m.firstName = "DDD";
    m.versionText = "VQ:2:1:1030";
    m.modelName = "P 5000/X-1";
    m.baseName = out.baseFileName;

    m.SetNumber(ddd::kAttrModelBitmap, 1);     // model picture
    m.SetNumber(ddd::kAttrPjlBaseSize, 1024);  // job header base size
    m.SetNumber(ddd::kAttrMaxCopies, 999);     // copies
    m.SetNumber(ddd::kAttrColorClass, 2);      // colour
    m.SetNumber(ddd::kAttrDevmodeSwitch, 1);
    m.SetNumber(ddd::kAttrDeviceSettingMask,
                0x00000047);  // installable options 0x1001-0x1003 and 0x1007
    m.SetStrings(ddd::kAttrColorProfile, {S("P5000X1.icm")});
    m.SetNumber(ddd::kAttrPrintRate, 50);  // pages per minute
    m.SetStrings(ddd::kAttrModelString0, {S("P 5000/X-1 PCL XL")});
    m.SetStrings(ddd::kAttrModelString0 + 1, {S("VQ")});
    m.SetStrings(ddd::kAttrModelString0 + 2, {S("vqrender.dll")});
    m.SetStrings(ddd::kAttrModelString0 + 3, {S("vqjobhdr.dll")});
    m.SetStrings(ddd::kAttrModelString0 + 4, {S("P5000X1")});
    m.SetStrings(ddd::kAttrModelString0 + 5, {S("")});
    m.SetNumber(ddd::kAttrFaxClass, directFax ? kSampleStoredFaxClassDirect : 0);
    if (directFax) {
        // The cover's two fonts (Mincho, then Courier) and its ready-made form.
        m.SetArray(kSampleAttrCoverFonts, {kSampleCoverFont1, kSampleCoverFont2});
        m.SetStrings(kSampleAttrCoverForm, {S(kSampleCoverFormFile)});
    }
    m.SetNumber(ddd::kAttrFaxFactorA, 2);
    m.SetNumber(ddd::kAttrFaxFactorB, 1);
    // Bit 24: a job owned by the login user shows that name, read-only, on the Account page.
    // Bit 29: the printer takes TrueType glyphs that carry their own horizontal metrics, so a
    // downloaded font's header needs no "hhea" or "hmtx".
    m.SetNumber(ddd::kAttrCapabilityWord0,
                (1u << 4) | (1u << 18) | (1u << 22) | (1u << 24) | (1u << 29) | extra.word0);
    m.SetStrings(ddd::kAttrOpenDocument, {S("P5000X1.htm")});
    m.SetStrings(ddd::kAttrRegistryKeyPath, {S("Software\\VQ\\P 5000_X-1\\")});
    m.SetStrings(ddd::kAttrVersionTitle, {S("P 5000/X-1 Printer Driver")});
    m.SetStrings(ddd::kAttrVersionText, {S("Version 2.1")});
    m.SetStrings(ddd::kAttrUserKeyPrefix, {S("Software\\VQ\\Users")});
    m.SetArray(ddd::kAttrPageValues, {1, 2, 3});
    m.SetStrings(ddd::kAttrResourceLibraries, {S("P5000X1R.DLL")});
    m.SetStrings(ddd::kAttrMoreStrings, {S("vqautocfg.dll"), S("vqsnmp.dll"), S("vqstatus.dll")});
    // The object identifier prefix of the model's printers, by which the auto-configuration
    // module knows one when it finds it.
    m.SetStrings(ddd::kAttrDeviceConfigText, {S("1.3.6.1.4.1.32473.1.11.93.1.27.35")});
    m.SetStrings(ddd::kAttrVersionModel, {S("P 5000/X-1")});
    // Bits 32 and 34; bit 51 leaves the paper details' page of settings the model has none of.
    m.SetArray(ddd::kAttrCapabilityWord1, {(1u << 0) | (1u << 2) | (1u << 19) | extra.word1});
    m.SetNumber(ddd::kAttrSecondBitmap, 1);
    m.SetNumber(ddd::kAttrPaperListMax, 64);

    // Size pairs: papers (size, printable area, margins) and trays.
    std::uint16_t pairKey = 1;
    std::uint16_t paperPairs[6][3];
    for (int i = 0; i < 6; ++i) {
        const auto& p = kPapers[i];
        paperPairs[i][0] = pairKey;
        m.Add(ddd::kKindSizePair, pairKey++, SizePair{p.width, p.height, p.width, p.height});
        paperPairs[i][1] = pairKey;
        m.Add(ddd::kKindSizePair, pairKey++,
              SizePair{static_cast<std::int16_t>(p.width - 84),
                       static_cast<std::int16_t>(p.height - 84),
                       static_cast<std::int16_t>(p.width - 84),
                       static_cast<std::int16_t>(p.height - 84)});
        paperPairs[i][2] = pairKey;
        m.Add(ddd::kKindSizePair, pairKey++, SizePair{42, 42, 42, 42});
    }
    const std::uint16_t traySmall = pairKey++;
    m.Add(ddd::kKindSizePair, traySmall, SizePair{1480, 2100, 2970, 4200});
    const std::uint16_t trayBypass = pairKey++;
    m.Add(ddd::kKindSizePair, trayBypass, SizePair{900, 1480, 2970, 6000});

    for (int i = 0; i < 6; ++i) {
        const auto& p = kPapers[i];
        m.Add(ddd::kKindPaper, p.code,
              Paper{T(p.name), 0, paperPairs[i][0], paperPairs[i][1], paperPairs[i][2], p.mediaSize,
                    0, 0, 0, 0});
    }

    // Trays, each with its PCL XL MediaSource (auto 1, multipurpose 3, upper 4, lower 5, third
    // 8) and enabled.
    const std::vector<std::uint16_t> allPapers = {1, 5, 7, 8, 9, 11};
    m.Add(ddd::kKindTrayA, kSampleTray1,
          Tray{T("Tray 1"), traySmall, 4, allPapers, {3, 3, 3, 3, 3, 3}, 1, S("TRAY1")});
    m.Add(ddd::kKindTrayA, kSampleTray2,
          Tray{T("Tray 2"), traySmall, 5, allPapers, {3, 3, 3, 3, 3, 3}, 1, S("TRAY2")});
    m.Add(ddd::kKindTrayA, kSampleTray3,
          Tray{T("Tray 3 (L)"), traySmall, 8, {1, 9}, {3, 3}, 1, S("TRAY3")});
    m.Add(ddd::kKindTrayA, kSampleBypass,
          Tray{T("Bypass Tray"), trayBypass, 3, allPapers, {3, 1, 3, 2, 3, 3}, 1, S("MANUAL")});
    m.Add(ddd::kKindTrayA, kSampleAutoTray,
          Tray{T("Auto Select"), traySmall, 1, allPapers, {3, 3, 3, 3, 3, 3}, 1, S("AUTO")});

    // Features and their items. Item keys run 1.. in the order added (kind 14) and 1.. for
    // device options (kind 13).
    std::uint16_t item = 1;
    auto items = [&](std::vector<Item> list) {
        std::vector<std::uint16_t> keys;
        for (auto& it : list) {
            keys.push_back(item);
            m.Add(ddd::kKindItem, item++, it);
        }
        return keys;
    };
    // Paper size (DDMID 8): A4 default (5th item).
    {
        std::vector<Item> list;
        for (const auto& p : kPapers)
            list.push_back(Item{T(p.name), ddd::kKindPaper, p.code, 0, RulesOfPaper(p.code).kind7,
                                RulesOfPaper(p.code).kind8, Value::U16(p.code, ddd::kTypeInt16),
                                0});
        // The user-defined size, whose width and length the user types (settings 1863, 1864).
        if (extra.deviceSheetFeatures)
            list.push_back(Item{T("User Size"),
                                ddd::kKindPaper,
                                kSampleUserSize,
                                0,
                                {},
                                {},
                                Value::U16(kSampleUserSize, ddd::kTypeInt16),
                                0});
        m.Add(ddd::kKindFeature, 8,
              Feature{T("Paper Size"), 2, 5, 0, items(std::move(list)), {}, {}, 0, S("PAPERSIZE")});
    }
    // The default device font (0x0180) by its id number, and its size in tenths of a point
    // (0x0181).
    m.Add(ddd::kKindFeature, 0x0180,
          Feature{T("Default Font"),
                  2,
                  1,
                  0,
                  items({Item{T("Courier"), 0, 0, 0, {}, {}, Value::U16(0x1001), 0}}),
                  {},
                  {},
                  0,
                  {}});
    m.Add(ddd::kKindFeature, 0x0181,
          Feature{T("Default Font Size"),
                  2,
                  1,
                  0,
                  items({Item{T("12 pt"), 0, 0, 0, {}, {}, Value::U16(120), 0}}),
                  {},
                  {},
                  0,
                  {}});
    // Input tray (0x0109).
    {
        std::vector<Item> list;
        const std::pair<std::uint16_t, const char*> trays[] = {{kSampleAutoTray, "Auto Select"},
                                                               {kSampleTray1, "Tray 1"},
                                                               {kSampleTray2, "Tray 2"},
                                                               {kSampleTray3, "Tray 3 (L)"},
                                                               {kSampleBypass, "Bypass Tray"}};
        for (const auto& [code, name] : trays)
            list.push_back(Item{T(name), ddd::kKindTrayA, code, 0, {}, {}, Value::U16(code), 0});
        m.Add(
            4, 0x0109,
            Feature{T("Paper Source"), 2, 1, 0, items(std::move(list)), {}, {}, 0, S("INPUTSLOT")});
        // dmDefaultSource (13): the same trays under the DMBIN values their codes are, and an
        // envelope feeder that is no tray of the input tray setting (kind-7 rule 23).
        std::vector<Item> bins;
        for (const auto& [code, name] : trays)
            bins.push_back(Item{T(name), 0, 0, 0, {}, {}, Value::U16(code, ddd::kTypeInt16), 0});
        bins.push_back(
            Item{T("Envelope Feeder"), 0, 0, 0, {23}, {}, Value::U16(5, ddd::kTypeInt16), 0});
        m.Add(ddd::kKindFeature, 0x000d,
              Feature{T("Source"), 2, 1, 0, items(std::move(bins)), {}, {}, 0, S("DEFAULTSOURCE")});
    }
    // Resolution pair (0x000e): 600 and 1200 dpi.
    const auto resolution =
        items({Item{T("600 dpi"), 0, 0, 0, {}, {}, Value::U32((600u << 16) | 600u), 0},
               Item{T("1200 dpi"), 0, 0, 0, {}, {}, Value::U32((1200u << 16) | 1200u), 0}});
    m.Add(ddd::kKindFeature, 0x000e,
          Feature{T("Resolution"), 1, 1, 0, resolution, {}, {}, 0, S("RESOLUTION")});
    // Duplex (0x0010).
    const auto duplex =
        items({Item{T("Off"), 0, 0, 0, {}, {}, Value::U16(1, ddd::kTypeInt16), 0},
               Item{T("Long Edge"), 0, 0, 0, {1}, {}, Value::U16(2, ddd::kTypeInt16), 0},
               Item{T("Short Edge"), 0, 0, 0, {1}, {}, Value::U16(3, ddd::kTypeInt16), 0}});
    m.Add(ddd::kKindFeature, 0x0010,
          Feature{T("2-Sided Printing"), 1, 1, 0, duplex, {1}, {}, 0, S("DUPLEX")});
    // Colour mode (0x010e).
    const auto colour = items({Item{T("Auto Color"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                               Item{T("Grayscale"), 0, 0, 0, {}, {}, Value::U16(1), 0},
                               Item{T("Color"), 0, 0, 0, {}, {}, Value::U16(2), 0}});
    m.Add(ddd::kKindFeature, 0x010e,
          Feature{T("Color Mode"), 1, 1, 0, colour, {}, {}, 0, S("COLORMODE")});
    // Output destination (0x010a).
    const auto output = items({Item{T("Center Tray"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                               Item{T("Finisher Tray"), 0, 0, 0, {}, {}, Value::U16(1), 0}});
    m.Add(ddd::kKindFeature, 0x010a,
          Feature{T("Output Tray"), 1, 1, 0, output, {}, {}, 0, S("OUTBIN")});
    // Model code (5137), shown nowhere: the stored records' upgrades compare it, and its family
    // (the code without its low four bits) chooses some of their steps.
    m.Add(ddd::kKindFeature, 5137,
          Feature{S("Model Code"),
                  1,
                  1,
                  0,
                  items({Item{S("P 5000/X-1"), 0, 0, 0, {}, {}, Value::U16(kSampleModelCode), 0}}),
                  {},
                  {},
                  0,
                  Str{}});
    // Image compression (0x014a): printers of this class are set to let the driver choose a
    // lossless compression for each image (delta row for colour, run length for grey); JPEG is
    // lossy and asked for, none only where a printer cannot take compressed images.
    const auto compression = items({Item{T("Off"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                                    Item{T("Auto"), 0, 0, 0, {}, {}, Value::U16(1), 0},
                                    Item{T("JPEG"), 0, 0, 0, {}, {}, Value::U16(2), 0}});
    m.Add(ddd::kKindFeature, 0x014a,
          Feature{T("Image Compression"), 1, 2, 0, compression, {}, {}, 0, S("COMPRESSION")});
    // Punch lives in the base file; its items get entries 40-44 here.
    while (item < 40)
        m.Add(ddd::kKindItem, item, Item{T("Reserved"), 0, 0, 0, {}, {}, Value::U16(0xFFFF), 0}),
            ++item;
    m.AddExternal(ddd::kKindFeature, 0x0155, base.OffsetOf(ddd::kKindFeature, 0x0155));
    for (std::uint16_t k = 40; k <= 44; ++k)
        m.AddExternal(ddd::kKindItem, k, base.OffsetOf(ddd::kKindItem, k));

    // Installable options (kind 3, items of kind 13).
    std::uint16_t deviceItem = 1;
    auto deviceItems = [&](std::vector<Item> list) {
        std::vector<std::uint16_t> keys;
        for (auto& it : list) {
            keys.push_back(deviceItem);
            m.Add(ddd::kKindDeviceItem, deviceItem++, it);
        }
        return keys;
    };
    m.Add(ddd::kKindDeviceFeature, 0x1007,
          Feature{T("Duplex Unit"),
                  1,
                  2,
                  0,
                  deviceItems({Item{T("Not Installed"), 0, 0, 0, {}, {}, Value::Flag(false), 0},
                               Item{T("Installed"), 0, 0, 0, {}, {}, Value::Flag(true), 0}}),
                  {},
                  {},
                  0,
                  S("OPTDUPLEX")});
    m.Add(ddd::kKindDeviceFeature, 0x1107,
          Feature{T("Finisher"),
                  1,
                  1,
                  0,
                  deviceItems({Item{T("Not Installed"), 0, 0, 0, {}, {}, Value::Byte(0), 0},
                               Item{T("Finisher A"), 0, 0, 0, {}, {}, Value::Byte(10), 0},
                               Item{T("Finisher B"), 0, 0, 0, {}, {}, Value::Byte(2), 0}}),
                  {},
                  {},
                  0,
                  S("OPTFINISHER")});
    m.Add(ddd::kKindDeviceFeature, 0x1104,
          Feature{T("Paper Setting"),
                  1,
                  1,
                  0,
                  deviceItems({Item{T("AB Series"), 0, 0, 0, {}, {}, Value::Byte(1), 0},
                               Item{T("Inch Series"), 0, 0, 0, {}, {}, Value::Byte(4), 0}}),
                  {},
                  {},
                  0,
                  S("PAPERSETTING")});

    // Rules: 2-sided needs the duplex unit; stapling needs a finisher.
    m.Add(ddd::kKindRuleA, 1,
          Rule{Term{4, 0x0010, Value::U16(2, ddd::kTypeInt16)},
               1,
               T("2-sided printing needs the duplex unit."),
               {When(0x1007, 1, Value::Flag(false), 3)},
               {Term{1, 0x0010, Value::U16(1, ddd::kTypeInt16)}}});
    m.Add(ddd::kKindRuleA, 2,
          Rule{Term{2, 0x0140, Value::U16(0)},
               1,
               T("Stapling needs a finisher."),
               {When(0x1107, 1, Value::Byte(0), 3)},
               {Term{1, 0x0140, Value::U16(0)}}});
    m.Add(ddd::kKindRuleB, 1,
          Rule{Term{1, 0x010e, Value::U16(2)},
               3,
               T("Color is not available with transparencies."),
               {When(0x0018, 1, Value::U32(3))},
               {Term{1, 0x010e, Value::U16(1)}}});

    // PJL command records of the job header, in the order the header writes them. The model
    // wraps its job attributes (capability bit 18): a record with a setting and a fixed value
    // becomes @PJL SET JOBATTR="<fixed><value>". Flag 1 keeps a record in filtered jobs.
    // Connectors: 1 and, 2 or, 4 end, 5 and inverted, 6 end inverted.
    enum : std::uint8_t { kAnd = 1, kOr = 2, kEnd = 4, kAndNot = 5, kEndNot = 6 };
    enum : std::uint8_t { kEq = 1, kNe = 2, kLe = 6 };
    std::uint16_t pjl = 1;
    auto command = [&](PjlCommand record) { m.Add(ddd::kKindPjlCommand, pjl++, record); };
    command(
        {0, {When(0x010e, kNe, Value::U16(1), kEnd)}, S("@PJL SET RENDERMODE="), S("COLOR"), 0});
    command({0x0014, {}, S("@PJL SET RESOLUTION="), Str{}, 1});
    command({0,
             {When(0x0010, kLe, Value::U16(2, ddd::kTypeInt16), kEnd)},
             S("@PJL SET DUPLEX="),
             S("ON"),
             1});
    command({0x0140, {When(0x0140, kNe, Value::U16(0), kEnd)}, S("@PJL SET STAPLE="), Str{}, 0});
    command({0,
             {When(0x010e, kEq, Value::U16(1), kEnd)},
             S("@PJL SET RENDERMODE="),
             S("GRAYSCALE"),
             0});
    command({0, {}, S("@PJL JOB MODE="), S("PRINTER"), 1});
    command({12, {}, S("@PJL SET COPIES="), Str{}, 1});
    // The paper the job's pages are printed on: the paper size, unless the output paper is
    // another one, which the header leaves unnamed.
    using setting::kOutputPaper, setting::kPaperSize;
    constexpr std::uint16_t kAsPaperSize = ddd::kPaperAsDocument;
    for (const PaperEntry& paper : kPapers) {
        if (!paper.pjlName) continue;
        command({0,
                 {When(kOutputPaper, kEq, Value::U16(kAsPaperSize), kAnd),
                  When(kPaperSize, kEq, Value::U16(paper.code, ddd::kTypeInt16), kEnd)},
                 S("@PJL SET PAPER="),
                 S(paper.pjlName),
                 1});
    }
    command({412, {}, S("@PJL SET FEED="), Str{}, 1});
    // Secure print (job type 1) sends its PIN as a number.
    command({435, {When(334, kEq, Value::U16(1), kEnd)}, S("@PJL SET JOBPASSWORD="), Str{}, 0});
    const Str attribute = S("@PJL SET JOBATTR=");
    // The job's name: the document's (setting 335 is 1) or, for a box job (type 3), its own.
    command({1831,
             {When(335, kEq, Value::U16(1), kOr), When(334, kEq, Value::U16(3), kEnd)},
             attribute,
             S("@JOBN="),
             0});
    command({36902, {}, attribute, S("@DOCN="), 0});
    command({8193, {}, attribute, S("@USER="), 1});
    command({1321, {}, attribute, S("@OWNR="), 0});
    command({329, {}, attribute, S("@NOTE="), 0});
    // Delayed print (job type 4) waits for the hour and minute of the job.
    command({32784, {When(334, kEq, Value::U16(4), kEnd)}, attribute, S("@DLTM="), 0});
    command({1834, {}, attribute, S("@PAGE="), 0});
    command({0, {}, S("%JOBATTRIBUTES"), Str{}, 1});
    command({0, {When(0x0155, kNe, Value::U16(0), kEnd)}, attribute, S("\"@PNCH=ON\""), 0});
    // The upper bin unless the finisher's bin or stapling is asked for.
    command({0,
             {When(0x010a, kEq, Value::U16(1), kAndNot), When(0x0140, kNe, Value::U16(0), kEndNot)},
             S("@PJL SET OUTBIN="),
             S("UPPER"),
             1});
    command({0,
             {When(0x010a, kEq, Value::U16(1), kOr), When(0x0140, kNe, Value::U16(0), kEnd)},
             S("@PJL SET OUTBIN="),
             S("FINISHER"),
             1});
    // The header's last line switches the printer to the PCL XL stream that follows.
    command({0, {}, S("@PJL ENTER LANGUAGE="), S("PCLXL"), 1});

    // Device fonts and media live in the base file.
    for (std::uint16_t k = 1; k <= SampleDeviceFontCount(directFax); ++k)
        m.AddExternal(ddd::kKindDeviceFont, k, base.OffsetOf(ddd::kKindDeviceFont, k));
    for (std::uint16_t k = 1; k <= 5; ++k)
        m.AddExternal(ddd::kKindMedia, k, base.OffsetOf(ddd::kKindMedia, k));

    // Pictures, presets, device queries, value arrays, tray map and a data block.
    // The model's own picture, which the About dialog shows beside its texts: the printer from
    // the front, a page in its output tray.
    m.Add(ddd::kKindBitmap, 1,
          Bitmap{1, 64, 48,
                 DrawDevicePicture(48, 40,
                                   {{1, 8, 46, 38, kEdge},
                                    {2, 9, 45, 37, kBody},
                                    {7, 2, 34, 9, kEdge},
                                    {8, 3, 33, 9, kPaper},
                                    {35, 12, 43, 15, kPanel},
                                    {5, 22, 42, 22, kEdge},
                                    {5, 30, 42, 30, kEdge},
                                    {20, 25, 27, 26, kEdge},
                                    {20, 33, 27, 34, kEdge}})});
    m.Add(ddd::kKindPicture, 1, Picture{{When(0x010e, 1, Value::U16(2))}, 1, 2, 1});
    m.Add(ddd::kKindItemPicture, 1, ItemPicture{{0x01, 0x02, 0x03, 0x04}});
    AddSampleDevicePictures(m);
    m.Add(ddd::kKindValueArray, 1, ValueArray{0, 3, 2, {{1, 0}, {5, 0}, {9, 0}}});
    m.Add(ddd::kKindPreset, 1,
          Preset{S("Eco"), {{0x0010, Value::U16(2, ddd::kTypeInt16)}, {0x010e, Value::U16(1)}}});
    m.Add(ddd::kKindDeviceQuery, 1,
          DeviceQuery{3, 0x1007, 1, 1, 1, 0x0001, 0, {S("duplexUnit")}, {Value::Flag(true)}});
    // The printer's trays 1-3 are the model's trays 1-3 whatever it has installed. The map of
    // the automatic and bypass trays asks for a finisher, which no query of the sample reads:
    // its condition cannot be judged, and the search ends there.
    std::uint16_t trayMap = 1;
    if (extra.deviceSheetFeatures)
        m.Add(ddd::kKindTrayMap, trayMap++, TrayMap{{}, {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}}});
    m.Add(ddd::kKindTrayMap, trayMap,
          TrayMap{{When(0x1107, 2, Value::Byte(0))}, {{0, 7, 1}, {0, 4, 4}}});
    m.Add(ddd::kKindDataBlock, 1, DataBlock{{}, 1, 0, {'V', 'Q'}});

    const std::uint16_t nextItem =
        AddSampleConstraints(m, T, pairKey, extra.paperPageFeatures, extra.deviceSheetFeatures);
    const std::uint16_t afterScales =
        AddSampleDensityAndScaleFeatures(m, AddSampleWatermarkFeatures(m, nextItem));
    AddSampleJobFeatures(m, AddSamplePaperTypeFeatures(m, afterScales), directFax);
    out.model = m.Build();
    return out;
}

std::string SampleResourceSource(const SampleModel& model) {
    std::string out =
        "// Texts of the sample model P 5000/X-1, referenced by id from its model file.\n";
    for (const auto& [id, text] : model.strings) {
        out += "STRING " + std::to_string(id) + " \"";
        for (char ch : text) {
            if (ch == '"' || ch == '\\') out += '\\';
            out += ch;
        }
        out += "\"\n";
    }
    return out;
}

}  // namespace modelgen
