// Checks on drawn frames for the front end's tests: is a picture blank, what colour a region is.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "app/render/gl_renderer.h"
#include "app/ui/ui_painter.h"

namespace velmora::test {

// The spread (standard deviation) of the pixels' brightness over the whole image, 0..255.
inline double BrightnessSpread(const app::FrameImage& image) {
    double sum = 0, squares = 0;
    const size_t n = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = image.rgba.data() + i * 4;
        const double y = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
        sum += y;
        squares += y * y;
    }
    const double mean = sum / static_cast<double>(n);
    return std::sqrt(std::max(0.0, squares / static_cast<double>(n) - mean * mean));
}

// The mean absolute difference of two pictures' channels, 0..255; 255 when their sizes differ.
inline double MeanAbsoluteDifference(const app::FrameImage& a, const app::FrameImage& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.rgba.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int{a.rgba[i]} - int{b.rgba[i]});
    return sum / static_cast<double>(a.rgba.size());
}

struct MeanColor {
    double r = 0, g = 0, b = 0;
};

// The mean colour of the pixels inside `rect`, given in reference-canvas pixels.
inline MeanColor MeanColorIn(const app::FrameImage& image, const app::CanvasView& view,
                             const PixelRect& rect) {
    const PixelRect px = view.ToPixels(rect);
    MeanColor m;
    int count = 0;
    for (int y = static_cast<int>(px.min.y); y < static_cast<int>(px.max().y); ++y) {
        for (int x = static_cast<int>(px.min.x); x < static_cast<int>(px.max().x); ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            const uint8_t* p = image.At(x, y);
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++count;
        }
    }
    if (count > 0) {
        m.r /= count;
        m.g /= count;
        m.b /= count;
    }
    return m;
}

}  // namespace velmora::test
