#include "lang/language.h"

#include "core/error.h"
#include "core/programdata.h"
#include "core/published.h"
#include "core/text.h"
#include "lang/languageids.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

QLocale BuiltInLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// The locale a language file names, when Qt knows it.
QLocale LocaleOf(const QStringList& lines)
{
    const QString key = u"INFO:Locale"_s;
    const QString name = LookupEntry(key, lines);
    const QLocale locale(Trimmed(name));
    if (name == key || locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return BuiltInLocale();
    return locale;
}

struct LanguageState {
    QString languagesFolder;
    QStringList languageFileNames;
    QString currentLanguage;
    QString currentLanguageFile;
    QStringList languageLines;
    QLocale locale = BuiltInLocale();
};

Published<LanguageState>& Store()
{
    static auto* const store =
        new Published<LanguageState>;  // never freed: readers may outlive main
    return *store;
}

const LanguageState& State()
{
    return Store().Get();
}

void Publish(LanguageState state)
{
    Store().Publish(std::move(state));
}

bool IsFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

QString DecodeWindows1252(const QByteArray& bytes)
{
    // Bytes 0x80 to 0x9F; the five unassigned ones stand for the C1 controls of the same value.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t(byte));
    }
    return text;
}

// A byte-order mark names the encoding. Without one the map was written in an 8-bit code page,
// which this system does not share with the one it was written on: it is read as UTF-8 when the
// bytes are valid UTF-8, else as Windows-1252, the code page of the maps we and translators ship.
// The decoders skip the byte-order mark.
QString DecodeLanguageCodes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF") || !utf8.hasError())
        return text;
    return DecodeWindows1252(bytes);
}

// The listed language file that LanguageCodes.csv in `folder` maps `interfaceLanguage` to, or ""
// when there is none. The first line for the identifier decides, even when its file is missing.
QString PickLanguageFile(const QString& folder, const QStringList& fileNames,
                         quint16 interfaceLanguage)
{
    const QString mapPath = folder + u"/LanguageCodes.csv"_s;
    if (!IsFile(mapPath))
        return {};
    QString map;
    try {
        map = DecodeLanguageCodes(ReadFileBytes(mapPath));
    } catch (const Error&) {
        return {};
    }
    const QString id = QString::number(interfaceLanguage);
    QString chosen;
    for (const QString& line : SplitLines(map)) {
        const qsizetype comma = line.indexOf(u',');
        if (comma >= 0 && Trimmed(line.left(comma)) == id) {
            chosen = AsciiLower(Trimmed(line.sliced(comma + 1)));
            break;
        }
    }
    for (const QString& fileName : fileNames) {
        if (AsciiLower(fileName) == chosen)
            return fileName;
    }
    return {};
}

// Fills `state` step by step; throws only when the language file cannot be read, leaving its
// lines empty.
void Load(LanguageState& state, const QString& executableFolder, quint16 interfaceLanguage,
          QString name)
{
    state.languagesFolder = ProgramDataPath(executableFolder, u"Languages"_s);
    if (!QFileInfo(state.languagesFolder).isDir())
        return;
    state.languageFileNames = FindLanguageFiles(state.languagesFolder);
    // Only a listed file is taken: a chosen file that is gone since, or a name that leads out of
    // the folder, is no choice.
    if (name != BuiltInLanguage + LanguageFileSuffix && !state.languageFileNames.contains(name))
        name = PickLanguageFile(state.languagesFolder, state.languageFileNames, interfaceLanguage);
    const QString path = state.languagesFolder + u'/' + name;
    if (!IsFile(path))
        return;
    const qsizetype suffix = name.indexOf(LanguageFileSuffix);
    state.currentLanguage = suffix < 0 ? QString() : name.left(suffix);
    state.currentLanguageFile = path;
    state.languageLines = ReadLanguageFile(path);
    state.locale = LocaleOf(state.languageLines);
}

}  // namespace

void LoadLanguage(const QString& name)
{
    LoadLanguageFrom(platform::ExecutableFolder(), UserInterfaceLanguage(), name);
}

void LoadLanguageFrom(const QString& executableFolder, quint16 interfaceLanguage,
                      const QString& name)
{
    LanguageState state;
    try {
        Load(state, executableFolder, interfaceLanguage, name);
    } catch (const Error&) {
        Publish(std::move(state));
        throw;
    }
    Publish(std::move(state));
}

QStringList FindLanguageFiles(const QString& folder)
{
    // Letter case is ignored, as on the system the program was made for. Special files are left
    // out: reading a FIFO would block. This system lists a folder in no particular order, so the
    // names are sorted by code to keep the order stable.
    QStringList names = QDir(folder).entryList({QStringLiteral("*lang.txt")},
                                               QDir::Files | QDir::Hidden, QDir::Unsorted);
    names.sort();
    return names;
}

QString Translate(const QString& key)
{
    const LanguageState& state = State();
    if (state.currentLanguageFile.isEmpty())
        return key;
    const QString translation = LookupEntry(key, state.languageLines);
    return translation.isEmpty() ? key : translation;
}

Wording InterfaceWording()
{
    return Wording(Translate, InterfaceLocale());
}

const QLocale& InterfaceLocale()
{
    return State().locale;
}

QString LanguageName(const QStringList& lines, const QString& fallback)
{
    const QString key = u"INFO:Language Name"_s;
    const QString name = Trimmed(LookupEntry(key, lines));
    return name == key || name.isEmpty() ? fallback : name;
}

QString LookupEntry(const QString& key, const QStringList& lines)
{
    const QString probe = u'{' + key + u'}';
    for (const QString& line : lines) {
        if (line.startsWith(probe))
            return line.sliced(line.indexOf(u'}') + 1);
    }
    return key;
}

QStringList ReadLanguageFile(const QString& path)
{
    // The decoder skips a leading byte-order mark.
    return SplitLines(QStringDecoder(QStringDecoder::Utf8).decode(ReadFileBytes(path)));
}

const QString& LanguagesFolder()
{
    return State().languagesFolder;
}

const QStringList& LanguageFileNames()
{
    return State().languageFileNames;
}

const QString& CurrentLanguage()
{
    return State().currentLanguage;
}

const QString& CurrentLanguageFile()
{
    return State().currentLanguageFile;
}

const QStringList& LanguageLines()
{
    return State().languageLines;
}
