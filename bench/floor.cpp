// The plainest program that does the same work as a split, the baseline the benchmark measures
// plarion-cli against. It lists the top level, sorts the names and decides each file's folder as
// plarion does, with the fewest system calls that can: per file one statx asking only for the size
// (size split) or the modification time (date split, the local date from localtime_r with the
// zone loaded once), and a folder made only when the folder name changes. Then it places the file
// safely: rename without replacing (move), or copy into an unnamed temporary file that is linked
// in without replacing, keeping mode and times (copy). A plan prints what plarion-cli --dry-run
// prints, `SOURCE -> TARGET` a line, in large writes, having read every file's size (and time).
//
// usage: plarion-floor copy|move|plan size|amount|date SOURCE DEST LIMIT
// LIMIT is the bytes (size) or files (amount) per folder; a date split ignores it. The folders
// are numbered from 1, dates named yyyy-mm-dd.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Die(const std::string& what)
{
    perror(what.c_str());
    exit(1);
}

void Copy(const std::string& from, const std::string& folder, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        Die(from);
    struct stat st;
    if (fstat(in, &st) != 0)
        Die(from);
    // Where the file system has no O_TMPFILE (FUSE, network file systems), a named temporary
    // file, renamed in without replacing.
    std::string temporary;
    int out = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (out < 0 && errno == EOPNOTSUPP) {
        temporary = folder + "/.floor-XXXXXX";
        out = mkostemp(temporary.data(), O_CLOEXEC);
    }
    if (out < 0)
        Die(folder);
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (n <= 0)
            Die(from);
        left -= n;
    }
    fchmod(out, st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (!temporary.empty()) {
        close(out);
        if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            Die(to);
        close(in);
        return;
    }
    char fdPath[64];
    snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", out);
    if (linkat(AT_FDCWD, fdPath, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0)
        Die(to);
    close(out);
    close(in);
}

// stdout in writes of 1 MiB.
class PlanWriter {
public:
    PlanWriter() { buffer_.reserve(kSize); }
    ~PlanWriter() { Flush(); }

    void Line(const std::string& source, const std::string& target)
    {
        buffer_.append(source).append(" -> ").append(target).push_back('\n');
        if (buffer_.size() >= kSize)
            Flush();
    }

    void Text(const std::string& text)
    {
        buffer_.append(text);
        if (buffer_.size() >= kSize)
            Flush();
    }

private:
    static constexpr size_t kSize = 1 << 20;

    void Flush()
    {
        for (size_t at = 0; at < buffer_.size();) {
            const ssize_t n = write(STDOUT_FILENO, buffer_.data() + at, buffer_.size() - at);
            if (n <= 0)
                Die("stdout");
            at += size_t(n);
        }
        buffer_.clear();
    }

    std::string buffer_;
};

struct Facts {
    long long size;
    time_t modified;
};

Facts LookUp(const std::string& path, unsigned mask)
{
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, mask, &sx) != 0)
        Die(path);
    return {static_cast<long long>(sx.stx_size), static_cast<time_t>(sx.stx_mtime.tv_sec)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    const std::string mode = argv[1], type = argv[2], source = argv[3], dest = argv[4];
    const long long limit = atoll(argv[5]);
    const bool plan = mode == "plan", copy = mode == "copy";
    const bool bySize = type == "size", byDate = type == "date";
    // What the split reads of each file; a plan also sums every file's size.
    const unsigned mask = (bySize || plan ? STATX_SIZE : 0) | (byDate ? STATX_MTIME : 0);

    std::vector<std::string> names;
    DIR* dir = opendir(source.c_str());
    if (!dir)
        Die(source);
    while (dirent* e = readdir(dir)) {
        if (e->d_type == DT_REG)
            names.emplace_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    tzset();
    PlanWriter writer;
    if (!plan)
        mkdir(dest.c_str(), 0777);
    long long counter = 1, total = 0, count = 0, bytes = 0;
    std::string folderName, folder;
    for (const std::string& name : names) {
        const std::string from = source + "/" + name;
        const Facts facts = mask ? LookUp(from, mask) : Facts{0, 0};
        bytes += facts.size;
        std::string next;
        if (byDate) {
            struct tm local;
            localtime_r(&facts.modified, &local);
            char text[32];
            snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday);
            next = text;
        } else {
            // The same rules as plarion: a file that would take a folder beyond its limit starts
            // the next one; a limit below 1 file gives each file a folder of its own.
            if (bySize ? (total > limit || facts.size > limit - total) : count >= limit) {
                ++counter;
                total = count = 0;
            }
            total += facts.size;
            ++count;
            next = std::to_string(counter);
        }
        if (next != folderName || folder.empty()) {
            folderName = next;
            folder = dest + "/" + folderName;
            if (!plan && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
                Die(folder);
        }
        const std::string to = folder + "/" + name;
        if (plan)
            writer.Line(from, to);
        else if (copy)
            Copy(from, folder, to);
        else if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            Die(to);
    }
    if (plan)
        writer.Text(std::to_string(names.size()) + " files, " + std::to_string(bytes) + " bytes\n");
    return 0;
}
