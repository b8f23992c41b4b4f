#!/usr/bin/perl
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The tests each mutant runs, in the order it runs them: the test that
# caught it last time first, then those that execute its line, fastest
# first (the programs' tests through rxtools' links only for rxtools' own
# lines), then what the coverage build cannot see (the receiver's branch of
# the painter and runbar's scan under the mips preset and the cost meter,
# and the cost meter's marks around the painter;
# every test but rxtools' again under the sanitizers).
#   plan.pl TREE MUTANTS MAP TIMES LAST
# MUTANTS: ID FILE LINE FUNCTION DIGEST OPERATOR N TEXT (bench/mutants.pl's,
# numbered); MAP: FILE LINE TEST (- for a line of code no test runs); TIMES:
# TEST MILLISECONDS; LAST: the last run's verdicts (bench/mutate.sh).
# Prints ID<TAB>TESTS (blank-separated), or ID<TAB>- where no test runs the line.
use strict;
use warnings;

my ($tree, $mutants, $map, $times, $last) = @ARGV;
sub rows {
    my ($path) = @_;
    open my $in, '<', $path or return ();
    return map { chomp; [split /\t/, $_, -1] } <$in>;
}

# A line gcov counts as code is for the tests that ran it; any other line
# (a constant, a declaration) for those whose processes held its file's
# code and those that ran its folder's (a caller of a declaration may hold
# none of the header's own code).
my (%ran, %code, %held, %in_folder, %ms, %killer);
for (rows($map)) {
    my ($file, $line, $test) = @$_;
    if ($test eq '-') {
        $code{"$file\t$line"} = 1;
        next;
    }
    (my $folder = $file) =~ s{/[^/]*$}{};
    if ($line == 0) {
        $held{$file}{$test} = 1;
        $in_folder{$folder}{$test} = 1;
        next;
    }
    $code{"$file\t$line"} = 1;
    $ran{"$file\t$line"}{$test} = 1;
}
$ms{$_->[0]} = $_->[1] for rows($times);
for (rows($last)) {
    $killer{join "\t", @$_[0, 2, 4, 5, 10]} = $_->[7] if $_->[6] eq 'killed';
}

# The lines of FILE within its #if blocks whose condition names WORD.
my %branch;
sub in_branch {
    my ($file, $word, $line) = @_;
    unless ($branch{"$file\t$word"}) {
        local $_; # (the caller's row)
        my (%lines, $at);
        open my $in, '<', "$tree/$file" or die "plan: $file: $!\n";
        while (<$in>) {
            if (/^#if (!?)defined\((\w+)\)/) { $at = ($2 eq $word) != ($1 eq '!') ? 1 : 0 }
            elsif (/^#else/ && defined $at) { $at = !$at }
            elsif (/^#endif/) { undef $at }
            $lines{$.} = 1 if $at;
        }
        $branch{"$file\t$word"} = \%lines;
    }
    return $branch{"$file\t$word"}{$line};
}

for (rows($mutants)) {
    my ($id, $file, $line, $function) = @$_;
    my $site = join "\t", @$_[1, 3, 5, 6, 7];
    my @tests;
    if ($file eq 'splash/paint_mips.hpp') {
        @tests = ('mips:paint_test', 'receiver:target_cost');
    } elsif ($file eq 'tools/picture/paintpic.cpp' && in_branch($file, 'PAINTPIC_FOR_METER', $line)) {
        @tests = ('receiver:target_cost');
    } else {
        my $key = "$file\t$line";
        (my $folder = $file) =~ s{/[^/]*$}{};
        my %by = $code{$key} ? %{$ran{$key} // {}} : (%{$held{$file} // {}}, %{$in_folder{$folder} // {}});
        # The links' tests are the programs' own through rxtools: they are
        # for rxtools' own lines.
        delete @by{grep { /_link_e2e$/ } keys %by} unless $file =~ m{^multicall/};
        @tests = sort { ($ms{$a} // 1e9) <=> ($ms{$b} // 1e9) || $a cmp $b } keys %by;
        if (@tests) {
            # A store or a read past a buffer, or memory never freed (libpng's
            # structures), shows under the sanitizers (whose build has no rxtools).
            push @tests, map { s/^native:/asan:/r } grep { !/_link_e2e$|^native:(multicall_test\/|rxtools_usage$)/ } @tests;
            push @tests, 'mips:paint_test', 'receiver:target_cost' if $file eq 'splash/paint.cpp';
            push @tests, 'mips:bar_test', 'receiver:target_cost' if $file eq 'runbar/runner.cpp';
            # (the meter's marks around the painter, which the cost meter counts between)
            push @tests, 'receiver:target_cost' if $file eq 'tools/picture/paintpic.cpp' && $function eq 'meter';
        }
    }
    if (my $k = $killer{$site}) {
        @tests = ($k, grep { $_ ne $k } @tests) if grep { $_ eq $k } @tests;
    }
    print "$id\t", (@tests ? join(' ', @tests) : '-'), "\n";
}
