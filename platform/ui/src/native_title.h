#pragma once
// A top-level window whose title is empty shows no title: Qt would give the window
// system the program's name instead.

class QWidget;

namespace kobel::ui {

// From now on, whenever the window is shown or its title changes to empty, its native
// title is written empty.
void keepEmptyTitleEmpty(QWidget& window);

}  // namespace kobel::ui
