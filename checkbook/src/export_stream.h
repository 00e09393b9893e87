#pragma once
// An output file that appears whole or not at all: written into a temporary file of its
// own beside the target (made exclusively), synced and renamed over the target only when
// every write succeeded. Until then an existing target stays as it was; a stream that is
// dropped without a commit removes its temporary file.

#include <cstddef>
#include <string>
#include <vector>

namespace checkbook {

class ExportStream {
public:
    ExportStream() = default;
    ExportStream(const ExportStream&) = delete;
    ExportStream& operator=(const ExportStream&) = delete;
    ~ExportStream();

    // Makes the temporary file for `target`; false when it cannot be made.
    bool open(const std::string& target);
    // Appends bytes; the first failure is kept and every later write is dropped.
    void write(const void* bytes, std::size_t size);
    // Marks the stream failed (a value that cannot be written).
    void fail() { ok_ = false; }
    bool ok() const { return ok_ && fd_ >= 0; }
    // Flushes, syncs and closes the temporary file and renames it over the target.
    // False on any failure, the temporary file then removed.
    bool commit();

private:
    bool flush();
    void discard();

    int fd_ = -1;
    bool ok_ = true;
    std::string target_;
    std::string temporary_;
    std::vector<char> buffer_;
};

}  // namespace checkbook
