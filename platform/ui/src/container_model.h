#pragma once
// The Qt model behind a details-view container: one row per record, one column per
// IContainerColumn, texts read from the records whenever Qt asks.

#include <QAbstractTableModel>
#include <cstddef>
#include <vector>

class ICnrObj;
class IContainerColumn;

class ContainerModel : public QAbstractTableModel {
public:
    std::vector<ICnrObj*> rows;
    std::vector<IContainerColumn*> columns;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void insertRecord(int position, ICnrObj* record);
    // Appends a record without telling the views; announce() tells them of every such
    // record at once (the first call after appending posts one for the message loop).
    void appendQuietly(ICnrObj* record);
    void announce();
    void removeRecord(int position);
    // Empties the model at once and hands its records over.
    std::vector<ICnrObj*> takeAllRecords();
    void addColumn(IContainerColumn* column);
    void removeColumn(int position);
    // Everything may have changed: texts of records, headings, alignments.
    void refreshAll();

private:
    std::size_t quiet_ = 0;  // records at the end of `rows` the views have not heard of
};
