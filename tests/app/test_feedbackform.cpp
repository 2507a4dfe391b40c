// The feedback dialog on the offscreen platform, posting to a real local server, with a desktop
// that records beeps and message boxes: captions, moods, the request it sends, the outcome boxes,
// the keys, and the dialog kept alive but closed to input while it posts.

#include "app/feedbackform.h"
#include "core/identity.h"
#include "desktop/testdesktop.h"
#include "lang/language.h"
#include "online/postform.h"
#include "online/webhost.h"
#include "testserver.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace {

using Fields = QList<std::pair<QString, QString>>;

// The fields of a form body, decoded, in order.
Fields Decoded(QByteArray body)
{
    // The body is taken by value, so this replace changes only the copy. Form bodies write a space
    // as '+', which QUrlQuery leaves as a plus, so each '+' becomes "%20" before parsing; "a+b"
    // decodes to "a b".
    QUrlQuery query(QString::fromUtf8(body.replace('+', "%20")));
    Fields fields;
    // queryItems keeps the body's order and any repeated names, so comparing whole Fields lists
    // also checks the order of the fields. FullyDecoded turns percent escapes back into text.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        fields << std::pair{name, value};
    return fields;
}

// Writes `lines` as Languages/Test.lang.txt under `folder` and loads it. A failed QVERIFY here
// returns only from this helper, but the failure is still recorded for the running test.
void LoadLanguage(const QTemporaryDir& folder, const QByteArray& lines)
{
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("Languages"))));
    QFile file(folder.filePath(QStringLiteral("Languages/Test.lang.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines);
    file.close();
    // The folder is passed with a trailing '/', in the same form that init uses to go back to no
    // language.
    LoadLanguageFrom(folder.path() + u'/', 0, QStringLiteral("Test.lang.txt"));
}

// The text of the failure box that notDelivered expects, with "\r\r" between its two sentences as
// the desktop records them.
const QString Failed = QStringLiteral(
    "Something went wrong. Your feedback could not be delivered.\r\rPlease try again "
    "later.");

}  // namespace

// Each slot opens its own dialog. init gives every slot a fresh recording desktop, clears the
// shared server and drops any language. cleanup deletes a dialog that is still alive.
class TestFeedbackForm : public QObject {
    Q_OBJECT

private:
    // One server serves the whole run. It is created in initTestCase, after the identity is
    // published, and destroyed in cleanupTestCase.
    std::unique_ptr<TestServer> server;
    // Replaced in init, so each test starts with no events and no messages. Every dialog is given
    // this object and reports its beeps and boxes to it.
    TestDesktop desktop;
    // The QPointer goes null when the dialog deletes itself after a delivery or Escape, which is
    // what the QTRY_VERIFY(form.isNull()) checks wait for. Deleting a null QPointer in cleanup
    // does nothing.
    QPointer<TFeedbackForm> form;
    // An empty folder: loading from it with no file name leaves the English texts that most tests
    // compare against.
    QTemporaryDir noLanguage;

    // Waits for exposure so that the clicks and keys that follow reach laid-out widgets on the
    // offscreen platform.
    void Open()
    {
        form = new TFeedbackForm(desktop);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    // Sets what the server answers from now on, so it must be called before Send.
    void Answer(int status, const QByteArray& body)
    {
        TestServer::Answer answer;
        answer.status = status;
        answer.body = body;
        server->SetAnswer(answer);
    }

    // The fields of each request the server received.
    QList<Fields> Posted()
    {
        // Requests are kept in the order they arrived, so index 0 is the first post.
        QList<Fields> posted;
        for (const TestServer::Request& request : server->Requests())
            posted << Decoded(request.body);
        return posted;
    }

    // Returns whether the panel is chosen, and also checks that its looks agree. A chosen panel
    // has the highlight background, highlighted text and a lowered bevel; any other panel has the
    // button background, window text and is raised.
    static bool Chosen(const MoodPanel* panel)
    {
        const QPalette system = QApplication::palette();
        if (panel->background() == system.color(QPalette::Highlight)) {
            // QCOMPARE and QVERIFY need a void function to return from. Wrapping them in a lambda
            // that is called at once lets this bool function use them: a mismatch is recorded, and
            // the result is still returned.
            [&] {
                QCOMPARE(panel->palette().color(QPalette::WindowText),
                         system.color(QPalette::HighlightedText));
                QVERIFY(panel->lowered());
            }();
            return true;
        }
        [&] {
            QCOMPARE(panel->background(), system.color(QPalette::Button));
            QCOMPARE(panel->palette().color(QPalette::WindowText),
                     system.color(QPalette::WindowText));
            QVERIFY(!panel->lowered());
        }();
        return false;
    }

private slots:
    void initTestCase()
    {
        // The third and fourth fields, "KESTRIX - Plarion" and "1.0", are the appname and version
        // values that sending expects in every post. "Plarion" is the name that starts the window
        // title.
        PublishIdentity({QStringLiteral("KESTRIX"),
                         QStringLiteral("Plarion"),
                         QStringLiteral("KESTRIX - Plarion"),
                         QStringLiteral("1.0"),
                         {},
                         {}});
        server = std::make_unique<TestServer>();
        // Sends the dialog's posts to the local server, checked against its CA file. This must be
        // in place before any dialog sends.
        SetServerHostForTesting(server->Host());
        SetCaFileForTesting(server->CaFile());
    }

    // Stops the server while QApplication still exists.
    void cleanupTestCase() { server.reset(); }

    void init()
    {
        desktop = TestDesktop();
        // Clears the server's state so that Requests() holds only this test's posts.
        server->Reset();
        // An empty folder with no file name loads no language. This undoes the German file loaded
        // in translated.
        LoadLanguageFrom(noLanguage.path() + u'/', 0, QString());
    }

    // Deletes a dialog left open by the test; it does nothing when the dialog has already deleted
    // itself.
    void cleanup() { delete form; }

    void design()
    {
        Open();
        QCOMPARE(form->windowTitle(), QStringLiteral("Plarion feedback"));
        QCOMPARE(form->size(), QSize(525, 326));
        // Equal minimum and maximum sizes keep the dialog at 525 by 326.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(
            !(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(form->Panel3->geometry(), QRect(0, 0, 525, 46));
        QCOMPARE(form->Panel5->geometry(), QRect(266, 3, 256, 40));
        QCOMPARE(form->Panel4->geometry(), QRect(3, 3, 257, 40));
        QCOMPARE(form->Image1->size(), QSize(32, 32));
        QCOMPARE(form->Panel1->height(), 30);
        QCOMPARE(form->Panel2->geometry(), QRect(0, 286, 525, 40));
        QCOMPARE(form->BitBtn1->size(), QSize(180, 34));
        // The Send button ends 4 pixels inside the bottom panel's right edge.
        QCOMPARE(form->BitBtn1->geometry().right(), form->Panel2->width() - 4);
        QVERIFY(form->BitBtn1->isDefault());
        QVERIFY(form->BitBtn1->font().bold());
        QVERIFY(!form->BitBtn1->icon().isNull());
        QVERIFY(!form->Image1->pixmap().isNull());
        QVERIFY(!form->Image2->pixmap().isNull());
        QCOMPARE(form->Edit1->maxLength(), 100);
        QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->Panel4->font().pixelSize(), 16);
        QCOMPARE(form->Label1->font().pixelSize(), 16);
        QVERIFY(form->Label2->font().bold());

        // Each pair holds a shown text and its expected English text, and all pairs are checked in
        // one loop.
        const std::pair<QString, QString> texts[] = {
            {form->Panel4->caption(), QStringLiteral("I like it!")},
            {form->Panel5->caption(), QStringLiteral("I dislike it!")},
            {form->Label1->text(), QStringLiteral("We would really appreciate your feedback.")},
            {form->Label2->text(), QStringLiteral("What did you like or dislike?")},
            {form->Label3->text(), QStringLiteral("Include my e-mail:")},
            {form->BitBtn1->text(), QStringLiteral("Send")}};
        for (const auto& [shown, expected] : texts)
            QCOMPARE(shown, expected);
        // Neither mood is chosen when the dialog opens.
        QVERIFY(!Chosen(form->Panel4));
        QVERIFY(!Chosen(form->Panel5));
    }

    void memoHoldsTenThousandCharacters()
    {
        Open();
        form->Memo1->setFocus();
        // 9990 characters leave room for 10 more under the 10000 limit.
        form->Memo1->insertPlainText(QString(9990, u'a'));
        form->Memo1->moveCursor(QTextCursor::Start);
        form->Memo1->insertPlainText(QString(20, u'b'));
        // Of the 20 b's inserted at the start, only the 10 that fit are kept, ahead of the a's.
        QCOMPARE(form->Memo1->toPlainText(), QString(10, u'b') + QString(9990, u'a'));
        QTest::keyClick(form->Memo1, Qt::Key_C);
        // A key typed at the limit adds nothing, so the length stays 10000.
        QCOMPARE(form->Memo1->toPlainText().size(), 10000);
    }

    // A paste or a drop is cut to the room left before it reaches the memo: the document never
    // takes more than the limit, even for a paste of ten million characters.
    void pasteIsCutBeforeTheMemo_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selected");  // characters selected from the start
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        const QString a9990(9990, u'a');
        const QString emoji = QString::fromUtf8("😀");
        // Only the first 10000 of ten million characters are kept in an empty memo.
        QTest::newRow("ten million into an empty memo")
            << QString() << 0 << QString(10'000'000, u'b') << QString(10000, u'b');
        QTest::newRow("before what is there")
            << a9990 << 0 << QString(10'000'000, u'b') << QString(10, u'b') + a9990;
        // The 5 selected characters are replaced, so the room is 10000 - 9990 + 5 = 15 b's,
        // leaving 9985 a's behind them.
        QTest::newRow("over a selection")
            << a9990 << 5 << QString(100, u'b') << QString(15, u'b') + QString(9985, u'a');
        // "x\n" six thousand times is 12000 characters. Each line break counts as one, so the cut
        // keeps 10000 characters, which is 5000 lines.
        QTest::newRow("lines") << QString() << 0 << QStringLiteral("x\n").repeated(6000)
                               << QStringLiteral("x\n").repeated(5000);
        // In a full memo the paste adds nothing and the text stays as it was.
        QTest::newRow("no room") << QString(10000, u'a') << 0 << QStringLiteral("bb")
                                 << QString(10000, u'a');
        // The emoji is two UTF-16 units. After 9999 a's only one unit of room is left, so the
        // first emoji would be split, and nothing is pasted.
        QTest::newRow("a character stays whole")
            << QString(9999, u'a') << 0 << emoji + emoji << QString(9999, u'a');
        // 9990 + 2 characters fit, and the cursor at the start puts the emoji first.
        QTest::newRow("fits") << a9990 << 0 << emoji << emoji + a9990;
    }

    void pasteIsCutBeforeTheMemo()
    {
        QFETCH(QString, before);
        QFETCH(int, selected);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        Open();
        form->Memo1->setPlainText(before);
        form->Memo1->setFocus();
        QTextCursor cursor(form->Memo1->document());
        // The cursor's anchor stays at 0, so the first `selected` characters end up selected.
        cursor.setPosition(selected, QTextCursor::KeepAnchor);
        form->Memo1->setTextCursor(cursor);
        // The most characters the document ever held.
        int most = 0;
        QTextDocument* document = form->Memo1->document();
        connect(document, &QTextDocument::contentsChanged, form,
                [&] { most = std::max(most, document->characterCount() - 1); });
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Memo1->toPlainText(), after);
        // This proves the limit held during the paste, not just that the text was trimmed after
        // it.
        QVERIFY2(most <= 10000, QByteArray::number(most));
    }

    void moods()
    {
        Open();
        QTest::mouseClick(form->Panel4, Qt::LeftButton);
        QVERIFY(Chosen(form->Panel4));
        QVERIFY(!Chosen(form->Panel5));
        QTest::mouseClick(form->Panel4, Qt::LeftButton);  // chosen already: nothing changes
        QVERIFY(Chosen(form->Panel4));
        QTest::mouseClick(form->Image2, Qt::LeftButton);  // the picture chooses its panel
        QVERIFY(!Chosen(form->Panel4));
        QVERIFY(Chosen(form->Panel5));
        // A right click leaves the choice as it was.
        QTest::mouseClick(form->Panel5, Qt::RightButton);
        QVERIFY(Chosen(form->Panel5));
        QTest::mouseClick(form->Image1, Qt::LeftButton);
        QVERIFY(Chosen(form->Panel4));
        QVERIFY(!Chosen(form->Panel5));
    }

    void translated()
    {
        QTemporaryDir folder;
        LoadLanguage(folder,
                     "{feedback}Rückmeldung\n{Send}Senden\n{I like it!}Gefällt mir!\n"
                     "{I dislike it!}I dislike it!\n{Success}Erfolg\n"
                     "{Your feedback is received.}Angekommen.\n{Thank you!}Danke!\n");
        Open();
        // The program name, followed by the translated "feedback".
        QCOMPARE(form->windowTitle(), QStringLiteral("Plarion Rückmeldung"));
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("Senden"));
        Answer(200, "OK");
        // Chooses "like" by calling the click handler directly, with no mouse event.
        form->Image1Click();
        form->Memo1->setPlainText(QStringLiteral("gut"));
        form->BitBtn1Click();
        QTRY_COMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages.at(0).caption, QStringLiteral("Erfolg"));
        QCOMPARE(desktop.messages.at(0).text, QStringLiteral("Angekommen.\r\rDanke!"));
        // After delivery the dialog deletes itself.
        QTRY_VERIFY(form.isNull());
        // The English phrase goes first, the translation in parentheses; an untranslated one alone.
        Open();
        form->Image2Click();
        form->BitBtn1Click();
        QTRY_COMPARE(desktop.messages.size(), 2);
        const QList<Fields> posted = Posted();
        QCOMPARE(posted.size(), 2);
        // Field 3 is feedback, after cmd, appname and version. The mood line and the memo text are
        // joined by "\r".
        QCOMPARE(posted[0][3].second, QStringLiteral("I like it! (Gefällt mir!)\rgut"));
        // With an empty memo, the mood line is followed by a lone "\r".
        QCOMPARE(posted[1][3].second, QStringLiteral("I dislike it!\r"));
    }

    // What Send does with the mood, the text and the address: the beep, the address box, or the
    // request it posts.
    void sending_data()
    {
        QTest::addColumn<QString>("moods");  // panels clicked in order: "like", "dislike"
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("feedback");   // the field sent, when a request is expected
        QTest::addColumn<QString>("sentEmail");  // null: no email line

        // The desktop records "beep" for a refused send and "message" for each box.
        const QStringList beep = {QStringLiteral("beep")};
        const QStringList message = {QStringLiteral("message")};
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "" << beep << QString() << QString();
        // Text made only of white space counts as no text.
        QTest::newRow("blank text") << ""
                                    << " \n\t\n  "
                                    << "" << beep << QString() << QString();
        // With nothing to send, an invalid address still only beeps, so the check for content
        // comes before the address check.
        QTest::newRow("bad address, no text") << ""
                                              << "  "
                                              << "anna@localhost" << beep << QString() << QString();
        // With text to send, an invalid address gets the error box instead.
        QTest::newRow("bad address") << ""
                                     << "fine"
                                     << "anna@localhost" << message << QString() << QString();
        // A mood alone is sent as its line followed by "\r".
        QTest::newRow("like, no text")
            << "like"
            << ""
            << "" << message << QStringLiteral("I like it!\r") << QString();
        // The later click wins. The text is trimmed at both ends, and its inner "\n" is sent as
        // "\r\n".
        QTest::newRow("like, then dislike")
            << "like dislike"
            << "  two\nlines \n"
            << "" << message << QStringLiteral("I dislike it!\rtwo\r\nlines") << QString();
        // With no mood, the trimmed text is sent without a leading "\r".
        QTest::newRow("text alone") << ""
                                    << "\n good "
                                    << "" << message << QStringLiteral("good") << QString();
        // The address is trimmed and sent as the last field.
        QTest::newRow("address trimmed")
            << ""
            << "good"
            << "  anna@example.org " << message << QStringLiteral("good")
            << QStringLiteral("anna@example.org");
        // An address that is only blanks sends no email field and raises no error.
        QTest::newRow("blank address") << ""
                                       << "good"
                                       << "   " << message << QStringLiteral("good") << QString();
    }

    void sending()
    {
        QFETCH(QString, moods);
        QFETCH(QString, memo);
        QFETCH(QString, email);
        QFETCH(QStringList, events);
        QFETCH(QString, feedback);
        QFETCH(QString, sentEmail);
        Answer(200, "OK");
        Open();
        // SkipEmptyParts makes an empty moods column click nothing.
        for (const QString& mood : moods.split(u' ', Qt::SkipEmptyParts))
            QTest::mouseClick(mood == QStringLiteral("like") ? form->Panel4 : form->Panel5,
                              Qt::LeftButton);
        form->Memo1->setPlainText(memo);
        form->Edit1->setText(email);
        // A real mouse click, so the press goes through the button itself rather than through its
        // handler.
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        // QTRY is needed because the post finishes later, in the event loop.
        QTRY_COMPARE(desktop.events, events);

        const QList<Fields> posted = Posted();
        // A null feedback means no request should be made, and the dialog stays open.
        if (feedback.isNull()) {
            QVERIFY(posted.isEmpty());
            QVERIFY(form && form->isVisible());
            // Only the invalid-address row expects a box; the beep rows have no message to check.
            if (events == QStringList{QStringLiteral("message")}) {
                QCOMPARE(desktop.messages[0].caption, QStringLiteral("Failure"));
                QCOMPARE(desktop.messages[0].text, QStringLiteral("Invalid e-mail address!"));
                QCOMPARE(desktop.messages[0].icon, BoxIcon::Error);
            }
            return;
        }
        // The fields must come in exactly this order.
        Fields expected = {{QStringLiteral("cmd"), QStringLiteral("feedback")},
                           {QStringLiteral("appname"), QStringLiteral("KESTRIX - Plarion")},
                           {QStringLiteral("version"), QStringLiteral("1.0")},
                           {QStringLiteral("feedback"), feedback}};
        // email comes last, and only when the row expects one.
        if (!sentEmail.isNull())
            expected << std::pair{QStringLiteral("email"), sentEmail};
        // Exactly one request, with exactly these fields.
        QCOMPARE(posted, QList<Fields>{expected});
        QCOMPARE(server->Requests()[0].path, QStringLiteral("/php/feedback.php"));
        QCOMPARE(desktop.messages[0].caption, QStringLiteral("Success"));
        QCOMPARE(desktop.messages[0].text,
                 QStringLiteral("Your feedback is received.\r\rThank you!"));
        QCOMPARE(desktop.messages[0].icon, BoxIcon::Information);
        // Delivery closes the dialog.
        QTRY_VERIFY(form.isNull());
    }

    // Anything but "OK" leaves the dialog open with everything as it was, ready to send again.
    void notDelivered_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The answer is compared case by case: "ok" counts as not delivered.
        QTest::newRow("lower case") << 200 << QByteArray("ok");
        // An answer with a further line fails, even though it starts with "OK".
        QTest::newRow("further line") << 200 << QByteArray("OK\nbut no");
        QTest::newRow("error page") << 500 << QByteArray("<h1>Server Error</h1>");
    }

    void notDelivered()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Answer(status, body);
        Open();
        form->Image2Click();
        form->Memo1->setPlainText(QStringLiteral("slow"));
        form->Edit1->setText(QStringLiteral("anna@example.org"));
        form->BitBtn1Click();
        QTRY_COMPARE(desktop.events, QStringList{QStringLiteral("message")});
        QCOMPARE(desktop.messages[0].caption, QStringLiteral("Failure"));
        QCOMPARE(desktop.messages[0].text, Failed);
        QCOMPARE(desktop.messages[0].icon, BoxIcon::Error);
        QCOMPARE(server->Requests().size(), 1u);  // over HTTPS, judged as it came
        QVERIFY(form && form->isVisible());
        // The mood, text and address all survive a failed post.
        QVERIFY(Chosen(form->Panel5));
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("slow"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("anna@example.org"));

        // Sending again from the same dialog succeeds once the server answers "OK".
        Answer(200, "OK");
        form->BitBtn1Click();
        QTRY_COMPARE(desktop.messages.size(), 2);
        QCOMPARE(desktop.messages[1].caption, QStringLiteral("Success"));
    }

    // Send starts the post and returns: the dialog waits for the post in the program's own event
    // loop. While the post runs the dialog keeps being served: it repaints, shows the busy cursor,
    // and swallows keys and close requests; the outcome box comes after, and then the dialog
    // closes as it was asked, delivered or not.
    void staysServedWhilePosting_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("delivered") << QByteArray("OK") << QStringLiteral("Success");
        QTest::newRow("not delivered") << QByteArray("busy") << QStringLiteral("Failure");
    }

    void staysServedWhilePosting()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        TestServer::Answer slow;
        slow.body = answer;
        // The 600 ms delay keeps the post pending when the 200 ms timer below fires.
        slow.delayMs = 600;
        server->SetAnswer(slow);
        Open();
        form->Memo1->setPlainText(QStringLiteral("text"));
        form->Memo1->setFocus();
        bool checked = false;
        // The timer is parented to the form, so it is dropped if the form is deleted first.
        // `checked` is safe to capture by reference because the test waits in QTRY_VERIFY, inside
        // this function, until the timer has run.
        QTimer::singleShot(200, form, [this, &checked] {
            checked = true;
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            // close() returns false because the close request is refused while posting.
            QVERIFY(!form->close());
            QTest::keyClick(form->Memo1, Qt::Key_X);
            QTest::keyClick(form->Memo1, Qt::Key_Escape);
            // Neither Escape nor the typed key led to a box or a beep.
            QVERIFY(desktop.events.isEmpty());
        });
        form->BitBtn1Click();
        // Nothing has run yet: no event loop of its own turned while Send was handled.
        QVERIFY(!checked);
        // The busy cursor is already set when BitBtn1Click returns.
        QVERIFY(QApplication::overrideCursor());
        QVERIFY(desktop.events.isEmpty());
        QTRY_VERIFY(checked);
        QTRY_COMPARE(desktop.events, QStringList{QStringLiteral("message")});
        // The cursor is restored once the outcome box has been shown.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(desktop.messages[0].caption, outcome);
        // Only "text" was sent, so the X typed during the post never reached the memo.
        QCOMPARE(Posted().at(0).at(3).second, QStringLiteral("text"));
        // The dialog closes after both outcomes.
        QTRY_VERIFY(form.isNull());
    }

    void escapeCloses_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("memo") << QStringLiteral("Memo1");
        QTest::newRow("address") << QStringLiteral("Edit1");
        QTest::newRow("Send") << QStringLiteral("BitBtn1");
    }

    void escapeCloses()
    {
        QFETCH(QString, control);
        Open();
        form->Memo1->setPlainText(QStringLiteral("unsent"));
        // Finds the control by its object name.
        auto* widget = form->findChild<QWidget*>(control);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Escape);
        // Escape closes the dialog even with unsent text, and does so from each control.
        QTRY_VERIFY(form.isNull());
        QVERIFY(desktop.events.isEmpty());
        // Closing shows no box and posts nothing.
        QVERIFY(server->Requests().empty());
    }

    // Enter presses Send everywhere but in the memo, where it breaks the line.
    void enterPressesSendOutsideTheMemo()
    {
        Open();
        form->Memo1->setFocus();
        // In the memo, Return inserts a line break and does not send.
        QTest::keyClick(form->Memo1, Qt::Key_Return);
        QVERIFY(desktop.events.isEmpty());
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("\n"));
        form->Edit1->setFocus();
        QTest::keyClick(form->Edit1, Qt::Key_Return);
        // Return in the address field presses Send. The memo holds only "\n", which counts as
        // blank, so the result is a beep.
        QCOMPARE(desktop.events, QStringList{QStringLiteral("beep")});
    }
};

int main(int argc, char* argv[])
{
    // The platform must be chosen before QApplication is constructed, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestFeedbackForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_feedbackform.moc"
