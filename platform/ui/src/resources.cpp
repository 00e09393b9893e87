#include "ui/resources.h"

#include <map>

#include "ui/exception.h"

namespace {

template <class T>
std::map<unsigned long, T>& table() {
  static std::map<unsigned long, T> resources;
  return resources;
}

struct IconData {
  std::vector<unsigned char> bytes;
};

template <class T>
const T& lookUp(const IResourceId& id, const char* kind) {
  auto& resources = table<T>();
  auto found = resources.find(id.id());
  if (found == resources.end())
    throw IInvalidParameter(std::string("no ") + kind + " resource " + std::to_string(id.id()));
  return found->second;
}

}  // namespace

void IResources::addMenu(const IResourceId& id, const IMenuTemplate& menu) { table<IMenuTemplate>()[id.id()] = menu; }
void IResources::addAcceleratorTable(const IResourceId& id, const IAcceleratorTable& t) {
  table<IAcceleratorTable>()[id.id()] = t;
}
void IResources::addString(const IResourceId& id, const IString& text) { table<IString>()[id.id()] = text; }
void IResources::addIcon(const IResourceId& id, const std::vector<unsigned char>& imageData) {
  table<IconData>()[id.id()] = IconData{imageData};
}

const IMenuTemplate& IResources::menu(const IResourceId& id) { return lookUp<IMenuTemplate>(id, "menu"); }
const IAcceleratorTable& IResources::acceleratorTable(const IResourceId& id) {
  return lookUp<IAcceleratorTable>(id, "accelerator table");
}
IString IResources::string(const IResourceId& id) { return lookUp<IString>(id, "string"); }
const std::vector<unsigned char>& IResources::icon(const IResourceId& id) { return lookUp<IconData>(id, "icon").bytes; }

bool IResources::hasMenu(const IResourceId& id) { return table<IMenuTemplate>().count(id.id()) != 0; }
bool IResources::hasAcceleratorTable(const IResourceId& id) { return table<IAcceleratorTable>().count(id.id()) != 0; }
bool IResources::hasString(const IResourceId& id) { return table<IString>().count(id.id()) != 0; }
bool IResources::hasIcon(const IResourceId& id) { return table<IconData>().count(id.id()) != 0; }
