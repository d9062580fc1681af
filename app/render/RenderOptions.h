#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/render/PictureFormat.h"
#include "app/render/RenderUsage.h"
#include "drawing/DrawingKind.h"
#include "platform/StringGrid.h"

// The renderer's command line, read.
struct RenderOptions {
  std::optional<std::uint64_t> seed;
  std::optional<std::string> trace;
  // --type: the drawing type's name; the first type unless given.
  std::optional<std::string> type;
  std::string output = "warp.bmp";
  std::vector<std::string> texts;
  std::optional<TPictureFormat> format;
  std::optional<int> frames, fps, count;
  int width = kPictureWidth, height = kPictureHeight;
  bool verbose = false;
  // -f: the picture goes to standard output even when it is a terminal.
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
  // The loop's frames: --frames, or for GIF as many as loop seamlessly, for
  // WebP 1 (a still picture).
  int Frames() const;
};

// Reads args into o, then works out the names of the pictures to write.
// Returns the usage error to report, or an empty string. One thread at a
// time: getopt_long keeps its place in globals.
std::string ParseRenderOptions(std::span<const std::string> args, RenderOptions& o,
                               std::vector<std::string>& names);
