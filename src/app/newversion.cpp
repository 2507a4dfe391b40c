/*
 * Builds and runs the update notice, a frameless tool window at the primary screen's top-right
 * corner with an icon, a title, a link and a close button. Three timers drive it. TimerStart fires
 * once to reveal the window through Animate. TimerClose counts NoticeTicksLeft down each second
 * and then animates the window away. TimerLink recolours the link. The animation yields a share
 * from 0 to 1 that Reveal turns into a centred part of the window. An event filter catches clicks
 * on the link, which open NoticeAddress of the download address.
 */
#include "app/newversion.h"

#include "desktop/designfont.h"
#include "desktop/desktop.h"
#include "desktop/placement.h"
#include "desktop/textfit.h"
#include "desktop/windowdrag.h"
#include "desktop/windowplace.h"
#include "lang/language.h"
#include "online/webhost.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int ClientWidth = 320;
constexpr int ClientHeight = 68;
constexpr int EdgeDistance = 5;
constexpr int AnimationMs = 100;

QFont LabelFont(bool bold, bool underlined)
{
    QFont font = DesignFont(13);
    font.setBold(bold);
    font.setUnderline(underlined);
    return font;
}

}  // namespace

TNewVer::TNewVer(Desktop& desktop, const QString& product, const QString& version,
                 const QString& downloadUrl, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus),
      desktop_(desktop),
      product_(product),
      version_(version),
      downloadUrl_(downloadUrl)
{
    setObjectName(QStringLiteral("NewVer"));
    // Together with WindowDoesNotAcceptFocus, this keeps the showing of the notice from taking
    // activation away from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(ClientWidth, ClientHeight);
    setFont(DesignFont(11));
    setCursor(Qt::ArrowCursor);
    PaintInButtonFace(this);

    Panel1 = AtPlace(new QFrame(this), "Panel1", 0, 0, ClientWidth, ClientHeight);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Image1 = AtPlace(new QLabel(Panel1), "Image1", 4, 4, 60, 60);
    Image1->setAlignment(Qt::AlignCenter);
    Panel2 = AtPlace(new QWidget(Panel1), "Panel2", 66, 1, 230, 66);
    // Presses on the link area reach neither Panel1 nor the window: they do not drag.
    Panel2->setAttribute(Qt::WA_NoMousePropagation);
    Label1 = AtPlace(new QLabel(Panel2), "Label1", 3, 3, 224, 16);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(LabelFont(true, false));
    Label2 = AtPlace(new QLabel(Panel2), "Label2", 3, 22, 224, 41);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setFont(LabelFont(false, true));
    Label2->setCursor(Qt::PointingHandCursor);
    // Right-aligned: ClientWidth - 1 - 22 = 297, so the column ends one pixel inside Panel1's
    // frame.
    Panel3 = AtPlace(new QWidget(Panel1), "Panel3", ClientWidth - 1 - 22, 1, 22, 66);
    Button1 = AtPlace(new QPushButton(Panel3), "Button1", 0, 0, 22, 22);
    Button1->setIcon(QIcon::fromTheme(QStringLiteral("window-close"),
                                      style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setFocusPolicy(Qt::NoFocus);
    connect(Button1, &QPushButton::clicked, this, &TNewVer::Button1Click);

    drag = new WindowDrag(this);
    // Presses on these surfaces move the window. Panel2 and Button1 are left out so that the link
    // and the close button keep their clicks.
    for (QWidget* surface :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
          static_cast<QWidget*>(Label1), static_cast<QWidget*>(Panel3)})
        drag->Watch(surface);
    Label2->installEventFilter(this);  // its clicks open the link

    const auto timer = [this](const char* name, int interval, void (TNewVer::*handler)()) {
        auto* created = new QTimer(this);
        created->setObjectName(QLatin1String(name));
        created->setInterval(interval);
        connect(created, &QTimer::timeout, this, handler);
        created->start();
        return created;
    };
    // TimerStart fires only once the event loop runs, after FormCreate has placed the window, and
    // its handler stops it.
    TimerStart = timer("TimerStart", 1, &TNewVer::TimerStartTimer);
    TimerClose = timer("TimerClose", 1000, &TNewVer::TimerCloseTimer);
    TimerLink = timer("TimerLink", 100, &TNewVer::TimerLinkTimer);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(AnimationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { Reveal(value.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // Only the hiding animation ends at 0 and closes the window. Either kind then restores the
        // full geometry.
        if (animation_->endValue().toDouble() == 0.0)
            close();
        Reveal(1.0);
    });

    FormCreate();
}

void TNewVer::FormCreate()
{
    Image1->setPixmap(windowIcon().pixmap(48, 48));  // the main window's, else the program's
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The notice sits EdgeDistance pixels in from both edges: on a 1920-wide screen at x 0, its
    // left edge is 1920 - 320 - 5 = 1595.
    move(screen.x() + screen.width() - ClientWidth - EdgeDistance, screen.y() + EdgeDistance);
    Label1->setText(Translate(QStringLiteral("UPDATE AVAILABLE")));
    Label2->setText(Translate(QStringLiteral("Click to download")) + u' ' + product_ + u' ' +
                    version_);
    FitTitleToText();
}

void TNewVer::FitTitleToText()
{
    // A title wider than the notice takes a smaller font, down to the window's own.
    QFont title = LabelFont(true, false);
    // Shrinks one pixel at a time while the text overflows, stopping at the window font's pixel
    // size even if it still overflows.
    while (QFontMetrics(title).horizontalAdvance(Label1->text()) > Label1->width() &&
           title.pixelSize() > font().pixelSize())
        title.setPixelSize(title.pixelSize() - 1);
    Label1->setFont(title);
    // Accents over capitals reach above the bold line: the title grows into the room around it,
    // and the link below starts after it.
    const int linkBottom = Label2->y() + Label2->height();
    FitLabelToText(Label1);
    Label1->move(Label1->x(), std::max(0, Label1->y()));
    const int linkTop = std::max(Label2->y(), Label1->y() + Label1->height());
    // The link keeps its old bottom edge and loses at its top whatever the title now covers.
    Label2->setGeometry(Label2->x(), linkTop, Label2->width(), linkBottom - linkTop);
}

void TNewVer::TimerStartTimer()
{
    TimerStart->stop();
    Animate(true);
}

void TNewVer::TimerCloseTimer()
{
    // Starting at 11 with a 1000 ms interval, the eleventh tick brings the count to 0 and starts
    // the hiding.
    if (--NoticeTicksLeft != 0)
        return;
    TimerClose->stop();
    Animate(false);
}

void TNewVer::TimerLinkTimer()
{
    // Polled every 100 ms from the global pointer position: the link takes the palette's Highlight
    // colour while the pointer is inside it, and its WindowText colour otherwise.
    const bool over = Label2->rect().contains(Label2->mapFromGlobal(QCursor::pos()));
    QPalette colours = Label2->palette();
    colours.setColor(QPalette::WindowText, QApplication::palette().color(
                                               over ? QPalette::Highlight : QPalette::WindowText));
    Label2->setPalette(colours);
}

void TNewVer::Label2Click()
{
    desktop_.OpenUrl(NoticeAddress(downloadUrl_));
    close();
}

void TNewVer::Button1Click()
{
    close();
}

void TNewVer::changeEvent(QEvent* event)
{
    // The notice asks the window system not to activate it; where it was all the same, the
    // keyboard goes back to the main window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && parentWidget())
        parentWidget()->activateWindow();
    QWidget::changeEvent(event);
}

bool TNewVer::eventFilter(QObject*, QEvent* event)
{
    // Acts on release inside the label only, so a press that slides off before release opens
    // nothing. Returning false lets the label still see the event.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            Label2->rect().contains(mouse->position().toPoint()))
            Label2Click();
    }
    return false;
}

void TNewVer::Animate(bool opening)
{
    animation_->stop();
    full_ = QRect(pos(), QSize(ClientWidth, ClientHeight));
    animation_->setStartValue(opening ? 0.0 : 1.0);
    animation_->setEndValue(opening ? 1.0 : 0.0);
    if (opening) {
        Reveal(0.0);
        show();
    }
    animation_->start();
}

void TNewVer::Reveal(double share)
{
    const QSize size(qMax(1, qRound(full_.width() * share)),
                     qMax(1, qRound(full_.height() * share)));
    // At share 0.5 the size is 160 by 34, and the offset is (80, 17) from full_'s corner.
    const QPoint offset((full_.width() - size.width()) / 2, (full_.height() - size.height()) / 2);
    // The window shrinks around its centre while its content stays where it was on the screen.
    setGeometry(QRect(full_.topLeft() + offset, size));
    Panel1->move(-offset);
}

QString NoticeAddress(const QString& downloadUrl)
{
    QUrl url(downloadUrl);
    // An address that fails to parse or has no host, such as a bare path, falls back to the
    // server's home page.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("https://") + ServerHost();
    if (url.scheme() == u"https")
        return downloadUrl;
    if (url.scheme() != u"http")
        return QStringLiteral("https://") + ServerHost();
    // A download fetched in the clear could be swapped on the way; the same address over https
    // cannot.
    url.setScheme(QStringLiteral("https"));
    if (url.port() == 80)
        url.setPort(-1);
    return url.toString();
}
