/*
 * Modal boxes sit behind a replaceable Dialogs object. Each free function asks Dialogs::current(),
 * which gives the installed implementation if there is one and the real QtDialogs otherwise. Each
 * QtDialogs box is built on the stack over the active window, shows its text as plain text,
 * carries the application title and runs to completion before returning its answer.
 */
#include "platform/dialogs.h"

#include "platform/guarded.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace corvane {

namespace {
// Null means the real dialogs are in use; the installed object is not owned here.
Dialogs *g_installed = nullptr;
}

Dialogs &Dialogs::current()
{
    // Built on first use and kept until the program exits, so it serves whenever nothing is
    // installed.
    static QtDialogs real;
    return g_installed ? *g_installed : real;
}

void Dialogs::install(Dialogs *dialogs)
{
    // The caller keeps the object alive while it is installed, or installs nullptr before
    // destroying it.
    g_installed = dialogs;
}

void QtDialogs::messageBox(const QString &prompt)
{
    // Plain text, so characters in the prompt are shown as written; the accessible description
    // lets a screen reader read the prompt.
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), prompt,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setAccessibleName(QString::fromLatin1(kApplicationTitle));
    box.setAccessibleDescription(prompt);
    box.exec();
}

void QtDialogs::detailsBox(const QString &prompt, const QString &details)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), prompt,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // The details go behind the box's details button, and the prompt stays the main text.
    box.setDetailedText(details);
    box.setAccessibleName(QString::fromLatin1(kApplicationTitle));
    box.setAccessibleDescription(prompt);
    box.exec();
}

namespace {

// A prompt may name a question number from the pool: read as written, never as markup.
void usePlainPrompt(QInputDialog &dialog, const QString &prompt)
{
    dialog.setLabelText(prompt);
    // Every label in the dialog is switched, because QInputDialog does not hand out its own label.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace

QString QtDialogs::inputBox(const QString &prompt)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromLatin1(kApplicationTitle));
    usePlainPrompt(dialog, prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(QString());
    // Enter is OK and Escape is Cancel, as QDialog already does.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

std::unique_ptr<QInputDialog> MakeTextDialog(const QString &prompt)
{
    // The caller owns the dialog, and it is deleted when the pointer goes; the plain-text edit
    // option makes the input several lines long.
    auto dialog = std::make_unique<QInputDialog>(QApplication::activeWindow());
    dialog->setWindowTitle(QString::fromLatin1(kApplicationTitle));
    usePlainPrompt(*dialog, prompt);
    dialog->setOptions(QInputDialog::UsePlainTextEditForTextInput);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextValue(QString());
    return dialog;
}

QString QtDialogs::textBox(const QString &prompt)
{
    const std::unique_ptr<QInputDialog> dialog = MakeTextDialog(prompt);
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    return dialog->textValue();
}

bool QtDialogs::questionBox(const QString &prompt)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), prompt,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // No is the default, so pressing Enter does not confirm.
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setAccessibleName(QString::fromLatin1(kApplicationTitle));
    box.setAccessibleDescription(prompt);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::offerBox(const QString &prompt, const QString &accept, const QString &decline)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton *yes = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(decline, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.setTextFormat(Qt::PlainText);
    box.setAccessibleName(QString::fromLatin1(kApplicationTitle));
    box.setAccessibleDescription(prompt);
    box.exec();
    // Escape, the close box or any way out other than the accept button gives false.
    return box.clickedButton() == yes;
}

int QtDialogs::buttonsBox(const QString &prompt, const QStringList &buttons, int escape)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QList<QPushButton *> added;
    for (int i = 0; i < buttons.size(); ++i) {
        // The roles place the buttons as the desktop does: the default as its accept button,
        // Escape's as its reject button.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                             : i == escape ? QMessageBox::RejectRole
                                                           : QMessageBox::ActionRole;
        added << box.addButton(buttons.at(i), role);
    }
    if (!added.isEmpty())
        box.setDefaultButton(added.first());
    // An escape outside the list sets no Escape button.
    if (escape >= 0 && escape < added.size())
        box.setEscapeButton(added.at(escape));
    box.setTextFormat(Qt::PlainText);
    box.setAccessibleName(QString::fromLatin1(kApplicationTitle));
    box.setAccessibleDescription(prompt);
    box.exec();
    // Every added button is a QPushButton, so the cast matches them; no clicked button gives -1,
    // and the result then falls back to escape.
    const int clicked = static_cast<int>(added.indexOf(static_cast<QPushButton *>(box.clickedButton())));
    return clicked >= 0 ? clicked : escape;
}

QDate QtDialogs::dateBox(const QString &prompt, const QDate &earliest)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromLatin1(kApplicationTitle));
    dialog.setAccessibleName(QString::fromLatin1(kApplicationTitle));
    dialog.setAccessibleDescription(prompt);
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(prompt, &dialog);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // Wide enough for a line of some words, not only the calendar's width.
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 48);
    // A month to see and click a day in; the arrow keys move by days, Page Up and Down by months.
    auto *calendar = new QCalendarWidget(&dialog);
    // Days before earliest cannot be selected, and the calendar opens on earliest.
    calendar->setMinimumDate(earliest);
    calendar->setSelectedDate(earliest);
    // The days before it cannot be chosen: greyed as the other months' days are.
    QTextCharFormat before;
    before.setForeground(calendar->palette().brush(QPalette::Disabled, QPalette::Text));
    // A month page shows six weeks, 42 days, so greying the 42 days before earliest covers every
    // earlier day that the first page can show.
    for (QDate day = earliest.addDays(-42); day < earliest; day = day.addDays(1))
        calendar->setDateTextFormat(day, before);
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setAccessibleName(prompt);
    label->setBuddy(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(label);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Enter or a double-click on a day chooses it, as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    calendar->setFocus();
    // Cancel gives a default QDate, which is invalid.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return calendar->selectedDate();
}

int QtDialogs::choose(const QString &prompt, const QStringList &items, int offered)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromLatin1(kApplicationTitle));
    usePlainPrompt(dialog, prompt);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // An offered index outside the list is ignored, and the dialog's own first item shows.
    if (offered >= 0 && offered < items.size())
        dialog.setTextValue(items.at(offered));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // The index comes from the chosen text, so when two items are the same the first one's index
    // is returned.
    return static_cast<int>(items.indexOf(dialog.textValue()));
}

void MsgBox(const QString &prompt)
{
    Dialogs::current().messageBox(prompt);
}

void MsgBoxWithDetails(const QString &prompt, const QString &details)
{
    // Empty details fall back to the plain message box, with no details button.
    if (details.isEmpty())
        Dialogs::current().messageBox(prompt);
    else
        Dialogs::current().detailsBox(prompt, details);
}

QString InputBox(const QString &prompt)
{
    return Dialogs::current().inputBox(prompt);
}

QString InputText(const QString &prompt)
{
    return Dialogs::current().textBox(prompt);
}

bool AskYesNo(const QString &prompt)
{
    return Dialogs::current().questionBox(prompt);
}

bool Offer(const QString &prompt, const QString &accept, const QString &decline)
{
    return Dialogs::current().offerBox(prompt, accept, decline);
}

int AskAmong(const QString &prompt, const QStringList &buttons, int escape)
{
    return Dialogs::current().buttonsBox(prompt, buttons, escape);
}

QDate InputDate(const QString &prompt, const QDate &earliest)
{
    return Dialogs::current().dateBox(prompt, earliest);
}

int ChooseItem(const QString &prompt, const QStringList &items, int offered)
{
    return Dialogs::current().choose(prompt, items, offered);
}

void ReportUntrapped(const std::exception &error)
{
    // A RuntimeError shows its own message alone; any other exception has its what() read as local
    // 8-bit text after a prefix.
    if (auto *runtime = dynamic_cast<const RuntimeError *>(&error))
        MsgBox(runtime->message());
    else
        MsgBox(QStringLiteral("Unexpected error: %1").arg(QString::fromLocal8Bit(error.what())));
}

} // namespace corvane
