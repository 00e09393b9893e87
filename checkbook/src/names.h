#pragma once
// The file-name rules of a checkbook: which table and index names a descriptor gives,
// which names a descriptor may store, and how a stored name is found on disk. Paths use
// '/'; every "extension" rule looks at the last path component only.

#include <optional>
#include <string>
#include <string_view>

namespace checkbook {

// The files a new checkbook is made of, all in the descriptor's directory.
struct BookNames {
    std::string directory;    // up to and including the last '/'
    std::string descriptor;   // the descriptor's own file name
    std::string table;        // HOME.KBK gives HOME.DBF
    std::string payeeIndex;   // HOME.DBF gives HOM1.NDX
    std::string dateIndex;    // HOM2.NDX
    std::string numberIndex;  // HOM3.NDX
};

std::string directoryOf(std::string_view path);
std::string lastComponent(std::string_view path);

// A path made absolute against the current directory.
std::string absolutePath(std::string_view path);
// The path the user chose, made absolute, with ".KBK" appended when its file name has
// no '.'.
std::string descriptorPathFor(std::string_view chosen);

// The names a descriptor at `descriptorPath` gives its table and indexes; nothing when
// they cannot serve: an empty base name (".KBK"), or a descriptor that would be its own
// table or one of its indexes (X.DBF, HOM1.NDX).
std::optional<BookNames> bookNamesFor(std::string_view descriptorPath);

// Whether a name read from a descriptor is one plain file name of its directory: not
// empty, no '/' or NUL, not "." or "..".
bool isPlainFileName(std::string_view name);
// The same, ending ".NDX" in any case.
bool isIndexFileName(std::string_view name);

// Whether two file names are equal without regard to ASCII case.
bool sameNameAnyCase(std::string_view a, std::string_view b);

// Where `name` lies in `directory`: the exact name when it exists, else the one entry
// that matches it without regard to case. Nothing when neither exists; `ambiguous`
// tells whether several entries matched. This is the table engine's rule for files in
// any case, which the program reaches only through the engine's C interface and so
// mirrors; the tests run both on the same cases (table/tests/any_case_rule.h).
std::optional<std::string> findCompanion(const std::string& directory, std::string_view name,
                                         bool* ambiguous = nullptr);

// Whether any entry of `directory` has this name in any case.
bool existsInAnyCase(const std::string& directory, std::string_view name);

}  // namespace checkbook
