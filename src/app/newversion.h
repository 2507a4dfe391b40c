#pragma once

// The update notice: a small window at the top-right corner of the screen, above all others, that
// tells of a new version, opens its download page from its link and hides itself after eleven
// seconds. It never takes the keyboard focus.

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;

class Desktop;
class WindowDrag;

class TNewVer : public QWidget {
    Q_OBJECT

public:
    // The notice for `version` of `product`, whose link opens `downloadUrl`. Hidden until
    // TimerStart fires; kept by `owner` until the end.
    TNewVer(Desktop& desktop, const QString& product, const QString& version,
            const QString& downloadUrl, QWidget* owner);

    void FormCreate();
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();
    void Label2Click();
    void Button1Click();

    // Moves the notice when it is dragged by its surfaces.
    WindowDrag* drag;
    // Seconds until the notice hides itself; counts on after an early close, to no effect.
    qint64 NoticeTicksLeft = 11;

    QFrame* Panel1;        // the raised frame of the whole notice
    QLabel* Image1;        // the application's icon
    QWidget* Panel2;       // the texts, where presses do not drag
    QLabel* Label1;        // the title: a new version of the product
    QLabel* Label2;        // the version, a link to its download page
    QWidget* Panel3;       // the close button's column
    QPushButton* Button1;  // closes the notice
    QTimer* TimerStart;    // shows the notice
    QTimer* TimerClose;    // counts the seconds until it hides itself
    QTimer* TimerLink;     // the link's hover colour

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes room for a title longer or taller than the design's: another language, another font.
    void FitTitleToText();
    // Reveals the window from its centre outwards, or hides it towards its centre, in 100 ms.
    // Rendered here: the window system may have no window animation.
    void Animate(bool opening);
    // Shows the middle `share` (0 to 1) of the window's width and height.
    void Reveal(double share);

    Desktop& desktop_;
    const QString product_;
    const QString version_;
    const QString downloadUrl_;
    QVariantAnimation* animation_;
    QRect full_;  // the window's place when the animation began
};

// The address the notice's link opens: `downloadUrl` when it is an absolute https address, the same
// address over https when it is an http one, else the maker's home page over https. The download
// address comes from the network: a file, a local path or another scheme is never opened, and
// nothing is fetched in the clear.
QString NoticeAddress(const QString& downloadUrl);
