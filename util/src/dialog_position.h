// Where PositionDlg puts a dialog: centred over its owner, kept on the screen.
#pragma once

namespace rnqent {

struct Placement {
    long x;  // lower-left corner, desktop coordinates
    long y;
};

struct Box {
    long x, y, width, height;
};

// Centres `dialog` over `owner` and keeps it 5 inside the screen's left, right and
// bottom edges and below its top edge.  Where the dialog is larger than the screen, the
// bottom margin wins over the top edge and the right margin over the left one.
Placement centredOverOwner(const Box& owner, const Box& dialog, long screenWidth,
                           long screenHeight);

}  // namespace rnqent
