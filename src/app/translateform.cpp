#include "app/translateform.h"

#include "core/error.h"
#include "core/text.h"
#include "desktop/designfont.h"
#include "desktop/desktop.h"
#include "desktop/linklabel.h"
#include "desktop/mirror.h"
#include "desktop/textfit.h"
#include "desktop/windowplace.h"
#include "lang/language.h"
#include "platform/process.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Client area of the dialog, its fonts and the list's items, in pixels at 96 dots per inch.
constexpr int ClientWidth = 622;
constexpr int ClientHeight = 227;
constexpr int FontPixels = 16;
constexpr int ListFontPixels = 13;
constexpr int ItemHeight = 18;
constexpr int FlagSize = 16;
constexpr int FlagGap = 4;  // between a flag and its text, which the flag would touch otherwise
// The least room between a label and the control to its right.
constexpr int LabelGap = 8;

const QString TranslationPage = QStringLiteral("https://" PLARION_WEB_HOST "/translation/");

// The text of the item that was selected when the dialog was last made.
QString LanguageAtOpen;

// The flag pictures in index order, with the display names that select them. Names are compared
// exactly; any other name takes the placeholder at index 0.
struct Flag {
    const char16_t* name;
    const char16_t* picture;
};
constexpr Flag Flags[] = {
    {u"", u"xx"},
    {u"English", u"us"},
    {u"German", u"de"},
    {u"French", u"fr"},
    {u"Turkish", u"tr"},
    {u"Albanian", u"al"},
    {u"Arabic", u"sa"},
    {u"Bulgarian", u"bg"},
    {u"ChineseSimplified", u"cn"},
    {u"ChineseTraditional", u"tw"},
    {u"Czech", u"cz"},
    {u"Dutch", u"nl"},
    {u"Finnish", u"fi"},
    {u"Greek", u"gr"},
    {u"Hebrew", u"il"},
    {u"Hungarian", u"hu"},
    {u"Italian", u"it"},
    {u"Japanese", u"jp"},
    {u"Korean", u"kr"},
    {u"Persian", u"ir"},
    {u"Polish", u"pl"},
    {u"PortugueseBrazil", u"br"},
    {u"PortuguesePortugal", u"pt"},
    {u"Russian", u"ru"},
    {u"Slovenian", u"si"},
    {u"Spanish", u"es"},
    {u"Swedish", u"se"},
    {u"Ukrainian", u"ua"},
};

int FlagIndex(const QString& name)
{
    for (int i = 1; i < int(std::size(Flags)); ++i) {
        if (name == QStringView(Flags[i].name))
            return i;
    }
    return 0;
}

// Inserts the item `name` for `language` after every item whose name sorts before it or with it,
// letter case ignored.
void InsertSorted(QComboBox& list, const QString& name, const QString& language)
{
    int at = 0;
    while (at < list.count() && QString::compare(list.itemText(at), name, Qt::CaseInsensitive) <= 0)
        ++at;
    list.insertItem(at, name, language);
}

// The name the language file `language` gives itself; the language as its file is named where the
// file gives none or cannot be read.
QString ReadableName(const QString& language)
{
    // Only a file is read: anything else, a FIFO say, could block the dialog.
    const QString path = LanguagesFolder() + u'/' + language + LanguageFileSuffix;
    try {
        if (QFileInfo(path).isFile())
            return LanguageName(ReadLanguageFile(path), language);
    } catch (const Error&) {
        // An unreadable file is listed by its file's name.
    }
    return language;
}

// Draws the items of the open list through the dialog's handler, over the style's background,
// which marks the selected item. Owned by `parent`: a combo box does not own its delegate.
class FlagDelegate final : public QStyledItemDelegate {
public:
    FlagDelegate(const TTranslateForm& form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        const QStyle* style =
            background.widget ? background.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        form_.ComboBox1DrawItem(*painter, index.row(), option.rect);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width() + FlagSize + FlagGap,
                RowHeight()};
    }

private:
    // The design's row height, the same for every row; taller by what the letters of a name
    // reach beyond the design's margins, above or below, on either side, where a language's own
    // script comes from a font with taller letters: each name is drawn as the list draws it, and
    // its ink is looked at. Worked out again when the list's length changes.
    int RowHeight() const
    {
        const int count = form_.ComboBox1->count();
        if (count == measuredFor_)
            return rowHeight_;
        constexpr int room = 24;
        // Drawn with the screen's pixels: at a scale of 1.5 a letter's ink lands on other lines.
        const qreal scale = form_.devicePixelRatioF();
        QImage image(QSize(64, ItemHeight + 2 * room) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        int beyond = 0;
        for (int row = 0; row < count; ++row) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setFont(form_.ComboBox1->font());
            painter.drawText(QRect(0, room, 64, ItemHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             form_.ComboBox1->itemText(row));
            painter.end();
            for (int line = 0; line < image.height(); ++line) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, line)) == 0)
                        continue;
                    // The row's first and last lines stay clear.
                    const qreal top = line / scale;
                    const qreal bottom = (line + 1) / scale;
                    beyond = std::max({beyond, int(std::ceil(room + 1 - top)),
                                       int(std::ceil(bottom - (room + ItemHeight - 1)))});
                    break;
                }
            }
        }
        measuredFor_ = count;
        rowHeight_ = ItemHeight + 2 * beyond;
        return rowHeight_;
    }

    mutable int measuredFor_ = -1;
    mutable int rowHeight_ = ItemHeight;
    const TTranslateForm& form_;
};

// The closed list shows its selected item as the open list does.
class LanguageList final : public QComboBox {
public:
    explicit LanguageList(TTranslateForm& form) : QComboBox(&form), form_(form) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (currentIndex() < 0)
            return;
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        painter.setPen(palette().color(QPalette::ButtonText));
        form_.ComboBox1DrawItem(painter, currentIndex(),
                                QRect(field.left(), field.center().y() - ItemHeight / 2 + 1,
                                      field.width(), ItemHeight));
    }

private:
    const TTranslateForm& form_;
};

}  // namespace

TTranslateForm::TTranslateForm(Desktop& desktop, KeepLanguage keepLanguage,
                               const QString& restartProgram, QWidget* parent)
    : QDialog(parent),
      desktop_(desktop),
      keepLanguage_(std::move(keepLanguage)),
      restartProgram_(restartProgram)
{
    setObjectName(QStringLiteral("TranslateForm"));
    // Laid out in the interface language's direction: right to left in Persian, Hebrew, Arabic.
    setLayoutDirection(QLocale().textDirection());
    // Fixed size; a title bar with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(DesignFont(FontPixels));
    PaintInButtonFace(this);

    Label1 = new QLabel(this);
    Label1->move(8, 8);
    Label2 = new QLabel(this);
    Label2->move(8, 45);

    ComboBox1 = new LanguageList(*this);
    ComboBox1->setGeometry(263, 8, 350, 24);
    ComboBox1->setFont(DesignFont(ListFontPixels));
    ComboBox1->setItemDelegate(new FlagDelegate(*this, ComboBox1));
    // A list that drops down below the box, eight items high, rather than the style's menu over it.
    ComboBox1->setStyleSheet(QStringLiteral("combobox-popup: 0;"));
    ComboBox1->setMaxVisibleItems(8);
    ComboBox1->addItem(BuiltInLanguage, BuiltInLanguage);

    RichEdit1 = new QPlainTextEdit(QStringLiteral("Kestrix"), this);
    RichEdit1->setGeometry(263, 42, 350, 130);
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette face = RichEdit1->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Window));
    RichEdit1->setPalette(face);

    Panel2 = new QFrame(this);
    Panel2->setGeometry(0, 181, ClientWidth, 1);
    Panel2->setFrameShape(QFrame::HLine);
    Panel2->setFrameShadow(QFrame::Plain);
    QPalette line = Panel2->palette();
    line.setColor(QPalette::WindowText, palette().color(QPalette::Mid));
    Panel2->setPalette(line);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 182, ClientWidth, 45);
    Label3 = new LinkLabel(QString(), Panel1, [this] { Label3Click(); });
    Label3->setGeometry(8, 3, 177, 39);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label3->setWordWrap(true);  // a longer translation takes a second line
    QFont underlined = font();
    underlined.setUnderline(true);
    Label3->setFont(underlined);
    QPalette blue = Label3->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label3->setPalette(blue);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setToolTip(TranslationPage);
    BitBtn1 = new QPushButton(Panel1);
    BitBtn1->setGeometry(263, 6, 165, 33);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(Panel1);
    BitBtn2->setGeometry(448, 6, 165, 33);

    const std::pair<QWidget*, const char*> names[] = {
        {Label1, "Label1"},       {Label2, "Label2"},   {ComboBox1, "ComboBox1"},
        {RichEdit1, "RichEdit1"}, {Panel2, "Panel2"},   {Panel1, "Panel1"},
        {Label3, "Label3"},       {BitBtn1, "BitBtn1"}, {BitBtn2, "BitBtn2"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    for (const Flag& flag : Flags) {
        VirtualImageList1 << QIcon(QStringLiteral(":/flags/%1.png").arg(QStringView(flag.picture)));
    }

    connect(BitBtn1, &QPushButton::clicked, this, &TTranslateForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TTranslateForm::BitBtn2Click);
    FormCreate();
    MirrorWhenRightToLeft(this);
    MirrorWhenRightToLeft(Panel1);
    FitOnScreen(this);
    CentreOnScreen(this);
}

void TTranslateForm::FormCreate()
{
    setWindowTitle(Translate(QStringLiteral("Language")));
    Label1->setText(Translate(QStringLiteral("User Interface Language:")));
    Label2->setText(Translate(QStringLiteral("Translated by:")));
    BitBtn1->setText(Translate(QStringLiteral("OK")));
    BitBtn2->setText(Translate(QStringLiteral("Cancel")));
    Label3->setText(Translate(QStringLiteral("Contribute to Translation")));
    FitToText();

    for (const QString& fileName : LanguageFileNames()) {
        const qsizetype suffix = fileName.indexOf(LanguageFileSuffix);
        const QString language = suffix < 0 ? QString() : fileName.left(suffix);
        InsertSorted(*ComboBox1, ReadableName(language), language);
    }
    // With no file loaded the built-in language is the current one, even when some file's name
    // gives an empty item, as CurrentLanguage() is empty then too.
    if (!CurrentLanguageFile().isEmpty()) {
        const int current = ComboBox1->findData(CurrentLanguage(), Qt::UserRole,
                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (current >= 0)
            ComboBox1->setCurrentIndex(current);
    }
    ComboBox1Change();
    LanguageAtOpen = LanguageAt(ComboBox1->currentIndex());
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TTranslateForm::ComboBox1Change);
}

void TTranslateForm::FitToText()
{
    // The labels as tall as their letters reach; the list, the translators and the buttons after
    // the wider label, a little short of it; the dialog as much wider.
    FitLabelToText(Label1);
    FitLabelToText(Label2);
    const int labelsRight = std::max(Label1->x() + Label1->width(), Label2->x() + Label2->width());
    const int shift = std::max(0, labelsRight + LabelGap - ComboBox1->x());
    for (QWidget* widget : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(RichEdit1),
                            static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2)})
        widget->move(widget->x() + shift, widget->y());
    const int buttonsGap = BitBtn2->x() - (BitBtn1->x() + BitBtn1->width());
    WidenToText(BitBtn1);
    BitBtn2->move(std::max(BitBtn2->x(), BitBtn1->x() + BitBtn1->width() + buttonsGap),
                  BitBtn2->y());
    WidenToText(BitBtn2);
    const int width =
        std::max(ClientWidth + shift, BitBtn2->x() + BitBtn2->width() + (ClientWidth - 448 - 165));
    setFixedSize(width, ClientHeight);
    Panel1->resize(width, Panel1->height());
    Panel2->resize(width, Panel2->height());
    // The link takes the room up to the first button, where its text needs it.
    Label3->resize(std::max(Label3->width(),
                            std::min(BitBtn1->x() - LabelGap - Label3->x(),
                                     Label3->fontMetrics().horizontalAdvance(Label3->text()) + 1)),
                   Label3->height());
}

void TTranslateForm::ComboBox1DrawItem(QPainter& painter, int index, const QRect& rect) const
{
    // Both centred in the row: the design font's ascent is barely its letters' height, so text
    // drawn from the row's top edge touches it, and the list's first row looks cut. Right to left,
    // the flag is at the row's right end and the text before it.
    const Qt::LayoutDirection direction = ComboBox1->layoutDirection();
    const QRect flag(rect.left(), rect.top() + (rect.height() - FlagSize) / 2, FlagSize, FlagSize);
    VirtualImageList1[FlagIndex(LanguageAt(index))].paint(
        &painter, QStyle::visualRect(direction, rect, flag));
    painter.setFont(ComboBox1->font());
    painter.drawText(
        QStyle::visualRect(direction, rect, rect.adjusted(FlagSize + FlagGap, 0, 0, 0)),
        QStyle::visualAlignment(direction, Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
        ComboBox1->itemText(index));
}

QString TTranslateForm::LanguageAt(int index) const
{
    return ComboBox1->itemData(index).toString();
}

void TTranslateForm::ComboBox1Change()
{
    const QString language = LanguageAt(ComboBox1->currentIndex());
    QString translators;
    if (language == BuiltInLanguage) {
        translators = QStringLiteral("Kestrix");
    } else {
        // Only a file is read: anything else, a FIFO say, could block the dialog.
        const QString path = LanguagesFolder() + u'/' + language + LanguageFileSuffix;
        try {
            if (QFileInfo(path).isFile())
                translators =
                    LookupEntry(QStringLiteral("INFO:Translated By"), ReadLanguageFile(path));
        } catch (const Error&) {
            // An unreadable file names no translators.
        }
    }
    QStringList lines;
    if (!translators.isEmpty()) {
        for (const QString& part : translators.split(u','))
            lines << Trimmed(part);
    }
    RichEdit1->setPlainText(lines.join(u'\n'));
}

void TTranslateForm::BitBtn1Click()
{
    const QString chosen = LanguageAt(ComboBox1->currentIndex());
    if (chosen == LanguageAtOpen) {
        accept();
        return;
    }
    if (!desktop_.Ask(this, Translate(QStringLiteral("Confirmation")),
                      Translate(QStringLiteral("Restart Application?")),
                      Translate(QStringLiteral("Yes")), Translate(QStringLiteral("No"))))
        return;
    // Either failure leaves the program running, the dialog open; a choice already kept then
    // takes effect at the next start.
    try {
        keepLanguage_(chosen + LanguageFileSuffix);
        platform::StartAfterPause(restartProgram_);
    } catch (const Error& e) {
        ShowStandardError(desktop_, this, e.text());
        return;
    }
    accept();
    QCoreApplication::quit();
}

void TTranslateForm::BitBtn2Click()
{
    reject();
}

void TTranslateForm::Label3Click()
{
    desktop_.OpenUrl(TranslationPage);
}
