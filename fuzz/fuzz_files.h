// What the fuzz targets that hand the engine files share: one private directory per
// fuzzing process, removed at exit, and writing one input into a file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// The process's directory, made on the first call under the name prefix `stem`.
inline const std::string& PrivateDir(const char* stem)
{
    static const std::string path = [stem] {
        std::string dir =
            (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        if (mkdtemp(dir.data()) == nullptr) std::abort();
        static std::string removeAtExit;
        removeAtExit = dir;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        return dir;
    }();
    return path;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    if (size && write(fd, data, size) != ssize_t(size)) std::abort();
    close(fd);
}

}  // namespace fuzz
