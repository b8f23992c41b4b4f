// SPDX-FileCopyrightText: The rxtools authors
// SPDX-License-Identifier: MIT

#include "file_out.hpp"

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <set>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

std::string reason(const std::string& path) { return path + ": " + strerror(errno); }

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The temporary file that a signal's handler removes (a tool writes one file at a time).
char pending[PATH_MAX + 1];
volatile sig_atomic_t have_pending = 0;

#if defined(RX_COVERAGE)
extern "C" void __gcov_dump(); // the coverage build's counters, written out
#endif

extern "C" void remove_pending(int signal)
{
    if (have_pending != 0)
        unlink(pending);
    ::signal(signal, SIG_DFL);
#if defined(RX_COVERAGE)
    __gcov_dump(); // before the signal ends the process, which writes nothing
#endif
    raise(signal);
}

// Every signal that ends the process by default and can be caught, but
// those of a fault in the tool itself, and those the caller ignores (nohup).
void note_pending(const std::string& path)
{
    memcpy(pending, path.c_str(), path.size() + 1);
    have_pending = 1;
    const std::set<int> not_these = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN,
                                     SIGTTOU, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL, SIGTRAP,  SIGSYS,  SIGXFSZ};
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction now {
        }, stop{};
        if (not_these.contains(signal) || sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;
        stop.sa_handler = remove_pending;
        sigaction(signal, &stop, nullptr);
    }
}

// Whether path lies in /proc, where links stand for open files; own_fd is
// set when it names one of this process's descriptors.
bool in_proc(const std::string& path, int& own_fd)
{
    const std::string folder = folder_of(path), name = path.substr(folder.size());
    char real[PATH_MAX];
    struct statfs fs {};
    if (realpath(folder.empty() ? "." : folder.c_str(), real) == nullptr || statfs(real, &fs) != 0 ||
        fs.f_type != PROC_SUPER_MAGIC)
        return false;
    const std::string at = real, mine = "/proc/" + std::to_string(getpid());
    int fd = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
    if ((at == mine + "/fd" || (at.starts_with(mine + "/task/") && at.ends_with("/fd"))) && error == std::errc{} &&
        end == name.data() + name.size())
        own_fd = fd;
    return true;
}

// The file a path names once its links are followed, each relative one
// from its own folder; proc is set when a hop leads into /proc.
std::string link_target(std::string path, bool& proc, int& own_fd)
{
    for (int hop = 0; !(proc = in_proc(path, own_fd)) && hop < 40; ++hop) {
        char to[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
        if (n < 0)
            break; // no link (or none there yet)
        to[n] = '\0';
        path = to[0] == '/' ? std::string(to) : folder_of(path) + to;
    }
    return path;
}

} // namespace

bool new_file::open(const char* path, std::string& why)
{
    signal(SIGXFSZ, SIG_IGN); // a file size limit then fails the write instead of killing the tool
    path_ = path;
    replaces_ = stat(path, &old_) == 0;
    const bool loops = !replaces_ && errno == ELOOP; // or more links than the system follows
    bool proc = false;
    int own_fd = -1;
    target_ = link_target(path_, proc, own_fd);
    const bool regular = replaces_ && S_ISREG(old_.st_mode);
    if (loops || (regular && !proc && access(target_.c_str(), W_OK) != 0)) {
        errno = loops ? ELOOP : errno;
        why = reason(path_);
        return false;
    }
    if ((replaces_ && !regular) || proc) { // written through, one of our own descriptors from where it stands
        through_ = touched_ = true;
        const int flags = own_fd < 0 ? -1 : fcntl(own_fd, F_GETFL);
        const bool own = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
        cut_ = own && regular && (flags & O_APPEND) == 0;
        const int fd =
            own ? fcntl(own_fd, F_DUPFD_CLOEXEC, 0) : ::open(path, O_WRONLY | O_CLOEXEC | (regular ? O_TRUNC : 0));
        file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (file_ == nullptr && fd >= 0)
            close(fd);
    } else { // beside the target, under a short name, so that beside any name that fits
        const std::string folder = folder_of(target_);
        int fd = -1;
        for (unsigned tries = 0; fd < 0 && (tries == 0 || (errno == EEXIST && tries < 1000)); ++tries) {
            temp_ = folder + ".rx" + std::to_string((unsigned(getpid()) + tries * 7919u) % 1000000u);
            fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces_ ? 0600 : 0666);
        }
        if (fd < 0) {
            temp_.clear();
            why = "cannot make a new file in " + (folder.empty() ? std::string(".") : folder) + ": " + strerror(errno);
            return false;
        }
        note_pending(temp_);
        file_ = fdopen(fd, "wb");
    }
    if (file_ == nullptr)
        why = reason(path_);
    return file_ != nullptr;
}

bool new_file::commit(std::string& why)
{
    const int fd = fileno(file_);
    bool written = fflush(file_) == 0 && ferror(file_) == 0;
    if (written && cut_) {
        const off_t end = lseek(fd, 0, SEEK_CUR);
        written = end >= 0 && ftruncate(fd, end) == 0;
    } else if (written && !through_) {
        // The owner where the user may set it (else the group), then the
        // mode, now that the bytes are in: a write or a new owner clears the
        // setuid and setgid bits.
        if (replaces_ && fchown(fd, old_.st_uid, old_.st_gid) != 0)
            (void)fchown(fd, static_cast<uid_t>(-1), old_.st_gid);
        if (replaces_)
            (void)fchmod(fd, old_.st_mode & 07777);
        written = fsync(fd) == 0;
    }
    const int error = errno;
    const bool closed = fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed || (!through_ && rename(temp_.c_str(), target_.c_str()) != 0)) {
        errno = written ? errno : error;
        why = reason(path_);
        return false;
    }
    if (through_)
        return true;
    touched_ = true;
    have_pending = 0;
    temp_.clear();
    // The rename made lasting. A file system that cannot sync a folder says
    // EINVAL, and a folder the user may not open (mode -wx) goes unsynced.
    const std::string folder = folder_of(target_);
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir < 0 || fsync(dir) == 0 || errno == EINVAL;
    if (!synced)
        why = path_ + ": written, but its folder could not be synced: " + strerror(errno);
    if (dir >= 0)
        close(dir);
    return synced;
}

new_file::~new_file()
{
    if (file_ != nullptr)
        fclose(file_);
    if (!temp_.empty()) {
        have_pending = 0;
        unlink(temp_.c_str());
    }
}

bool write_whole_file(const char* path, std::string_view bytes, std::string& why, bool* touched)
{
    new_file out;
    bool done = out.open(path, why);
    if (done && fwrite(bytes.data(), 1, bytes.size(), out.stream()) != bytes.size()) {
        why = reason(path);
        done = false;
    }
    done = done && out.commit(why);
    if (touched != nullptr)
        *touched = out.touched();
    return done;
}
