// Each shape is a list of strokes: a signed distance in figure units (negative inside) and the colour it fills.
// A pixel takes the stroke's colour where it is inside, darkened within the outline band, with one pixel of
// anti-aliasing at the edge; strokes are laid over one another in order.
#include "content/AvatarArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace qb::avatar_art {

namespace {

// A point in figure units, with y growing downwards: hair sits at small y values and shoes at
// large ones. Render turns pixels into these units before it asks a shape for its distance.
struct P {
  float x;
  float y;
};

using Distance = std::function<float(P)>;

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distances (approximate for ellipses, exact enough for art).
float Ellipse(P p, P c, float rx, float ry) {
  // Scales the point so that the ellipse becomes a unit circle, then scales the result back by the
  // smaller radius. Along the longer axis this understates the distance: with radii 50 and 56, a
  // point 66 straight below the centre gives (66/56 - 1) * 50, about 8.9, where the true distance
  // is 10. Understating is harmless to Render's block test; overstating would lose pixels. Neither
  // radius may be zero.
  const float nx = (p.x - c.x) / rx;
  const float ny = (p.y - c.y) / ry;
  return (Length(nx, ny) - 1) * std::min(rx, ry);
}
float Circle(P p, P c, float r) { return Length(p.x - c.x, p.y - c.y) - r; }
// hx and hy are half sizes that already include the rounded corners, so `radius` does not enlarge
// the box. A box at {120, 214} with 44 and 52 spans x 76 to 164 and y 162 to 266. Keep the radius
// no larger than the smaller half size.
float Box(P p, P c, float hx, float hy, float radius) {
  // The box is shrunk by the radius, measured with sharp corners, and grown again by subtracting
  // the radius at the end. The first term counts only outside the shrunk box, the min term only
  // inside it.
  const float qx = std::abs(p.x - c.x) - hx + radius;
  const float qy = std::abs(p.y - c.y) - hy + radius;
  return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}
// A line from a to b with round ends, so it reaches r beyond both points. The two points must
// differ, because the projection divides by the squared length of the line.
float Capsule(P p, P a, P b, float r) {
  const float bx = b.x - a.x;
  const float by = b.y - a.y;
  // h is how far along the line the nearest point lies, from 0 at a to 1 at b. The clamp makes the
  // ends round instead of letting the line run on for ever.
  const float h = std::clamp(((p.x - a.x) * bx + (p.y - a.y) * by) / (bx * bx + by * by), 0.0f, 1.0f);
  return Length(p.x - a.x - bx * h, p.y - a.y - by * h) - r;
}
// A band reaching `half` to either side of the circle of radius r: r 13 with half 1.8 covers radii
// 11.2 to 14.8.
float Ring(P p, P c, float r, float half) { return std::abs(Circle(p, c, r)) - half; }
// Shapes joined here become one distance, so a single outline runs round the whole and no line
// shows where the parts meet. Parts that need their own outline must be separate strokes.
float Union(float a, float b) { return std::min(a, b); }
// Takes b out of a: negating b swaps its inside and outside, and the max keeps what is inside
// both.
float Cut(float a, float b) { return std::max(a, -b); }
// Keeps only what is inside both shapes. Mostly used with Below and Above to slice a shape at a
// height.
float Clip(float a, float b) { return std::max(a, b); }
// Inside where y is below (greater than) / above `edge`.
float Below(P p, float edge) { return edge - p.y; }
float Above(P p, float edge) { return p.y - edge; }

Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color Lighter(Color c, float f) { return {c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a}; }

constexpr Color kSkin = Color::FromHex(0xF6CDA8FF);
constexpr Color kWhite = Color::FromHex(0xFFFFFFFF);
constexpr Color kInk = Color::FromHex(0x2E2A3AFF);
constexpr Color kMouth = Color::FromHex(0xC2424FFF);
constexpr Color kGold = Color::FromHex(0xFFC94AFF);
// Width of the darkened edge in figure units, measured inwards from the shape's edge, so an
// outline does not make a shape larger.
constexpr float kOutline = 2.0f;

// One layer of paint in a picture. Its position in the list matters, since later strokes cover
// earlier ones.
struct Stroke {
  Distance distance;
  Color color;
  // Switched off for thin lines and small details: a line less than about 4 units thick lies
  // almost wholly within the outline band and would come out in the darkened colour instead of its
  // own.
  bool outline = true;
};

using Strokes = std::vector<Stroke>;

// The eyes' and the legs' places, shared by the shapes that line up with them.
constexpr P kLeftEye{100, 104};
constexpr P kRightEye{140, 104};
// The centre lines of the bare legs, which socks and shoes follow. The trouser legs in Pants and
// LowerBody use their own centres, 104 and 136, so moving the legs means changing those as well.
constexpr float kLeftLeg = 105;
constexpr float kRightLeg = 135;

// Each leg is 24 units wide and ends at y 380, the capsule's 368 plus its radius. The box at the
// top joins the two as hips.
float Legs(P p) {
  const float legs =
      Union(Capsule(p, {kLeftLeg, 262}, {kLeftLeg, 368}, 12), Capsule(p, {kRightLeg, 262}, {kRightLeg, 368}, 12));
  return Union(legs, Box(p, {120, 262}, 30, 10, 8));
}

// The trunk with both sleeves in one outline. The one-piece garments of LowerBody reuse it, so a
// change here alters them as well as the Body shapes.
float Torso(P p) {
  return Union(Box(p, {120, 214}, 44, 52, 16),
               Union(Capsule(p, {80, 178}, {64, 236}, 12), Capsule(p, {160, 178}, {176, 236}, 12)));
}

// The top of a circle slightly wider than the round head, cut off level at y 82, which leaves the
// eyes at y 104 free.
float HairCap(P p) { return Clip(Ellipse(p, {120, 98}, 56, 56), Above(p, 82)); }
float HairBob(P p) {
  // The hair reaches down to y 142, and the face opening is cut out of it only below y 78. What
  // stays above that is the fringe, and what stays beside the opening hangs down both sides of the
  // face.
  const float outer = Clip(Ellipse(p, {120, 102}, 60, 64), Above(p, 142));
  const float face = Clip(Box(p, {120, 126}, 42, 50, 20), Below(p, 78));
  return Cut(outer, face);
}

// Like the other shape functions, returns an empty list for a name it does not know, which
// HasShape reports as false and Draw turns into an empty image. The ears are joined to the face in
// one stroke, so no line separates them.
Strokes Head(std::string_view shape, Color c) {
  if (shape == "round")
    return {{[](P p) {
               return Union(Ellipse(p, {120, 105}, 50, 56), Union(Circle(p, {70, 110}, 10), Circle(p, {170, 110}, 10)));
             },
             c}};
  if (shape == "oval")
    return {{[](P p) {
               return Union(Ellipse(p, {120, 106}, 45, 60), Union(Circle(p, {75, 112}, 9), Circle(p, {165, 112}, 9)));
             },
             c}};
  if (shape == "wide")
    return {{[](P p) {
               return Union(Ellipse(p, {120, 108}, 56, 50), Union(Circle(p, {64, 110}, 10), Circle(p, {176, 110}, 10)));
             },
             c}};
  return {};
}

Strokes Hair(std::string_view shape, Color c) {
  if (shape == "short") return {{HairCap, c}};
  // "long" and "bob" share this front part; the long hair itself comes from HairBackground. In the
  // same way "ponytail" is a plain cap here, with its tail drawn there. Renaming either shape has
  // to be done in both functions.
  if (shape == "bob" || shape == "long") return {{HairBob, c}};
  if (shape == "spiky")
    return {{[](P p) {
               float d = HairCap(p);
               // Five tufts at x 80, 100, 120, 140 and 160. Odd ones sit 6 units higher, so their
               // centres alternate between y 50 and y 44.
               for (int i = 0; i < 5; ++i) d = Union(d, Circle(p, {80 + 20.0f * i, 50 - (i % 2) * 6.0f}, 12));
               return d;
             },
             c}};
  if (shape == "bun") return {{[](P p) { return Union(HairCap(p), Circle(p, {120, 38}, 20)); }, c}};
  if (shape == "ponytail") return {{HairCap, c}};
  if (shape == "fringe")
    return {{[](P p) { return Union(HairCap(p), Clip(Ellipse(p, {96, 82}, 34, 16), Above(p, 90))); }, c}};
  return {};
}

Strokes HairBackground(std::string_view shape, Color c) {
  if (shape == "long") return {{[](P p) { return Box(p, {120, 140}, 70, 82, 40); }, c}};
  if (shape == "ponytail") return {{[](P p) { return Capsule(p, {166, 80}, {190, 185}, 16); }, c}};
  return {};
}

Strokes Eyes(std::string_view shape, Color c) {
  // Turns a shape drawn round one eye position into the same shape at both eyes. `one` is captured
  // by value because the returned function outlives this call inside the stroke.
  auto both = [](auto one) { return [one](P p) { return Union(one(p, kLeftEye), one(p, kRightEye)); }; };
  if (shape == "dot") return {{both([](P p, P e) { return Circle(p, e, 6); }), c, false}};
  if (shape == "round")
    return {{both([](P p, P e) { return Circle(p, e, 10); }), kWhite},
            {both([](P p, P e) {
               return Circle(p, {e.x + 1, e.y + 1}, 5);
             }),
             c, false}};
  // The ring's centre lies 4 below the eye and only the part above eye level plus 3 is kept, which
  // leaves an arch curving upwards.
  if (shape == "happy")
    return {{both([](P p, P e) { return Clip(Ring(p, {e.x, e.y + 4}, 8, 2.2f), Above(p, e.y + 3)); }), c, false}};
  if (shape == "sleepy")
    return {{both([](P p, P e) { return Capsule(p, {e.x - 8, e.y}, {e.x + 8, e.y}, 2.6f); }), c, false}};
  if (shape == "star")
    return {{both([](P p, P e) {
               return Union(Capsule(p, {e.x - 8, e.y}, {e.x + 8, e.y}, 2.2f),
                            Capsule(p, {e.x, e.y - 8}, {e.x, e.y + 8}, 2.2f));
             }),
             c, false}};
  return {};
}

Strokes Mouth(std::string_view shape, Color c) {
  // The opposite cut to the happy eyes: keeping the ring below y 133 leaves its lower arc, ending
  // near y 144.
  if (shape == "smile") return {{[](P p) { return Clip(Ring(p, {120, 130}, 12, 2.4f), Below(p, 133)); }, c, false}};
  if (shape == "open") return {{[](P p) { return Ellipse(p, {120, 141}, 9, 7); }, c}};
  if (shape == "line") return {{[](P p) { return Capsule(p, {110, 141}, {130, 141}, 2.5f); }, c, false}};
  if (shape == "grin")
    return {{[](P p) {
               return Clip(Ellipse(p, {120, 134}, 14, 12), Below(p, 134));
             },
             c},
            {[](P p) {
               return Clip(Box(p, {120, 137}, 10, 2, 1), Below(p, 134));
             },
             kWhite, false}};
  return {};
}

Strokes Accessory(std::string_view shape, Color c) {
  if (shape == "bow")
    return {{[](P p) {
               return Union(Ellipse(p, {150, 52}, 16, 11), Ellipse(p, {182, 52}, 16, 11));
             },
             c},
            {[](P p) {
               return Circle(p, {166, 52}, 6);
             },
             Darker(c, 0.8f)}};
  if (shape == "cap")
    return {{[](P p) {
               return Union(Clip(Ellipse(p, {120, 76}, 60, 48), Above(p, 72)), Box(p, {146, 70}, 46, 6, 5));
             },
             c}};
  if (shape == "glasses")
    return {{[](P p) {
               // The rings use the eye positions, so the glasses follow the eyes, but the bridge
               // is fixed: it runs from 113 to 127, exactly the ring radius of 13 inwards from
               // eyes at 100 and 140.
               return Union(Union(Ring(p, kLeftEye, 13, 1.8f), Ring(p, kRightEye, 13, 1.8f)),
                            Capsule(p, {113, 102}, {127, 102}, 1.6f));
             },
             c, false}};
  if (shape == "flower")
    return {{[](P p) {
               // Starts far away so that the first petal replaces it in the union. The five petals
               // stand 72 degrees apart on a circle of radius 11.
               float d = 1e9f;
               for (int i = 0; i < 5; ++i) {
                 const float a = 6.2831853f * static_cast<float>(i) / 5;
                 d = Union(d, Circle(p, {155 + 11 * std::cos(a), 55 + 11 * std::sin(a)}, 8));
               }
               return d;
             },
             c},
            {[](P p) {
               return Circle(p, {155, 55}, 5);
             },
             kGold}};
  if (shape == "crown")
    return {{[](P p) {
               float d = Box(p, {120, 52}, 32, 9, 3);
               for (int i = 0; i < 3; ++i) d = Union(d, Circle(p, {96 + 24.0f * i, 38}, 7));
               return d;
             },
             c}};
  if (shape == "headband")
    return {{[](P p) { return Clip(std::abs(Ellipse(p, {120, 102}, 57, 58)) - 4, Above(p, 72)); }, c}};
  return {};
}

Strokes Body(std::string_view shape, Color c) {
  if (shape == "tee") return {{Torso, c}};
  if (shape == "hoodie") return {{Torso, c}, {[](P p) { return Ellipse(p, {120, 168}, 30, 12); }, Darker(c, 0.85f)}};
  if (shape == "shirt")
    return {{Torso, c},
            {[](P p) {
               return Union(Ellipse(p, {108, 170}, 12, 7), Ellipse(p, {132, 170}, 12, 7));
             },
             kWhite},
            {[](P p) {
               float d = 1e9f;
               for (int i = 0; i < 3; ++i) d = Union(d, Circle(p, {120, 192 + 22.0f * i}, 3));
               return d;
             },
             Darker(c, 0.6f), false}};
  // Stripes 10 units high repeat every 24: at y 180 the remainder is 12 and the distance -5,
  // inside; at y 192 it is 0 and the distance 7, outside. Adding kOutline to the torso's distance
  // shrinks it by 2, which keeps the stripes off the shirt's dark edge.
  if (shape == "striped")
    return {{Torso, c},
            {[](P p) { return Clip(Torso(p) + kOutline, std::abs(std::fmod(p.y, 24.0f) - 12) - 5); }, Lighter(c, 0.5f),
             false}};
  return {};
}

Strokes LowerBody(std::string_view shape, Color c) {
  if (shape == "legs") return {{Legs, c}};
  // One-piece garments painted over the whole lower body: the bare legs below, the garment over them.
  if (shape == "dress")
    return {{Legs, kSkin},
            {[](P p) {
               return Union(Box(p, {120, 206}, 42, 44, 16), Box(p, {120, 282}, 62, 46, 22));
             },
             c}};
  if (shape == "overall")
    return {{Legs, kSkin},
            {[](P p) {
               return Union(Torso(p), Union(Box(p, {104, 300}, 17, 52, 6), Box(p, {136, 300}, 17, 52, 6)));
             },
             c},
            {[](P p) {
               return Box(p, {120, 214}, 24, 20, 6);
             },
             Lighter(c, 0.3f)}};
  if (shape == "robe") return {{Legs, kSkin}, {[](P p) { return Union(Torso(p), Box(p, {120, 290}, 50, 62, 18)); }, c}};
  if (shape == "jumpsuit")
    return {{Legs, kSkin},
            {[](P p) {
               return Union(Torso(p), Union(Box(p, {104, 312}, 16, 56, 8), Box(p, {136, 312}, 16, 56, 8)));
             },
             c},
            {[](P p) {
               return Capsule(p, {120, 170}, {120, 250}, 2);
             },
             Darker(c, 0.7f), false}};
  return {};
}

Strokes Pants(std::string_view shape, Color c) {
  // The waist part shared by the trouser shapes. The lambdas copy it, since they are called after
  // this function has returned.
  const auto hips = [](P p) { return Box(p, {120, 266}, 34, 14, 6); };
  if (shape == "long")
    return {{[hips](P p) {
               return Union(hips(p), Union(Box(p, {104, 306}, 16, 52, 6), Box(p, {136, 306}, 16, 52, 6)));
             },
             c}};
  if (shape == "shorts")
    return {{[hips](P p) {
               return Union(hips(p), Union(Box(p, {104, 284}, 17, 22, 6), Box(p, {136, 284}, 17, 22, 6)));
             },
             c}};
  if (shape == "skirt") return {{[](P p) { return Box(p, {120, 286}, 44, 30, 12); }, c}};
  if (shape == "capri")
    return {{[hips](P p) {
               return Union(hips(p), Union(Box(p, {104, 294}, 16, 38, 6), Box(p, {136, 294}, 16, 38, 6)));
             },
             c},
            {[](P p) {
               return Union(Capsule(p, {90, 330}, {118, 330}, 2), Capsule(p, {122, 330}, {150, 330}, 2));
             },
             Lighter(c, 0.5f), false}};
  return {};
}

Strokes Socks(std::string_view shape, Color c) {
  // A sock on each leg, centred at height cy and reaching hy up and down. The half width of 12
  // equals the leg's radius, so the sock covers the leg's full width.
  const auto pair = [](float cy, float hy) {
    return [cy, hy](P p) { return Union(Box(p, {kLeftLeg, cy}, 12, hy, 5), Box(p, {kRightLeg, cy}, 12, hy, 5)); };
  };
  if (shape == "ankle") return {{pair(360, 8), c}};
  if (shape == "knee") return {{pair(348, 20), c}};
  if (shape == "striped")
    return {{pair(348, 20), c},
            {[](P p) {
               // The stripe area is 2 units smaller than the sock on each side, leaving its
               // outline visible. Stripes are 4 high and repeat every 10: y 345 is inside one, y
               // 350 between two.
               return Clip(Union(Box(p, {kLeftLeg, 348}, 10, 18, 4), Box(p, {kRightLeg, 348}, 10, 18, 4)),
                           std::abs(std::fmod(p.y, 10.0f) - 5) - 2);
             },
             kWhite, false}};
  return {};
}

Strokes Shoes(std::string_view shape, Color c) {
  if (shape == "sneaker")
    return {{[](P p) {
               // Shoes are set 4 units outwards from the leg centres, which leaves a gap between
               // them: the left one ends at x 119 and the right one starts at 121.
               return Union(Box(p, {kLeftLeg - 4, 378}, 18, 10, 8), Box(p, {kRightLeg + 4, 378}, 18, 10, 8));
             },
             c},
            {[](P p) {
               return Union(Box(p, {kLeftLeg - 4, 386}, 18, 2, 1), Box(p, {kRightLeg + 4, 386}, 18, 2, 1));
             },
             kWhite, false}};
  if (shape == "boot")
    return {{[](P p) {
               return Union(Union(Box(p, {kLeftLeg, 362}, 14, 18, 5), Box(p, {kRightLeg, 362}, 14, 18, 5)),
                            Union(Box(p, {kLeftLeg - 4, 380}, 18, 9, 6), Box(p, {kRightLeg + 4, 380}, 18, 9, 6)));
             },
             c}};
  if (shape == "sandal")
    return {{[](P p) {
               return Union(Box(p, {kLeftLeg - 3, 386}, 17, 4, 3), Box(p, {kRightLeg + 3, 386}, 17, 4, 3));
             },
             c},
            {[](P p) {
               return Union(Capsule(p, {kLeftLeg - 10, 374}, {kLeftLeg + 8, 374}, 2.5f),
                            Capsule(p, {kRightLeg - 8, 374}, {kRightLeg + 10, 374}, 2.5f));
             },
             c, false}};
  return {};
}

// Picks the shape list for a layer. Background and Frame have no named shapes and give an empty
// list; the frame is drawn by DrawFrame instead.
Strokes StrokesOf(AvatarLayer layer, std::string_view shape, Color c) {
  switch (layer) {
  case AvatarLayer::HairBackground: return HairBackground(shape, c);
  case AvatarLayer::LowerBody: return LowerBody(shape, c);
  case AvatarLayer::Socks: return Socks(shape, c);
  case AvatarLayer::Shoes: return Shoes(shape, c);
  case AvatarLayer::Pants: return Pants(shape, c);
  case AvatarLayer::Body: return Body(shape, c);
  case AvatarLayer::Head: return Head(shape, c);
  case AvatarLayer::Mouth: return Mouth(shape, c);
  case AvatarLayer::Eyes: return Eyes(shape, c);
  case AvatarLayer::Hair: return Hair(shape, c);
  case AvatarLayer::Accessory: return Accessory(shape, c);
  case AvatarLayer::Background:
  case AvatarLayer::Frame: break;
  }
  return {};
}

// A pixel's colour from the strokes that reach it.
Color Shade(P p, const std::vector<const Stroke*>& near) {
  Color out = Color::Clear();
  for (const Stroke* stroke : near) {
    const float d = stroke->distance(p);
    // The distance in pixels becomes coverage: 0.5 exactly on the edge, 1 from half a pixel
    // inside, 0 from half a pixel outside.
    const float coverage = std::clamp(0.5f - d * kPixelsPerUnit, 0.0f, 1.0f);
    if (coverage <= 0) continue;
    Color c = stroke->color;
    if (stroke->outline) {
      // Runs from 0 in the interior to 1 near the edge, passing 0.5 where d is -kOutline, so the
      // change from fill to outline colour is smoothed over one pixel as well.
      const float band = std::clamp((d + kOutline) * kPixelsPerUnit + 0.5f, 0.0f, 1.0f);
      const Color edge = Darker(c, 0.72f);
      c = {c.r + (edge.r - c.r) * band, c.g + (edge.g - c.g) * band, c.b + (edge.b - c.b) * band, c.a};
    }
    c.a *= coverage;
    out = Over(out, c);
  }
  return out;
}

// Pictures are drawn in blocks of 8 x 8 pixels: a stroke whose distance at the block's centre is larger than the
// block's half diagonal (plus the anti-aliased edge) cannot reach any of its pixels, and is skipped there. The
// distances never overstate how far a shape is, so nothing is lost.
Image Render(const RectF& rect, const Strokes& strokes) {
  // The size is cut to whole units before scaling, so a layer's rect should have a whole width and
  // height.
  const int w = static_cast<int>(rect.width) * kPixelsPerUnit;
  const int h = static_cast<int>(rect.height) * kPixelsPerUnit;
  Image image(w, h);
  constexpr float kPixel = 1.0f / kPixelsPerUnit;
  constexpr int kBlock = 8;
  // 0.7072 is half the square root of two, rounded up, which makes the first term half the block's
  // diagonal. The extra pixel more than covers the half pixel of soft edge.
  const float reach = (kBlock * kPixel) * 0.7072f + kPixel;
  // Points into `strokes`, which must stay unchanged while rendering. It is filled in list order,
  // so skipping strokes does not change which one lies on top.
  std::vector<const Stroke*> near;
  for (int by = 0; by < h; by += kBlock) {
    for (int bx = 0; bx < w; bx += kBlock) {
      const P centre{rect.x + (static_cast<float>(bx) + kBlock * 0.5f) * kPixel,
                     rect.y + (static_cast<float>(by) + kBlock * 0.5f) * kPixel};
      near.clear();
      for (const Stroke& stroke : strokes)
        if (stroke.distance(centre) <= reach) near.push_back(&stroke);
      if (near.empty()) continue;
      for (int y = by; y < std::min(by + kBlock, h); ++y)
        for (int x = bx; x < std::min(bx + kBlock, w); ++x) {
          // Samples at the pixel's centre, hence the added half, and shifts by the rect's origin
          // so that shapes can be written in coordinates of the whole figure.
          const P p{rect.x + (static_cast<float>(x) + 0.5f) * kPixel, rect.y + (static_cast<float>(y) + 0.5f) * kPixel};
          image.SetPixel(x, y, Shade(p, near).ToRgba8());
        }
    }
  }
  return image;
}

// The part of the figure each layer's picture covers, indexed by the AvatarLayer value, so the
// order must match the enum. A shape is cut off at its rect: the bun reaches up to y 18 and fits
// only because the hair rect starts at 10. Check this when adding or moving a shape.
constexpr std::array<RectF, kAvatarLayerCount> kRects{{
    {0, 0, kFigureWidth, kFigureHeight}, // background
    {30, 20, 180, 210},                  // hair background
    {30, 150, 180, 250},                 // lower body
    {60, 320, 120, 55},                  // socks
    {50, 350, 140, 50},                  // shoes
    {50, 245, 140, 120},                 // pants
    {40, 150, 160, 130},                 // body
    {50, 40, 140, 130},                  // head
    {90, 115, 60, 40},                   // mouth
    {70, 80, 100, 45},                   // eyes
    {45, 10, 150, 140},                  // hair
    {30, 10, 180, 120},                  // accessory
    {0, 0, kFigureWidth, kFigureHeight}, // frame
}};

// Also indexed by the layer's value; a missing entry would compile and leave an empty name at the
// end.
constexpr std::array<std::string_view, kAvatarLayerCount> kNames{
    "background", "hairBackground", "lowerBody", "socks", "shoes",     "pants", "body",
    "head",       "mouth",          "eyes",      "hair",  "accessory", "frame"};

} // namespace

// Lays src over dst with colours not multiplied by alpha, hence the division by the combined alpha
// and the early return when that is zero. A half opaque src over an opaque dst gives alpha 1 and
// the average of the two colours.
Color Over(Color dst, Color src) {
  const float a = src.a + dst.a * (1 - src.a);
  if (a <= 0) return Color::Clear();
  auto mix = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

RectF LayerRect(AvatarLayer layer) { return kRects[static_cast<std::size_t>(layer)]; }
std::string_view LayerName(AvatarLayer layer) { return kNames[static_cast<std::size_t>(layer)]; }

// Builds the stroke list only to see whether it is empty; the colour passed has no influence on
// that.
bool HasShape(AvatarLayer layer, std::string_view shape) { return !StrokesOf(layer, shape, kWhite).empty(); }

Image Draw(AvatarLayer layer, std::string_view shape, Color color) {
  const Strokes strokes = StrokesOf(layer, shape, color);
  if (strokes.empty()) return {};
  return Render(LayerRect(layer), strokes);
}

// The absolute value turns the filled box into a line along its edge, 2.5 units to either side and
// so 5 thick.
Image DrawFrame() {
  const Strokes ring{{[](P p) {
                        return std::abs(Box(p, {120, 200}, 116, 196, 24)) - 2.5f;
                      },
                      Color::FromHex(0xE6DCCDFF), false}};
  return Render(LayerRect(AvatarLayer::Frame), ring);
}

Image DrawPlainLowerBody() { return Render(LayerRect(AvatarLayer::LowerBody), {{Legs, kSkin}}); }

} // namespace qb::avatar_art
