// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT
//
// Writing a file whole or not at all, for the tools that write what a user
// keeps (the boot picture's source, screenshots, pictures):
// - a new file, or a regular file the user may write, is written whole
//   beside it, synced, and renamed over it: it keeps the old file's mode and
//   its owner where the user may set it; a new one is made as any new file
//   is (the umask and the folder's default ACL apply). A symlink's target is
//   replaced and the link stays. The other names of a file of several
//   (hard links) keep the old content, as after sed -i.
// - anything else is written through, from where it stands: a pipe, a FIFO,
//   a device, and any path that names an open descriptor (/dev/stdout,
//   /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N); one of the tool's own is
//   written from its caller's offset, and in a regular file what followed
//   is cut.
// A file the user may not write, and a folder that takes no new file, are
// refused. A failure says what failed, and whether the file is as it was.
// A signal that ends the tool removes the temporary file first.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>

class new_file {
  public:
    new_file() = default;
    new_file(const new_file&) = delete;
    new_file& operator=(const new_file&) = delete;
    ~new_file(); // removes the temporary file unless it was committed

    // Makes the temporary file (or opens the path to write through); false,
    // with why, when it cannot.
    bool open(const char* path, std::string& why);
    FILE* stream() const { return file_; }
    // Flushes, syncs and puts the bytes in place; false, with why, when any
    // of it failed (a full disk, a file size limit).
    bool commit(std::string& why);
    // Whether the file may have changed: renamed into place, or written through.
    bool touched() const { return touched_; }

  private:
    std::string path_;   // what the user named
    std::string target_; // the file replaced: the path, or its link's target
    std::string temp_;
    struct stat old_ {};
    bool replaces_ = false, through_ = false, cut_ = false, touched_ = false;
    FILE* file_ = nullptr;
};

// The whole of bytes into the file at path, as above; touched as above.
bool write_whole_file(const char* path, std::string_view bytes, std::string& why, bool* touched = nullptr);
