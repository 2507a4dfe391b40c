#pragma once

// The fields of a journal's records, in every version of its format: parted by a blank, each
// path carried byte for byte with "%", blanks, control bytes and DEL as "%HH"; numbers in
// decimal.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace journalfile {

using Fields = QList<QByteArray>;

// A line that cannot be read: the whole file is taken as damaged.
struct Damaged {};

QByteArray Escaped(const QByteArray& bytes);
// Appends `bytes` to `out`, escaped.
void AppendEscaped(QByteArray& out, QByteArrayView bytes);

// The reading of a field; each throws Damaged where the field is not what it must be.
QByteArray Unescaped(const QByteArray& field);
// A number no lower than `lowest`.
qint64 Int(const QByteArray& field, qint64 lowest);
quint64 UInt(const QByteArray& field);

// Throws Damaged unless `holds`.
inline void Expect(bool holds)
{
    if (!holds)
        throw Damaged{};
}

// The value of a word the table names.
template <typename T>
T Known(const std::optional<T>& value)
{
    Expect(value.has_value());
    return *value;
}

}  // namespace journalfile
