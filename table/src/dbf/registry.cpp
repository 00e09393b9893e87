// The process-wide registry of open tables, in opening order, and the exported
// look-ups over it.  Its own mutex guards every walk; it is never held while a file
// is closed or a lock is waited for.
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <string>

#include "base/c_guard.h"
#include "convert/ascii.h"
#include "dbf/path.h"
#include "dbf/table.h"

namespace tk {
namespace {

struct OpenTableEntry {
    std::string alias;  // file name without directory and extension, upper case
    std::string path;   // the path as opened, ".Dbf" included
    DbfTable* table;
};

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::list<OpenTableEntry>& Entries()
{
    static std::list<OpenTableEntry> entries;
    return entries;
}

// Aliases compare without regard to case, whatever locale the host program set.
bool SameAlias(const std::string& alias, const char* wanted)
{
    size_t i = 0;
    for (; i < alias.size(); ++i)
        if (wanted[i] == '\0' || ascii::ToUpper(alias[i]) != ascii::ToUpper(wanted[i]))
            return false;
    return wanted[i] == '\0';
}

}  // namespace

Status RegistryAdd(DbfTable* table, const char* path)
{
    try {
        OpenTableEntry entry{path::Alias(path), path, table};
        std::lock_guard lock(RegistryMutex());
        Entries().push_back(std::move(entry));
        return Status::Ok();
    } catch (const std::bad_alloc&) {
        return Status::NoMemory();
    }
}

void RegistryRemove(DbfTable* table)
{
    std::lock_guard lock(RegistryMutex());
    Entries().remove_if([table](const OpenTableEntry& e) { return e.table == table; });
}

bool RegistryContains(DbfTable* table)
{
    std::lock_guard lock(RegistryMutex());
    for (const auto& e : Entries())
        if (e.table == table) return true;
    return false;
}

// The first registered table, or null; DbfCloseAll closes them one at a time.
DbfTable* RegistryFirst()
{
    std::lock_guard lock(RegistryMutex());
    return Entries().empty() ? nullptr : Entries().front().table;
}

}  // namespace tk

namespace tk::registry {

DbfTable* Handle(const char* alias)
{
    if (alias == nullptr || *alias == '\0') return nullptr;
    std::lock_guard lock(tk::RegistryMutex());
    for (const auto& e : tk::Entries())
        if (tk::SameAlias(e.alias, alias)) return e.table;
    return nullptr;
}

int32_t Name(DbfTable* table, char* buffer, uint32_t bufferSize)
{
    std::lock_guard lock(tk::RegistryMutex());
    for (const auto& e : tk::Entries()) {
        if (e.table != table) continue;
        if (buffer != nullptr && bufferSize > e.path.size())
            std::memcpy(buffer, e.path.c_str(), e.path.size() + 1);
        return int32_t(e.path.size());
    }
    return 0;
}

}  // namespace tk::registry

extern "C" {

TABKIT_API DbfTable* DbfHandle(const char* alias)
{
    return tk::Guard(static_cast<DbfTable*>(nullptr), [&] { return tk::registry::Handle(alias); });
}

TABKIT_API int32_t DbfName(DbfTable* table, char* buffer, uint32_t bufferSize)
{
    return tk::Guard(int32_t{0}, [&] { return tk::registry::Name(table, buffer, bufferSize); });
}

}  // extern "C"
