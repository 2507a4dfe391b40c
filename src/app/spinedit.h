#pragma once

// A number field with up and down arrows whose text may hold any number, also one beyond the 32-bit
// range: the split reads the text, not a value. Typed characters other than digits, signs and the
// decimal separator are refused with a beep; pasted text is taken as it is.

#include <QAbstractSpinBox>
#include <QtGlobal>

class Desktop;

class SpinEdit : public QAbstractSpinBox {
public:
    SpinEdit(Desktop& desktop, QWidget* parent);

    // Shows `value` in decimal.
    void setValue(qint64 value);

    // The arrows, the Up and Down keys and the mouse wheel: the number in the field plus `steps`,
    // held within the 64-bit range; a text that is not a number counts as 0.
    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    Desktop& desktop_;
};
