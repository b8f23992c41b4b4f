// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT
//
// Writing what a user keeps whole or not at all. A new file, or a regular
// file the user may write, is written beside it, synced and renamed over it
// (its mode kept, and its owner where allowed; a link stays a link, other
// hard links keep the old content). Anything else is written through: a pipe,
// a FIFO, a device, a path naming an open descriptor (the tool's own from its
// offset). A signal that would end the tool waits until no temporary file is left.
#pragma once

#include <string>
#include <string_view>

// False, with why, when any of it failed; touched: the file may have changed.
bool write_whole_file(const char* path, std::string_view bytes, std::string& why, bool* touched = nullptr);
