#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class QInputDialog;

namespace corvane {

inline constexpr auto kApplicationTitle = "Corvane";

// The modal boxes every handler and window uses: message (OK only, no icon), input (OK and
// Cancel), yes or no, and a choice among items. All carry the application title. Tests install a
// scripted implementation.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    virtual void messageBox(const QString &prompt) = 0;
    // A message with more behind a "Show Details..." button (a tool's own lines, say).
    virtual void detailsBox(const QString &prompt, const QString &details) { messageBox(prompt); (void)details; }
    // The typed text, or the empty text on Cancel.
    virtual QString inputBox(const QString &prompt) = 0;
    // The same for a text of several lines and any length (a note): Enter starts a new line.
    virtual QString textBox(const QString &prompt) { return inputBox(prompt); }
    // A question with Yes and No; No is the default button. True for Yes.
    virtual bool questionBox(const QString &prompt) = 0;
    // A question whose two answers are named by their buttons; `accept` is the default button
    // and Escape gives `decline`. True for `accept`.
    virtual bool offerBox(const QString &prompt, const QString &accept, const QString &decline)
    {
        (void)accept, (void)decline;
        return questionBox(prompt);
    }
    // A question answered by one of several buttons, named in order: the first is the default
    // button, and Escape (or the close box) gives the one at `escape`. The index of the button.
    // Dialogs that do not script it give `escape`.
    virtual int buttonsBox(const QString &prompt, const QStringList &buttons, int escape)
    {
        (void)prompt, (void)buttons;
        return escape;
    }
    // A day, none before `earliest`, which is the day shown first; invalid on Cancel. Dialogs that
    // do not script it cancel.
    virtual QDate dateBox(const QString &prompt, const QDate &earliest)
    {
        (void)prompt, (void)earliest;
        return {};
    }
    // The index of the chosen item, or -1 on Cancel; `offered` is the item shown first. Dialogs
    // that do not script choices cancel them.
    virtual int choose(const QString &prompt, const QStringList &items, int offered)
    {
        (void)prompt, (void)items, (void)offered;
        return -1;
    }

    static Dialogs &current();
    // Installs another implementation (not owned); nullptr restores the real dialogs.
    static void install(Dialogs *dialogs);
};

// The real dialogs: QMessageBox and QInputDialog over the active window.
class QtDialogs : public Dialogs
{
public:
    void messageBox(const QString &prompt) override;
    void detailsBox(const QString &prompt, const QString &details) override;
    QString inputBox(const QString &prompt) override;
    QString textBox(const QString &prompt) override;
    bool questionBox(const QString &prompt) override;
    bool offerBox(const QString &prompt, const QString &accept, const QString &decline) override;
    int buttonsBox(const QString &prompt, const QStringList &buttons, int escape) override;
    QDate dateBox(const QString &prompt, const QDate &earliest) override;
    int choose(const QString &prompt, const QStringList &items, int offered) override;
};

// The dialog of QtDialogs::textBox: a plain text editor without the 32,767 characters of a line
// field.
std::unique_ptr<QInputDialog> MakeTextDialog(const QString &prompt);

void MsgBox(const QString &prompt);
void MsgBoxWithDetails(const QString &prompt, const QString &details);
QString InputBox(const QString &prompt);
QString InputText(const QString &prompt);
bool AskYesNo(const QString &prompt);
// A question answered by a button of its own, `accept` the default: true for `accept`.
bool Offer(const QString &prompt, const QString &accept, const QString &decline);
// A question answered by one of `buttons`, the first the default and `escape` Escape's: its index.
int AskAmong(const QString &prompt, const QStringList &buttons, int escape);
// A day from `earliest` on, or invalid for Cancel.
QDate InputDate(const QString &prompt, const QDate &earliest);
int ChooseItem(const QString &prompt, const QStringList &items, int offered);

} // namespace corvane
