// vqrc: the resource compiler run by the build. Reads a resource source in UTF-8 and writes
// a resource container (plat/resource_container.h), or with --embed a C++ source that puts
// the container into a code library under the exported symbols the loader looks for.
//
// Source lines (blank lines and lines starting with "//" or "#" are skipped):
//   LANGUAGE <langid>              language of the entries that follow (default 0, neutral)
//   STRING <id> "<text>"           one string; escapes \\ \" \n \r \t \0 \xHH \uHHHH
//   RCDATA <id> [<type>] <file>    raw bytes of a file (relative to the source), type 10
//                                  unless given (e.g. 260)
//   ICON <id> <file.ico>           an icon group (type 14) and its images (type 3, numbered
//                                  from 1 in the order read); uncompressed DIB images only
//   BITMAP <id> <file.bmp>         a bitmap (type 2): the file's DIB without its file header
//   DIALOGEX <id> <x> <y> <cx> <cy>  a dialog template (type 5, the DLGTEMPLATEEX form), in
//     STYLE <flags>                  dialog units; the lines up to END describe it. Flags are
//     EXSTYLE <flags>                names of the Windows styles or numbers joined by '|'
//     CAPTION "<text>"               without spaces. A control's text is quoted, or a number
//     FONT <points> <weight> <italic> "<face>"   (an icon or bitmap of the module); its class
//     CLASS "<class>"                             is Button, Edit, Static, ListBox, ScrollBar,
//     CONTROL <text> <id> <class> <flags> <x> <y> <cx> <cy> [<exflags> [<help id>]]
//   END                                           ComboBox (written as their ordinals) or any
//                                                 class name
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "plat/resource_container.h"
#include "plat/resource_images.h"
#include "win/commctrl.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"
#include "win/user_windows.h"

namespace {

namespace rsrc = plat::rsrc;

// One entry of the container being built. Compile collects these, sorts them by type, name and
// language and refuses two with the same three values; Write then lays them out in that order. The
// data is already in its final byte form, so Write copies it without looking inside.
struct Resource {
    uint16_t type;
    uint16_t name;
    uint16_t language;
    std::vector<uint8_t> data;
};

// Thrown by every step that rejects its input. It does not derive from std::exception, so main
// catches it separately. Compile catches those raised while handling a source line and rethrows
// them with the file name and line number in front, so the helpers need not know where they are in
// the source.
struct Fail {
    std::string message;
};

// Overwrites two bytes in place, low byte first, whatever the host's byte order. The vector must
// already reach at + 2, and bits of v above the low 16 are dropped.
void Put16(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    (*out)[at] = static_cast<uint8_t>(v);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low half first, so 0x11223344 is stored as 44 33 22 11.
void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// Returns -1 for anything that is not a hex digit, which ParseQuoted turns into a "bad escape"
// failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends one code unit, or a surrogate pair from 0x10000 up. For example 0x1F600 less 0x10000 is
// 0xF600; its upper bits give 0xD800 + 0x3D = 0xD83D and its low ten bits give 0xDC00 + 0x200 =
// 0xDE00.
void AppendCodePoint(std::u16string* out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(cp));
    }
}

// One UTF-8 sequence at text[*i]; refuses malformed, overlong and surrogate forms.
uint32_t DecodeUtf8(const std::string& text, size_t* i) {
    auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = b(*i);
    // The number of continuation bytes, read from the high bits of the lead byte. A stray
    // continuation byte (10xxxxxx) or a lead of 0xF8 and above matches no pattern and gives -1.
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // The last byte of the sequence sits at *i + extra, so that index must lie inside the text.
    // This check has to come before the loop below reads the continuation bytes.
    if (extra < 0 || *i + static_cast<size_t>(extra) >= text.size()) throw Fail{"bad UTF-8"};
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC
    // after the third.
    uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((b(*i + k) & 0xC0) != 0x80) throw Fail{"bad UTF-8"};
        cp = (cp << 6) | (b(*i + k) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by the number of continuation bytes.
    // C0 80 decodes to 0, which is below 0x80, and is refused as overlong.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        throw Fail{"bad UTF-8"};
    *i += static_cast<size_t>(extra) + 1;
    return cp;
}

// The quoted text starting at line[*i] (at the opening quote).
std::u16string ParseQuoted(const std::string& line, size_t* i) {
    // On success *i ends just behind the closing quote, which is where Tokenize and the STRING
    // statement go on reading.
    if (*i >= line.size() || line[*i] != '"') throw Fail{"expected a quoted text"};
    ++*i;
    std::u16string out;
    for (;;) {
        if (*i >= line.size()) throw Fail{"unterminated text"};
        char c = line[*i];
        if (c == '"') {
            ++*i;
            return out;
        }
        if (c != '\\') {
            // DecodeUtf8 moves *i past the whole sequence. A quote or backslash byte cannot occur
            // inside a multi-byte sequence, so testing single bytes above is enough.
            AppendCodePoint(&out, DecodeUtf8(line, i));
            continue;
        }
        if (++*i >= line.size()) throw Fail{"unterminated escape"};
        char e = line[(*i)++];
        // Escapes of a single letter. \0 takes no further digits, so \012 is a NUL followed by the
        // characters 1 and 2.
        static const std::map<char, char16_t> kSimple = {{'\\', u'\\'}, {'"', u'"'},  {'n', u'\n'},
                                                         {'r', u'\r'},  {'t', u'\t'}, {'0', 0}};
        if (auto it = kSimple.find(e); it != kSimple.end()) {
            out.push_back(it->second);
            continue;
        }
        int digits = e == 'x' ? 2 : e == 'u' ? 4 : 0;
        if (digits == 0 || *i + digits > line.size()) throw Fail{"bad escape"};
        uint32_t v = 0;
        for (int k = 0; k < digits; ++k) {
            int d = HexDigit(line[(*i)++]);
            if (d < 0) throw Fail{"bad escape"};
            v = v * 16 + static_cast<uint32_t>(d);
        }
        out.push_back(static_cast<char16_t>(v));
    }
}

// Parses a whole word as a number in min..max. Base 0 lets the prefix choose the base, so 0x10 is
// 16 and 010 is 8. The result is cut to 16 bits, so max must not exceed 0xFFFF.
uint16_t ParseNumber(const std::string& word, uint32_t min, uint32_t max) {
    size_t used = 0;
    unsigned long v = 0;
    try {
        v = std::stoul(word, &used, 0);
    } catch (...) {
        throw Fail{"expected a number: " + word};
    }
    // stoul stops at the first character it cannot use, so comparing used with the word's length
    // is what refuses input such as 12abc.
    if (used != word.size() || v < min || v > max) throw Fail{"number out of range: " + word};
    return static_cast<uint16_t>(v);
}

// The style names a template may use.
struct StyleName {
    const char* name;
    uint32_t value;
};
// #n takes the name as it is spelled, before macro expansion, while the second n expands to its
// value. Name and value thus come from one word and cannot drift apart.
#define VQ_STYLE(n) \
    { #n, static_cast < uint32_t>(n) }
// ParseFlags searches this table from the front, and a name not listed here is an unknown flag.
// Different control classes reuse the same bits (BS_DEFPUSHBUTTON, SS_CENTER and ES_CENTER are all
// 1), and nothing checks that a name suits the control it is used on. Names whose value is 0, such
// as WS_OVERLAPPED, are listed so that a source can spell them out.
constexpr StyleName kStyleNames[] = {
    VQ_STYLE(WS_OVERLAPPED),
    VQ_STYLE(WS_POPUP),
    VQ_STYLE(WS_CHILD),
    VQ_STYLE(WS_VISIBLE),
    VQ_STYLE(WS_DISABLED),
    VQ_STYLE(WS_CLIPSIBLINGS),
    VQ_STYLE(WS_CLIPCHILDREN),
    VQ_STYLE(WS_CAPTION),
    VQ_STYLE(WS_BORDER),
    VQ_STYLE(WS_DLGFRAME),
    VQ_STYLE(WS_VSCROLL),
    VQ_STYLE(WS_HSCROLL),
    VQ_STYLE(WS_SYSMENU),
    VQ_STYLE(WS_THICKFRAME),
    VQ_STYLE(WS_GROUP),
    VQ_STYLE(WS_TABSTOP),
    VQ_STYLE(WS_EX_DLGMODALFRAME),
    VQ_STYLE(WS_EX_NOPARENTNOTIFY),
    VQ_STYLE(WS_EX_TRANSPARENT),
    VQ_STYLE(WS_EX_CLIENTEDGE),
    VQ_STYLE(WS_EX_STATICEDGE),
    VQ_STYLE(WS_EX_CONTEXTHELP),
    VQ_STYLE(WS_EX_CONTROLPARENT),
    VQ_STYLE(DS_SETFONT),
    VQ_STYLE(DS_MODALFRAME),
    VQ_STYLE(DS_FIXEDSYS),
    VQ_STYLE(DS_3DLOOK),
    VQ_STYLE(DS_CONTROL),
    VQ_STYLE(DS_CENTER),
    VQ_STYLE(DS_CONTEXTHELP),
    VQ_STYLE(DS_SHELLFONT),
    VQ_STYLE(DS_NOFAILCREATE),
    VQ_STYLE(SS_LEFT),
    VQ_STYLE(SS_CENTER),
    VQ_STYLE(SS_RIGHT),
    VQ_STYLE(SS_ICON),
    VQ_STYLE(SS_BITMAP),
    VQ_STYLE(SS_BLACKFRAME),
    VQ_STYLE(SS_GRAYFRAME),
    VQ_STYLE(SS_ETCHEDHORZ),
    VQ_STYLE(SS_ETCHEDFRAME),
    VQ_STYLE(SS_OWNERDRAW),
    VQ_STYLE(SS_NOPREFIX),
    VQ_STYLE(SS_NOTIFY),
    VQ_STYLE(SS_CENTERIMAGE),
    VQ_STYLE(SS_REALSIZEIMAGE),
    VQ_STYLE(SS_SUNKEN),
    VQ_STYLE(SS_ENDELLIPSIS),
    VQ_STYLE(BS_PUSHBUTTON),
    VQ_STYLE(BS_DEFPUSHBUTTON),
    VQ_STYLE(BS_CHECKBOX),
    VQ_STYLE(BS_AUTOCHECKBOX),
    VQ_STYLE(BS_RADIOBUTTON),
    VQ_STYLE(BS_3STATE),
    VQ_STYLE(BS_AUTO3STATE),
    VQ_STYLE(BS_GROUPBOX),
    VQ_STYLE(BS_AUTORADIOBUTTON),
    VQ_STYLE(BS_OWNERDRAW),
    VQ_STYLE(BS_LEFTTEXT),
    VQ_STYLE(BS_ICON),
    VQ_STYLE(BS_BITMAP),
    VQ_STYLE(BS_MULTILINE),
    VQ_STYLE(BS_NOTIFY),
    VQ_STYLE(BS_PUSHLIKE),
    VQ_STYLE(ES_LEFT),
    VQ_STYLE(ES_CENTER),
    VQ_STYLE(ES_RIGHT),
    VQ_STYLE(ES_MULTILINE),
    VQ_STYLE(ES_PASSWORD),
    VQ_STYLE(ES_AUTOHSCROLL),
    VQ_STYLE(ES_AUTOVSCROLL),
    VQ_STYLE(ES_READONLY),
    VQ_STYLE(ES_WANTRETURN),
    VQ_STYLE(ES_NUMBER),
    VQ_STYLE(LBS_NOTIFY),
    VQ_STYLE(LBS_SORT),
    VQ_STYLE(LBS_MULTIPLESEL),
    VQ_STYLE(LBS_OWNERDRAWFIXED),
    VQ_STYLE(LBS_OWNERDRAWVARIABLE),
    VQ_STYLE(LBS_HASSTRINGS),
    VQ_STYLE(LBS_USETABSTOPS),
    VQ_STYLE(LBS_NOINTEGRALHEIGHT),
    VQ_STYLE(LBS_WANTKEYBOARDINPUT),
    VQ_STYLE(LBS_EXTENDEDSEL),
    VQ_STYLE(LBS_DISABLENOSCROLL),
    VQ_STYLE(LBS_NOSEL),
    VQ_STYLE(CBS_SIMPLE),
    VQ_STYLE(CBS_DROPDOWN),
    VQ_STYLE(CBS_DROPDOWNLIST),
    VQ_STYLE(CBS_OWNERDRAWFIXED),
    VQ_STYLE(CBS_OWNERDRAWVARIABLE),
    VQ_STYLE(CBS_AUTOHSCROLL),
    VQ_STYLE(CBS_SORT),
    VQ_STYLE(CBS_HASSTRINGS),
    VQ_STYLE(CBS_NOINTEGRALHEIGHT),
    VQ_STYLE(SBS_HORZ),
    VQ_STYLE(SBS_VERT),
    VQ_STYLE(TBS_AUTOTICKS),
    VQ_STYLE(TBS_VERT),
    VQ_STYLE(TBS_HORZ),
    VQ_STYLE(TBS_BOTH),
    VQ_STYLE(TBS_NOTICKS),
    VQ_STYLE(UDS_WRAP),
    VQ_STYLE(UDS_SETBUDDYINT),
    VQ_STYLE(UDS_ALIGNRIGHT),
    VQ_STYLE(UDS_ALIGNLEFT),
    VQ_STYLE(UDS_AUTOBUDDY),
    VQ_STYLE(UDS_ARROWKEYS),
    VQ_STYLE(UDS_HORZ),
    VQ_STYLE(UDS_NOTHOUSANDS),
    VQ_STYLE(TVS_HASBUTTONS),
    VQ_STYLE(TVS_HASLINES),
    VQ_STYLE(TVS_LINESATROOT),
    VQ_STYLE(TVS_SHOWSELALWAYS),
};
#undef VQ_STYLE

// ORs together the parts between the '|' signs, each a name from the table or a number with an
// optional base prefix. WS_CHILD|0x3 gives 0x40000000 | 3 = 0x40000003. Names are compared
// exactly, including case.
uint32_t ParseFlags(const std::string& word) {
    uint32_t value = 0;
    std::istringstream parts(word);
    for (std::string part; std::getline(parts, part, '|');) {
        if (part.empty()) throw Fail{"empty flag in " + word};
        auto named = std::find_if(std::begin(kStyleNames), std::end(kStyleNames),
                                  [&](const StyleName& n) { return part == n.name; });
        if (named != std::end(kStyleNames)) {
            value |= named->value;
            continue;
        }
        size_t used = 0;
        unsigned long v = 0;
        try {
            v = std::stoul(part, &used, 0);
        } catch (...) {
            throw Fail{"unknown flag " + part};
        }
        // unsigned long has 64 bits on some platforms, so the upper limit is tested before the
        // value is narrowed to 32 bits.
        if (used != part.size() || v > 0xFFFFFFFFul) throw Fail{"unknown flag " + part};
        value |= static_cast<uint32_t>(v);
    }
    return value;
}

// The signed counterpart of ParseNumber, for 16-bit positions and sizes. Negative values are
// allowed; WriteDialog later stores them as two's complement, so -1 becomes 0xFFFF.
int16_t ParseCoordinate(const std::string& word) {
    size_t used = 0;
    long v = 0;
    try {
        v = std::stol(word, &used, 0);
    } catch (...) {
        throw Fail{"expected a number: " + word};
    }
    if (used != word.size() || v < -32768 || v > 32767) throw Fail{"number out of range: " + word};
    return static_cast<int16_t>(v);
}

// A line's words, with quoted texts taken whole.
struct Token {
    // Tells which of the two fields is filled: text (already unescaped) when true, word when
    // false. DialogLine relies on it to tell a quoted "5" from the number 5.
    bool quoted = false;
    std::string word;
    std::u16string text;
};

// Splits at spaces and tabs, but hands a token that begins with a quote to ParseQuoted, so its
// blanks and escapes stay inside one token. A quote in the middle of a word has no special
// meaning, and a closing quote ends its token even without a blank behind it. Every round moves at
// forward, so the loop ends.
std::vector<Token> Tokenize(const std::string& line) {
    std::vector<Token> out;
    size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return out;
        Token t;
        if (line[at] == '"') {
            t.quoted = true;
            t.text = ParseQuoted(line, &at);
        } else {
            size_t end = line.find_first_of(" \t", at);
            t.word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? line.size() : end;
        }
        out.push_back(std::move(t));
    }
}

// Builds a dialog template by appending little-endian fields. Alignment is counted from the start
// of bytes; it also holds within the container because Write starts each resource's data at a
// multiple of four.
class TemplateWriter {
  public:
    void Word(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Dword(uint32_t v) {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    // Writes the UTF-16 units and a terminating zero word. An empty text is therefore a single
    // zero word.
    void Text(const std::u16string& text) {
        for (char16_t c : text)
            Word(c);
        Word(0);
    }
    void Align() {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

struct DialogControl {
    // Chooses between the two text fields: textOrdinal when true, text when false. WriteDialog
    // writes only the chosen one.
    bool ordinalText = false;
    uint16_t textOrdinal = 0;
    std::u16string text;
    uint32_t id = 0;
    std::string cls;
    uint32_t style = 0, exStyle = 0, helpId = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    uint16_t id = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    // Holds only until a STYLE line, which replaces the whole value instead of adding to it.
    uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    uint32_t exStyle = 0;
    std::u16string caption;
    std::u16string className;
    // Set by a FONT line. In WriteDialog it both turns on DS_SETFONT and adds the font fields;
    // these must go together, because a reader of the template uses that bit to decide whether the
    // fields are present.
    bool font = false;
    uint16_t points = 0, weight = 0;
    uint8_t italic = 0;
    std::u16string face;
    std::vector<DialogControl> controls;
};

// Serialises the dialog in the field order of DLGTEMPLATEEX, followed by one DLGITEMTEMPLATEEX per
// control. The format has no field tags, so a reader finds each field only by walking over the
// ones before it; a field moved, dropped or resized shifts everything behind it.
std::vector<uint8_t> WriteDialog(const Dialog& d) {
    // The predefined window classes and their ordinals. The lookup is case-sensitive, so a class
    // spelled BUTTON is written out as a name.
    static const std::map<std::string, uint16_t> kOrdinals = {
        {"Button", 0x80},  {"Edit", 0x81},      {"Static", 0x82},
        {"ListBox", 0x83}, {"ScrollBar", 0x84}, {"ComboBox", 0x85}};
    // The control count is stored in one 16-bit word below.
    if (d.controls.size() > 0xFFFF) throw Fail{"too many controls"};
    TemplateWriter w;
    uint32_t style = d.style | (d.font ? static_cast<uint32_t>(DS_SETFONT) : 0);
    // A version of 1 followed by 0xFFFF marks the extended form. In the older DLGTEMPLATE the
    // style comes first, and readers tell the two forms apart by these words.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(0);  // help id
    w.Dword(d.exStyle);
    w.Dword(style);
    w.Word(static_cast<uint16_t>(d.controls.size()));
    for (int16_t v : {d.x, d.y, d.cx, d.cy})
        w.Word(static_cast<uint16_t>(v));
    w.Word(0);  // no menu
    if (d.className.empty())
        w.Word(0);
    else
        w.Text(d.className);
    w.Text(d.caption);
    if (d.font) {
        w.Word(d.points);
        w.Word(d.weight);
        w.bytes.push_back(d.italic);
        w.bytes.push_back(1);  // DEFAULT_CHARSET
        w.Text(d.face);
    }
    for (const DialogControl& c : d.controls) {
        // Each control record must start on a four-byte boundary, while the texts before it can
        // end on any even offset. Padding goes in front of a record, so none follows the last one.
        w.Align();
        w.Dword(c.helpId);
        w.Dword(c.exStyle);
        w.Dword(c.style);
        for (int16_t v : {c.x, c.y, c.cx, c.cy})
            w.Word(static_cast<uint16_t>(v));
        w.Dword(c.id);
        if (auto it = kOrdinals.find(c.cls); it != kOrdinals.end()) {
            // 0xFFFF in place of the first character announces that an ordinal follows instead of
            // a text. The control's text below uses the same convention.
            w.Word(0xFFFF);
            w.Word(it->second);
        } else {
            std::u16string cls(c.cls.begin(), c.cls.end());
            w.Text(cls);
        }
        if (c.ordinalText) {
            w.Word(0xFFFF);
            w.Word(c.textOrdinal);
        } else {
            w.Text(c.text);
        }
        w.Word(0);  // no creation data
    }
    return w.bytes;
}

// One line inside DIALOGEX … END.
void DialogLine(Dialog* d, const std::string& keyword, const std::vector<Token>& args) {
    // Both helpers check the index and the kind of token before returning a reference into args,
    // so a missing argument, or a quoted text where a plain word belongs, ends in a Fail rather
    // than a read past the end.
    auto word = [&](size_t i) -> const std::string& {
        if (i >= args.size() || args[i].quoted) throw Fail{keyword + ": missing argument"};
        return args[i].word;
    };
    auto text = [&](size_t i) -> const std::u16string& {
        if (i >= args.size() || !args[i].quoted) throw Fail{keyword + ": expected a quoted text"};
        return args[i].text;
    };
    if (keyword == "STYLE") {
        d->style = ParseFlags(word(0));
    } else if (keyword == "EXSTYLE") {
        d->exStyle = ParseFlags(word(0));
    } else if (keyword == "CAPTION") {
        d->caption = text(0);
    } else if (keyword == "CLASS") {
        d->className = text(0);
    } else if (keyword == "FONT") {
        d->font = true;
        d->points = ParseNumber(word(0), 1, 0xFFFF);
        d->weight = ParseNumber(word(1), 0, 1000);
        d->italic = static_cast<uint8_t>(ParseNumber(word(2), 0, 1));
        d->face = text(3);
    } else if (keyword == "CONTROL") {
        // Eight arguments are required; the extended style and the help id are the optional ninth
        // and tenth.
        if (args.size() < 8 || args.size() > 10)
            throw Fail{
                "CONTROL <text> <id> <class> <flags> <x> <y> <cx> <cy> [<exflags> [<help>]]"};
        DialogControl c;
        if (args[0].quoted) {
            c.text = args[0].text;
        } else {
            // An unquoted first argument must be a number from 1 to 65535; a plain word there
            // fails in ParseNumber.
            c.ordinalText = true;
            c.textOrdinal = ParseNumber(args[0].word, 1, 0xFFFF);
        }
        // The id is read as a signed 16-bit number and then sign-extended, so -1 becomes
        // 0xFFFFFFFF in the 32-bit id field. An id above 32767 is refused.
        c.id = static_cast<uint32_t>(static_cast<int32_t>(ParseCoordinate(word(1))));
        c.cls = word(2);
        // WS_CHILD is added to whatever the source gives, so the source need not name it.
        c.style = ParseFlags(word(3)) | WS_CHILD;
        c.x = ParseCoordinate(word(4));
        c.y = ParseCoordinate(word(5));
        c.cx = ParseCoordinate(word(6));
        c.cy = ParseCoordinate(word(7));
        if (args.size() > 8) c.exStyle = ParseFlags(word(8));
        // ParseFlags is used here for its 32-bit range; ParseNumber returns only 16 bits.
        if (args.size() > 9) c.helpId = ParseFlags(word(9));
        d->controls.push_back(std::move(c));
    } else {
        throw Fail{"unknown dialog statement " + keyword};
    }
}

// Reads the file in binary, so no byte is translated. An empty file gives an empty vector, which
// the bitmap and icon readers reject and RCDATA accepts.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Fail{"cannot read " + path.string()};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() > 0x7FFFFFFF) throw Fail{"file too large: " + path.string()};
    return bytes;
}

// The DIB of a .bmp file, checked whole.
std::vector<uint8_t> ReadBitmapFile(const std::filesystem::path& path) {
    std::vector<uint8_t> file = ReadFile(path);
    if (file.size() < rsrc::kBmpFileHeaderSize || file[0] != 'B' || file[1] != 'M')
        throw Fail{path.string() + " is not a bitmap file"};
    // Offsets in layout count from the start of the DIB, those in the file header from the start
    // of the file, hence the header size added in the comparison below. With a 40-byte info header
    // and 256 colours the pixels start at 1064 in the DIB and 14 + 1064 = 1078 in the file.
    std::vector<uint8_t> dib(file.begin() + rsrc::kBmpFileHeaderSize, file.end());
    rsrc::DibLayout layout;
    if (!rsrc::ReadDibLayout(dib.data(), dib.size(), false, &layout))
        throw Fail{path.string() + ": not an uncompressed DIB of 1, 4, 8, 24 or 32 bits"};
    // The pixels are found through the header and colour table, as LoadBitmapW finds them,
    // so a file whose pixel offset says otherwise would be read wrongly.
    if (le::Load32(file.data() + rsrc::kBmpOffBits) != rsrc::kBmpFileHeaderSize + layout.bitsOffset)
        throw Fail{path.string() + ": pixels not right behind the colour table"};
    return dib;
}

// The images of an .ico file as RT_ICON resources numbered from *nextImage, and the group
// resource that lists them.
void AddIconFile(const std::filesystem::path& path, uint16_t id, uint16_t language,
                 uint16_t* nextImage, std::vector<Resource>* out) {
    const std::vector<uint8_t> file = ReadFile(path);
    const std::string name = path.string();
    if (file.size() < rsrc::kIconDirSize || le::Load16(file.data()) != 0 ||
        le::Load16(file.data() + rsrc::kIconDirOffType) != 1)
        throw Fail{name + " is not an icon file"};
    const uint16_t count = le::Load16(file.data() + rsrc::kIconDirOffCount);
    if (count == 0 || file.size() < rsrc::kIconDirSize + size_t{count} * rsrc::kIcoEntrySize)
        throw Fail{name + ": icon directory cut short"};
    // The group resource starts with the same directory header as the file, including the image
    // count. That count stays right because the loop adds exactly one entry per image or throws.
    Resource group{rsrc::kGroupIconType, id, language,
                   std::vector<uint8_t>(file.begin(), file.begin() + rsrc::kIconDirSize)};
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = file.data() + rsrc::kIconDirSize + size_t{i} * rsrc::kIcoEntrySize;
        const size_t bytes = le::Load32(entry + rsrc::kIcoOffBytes);
        const size_t at = le::Load32(entry + rsrc::kIcoOffImage);
        // Testing at first keeps the subtraction from wrapping below zero, and subtracting avoids
        // a sum at + bytes that could overflow where size_t has 32 bits.
        if (at > file.size() || bytes > file.size() - at)
            throw Fail{name + ": image " + std::to_string(i) + " outside the file"};
        rsrc::DibLayout layout;
        if (!rsrc::ReadDibLayout(file.data() + at, bytes, true, &layout))
            throw Fail{name + ": image " + std::to_string(i) + " is not an uncompressed DIB"};
        // The counter wraps from 65535 to 0, so 0 here means that every image number has been
        // used. The caller starts it at 1 and shares it between all ICON statements, which keeps
        // their image numbers apart.
        if (*nextImage == 0) throw Fail{"too many icon images"};
        const uint16_t image = (*nextImage)++;
        out->push_back({rsrc::kIconType, image, language,
                        std::vector<uint8_t>(file.begin() + static_cast<ptrdiff_t>(at),
                                             file.begin() + static_cast<ptrdiff_t>(at + bytes))});
        // A group entry repeats the file's entry up to the image offset; in place of that 32-bit
        // offset it has the 16-bit number under which the image was stored just above.
        group.data.insert(group.data.end(), entry, entry + rsrc::kGroupOffId);
        group.data.push_back(static_cast<uint8_t>(image));
        group.data.push_back(static_cast<uint8_t>(image >> 8));
    }
    out->push_back(std::move(group));
}

// Reads the source line by line, then builds the string blocks and sorts the result. The current
// language, the icon image counter and an open dialog carry over from line to line. The first
// error ends the whole run, so entries already added by a failing statement never reach the
// output.
std::vector<Resource> Compile(const std::filesystem::path& source) {
    std::ifstream in(source);
    if (!in) throw Fail{"cannot read " + source.string()};
    // (language, id) -> text; blocks are built once all strings are known.
    std::map<std::pair<uint16_t, uint16_t>, std::u16string> strings;
    std::vector<Resource> out;
    uint16_t language = 0;
    uint16_t nextImage = 1;
    std::string line;
    std::optional<Dialog> dialog;
    // The count goes up for skipped lines too, because continue still runs the increment, so error
    // messages name the true line.
    for (int number = 1; std::getline(in, line); ++number) {
        try {
            // Sources with CRLF line ends leave the carriage return on the line where the platform
            // does not translate it.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream words(line);
            std::string keyword;
            if (!(words >> keyword) || keyword.starts_with("//") || keyword.starts_with("#"))
                continue;
            // While a dialog is open every line belongs to it. LANGUAGE or a second DIALOGEX
            // before END is refused as an unknown dialog statement, so the language cannot change
            // between the dialog's first line and its END.
            if (dialog) {
                if (keyword == "END") {
                    out.push_back({5, dialog->id, language, WriteDialog(*dialog)});
                    dialog.reset();
                    continue;
                }
                // The line is split again because the stream used for the keyword would break
                // quoted texts at their blanks. The first token is the keyword itself and is
                // dropped.
                std::vector<Token> args = Tokenize(line);
                args.erase(args.begin());
                DialogLine(&*dialog, keyword, args);
                continue;
            }
            if (keyword == "DIALOGEX") {
                std::vector<std::string> args;
                for (std::string w; words >> w;)
                    args.push_back(w);
                if (args.size() != 5) throw Fail{"DIALOGEX <id> <x> <y> <cx> <cy>"};
                dialog.emplace();
                dialog->id = ParseNumber(args[0], 1, 0xFFFF);
                dialog->x = ParseCoordinate(args[1]);
                dialog->y = ParseCoordinate(args[2]);
                dialog->cx = ParseCoordinate(args[3]);
                dialog->cy = ParseCoordinate(args[4]);
            } else if (keyword == "LANGUAGE") {
                std::string v;
                words >> v;
                language = ParseNumber(v, 0, 0xFFFF);
            } else if (keyword == "STRING") {
                std::string id;
                words >> id;
                // String ids may start at 0, unlike resource names, because the block number
                // derived from them below has 1 added.
                uint16_t n = ParseNumber(id, 0, 0xFFFF);
                // The position just behind the id. If the line ends there, the stream is at its
                // end and tellg returns -1, which becomes npos as a size_t; the search then finds
                // nothing and the missing text is reported.
                size_t at = static_cast<size_t>(words.tellg());
                at = line.find_first_not_of(" \t", at);
                if (at == std::string::npos) throw Fail{"expected a quoted text"};
                std::u16string text = ParseQuoted(line, &at);
                if (line.find_first_not_of(" \t", at) != std::string::npos)
                    throw Fail{"text after the string"};
                // The length is counted in UTF-16 units and goes into a 16-bit word in the block.
                if (text.size() > 0xFFFF) throw Fail{"string too long"};
                // emplace leaves an existing entry alone and reports false. The key includes the
                // language, so the same id may appear once in each language.
                if (!strings.emplace(std::pair{language, n}, text).second)
                    throw Fail{"string " + id + " defined twice"};
            } else if (keyword == "RCDATA") {
                // Arguments are split at blanks without regard to quotes, so a file name cannot
                // contain spaces.
                std::vector<std::string> args;
                for (std::string w; words >> w;)
                    args.push_back(w);
                if (args.size() != 2 && args.size() != 3) throw Fail{"RCDATA <id> [<type>] <file>"};
                Resource r{10, ParseNumber(args[0], 1, 0xFFFF), language, {}};
                if (args.size() == 3) r.type = ParseNumber(args[1], 1, 0xFFFF);
                // String blocks are built only from STRING lines; raw data of the same type could
                // clash with them.
                if (r.type == rsrc::kStringType) throw Fail{"type 6 is the string table"};
                r.data = ReadFile(source.parent_path() / args.back());
                out.push_back(std::move(r));
            } else if (keyword == "ICON" || keyword == "BITMAP") {
                std::vector<std::string> args;
                for (std::string w; words >> w;)
                    args.push_back(w);
                if (args.size() != 2) throw Fail{keyword + " <id> <file>"};
                uint16_t id = ParseNumber(args[0], 1, 0xFFFF);
                std::filesystem::path file = source.parent_path() / args[1];
                if (keyword == "ICON")
                    AddIconFile(file, id, language, &nextImage, &out);
                else
                    out.push_back({rsrc::kBitmapType, id, language, ReadBitmapFile(file)});
            } else {
                throw Fail{"unknown statement " + keyword};
            }
        } catch (const Fail& f) {
            throw Fail{source.string() + ":" + std::to_string(number) + ": " + f.message};
        }
    }
    // A dialog is added to the output only at its END, so one still open here would otherwise
    // vanish silently.
    if (dialog)
        throw Fail{source.string() + ": DIALOGEX " + std::to_string(dialog->id) + " has no END"};
    // Strings are stored in blocks of sixteen consecutive ids, named from 1. Id 35 falls in block
    // 35 >> 4 = 2, stored under name 3, in slot 35 - 32 = 3. The shift and the factor 16 below
    // require kStringsPerBlock to be 16.
    for (auto it = strings.begin(); it != strings.end();) {
        uint16_t lang = it->first.first;
        uint16_t block = static_cast<uint16_t>(it->first.second >> 4);
        Resource r{rsrc::kStringType, static_cast<uint16_t>(block + 1), lang, {}};
        for (int k = 0; k < rsrc::kStringsPerBlock; ++k) {
            // Every slot is written, as a length word followed by that many units. An id without a
            // string gets length 0, which keeps the later slots at their places. There is no
            // terminator.
            auto s = strings.find({lang, static_cast<uint16_t>(block * 16 + k)});
            size_t length = s == strings.end() ? 0 : s->second.size();
            r.data.push_back(static_cast<uint8_t>(length));
            r.data.push_back(static_cast<uint8_t>(length >> 8));
            for (size_t c = 0; c < length; ++c) {
                r.data.push_back(static_cast<uint8_t>(s->second[c]));
                r.data.push_back(static_cast<uint8_t>(s->second[c] >> 8));
            }
        }
        out.push_back(std::move(r));
        // The map is ordered by language and then id, so the strings of one block are neighbours;
        // skipping them makes the next round start a new block.
        while (it != strings.end() && it->first.first == lang && (it->first.second >> 4) == block)
            ++it;
    }
    // Sorting by the full key puts equal keys side by side, so comparing neighbours is enough to
    // find duplicates. This also catches clashes between statements, such as an RCDATA of type 3
    // that uses a number given to an icon image.
    auto key = [](const Resource& r) { return std::tuple(r.type, r.name, r.language); };
    std::sort(out.begin(), out.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    for (size_t i = 1; i < out.size(); ++i)
        if (key(out[i - 1]) == key(out[i]))
            throw Fail{"resource " + std::to_string(out[i].name) + " of type " +
                       std::to_string(out[i].type) + " defined twice"};
    return out;
}

// Lays out the header, the entry table and then the data. The first two are allocated at full size
// up front, so data offsets are final as soon as they are known and the entries can be filled in
// by index even after the vector grows. Bytes not written explicitly stay zero.
std::vector<uint8_t> Write(const std::vector<Resource>& resources) {
    if (resources.size() > rsrc::kMaxEntries) throw Fail{"too many resources"};
    std::vector<uint8_t> out(rsrc::kHeaderSize + resources.size() * rsrc::kEntrySize);
    std::copy(rsrc::kMagic, rsrc::kMagic + 4, out.begin());
    Put16(&out, rsrc::kOffVersion, rsrc::kVersion);
    Put16(&out, rsrc::kOffHeaderSize, rsrc::kHeaderSize);
    Put32(&out, rsrc::kOffEntryCount, static_cast<uint32_t>(resources.size()));
    for (size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        // Rounds the end up to a multiple of four before the offset is recorded: 61 becomes (61 +
        // 3) & ~3 = 64.
        out.resize((out.size() + 3) & ~size_t{3});
        size_t e = rsrc::kHeaderSize + i * rsrc::kEntrySize;
        Put32(&out, e + rsrc::kOffType, r.type);
        Put32(&out, e + rsrc::kOffName, r.name);
        Put16(&out, e + rsrc::kOffLanguage, r.language);
        Put32(&out, e + rsrc::kOffDataOffset, static_cast<uint32_t>(out.size()));
        Put32(&out, e + rsrc::kOffDataSize, static_cast<uint32_t>(r.data.size()));
        out.insert(out.end(), r.data.begin(), r.data.end());
        // Offsets and sizes are 32-bit fields. Testing after each insertion means a value cut
        // short by the casts above ends in a failure, not in a written container.
        if (out.size() > 0xFFFFFFFFu) throw Fail{"container too large"};
    }
    // The total is known only after the last resource has been added.
    Put32(&out, rsrc::kOffTotalSize, static_cast<uint32_t>(out.size()));
    return out;
}

// Produces C++ source holding the container as a byte array plus its size. extern is needed
// because a const at namespace scope otherwise has internal linkage; used and the default
// visibility keep the unreferenced symbols in the library and exported. The 16-byte alignment
// preserves in memory the four-byte alignment that Write gave the data.
std::string EmbedSource(const std::vector<uint8_t>& bytes, const std::string& source) {
    std::ostringstream out;
    out << "// Generated by vqrc from " << std::filesystem::path(source).filename().string()
        << ": the resources of this library.\n#include <cstdint>\n\nextern \"C\" {\n"
        << "__attribute__((visibility(\"default\"), used, aligned(16), section(\""
        << rsrc::kEmbeddedSection << "\"))) extern const unsigned char " << rsrc::kEmbeddedSymbol
        << "[] = {";
    // The cast to int makes the stream print a number; a uint8_t would come out as a character.
    // Each row has sixteen values.
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ",";
    out << "\n};\n__attribute__((visibility(\"default\"), used)) extern const uint32_t "
        << rsrc::kEmbeddedSizeSymbol << " = " << bytes.size() << "u;\n}\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    // Source and output are the last two arguments in both forms, so they are taken from the end
    // of argv. The exit code is 2 for wrong usage and 1 for any failure.
    bool embed = argc == 4 && std::string(argv[1]) == "--embed";
    if (argc != 3 && !embed) {
        std::fprintf(stderr, "usage: vqrc [--embed] <source.rc.txt> <output>\n");
        return 2;
    }
    std::string source = argv[argc - 2];
    std::string output = argv[argc - 1];
    try {
        // The container is complete in memory before any file is opened, so an error in the source
        // leaves an existing output untouched.
        std::vector<uint8_t> bytes = Write(Compile(source));
        std::string temp = output + ".tmp";
        {
            // Writes to a temporary name next to the output and renames it only after a successful
            // flush, so a failed write does not replace the old output with a partial one. The
            // inner scope closes the stream before the rename.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (embed) {
                out << EmbedSource(bytes, source);
            } else {
                out.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::streamsize>(bytes.size()));
            }
            if (!out.flush()) throw Fail{"cannot write " + output};
        }
        std::filesystem::rename(temp, output);
    } catch (const Fail& f) {
        std::fprintf(stderr, "vqrc: %s\n", f.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vqrc: %s\n", e.what());
        return 1;
    }
    return 0;
}
