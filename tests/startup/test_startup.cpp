// Start-up's files: the identity read from the real program, the data folder, settings.ini and
// the kept interface language.

#include "core/error.h"
#include "core/identity.h"
#include "core/text.h"
#include "lang/language.h"
#include "platform/versioninfo.h"
#include "startup/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Qt Test cases that run the start-up functions against folders made inside one temporary
// directory, which lives as long as the test object. Each case first points the data folder at a
// fresh subfolder with ChooseDataFolder. It then writes, reads or keeps settings.ini and checks
// both the returned values and what is left on disk. Each data-driven case pairs a _data slot with
// the slot of the same name that fetches its columns, and the row tag names the subfolder so rows
// never share files. Environment variables set by a case or by main stay set for every case after
// it.
class TestStartup : public QObject {
    Q_OBJECT

private:
    // Root of every folder the cases make; with its default auto-removal it and all its contents
    // go when the test object is destroyed.
    QTemporaryDir temp;

    // Makes name, with any missing parents, under the temporary root and returns its path without
    // a trailing slash. If the folder cannot be made, the whole test program aborts rather than
    // one case failing.
    QString MakeFolder(const QString& name)
    {
        const QString path = temp.filePath(name);
        if (!QDir().mkpath(path))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

private slots:
    void identityOfTheRealProgram()
    {
        // Both the identity texts and the packed version below are read from the built program's
        // own file, so the expected values must change whenever that file's version data does.
        ReadIdentity(QStringLiteral(PLARION_EXECUTABLE));
        QCOMPARE(AppCompany(), QStringLiteral("KESTRIX"));
        QCOMPARE(AppProduct(), QStringLiteral("Plarion"));
        QCOMPARE(AppVersion(), QStringLiteral("1.0"));
        QCOMPARE(AppTitle(), QStringLiteral("KESTRIX - Plarion"));
        QCOMPARE(GetFileVersion(QStringLiteral(PLARION_EXECUTABLE)), 0x00010000u);
    }

    void writableProgramFolder_data()
    {
        QTest::addColumn<QString>("suffix");
        // Both rows must give the same data folder, so a trailing slash in the input is never
        // doubled.
        QTest::newRow("without trailing slash") << QString();
        QTest::newRow("with trailing slash") << QStringLiteral("/");
    }

    void writableProgramFolder()
    {
        QFETCH(QString, suffix);
        const QString program = MakeFolder(QStringLiteral("writable"));
        ChooseDataFolder(program + suffix);
        // The data folder always ends in exactly one slash: "…/writable" and "…/writable/" both
        // become "…/writable/".
        QCOMPARE(DataFolder(), program + u'/');
        // Checking that the folder is writable must leave nothing behind, not even a hidden probe
        // file.
        QVERIFY(QDir(program).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void leftoverProbeTakesThePerUserFolder()
    {
        const QString program = MakeFolder(QStringLiteral("leftover"));
        // A chk.tmp already lying in the program folder is enough to make the writability check
        // fail, so start-up falls back to the per-user folder under XDG_CONFIG_HOME.
        QFile probe(program + QStringLiteral("/chk.tmp"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.close();
        const QString home = MakeFolder(QStringLiteral("config"));
        // This stays set for all later cases; they use writable program folders, so they never
        // reach the per-user path.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
        QVERIFY(!IsFolderWritable(program));
        ChooseDataFolder(program);
        QCOMPARE(DataFolder(), home + QStringLiteral("/KESTRIX/Plarion/"));
        QVERIFY(QDir(DataFolder()).exists());
        // The leftover probe is neither removed nor replaced by the fallback.
        QVERIFY(probe.exists());
    }

    // A fresh account has no ~/.config yet: every level up to the product's folder is made.
    void perUserFolderChainIsMade()
    {
        const QString program = MakeFolder(QStringLiteral("fresh-account"));
        QFile probe(program + QStringLiteral("/chk.tmp"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.close();
        const QString home = temp.filePath(QStringLiteral("home/.config"));
        // Guards the premise: nothing of the home chain exists before ChooseDataFolder runs.
        QVERIFY(!QDir(temp.filePath(QStringLiteral("home"))).exists());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
        ChooseDataFolder(program);
        QCOMPARE(DataFolder(), home + QStringLiteral("/KESTRIX/Plarion/"));
        QVERIFY(QDir(DataFolder()).exists());
    }

    void missingFolderIsNotWritable()
    {
        // A folder that does not exist counts as not writable rather than as an error.
        QVERIFY(!IsFolderWritable(temp.filePath(QStringLiteral("missing"))));
    }

    void settingsIni_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("kept");
        // The mark and the CR before each LF are dropped, lines come back without endings, and the
        // file stays.
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Main]\r\nName=M\xC3\xBCller\n")
            << QStringList{QStringLiteral("[Main]"), QStringLiteral("Name=Müller")} << true;
        // Bytes that are not valid UTF-8 give no lines and the file is deleted; OpenSettingsIni
        // does not write a new one.
        QTest::newRow("no UTF-8: deleted, not made again")
            << QByteArray("[Main]\nName=M\xFCller\n") << QStringList() << false;
        // Larger than any real one: as unreadable, without reading it into memory.
        QTest::newRow("too large: deleted, not made again")
            << QByteArray("[Main]\n").leftJustified(kMaxInputFileSize + 1, ';') << QStringList()
            << false;
    }

    void settingsIni()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, lines);
        QFETCH(bool, kept);
        // The row tag names the folder, so each row writes its own settings.ini; the folder is
        // writable, so DataFolder is that folder plus a slash.
        const QString program = MakeFolder(QString::fromLatin1(QTest::currentDataTag()));
        ChooseDataFolder(program);
        QFile file(DataFolder() + QStringLiteral("settings.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        OpenSettingsIni();
        QCOMPARE(SettingsIni(), lines);
        // kept is false for both refused rows: the bad file was removed from disk.
        QCOMPARE(file.exists(), kept);
    }

    // The language kept in settings.ini decides at the next start; the user's language (German
    // here) picks when none is kept or the kept file is gone.
    void keptLanguageAtTheNextStart_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("none kept") << QString() << QStringLiteral("German") << true;
        QTest::newRow("French") << QStringLiteral("French.lang.txt") << QStringLiteral("French")
                                << true;
        // Keeping the built-in language loads no file: CurrentLanguage and CurrentLanguageFile are
        // both empty.
        QTest::newRow("the built-in English")
            << QStringLiteral("English.lang.txt") << QString() << false;
        // A kept name with no such file behaves like "none kept" and falls back to German, from
        // LANGUAGE=de set in main.
        QTest::newRow("a file that is gone")
            << QStringLiteral("Klingon.lang.txt") << QStringLiteral("German") << true;
    }

    void keptLanguageAtTheNextStart()
    {
        QFETCH(QString, kept);
        QFETCH(QString, language);
        QFETCH(bool, loaded);
        ChooseDataFolder(MakeFolder(QString::fromLatin1(QTest::currentDataTag())));
        // With nothing kept no settings.ini is written, so the next start finds none.
        if (!kept.isEmpty())
            KeepChosenLanguage(kept);
        // The order mirrors a restart: keeping writes settings.ini, OpenSettingsIni reads it back,
        // and only then does LoadChosenLanguage pick.
        OpenSettingsIni();
        LoadChosenLanguage();
        QCOMPARE(CurrentLanguage(), language);
        QCOMPARE(!CurrentLanguageFile().isEmpty(), loaded);
    }

    void keepingTheLanguage_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Without a file, keeping writes a new one holding only the Language section, with LF
        // endings and a final newline.
        QTest::newRow("no file") << QByteArray()
                                 << QByteArray("[Language]\nFile=French.lang.txt\n");
        // The rewrite drops the mark and the CRs, keeps the other lines as they were, replaces the
        // old File= line and ends with a newline the input lacked.
        QTest::newRow("other lines kept, the choice replaced")
            << QByteArray(
                   "\xEF\xBB\xBF[Main]\r\nName=M\xC3\xBCller\r\n[Language]\r\nFile=German.lang.txt")
            << QByteArray("[Main]\nName=M\xC3\xBCller\n[Language]\nFile=French.lang.txt\n");
        // Contents that are not UTF-8 are discarded whole, not kept as other lines.
        QTest::newRow("no UTF-8: replaced") << QByteArray("[Main]\nName=M\xFCller\n")
                                            << QByteArray("[Language]\nFile=French.lang.txt\n");
    }

    void keepingTheLanguage()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        ChooseDataFolder(
            MakeFolder(QStringLiteral("keeping ") + QString::fromLatin1(QTest::currentDataTag())));
        QFile file(DataFolder() + QStringLiteral("settings.ini"));
        if (!before.isEmpty()) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
            file.close();
        }
        KeepChosenLanguage(QStringLiteral("French.lang.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), after);
        // Hidden is included so that a temporary or backup file left beside settings.ini would
        // make the list differ.
        QCOMPARE(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("settings.ini")});
    }

    // What stands at settings.ini and is no regular file is neither read nor written into: a
    // link's target stays as it was, a FIFO is never opened (which would wait for a writer). The
    // choice kept replaces it with a file of its own.
    void settingsIniThatIsNoFile_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("a link to another file") << false;
        QTest::newRow("a FIFO") << true;
    }

    void settingsIniThatIsNoFile()
    {
        QFETCH(bool, fifo);
        ChooseDataFolder(MakeFolder(QStringLiteral("not a file ") +
                                    QString::fromLatin1(QTest::currentDataTag())));
        const QString path = DataFolder() + QStringLiteral("settings.ini");
        // The link target lies outside the data folder, so the final listing sees only what stands
        // at settings.ini.
        const QString other =
            temp.filePath(QStringLiteral("other ") + QString::fromLatin1(QTest::currentDataTag()));
        const QByteArray otherContent("[Language]\nFile=German.lang.txt\n");
        QFile target(other);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(otherContent);
        target.close();
        if (fifo)
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(other, path));

        OpenSettingsIni();
        // Neither the link's target nor the FIFO is read: no lines come back.
        QCOMPARE(SettingsIni(), QStringList());
        KeepChosenLanguage(QStringLiteral("French.lang.txt"));

        QVERIFY(QFileInfo(path).isFile());
        // isFile follows links, so isSymLink is needed to show the link itself was replaced.
        QVERIFY(!QFileInfo(path).isSymLink());
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("[Language]\nFile=French.lang.txt\n"));
        QVERIFY(target.open(QIODevice::ReadOnly));
        // Writing through the link would have changed the target; it must still hold German.
        QCOMPARE(target.readAll(), otherContent);
        // System is included so that a leftover FIFO or dangling link at another name would also
        // be listed.
        QCOMPARE(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("settings.ini")});
    }

    void keepingWithoutADataFolderFails()
    {
        Identity identity = CurrentIdentity();
        // Only the data folder is cleared; the rest of the current identity is published
        // unchanged.
        identity.dataFolder.clear();
        PublishIdentity(identity);
        QVERIFY_THROWS_EXCEPTION(Error, KeepChosenLanguage(QStringLiteral("French.lang.txt")));
        // The relative name checks the working directory: an empty data folder must not make
        // keeping fall back to a settings.ini there.
        QVERIFY(!QFile::exists(QStringLiteral("settings.ini")));
    }

    void missingSettingsIniIsNotMade()
    {
        // This case also restores a real data folder after the one before it published an empty
        // one.
        ChooseDataFolder(MakeFolder(QStringLiteral("no settings")));
        OpenSettingsIni();
        QVERIFY(SettingsIni().isEmpty());
        QVERIFY(!QFile::exists(DataFolder() + QStringLiteral("settings.ini")));
    }
};

int main(int argc, char* argv[])
{
    // Set before the application object is made and before any case runs, so every start-up pick
    // sees it.
    qputenv("LANGUAGE", "de");  // the user's language, for the start-up pick
    QCoreApplication application(argc, argv);
    TestStartup test;
    // qExec runs the private slots in declaration order, each _data row as a separate run.
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
