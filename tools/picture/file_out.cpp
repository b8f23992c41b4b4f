// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT

#include "file_out.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

static std::string folder(const std::string& p) { return p.find('/') == p.npos ? "./" : p.substr(0, p.rfind('/') + 1); }

// The file a path names once its links are followed (at most 40, as stat);
// proc: a hop leads into /proc, whose links stand for open files.
static std::string follow_links(std::string path, bool& proc)
{
    char to[PATH_MAX]; // (a link is shorter)
    for (ssize_t n = 0, hop = 0; n >= 0 && hop < 40; ++hop) {
        struct statfs fs {};
        const std::string dir = folder(path);
        proc = statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
        if ((n = proc ? -1 : readlink(path.c_str(), to, sizeof to)) >= 0)
            path = (to[0] == '/' ? "" : dir) + std::string(to, static_cast<std::size_t>(n));
    }
    return path;
}

// (No signal has a handler: no write is cut short with EINTR.)
static bool write_all(int fd, std::string_view bytes)
{
    for (ssize_t n = 0; !bytes.empty(); bytes.remove_prefix(static_cast<std::size_t>(n)))
        if ((n = write(fd, bytes.data(), bytes.size())) < 0)
            return false;
    return true;
}

// The tool's own descriptor (/proc/PID/fd/N of its PID) from its offset, else
// the file opened anew; cut: what follows the bytes goes (a regular file).
static bool write_through(const char* path, const std::string& target, bool cut, std::string_view bytes, bool& touched)
{
    char real[PATH_MAX], end = 0;
    int pid = -1, own = -1;
    const std::string at =
        std::string(realpath(folder(target).c_str(), real) ? real : "") + "/" + target.substr(target.rfind('/') + 1);
    const bool mine = sscanf(at.c_str(), "/proc/%d%*[^f]fd/%d%c", &pid, &own, &end) == 2 && pid == getpid() &&
                      fcntl(own, F_GETFD) >= 0; // (its task/TID/ or not), and open
    const int fd = mine ? own : open(path, O_WRONLY | O_CLOEXEC);
    touched = fd >= 0;
    const bool done = touched && write_all(fd, bytes) && (!cut || ftruncate(fd, lseek(fd, 0, SEEK_CUR)) == 0);
    return (mine || fd < 0 || close(fd) == 0) && done;
}

// Beside the target under a short name (beside any name that fits), then the folder synced where it can be.
static bool replace(const char* path, const std::string& target, const struct stat* old, std::string_view bytes,
                    std::string& why, bool& touched)
{
    std::string beside = folder(target), temp;
    int fd = -1;
    for (unsigned tries = 0; fd < 0 && (tries == 0 || (errno == EEXIST && tries < 1000)); ++tries) {
        temp = beside + ".rx" + std::to_string((unsigned(getpid()) + tries * 7919u) % 1000000u);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old != nullptr ? 0600 : 0666);
    }
    if (fd < 0) {
        why = "cannot make a new file in " + beside + ": " + strerror(errno);
        return false;
    }
    // The owner where allowed (else the group), the mode last (as a write or a chown clears setuid).
    if (old != nullptr && fchown(fd, old->st_uid, old->st_gid) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    const bool written = write_all(fd, bytes) && (!old || fchmod(fd, old->st_mode & 07777) == 0) && fsync(fd) == 0;
    const int error = errno;
    if (!(close(fd) == 0 && written && rename(temp.c_str(), target.c_str()) == 0)) {
        why = std::string(path) + ": " + strerror(written ? errno : error);
        unlink(temp.c_str());
        return false;
    }
    touched = true;
    const int dir = open(beside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0 && fsync(dir) != 0 && errno != EINVAL)
        why = std::string(path) + ": written, but its folder could not be synced: " + strerror(errno);
    close(dir); // (none, if it could not be opened)
    return why.empty();
}

bool write_whole_file(const char* path, std::string_view bytes, std::string& why, bool* touched)
{
    signal(SIGXFSZ, SIG_IGN); // a file size limit then fails the write instead of killing the tool
    bool proc = false, changed = false, done = false;
    const std::string target = follow_links(path, proc);
    why.clear();
    struct stat old {};
    const bool exists = stat(path, &old) == 0, regular = exists && S_ISREG(old.st_mode);
    if ((exists && !regular) || proc) {
        done = write_through(path, target, regular, bytes, changed);
    } else if (exists ? access(target.c_str(), W_OK) == 0 : errno == ENOENT) { // (not ELOOP: too many links)
        sigset_t all, was;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &was);
        done = replace(path, target, exists ? &old : nullptr, bytes, why, changed);
        sigprocmask(SIG_SETMASK, &was, nullptr);
    }
    if (!done && why.empty())
        why = std::string(path) + ": " + strerror(errno);
    if (touched != nullptr)
        *touched = changed;
    return done;
}
