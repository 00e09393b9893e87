// The entries of an .NDX file as Perl's XBase::Index lists them, an independent
// reader of the files the engine writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tktest {

inline bool HaveXBase()
{
    return std::system("/usr/bin/perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0;
}

// XBase::Index lists one "key recno" line per entry in index order (what its
// index_dump prints; the tool itself stops at an empty tag list for .NDX files).
// `options` are further arguments of XBase::Index->new, such as "type => 'C'", which
// an .NTX file needs in place of its table.
inline std::vector<std::pair<std::string, int32_t>> Dump(const std::string& path,
                                                         const std::string& options = "")
{
    std::vector<std::pair<std::string, int32_t>> rows;
    std::string command = "/usr/bin/perl -MXBase::Index -e '$i = XBase::Index->new($ARGV[0]" +
                          (options.empty() ? std::string() : ", " + options) +
                          ") or die "
                          "XBase::Index->errstr;"
                          " $i->prepare_select; while (my @d = $i->fetch) { print \"@d\\n\" }"
                          " die $i->errstr if $i->errstr' '" +
                          path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return rows;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        size_t space = text.rfind(' ');
        if (space == std::string::npos) {
            rows.emplace_back(text, -1);
            continue;
        }
        std::string key = text.substr(0, space);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        rows.emplace_back(key, std::atoi(text.c_str() + space + 1));
    }
    pclose(pipe);
    return rows;
}

}  // namespace tktest
