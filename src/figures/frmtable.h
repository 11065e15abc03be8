#pragma once

#include <QWidget>

class QTextBrowser;

namespace corvane {

// The table window: a fixed frame around one rich-text box showing "NTO-1.rtf".
class frmTable : public QWidget
{
    Q_OBJECT
public:
    explicit frmTable(QWidget *parent = nullptr);

    QTextBrowser *RichTextBox1 = nullptr;

private:
    void loadTable();
};

} // namespace corvane
