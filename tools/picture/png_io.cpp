// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT

#include "png_io.hpp"

#include "file_out.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace {

// The destructor closes the file on every return from read_png, including the return after libpng
// jumps back to setjmp.
struct file_closer {
    FILE* f;
    ~file_closer()
    {
        if (f != nullptr)
            fclose(f);
    }
};

// libpng's own messages are kept for the caller instead of going to stderr.
char png_message[128];

[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    // png_message is shared by reading and writing. It is filled just before the jump and read
    // right after setjmp returns nonzero. Messages longer than 127 characters are cut.
    snprintf(png_message, sizeof png_message, "%s", message);
    // libpng's error handler must not return. This jumps back to the setjmp in read_png or
    // write_png.
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// The PNG is made in memory, then written whole.
void on_png_write(png_structp png, png_bytep data, png_size_t size)
{
    // The io pointer is the std::string given to png_set_write_fn, so every chunk libpng produces
    // is appended to it in order.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

} // namespace

bool read_png(const char* path, picture& out, std::string& why, const picture_size* required)
{
    file_closer file{fopen(path, "rb")};
    if (file.f == nullptr) {
        why = std::string(path) + ": " + strerror(errno);
        return false;
    }
    // The signature is read by hand first. png_set_sig_bytes then tells libpng these 8 bytes are
    // already consumed.
    png_byte sig[8] = {};
    if (fread(sig, 1, sizeof sig, file.f) != sizeof sig || png_sig_cmp(sig, 0, sizeof sig) != 0) {
        why = std::string(path) + ": not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "out of memory";
        return false;
    }
    std::vector<png_bytep> rows;
    std::vector<png_byte> data;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = std::string(path) + ": damaged PNG file (" + png_message + ")";
        return false;
    }
    png_init_io(png, file.f);
    png_set_sig_bytes(png, sizeof sig);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The size is known once png_read_info has run, before any pixel data is decoded.
    if (required != nullptr && (int(width) != required->width || int(height) != required->height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = std::string(path) + ": the picture is " + std::to_string(width) + "x" + std::to_string(height) +
              ", the screen is " + std::to_string(required->width) + "x" + std::to_string(required->height);
        return false;
    }
    // Every kind of PNG becomes 8-bit RGBA through libpng's own
    // transformations: palettes and small grey depths expanded, a tRNS chunk
    // turned into alpha, 16 bits cut to 8, grey made RGB, opaque alpha added.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    (void)png_set_interlace_handling(png);
    // Updating the info makes the row layout reflect the transformations above, which is 4 bytes
    // per pixel.
    png_read_update_info(png, info);
    // At 720x576 this is 720 * 576 * 4 = 1658880 bytes, with one row pointer for each of the 576
    // rows.
    data.resize(std::size_t{width} * height * 4);
    rows.reserve(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows.push_back(data.data() + std::size_t{y} * width * 4);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.resize(std::size_t{width} * height);
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = rgba{data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]};
    return true;
}

bool write_png(const char* path, const picture& pic, std::string& why, bool with_alpha)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        why = "out of memory";
        return false;
    }
    // Without alpha, each pixel takes 3 bytes and its a field is dropped.
    const std::size_t channels = with_alpha ? 4 : 3;
    std::vector<png_byte> row(static_cast<std::size_t>(pic.width) * channels);
    std::string bytes;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        why = std::string(path) + ": cannot make the PNG file (" + png_message + ")";
        return false;
    }
    // The whole PNG collects in bytes. A libpng failure therefore jumps out before
    // write_whole_file, and nothing is written to path.
    png_set_write_fn(png, &bytes, on_png_write, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height), 8,
                 with_alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The single row buffer is refilled and handed to libpng once per row.
    for (int y = 0; y < pic.height; ++y) {
        for (std::size_t x = 0; x < std::size_t(pic.width); ++x) {
            const rgba& p = pic.pixels[static_cast<std::size_t>(y) * pic.width + x];
            png_byte* at = row.data() + channels * x;
            at[0] = p.r;
            at[1] = p.g;
            at[2] = p.b;
            if (with_alpha)
                at[3] = p.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return write_whole_file(path, bytes, why);
}
