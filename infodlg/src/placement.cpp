/*
 * Holds the frame style, the centring arithmetic and the line set-up that both information
 * windows' constructors call.
 */
#include "placement.h"

namespace rnqdlg {

IFrameWindow::Style dialogFrameStyle()
{
    // The masks come last, so the three parts are off even where the default style includes them.
    return (IFrameWindow::defaultStyle() | IFrameWindow::dialogBackground |
            IFrameWindow::animated) &
           ~IFrameWindow::minimizeButton & ~IFrameWindow::maximizeButton &
           ~IFrameWindow::sizingBorder;
}

void placeOverOwnerSize(IFrameWindow& frame, IWindow* owner, long width, long height)
{
    ISize ownerSize = (owner ? owner : IWindow::desktopWindow())->size();
    // Integer halves truncate toward zero, so a small owner gives a negative origin.
    long x = (ownerSize.width() - width) / 2;
    // For a height of 250, an owner 249 high gives -1 / 2 = 0 and one 100 high gives -75.
    long y = (ownerSize.height() - height) / 2;
    frame.setFocus();
    frame.moveSizeTo(IRectangle(x, y, x + width, y + height));
}

void showCentredLines(std::initializer_list<std::pair<IStaticText*, std::string>> lines)
{
    for (const auto& [line, text] : lines) {
        line->setAlignment(IStaticText::centerCenter);
        line->setText(text);
    }
}

}  // namespace rnqdlg
