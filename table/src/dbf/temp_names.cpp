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

// Names are tried in a copy of the caller's text; the buffer is written only once a
// name is reserved, so a failure leaves every byte of it as it was.
Status ReserveTempName(char* buffer, size_t size, const char* format)
{
    if (buffer == nullptr || size == 0) return Status::Invalid();
    const size_t prefix = strnlen(buffer, size);
    if (prefix == size) return Status::Invalid();
    if (prefix > size_t(kMaxPath)) return Status::Invalid();
    char candidate[kMaxPath + 1];
    std::memcpy(candidate, buffer, prefix);
    char name[32];
    for (unsigned n = 1; n <= kMaxTempNumber; ++n) {
        const int length = std::snprintf(name, sizeof name, format, n);
        if (length < 0 || prefix + size_t(length) >= size ||
            prefix + size_t(length) > size_t(kMaxPath))
            return Status::Invalid();
        std::memcpy(candidate + prefix, name, size_t(length) + 1);
        const int fd = ::open(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            std::memcpy(buffer + prefix, name, size_t(length) + 1);
            return Status::Ok();
        }
        if (errno != EEXIST) return Status::Io();
    }
    return Status::NotFound();
}

}  // namespace

Status TempTableName(char* buffer, size_t size)
{
    return ReserveTempName(buffer, size, "$$%u.DBF");
}
Status TempFileName(char* buffer, size_t size)
{
    return ReserveTempName(buffer, size, "$$%u");
}

}  // namespace tk
