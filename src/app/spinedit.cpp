#include "app/spinedit.h"

#include "core/error.h"
#include "core/numbers.h"
#include "desktop/desktop.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace {

// The number the split would read; a text that is not one counts as 0.
qint64 ValueOf(const QString& text)
{
    try {
        return StrToInt64(text);
    } catch (const Error&) {
        return 0;
    }
}

bool IsAccepted(QChar c)
{
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || QLocale().decimalPoint() == c)
        return true;
    // Editing keys (backspace, delete) pass; Return does not.
    return !c.isPrint() && c != u'\r';
}

}  // namespace

SpinEdit::SpinEdit(Desktop& desktop, QWidget* parent) : QAbstractSpinBox(parent), desktop_(desktop)
{
}

void SpinEdit::setValue(qint64 value)
{
    lineEdit()->setText(QString::number(value));
}

void SpinEdit::stepBy(int steps)
{
    const qint64 value = ValueOf(text());
    qint64 stepped;
    if (qAddOverflow(value, qint64(steps), &stepped))
        stepped =
            steps > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    setValue(stepped);
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    // Control combinations (the clipboard's keys among them) are commands, not typed characters.
    const QString typed = event->text();
    const bool command = event->modifiers() & Qt::ControlModifier;
    if (!command && !std::all_of(typed.begin(), typed.end(), IsAccepted)) {
        desktop_.Beep();
        return;
    }
    // Only Up and Down step; the page keys do nothing.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)
        return;
    QAbstractSpinBox::keyPressEvent(event);
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State SpinEdit::validate(QString& input, int& pos) const
{
    return QValidator::Acceptable;
}
