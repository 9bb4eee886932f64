/*
 * Virtual wrappers pass file operations to POSIX, and two free functions build a durable replace
 * on them. atomicWrite fills, syncs and closes a temporary file, renames it over the target, then
 * has syncFolder sync the parent. The contents must reach the disk before the rename exposes them.
 */
#include "platform/file_system.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace aq {

int FileSystem::Open(const std::string& path, int flags, mode_t mode) {
    // O_CLOEXEC keeps the descriptor from passing into a program started by exec.
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}
ssize_t FileSystem::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int FileSystem::Fsync(int fd) {
    return ::fsync(fd);
}
int FileSystem::Close(int fd) {
    return ::close(fd);
}
int FileSystem::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}
int FileSystem::Link(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str());
}
int FileSystem::Unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

FileSystem& FileSystem::Real() {
    static FileSystem real;
    return real;
}

namespace {

bool fail(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
}

// Unique per write, not only per process: two writes of one process never share a name.
std::string tempName(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    return path.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

} // namespace

bool syncFolder(FileSystem& fs, const std::filesystem::path& dir, std::string* error) {
    std::string d = dir.empty() ? std::string(".") : dir.string();
    int fd = fs.Open(d, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return fail(error, "cannot open folder " + d, errno);
    if (fs.Fsync(fd) != 0) {
        // Saved first, because Close may overwrite errno and the message would then name the wrong
        // cause.
        int e = errno;
        fs.Close(fd);
        return fail(error, "cannot sync folder " + d, e);
    }
    if (fs.Close(fd) != 0) return fail(error, "cannot close folder " + d, errno);
    return true;
}

bool atomicWrite(FileSystem& fs, const std::filesystem::path& path, const void* data, size_t size,
                 std::string* error) {
    std::error_code ec;
    // A failure here is not reported itself; if the folder is still absent, the Open below fails.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const std::string tmp = tempName(path);
    // O_EXCL refuses an existing name, so a failed Open leaves nothing of this write to unlink.
    int fd = fs.Open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0600);
    if (fd < 0) return fail(error, "cannot create " + tmp, errno);
    // `open` is false once Close was called: the descriptor number may already belong to another
    // file.
    auto abandon = [&](const std::string& what, int err, bool open) {
        if (open) fs.Close(fd);
        fs.Unlink(tmp);
        return fail(error, what, err);
    };
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = fs.Write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // Zero progress sets no errno, so EIO stands in and the loop cannot spin. A short write
        // goes on: with 60 of 100 bytes taken, 40 remain from p + 60.
        if (n <= 0) return abandon("cannot write " + tmp, n < 0 ? errno : EIO, true);
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (fs.Fsync(fd) != 0) return abandon("cannot flush " + tmp, errno, true);
    // close can report a deferred write error (network and some local file systems).
    if (fs.Close(fd) != 0) return abandon("cannot close " + tmp, errno, false);
    if (fs.Rename(tmp, path.string()) != 0) return abandon("cannot replace " + path.string(), errno, false);
    return syncFolder(fs, path.has_parent_path() ? path.parent_path() : std::filesystem::path("."), error);
}

} // namespace aq
