#include "desktop/worker.h"

WorkerThread::~WorkerThread()
{
    if (thread_)
        thread_->wait();
}

void WorkerThread::Start(std::function<void()> run)
{
    if (thread_)
        thread_->wait();  // the last task has sent its end; its thread is finishing
    thread_.reset(QThread::create(std::move(run)));
    thread_->start();
}

void WorkerThread::Post(std::function<void()> call)
{
    // Queued to the receiver's thread in the order posted; dropped with the receiver.
    QMetaObject::invokeMethod(&receiver_, std::move(call), Qt::QueuedConnection);
}
