// The boxes the real desktop shows: the Yes/No question and the message box it is made with,
// answered by keys as a user would.

#include "desktop/desktop.h"
#include "desktop/messagedialog.h"
#include "desktop/modalanswer.h"

#include <QApplication>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

class TestDesktopBoxes : public QObject {
    Q_OBJECT

private slots:
    void customMessageDialogOrdersButtonsAndCaptions()
    {
        QMessageBox plain;
        const QString cancel = plain.addButton(QMessageBox::Cancel)->text();
        BoxAnswer answer(QMessageBox::Cancel);
        const QMessageBox::StandardButton pressed =
            CustomMessageDialog(nullptr, u"Message"_s, QMessageBox::Warning,
                                QMessageBox::Cancel | QMessageBox::Ok | QMessageBox::Yes,
                                u"Caption"_s, {u"first"_s, u"second"_s});
        QCOMPARE(pressed, QMessageBox::Cancel);
        QCOMPARE(answer.caption, u"Caption"_s);
        QCOMPARE(answer.text, u"Message"_s);
        QCOMPARE(answer.icon, QMessageBox::Warning);
        const std::map<QMessageBox::StandardButton, QString> buttons = {
            {QMessageBox::Yes, u"first"_s},
            {QMessageBox::Ok, u"second"_s},
            {QMessageBox::Cancel, cancel}};
        QCOMPARE(answer.buttons, buttons);
        QCOMPARE(answer.defaultButton, QMessageBox::Ok);
    }

    // The question box: its caption, text and the two buttons' captions, Yes the default; keys
    // answer it.
    void askAnswersByKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Return takes the default, Yes") << QList<int>{Qt::Key_Return} << true;
        QTest::newRow("Space on Yes, which has the focus") << QList<int>{Qt::Key_Space} << true;
        QTest::newRow("Tab to No, Space") << QList<int>{Qt::Key_Tab, Qt::Key_Space} << false;
        QTest::newRow("Escape closes: no") << QList<int>{Qt::Key_Escape} << false;
    }

    void askAnswersByKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, yes);
        QtDesktop desktop;
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        std::map<QMessageBox::StandardButton, QString> buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        const WhenModal<QMessageBox> answer([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* button : box->buttons())
                buttons[box->standardButton(button)] = button->text();
            defaultButton = box->standardButton(box->defaultButton());
            // Keys go where a person's would, to the control with the focus: on a busy machine
            // the box may show before it is active and its button takes the focus.
            if (!QTest::qWaitForWindowActive(box) ||
                !QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }))
                qWarning("the box took no focus");
            for (const int key : keys) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : box, Qt::Key(key));
            }
            if (box->isVisible())
                box->reject();  // the test goes on, and fails
        });
        QCOMPARE(desktop.Ask(nullptr, u"Bestätigung"_s, u"Neu starten?"_s, u"Ja"_s, u"Nein"_s),
                 yes);
        QCOMPARE(caption, u"Bestätigung"_s);
        QCOMPARE(text, u"Neu starten?"_s);
        QCOMPARE(icon, QMessageBox::Question);
        const std::map<QMessageBox::StandardButton, QString> expected = {
            {QMessageBox::Yes, u"Ja"_s}, {QMessageBox::No, u"Nein"_s}};
        QCOMPARE(buttons, expected);
        QCOMPARE(defaultButton, QMessageBox::Yes);
    }
};

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestDesktopBoxes test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop.moc"
