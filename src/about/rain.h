#pragma once

// The character rain of the About box: drops fall down the columns of a grid of 8 x 12 pixel
// cells, each drawing a bright head over a dim trail that is erased 40 rows behind it. Each step
// draws only the cells it changes, into the box's drawing surface.

#include <QChar>
#include <QColor>
#include <QString>

#include <array>

class QFont;
class QImage;
class QRandomGenerator;

struct TDrop {
    qint32 column;      // 0 .. matrixWidth - 1
    qint32 row;         // of the head, 0 .. matrixHeight + 1
    qint32 interval;    // 1 .. 3: the drop moves on ticks whose number is a multiple of it
    qint32 brightness;  // 0 .. 99: scales both colours
    QChar lastChar;     // the character drawn last
};

constexpr int CharWidth = 8;
constexpr int CharHeight = 12;
constexpr int MaxDrops = 5000;

// The grid, fixed when the animation starts.
struct RainGrid {
    int matrixWidth = 0;   // columns
    int matrixHeight = 0;  // rows
};

// Everything that outlives one About box: the character set and the drop table.
struct RainState {
    QString RainChars;
    int RainCharCount = 0;
    std::array<TDrop, MaxDrops> Drops{};
    int DropCount = 0;      // entries of Drops in use
    qint32 FrameCount = 0;  // ticks since the animation started
};

// The one state the About boxes share, as only one is open at a time.
RainState& SharedRain();

struct DropColours {
    QColor head;
    QColor trail;
};
DropColours ColoursOf(int brightness);

// The grid of a window whose outer size is width x height pixels.
RainGrid GridFor(int width, int height);

// Empties the table and seeds two drops per column, at random rows.
void InitDrops(RainState& rain, const RainGrid& grid, QRandomGenerator& random);
// Adds one drop in the next column, at a random row, unless the table is full.
void AddDrop(RainState& rain, const RainGrid& grid, QRandomGenerator& random);

// One tick: every drop draws a random character of RainChars (moving or not), then the drops due
// move down, starting over at the top with a new interval and brightness below the last row.
// `surface` must be clear of other painters.
void AnimationStep(RainState& rain, const RainGrid& grid, QImage& surface,
                   QRandomGenerator& random);

// The 12-pixel monospaced font of the rain, drawn without smoothing so every stroke shows in the
// drop's colour.
QFont RainFont();
