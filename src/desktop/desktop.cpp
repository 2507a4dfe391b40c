#include "desktop/desktop.h"

#include "core/error.h"
#include "desktop/messagedialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

void ShowStandardError(Desktop& desktop, QWidget* parent, const QString& text)
{
    desktop.ShowMessage(parent, QCoreApplication::applicationName(), WithFullStop(text),
                        BoxIcon::Error);
}

namespace {

// How tall `text` is in `font` wrapped at `width`: at places to wrap, and anywhere in a run that
// has none and is wider.
qreal WrappedHeight(QString text, const QFont& font, int width)
{
    QTextLayout layout(text.replace(u'\n', QChar::LineSeparator), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// `text` cut, "…" marking the cut, so that `box` fits on its screen: wrapped at the narrowest
// that the box wraps its text, the text takes at most half the screen's height, leaving the
// other half for the caption, the icon and the button.
QString WithinScreen(const QString& text, const QMessageBox& box)
{
    const QRect screen = box.screen()->availableGeometry();
    const int width = std::max(std::min(screen.width() / 2, 500) - 100, 100);
    const qreal limit = screen.height() / 2.0;
    if (WrappedHeight(text, box.font(), width) <= limit)
        return text;
    const QChar ellipsis(0x2026);
    qsizetype fits = 0;  // the longest start known to fit
    qsizetype tooLong = text.size();
    while (tooLong - fits > 1) {
        qsizetype middle = (fits + tooLong) / 2;
        if (text[middle].isLowSurrogate())
            --middle;  // a character stays whole
        if (middle > fits &&
            WrappedHeight(text.first(middle) + ellipsis, box.font(), width) <= limit)
            fits = middle;
        else
            tooLong = middle > fits ? middle : fits + 1;
    }
    return text.first(fits) + ellipsis;
}

}  // namespace

void QtDesktop::ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                            BoxIcon icon)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QMessageBox::Icon shownIcon = icon == BoxIcon::Information ? QMessageBox::Information
                                        : icon == BoxIcon::Warning   ? QMessageBox::Warning
                                                                     : QMessageBox::Critical;
    QMessageBox box(shownIcon, caption, QString(), QMessageBox::Ok, parent);
    // Laid out in the direction of the default locale, the interface language's.
    box.setLayoutDirection(QLocale().textDirection());
    // Folder names and error texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(WithinScreen(shown, box));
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
