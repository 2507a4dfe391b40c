#include "desktop/worker.h"

Worker::Worker(QObject* parent) : QObject(parent) {}

Worker::~Worker()
{
    if (thread_)
        thread_->wait();
}

void Worker::Start(std::function<QVariant()> task)
{
    if (thread_)
        thread_->wait();  // the last task has sent its end; its thread is finishing
    thread_.reset(QThread::create([this, task = std::move(task)] {
        const QVariant outcome = task();
        // Queued to this object's thread, as the receivers live there: after every Progress.
        QMetaObject::invokeMethod(
            this, [this, outcome] { emit Finished(outcome); }, Qt::QueuedConnection);
    }));
    thread_->start();
}

void Worker::SendProgress(const QVariant& progress)
{
    QMetaObject::invokeMethod(
        this, [this, progress] { emit Progress(progress); }, Qt::QueuedConnection);
}
