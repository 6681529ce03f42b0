/*
 * Fits pictures to a wanted size: scaleImageToFit works out the size, and resampleImage shrinks
 * the rows and then the columns in floats, leaving enlargement to wxImage. forEachTent decides how
 * source samples are shared among targets. It drives both the sums and the weights that normalise
 * them, so the two must keep using the same lengths. Weights are kept in one list for the whole
 * program, which is changed without a lock, so calls must not overlap across threads.
 */
#include "gui/images/ImageScaling.h"

#include <algorithm>
#include <cstdlib>

#include "gui/GuiScale.h"
#include "gui/controls/ColourBlend.h"
#include "gui/images/ImageBuffer.h"
#include "support/Memory.h"

namespace {

constexpr int32_t kChannels = 4;
// Pictures within this many pixels of the wanted size are shown as they are.
constexpr int32_t kScaleSlack = 2;

// Calls add(i, k, share) for the two targets each source sample i of n spreads over m targets.
template <class Add>
void forEachTent(int32_t n, int32_t m, Add add) {
    // Maps the first sample to target 0 and the last to target m - 1: 5 samples over 3 targets
    // have a step of 0.5 and land at 0, 0.5, 1, 1.5 and 2. A single sample goes to target 0, which
    // also avoids dividing by zero.
    const float step = n > 1 ? float(m - 1) / float(n - 1) : 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float t = float(i) * step;
        // Never past the last target, whatever the rounding of t.
        const int32_t k = std::min(int32_t(t), m - 1);
        // The nearer target gets the larger share: a sample at 1.5 gives half to target 1 and half
        // to target 2. The last target has no right neighbour, so the second call is skipped
        // there.
        const float f = t - float(k);
        add(i, k, 1.0f - f);
        if (k + 1 < m) add(i, k + 1, f);
    }
}

// A 30000 × 1 picture with a height limit of 100000 asks for a width of 3000000000, which is held
// at INT32_MAX here and then refused by resampleImage for its pixel count.
int32_t clampedToInt(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

ResampleWeightCache::~ResampleWeightCache() {
    while (first != nullptr) {
        ResampleWeights* entry = first;
        // The next entry is read before this one is freed.
        first = entry->next;
        heapFree(entry->weights);
        heapFree(entry);
    }
}

ResampleWeightCache& resampleWeightCache() {
    static ResampleWeightCache cache;
    return cache;
}

// Gives one factor per target, the inverse of the shares it collects. For 5 samples over 3 targets
// the shares add up to 1.5, 2 and 1.5, so the factors are about 0.67, 0.5 and 0.67. The array
// belongs to the cache and stays valid as long as the cache does, since entries are never dropped.
// Null means a length below 1 or a refused allocation.
const float* getResampleWeights(ResampleWeightCache& cache, int32_t n, int32_t m) {
    if (n < 1 || m < 1) return nullptr;
    for (const ResampleWeights* entry = cache.first; entry != nullptr; entry = entry->next) {
        if (entry->sourceLength == n && entry->targetLength == m) return entry->weights;
    }
    HeapBlock<float> weights = allocateHeapBlock<float>(size_t(m));
    HeapBlock<ResampleWeights> entry = allocateHeapBlock<ResampleWeights>(1);
    if (weights == nullptr || entry == nullptr) return nullptr;
    std::fill(weights.get(), weights.get() + m, 0.0f);
    forEachTent(n, m, [&](int32_t, int32_t k, float share) { weights[k] += share; });
    // A target that no sample reaches (only when m > n) stays 0 rather than infinite.
    for (int32_t k = 0; k < m; ++k) weights[k] = weights[k] > 0.0f ? 1.0f / weights[k] : 0.0f;
    // Linked in only when complete, so a failed allocation leaves the list as it was.
    entry[0] = ResampleWeights{n, m, weights.release(), cache.first};
    cache.first = entry.release();
    return cache.first->weights;
}

// The weights must be those for the same n and m. The target is cleared before the source is read,
// so the two must not overlap; they hold m and n pixels of four floats.
void resampleLine(const float* source, int32_t n, float* target, int32_t m, const float* weights) {
    std::fill(target, target + size_t(m) * kChannels, 0.0f);
    forEachTent(n, m, [&](int32_t i, int32_t k, float share) {
        for (int32_t c = 0; c < kChannels; ++c) target[k * kChannels + c] += share * source[i * kChannels + c];
    });
    for (int32_t k = 0; k < m; ++k) {
        for (int32_t c = 0; c < kChannels; ++c) target[k * kChannels + c] *= weights[k];
    }
}

wxImage resampleImage(ResampleWeightCache& cache, const wxImage& image, int32_t width, int32_t height) {
    if (!image.IsOk() || width < 1 || height < 1 || int64_t{width} * height > kMaxImagePixels) return wxImage();
    const int32_t sourceWidth = image.GetWidth();
    const int32_t sourceHeight = image.GetHeight();
    // Growing even one side goes to the toolkit, because the shares would leave gaps: 2 samples
    // over 5 targets reach only the first and the last.
    if (width > sourceWidth || height > sourceHeight) return image.Scale(width, height, wxIMAGE_QUALITY_HIGH);

    const float* rowWeights = getResampleWeights(cache, sourceWidth, width);
    const float* columnWeights = getResampleWeights(cache, sourceHeight, height);
    const size_t w = size_t(width), h = size_t(height), W = size_t(sourceWidth), H = size_t(sourceHeight);
    HeapBlock<float> sourceRow = allocateHeapBlock<float>(saturatingByteSize(W, kChannels));
    // The rows at the new width, then the picture at the new size, four floats a pixel.
    HeapBlock<float> rows = allocateHeapBlock<float>(saturatingByteSize(saturatingByteSize(w, H), kChannels));
    HeapBlock<float> scaled = allocateHeapBlock<float>(saturatingByteSize(w * h, kChannels));
    const unsigned char* colour = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    HeapBlock<unsigned char> colourOut = allocateHeapBlock<unsigned char>(saturatingByteSize(w * h, 3));
    HeapBlock<unsigned char> alphaOut;
    if (alpha != nullptr) alphaOut = allocateHeapBlock<unsigned char>(w * h);
    // All allocations are tested together; the blocks that did succeed free themselves on return,
    // while the weights stay in the cache.
    if (rowWeights == nullptr || columnWeights == nullptr || sourceRow == nullptr || rows == nullptr ||
        scaled == nullptr || colourOut == nullptr || (alpha != nullptr && alphaOut == nullptr))
        return wxImage();

    for (size_t y = 0; y < H; ++y) {
        for (size_t x = 0; x < W; ++x) {
            const size_t at = y * W + x;
            float* sample = sourceRow.get() + x * kChannels;
            sample[0] = float(colour[at * 3]) * kByteToUnit;
            sample[1] = float(colour[at * 3 + 1]) * kByteToUnit;
            sample[2] = float(colour[at * 3 + 2]) * kByteToUnit;
            // Without an alpha plane the fourth channel is only a filler that is never written
            // out.
            sample[3] = alpha != nullptr ? float(alpha[at]) * kByteToUnit : 1.0f;
        }
        // Narrowing first leaves less for the column pass: for 400 × 300 to 100 × 75, rows holds
        // 100 × 300 pixels.
        resampleLine(sourceRow.get(), sourceWidth, rows.get() + y * w * kChannels, width, rowWeights);
    }
    // Every column as resampleLine does it, all columns of a row at once: the same sums in the
    // same order, read along the rows.
    const size_t rowFloats = w * kChannels;
    std::fill(scaled.get(), scaled.get() + h * rowFloats, 0.0f);
    forEachTent(sourceHeight, height, [&](int32_t y, int32_t k, float share) {
        float* to = scaled.get() + size_t(k) * rowFloats;
        const float* from = rows.get() + size_t(y) * rowFloats;
        for (size_t j = 0; j < rowFloats; ++j) to[j] += share * from[j];
    });
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const size_t at = y * w + x;
            const float* sample = scaled.get() + at * kChannels;
            // The column sums are normalised only here, one factor per target row, just before
            // they are cut to bytes.
            const float weight = columnWeights[y];
            for (size_t c = 0; c < 3; ++c) colourOut[at * 3 + c] = unitToByte(sample[c] * weight);
            if (alphaOut != nullptr) alphaOut[at] = unitToByte(sample[3] * weight);
        }
    }
    // The toolkit image frees both planes with free(), which is what the heap uses.
    return wxImage(width, height, colourOut.release(), alphaOut.release(), false);
}

// A positive limit caps its side and a negative one leaves the side at its GUI-scaled size. A
// limit of 0 takes the side from the other limit when that is positive, else it too leaves the
// scaled size.
wxImage scaleImageToFit(const wxImage& image, int32_t maxWidth, int32_t maxHeight) {
    const int32_t sourceWidth = image.IsOk() ? image.GetWidth() : 0;
    const int32_t sourceHeight = image.IsOk() ? image.GetHeight() : 0;
    int32_t width = guiScaled(sourceWidth);
    int32_t height = guiScaled(sourceHeight);
    if (maxWidth > 0) {
        width = std::min(width, maxWidth);
    } else if (maxWidth == 0 && maxHeight > 0 && sourceHeight > 0) {
        width = clampedToInt(int64_t{sourceWidth} * maxHeight / sourceHeight);
    }
    if (maxHeight > 0) {
        height = std::min(height, maxHeight);
    } else if (maxHeight == 0 && maxWidth > 0 && sourceWidth > 0) {
        height = clampedToInt(int64_t{sourceHeight} * maxWidth / sourceWidth);
    }
    // Both sides must be close: 100 × 50 wanted as 102 × 49 comes back unscaled, but 103 × 50 is
    // resampled. The differences are taken in 64 bits, so a clamped side cannot overflow them.
    if (std::abs(int64_t{sourceWidth} - width) <= kScaleSlack &&
        std::abs(int64_t{sourceHeight} - height) <= kScaleSlack)
        return image;
    return resampleImage(resampleWeightCache(), image, width, height);
}
