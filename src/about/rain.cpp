#include "about/rain.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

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

// Draws `c` in `colour` over the cell's black background; the glyph stays inside its cell.
void DrawCell(QPainter& painter, int column, int row, QChar c, const QColor& colour)
{
    const QRect cell = Cell(column, row);
    painter.fillRect(cell, Qt::black);
    painter.setPen(colour);
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop, QString(c));
}

void DrawDropChar(TDrop& drop, QChar c, const RainGrid& grid, QPainter& painter)
{
    drop.lastChar = c;
    const int cycle = grid.matrixHeight + 1;
    int erased = (drop.row - EraseDistance) % cycle;
    if (erased < 0)
        erased += cycle;
    painter.fillRect(Cell(drop.column, erased), Qt::black);
    const DropColours colours = ColoursOf(drop.brightness);
    if (drop.row > 0)
        DrawCell(painter, drop.column, drop.row - 1, drop.lastChar, colours.trail);
    DrawCell(painter, drop.column, drop.row, c, colours.head);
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
    painter.setFont(RainFont());
    for (int i = 0; i < rain.DropCount; ++i) {
        TDrop& drop = rain.Drops[i];
        const QChar c = rain.RainChars.at(RandomBelow(random, rain.RainCharCount));
        DrawDropChar(drop, c, grid, painter);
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
