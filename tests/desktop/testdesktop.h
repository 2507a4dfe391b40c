#pragma once

// A desktop that records what the windows ask of it, in order, instead of showing anything.

#include "desktop/desktop.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TestDesktop final : Desktop {
    struct Message {
        QString caption;
        QString text;
        BoxIcon icon;
    };

    void ShowMessage(QWidget*, const QString& caption, const QString& text, BoxIcon icon) override
    {
        events << QStringLiteral("message");
        messages.push_back({caption, text, icon});
    }

    QString ChooseFolder(QWidget*, const QString& title, const QString& start) override
    {
        events << QStringLiteral("folder");
        chooserTitles << title;
        chooserStarts << start;
        return chosenFolders.isEmpty() ? QString() : chosenFolders.takeFirst();
    }

    void Beep() override { events << QStringLiteral("beep"); }

    void OpenUrl(const QString& url) override
    {
        events << QStringLiteral("url");
        urls << url;
    }

    void OpenFile(const QString& path) override
    {
        events << QStringLiteral("file");
        files << path;
    }

    QStringList events;  // "message", "folder", "beep", "url", "file"
    std::vector<Message> messages;
    QStringList chooserTitles;
    QStringList chooserStarts;
    QStringList chosenFolders;  // the chooser's answers in turn; none left means cancelled
    QStringList urls;
    QStringList files;
};
