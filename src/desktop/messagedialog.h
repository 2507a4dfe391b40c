#pragma once

#include <QMessageBox>
#include <QStringList>

// A standard message box of the kind `type` with the push buttons `buttons`, made in the order
// Yes, No, OK, Cancel, Abort, Retry, Ignore, No to All, Yes to All, Help, Close; the n-th made
// takes the n-th of `buttonCaptions` while there is one. OK is the default button where there is
// one, else Yes, else Retry. Returns the button pressed (NoButton when the box is just closed).
QMessageBox::StandardButton CustomMessageDialog(QWidget* parent, const QString& message,
                                                QMessageBox::Icon type,
                                                QMessageBox::StandardButtons buttons,
                                                const QString& caption,
                                                const QStringList& buttonCaptions);
