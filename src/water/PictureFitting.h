// Fitting a whole picture project to the screen.
#pragma once

#include <string>

#include "image/Bitmap32.h"
#include "picture/PictureProject.h"
#include "water/WaterSurface.h"

namespace cv {

class WorkerPool;

// Scales the project's Picture (smoothly) and RegionMask (nearest neighbour, so layer values
// stay exact) to W x H, or, when proportional, to the largest size of the picture's aspect
// ratio that W x H holds on one side; Amplitude scales with the width, and the largest row
// shift of a jittered layer (Jitter - 1, for Jitter above 1) with the height. A project with an empty picture, or a target below 1 x 1, is left alone.
// With stretchMask false the mask keeps its size, for a renderer that stretches it as it reads
// it (WaterRenderer::SetStretchMask).
// pool, when given, shares the resampling among its threads.
// For smooth water a picture reduced beyond 2:1 (FitPrefilters) is area averaged instead,
// whose sub-pixel waves would otherwise move moiré over fine detail, and its mask reduced
// with it (MajorityReduce), whatever stretchMask says; classic water keeps the bilinear
// picture and nearest-neighbour mask its screensavers were made with.
void FitProject(bool proportional, PictureProject& project, int W, int H, bool stretchMask = true,
                WorkerPool* pool = nullptr, WaterQuality quality = WaterQuality::Classic);

// Loads a picture project as Load then FitProject (proportional, W, H) would leave it, the
// frames of a renderer started on it the same, without ever holding the picture or the mask
// at the file's size: the picture is decoded row by row into the fitted size, and the mask
// comes as layer codes (LayerCodes; RegionMask stays empty) of its own size or, when that is
// larger, stretched to the fitted size; a renderer reads them stretched (SetStretchMask). W or H
// below 1: the picture keeps its size, the waves their values. pool, when given, shares the
// resampling of a picture no larger than the fitted one among its threads. Throws Load's
// errors, leaving the project empty.
// For smooth water a picture reduced beyond 2:1 is fitted as FitProject fits it for that
// quality, still without the picture or the mask at the file's size: both are averaged row by
// row (AreaRowResizer, and the layer codes majority reduced from the runs).
void LoadProjectFitted(PictureProject& project, const std::string& fileName, bool proportional, int W, int H,
                       WorkerPool* pool = nullptr, WaterQuality quality = WaterQuality::Classic);

// Whether a picture of w x h shown at W x H with water of the given quality is area averaged
// (and its mask majority reduced): smooth water, reduced by more than 2:1 on either axis.
bool FitPrefilters(WaterQuality quality, int w, int h, int W, int H);

// A mask of w x h (layer codes or region mask pixels, one value a pixel) reduced to W x H:
// each pixel takes the value that covers most of the source area under it (the source pixels
// x * w / W up to (x + 1) * w / W, at least one), a tie going to the value met first from
// the area's top left, which is the pixel nearest neighbour picks. So a layer's edge falls
// where the area-averaged picture's edge is (where half of a pixel's area is the layer's),
// whatever the phase of the grid; nearest neighbour keeps one source pixel in nine at 3:1,
// and a layer's edge or a thin part of it moves or comes and goes with the phase. An axis
// that grows takes the nearest neighbour.
template <class T>
void MajorityReduce(const T* src, int w, int h, T* dst, int W, int H);
Bitmap32 MajorityReduce(const Bitmap32& mask, int W, int H);

// SmoothResize with bands of rows made on the pool's threads (each row as SmoothResize makes it,
// so the pixels are the same); without a pool on the calling thread alone.
void SmoothResizeOn(WorkerPool* pool, const Bitmap32& src, Bitmap32& dst);
// AreaResize the same way.
void AreaResizeOn(WorkerPool* pool, const Bitmap32& src, Bitmap32& dst);

}  // namespace cv
