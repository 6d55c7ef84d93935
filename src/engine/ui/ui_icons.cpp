/*
 * Draws the UI's icons from formulas: a table maps each name to a function giving the signed
 * distance from a point to the icon's outline, and Paint samples that function once per pixel to
 * make an 8-bit coverage image. The small shape functions at the top are the building blocks,
 * joined by Union, Cut and plain min and max. The table is built on first use and only read
 * afterwards; Names, Has and Paint all go through it, so a new entry there is enough to add an
 * icon.
 */
#include "engine/ui/ui_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/math.h"

namespace engine {

namespace {

// Signed distances in a 100 x 100 design grid, y down: negative inside. Icons are unions and
// differences of a few shapes, which keeps each one a handful of lines.
using Sdf = std::function<float(Vec2)>;

float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
// The width is the full stroke, centred on r: radius 13 and width 9 cover 8.5 to 17.5. Segment
// takes half the width instead.
float Ring(Vec2 p, Vec2 c, float r, float width) { return std::fabs(glm::length(p - c) - r) - width * 0.5f; }
// The half size includes the rounding, so a radius trims the corners without growing the box. The
// first term measures points outside and the min term those inside: an offset of (13, 14) from a
// sharp 10 x 10 half size gives q = (3, 4), distance 5.
float Box(Vec2 p, Vec2 c, Vec2 half, float radius = 0.f) {
  const Vec2 q = glm::abs(p - c) - half + Vec2(radius);
  return glm::length(glm::max(q, Vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - radius;
}
float Segment(Vec2 p, Vec2 a, Vec2 b, float halfWidth) {
  const Vec2 pa = p - a, ba = b - a;
  // Clamping h to the ends gives round caps that reach halfWidth past a and b. The small floor
  // avoids dividing by zero when a equals b, which then yields a circle.
  const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-6f), 0.f, 1.f);
  return glm::length(pa - ba * h) - halfWidth;
}
// Any simple polygon, convex or not (winding test for the sign).
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
  // Distances stay squared until the end, so one square root is enough. The list must not be
  // empty, and neighbouring points must differ because the edge's squared length is a divisor.
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const Vec2 e = v[j] - v[i], w = p - v[i];
    const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
    d = std::min(d, glm::dot(b, b));
    // Each edge that crosses the horizontal line through p on one side of it flips the sign, so
    // points may be listed in either direction. Using >= at one end and < at the other counts a
    // shared vertex once and ignores horizontal edges.
    const bool c0 = p.y >= v[i].y, c1 = p.y < v[j].y, c2 = e.x * w.y > e.y * w.x;
    if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) s = -s;
  }
  return s * std::sqrt(d);
}
float Union(std::initializer_list<float> ds) { return std::min(ds); }
// Inside means inside d and outside the hole: d = -5 with hole = -2 gives 2, which is outside.
float Cut(float d, float hole) { return std::max(d, -hole); }

// The map sorts its keys, which makes the order of Names() alphabetical rather than the order
// written here.
const std::map<std::string, Sdf>& Shapes() {
  static const std::map<std::string, Sdf> shapes = {
      {"battery", [](Vec2 p) {
         // Taking the 28 x 14 box out of the 34 x 20 one leaves a wall 6 thick; the charge bar
         // starts at its inner face, x = 18.
         const float shell = Cut(Box(p, {46, 50}, {34, 20}, 5), Box(p, {46, 50}, {28, 14}, 2));
         return Union({shell, Box(p, {86, 50}, {5, 9}, 1), Box(p, {34, 50}, {16, 10})});
       }},
      {"key", [](Vec2 p) {
         return Union({Ring(p, {28, 50}, 13, 9), Segment(p, {40, 50}, {88, 50}, 5), Segment(p, {78, 50}, {78, 66}, 5),
                       Segment(p, {66, 50}, {66, 62}, 5)});
       }},
      {"bottle", [](Vec2 p) {
         return Union({Box(p, {50, 9}, {10, 4}, 1), Box(p, {50, 20}, {7, 9}), Polygon(p, {{43, 26}, {57, 26}, {70, 38}, {30, 38}}),
                       Box(p, {50, 63}, {20, 30}, 8)});
       }},
      {"flashlight", [](Vec2 p) {
         return Union({Box(p, {36, 50}, {24, 10}, 3), Polygon(p, {{58, 38}, {78, 28}, {78, 72}, {58, 62}}),
                       Segment(p, {86, 34}, {95, 27}, 2.5f), Segment(p, {88, 50}, {98, 50}, 2.5f),
                       Segment(p, {86, 66}, {95, 73}, 2.5f)});
       }},
      {"hand", [](Vec2 p) {
         return Union({Box(p, {52, 66}, {20, 20}, 10), Segment(p, {38, 52}, {38, 20}, 6), Segment(p, {50, 50}, {50, 12}, 6),
                       Segment(p, {62, 50}, {62, 15}, 6), Segment(p, {73, 56}, {73, 26}, 5.5f), Segment(p, {34, 72}, {16, 52}, 7)});
       }},
      {"locker", [](Vec2 p) {
         float d = Box(p, {50, 50}, {26, 42}, 3);
         // Each pass cuts one more slot from the running result, so the body has to come first.
         for (float y : {20.f, 28.f, 36.f}) d = Cut(d, Segment(p, {38, y}, {62, y}, 2.2f));
         return Cut(d, Box(p, {66, 60}, {3, 8}, 1));
       }},
      {"door", [](Vec2 p) {
         return Union({Cut(Box(p, {50, 52}, {26, 44}, 2), Box(p, {50, 52}, {19, 37})), Circle(p, {61, 55}, 5)});
       }},
      {"vent", [](Vec2 p) {
         const float frame = Cut(Box(p, {50, 50}, {40, 30}, 6), Box(p, {50, 50}, {33, 23}, 2));
         return Union({frame, Segment(p, {24, 38}, {76, 38}, 3.5f), Segment(p, {24, 50}, {76, 50}, 3.5f),
                       Segment(p, {24, 62}, {76, 62}, 3.5f)});
       }},
      {"slushie", [](Vec2 p) {
         // A max with a half-plane is an intersection: p.y - 40 is negative above y = 40, so only
         // the upper half of the circle remains. The lock, trophy and sound icons trim their
         // shapes in the same way.
         const float dome = std::max(Circle(p, {50, 40}, 22), p.y - 40);
         return Union({Polygon(p, {{29, 44}, {71, 44}, {63, 92}, {37, 92}}), dome, Box(p, {50, 42}, {27, 4}, 2),
                       Segment(p, {56, 28}, {70, 5}, 3.5f)});
       }},
      {"pause", [](Vec2 p) { return Union({Box(p, {35, 50}, {9, 30}, 2), Box(p, {65, 50}, {9, 30}, 2)}); }},
      {"run", [](Vec2 p) {
         return Union({Circle(p, {61, 15}, 9), Segment(p, {56, 30}, {46, 58}, 6.5f), Segment(p, {55, 36}, {72, 46}, 5),
                       Segment(p, {72, 46}, {82, 38}, 5), Segment(p, {53, 36}, {38, 42}, 5), Segment(p, {38, 42}, {30, 32}, 5),
                       Segment(p, {46, 58}, {62, 72}, 5.5f), Segment(p, {62, 72}, {58, 92}, 5.5f),
                       Segment(p, {46, 58}, {34, 76}, 5.5f), Segment(p, {34, 76}, {18, 80}, 5.5f)});
       }},
      {"settings", [](Vec2 p) {
         float d = Circle(p, {50, 50}, 30);
         // Turns the sample point instead of the tooth, so one box on the +x axis serves all eight
         // directions. It spans 28 to 44 and so overlaps the disc of radius 30.
         for (int k = 0; k < 8; ++k) {
           const float a = k * 3.14159265f / 4.f;
           const Vec2 q = p - Vec2(50, 50);
           const Vec2 r(q.x * std::cos(a) + q.y * std::sin(a), -q.x * std::sin(a) + q.y * std::cos(a));
           d = std::min(d, Box(r, {36, 0}, {8, 7}, 2));
         }
         return Cut(d, Circle(p, {50, 50}, 12));
       }},
      {"star", [](Vec2 p) {
         std::vector<Vec2> v;
         // Outer and inner points alternate, beginning at the top since y grows downwards: k = 0
         // gives (50, 10). The centre sits at 54 because the lower tips reach only about y = 90,
         // which balances the star in the cell.
         for (int k = 0; k < 10; ++k) {
           const float a = -3.14159265f / 2 + k * 3.14159265f / 5, r = k % 2 ? 19.f : 44.f;
           v.push_back(Vec2(50 + r * std::cos(a), 54 + r * std::sin(a)));
         }
         return Polygon(p, v);
       }},
      {"lock", [](Vec2 p) {
         // The half ring ends at y = 40; the two legs continue it at x = 50 - 17 and 50 + 17 with
         // the same thickness, down into the body, which begins at y = 44.
         const float shackle = std::max(Ring(p, {50, 38}, 17, 9), p.y - 40);
         const float body = Cut(Box(p, {50, 66}, {27, 22}, 4), Union({Circle(p, {50, 61}, 6), Segment(p, {50, 61}, {50, 76}, 3)}));
         return Union({shackle, Segment(p, {33, 38}, {33, 48}, 4.5f), Segment(p, {67, 38}, {67, 48}, 4.5f), body});
       }},
      {"eye", [](Vec2 p) {
         // Two large circles overlap in a lens from y = 38 to 62. The hole of radius 17 is taller
         // than that, so it splits the lens in two and leaves a gap around the pupil.
         const float lens = std::max(Circle(p, {50, 100}, 62), Circle(p, {50, 0}, 62));
         return Union({Cut(lens, Circle(p, {50, 50}, 17)), Circle(p, {50, 50}, 10)});
       }},
      {"check", [](Vec2 p) { return Union({Segment(p, {22, 52}, {42, 72}, 7), Segment(p, {42, 72}, {80, 30}, 7)}); }},
      {"cross", [](Vec2 p) { return Union({Segment(p, {26, 26}, {74, 74}, 7), Segment(p, {74, 26}, {26, 74}, 7)}); }},
      {"back", [](Vec2 p) {
         return Union({Segment(p, {28, 50}, {78, 50}, 6), Segment(p, {28, 50}, {50, 28}, 6), Segment(p, {28, 50}, {50, 72}, 6)});
       }},
      {"fullscreen", [](Vec2 p) {  // four corners pointing out
         return Union({Segment(p, {16, 16}, {40, 16}, 6), Segment(p, {16, 16}, {16, 40}, 6), Segment(p, {84, 16}, {60, 16}, 6),
                       Segment(p, {84, 16}, {84, 40}, 6), Segment(p, {16, 84}, {40, 84}, 6), Segment(p, {16, 84}, {16, 60}, 6),
                       Segment(p, {84, 84}, {60, 84}, 6), Segment(p, {84, 84}, {84, 60}, 6)});
       }},
      {"play", [](Vec2 p) { return Polygon(p, {{30, 20}, {82, 50}, {30, 80}}) - 2.f; }},
      {"heart", [](Vec2 p) {
         return Union({Circle(p, {35, 38}, 19), Circle(p, {65, 38}, 19), Polygon(p, {{18, 46}, {82, 46}, {50, 84}})});
       }},
      {"stamina", [](Vec2 p) { return Polygon(p, {{58, 6}, {24, 56}, {47, 56}, {40, 94}, {77, 40}, {54, 40}, {66, 6}}); }},
      {"trophy", [](Vec2 p) {
         const float bowl = Union({Box(p, {50, 22}, {24, 10}), std::max(Circle(p, {50, 30}, 24), 30 - p.y)});
         // The left ring is kept where x < 30 and the right one where x > 70, so the cut ends are
         // hidden in the bowl, which spans 26 to 74.
         const float handles = std::min(std::max(Ring(p, {26, 32}, 11, 5), p.x - 30), std::max(Ring(p, {74, 32}, 11, 5), 70 - p.x));
         return Union({bowl, handles, Segment(p, {50, 54}, {50, 74}, 4.5f), Box(p, {50, 82}, {20, 6}, 2)});
       }},
      {"clock", [](Vec2 p) {
         return Union({Ring(p, {50, 50}, 37, 8), Segment(p, {50, 50}, {50, 26}, 4), Segment(p, {50, 50}, {66, 58}, 4)});
       }},
      {"circle", [](Vec2 p) { return Circle(p, {50, 50}, 48); }},
      {"ring", [](Vec2 p) { return Ring(p, {50, 50}, 45, 6); }},
      {"menu", [](Vec2 p) {
         return Union({Segment(p, {24, 30}, {76, 30}, 5), Segment(p, {24, 50}, {76, 50}, 5), Segment(p, {24, 70}, {76, 70}, 5)});
       }},
      {"sound", [](Vec2 p) {
         const float speaker = Union({Box(p, {24, 50}, {10, 13}, 2), Polygon(p, {{30, 37}, {52, 18}, {52, 82}, {30, 63}})});
         // Only the parts right of x = 64 and 66 remain, turning two rings around one centre into
         // arcs that face away from the speaker.
         const float waves = std::min(std::max(Ring(p, {54, 50}, 18, 6), 64 - p.x), std::max(Ring(p, {54, 50}, 32, 6), 66 - p.x));
         return Union({speaker, waves});
       }},
      {"flag", [](Vec2 p) { return Union({Segment(p, {26, 10}, {26, 92}, 4), Polygon(p, {{30, 12}, {82, 28}, {30, 46}})}); }},
  };
  return shapes;
}

}  // namespace

const std::vector<std::string>& UiIcons::Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (auto& [k, v] : Shapes()) n.push_back(k);
    return n;
  }();
  return names;
}

bool UiIcons::Has(const std::string& name) { return Shapes().count(name) != 0; }

std::vector<uint8_t> UiIcons::Paint(const std::string& name, int cell) {
  auto it = Shapes().find(name);
  // A cell of zero or less also returns empty, before it is used as a divisor below.
  if (it == Shapes().end() || cell <= 0) return {};
  // The cast comes before the multiplication, so the product is computed in size_t and not in int.
  std::vector<uint8_t> out(static_cast<size_t>(cell) * cell);
  const float unitsPerPixel = 100.f / cell;
  for (int y = 0; y < cell; ++y)
    for (int x = 0; x < cell; ++x) {
      // Samples pixel centres: with a cell of 50 a pixel is 2 units wide, and the first centre is
      // at (1, 1).
      const Vec2 p((x + 0.5f) * unitsPerPixel, (y + 0.5f) * unitsPerPixel);
      // The distance in pixels gives a one-pixel antialiased edge at any cell size.
      const float d = it->second(p) / unitsPerPixel;
      // Coverage falls from full at half a pixel inside to none at half a pixel outside; exactly
      // on the outline it is 0.5, stored as 128. The last 0.5 rounds, as the cast truncates.
      out[static_cast<size_t>(y) * cell + x] = static_cast<uint8_t>(std::clamp(0.5f - d, 0.f, 1.f) * 255.f + 0.5f);
    }
  return out;
}

}  // namespace engine
