#include "about/aboutbox.h"

#include "about/menubelow.h"
#include "core/identity.h"
#include "core/programdata.h"
#include "desktop/designfont.h"
#include "desktop/desktop.h"
#include "desktop/linklabel.h"
#include "desktop/mirror.h"
#include "desktop/pictures.h"
#include "desktop/placement.h"
#include "desktop/textfit.h"
#include "desktop/windowdrag.h"
#include "desktop/windowplace.h"
#include "lang/language.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int ClientWidth = 446;
constexpr int ClientHeight = 374;
constexpr QSize LogoSize(344, 105);

const QString WebHost = QStringLiteral(PLARION_WEB_HOST);

// White on black, as the panel and its buttons are drawn whatever the desktop's colours.
void WhiteOnBlack(QWidget* widget)
{
    QPalette colours = widget->palette();
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        colours.setColor(role, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colours.setColor(role, Qt::white);
    widget->setPalette(colours);
}

// The per-run random source of the rain, seeded once.
QRandomGenerator& RainRandom()
{
    return *QRandomGenerator::global();
}

}  // namespace

TAboutBox::TAboutBox(Desktop& desktop, const QString& programFolder, QWidget* parent)
    : QDialog(parent), desktop_(desktop), programFolder_(programFolder)
{
    setObjectName(QStringLiteral("AboutBox"));
    // Laid out in the interface language's direction: right to left in Persian, Hebrew, Arabic.
    setLayoutDirection(QLocale().textDirection());
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window with only the close button; the rain covers every pixel, so Qt need not
    // clear the background first.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(DesignFont(11));
    WhiteOnBlack(this);
    CreateControls();
    FormCreate();
    MirrorWhenRightToLeft(Panel1);
    FitOnScreen(this);
    CentreOnScreen(this);
    // Created now, so that the window's moves between screens can be followed.
    winId();
    connect(windowHandle(), &QWindow::screenChanged, this, &TAboutBox::FormAfterMonitorDpiChanged);
}

void TAboutBox::CreateControls()
{
    Panel1 = AtPlace(new QFrame(this), "Panel1", 48, 42, 350, 291);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAutoFillBackground(true);

    Image2 = AtPlace(new QLabel(Panel1), "Image2", 3, 1, LogoSize.width(), LogoSize.height());
    Image2->setScaledContents(true);

    Bevel1 = AtPlace(new QFrame(Panel1), "Bevel1", 9, 122, 34, 34);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1 = AtPlace(new QLabel(Panel1), "Image1", 10, 123, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);

    Label2 = AtPlace(new QLabel(Panel1), "Label2", 49, 122, 290, 40);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setFont(DesignFont(16));

    BitBtn1 = AtPlace(new QPushButton(Panel1), "BitBtn1", 49, 224, 122, 33);
    BitBtn2 = AtPlace(new QPushButton(Panel1), "BitBtn2", 177, 224, 122, 33);
    BitBtn1->setFont(DesignFont(16));
    BitBtn2->setFont(DesignFont(16));
    BitBtn2->setIcon(Picture(QStringLiteral("arrow")));
    // Right to left puts the picture at the button's right.
    BitBtn2->setLayoutDirection(Qt::RightToLeft);

    Label5 = new LinkLabel(WebHost, Panel1, [this] { Label5Click(); });
    QFont link = DesignFont(11);
    link.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    link.setUnderline(true);
    Label5->setFont(link);
    const int linkHeight = Label5->sizeHint().height();
    AtPlace(Label5, "Label5", 1, Panel1->height() - 1 - linkHeight, Panel1->width() - 2,
            linkHeight);
    Label5->setAlignment(Qt::AlignCenter);
    QPalette lime = Label5->palette();
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label5->setPalette(lime);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setToolTip(QStringLiteral("https://") + WebHost + u'/');

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    Credits1 = Named(PopupMenu1->addAction(QString()), "Credits1");
    Howtouninstall1 = Named(PopupMenu1->addAction(QString()), "Howtouninstall1");
    LicensePrivacyPolicy1 = Named(PopupMenu1->addAction(QString()), "LicensePrivacyPolicy1");

    tmTimer = Named(new QTimer(this), "tmTimer");

    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);
    connect(Credits1, &QAction::triggered, this, &TAboutBox::Credits1Click);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
    connect(LicensePrivacyPolicy1, &QAction::triggered, this,
            &TAboutBox::LicensePrivacyPolicy1Click);
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);

    // The window is moved by dragging its body: the panel, the logo, the icon and the product.
    drag = new WindowDrag(this);
    for (QWidget* surface :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
          static_cast<QWidget*>(Label2), static_cast<QWidget*>(Image2)})
        drag->Watch(surface);
}

void TAboutBox::FormCreate()
{
    RainState& rain = SharedRain();
    rain.RainChars = QStringLiteral("kes");
    rain.RainCharCount = static_cast<int>(rain.RainChars.size());
    StartAnimation();

    QString caption = Translate(QStringLiteral("About %s"));
    if (const auto at = caption.indexOf(QStringLiteral("%s")); at >= 0)
        caption.replace(at, 2, AppProduct());
    setWindowTitle(caption);
    Image1->setPixmap(QApplication::windowIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
    Label2->setText(AppProduct() + u' ' + AppVersion());
    BitBtn1->setText(Translate(QStringLiteral("OK")));
    BitBtn2->setText(Translate(QStringLiteral("Info")));
    Credits1->setText(Translate(QStringLiteral("Acknowledgements...")));
    Howtouninstall1->setText(Translate(QStringLiteral("How to uninstall...")));
    LicensePrivacyPolicy1->setText(Translate(QStringLiteral("License...")));
    FitButtonsToText();
    HighDPIImageYukle();
}

void TAboutBox::FitButtonsToText()
{
    // The buttons as wide as their texts need, the second after the first; the panel and the box
    // grow by what the second then needs beyond the design's right margin.
    const int gap = BitBtn2->x() - (BitBtn1->x() + BitBtn1->width());
    const int margin = Panel1->width() - (BitBtn2->x() + BitBtn2->width());
    WidenToText(BitBtn1);
    BitBtn2->move(std::max(BitBtn2->x(), BitBtn1->x() + BitBtn1->width() + gap), BitBtn2->y());
    WidenToText(BitBtn2);
    const int growth = std::max(0, BitBtn2->x() + BitBtn2->width() + margin - Panel1->width());
    if (growth == 0)
        return;
    Panel1->resize(Panel1->width() + growth, Panel1->height());
    Label5->resize(Label5->width() + growth, Label5->height());
    setFixedSize(width() + growth, height());
}

void TAboutBox::BitBtn1Click()
{
    close();
}

void TAboutBox::BitBtn2Click()
{
    ShowMenuBelow(BitBtn2, PopupMenu1);
}

void TAboutBox::Label5Click()
{
    desktop_.OpenUrl(QStringLiteral("https://") + WebHost + u'/');
}

void TAboutBox::Credits1Click()
{
    desktop_.OpenUrl(QStringLiteral("https://") + WebHost +
                     QStringLiteral("/blog/credits-and-acknowledgements/"));
}

void TAboutBox::Howtouninstall1Click()
{
    desktop_.OpenUrl(QStringLiteral("https://") + WebHost +
                     QStringLiteral("/blog/how-to-uninstall-kestrix-software/"));
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    const QString license = ProgramDataPath(programFolder_, QStringLiteral("license.txt"));
    if (QFileInfo::exists(license))
        desktop_.OpenFile(license);
    else
        desktop_.ShowMessage(this, Translate(QStringLiteral("License")),
                             Translate(QStringLiteral("File not found!")), BoxIcon::Error);
}

void TAboutBox::FormAfterMonitorDpiChanged()
{
    HighDPIImageYukle();
    // The surface follows the new pixel density as a rescaled window would: cleared and seeded
    // again.
    if (outCanvas.devicePixelRatio() != devicePixelRatioF())
        SetupCanvas();
}

void TAboutBox::HighDPIImageYukle()
{
    const qreal ratio = devicePixelRatioF();
    QPixmap logo(LogoSize * ratio);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        QSvgRenderer(QStringLiteral(":/pictures/kestrix-logo.svg")).render(&painter);
    }
    logo.setDevicePixelRatio(ratio);
    Image2->setPixmap(logo);
}

void TAboutBox::StartAnimation()
{
    SharedRain().FrameCount = 0;
    // The outer size, frame and caption included where the window system has added them yet.
    bitmapWidth = frameGeometry().width();
    bitmapHeight = frameGeometry().height();
    SetupCanvas();
    tmTimer->setInterval(50);
    tmTimer->start();
}

void TAboutBox::SetupCanvas()
{
    const qreal ratio = devicePixelRatioF();
    outCanvas = QImage(size() * ratio, QImage::Format_RGB32);
    outCanvas.setDevicePixelRatio(ratio);
    outCanvas.fill(Qt::black);
    // The grid keeps the size taken at the start, whatever the window's size now.
    matrix = GridFor(bitmapWidth, bitmapHeight);
    InitDrops(SharedRain(), matrix, RainRandom());
    update();
}

void TAboutBox::tmTimerTimer()
{
    AnimationStep(SharedRain(), matrix, outCanvas, RainRandom());
    // The rain shows only around the panel, which need not be drawn again.
    update(QRegion(rect()) - Panel1->geometry());
}

void TAboutBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), outCanvas);
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    SetupCanvas();
}
