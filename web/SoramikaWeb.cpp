// The web edition's view of the core: the drawing types with their rows and
// defaults, their palettes, a drawing of given values, seed and size as
// palette indices, and the BMP of the last picture drawn or of given
// indices. The page's worker and the command-line twin call it through
// embind.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/render/PictureColours.h"
#include "drawing/DrawingCentre.h"
#include "drawing/DrawingKinds.h"
#include "platform/Bitmap.h"
#include "platform/BmpFile.h"
#include "platform/Exceptions.h"
#include "platform/Image.h"
#include "platform/PaletteIndex.h"
#include "platform/ProgressBar.h"
#include "platform/Random.h"
#include "platform/StringGrid.h"
#include "platform/Text.h"

using emscripten::val;

namespace {

// The last picture drawn, for Bmp(); none before the first drawing.
std::unique_ptr<TImage> g_picture;

const TDrawingKind& KindAt(int index) {
  const auto kinds = DrawingKinds();
  if (index < 0 || static_cast<std::size_t>(index) >= kinds.size())
    throw Exception("no drawing type " + std::to_string(index));
  return *kinds[static_cast<std::size_t>(index)];
}

// A colour as the page writes it: 0xRRGGBB.
std::uint32_t Rgb(TColor color) { return TBitmap::ToPixel(color) & 0xFFFFFFu; }

val Colours(const std::vector<TColor>& palette) {
  val out = val::array();
  for (const TColor color : palette) out.call<void>("push", Rgb(color));
  return out;
}

val Strings(std::span<const char* const> texts) {
  val out = val::array();
  for (const char* text : texts) out.call<void>("push", std::string(text));
  return out;
}

// Every drawing type: its --type name, the name the controller lists, its
// rows' labels and default texts, its palette and its loop's palettes.
val Kinds() {
  val out = val::array();
  for (const TDrawingKind* kind : DrawingKinds()) {
    val entry = val::object();
    entry.set("name", std::string(kind->Name()));
    entry.set("title", kind->Create(0)->GetName());
    entry.set("labels", Strings(kind->Labels()));
    entry.set("defaults", Strings(kind->Defaults()));
    entry.set("palette", Colours(kind->Palette()));
    val loop = val::array();
    for (const std::vector<TColor>& palette : kind->LoopPalettes(kind->LoopFrames()))
      loop.call<void>("push", Colours(palette));
    entry.set("loop", loop);
    out.call<void>("push", entry);
  }
  return out;
}

// A usage error as the renderer reports it (no "." added).
val Refusal(const std::string& message) {
  val out = val::object();
  out.set("ok", false);
  out.set("message", message);
  return out;
}

// A failure as the programs show it.
val Failure(const std::string& message) { return Refusal(ShownMessage(message)); }

// The table of kind's rows with the value texts.
TStringGrid Grid(const TDrawingKind& kind, Draw_Object& drawing, val texts) {
  TStringGrid grid(2, static_cast<int>(kind.Labels().size()));
  drawing.SetupGrid(grid);
  const auto rows = static_cast<unsigned>(texts["length"].as<int>());
  for (unsigned row = 0; row < rows && row < kind.Labels().size(); ++row)
    grid.SetCells(1, static_cast<int>(row), texts[row].as<std::string>());
  return grid;
}

// The type's estimate of drawing the value texts at width x height, and of
// its defaults: {ok: true, seconds, spans, defaultSeconds, defaultSpans}, or
// {ok: false, message} for values the drawing refuses.
val Estimate(int kindIndex, val texts, int width, int height) {
  try {
    const TDrawingKind& kind = KindAt(kindIndex);
    const std::unique_ptr<Draw_Object> drawing = kind.Create(0);
    const TDrawingWork work = kind.Estimate(Grid(kind, *drawing, texts), width, height);
    const TDrawingWork defaults = kind.DefaultWork(width, height);
    val out = val::object();
    out.set("ok", true);
    out.set("seconds", static_cast<double>(work.seconds));
    out.set("spans", static_cast<double>(work.spans));
    out.set("defaultSeconds", static_cast<double>(defaults.seconds));
    out.set("defaultSpans", static_cast<double>(defaults.spans));
    out.set("tooSlow", ShownMessage(kind.TooSlowMessage()));
    return out;
  } catch (const Exception& e) {
    return Failure(e.Message());
  }
}

// Draws the type's picture of the value texts at width x height with the
// random numbers of seed (decimal, 0 to 2^64 - 1), as soramika-render --seed
// does; progress(position, max) hears the progress bar. Gives {ok: true,
// indices} (a pixel's index into the type's palette, row by row from the
// top) or {ok: false, message} with the message the error box shows; a
// drawing its values' check refuses leaves the last picture (one that runs
// out of memory leaves none). It radiates from (centreX, centreY) in pixels
// of the picture as soramika-render --centre does, or from the middle for a
// negative centreX.
val DrawAt(int kindIndex, val texts, const std::string& seedText, int width, int height,
           val progress, int centreX, int centreY) {
  try {
    const TDrawingKind& kind = KindAt(kindIndex);
    std::uint64_t seed = 0;
    const char* end = seedText.data() + seedText.size();
    const auto [ptr, ec] = std::from_chars(seedText.data(), end, seed);
    if (seedText.empty() || ec != std::errc() || ptr != end)
      throw Exception("no seed '" + seedText + "'");
    if (width < 1 || height < 1) throw Exception("no picture of that size");

    const std::unique_ptr<Draw_Object> drawing = kind.Create(0);
    TStringGrid grid = Grid(kind, *drawing, texts);

    TProgressBar bar;
    int told = -1;
    bar.OnChange = [&] {
      if (bar.Position() == told || progress.isUndefined()) return;
      told = bar.Position();
      progress(bar.Position() - bar.Min(), bar.Max() - bar.Min());
    };
    drawing->SetProgressBar(&bar);

    // The values' check first, which refuses what the drawing would: then
    // the last picture is given up before the new one is made, so that the
    // module holds one picture, not two (its memory never shrinks).
    kind.Estimate(grid, width, height);
    g_picture.reset();
    auto image = std::make_unique<TImage>(width, height);
    {
      const TScopedSeedSource source([seed] { return seed; });
      std::optional<TScopedDrawingCentre> centre;
      if (centreX >= 0) centre.emplace(TPoint{centreX, centreY});
      drawing->Draw(grid, *image);
    }
    const TBitmap& bitmap = *image->Picture().Bitmap();
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
    const std::vector<TColor> palette = kind.Palette();
    const TPaletteIndex index(palette);
    for (int y = 0; y < height; ++y)
      index.IndexRow({bitmap.ScanLine(y), static_cast<std::size_t>(width)},
                     indices.data() + static_cast<std::size_t>(y) * width);
    g_picture = std::move(image);

    val out = val::object();
    out.set("ok", true);
    // A copy: the view goes with the vector.
    out.set("indices", val::global("Uint8Array")
                           .new_(emscripten::typed_memory_view(indices.size(), indices.data())));
    return out;
  } catch (const Exception& e) {
    return Failure(e.Message());
  } catch (const std::bad_alloc&) {
    return Failure("メモリが足りません");
  }
}

// DrawAt from the middle.
val Draw(int kindIndex, val texts, const std::string& seedText, int width, int height,
         val progress) {
  return DrawAt(kindIndex, texts, seedText, width, height, progress, -1, -1);
}

// What a picture of the type shows for soramika-render's --palette and
// --background texts (each empty where it is not given), with the
// renderer's meanings and messages: {ok: true, shown (the palette's colours
// by the same indices), loop (each loop frame's), transparent (the index
// shown transparent, or -1)}, or {ok: false, message}.
val PictureColours(int kindIndex, const std::string& paletteText,
                   const std::string& backgroundText) {
  try {
    const TDrawingKind& kind = KindAt(kindIndex);
    std::optional<std::vector<TColor>> table;
    if (!paletteText.empty()) {
      std::string problem;
      const std::optional<std::vector<TColor>> colours = ParsePaletteColours(paletteText, problem);
      if (!colours) return Refusal(problem);
      const std::size_t size = kind.Palette().size() - 1;
      table = MakeColourTable(*colours, size);
      if (!table)
        return Refusal("--palette takes " + TableColourCounts(size) + " colours, not " +
                       std::to_string(colours->size()));
    }
    const bool transparent = SameName(backgroundText, "transparent");
    std::optional<TColor> background;
    if (!backgroundText.empty() && !transparent) {
      background = ParseColour(backgroundText);
      if (!background)
        return Refusal("--background takes transparent or a colour (" + ColourForms() + "), not '" +
                       backgroundText + "'");
    }
    const TPictureColours colours(kind, table, background, transparent);
    val out = val::object();
    out.set("ok", true);
    const std::span<const TColor> shown = colours.Shown();
    out.set("shown", Colours({shown.begin(), shown.end()}));
    val loop = val::array();
    for (const std::vector<TColor>& palette : kind.LoopPalettes(kind.LoopFrames()))
      loop.call<void>("push", Colours(colours.Shown(palette)));
    out.set("loop", loop);
    out.set("transparent", colours.Transparent().value_or(-1));
    return out;
  } catch (const Exception& e) {
    return Failure(e.Message());
  }
}

// The named palettes --palette takes, and the colour names.
val Themes() {
  val out = val::object();
  val names = val::array();
  for (const TPaletteTheme& theme : PaletteThemes())
    names.call<void>("push", std::string(theme.name));
  out.set("palettes", names);
  out.set("colours", ColourNames());
  return out;
}

// The last picture drawn as the BMP file soramika-render writes, or
// undefined before the first.
val Bmp() {
  if (!g_picture) return val::undefined();
  const std::vector<std::uint8_t> bytes = EncodeBmp(*g_picture->Picture().Bitmap());
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

// A line's text as a terminal may show it: the twin's messages.
std::string Printable(const std::string& text) { return PrintableText(text); }

// The BMP file soramika-render writes of a picture given as palette indices
// (row by row from the top) through palette (0xRRGGBB colours): the frame on
// the page's screen, whichever of the loop's palettes it shows.
val BmpOf(val indexArray, val paletteArray, int width, int height) {
  try {
    const auto indices = emscripten::convertJSArrayToNumberVector<std::uint8_t>(indexArray);
    const auto palette = emscripten::convertJSArrayToNumberVector<std::uint32_t>(paletteArray);
    if (width < 1 || height < 1 || indices.size() != static_cast<std::size_t>(width) * height)
      return val::undefined();
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
      std::uint32_t* row = bitmap.ScanLine(y);
      const std::uint8_t* from = indices.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x)
        row[x] = 0xFF000000u | (from[x] < palette.size() ? palette[from[x]] & 0xFFFFFFu : 0u);
    }
    const std::vector<std::uint8_t> bytes = EncodeBmp(bitmap);
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
  } catch (const std::bad_alloc&) {
    return val::undefined();
  }
}

}  // namespace

EMSCRIPTEN_BINDINGS(soramika) {
  emscripten::function("kinds", &Kinds);
  emscripten::function("estimate", &Estimate);
  emscripten::function("draw", &Draw);
  emscripten::function("drawAt", &DrawAt);
  emscripten::function("bmp", &Bmp);
  emscripten::function("printable", &Printable);
  emscripten::function("bmpOf", &BmpOf);
  emscripten::function("pictureColours", &PictureColours);
  emscripten::function("themes", &Themes);
}
