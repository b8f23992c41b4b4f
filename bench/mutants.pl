#!/usr/bin/perl
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The mutants of the C++ files named: one plausible fault a line each, at
# every site, in a fixed order. Prints one mutant a line:
#   FILE<TAB>LINE<TAB>FUNCTION<TAB>ITS DIGEST<TAB>OPERATOR<TAB>N<TAB>THE LINE AS MUTATED
# FUNCTION is the function the line belongs to (Type::name for a member, the
# variable for a table, - at file scope), its digest that of the function's
# whole text; N counts the mutants of that function with the same operator
# and the same mutated line, so FILE, FUNCTION, OPERATOR, N and the line
# name one site, wherever the function moves in its file.
# Comments, preprocessor lines, the coverage build's own lines (#if
# defined(RX_COVERAGE)) and the generated picture are left alone.
use strict;
use warnings;
use Digest::MD5 qw(md5_hex);

# The operators: a name, a pattern over a line's code, and what each match
# becomes (a list: one mutant each). Matches are taken one at a time.
my @relational = (
    [' < ', ' <= ', ' > '], [' <= ', ' < ', ' > '], [' > ', ' >= ', ' < '], [' >= ', ' > ', ' < '],
    [' == ', ' != '], [' != ', ' == '],
);
my %calls = (
    'gmtime_r' => 'localtime_r', 'localtime_r' => 'gmtime_r', 'MAP_SHARED' => 'MAP_PRIVATE',
    'O_RDWR' => 'O_RDONLY', 'O_TRUNC' => '0', 'O_CLOEXEC' => '0', 'EINTR' => 'EAGAIN',
    'SEEK_SET' => 'SEEK_CUR', 'stderr' => 'stdout', 'SIG_IGN' => 'SIG_DFL', 'fsync' => 'fdatasync',
    'strtol' => 'strtoul', 'std::min' => 'std::max', 'std::max' => 'std::min', 'EACCES' => 'ENOENT',
);
# An error number exchanged for another; an open flag dropped or exchanged.
my %errnos = map { $_ => ($_ eq 'EIO' ? 'ENOENT' : 'EIO') }
    qw(EINTR EAGAIN EACCES EPERM ENOENT EEXIST ENOSPC EDQUOT EROFS ELOOP EINVAL EBADF ENOTSUP EXDEV EIO EMFILE ENOTDIR);
my %flags = (
    'O_WRONLY' => 'O_RDWR', 'O_RDONLY' => 'O_WRONLY', 'O_CREAT' => '0', 'O_EXCL' => '0', 'O_APPEND' => '0',
    'O_DIRECTORY' => '0', 'O_ACCMODE' => 'O_WRONLY', 'O_NONBLOCK' => '0',
);
my %types = (
    'std::uint32_t' => 'std::int32_t', 'std::int32_t' => 'std::int16_t', 'std::size_t' => 'std::uint16_t',
    'std::int64_t' => 'std::int32_t', 'std::uint64_t' => 'std::uint32_t', 'std::uint8_t' => 'std::int8_t',
    'std::uint16_t' => 'std::uint8_t', 'unsigned' => 'int', 'ssize_t' => 'short',
);

# code LINE: the line without a trailing // comment (one outside a string).
sub code_end {
    my ($line) = @_;
    my $in = '';
    for (my $i = 0; $i < length $line; ++$i) {
        my $c = substr($line, $i, 1);
        if ($in) {
            ++$i if $c eq '\\';
            $in = '' if $c eq $in;
        } elsif ($c eq '"' || $c eq "'") {
            $in = $c;
        } elsif (substr($line, $i, 2) eq '//') {
            return $i;
        }
    }
    return length $line;
}

# each_match CODE, PATTERN, SUB: SUB(start, length, matched) for every match.
sub each_match {
    my ($code, $pattern, $sub) = @_;
    while ($code =~ /$pattern/g) {
        $sub->($-[0], $+[0] - $-[0], substr($code, $-[0], $+[0] - $-[0]));
    }
}

# bare LINE: the line's code with strings and characters blanked and its
# trailing comment cut, for counting braces and parentheses.
sub bare {
    my ($line) = @_;
    my $code = substr($line, 0, code_end($line));
    $code =~ s/"(?:[^"\\]|\\.)*"/""/g;
    $code =~ s/'(?:[^'\\]|\\.)*'/''/g;
    return $code;
}

# unattributed HEADER: a declaration's text without its attributes.
sub unattributed {
    my ($header) = @_;
    $header =~ s/__attribute__\s*(\((?:[^()]++|(?1))*\))//g;
    $header =~ s/\[\[.*?\]\]//g;
    return $header;
}

# functions LINES: for each line (from 1), the function it belongs to and
# that function's digest. A brace opens a namespace (not counted), a type,
# a function (its header holds a parenthesis), a table (an initializer
# after '='), or a block within one of those. The branches of an #if start
# from the same braces. A line of a header belongs to the function it opens.
sub functions {
    my @lines = @_;
    my (@stack, @at_if, @owner, @spans);
    my $header = '';
    my $header_start = 1;
    my $comment = 0;
    for my $n (1 .. @lines) {
        my $line = $lines[$n - 1];
        my $inside = (grep { $_->{kind} eq 'function' || $_->{kind} eq 'table' } @stack) ? 1 : 0;
        my ($current) = reverse grep { $_->{kind} eq 'function' || $_->{kind} eq 'table' } @stack;
        $owner[$n] = $current;
        if ($comment) { $comment = 0 if $line =~ m{\*/}; next; }
        if ($line =~ m{^\s*/\*}) { $comment = 1 unless $line =~ m{\*/}; next; }
        if ($line =~ /^\s*#\s*if/) { push @at_if, [@stack]; next; }
        if ($line =~ /^\s*#\s*(?:else|elif)/) { @stack = @{$at_if[-1]} if @at_if; next; }
        if ($line =~ /^\s*#\s*endif/) { pop @at_if; next; }
        next if $line =~ /^\s*#/;
        my $code = bare($line);
        $header_start = $n if $header =~ /^\s*$/;
        for my $c (split //, $code) {
            if ($c eq '{') {
                my $scope;
                if (grep { $_->{kind} eq 'function' || $_->{kind} eq 'table' } @stack) {
                    $scope = { kind => 'block' };
                } elsif ($header =~ /\bnamespace\b|\bextern\s*""\s*$/) {
                    $scope = { kind => 'namespace' };
                } elsif ($header =~ /^[^(]*\b(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)/) {
                    $scope = { kind => 'type', name => $1 };
                } elsif (unattributed($header) =~ /^[^=]*?([\w:~]+)\s*\(/) {
                    my $name = $1;
                    my @types = map { $_->{name} } grep { $_->{kind} eq 'type' } @stack;
                    $name = join('::', @types, $name) if @types && $name !~ /::/;
                    $scope = { kind => 'function', name => $name, start => $header_start };
                } elsif ($header =~ /([\w:]+)\s*(?:\[[^\]]*\])?\s*=\s*$/) {
                    $scope = { kind => 'table', name => $1, start => $header_start };
                } else {
                    $scope = { kind => 'block' };
                }
                push @stack, $scope;
                if ($scope->{kind} eq 'function' || $scope->{kind} eq 'table') {
                    $owner[$_] = $scope for $header_start .. $n;
                }
                $header = '';
            } elsif ($c eq '}') {
                my $scope = pop @stack;
                push @spans, [$scope, $scope->{start}, $n] if $scope && defined $scope->{start};
                $header = '';
            } elsif ($c eq ';') {
                $header = '' unless grep { $_->{kind} ne 'namespace' && $_->{kind} ne 'type' } @stack;
                $header = '' if $header !~ /\(/ || $header =~ /\)\s*;?\s*$/;
            } else {
                $header .= $c;
            }
        }
        $header .= ' ';
    }
    # A function's digest is that of its lines, from its header to its end;
    # a line at file scope is its own.
    my %digest;
    $digest{$_->[0]} = md5_hex(join("\n", @lines[$_->[1] - 1 .. $_->[2] - 1])) for @spans;
    return map { my $o = $owner[$_]; defined $o ? [$o->{name}, $digest{$o} // '-', $o->{start}] : ['-', md5_hex($lines[$_ - 1])] } 1 .. @lines;
}

for my $file (@ARGV) {
    next if $file =~ m{splash/pic_data\.cpp$};
    open my $in, '<', $file or die "mutants: $file: $!\n";
    my @lines = <$in>;
    close $in;
    chomp @lines;
    my @function = functions(@lines);
    my %count;
    my %returned; # the functions whose first statement has an early return
    my $coverage_only = 0; # the coverage build's own lines are no behaviour of the program
    my $block_comment = 0;
    for my $n (1 .. @lines) {
        my $line = $lines[$n - 1];
        if ($coverage_only) { $coverage_only = 0 if $line =~ /^\s*#\s*endif/; next; }
        if ($line =~ /^\s*#\s*if defined\(RX_COVERAGE\)/) { $coverage_only = 1; next; }
        if ($block_comment) { $block_comment = 0 if $line =~ m{\*/}; next; }
        if ($line =~ m{^\s*/\*}) { $block_comment = 1 unless $line =~ m{\*/}; next; }
        next if $line =~ m{^\s*(//|#)} || $line =~ /^\s*$/ || $line =~ /static_assert/;
        my $end = code_end($line);
        my $code = substr($line, 0, $end);
        my $rest = substr($line, $end);
        my $emit = sub {
            my ($op, $at, $len, $with) = @_;
            my $mutated = $code;
            substr($mutated, $at, $len) = $with;
            return if $mutated eq $code;
            my ($name, $digest) = @{$function[$n - 1]};
            my $nth = ++$count{"$name\t$op\t$mutated$rest"};
            print "$file\t$n\t$name\t$digest\t$op\t$nth\t$mutated$rest\n";
        };
        for my $r (@relational) {
            my ($from, @to) = @$r;
            each_match($code, quotemeta($from), sub { my ($at, $len) = @_; $emit->("relational", $at, $len, $_) for @to; });
        }
        each_match($code, qr/ (&&|\|\|) /, sub {
            my ($at, $len, $m) = @_;
            $emit->("logical", $at, $len, $m eq ' && ' ? ' || ' : ' && ');
        });
        # Integer constants, not inside a name or a floating-point number: one
        # less (0 one more), the bound a test at the limit sees. Of a row of a
        # table (more than four), the first and the last.
        my $constant = qr/(?<![\w.])(0x[0-9a-fA-F]+|\d+)(?![\w.])/;
        my @sites;
        each_match($code, $constant, sub { push @sites, [@_]; });
        @sites = @sites[0, -1] if @sites > 4;
        for (@sites) {
            my ($at, $len, $m) = @$_;
            my $v = $m =~ /^0x/ ? hex($m) : $m;
            my $fmt = $m =~ /^0x/ ? sprintf('0x%%0%dx', length($m) - 2) : '%d';
            $emit->($v > 0 ? "constant-1" : "constant+1", $at, $len, sprintf($fmt, $v > 0 ? $v - 1 : 1));
        }
        # A condition inverted, or removed (its branch never taken).
        if ($code =~ /^(\s*(?:\} else )?(?:if|while) )\((.*)\)(\s*\{?|\s+\S.*;)$/) {
            my ($head, $cond, $tail) = ($1, $2, $3);
            if (($cond =~ tr/(//) == ($cond =~ tr/)//)) {
                $emit->("condition inverted", 0, length $code, "$head(!($cond))$tail");
                $emit->("condition removed", 0, length $code, "${head}(false)$tail") if $head =~ /if/;
            }
        }
        # A statement removed: a call, a store, a retry, a return.
        if ($code =~ /;\s*$/ && $code !~ /[{}]/ && $code !~ /^\s*(?:const |static |constexpr |extern |inline |using |[\w:<>,]+\*?\s+[\w\[\]]+\s*(?:=|;|\{|\())/) {
            # The removed statement stays as a comment, so each mutant reads apart.
            my ($indent, $statement) = $code =~ /^(\s*)(.*?)\s*$/;
            $emit->("statement removed", 0, length $code, "$indent; // removed: $statement");
            # An early return before a function's first statement, of a
            # function that returns nothing or a truth value.
            my ($name, undef, $start) = @{$function[$n - 1]};
            if (defined $start && $statement !~ /^return\b/ && !$returned{"$name\t$start"}++) {
                my $head = $lines[$start - 1];
                my $value = $head =~ /^\s*(?:static |inline |extern "C" )*void\b/ ? '' : $head =~ /^\s*(?:static |inline )*bool\b/ ? ' false' : undef;
                $emit->("early return", 0, length $code, "${indent}return$value; $statement") if defined $value;
            }
        }
        each_match($code, qr/\b(\w+(?:\[\w+\])?) (-|\/) (\w+(?:\[\w+\])?)\b/, sub {
            my ($at, $len, $m) = @_;
            my ($a, $o, $b) = $m =~ /^(\S+) (\S) (\S+)$/;
            $emit->("operands swapped", $at, $len, "$b $o $a") if $a ne $b;
        });
        for my $t (sort keys %types) {
            each_match($code, qr/(?<![\w:])\Q$t\E(?!\w)/, sub { my ($at, $len) = @_; $emit->("narrower type", $at, $len, $types{$t}); });
        }
        for my $c (sort keys %calls) {
            each_match($code, qr/(?<![\w:])\Q$c\E(?!\w)/, sub { my ($at, $len) = @_; $emit->("another call", $at, $len, $calls{$c}); });
        }
        for my $e (sort keys %errnos) {
            next if $calls{$e};
            each_match($code, qr/(?<![\w:])\Q$e\E(?!\w)/, sub { my ($at, $len) = @_; $emit->("another errno", $at, $len, $errnos{$e}); });
        }
        for my $f (sort keys %flags) {
            next if $calls{$f};
            each_match($code, qr/(?<![\w:])\Q$f\E(?!\w)/, sub { my ($at, $len) = @_; $emit->("another flag", $at, $len, $flags{$f}); });
        }
        # A file mode (an octal constant of three or four digits) loosened or tightened.
        each_match($code, qr/(?<![\w.])0[0-7]{3,4}(?![\w.])/, sub {
            my ($at, $len, $m) = @_;
            $emit->("another mode", $at, $len, $m eq '0600' ? '0666' : '0600');
        });
        # A signal dropped from a list of them.
        each_match($code, qr/\bSIG[A-Z0-9]+\b,? */, sub {
            my ($at, $len) = @_;
            return unless substr($code, 0, $at) =~ /\{[^}]*$/ || $code =~ /^\s*SIG\w+,/;
            $emit->("signal dropped", $at, $len, '');
        });
        # Two neighbouring arguments of a call swapped, where both are plain names.
        each_match($code, qr/(?:(?<=\()|(?<=, ))[a-z_]\w*, [a-z_]\w*(?=[,)])/, sub {
            my ($at, $len, $m) = @_;
            my ($a, $b) = split /, /, $m;
            $emit->("arguments swapped", $at, $len, "$b, $a") if $a ne $b;
        });
        # A word of a message or a generated text dropped, and a quote in one.
        each_match($code, qr/"(?:[^"\\]|\\.)*"/, sub {
            my ($at, $len, $m) = @_;
            if ($m =~ /^"(.*?)(\s*[A-Za-z-]+)"$/s && length($1) > 0) {
                $emit->("message word", $at, $len, "\"$1\"");
            }
            my $q = index($m, "'");
            $emit->("message quote", $at + $q, 1, '') if $q > 0;
        });
    }
}
