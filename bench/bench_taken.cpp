// The date split by the date taken: plarion-cli against exiftool on the same corpus of JPEGs
// (small ones, and ones of a camera's size), and of MP4 films, in the same run, after a check that
// both put every file in the same folder; and the dry run by the date taken against the dry run by
// modification time on each corpus of JPEGs.
//
// usage: plarion-bench-taken [--work DIR] [--jpegs N] [--camera N] [--films N] [--dry-jpegs N]
//                            [--runs N]
// Defaults: 10,000 small JPEGs, 2,000 of a camera's size, 1,000 films, a dry run of 100,000 small
// JPEGs, 3 runs. Give small sizes on a busy machine to check the machinery.

#include "harness.h"
#include "media/fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace bench;

namespace {

constexpr long kDays = 100;                      // the capture dates spread over this many days
constexpr long long kFirstCapture = 1577836800;  // 2020-01-01 00:00 (UTC for films)
constexpr unsigned long long kFilmEpoch =
    2082844800ULL;  // seconds from 1904 (films' epoch) to 1970

void Write(const fs::path& path, const QByteArray& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
    if (!out)
        Fail("cannot write " + path.string());
}

// Capture time number `i`: spread over kDays days and over the hours of each.
long long CaptureOf(long i, long files)
{
    const long perDay = std::max(1L, files / kDays);
    return kFirstCapture + (i / perDay) * 86400 + (i % perDay) * 86400 / perDay;
}

const std::string kMarker = "2000:01:01 00:00:00";

QByteArray ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// A JPEG of a camera's size: 640x480 pixels of noise (about 300 KB), with a camera's Exif written
// by exiftool: make, model, exposure, lens, GPS and a 160x120 thumbnail, DateTimeOriginal kMarker.
QByteArray CameraJpeg(const fs::path& work)
{
    const fs::path model = work / "camera.jpg", thumb = work / "thumb.jpg";
    Run({"convert", "-size", "640x480", "xc:", "+noise", "Random", "-quality", "85", model});
    Run({"convert", model, "-resize", "160x120", thumb});
    Run({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=" + kMarker,
         "-CreateDate=" + kMarker, "-ModifyDate=" + kMarker, "-Make=Camera Maker",
         "-Model=Camera 1", "-ExposureTime=1/250", "-FNumber=5.6", "-ISO=200", "-FocalLength=35",
         "-LensModel=Lens 35mm F1.8", "-GPSLatitude=48.1", "-GPSLatitudeRef=N",
         "-GPSLongitude=11.5", "-GPSLongitudeRef=E", "-ThumbnailImage<=" + thumb.string(), model});
    return ReadAll(model);
}

// JPEGs with distinct DateTimeOriginal: `model` (whose date is kMarker), its date's bytes changed
// in each copy.
void MakeJpegs(const fs::path& source, long files, const QByteArray& model)
{
    fs::create_directories(source);
    const std::string& marker = kMarker;
    const qsizetype at = model.indexOf(marker.c_str());
    if (at < 0)
        Fail("the model JPEG holds no date");
    for (long i = 0; i < files; ++i) {
        const time_t when = time_t(CaptureOf(i, files));
        struct tm parts;
        gmtime_r(&when, &parts);
        char date[32];
        strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &parts);
        QByteArray jpeg = model;
        jpeg.replace(at, qsizetype(marker.size()), date);
        Write(source / (FileName(i) + ".jpg"), jpeg);
    }
}

// MP4 films with hand-built headers, their creation times in UTC.
void MakeFilms(const fs::path& source, long files)
{
    fs::create_directories(source);
    for (long i = 0; i < files; ++i) {
        const unsigned long long created = kFilmEpoch + (unsigned long long)CaptureOf(i, files);
        Write(source / (FileName(i) + ".mp4"), mediatest::Film("mp42", created, 0, 0, 4096));
    }
}

std::vector<std::string> CliTaken(const std::string& cli, const fs::path& source,
                                  const fs::path& dest, const std::string& date, bool dry)
{
    std::vector<std::string> command = {cli, "split", "--by", "date", "--date", date, "--quiet"};
    command.push_back(dry ? "--dry-run" : "--mode");
    if (!dry)
        command.push_back("move");
    command.insert(command.end(), {source, dest});
    return command;
}

// exiftool's move of every file into DEST/yyyy-mm-dd by its date taken; films' QuickTime dates
// converted from UTC to local time, as plarion-cli does (-api QuickTimeUTC=1).
std::vector<std::string> Exiftool(const fs::path& source, const fs::path& dest, bool films)
{
    std::vector<std::string> command = {"exiftool", "-q", "-q"};
    if (films)
        command.insert(command.end(), {"-api", "QuickTimeUTC=1"});
    command.insert(command.end(),
                   {"-d", (dest / "%Y-%m-%d").string(),
                    films ? "-Directory<CreateDate" : "-Directory<DateTimeOriginal", source});
    return command;
}

// `model` is the JPEG of the corpus; the corpus is of films where it is empty.
void Race(const std::string& cli, const fs::path& work, const std::string& what, long files,
          const QByteArray& model, int runs)
{
    const fs::path source = work / "source", dest = work / "dest";
    const bool films = model.isEmpty();
    fs::remove_all(source);
    fs::remove_all(dest);
    if (films)
        MakeFilms(source, files);
    else
        MakeJpegs(source, files, model);
    const auto reset = [&] {
        if (fs::exists(dest))
            MoveBack(dest, source);
    };
    std::vector<Contender> contenders = {
        {"plarion-cli", CliTaken(cli, source, dest, "taken", false), {}},
        {"exiftool", Exiftool(source, dest, films), {}}};
    Run(contenders[0].command);
    const std::set<std::string> expected = Tree(dest);
    reset();
    Outcome outcome;
    if (!Installed("exiftool") || !Attempt(contenders[1].command, outcome)) {
        printf("%s: exiftool is not installed or failed; not raced\n", what.c_str());
        return;
    }
    const std::set<std::string> theirs = Tree(dest);
    reset();
    if (theirs != expected || expected.size() != size_t(files))
        Fail(what + ": exiftool and plarion-cli put files in different folders");
    bench::Race(contenders, runs, reset);
    const double ours = Median(contenders[0].times), their = Median(contenders[1].times);
    printf("| %-12s | %7ld | %9.3f s | %9.3f s | %6.1fx | same folders |\n", what.c_str(), files,
           ours, their, their / ours);
    fflush(stdout);
    fs::remove_all(source);
}

void DryRuns(const std::string& cli, const fs::path& work, const std::string& what, long files,
             const QByteArray& model, int runs)
{
    const fs::path source = work / "source", dest = work / "dest";
    fs::remove_all(source);
    MakeJpegs(source, files, model);
    std::vector<Contender> contenders = {
        {"taken", CliTaken(cli, source, dest, "taken", true), {}},
        {"modified", CliTaken(cli, source, dest, "modified", true), {}}};
    bench::Race(contenders, runs, [] {});
    const double taken = Median(contenders[0].times), modified = Median(contenders[1].times);
    printf("| %-12s | %7ld | %9.3f s | %9.3f s | %6.2fx | taken / modified |\n", what.c_str(),
           files, taken, modified, taken / modified);
    fs::remove_all(source);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && strcmp(argv[1], "--measure") == 0)
        return Measure(argv);
    fs::path work = fs::temp_directory_path() / "plarion-bench-taken";
    long jpegs = 10000, camera = 2000, films = 1000, dryJpegs = 100000;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        const bool hasValue = i + 1 < argc;
        if (opt == "--work" && hasValue)
            work = argv[++i];
        else if (opt == "--jpegs" && hasValue)
            jpegs = atol(argv[++i]);
        else if (opt == "--camera" && hasValue)
            camera = atol(argv[++i]);
        else if (opt == "--films" && hasValue)
            films = atol(argv[++i]);
        else if (opt == "--dry-jpegs" && hasValue)
            dryJpegs = atol(argv[++i]);
        else if (opt == "--runs" && hasValue)
            runs = std::max(1, atoi(argv[++i]));
        else
            Fail("unknown option " + opt);
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string cli = (self.parent_path() / "plarion-cli").string();
    fs::create_directories(work);
    SetMeasurer(self, work / "measurement");
    printf("date split by the date taken (time zone %s), median of %d\n\n",
           getenv("TZ") ? getenv("TZ") : "local", runs);
    printf("| corpus       |   files | plarion-cli | exiftool    |  ratio | check |\n");
    printf("|---|--:|--:|--:|--:|---|\n");
    const QByteArray small = mediatest::Jpeg({kMarker});
    const QByteArray large = CameraJpeg(work);
    Race(cli, work, "JPEG move", jpegs, small, runs);
    Race(cli, work, "camera move", camera, large, runs);
    Race(cli, work, "MP4 move", films, {}, runs);
    DryRuns(cli, work, "dry run", dryJpegs, small, runs);
    DryRuns(cli, work, "camera dry", camera, large, runs);
    fs::remove_all(work);
    return 0;
}
