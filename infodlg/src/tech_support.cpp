// The technical-support window.
#include "info_texts.h"
#include "placement.h"
#include "rnqdlg.h"

namespace {

constexpr unsigned long kFrameId = 1;
// The lines span 10 to 320, which leaves 10 on either side of this width.
constexpr long kWidth = 330;
constexpr long kHeight = 250;

}  // namespace

// The initialisers follow the declaration order, in which the web line comes before the street and
// town lines. Its rectangle still puts it between the town line at 140 and the mail line at 100.
DlgTechSupport::DlgTechSupport(IWindow* owner)
    : IFrameWindow(kFrameId, IWindow::desktopWindow(), owner, IRectangle(10, 10, 10, 10),
                   rnqdlg::dialogFrameStyle(), "Technical Support"),
      makerLine_(2, this, this, IRectangle(10, 180, 320, 200)),
      webLine_(5, this, this, IRectangle(10, 120, 320, 140)),
      streetLine_(3, this, this, IRectangle(10, 160, 320, 180)),
      townLine_(4, this, this, IRectangle(10, 140, 320, 160)),
      mailLine_(6, this, this, IRectangle(10, 100, 320, 120)),
      ok_(1, this, this, IRectangle(140, 10, 190, 40))
{
    ok_.setText("~OK");
    ok_.enableDefault();
    handler_.handleEventsFor(this);
    const rnqdlg::MakerLines maker = rnqdlg::makerLines();
    // These texts go in whole, without cutToLine.
    rnqdlg::showCentredLines({
        {&makerLine_, maker.name},
        {&streetLine_, maker.street},
        {&townLine_, maker.town},
        {&webLine_, maker.web},
        {&mailLine_, maker.mail},
    });
    rnqdlg::placeOverOwnerSize(*this, owner, kWidth, kHeight);
}

DlgTechSupport::~DlgTechSupport()
{
    // Detaches the handler before it is destroyed with the other members.
    handler_.stopHandlingEventsFor(this);
}
