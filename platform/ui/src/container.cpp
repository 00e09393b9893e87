// The container control's details view on a Qt table view: records, columns, the
// cursor and the selection.
#include "ui/container.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <new>

#include "container_model.h"
#include "ui/exception.h"

// ---- records -------------------------------------------------------------

ICnrObj::ICnrObj(const IString& iconText, unsigned long icon) : iconText_(iconText), icon_(icon) {}

// Takes the record out of each container that holds it, so a record deleted from outside leaves no
// row pointing at it.
ICnrObj::~ICnrObj()
{
    // The loop runs over a copy because forgetObject erases the container from containers_, which
    // would invalidate an iterator into the list itself.
    for (ICnrCtl* container : std::vector<ICnrCtl*>(containers_)) container->forgetObject(this);
}

// Changes the record alone and tells no container; ICnrCtl::refresh is the call that brings a
// shown row up to date.
ICnrObj& ICnrObj::setIconText(const IString& text)
{
    iconText_ = text;
    return *this;
}

// Gives raw storage only, without running a constructor; it must go back through deleteRecord. A
// failed allocation throws std::bad_alloc.
void* ICnrObj::newRecord(std::size_t size)
{
    return ::operator new(size);
}
void ICnrObj::deleteRecord(void* record)
{
    ::operator delete(record);
}

// ---- columns -------------------------------------------------------------

IContainerColumn::IContainerColumn(DataSource source)
    : IContainerColumn(Reader([source](const ICnrObj& record) {
          // Any source other than isIconViewText gives an empty cell.
          return source == isIconViewText ? record.iconText() : IString();
      }))
{
}

IContainerColumn::IContainerColumn(Reader reader) : reader_(std::move(reader)) {}

// Columns are not owned by their container. One that dies first takes itself out, so that the
// model keeps no dangling pointer.
IContainerColumn::~IContainerColumn()
{
    if (container_) container_->removeColumn(this);
}

IContainerColumn& IContainerColumn::setHeadingText(const IString& text)
{
    heading_ = text;
    return *this;
}

// Takes effect at the container's next refresh, which decides whether the grid is drawn.
IContainerColumn& IContainerColumn::showSeparators(Separators separators)
{
    separators_ = separators;
    return *this;
}

IContainerColumn& IContainerColumn::hideSeparators()
{
    return showSeparators(noSeparators);
}

IContainerColumn& IContainerColumn::justifyData(HorizontalAlignment alignment)
{
    alignment_ = alignment;
    return *this;
}

IContainerColumn& IContainerColumn::justifyHeading(HorizontalAlignment alignment)
{
    headingAlignment_ = alignment;
    return *this;
}

// The column is never laid out narrower than this text or its heading, whatever width the user
// set. The width comes from the sample, not from the rows, so loading records does not change it.
IContainerColumn& IContainerColumn::sizeToText(const IString& widest)
{
    sizing_ = Sizing::whole;
    sizingText_ = widest;
    if (container_) container_->applyColumnWidths(false);
    return *this;
}

// Like sizeToText, but the sample gives only the wished width: this column may be made narrower
// when the window lacks room, or when a user width says so.
IContainerColumn& IContainerColumn::limitToText(const IString& sample)
{
    sizing_ = Sizing::limited;
    sizingText_ = sample;
    if (container_) container_->applyColumnWidths(false);
    return *this;
}

IContainerColumn& IContainerColumn::setUserWidth(unsigned long pixels)
{
    // 0 goes back to the automatic width, kept as -1. Larger values are capped before the
    // conversion to int, so 40000 is stored as 32767.
    userWidth_ = pixels == 0 ? -1 : int(std::min(pixels, 32767ul));
    if (container_) container_->applyColumnWidths(false);
    return *this;
}

IString IContainerColumn::textFor(const ICnrObj& record) const
{
    return reader_(record);
}

// ---- the container -------------------------------------------------------

struct ICnrCtl::ContainerData {
    ContainerModel model;
    QTableView* view = nullptr;
    bool detailsView = false;
    bool titles = false;
    bool applyingWidths = false;  // the layer resizes columns: no user's drag
    // Kept because the connection has no receiver object that would end it; the destructor must
    // cut it, since its lambda holds a raw pointer to this structure.
    QMetaObject::Connection userResizes;
    // Becomes null by itself if the view goes first, so deleting through it in the destructor
    // cannot delete twice.
    QPointer<QObject> fitter;  // owned by the view
};

namespace {

// The column headings, which tell how wide a heading needs its section to be.
class Headings : public QHeaderView {
public:
    explicit Headings(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    // The base class keeps sectionSizeFromContents protected, which is why the header needs a
    // subclass at all.
    int headingWidth(int column) const { return sectionSizeFromContents(column).width(); }
};

// Shows a cell's tool tip (the whole text of a cut value) only where the text is cut.
class CutTextTips : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event == nullptr || event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString whole = index.data(Qt::ToolTipRole).toString();
        // A tip left over from a neighbouring cell is hidden too, as the pointer may have moved
        // here from a cell whose text was cut.
        if (whole.isEmpty() || textWidth(*view, whole) <= option.rect.width()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), whole, view);
        return true;
    }
    // The width a cell needs to show this text whole.
    static int textWidth(const QAbstractItemView& view, const QString& text)
    {
        // The style's margin plus one pixel counts on both sides, with 4 pixels to spare: a text
        // 100 pixels wide with a margin of 2 needs 100 + 2 * 3 + 4 = 110. Column sizing and the
        // tool tips share this sum, so a column given its full width shows no tip for its sample
        // text.
        const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view);
        return view.fontMetrics().horizontalAdvance(text) + 2 * (margin + 1) + 4;
    }
};

// Fits the columns again whenever the visible width changes.
class WidthFitter : public QObject {
public:
    WidthFitter(QObject* parent, std::function<void()> fit) : QObject(parent), fit_(std::move(fit))
    {
    }
    // Only watches: the event is passed on to the base class and so still reaches the viewport.
    // Show matters as well as Resize because applyColumnWidths narrows columns only while the view
    // is visible.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) fit_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fit_;
};

QTableView* newDetailsView()
{
    auto* view = new QTableView();
    // applyColumnWidths casts the horizontal header to Headings without a check, so no other
    // header type may be set on this view.
    view->setHorizontalHeader(new Headings(view));
    view->setItemDelegate(new CutTextTips(view));
    view->verticalHeader()->hide();
    // Hidden headings still carry the section sizes, so column widths work the same with or
    // without titles.
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    // One line of text per row, as a details view shows it.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    return view;
}

}  // namespace

ICnrCtl::Style ICnrCtl::defaultStyle()
{
    return visible | singleSelection;
}

ICnrCtl::ICnrCtl(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                 const Style& style)
    : IControl(newDetailsView(), id, parent, owner, rectangle, style),
      cnr_(std::make_unique<ContainerData>())
{
    // The cast holds because the base was given the widget made by newDetailsView.
    cnr_->view = static_cast<QTableView*>(widget());
    cnr_->view->setModel(&cnr_->model);
    // With both styles set, multipleSelection wins; with neither, selection is single.
    QAbstractItemView::SelectionMode mode =
        style.has(multipleSelection)   ? QAbstractItemView::MultiSelection
        : style.has(extendedSelection) ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection;
    cnr_->view->setSelectionMode(mode);
    cnr_->view->setTextElideMode(Qt::ElideRight);
    // A width the user drags a column to is the column's from now on.
    ContainerData* data = cnr_.get();
    cnr_->userResizes = QObject::connect(
        cnr_->view->horizontalHeader(), &QHeaderView::sectionResized,
        [data](int index, int, int width) {
            // Only sizes that did not come from applyColumnWidths are the user's. The index is
            // checked because the header may report a section for which the model has no column.
            if (data->applyingWidths || index < 0 ||
                static_cast<std::size_t>(index) >= data->model.columns.size())
                return;
            data->model.columns[static_cast<std::size_t>(index)]->userWidth_ = width;
        });
    cnr_->fitter = new WidthFitter(cnr_->view, [this] { applyColumnWidths(false); });
    // The filter sits on the viewport, not on the view, because the viewport's width is what the
    // columns are fitted to.
    cnr_->view->viewport()->installEventFilter(cnr_->fitter);
}

// The widget belongs to the base class and can outlive cnr_, so whatever calls back into this
// object or reads the model is cut first. Columns are only released, for their owner to keep;
// records are deleted unless another container still holds them.
ICnrCtl::~ICnrCtl()
{
    QObject::disconnect(cnr_->userResizes);
    delete cnr_->fitter.data();
    // The model dies with cnr_, before the base class is done with the view.
    if (cnr_->view && widget()) cnr_->view->setModel(nullptr);
    for (IContainerColumn* column : cnr_->model.columns) column->container_ = nullptr;
    releaseObjects(cnr_->model.rows);
}

// Drops this container's hold on each record and deletes those no container holds any more. A
// record in two containers survives the first release and goes with the second.
void ICnrCtl::releaseObjects(const std::vector<ICnrObj*>& records)
{
    for (ICnrObj* record : records) {
        auto& in = record->containers_;
        // This must come before the delete: the record's destructor calls forgetObject on each
        // container still listed, which would change the rows while they are being walked.
        in.erase(std::remove(in.begin(), in.end(), this), in.end());
        if (in.empty()) delete record;
    }
}

ICnrCtl& ICnrCtl::addColumn(IContainerColumn* column)
{
    if (column == nullptr) throw IInvalidParameter("no column to add");
    if (column->container_ == this) return *this;
    // A column stands in one container at a time, so adding it here moves it. Adding it again to
    // the same container does nothing and keeps its place.
    if (column->container_) column->container_->removeColumn(column);
    column->container_ = this;
    cnr_->model.addColumn(column);
    // Measures the contents as well, so the new column gets its width from the rows already there.
    refresh(false);
    return *this;
}

// Takes the column out without deleting it; a column that is not in this container is ignored.
ICnrCtl& ICnrCtl::removeColumn(IContainerColumn* column)
{
    auto& columns = cnr_->model.columns;
    auto found = std::find(columns.begin(), columns.end(), column);
    if (found != columns.end()) {
        cnr_->model.removeColumn(static_cast<int>(found - columns.begin()));
        column->container_ = nullptr;
    }
    return *this;
}

unsigned long ICnrCtl::columnCount() const
{
    return cnr_->model.columns.size();
}

// Gives null past the end, where cellText throws.
IContainerColumn* ICnrCtl::columnAt(unsigned long index) const
{
    return index < cnr_->model.columns.size() ? cnr_->model.columns[index] : nullptr;
}

ICnrCtl& ICnrCtl::showDetailsView()
{
    cnr_->detailsView = true;
    return *this;
}

IBase::Boolean ICnrCtl::isDetailsView() const
{
    return cnr_->detailsView;
}

ICnrCtl& ICnrCtl::showDetailsViewTitles(Boolean show)
{
    cnr_->titles = show;
    if (cnr_->view && widget()) cnr_->view->horizontalHeader()->setVisible(show);
    return *this;
}

ICnrCtl& ICnrCtl::hideDetailsViewTitles()
{
    return showDetailsViewTitles(false);
}
IBase::Boolean ICnrCtl::areDetailsViewTitlesVisible() const
{
    return cnr_->titles;
}

// A register is loaded by appending row after row, so neither check nor insertion at
// the end may walk the rows.
ICnrCtl& ICnrCtl::addObject(ICnrObj* newObject, ICnrObj* parentObject)
{
    checkNewObject(newObject, parentObject);
    // While the container is not drawn (a register being loaded) rows are appended
    // without a word to the view, which hears of them all at once: one insertion for
    // the load instead of one per row.
    if (!isUpdateEnabled() && !cnr_->model.rows.empty() && widget()) {
        // The first record does not come this way, even with updating off: the test for empty rows
        // sends it through insertObject, which puts the cursor on it.
        newObject->containers_.push_back(this);
        cnr_->model.appendQuietly(newObject);
        return *this;
    }
    insertObject(cnr_->model.rows.size(), newObject);
    return *this;
}

// A null afterObject inserts at the front. Otherwise the new record goes right behind the given
// one: after the row at index 2 it gets index 3. An unknown afterObject throws before anything is
// changed.
ICnrCtl& ICnrCtl::addObjectAfter(const ICnrObj* newObject, const ICnrObj* afterObject,
                                 ICnrObj* parentObject)
{
    checkNewObject(newObject, parentObject);
    auto& rows = cnr_->model.rows;
    std::size_t position = 0;
    if (afterObject != nullptr) {
        auto found = std::find(rows.begin(), rows.end(), afterObject);
        if (found == rows.end())
            throw IInvalidParameter("the record to insert after is not in the container");
        position = static_cast<std::size_t>(found - rows.begin()) + 1;
    }
    insertObject(position, newObject);
    return *this;
}

void ICnrCtl::checkNewObject(const ICnrObj* newObject, const ICnrObj* parentObject) const
{
    if (newObject == nullptr || parentObject != nullptr)
        throw IInvalidParameter("a details view takes records without a parent");
    // Searches the record's own short list of containers instead of the rows, so the cost does not
    // grow with the number of records.
    const auto& in = newObject->containers_;
    if (std::find(in.begin(), in.end(), this) != in.end())
        throw IInvalidRequest("the record is in the container already");
}

// Expects a record that has passed checkNewObject and a position from 0 to the number of rows. It
// keeps both sides in step: the record lists the container, and the model lists the record.
void ICnrCtl::insertObject(std::size_t position, const ICnrObj* newObject)
{
    // The container keeps the record; the const of the argument only says that
    // adding does not change the record's texts.
    auto* record = const_cast<ICnrObj*>(newObject);
    record->containers_.push_back(this);
    cnr_->model.insertRecord(static_cast<int>(position), record);
    // As on the original desktop, a container that gets its first record puts its
    // cursor there, so that a command on "the cursored record" acts on a row the
    // user sees highlighted.
    if (cnr_->model.rows.size() == 1 && widget() && !cnr_->view->currentIndex().isValid())
        setCursor(record);
}

// Takes the record out without deleting it, so the caller must see to a record that is then in no
// container. Null or a record from elsewhere is ignored.
ICnrCtl& ICnrCtl::removeObject(ICnrObj* object)
{
    if (object != nullptr && containsObject(object)) {
        forgetObject(object);
        auto& in = object->containers_;
        in.erase(std::remove(in.begin(), in.end(), this), in.end());
    }
    return *this;
}

ICnrCtl& ICnrCtl::deleteAllObjects()
{
    // One reset instead of a removal per row, which costs the view a walk each. The
    // reset gives the headings their default widths: the columns' come back at once.
    releaseObjects(cnr_->model.takeAllRecords());
    applyColumnWidths(false);
    return *this;
}

// Deletes the selected records, except those another container still holds, which only leave this
// one.
ICnrCtl& ICnrCtl::deleteSelectedObjects()
{
    // Collected first, because each removal changes the rows and the selection that the loop
    // reads.
    std::vector<ICnrObj*> selected;
    for (ICnrObj* record : cnr_->model.rows)
        if (isSelected(record)) selected.push_back(record);
    for (ICnrObj* record : selected) {
        removeObject(record);
        if (record->containers_.empty()) delete record;
    }
    return *this;
}

unsigned long ICnrCtl::objectCount() const
{
    return cnr_->model.rows.size();
}

ICnrObj* ICnrCtl::objectAt(unsigned long index) const
{
    return index < cnr_->model.rows.size() ? cnr_->model.rows[index] : nullptr;
}

IBase::Boolean ICnrCtl::containsObject(const ICnrObj* object) const
{
    const auto& rows = cnr_->model.rows;
    return std::find(rows.begin(), rows.end(), object) != rows.end();
}

// Null when there are no rows, so the fallback to row 0 below has a record to return.
ICnrObj* ICnrCtl::cursoredObject() const
{
    if (cnr_->model.rows.empty() || !widget()) return nullptr;
    QModelIndex current = cnr_->view->currentIndex();
    // An untouched container has its cursor on the first record.
    int row = current.isValid() ? current.row() : 0;
    return cnr_->model.rows[static_cast<std::size_t>(row)];
}

ICnrCtl& ICnrCtl::setCursor(const ICnrObj* object)
{
    // Rows appended while updating was off are unknown to the view until announced; an index to
    // one of them would mean nothing to it.
    cnr_->model.announce();
    const auto& rows = cnr_->model.rows;
    auto found = std::find(rows.begin(), rows.end(), object);
    if (found == rows.end()) throw IInvalidParameter("the record is not in the container");
    QModelIndex index = cnr_->model.index(static_cast<int>(found - rows.begin()), 0);
    // In single selection the selection follows the cursor.
    auto flags = cnr_->view->selectionMode() == QAbstractItemView::SingleSelection
                     ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                     : QItemSelectionModel::NoUpdate;
    // With multiple or extended selection only the cursor moves and the selected rows stay as they
    // are.
    cnr_->view->selectionModel()->setCurrentIndex(index, flags);
    return *this;
}

// Scrolls only if the row is out of view, and moves neither cursor nor selection. A record that is
// not in the container throws.
ICnrCtl& ICnrCtl::scrollToObject(const ICnrObj* object)
{
    cnr_->model.announce();
    const auto& rows = cnr_->model.rows;
    auto found = std::find(rows.begin(), rows.end(), object);
    if (found == rows.end()) throw IInvalidParameter("the record is not in the container");
    if (widget())
        cnr_->view->scrollTo(cnr_->model.index(static_cast<int>(found - rows.begin()), 0),
                             QAbstractItemView::EnsureVisible);
    return *this;
}

ICnrCtl& ICnrCtl::setSelected(const ICnrObj* object, Boolean selected)
{
    cnr_->model.announce();
    const auto& rows = cnr_->model.rows;
    auto found = std::find(rows.begin(), rows.end(), object);
    if (found == rows.end()) throw IInvalidParameter("the record is not in the container");
    QModelIndex index = cnr_->model.index(static_cast<int>(found - rows.begin()), 0);
    // Widens the one index in column 0 to its whole row, which is what isSelected asks about.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Rows;
    if (!selected)
        flags |= QItemSelectionModel::Deselect;
    else if (cnr_->view->selectionMode() == QAbstractItemView::SingleSelection)
        flags |= QItemSelectionModel::ClearAndSelect;
    else
        flags |= QItemSelectionModel::Select;
    // Uses select rather than setCurrentIndex, so the cursor stays where it was. In single
    // selection, selecting a row clears the earlier one.
    cnr_->view->selectionModel()->select(index, flags);
    return *this;
}

// Announces pending rows although it is const, since the selection model knows only announced
// ones. A record not in the container counts as not selected instead of throwing.
IBase::Boolean ICnrCtl::isSelected(const ICnrObj* object) const
{
    cnr_->model.announce();
    const auto& rows = cnr_->model.rows;
    auto found = std::find(rows.begin(), rows.end(), object);
    if (found == rows.end() || !widget()) return false;
    return cnr_->view->selectionModel()->isRowSelected(static_cast<int>(found - rows.begin()),
                                                       QModelIndex());
}

// Asks the column's reader directly, so the text is whole even where the view cuts it.
IString ICnrCtl::cellText(unsigned long row, unsigned long column) const
{
    if (row >= objectCount() || column >= columnCount()) throw IInvalidParameter("no such cell");
    return cnr_->model.columns[column]->textFor(*cnr_->model.rows[row]);
}

IWindow& ICnrCtl::refresh(Boolean immediate)
{
    cnr_->model.refreshAll();
    if (widget()) {
        // The view draws one grid for all columns: a single column with separators turns it on for
        // the others too.
        bool grid = std::any_of(cnr_->model.columns.begin(), cnr_->model.columns.end(),
                                [](const IContainerColumn* c) {
                                    return c->separators() != IContainerColumn::noSeparators;
                                });
        cnr_->view->setShowGrid(grid);
        applyColumnWidths(true);
    }
    return IWindow::refresh(immediate);
}

// Works out all widths first and sets the sized columns at the end. With measureContents false,
// columns sized by their contents are not measured again, which keeps a window resize from walking
// the rows.
void ICnrCtl::applyColumnWidths(bool measureContents)
{
    if (!widget()) return;
    QTableView& view = *cnr_->view;
    auto& headings = static_cast<Headings&>(*view.horizontalHeader());
    // Without this flag the resizes below would be taken for the user's drags and stored as user
    // widths, which would freeze the automatic ones.
    cnr_->applyingWidths = true;
    const auto& columns = cnr_->model.columns;
    // First the width each column asks for: sized columns from the text they were
    // given, never from the rows.
    std::vector<int> widths(columns.size());
    int fixedWidth = 0;
    int limitedWidth = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const IContainerColumn& column = *columns[i];
        const int index = static_cast<int>(i);
        if (column.sizing_ == IContainerColumn::Sizing::contents) {
            if (column.userWidth_ >= 0)
                headings.resizeSection(index, column.userWidth_);
            else if (measureContents)
                view.resizeColumnToContents(index);
            // Read back from the header, which may hold a width other than the one asked for.
            widths[i] = headings.sectionSize(index);
            fixedWidth += widths[i];
            continue;
        }
        const int needed = std::max(
            CutTextTips::textWidth(view, QString::fromLocal8Bit(column.sizingText_.c_str())),
            headings.headingWidth(index));
        int width = column.userWidth_ >= 0 ? column.userWidth_ : needed;
        if (column.sizing_ == IContainerColumn::Sizing::whole) {
            // With 80 pixels needed, a user width of 50 gives 80 here and one of 120 gives 120; a
            // limited column takes the 50 as it is.
            widths[i] = std::max(width, needed);
            fixedWidth += widths[i];
        } else {
            widths[i] = width;
            limitedWidth += width;
        }
    }
    // Then the columns that cut their texts give up what the window lacks, so that
    // the others stay in view; none narrower than its heading.
    const int available = view.viewport()->width() - fixedWidth;
    // Each limited column shrinks in proportion. With a viewport of 300 and 180 fixed, 120 remain;
    // wishes of 100 and 60 become 100 * 120 / 160 = 75 and 60 * 120 / 160 = 45. If nothing
    // remains, each falls back to its heading's width, and the columns together may then be wider
    // than the view. The wishes are not stored, so a wider window gives the widths back.
    if (view.isVisible() && limitedWidth > 0 && limitedWidth > available) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i]->sizing_ == IContainerColumn::Sizing::limited)
                widths[i] = std::max(
                    headings.headingWidth(static_cast<int>(i)),
                    static_cast<int>(qint64(widths[i]) * std::max(available, 0) / limitedWidth));
    }
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i]->sizing_ != IContainerColumn::Sizing::contents)
            headings.resizeSection(static_cast<int>(i), widths[i]);
    cnr_->applyingWidths = false;
}

// Called by a record's destructor as well as by removeObject, so it must not delete the record. A
// record without a row here is only struck from the list.
void ICnrCtl::forgetObject(ICnrObj* object)
{
    auto& rows = cnr_->model.rows;
    auto found = std::find(rows.begin(), rows.end(), object);
    if (found != rows.end()) cnr_->model.removeRecord(static_cast<int>(found - rows.begin()));
    auto& in = object->containers_;
    in.erase(std::remove(in.begin(), in.end(), this), in.end());
}
