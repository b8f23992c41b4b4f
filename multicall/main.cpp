// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT

#include "rxtools.hpp"

// The version, kept in the program for strings(1) to find.
[[gnu::used, gnu::retain]] static const char ident[] = RX_IDENT;

int main(int argc, char** argv) { return rxtools_main(argc, argv); }
