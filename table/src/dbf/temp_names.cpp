// Temporary names for work files.  A name is reserved by creating the file
// exclusively, so two processes (or threads) can never be handed the same one.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dbf/table.h"

namespace tk {
namespace {

constexpr unsigned kMaxTempNumber = 65535;  // the number of the name is 16-bit

int ReserveTempName(char* buffer, size_t size, const char* format)
{
    if (buffer == nullptr || size == 0) return -1;
    const size_t prefix = strnlen(buffer, size);
    if (prefix == size) return -1;
    char name[32];
    for (unsigned n = 1; n <= kMaxTempNumber; ++n) {
        int length = std::snprintf(name, sizeof name, format, n);
        if (prefix + size_t(length) >= size || prefix + size_t(length) > size_t(kMaxPath)) return -1;
        std::memcpy(buffer + prefix, name, size_t(length) + 1);
        int fd = ::open(buffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        if (errno != EEXIST) break;
    }
    buffer[prefix] = '\0';
    return -1;
}

}  // namespace

int TempTableName(char* buffer, size_t size) { return ReserveTempName(buffer, size, "$$%u.DBF"); }
int TempFileName(char* buffer, size_t size) { return ReserveTempName(buffer, size, "$$%u"); }

}  // namespace tk
