// The date split by the date taken: plarion-cli against exiftool on the same corpus of JPEGs
// (small ones, and ones of a camera's size), and of MP4 films, in the same run, after a check that
// both put every file in the same folder; the dry run by the date taken against the dry run by
// modification time on each corpus of JPEGs, and on a mirrorless camera's large JPEGs with maker
// notes; and the dry run of the camera corpus with a Takeout JSON companion beside each picture
// against the same with text files beside them, which no source reads.
//
// usage: plarion-bench-taken [--work DIR] [--jpegs N] [--camera N] [--big-camera N] [--films N]
//                            [--dry-jpegs N] [--runs N]
// Defaults: 10,000 small JPEGs, 2,000 of a camera's size, 300 large ones, 1,000 films, a dry run
// of 100,000 small JPEGs, 3 runs. Give small sizes on a busy machine to check the machinery.

#include "harness.h"
#include "media/fixtures.h"

#include <QLocale>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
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

// A JPEG of a camera's size: `side` x `side` pixels of noise, with a camera's Exif written by
// exiftool: make, model, exposure, lens, GPS and a 160x120 thumbnail, DateTimeOriginal kMarker,
// and `makerNotes` bytes of maker notes where not 0 (of no known maker's structure, as exiftool
// keeps an unknown maker's). 640 pixels make about 300 KB, 2,900 about 6.5 MB.
QByteArray CameraJpeg(const fs::path& work, int side, long makerNotes)
{
    const fs::path model = work / "camera.jpg", thumb = work / "thumb.jpg",
                   notes = work / "makernotes.bin";
    const std::string size = std::to_string(side) + "x" + std::to_string(side * 3 / 4);
    Run({"convert", "-size", size, "xc:", "+noise", "Random", "-quality", "85", model});
    Run({"convert", model, "-resize", "160x120", thumb});
    std::vector<std::string> exiftool = {"exiftool",
                                         "-q",
                                         "-overwrite_original",
                                         "-DateTimeOriginal=" + kMarker,
                                         "-CreateDate=" + kMarker,
                                         "-ModifyDate=" + kMarker,
                                         "-Make=Camera Maker",
                                         "-Model=Camera 1",
                                         "-ExposureTime=1/250",
                                         "-FNumber=5.6",
                                         "-ISO=200",
                                         "-FocalLength=35",
                                         "-LensModel=Lens 35mm F1.8",
                                         "-GPSLatitude=48.1",
                                         "-GPSLatitudeRef=N",
                                         "-GPSLongitude=11.5",
                                         "-GPSLongitudeRef=E",
                                         "-ThumbnailImage<=" + thumb.string()};
    if (makerNotes > 0) {
        std::mt19937 random(1);
        QByteArray bytes(qsizetype(makerNotes), Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random());
        Write(notes, bytes);
        exiftool.push_back("-MakerNotes<=" + notes.string());
    }
    exiftool.push_back(model);
    Run(exiftool);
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
    printf("| %-12s | %7ld | %9.3f s | %9.3f s | %6.1fx | same folders | %s |\n", what.c_str(),
           files, ours, their, their / ours, LoadAverage().c_str());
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
    printf("| %-12s | %7ld | %9.3f s | %9.3f s | %6.2fx | %s |\n", what.c_str(), files, taken,
           modified, taken / modified, LoadAverage().c_str());
    fs::remove_all(source);
}

// The dry run by the date taken of `files` JPEGs of `model`, each with a Takeout JSON companion
// (`NAME.jpg.json`, dated ten years before) against the same JPEGs each with the same bytes beside
// it under a name no source reads (`NAME.jpg.txt`): as many files in both, and the companions
// must cost nothing, since every picture's metadata dates it. Before the race, the run with the
// companions must have dated every picture by its metadata.
void Companions(const std::string& cli, const fs::path& work, long files, const QByteArray& model,
                int runs)
{
    const fs::path json = work / "json", text = work / "text", dest = work / "dest";
    fs::remove_all(json);
    fs::remove_all(text);
    MakeJpegs(json, files, model);
    MakeJpegs(text, files, model);
    for (long i = 0; i < files; ++i) {
        const std::string name = FileName(i) + ".jpg";
        const std::string companion =
            "{\"title\": \"" + name + "\", \"photoTakenTime\": {\"timestamp\": \"" +
            std::to_string(CaptureOf(i, files) - 10 * 365 * 86400L) + "\"}}\n";
        const QByteArray bytes(companion.data(), qsizetype(companion.size()));
        Write(json / (name + ".json"), bytes);
        Write(text / (name + ".txt"), bytes);
    }
    const fs::path summary = work / "summary.txt";
    Run(CliTaken(cli, json, dest, "taken", true), summary);
    const QByteArray said = ReadAll(summary);
    const QByteArray dated = QLocale(QLocale::English).toString(qlonglong(files)).toUtf8() +
                             " by their metadata, 0 by their Takeout data, 0 by their names";
    if (!said.contains(dated))
        Fail("the pictures beside Takeout companions were not all dated by their metadata");
    std::vector<Contender> contenders = {{"json", CliTaken(cli, json, dest, "taken", true), {}},
                                         {"text", CliTaken(cli, text, dest, "taken", true), {}}};
    bench::Race(contenders, runs, [] {});
    const double with = Median(contenders[0].times), without = Median(contenders[1].times);
    printf("\n| companions   |   files | JSON beside | text beside |  ratio | load |\n");
    printf("|---|--:|--:|--:|--:|--:|\n");
    printf("| %-12s | %7ld | %9.3f s | %9.3f s | %6.2fx | %s |\n", "camera", files, with, without,
           with / without, LoadAverage().c_str());
    fs::remove_all(json);
    fs::remove_all(text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && strcmp(argv[1], "--measure") == 0)
        return Measure(argv);
    fs::path work = fs::temp_directory_path() / "plarion-bench-taken";
    long jpegs = 10000, camera = 2000, bigCamera = 300, films = 1000, dryJpegs = 100000;
    int runs = 3;
    Options("the head of bench/bench_taken.cpp")
        .Add("work", &work)
        .Add("jpegs", &jpegs)
        .Add("camera", &camera)
        .Add("big-camera", &bigCamera)
        .Add("films", &films)
        .Add("dry-jpegs", &dryJpegs)
        .Add("runs", &runs)
        .Parse(argc, argv);
    runs = std::max(1, runs);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string cli = (self.parent_path() / "plarion-cli").string();
    fs::create_directories(work);
    SetMeasurer(self, work / "measurement");
    printf("date split by the date taken (time zone %s), median of %d\n\n",
           getenv("TZ") ? getenv("TZ") : "local", runs);
    printf("| corpus       |   files | plarion-cli | exiftool    |  ratio | check | load |\n");
    printf("|---|--:|--:|--:|--:|---|--:|\n");
    const QByteArray small = mediatest::Jpeg({kMarker});
    const QByteArray large = CameraJpeg(work, 640, 0);
    const QByteArray mirrorless = CameraJpeg(work, 2900, 60 * 1024);
    Race(cli, work, "JPEG move", jpegs, small, runs);
    Race(cli, work, "camera move", camera, large, runs);
    Race(cli, work, "MP4 move", films, {}, runs);
    printf("\n| dry run      |   files | taken       | modified    |  ratio | load |\n");
    printf("|---|--:|--:|--:|--:|--:|\n");
    DryRuns(cli, work, "small JPEGs", dryJpegs, small, runs);
    DryRuns(cli, work, "camera", camera, large, runs);
    DryRuns(cli, work, "mirrorless", bigCamera, mirrorless, runs);
    Companions(cli, work, camera, large, runs);
    fs::remove_all(work);
    return 0;
}
