#pragma once

// The preview of a split: what a dry run found the split would do, before it does it. A list of
// the planned "source -> target" lines, with the error the run would stop at in its place at the
// end; the summary line and, when the files do not fit, a warning. Split accepts the dialog, so
// that the window runs the same split for real; Close changes nothing.

#include "split/plantext.h"

#include <QAbstractListModel>
#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QListView;
class QPushButton;

// The plan as list rows, made only as they are shown; the stop, if any, is the last row.
class PlanModel final : public QAbstractListModel {
public:
    PlanModel(std::unique_ptr<PlanRecorder> plan, const QString& failure, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The rows that may be the widest: the longest lines of the plan, and the stop.
    std::vector<int> WidestCandidates() const;
    // From now on every row's size: a view of uniform rows takes the first row's for all.
    void SetRowSize(const QSize& size) { rowSize_ = size; }

private:
    std::unique_ptr<PlanRecorder> plan_;
    const Wording wording_;  // the interface's: each row's paths set apart
    QString stop_;           // the last row's text; empty when the run would not stop
    QSize rowSize_;
};

class TPreviewForm final : public QDialog {
    Q_OBJECT

public:
    // `failure` is the error's text where the dry run stopped at one, else empty.
    TPreviewForm(std::unique_ptr<PlanRecorder> plan, const QString& failure, QWidget* parent);

    QListView* List1;
    QLabel* Label1;        // the summary line
    QLabel* Label2;        // the warning when the files do not fit
    QPushButton* Button1;  // Split
    QPushButton* Button2;  // Close
};
