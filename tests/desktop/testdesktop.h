#pragma once

// A desktop that records what the windows ask of it, in order, instead of showing anything.

#include "desktop/desktop.h"

#include <QList>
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

    bool Ask(QWidget*, const QString& caption, const QString& text, const QString& yes,
             const QString& no) override
    {
        events << QStringLiteral("ask");
        questions.push_back({caption, text, yes, no});
        return !answers.isEmpty() && answers.takeFirst();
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

    struct Question {
        QString caption;
        QString text;
        QString yes;
        QString no;
    };

    QStringList events;  // "message", "ask", "folder", "beep", "url", "file"
    std::vector<Message> messages;
    std::vector<Question> questions;
    QList<bool> answers;  // the questions' answers in turn, true for Yes; none left means No
    QStringList chooserTitles;
    QStringList chooserStarts;
    QStringList chosenFolders;  // the chooser's answers in turn; none left means cancelled
    QStringList urls;
    QStringList files;
};
