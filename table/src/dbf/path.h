// Path rules of table files: the ".Dbf" default extension, the alias and the memo
// file's name.  Every rule looks at the last path component only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tk::path {

// The last component ('/' separates; a path ending in '/' has an empty one).
std::string_view LastComponent(std::string_view path);

// The table path as opened: ".Dbf" appended when the last component has no '.'.
// Empty when the result would not fit the engine's path limit (or name is empty).
std::optional<std::string> TablePath(const char* name);

// The registry alias: the last component without its extension, upper case.
std::string Alias(std::string_view path);

// The memo file of a new table: a last extension ".dbf" (any case) becomes ".dbt"
// (".fpt" for FoxPro), any other gets that extension appended ("acct.tab" has
// "acct.tab.dbt", "notes.dbf.bak" has "notes.dbf.bak.dbt"); its letters take the case
// of the table's extension letters.
std::string NewMemoPath(std::string_view tablePath, bool foxpro);

// The memo file of an existing table: the name NewMemoPath gives, found as
// ExistingInAnyCase finds it; else that name (whose open then reports the missing file).
std::string ExistingMemoPath(std::string_view tablePath, bool foxpro);

// Finding a file whatever the case of its name, the one rule of the engine and the
// program: `path` itself when an entry of that name exists (a dangling link too),
// else the one entry of its directory whose name equals the last component without
// regard to ASCII case, else nothing.  Several such entries and no exact one find
// nothing, with `ambiguous` (when given) set; no guess is made among them.
std::optional<std::string> ExistingInAnyCase(const std::string& path, bool* ambiguous = nullptr);

}  // namespace tk::path
