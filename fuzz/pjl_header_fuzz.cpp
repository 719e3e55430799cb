// libFuzzer target of the PJL job header: a model crafted from the input (capability bits, fax
// class and command records with their conditions) writes the header of a job whose settings,
// document name and user name also come from the input, and so do a fax job's send list and its
// one-time file, which a fax job reads from the user's driver folder. The header is written into a
// block of exactly the estimated size and again into one of half that size, so any byte written
// past the caller's buffer is found; whatever it answers, a header must end inside its buffer.
//
// Writing a model costs more than the header it serves, and most mutations leave the bytes it is
// made of alone, so a model, and each command record in it, is made once for the bytes it was
// read from and kept for later inputs that read the same bytes; every input still opens its
// model afresh.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobheader/fax_attributes.h"
#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_header.h"
#include "core/model/model_file.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "fuzz_root.h"
#include "modelgen/model_writer.h"
#include "modelgen/sample_model.h"
#include "plat/clock.h"
#include "plat/facts.h"
#include "plat/machine.h"
#include "plat/spooler.h"

namespace {

// Settings the header's writers and conditions treat apart, so that the input reaches them by
// a small index as well as by any raw identifier.
constexpr WORD kIds[] = {
    setting::kCopies,
    setting::kCollate,
    setting::kPageLayout,
    setting::kOnceText,
    setting::kJobType,
    setting::kNameSource,
    setting::kFilteredMode,
    setting::kInsertSheetTray,
    setting::kCoverPaper,
    setting::kInsertPaper,
    setting::kCoverFeed,
    setting::kInsertFeed,
    setting::kZeroPaddedText,
    setting::kFeedDefault,
    setting::kSignatureMode,
    setting::kDelayHour,
    setting::kBookletSelect,
    setting::kOwnerDataSwitch,
    setting::kBooklet,
    setting::kEmfSpooling,
    setting::kFaxTimeSwitch,
    setting::kJobName,
    setting::kInsertPositionFirst,
    setting::kFaxSecret,
    setting::kOptionFaxKit,
    setting::kUserKnown,
    pjl_id::kUserName,
    pjl_id::kDelayedTime,
    pjl_id::kDocumentName,
    setting::kOneTimeFile,
    setting::kFaxAnswerFile,
    setting::kFaxDestinationCount,
    setting::kFaxResolution,
    setting::kOwnerKind,
    setting::kNupCount,
    setting::kInputTray,
    0x0010,
    0x0130,
    0x0152,
    0x0018,
    0x1007,
    0x3000,
    0x2001,
};
constexpr const char* kCommands[] = {
    "@PJL JOB MODE=", "@PJL SET JOBATTR=", "%ANCHOR", "@PJL SET X=", "", "@PJL SET PAPER=",
};
constexpr const char* kFixedValues[] = {
    "", "PRINTER", "@KEY=", "\"@KEY=1\"", "\"@KEY=2\"", "ON", "@QTY=",
};

// Reads the input front to back; an exhausted input reads as zeros.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t At() const { return at_; }
    // The bytes read from `from` up to here.
    std::string_view Since(std::size_t from) const {
        return std::string_view(reinterpret_cast<const char*>(data_) + from, at_ - from);
    }
    std::uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    WORD U16() { return static_cast<WORD>(U8() | U8() << 8); }
    DWORD U32() { return U16() | static_cast<DWORD>(U16()) << 16; }
    std::string Bytes(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<char>(U8()));
        return out;
    }
    std::u16string Units(std::size_t n) {
        std::u16string out;
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<char16_t>(U16()));
        return out;
    }
    WORD Id() {
        const std::uint8_t pick = U8();
        return pick < 0x80 ? kIds[pick % std::size(kIds)] : U16();
    }
    modelgen::Str Text(const char* const* table, std::size_t count) {
        const std::uint8_t pick = U8();
        if (pick < 0xF0) return modelgen::Str::Inline(table[pick % count]);
        std::string raw = Bytes(U8() % 24);
        raw.erase(std::find(raw.begin(), raw.end(), '\0'), raw.end());
        return modelgen::Str::Inline(raw);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Machine {
    FuzzRoot root{"vq_fuzz_pjl"};
    HANDLE printer = nullptr;
    ModelHandle* sample = nullptr;
    std::vector<BYTE> defaults = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> record = std::vector<BYTE>(kPrinterDataRecordSize);

    Machine() {
        plat::SetMachineRoot(root.path);
        Sys_InitAllLocks();
        const SYSTEMTIME lastOfMonth = {2024, 3, 0, 31, 22, 30, 15, 0};
        plat::UseVirtualClock(lastOfMonth);
        const modelgen::SampleModel model = modelgen::BuildSampleModel();
        sample = Ddd_OpenModelFromMemory(model.model.data(), static_cast<DWORD>(model.model.size()),
                                         model.base.data(), static_cast<DWORD>(model.base.size()));
        Ddm_FillDefaults(sample, defaults.data(), record.data(), u"Fuzz");
        plat::PrinterSetup setup;
        setup.name = u"Fuzz";
        plat::AddTestPrinter(setup);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        OpenPrinterW(setup.name.data(), &printer, &access);
        AddForm(u"Custom1", 210400, 297600);
        AddForm(u"Custom6", 0x7FFFFFFF, 1);
    }
    ~Machine() {
        if (printer) ClosePrinter(printer);
        if (sample) Ddd_CloseModel(sample);
    }
    void AddForm(std::u16string name, LONG width, LONG length) const {
        FORM_INFO_1W form{FORM_USER, name.data(), {width, length}, {0, 0, width, length}};
        AddFormW(printer, 1, reinterpret_cast<BYTE*>(&form));
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

modelgen::ValueArray List(std::uint8_t type, WORD size, std::vector<modelgen::Bytes> elements) {
    return modelgen::ValueArray{0, type, size, std::move(elements)};
}

// Bytes made from the input bytes they were read from: the same bytes read the same way make the
// same. They are kept in a fixed set of slots by the hash of those bytes, a new entry in place of
// the one before it, and every slot holds a block from the start, so that an input that makes an
// entry frees the block it replaces: libFuzzer runs every input that allocates more than it
// frees once more for a leak check.
class KeptBytes {
  public:
    explicit KeptBytes(std::size_t slots) : slots_(slots) {
        for (Slot& slot : slots_) {
            slot.bytesRead.reserve(64);
            slot.made.assign(1, 0);
        }
    }
    // The entry stays valid until the next call.
    template <class Make>
    const modelgen::Bytes& Get(std::string_view bytesRead, Make make) {
        Slot& slot = slots_[std::hash<std::string_view>{}(bytesRead) % slots_.size()];
        if (!slot.filled || slot.bytesRead != bytesRead) {
            slot.bytesRead.assign(bytesRead);
            slot.made = make();
            slot.filled = true;
        }
        return slot.made;
    }

  private:
    struct Slot {
        std::string bytesRead;
        modelgen::Bytes made;
        bool filled = false;
    };
    std::vector<Slot> slots_;
};

// What the input asks of a model, read before anything is written.
struct ModelAsk {
    DWORD pjlBaseSize = 0;
    DWORD capabilities0 = 0;
    DWORD capabilities1 = 0;
    DWORD faxClass = 0;
    DWORD faxFactorA = 0;
    DWORD faxFactorB = 0;
    std::vector<modelgen::PjlCommand> commands;
    std::vector<std::string_view> commandBytes;  // what each command was read from
};

ModelAsk ReadModelAsk(Input& in) {
    ModelAsk ask;
    ask.pjlBaseSize = 1 + in.U8() % 64 * 64;
    ask.capabilities0 = in.U32();
    ask.capabilities1 = in.U32();
    ask.faxClass = in.U8() % 5;
    ask.faxFactorA = in.U8();
    ask.faxFactorB = in.U8();
    const std::uint8_t records = in.U8() % 24;
    for (WORD key = 1; key <= records; ++key) {
        const std::size_t from = in.At();
        modelgen::PjlCommand command;
        command.ddmid = in.U8() & 1 ? 0 : in.Id();
        command.flags = in.U8();
        command.command = in.Text(kCommands, std::size(kCommands));
        command.fixedValue = in.Text(kFixedValues, std::size(kFixedValues));
        const std::uint8_t conditions = in.U8() % 5;
        for (std::uint8_t i = 0; i < conditions; ++i) {
            modelgen::Condition c;
            c.term.op = in.U8() % 14;
            c.term.ddmid = in.Id();
            const std::uint8_t type = in.U8();
            c.term.value.type = type == 0xFF ? ddd::kTypeList : type % 11;
            if (c.term.value.type == ddd::kTypeText) {
                c.term.value.text = modelgen::Str::Inline(in.Bytes(in.U8() % 8));
            } else {
                c.term.value.payload = modelgen::Bytes(in.U8() % 9);
                for (auto& b : c.term.value.payload)
                    b = in.U8();
            }
            c.connector = in.U8() % 8;
            command.conditions.push_back(std::move(c));
        }
        ask.commands.push_back(std::move(command));
        ask.commandBytes.push_back(in.Since(from));
    }
    return ask;
}

modelgen::Bytes WriteModel(const ModelAsk& ask) {
    modelgen::ModelWriter w;
    w.modelName = "Fuzz";
    w.SetNumber(ddd::kAttrPjlBaseSize, ask.pjlBaseSize);
    w.SetNumber(ddd::kAttrCapabilityWord0, ask.capabilities0);
    w.SetArray(ddd::kAttrCapabilityWord1, {ask.capabilities1});
    w.SetNumber(ddd::kAttrFaxClass, ask.faxClass);
    w.SetNumber(ddd::kAttrFaxFactorA, ask.faxFactorA);
    w.SetNumber(ddd::kAttrFaxFactorB, ask.faxFactorB);
    // A mutation changes one command or a few: the others' records are not encoded again.
    static KeptBytes records(1024);
    for (std::size_t i = 0; i < ask.commands.size(); ++i) {
        const modelgen::Bytes& body = records.Get(
            ask.commandBytes[i], [&] { return ask.commands[i].Encode(w.formatVersion); });
        w.Add(ddd::kKindPjlCommand, static_cast<WORD>(i + 1), body);
    }
    static const modelgen::Bytes lists[] = {
        List(ddd::kTypeInt16, 2, {{1, 0}, {2, 0}, {0xFF, 0xFF}}).Encode(w.formatVersion),
        List(ddd::kTypeUint16, 2, {}).Encode(w.formatVersion),
        List(ddd::kTypeText, 4, {{'a', 0, 'b', 0}}).Encode(w.formatVersion),
    };
    for (WORD key = 1; key <= std::size(lists); ++key)
        w.Add(ddd::kKindValueArray, key, lists[key - 1]);
    return w.Build();
}

// The model of the bytes the input's model part was read from.
const modelgen::Bytes& CraftModel(Input& in) {
    static KeptBytes models(512);
    const std::size_t from = in.At();
    const ModelAsk ask = ReadModelAsk(in);
    return models.Get(in.Since(from), [&] { return WriteModel(ask); });
}

// A header into a block of exactly `capacity` bytes: it either fails or ends, terminated,
// inside the block.
void WriteInto(ModelHandle* model, PjlJobContext* job, std::size_t capacity,
               FaxOneTimeFile* oneTimeFile) {
    std::unique_ptr<char[]> block(new char[capacity == 0 ? 1 : capacity]);
    const int written = Pjl_WriteJobHeader(model->model, model->base, job, block.get(),
                                           static_cast<DWORD>(capacity), oneTimeFile);
    if (written >= 0 && (static_cast<std::size_t>(written) >= capacity || block[written] != 0))
        std::abort();
}

// A send list of up to three entries whose bytes come from the input, behind a valid head.
std::vector<BYTE> SendList(Input& in) {
    const std::uint8_t entries = in.U8() % 4;
    std::vector<BYTE> block(kFaxListHeadBytes + entries * kFaxEntryBytes);
    std::memcpy(block.data(), u"DFAX001", 16);
    block[kFaxListCountOffset] = entries;
    for (std::size_t i = kFaxListHeadBytes; i < block.size(); ++i)
        block[i] = in.U8();
    // Entry kinds, lines and item kinds take the values the line builder tells apart.
    for (std::uint8_t e = 0; e < entries; ++e) {
        BYTE* entry = block.data() + kFaxListHeadBytes + e * kFaxEntryBytes;
        entry[fax_entry::kKind + 1] = entry[fax_entry::kLine + 1] = 0;
        entry[fax_entry::kSubItemKind + 1] = entry[fax_entry::kItem3Code + 1] = 0;
        entry[fax_entry::kKind] %= 3;
        entry[fax_entry::kLine] %= 3;
        entry[fax_entry::kSubItemKind] %= 3;
        entry[fax_entry::kItem3Code] %= 4;
    }
    return block;
}

HANDLE CreateAlways(const std::u16string& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The one-time file of a fax job, in the current user's driver folder, made on the first
// file of that user; its name, or empty.
std::u16string WriteOneTimeFile(const std::string& bytes) {
    const std::u16string user = u"C:\\Users\\" + plat::CurrentUser();
    const std::u16string folder = user + u"\\AppData\\Local\\VQ\\Driver";
    const std::u16string path = folder + u"\\QTF1.tmp";
    HANDLE file = CreateAlways(path);
    if (file == INVALID_HANDLE_VALUE) {
        std::u16string made = user;
        CreateDirectoryW(made.c_str(), nullptr);
        for (const char16_t* part : {u"\\AppData", u"\\Local", u"\\VQ", u"\\Driver"}) {
            made += part;
            CreateDirectoryW(made.c_str(), nullptr);
        }
        file = CreateAlways(path);
    }
    if (file == INVALID_HANDLE_VALUE) return std::u16string();
    DWORD done = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(file);
    return path;
}

void SetNumber(std::vector<BYTE>& settings, std::vector<BYTE>& record, WORD ddmid, WORD type,
               DWORD value) {
    Ddm_SetValue(ddmid, settings.data(), record.data(), type, type == kDdmUint16 ? 2 : 4, &value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Machine& m = TheMachine();
    Input in(data, size);
    const std::uint8_t road = in.U8();
    plat::OsVersionFacts os;
    if (road & 1) {
        os.platformId = 1;
        os.major = 4;
        os.minor = 0;
    }
    plat::SetOsVersion(os);
    plat::SetActiveCodePage(road & 2 ? 932 : 1252);
    Pjl_SetStringCodeMode(0);

    const modelgen::Bytes& bytes = CraftModel(in);
    ModelHandle* model =
        Ddd_OpenModelFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0);
    if (!model) return 0;

    std::vector<BYTE> settings(m.defaults), record(m.record);
    const std::uint8_t patches = in.U8();
    for (std::uint8_t i = 0; i < patches; ++i) {
        const std::size_t at = in.U16() % (settings.size() + record.size());
        const std::uint8_t value = in.U8();
        (at < settings.size() ? settings[at] : record[at - settings.size()]) = value;
    }
    const std::u16string document = in.Units(in.U8() % 40);
    plat::SetCurrentUser(in.Units(in.U8() % 40));

    PjlJobContext job{};
    job.settings = settings.data();
    job.printerRecord = record.data();
    job.ownerDataValid = road & 4 ? 1 : 0;
    const std::string owner = in.Bytes(kPjlOwnerDataBytes);
    std::memcpy(job.ownerData, owner.data(), kPjlOwnerDataBytes);
    job.documentName = road & 8 ? nullptr : document.c_str();
    job.writeJobAttributes = 1;
    job.printer = m.printer;
    job.bookletValue = in.U16();

    // A fax job: its destinations and the text its front end left for the header.
    std::vector<BYTE> sendList;
    FaxDestinationRange range{};
    BYTE* block = nullptr;
    if (road & 0x10) {
        sendList = SendList(in);
        WORD count = 0;
        block = Fax_GetSendList(nullptr, nullptr, static_cast<DWORD>(sendList.size()),
                                sendList.data(), &count);
        range = {static_cast<WORD>(in.U8() % 4), static_cast<WORD>(in.U8() % 4), block};
        job.faxRange = &range;
        SetNumber(settings, record, setting::kFaxDestinationCount, kDdmUint16, count);
        for (DWORD i = 0; block && i < count; ++i) {
            const FaxLineSettings lines{0, u"9", u"8,", 1, 0, 1};
            char line[512];
            int length = 0;
            Fax_BuildDestinationAttrs(1 + in.U8() % 2,
                                      block + kFaxListHeadBytes + i * kFaxEntryBytes, &lines,
                                      16 + in.U8() * 2, in.U8() & 1, 0, line, &length);
        }
    }
    if (road & 0x20) {
        SetNumber(settings, record, setting::kJobType, kDdmUint16, kPjlJobTypeFax);
        SetNumber(settings, record, setting::kOptionFaxKit, kDdmFlag32, 1);
        const std::u16string name = WriteOneTimeFile(in.Bytes(in.U16() % 10000));
        const WCHAR* text = name.c_str();
        Ddm_SetValue(setting::kFaxAnswerFile, settings.data(), record.data(), kDdmText,
                     static_cast<LONG>((name.size() + 1) * sizeof(WCHAR)), &text);
    }

    const int estimate = Pjl_EstimateHeaderSize(model->model, model->base);
    // Both headers of a running job take the one-time text; a lone header consumes it.
    auto oneTimeFile = std::make_unique<FaxOneTimeFile>();
    FaxOneTimeFile* running = road & 0x40 ? oneTimeFile.get() : nullptr;
    if (estimate > 0) {
        WriteInto(model, &job, static_cast<std::size_t>(estimate), running);
        WriteInto(model, &job, static_cast<std::size_t>(estimate) / 2, running);
    }
    Fax_DeleteOneTimeFile(oneTimeFile.get());
    const int trailerSize = Pjl_EndOfJobSize(model->model, model->base);
    std::unique_ptr<char[]> trailer(new char[static_cast<std::size_t>(trailerSize)]);
    if (Pjl_WriteEndOfJob(model->model, model->base, trailer.get(),
                          static_cast<DWORD>(trailerSize)) < 0)
        std::abort();
    Fax_FreeSendList(block);
    Ddd_CloseModel(model);
    return 0;
}
