// What every change of the current question brings to the screen: the display laid out, the
// topic named, the hint found, and the diagram prepared.

#include "trainer/frmmarro.h"

#include "data/datacontrol.h"
#include "pool/questionnumber.h"
#include "pool/figurecatalogue.h"
#include "figures/frmpicture.h"
#include "figures/frmtable.h"
#include "core/text.h"
#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/textbox.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace corvane {

void frmMarro::Text1_Change()
{
    // The visible labels take the places of the hidden boxes whose fields they show.
    const std::pair<Label *, TextBox *> overlays[] = {
        {Label13, Text3}, {Label12, Text1}, {Label8, Text5},
        {Label9, Text6},  {Label10, Text7}, {Label11, Text8},
    };
    for (const auto &[label, box] : overlays) {
        const QRect r = TwipsGeometry(box);
        SetTwipsGeometry(label, r.left(), r.top(), r.width(), r.height());
    }

    if (const std::optional<QString> topic = TopicOfPrefix(Trim(Text1->text()).left(2)))
        Combo1->setEditText(*topic);

    const QString number = Text1->text();
    if (number.isEmpty())
        return;

    findHint(number);

    DoEvents();

    if (!FormLoaded)
        return;
    // Read afresh: a click let through above may have moved on to another question.
    selectFigure();
}

void frmMarro::findHint(const QString &number)
{
    Data2->FindFirst(QStringLiteral("GN"), number);
    if (Data2->NoMatch()) {
        // A question without a hint shows an empty hint box, never an earlier question's hint.
        Data2->ClearCurrent(ActionFind);
    }
    Text10->setReadOnly(!Data2->hasCurrentRecord() || m_store->isReadOnly());
}

void frmMarro::hintsChanged()
{
    // The hint cursor is a keyset read when it opened: a new row joins it only when read again.
    Data2->Refresh();
    const QString number = Text1->text();
    if (number.isEmpty())
        Data2->ClearCurrent(ActionFind);
    else
        findHint(number);
}

void frmMarro::selectFigure()
{
    const std::optional<QuestionFigure> figure = FigureFor(*m_store, Text1->text());
    if (!figure) {
        Command11->hide();
        Picture().hide();
        Table().hide();
        return;
    }

    frmPicture &picture = Picture();
    if (figure->placement) {
        picture.placeFor(*figure->placement);
        picture.showBitmap(LoadPicture(figure->file));
    } else {
        picture.showWholePicture(LoadPicture(figure->file));
    }
    FigureIsPicture = true;
    Command11->setVisible(true);
}

void frmMarro::Command11_Click()
{
    // A window covered by others comes to the front, as Help > About does.
    QWidget &window = FigureIsPicture ? static_cast<QWidget &>(Picture()) : static_cast<QWidget &>(Table());
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace corvane
