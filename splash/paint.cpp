// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT

#include "paint.hpp"

#include "picture.hpp"

#include <algorithm>
#include <cstring>

namespace {

// Runs of up to this many pixels are short: the most common token of photos
// and gradients, painted by a jump on their length.
constexpr std::uint32_t short_run_max = 16;

} // namespace

// The steps inside a token differ between the two processors the painter
// runs on, and only here: the receiver's are in paint_mips.hpp, the
// portable ones below.
#if defined(__mips__)
#include "paint_mips.hpp"
#else
namespace {

// The portable steps, for the PC: the screen is cached memory, where a few
// pixels stored twice cost less than a loop or a library call. Short tokens
// are two copies of a fixed size w, one from the token's start and one
// ending at its end, which overlap so that together they cover exactly its n
// pixels for any n from w to 2w; longer ones are memcpy and fill.
template <std::uint32_t w>
inline void copy_overlapping(pixel_t* d, const std::uint32_t* s, std::uint32_t n)
{
    std::memcpy(d, s, w * sizeof(pixel_t));
    std::memcpy(d + n - w, s + n - w, w * sizeof(pixel_t));
}

inline void copy_pixels(pixel_t* d, const std::uint32_t* s, std::uint32_t n)
{
    if (n <= 4) {
        if (n >= 2)
            copy_overlapping<2>(d, s, n);
        else if (n == 1)
            d[0] = s[0];
    } else if (n <= 8) {
        copy_overlapping<4>(d, s, n);
    } else if (n <= 16) {
        copy_overlapping<8>(d, s, n);
    } else {
        std::memcpy(d, s, n * sizeof(pixel_t));
    }
}

using block2 = pixel_t __attribute__((vector_size(2 * sizeof(pixel_t))));
using block4 = pixel_t __attribute__((vector_size(4 * sizeof(pixel_t))));
using block8 = pixel_t __attribute__((vector_size(8 * sizeof(pixel_t))));

template <typename block>
inline void fill_overlapping(pixel_t* d, pixel_t colour, std::uint32_t n)
{
    constexpr std::uint32_t w = sizeof(block) / sizeof(pixel_t);
    static_assert(w >= 2);
    block same = {};
    same += colour;
    std::memcpy(d, &same, sizeof same);
    std::memcpy(d + n - w, &same, sizeof same);
}

inline void fill_short(pixel_t* d, pixel_t colour, std::uint32_t n)
{
    if (n <= 4) {
        if (n >= 2)
            fill_overlapping<block2>(d, colour, n);
        else if (n == 1)
            d[0] = colour;
    } else if (n <= 8) {
        fill_overlapping<block4>(d, colour, n);
    } else {
        fill_overlapping<block8>(d, colour, n);
    }
}

inline void fill_pixels(pixel_t* d, pixel_t colour, std::uint32_t n) { std::fill_n(d, n, colour); }

template <bool skips>
inline void paint_stretch(const std::uint32_t*& t, const std::uint32_t* stretch_end, pixel_t*& d)
{
    while (t != stretch_end) {
        const std::uint32_t n = t[0] - pic_run;
        const pixel_t colour = t[1]; // the stretch holds whole pairs of words
        if (n > short_run_max)
            break;
        t += 2;
        if (!skips || colour != pic_skip)
            fill_short(d, colour, n);
        d += n;
    }
}
} // namespace
#endif

// Short runs come in long rows (photos, gradients): they are painted in
// stretches that surely fit, as many tokens as the picture has words for
// and the screen has pixels for, so that each needs no check of its own.
// Any other token (a literal, a longer run, the end word, a short run near
// either end) is checked on its own, after which the next stretch is sized.
template <bool skips>
static std::size_t paint(std::span<const std::uint32_t> picture, std::span<pixel_t> screen)
{
    const std::uint32_t* t = picture.data();
    const std::uint32_t* const t_end = t + picture.size();
    pixel_t* d = screen.data();
    pixel_t* const d_end = d + screen.size();

    for (;;) {
        const std::size_t sure = std::min(std::size_t(t_end - t) / 2, std::size_t(d_end - d) / short_run_max);
        paint_stretch<skips>(t, t + 4 * (sure / 2), d); // whole rounds of two tokens

        const std::size_t words = std::size_t(t_end - t), left = std::size_t(d_end - d);
        if (words == 0)
            break;
        const std::uint32_t c = *t;
        if (c >= pic_run) {
            const std::uint32_t n = c - pic_run;
            if (words < 2 || n > left)
                break;
            if (!skips || t[1] != pic_skip)
                fill_pixels(d, t[1], n);
            d += n;
            t += 2;
        } else if (c != pic_end) {
            if (c >= words || c > left)
                break;
            copy_pixels(d, t + 1, c);
            d += c;
            t += c + 1;
        } else {
            break;
        }
    }
    return static_cast<std::size_t>(d - screen.data());
}

std::size_t pic_paint(std::span<const std::uint32_t> picture, std::span<pixel_t> screen, bool may_skip)
{
    return may_skip ? paint<true>(picture, screen) : paint<false>(picture, screen);
}
