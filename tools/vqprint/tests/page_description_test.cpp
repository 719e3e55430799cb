// The page-description reader: what a good description becomes, and for each kind of bad
// input the line and the reason the reader gives, before anything is built from it; read from
// a stream, a page at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>

#include "page_description.h"

namespace {

using namespace plat::host;

// The first text line gives a run of options and the second gives none, so the second shows the
// values a call has when its line is silent: no flags, scale 100, spacing 0 and no extra
// rectangles.
TEST(PageDescription, TextLinesTakeTheirOptionsBetweenTheFontAndTheText) {
    const std::string text =
        "page\n"
        "text #000000 5 6 40 truetype \"DejaVu Sans\" bitmap bold italic angle 30 scale 150 "
        "shear -20 spacing 40000 opaque #ffff00 1 2 3 4 extra 5 6 7 8 extra -1 0 0 0 \"ab\"\n"
        "text #000000 5 6 40 device 2 \"c\"\n";
    PageDescription pages;
    ParseError error;
    ASSERT_TRUE(ParsePageDescription(text, &pages, &error)) << error.Text();
    // std::get throws when the variant holds another kind of call, so a line read as the wrong
    // kind ends the test here instead of giving misleading fields below.
    const auto& t = std::get<TextCall>(pages.pages[0].calls[0].call);
    EXPECT_TRUE(t.bitmapFont && t.bold && t.italic && t.opaque);
    EXPECT_EQ(t.angle, 30);
    EXPECT_EQ(t.scalePercent, 150);
    EXPECT_EQ(t.shearPercent, -20);
    EXPECT_EQ(t.spacing, 40000);
    // The word opaque takes a colour and then a rectangle as left, top, right, bottom. From
    // "#ffff00 1 2 3 4" the green is 0xff and the bottom is the fourth number, 4.
    EXPECT_EQ(t.opaqueColour.green, 0xff);
    EXPECT_EQ(t.opaqueRect.bottom, 4);
    // The word extra may be repeated, and each use appends one rectangle in the order written. The
    // second, "-1 0 0 0", comes close to the rectangle of four zeros that is refused, and its one
    // coordinate that is not zero is enough for it to be accepted.
    ASSERT_EQ(t.extra.size(), 2u);
    EXPECT_EQ(t.extra[1].left, -1);
    EXPECT_EQ(t.text, u"ab");
    const auto& plain = std::get<TextCall>(pages.pages[0].calls[1].call);
    EXPECT_FALSE(plain.bitmapFont || plain.bold || plain.italic || plain.opaque);
    EXPECT_EQ(plain.scalePercent, 100);
    EXPECT_EQ(plain.spacing, 0);
    EXPECT_TRUE(plain.extra.empty());
}

TEST(PageDescription, ReadsPagesCallsAndTheClipEachCallIsDrawnUnder) {
    const std::string text =
        "# a comment, then a blank line\n"
        "\n"
        "page\n"
        "fill #0a0b0c winding M -1000000 0 L 1000000 1000000 C 1 2 3 4 5 6 Z M 0 0 L 1 1\n"
        "clip rect 0 0 10 20\r\n"
        "stroke #ffffff 7 M 0 0 L 9 9\n"
        "page\n"
        "bitmap 1 2 3 4 4 3 2 palette #000000 #ff0000 rows 0110 1000\n"
        "clip none\n"
        "text #000000 5 6 40 truetype \"Times \\\"New\\\" Roman\" \"caf\xc3\xa9 \\\\ "
        "\xf0\x9f\x98\x80\"\n";
    PageDescription pages;
    ParseError error;
    ASSERT_TRUE(ParsePageDescription(text, &pages, &error)) << error.Text();
    ASSERT_EQ(pages.pages.size(), 2u);
    ASSERT_EQ(pages.pages[0].calls.size(), 2u);

    const DrawCall& fill = pages.pages[0].calls[0];
    EXPECT_EQ(fill.line, 4);
    // A call drawn before the first clip line still has a clip to look at, one of kind kNone, so
    // code that reads clip->kind needs no separate test for an absent clip.
    EXPECT_EQ(fill.clip->kind, ClipKind::kNone);
    const auto& f = std::get<FillCall>(fill.call);
    EXPECT_EQ(f.paint.colour.red, 0x0a);
    EXPECT_EQ(f.paint.colour.blue, 0x0c);
    EXPECT_EQ(f.rule, FillRule::kWinding);
    // The six steps are M, L, C, Z, M and L. A closed figure may be followed by another in the
    // same path, as long as that one starts with its own M.
    ASSERT_EQ(f.path.steps.size(), 6u);
    EXPECT_EQ(f.path.steps[0].points[0].x, -1000000);
    EXPECT_EQ(f.path.steps[2].kind, Segment::kBezier);
    // A curve is one step with three points: "C 1 2 3 4 5 6" gives (1,2), (3,4) and (5,6), so the
    // last point's y is 6.
    EXPECT_EQ(f.path.steps[2].points[2].y, 6);
    EXPECT_EQ(f.path.steps[3].kind, Segment::kClose);

    const DrawCall& stroke = pages.pages[0].calls[1];
    EXPECT_EQ(stroke.clip->kind, ClipKind::kRect);
    // The 20 is the last word before the "\r\n", so this also checks that the carriage return is
    // not taken as part of the number.
    EXPECT_EQ(stroke.clip->rect.bottom, 20);
    EXPECT_EQ(std::get<StrokeCall>(stroke.call).pen.width, 7);

    const DrawCall& bitmap = pages.pages[1].calls[0];
    // The rectangle was set on the first page and the bitmap is on the second, so a page line does
    // not reset the clip. The "clip none" that comes after the bitmap does not reach back to it.
    EXPECT_EQ(bitmap.clip, stroke.clip) << "a clip holds until the next clip line";
    const auto& b = std::get<BitmapCall>(bitmap.call);
    // The line gives a position and a size, while the call keeps edges: x 1 and width 3 make right
    // 4, and y 2 and height 4 make bottom 6.
    EXPECT_EQ(b.destination.right, 4);
    EXPECT_EQ(b.destination.bottom, 6);
    ASSERT_EQ(b.rows.size(), 2u);
    // Three pixels of 4 bits take 12 bits, which are rounded up to two bytes. The digits "0110"
    // are therefore the bytes 0x01 and 0x10, and the low half of the second byte is only filling.
    EXPECT_EQ(b.rows[0], (std::vector<uint8_t>{0x01, 0x10}));
    EXPECT_EQ(b.palette.size(), 2u);

    const auto& t = std::get<TextCall>(pages.pages[1].calls[1].call);
    EXPECT_EQ(t.family, u"Times \"New\" Roman");
    // Two decodings meet here. The UTF-8 bytes c3 a9 and f0 9f 98 80 become U+00E9 and U+1F600,
    // the latter two UTF-16 units, and the doubled backslash that the description holds becomes a
    // single one.
    EXPECT_EQ(t.text, u"caf\u00e9 \\ \U0001F600");
    // Device face 0 is refused when a line asks for it, so a 0 here can only mean that the text
    // uses a named family.
    EXPECT_EQ(t.deviceFace, 0u);
}

TEST(PageDescription, ABitmapNamesItsRopOrACopyBits) {
    PageDescription pages;
    ParseError error;
    ASSERT_TRUE(
        ParsePageDescription("page\n"
                             "bitmap 0 0 2 2 24 1 1 rop b8B8 rows 000000\n"
                             "bitmap 0 0 1 1 24 1 1 copybits rows 000000\n"
                             "bitmap 0 0 1 1 24 1 1 rows 000000\n",
                             &pages, &error))
        << error.Text();
    // These references point into pages, which the second parse below fills again, so they must
    // not be read after that parse.
    const auto& rop = std::get<BitmapCall>(pages.pages[0].calls[0].call);
    const auto& copy = std::get<BitmapCall>(pages.pages[0].calls[1].call);
    const auto& plain = std::get<BitmapCall>(pages.pages[0].calls[2].call);
    // The digits are written "b8B8" to show that either case is read. The 1 by 1 source is also
    // drawn into a 2 by 2 box, which a line with copybits may not do.
    EXPECT_EQ(rop.rop4, 0xB8B8);
    EXPECT_FALSE(rop.copyBits);
    EXPECT_TRUE(copy.copyBits);
    // A bitmap that names neither a rop nor copybits gets 0xCCCC, the ROP4 of a plain source copy.
    // The copybits flag stays false, so the two ways of copying can still be told apart.
    EXPECT_EQ(plain.rop4, 0xCCCC);
    EXPECT_FALSE(plain.copyBits);

    // A mask, a brush and 5-6-5 bitfields, in any order before the rows.
    ASSERT_TRUE(
        ParsePageDescription("page\n"
                             "bitmap 0 0 9 2 16 9 2 mask ff80 0000 brush #102030 rop AACC "
                             "bitfields 565 rows 000000000000000000000000000000000000 "
                             "000000000000000000000000000000000000\n",
                             &pages, &error))
        << error.Text();
    // Index 0 is the new bitmap, not the one from the first description, so a parse replaces what
    // the object held and does not append to it.
    const auto& masked = std::get<BitmapCall>(pages.pages.at(0).calls.at(0).call);
    // The mask has one bit a pixel, in whole bytes: 9 pixels need two bytes, so ff80 is nine set
    // bits and seven of filling. The rows beside it need 9 times 2, or 18 bytes, which is 36
    // digits each.
    EXPECT_EQ(masked.mask, (std::vector<std::vector<uint8_t>>{{0xFF, 0x80}, {0x00, 0x00}}));
    EXPECT_TRUE(masked.hasBrush);
    EXPECT_EQ(masked.brush.green, 0x20);
    EXPECT_TRUE(masked.masks565);
    EXPECT_EQ(masked.rop4, 0xAACC);
}

TEST(PageDescription, ReadsPaintsPensAndEllipses) {
    const std::string text =
        "page\n"
        "fill hatch 4 #ff0000 #ffffff E 10 20 110 70\n"
        "fillstroke pattern 8 2 #000000 #00ff00 0f f0 #0000ff 6 join miter cap butt dash 30 10 "
        "winding M 0 0 L 5 5 Z\n";
    PageDescription pages;
    ParseError error;
    ASSERT_TRUE(ParsePageDescription(text, &pages, &error)) << error.Text();
    const auto& hatch = std::get<FillCall>(pages.pages[0].calls[0].call);
    EXPECT_EQ(hatch.paint.kind, PaintKind::kHatch);
    EXPECT_EQ(hatch.paint.hatch, 4);
    EXPECT_EQ(hatch.paint.colour.red, 0xff);
    // The flag is kept beside the path because the curves alone no longer say that the line asked
    // for an ellipse. The path drawn with M, L and Z further down leaves it false.
    EXPECT_TRUE(hatch.ellipse);
    // Four curves from the right end, round, and closed.
    ASSERT_EQ(hatch.path.steps.size(), 6u);
    // The box "10 20 110 70" has its right end at x 110, halfway between top and bottom: (20 + 70)
    // / 2 is 45.
    EXPECT_EQ(hatch.path.steps[0].points[0].x, 110);
    EXPECT_EQ(hatch.path.steps[0].points[0].y, 45);
    // Step 0 is the move and steps 1 to 4 are the curves, so step 2 ends half way round, at the
    // left side of the box, x 10.
    EXPECT_EQ(hatch.path.steps[2].points[2].x, 10);
    EXPECT_EQ(hatch.path.steps[5].kind, Segment::kClose);

    const auto& both = std::get<FillStrokeCall>(pages.pages[0].calls[1].call);
    EXPECT_EQ(both.fill.kind, PaintKind::kPattern);
    // "pattern 8 2" is 8 pixels wide and 2 rows high, so after its two colours exactly two words
    // of one byte each are rows. The next word, #0000ff, is then the stroke's colour and 6 the pen
    // width.
    EXPECT_EQ(both.fill.rows, (std::vector<std::vector<uint8_t>>{{0x0f}, {0xf0}}));
    EXPECT_EQ(both.fill.back.green, 0xff);
    EXPECT_EQ(both.stroke.blue, 0xff);
    EXPECT_EQ(both.pen.width, 6);
    EXPECT_EQ(both.pen.join, Join::kMiter);
    EXPECT_EQ(both.pen.cap, Cap::kButt);
    // The dash list has no count in front of it. It ends at the first word that is not an entry,
    // here "winding", which is then read as the fill rule.
    EXPECT_EQ(both.pen.dashes, (std::vector<int32_t>{30, 10}));
    EXPECT_EQ(both.rule, FillRule::kWinding);
    EXPECT_FALSE(both.ellipse);
}

TEST(PageDescription, ReadsSettingsResetsAndEscapesWhereTheyStand) {
    const std::string text =
        "set 0x0007 2\n"
        "set 12 -3\n"
        "set 0x0013 \"A4 \\\"x\\\"\"\n"
        "set 0x0130 font \"DejaVu Sans\" 72 bold italic\n"
        "escape 0x1071 0800000001000000\n"
        "page\n"
        "escape 4212 00ff\n"
        "fill #000000 M 0 0 L 1 1\n"
        "resetdc\n"
        "clip rect 0 0 5 5\n"
        "set 0x0007 0x1\n"
        "page\n"
        "page\n";
    PageDescription pages;
    ParseError error;
    ASSERT_TRUE(ParsePageDescription(text, &pages, &error)) << error.Text();
    const std::vector<SettingLine>& head = pages.head.settings;
    ASSERT_EQ(head.size(), 4u);
    // Settings and escapes before the first page go into separate lists. Each entry keeps its own
    // line number, so a later complaint about one can still name its line.
    EXPECT_EQ(head[0].line, 1);
    EXPECT_EQ(head[0].identifier, 7);
    EXPECT_FALSE(head[0].isText);
    EXPECT_EQ(head[0].number, 2);
    // Identifiers are read in decimal as well as in hexadecimal with 0x, and a value may be
    // negative.
    EXPECT_EQ(head[1].identifier, 12);
    EXPECT_EQ(head[1].number, -3);
    EXPECT_TRUE(head[2].isText);
    EXPECT_EQ(head[2].text, u"A4 \"x\"");
    // A font setting reuses the text field for its family name, so isFont has to be looked at
    // before text is taken as a plain text value.
    EXPECT_TRUE(head[3].isFont);
    EXPECT_EQ(head[3].text, u"DejaVu Sans");
    EXPECT_EQ(head[3].fontPoints, 72);
    EXPECT_TRUE(head[3].fontBold && head[3].fontItalic);
    ASSERT_EQ(pages.head.escapes.size(), 1u);
    EXPECT_EQ(pages.head.escapes[0].line, 5);
    const auto& control = std::get<EscapeCall>(pages.head.escapes[0].call);
    EXPECT_EQ(control.code, 0x1071u);
    EXPECT_EQ(control.data, (std::vector<uint8_t>{8, 0, 0, 0, 1, 0, 0, 0}));

    ASSERT_EQ(pages.pages.size(), 3u);
    EXPECT_FALSE(pages.pages[0].reset);
    // An escape after a page line is a call like a drawing, kept in its place before the fill.
    // Only escapes ahead of the first page go to the head.
    ASSERT_EQ(pages.pages[0].calls.size(), 2u);
    const auto& escape = std::get<EscapeCall>(pages.pages[0].calls[0].call);
    EXPECT_EQ(escape.code, 4212u);
    EXPECT_EQ(escape.data, (std::vector<uint8_t>{0x00, 0xff}));
    // The reset and its settings belong to the page that follows them.
    EXPECT_TRUE(pages.pages[1].reset);
    ASSERT_EQ(pages.pages[1].settings.size(), 1u);
    EXPECT_EQ(pages.pages[1].settings[0].line, 11);
    EXPECT_EQ(pages.pages[1].settings[0].number, 1);
    // A reset applies to one page line only, so the third page carries neither the mark nor the
    // settings of the second.
    EXPECT_FALSE(pages.pages[2].reset);
    EXPECT_TRUE(pages.pages[2].settings.empty());
}

// A stream is read a page at a time, with the clip carried from page to page; the end is an
// answer without a fault, and a fault ends the reading for good.
TEST(PageDescription, AReaderTakesAStreamPageByPage) {
    // The clip line stands before the first page, so it is met while the head is read and has to
    // be carried from there into the first page. The last two pages are empty, which is allowed.
    std::stringbuf good("clip rect 0 0 9 9\npage\nfill #000000 M 0 0 L 1 1\npage\npage\n");
    PageReader reader(&good);
    JobHead head;
    Page page;
    ParseError error;
    ASSERT_TRUE(reader.ReadHead(&head, &error)) << error.Text();
    ASSERT_TRUE(reader.ReadPage(&page, &error)) << error.Text();
    ASSERT_EQ(page.calls.size(), 1u);
    EXPECT_EQ(page.calls[0].clip->kind, ClipKind::kRect);
    EXPECT_TRUE(reader.ReadPage(&page, &error));
    EXPECT_TRUE(reader.ReadPage(&page, &error));
    // The return value alone does not tell the end from a fault, since both are false. The caller
    // has to look at the message: empty means the description ended, filled means it was refused.
    EXPECT_FALSE(reader.ReadPage(&page, &error));
    EXPECT_TRUE(error.message.empty());
    EXPECT_TRUE(reader.Fault().message.empty());

    std::stringbuf bad("page\npage\nfill #00000 M 0 0 L 1 1\npage\n");
    PageReader faulty(&bad);
    EXPECT_TRUE(faulty.ReadPage(&page, &error)) << "the head is read on the way";
    EXPECT_FALSE(faulty.ReadPage(&page, &error));
    EXPECT_EQ(error.Text(), "line 3: colour \"#00000\" is not #rrggbb");
    EXPECT_TRUE(page.calls.empty());
    EXPECT_FALSE(faulty.ReadPage(&page, &error));
    EXPECT_EQ(faulty.Fault().Text(), "line 3: colour \"#00000\" is not #rrggbb");
}

// A job repeats its page: each page's calls are what its own lines say, with their own line
// numbers and the clip set before them, whether a line is the same as the page before's or not.
TEST(PageDescription, ARepeatedPageIsReadAsItsOwnLinesSay) {
    const std::string text =
        "page\n"
        "fill #000000 M 0 0 L 1 1\n"
        "stroke #ffffff 7 M 0 0 L 9 9\n"
        "page\n"
        "clip rect 0 0 10 20\n"
        "fill #000000 M 0 0 L 1 1\n"
        "stroke #ffffff 8 M 0 0 L 9 9\n"
        "page\n"
        "stroke #ffffff 8 M 0 0 L 9 9\n"
        "fill #000000 M 0 0 L 1 1\n";
    PageDescription pages;
    ParseError error;
    ASSERT_TRUE(ParsePageDescription(text, &pages, &error)) << error.Text();
    ASSERT_EQ(pages.pages.size(), 3u);
    const std::vector<Page>& p = pages.pages;
    ASSERT_EQ(p[1].calls.size(), 2u);
    EXPECT_EQ(p[1].calls[0].line, 6);
    EXPECT_EQ(p[1].calls[0].clip->kind, ClipKind::kRect);
    // The first page's call keeps the clip it was read under, so a later clip line must not change
    // a clip that earlier calls already refer to.
    EXPECT_EQ(p[0].calls[0].clip->kind, ClipKind::kNone);
    EXPECT_EQ(std::get<FillCall>(p[1].calls[0].call).path.steps.size(), 2u);
    EXPECT_EQ(std::get<StrokeCall>(p[1].calls[1].call).pen.width, 8);
    ASSERT_EQ(p[2].calls.size(), 2u);
    // The third page has the lines of the second in the other order, so a line cannot be matched
    // by its position on the page alone.
    EXPECT_EQ(p[2].calls[0].line, 9);
    EXPECT_EQ(std::get<StrokeCall>(p[2].calls[0].call).pen.width, 8);
    EXPECT_TRUE(std::holds_alternative<FillCall>(p[2].calls[1].call));
    // No clip line stands on the third page, so its calls have the rectangle carried over from the
    // second.
    EXPECT_EQ(p[2].calls[1].clip, p[1].calls[0].clip);

    // A comment met before is passed over again; a line that only looks like one is still read.
    const std::string comments =
        "# notes\npage\n# notes\nfill #000000 M 0 0 L 1 1\npage\n# notes\n#note \"open\n";
    // "# notes" is met three times and passed over, and a page and a fill are accepted. The
    // refusal comes only at "#note", which shows that a leading # alone does not make the line a
    // comment.
    EXPECT_FALSE(ParsePageDescription(comments, &pages, &error));
    EXPECT_EQ(error.line, 7) << error.Text();

    // A line read well on the page before is still out of place after a resetdc.
    const std::string late =
        "page\nfill #000000 M 0 0 L 1 1\nresetdc\nfill #000000 M 0 0 L 1 1\npage\n";
    EXPECT_FALSE(ParsePageDescription(late, &pages, &error));
    EXPECT_EQ(error.Text(), "line 4: fill between a resetdc and its page");
    const std::string again =
        "page\nfill #000000 M 0 0 L 1 1\npage\nresetdc\nfill #000000 M 0 0 L 1 1\npage\n";
    // Here an empty page stands between the good fill and the resetdc, so the rule about place has
    // to hold for a line read further back than the page just before.
    EXPECT_FALSE(ParsePageDescription(again, &pages, &error));
    EXPECT_EQ(error.Text(), "line 5: fill between a resetdc and its page");
}

// Numeric limits are tried just outside the range: 1000001 for a coordinate, 16385 for a source
// width, 4294967296 and -2147483649 for a setting. Some rules concern a sum or a product of values
// that are each in range: x 999999 plus width 2 gives 1000001, and 16384 by 16384 pixels of 4
// bytes make 1 GiB.
TEST(PageDescription, RefusesBadInputWithItsLineAndReason) {
    // Words are taken in order, which explains some reasons. In "mask 00 rows" with two rows due,
    // "rows" itself is taken as the second mask row and has 4 characters where 2 are expected; in
    // the pattern case "M" is taken as row 2 in the same way. The three UTF-8 cases are a sequence
    // cut short (c3), an encoded surrogate (ed a0 80) and an overlong form (c0 af).
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "the description has no page"},
        {"# only a comment\n", "the description has no page"},
        {"fill #000000 M 0 0 L 1 1\n", "line 1: fill before the first page"},
        {"page\nscribble 1 2\n", "line 2: \"scribble\" is not a drawing call"},
        {"page extra\n", "line 1: unexpected \"extra\""},
        {"page\nfill red M 0 0 L 1 1\n", "line 2: colour \"red\" is not #rrggbb"},
        {"page\nfill #12345g M 0 0 L 1 1\n", "line 2: colour \"#12345g\" is not #rrggbb"},
        {"page\nfill #000000 L 1 1\n", "line 2: L before the M that starts a figure"},
        {"page\nfill #000000 M 0 0 Z L 1 1\n", "line 2: L before the M that starts a figure"},
        {"page\nfill #000000 M 0 0\n", "line 2: a path needs at least one line or curve"},
        {"page\nfill #000000 M 0 0 L 1\n", "line 2: expected y"},
        {"page\nfill #000000 M 0 0 Q 1 1\n", "line 2: \"Q\" is not a path step (M, L, C or Z)"},
        {"page\nfill #000000 M 0 0 L 1000001 0\n", "line 2: x 1000001 is outside"},
        {"page\nfill #000000 M 0 0 L 1.5 0\n", "line 2: x \"1.5\" is not a whole number"},
        {"page\nfill #000000 M 0 0 L 99999999999999999999 0\n", "is not a whole number"},
        {"page\nstroke #000000 0 M 0 0 L 1 1\n", "line 2: pen width 0 is outside 1..10000"},
        {"page\nclip rect 5 5 5 9\n", "line 2: a clip rectangle needs left < right"},
        {"page\nfill hatch 6 #000000 #ffffff M 0 0 L 1 1\n", "line 2: hatch style 6 is outside"},
        {"page\nfill pattern 8 2 #000000 #ffffff ff M 0 0 L 1 1\n",
         "line 2: pattern row 2 has 1 hexadecimal digits, 2 expected"},
        {"page\nfill pattern 65 1 #000000 #ffffff 00 M 0 0 L 1 1\n",
         "line 2: pattern width 65 is outside"},
        {"page\nstroke #000000 4 join sharp M 0 0 L 1 1\n",
         "line 2: join \"sharp\" is not round, bevel or miter"},
        {"page\nstroke #000000 4 dash M 0 0 L 1 1\n", "line 2: a dash needs at least one entry"},
        {"page\nstroke #000000 4 dash 0 M 0 0 L 1 1\n", "line 2: dash entry 0 is outside"},
        {"page\nstroke #000000 4 dash 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 M 0 0 L 1 1\n",
         "line 2: a dash has more than 16 entries"},
        {"page\nfill #000000 E 5 5 5 9\n", "line 2: an ellipse's box is empty"},
        {"page\nfill #000000 E 0 0 9 9 L 1 1\n", "line 2: unexpected \"L\""},
        {"page\nclip path E 0 0 9 9\n", "line 2: \"E\" is not a path step (M, L, C or Z)"},
        {"page\nclip oval 1\n", "line 2: expected none, rect or path, found \"oval\""},
        {"page\nbitmap 0 0 1 1 2 1 1 palette #000000 rows 00\n",
         "line 2: bits a pixel must be 1, 4, 8, 16, 24 or 32"},
        {"page\nbitmap 0 0 1 1 8 1 1 rows 00\n",
         "line 2: a bitmap of 1, 4 or 8 bits a pixel needs a palette"},
        {"page\nbitmap 0 0 1 1 24 1 1 palette #000000 rows 000000\n",
         "line 2: a bitmap of more than 8 bits a pixel has no palette"},
        {"page\nbitmap 0 0 1 1 1 1 1 palette #000000 #000000 #000000 rows 00\n",
         "line 2: more than 2 palette entries"},
        {"page\nbitmap 0 0 1 1 24 2 1 rows 000000\n",
         "line 2: row 1 has 6 hexadecimal digits, 12 expected"},
        {"page\nbitmap 0 0 1 1 24 1 2 rows 000000\n", "line 2: expected 2 rows, found 1"},
        {"page\nbitmap 0 0 1 1 24 1 1 rows 0000zz\n", "line 2: row 1 is not hexadecimal"},
        {"page\nbitmap 0 0 1 1 24 1 1 rows 000000 000000\n", "line 2: unexpected \"000000\""},
        {"page\nbitmap 0 0 1 1 24 16385 1 rows 00\n", "line 2: source width 16385 is outside"},
        {"page\nbitmap 0 0 1 1 32 16384 16384 rows 00\n", "line 2: the bitmap holds more than"},
        {"page\nbitmap 999999 0 2 1 24 1 1 rows 000000\n", "line 2: the bitmap reaches beyond"},
        {"page\nbitmap 0 0 1 1 24 1 1 rop CC rows 000000\n",
         "line 2: a ROP4 is four hexadecimal digits"},
        {"page\nbitmap 0 0 2 1 24 1 1 copybits rows 000000\n",
         "line 2: copybits draws the bitmap at its own size"},
        {"page\nbitmap 0 0 1 1 24 1 1 rop 6666 copybits rows 000000\n",
         "line 2: copybits is a plain source copy"},
        {"page\nbitmap 0 0 1 1 24 1 1 brush #000000 copybits rows 000000\n",
         "line 2: copybits is a plain source copy"},
        {"page\nbitmap 0 0 1 1 24 1 1 bitfields 565 rows 000000\n",
         "line 2: only a bitmap of 16 bits a pixel has bitfields"},
        {"page\nbitmap 0 0 1 1 16 1 1 bitfields 444 rows 0000\n",
         "line 2: bitfields are 555 or 565"},
        {"page\nbitmap 0 0 1 1 24 1 1 rop CCCC rop CCCC rows 000000\n",
         "line 2: \"rop\" is given twice"},
        {"page\nbitmap 0 0 1 1 24 1 2 mask 00 rows 000000 000000\n",
         "line 2: mask row 2 has 4 hexadecimal digits, 2 expected"},
        {"page\ntext #000000 0 0 10 device 0 \"a\"\n", "line 2: device face 0 is outside"},
        {"page\ntext #000000 0 0 10 device 1 \"\"\n", "line 2: a text run holds 1 to 1024"},
        {"page\ntext #000000 0 0 10 device 1 \"\xc3\"\n", "line 2: the text is not UTF-8"},
        {"page\ntext #000000 0 0 10 device 1 \"\xed\xa0\x80\"\n", "line 2: the text is not UTF-8"},
        {"page\ntext #000000 0 0 10 device 1 \"\xc0\xaf\"\n", "line 2: the text is not UTF-8"},
        {"page\ntext #000000 0 0 10 device 1 \"open\n", "line 2: a quoted text is not closed"},
        {"page\ntext #000000 0 0 10 truetype Arial \"a\"\n", "line 2: expected a quoted family"},
        {"page\ntext #000000 0 0 10 truetype \"" + std::string(32, 'F') + "\" \"a\"\n",
         "line 2: the family name must be 1 to 31 characters"},
        {"page\ntext #000000 0 0 10 device 1 bitmap \"a\"\n",
         "line 2: unknown text option \"bitmap\""},
        {"page\ntext #000000 0 0 10 device 1 angle 360 \"a\"\n", "line 2: angle 360 is outside"},
        {"page\ntext #000000 0 0 10 device 1 extra 0 0 0 0 \"a\"\n",
         "line 2: an extra rectangle of four zeros ends GDI's list"},
        {"page\ntext #000000 0 0 10 device 1 spacing 0 \"a\"\n", "line 2: spacing 0 is outside"},
        {"page\ntext #000000 0 0 10 device 1 \"" + std::string(1025, 'x') + "\"\n",
         "line 2: a text run holds 1 to 1024 characters"},
        {"set 0 1\npage\n", "line 1: setting identifier \"0\" is not a number from 1 to 65535"},
        {"set 0x10000 1\npage\n", "line 1: setting identifier \"0x10000\" is not a number"},
        {"set 7\npage\n", "line 1: expected setting value"},
        {"set 7 4294967296\npage\n", "line 1: setting value \"4294967296\" is not a number"},
        {"set 7 -2147483649\npage\n", "line 1: setting value \"-2147483649\" is not a number"},
        {"set 7 0x\npage\n", "line 1: setting value \"0x\" is not a number"},
        {"set 7 1 2\npage\n", "line 1: unexpected \"2\""},
        {"set 7 font Arial 10\npage\n", "line 1: expected a quoted family name"},
        {"set 7 font \"" + std::string(32, 'x') + "\" 10\npage\n",
         "line 1: a family name must be at most 31 characters"},
        {"set 7 font \"Arial\" 0\npage\n", "line 1: font size in points 0 is outside"},
        {"set 7 font \"Arial\" 10 heavy\npage\n",
         "line 1: a font's style \"heavy\" is not bold or italic"},
        {"set 19 \"\xc3\"\npage\n", "line 1: a setting's text must be at most 1024"},
        {"set 19 \"" + std::string(1025, 'x') + "\"\npage\n",
         "line 1: a setting's text must be at most 1024"},
        {"page\nset 7 1\n", "line 2: a setting after the first page needs a resetdc before it"},
        {"resetdc\npage\n", "line 1: resetdc before the first page"},
        {"page\nresetdc\nresetdc\npage\n", "line 3: resetdc twice before a page"},
        {"page\nresetdc\nfill #000000 M 0 0 L 1 1\npage\n",
         "line 3: fill between a resetdc and its page"},
        {"page\nresetdc\nescape 1 00\npage\n", "line 3: escape between a resetdc and its page"},
        {"page\nresetdc now\npage\n", "line 2: unexpected \"now\""},
        {"page\nresetdc\nset 7 1\n", "line 2: resetdc without a page after it"},
        {"escape 0x100000000 00\npage\n",
         "line 1: escape code \"0x100000000\" is not a number from 0 to 4294967295"},
        {"escape 4099\npage\n", "line 1: expected the escape's bytes in hexadecimal"},
        {"escape 4099 abc\npage\n", "line 1: an escape holds 1 to 65536 bytes"},
        {"escape 4099 zz\npage\n", "line 1: the escape's bytes are not hexadecimal"},
        {"escape 4099 \"00\"\npage\n", "line 1: expected the escape's bytes in hexadecimal"},
        {"page\nescape 4099 " + std::string(2 * 65536 + 2, '0') + "\n",
         "line 2: an escape holds 1 to 65536 bytes"},
        {"escape 4099 00\n", "the description has no page"},
    };
    // Each case starts with fresh objects, so no result or message of an earlier case can make a
    // later one pass.
    for (const auto& c : cases) {
        PageDescription pages;
        ParseError error;
        EXPECT_FALSE(ParsePageDescription(c.text, &pages, &error)) << c.text;
        // The expected text only has to occur somewhere in the message, so an entry may stop
        // before the limits that a message goes on to list. An entry without a line number does
        // not check the line.
        EXPECT_NE(error.Text().find(c.error), std::string::npos)
            << c.text << "\n  gave: " << error.Text();
        EXPECT_TRUE(pages.pages.empty() && pages.head.settings.empty() &&
                    pages.head.escapes.empty())
            << c.text;
    }
}

TEST(PageDescription, BoundsThePointsOfAPathAndThePagesOfADescription) {
    std::string path = "page\nfill #000000 M 0 0";
    // The M is the first point, so the loop starts at 1 and adds one point less than the limit.
    // The path then holds exactly kMaxPathPoints and is accepted, and one more L is refused.
    for (size_t i = 1; i < kMaxPathPoints; ++i)
        path += " L 1 1";
    PageDescription pages;
    ParseError error;
    EXPECT_TRUE(ParsePageDescription(path + "\n", &pages, &error)) << error.Text();
    EXPECT_FALSE(ParsePageDescription(path + " L 2 2\n", &pages, &error));
    EXPECT_EQ(error.Text(), "line 2: a path has more than 100000 points");

    std::string many;
    for (size_t i = 0; i <= kMaxPages; ++i)
        many += "page\n";
    EXPECT_FALSE(ParsePageDescription(many, &pages, &error));
    EXPECT_EQ(error.Text(), "line 10001: more than 10000 pages");

    std::string settings;
    for (size_t i = 0; i < kMaxSettings; ++i)
        settings += "set 7 1\n";
    // The limit is counted afresh at a resetdc: 1024 settings before the first page and 1024 more
    // after the reset are accepted together, though they are 2048 in one description.
    EXPECT_TRUE(
        ParsePageDescription(settings + "page\nresetdc\n" + settings + "page\n", &pages, &error))
        << error.Text();
    EXPECT_FALSE(ParsePageDescription(settings + "set 7 1\npage\n", &pages, &error));
    EXPECT_EQ(error.Text(), "line 1025: more than 1024 settings before the first page");
    EXPECT_FALSE(
        ParsePageDescription("page\nresetdc\n" + settings + "set 7 1\npage\n", &pages, &error));
    EXPECT_EQ(error.Text(), "line 1027: more than 1024 settings at a resetdc");
}

// A page, then comment lines up to a total size, made as they are read, so that no test holds
// a description of the limit's size.
class CommentedPage : public std::streambuf {
  public:
    // The block is a single comment line of 64 KiB: a #, spaces and a line end. The same block is
    // handed out again and again, so the memory used stays the same whatever the total.
    explicit CommentedPage(size_t total) : block_(64u << 10, ' '), left_(total) {
        block_.front() = '#';
        block_.back() = '\n';
    }

  protected:
    // The stream buffer calls this when its current characters are used up. It has to set a new
    // range and return the first character without consuming it, or the end of file.
    int_type underflow() override {
        if (!paged_) {
            paged_ = true;
            // std::size counts the array's closing zero, so 1 is taken off and the page line is 5
            // bytes. The total must be at least that, because left_ is unsigned and would wrap
            // round.
            left_ -= std::size(kPage) - 1;
            // setg takes pointers to characters that are not const. The array is only read through
            // them, so the cast leads to no write.
            char* page = const_cast<char*>(kPage);
            setg(page, page, page + std::size(kPage) - 1);
            return traits_type::to_int_type(*page);
        }
        if (left_ == 0) return traits_type::eof();
        // The last block is cut to what is left and then has no line end. For 268435456 bytes, the
        // 5 of the page line leave 4095 full blocks and one of 65531 bytes, so the total is met to
        // the byte.
        const size_t n = std::min(left_, block_.size());
        left_ -= n;
        setg(block_.data(), block_.data(), block_.data() + n);
        return traits_type::to_int_type(block_[0]);
    }

  private:
    static constexpr char kPage[] = "page\n";
    std::string block_;
    // Bytes still to be handed out. The page line is counted in as well, so the stream's whole
    // length is the total given to the constructor.
    size_t left_;
    bool paged_ = false;
};

// The reader holds a line and a page, never the description; a description is refused as a
// whole once it is longer than the limit, wherever its lines end.
TEST(PageDescription, ADescriptionBeyondItsLimitIsRefused) {
    // The two totals are the limit itself, which must be accepted, and one byte more, which must
    // not.
    for (const size_t total : {kMaxDescriptionBytes, kMaxDescriptionBytes + 1}) {
        CommentedPage text(total);
        PageReader reader(&text);
        Page page;
        ParseError error;
        // The chain is true only for one page, then no further page, then no message, which is a
        // proper end. It stops at the first part that fails, so it does not matter which of the
        // two calls reports the size.
        const bool read = reader.ReadPage(&page, &error) && !reader.ReadPage(&page, &error) &&
                          error.message.empty();
        EXPECT_EQ(read, total == kMaxDescriptionBytes) << total;
        if (!read) {
            // The message has no line number, since the fault lies in the total and not in a line.
            EXPECT_EQ(error.Text(), "the description is larger than 268435456 bytes");
        }
    }
}

}  // namespace
