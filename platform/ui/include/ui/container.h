#pragma once
// The container control in its details view: rows are ICnrObj records, columns are
// IContainerColumn objects that each show one text field of the records (or the
// record's icon text). The container owns the records it holds: deleting rows
// deletes the record objects.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "ui/control.h"
#include "ui/export.h"

class ICnrCtl;

// A container record. Derived rows keep their texts as IString members, which the
// columns show. A record's destructor takes it out of every container.
class KOBEL_UI_API ICnrObj : public IBase {
public:
    explicit ICnrObj(const IString& iconText = IString(), unsigned long icon = 0);
    ICnrObj(const ICnrObj&) = delete;
    ICnrObj& operator=(const ICnrObj&) = delete;
    virtual ~ICnrObj();

    IString iconText() const { return iconText_; }
    ICnrObj& setIconText(const IString& text);
    unsigned long icon() const { return icon_; }

    // Storage for records: derived classes route their allocation and release
    // operators here, as the container's records come from the container's heap.
    static void* newRecord(std::size_t size);
    static void deleteRecord(void* record);

private:
    friend class ICnrCtl;
    IString iconText_;
    unsigned long icon_;
    std::vector<ICnrCtl*> containers_;
};

class KOBEL_UI_API IContainerColumn : public IBase {
public:
    enum DataSource { isIconViewText, isIcon };
    enum HorizontalAlignment { left = 0, centered = 1, right = 2 };
    enum Separators {
        noSeparators = 0,
        horizontalSeparator = 1,
        verticalSeparator = 2,
        bothSeparators = 3
    };
    friend constexpr Separators operator|(Separators a, Separators b)
    {
        return static_cast<Separators>(static_cast<int>(a) | static_cast<int>(b));
    }

    // A column showing the record's icon text.
    explicit IContainerColumn(DataSource source = isIconViewText);
    // A column showing an IString member of the record type Row (the field's
    // position in the row object, as a member pointer: &Row::amount).
    template <class Row>
    explicit IContainerColumn(IString Row::*field)
        : IContainerColumn(Reader([field](const ICnrObj& record) {
              const Row* row = dynamic_cast<const Row*>(&record);
              return row ? row->*field : IString();
          }))
    {
    }
    IContainerColumn(const IContainerColumn&) = delete;
    IContainerColumn& operator=(const IContainerColumn&) = delete;
    virtual ~IContainerColumn();

    IContainerColumn& setHeadingText(const IString& text);
    IString headingText() const { return heading_; }
    IContainerColumn& showSeparators(Separators separators = bothSeparators);
    IContainerColumn& hideSeparators();
    Separators separators() const { return separators_; }
    IContainerColumn& justifyData(HorizontalAlignment alignment);
    HorizontalAlignment dataAlignment() const { return alignment_; }
    IContainerColumn& justifyHeading(HorizontalAlignment alignment);
    HorizontalAlignment headingAlignment() const { return headingAlignment_; }

    // How wide the column is. By default it fits the texts it shows when the container
    // is refreshed. sizeToText makes it wide enough for this text (the widest its values
    // can be) and its heading, whatever the rows hold; the user may widen it, never
    // narrow it below that. limitToText starts it as wide as this text (or its heading);
    // a longer value is cut with an ellipsis and shown whole in a tool tip. A width the
    // user gives a column by dragging stays with the column.
    IContainerColumn& sizeToText(const IString& widest);
    IContainerColumn& limitToText(const IString& sample);
    // The width the user dragged the column to, in pixels; 0 while there is none.
    unsigned long userWidth() const { return userWidth_ < 0 ? 0 : unsigned(userWidth_); }
    // Gives the column a width as the user's drag would (0 forgets it), so that a
    // window made again can show the widths its user chose before.
    IContainerColumn& setUserWidth(unsigned long pixels);
    // Whether a value wider than the column is cut and shown whole in a tool tip.
    Boolean cutsLongTexts() const { return sizing_ == Sizing::limited; }

    // The text this column shows for a record.
    IString textFor(const ICnrObj& record) const;

private:
    using Reader = std::function<IString(const ICnrObj&)>;
    explicit IContainerColumn(Reader reader);
    friend class ICnrCtl;
    enum class Sizing { contents, whole, limited };
    Sizing sizing_ = Sizing::contents;
    IString sizingText_;
    int userWidth_ = -1;  // pixels, once the user has dragged the column
    Reader reader_;
    IString heading_;
    Separators separators_ = noSeparators;
    HorizontalAlignment alignment_ = left;
    HorizontalAlignment headingAlignment_ = left;
    ICnrCtl* container_ = nullptr;
};

// Container styles and attributes.
inline constexpr unsigned long CCS_SINGLESEL = 0x0001;
inline constexpr unsigned long CCS_EXTENDSEL = 0x0002;
inline constexpr unsigned long CCS_MULTIPLESEL = 0x0004;

class KOBEL_UI_API ICnrCtl : public IControl {
public:
    static constexpr Style singleSelection{CCS_SINGLESEL};
    static constexpr Style extendedSelection{CCS_EXTENDSEL};
    static constexpr Style multipleSelection{CCS_MULTIPLESEL};
    // Visible, single selection.
    static Style defaultStyle();

    ICnrCtl(unsigned long id, IWindow* parent, IWindow* owner,
            const IRectangle& rectangle = IRectangle(), const Style& style = defaultStyle());
    // Deletes the records that belong to no other container.
    ~ICnrCtl() override;

    // Columns are not owned; a column stays valid while the container shows it.
    ICnrCtl& addColumn(IContainerColumn* column);
    ICnrCtl& removeColumn(IContainerColumn* column);
    unsigned long columnCount() const;
    IContainerColumn* columnAt(unsigned long index) const;

    ICnrCtl& showDetailsView();
    Boolean isDetailsView() const;
    ICnrCtl& showDetailsViewTitles(Boolean show = true);
    ICnrCtl& hideDetailsViewTitles();
    Boolean areDetailsViewTitlesVisible() const;

    // Appends the record at the end (the parent argument exists for tree views and must be null).
    ICnrCtl& addObject(ICnrObj* newObject, ICnrObj* parentObject = nullptr);
    // Inserts the record after afterObject (at the front when it is null).
    ICnrCtl& addObjectAfter(const ICnrObj* newObject, const ICnrObj* afterObject,
                            ICnrObj* parentObject = nullptr);
    // Takes the record out without deleting it.
    ICnrCtl& removeObject(ICnrObj* object);
    // Takes every record out and deletes those that are in no other container.
    ICnrCtl& deleteAllObjects();
    // The same for the selected records.
    ICnrCtl& deleteSelectedObjects();

    unsigned long objectCount() const;
    ICnrObj* objectAt(unsigned long index) const;
    Boolean containsObject(const ICnrObj* object) const;
    // The record that holds the cursor, or null in an empty container. A container
    // puts its cursor on its first record when it gets one.
    ICnrObj* cursoredObject() const;
    // Puts the cursor on the record; in single selection the record is selected too.
    ICnrCtl& setCursor(const ICnrObj* object);
    // Scrolls the view as little as it takes to show the record whole.
    ICnrCtl& scrollToObject(const ICnrObj* object);
    ICnrCtl& setSelected(const ICnrObj* object, Boolean selected = true);
    Boolean isSelected(const ICnrObj* object) const;
    // The text shown in a cell, as the user sees it.
    IString cellText(unsigned long row, unsigned long column) const;

    // Redraws the rows with the records' present texts; immediate false defers the
    // drawing to the next paint.
    IWindow& refresh(Boolean immediate = false) override;

private:
    friend class ICnrObj;
    friend class IContainerColumn;
    struct ContainerData;
    std::unique_ptr<ContainerData> cnr_;
    void forgetObject(ICnrObj* object);
    // Gives every column its width: the user's, or the one its sizing asks for.
    void applyColumnWidths(bool measureContents);
    // Refuses what a details view cannot take: no record, a parent, a record it holds already.
    void checkNewObject(const ICnrObj* newObject, const ICnrObj* parentObject) const;
    void insertObject(std::size_t position, const ICnrObj* newObject);
    // Lets go of records taken out of the view, deleting those in no other container.
    void releaseObjects(const std::vector<ICnrObj*>& records);
};
