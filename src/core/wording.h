#pragma once

// How a text for people is put together from words and values: the language of its words, the
// figures of its numbers, and whether the values set into its sentences are set apart from them.
// The command line writes English words, English figures and its values as they are; the windows
// write in the interface language (lang/language.h: InterfaceWording).

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class Wording {
public:
    using Words = QString (*)(const QString& english);

    // English words and figures; values as they are.
    Wording() = default;
    // `words` gives a text's translation, `figures` writes the numbers; every value set into a
    // sentence is isolated (Isolated).
    Wording(Words words, const QLocale& figures);

    // The translation of `english`.
    QString Word(const QString& english) const;
    // `value` set apart from the sentence it goes into: isolated (Isolated) where this wording
    // isolates values, else as it is.
    QString Value(const QString& value) const;
    // The translation of `english` with each of %1 to %99 replaced by the value of its number, in
    // one pass: a value that holds "%2" stays as it is. Each value is set apart as Value does.
    QString Sentence(const QString& english, const QStringList& values) const;
    // `number` in the language's figures: "100,000", "100.000", "۱۰۰٬۰۰۰".
    QString Number(qint64 number) const;
    // `number` to one decimal place in the language's figures: "8.9", "8,9".
    QString Decimal(double number) const;
    // A text of the system's own, an error of the file system say, set into a sentence of this
    // wording: as it is, in the language's quotation marks, isolated where values are.
    QString Quoted(const QString& text) const;
    // `one` when `number` is 1, else `many` with the number as its %1: "1 file", "12 files".
    QString Count(qint64 number, const QString& one, const QString& many) const;

private:
    Words words_ = nullptr;
    QLocale figures_ = QLocale(QLocale::English, QLocale::UnitedStates);
    bool isolate_ = false;
};

// `value` between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: set into a sentence of either
// direction it keeps its own order, takes the direction of its first letter (left to right when it
// has none, as a run id or a number), and moves nothing around it. "/srv/photos" stays so in a
// Persian sentence, and the sentence's words stay where its translator put them.
QString Isolated(const QString& value);
