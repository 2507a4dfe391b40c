// The application icon: the desktop theme's picture for the program's id, else the built-in one.

#include "app/appform.h"
#include "app/appicon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Tests how ApplicationIcon chooses its picture and what InitApplication sets on the application.
// The first two slots point QIcon's global theme search path into the shared temporary folder and
// check the result. With no theme there, the icon is unnamed and holds eight built-in sizes. With
// a hicolor theme holding a picture under PLARION_APP_ID, the icon takes that name and the theme's
// picture. The last slot checks that InitApplication sets a window icon and uses the id as the
// desktop file name.
class TestAppIcon : public QObject {
    Q_OBJECT

private:
    // Holds the theme folders for every slot; it is removed when the test object is destroyed.
    QTemporaryDir temp;

    // A hicolor theme in `folder` holding one 48-pixel icon under `name`.
    static void MakeTheme(const QString& folder, const QString& name)
    {
        // The index's Directories entry must name this folder, or the theme would find no icon in
        // it.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/hicolor/48x48/apps")));
        QFile index(folder + QStringLiteral("/hicolor/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(
            "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
            "[48x48/apps]\nSize=48\nContext=Applications\nType=Fixed\n");
        index.close();
        QPixmap picture(48, 48);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folder + QStringLiteral("/hicolor/48x48/apps/") + name +
                             QStringLiteral(".png")));
    }

private slots:
    void builtInPicturesWithoutTheme()
    {
        // The folder is never created, so the theme lookup finds nothing and only built-in
        // pictures can remain.
        QIcon::setThemeSearchPaths({temp.filePath(QStringLiteral("no theme"))});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QIcon icon = ApplicationIcon();
        QCOMPARE(icon.name(), QString());
        QList<int> sizes;
        for (const QSize& size : icon.availableSizes())
            sizes << size.width();
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 22, 24, 32, 48, 64, 128, 256}));
        QCOMPARE(icon.pixmap(16).size(), QSize(16, 16));
    }

    void themedPictureFirst()
    {
        const QString themes = temp.filePath(QStringLiteral("icons"));
        MakeTheme(themes, QStringLiteral(PLARION_APP_ID));
        QIcon::setThemeSearchPaths({themes});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QIcon icon = ApplicationIcon();
        QCOMPARE(icon.name(), QStringLiteral(PLARION_APP_ID));
        // Only the themed picture is pure red, so a red centre pixel proves the theme's picture
        // was chosen.
        QCOMPARE(icon.pixmap(48).toImage().pixelColor(24, 24), QColor(Qt::red));
    }

    void applicationWearsIt()
    {
        InitApplication();
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(PLARION_APP_ID));
    }
};

int main(int argc, char* argv[])
{
    // Set before QApplication is built, so the windows need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestAppIcon test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_appicon.moc"
