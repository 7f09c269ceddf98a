/*
 * Reads a surface's alpha once and keeps a grid of the cells that, margin included, show nothing.
 * The constructor picks the pixel type by its size, markVisible() flags the cells that see alpha,
 * and m_clear stores the opposite. A surface that can't be read leaves the grid at zero columns,
 * which is what empty() tests.
 */
#include "engine/render/AlphaCoverage.h"

#include <algorithm>

namespace engine {

namespace {

// Marks the cells that see a texel with alpha in any of the rows of cells
// whose margin reaches it; a cell already marked is not read again.
template <typename Pixel>
void markVisible(const SDL_Surface* s, Pixel alphaMask, int columns, int rows, std::vector<uint8_t>& visible)
{
    constexpr int C = AlphaCoverage::kCell, M = AlphaCoverage::kMargin;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Pixel*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        // A range that may be one row too wide; the test in the loop trims it. Row y = 33 counts
        // for cell rows 0 (up to 33) and 1 (from 30); y = 40 tries both but skips 0.
        const int r0 = std::max(0, (y - M) / C - 1), r1 = std::min(rows - 1, (y + M) / C);
        for (int r = r0; r <= r1; ++r) {
            if (y < r * C - M || y >= (r + 1) * C + M)
                continue;
            uint8_t* cells = visible.data() + static_cast<size_t>(r) * static_cast<size_t>(columns);
            for (int c = 0; c < columns; ++c) {
                if (cells[c])
                    continue;
                const int x0 = std::max(0, c * C - M), x1 = std::min(s->w, (c + 1) * C + M);
                Pixel any = 0;
                for (int x = x0; x < x1; ++x)
                    any |= row[x];
                // The run's texels are OR-ed together first, so one mask test answers for all of
                // them.
                cells[c] = (any & alphaMask) != 0;
            }
        }
    }
}

} // namespace

AlphaCoverage::AlphaCoverage(const SDL_Surface* s)
{
    if (!s || !s->pixels || s->w <= 0 || s->h <= 0 || !s->format || s->format->Amask == 0)
        return;
    // Rounded up: a width of 33 gives 2 columns, the last one partly outside the picture.
    const int columns = (s->w + kCell - 1) / kCell, rows = (s->h + kCell - 1) / kCell;
    std::vector<uint8_t> visible(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    const int bpp = s->format->BytesPerPixel;
    if (bpp == 4)
        markVisible<uint32_t>(s, s->format->Amask, columns, rows, visible);
    else if (bpp == 2)
        markVisible<uint16_t>(s, static_cast<uint16_t>(s->format->Amask), columns, rows, visible);
    else
        return;
    // Set only once the pixels were read, so an early return leaves the grid empty.
    m_columns = columns;
    m_rows = rows;
    m_clear.resize(visible.size());
    for (size_t i = 0; i < visible.size(); ++i)
        m_clear[i] = !visible[i];
}

size_t AlphaCoverage::clearCount() const { return static_cast<size_t>(std::count(m_clear.begin(), m_clear.end(), 1)); }

} // namespace engine
