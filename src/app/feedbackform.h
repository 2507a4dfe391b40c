#pragma once

// The feedback dialog: the user likes or dislikes the program, writes a text and may leave an
// e-mail address; Send posts it all to the maker's server and tells whether it arrived. It frees
// itself when closed.

#include "desktop/worker.h"

#include <QDialog>

#include <memory>

class Desktop;
class InputBlocker;
class MoodPanel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TFeedbackForm : public QDialog {
    Q_OBJECT

public:
    explicit TFeedbackForm(Desktop& desktop, QWidget* parent = nullptr);
    ~TFeedbackForm() override;

    void FormCreate();
    // Choose the like or the dislike mood; once chosen, a mood can be switched but not cleared.
    void Image1Click();
    void Image2Click();
    // Composes, checks and starts the post; its outcome shows when the post ends, and a delivered
    // feedback then closes the dialog.
    void BitBtn1Click();

    QWidget* Panel3;        // the moods' row
    MoodPanel* Panel4;      // "I like it!"
    QLabel* Image1;         // its picture
    MoodPanel* Panel5;      // "I dislike it!"
    QLabel* Image2;         // its picture
    QLabel* Label1;         // the request for feedback
    QLabel* Label2;         // "What did you like or dislike?"
    QPlainTextEdit* Memo1;  // the feedback's text
    QWidget* Panel1;        // the address row
    QLabel* Label3;         // "Include my e-mail:"
    QLineEdit* Edit1;       // the e-mail address
    QWidget* Panel2;        // the Send row
    QPushButton* BitBtn1;   // Send

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    // Starts the post on the worker; the dialog stays painted and takes no input until
    // PostFinished.
    //
    // The post's thread touches its own copies of `lines` and the server's host, and the network;
    // it is done when the worker's Finished arrives.
    void Deliver(const QStringList& lines);
    // The post has ended: the dialog takes input again and tells whether the feedback arrived.
    void PostFinished(bool delivered);
    // Closes the dialog, or, while a box is open over it, once that box has closed: the dialog
    // frees itself and the windows it owns when it closes, a box that is still open among them.
    void CloseWhenFree();

    Desktop& desktop_;
    std::unique_ptr<Worker<bool>> poster_;
    std::unique_ptr<InputBlocker> blocker_;  // while the post runs
    bool sending_ = false;
    // The dialog was asked to close during a post: it closes once the post's outcome is shown.
    bool closeRequested_ = false;
};

// A mood choice: a panel with a caption and a picture, drawn in the button face colour with a
// raised edge, or in the selection colours with a lowered edge once chosen. Clicks on it or its
// picture choose it.
class MoodPanel final : public QWidget {
    Q_OBJECT

public:
    explicit MoodPanel(QWidget* parent);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // Chosen is a background other than the button face.
    QColor background() const;
    void setColours(const QColor& background, const QColor& text, bool lowered);
    bool lowered() const { return lowered_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    bool lowered_ = false;
};
