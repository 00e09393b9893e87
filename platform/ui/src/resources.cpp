// The program's resources (menus, accelerator tables, strings and icons), kept by id
// for the whole process.
#include "ui/resources.h"

#include <map>

#include "ui/exception.h"

namespace {

// The program's resources by id, for the whole process; never destroyed, since
// windows of static objects may look their menus up after main() has returned.
struct ResourceTables {
    std::map<unsigned long, IMenuTemplate> menus;
    std::map<unsigned long, IAcceleratorTable> acceleratorTables;
    std::map<unsigned long, IString> strings;
    std::map<unsigned long, std::vector<unsigned char>> icons;
};

// The function-local static makes the tables on the first call, so static objects of other sources
// can add resources before main() whatever their order of initialisation.
ResourceTables& tables()
{
    static auto* resources = new ResourceTables();
    return *resources;
}

// Returns a reference into the table, which std::map keeps valid while other ids are added; adding
// the same id again assigns over the object it refers to. An unknown id throws instead of gaining
// an empty entry, as operator[] would give it.
template <class T>
const T& lookUp(const std::map<unsigned long, T>& resources, const IResourceId& id,
                const char* kind)
{
    auto found = resources.find(id.id());
    // A missing menu 12 gives "no menu resource 12".
    if (found == resources.end())
        throw IInvalidParameter(std::string("no ") + kind + " resource " + std::to_string(id.id()));
    return found->second;
}

}  // namespace

// A second menu under the same id replaces the first. Each kind has its own table, so a menu and a
// string may share an id.
void IResources::addMenu(const IResourceId& id, const IMenuTemplate& menu)
{
    tables().menus[id.id()] = menu;
}
void IResources::addAcceleratorTable(const IResourceId& id, const IAcceleratorTable& table)
{
    tables().acceleratorTables[id.id()] = table;
}
void IResources::addString(const IResourceId& id, const IString& text)
{
    tables().strings[id.id()] = text;
}
void IResources::addIcon(const IResourceId& id, const std::vector<unsigned char>& imageData)
{
    tables().icons[id.id()] = imageData;
}

const IMenuTemplate& IResources::menu(const IResourceId& id)
{
    return lookUp(tables().menus, id, "menu");
}
const IAcceleratorTable& IResources::acceleratorTable(const IResourceId& id)
{
    return lookUp(tables().acceleratorTables, id, "accelerator table");
}
// Hands out a copy, where the other three look-ups hand out references into the tables.
IString IResources::string(const IResourceId& id)
{
    return lookUp(tables().strings, id, "string");
}
const std::vector<unsigned char>& IResources::icon(const IResourceId& id)
{
    return lookUp(tables().icons, id, "icon");
}

// Lets a caller test an id first, since menu() throws on a missing one.
bool IResources::hasMenu(const IResourceId& id)
{
    return tables().menus.count(id.id()) != 0;
}
bool IResources::hasAcceleratorTable(const IResourceId& id)
{
    return tables().acceleratorTables.count(id.id()) != 0;
}
bool IResources::hasString(const IResourceId& id)
{
    return tables().strings.count(id.id()) != 0;
}
bool IResources::hasIcon(const IResourceId& id)
{
    return tables().icons.count(id.id()) != 0;
}
