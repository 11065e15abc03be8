#include "platform/dialogs.h"

#include "platform/guarded.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace corvane {

namespace {
Dialogs *g_installed = nullptr;
}

Dialogs &Dialogs::current()
{
    static QtDialogs real;
    return g_installed ? *g_installed : real;
}

void Dialogs::install(Dialogs *dialogs)
{
    g_installed = dialogs;
}

void QtDialogs::messageBox(const QString &prompt)
{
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
    box.setDetailedText(details);
    box.setAccessibleName(QString::fromLatin1(kApplicationTitle));
    box.setAccessibleDescription(prompt);
    box.exec();
}

QString QtDialogs::inputBox(const QString &prompt)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromLatin1(kApplicationTitle));
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(QString());
    // Enter is OK and Escape is Cancel, as QDialog already does.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

std::unique_ptr<QInputDialog> MakeTextDialog(const QString &prompt)
{
    auto dialog = std::make_unique<QInputDialog>(QApplication::activeWindow());
    dialog->setWindowTitle(QString::fromLatin1(kApplicationTitle));
    dialog->setLabelText(prompt);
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
    return box.clickedButton() == yes;
}

int QtDialogs::choose(const QString &prompt, const QStringList &items, int offered)
{
    bool ok = false;
    const QString chosen = QInputDialog::getItem(QApplication::activeWindow(), QString::fromLatin1(kApplicationTitle),
                                                 prompt, items, offered, false, &ok);
    return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

void MsgBox(const QString &prompt)
{
    Dialogs::current().messageBox(prompt);
}

void MsgBoxWithDetails(const QString &prompt, const QString &details)
{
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

int ChooseItem(const QString &prompt, const QStringList &items, int offered)
{
    return Dialogs::current().choose(prompt, items, offered);
}

void ReportUntrapped(const std::exception &error)
{
    if (auto *runtime = dynamic_cast<const RuntimeError *>(&error))
        MsgBox(runtime->message());
    else
        MsgBox(QStringLiteral("Unexpected error: %1").arg(QString::fromLocal8Bit(error.what())));
}

} // namespace corvane
