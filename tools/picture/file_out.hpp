// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT
//
// Writing what a user keeps (the boot picture's source, screenshots,
// pictures) whole or not at all:
// - a new file, or a regular file the user may write, is written beside it,
//   synced, and renamed over it. It keeps the old file's mode, and its owner
//   where the user may set it; a new one is made as any new file is (umask,
//   the folder's default ACL). A link's target is replaced, the link stays;
//   the other names of a file of several keep the old content (as sed -i).
// - anything else is written through: a pipe, a FIFO, a device, and a path
//   that names an open descriptor (/dev/stdout, /dev/fd/N, /proc/.../fd/N).
//   One of the tool's own is written from its offset, and in a regular file
//   what followed is cut; another process's is opened anew and emptied.
// A file the user may not write, and a folder that takes no new file, are
// refused. A signal that would end the tool waits until the file is in
// place (or the temporary file gone), and then ends it.
#pragma once

#include <string>
#include <string_view>

// False, with why, when any of it failed; touched says whether the file may
// have changed (renamed into place, or written through).
bool write_whole_file(const char* path, std::string_view bytes, std::string& why, bool* touched = nullptr);
