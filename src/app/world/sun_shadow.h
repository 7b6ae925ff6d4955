// Fitting the sun's shadow map to the part of the city the camera sees up close.
#pragma once

#include "platform/core/math.h"

namespace velmora::app {

// The sun's view and projection (world to OpenGL clip space) whose square covers everything the
// camera `cameraViewProjection` (with its near plane at the eye) sees out to `reach` metres, and
// whatever stands up to `casterReach` metres further towards the sun (a tall building off screen
// still throws its shadow into view). The square is as wide as the sphere round that slice of the
// view, so that it keeps its size as the view turns, and its centre moves in whole texels of a
// `mapSize`-texel map, so that the shadows' edges do not crawl as the camera moves.
// [Limit: reach > 0, mapSize >= 16, toSun unit length]
Mat4 FitSunShadow(const Mat4& cameraViewProjection, float cameraNear, float cameraFar, float reach,
                  Vec3 toSun, int mapSize, float casterReach = 120);

}  // namespace velmora::app
