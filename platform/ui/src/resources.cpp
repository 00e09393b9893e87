#include "ui/resources.h"

#include <map>

#include "layer_state.h"
#include "ui/exception.h"

namespace {

using kobel::ui::layerState;

template <class T>
const T& lookUp(const std::map<unsigned long, T>& resources, const IResourceId& id, const char* kind) {
  auto found = resources.find(id.id());
  if (found == resources.end())
    throw IInvalidParameter(std::string("no ") + kind + " resource " + std::to_string(id.id()));
  return found->second;
}

}  // namespace

void IResources::addMenu(const IResourceId& id, const IMenuTemplate& menu) { layerState().menus[id.id()] = menu; }
void IResources::addAcceleratorTable(const IResourceId& id, const IAcceleratorTable& table) {
  layerState().acceleratorTables[id.id()] = table;
}
void IResources::addString(const IResourceId& id, const IString& text) { layerState().strings[id.id()] = text; }
void IResources::addIcon(const IResourceId& id, const std::vector<unsigned char>& imageData) {
  layerState().icons[id.id()] = imageData;
}

const IMenuTemplate& IResources::menu(const IResourceId& id) { return lookUp(layerState().menus, id, "menu"); }
const IAcceleratorTable& IResources::acceleratorTable(const IResourceId& id) {
  return lookUp(layerState().acceleratorTables, id, "accelerator table");
}
IString IResources::string(const IResourceId& id) { return lookUp(layerState().strings, id, "string"); }
const std::vector<unsigned char>& IResources::icon(const IResourceId& id) {
  return lookUp(layerState().icons, id, "icon");
}

bool IResources::hasMenu(const IResourceId& id) { return layerState().menus.count(id.id()) != 0; }
bool IResources::hasAcceleratorTable(const IResourceId& id) {
  return layerState().acceleratorTables.count(id.id()) != 0;
}
bool IResources::hasString(const IResourceId& id) { return layerState().strings.count(id.id()) != 0; }
bool IResources::hasIcon(const IResourceId& id) { return layerState().icons.count(id.id()) != 0; }
