#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one exception type of the program: it carries the text shown to the user and, where known,
// the path of the file or folder it is about (bytes, as the system names it).
class Error : public std::exception {
public:
    explicit Error(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}

    const QString& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    const QByteArray& path() const noexcept { return path_; }
    void SetPath(const QByteArray& path) { path_ = path; }

private:
    QString text_;
    QByteArray utf8_;
    QByteArray path_;
};

// The error box adds a full stop to a message that ends in a letter or digit (any character whose
// code is above that of the full stop), but not to one ending in a full stop, blank or line break.
QString WithFullStop(const QString& text);

// The text to show for any exception: an Error's own text, "Out of memory" for a failed
// allocation, else what the exception says.
QString ExceptionText(const std::exception& e);
