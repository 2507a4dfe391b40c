#pragma once

// Small pictures and films made at test time: exiv2 writes EXIF and XMP into its own blank JPEG
// and PNG; the rest is laid out byte by byte, as the formats' writers lay them out.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace mediatest {

// One ASCII entry of a TIFF directory.
struct Tag {
    quint16 id = 0;
    std::string text;
};

// The EXIF and XMP dates a picture carries; an empty one is left out.
struct Dates {
    std::string original = {};         // Exif.Photo.DateTimeOriginal
    std::string subSecOriginal = {};   // Exif.Photo.SubSecTimeOriginal
    std::string digitized = {};        // Exif.Photo.DateTimeDigitized
    std::string subSecDigitized = {};  // Exif.Photo.SubSecTimeDigitized
    std::string xmpOriginal = {};      // Xmp.exif.DateTimeOriginal
    std::string xmpCreated = {};       // Xmp.photoshop.DateCreated
    std::string xmpCreate = {};        // Xmp.xmp.CreateDate
};

// A 1x1 JPEG, PNG or WebP with `dates`, written by exiv2.
QByteArray Jpeg(const Dates& dates);
QByteArray Png(const Dates& dates);
QByteArray WebP(const Dates& dates);

// A little-endian TIFF: `magic` (4 bytes: "II*\0", "IIRO", "IIU\0"), then `filler` up to IFD0,
// which holds `ifd0` and, where `exif` is not empty, the pointer to an EXIF directory with it.
QByteArray Tiff(const QByteArray& magic, const QByteArray& filler, const std::vector<Tag>& ifd0,
                const std::vector<Tag>& exif);
// A TIFF whose EXIF directory holds DateTimeOriginal `date`.
QByteArray TiffWithDate(const std::string& date);

// Raw photographs in the shape of their makers' files, each with DateTimeOriginal `date`.
QByteArray Cr2(const std::string& date);
QByteArray Orf(const std::string& date);
QByteArray Rw2(const std::string& date);
QByteArray Raf(const std::string& date);
QByteArray Cr3(const std::string& date);
// A HEIF picture with an Exif item (brand "heic", or "avif"), after `pixelBytes` of picture data.
QByteArray Heif(const char* brand, const std::string& date, int pixelBytes = 0);

// A JPEG whose one metadata block is the XMP packet `packet`.
QByteArray XmpJpeg(const QByteArray& packet);
// An XMP packet as writers wrap it, with `descriptions` (rdf:Description elements) inside.
QByteArray XmpPacket(const QByteArray& descriptions);

// Runs a tool of the field (convert, exiftool, heif-enc ...) to make a fixture; false, with what
// it said on the test's log, where it fails.
bool RunTool(const QString& program, const QStringList& arguments);

// An ISO base media box.
QByteArray Box(const char* type, const QByteArray& payload);
// A movie (or track) header of `version` 0 or 1 with `created` (seconds since 1904, UTC).
QByteArray MovieHeader(const char* type, int version, quint64 created);
// An MP4/MOV/3GP film: ftyp with `brand`, a media data box of `mediaBytes`, then the movie box
// with a movie header created at `movieCreated` and a track header at `trackCreated`.
QByteArray Film(const char* brand, quint64 movieCreated, quint64 trackCreated, int version = 0,
                int mediaBytes = 64, const QByteArray& movieBoxes = {});
// A phone's QuickTime metadata for a movie box: a meta box (QuickTime's, without version and
// flags) whose keys hold `key` (with "mdta" before it) and whose item list holds `date` for it,
// after another key and item.
QByteArray KeysMeta(const QByteArray& key, const QByteArray& date);
// User data with a "\xA9day" text `date`: QuickTime's (its length and language, then the text),
// or in an iTunes-style item list.
QByteArray DayUserData(const QByteArray& date, bool itemList = false);

// The bytes of `output` (a file name in a new folder, where `program` runs) after `program` ran
// with `arguments`; empty where it failed, after telling the test.
QByteArray MadeBy(const QString& program, const QStringList& arguments, const QString& output);

// An EBML element.
QByteArray Element(quint32 id, const QByteArray& payload);
// A Matroska (or WebM) film whose Info holds DateUTC `nanoseconds` since 2001-01-01 UTC.
QByteArray Matroska(const char* docType, qint64 nanoseconds);

// A RIFF chunk, padded to an even length.
QByteArray Chunk(const char* id, const QByteArray& payload);
// An AVI film whose header list holds IDIT `date` (text as the camera wrote it).
QByteArray Avi(const QByteArray& date);

}  // namespace mediatest
