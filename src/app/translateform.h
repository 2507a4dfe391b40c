#pragma once

// The language dialog: the interface language chosen from the language files, who translated
// each, and a restart into the chosen one.

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QMessageBox>

class QComboBox;
class QFrame;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;

class Desktop;
class TAppForm;

// A standard message box of the kind `type` with the push buttons `buttons`, made in the order
// Yes, No, OK, Cancel, Abort, Retry, Ignore, No to All, Yes to All, Help, Close; the n-th made
// takes the n-th of `buttonCaptions` while there is one. OK is the default button where there is
// one, else Yes, else Retry. Returns the button pressed (NoButton when the box is just closed).
QMessageBox::StandardButton CustomMessageDialog(QWidget* parent, const QString& message,
                                                QMessageBox::Icon type,
                                                QMessageBox::StandardButtons buttons,
                                                const QString& caption,
                                                const QStringList& buttonCaptions);

class TTranslateForm : public QDialog {
    Q_OBJECT

public:
    // The main window hears of the choice; the desktop opens the translation page and shows
    // errors.
    TTranslateForm(TAppForm& appForm, Desktop& desktop);

    // Captions, the language list with the current language selected, and its translators.
    void FormCreate();
    // Draws the list's item `index` into `rect`: its flag, then its text.
    void ComboBox1DrawItem(QPainter& painter, int index, const QRect& rect) const;
    // Fills RichEdit1 with the translators of the selected language, one a line.
    void ComboBox1Change();
    // OK: a changed choice, once confirmed, is kept and the program restarts into it.
    void BitBtn1Click();
    void BitBtn2Click();
    // Opens the translation page.
    void Label3Click();

    QLabel* Label1;
    QLabel* Label2;
    QComboBox* ComboBox1;
    QPlainTextEdit* RichEdit1;
    QFrame* Panel2;
    QWidget* Panel1;
    QLabel* Label3;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    // The flag pictures, 16 x 16, by their index in the flag table.
    QList<QIcon> VirtualImageList1;

private:
    // Makes room for texts longer or taller than the design's: another language, another font.
    void FitToText();

    TAppForm& appForm_;
    Desktop& desktop_;
};
