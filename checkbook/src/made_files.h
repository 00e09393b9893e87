#pragma once
// Files an operation has made, removed again unless the operation succeeds.

#include <unistd.h>

#include <string>
#include <vector>

namespace checkbook {

class MadeFiles {
public:
    MadeFiles() = default;
    MadeFiles(const MadeFiles&) = delete;
    MadeFiles& operator=(const MadeFiles&) = delete;
    ~MadeFiles()
    {
        if (!kept_)
            for (const std::string& path : paths_) ::unlink(path.c_str());
    }
    void add(const std::string& path) { paths_.push_back(path); }
    void keep() { kept_ = true; }

private:
    std::vector<std::string> paths_;
    bool kept_ = false;
};

}  // namespace checkbook
