#pragma once

#include <QString>

namespace corvane {

inline constexpr auto kApplicationTitle = "Corvane";

// The modal message box (OK only, no icon) and input box (OK and Cancel) that every handler uses.
// Both carry the application title. Tests install a scripted implementation.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    virtual void messageBox(const QString &prompt) = 0;
    // A message with more behind a "Show Details..." button (a tool's own lines, say).
    virtual void detailsBox(const QString &prompt, const QString &details) { messageBox(prompt); (void)details; }
    // The typed text, or the empty text on Cancel.
    virtual QString inputBox(const QString &prompt) = 0;
    // A question with Yes and No; No is the default button. True for Yes.
    virtual bool questionBox(const QString &prompt) = 0;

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
    bool questionBox(const QString &prompt) override;
};

void MsgBox(const QString &prompt);
void MsgBoxWithDetails(const QString &prompt, const QString &details);
QString InputBox(const QString &prompt);
bool AskYesNo(const QString &prompt);

} // namespace corvane
