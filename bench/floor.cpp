// The plainest program that performs the same safe placements as a split by amount: list the top
// level, sort the names, make each numbered folder, then rename without replacing (move) or copy
// into an unnamed temporary file linked in without replacing (copy), keeping mode and mtime.
// It is the baseline the benchmark measures plarion-cli against.
//
// usage: plarion-floor copy|move SOURCE DEST FILES_PER_FOLDER

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

static void Die(const std::string& what)
{
    perror(what.c_str());
    exit(1);
}

static void Copy(const std::string& from, const std::string& folder, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        Die(from);
    struct stat st;
    if (fstat(in, &st) != 0)
        Die(from);
    const int out = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
    char fdPath[64];
    snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", out);
    if (linkat(AT_FDCWD, fdPath, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0)
        Die(to);
    close(out);
    close(in);
}

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const bool copy = strcmp(argv[1], "copy") == 0;
    const std::string source = argv[2], dest = argv[3];
    const long perFolder = atol(argv[4]);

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

    mkdir(dest.c_str(), 0777);
    std::string folder;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i % perFolder == 0) {
            folder = dest + "/" + std::to_string(i / perFolder + 1);
            if (mkdir(folder.c_str(), 0777) != 0)
                Die(folder);
        }
        const std::string from = source + "/" + names[i], to = folder + "/" + names[i];
        if (copy)
            Copy(from, folder, to);
        else if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            Die(to);
    }
    return 0;
}
