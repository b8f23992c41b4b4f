#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# Nothing the box lacks or must emulate ships: every instruction of the
# given programs, and of all that is linked into them (musl, the run-time
# routines, our code), is one that a MIPS32 release 1 processor without an
# FPU runs itself. binutils' MIPS tables know which release brought each
# instruction: one that the release 1 decoder does not know (it prints a
# bare word, or a generic coprocessor form) while a later release's decoder
# names it, is reported with its function. The few that the release 1
# decoder reads loosely (rotates, the hazard-barrier jumps) are named here.
# rdhwr of the thread pointer ($29) is allowed: Linux emulates it where the
# processor lacks it. Every coprocessor-1 instruction (floating-point loads,
# stores, moves, arithmetic, and branches and moves on its conditions) is
# reported too, and each program's ABI flags must say soft-float: a core
# without an FPU traps on each of them, and a kernel built without
# floating-point support kills the program. Before the programs, a probe of
# instructions from each side checks that the scan tells them apart.
#   tests/release/isa.sh PROGRAM...
set -u
suite=isa
. "$(dirname "$0")/../lib.sh"
scratch

# scan FILE: a line "function: newer|floating-point instruction" for each
# instruction newer than release 1 and each of coprocessor 1.
scan() {
    paste <(mips-linux-gnu-objdump -d -m mips:isa32 "$1") <(mips-linux-gnu-objdump -d -m mips:isa32r5 "$1") |
        awk -F'\t' '
            /^[0-9a-f]+ <.*>:/ { fn = $1; sub(/^[0-9a-f]+ </, "", fn); sub(/>:.*/, "", fn); next }
            NF < 6 { next }
            {
                old = $3; new = $7; args = $8
                unknown = old ~ /^(\.word|c[123])/ && new !~ /^(\.word|c[123])/
                loose = new ~ /^(rotrv?|rorv?|jr\.hb|jalr\.hb)$/
                if ((unknown || loose) && !(new == "rdhwr" && args ~ /,\$29$/))
                    print fn ": newer " new " " args
                if (new ~ /^([ls][wd](x|ux)?c1|m[ft]h?c1|[ct]fc1|ctc1|bc1.*|mov[ft]|prefx)$/ || new ~ /\.(s|d|w|l|ps)$/)
                    print fn ": floating-point " new " " args
            }'
}

# fp_abi FILE: the floating-point ABI its flags say.
fp_abi() { readelf -A "$1" | sed -n 's/^FP ABI: *//p'; }

# The probe: each line is a kind, then its instructions: "new" newer than
# release 1, "newfp" newer and of coprocessor 1, "fp" of coprocessor 1 in
# release 1, "r1" neither.
probe='new: ext $2,$3,1,4; ins $2,$3,1,4; seb $2,$3; seh $2,$3; wsbh $2,$3; rotr $2,$3,4; rotrv $2,$3,$4
new: di; ei; synci 0($4); rdpgpr $2,$3; wrpgpr $2,$3; jr.hb $4; jalr.hb $4; rdhwr $3,$2
newfp: mfhc1 $2,$f2; mthc1 $2,$f2; madd.d $f0,$f2,$f4,$f6; msub.s $f0,$f2,$f4,$f6
newfp: nmadd.d $f0,$f2,$f4,$f6; nmsub.s $f0,$f2,$f4,$f6; lwxc1 $f0,$4($5); sdxc1 $f0,$4($5)
newfp: prefx 0,$4($5); recip.d $f0,$f2; rsqrt.s $f0,$f2; cvt.l.d $f0,$f2; trunc.l.d $f0,$f2
fp: ldc1 $f0,0($4); sdc1 $f20,0($4); lwc1 $f0,0($4); swc1 $f0,0($4); mtc1 $2,$f0; mfc1 $2,$f0
fp: ctc1 $2,$31; cfc1 $2,$31; add.d $f0,$f2,$f4; mul.s $f0,$f2,$f4; sqrt.d $f0,$f2
fp: trunc.w.d $f0,$f2; cvt.d.w $f0,$f2; c.lt.d $f0,$f2; bc1t 1f; bc1f 1f; movt $2,$3,$fcc0
fp: movt.d $f0,$f2,$fcc0
r1: rdhwr $3,$29; clz $2,$3; madd $2,$3; mul $2,$3,$4; movn $2,$3,$4; sync; ll $2,0($3); sc $2,0($3)
r1: addiu $2,$3,4; lw $2,0($3); bgez $2,1f'
n=0
{
    echo '.set noreorder'
    while IFS=: read -r side insns; do
        while read -r insn; do echo ".globl p$((++n))_$side"; echo "p${n}_$side: $insn"; done < <(tr ';' '\n' <<<"$insns")
    done <<<"$probe"
    echo '1: nop'
} >"$tmp/probe.s"
mips-linux-gnu-as -mips32r5 -mhard-float -o "$tmp/probe.o" "$tmp/probe.s" || { echo "FAILED: cannot assemble the probe"; exit 1; }
scan "$tmp/probe.o" >"$tmp/probe.found"
# named KIND: the probe's functions that the scan named for that kind.
named() { grep ": $1 " "$tmp/probe.found" | sed 's/:.*//' | sort -u; }
probed() { grep -o -E "^p[0-9]+_($1)\b" "$tmp/probe.s" | sort -u; }
for kind in newer floating-point; do
    case $kind in newer) want=$(probed 'new|newfp') ;; *) want=$(probed 'fp|newfp') ;; esac
    misread=$(comm -3 <(named $kind) <(echo "$want") | tr -d '\t' | tr '\n' ' ')
    check "the scan names the probe's $(wc -l <<<"$want") $kind instructions and none of the others${misread:+, not $misread}" test -z "$misread"
done
echo 'addiu $2,$3,4' | mips-linux-gnu-as -mips32 -msoft-float -o "$tmp/soft.o" -
check "the ABI flags tell soft-float from hard-float ($(fp_abi "$tmp/probe.o"))" \
    test "$(fp_abi "$tmp/soft.o")" = "Soft float" -a "$(fp_abi "$tmp/probe.o")" != "Soft float"

for program in "$@"; do
    scan "$program" >"$tmp/found"
    abi=$(fp_abi "$program")
    check "$(basename "$program"): $(mips-linux-gnu-objdump -d "$program" | grep -cP '^\s+[0-9a-f]+:\t') instructions, all of release 1 and none of the FPU; $abi" \
        test ! -s "$tmp/found" -a "$abi" = "Soft float" ||
        sed 's/: [a-z-]* /: /' "$tmp/found" | sort | uniq -c | sort -rn | head -20 | sed 's/^/    /'
done
finish
