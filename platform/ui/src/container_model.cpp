// The Qt model of a details-view container: texts and alignments read from the
// records and columns on each request, rows added and taken out one at a time or all.
#include "container_model.h"

#include <QMetaObject>

#include "ui/container.h"

namespace {

Qt::Alignment qtAlignment(IContainerColumn::HorizontalAlignment alignment)
{
    // Values other than right and centered fall back to left. The vertical part is always centred.
    Qt::Alignment horizontal = alignment == IContainerColumn::right      ? Qt::AlignRight
                               : alignment == IContainerColumn::centered ? Qt::AlignHCenter
                                                                         : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

}  // namespace

int ContainerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows.size() - quiet_);
}

int ContainerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

QVariant ContainerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const IContainerColumn* column = columns[static_cast<std::size_t>(index.column())];
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && column->cutsLongTexts()))
        return QString::fromLocal8Bit(
            column->textFor(*rows[static_cast<std::size_t>(index.row())]).c_str());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(qtAlignment(column->dataAlignment()));
    return QVariant();
}

QVariant ContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no headings, so the vertical orientation is answered with nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return QVariant();
    const IContainerColumn* column = columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromLocal8Bit(column->headingText().c_str());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(qtAlignment(column->headingAlignment()));
    return QVariant();
}

void ContainerModel::insertRecord(int position, ICnrObj* record)
{
    announce();
    beginInsertRows(QModelIndex(), position, position);
    rows.insert(rows.begin() + position, record);
    endInsertRows();
}

void ContainerModel::appendQuietly(ICnrObj* record)
{
    rows.push_back(record);
    if (quiet_++ == 0)
        QMetaObject::invokeMethod(
            this, [this] { announce(); }, Qt::QueuedConnection);
}

void ContainerModel::announce()
{
    if (quiet_ == 0) return;
    const int first = static_cast<int>(rows.size() - quiet_);
    beginInsertRows(QModelIndex(), first, static_cast<int>(rows.size()) - 1);
    quiet_ = 0;
    endInsertRows();
}

void ContainerModel::removeRecord(int position)
{
    announce();
    beginRemoveRows(QModelIndex(), position, position);
    rows.erase(rows.begin() + position);
    endRemoveRows();
}

std::vector<ICnrObj*> ContainerModel::takeAllRecords()
{
    beginResetModel();
    std::vector<ICnrObj*> taken;
    taken.swap(rows);
    quiet_ = 0;
    endResetModel();
    return taken;
}

void ContainerModel::addColumn(IContainerColumn* column)
{
    int position = columnCount();
    beginInsertColumns(QModelIndex(), position, position);
    columns.push_back(column);
    endInsertColumns();
}

void ContainerModel::removeColumn(int position)
{
    beginRemoveColumns(QModelIndex(), position, position);
    columns.erase(columns.begin() + position);
    endRemoveColumns();
}

void ContainerModel::refreshAll()
{
    announce();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}
