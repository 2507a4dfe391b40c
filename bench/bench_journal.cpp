// Measures what the run journal costs a split: a move by amount of many small files with a
// journal that writes each batch and makes it durable (write + fdatasync, as a journal file
// must), against the same move without a journal, alternating, in one run; prints the medians
// and the ratio: once as the split returns, and once until its placements are on disk (syncfs
// after the split), which a run without a journal leaves to the kernel's next periodic commit.
//
// usage: plarion-bench-journal [--work DIR] [--files N] [--runs N]

#include "core/error.h"
#include "split/engine.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The least a durable journal does: each batch appended in one write and flushed with one
// fdatasync before the run may place it; the folders and placements made are kept in memory and
// written, unflushed, with the next batch or at the end.
class FlushingJournal : public PlacementJournal {
public:
    explicit FlushingJournal(const fs::path& path)
        : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600))
    {
        if (fd_ < 0) {
            perror(path.c_str());
            exit(1);
        }
    }
    ~FlushingJournal() override
    {
        Write(pending_);
        close(fd_);
    }

    void Planned(const std::vector<PlannedPlacement>& batch) override
    {
        QByteArray records;
        for (const PlannedPlacement& p : batch)
            records += "P\t" + p.source + '\t' + p.target + '\t' + QByteArray::number(p.size) +
                       '\t' + QByteArray::number(p.modifiedNs) + '\n';
        {
            // The run reports the batch before's placements meanwhile, on its own thread.
            const std::lock_guard lock(mutex_);
            pending_ += records;
            Write(pending_);
            pending_.clear();
        }
        if (fdatasync(fd_) != 0)
            throw Error(QStringLiteral("fdatasync failed"));
        ++flushes;
    }
    // Written at once, as the run's journal writes it before the folder is made.
    void MakingFolder(const QByteArray& folder) override
    {
        const std::lock_guard lock(mutex_);
        pending_ += "F\t" + folder + '\n';
        Write(pending_);
        pending_.clear();
    }
    void FolderMade(const QByteArray&) override {}
    // Written at once, as the run's journal writes it before the file is published.
    void Publishing(qint64 index, const platform::PublishedFile& file) override
    {
        const std::lock_guard lock(mutex_);
        pending_ += "C\t" + QByteArray::number(index) + '\t' + QByteArray::number(file.device) +
                    '\t' + QByteArray::number(file.inode) + '\n';
        Write(pending_);
        pending_.clear();
    }
    void Placed(qint64 index, quint64 device, quint64 inode) override
    {
        const std::lock_guard lock(mutex_);
        pending_ += "D\t" + QByteArray::number(index) + '\t' + QByteArray::number(device) + '\t' +
                    QByteArray::number(inode) + '\n';
    }

    int flushes = 0;

private:
    void Write(const QByteArray& bytes)
    {
        if (write(fd_, bytes.constData(), size_t(bytes.size())) != bytes.size())
            throw Error(QStringLiteral("write failed"));
    }

    int fd_;
    std::mutex mutex_;  // guards pending_
    QByteArray pending_;
};

void MakeFiles(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    const std::string content(4096, 'p');
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / ("file" + std::to_string(i));
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size())) {
            perror(path.c_str());
            exit(1);
        }
        close(fd);
    }
}

// Puts every file of the numbered folders back into the source folder (untimed).
void MoveBack(const fs::path& dest, const fs::path& source)
{
    for (const auto& folder : fs::directory_iterator(dest))
        for (const auto& file : fs::directory_iterator(folder))
            fs::rename(file.path(), source / file.path().filename());
    fs::remove_all(dest);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    fs::path work = "/var/tmp/plarion-bench-journal";
    int files = 20000;
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--work")
            work = argv[i + 1];
        else if (option == "--files")
            files = atoi(argv[i + 1]);
        else if (option == "--runs")
            runs = atoi(argv[i + 1]);
    }
    fs::remove_all(work);
    const fs::path source = work / "source";
    const fs::path dest = work / "dest";
    MakeFiles(source, files);

    SplitRequest request;
    request.type = SplitType::ByAmount;
    request.source = QByteArray(source.c_str());
    request.destination = QByteArray(dest.c_str());
    request.limit = 100;
    request.mode = PlacementMode::Move;
    std::vector<double> plain;
    std::vector<double> journalled;
    std::vector<double> plainDurable;
    std::vector<double> journalledDurable;
    int flushes = 0;
    for (int run = 0; run < 2 * runs; ++run) {
        const bool withJournal = run % 2 == 1;
        sync();
        FlushingJournal journal(work / "journal");
        const auto start = std::chrono::steady_clock::now();
        try {
            SplitFolder(request, nullptr, withJournal ? &journal : nullptr);
        } catch (const Error& e) {
            fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int workFd = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        syncfs(workFd);
        close(workFd);
        const double durable =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (withJournal ? journalled : plain).push_back(seconds);
        (withJournal ? journalledDurable : plainDurable).push_back(durable);
        if (withJournal)
            flushes = journal.flushes;
        MoveBack(dest, source);
    }
    printf("move of %d files by amount, median of %d runs:\n", files, runs);
    printf("  without journal  %.3f s\n", Median(plain));
    printf("  with journal     %.3f s  (%d flushes)\n", Median(journalled), flushes);
    printf("  ratio            %.3fx\n", Median(journalled) / Median(plain));
    printf("until on disk (syncfs):\n");
    printf("  without journal  %.3f s\n", Median(plainDurable));
    printf("  with journal     %.3f s\n", Median(journalledDurable));
    printf("  ratio            %.3fx\n", Median(journalledDurable) / Median(plainDurable));
    fs::remove_all(work);
    return 0;
}
