#pragma once

// The About box: the maker's logo, the application's icon, product and version, OK and Info
// (acknowledgements, uninstall instructions, the licence), the link to the maker's site, and the
// character rain in the black margin around the panel. It frees itself when closed.

#include "about/rain.h"

#include <QDialog>
#include <QImage>

class Desktop;
class WindowDrag;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // `programFolder` is the program's folder (ending in "/"); license.txt is looked for beside
    // the program or in its installed data folder.
    TAboutBox(Desktop& desktop, const QString& programFolder, QWidget* parent = nullptr);

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label5Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    void FormAfterMonitorDpiChanged();
    // Renders the logo into Image2 from its drawing, at the window's current pixel density.
    void HighDPIImageYukle();

    // The rain: started once from FormCreate, the surface cleared and the drops re-seeded on
    // every resize, one step per tick of tmTimer.
    void StartAnimation();
    void SetupCanvas();
    void tmTimerTimer();

    QFrame* Panel1;                  // the panel inside the rain's margin
    QLabel* Image2;                  // the maker's logo
    QFrame* Bevel1;                  // the frame around the icon
    QLabel* Image1;                  // the application's icon
    QLabel* Label2;                  // product and version
    QPushButton* BitBtn1;            // OK
    QPushButton* BitBtn2;            // Info, which opens PopupMenu1
    QLabel* Label5;                  // the link to the maker's site
    QMenu* PopupMenu1;               // Info's menu
    QAction* Credits1;               // the acknowledgements
    QAction* Howtouninstall1;        // how to uninstall
    QAction* LicensePrivacyPolicy1;  // the licence
    QTimer* tmTimer;                 // one step of the rain per tick

    // The surface the rain draws on, of the window's size; the window shows it.
    QImage outCanvas;
    RainGrid matrix;
    // The window's outer size when the animation started; the grid follows it.
    int bitmapWidth = 0;
    int bitmapHeight = 0;

    // Moves the window when it is dragged by its body.
    WindowDrag* drag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes room for button texts longer than the design's: another language, another font.
    void FitButtonsToText();
    void CreateControls();

    Desktop& desktop_;
    const QString programFolder_;
};
