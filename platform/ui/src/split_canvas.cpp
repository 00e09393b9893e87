// ISplitCanvas on a Qt splitter: panes side by side or one above the other, shared by
// percentages until the user drags a split bar.
#include "ui/split_canvas.h"

#include <QSplitter>
#include <algorithm>

namespace {

// Lays panes out in a Qt splitter by percentages. Each percentage is stored as a dynamic property
// on the pane's own widget, and the splitter reads it back from there. Setting a percentage,
// adopting a pane or changing the orientation shares the space out at once; a resize does so only
// until the user moves a split bar.
const char* percentageProperty = "kobelSplitPercentage";

// Shares the canvas by the panes' percentages until the user drags a split bar.
class ShareSplitter : public QSplitter {
public:
    ShareSplitter() : QSplitter(Qt::Horizontal)
    {
        // Qt emits this signal for a moved handle, not for setSizes(), so share() does not set the
        // flag itself.
        connect(this, &QSplitter::splitterMoved, this, [this] { userMoved_ = true; });
    }
    void share()
    {
        QList<int> shares;
        int total = 0;
        for (int i = 0; i < count(); ++i) {
            QVariant value = widget(i)->property(percentageProperty);
            // A pane set to 0 is treated like one never given a percentage: both take a part of
            // the rest.
            shares.append(value.isValid() ? int(value.toULongLong()) : 0);
            total += shares.back();
        }
        int unset = static_cast<int>(std::count(shares.begin(), shares.end(), 0));
        // What the set panes leave of 100 is split among the others, at least 1 each: 50, 0 and 0
        // give a rest of (100 - 50) / 2 = 25. The inner min() keeps a total above 100 from making
        // the rest negative.
        int rest = unset > 0 ? std::max(1, (100 - std::min(total, 100)) / unset) : 0;
        int length = orientation() == Qt::Vertical ? height() : width();
        QList<int> pixels;
        for (int i = 0; i < shares.size(); ++i) {
            int share = shares[i] ? shares[i] : rest;
            setStretchFactor(i, share);
            // On a canvas 400 pixels long a share of 25 gives 100 pixels; the floor of 1 covers a
            // canvas that has no length yet.
            pixels.append(std::max(1, length * share / 100));
        }
        // The sizes need not add up to the length: QSplitter spreads surplus or missing space over
        // the panes.
        setSizes(pixels);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        if (!userMoved_) share();
    }

private:
    bool userMoved_ = false;
};

}  // namespace

ISplitCanvas::Style ISplitCanvas::defaultStyle()
{
    return visible;
}

ISplitCanvas::ISplitCanvas(unsigned long id, IWindow* parent, IWindow* owner,
                           const IRectangle& rectangle, const Style& style)
    : IControl(new ShareSplitter(), id, parent, owner, rectangle, style)
{
    static_cast<QSplitter*>(widget())->setChildrenCollapsible(false);
}

ISplitCanvas::~ISplitCanvas() = default;

ISplitCanvas& ISplitCanvas::setOrientation(Orientation orientation)
{
    // A horizontal split bar stacks the panes one above the other.
    static_cast<QSplitter*>(widget())->setOrientation(
        orientation == horizontalSplit ? Qt::Vertical : Qt::Horizontal);
    applyPercentages();
    return *this;
}

ISplitCanvas::Orientation ISplitCanvas::orientation() const
{
    return static_cast<QSplitter*>(widget())->orientation() == Qt::Vertical ? horizontalSplit
                                                                            : verticalSplit;
}

ISplitCanvas& ISplitCanvas::setSplitWindowPercentage(IWindow* pane, unsigned long percentage)
{
    if (pane && pane->widget()) {
        pane->widget()->setProperty(percentageProperty,
                                    QVariant::fromValue<qulonglong>(percentage));
        applyPercentages();
    }
    return *this;
}

unsigned long ISplitCanvas::splitWindowPercentage(IWindow* pane) const
{
    if (!pane || !pane->widget()) return 0;
    QVariant value = pane->widget()->property(percentageProperty);
    return value.isValid() ? static_cast<unsigned long>(value.toULongLong()) : 0;
}

// QSplitter::addWidget() takes the widget as its child and puts it after the last pane, so panes
// stand in the order of adoption. The child's own rectangle is not applied here, as the splitter
// decides its place.
void ISplitCanvas::adoptChild(IWindow& child)
{
    if (child.widget()) {
        static_cast<QSplitter*>(widget())->addWidget(child.widget());
        applyPercentages();
    }
}

// Shares out even after the user has dragged a bar, since only the resize path looks at
// userMoved_. The cast relies on the constructor having made a ShareSplitter.
void ISplitCanvas::applyPercentages()
{
    static_cast<ShareSplitter*>(widget())->share();
}
