// A solid of as many faces as a test or benchmark needs: a prism over a regular polygon, spelt
// node by node in the text layout of schema 28101 (no base, so no schema blocks).
#pragma once

#include <string>

namespace xtenc {

// How the failing side faces fail: their surface is a loop, or the last fin of their loop names
// a point as its parameter-space curve (after the loop's coedges were made).
enum class PrismFailure { Surface, Fin };

struct PrismBody {
  int sides = 4;
  int failEvery = 0;  // side faces 0, n, 2n, ... fail; 0: none
  PrismFailure failure = PrismFailure::Surface;
  double radius = 0.1;   // metres, of the polygon's corners
  double height = 0.01;  // metres
};

// One BODY (node 1) with the side faces first, then the bottom and the top. Each face has its
// own plane and each edge its own line; every edge has two fins, so that the shell is closed.
std::string Prism(const PrismBody& body);

// Area in square metres of the faces that do not fail (the polygon's sides and both ends).
double PrismArea(const PrismBody& body);

}  // namespace xtenc
