#include "drawing/DrawingKinds.h"

#include <array>

#include "drawing/DWarp.h"
#include "platform/Text.h"

namespace {

// The one list of drawing types: a new type adds its line here.
const std::array<const TDrawingKind*, 1> kKinds = {
    &WarpKind(),
};

}  // namespace

std::span<const TDrawingKind* const> DrawingKinds() { return kKinds; }

const TDrawingKind* FindDrawingKind(std::string_view name) {
  for (const TDrawingKind* kind : kKinds)
    if (SameName(name, kind->Name())) return kind;
  return nullptr;
}

const TDrawingKind* KindOf(const Draw_Object& object) {
  for (const TDrawingKind* kind : kKinds)
    if (kind->Describes(object)) return kind;
  return nullptr;
}
