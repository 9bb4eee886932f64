#pragma once
// The file-system calls of a durable file replace, behind a seam: tests put a failing or
// recording file system in its place to show that a failure at any step (write, fsync,
// rename) leaves the old or the new file, never neither. Calls return what POSIX returns
// (-1 with errno set on failure).
#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace aq {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual int Open(const std::string& path, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Link(const std::string& from, const std::string& to);
    virtual int Unlink(const std::string& path);

    // The operating system's file system.
    static FileSystem& Real();
};

// Writes `size` bytes to a fresh temporary file beside `path` (owner-only permissions), syncs
// it, renames it over `path` and syncs the folder. Every return code is checked; on a failure
// before the rename the temporary file is removed and `path` is untouched; false with `error`
// set on any failure (a failed folder sync comes after the rename: the new contents are in
// place but may not survive a power cut).
bool atomicWrite(FileSystem& fs, const std::filesystem::path& path, const void* data, size_t size,
                 std::string* error = nullptr);

// Syncs the folder `dir` so that renames inside it are durable; false with `error` set.
bool syncFolder(FileSystem& fs, const std::filesystem::path& dir, std::string* error = nullptr);

} // namespace aq
