// Pictures scaled to the size they are shown at. Making a picture smaller goes through the
// program's own separable filter, a tent-weighted mean of the source samples around each target
// sample, which keeps edges smooth; making it larger in either direction uses the toolkit's
// high-quality scaling.
#pragma once

#include <cstdint>

#include <wx/image.h>

// One weight table of the filter: a float per target sample, the reciprocal of the weights that
// the source samples add to it, for one (source length, target length) pair.
struct ResampleWeights {
    int32_t sourceLength;
    int32_t targetLength;
    float* weights;
    ResampleWeights* next;
};

// A singly linked list of weight tables, the newest first. The same icon and face sizes recur,
// so a table is made once per pair and kept; a cache frees its tables only when it ends.
struct ResampleWeightCache {
    ResampleWeightCache() = default;
    ~ResampleWeightCache();
    ResampleWeightCache(const ResampleWeightCache&) = delete;
    ResampleWeightCache& operator=(const ResampleWeightCache&) = delete;

    ResampleWeights* first = nullptr;
};

// The process-wide cache that scaleImageToFit uses; GUI thread only, never emptied.
ResampleWeightCache& resampleWeightCache();

// The table for n source and m target samples (both at least 1): from the cache, or made and put
// at its front. Null when the heap refuses or a length is below 1.
const float* getResampleWeights(ResampleWeightCache& cache, int32_t n, int32_t m);

// n source samples to m target samples (m at most n), four floats each (red, green, blue,
// alpha): source sample i lies at t = i × (m − 1) / (n − 1) and adds (1 − f) of itself to target
// k = trunc(t) and f = t − k to target k + 1; every target is then multiplied by its weight.
void resampleLine(const float* source, int32_t n, float* target, int32_t m, const float* weights);

// The image at width × height: the toolkit's high-quality scaling when either is larger than
// the image's, else the own filter over RGBA in 0..1, rows first, then columns; the result has an
// alpha plane when the image has one. An empty image for an empty one, a size below 1 or above
// kMaxImagePixels (ImageBuffer.h), or when the heap refuses.
wxImage resampleImage(ResampleWeightCache& cache, const wxImage& image, int32_t width, int32_t height);

// The image scaled by guiScale and kept within the limits: a positive limit caps its side; a
// limit of 0 while the other is positive makes that side follow the other limit in proportion
// (W × maxHeight / H); a negative limit sets none. Within 2 pixels of the image's own size in both
// sides, the same image is given back unscaled.
wxImage scaleImageToFit(const wxImage& image, int32_t maxWidth, int32_t maxHeight);
