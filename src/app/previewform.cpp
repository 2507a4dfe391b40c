#include "app/previewform.h"

#include "desktop/designfont.h"
#include "desktop/placement.h"
#include "desktop/textfit.h"
#include "desktop/windowplace.h"
#include "lang/language.h"
#include "split/space.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr int FontPixels = 11;  // the main window's
constexpr int Margin = 8;
// The plan's rows measured for the width of every row: those of the most bytes.
constexpr qsizetype MeasuredRows = 256;

}  // namespace

PlanModel::PlanModel(std::unique_ptr<PlanRecorder> plan, const QString& failure, QObject* parent)
    : QAbstractListModel(parent), plan_(std::move(plan)), wording_(InterfaceWording())
{
    // The error is the system's text, in English: quoted, and set apart from the sentence.
    if (!failure.isEmpty())
        stop_ = wording_.Sentence(QStringLiteral("The split would stop here: %1"),
                                  {wording_.Quoted(failure)});
}

int PlanModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // A list view counts its rows in int: a plan beyond that shows its first rows.
    const qint64 rows = plan_->Count() + (stop_.isEmpty() ? 0 : 1);
    return int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
}

QVariant PlanModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const bool stop = index.row() == plan_->Count();
    if (role == Qt::DisplayRole)
        return stop ? stop_ : plan_->Line(index.row(), wording_);
    if (role == Qt::ForegroundRole && stop)
        return QBrush(Qt::red);
    if (role == Qt::SizeHintRole && rowSize_.isValid())
        return rowSize_;
    return {};
}

std::vector<int> PlanModel::WidestCandidates() const
{
    std::vector<int> rows;
    for (const qint64 row : plan_->LongestLines(MeasuredRows)) {
        if (row < rowCount())
            rows.push_back(int(row));
    }
    if (!stop_.isEmpty() && plan_->Count() < rowCount())
        rows.push_back(int(plan_->Count()));
    return rows;
}

TPreviewForm::TPreviewForm(std::unique_ptr<PlanRecorder> plan, const QString& failure,
                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PreviewForm"));
    // Laid out in the interface language's direction: right to left in Persian, Hebrew, Arabic.
    setLayoutDirection(QLocale().textDirection());
    setWindowTitle(Translate(QStringLiteral("Preview")));
    setFont(DesignFont(FontPixels));
    setSizeGripEnabled(true);

    const std::optional<PlanSummary> summary = plan->Heard();
    const qint64 planned = plan->Count();
    List1 = Named(new QListView(this), "List1");
    // Every row is one line of one font: the view need not measure a million of them. It takes
    // the first row's size for all, so that size is made the widest row's, measured once over
    // the longest lines, and the horizontal scroll bar reaches the end of every row.
    List1->setUniformItemSizes(true);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* model = new PlanModel(std::move(plan), failure, List1);
    List1->setModel(model);
    QSize rowSize;
    for (const int row : model->WidestCandidates())
        rowSize = rowSize.expandedTo(List1->sizeHintForIndex(model->index(row)));
    model->SetRowSize(rowSize);
    if (!failure.isEmpty())
        List1->scrollToBottom();

    Label1 = Named(new QLabel(this), "Label1");
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const Wording wording = InterfaceWording();
    Label1->setText(
        summary ? SummaryText(*summary, wording)
                : wording.Count(planned, QStringLiteral("1 file would be placed before the stop."),
                                QStringLiteral("%1 files would be placed before the stop.")));

    Label2 = Named(new QLabel(this), "Label2");
    Label2->setWordWrap(true);
    Label2->setTextFormat(Qt::PlainText);
    const bool fits = !summary || summary->Fits();
    if (!fits) {
        Label2->setText(wording.Sentence(QStringLiteral("The files do not fit: they need %1, but "
                                                        "only %2 are free on the destination's "
                                                        "disk."),
                                         {ByteAmountText(summary->neededBytes, wording),
                                          ByteAmountText(summary->freeBytes, wording)}));
        QPalette warning = Label2->palette();
        warning.setColor(QPalette::WindowText, Qt::red);
        Label2->setPalette(warning);
    }
    Label2->setVisible(!fits);

    Button1 = Named(new QPushButton(Translate(QStringLiteral("Split")), this), "Button1");
    Button2 = Named(new QPushButton(Translate(QStringLiteral("Close")), this), "Button2");
    for (QPushButton* button : {Button1, Button2})
        button->setMinimumWidth(ButtonWidthForText(*button));
    // A split whose files do not fit would not start.
    Button1->setEnabled(fits);
    Button2->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->addWidget(List1, 1);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addLayout(buttons);
    // The design's size, or what the screen has room for.
    resize(QSize(640, 400).boundedTo(RoomOnScreen(this)));
    Button2->setFocus();
}
