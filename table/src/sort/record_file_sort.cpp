/*
 * Sorts record files by cutting the input into buffer-sized sorted runs and merging neighbouring
 * runs, two at a time, until the last merge writes the output. SortFile keeps the runs in input
 * order, which together with the tie rule in MergeRuns makes the whole sort stable. MergeRuns
 * pulls records through two RunReaders and pushes them through one RunWriter, all three sharing
 * one buffer. The functions that take paths build the result in a scratch file and rename it only
 * after success, so a failure leaves an existing target as it was.
 */
#include "sort/record_file_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "sort/memory_sort.h"
#include "sort/scratch_file.h"

namespace tk::sort {

namespace {

// Sequential reading of one run through a chunk of whole records.
class RunReader {
public:
    RunReader(os::FileHandle file, uint64_t bytes, uint8_t* area, size_t areaBytes,
              size_t recordSize)
        : file_(file), left_(bytes), area_(area), areaBytes_(areaBytes), size_(recordSize)
    {
    }

    // The current record, or nullptr at the end; *failed on a read error.
    const uint8_t* Current(bool* failed)
    {
        // Repeated calls return the same record until Advance. A refill overwrites the area, so
        // pointers handed out earlier are stale after it.
        if (at_ < filled_) return area_ + at_;
        if (left_ == 0) return nullptr;
        // MergeRuns passes an area of whole records: with 100-byte records and a 400-byte area, a
        // run of 1,000 bytes is read as 400, 400 and 200.
        size_t want = size_t(std::min<uint64_t>(left_, areaBytes_));
        int64_t n = os::ReadAt(file_, area_, want, offset_);
        if (n != int64_t(want)) {
            *failed = true;
            return nullptr;
        }
        offset_ += want;
        left_ -= want;
        filled_ = want;
        at_ = 0;
        return area_;
    }
    void Advance() { at_ += size_; }

private:
    os::FileHandle file_;
    uint64_t left_;
    uint64_t offset_ = 0;
    uint8_t* area_;
    size_t areaBytes_;
    size_t size_;
    size_t filled_ = 0;
    size_t at_ = 0;
};

class RunWriter {
public:
    RunWriter(os::FileHandle file, uint8_t* area, size_t areaBytes)
        : file_(file), area_(area), areaBytes_(areaBytes)
    {
    }
    bool Put(const uint8_t* record, size_t size)
    {
        // Flushes only when the next record would not fit, so the last records stay in the area
        // until the caller calls Flush.
        if (filled_ + size > areaBytes_ && !Flush()) return false;
        std::memcpy(area_ + filled_, record, size);
        filled_ += size;
        return true;
    }
    bool Flush()
    {
        if (filled_ == 0) return true;
        if (os::WriteAt(file_, area_, filled_, offset_) != int64_t(filled_)) return false;
        offset_ += filled_;
        filled_ = 0;
        return true;
    }

private:
    os::FileHandle file_;
    uint8_t* area_;
    size_t areaBytes_;
    size_t filled_ = 0;
    uint64_t offset_ = 0;
};

struct Run {
    ScratchFile file;
    uint64_t bytes = 0;
};

bool WriteAll(os::FileHandle file, const uint8_t* data, size_t size)
{
    return size == 0 || os::WriteAt(file, data, size, 0) == int64_t(size);
}

}  // namespace

Status MergeRuns(os::FileHandle a, uint64_t aBytes, os::FileHandle b, uint64_t bBytes,
                 os::FileHandle out, size_t bufferBytes, const RecordLayout& layout)
{
    const size_t size = layout.recordSize;
    // A quarter for each reader and half for the writer, in whole records: 1,000 bytes with
    // 100-byte records give a chunk of 200 (250 rounded down), so 800 bytes are used.
    const size_t chunk = (bufferBytes / 4 / size) * size;
    if (chunk == 0) return Status::Invalid();
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(chunk * 4);
    } catch (const std::bad_alloc&) {
        return Status::Fail(TK_ERR_FAILED, Cause::NoMemory);
    }
    RunReader ra(a, aBytes, buffer.data(), chunk, size);
    RunReader rb(b, bBytes, buffer.data() + chunk, chunk, size);
    RunWriter w(out, buffer.data() + 2 * chunk, 2 * chunk);
    bool failed = false;
    for (;;) {
        const uint8_t* x = ra.Current(&failed);
        const uint8_t* y = rb.Current(&failed);
        // This test comes before the one for the end, since a read error also yields nullptr and
        // would otherwise pass for a finished run.
        if (failed) return Status::Io();
        if (!x && !y) break;
        // Once one run is finished, the other is copied without a comparison, which would have a
        // null record to read.
        bool takeFirst = x && (!y || CompareRecords(layout, x, y) <= 0);
        if (!w.Put(takeFirst ? x : y, size)) return Status::Io();
        takeFirst ? ra.Advance() : rb.Advance();
    }
    return w.Flush() ? Status::Ok() : Status::Io();
}

Status SortFile(os::FileHandle input, os::FileHandle output, size_t bufferBytes,
                const RecordLayout& layout, const std::string& workDirectory)
{
    const size_t size = layout.recordSize;
    if (size == 0 || layout.keyOffset + layout.keyLength > size) return Status::Invalid();
    const size_t perRun = bufferBytes / size;
    if (perRun < kMinBufferRecords) return Status::Invalid();
    int64_t total = os::FileSize(input);
    if (total < 0) return Status::Io();
    if (uint64_t(total) % size != 0) return Status::Invalid();

    std::vector<uint8_t> buffer;
    std::vector<Run> runs;
    try {
        buffer.resize(perRun * size);
        uint64_t offset = 0;
        while (offset < uint64_t(total)) {
            size_t want = size_t(std::min<uint64_t>(buffer.size(), uint64_t(total) - offset));
            if (os::ReadAt(input, buffer.data(), want, offset) != int64_t(want))
                return Status::Io();
            offset += want;
            TK_TRY(SortRecordsInMemory(buffer.data(), want / size, layout));
            // An input that fits one load needs no work file. After the loop there are therefore
            // either no runs or at least two.
            if (offset == uint64_t(total) && runs.empty())  // one run: no merge
                return WriteAll(output, buffer.data(), want) ? Status::Ok() : Status::Io();
            Run run;
            TK_TRY(run.file.Create(workDirectory, "_srt"));
            if (!WriteAll(run.file.handle(), buffer.data(), want)) return Status::Io();
            run.bytes = want;
            runs.push_back(std::move(run));
        }
        // Gives up the load buffer before the merges, since each of them allocates a buffer of up
        // to bufferBytes itself.
        buffer.clear();
        buffer.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return Status::Fail(TK_ERR_FAILED, Cause::NoMemory);
    }
    if (runs.empty()) return Status::Ok();  // an empty input gives an empty output

    // Pairwise passes; the last pass writes into the output itself.
    while (runs.size() > 2) {
        std::vector<Run> next;
        for (size_t i = 0; i < runs.size(); i += 2) {
            // An odd run moves on unmerged and stays last, which keeps the runs in input order: 5
            // runs become 3, then 2.
            if (i + 1 == runs.size()) {
                next.push_back(std::move(runs[i]));
                break;
            }
            Run merged;
            TK_TRY(merged.file.Create(workDirectory, "_srt"));
            TK_TRY(MergeRuns(runs[i].file.handle(), runs[i].bytes, runs[i + 1].file.handle(),
                             runs[i + 1].bytes, merged.file.handle(), bufferBytes, layout));
            merged.bytes = runs[i].bytes + runs[i + 1].bytes;
            // Removing the inputs after each merge limits the extra disk space to about one merged
            // pair, instead of a second copy of all the data.
            runs[i].file.Remove();
            runs[i + 1].file.Remove();
            next.push_back(std::move(merged));
        }
        runs = std::move(next);
    }
    // A pass over three or more runs leaves at least two, and a single run was written out above,
    // so both runs exist here.
    return MergeRuns(runs[0].file.handle(), runs[0].bytes, runs[1].file.handle(), runs[1].bytes,
                     output, bufferBytes, layout);
}

Status SortRecordFile(const char* inputPath, const char* outputPath, size_t bufferBytes,
                      const RecordLayout& layout)
{
    if (inputPath == nullptr || outputPath == nullptr) return Status::Invalid();
    os::FileHandle in = os::OpenIndexFile(inputPath, 3, false);
    if (in == os::kNoFile) return Status::Io();
    ScratchFile out;
    const std::string target(outputPath);
    const std::string dir = DirectoryOf(target);
    // The scratch file lies in the target's own directory because a rename cannot move a file to
    // another file system.
    Status rc = out.Create(dir, "_srt");
    if (rc.ok()) rc = SortFile(in, out.handle(), bufferBytes, layout, dir);
    (void)os::CloseFile(in);
    if (rc.ok()) rc = out.RenameTo(target);
    return rc;
}

Status MergeRunFiles(const char* firstPath, const char* secondPath, const char* outputPath,
                     size_t bufferBytes, const RecordLayout& layout)
{
    if (!firstPath || !secondPath || !outputPath) return Status::Invalid();
    os::FileHandle a = os::OpenIndexFile(firstPath, 3, false);
    os::FileHandle b = os::OpenIndexFile(secondPath, 3, false);
    Status rc = Status::Io();
    ScratchFile out;
    const std::string target(outputPath);
    if (a != os::kNoFile && b != os::kNoFile && out.Create(DirectoryOf(target), "_mrg").ok()) {
        int64_t sa = os::FileSize(a);
        int64_t sb = os::FileSize(b);
        if (sa >= 0 && sb >= 0 && uint64_t(sa) % layout.recordSize == 0 &&
            uint64_t(sb) % layout.recordSize == 0)
            rc = MergeRuns(a, uint64_t(sa), b, uint64_t(sb), out.handle(), bufferBytes, layout);
    }
    // One open may have succeeded where the other failed, so each handle is tested on its own.
    if (a != os::kNoFile) (void)os::CloseFile(a);
    if (b != os::kNoFile) (void)os::CloseFile(b);
    if (rc.ok()) rc = out.RenameTo(target);
    return rc;
}

}  // namespace tk::sort
