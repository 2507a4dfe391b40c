#pragma once

// The shots of a folder: the files of one picture or film that travel together. A shot is the
// pictures and films sharing one stem (RAW+JPEG, a Live Photo's HEIC and MOV), an iPhone's edited
// copy and its adjustments (IMG_E0002.HEIC, IMG_O0002.AAE belong to IMG_0002), and their sidecars
// (IMG_0001.CR2.xmp, IMG_0001.xmp, IMG_0002.AAE, MVI_0003.THM, NAME.EXT.json). Names are compared
// as bytes after ASCII case folding, so a name that is not UTF-8 groups like any other. A sidecar
// whose main file is not in the folder is in no shot: it goes by its own date. Found from the
// listing alone, in one pass over it with a hash of stems: no file is looked at.

#include <QByteArray>
#include <QtGlobal>

#include <vector>

class Shots {
public:
    // `names`: a folder's listing, in the order of its placements.
    explicit Shots(const std::vector<QByteArray>& names);

    // The files of the listing in the order of their placements: each shot's files together (in
    // listing order), at the place of its first file in the listing; every other file where it
    // is.
    const std::vector<qsizetype>& Order() const { return order_; }
    // How many files the shot has whose first file in Order() is at `position`: 1 for a file on
    // its own, 0 for a later file of a shot.
    qsizetype FilesFrom(qsizetype position) const;
    // The file whose date the shot of file `index` takes: its first picture, else its first raw
    // photograph, else its first film; `index` itself for a file in no shot.
    qsizetype Lead(qsizetype index) const;

    // Shots of more than one file, and their files.
    qsizetype Count() const { return qsizetype(starts_.size()); }
    qsizetype FileCount() const { return files_; }

private:
    std::vector<qsizetype> order_;
    // Per position in order_: the size of the shot that starts there (as above).
    std::vector<qint32> sizes_;
    // Per file of the listing: its lead; empty where the folder holds no shot.
    std::vector<qsizetype> leads_;
    std::vector<qsizetype> starts_;  // the positions at which shots of several files start
    qsizetype files_ = 0;
};
