/*
 * Builds a plain-text message box button by button, gives each button a caption by the order it
 * was made in, picks the default, runs the box modally and maps the clicked button back to its
 * standard kind.
 */
#include "desktop/messagedialog.h"

#include <QLocale>
#include <QPushButton>

QMessageBox::StandardButton CustomMessageDialog(QWidget* parent, const QString& message,
                                                QMessageBox::Icon type,
                                                QMessageBox::StandardButtons buttons,
                                                const QString& caption,
                                                const QStringList& buttonCaptions)
{
    // Making order decides the captions: with No and Cancel and captions {"A", "B"}, No takes "A"
    // and Cancel "B".
    static constexpr QMessageBox::StandardButton kOrder[] = {
        QMessageBox::Yes,      QMessageBox::No,    QMessageBox::Ok,     QMessageBox::Cancel,
        QMessageBox::Abort,    QMessageBox::Retry, QMessageBox::Ignore, QMessageBox::NoToAll,
        QMessageBox::YesToAll, QMessageBox::Help,  QMessageBox::Close};
    // NoButton here, so that only the loop below adds buttons.
    QMessageBox box(type, caption, message, QMessageBox::NoButton, parent);
    // Laid out in the direction of the default locale, the interface language's.
    box.setLayoutDirection(QLocale().textDirection());
    // Plain text, so markup characters in the message show as typed.
    box.setTextFormat(Qt::PlainText);
    qsizetype made = 0;
    for (const QMessageBox::StandardButton kind : kOrder) {
        if (!buttons.testFlag(kind))
            continue;
        QPushButton* button = box.addButton(kind);
        if (made < buttonCaptions.size())
            button->setText(buttonCaptions[made]);
        ++made;
    }
    // The first of Ok, Yes and Retry present wins: with Yes, No and Retry, Yes is the default.
    for (const QMessageBox::StandardButton kind :
         {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Retry}) {
        if (buttons.testFlag(kind)) {
            box.setDefaultButton(kind);
            break;
        }
    }
    box.exec();
    return box.standardButton(box.clickedButton());
}
