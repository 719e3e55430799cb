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
    base.ownLocation = 1;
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
    base.Add(11, 1, courier);
    base.Add(11, 2, gothic);
    base.Add(11, 3, times);
    const char* media[] = {"Plain", "Thick", "Transparency", "Labels", "Recycled"};
    const char* deviceMedia[] = {"PLAIN", "THICK", "TRANSPARENCY", "LABELS", "RECYCLED"};
    for (std::uint16_t i = 0; i < 5; ++i)
        base.Add(19, static_cast<std::uint16_t>(i + 1),
                 Media{S(media[i]), static_cast<std::uint8_t>(i == 2 ? 1 : 0), S(deviceMedia[i])});
    // Punch (0x0155) with its items; item keys 40-42 are their positions in the model's table.
    base.Add(4, 0x0155, Feature{S("Punch"), 1, 1, 0, {40, 41, 42}, {}, {}, 0, S("PUNCH")});
    base.Add(14, 40, Item{S("Off"), 0, 0, 0, {}, {}, Value::U16(0), 0});
    base.Add(14, 41, Item{S("2 Holes"), 0, 0, 0, {}, {}, Value::U16(1), 0});
    base.Add(14, 42, Item{S("3 Holes"), 0, 0, 0, {}, {}, Value::U16(2), 0});
    out.base = base.Build();

    ModelWriter m;
    m.formatVersion = kFormat;
    m.firstName = "DDD";
    m.versionText = "VQ:2:1:1030";
    m.modelName = "P 5000/X-1";
    m.baseName = out.baseFileName;

    m.SetNumber(1, 1);     // model picture
    m.SetNumber(2, 1024);  // job header base size
    m.SetNumber(4, 999);   // copies
    m.SetNumber(5, 2);     // colour
    m.SetNumber(7, 1);
    m.SetNumber(12, 0x00000047);  // installable options 0x1001-0x1003 and 0x1007
    m.SetStrings(13, {S("P5000X1.icm")});
    m.SetNumber(16, 50);  // pages per minute
    m.SetStrings(17, {S("P 5000/X-1 PCL XL")});
    m.SetStrings(18, {S("VQ")});
    m.SetStrings(19, {S("vqrender.dll")});
    m.SetStrings(20, {S("vqjobhdr.dll")});
    m.SetStrings(21, {S("P5000X1")});
    m.SetStrings(22, {S("")});
    m.SetNumber(23, 0);
    m.SetNumber(24, 2);
    m.SetNumber(25, 1);
    m.SetNumber(26, (1u << 4) | (1u << 18) | (1u << 22));
    m.SetStrings(29, {S("P5000X1.htm")});
    m.SetStrings(30, {S("Software\\VQ\\P 5000_X-1")});
    m.SetStrings(31, {S("P 5000/X-1 Printer Driver")});
    m.SetStrings(32, {S("Version 2.1")});
    m.SetStrings(33, {S("Software\\VQ\\Users")});
    m.SetArray(34, {1, 2, 3});
    m.SetStrings(35, {S("P5000X1R.DLL")});
    m.SetStrings(36, {S("vqautocfg.dll"), S("vqsnmp.dll"), S("vqstatus.dll")});
    m.SetStrings(38, {S("P 5000/X-1")});
    m.SetArray(39, {(1u << 0) | (1u << 2)});  // bits 32 and 34
    m.SetNumber(40, 1);
    m.SetNumber(41, 64);

    // Size pairs: papers (size, printable area, margins) and trays.
    std::uint16_t pairKey = 1;
    std::uint16_t paperPairs[6][3];
    for (int i = 0; i < 6; ++i) {
        const auto& p = kPapers[i];
        paperPairs[i][0] = pairKey;
        m.Add(17, pairKey++, SizePair{p.width, p.height, p.width, p.height});
        paperPairs[i][1] = pairKey;
        m.Add(17, pairKey++,
              SizePair{static_cast<std::int16_t>(p.width - 84),
                       static_cast<std::int16_t>(p.height - 84),
                       static_cast<std::int16_t>(p.width - 84),
                       static_cast<std::int16_t>(p.height - 84)});
        paperPairs[i][2] = pairKey;
        m.Add(17, pairKey++, SizePair{42, 42, 42, 42});
    }
    const std::uint16_t traySmall = pairKey++;
    m.Add(17, traySmall, SizePair{1480, 2100, 2970, 4200});
    const std::uint16_t trayBypass = pairKey++;
    m.Add(17, trayBypass, SizePair{900, 1480, 2970, 6000});

    for (int i = 0; i < 6; ++i) {
        const auto& p = kPapers[i];
        m.Add(10, p.code,
              Paper{T(p.name), 0, paperPairs[i][0], paperPairs[i][1], paperPairs[i][2], 0, 0, 0, 0,
                    0});
    }

    // Trays.
    const std::vector<std::uint16_t> allPapers = {1, 5, 7, 8, 9, 11};
    m.Add(5, kSampleTray1,
          Tray{T("Tray 1"), traySmall, 0, allPapers, {3, 3, 3, 3, 3, 3}, 0, S("TRAY1")});
    m.Add(5, kSampleTray2,
          Tray{T("Tray 2"), traySmall, 0, allPapers, {3, 3, 3, 3, 3, 3}, 0, S("TRAY2")});
    m.Add(5, kSampleTray3, Tray{T("Tray 3 (L)"), traySmall, 0, {1, 9}, {3, 3}, 0, S("TRAY3")});
    m.Add(5, kSampleBypass,
          Tray{T("Bypass Tray"), trayBypass, 0, allPapers, {3, 1, 3, 2, 3, 3}, 0, S("MANUAL")});
    m.Add(5, kSampleAutoTray,
          Tray{T("Auto Select"), traySmall, 0, allPapers, {3, 3, 3, 3, 3, 3}, 0, S("AUTO")});

    // Features and their items. Item keys run 1.. in the order added (kind 14) and 1.. for
    // device options (kind 13).
    std::uint16_t item = 1;
    auto items = [&](std::vector<Item> list) {
        std::vector<std::uint16_t> keys;
        for (auto& it : list) {
            keys.push_back(item);
            m.Add(14, item++, it);
        }
        return keys;
    };
    // Paper size (DDMID 8): A4 default (5th item).
    {
        std::vector<Item> list;
        for (const auto& p : kPapers)
            list.push_back(Item{T(p.name), 10, p.code, 0, {}, {}, Value::U16(p.code, 2), 0});
        m.Add(4, 8,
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
            list.push_back(Item{T(name), 5, code, 0, {}, {}, Value::U16(code), 0});
        m.Add(
            4, 0x0109,
            Feature{T("Paper Source"), 2, 1, 0, items(std::move(list)), {}, {}, 0, S("INPUTSLOT")});
    }
    // Resolution pair (0x000e): 600 and 1200 dpi.
    const auto resolution =
        items({Item{T("600 dpi"), 0, 0, 0, {}, {}, Value::U32((600u << 16) | 600u), 0},
               Item{T("1200 dpi"), 0, 0, 0, {}, {}, Value::U32((1200u << 16) | 1200u), 0}});
    m.Add(4, 0x000e, Feature{T("Resolution"), 1, 1, 0, resolution, {}, {}, 0, S("RESOLUTION")});
    // Duplex (0x0010).
    const auto duplex = items({Item{T("Off"), 0, 0, 0, {}, {}, Value::U16(1, 2), 0},
                               Item{T("Long Edge"), 0, 0, 0, {1}, {}, Value::U16(2, 2), 0},
                               Item{T("Short Edge"), 0, 0, 0, {1}, {}, Value::U16(3, 2), 0}});
    m.Add(4, 0x0010, Feature{T("2-Sided Printing"), 1, 1, 0, duplex, {1}, {}, 0, S("DUPLEX")});
    // Colour mode (0x010e).
    const auto colour = items({Item{T("Auto Color"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                               Item{T("Grayscale"), 0, 0, 0, {}, {}, Value::U16(1), 0},
                               Item{T("Color"), 0, 0, 0, {}, {}, Value::U16(2), 0}});
    m.Add(4, 0x010e, Feature{T("Color Mode"), 1, 1, 0, colour, {}, {}, 0, S("COLORMODE")});
    // Staple (0x0140).
    const auto staple = items({Item{T("Off"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                               Item{T("Top Left"), 0, 0, 0, {2}, {}, Value::U16(1), 0},
                               Item{T("2 at Left"), 0, 0, 0, {2}, {}, Value::U16(2), 0},
                               Item{T("2 at Top"), 0, 0, 0, {2}, {}, Value::U16(3), 0}});
    m.Add(4, 0x0140, Feature{T("Staple"), 1, 1, 0, staple, {2}, {}, 0, S("STAPLE")});
    // Output destination (0x010a).
    const auto output = items({Item{T("Center Tray"), 0, 0, 0, {}, {}, Value::U16(0), 0},
                               Item{T("Finisher Tray"), 0, 0, 0, {}, {}, Value::U16(1), 0}});
    m.Add(4, 0x010a, Feature{T("Output Tray"), 1, 1, 0, output, {}, {}, 0, S("OUTBIN")});
    // Punch lives in the base file; its items get entries 40-42 here.
    while (item < 40)
        m.Add(14, item, Item{T("Reserved"), 0, 0, 0, {}, {}, Value::U16(0xFFFF), 0}), ++item;
    m.AddExternal(4, 0x0155, base.OffsetOf(4, 0x0155));
    for (std::uint16_t k = 40; k <= 42; ++k)
        m.AddExternal(14, k, base.OffsetOf(14, k));

    // Installable options (kind 3, items of kind 13).
    std::uint16_t deviceItem = 1;
    auto deviceItems = [&](std::vector<Item> list) {
        std::vector<std::uint16_t> keys;
        for (auto& it : list) {
            keys.push_back(deviceItem);
            m.Add(13, deviceItem++, it);
        }
        return keys;
    };
    m.Add(3, 0x1007,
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
    m.Add(3, 0x1107,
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
    m.Add(3, 0x1104,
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
    m.Add(7, 1,
          Rule{Term{5, 0x0010, Value::U16(2, 2)},
               1,
               T("2-sided printing needs the duplex unit."),
               {When(0x1007, 1, Value::Flag(false))},
               {Term{1, 0x0010, Value::U16(1, 2)}}});
    m.Add(7, 2,
          Rule{Term{2, 0x0140, Value::U16(0)},
               1,
               T("Stapling needs a finisher."),
               {When(0x1107, 1, Value::Byte(0))},
               {Term{1, 0x0140, Value::U16(0)}}});
    m.Add(8, 1,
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
    auto command = [&](PjlCommand record) { m.Add(15, pjl++, record); };
    command(
        {0, {When(0x010e, kNe, Value::U16(1), kEnd)}, S("@PJL SET RENDERMODE="), S("COLOR"), 0});
    command({0x0014, {}, S("@PJL SET RESOLUTION="), Str{}, 1});
    command({0, {When(0x0010, kLe, Value::U16(2, 2), kEnd)}, S("@PJL SET DUPLEX="), S("ON"), 1});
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
        m.AddExternal(11, k, base.OffsetOf(11, k));
    for (std::uint16_t k = 1; k <= 5; ++k)
        m.AddExternal(19, k, base.OffsetOf(19, k));

    // Pictures, presets, device queries, value arrays, tray map and a data block.
    m.Add(12, 1, Bitmap{1, 64, 48, MakeDib(4, 3, 0x80)});
    m.Add(9, 1, Picture{{When(0x010e, 1, Value::U16(2))}, 1, 2, 1});
    m.Add(18, 1, ItemPicture{{0x01, 0x02, 0x03, 0x04}});
    m.Add(20, 1, ValueArray{0, 3, 2, {{1, 0}, {5, 0}, {9, 0}}});
    m.Add(21, 1, Preset{S("Eco"), {{0x0010, Value::U16(2, 2)}, {0x010e, Value::U16(1)}}});
    m.Add(22, 1,
          DeviceQuery{3, 0x1007, 1, 1, 1, 0x0001, 0, {S("duplexUnit")}, {Value::Flag(true)}});
    m.Add(23, 1, TrayMap{{When(0x1107, 2, Value::Byte(0))}, {{0, 7, 1}, {0, 4, 4}}});
    m.Add(16, 1, DataBlock{{}, 1, 0, {'V', 'Q'}});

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
