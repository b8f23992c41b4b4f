// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT

#include "splash/paint.hpp"
#include "splash/pic.hpp"
#include "splash/picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <sys/mman.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

constexpr pixel_t old = 0x01020304; // what the screen held before
constexpr pixel_t red = 0xFFFF0000;
constexpr pixel_t blue = 0xFF0000FF;

struct Screen {
    std::vector<pixel_t> words = std::vector<pixel_t>(fb_words, old);
    std::size_t paint(const std::vector<std::uint32_t>& picture) { return pic_paint(picture, words); }
    std::size_t count(pixel_t p) const { return std::size_t(std::count(words.begin(), words.end(), p)); }
};

// A summary's counts, to compare whole with the counts wanted: those as wide
// as any count can be, so that a count kept in too narrow a type shows.
using counts = std::tuple<bool, bool, std::size_t, std::size_t, std::size_t, std::size_t>;
auto fields(const picture_summary& s)
{
    return std::tuple(s.well_formed, s.opaque_words, s.pixels, s.runs, s.literals, s.skip_runs);
}

// A picture's words placed just before a page that may not be read.
class PageEnd {
    std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

  public:
    std::span<const std::uint32_t> words;
    explicit PageEnd(std::initializer_list<std::uint32_t> picture)
    {
        auto* const at = static_cast<std::uint32_t*>(pages) + page / 4 - picture.size();
        if (pages == MAP_FAILED || mprotect(static_cast<char*>(pages) + page, page, PROT_NONE) != 0)
            std::abort();
        std::copy(picture.begin(), picture.end(), at);
        words = {at, picture.size()};
    }
    PageEnd(const PageEnd&) = delete;
    PageEnd& operator=(const PageEnd&) = delete;
    ~PageEnd() { munmap(pages, 2 * page); }
};

// Pictures, the pixels each covers, words of the screen after, and how many
// words it changed (the rest hold what the screen held before).
TEST(Paint, TokensCoverTheirPixelsOnly)
{
    constexpr std::uint32_t f = field_words;
    std::vector<std::uint32_t> literal999{999};
    literal999.insert(literal999.end(), 999, blue);
    literal999.push_back(0);
    const struct {
        std::vector<std::uint32_t> picture;
        std::size_t covered;
        std::vector<std::pair<std::size_t, pixel_t>> after;
        std::size_t changed;
    } rows[] = {
        {{0, 1001, red}, 0, {{0, old}}, 0}, // the end word first
        {literal999, 999, {{998, blue}, {999, old}}, 999},
        {{1000, red, 1002, blue, 0}, 2, {{0, blue}, {1, blue}, {2, old}}, 2}, // a run of 1000 covers no pixel
        {{1003, pic_skip, 1002, red, 0}, 5, {{0, old}, {2, old}, {3, red}, {4, red}, {5, old}}, 2},
        {{2, pic_skip, red, 0}, 2, {{0, pic_skip}, {1, red}}, 2}, // a literal stores the skip colour
        {{1000 + 720, red, 1000 + 1440, blue, 0}, 2160, {{719, red}, {720, blue}, {2159, blue}, {2160, old}}, 2160},
        {{1000 + f - 2, pic_skip, 4, red, red, blue, blue, 0},
         f + 2, // across the field boundary
         {{f - 3, old}, {f - 2, red}, {f - 1, red}, {f, blue}, {f + 1, blue}, {f + 2, old}},
         4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::uint32_t>(r.picture.begin(), r.picture.begin() + 3)));
        Screen s;
        EXPECT_EQ(s.paint(r.picture), r.covered);
        for (const auto& [at, p] : r.after)
            EXPECT_EQ(s.words[at], p) << "word " << at;
        EXPECT_EQ(s.count(old), fb_words - r.changed);
    }
}

// Every length a token can take up to a few rows of eight, as a run, a skip
// run and a literal, painted with room to spare and on a screen that ends
// just after it: exactly its pixels change, and those after it land right.
// The run's colour is a word that would read as a count of 8.
TEST(Paint, EveryShortLengthPaintsExactlyItsPixels)
{
    constexpr pixel_t count_like = pic_run + 8;
    enum kind { run, skip_run, literal };
    for (const kind k : {run, skip_run, literal}) {
        for (std::uint32_t n = k == literal ? 1 : 0; n <= 40; ++n) { // a count of 0 is the end word
            std::vector<std::uint32_t> picture{1003, red};
            if (k == literal) {
                picture.push_back(n);
                for (std::uint32_t i = 0; i < n; ++i)
                    picture.push_back(0xFF000000 | i);
            } else {
                picture.insert(picture.end(), {pic_run + n, k == run ? count_like : pic_skip});
            }
            picture.insert(picture.end(), {1002, red, 0});
            // Also painted as a picture known to hold no skip run, where a
            // skip run of any length is painted in the skip colour.
            for (const bool may_skip : {true, false}) {
                for (const std::size_t room : {std::size_t{fb_words}, std::size_t{n} + 5}) {
                    std::vector<pixel_t> screen(room, old);
                    ASSERT_EQ(pic_paint(picture, screen, may_skip), n + 5) << "kind " << k << ", length " << n;
                    for (std::size_t i = 0; i < room; ++i) {
                        pixel_t want = old;
                        if (i < 3 || (i >= n + 3 && i < n + 5))
                            want = red;
                        else if (i < n + 3)
                            want = k == run       ? count_like
                                   : k == literal ? 0xFF000000 | std::uint32_t(i - 3)
                                   : may_skip     ? old
                                                  : pic_skip;
                        ASSERT_EQ(screen[i], want) << "kind " << k << ", length " << n << ", pixel " << i;
                    }
                }
            }
        }
    }
}

// Rows of short runs, the gradient's tokens, painted two a round: every
// number of them up to a few rounds, every length 0 to 16 and one longer
// among them, skip runs in between, as a plain decoder paints them.
TEST(Paint, RowsOfShortRunsPaintAsEachTokenAlone)
{
    for (std::uint32_t tokens = 1; tokens <= 9; ++tokens) {
        for (std::uint32_t first = 0; first <= 17; ++first) {
            for (const bool skips : {false, true}) {
                std::vector<std::uint32_t> picture;
                std::vector<pixel_t> want(fb_words, old);
                std::size_t d = 0;
                for (std::uint32_t i = 0; i < tokens; ++i) {
                    const std::uint32_t n = (first + 5 * i) % 18; // 17: a longer run
                    const pixel_t colour = skips && i % 3 == 1 ? pic_skip : 0xFF000000 | (i * 0x10101 + n);
                    picture.insert(picture.end(), {pic_run + n, colour});
                    for (std::uint32_t p = 0; p < n; ++p, ++d)
                        want[d] = colour == pic_skip ? old : colour;
                }
                picture.push_back(pic_end);
                Screen s;
                ASSERT_EQ(pic_paint(picture, s.words, skips), d) << tokens << " tokens from " << first;
                const auto differs = std::mismatch(s.words.begin(), s.words.end(), want.begin()).first;
                ASSERT_EQ(differs - s.words.begin(), std::ptrdiff_t{fb_words})
                    << tokens << " tokens from " << first << (skips ? ", skip runs among them" : "");
            }
        }
    }
}

// The most words a screen can take, one token a pixel: a literal of one, a
// run of one, a run of one in turn with a skip run; walked and painted whole.
// The colours have a bit set that the skip colour has not.
TEST(Paint, OneTokenAPixelPaintsTheWholeScreen)
{
    enum kind { literals, runs, skip_runs };
    for (const kind k : {literals, runs, skip_runs}) {
        std::vector<std::uint32_t> picture;
        for (std::uint32_t i = 0; i < fb_words; ++i)
            picture.insert(picture.end(),
                           {k == literals ? 1 : pic_run + 1, k == skip_runs && i % 2 ? pic_skip : 0xFF800000 | i});
        picture.push_back(pic_end);
        EXPECT_EQ(fields(summarize(picture)), counts(true, true, fb_words, k == literals ? 0 : fb_words,
                                                     k == literals ? fb_words : 0, k == skip_runs ? fb_words / 2 : 0));
        Screen s;
        ASSERT_EQ(s.paint(picture), fb_words);
        for (std::uint32_t i = 0; i < fb_words; ++i)
            ASSERT_EQ(s.words[i], k == skip_runs && i % 2 ? old : 0xFF800000 | i) << "kind " << k << ", pixel " << i;
    }
}

// What the walk tells of a picture, token by token, and where it stops.
TEST(Paint, SummaryCountsEachKindOfTokenAndItsPixels)
{
    constexpr std::uint32_t clear = 0x00FF0000, half = 0xFE0000FF, skip = 0xFF00FF00; // the skip colour by value
    const struct {
        const char* what;
        std::vector<std::uint32_t> picture;
        counts want;
    } cases[] = {
        {"the end word alone", {pic_end}, {true, true, 0, 0, 0, 0}},
        {"a run, a literal, a skip run", {1002, red, 2, blue, blue, 1003, skip, pic_end}, {true, true, 7, 2, 1, 1}},
        {"a literal's pixel not opaque", {2, red, clear, pic_end}, {true, false, 2, 0, 1, 0}},
        {"a literal's first pixel of top byte 0xFE", {2, half, red, pic_end}, {true, false, 2, 0, 1, 0}},
        {"a run's colour not opaque", {1001, half, pic_end}, {true, false, 1, 1, 0, 0}},
        {"a run of no pixels", {1000, red, pic_end}, {true, true, 0, 1, 0, 0}},
        {"words after the end word", {1001, red, pic_end, pic_end}, {false, true, 1, 1, 0, 0}},
        {"no end word", {1001, red}, {false, true, 1, 1, 0, 0}},
        {"a literal longer than the picture", {1001, red, 3, red, red}, {false, true, 1, 1, 0, 0}},
        {"a run without its colour", {1001, red, 1002}, {false, true, 1, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fields(summarize(c.picture)), c.want);
    }
}

// Each token exactly at either end of the picture or the screen, one word or
// one pixel past it, and malformed: the tokens before it are painted, and
// nothing past them, read past the picture nor written past the screen.
TEST(Paint, TokensAtTheLimitsAndOnePast)
{
    const auto all = std::uint32_t(fb_words);
    const struct {
        const char* what;
        std::vector<std::uint32_t> picture;
        std::size_t screen;
        std::size_t painted;
    } cases[] = {
        {"a literal that is the picture's last words", {1002, red, 2, blue, blue}, 8, 4},
        {"a literal one word longer than the picture", {1002, red, 3, blue, blue}, 8, 2},
        {"a literal three words longer than the picture", {1002, red, 5, blue, blue}, 8, 2},
        {"a literal that ends the screen", {1002, red, 2, blue, blue, 0}, 4, 4},
        {"a literal one pixel past the screen", {1002, red, 3, blue, blue, blue, 0}, 4, 2},
        {"a literal one pixel past a screen of 3", {2, red, red, 2, blue, blue, 0}, 3, 2},
        {"a literal one pixel past the whole screen", {1000 + all - 1, red, 2, blue, blue, 0}, all, all - 1},
        {"a run that ends the screen", {1002, red, 1002, blue, 0}, 4, 4},
        {"a run one pixel past the screen", {1002, red, 1003, blue, 0}, 4, 2},
        {"a run one pixel past the whole screen", {1000 + all + 1, red, 0}, all, 0},
        {"a run of the largest count", {0xFFFFFFFF, red, 0}, all, 0},
        {"a run of the longest short length on a shorter screen", {1016, red, 0}, 4, 0},
        {"a skip run that ends the screen", {1002, red, 1002, pic_skip, 0}, 4, 4},
        {"a skip run one pixel past the screen", {1002, red, 1003, pic_skip, 0}, 4, 2},
        {"a run without its colour word", {1002, red, 1002}, 8, 2},
        {"a run of 5 without its colour word", {1002, red, 1005}, 8, 2},
        {"no end word", {1002, red}, 8, 2},
        {"short runs on past the screen", {1002, red, 1016, blue, 1016, blue, 1016, blue, 1016, blue, 0}, 40, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<pixel_t> area(c.screen + 16, old); // the screen, then 16 words that are not
        EXPECT_EQ(pic_paint(c.picture, std::span<pixel_t>(area).first(c.screen)), c.painted);
        EXPECT_EQ(std::count(area.begin() + long(c.painted), area.end(), old), long(area.size() - c.painted));
        EXPECT_EQ(area[1], c.painted > 1 ? red : old);
    }
    // A picture without its end word, just before a page that may not be read.
    const PageEnd end({1002, red});
    Screen s;
    EXPECT_EQ(pic_paint(end.words, s.words), 2u);
    EXPECT_FALSE(summarize(end.words).well_formed);
}

TEST(Paint, EmbeddedPictureFillsTheWholeScreenWithPixelWords)
{
    // The build checks only the end word: the whole walk is here.
    const picture_summary sum = summarize({pic, pic_length}); // whole, opaque, every pixel, no skip run
    EXPECT_EQ(fields(sum), counts(true, true, fb_words, sum.runs, sum.literals, 0));
    EXPECT_FALSE(pic_skips); // as the generated source says, so splash paints it without looking for them
    Screen s;
    EXPECT_EQ(pic_paint({pic, pic_length}, s.words), fb_words);
    for (pixel_t p : s.words)
        ASSERT_EQ(p >> 24, 0xFFu);
}

} // namespace
