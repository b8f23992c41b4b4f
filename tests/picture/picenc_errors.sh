# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# picenc refuses what it cannot encode, and a wrong command line, with a
# message saying what was wrong and a non-zero status; it blends as asked,
# warns past the photo recipe's budget, and a picture made with
# --background stays in sync with the options it was made with.
#   picenc_errors.sh PICENC DRAWSPLASH MKPICTURES
set -u
picenc=$(realpath "$1") drawsplash=$2 mkpictures=$3
here=$(cd "$(dirname "$0")" && pwd)
suite=picenc
. "$here/../lib.sh"
scratch
words() { od -An -tx1 "$1" | tr -d ' \n'; } # words FILE: its bytes in hex

"$drawsplash" "$tmp/good.png"
head -c 200 "$tmp/good.png" >"$tmp/cut.png"
head -c -12 "$tmp/good.png" >"$tmp/no-end.png" # its pixels whole, its last chunk (IEND) gone
printf 'GIF89a not a png' >"$tmp/fake.png"
# A PNG but for its signature's first byte, or its last.
{ printf 'x'; tail -c +2 "$tmp/good.png"; } >"$tmp/first-byte.png"
{ head -c 7 "$tmp/good.png"; printf 'x'; tail -c +9 "$tmp/good.png"; } >"$tmp/last-byte.png"
# A valid PNG of a single red pixel.
printf '\211\120\116\107\015\012\032\012\000\000\000\015\111\110\104\122\000\000\000\001\000\000\000\001\010\002\000\000\000\220\167\123\336\000\000\000\014\111\104\101\124\170\234\143\370\317\300\000\000\003\001\001\000\311\376\222\357\000\000\000\000\111\105\116\104\256\102\140\202' >"$tmp/small.png"
for size in 720x1 1x576 721x576 720x577; do convert -size $size xc:red PNG24:"$tmp/$size.png"; done
convert -size 720x576 xc:'rgba(255,0,0,0.5)' PNG32:"$tmp/all-half.png"
# One half-red pixel (alpha 127) on black.
convert -size 720x576 xc:black -fill 'rgba(255,0,0,0.5)' -draw 'color 0,0 point' PNG32:"$tmp/one-half.png"
"$mkpictures" "$tmp"
# picenc ARGS in the scratch folder | status | a part of its one line of
# messages, which starts with "picenc: " (- for no message): the pictures it
# refuses, the command lines (status 2, the line ending with where the usage
# is), the budgets it keeps (our picture takes 20,812 bytes in splash).
while IFS='|' read -r args want message; do
    # shellcheck disable=SC2086 # the arguments are words
    (cd "$tmp" && exec "$picenc" $args) >/dev/null 2>"$tmp/err"
    status=$?
    [ "$want" -ne 2 ] || message="picenc: $message (picenc --help for the usage)"
    check "picenc $args: status $status, $(cat "$tmp/err")" eval '[ $status -eq "$want" ] && if [ "$message" = - ]; then [ ! -s "$tmp/err" ]
        else [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "^picenc: " "$tmp/err" && grep -qF -- "$message" "$tmp/err"; fi'
done <<'TABLE'
none.png out.cpp|1|No such file or directory
fake.png out.cpp|1|not a PNG file
first-byte.png out.cpp|1|not a PNG file
last-byte.png out.cpp|1|not a PNG file
cut.png out.cpp|1|damaged PNG file (Read Error)
no-end.png out.cpp|1|damaged PNG file (Read Error)
small.png out.cpp|1|the picture is 1x1, the screen is 720x576
720x1.png out.cpp|1|the picture is 720x1, the screen is 720x576
1x576.png out.cpp|1|the picture is 1x576, the screen is 720x576
721x576.png out.cpp|1|the picture is 721x576, the screen is 720x576
720x577.png out.cpp|1|the picture is 720x577, the screen is 720x576
all-half.png out.cpp|1|png: 414720 pixels are partly transparent
one-half.png out.cpp|1|png: 1 pixels are partly transparent
logo-alpha.png out.cpp|1|png: 2256 pixels are partly transparent, and the painter cannot blend them with the screen; give --background RRGGBB
--colour 000000 a.png b.cpp|2|unknown option --colour
--background 12345 a.png b.cpp|2|--background takes a colour as six hexadecimal digits (RRGGBB), not '12345'
--background 1234567 a.png b.cpp|2|--background takes a colour as six hexadecimal digits (RRGGBB), not '1234567'
--background 0x1234 a.png b.cpp|2|--background takes a colour as six hexadecimal digits (RRGGBB), not '0x1234'
--background +12345 a.png b.cpp|2|--background takes a colour as six hexadecimal digits (RRGGBB), not '+12345'
--background 12345g a.png b.cpp|2|--background takes a colour as six hexadecimal digits (RRGGBB), not '12345g'
--max-bytes +20812 a.png b.cpp|2|--max-bytes takes a number of bytes, not '+20812'
--max-bytes 0 a.png b.cpp|2|--max-bytes takes a number of bytes, not '0'
--background|2|--background needs a value
--max-bytes lots a.png b.cpp|2|--max-bytes takes a number of bytes, not 'lots'
--max-bytes 9223372036854775808 a.png b.cpp|2|--max-bytes takes a number of bytes, not '9223372036854775808'
a.png b.cpp c.cpp|2|expected PICTURE.png and OUTPUT, got 3 arguments
a.png|2|expected PICTURE.png and OUTPUT, got 1 argument
|2|expected PICTURE.png and OUTPUT, got 0 arguments
--max-bytes 20812 good.png big.cpp|0|-
--max-bytes 20811 good.png big.cpp|1|needs 20812 bytes in splash, more than --max-bytes 20811; smoothing and then fewer colours, after the resize, make it smaller (ImageMagick's -blur 0x3 -posterize 8, and where that was not enough, -blur 0x6 -posterize 4)
--max-bytes 65536 good.png big.cpp|0|-
--max-bytes 1 good.png big.cpp|1|more than --max-bytes 1;
--max-bytes 9223372036854775807 good.png big.cpp|0|-
--background FfA0a0 good.png big.cpp|0|-
TABLE
check "no output is written for a refused picture" test ! -e "$tmp/out.cpp"
check "--help prints the usage and exits 0" eval '"$picenc" --help >"$tmp/help" 2>&1 && grep -q "^usage: picenc" "$tmp/help"'

# Blended over a colour given: a picture | the colour | the first tokens' words
# (a literal, or a run: count, colour). Over 102050: (255 * 127 + 0x10 * 128
# + 127) / 255 = 0x87, and so on. At the edge of rounding: red 127 and green
# 128 at alpha 1 over black are 127/255 and 128/255 of a step: down to 00, up
# to 01. Black at alpha 1 over 010101 is 254/255 of the background's lowest
# bit, and 127 more: 01 each.
convert -size 720x576 xc:black -fill 'rgba(127,128,0,0.0039)' -draw 'color 0,0 point' \
    -fill 'rgba(0,0,0,0.0039)' -draw 'color 1,0 point' PNG32:"$tmp/edge.png"
while IFS='|' read -r file background want; do
    "$picenc" --words --background "$background" "$tmp/$file" "$tmp/blend.words" >/dev/null
    check "$file blended over $background: $want" eval 'words "$tmp/blend.words" | grep -q "$want"'
done <<'TABLE'
one-half.png|102050|^00000001ff871028
edge.png|000000|^00000001ff000100
edge.png|010101|^000003eaff010101
TABLE

# What picenc says of a picture, a whole line: of ours, one pixel blended, and the logo's soft edges.
"$picenc" "$tmp/good.png" "$tmp/big.cpp" >"$tmp/said"
"$picenc" --background 102050 "$tmp/one-half.png" "$tmp/big.cpp" >>"$tmp/said"
"$picenc" --background 102050 "$tmp/logo-alpha.png" "$tmp/big.cpp" >>"$tmp/said"
check "picenc says what it made, a line a picture" test "$(cat "$tmp/said")" = "$tmp/good.png: 5203 words, 20812 bytes in splash; 2601 tokens: 2601 runs (0 skip runs), 0 literals
$tmp/one-half.png: 5 words, 20 bytes in splash; 2 tokens: 1 runs (0 skip runs), 1 literals; 1 partly transparent pixels blended over 102050
$tmp/logo-alpha.png: 6327 words, 25308 bytes in splash; 2821 tokens: 1505 runs (739 skip runs), 1316 literals; 2256 partly transparent pixels blended over 102050"
check "and ends its last line" test "$(tail -c 1 "$tmp/said" | od -An -tx1 | tr -d ' ')" = 0a

# Without --max-bytes, a picture past the photo recipe's budget is written
# with a warning: noise in the first 104 lines and W pixels of the next,
# black after, takes 75,000 words (300,000 bytes) for W 39 and one more for
# 40. MAX-BYTES|W|WARNED (yes or no).
while IFS='|' read -r max w warned; do
    convert "$tmp/noise.png" \( -size 720x576 xc:black -fill white -draw "rectangle 0,0 719,103" \
        -draw "rectangle 0,104 $((w - 1)),104" \) -compose multiply -composite PNG24:"$tmp/budget.png"
    "$picenc" ${max:+--max-bytes $max} "$tmp/budget.png" "$tmp/big.cpp" >/dev/null 2>"$tmp/err"
    status=$?
    said=no
    grep -q "^picenc: warning: $tmp/budget.png needs $((300000 + 4 * (w - 39))) bytes in splash, more than 300000, .*Photos within a flash budget" \
        "$tmp/err" && said=yes
    check "picenc ${max:+--max-bytes $max }on $((300000 + 4 * (w - 39))) bytes: status $status, warned $said" \
        eval '[ $status -eq 0 ] && [ $said = "$warned" ] && [ "$(grep -c . "$tmp/err")" -eq "$([ "$warned" = yes ] && echo 1 || echo 0)" ]'
done <<TABLE
|39|no
|40|yes
400000|40|no
TABLE

# The generated source names the paths it was made from, quoted for the
# shell: its command line, as the shell reads it, names them again.
out="$tmp/it's a folder/pic.cpp"
mkdir -p "${out%/*}" && "$picenc" "$tmp/good.png" "$out" >/dev/null
named=()
eval "named=($(sed -n 's|^//   build/native/tools/picenc ||p' "$out"))"
check "the generated source names the paths it was made from (${named[*]})" eval '[ ${#named[@]} -eq 2 ] && [ "${named[0]}" = "$tmp/good.png" ] && [ "${named[1]}" = "$out" ] &&
    grep -qxF "// Generated from $tmp/good.png by picenc, which checked that it paints that" "$out"'

# A soft-edged logo, made with --background as picenc asks: the sync test
# regenerates it with the same option and passes.
mkdir -p "$tmp/tree/splash"
cp "$tmp/logo-alpha.png" "$tmp/tree/splash/splash.png"
(cd "$tmp/tree" && "$picenc" --background 000000 splash/splash.png splash/pic_data.cpp >/dev/null &&
    bash "$here/in_sync.sh" "$picenc") >"$tmp/sync" 2>&1
status=$?
check "a picture made with --background stays in sync: $(tail -1 "$tmp/sync")" test $status -eq 0
finish
