// The character rain's steps over a drop table and an image, with a seeded random source: seeding,
// moving, the colours, and exactly which cells a tick draws and erases.

#include "about/rain.h"

#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

// The grid of the About box's usual 446 x 374 pixels: 55 x 31 cells.
const RainGrid BoxGrid = GridFor(446, 374);
// Neither black nor any rain colour, so every pixel a tick writes shows up as changed.
const QColor Untouched(90, 90, 200);

// The pixel rectangle of a grid cell; Cell(3, 5) starts at (3 * CharWidth, 5 * CharHeight).
QRect Cell(int column, int row)
{
    return QRect(column * CharWidth, row * CharHeight, CharWidth, CharHeight);
}

// A cell holding one drawn character has exactly two colours: black and its ink.
QSet<QRgb> ColoursIn(const QImage& image, const QRect& cell)
{
    QSet<QRgb> colours;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

// The cell's pixels as drawn (true) or black (false): the shape of its character.
QList<bool> Shape(const QImage& image, const QRect& cell)
{
    QList<bool> shape;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            shape << (image.pixel(x, y) != qRgb(0, 0, 0));
    return shape;
}

// The cells of the image whose pixels differ from `before`.
QSet<QPoint> ChangedCells(const QImage& before, const QImage& after)
{
    QSet<QPoint> cells;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                cells.insert(QPoint(x / CharWidth, y / CharHeight));
    return cells;
}

QImage Surface(int width = 446, int height = 374)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Untouched);
    return image;
}

// Builds a rain over the characters "kes" with the given drops at indices 0 onward. Each drop is
// given as {column, row, interval, brightness, last character}.
std::unique_ptr<RainState> RainOf(std::initializer_list<TDrop> drops)
{
    auto rain = std::make_unique<RainState>();
    rain->RainChars = QStringLiteral("kes");
    rain->RainCharCount = 3;
    for (const TDrop& drop : drops)
        rain->Drops[rain->DropCount++] = drop;
    return rain;
}

}  // namespace

class TestRain : public QObject {
    Q_OBJECT

private slots:
    // Brightness 0 gives black for both colours. The trail is roughly a third of the head in each
    // channel: at 99 the head's 148 green becomes 49 in the trail.
    void colours_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QColor>("head");
        QTest::addColumn<QColor>("trail");
        QTest::newRow("dark") << 0 << QColor(0, 0, 0) << QColor(0, 0, 0);
        QTest::newRow("quarter") << 25 << QColor(37, 63, 24) << QColor(12, 21, 8);
        QTest::newRow("half") << 50 << QColor(74, 127, 49) << QColor(24, 42, 16);
        QTest::newRow("three quarters") << 75 << QColor(112, 191, 74) << QColor(37, 63, 24);
        QTest::newRow("brightest") << 99 << QColor(148, 252, 98) << QColor(49, 84, 32);
    }

    void colours()
    {
        QFETCH(int, brightness);
        QFETCH(QColor, head);
        QFETCH(QColor, trail);
        QCOMPARE(ColoursOf(brightness).head, head);
        QCOMPARE(ColoursOf(brightness).trail, trail);
    }

    void seedsTwoDropsPerColumn()
    {
        RainState rain;
        // A fixed seed makes the rows and intervals the same on every run.
        QRandomGenerator random(7);
        InitDrops(rain, BoxGrid, random);
        QCOMPARE(BoxGrid.matrixWidth, 55);
        QCOMPARE(BoxGrid.matrixHeight, 31);
        QCOMPARE(rain.DropCount, 110);
        QList<int> perColumn(55);
        QSet<int> rows;
        for (int i = 0; i < rain.DropCount; ++i) {
            const TDrop& drop = rain.Drops[i];
            ++perColumn[drop.column];
            rows.insert(drop.row);
            QVERIFY(drop.row >= 0 && drop.row < 31);
            QVERIFY(drop.interval >= 1 && drop.interval <= 3);
            QVERIFY(drop.brightness >= 0 && drop.brightness <= 99);
        }
        QCOMPARE(perColumn, QList<int>(55, 2));
        // Seeded rows spread over the grid; more than 10 distinct rows rules out one shared start
        // line.
        QVERIFY(rows.size() > 10);  // random rows, not one start line
    }

    // Columns beyond what 5000 drops cover twice get one drop, and from column 5000 on none.
    void tableFillsAtFiveThousandDrops_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("withTwo");
        QTest::addColumn<int>("withOne");
        QTest::addColumn<int>("withNone");
        // 5000 drops is the table's limit. At 3000 columns, the first round gives one drop to each
        // column and the second round reaches only columns 0 to 1999. At 6000 columns, the first
        // round ends at column 4999.
        QTest::newRow("2500 columns") << 2500 << 2500 << 0 << 0;
        QTest::newRow("3000 columns") << 3000 << 2000 << 1000 << 0;
        QTest::newRow("6000 columns") << 6000 << 0 << 5000 << 1000;
    }

    void tableFillsAtFiveThousandDrops()
    {
        QFETCH(int, columns);
        QFETCH(int, withTwo);
        QFETCH(int, withOne);
        QFETCH(int, withNone);
        // The width is an exact multiple of a cell, so the grid has exactly `columns` columns.
        const RainGrid grid = GridFor(columns * CharWidth, 120);
        RainState rain;
        QRandomGenerator random(1);
        InitDrops(rain, grid, random);
        QCOMPARE(rain.DropCount, std::min(2 * columns, MaxDrops));
        QList<int> perColumn(columns);
        for (int i = 0; i < rain.DropCount; ++i)
            ++perColumn[rain.Drops[i].column];
        QCOMPARE(perColumn.count(2), withTwo);
        QCOMPARE(perColumn.count(1), withOne);
        QCOMPARE(perColumn.count(0), withNone);
        // The first column with one drop is the first that the second round does not reach.
        if (withOne > 0)
            QCOMPARE(perColumn.indexOf(1), std::max(MaxDrops - columns, 0));
    }

    void narrowWindowHasNoDropsAndDrawsNothing()
    {
        // 7 pixels is narrower than one cell, so there are no columns.
        const RainGrid grid = GridFor(7, 374);
        QCOMPARE(grid.matrixWidth, 0);
        RainState rain;
        rain.RainChars = QStringLiteral("kes");
        rain.RainCharCount = 3;
        QRandomGenerator random(3);
        InitDrops(rain, grid, random);
        QCOMPARE(rain.DropCount, 0);
        QImage surface = Surface(7, 374);
        const QImage before = surface;
        for (int tick = 0; tick < 5; ++tick)
            AnimationStep(rain, grid, surface, random);
        QCOMPARE(surface, before);
        // Ticks are counted even when there is nothing to draw.
        QCOMPARE(rain.FrameCount, 5);
    }

    void gridLessThanOneCellHigh()
    {
        // 80 pixels gives 10 columns and so 20 drops, while 11 pixels is less than one cell high.
        const RainGrid grid = GridFor(80, 11);
        auto rain = RainOf({});
        QRandomGenerator random(4);
        InitDrops(*rain, grid, random);
        QCOMPARE(rain->DropCount, 20);
        QImage surface = Surface(80, 11);
        for (int tick = 0; tick < 5; ++tick)
            AnimationStep(*rain, grid, surface, random);
        for (int i = 0; i < rain->DropCount; ++i)
            QVERIFY(rain->Drops[i].row >= 0 && rain->Drops[i].row <= 1);
    }

    // On tick 0 every drop moves; then a drop moves on ticks that are multiples of its interval.
    void dropsMoveOnTheirIntervals()
    {
        // With intervals 1, 2 and 3 starting at row 5: all three move on tick 0; tick 2 moves
        // intervals 1 and 2, giving (8, 7, 6); tick 3 moves 1 and 3, giving (9, 7, 7); tick 6
        // moves all three.
        auto rain = RainOf({{0, 5, 1, 50, {}}, {1, 5, 2, 50, {}}, {2, 5, 3, 50, {}}});
        QImage surface = Surface();
        QRandomGenerator random(5);
        QList<QList<int>> rows;
        for (int tick = 0; tick < 7; ++tick) {
            AnimationStep(*rain, BoxGrid, surface, random);
            rows << QList<int>{rain->Drops[0].row, rain->Drops[1].row, rain->Drops[2].row};
        }
        const QList<QList<int>> expected = {{6, 6, 6},  {7, 6, 6},  {8, 7, 6}, {9, 7, 7},
                                            {10, 8, 7}, {11, 8, 7}, {12, 9, 8}};
        QCOMPARE(rows, expected);
        QCOMPARE(rain->FrameCount, 7);
    }

    // A tick draws the head in the head colour, the same character above it in the trail colour,
    // blackens the erased cell and touches nothing else.
    void tickDrawsHeadTrailAndErase()
    {
        // One bright drop at column 3, row 5, with interval 2, which still moves on tick 0.
        auto rain = RainOf({{3, 5, 2, 99, {}}});
        QImage surface = Surface();
        const QImage before = surface;
        QRandomGenerator random(6);
        AnimationStep(*rain, BoxGrid, surface, random);

        // These are the colours the colours() test pins for brightness 99.
        const QColor head(148, 252, 98);
        const QColor trail(49, 84, 32);
        const QRgb black = qRgb(0, 0, 0);
        QCOMPARE(ColoursIn(surface, Cell(3, 5)), (QSet<QRgb>{black, head.rgb()}));
        QCOMPARE(ColoursIn(surface, Cell(3, 4)), (QSet<QRgb>{black, trail.rgb()}));
        QCOMPARE(Shape(surface, Cell(3, 4)), Shape(surface, Cell(3, 5)));
        // Row 5 - 40 around the cycle of 32 rows.
        QCOMPARE(ColoursIn(surface, Cell(3, 29)), QSet<QRgb>{black});
        // Exactly three cells change: the head, the trail and the erased cell.
        QCOMPARE(ChangedCells(before, surface), (QSet<QPoint>{{3, 4}, {3, 5}, {3, 29}}));
        QVERIFY(rain->RainChars.contains(rain->Drops[0].lastChar));
        QCOMPARE(rain->Drops[0].row, 6);
    }

    void characterFollowsTheRandomSource()
    {
        QSet<QList<bool>> shapes;
        // Twelve seeds are enough to see all three characters drawn in the same cell.
        for (quint32 seed = 0; seed < 12; ++seed) {
            auto rain = RainOf({{0, 1, 1, 99, {}}});
            QImage surface = Surface();
            QRandomGenerator random(seed);
            AnimationStep(*rain, BoxGrid, surface, random);
            shapes.insert(Shape(surface, Cell(0, 1)));
        }
        QCOMPARE(shapes.size(), 3);  // "k", "e" and "s"
    }

    void erasedRowWrapsAroundTheCycle_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("height");  // of the grid, in rows
        QTest::addColumn<int>("erased");
        // The cycle is height + 1 rows. For example, row 10 with 33 rows gives 10 - 40 = -30, and
        // -30 + 34 = 4; row 1 with 12 rows gives 1 - 40 = -39, and -39 + 3 * 13 = 0.
        QTest::newRow("head at the top") << 0 << 31 << 24;
        QTest::newRow("head near the top") << 5 << 31 << 29;
        QTest::newRow("head below the wrap") << 45 << 50 << 5;
        QTest::newRow("33 rows: six above") << 10 << 33 << 4;
        QTest::newRow("exactly 40 rows down") << 40 << 50 << 0;
        QTest::newRow("twice around") << 1 << 12 << 0;
    }

    void erasedRowWrapsAroundTheCycle()
    {
        QFETCH(int, row);
        QFETCH(int, height);
        QFETCH(int, erased);
        // The surface is two rows taller than the grid, so every head, trail and erased cell falls
        // inside it.
        const RainGrid grid{4, height};
        // Brightness 0 draws in black, and interval 3 still moves on tick 0.
        auto rain = RainOf({{1, row, 3, 0, {}}});
        QImage surface = Surface(4 * CharWidth, (height + 2) * CharHeight);
        QRandomGenerator random(8);
        AnimationStep(*rain, grid, surface, random);
        QCOMPARE(ColoursIn(surface, Cell(1, erased)), QSet<QRgb>{qRgb(0, 0, 0)});
        // A dark drop draws in black: only its head, its trail and the erased cell turn black.
        QSet<QPoint> changed = {{1, row}, {1, erased}};
        // Row 0 has no cell above it, so there is no trail cell to change.
        if (row > 0)
            changed.insert({1, row - 1});
        QCOMPARE(ChangedCells(Surface(4 * CharWidth, (height + 2) * CharHeight), surface), changed);
    }

    // Past the last row (matrixHeight + 1) a drop starts over at the top with a new interval and
    // brightness; its column never changes.
    void dropStartsOverBelowTheGrid()
    {
        QSet<int> intervals;
        QSet<int> brightnesses;
        for (quint32 seed = 0; seed < 20; ++seed) {
            // The last row, matrixHeight + 1: this tick takes the drop past it.
            auto rain = RainOf({{2, BoxGrid.matrixHeight + 1, 1, 99, {}}});
            QImage surface = Surface();
            QRandomGenerator random(seed);
            AnimationStep(*rain, BoxGrid, surface, random);
            const TDrop& drop = rain->Drops[0];
            QCOMPARE(drop.row, 0);
            QCOMPARE(drop.column, 2);
            QVERIFY(drop.interval >= 1 && drop.interval <= 3);
            QVERIFY(drop.brightness >= 0 && drop.brightness <= 99);
            intervals.insert(drop.interval);
            brightnesses.insert(drop.brightness);
        }
        // Twenty seeds turn up all three intervals, 1, 2 and 3.
        QCOMPARE(intervals.size(), 3);
        QVERIFY(brightnesses.size() > 5);
    }

    void sameSeedSameRain()
    {
        QImage first = Surface();
        QImage second = Surface();
        // Both passes use seed 11 for the seeding and all 30 ticks, so the two images must match
        // pixel for pixel.
        for (QImage* surface : {&first, &second}) {
            RainState rain;
            rain.RainChars = QStringLiteral("kes");
            rain.RainCharCount = 3;
            QRandomGenerator random(11);
            InitDrops(rain, BoxGrid, random);
            for (int tick = 0; tick < 30; ++tick)
                AnimationStep(rain, BoxGrid, *surface, random);
        }
        QCOMPARE(first, second);
        // The images also differ from an untouched surface, so the match is not just two blank
        // images.
        QVERIFY(first != Surface());
    }
};

int main(int argc, char* argv[])
{
    // The platform has to be set before QGuiApplication exists, so drawing needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    TestRain test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rain.moc"
