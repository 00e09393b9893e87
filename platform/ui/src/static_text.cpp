// IStaticText: a label with the desktop's alignments on a Qt label.
#include "ui/static_text.h"

#include <QLabel>

namespace {

// Shows text in a QLabel, which holds the only copy of it: setText() and text() convert between
// the local 8-bit encoding and Qt's strings. The alignment is also kept in alignment_, and
// setAlignment() turns it into Qt flags and word wrap. The constructor calls it once, so that a
// new label starts with the member's initial value.
Qt::Alignment qtAlignment(IStaticText::Alignment alignment)
{
    switch (alignment) {
        case IStaticText::topLeft:
        case IStaticText::topLeftWrapped:
            return Qt::AlignTop | Qt::AlignLeft;
        case IStaticText::topCenter:
            return Qt::AlignTop | Qt::AlignHCenter;
        case IStaticText::topRight:
            return Qt::AlignTop | Qt::AlignRight;
        case IStaticText::centerLeft:
            return Qt::AlignVCenter | Qt::AlignLeft;
        case IStaticText::centerCenter:
            return Qt::AlignVCenter | Qt::AlignHCenter;
        case IStaticText::centerRight:
            return Qt::AlignVCenter | Qt::AlignRight;
        case IStaticText::bottomLeft:
            return Qt::AlignBottom | Qt::AlignLeft;
        case IStaticText::bottomCenter:
            return Qt::AlignBottom | Qt::AlignHCenter;
        case IStaticText::bottomRight:
            return Qt::AlignBottom | Qt::AlignRight;
    }
    // Reached only by a value that no case names; it is shown as centerLeft.
    return Qt::AlignVCenter | Qt::AlignLeft;
}

QLabel* newLabel()
{
    auto* label = new QLabel();
    // By default QLabel guesses the format and would render text that looks like HTML as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

IStaticText::Style IStaticText::defaultStyle()
{
    return visible;
}

IStaticText::IStaticText(unsigned long id, IWindow* parent, IWindow* owner,
                         const IRectangle& rectangle, const Style& style)
    : IControl(newLabel(), id, parent, owner, rectangle, style)
{
    setAlignment(alignment_);
}

IStaticText::~IStaticText() = default;

IStaticText& IStaticText::setText(const IString& text)
{
    static_cast<QLabel*>(widget())->setText(QString::fromLocal8Bit(text.c_str()));
    return *this;
}

IString IStaticText::text() const
{
    return IString(static_cast<QLabel*>(widget())->text().toLocal8Bit().toStdString());
}

IStaticText& IStaticText::setAlignment(Alignment alignment)
{
    alignment_ = alignment;
    auto* label = static_cast<QLabel*>(widget());
    label->setAlignment(qtAlignment(alignment));
    // topLeft and topLeftWrapped give the same Qt flags, so word wrap alone tells them apart; the
    // other alignments turn it off again.
    label->setWordWrap(alignment == topLeftWrapped);
    return *this;
}
