/*
 * A navigation bar of four arrow buttons around a caption, over a RecordCursor on one table of a
 * PoolStore. Text boxes and labels bound to fields show the current record, and each box remembers
 * the text it was last given, so an edit is any difference from that. Moves pass through
 * recordChange, which raises Validate, writes edits back if allowed, moves the cursor and
 * redisplays. setSource must come before bind, open and most other members, which use m_cursor
 * without checking it.
 */
#include "data/datacontrol.h"

#include "core/runtimeerror.h"

#include "platform/label.h"
#include "platform/textbox.h"
#include "platform/guarded.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace corvane {

DataControl::DataControl(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(caption);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_first = arrowButton(Qt::LeftArrow, QStringLiteral("First record"));
    m_previous = arrowButton(Qt::LeftArrow, QStringLiteral("Previous record"));
    m_next = arrowButton(Qt::RightArrow, QStringLiteral("Next record"));
    m_last = arrowButton(Qt::RightArrow, QStringLiteral("Last record"));
    m_first->setText(QStringLiteral("|<"));
    // The text-only style shows the |< and >| text in place of the arrow these buttons were given.
    m_first->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_last->setText(QStringLiteral(">|"));
    m_last->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_caption = PlainLabel(caption, this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    m_caption->setAutoFillBackground(true);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_next);
    layout->addWidget(m_last);
    setAccessibleName(caption);

    // The arrows never leave the table: previous on the first record and next on the last
    // stay there; from no record at all they bring the student back to one.
    connect(m_first, &QToolButton::clicked, this, Guarded([this](bool) { MoveFirst(); }));
    connect(m_last, &QToolButton::clicked, this, Guarded([this](bool) { MoveLast(); }));
    connect(m_previous, &QToolButton::clicked, this, Guarded([this](bool) {
        // Unlike MovePrevious and MoveNext, the buttons clamp the index: with count 5, an index of
        // -1 becomes 0 and 5 becomes 4.
        const int target = std::clamp(m_cursor->previousIndex(), 0, m_cursor->count() - 1);
        recordChange(ActionMovePrevious, [this, target] { m_cursor->moveTo(target); });
    }));
    connect(m_next, &QToolButton::clicked, this, Guarded([this](bool) {
        const int target = std::clamp(m_cursor->nextIndex(), 0, m_cursor->count() - 1);
        recordChange(ActionMoveNext, [this, target] { m_cursor->moveTo(target); });
    }));
}

DataControl::~DataControl() = default;

// Buttons take no keyboard focus, so clicking one leaves focus where it was; each has a fixed
// width of 18 and stretches to the bar's height.
QToolButton *DataControl::arrowButton(Qt::ArrowType arrow, const QString &name)
{
    auto *button = new QToolButton(this);
    button->setArrowType(arrow);
    button->setAccessibleName(name);
    button->setToolTip(PlainToolTip(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setFixedWidth(18);
    return button;
}

void DataControl::setSource(std::shared_ptr<PoolStore> store, const TableSpec &table)
{
    m_cursor = std::make_unique<RecordCursor>(std::move(store), table);
}

int DataControl::fieldIndex(const QString &field) const
{
    // The field name must match exactly, letter case included; a name the table lacks fails when
    // binding, not later.
    const int index = static_cast<int>(m_cursor->table().fields.indexOf(field));
    if (index < 0)
        throw RuntimeError(QStringLiteral("Table %1 has no field %2 to bind.")
                               .arg(m_cursor->table().name, field));
    return index;
}

void DataControl::bind(TextBox *box, const QString &field)
{
    // A box binding starts with empty given text, and its control pointer is the box itself.
    m_bindings.push_back(Binding{box, box, nullptr, fieldIndex(field), QString()});
}

void DataControl::bind(Label *label, const QString &field)
{
    m_bindings.push_back(Binding{label, nullptr, label, fieldIndex(field), QString()});
}

void DataControl::open()
{
    // Moving to record 0 through recordChange raises Validate with ActionMoveFirst, as any move
    // does.
    m_cursor->load();
    recordChange(ActionMoveFirst, [this] { m_cursor->moveTo(0); });
}

bool DataControl::hasCurrentRecord() const
{
    return m_cursor && m_cursor->hasCurrent();
}

bool DataControl::isAdding() const
{
    return m_cursor && m_cursor->isAdding();
}

DataControl::Validation DataControl::raiseValidate(int action)
{
    int save = 1;
    Q_EMIT Validate(action, save);
    // The move goes ahead unless action equals ActionCancel after the signal; save starts at 1,
    // and only a zero from a handler skips the write-back.
    return Validation{action != ActionCancel, save != 0};
}

std::map<int, QString> DataControl::editedFields() const
{
    std::map<int, QString> edited;
    for (const Binding &binding : m_bindings) {
        if (binding.box && binding.control && binding.given != binding.box->text())
            edited[binding.field] = binding.box->text();
    }
    return edited;
}

void DataControl::forgetEdits()
{
    for (Binding &binding : m_bindings) {
        if (binding.box && binding.control)
            binding.given = binding.box->text();
    }
}

QStringList DataControl::pendingValues() const
{
    QStringList values;
    // One entry per table field; fields without a bound box stay empty.
    for (qsizetype i = 0; i < m_cursor->table().fields.size(); ++i)
        values << QString();
    // Each field takes the text of the first text box bound to it.
    std::vector<bool> taken(static_cast<size_t>(values.size()), false);
    for (const Binding &binding : m_bindings) {
        if (binding.box && binding.control && !taken[static_cast<size_t>(binding.field)]) {
            values[binding.field] = binding.box->text();
            taken[static_cast<size_t>(binding.field)] = true;
        }
    }
    return values;
}

void DataControl::writeBack()
{
    const std::map<int, QString> edited = editedFields();
    if (edited.empty())
        return;
    // A new record stores every bound field, not just the edited ones.
    if (m_cursor->isAdding())
        m_cursor->storeAdded(pendingValues());
    else if (m_cursor->hasCurrent())
        m_cursor->storeChanges(edited);
    // With no record current, typed text has nowhere to go; the boxes are read-only then.
}

void DataControl::recordChange(int action, const std::function<void()> &move)
{
    if (!m_cursor)
        return;
    const Validation validation = raiseValidate(action);
    if (!validation.proceed)
        return;
    if (validation.save)
        writeBack();
    // The move comes after the write-back, so edits go to the record they were typed on, and
    // showCurrent then fills the controls from the new one.
    move();
    showCurrent();
}

void DataControl::showCurrent()
{
    const QStringList &values = m_cursor->values();
    std::vector<TextBox *> changed;
    for (Binding &binding : m_bindings) {
        if (!binding.control)
            continue;
        const QString &value = values.at(binding.field);
        if (binding.label) {
            binding.label->setText(value);
        } else {
            const QString before = binding.box->text();
            binding.box->setTextQuietly(value);
            // What the box holds right after it was given the field: an edit is a difference from this.
            binding.given = binding.box->text();
            if (binding.box->text() != before)
                changed.push_back(binding.box);
        }
    }
    // Change signals wait until every binding is filled, so handlers see the whole record; a box
    // whose text did not change gets none.
    for (TextBox *box : changed)
        Q_EMIT box->Change();
    Q_EMIT Reposition();
}

void DataControl::FindFirst(const QString &field, const QString &value)
{
    const std::optional<int> found = m_cursor->findFirst(fieldIndex(field), value);
    // No match leaves the record where it was and raises no Validate.
    m_noMatch = !found;
    if (found)
        recordChange(ActionFind, [this, index = *found] { m_cursor->moveTo(index); });
}

void DataControl::MoveFirst()
{
    recordChange(ActionMoveFirst, [this] { m_cursor->moveTo(0); });
}

void DataControl::MoveNext()
{
    // The index is passed unclamped, unlike the Next button's.
    recordChange(ActionMoveNext, [this] { m_cursor->moveTo(m_cursor->nextIndex()); });
}

void DataControl::MovePrevious()
{
    recordChange(ActionMovePrevious, [this] { m_cursor->moveTo(m_cursor->previousIndex()); });
}

void DataControl::MoveLast(int)
{
    recordChange(ActionMoveLast, [this] { m_cursor->moveTo(m_cursor->count() - 1); });
}

void DataControl::AddNew()
{
    recordChange(ActionAddNew, [this] { m_cursor->beginAdd(); });
}

// The arguments are unused, the save flag from Validate is ignored, and the values stored are all
// bound fields.
void DataControl::Update(int, bool)
{
    if (!m_cursor->isAdding())
        throw RuntimeError(QStringLiteral("Update without AddNew: no new record is pending."));
    if (!raiseValidate(ActionUpdate).proceed)
        return;
    m_cursor->storeAdded(pendingValues());
    showCurrent();
}

void DataControl::CancelUpdate()
{
    if (!m_cursor || !m_cursor->isAdding())
        return;
    // Cancelling raises no Validate.
    m_cursor->cancelAdd();
    showCurrent();
}

void DataControl::Delete()
{
    if (!m_cursor->hasCurrent())
        throw RuntimeError(QStringLiteral("No current record to delete."));
    if (!raiseValidate(ActionDelete).proceed)
        return;
    m_cursor->removeCurrent();
    showCurrent();
}

void DataControl::Refresh()
{
    // Reloading inside the move means edits are written back before the table is read again.
    recordChange(ActionRefresh, [this] {
        m_cursor->load();
        m_cursor->moveTo(0);
    });
}

void DataControl::SaveEdits()
{
    // Stores edits without raising Validate, then takes the boxes' texts as given so the same
    // edits are not stored twice.
    if (m_cursor && !m_cursor->isAdding() && m_cursor->hasCurrent()) {
        m_cursor->storeChanges(editedFields());
        for (Binding &binding : m_bindings) {
            if (binding.box && binding.control)
                binding.given = binding.box->text();
        }
    }
}

void DataControl::ClearCurrent(int action)
{
    // Passing -1 to moveTo, under whatever action the caller names.
    recordChange(action, [this] { m_cursor->moveTo(-1); });
}

} // namespace corvane
