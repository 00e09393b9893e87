// Path rules of table files (see path.h).
#include "dbf/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "convert/ascii.h"
#include "dbf/table.h"

namespace tk::path {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // Equal lengths are needed before the loop, which indexes both views by the size of the first.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii::ToUpper(a[i]) != ascii::ToUpper(b[i])) return false;
    return true;
}

// The extension's letters in the case of `pattern`, letter by letter; positions
// beyond the pattern follow its last letter (upper case when there is none).
std::string InCaseOf(std::string_view upperExt, std::string_view pattern)
{
    std::string out(upperExt);
    bool lower = false;
    for (size_t i = 0; i < out.size(); ++i) {
        // The case is carried from letter to letter, and a non-letter leaves it unchanged. "FPT"
        // with pattern "dB" becomes "fPT": f follows d, P follows B, and T, past the end, keeps
        // the case of B.
        if (i < pattern.size() && ascii::IsLetter(pattern[i])) lower = ascii::IsLower(pattern[i]);
        out[i] = lower ? ascii::ToLower(out[i]) : out[i];
    }
    return out;
}

}  // namespace

std::string_view LastComponent(std::string_view path)
{
    // A path ending in a slash yields an empty component, which ExistingInAnyCase relies on to
    // turn it down.
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> TablePath(const char* name)
{
    if (name == nullptr || *name == '\0') return std::nullopt;
    // Looking one character past the limit is enough to tell a name that is too long, without
    // scanning the rest.
    size_t length = strnlen(name, kMaxPath + 1);
    if (length > size_t(kMaxPath)) return std::nullopt;
    std::string path(name, length);
    // Only the last component counts, so "v1.2/items" still gets the extension although its
    // directory has a dot.
    if (LastComponent(path).find('.') == std::string_view::npos) path += ".Dbf";
    // Checked again, since the extension may have added four characters.
    if (path.size() > size_t(kMaxPath)) return std::nullopt;
    return path;
}

std::string Alias(std::string_view path)
{
    std::string_view last = LastComponent(path);
    // Cuts at the last dot only: "a.b.dbf" gives "A.B".
    size_t dot = last.rfind('.');
    if (dot != std::string_view::npos) last = last.substr(0, dot);
    std::string alias(last);
    for (char& c : alias) c = ascii::ToUpper(c);
    return alias;
}

std::string NewMemoPath(std::string_view tablePath, bool foxpro)
{
    const std::string_view ext = foxpro ? "FPT" : "DBT";
    std::string_view last = LastComponent(tablePath);
    std::string out(tablePath.substr(0, tablePath.size() - last.size()));
    const size_t dot = last.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? "" : last.substr(dot + 1);
    // Only a last extension ".dbf" is replaced: an earlier ".dbf" belongs to the name
    // ("notes.dbf.bak" is not the table "notes.dbf", whose memo file it would take).
    if (EqualsIgnoringCase(extension, "DBF"))
        out.append(last.substr(0, dot));
    else
        out.append(last);
    out.append(".").append(InCaseOf(ext, extension));
    return out;
}

// The directory is read with opendir: the error-code forms of std::filesystem are
// noexcept, so running out of memory inside them would end the process.
std::optional<std::string> ExistingInAnyCase(const std::string& path, bool* ambiguous)
{
    if (ambiguous != nullptr) *ambiguous = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return path;
    std::string_view last = LastComponent(path);
    if (last.empty()) return std::nullopt;
    std::string dir(std::string_view(path).substr(0, path.size() - last.size()));
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(dir.empty() ? "." : dir.c_str()),
                                                ::closedir);
    if (!entries) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(entries.get())) {
        if (!EqualsIgnoringCase(entry->d_name, last)) continue;
        if (found) {
            if (ambiguous != nullptr) *ambiguous = true;
            return std::nullopt;
        }
        found = dir + entry->d_name;
    }
    return found;
}

std::string ExistingMemoPath(std::string_view tablePath, bool foxpro)
{
    std::string wanted = NewMemoPath(tablePath, foxpro);
    // Without a match the built name comes back, so a result does not prove that the file exists.
    return ExistingInAnyCase(wanted).value_or(wanted);
}

}  // namespace tk::path
