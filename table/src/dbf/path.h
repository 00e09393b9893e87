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

// The memo file of an existing table: the name NewMemoPath gives when a file of that
// name exists, else an entry of the table's directory with that name in another
// case, else the NewMemoPath name (whose open then reports the missing file).
std::string ExistingMemoPath(std::string_view tablePath, bool foxpro);

// `path` when a file of that name exists, else an entry of its directory whose name
// differs from the last component only in case, else nothing.
std::optional<std::string> ExistingInAnyCase(const std::string& path);

}  // namespace tk::path
