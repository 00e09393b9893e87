/*
 * Builds the menus, accelerator tables and icon image and hands them to the window layer. Small
 * helpers make single entries, which the menu functions nest into trees, and the accelerator
 * functions bind keys to the same command ids. registerResources() then files each result under
 * the id of the window it belongs to. Menus and tables are built afresh on each call, while the
 * icon and the two id lists are built once and returned by reference.
 */
#include "resources.h"

#include <cstring>

#include "icon_xpm.h"
#include "ui/resource_id.h"

namespace checkbook {
namespace {

// A tilde in the text marks the mnemonic letter. What follows the tab only displays a shortcut:
// the key works through the accelerator table, so a changed shortcut has to be changed in both
// places.
IMenuItemTemplate item(unsigned long id, const char* text)
{
    IMenuItemTemplate entry;
    entry.id = id;
    entry.text = text;
    entry.style = MIS_TEXT;
    return entry;
}

IMenuItemTemplate submenu(unsigned long id, const char* text, std::vector<IMenuItemTemplate> items)
{
    IMenuItemTemplate entry = item(id, text);
    // Assigned whole, so MIS_TEXT is named again beside the submenu flag.
    entry.style = MIS_TEXT | MIS_SUBMENU;
    // The list came by value, so it can be moved into the entry instead of being copied once more.
    entry.items = std::move(items);
    return entry;
}

IMenuItemTemplate separator(unsigned long id)
{
    IMenuItemTemplate entry;
    entry.id = id;
    entry.style = MIS_SEPARATOR;
    return entry;
}

// AF_CHAR entries match a character code, not a key, so the tables list a letter once for each
// case.
constexpr unsigned long kCtrl = AF_CHAR | AF_CONTROL;
constexpr unsigned long kAlt = AF_CHAR | AF_ALT;

}  // namespace

IMenuTemplate mainMenu()
{
    IMenuTemplate menu;
    menu.codePage = 437;
    menu.items = {
        submenu(100, "~File",
                {item(101, "~New\tCtrl+N"), item(102, "~Open\tCtrl+O"),
                 submenu(103, "~Export",
                         {item(200, "~dBASE III (.dbf)"), item(201, "~Lotus 1-2-3 (.wk1)"),
                          item(202, "~Comma deliminated (.txt)"),
                          submenu(203, "~Clone",
                                  {item(204, "~All Transactions\tCtrl+C"),
                                   item(205, "~Uncleared Transactions\tAlt+C")})}),
                 separator(700), item(106, "~Quit\tF3")}),
        submenu(
            300, "~Sort",
            {item(301, "~Payee\tAlt+P"), item(302, "~Date\tAlt+T"), item(303, "~Number\tAlt+N")}),
        submenu(
            400, "~Transactions",
            {submenu(401, "~Add",
                     {item(404, "~Check\tCtrl+X"), item(403, "~Deposit\tAlt+D"),
                      item(402, "~Withdraw\tCtrl+W")}),
             item(405, "~Void\tCtrl+V"), item(406, "~Edit\tCtrl+E"), item(407, "~Remove\tCtrl+R")}),
        submenu(500, "T~ools", {item(501, "~Reconcile\tAlt-R")}),
        submenu(600, "~Help", {item(601, "~Product Information"), item(602, "~Technical Support")}),
    };
    return menu;
}

IAcceleratorTable mainAccelerators()
{
    IAcceleratorTable table;
    table.codePage = 437;
    // Each letter in lower case, then in upper case.
    const struct {
        unsigned long flags;
        char letter;
        unsigned long command;
    } letters[] = {{kAlt, 'c', 205},  {kCtrl, 'c', 204}, {kAlt, 'd', 403},  {kCtrl, 'e', 406},
                   {kCtrl, 'n', 101}, {kAlt, 'n', 303},  {kCtrl, 'o', 102}, {kAlt, 'p', 301},
                   {kCtrl, 'r', 407}, {kAlt, 'r', 501},  {kAlt, 't', 302},  {kCtrl, 'v', 405},
                   {kCtrl, 'w', 402}, {kCtrl, 'x', 404}};
    for (const auto& entry : letters) {
        table.entries.push_back(
            {entry.flags, static_cast<unsigned long>(entry.letter), entry.command});
        // Upper case by ASCII distance: 'c' is 99, and 99 - 97 + 65 = 67, which is 'C'. This holds
        // only for a to z, so digits or signs cannot go into the list above.
        table.entries.push_back(
            {entry.flags, static_cast<unsigned long>(entry.letter - 'a' + 'A'), entry.command});
    }
    // F3 has no character code, so it is matched as a virtual key and needs one entry, not two.
    table.entries.push_back({AF_VIRTUALKEY, VK_F3, 106});
    return table;
}

IMenuTemplate reconcileMenu()
{
    IMenuTemplate menu;
    menu.codePage = 437;
    menu.items = {submenu(1100, "~Reconcile",
                          {item(cmdClear, "~Clear\tCtrl+C"), item(cmdUnclear, "~Unclear\tCtrl+U"),
                           item(cmdCloseReconcile, "C~lose\tF3")})};
    return menu;
}

// Ctrl+C clears an item here but stands for command 204 in the main window's table; registering
// each table under its own window's id keeps the two meanings apart.
IAcceleratorTable reconcileAccelerators()
{
    IAcceleratorTable table;
    table.codePage = 437;
    table.entries = {{kCtrl, 'c', cmdClear},
                     {kCtrl, 'C', cmdClear},
                     {kCtrl, 'u', cmdUnclear},
                     {kCtrl, 'U', cmdUnclear},
                     {AF_VIRTUALKEY, VK_F3, cmdCloseReconcile}};
    return table;
}

const std::vector<unsigned char>& mainIcon()
{
    // The static is filled on the first call and lives until the program ends, so the returned
    // reference stays valid.
    static const std::vector<unsigned char> image = [] {
        std::string text = "/* XPM */\nstatic const char* icon[] = {\n";
        // Nothing is escaped, so a line of the icon must hold no quote or backslash. The comma
        // after the last line is allowed in a C initializer.
        for (const char* line : kIconXpm) text += std::string("\"") + line + "\",\n";
        text += "};\n";
        return std::vector<unsigned char>(text.begin(), text.end());
    }();
    return image;
}

const std::vector<unsigned long>& itemsDisabledAtStart()
{
    // Items come before the submenu that holds them: 204 and 205, then 203, and 103 after all of
    // its own.
    static const std::vector<unsigned long> items = {204, 205, 203, 200, 201, 202, 103,
                                                     301, 302, 303, 300, 402, 403, 401,
                                                     405, 406, 407, 400, 501, 500};
    return items;
}

const std::vector<unsigned long>& itemsEnabledByOpen()
{
    // The same ids as in the list above, but here a submenu precedes its items. An id added to one
    // list belongs in the other too.
    static const std::vector<unsigned long> items = {103, 200, 201, 202, 203, 204, 205,
                                                     300, 301, 302, 303, 400, 401, 402,
                                                     403, 405, 406, 407, 500, 501};
    return items;
}

void registerResources()
{
    IResources::addMenu(IResourceId(kMainWindowId), mainMenu());
    IResources::addAcceleratorTable(IResourceId(kMainWindowId), mainAccelerators());
    IResources::addIcon(IResourceId(kMainWindowId), mainIcon());
    IResources::addMenu(IResourceId(kReconcileWindowId), reconcileMenu());
    IResources::addAcceleratorTable(IResourceId(kReconcileWindowId), reconcileAccelerators());
    IResources::addIcon(IResourceId(kReconcileWindowId), mainIcon());
    IResources::addString(IResourceId(kReconcileWindowId), kReconcileTitle);
}

}  // namespace checkbook
