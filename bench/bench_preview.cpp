// Measures the desktop program's preview of a large folder: the dry run that makes its plan, the
// opening of its window over that plan, and scrolling through the list, with every line made
// only as it is shown. Runs on the offscreen platform; not part of the tests.
//
// usage: plarion-bench-preview [--files N] [--work DIR]   (default 1000000 files, in /dev/shm)

#include "app/previewform.h"
#include "split/engine.h"
#include "split/plantext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    long files = 1000000;
    QString work = QStringLiteral("/dev/shm");
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--work") == 0)
            work = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir temp(work + QStringLiteral("/plarion-bench-preview-XXXXXX"));
    const QByteArray source = QFile::encodeName(temp.filePath(QStringLiteral("source")));
    const QByteArray destination = QFile::encodeName(temp.filePath(QStringLiteral("out")));
    QDir().mkpath(QString::fromLocal8Bit(source));
    std::printf("making %ld files in %s...\n", files, source.constData());
    for (long i = 0; i < files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/IMG_%07ld.jpg", i);
        const int fd = ::open((source + name).constData(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) {
            std::perror("open");
            return 1;
        }
        ::close(fd);
    }

    QElapsedTimer clock;
    clock.start();
    auto plan = std::make_unique<PlanRecorder>();
    SplitRequest request;
    request.type = SplitType::ByAmount;
    request.source = source;
    request.destination = destination;
    request.limit = 1000;
    request.dryRun = true;
    SplitFolder(request, plan.get());
    const qint64 dryRun = clock.restart();
    const qint64 lines = plan->Count();

    TPreviewForm preview(std::move(plan), QString(), nullptr);
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview))
        qFatal("the preview window was never shown");
    preview.repaint();
    const qint64 open = clock.restart();

    // Page by page through the first thousand pages, then jumps to the end and back.
    QScrollBar* bar = preview.List1->verticalScrollBar();
    constexpr int kPages = 1000;
    for (int page = 0; page < kPages; ++page) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        preview.List1->viewport()->repaint();
    }
    const qint64 paging = clock.restart();
    for (int jump = 0; jump < 100; ++jump) {
        bar->setValue(jump % 2 == 0 ? bar->maximum() : bar->minimum());
        preview.List1->viewport()->repaint();
    }
    const qint64 jumping = clock.restart();

    std::printf("%lld lines\n", static_cast<long long>(lines));
    std::printf("dry run with its plan kept   %8lld ms\n", static_cast<long long>(dryRun));
    std::printf("preview window open, painted %8lld ms\n", static_cast<long long>(open));
    std::printf("one page down, painted       %8.2f ms\n", double(paging) / kPages);
    std::printf("jump end to end, painted     %8.2f ms\n", double(jumping) / 100);
    return 0;
}
