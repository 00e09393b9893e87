#include "ui/entry_field.h"

#include <QLineEdit>
#include <algorithm>

IEntryField::Style IEntryField::defaultStyle() { return visible | autoScroll | margin; }

IEntryField::IEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                         const Style& style)
    : IControl(new QLineEdit(), id, parent, owner, rectangle, style) {
  auto* line = static_cast<QLineEdit*>(widget());
  line->setMaxLength(int(defaultLimit));
  line->setFrame(style.has(margin));
  line->setReadOnly(style.has(readOnly));
}

IEntryField::~IEntryField() = default;

IEntryField& IEntryField::setText(const IString& text) {
  static_cast<QLineEdit*>(widget())->setText(QString::fromLocal8Bit(text.c_str()));
  return *this;
}

IString IEntryField::text() const {
  return IString(static_cast<QLineEdit*>(widget())->text().toLocal8Bit().toStdString());
}

IEntryField& IEntryField::setLimit(unsigned long characters) {
  // Qt cuts a longer text to the new limit, as the original control does.
  static_cast<QLineEdit*>(widget())->setMaxLength(int(std::min<unsigned long>(characters, 32767)));
  return *this;
}

unsigned long IEntryField::limit() const {
  return static_cast<unsigned long>(static_cast<QLineEdit*>(widget())->maxLength());
}

IEntryField& IEntryField::setAlignment(Alignment alignment) {
  alignment_ = alignment;
  Qt::Alignment horizontal = alignment == right ? Qt::AlignRight : alignment == center ? Qt::AlignHCenter : Qt::AlignLeft;
  static_cast<QLineEdit*>(widget())->setAlignment(horizontal | Qt::AlignVCenter);
  return *this;
}
