// IEntryField: a one-line entry on a Qt line edit, its limit counted in UTF-8 bytes.
#include "ui/entry_field.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace {

// The program reads an entry's text as 8-bit (UTF-8) bytes into buffers sized by
// the limit, so the limit counts those bytes, not characters: typing stops when
// the next character would not fit.
class ByteLimit : public QValidator {
public:
    explicit ByteLimit(QObject* parent) : QValidator(parent) {}
    unsigned long limit = IEntryField::defaultLimit;
    State validate(QString& input, int&) const override
    {
        return static_cast<unsigned long>(input.toUtf8().size()) <= limit ? Acceptable : Invalid;
    }
};

QString cutToBytes(QString text, unsigned long limit)
{
    while (static_cast<unsigned long>(text.toUtf8().size()) > limit) text.chop(1);
    return text;
}

constexpr unsigned long kLargestLimit = 32767;

}  // namespace

IEntryField::Style IEntryField::defaultStyle()
{
    return visible | autoScroll | margin;
}

IEntryField::IEntryField(unsigned long id, IWindow* parent, IWindow* owner,
                         const IRectangle& rectangle, const Style& style)
    : IControl(new QLineEdit(), id, parent, owner, rectangle, style)
{
    auto* line = static_cast<QLineEdit*>(widget());
    line->setValidator(new ByteLimit(line));
    line->setFrame(style.has(margin));
    line->setReadOnly(style.has(readOnly));
    setLimit(defaultLimit);
}

IEntryField::~IEntryField() = default;

IEntryField& IEntryField::setText(const IString& text)
{
    auto* line = static_cast<QLineEdit*>(widget());
    line->setText(cutToBytes(QString::fromUtf8(text.c_str()), limit()));
    return *this;
}

IString IEntryField::text() const
{
    return IString(static_cast<QLineEdit*>(widget())->text().toUtf8().toStdString());
}

IEntryField& IEntryField::setLimit(unsigned long bytes)
{
    auto* line = static_cast<QLineEdit*>(widget());
    bytes = std::min(bytes, kLargestLimit);
    static_cast<ByteLimit*>(const_cast<QValidator*>(line->validator()))->limit = bytes;
    line->setMaxLength(static_cast<int>(bytes));  // a character is at least one byte
    // A text longer than the new limit is cut, as the original control does.
    QString kept = cutToBytes(line->text(), bytes);
    if (kept != line->text()) line->setText(kept);
    return *this;
}

unsigned long IEntryField::limit() const
{
    return static_cast<const ByteLimit*>(static_cast<QLineEdit*>(widget())->validator())->limit;
}

IEntryField& IEntryField::setAlignment(Alignment alignment)
{
    alignment_ = alignment;
    Qt::Alignment horizontal = alignment == right    ? Qt::AlignRight
                               : alignment == center ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
    static_cast<QLineEdit*>(widget())->setAlignment(horizontal | Qt::AlignVCenter);
    return *this;
}
