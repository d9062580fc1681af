#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteSink.h"
#include "platform/Types.h"

// What a picture's file records of the options that drew it, so that
// --from can draw it again: a PNG in a tEXt chunk, a GIF in a comment
// extension, a WebP in its XMP chunk, an SVG in its metadata element; a
// BMP has no place for it. The record is ASCII text, a "key=value" line
// each; what a value holds beyond printable ASCII (and %, <, >, &, quotes,
// spaces in the texts) is written %XX.
struct TPictureRecord {
  std::string version;             // the program's, as --version names it
  std::string type;                // the drawing type's name
  std::vector<std::string> texts;  // the value texts drawn with, as in the table
  std::string decimal;             // the decimal separator they were read with
  std::uint64_t seed = 0;
  int width = 0, height = 0;
  // The centre, in pixels, when it is not the middle.
  std::optional<TPoint> centre;
  // The colour table shown, when it is not the type's own.
  std::optional<std::vector<TColor>> palette;
  // The background: a colour, transparent, or a photo (whose name the file
  // does not keep).
  TColor background = 0;
  bool transparent = false;
  bool photo = false;
  // A GIF's or WebP's frames and frames a second.
  std::optional<int> frames, fps;

  friend bool operator==(const TPictureRecord&, const TPictureRecord&) = default;
};

// The name a record is filed under: a PNG's tEXt keyword, the first key.
inline constexpr std::string_view kRecordKey = "soramika-render";

// The most bytes a record takes in any file, with what holds it there (a
// WebP's extended header and XMP packet, a GIF's sub-blocks, ...), for
// value texts texts and a type's palette of paletteSize colours.
long double RecordBytesAtMost(const std::vector<std::string>& texts, std::size_t paletteSize);

// The record as its lines.
std::string FormatRecord(const TPictureRecord& record);

// The lines read back. Returns the record, or nothing with the problem
// (the key or line that is wrong). tableSize is the colour table's size a
// palette must have; rows how many texts there are.
std::optional<TPictureRecord> ParseRecord(std::string_view text, std::string& problem);

// The record for --verbose: "key value" lines, each value as the option
// would take it.
std::vector<std::string> ShownRecord(const TPictureRecord& record);

// A sink that hands a PNG to sink with the record as a tEXt chunk after the
// header chunk.
TByteSink PngWithRecord(const TByteSink& sink, const std::string& record);

// A whole WebP file with the record as an XMP chunk (and the extended
// header it needs).
std::string WebpWithRecord(std::string_view webp, const std::string& record);

// The SVG metadata element that holds the record.
std::string SvgRecordElement(const std::string& record);

// The record a file holds ("-": standard input): its text. Raises
// Exception ("NAME: ...") when
// the file cannot be read, is a BMP (which carries none), is of no kind
// the renderer writes, or holds no record.
std::string ReadRecordText(const std::string& name);
// The same for a file's bytes, read under name.
std::string RecordTextOf(const std::string& name, const std::string& bytes);
