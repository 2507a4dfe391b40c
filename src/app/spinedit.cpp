#include "app/spinedit.h"

#include "desktop/desktop.h"
#include "core/error.h"
#include "core/numbers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

qint64 Value32(const QString& text)
{
    try {
        const qint64 value = StrToInt64(text);
        if (value >= std::numeric_limits<qint32>::min() &&
            value <= std::numeric_limits<qint32>::max())
            return value;
    } catch (const Error&) {
    }
    return 0;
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
    setValue(Value32(text()) + steps);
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
