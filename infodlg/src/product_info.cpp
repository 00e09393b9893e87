// The product-information window.
#include "info_texts.h"
#include "placement.h"
#include "rnqdlg.h"
#include "rnqent.h"

namespace {

constexpr unsigned long kFrameId = 1;
constexpr long kWidth = 300;
constexpr long kHeight = 250;

}  // namespace

// The frame starts as an empty rectangle at (10, 10), because its final place depends on the
// owner's size and is set in the body. The desktop is its parent; `owner` is passed on separately.
DlgProdInfo::DlgProdInfo(IWindow* owner, IString name, double version, const char* copyright,
                         const char* buildDate)
    : IFrameWindow(kFrameId, IWindow::desktopWindow(), owner, IRectangle(10, 10, 10, 10),
                   rnqdlg::dialogFrameStyle(), name + " - Product Information"),
      versionLine_(2, this, this, IRectangle(10, 180, 290, 200)),
      buildDateLine_(3, this, this, IRectangle(10, 155, 290, 175)),
      libraryLine_(4, this, this, IRectangle(10, 130, 290, 150)),
      copyrightLine_(5, this, this, IRectangle(10, 105, 290, 125)),
      makerLine_(6, this, this, IRectangle(10, 80, 290, 100)),
      webLine_(7, this, this, IRectangle(10, 55, 290, 75)),
      ok_(1, this, this, IRectangle(125, 10, 175, 40))
{
    using kobel::formatVersion;
    using rnqdlg::cutToLine;
    // std::string must not be built from a null pointer, so null becomes an empty text and the
    // line keeps just its label.
    const std::string copyrightText = copyright ? copyright : "";
    const std::string buildDateText = buildDate ? buildDate : "";
    const rnqdlg::MakerLines maker = rnqdlg::makerLines();
    // The cut applies to the whole line, so a name of 300 characters pushes the version out of it.
    rnqdlg::showCentredLines({
        {&versionLine_, cutToLine(name.str() + " version: " + formatVersion(version))},
        {&buildDateLine_, cutToLine("Build Date: " + buildDateText)},
        {&libraryLine_, cutToLine("DLL version: " + formatVersion(dllVer()))},
        {&copyrightLine_, cutToLine("Copyright " + copyrightText)},
        {&makerLine_, maker.name},
        {&webLine_, maker.web},
    });
    ok_.setText("~OK");
    ok_.enableDefault();
    rnqdlg::placeOverOwnerSize(*this, owner, kWidth, kHeight);
    handler_.handleEventsFor(this);
}

DlgProdInfo::~DlgProdInfo()
{
    // Members are destroyed after this body, so handler_ still exists while the frame lets go of
    // it.
    handler_.stopHandlingEventsFor(this);
}
