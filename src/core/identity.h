#pragma once

// Who the program is and where it keeps its data. Start-up publishes the values on the interface
// thread before any other thread starts; afterwards they are only read.

#include <QString>
#include <QStringList>

struct Identity {
    QString company;          // the version information's "CompanyName"
    QString product;          // the version information's "ProductName"
    QString title;            // company + " - " + product: the main window's caption
    QString version;          // major and minor number of the file version, "1.0" for 1.0.0.0
    QString dataFolder;       // the folder of settings.ini, ending in "/"
    QStringList settingsIni;  // the lines of settings.ini as read at start-up
};

const Identity& CurrentIdentity();
void PublishIdentity(Identity identity);

const QString& AppCompany();
const QString& AppProduct();
const QString& AppTitle();
const QString& AppVersion();
const QString& DataFolder();
const QStringList& SettingsIni();

// The online help page of `product`, over https: its name with A-Z lowered and blanks turned into
// "-".
QString OnlineHelpUrl(const QString& product);
