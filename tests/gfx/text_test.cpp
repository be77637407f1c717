// Text drawing and measuring: print, bprint and strwidth in narrow and wide text.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/text_fixture.h"

using namespace bramo;
using test::logged;
using pic = std::vector<std::string>;

namespace {

class Text : public test::TextEnv {};

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Ink bits of a glyph of the current font.
int ink_of(char c) {
    const gfx::font_t* f = __state->font;
    const gfx::glyph_t& g = f->narrow.at(c);
    int n = 0;
    for (u32 i = 0; i < static_cast<u32>(g.w) * g.h; ++i) n += ((*f->data)[g.offset + (i >> 3)] >> (i & 7)) & 1;
    return n;
}

TEST_F(Text, PrintDrawsThroughTheDrawMapAndReturnsTheEnd) {
    canvas(7, 10);
    __state->draw_map[7] = 9;
    EXPECT_EQ(gfx::print("I", 1, 1), 7);
    const pic want = {
        ".......",  //
        ".......",  //
        "..999..",  //
        "...9...",  //
        "...9...",  //
        "...9...",  //
        "...9...",  //
        "...9...",  //
        "..999..",  //
        ".......",  //
    };
    EXPECT_EQ(picture(), want);

    canvas(48, 32);
    EXPECT_EQ(gfx::print("HELLO", 10, 20), 40);
    EXPECT_EQ(inked(), ink_of('H') + ink_of('E') + 2 * ink_of('L') + ink_of('O'));
    const pic narrow = picture();
    canvas(48, 32);
    EXPECT_EQ(gfx::print(u"HELLO", 10, 20), 40);
    EXPECT_EQ(picture(), narrow);
}

TEST_F(Text, MissingGlyphsAdvanceBySpace) {
    canvas(20, 12);
    EXPECT_EQ(gfx::print(u"\u00e9\u4e2d", 0, 0), 12);
    EXPECT_EQ(gfx::print(u'\u00e9', 3, 0), 9);
    EXPECT_EQ(gfx::print(" ", 3, 0), 9);
    EXPECT_EQ(inked(), 0);
    EXPECT_EQ(gfx::print('A', 3, 0), 9);
    EXPECT_EQ(gfx::print(u'A', 3, 0, 0x0C05), 9);
    EXPECT_EQ(inked(), ink_of('A'));
    EXPECT_EQ(__state->color_a, 5);
    EXPECT_EQ(__state->color_b, 12);
}

TEST_F(Text, CameraMovesTheTextNotTheResult) {
    canvas(48, 32);
    EXPECT_EQ(gfx::print("HELLO", 5, 20), 35);
    const pic plain = picture();
    canvas(48, 32);
    __state->camera_x = 5;
    EXPECT_EQ(gfx::print("HELLO", 10, 20), 40);
    EXPECT_EQ(picture(), plain);
    canvas(48, 32);
    __state->camera_x = 5;
    __state->camera_y = -4;
    gfx::fnt_dy(-4);
    EXPECT_EQ(gfx::print('H', 10, 20), 16);
    EXPECT_EQ(picture()[21].substr(5, 5), "7...7");
    gfx::fnt_dy(0);
}

TEST_F(Text, CullingAndTheClipsRightEdge) {
    canvas(48, 32);
    clip(0, 0, 15, 10);
    // Below the clip: only measured, and the full width comes back.
    EXPECT_EQ(gfx::print("HELLO", 10, 20), 40);
    EXPECT_EQ(gfx::print(u"HELLO", 10, 20), 40);
    EXPECT_EQ(inked(), 0);

    canvas(48, 32);
    clip(0, 0, 29, 31);
    // Drawing stops at the first glyph that starts past the clip: W at 30.
    EXPECT_EQ(gfx::print("HELLOWORLD", 0, 0), 30);
    EXPECT_EQ(gfx::print(u"HELLOWORLD", 0, 0), 30);
    __state->camera_x = -3;
    EXPECT_EQ(gfx::print("HELLOWORLD", 0, 0), 30);
    for (const std::string& row : picture()) EXPECT_EQ(row.substr(30), std::string(18, '.'));

    // A script may make the space advance larger than any glyph's: text pushed into view by
    // spaces is still drawn.
    canvas(48, 12);
    gfx::fnt_space(40);
    EXPECT_EQ(gfx::print("  I", -60, 0), 26);
    EXPECT_GT(inked(), 0);
}

TEST_F(Text, GlyphsAreClippedRowByRowAndColumnByColumn) {
    canvas(7, 10);
    clip(0, 4, 6, 9);
    gfx::print("I", 1, 1);
    const pic want = {
        ".......", ".......", ".......", ".......", "...7...",
        "...7...", "...7...", "...7...", "..777..", ".......",
    };
    EXPECT_EQ(picture(), want);

    // A glyph wider than a machine word, cut on both sides.
    ASSERT_EQ(gfx::newfnt("0|41=2802000|" + std::string(20, 'F'), "wide", -1), "wide");
    gfx::font("wide");
    canvas(44, 3);
    clip(5, 1, 37, 2);
    EXPECT_EQ(gfx::print("A", 0, 0), 41);
    const pic wide = {
        std::string(44, '.'),
        std::string(5, '.') + std::string(33, '7') + std::string(6, '.'),
        std::string(44, '.'),
    };
    EXPECT_EQ(picture(), wide);

    // A small glyph, solid 3 x 3, whose last column lies one past the clip's right edge: cut
    // there; one that ends on the edge is drawn whole.
    ASSERT_EQ(gfx::newfnt("0|41=03030000|FF01", "block", -1), "block");
    gfx::font("block");
    canvas(10, 3);
    clip(0, 0, 5, 2);
    gfx::print("A", 4, 0);
    EXPECT_EQ(picture(), (pic{"....77....", "....77....", "....77...."}));
    canvas(10, 3);
    clip(0, 0, 5, 2);
    gfx::print("A", 3, 0);
    EXPECT_EQ(picture(), (pic{"...777....", "...777....", "...777...."}));

    // The clipped path draws exactly what the whole glyph has in the visible part.
    gfx::font();
    canvas(5, 10);
    gfx::print('g', 0, 0);
    pic whole = picture();
    canvas(5, 10);
    clip(1, 1, 4, 9);
    gfx::print('g', 0, 0);
    whole[0] = ".....";
    for (std::string& row : whole) row[0] = '.';
    EXPECT_EQ(picture(), whole);
}

struct wrap_case {
    const char* what;
    std::string text;
    int x, y, w;
    int result;
    pic rows;  // the first rows of the 10 x 10 canvas; the rest stay empty
};

TEST_F(Text, WordWrappedBoxes) {
    ASSERT_EQ(gfx::newfnt(test::dot_font_spec(), "dot", -1), "dot");
    const std::vector<wrap_case> cases = {
        {"second word on the next line", "ab cd", 0, 0, 6, 6, {"7.7.......", "", "", "7.7......."}},
        {"both words fit", "ab cd", 0, 0, 20, 3, {"7.7...7.7."}},
        {"a long word is cut", "abcdefgh", 0, 0, 6, 9,
         {"7.7.7.....", "", "", "7.7.7.....", "", "", "7.7......."}},
        {"newline at the end adds no line", "ab\n", 0, 0, 20, 3, {"7.7......."}},
        {"two newlines give an empty line", "a\n\nb", 0, 0, 20, 9, {"7.........", "", "", "", "", "", "7........."}},
        {"box of width 0", "abc", 0, 0, 0, 9, {"7.........", "", "", "7.........", "", "", "7........."}},
        {"negative box width", "abc", 6, 0, -5, 9, {"......7...", "", "", "......7...", "", "", "......7..."}},
        {"box right of the clip", "ab", 20, 0, 6, 0, {}},
        {"box left of the clip", "ab", -10, 0, 5, 0, {}},
        {"empty text", "", 0, 0, 6, 0, {}},
    };
    for (const wrap_case& c : cases) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (wide ? " (wide)" : " (narrow)"));
            canvas(10, 10);
            gfx::font("dot");
            const int got = wide ? gfx::bprint(widen(c.text), c.x, c.y, c.w) : gfx::bprint(c.text, c.x, c.y, c.w);
            EXPECT_EQ(got, c.result);
            pic want(10, std::string(10, '.'));
            for (std::size_t i = 0; i < c.rows.size(); ++i)
                if (!c.rows[i].empty()) want[i] = c.rows[i];
            EXPECT_EQ(picture(), want);
        }
    }
}

// Word-wrapped boxes in the built-in font (6 pixels a character, 12-pixel lines), drawn at
// (BOX_X, 0) on a canvas tall enough for every line.
constexpr int BOX_X = 2;

// The rows of one line.
pic band(const pic& p, std::size_t line) {
    const auto first = p.begin() + static_cast<std::ptrdiff_t>(12 * line);
    return {first, first + 12};
}

class WrappedBox : public Text {
protected:
    // Draws `text` w pixels wide and checks it against `lines` printed one under another: the
    // same ink line by line, nothing right of the box unless a word is wider than the box, no
    // line without ink that `lines` does not leave blank, the y below the last line, and the
    // same height when the box lies far above the clip and is only counted.
    void check(const std::string& text, int w, const std::vector<std::string>& lines, bool over_wide) {
        const u32 h = static_cast<u32>(12 * (lines.size() + 1));
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "wide" : "narrow") + " \"" + text + "\" in " + std::to_string(w));
            auto box = [&](int y) {
                return wide ? gfx::bprint(widen(text), BOX_X, y, w) : gfx::bprint(text, BOX_X, y, w);
            };
            canvas(96, h);
            for (std::size_t i = 0; i < lines.size(); ++i) gfx::print(lines[i], BOX_X, static_cast<int>(12 * i));
            const pic want = picture();
            canvas(96, h);
            const int drawn = box(0);
            EXPECT_EQ(drawn, static_cast<int>(12 * lines.size()));
            const pic got = picture();
            const std::size_t right = static_cast<std::size_t>(std::max(0, BOX_X + w));
            for (std::size_t i = 0; i <= lines.size(); ++i) {
                const pic rows = band(got, i);
                EXPECT_EQ(rows, band(want, i)) << "line " << i;
                bool blank = true, outside = false;
                for (const std::string& row : rows) {
                    blank = blank && row.find_first_not_of('.') == std::string::npos;
                    outside = outside || row.find_first_not_of('.', right) != std::string::npos;
                }
                if (i < lines.size() && static_cast<int>(12 * i) < drawn && blank) {
                    EXPECT_EQ(lines[i].find_first_not_of(' '), std::string::npos) << "an empty line " << i;
                }
                if (!over_wide) {
                    EXPECT_FALSE(outside) << "ink right of the box on line " << i;
                }
            }
            EXPECT_EQ(box(-100000) + 100000, static_cast<int>(12 * lines.size())) << "measured above the clip";
        }
    }
};

struct box_case {
    std::string text;
    int w;
    std::vector<std::string> lines;
    bool over_wide;
};

TEST_F(WrappedBox, WordsStayInsideTheBoxAndMeasuringAgreesWithDrawing) {
    const std::vector<box_case> cases = {
        // The last word wraps like any other.
        {"aaaaa bbbbb", 61, {"aaaaa", "bbbbb"}, false},
        {"aaaaa bbbbb", 65, {"aaaaa", "bbbbb"}, false},
        {"one two three four five six", 47, {"one two", "three", "four", "five", "six"}, false},
        // A word that ends on the box's last column stays on its line.
        {"aaaaa bbbbb", 66, {"aaaaa bbbbb"}, false},
        {"the quick brown fox jumps over the lazy dog", 54,
         {"the quick", "brown fox", "jumps", "over the", "lazy dog"}, false},
        // The space after a word that fills the line does not make a line of its own.
        {"aaaaa bbbbb", 30, {"aaaaa", "bbbbb"}, false},
        {"x y z", 6, {"x", "y", "z"}, false},
        {"aaaaa ", 30, {"aaaaa"}, false},
        {"aaaaa \nbb", 30, {"aaaaa", "bb"}, false},
        {"aaa    bbb", 30, {"aaa", "bbb"}, false},
        // Spaces that begin the text stay unless the first word no longer fits after them.
        {"  abc", 30, {"  abc"}, false},
        {" abcde fg", 30, {"abcde", "fg"}, false},
        // Line feeds.
        {"ab\ncd", 60, {"ab", "cd"}, false},
        {"ab\n\ncd", 60, {"ab", "", "cd"}, false},
        {"ab\n", 60, {"ab"}, false},
        {"ab cd\nef", 12, {"ab", "cd", "ef"}, false},
        // A word wider than the box is cut after the character that reaches the right edge; a cut
        // on the edge leaves nothing outside.
        {"ab abcdefghij", 30, {"ab", "abcde", "fghij"}, false},
        {"abcdefghij", 20, {"abcd", "efgh", "ij"}, true},
        {"abcd ef", 20, {"abcd", "ef"}, true},
        {"abc", 0, {"a", "b", "c"}, true},
    };
    for (const box_case& c : cases) check(c.text, c.w, c.lines, c.over_wide);
}

// The wrap rule written plainly over whole words. A paragraph (text between line feeds) fills
// lines with words; a word that does not fit after the words already on a line starts the next
// one without the spaces before it; spaces that begin a paragraph stay unless its first word no
// longer fits after them; a word wider than the box is cut after the character that reaches its
// right edge. `over_wide` tells whether some word was wider than the box.
std::vector<std::string> greedy_wrap(const std::string& text, int w, bool& over_wide) {
    std::vector<std::string> out;
    over_wide = false;
    if (text.empty()) return out;
    std::vector<std::string> paragraphs(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') paragraphs.back() += text[i];
        else if (i + 1 < text.size()) paragraphs.emplace_back();
    }
    for (const std::string& para : paragraphs) {
        std::string line;
        bool words = false;
        for (std::size_t i = 0, at; (at = para.find_first_not_of(' ', i)) != std::string::npos;) {
            const std::string gap = para.substr(i, at - i);
            const std::size_t end = std::min(para.find(' ', at), para.size());
            std::string word = para.substr(at, end - at);
            i = end;
            if (gfx::strwidth(line + gap + word) <= w) {
                line += gap + word;
                words = true;
                continue;
            }
            if (words) out.push_back(line);
            line.clear();
            while (gfx::strwidth(word) > w) {
                over_wide = true;
                std::size_t k = 1;
                while (k < word.size() && gfx::strwidth(word.substr(0, k)) < w) ++k;
                if (k == word.size()) break;
                out.push_back(word.substr(0, k));
                word.erase(0, k);
            }
            line = word;
            words = true;
        }
        out.push_back(line);
    }
    return out;
}

TEST_F(WrappedBox, RandomTextsWrapAsTheGreedyRuleSays) {
    std::mt19937 rng(37);
    const std::string alphabet = "abcdeabcde    \n";
    for (int n = 0; n < 300; ++n) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 40)(rng), ' ');
        for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        const int w = std::uniform_int_distribution<int>(0, 80)(rng);
        bool over_wide = false;
        const std::vector<std::string> lines = greedy_wrap(text, w, over_wide);
        check(text, w, lines, over_wide);
        if (HasFailure()) break;
    }
}

TEST_F(Text, WordWrappingAgainstClipCameraAndLineHeight) {
    ASSERT_EQ(gfx::newfnt(test::dot_font_spec(), "dot", -1), "dot");
    gfx::font("dot");
    const pic two = {"7.7.......", "..........", "..........", "7.7.......", "..........",
                     "..........", "..........", "..........", "..........", ".........."};

    // A line whose top row is the clip's last row is not laid out.
    canvas(10, 10);
    clip(0, 0, 9, 6);
    EXPECT_EQ(gfx::bprint("ab cd ef", 0, 0, 6), 6);
    EXPECT_EQ(picture(), two);

    // Camera: drawn at the target's origin, the result in the caller's coordinates.
    canvas(10, 10);
    __state->camera_x = 2;
    __state->camera_y = 3;
    EXPECT_EQ(gfx::bprint(u"ab cd", 2, 3, 6), 9);
    EXPECT_EQ(picture(), two);
    // A box outside the clip gives y back whatever the camera.
    __state->camera_x = -30;
    EXPECT_EQ(gfx::bprint("ab", -10, 7, 6), 7);

    // A line above the clip is broken without drawing.
    canvas(10, 10);
    clip(0, 3, 9, 9);
    EXPECT_EQ(gfx::bprint("ab cd", 0, 0, 6), 6);
    pic below(10, std::string(10, '.'));
    below[3] = "7.7.......";
    EXPECT_EQ(picture(), below);

    // A line height of 0 or less lays every line on the same row, and ends.
    canvas(10, 10);
    gfx::fnt_h(0);
    EXPECT_EQ(gfx::bprint("ab cd ef", 0, 4, 6), 4);
    EXPECT_EQ(picture()[4], "7.7.......");
    gfx::fnt_h(-3);
    EXPECT_EQ(gfx::bprint(u"ab cd ef", 0, 4, 6), 4 - 9);
}

TEST_F(Text, ALongWordIsCutAfterTheCharacterThatReachesTheEdge) {
    canvas(30, 40);
    EXPECT_EQ(gfx::bprint("ABCDEFGHIJ", 0, 0, 20), 36);
    const pic narrow = picture();
    // D is drawn whole, sticking out of the box.
    EXPECT_EQ(narrow[2][22], '7');
    canvas(30, 40);
    EXPECT_EQ(gfx::bprint(u"ABCDEFGHIJ", 0, 0, 20, 0x0307), 36);
    EXPECT_EQ(picture(), narrow);
    EXPECT_EQ(__state->color_b, 3);
    canvas(30, 40);
    EXPECT_EQ(gfx::bprint("HELLO WORLD", 0, 0, 40), 24);
}

TEST_F(Text, Measuring) {
    EXPECT_EQ(gfx::strwidth("HELLO"), 30);
    EXPECT_EQ(gfx::strwidth(u"h\u00e9llo w"), 42);
    EXPECT_EQ(gfx::strwidth(""), 0);
    ASSERT_EQ(gfx::newfnt("5|41=7F01000|" + std::string(32, '0'), "neg", -1), "neg");
    gfx::font("neg");
    EXPECT_EQ(gfx::strwidth("AA"), -256);
}

TEST_F(Text, WithoutAFontNothingIsDrawn) {
    canvas(10, 10);
    __state->font = nullptr;
    const auto out = logged([] {
        EXPECT_EQ(gfx::print("A", 3, 4), 3);
        EXPECT_EQ(gfx::print(u'A', 3, 4), 3);
        EXPECT_EQ(gfx::bprint(u"A", 3, 4, 20), 4);
        EXPECT_EQ(gfx::strwidth(u""), 0);
        EXPECT_EQ(gfx::strwidth("A"), 0);
    });
    const std::vector<std::string> want = {
        "ERR Attempt to draw text but no font is set.",
        "ERR Attempt to draw text but no font is set.",
        "ERR Attempt to draw text but no font is set.",
        "ERR No font is set.",
    };
    EXPECT_EQ(out, want);
    EXPECT_EQ(inked(), 0);
}

TEST_F(Text, ADrawnGlyphValueIsReadOnlyInsideTheFontsData) {
    canvas(10, 4);
    ASSERT_EQ(gfx::newfnt("0|41=0101000|FF", "one", -1), "one");
    gfx::font("one");
    gfx::glyph_t g;
    g.w = 1;
    g.h = 1;
    gfx::_draw_glyph(g, 2, 1);
    EXPECT_EQ(picture()[1], "..7.......");
    // Two rows of eight need two bytes; the font holds one.
    canvas(10, 4);
    g.w = 8;
    g.h = 2;
    gfx::_draw_glyph(g, 0, 0);
    g.w = 1;
    g.h = 1;
    g.offset = 1;
    gfx::_draw_glyph(g, 0, 0);
    EXPECT_EQ(inked(), 0);
}

// A resize that always hands out a new buffer.
void* moving_realloc(void* p, std::size_t n) {
    void* q = std::malloc(n);
    if (q != nullptr) {
        std::memcpy(q, p, std::min(n, malloc_usable_size(p)));
        std::free(p);
    }
    return q;
}

TEST_F(Text, FontsReadTheirBitmapsThroughTheHandleWhenTheirChunkMoves) {
    canvas(10, 10);
    ASSERT_EQ(gfx::newfnt(test::dot_font_spec(), "dot", -1), "dot");
    EXPECT_EQ(gfx::__fonts.at("dot")->chunk, "game");
    gfx::font("dot");
    memory::_set_allocator(nullptr, &moving_realloc);
    u8* before = __state->chunk->data;
    ASSERT_TRUE(memory::modchk(__state->chunk->size + 4096));
    ASSERT_NE(__state->chunk->data, before);
    memory::_set_allocator(nullptr, nullptr);
    EXPECT_EQ(gfx::print("abc", 1, 2), 7);
    EXPECT_EQ(picture()[2], ".7.7.7....");
}

TEST_F(Text, ExtremeCoordinatesStayDefined) {
    canvas(10, 10);
    __state->camera_x = INT_MIN;
    EXPECT_EQ(gfx::print("HELLO", INT_MAX, 0), INT_MIN + 29);
    __state->camera_x = 0;
    EXPECT_EQ(gfx::print("HELLO", INT_MIN, INT_MIN), INT_MIN + 30);
    EXPECT_EQ(gfx::bprint("HELLO", INT_MAX, INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(gfx::bprint("HELLO", INT_MIN, 0, INT_MAX), 0);
    EXPECT_EQ(gfx::print('H', INT_MAX, 0), INT_MIN + 5);
    EXPECT_EQ(inked(), 0);
}

}  // namespace
