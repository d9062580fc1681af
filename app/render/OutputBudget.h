#pragma once

#include <sys/statvfs.h>
#include <sys/types.h>

#include <functional>
#include <span>
#include <string>

#include "app/render/PhotoReader.h"
#include "app/render/PictureFormat.h"
#include "drawing/DrawingKind.h"
#include "platform/StringGrid.h"

struct RenderOptions;

// What one picture of the renderer costs, estimated before it is drawn: the
// drawing (its type's estimate), then turning the pixels into palette indices,
// encoding and writing the file (fsync included), and the file's bytes.
struct OutputCost {
  long double drawSeconds = 0;
  long double encodeSeconds = 0;
  long double bytes = 0;
  // The memory the picture takes while it is drawn and encoded: its pixels
  // and what its encoder holds beside them.
  long double memory = 0;
  long double Seconds() const { return drawSeconds + encodeSeconds; }
};

// The picture's cost in format at width x height, in colours of a palette of
// paletteSize entries; frames counts for GIF only. The drawing's work sets
// how busy its rows can be: each run it fills on a row adds at most two
// colour runs to it. recoloured: a BMP's pixels are first turned into
// other colours (--palette, --background); transparent: a PNG's palette
// has its transparency chunk; overPhoto: the picture is painted over a photo
// (--over), a true-colour file whose bytes are counted as a photo's at their
// worst, and the photo's reading and scaling count too.
OutputCost EstimateOutputCost(const TDrawingWork& work, TPictureFormat format, int width,
                              int height, int frames, int paletteSize, bool recoloured = false,
                              bool transparent = false, bool overPhoto = false);

// The cost of one picture of the command options with the drawing's work.
OutputCost EstimatePictureCost(const TStringGrid& grid, const TDrawingWork& work,
                               const RenderOptions& options);

// The most one picture of kind may take at width x height in format unless
// --time-limit says otherwise: twice the estimate of the default command
// there (the default values, no photo, a GIF's seamless loop or a WebP's
// still picture), and at least kMaxDrawingSeconds; whatever the frames and
// the photo asked for.
long double MaxOutputSeconds(const TDrawingKind& kind, TPictureFormat format, int width,
                             int height);

// The seconds decoding photo takes and scaling it to width x height.
long double PhotoReadSeconds(const TPhotoSize& photo, int width, int height);

// Called before any file is opened or anything drawn. Raises what the
// drawing's own check raises for the table's values; EParameterError when one
// picture, all its frames and the photo's reading included, would take
// longer than --time-limit or MaxOutputSeconds (the drawing type's message
// when its still picture alone would); ESaveCreateError(name,
// ENOSPC) for the first output whose estimated bytes, with those of the
// outputs before it on the same file system (a picture and its trace; each
// picture of a batch by itself), exceed that file system's free space. Devices, FIFOs, sockets and
// standard output are not counted. Over a photo (photo: its size from its
// header), a picture of more than kMaxPhotoPixels raises Exception. Costs
// some microseconds.
void CheckOutputBudget(const TStringGrid& grid, const RenderOptions& options,
                       std::span<const std::string> names, const TPhotoSize* photo = nullptr);

// What the process has to spare for the pictures of a batch made at once.
struct TBatchRoom {
  long double memory = 0;        // the system's available memory
  long double addressSpace = 0;  // what the address space may still grow by (ulimit -v)
  long double descriptors = 0;   // descriptors that may still be opened (ulimit -n)
  long double disk = 0;          // bytes free where the first picture goes
};
// The room now; a limit or a file system that sets none counts as
// unbounded.
TBatchRoom MeasureBatchRoom(std::span<const std::string> names);

// How many pictures of cost a batch may make at once on threads threads:
// each on a thread of its own takes its memory (and a thread's stack and
// heap in the address space), three descriptors, and its file's bytes on the
// disk until it is in place; half the available memory is left to the rest
// of the system. At least 1.
int PicturesAtOnce(int threads, const OutputCost& cost, const TBatchRoom& room);

// PicturesAtOnce for the pictures of the command, on threads threads, in the
// room there is now.
int BatchWorkers(const TStringGrid& grid, const RenderOptions& options,
                 std::span<const std::string> names, int threads);

// The calls that tell the free space, replaceable in tests: statvfs(2) of
// where a file goes, and the effective user, for whom the blocks reserved for
// root count only when it is root.
struct TSpaceCalls {
  std::function<int(const char* path, struct statvfs* vfs)> statvfs;
  std::function<uid_t()> geteuid = {};
};

class TScopedSpaceCalls {
 public:
  explicit TScopedSpaceCalls(TSpaceCalls calls);
  ~TScopedSpaceCalls();
  TScopedSpaceCalls(const TScopedSpaceCalls&) = delete;
  TScopedSpaceCalls& operator=(const TScopedSpaceCalls&) = delete;

 private:
  TSpaceCalls previous_;
};
