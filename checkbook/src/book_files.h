#pragma once
// The files a checkbook is made of, as its descriptor names them, and comparisons of
// files by identity (device and inode), so that a link or another spelling of a path
// is recognised as the same file.

#include <string>
#include <vector>

namespace checkbook {

// The descriptor, the table (its path as given) and the index files the descriptor
// names, each found as the store's open finds it.
std::vector<std::string> filesOfCheckbook(const std::string& descriptorPath,
                                          const std::string& tablePath);

// Whether both paths name one existing file.
bool isSameFile(const std::string& a, const std::string& b);
// Whether `path` names one of the existing files in `files`.
bool isOneOf(const std::string& path, const std::vector<std::string>& files);

}  // namespace checkbook
