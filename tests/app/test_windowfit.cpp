// Every window of the desktop program in every shipped language: no text is cut, its accents and
// dots included, no control runs into another, every control stays inside its parent, and the
// window fits its screen, laid out right to left in Persian, Hebrew and Arabic. Run on a screen of
// 1024x768 with the design font, by test-windowfit-fallback-font with a font set that lacks it, and
// by test-windowfit-scale-1.5 and -2 at those scales.

#include "about/aboutbox.h"
#include "app/appform.h"
#include "app/feedbackform.h"
#include "app/newversion.h"
#include "app/previewform.h"
#include "app/translateform.h"
#include "desktop/testdesktop.h"
#include "desktop/textfit.h"
#include "lang/language.h"
#include "localonline.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString ProgramFolder = QStringLiteral(PLARION_PROGRAM_FOLDER);

// The first and last rows of `area`'s widget that `text` shows in, drawn with `alignment` and
// `font` as the widget draws it, but without the widget's clip; rows outside it are cut.
std::pair<int, int> InkRows(const QFont& font, const QString& text, const QRect& area,
                            Qt::Alignment alignment)
{
    constexpr int room = 40;
    QImage image(area.right() + 2 * room, area.bottom() + 2 * room,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(area.translated(room, room), int(alignment | Qt::TextSingleLine), text);
    }
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Fainter edges of the smoothing do not show.
            if (qAlpha(image.pixel(x, y)) > 32) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    }
    return {top - room, bottom - room};
}

// What is wrong with `widget`'s text; empty when it shows whole.
QString TextProblem(QWidget* widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = label->text();
        if (text.isEmpty())
            return {};
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                return QStringLiteral("wrapped text \"%1\" needs %2 pixels of height, has %3")
                    .arg(text)
                    .arg(label->heightForWidth(label->width()))
                    .arg(label->height());
            return {};
        }
        const QRect area = label->contentsRect();
        QString problem;
        int widest = 0;
        for (const QString& line : text.split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest > area.width())
            return QStringLiteral("\"%1\" needs %2 pixels of width, has %3")
                .arg(text)
                .arg(widest)
                .arg(area.width());
        if (!text.contains(u'\n')) {
            const auto [top, bottom] = InkRows(label->font(), text, area, label->alignment());
            if (top < 0 || bottom >= label->height())
                return QStringLiteral("\"%1\" inks rows %2 to %3 of %4")
                    .arg(text)
                    .arg(top)
                    .arg(bottom)
                    .arg(label->height());
        }
        return {};
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return {};
        // The text with the style's margins, and the picture beside it.
        if (ButtonWidthForText(*button) > button->width())
            return QStringLiteral("button \"%1\" needs %2 pixels of width, has %3")
                .arg(button->text())
                .arg(ButtonWidthForText(*button))
                .arg(button->width());
        const auto [top, bottom] =
            InkRows(button->font(), button->text(), button->rect(), Qt::AlignCenter);
        if (top < 1 || bottom >= button->height() - 1)
            return QStringLiteral("button \"%1\" inks rows %2 to %3 of %4")
                .arg(button->text())
                .arg(top)
                .arg(bottom)
                .arg(button->height());
        return {};
    }
    if (qobject_cast<QRadioButton*>(widget) || qobject_cast<QCheckBox*>(widget)) {
        const QSize needed = widget->sizeHint();
        if (needed.width() > widget->width() || needed.height() > widget->height())
            return QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
                .arg(static_cast<QAbstractButton*>(widget)->text())
                .arg(needed.width())
                .arg(needed.height())
                .arg(widget->width())
                .arg(widget->height());
        return {};
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (metrics.horizontalAdvance(group->title()) + 10 > group->width())
            return QStringLiteral("group title \"%1\" does not fit").arg(group->title());
        return {};
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int tab = 0; tab < tabs->count(); ++tab) {
            if (tabs->tabBar()->tabRect(tab).width() <
                metrics.horizontalAdvance(tabs->tabText(tab)))
                return QStringLiteral("tab \"%1\" does not fit").arg(tabs->tabText(tab));
        }
        return {};
    }
    if (auto* mood = qobject_cast<MoodPanel*>(widget)) {
        if (metrics.horizontalAdvance(mood->caption()) + 4 > mood->width())
            return QStringLiteral("\"%1\" does not fit").arg(mood->caption());
    }
    return {};
}

// The window's own controls: named, shown, and not the inner parts of Qt's compound widgets.
QList<QWidget*> Controls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || widget->isWindow() ||
            !widget->isVisibleTo(window))
            continue;
        // Inside a compound widget of Qt (a list box, a tab bar) nothing is ours.
        bool inner = false;
        for (QWidget* up = widget->parentWidget(); up != window; up = up->parentWidget())
            inner = inner || (up->objectName().isEmpty() && !qobject_cast<QTabWidget*>(up));
        if (!inner)
            controls << widget;
    }
    return controls;
}

// A frame around a picture, drawn behind it on purpose.
bool IsBevel(const QWidget* widget)
{
    const auto* frame = qobject_cast<const QFrame*>(widget);
    return frame != nullptr && frame->metaObject() == &QFrame::staticMetaObject &&
           frame->children().isEmpty();
}

QStringList Problems(QWidget* window)
{
    QStringList problems;
    const QList<QWidget*> controls = Controls(window);
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        if (const QString problem = TextProblem(control); !problem.isEmpty())
            problems << name + QStringLiteral(": ") + problem;
        const QWidget* parent = control->parentWidget();
        // What a scroll area holds is meant to be larger than its view.
        const bool scrolled = qobject_cast<const QScrollArea*>(parent->parentWidget()) != nullptr;
        if (!scrolled && !parent->rect().contains(control->geometry()))
            problems << name + QStringLiteral(" runs out of ") + parent->objectName();
        for (QWidget* other : controls) {
            if (other == control || other->parentWidget() != parent || other < control ||
                IsBevel(control) || IsBevel(other))
                continue;
            if (control->geometry().intersects(other->geometry()))
                problems << name + QStringLiteral(" runs into ") + other->objectName();
        }
    }
    return problems;
}

// The open language list: every row it shows is whole, and the text of each keeps off the row's
// top and bottom lines; text that touches them makes the row look cut, at the list's top most.
QStringList OpenListProblems(QComboBox* list)
{
    constexpr int kTextLeft = 16 + 4;  // the text begins after the flag and a gap
    list->showPopup();
    QAbstractItemView* view = list->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return {QStringLiteral("the list does not open")};
    const QRect viewport = view->viewport()->rect();
    const QImage picture = view->viewport()->grab().toImage();
    // The picture has the screen's pixels: at a scale above 1 more than the rows' coordinates.
    const qreal scale = picture.devicePixelRatio();
    const auto pixel = [&](int x, int y) { return picture.pixel(int(x * scale), int(y * scale)); };
    QStringList problems;
    for (int row = 0; row < list->count(); ++row) {
        const QRect place = view->visualRect(view->model()->index(row, 0));
        if (!place.intersects(viewport))
            continue;
        const QString name = list->itemText(row);
        if (!viewport.contains(place)) {
            problems << name + QStringLiteral(" is shown in part");
            continue;
        }
        for (const int y : {place.top(), place.bottom()}) {
            // The background as the line shows it past the text (a selected row's is shaded).
            const QRgb background = pixel(place.right() - 2, y);
            for (int x = place.left() + kTextLeft; x < place.right() - 1; ++x) {
                if (pixel(x, y) != background) {
                    problems << name + QStringLiteral(" touches the edge of its row");
                    break;
                }
            }
        }
    }
    list->hidePopup();
    return problems;
}

// A plan of a few lines that would stop at an error and does not fit.
std::unique_ptr<PlanRecorder> SamplePlan()
{
    auto plan = std::make_unique<PlanRecorder>();
    plan->Placed("/home/anna/Bilder/Übersicht.jpg", "/media/backup/1/Übersicht.jpg", 10);
    PlanSummary summary;
    summary.files = 1;
    summary.bytes = qint64(3) << 30;
    summary.newFolders = 1;
    summary.freeBytes = qint64(1) << 30;
    summary.neededBytes = qint64(3) << 30;
    summary.takenFrom = {1180, 12, 9, 3};  // the line a split by the date taken adds
    plan->Summary(summary);
    return plan;
}

}  // namespace

class TestWindowFit : public QObject {
    Q_OBJECT

private:
    TestDesktop desktop;
    QTemporaryDir state;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir(ProgramFolder + QStringLiteral("Languages")).exists());
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    }

    void everyWindowFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        QStringList languages = {BuiltInLanguage};
        for (const QString& file : FindLanguageFiles(ProgramFolder + QStringLiteral("Languages")))
            languages << file.left(file.size() - LanguageFileSuffix.size());
        QCOMPARE(languages.size(), 27);
        for (const QString& language : std::as_const(languages)) {
            for (const char* window :
                 {"main", "language", "about", "feedback", "notice", "preview"})
                QTest::addRow("%s %s", qPrintable(language), window) << language << window;
        }
    }

    void everyWindowFits()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        LoadLanguageFrom(ProgramFolder, 0, language + LanguageFileSuffix);
        QCOMPARE(CurrentLanguage(), language == BuiltInLanguage ? QString() : language);
        // Persian, Hebrew and Arabic windows are laid out right to left.
        UseLanguageDirection();
        TAppForm form(desktop);
        std::unique_ptr<QWidget> shown;
        if (window == QStringLiteral("language"))
            shown = std::make_unique<TTranslateForm>(
                desktop, [](const QString&) {}, QString(), &form);
        else if (window == QStringLiteral("about"))
            shown = std::make_unique<TAboutBox>(desktop, ProgramFolder);
        else if (window == QStringLiteral("feedback"))
            shown = std::make_unique<TFeedbackForm>(desktop);
        else if (window == QStringLiteral("notice"))
            shown = std::make_unique<TNewVer>(desktop, QStringLiteral("Plarion"),
                                              QStringLiteral("1.2.3.4"),
                                              QStringLiteral("https://example.org/"), nullptr);
        else if (window == QStringLiteral("preview"))
            shown = std::make_unique<TPreviewForm>(
                SamplePlan(), QStringLiteral("/home/anna/Bilder/Ärger.jpg: Permission denied"),
                nullptr);
        QWidget* checked = shown ? shown.get() : &form;
        checked->setAttribute(Qt::WA_DeleteOnClose, false);
        checked->show();
        QVERIFY(QTest::qWaitForWindowExposed(checked));
        if (auto* notice = qobject_cast<TNewVer*>(checked))  // it opens from its middle
            QTRY_COMPARE(notice->Panel1->pos(), QPoint(0, 0));
        // PLARION_WINDOW_PICTURES names a folder to keep a picture of each window in, to look at.
        if (const QString pictures = qEnvironmentVariable("PLARION_WINDOW_PICTURES");
            !pictures.isEmpty())
            checked->grab().save(pictures + u'/' + language + u'-' + window +
                                 QStringLiteral(".png"));
        QStringList problems = Problems(checked);
        if (auto* dialog = qobject_cast<TTranslateForm*>(checked))
            problems << OpenListProblems(dialog->ComboBox1);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        // The window fits on the smallest screen the program is made for, at every scale: the
        // tests run on a screen of 1024x768 at the scales 1, 1.5 and 2.
        QVERIFY(checked->width() <= 1024 && checked->height() <= 720);
        const QRect room = checked->screen()->availableGeometry();
        QVERIFY2(room.contains(checked->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4 on a screen of %5x%6")
                                .arg(checked->frameGeometry().width())
                                .arg(checked->frameGeometry().height())
                                .arg(checked->frameGeometry().x())
                                .arg(checked->frameGeometry().y())
                                .arg(room.width())
                                .arg(room.height())));
    }
};

int main(int argc, char* argv[])
{
    return RunMainWindowTest<TestWindowFit>(argc, argv);
}

#include "test_windowfit.moc"
