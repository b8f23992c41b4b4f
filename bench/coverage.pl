#!/usr/bin/perl
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# Which lines of the tree one test ran: reads gcov's JSON (gcov
# --json-format --stdout, one document a line) and prints, for each source
# file of TREE, each line gcov counts as code:
#   FILE<TAB>LINE<TAB>1 (the test ran it) or 0
# and FILE<TAB>0<TAB>1 once for each file whose code the test's processes
# held, run or not (its constants and declarations are theirs too).
# FILE relative to TREE; lines of other files (GoogleTest, the system's
# headers) are left out. A line counted in several objects (an inline
# function of a header) is run if any of them ran it.
#   gcov --json-format --stdout *.gcda | coverage.pl TREE
use strict;
use warnings;
# JSON::XS where it is installed: JSON::PP reads gcov's large documents slowly.
BEGIN { eval { require JSON::XS; JSON::XS->import('decode_json'); 1 } or do { require JSON::PP; JSON::PP->import('decode_json') } }

my $tree = shift // die "usage: coverage.pl TREE\n";
$tree =~ s{/*$}{/};
my %ran;
while (my $document = <STDIN>) {
    next unless $document =~ /^\{/;
    for my $file (@{decode_json($document)->{files}}) {
        my $name = $file->{file};
        next unless index($name, $tree) == 0;
        $name = substr($name, length $tree);
        $ran{"$name\t0"} = 1;
        for my $line (@{$file->{lines}}) {
            my $key = "$name\t$line->{line_number}";
            $ran{$key} ||= $line->{count} > 0 ? 1 : 0;
        }
    }
}
# A signal handler writes its counters (__gcov_dump) before it raises the
# signal that ends the process: the line after the dump ran when the dump did.
for my $file (grep { s/\t0$// } keys %ran) {
    open my $in, '<', "$tree$file" or next;
    my ($dump, $line) = (0, 0);
    while (<$in>) {
        $line++;
        if (/\b__gcov_dump\(\);/) { $dump = $line; next }
        next if !$dump || /^\s*(#|$)/;
        $ran{"$file\t$line"} = 1 if $ran{"$file\t$dump"} && exists $ran{"$file\t$line"};
        $dump = 0;
    }
}
print "$_\t$ran{$_}\n" for sort keys %ran;
