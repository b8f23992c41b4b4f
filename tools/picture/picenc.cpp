// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT
//
// picenc: turns a 720x576 PNG into the boot picture's source for splash.
#include "encode.hpp"
#include "fb/fb.hpp"
#include "file_out.hpp"
#include "splash/picture.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Printed to stdout only by --help, which then ends with status 0. Usage errors do not print it;
// wrong() points the user to it instead.
static const char usage_text[] = "usage: picenc [--background RRGGBB] [--max-bytes N] [--words] PICTURE.png OUTPUT\n"
                                 "  Encodes PICTURE.png, any PNG of 720x576, as splash's boot picture and\n"
                                 "  writes its C++ source to OUTPUT (splash/pic_data.cpp).\n"
                                 "  --background RRGGBB  blend partly transparent pixels over this colour\n"
                                 "                       (hexadecimal, e.g. 000000 for black); without it such\n"
                                 "                       a picture is refused. Fully transparent pixels are\n"
                                 "                       left as the screen holds them.\n"
                                 "  --max-bytes N        refuse a picture that needs more than N bytes in splash;\n"
                                 "                       without it, one of more than 300000 bytes is written\n"
                                 "                       with a warning\n"
                                 "  --words              write the picture's words (big-endian) instead of the\n"
                                 "                       source, for paintpic\n"
                                 "  --help               this text\n";

// Without --max-bytes, a picture larger than this is written with a warning
// that points to the photo recipe: the budget that recipe holds.
constexpr std::size_t flash_budget_bytes = 300000;

// A value of -1 in background or max_bytes means the option was not given. Once parsed, background
// holds the colour as one number, so "ff8000" becomes 0xFF8000. in_path and out_path point into
// argv.
struct options {
    long background = -1;
    long max_bytes = -1;
    bool words = false;
    const char* in_path = nullptr;
    const char* out_path = nullptr;
};

// A usage error: what was wrong, and where the usage is.
static int wrong(const std::string& what)
{
    // Status 2 marks a usage error. main returns it unchanged when parse gives it.
    fprintf(stderr, "picenc: %s (picenc --help for the usage)\n", what.c_str());
    return 2;
}

// Returns -1 when the options are sound, else the status to exit with.
static int parse(int argc, char** argv, options& o)
{
    // Options are read only while arguments begin with "--". The first argument that does not ends
    // them, and exactly two arguments must follow it.
    int arg = 1;
    for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; ++arg) {
        const std::string name = argv[arg];
        // --help stops parsing at once, so options after it are never checked and nothing is
        // encoded.
        if (name == "--help") {
            fputs(usage_text, stdout);
            return 0;
        }
        if (name == "--words") {
            o.words = true;
            continue;
        }
        if (name != "--background" && name != "--max-bytes")
            return wrong("unknown option " + name);
        if (arg + 1 >= argc)
            return wrong(name + " needs a value");
        // The value is simply the next argument, taken even when it begins with "--".
        const char* value = argv[++arg];
        // errno is cleared so that an ERANGE from strtol, set when --max-bytes overflows a long,
        // is seen in the check below.
        errno = 0;
        if (name == "--background") {
            // Exactly six hexadecimal digits are accepted, so strtol cannot overflow here.
            // "000000" gives 0, black, which is still >= 0 and so counts as given.
            const bool rrggbb = strlen(value) == 6 && strspn(value, "0123456789abcdefABCDEF") == 6;
            o.background = rrggbb ? strtol(value, nullptr, 16) : -1;
            if (!rrggbb)
                return wrong("--background takes a colour as six hexadecimal digits (RRGGBB), not '" +
                             std::string(value) + "'");
        } else {
            // Only digits are accepted: no sign, no spaces and no empty value. "0" passes this
            // test but is refused by the <= 0 check.
            const bool digits = *value != '\0' && strspn(value, "0123456789") == strlen(value);
            o.max_bytes = digits ? strtol(value, nullptr, 10) : -1;
            if (!digits || o.max_bytes <= 0 || errno != 0)
                return wrong("--max-bytes takes a number of bytes, not '" + std::string(value) + "'");
        }
    }
    // For example, a single path after the options reports "got 1 argument", and three paths
    // report "got 3 arguments".
    if (argc - arg != 2)
        return wrong("expected PICTURE.png and OUTPUT, got " + std::to_string(argc - arg) + " argument" +
                     (argc - arg == 1 ? "" : "s"));
    o.in_path = argv[arg];
    o.out_path = argv[arg + 1];
    return -1;
}

// The options that change the encoding, as the generated source records them.
static std::string recorded_options(const options& o)
{
    // The text stays empty when no background was given, so the recorded options are then empty.
    // 32 bytes hold "--background " plus six digits and the terminator.
    char text[32] = "";
    if (o.background >= 0)
        snprintf(text, sizeof text, "--background %06lx", o.background);
    return text;
}

// With --words, each word is written as four bytes, most significant first: 0x12345678 becomes 12
// 34 56 78, the order paintpic reads back. Otherwise the generated C++ source is written.
static bool write_output(const options& o, const std::vector<std::uint32_t>& words)
{
    std::string bytes;
    if (o.words) {
        for (const std::uint32_t w : words)
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += static_cast<char>(w >> shift & 0xFF);
    } else {
        bytes = generated_source(words, recorded_options(o), o.in_path, o.out_path);
    }
    std::string why;
    // write_whole_file reports in touched whether anything on disk was changed. Only when nothing
    // was changed can the message promise that the old output survives.
    bool touched = false;
    if (!write_whole_file(o.out_path, bytes, why, &touched)) {
        if (!touched) // not one byte of it changed
            why += std::string("; ") + o.out_path + " is left as it was";
        fprintf(stderr, "picenc: %s\n", why.c_str());
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    options o;
    // parse returns -1 to go on, 0 after --help, or 2 after a usage error.
    if (const int status = parse(argc, argv, o); status >= 0)
        return status;

    picture png;
    std::string why;
    // A PNG of any other size than the frame buffer is refused before its pixels are decoded.
    const picture_size screen{fb_width, fb_height};
    if (!read_png(o.in_path, png, why, &screen)) {
        fprintf(stderr, "picenc: %s\n", why.c_str());
        return 1;
    }
    const std::size_t partly = partly_transparent(png);
    // Partly transparent pixels are refused unless --background was given. Fully transparent
    // pixels are not counted here and pass through.
    if (partly > 0 && o.background < 0) {
        fprintf(stderr,
                "picenc: %s: %zu pixels are partly transparent, and the painter cannot blend them with the "
                "screen; give --background RRGGBB to blend them over that colour, or make them opaque or fully "
                "transparent\n",
                o.in_path, partly);
        return 1;
    }
    // Without --background, the check above has already ensured that no partly transparent pixel
    // is left, and 0 is passed.
    const std::vector<std::uint32_t> pixels = screen_order(png, o.background < 0 ? 0 : std::uint32_t(o.background));
    const std::vector<std::uint32_t> words = encode_picture(pixels);
    // The encoding is checked against the pixels before anything is written, so a failed check
    // leaves OUTPUT as it was.
    if (!verify_encoding(words, pixels, why)) {
        fprintf(stderr, "picenc: %s: %s\n", o.in_path, why.c_str());
        return 1;
    }
    // Four bytes per word: 75000 words give 300000 bytes.
    const std::size_t bytes = words.size() * sizeof words[0];
    // max_bytes is positive only when --max-bytes was given, because parse refuses 0 and negative
    // values.
    if (o.max_bytes > 0 && bytes > static_cast<std::size_t>(o.max_bytes)) {
        fprintf(stderr,
                "picenc: %s: the picture needs %zu bytes in splash, more than --max-bytes %ld; smoothing and "
                "then fewer colours, after the resize, make it smaller (ImageMagick's -blur 0x3 -posterize 8, "
                "and where that was not enough, -blur 0x6 -posterize 4); fewer colours alone hardly do\n",
                o.in_path, bytes, o.max_bytes);
        return 1;
    }
    if (!write_output(o, words))
        return 1;
    // The summary is printed only after the output was written.
    const picture_summary s = summarize(words);
    printf("%s: %zu words, %zu bytes in splash; %zu tokens: %zu runs (%zu skip runs), %zu literals", o.in_path,
           words.size(), bytes, s.runs + s.literals, s.runs, s.skip_runs, s.literals);
    if (partly > 0)
        printf("; %zu partly transparent pixels blended over %06lx", partly, o.background);
    printf("\n");
    // The warning appears only without --max-bytes. With it, any larger picture has already been
    // refused above.
    if (o.max_bytes < 0 && bytes > flash_budget_bytes)
        fprintf(stderr,
                "picenc: warning: %s needs %zu bytes in splash, more than %zu, the budget of the photo recipe "
                "(docs/pictures.md, \"Photos within a flash budget\"), which makes a photo smaller; --max-bytes N "
                "holds a budget of your own\n",
                o.in_path, bytes, flash_budget_bytes);
    return 0;
}
