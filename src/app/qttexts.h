#pragma once

// Qt's own texts in the interface language: the captions Qt gives the standard buttons of its boxes
// and dialogs (OK, Cancel, Yes, No, Close ...), taken from the language file where it has them.

#include <QTranslator>

class QtTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};
