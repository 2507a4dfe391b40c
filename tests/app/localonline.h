#pragma once

// Keeps the update check of the main windows made in a window test away from the network and from
// the user's own settings: the server is a loopback port that refuses connections, the settings
// live under `configFolder`. And the main of such a test.

#include "app/appform.h"
#include "online/webhost.h"
#include "testserver.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

inline void KeepUpdateCheckLocal(const QString& configFolder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder));
    SetServerHostForTesting(QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()));
}

// Runs the Qt Test class `Test` offscreen, with the program's application set-up and the update
// check kept local, settings in a folder of the test's own.
template <typename Test>
int RunMainWindowTest(int argc, char* argv[])
{
    // Offscreen, with the screen a test may give it ("offscreen:configfile=...").
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitApplication();
    const QTemporaryDir config;
    KeepUpdateCheckLocal(config.path());
    Test test;
    return QTest::qExec(&test, argc, argv);
}
