/*
 * Holds the one list of drawing types and answers lookups over it by name, by object and by window
 * offer, in list order, plus the default colour cycling of a looping animation.
 */
#include "drawing/DrawingKinds.h"

#include "drawing/DFocus.h"
#include "drawing/DWarp.h"
#include "platform/Text.h"

namespace {

// The one list of drawing types: a new type adds its line here.
const TDrawingKind* const kKinds[] = {
    &WarpKind(),
    &FocusKind(),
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

std::vector<std::vector<TColor>> TDrawingKind::LoopPalettes(int frames) const {
  const std::vector<TColor> palette = Palette();
  const std::size_t table = palette.size() - 1;
  std::vector<std::vector<TColor>> palettes;
  for (int k = 0; k < frames; ++k) {
    std::vector<TColor> frame = palette;
    for (std::size_t i = 0; i < table; ++i)
      frame[1 + i] = palette[1 + (i + static_cast<std::size_t>(k)) % table];
    palettes.push_back(std::move(frame));
  }
  return palettes;
}

int TDrawingKind::LoopFrames() const { return static_cast<int>(Palette().size()) - 1; }

std::vector<const TDrawingKind*> WindowDrawingKinds() {
  std::vector<const TDrawingKind*> kinds;
  for (const TDrawingKind* kind : kKinds)
    if (kind->InWindow()) kinds.push_back(kind);
  return kinds;
}
