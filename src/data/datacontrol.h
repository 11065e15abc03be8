#pragma once

#include "pool/recordcursor.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;

namespace corvane {

class Label;
class TextBox;

// The action a Validate event announces.
enum DataAction {
    ActionCancel = 0, // set by a Validate handler: the operation does not happen
    ActionMoveFirst = 1,
    ActionMovePrevious = 2,
    ActionMoveNext = 3,
    ActionMoveLast = 4,
    ActionAddNew = 5,
    ActionUpdate = 6,
    ActionDelete = 7,
    ActionFind = 8,
    ActionRefresh = 9,
};

// A data control: one record cursor, the controls bound to its fields and, when visible, the
// navigation bar (first, previous, next, last around its caption). It alone performs the record
// change: Validate, write back what was edited, move, give every bound control its field, then
// raise the Change event of each bound text box whose text changed.
class DataControl : public QWidget
{
    Q_OBJECT
public:
    DataControl(const QString &caption, QWidget *parent);
    ~DataControl() override;

    void setSource(std::shared_ptr<PoolStore> store, const TableSpec &table);
    void bind(TextBox *box, const QString &field);
    void bind(Label *label, const QString &field);

    // Opens the table and makes its first record current by a record change.
    void open();

    // Operations of the record set.
    void FindFirst(const QString &field, const QString &value);
    bool NoMatch() const { return m_noMatch; }
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast(int options = 0);
    void AddNew();
    void Update(int type = 1, bool force = false);
    // Drops the pending new record: nothing is stored, and the record current before it shows.
    void CancelUpdate();
    void Delete();
    // Opens the record set again from the table; its first record becomes current.
    void Refresh();

    bool hasCurrentRecord() const;
    bool isAdding() const;
    RecordCursor &cursor() { return *m_cursor; }

    // Stores what was typed into the bound boxes of the current record now, without moving.
    void SaveEdits();
    // Whether something was typed into a bound box of the current record since it became current.
    bool hasEdits() const { return !editedFields().empty(); }
    // Forgets that it was typed, so that nothing of it is written back: for a caller that keeps it
    // another way (the file it belongs to was replaced, and its record may be another's now).
    void forgetEdits();
    // Leaves the current record (storing its edits) for no record at all: the bound controls
    // show empty and take nothing back until the next move.
    void ClearCurrent(int action);

    QToolButton *firstButton() const { return m_first; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }

Q_SIGNALS:
    // Raised before another record becomes current, before Update and before Delete. A handler
    // that sets action to ActionCancel stops the operation; one that sets save to 0 drops what
    // was typed. Handlers report their own errors: nothing may be thrown through a signal.
    void Validate(int &action, int &save);
    // Raised after the bound controls show the record the cursor now stands on.
    void Reposition();

private:
    struct Binding
    {
        QPointer<QWidget> control;
        TextBox *box = nullptr;
        Label *label = nullptr;
        int field = -1;
        // What a text box held right after it was given its field: an edit differs from it.
        QString given;
    };

    void recordChange(int action, const std::function<void()> &move);
    struct Validation
    {
        bool proceed = true;
        bool save = true;
    };
    Validation raiseValidate(int action);
    void writeBack();
    std::map<int, QString> editedFields() const;
    QStringList pendingValues() const;
    void showCurrent();
    int fieldIndex(const QString &field) const;
    QToolButton *arrowButton(Qt::ArrowType arrow, const QString &name);

    std::unique_ptr<RecordCursor> m_cursor;
    std::vector<Binding> m_bindings;
    bool m_noMatch = false;
    QLabel *m_caption = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
};

} // namespace corvane
