// The sample model's description. Item keys equal their position in their kind table, so that
// lookups by key and by number find the same item. Sizes are in tenths of a millimetre.
#include "modelgen/sample_model.h"

namespace modelgen {

namespace {

constexpr std::int32_t kFormat = 0x1600;

Str S(const char* text) {
    return Str::Inline(text);
}

Condition When(std::uint16_t ddmid, std::uint8_t op, Value v, std::uint8_t connector = 0) {
    return Condition{Term{op, ddmid, std::move(v)}, connector};
}

struct PaperEntry {
    std::uint16_t code;
    const char* name;
    std::int16_t width, height;
};
constexpr PaperEntry kPapers[] = {
    {kSampleLetter, "Letter", 2159, 2794},
    {kSampleLegal, "Legal", 2159, 3556},
    {kSampleExecutive, "Executive", 1842, 2667},
    {kSampleA3, "A3", 2970, 4200},
    {kSampleA4, "A4", 2100, 2970},
    {kSampleA5, "A5", 1480, 2100},
};

}  // namespace

SampleModel BuildSampleModel(bool resourceTexts) {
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
    DeviceFont courier{S("Courier"),
                       S("Courier PS"),
                       {S("Courier New"), S("Courier")},
                       {S("Courier")},
                       {},
                       {0x10, 0x00, 0x02, 0x58},
                       0x0001,
                       {Value::U16(600), Value::Text(S("CourierPCL"))}};
    DeviceFont gothic{S("Letter Gothic"),
                      S("LetterGothic"),
                      {S("Lucida Console")},
                      {},
                      {},
                      {0x10, 0x00, 0x02, 0x3C},
                      0x0001,
                      {Value::U16(600)}};
    DeviceFont times{S("CG Times"),
                     S("CGTimes"),
                     {S("Times New Roman"), S("Times")},
                     {},
                     {},
                     {0x20, 0x00, 0x03, 0x20},
                     0x0002,
                     {Value::U16(600)}};
    base.Add(ddd::kKindDeviceFont, 1, courier);
    base.Add(ddd::kKindDeviceFont, 2, gothic);
    base.Add(ddd::kKindDeviceFont, 3, times);
    const char* media[] = {"Plain", "Thick", "Transparency", "Labels", "Recycled"};
    const char* deviceMedia[] = {"PLAIN", "THICK", "TRANSPARENCY", "LABELS", "RECYCLED"};
    for (std::uint16_t i = 0; i < 5; ++i)
        base.Add(ddd::kKindMedia, static_cast<std::uint16_t>(i + 1),
                 Media{S(media[i]), static_cast<std::uint8_t>(i == 2 ? 1 : 0), S(deviceMedia[i])});
    // Punch (0x0155) with its items; item keys 40-42 are their positions in the model's table.
    base.Add(ddd::kKindFeature, 0x0155,
             Feature{S("Punch"), 1, 1, 0, {40, 41, 42}, {}, {}, 0, S("PUNCH")});
    base.Add(ddd::kKindItem, 40, Item{S("Off"), 0, 0, 0, {}, {}, Value::U16(0), 0});
    base.Add(ddd::kKindItem, 41, Item{S("2 Holes"), 0, 0, 0, {}, {}, Value::U16(1), 0});
    base.Add(ddd::kKindItem, 42, Item{S("3 Holes"), 0, 0, 0, {}, {}, Value::U16(2), 0});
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
    m.SetNumber(ddd::kAttrFaxClass, 0);
    m.SetNumber(ddd::kAttrFaxFactorA, 2);
    m.SetNumber(ddd::kAttrFaxFactorB, 1);
    m.SetNumber(ddd::kAttrCapabilityWord0, (1u << 4) | (1u << 18) | (1u << 22));
    m.SetStrings(ddd::kAttrOpenDocument, {S("P5000X1.htm")});
    m.SetStrings(ddd::kAttrRegistryKeyPath, {S("Software\\VQ\\P 5000_X-1")});
    m.SetStrings(ddd::kAttrVersionTitle, {S("P 5000/X-1 Printer Driver")});
    m.SetStrings(ddd::kAttrVersionText, {S("Version 2.1")});
    m.SetStrings(ddd::kAttrUserKeyPrefix, {S("Software\\VQ\\Users")});
    m.SetArray(ddd::kAttrPageValues, {1, 2, 3});
    m.SetStrings(ddd::kAttrResourceLibraries, {S("P5000X1R.DLL")});
    m.SetStrings(ddd::kAttrMoreStrings, {S("vqautocfg.dll"), S("vqsnmp.dll"), S("vqstatus.dll")});
    m.SetStrings(ddd::kAttrVersionModel, {S("P 5000/X-1")});
    m.SetArray(ddd::kAttrCapabilityWord1, {(1u << 0) | (1u << 2)});  // bits 32 and 34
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
              Paper{T(p.name), 0, paperPairs[i][0], paperPairs[i][1], paperPairs[i][2], 0, 0, 0, 0,
                    0});
    }

    // Trays.
    const std::vector<std::uint16_t> allPapers = {1, 5, 7, 8, 9, 11};
    m.Add(ddd::kKindTrayA, kSampleTray1,
          Tray{T("Tray 1"), traySmall, 0, allPapers, {3, 3, 3, 3, 3, 3}, 0, S("TRAY1")});
    m.Add(ddd::kKindTrayA, kSampleTray2,
          Tray{T("Tray 2"), traySmall, 0, allPapers, {3, 3, 3, 3, 3, 3}, 0, S("TRAY2")});
    m.Add(ddd::kKindTrayA, kSampleTray3,
          Tray{T("Tray 3 (L)"), traySmall, 0, {1, 9}, {3, 3}, 0, S("TRAY3")});
    m.Add(ddd::kKindTrayA, kSampleBypass,
          Tray{T("Bypass Tray"), trayBypass, 0, allPapers, {3, 1, 3, 2, 3, 3}, 0, S("MANUAL")});
    m.Add(ddd::kKindTrayA, kSampleAutoTray,
          Tray{T("Auto Select"), traySmall, 0, allPapers, {3, 3, 3, 3, 3, 3}, 0, S("AUTO")});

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
            list.push_back(Item{T(p.name),
                                ddd::kKindPaper,
                                p.code,
                                0,
                                {},
                                {},
                                Value::U16(p.code, ddd::kTypeInt16),
                                0});
        m.Add(ddd::kKindFeature, 8,
              Feature{T("Paper Size"), 2, 5, 0, items(std::move(list)), {}, {}, 0, S("PAPERSIZE")});
    }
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
    // Staple (0x0140).
    const auto staple = items({Item{T("Off"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                               Item{T("Top Left"), 0, 0, 0, {2}, {}, Value::U16(1), 0},
                               Item{T("2 at Left"), 0, 0, 0, {2}, {}, Value::U16(2), 0},
                               Item{T("2 at Top"), 0, 0, 0, {2}, {}, Value::U16(3), 0}});
    m.Add(ddd::kKindFeature, 0x0140,
          Feature{T("Staple"), 1, 1, 0, staple, {2}, {}, 0, S("STAPLE")});
    // Output destination (0x010a).
    const auto output = items({Item{T("Center Tray"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                               Item{T("Finisher Tray"), 0, 0, 0, {}, {}, Value::U16(1), 0}});
    m.Add(ddd::kKindFeature, 0x010a,
          Feature{T("Output Tray"), 1, 1, 0, output, {}, {}, 0, S("OUTBIN")});
    // Punch lives in the base file; its items get entries 40-42 here.
    while (item < 40)
        m.Add(ddd::kKindItem, item, Item{T("Reserved"), 0, 0, 0, {}, {}, Value::U16(0xFFFF), 0}),
            ++item;
    m.AddExternal(ddd::kKindFeature, 0x0155, base.OffsetOf(ddd::kKindFeature, 0x0155));
    for (std::uint16_t k = 40; k <= 42; ++k)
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
          Rule{Term{5, 0x0010, Value::U16(2, ddd::kTypeInt16)},
               1,
               T("2-sided printing needs the duplex unit."),
               {When(0x1007, 1, Value::Flag(false))},
               {Term{1, 0x0010, Value::U16(1, ddd::kTypeInt16)}}});
    m.Add(ddd::kKindRuleA, 2,
          Rule{Term{2, 0x0140, Value::U16(0)},
               1,
               T("Stapling needs a finisher."),
               {When(0x1107, 1, Value::Byte(0))},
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
    // Connectors: 2 or, 4 end, 5 and inverted, 6 end inverted.
    enum : std::uint8_t { kOr = 2, kEnd = 4, kAndNot = 5, kEndNot = 6 };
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
    command({410, {When(410, kNe, Value::U16(0), kEnd)}, S("@PJL SET PAPER="), Str{}, 1});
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

    // Device fonts and media live in the base file.
    for (std::uint16_t k = 1; k <= 3; ++k)
        m.AddExternal(ddd::kKindDeviceFont, k, base.OffsetOf(ddd::kKindDeviceFont, k));
    for (std::uint16_t k = 1; k <= 5; ++k)
        m.AddExternal(ddd::kKindMedia, k, base.OffsetOf(ddd::kKindMedia, k));

    // Pictures, presets, device queries, value arrays, tray map and a data block.
    m.Add(ddd::kKindBitmap, 1, Bitmap{1, 64, 48, MakeDib(4, 3, 0x80)});
    m.Add(ddd::kKindPicture, 1, Picture{{When(0x010e, 1, Value::U16(2))}, 1, 2, 1});
    m.Add(ddd::kKindItemPicture, 1, ItemPicture{{0x01, 0x02, 0x03, 0x04}});
    m.Add(ddd::kKindValueArray, 1, ValueArray{0, 3, 2, {{1, 0}, {5, 0}, {9, 0}}});
    m.Add(ddd::kKindPreset, 1,
          Preset{S("Eco"), {{0x0010, Value::U16(2, ddd::kTypeInt16)}, {0x010e, Value::U16(1)}}});
    m.Add(ddd::kKindDeviceQuery, 1,
          DeviceQuery{3, 0x1007, 1, 1, 1, 0x0001, 0, {S("duplexUnit")}, {Value::Flag(true)}});
    m.Add(ddd::kKindTrayMap, 1, TrayMap{{When(0x1107, 2, Value::Byte(0))}, {{0, 7, 1}, {0, 4, 4}}});
    m.Add(ddd::kKindDataBlock, 1, DataBlock{{}, 1, 0, {'V', 'Q'}});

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
