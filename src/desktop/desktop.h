#pragma once

// What the windows ask of the desktop: message boxes, Yes/No questions, the folder chooser, the
// beep and opening web pages and files. The program uses QtDesktop; tests put in their own to watch
// the calls.

#include <QString>

class QWidget;

enum class BoxIcon { Information, Warning, Error };

class Desktop {
public:
    virtual ~Desktop() = default;
    // A modal box with one OK button. Carriage returns in `text` break lines.
    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                             BoxIcon icon) = 0;
    // A modal question box with the buttons `yes` and `no`, Yes the default. True when the user
    // answered Yes; No and closing the box answer false.
    virtual bool Ask(QWidget* parent, const QString& caption, const QString& text,
                     const QString& yes, const QString& no) = 0;
    // The full path of the folder the user chose, or empty when the chooser was cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // The system's default sound.
    virtual void Beep() = 0;
    // Opens `url` with the desktop's handler; failures are ignored.
    virtual void OpenUrl(const QString& url) = 0;
    // Opens the local file at `path` with the desktop's handler for its type; failures are
    // ignored.
    virtual void OpenFile(const QString& path) = 0;
};

// The standard error box: `text` with a full stop added where it lacks one, under the application
// title.
void ShowStandardError(Desktop& desktop, QWidget* parent, const QString& text);

class QtDesktop final : public Desktop {
public:
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text,
                     BoxIcon icon) override;
    bool Ask(QWidget* parent, const QString& caption, const QString& text, const QString& yes,
             const QString& no) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    void Beep() override;
    void OpenUrl(const QString& url) override;
    void OpenFile(const QString& path) override;
};
