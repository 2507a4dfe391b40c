#include "desktop/desktop.h"

#include "core/error.h"
#include "desktop/messagedialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

void ShowStandardError(Desktop& desktop, QWidget* parent, const QString& text)
{
    desktop.ShowMessage(parent, QCoreApplication::applicationName(), WithFullStop(text),
                        BoxIcon::Error);
}

void QtDesktop::ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                            BoxIcon icon)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QMessageBox::Icon shownIcon = icon == BoxIcon::Information ? QMessageBox::Information
                                        : icon == BoxIcon::Warning   ? QMessageBox::Warning
                                                                     : QMessageBox::Critical;
    QMessageBox box(shownIcon, caption, QString(), QMessageBox::Ok, parent);
    // Folder names and error texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    box.exec();
}

bool QtDesktop::Ask(QWidget* parent, const QString& caption, const QString& text,
                    const QString& yes, const QString& no)
{
    return CustomMessageDialog(parent, text, QMessageBox::Question,
                               QMessageBox::Yes | QMessageBox::No, caption,
                               {yes, no}) == QMessageBox::Yes;
}

QString QtDesktop::ChooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void QtDesktop::Beep()
{
    QApplication::beep();
}

void QtDesktop::OpenUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void QtDesktop::OpenFile(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
