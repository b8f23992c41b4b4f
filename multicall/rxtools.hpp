// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT
//
// rxtools: runbar, splash and verdump in one program.
#pragma once

// Runs the program rxtools is started as: the last part of the name it was
// called by, or its first argument when that name is rxtools; else its
// usage and status 2.
int rxtools_main(int argc, char** argv);
