#include "about/rain.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStaticText>

#include <vector>

namespace {

// How far behind the head the trail is erased, counted around a cycle of matrixHeight + 1 rows.
constexpr int EraseDistance = 40;

QColor LevelColour(int level)
{
    return QColor(level * 150 / 255, level, level * 100 / 255);
}

QRect Cell(int column, int row)
{
    return QRect(column * CharWidth, row * CharHeight, CharWidth, CharHeight);
}

// Draws `glyph` in `colour` over the cell's black background. The rain's glyphs fit in a cell.
void DrawCell(QPainter& painter, int column, int row, const QStaticText& glyph,
              const QColor& colour)
{
    const QRect cell = Cell(column, row);
    painter.fillRect(cell, Qt::black);
    painter.setPen(colour);
    painter.drawStaticText(cell.topLeft(), glyph);
}

// Draws character `c`, laid out as `glyph`, as the drop's head and, in the trail colour, in the
// cell above it; erases the cell 40 rows behind.
void DrawDropChar(TDrop& drop, QChar c, const QStaticText& glyph, const RainGrid& grid,
                  QPainter& painter)
{
    drop.lastChar = c;
    const int cycle = grid.matrixHeight + 1;
    int erased = (drop.row - EraseDistance) % cycle;
    if (erased < 0)
        erased += cycle;
    painter.fillRect(Cell(drop.column, erased), Qt::black);
    const DropColours colours = ColoursOf(drop.brightness);
    // The trail shows the character just stored as the drop's last: the head's own.
    if (drop.row > 0)
        DrawCell(painter, drop.column, drop.row - 1, glyph, colours.trail);
    DrawCell(painter, drop.column, drop.row, glyph, colours.head);
}

// A random number 0 .. n - 1; 0 when n is 0 (a grid less than one cell high).
int RandomBelow(QRandomGenerator& random, int n)
{
    return n > 0 ? random.bounded(n) : 0;
}

int RandomInterval(QRandomGenerator& random)
{
    return RandomBelow(random, 3) + 1;
}

int RandomBrightness(QRandomGenerator& random)
{
    return RandomBelow(random, 100);
}

}  // namespace

RainState& SharedRain()
{
    static RainState rain;
    return rain;
}

DropColours ColoursOf(int brightness)
{
    const int head = brightness * 255 / 100;
    return {LevelColour(head), LevelColour(head / 3)};
}

RainGrid GridFor(int width, int height)
{
    return {width / CharWidth, height / CharHeight};
}

void InitDrops(RainState& rain, const RainGrid& grid, QRandomGenerator& random)
{
    rain.DropCount = 0;
    for (int i = 0; i < 2 * grid.matrixWidth; ++i)
        AddDrop(rain, grid, random);
}

void AddDrop(RainState& rain, const RainGrid& grid, QRandomGenerator& random)
{
    if (rain.DropCount >= MaxDrops)
        return;
    TDrop& drop = rain.Drops[rain.DropCount];
    drop.column = rain.DropCount % grid.matrixWidth;
    drop.row = RandomBelow(random, grid.matrixHeight);
    drop.interval = RandomInterval(random);
    drop.brightness = RandomBrightness(random);
    ++rain.DropCount;
}

void AnimationStep(RainState& rain, const RainGrid& grid, QImage& surface, QRandomGenerator& random)
{
    QPainter painter(&surface);
    const QFont font = RainFont();
    painter.setFont(font);
    // Each character is laid out once per tick rather than at every drawing.
    std::vector<QStaticText> glyphs;
    for (const QChar c : rain.RainChars) {
        glyphs.emplace_back(QString(c));
        glyphs.back().prepare(QTransform(), font);
    }
    for (int i = 0; i < rain.DropCount; ++i) {
        TDrop& drop = rain.Drops[i];
        const int pick = RandomBelow(random, rain.RainCharCount);
        DrawDropChar(drop, rain.RainChars.at(pick), glyphs[pick], grid, painter);
        if (rain.FrameCount % drop.interval == 0) {
            ++drop.row;
            if (drop.row > grid.matrixHeight + 1) {
                drop.row = 0;
                drop.interval = RandomInterval(random);
                drop.brightness = RandomBrightness(random);
            }
        }
    }
    ++rain.FrameCount;
}

QFont RainFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(CharHeight);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}
