#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/render/PictureColours.h"
#include "app/render/PictureFormat.h"
#include "app/render/RenderUsage.h"
#include "drawing/DrawingKind.h"
#include "platform/StringGrid.h"
#include "platform/Types.h"

// One coordinate of --centre: number pixels when per is 0, else number per
// per of the picture's side.
struct TCentreCoordinate {
  std::uint64_t number = 0;
  std::uint64_t per = 0;
  // The pixel it names on a side of side pixels.
  std::int32_t On(std::int32_t side) const;
};

// The renderer's command line, read.
struct RenderOptions {
  std::optional<std::uint64_t> seed;
  std::optional<std::string> trace;
  // --type: the drawing type's name; the first type unless given.
  std::optional<std::string> type;
  std::string output = "warp.bmp";
  // -o was given.
  bool outputGiven = false;
  std::vector<std::string> texts;
  std::optional<TPictureFormat> format;
  std::optional<int> frames, fps, count;
  // --time-limit: the most one picture may take by its estimate, in seconds.
  std::optional<int> timeLimit;
  int width = kPictureWidth, height = kPictureHeight;
  // --size was given: the picture has that size over a photo too.
  bool sized = false;
  // --palette: its colours, as given (a theme's written out).
  std::optional<std::vector<TColor>> palette;
  // --background: a colour, or transparent.
  std::optional<TColor> background;
  bool transparent = false;
  // --over: the photo the rings are painted on.
  std::optional<std::string> over;
  // --from: the file whose record gives the options not given.
  std::optional<std::string> from;
  // --no-metadata: the file records nothing.
  bool noMetadata = false;
  // --centre, as given; the middle unless given.
  std::optional<std::pair<TCentreCoordinate, TCentreCoordinate>> centre;
  std::string centreText;
  bool verbose = false;
  // -f: the picture goes to a terminal all the same (-o - on one, -o naming one).
  bool force = false;
  bool help = false;
  bool version = false;
  // The descriptor "-" stands for.
  int standardOutput = 1;

  // -o - : the picture goes to standard output.
  bool ToStandardOutput() const { return output == "-"; }
  // --trace - : the trace goes to standard output.
  bool TraceToStandardOutput() const { return trace == "-"; }
  // --format, else by the extension of -o; BMP for standard output.
  TPictureFormat Format() const;
  // The drawing type chosen (checked by ParseRenderOptions).
  const TDrawingKind& Kind() const;
  // The drawing's table: its rows, with the value texts given, or its
  // defaults written with the regional decimal separator.
  void SetUpGrid(Draw_Object& drawing, TStringGrid& grid) const;
  // The colours the file shows (checked by ParseRenderOptions).
  TPictureColours Colours() const;
  // The centre --centre names, in pixels of the picture (checked by
  // ParseRenderOptions to lie inside it), if given.
  std::optional<TPoint> Centre() const;
  // The loop's frames: --frames, or for GIF as many as loop seamlessly, for
  // WebP 1 (a still picture).
  int Frames() const;
};

// The problem with --centre in pixels beyond the picture's width x height,
// or an empty string. ParseRenderOptions checks it unless the size is a
// photo's, which is known only once the photo is read.
std::string CheckCentreInside(const RenderOptions& o);

// What the options ask for beyond each one alone, and the names of the
// pictures to write; returns the usage error to report, or an empty string.
// ParseRenderOptions calls it but with --from, whose file's record is
// merged first.
std::string CheckRenderOptions(const RenderOptions& o, std::vector<std::string>& names);

// Reads args into o, then works out the names of the pictures to write.
// Returns the usage error to report, or an empty string. One thread at a
// time: getopt_long keeps its place in globals.
std::string ParseRenderOptions(std::span<const std::string> args, RenderOptions& o,
                               std::vector<std::string>& names);
