// The main window's fixed design: its menu, its panel's controls at their places and sizes, and
// its status line.

#include "app/appform.h"

#include "about/aboutbox.h"
#include "app/appicon.h"
#include "app/feedbackform.h"
#include "app/folderdrop.h"
#include "app/panelfit.h"
#include "app/previewform.h"
#include "app/qttexts.h"
#include "app/spinedit.h"
#include "app/splitworker.h"
#include "app/statusline.h"
#include "app/translateform.h"
#include "core/error.h"
#include "core/identity.h"
#include "core/numbers.h"
#include "core/text.h"
#include "desktop/designfont.h"
#include "desktop/desktop.h"
#include "desktop/inputblocker.h"
#include "desktop/pictures.h"
#include "desktop/placement.h"
#include "desktop/windowplace.h"
#include "history/runstore.h"
#include "history/undo.h"
#include "lang/language.h"
#include "platform/process.h"
#include "split/folderchecks.h"
#include "split/splitwords.h"
#include "startup/startup.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

namespace {

// Client area of the window and the font of its design, in pixels at 96 dots per inch.
constexpr int ClientWidth = 474;
// ClientHeight ends at the status line's bottom: it sits at top 300 and is 19 high, and 300 + 19 =
// 319.
constexpr int ClientHeight = 319;
constexpr int FontPixels = 11;       // 8 point
constexpr int SplitFontPixels = 13;  // 10 point

// A button whose picture sits at its left edge, 5 pixels in, with the text centred over the whole
// button; the picture's Disabled variant shows while the button is disabled.
class PictureButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The style draws the button with its icon removed, so the text is centred over the whole
    // width. The icon is then painted by hand at x 5 and centred vertically: on the 30-pixel SPLIT
    // FOLDER button, an icon 16 pixels high goes at y (30 − 16) / 2 = 7.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QSize size = iconSize();
        const QRect place(QPoint(5, (height() - size.height()) / 2), size);
        icon().paint(&painter, place, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
};

// A group box whose title sits in the top line of its frame, leaving the room below the title
// line to the contents, where the panel's design places them.
class GroupBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // The title's box starts at x 6, is 4 pixels wider than the text and is one line high;
    // clipping it out keeps the frame from crossing the title.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const QRect label(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.setClipRegion(QRegion(rect()) - label);
        // The frame starts half a line down, so its top edge passes through the title's middle:
        // with a 14-pixel line it is at y 7.
        qDrawShadeRect(&painter, rect().adjusted(0, label.height() / 2, 0, 0), palette(), true, 1);
        // Clipping is dropped again so the title itself can draw inside the box that was left out
        // of the frame.
        painter.setClipping(false);
        painter.drawItemText(label, Qt::AlignCenter, palette(), isEnabled(), title(),
                             QPalette::WindowText);
    }
};

// Only the position is designed; adjustSize then sizes the label to its text in the current font.
QLabel* NewLabel(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* label = Named(new QLabel(text, parent), name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Like NewLabel, the button is placed and then sized to its text and indicator.
QRadioButton* NewRadioButton(QWidget* parent, const char* name, int left, int top,
                             const QString& text)
{
    auto* button = Named(new QRadioButton(text, parent), name);
    button->move(left, top);
    button->adjustSize();
    return button;
}

}  // namespace

void TAppForm::CreateControls()
{
    // The font comes first: the children inherit it, and every adjustSize below measures with it.
    setFont(DesignFont(FontPixels));
    PaintInButtonFace(this);

    CreateMenu();
    auto* client = new QWidget(this);
    // The client is fixed at the design size for now; it is widened at the end, once the texts are
    // measured.
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    // With SetFixedSize the window takes its layout's size hint and cannot be resized; it grows
    // with the menu bar and the client.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    CreatePanel(client);
    // The status line is a child of the client, placed in the design's bottom strip, rather than
    // the window's own status bar, so it stays inside the fixed client.
    StatusBar1 = AtPlace(new StatusLine(client), "StatusBar1", 0, 300, ClientWidth, 19);
    StatusBar1->setSizeGripEnabled(false);
    // The client is polished first so styles and fonts are final before FitPanelToFont is given
    // the controls.
    client->ensurePolished();
    const PanelRows rows{
        .labels = {Label1, Label2, Label8, Label3},
        .fields = {Edit1, Edit2, RadioButton6},
        .pickers = {Button3, Button4},
        .secondChoice = RadioButton7,
        .limitLabels = {Label4, Label6},
        .limitFields = {SpinEdit1, SpinEdit2},
        .unit = Label5,
        .presets = {Button7, Button8, Button9, Button10},
        .dateKinds = {RadioButton1, RadioButton2, RadioButton3, RadioButton4},
        .dateGroups = {GroupBox1, GroupBox2},
        .pages = PageControl1,
        .fullWidth = {PageControl1, Button5, StatusBar1},
        .client = client,
    };
    // FitPanelToFont's result is added to the design width; the height stays 319.
    client->setFixedSize(ClientWidth + FitPanelToFont(rows), ClientHeight);

    // This resizes the window to the wider client plus the menu bar.
    adjustSize();
}

void TAppForm::CreateMenu()
{
    // Menus and items are made with English texts. Named gives each object its name and returns
    // it, so it can wrap the new object.
    File1 = Named(menuBar()->addMenu(QStringLiteral("File")), "File1");
    Preview1 = File1->addAction(QStringLiteral("Preview..."));
    connect(Preview1, &QAction::triggered, this, &TAppForm::Preview1Click);
    UndoLastSplit1 = File1->addAction(QStringLiteral("Undo Last Split"));
    connect(UndoLastSplit1, &QAction::triggered, this, &TAppForm::UndoLastSplit1Click);
    // Runs of plarion-cli count too: the state is looked at again whenever the menu opens.
    connect(File1, &QMenu::aboutToShow, this, &TAppForm::UpdateUndoItem);
    Stop1 = File1->addAction(QStringLiteral("Stop"));
    // The shortcut works while the window takes no other input: the busy window's way out.
    Stop1->setShortcut(Qt::Key_Escape);
    // The item is disabled while the window is idle; a disabled action's shortcut does not fire,
    // so Esc does nothing then.
    Stop1->setEnabled(false);
    connect(Stop1, &QAction::triggered, this, &TAppForm::Stop1Click);
    N2 = File1->addSeparator();
    // Its text in the chosen language once that is loaded (FormCreate), with the kept choice.
    KeepTogether1 = File1->addAction(QStringLiteral("Keep a Shot's Files Together"));
    // The item stays unchecked for now; FormCreate sets the mark from the kept choice.
    KeepTogether1->setCheckable(true);
    connect(KeepTogether1, &QAction::triggered, this, &TAppForm::KeepTogether1Click);
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(Picture(QStringLiteral("exit")), QStringLiteral("Exit"));
    connect(Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);

    Help1 = Named(menuBar()->addMenu(QStringLiteral("Help")), "Help1");
    Help2 = Help1->addAction(Picture(QStringLiteral("help")), QStringLiteral("Online Help"));
    Help2->setShortcut(Qt::Key_F1);
    connect(Help2, &QAction::triggered, this, &TAppForm::Help2Click);
    N3 = Help1->addSeparator();
    // The update check enables it, and clears the mark when notices are switched off.
    UpdateNotifications1 = Help1->addAction(QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    UpdateNotifications1->setEnabled(false);
    UpdateNotificationsBar = Help1->addSeparator();
    Language1 = Help1->addAction(Picture(QStringLiteral("flag")), QStringLiteral("Language..."));
    connect(Language1, &QAction::triggered, this, &TAppForm::Language1Click);
    SendFeedback1 =
        Help1->addAction(Picture(QStringLiteral("feedback")), QStringLiteral("Send &Feedback..."));
    About1 = Help1->addAction(Picture(QStringLiteral("about")), QStringLiteral("&About..."));
    connect(SendFeedback1, &QAction::triggered, this, &TAppForm::SendFeedback1Click);
    connect(About1, &QAction::triggered, this, &TAppForm::About1Click);

    // Separators are actions too, so the rules are named like the items; each name matches its
    // member.
    const std::pair<QAction*, const char*> names[] = {
        {Preview1, "Preview1"},
        {UndoLastSplit1, "UndoLastSplit1"},
        {Stop1, "Stop1"},
        {N2, "N2"},
        {KeepTogether1, "KeepTogether1"},
        {N1, "N1"},
        {Exit1, "Exit1"},
        {Help2, "Help2"},
        {N3, "N3"},
        {UpdateNotifications1, "UpdateNotifications1"},
        {UpdateNotificationsBar, "UpdateNotificationsBar"},
        {Language1, "Language1"},
        {SendFeedback1, "SendFeedback1"},
        {About1, "About1"}};
    for (const auto& [action, name] : names)
        Named(action, name);
}

void TAppForm::CreatePanel(QWidget* client)
{
    Label1 = NewLabel(client, "Label1", 8, 8, QStringLiteral("Source Folder:"));
    Edit1 = AtPlace(new QLineEdit(QStringLiteral("[None]"), client), "Edit1", 128, 5, 257, 21);
    Button3 =
        AtPlace(new QPushButton(QStringLiteral("Select..."), client), "Button3", 391, 3, 75, 25);
    Label2 = NewLabel(client, "Label2", 8, 37, QStringLiteral("Destination Location:"));
    Edit2 = AtPlace(new QLineEdit(QStringLiteral("[None]"), client), "Edit2", 128, 34, 257, 21);
    Button4 =
        AtPlace(new QPushButton(QStringLiteral("Select..."), client), "Button4", 391, 32, 75, 25);
    Label8 = NewLabel(client, "Label8", 8, 66, QStringLiteral("Mode:"));
    RadioButton6 = NewRadioButton(client, "RadioButton6", 128, 65, QStringLiteral("Copy"));
    RadioButton6->setChecked(true);
    RadioButton7 = NewRadioButton(client, "RadioButton7", 197, 65, QStringLiteral("Move"));
    Label3 = NewLabel(client, "Label3", 8, 95, QStringLiteral("Split Type:"));
    PageControl1 = AtPlace(new QTabWidget(client), "PageControl1", 8, 117, 458, 138);

    // Pages are made without a parent; addTab hands each one to the tab widget, which then owns
    // it.
    TabSheet1 = Named(new QWidget, "TabSheet1");
    PageControl1->addTab(TabSheet1, QStringLiteral("By Size"));
    Label4 = NewLabel(TabSheet1, "Label4", 3, 12, QStringLiteral("Folder Size Limit:"));
    SpinEdit1 = AtPlace(new SpinEdit(desktop_, TabSheet1), "SpinEdit1", 89, 9, 218, 22);
    // Each limit field starts at its split type's default; the presets overwrite SpinEdit1 only.
    SpinEdit1->setValue(DefaultLimit(SplitType::BySize));
    Label5 = NewLabel(TabSheet1, "Label5", 313, 12, QStringLiteral("(bytes)"));
    Button7 =
        AtPlace(new QPushButton(QStringLiteral("1 MB"), TabSheet1), "Button7", 89, 37, 50, 25);
    Button8 =
        AtPlace(new QPushButton(QStringLiteral("10 MB"), TabSheet1), "Button8", 145, 37, 50, 25);
    Button9 =
        AtPlace(new QPushButton(QStringLiteral("100 MB"), TabSheet1), "Button9", 201, 37, 50, 25);
    Button10 =
        AtPlace(new QPushButton(QStringLiteral("1 GB"), TabSheet1), "Button10", 257, 37, 50, 25);

    TabSheet2 = Named(new QWidget, "TabSheet2");
    PageControl1->addTab(TabSheet2, QStringLiteral("By Amount"));
    Label6 = NewLabel(TabSheet2, "Label6", 3, 12, QStringLiteral("How Many Files:"));
    SpinEdit2 = AtPlace(new SpinEdit(desktop_, TabSheet2), "SpinEdit2", 89, 9, 218, 22);
    SpinEdit2->setValue(DefaultLimit(SplitType::ByAmount));

    TabSheet3 = Named(new QWidget, "TabSheet3");
    PageControl1->addTab(TabSheet3, QStringLiteral("By Date"));
    GroupBox1 =
        AtPlace(new GroupBox(QStringLiteral("Date"), TabSheet3), "GroupBox1", 3, 3, 300, 46);
    RadioButton1 = NewRadioButton(GroupBox1, "RadioButton1", 8, 18, QStringLiteral("Created"));
    RadioButton2 = NewRadioButton(GroupBox1, "RadioButton2", 79, 18, QStringLiteral("Modified"));
    RadioButton2->setChecked(true);
    RadioButton3 = NewRadioButton(GroupBox1, "RadioButton3", 153, 18, QStringLiteral("Accessed"));
    RadioButton4 = NewRadioButton(GroupBox1, "RadioButton4", 230, 18, QStringLiteral("Taken"));
    GroupBox2 =
        AtPlace(new GroupBox(QStringLiteral("Format"), TabSheet3), "GroupBox2", 3, 55, 300, 46);
    // The field starts with the date format in Settings; Edit3Change is connected only at the end,
    // so this does not call it.
    Edit3 = AtPlace(new QLineEdit(Settings.dateFormat, GroupBox2), "Edit3", 8, 17, 121, 21);

    Button5 = AtPlace(new PictureButton(QStringLiteral("SPLIT FOLDER"), client), "Button5", 8, 261,
                      458, 30);
    QFont bold = DesignFont(SplitFontPixels);
    bold.setBold(true);
    Button5->setFont(bold);
    QIcon arrow = Picture(QStringLiteral("sign-right"));
    // The gray file serves only the Disabled mode, which PictureButton paints while SPLIT FOLDER
    // is disabled.
    arrow.addFile(QStringLiteral(":/pictures/sign-right-gray.png"), QSize(), QIcon::Disabled);
    Button5->setIcon(arrow);

    // Each choice is a group of its own: the arrow keys move within it, and Tab enters it at its
    // checked button. Left to themselves the buttons would form one group with every radio button
    // below their parent, the date kinds on the hidden page included.
    for (const auto& buttons : {std::initializer_list<QRadioButton*>{RadioButton6, RadioButton7},
                                {RadioButton1, RadioButton2, RadioButton3, RadioButton4}}) {
        // QButtonGroup is exclusive by default, so one button per group stays checked; the group
        // is parented to the window.
        auto* group = new QButtonGroup(this);
        for (QRadioButton* button : buttons)
            group->addButton(button);
        // Only the checked button takes Tab focus; the others keep click focus. With Modified
        // checked, Tab lands on Modified; a click on Taken toggles both buttons, and the policies
        // move to Taken.
        const auto tabToChecked = [group] {
            for (QAbstractButton* button : group->buttons())
                button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        };
        tabToChecked();
        // The group is the context object, so the connection ends with it.
        connect(group, &QButtonGroup::buttonToggled, group, tabToChecked);
    }
    AcceptFolderDrops(Edit1);
    AcceptFolderDrops(Edit2);
    // Enter presses the focused button, as in a dialog.
    for (QPushButton* button : {Button3, Button4, Button7, Button8, Button9, Button10, Button5})
        button->setAutoDefault(true);

    // Every focusable control of the panel is listed in design order, across all three pages.
    QWidget* const order[] = {Edit1,        Button3,      Edit2,     Button4,      RadioButton6,
                              RadioButton7, PageControl1, SpinEdit1, Button7,      Button8,
                              Button9,      Button10,     SpinEdit2, RadioButton1, RadioButton2,
                              RadioButton3, RadioButton4, Edit3,     Button5};
    // Each call links one control to the one before it: 19 controls make 18 links, from Edit1 to
    // Button5.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Handlers are connected last, after the initial values and checks, so setting those up calls
    // none of them.
    connect(Button3, &QPushButton::clicked, this, &TAppForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TAppForm::Button4Click);
    // These are tied to clicked, not toggled: a check set from code, like Copy's above, leaves
    // Settings alone.
    connect(RadioButton6, &QRadioButton::clicked, this, &TAppForm::RadioButton6Click);
    connect(RadioButton7, &QRadioButton::clicked, this, &TAppForm::RadioButton7Click);
    connect(Button7, &QPushButton::clicked, this, &TAppForm::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TAppForm::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TAppForm::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TAppForm::Button10Click);
    connect(Edit3, &QLineEdit::textChanged, this, &TAppForm::Edit3Change);
    connect(Button5, &QPushButton::clicked, this, &TAppForm::Button5Click);
}
