#pragma once

// The feedback dialog: the user likes or dislikes the program, writes a text and may leave an
// e-mail address; Send posts it all to the maker's server and tells whether it arrived. It frees
// itself when closed.

#include <QDialog>

class Desktop;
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

    void FormCreate();
    // Choose the like or the dislike mood; once chosen, a mood can be switched but not cleared.
    void Image1Click();
    void Image2Click();
    // Composes, checks and sends; a delivered feedback closes the dialog.
    void BitBtn1Click();

    QWidget* Panel3;
    MoodPanel* Panel4;
    QLabel* Image1;
    MoodPanel* Panel5;
    QLabel* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QPlainTextEdit* Memo1;
    QWidget* Panel1;
    QLabel* Label3;
    QLineEdit* Edit1;
    QWidget* Panel2;
    QPushButton* BitBtn1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    // Posts on a worker thread while the dialog stays painted and takes no input.
    bool Deliver(const QStringList& lines);

    Desktop& desktop_;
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
