#include "app/qttexts.h"

#include "lang/language.h"

QString QtTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    // Only the standard buttons: any other text of Qt's that shares a key with ours ("Send", say)
    // may mean something else there.
    if (context == nullptr || sourceText == nullptr || qstrcmp(context, "QPlatformTheme") != 0)
        return {};
    // "&Yes" has the key "Yes"; the translation goes without a mnemonic.
    const QString key = QString::fromUtf8(sourceText).remove(u'&');
    const QString text = Translate(key);
    // Untranslated: Qt keeps its own text, mnemonic and all.
    return text == key ? QString() : text;
}
