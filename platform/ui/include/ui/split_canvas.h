#pragma once
// ISplitCanvas: a canvas whose children, in the order they are created, share its
// area as panes with split bars between them. horizontalSplit stacks the panes.

#include "ui/control.h"
#include "ui/export.h"

class KOBEL_UI_API ISplitCanvas : public IControl {
public:
    enum Orientation { horizontalSplit = 0, verticalSplit = 1 };

    static Style defaultStyle();

    ISplitCanvas(unsigned long id, IWindow* parent, IWindow* owner,
                 const IRectangle& rectangle = IRectangle(), const Style& style = defaultStyle());
    ~ISplitCanvas() override;

    ISplitCanvas& setOrientation(Orientation orientation);
    Orientation orientation() const;
    // The share of the canvas the pane gets; shares are relative to their sum.
    ISplitCanvas& setSplitWindowPercentage(IWindow* pane, unsigned long percentage);
    unsigned long splitWindowPercentage(IWindow* pane) const;

protected:
    void adoptChild(IWindow& child) override;

private:
    void applyPercentages();
};
