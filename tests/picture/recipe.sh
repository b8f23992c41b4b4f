#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# What the boot picture recipes of docs/pictures.md made, checked where they
# ran (tests/docs.sh calls this after each, in the clone): the picture and
# its source, the preview with the bar filling and capped, apart; for the
# logo, its transparency kept, its soft edges blended over the colour given,
# and preview's own options on it; for the photo, its budget held.
#   tests/picture/recipe.sh boot-picture|boot-picture-transparent|boot-photo
set -u
. "$(dirname "$0")/../lib.sh"
suite=picture-recipes
size() { identify -format '%wx%h' "$1" 2>/dev/null; }
px() { convert "$1" -format "%[pixel:p{$2}]" info: 2>/dev/null; }
check "the picture is 720x576, and its source is made" eval '[ "$(size splash/splash.png)" = 720x576 ] &&
    grep -q "^constexpr std::uint32_t pic\[\] = {" splash/pic_data.cpp'
check "the preview is two screens with a grey gap between them: $(size sim/preview.png)" \
    test "$(size sim/preview.png)" = 1456x576 -a "$(px sim/preview.png 727,300)" = 'srgb(127,127,127)'
case ${1:-} in
    boot-picture)
        # The bar's column 400 while filling (dark) and capped (dark too),
        # its cap's column 502 light while filling and dark once capped.
        check "the bar is filling on the left and capped on the right" eval '
            [ "$(px sim/preview.png 502,200)" != "$(px sim/preview.png $((736 + 502)),200)" ] &&
            [ "$(px sim/preview.png $((736 + 502)),200)" = "$(px sim/preview.png $((736 + 400)),200)" ]'
        ;;
    boot-picture-transparent)
        check "the extended area stays transparent" test "$(convert splash/splash.png -format '%[fx:p{0,0}.a]' info:)" = 0
        check "its transparent pixels are skip runs, and the source records the colour its soft edges were blended over" \
            eval 'grep -qx "constexpr bool pic_skips = true;" splash/pic_data.cpp &&
                grep -q "^//   build/native/tools/picenc --background 000000 " splash/pic_data.cpp'
        tools/picture/preview splash/splash.png sim/none.png >sim/none.out 2>&1
        check "preview without --background names its own option" \
            grep -q '^preview: give preview the colour .*: preview --background RRGGBB splash/splash.png sim/none.png$' sim/none.out
        tools/picture/preview --background 000000 --backdrop 2040a0 -s sim/fields.png splash/splash.png sim/logo.png \
            >sim/logo.out 2>&1
        check "preview --backdrop shows it where the picture is transparent" \
            test "$(px sim/logo.png 0,0)" = 'srgb(32,64,160)'
        check "preview -s writes both screens as stored, not as woven" eval '[ "$(size sim/fields.png)" = 1456x576 ] &&
            [ "$(compare -metric AE sim/fields.png sim/logo.png null: 2>&1)" != 0 ]'
        ;;
    boot-photo)
        words=$(grep -o '0x[0-9a-f]\{8\},' splash/pic_data.cpp | wc -l)
        check "the photo takes $((words * 4)) bytes in splash, within the recipe's 300,000" test $((words * 4)) -le 300000
        ;;
    *)
        echo "usage: tests/picture/recipe.sh boot-picture|boot-picture-transparent|boot-photo" >&2
        exit 2
        ;;
esac
finish
