#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <map>

// Reading text and lines back from a window's pixels: what is ink and what is background.
namespace Ink {

// How far a colour is from another, the largest difference of its three channels.
inline int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The colour most pixels of `area` have: the background behind a text.
inline QRgb background(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            best = colour;
            most = count;
        }
    return best;
}

// A pixel is ink when it stands out from the background by more than a faint edge.
constexpr int Threshold = 64;
// A column is empty when all its pixels together stand out less than half a black pixel: the
// faint fringe of a letter's smoothing does not bridge a gap, a thin grey stem still counts.
constexpr int EmptyColumn = 96;

struct Measure
{
    QRect box;            // the ink's bounding box, in the image's pixels
    long long weight = 0; // the ink summed: distance from the background over every pixel
    QList<int> columns;   // per column of `area`: how far its pixels stand out, summed
};

inline Measure measure(const QImage& image, const QRect& area, QRgb back)
{
    Measure m;
    const QRect r = area & image.rect();
    m.columns.fill(0, r.width());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // A row inked from end to end is a neighbour's edge running through, not text.
        int inked = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            inked += distance(image.pixel(x, y), back) > Threshold;
        const bool line = inked * 5 > r.width() * 4;
        for (int x = r.left(); x <= r.right(); ++x) {
            const int d = distance(image.pixel(x, y), back);
            m.weight += d;
            if (d > 16 && !line)
                m.columns[x - r.left()] += d;
            if (d > Threshold)
                m.box |= QRect(x, y, 1, 1);
        }
    }
    return m;
}

struct Gap
{
    int start; // the first empty column, counted from the first inked one
    int width;
};

// The runs of empty columns between the first and the last inked one, in order.
inline QList<Gap> gaps(const QList<int>& columns)
{
    QList<Gap> runs;
    int first = 0, last = int(columns.size()) - 1;
    while (first <= last && columns.at(first) < EmptyColumn)
        ++first;
    while (last >= first && columns.at(last) < EmptyColumn)
        --last;
    int run = 0;
    for (int x = first; x <= last; ++x) {
        if (columns.at(x) < EmptyColumn) {
            ++run;
        } else if (run > 0) {
            runs << Gap{x - run - first, run};
            run = 0;
        }
    }
    return runs;
}

} // namespace Ink
