/*
 * A fixed-size feedback dialog: the user picks a like or dislike panel, writes in a memo capped at
 * a set length, may add an e-mail address, and sends. Each panel's choice is held only in its
 * colours, which BitBtn1Click reads back to put the chosen mood first. Deliver blocks input, shows
 * the busy cursor and posts on a worker whose result comes back to PostFinished, which releases
 * both and reports the outcome. While a post is under way, closing is deferred through sending_
 * and closeRequested_. The dialog closes after a success, or after a failure if a close was asked
 * meanwhile.
 */
#include "app/feedbackform.h"

#include "core/identity.h"
#include "core/text.h"
#include "desktop/designfont.h"
#include "desktop/desktop.h"
#include "desktop/inputblocker.h"
#include "desktop/pictures.h"
#include "desktop/placement.h"
#include "desktop/textfit.h"
#include "desktop/windowplace.h"
#include "desktop/worker.h"
#include "lang/language.h"
#include "online/feedback.h"
#include "online/webhost.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

namespace {

// The dialog's fixed client size; Panel5's place is worked out from the width.
constexpr int ClientWidth = 525;
constexpr int ClientHeight = 326;
constexpr int MemoMaxLength = 10000;
constexpr int EmailMaxLength = 100;
// Passed to PostFeedback with each post, in milliseconds.
constexpr int TimeoutMs = 3000;

// Sent in English as they stand; the panels show the translations, and MoodLine adds a translated
// caption after the phrase.
const QString LikePhrase = QStringLiteral("I like it!");
const QString DislikePhrase = QStringLiteral("I dislike it!");

// The system palette's colours the mood panels are drawn in.
QColor ButtonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

QFont BoldFont(int pixels)
{
    QFont font = DesignFont(pixels);
    font.setBold(true);
    return font;
}

// The phrase, followed by the panel's caption in parentheses when the caption is a translation.
QString MoodLine(const QString& phrase, const MoodPanel* panel)
{
    if (panel->caption() == phrase)
        return phrase;
    return phrase + QStringLiteral(" (") + panel->caption() + u')';
}

// Any background but the button face counts as chosen.
bool IsChosen(const MoodPanel* panel)
{
    return panel->background() != ButtonFace();
}

// Clicking a panel that is already chosen changes nothing; the other is reset only if it shows the
// highlight, so no more than one panel is chosen at a time.
void Choose(MoodPanel* chosen, MoodPanel* other)
{
    const QPalette system = QApplication::palette();
    if (chosen->background() == ButtonFace())
        chosen->setColours(system.color(QPalette::Highlight),
                           system.color(QPalette::HighlightedText), true);
    if (other->background() == system.color(QPalette::Highlight))
        other->setColours(ButtonFace(), system.color(QPalette::WindowText), false);
}

// A multi-line box that holds at most `maxLength` characters: what an edit adds beyond that is cut,
// once the edit is complete. A paste or a drop is cut before it reaches the box, so that a huge
// one is never laid out.
class LimitedMemo final : public QPlainTextEdit {
public:
    LimitedMemo(int maxLength, QWidget* parent) : QPlainTextEdit(parent), maxLength_(maxLength)
    {
        // Records where the latest edit ends, so that the cut below removes the excess from the
        // end of what was just added.
        connect(document(), &QTextDocument::contentsChange, this,
                [this](int position, int, int added) { lastEditEnd_ = position + added; });
        connect(this, &QPlainTextEdit::textChanged, this, [this, maxLength] {
            // characterCount includes the closing paragraph separator, hence the minus one.
            const int length = document()->characterCount() - 1;
            if (length <= maxLength)
                return;
            // With 9998 of 10000 characters and five typed at position 100, the length is 10003
            // and the edit ends at 105, so 102 to 105 is removed: the last three typed go.
            const int end = std::min(lastEditEnd_, length);
            QTextCursor cursor(document());
            cursor.setPosition(std::max(end - (length - maxLength), 0));
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
    }

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        // A source without text inserts nothing, not even part of it.
        if (!source->hasText())
            return;
        const int length = document()->characterCount() - 1;
        const QTextCursor cursor = textCursor();
        // The selection counts as room because the paste replaces it: at 9990 characters with 5
        // selected, 15 fit.
        const qsizetype room =
            std::max(maxLength_ - length + (cursor.selectionEnd() - cursor.selectionStart()), 0);
        QString text = source->text();
        if (text.size() > room) {
            text.truncate(room);
            if (!text.isEmpty() && text.back().isHighSurrogate())
                text.chop(1);  // a character stays whole or goes
        }
        QMimeData cut;
        cut.setText(text);
        QPlainTextEdit::insertFromMimeData(&cut);
    }

private:
    const int maxLength_;
    int lastEditEnd_ = 0;
};

}  // namespace

MoodPanel::MoodPanel(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(DesignFont(16));
    // Starts unchosen: button face, window text, raised.
    setColours(ButtonFace(), QApplication::palette().color(QPalette::WindowText), false);
}

void MoodPanel::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

QColor MoodPanel::background() const
{
    return palette().color(QPalette::Window);
}

// The colours live in the palette's Window and WindowText roles, which background() and paintEvent
// read back.
void MoodPanel::setColours(const QColor& background, const QColor& text, bool lowered)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
    lowered_ = lowered;
    update();
}

void MoodPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background());
    // A one-pixel shade edge, sunken when lowered_, raised otherwise.
    qDrawShadePanel(&painter, rect(), palette(), lowered_, 1);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, caption_);
}

void MoodPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the panel, even after a press inside it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TFeedbackForm::TFeedbackForm(Desktop& desktop, QWidget* parent) : QDialog(parent), desktop_(desktop)
{
    setObjectName(QStringLiteral("FeedbackForm"));
    // Laid out in the interface language's direction: right to left in Persian, Hebrew, Arabic.
    setLayoutDirection(QLocale().textDirection());
    // Closing frees the dialog, so the destructor runs after each close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Fixed size, with the close button alone.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(DesignFont(11));
    // The worker hands the post's result to PostFinished; it exists before any control could start
    // a send.
    poster_ = std::make_unique<Worker<bool>>([this](bool delivered) { PostFinished(delivered); });
    CreateControls();
    FitOnScreen(this);
    CentreOnScreen(this);
    FormCreate();
}

TFeedbackForm::~TFeedbackForm()
{
    // Only a dialog destroyed during a post still holds the blocker and the busy cursor that
    // Deliver set; they are released here, after the worker.
    if (!sending_)
        return;
    poster_.reset();  // waits for the post, whose outcome nobody is left to see
    blocker_.reset();
    QApplication::restoreOverrideCursor();
}

void TFeedbackForm::CreateControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel3 = Named(new QWidget(this), "Panel3");
    Panel3->setFixedHeight(46);
    // Dislike at the right, like in what is left; each keeps 3 pixels free around it.
    constexpr int margin = 3;
    Panel5 = Named(new MoodPanel(Panel3), "Panel5");
    // Panel5 sits at x 266 (525 - 3 - 256); Panel4 spans x 3 to 260, which leaves 6 pixels between
    // them, 3 for each.
    Panel5->setGeometry(ClientWidth - margin - 256, margin, 256, 40);
    Panel4 = Named(new MoodPanel(Panel3), "Panel4");
    Panel4->setGeometry(margin, margin, Panel5->x() - 3 * margin, 40);
    Image1 = Named(new QLabel(Panel4), "Image1");
    // Drawn at the screen's pixel ratio, so the 32-pixel pictures stay sharp.
    Image1->setPixmap(Picture(QStringLiteral("like")).pixmap(QSize(32, 32), devicePixelRatioF()));
    Image2 = Named(new QLabel(Panel5), "Image2");
    Image2->setPixmap(
        Picture(QStringLiteral("dislike")).pixmap(QSize(32, 32), devicePixelRatioF()));
    for (QLabel* image : {Image1, Image2}) {
        image->setGeometry(4, 4, 32, 32);
        image->setScaledContents(true);
    }
    column->addWidget(Panel3);

    Label1 = Named(new QLabel(this), "Label1");
    Label1->setFont(DesignFont(16));
    Label1->setContentsMargins(6, 4, 6, 2);
    column->addWidget(Label1);
    Label2 = Named(new QLabel(this), "Label2");
    Label2->setFont(BoldFont(13));
    Label2->setContentsMargins(6, 2, 6, 4);
    column->addWidget(Label2);

    Memo1 = Named(new LimitedMemo(MemoMaxLength, this), "Memo1");
    Memo1->setFont(DesignFont(13));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to Edit1 instead of typing a tab character.
    Memo1->setTabChangesFocus(true);
    auto* memoPlace = new QVBoxLayout;
    memoPlace->setContentsMargins(6, 0, 6, 3);
    memoPlace->addWidget(Memo1);
    // Stretch 1 gives the memo all the height the fixed-height rows leave.
    column->addLayout(memoPlace, 1);

    Panel1 = Named(new QWidget(this), "Panel1");
    Panel1->setFixedHeight(30);
    auto* addressRow = new QHBoxLayout(Panel1);
    addressRow->setContentsMargins(6, 0, 6, 0);
    Label3 = Named(new QLabel(Panel1), "Label3");
    Label3->setFont(DesignFont(13));
    Label3->setAlignment(Qt::AlignCenter);
    addressRow->addWidget(Label3);
    Edit1 = Named(new QLineEdit(Panel1), "Edit1");
    Edit1->setFont(DesignFont(13));
    Edit1->setMaxLength(EmailMaxLength);
    addressRow->addWidget(Edit1, 1);
    column->addWidget(Panel1);

    Panel2 = Named(new QWidget(this), "Panel2");
    Panel2->setFixedHeight(40);
    auto* sendRow = new QHBoxLayout(Panel2);
    sendRow->setContentsMargins(3, 3, 3, 3);
    sendRow->addStretch(1);
    BitBtn1 = Named(new QPushButton(Panel2), "BitBtn1");
    BitBtn1->setFixedSize(180, 34);
    BitBtn1->setFont(BoldFont(13));
    BitBtn1->setIcon(Picture(QStringLiteral("feedback")));
    BitBtn1->setDefault(true);
    sendRow->addWidget(BitBtn1);
    column->addWidget(Panel2);

    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    connect(Panel4, &MoodPanel::clicked, this, &TFeedbackForm::Image1Click);
    connect(Panel5, &MoodPanel::clicked, this, &TFeedbackForm::Image2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
}

void TFeedbackForm::FormCreate()
{
    setWindowTitle(AppProduct() + u' ' + Translate(QStringLiteral("feedback")));
    Label1->setText(Translate(QStringLiteral("We would really appreciate your feedback.")));
    Label2->setText(Translate(QStringLiteral("What did you like or dislike?")));
    Label3->setText(Translate(QStringLiteral("Include my e-mail:")));
    BitBtn1->setText(Translate(QStringLiteral("Send")));
    Panel4->setCaption(Translate(LikePhrase));
    Panel5->setCaption(Translate(DislikePhrase));
    for (QLabel* label : {Label1, Label2})
        KeepLabelTextWhole(label);
}

void TFeedbackForm::Image1Click()
{
    Choose(Panel4, Panel5);
}

void TFeedbackForm::Image2Click()
{
    Choose(Panel5, Panel4);
}

void TFeedbackForm::BitBtn1Click()
{
    QString feedback;
    // The chosen mood goes first, on a line of its own.
    if (IsChosen(Panel4))
        feedback = MoodLine(LikePhrase, Panel4) + u'\r';
    if (IsChosen(Panel5))
        feedback = MoodLine(DislikePhrase, Panel5) + u'\r';
    // Memo line ends become CR LF before trimming; with a mood chosen, the feedback is not empty
    // even if the memo is blank.
    feedback += Trimmed(Memo1->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
    if (feedback.isEmpty()) {
        desktop_.Beep();
        return;
    }

    const QString email = Trimmed(Edit1->text());
    // An empty address is allowed; only a filled one is checked.
    if (!email.isEmpty() && !IsValidEmail(email)) {
        desktop_.ShowMessage(this, Translate(QStringLiteral("Failure")),
                             Translate(QStringLiteral("Invalid e-mail address!")), BoxIcon::Error);
        return;
    }

    Deliver(FeedbackLines(feedback, email));
}

void TFeedbackForm::Deliver(const QStringList& lines)
{
    // Set first, so that closeEvent defers any close asked from now on.
    sending_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    blocker_ = std::make_unique<InputBlocker>(this);
    // The task holds copies of the lines and the host, so it reads nothing of the dialog's
    // widgets.
    poster_->Start([lines, host = ServerHost()] { return PostFeedback(lines, host, TimeoutMs); });
}

void TFeedbackForm::PostFinished(bool delivered)
{
    // Undoes what Deliver set before any box is shown.
    blocker_.reset();
    QApplication::restoreOverrideCursor();
    sending_ = false;
    if (delivered) {
        desktop_.ShowMessage(this, Translate(QStringLiteral("Success")),
                             Translate(QStringLiteral("Your feedback is received.")) +
                                 QStringLiteral("\r\r") + Translate(QStringLiteral("Thank you!")),
                             BoxIcon::Information);
        CloseWhenFree();
    } else {
        desktop_.ShowMessage(
            this, Translate(QStringLiteral("Failure")),
            Translate(
                QStringLiteral("Something went wrong. Your feedback could not be delivered.")) +
                QStringLiteral("\r\r") + Translate(QStringLiteral("Please try again later.")),
            BoxIcon::Error);
        // After a failure the dialog stays for another try, unless a close was asked during the
        // post.
        if (closeRequested_)
            CloseWhenFree();
    }
}

void TFeedbackForm::CloseWhenFree()
{
    // When another modal dialog is active, the close waits for that dialog's finished signal,
    // once; otherwise the dialog closes now.
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box && box != this)
        connect(box, &QDialog::finished, this, &QWidget::close, Qt::SingleShotConnection);
    else
        close();
}

void TFeedbackForm::closeEvent(QCloseEvent* event)
{
    // The dialog stays until its post has ended; then it closes as asked.
    if (sending_) {
        closeRequested_ = true;
        // Ignoring the event keeps the dialog open until PostFinished closes it; without a post,
        // the event is accepted and the dialog closes and is freed.
        event->ignore();
    }
}
