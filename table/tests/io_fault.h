// Failing reads and writes on purpose, through the transfer hook of the OS layer: the
// k-th read, write or rename of one file (or of any) fails with a chosen errno, or writes past a
// size fail as on a full disk.  The hook is removed when the object goes.
#pragma once

#include <cerrno>
#include <cstdint>

#include "os/io_hook.h"

namespace tktest {

class IoFault {
public:
    using IoOp = tk::os::IoOp;

    // Faults on `file` only, or on every file of the process (kNoFile).
    explicit IoFault(tk::os::FileHandle file = tk::os::kNoFile) : file_(file)
    {
        tk::os::SetIoHook(&Hook, this);
    }
    ~IoFault() { tk::os::SetIoHook(nullptr, nullptr); }
    IoFault(const IoFault&) = delete;
    IoFault& operator=(const IoFault&) = delete;

    // The k-th (1-based, from now on) system call of `op` on the file fails with `error`.
    void FailNth(IoOp op, int k, int error)
    {
        op_ = op;
        countdown_ = k;
        error_ = error;
    }
    // Every write on the file that would reach past `size` bytes fails with ENOSPC.
    void DiskFullAt(uint64_t size) { diskSize_ = size; }
    int calls(IoOp op) const
    {
        return op == IoOp::Read ? reads_ : op == IoOp::Write ? writes_ : renames_;
    }

private:
    static int Hook(const tk::os::IoRequest& r, void* context)
    {
        auto* self = static_cast<IoFault*>(context);
        if (self->file_ != tk::os::kNoFile && r.file != self->file_) return 0;
        ++(r.op == IoOp::Read    ? self->reads_
           : r.op == IoOp::Write ? self->writes_
                                 : self->renames_);
        if (r.op == IoOp::Write && r.offset != tk::os::kNoOffset &&
            r.offset + r.count > self->diskSize_)
            return ENOSPC;
        if (self->countdown_ > 0 && r.op == self->op_ && --self->countdown_ == 0)
            return self->error_;
        return 0;
    }

    tk::os::FileHandle file_;
    IoOp op_ = IoOp::Read;
    int countdown_ = 0;
    int error_ = 0;
    uint64_t diskSize_ = UINT64_MAX;
    int reads_ = 0;
    int writes_ = 0;
    int renames_ = 0;
};

}  // namespace tktest
