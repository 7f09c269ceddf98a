#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

// Where a picture is see-through: a grid of square cells of kCell texels,
// each either clear (every texel in it, and every texel within kMargin of it,
// has alpha 0) or not. Smooth scaling reads at most one texel beyond the
// point it samples, so a quad's part over clear cells draws nothing with
// straight or additive blending and may be left out.
class AlphaCoverage {
public:
    static constexpr int kCell = 32;  // texels
    static constexpr int kMargin = 2; // texels around a cell that must be clear too

    // Reads the alpha of a 32-bit surface (any channel order) or an ARGB4444
    // one; an empty grid for other formats.
    explicit AlphaCoverage(const SDL_Surface* surface);

    bool empty() const { return m_columns == 0; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    // Cells outside the grid are not clear.
    bool isClear(int column, int row) const
    {
        return column >= 0 && row >= 0 && column < m_columns && row < m_rows &&
               m_clear[static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column)];
    }
    // Clear cells, for the log.
    size_t clearCount() const;

private:
    int m_columns = 0, m_rows = 0;
    std::vector<uint8_t> m_clear;
};

} // namespace engine
