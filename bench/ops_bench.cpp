// The table operations at scale: pack and the sorted copy (time, peak memory, most
// descriptors open at once), and DbfCopyTo beside the same copy written with shapelib
// (DBFCloneEmpty, then one tuple read and write per record).
//
//   ops_bench [records...] [-d directory]    (defaults: 100000 1000000, the temporary
//                                             directory)
//
// Each phase runs in a child process of its own, so that its peak memory is its own.
#include <dirent.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "tabkit.h"

namespace {

using bench::Seconds;

// Counts the entries of /proc/self/fd less three: with 0, 1 and 2 open the listing has six entries
// (the two dots, 0, 1, 2 and the directory's own descriptor), so the result is 3.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count - 3;  // ".", ".." and the directory itself
}

// The child fills in seconds and peakDescriptors, the parent peakKiB. The struct crosses the pipe
// as raw bytes, so it must stay trivially copyable: no strings or pointers.
struct Measured {
    double seconds = 0;
    long peakKiB = 0;
    int peakDescriptors = 0;
};

// Runs `work` in a child; its time, its peak resident memory and the most descriptors
// it held at once (sampled every millisecond), less those it started with.
template <class Work>
Measured InChild(Work work)
{
    int pipefd[2];
    if (pipe(pipefd) != 0) std::exit(1);
    // The child works on a copy of the parent's memory, so whatever `work` assigns stays there;
    // what comes back is the files it writes and the Measured sent through the pipe.
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        // Taken before the work begins, so inherited descriptors and the pipe's write end are not
        // counted against it.
        const int base = OpenDescriptors();
        std::atomic<bool> done{false};
        std::atomic<int> peak{0};
        std::thread sampler([&] {
            while (!done) {
                peak = std::max(peak.load(), OpenDescriptors() - base);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        Measured m;
        m.seconds = Seconds(work);
        done = true;
        sampler.join();
        m.peakDescriptors = peak;
        if (write(pipefd[1], &m, sizeof m) != ssize_t(sizeof m)) _exit(1);
        // _exit skips the stdio flush: report lines still buffered at the fork would otherwise be
        // printed a second time by the child.
        _exit(0);
    }
    // Without this close the parent would itself hold a write end, and the read below would wait
    // for ever if the child died without sending a result.
    close(pipefd[1]);
    Measured m;
    if (read(pipefd[0], &m, sizeof m) != ssize_t(sizeof m)) std::exit(1);
    close(pipefd[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child; getrusage with RUSAGE_CHILDREN would give the
    // largest peak of the children so far. Linux counts ru_maxrss in KiB.
    wait4(pid, &status, 0, &usage);
    m.peakKiB = usage.ru_maxrss;
    return m;
}

std::vector<FldDef> Fields()
{
    const auto f = bench::Field;
    return {f("NAME", 'C', 20, 0), f("AMT", 'N', 12, 2), f("QTY", 'N', 6, 0), f("DAY", 'D', 8, 0),
            f("FLAG", 'L', 1, 0)};
}

// Inside a phase this ends just the child; no result reaches the pipe, so the parent's read comes
// up short and ends the run too.
void Fail(const char* what, int code)
{
    std::fprintf(stderr, "%s failed: %d\n", what, code);
    std::exit(1);
}

// Every tenth record is marked deleted.
void MakeTable(const std::string& path, int count)
{
    std::vector<FldDef> fields = Fields();
    int16_t status = 0;
    DbfTable* t = DbfCreate(path.c_str(), int16_t(fields.size()), fields.data(), &status);
    if (t == nullptr) Fail("create", status);
    DbfClose(t);
    t = DbfOpen(path.c_str(), TK_OPEN_EXCLUSIVE, &status);
    for (int i = 0; i < count; ++i) {
        char name[24], day[9];
        std::snprintf(name, sizeof name, "Payee %07d", (i * 7919) % count);
        const unsigned u = unsigned(i);
        // The day stops at 28, so it exists in every month: i = 31 gives year 31 % 30 = 1, month 1
        // + 7 and day 1 + 3, that is 20010804.
        std::snprintf(day, sizeof day, "20%02u%02u%02u", u % 30, 1 + u % 12, 1 + u % 28);
        const double amount = ((i * 104729) % 100000) / 100.0 - 250.0, quantity = i % 1000;
        const int16_t flag = i % 3 == 0;
        DbfClearRecBuf(t);
        FldReplace(t, 0, name);
        FldReplace(t, 1, &amount);
        FldReplace(t, 2, &quantity);
        FldReplace(t, 3, day);
        FldReplace(t, 4, &flag);
        if (DbfWriteRec(t, 0) != 0) Fail("append", i);
        if (i % 10 == 9) DbfDelete(t, DbfRecno(t));
    }
    DbfClose(t);
}

void ShapelibCopy(const std::string& from, const std::string& to)
{
    DBFHandle in = DBFOpen(from.c_str(), "rb");
    DBFHandle out = DBFCloneEmpty(in, to.c_str());
    if (in == nullptr || out == nullptr) Fail("shapelib open", 0);
    const int count = DBFGetRecordCount(in);
    int written = 0;
    for (int i = 0; i < count; ++i) {
        // `written` falls behind `i` at each deleted record, so the copy has no gaps: with record
        // 9 deleted, input 10 becomes output 9.
        if (DBFIsRecordDeleted(in, i)) continue;
        const void* tuple = DBFReadTuple(in, i);
        DBFWriteTuple(out, written++, const_cast<void*>(tuple));
    }
    DBFClose(out);
    DBFClose(in);
}

void Report(const char* what, int records, const Measured& m)
{
    std::printf("%-28s %8d records  %8.3f s  %8ld KiB peak  %3d descriptors\n", what, records,
                m.seconds, m.peakKiB, m.peakDescriptors);
}

void Run(const std::string& dir, int records)
{
    const std::string source = dir + "/SOURCE.DBF";
    MakeTable(source, records);

    const std::string packed = dir + "/PACKED.DBF";
    // Packing works on a copy, so the deleted records are still in SOURCE.DBF for the sort and
    // copy phases.
    std::filesystem::copy_file(source, packed, std::filesystem::copy_options::overwrite_existing);
    Report("DbfPack", records, InChild([&] {
               if (const int16_t s = DbfPack(packed.c_str(), 0); s != 0) Fail("pack", s);
           }));

    Report("DbfSort (AMT desc, NAME)", records, InChild([&] {
               int16_t status = 0;
               DbfTable* t = DbfOpen(source.c_str(), TK_OPEN_EXCLUSIVE, &status);
               // Indexes into Fields() and a matching flag for each: field 1 (AMT) descending,
               // then field 0 (NAME) ascending.
               const int16_t keys[] = {1, 0}, descending[] = {1, 0};
               if (const int32_t s = DbfSort(t, (dir + "/SORTED.DBF").c_str(), keys, 2, descending))
                   Fail("sort", s);
               DbfClose(t);
           }));

    const std::string engineCopy = dir + "/COPY1.DBF", shapeCopy = dir + "/COPY2.DBF";
    // The sizes share one directory, so the copy of an earlier size may still be here.
    std::filesystem::remove(engineCopy);
    const Measured engine = InChild([&] {
        int16_t status = 0;
        DbfTable* t = DbfOpen(source.c_str(), TK_OPEN_READONLY, &status);
        if (DbfCopyTo(t, engineCopy.c_str(), 0, nullptr) < 0) Fail("copy", 0);
        DbfClose(t);
    });
    const Measured shapelib = InChild([&] { ShapelibCopy(source, shapeCopy); });
    Report("DbfCopyTo", records, engine);
    Report("shapelib clone and tuples", records, shapelib);
    std::printf("%-28s %8d records  ratio engine / shapelib %.2f\n\n", "copy", records,
                engine.seconds / shapelib.seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    std::string base = std::filesystem::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc)
            base = argv[++i];
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {100000, 1000000};
    std::string dir = base + "/ops-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so `dir` holds the real name afterwards.
    if (mkdtemp(dir.data()) == nullptr) return 1;
    for (int records : sizes) Run(dir, records);
    std::filesystem::remove_all(dir);
    return 0;
}
