#pragma once

// The language dialog: the interface language chosen from the language files, who translated
// each, and a restart into the chosen one.

#include <QDialog>
#include <QIcon>
#include <QList>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;

class Desktop;

class TTranslateForm : public QDialog {
    Q_OBJECT

public:
    // Hands over the chosen language file, to be kept for the next start; throws Error when it
    // cannot be kept.
    using KeepLanguage = std::function<void(const QString& fileName)>;

    // The desktop asks for the restart, opens the translation page and shows errors; a confirmed
    // choice goes to `keepLanguage`, and then `restartProgram` starts in place of this program.
    TTranslateForm(Desktop& desktop, KeepLanguage keepLanguage, const QString& restartProgram,
                   QWidget* parent);

    // Captions, the language list with the current language selected, and its translators.
    void FormCreate();
    // Draws the list's item `index` into `rect`: its flag, then its text.
    void ComboBox1DrawItem(QPainter& painter, int index, const QRect& rect) const;
    // The language of the list's item `index`, as its file is named without ".lang.txt"; the
    // item shows the name the file gives it.
    QString LanguageAt(int index) const;
    // Fills RichEdit1 with the translators of the selected language, one a line.
    void ComboBox1Change();
    // OK: a changed choice, once confirmed, is kept and the program restarts into it.
    void BitBtn1Click();
    void BitBtn2Click();
    // Opens the translation page.
    void Label3Click();

    QLabel* Label1;             // "User Interface Language:"
    QLabel* Label2;             // "Translated by:"
    QComboBox* ComboBox1;       // the languages by their own names, each with its flag
    QPlainTextEdit* RichEdit1;  // the selected language's translators
    QFrame* Panel2;             // the rule above the buttons' row
    QWidget* Panel1;            // the buttons' row
    QLabel* Label3;             // "Contribute to Translation", a link
    QPushButton* BitBtn1;       // OK
    QPushButton* BitBtn2;       // Cancel
    // The flag pictures, 16 x 16, by their index in the flag table.
    QList<QIcon> VirtualImageList1;

private:
    // Makes room for texts longer or taller than the design's: another language, another font.
    void FitToText();

    Desktop& desktop_;
    const KeepLanguage keepLanguage_;
    const QString restartProgram_;
};
