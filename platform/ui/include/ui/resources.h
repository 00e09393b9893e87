#pragma once
// The program's resources: menus, accelerator tables, strings and icons are the
// program's own data, registered once at start-up and looked up by id. A frame
// built from a resource id, IMenuBar, ITitle and the accelerators read them here.

#include <optional>
#include <string>
#include <vector>

#include "ui/export.h"
#include "ui/resource_id.h"
#include "ui/string.h"

// Menu item styles and attributes, as on the original desktop.
inline constexpr unsigned long MIS_TEXT = 0x0001;
inline constexpr unsigned long MIS_SEPARATOR = 0x0004;
inline constexpr unsigned long MIS_SUBMENU = 0x0010;
inline constexpr unsigned long MIA_CHECKED = 0x2000;
inline constexpr unsigned long MIA_DISABLED = 0x4000;

// Accelerator flags and virtual keys.
inline constexpr unsigned long AF_CHAR = 0x0001;
inline constexpr unsigned long AF_VIRTUALKEY = 0x0002;
inline constexpr unsigned long AF_SCANCODE = 0x0004;
inline constexpr unsigned long AF_SHIFT = 0x0008;
inline constexpr unsigned long AF_CONTROL = 0x0010;
inline constexpr unsigned long AF_ALT = 0x0020;
inline constexpr unsigned long VK_F1 = 0x20;
inline constexpr unsigned long VK_F2 = 0x21;
inline constexpr unsigned long VK_F3 = 0x22;
inline constexpr unsigned long VK_F4 = 0x23;
inline constexpr unsigned long VK_F5 = 0x24;
inline constexpr unsigned long VK_F6 = 0x25;
inline constexpr unsigned long VK_F7 = 0x26;
inline constexpr unsigned long VK_F8 = 0x27;
inline constexpr unsigned long VK_F9 = 0x28;
inline constexpr unsigned long VK_F10 = 0x29;
inline constexpr unsigned long VK_F11 = 0x2A;
inline constexpr unsigned long VK_F12 = 0x2B;

// One menu item; a submenu carries its items. Texts are stored as the resource
// holds them: "~" before the mnemonic, "\t" before the shortcut text.
struct IMenuItemTemplate {
    unsigned long id = 0;
    std::string text;
    unsigned long style = MIS_TEXT;
    unsigned long attribute = 0;
    std::vector<IMenuItemTemplate> items;
};

struct IMenuTemplate {
    unsigned long codePage = 437;
    std::vector<IMenuItemTemplate> items;
};

struct IAcceleratorEntry {
    unsigned long flags = 0;  // AF_ flags
    unsigned long key = 0;    // a character for AF_CHAR, a VK_ key for AF_VIRTUALKEY
    unsigned long command = 0;
};

struct IAcceleratorTable {
    unsigned long codePage = 437;
    std::vector<IAcceleratorEntry> entries;
};

class KOBEL_UI_API IResources {
public:
    // Registering an id again replaces the earlier resource.
    static void addMenu(const IResourceId& id, const IMenuTemplate& menu);
    static void addAcceleratorTable(const IResourceId& id, const IAcceleratorTable& table);
    static void addString(const IResourceId& id, const IString& text);
    // An icon as image file data (any format Qt reads: PNG, ICO, XPM).
    static void addIcon(const IResourceId& id, const std::vector<unsigned char>& imageData);

    // The resource with this id; IInvalidParameter when there is none.
    static const IMenuTemplate& menu(const IResourceId& id);
    static const IAcceleratorTable& acceleratorTable(const IResourceId& id);
    static IString string(const IResourceId& id);
    static const std::vector<unsigned char>& icon(const IResourceId& id);

    static bool hasMenu(const IResourceId& id);
    static bool hasAcceleratorTable(const IResourceId& id);
    static bool hasString(const IResourceId& id);
    static bool hasIcon(const IResourceId& id);
};
